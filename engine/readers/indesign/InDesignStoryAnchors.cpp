// The objects anchored in a story's text. The story's anchored-object strand
// names, run by run, the object at the last character of the run; each
// object gets a marker id counted per class and per story, and the marker
// record at its position gets the object's kind and the text it owns.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"
#include "engine/readers/indesign/InDesignStrands.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using strands::remaining;
using strands::RunStep;
using strands::walkStrand;

namespace {

// Marker kinds of the anchored objects.
constexpr int32_t kMarkerAnchoredGroup = 1;
constexpr int32_t kMarkerTable = 2;
constexpr int32_t kMarkerFootnote = 3;
constexpr int32_t kMarkerEndnote = 4;
constexpr int32_t kMarkerNote = 5;
constexpr int32_t kMarkerHyperlinkAnchor = 6;
constexpr int32_t kMarkerTextVariable = 7;
constexpr int32_t kMarkerIndexMark = 8;
// The one kind whose range comes from the caller. For the other kinds that pass range pointers,
// setMarkerKind asks findOwnerRange for it.
constexpr int32_t kMarkerGivenRange = 10;

// The per-story counters start at a two-letter tag.
constexpr int32_t kFootnoteBase = 0x464E0000;   // "FN"
// The low 16 bits of each base are zero, so counting up by one leaves the two letters readable:
// the third anchored group of a story gets 0x414D0002. The letters also keep the ids of different
// classes apart within one story.
constexpr int32_t kAnchorBase = 0x414D0000;     // "AM"
constexpr int32_t kEndnoteBase = 0x454E0000;    // "EN"
constexpr int32_t kNoteBase = 0x4E4D0000;       // "NM"
constexpr int32_t kTableBase = 0x544D0000;      // "TM"
constexpr int32_t kIndexMarkBase = 0x54580000;  // "TX"
constexpr int32_t kHyperlinkBase = 0x484C0000;  // "HL"

// These three class codes share one branch in readStoryAnchors, which keeps the code itself in the
// anchor's values[0], so they can still be told apart afterwards.
bool isHyperlinkAnchorClass(int32_t classCode) {
  return classCode == 79112 || classCode == 79163 || classCode == 79164;
}

// Creates the list at its first use and returns it borrowed; the slot owns it. A story without
// objects of a class therefore keeps a null list, which is why readStoryAnchors tests
// record.tables before its last loop.
VKArray *madeList(VKRef<VKArray> *slot, int64_t capacity, int64_t growStep) {
  if (!*slot) *slot = VKRef<VKArray>::adopt(new VKArray(capacity, growStep));
  return slot->get();
}

using parts::readLong;
// A 16-bit value sign-extended.
int32_t readSignedShort(VKData *data) { return static_cast<int16_t>(data->readUInt16()); }

uint64_t readWide(VKData *data) {
  // The high half comes first in the data. It is read in a statement of its own because C++ does
  // not fix the order in which the operands of | are evaluated. The words 1 and 2 give
  // 0x0000000100000002.
  const uint64_t high = data->readUInt32();
  return (high << 32) | data->readUInt32();
}

// The unique keys of the document's destinations by their objects: the
// strand names a text anchor by its destination's object, while stories and
// hyperlinks name a destination by its unique key. The first destination of
// an object wins.
std::unordered_map<int32_t, int32_t> destinationKeysByObject(const VKArray *destinations) {
  std::unordered_map<int32_t, int32_t> keys;
  // A null list gives an empty map, so each lookup then misses and the hyperlink anchor gets key
  // 0.
  for (int64_t index = 0; destinations != nullptr && index < destinations->count(); ++index) {
    const auto *destination =
        dynamic_cast<const VKHyperlinkDestination *>(destinations->objectAtIndex(index));
    // A destination with ownID 0 names no object and is left out. emplace does not overwrite an
    // existing entry, which is what lets the first destination win.
    if (destination != nullptr && destination->record.ownID != 0)
      keys.emplace(destination->record.ownID, destination->record.DestinationUniqueKey);
  }
  return keys;
}

// A story of the units first to last of the story's text with the parts of
// its runs over them: the text of a footnote, which follows the story proper.
VKStory *rangeStory(const VKStory *story, int32_t id, int32_t first, int32_t last) {
  // Both first and last are inclusive, and they must lie within the source text, which must exist;
  // the footnote branch checks this before it calls. The result is a new object that the caller
  // has to adopt.
  const VKStoryRec &source = story->record;
  auto *made = new VKStory();
  VKStoryRec &record = made->record;
  record.Self = id;
  const auto *units = reinterpret_cast<const char16_t *>(source.text->bytes());
  VKAppendStoryText(made, units + first, last - first + 1);
  // A paragraph return at the end of the range counts only in textLengthWithEnd. With first 10 and
  // last 14, five units are copied; if the fifth is the return, textLength is 4 and
  // textLengthWithEnd is 5. Without a return there, VKCloseStoryText finishes the story instead.
  if (units[last] == kVKParagraphReturn) {
    record.textLength = last - first;
    record.textLengthWithEnd = last - first + 1;
  } else {
    VKCloseStoryText(made);
  }
  // Cuts a run list down to the range and rebases it to start at 0. A run's end is exclusive while
  // last is inclusive, hence last + 1. For first 10 and last 14, a run 8 to 12 becomes 0 to 2, and
  // a run 12 to 30 becomes 2 to 5. Null runs give an empty list, not a null one.
  auto cut = [first, last](const VKArray *runs) {
    auto *list = new VKArray(8, 8);
    for (int64_t index = 0; runs != nullptr && index < runs->count(); ++index) {
      const auto *run = static_cast<const VKAttributesRun *>(runs->objectAtIndex(index));
      if (run == nullptr || run->record.end <= first || run->record.start > last) continue;
      auto part = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
      // The record is copied into a new run before its bounds change, so the source story's own
      // runs keep their positions.
      part->record = run->record;
      part->record.start = std::max(run->record.start, first) - first;
      part->record.end = std::min(run->record.end, last + 1) - first;
      list->addObject(part.get());
    }
    return list;
  };
  record.paragraphRuns = VKRef<VKArray>::adopt(cut(source.paragraphRuns.get()));
  record.characterRuns = VKRef<VKArray>::adopt(cut(source.characterRuns.get()));
  return made;
}

}  // namespace

// Gives the first marker at a position its kind and, if both range pointers are passed, its text
// range, which also goes back to the caller. The markers must already be in storyExtras_, since
// none is created here. If the story has no extras or the position has no marker, first and end
// stay as the caller set them.
void IDStoryReader::setMarkerKind(VKStory *story, int32_t position, int32_t kind, int32_t ownerId,
                                  int32_t *first, int32_t *end) {
  auto found = storyExtras_.find(story->record.Self);
  // find is used rather than operator[], so asking about a story without extras does not add an
  // empty entry for it.
  if (found == storyExtras_.end()) return;
  bool marked = false;
  found->second.forEachMarkerAt(position, [&](IDStoryMarker &marker) {
    // Several markers can share a position and the visit cannot be stopped from here, so the later
    // ones are passed over by this flag.
    if (marked) return;
    marked = true;
    marker.kind = kind;
    if (first != nullptr && end != nullptr) {
      // The result of findOwnerRange is not tested: the marker takes whatever first and end hold
      // afterwards.
      if (kind != kMarkerGivenRange) findOwnerRange(story, ownerId, first, end);
      marker.first = *first;
      marker.end = *end;
    }
  });
}

// Carries an index mark read from the story over to the anchor with the same Self under its topic,
// going from index to topic to topic text to reference. The mark's Self and topic must be set
// before the call, as both are compared here.
void IDStoryReader::linkIndexMark(const VKTextIndexAnchor *mark) {
  VKBinaryDict *indexes = context_.dataRec()->indexTopics;
  if (indexes == nullptr) return;
  for (int64_t index = 0; index < indexes->count(); ++index) {
    auto *topicIndex = dynamic_cast<VKTopicIndex *>(indexes->objectAtIndex(index));
    VKArray *topics = topicIndex != nullptr ? topicIndex->record.topics.get() : nullptr;
    for (int64_t at = 0; topics != nullptr && at < topics->count(); ++at) {
      auto *topic = dynamic_cast<VKTopic *>(topics->objectAtIndex(at));
      if (topic == nullptr || topic->record.Self != mark->record.topic) continue;
      VKArray *texts = topic->record.texts.get();
      for (int64_t text = 0; texts != nullptr && text < texts->count(); ++text) {
        auto *entry = dynamic_cast<VKTopicStr *>(texts->objectAtIndex(text));
        // A topic text keeps its list of references in the first of its readerObjects; an entry
        // without such a list is passed over.
        auto *references = entry != nullptr
                               ? dynamic_cast<VKArray *>(entry->record.readerObjects[0].get())
                               : nullptr;
        for (int64_t reference = 0; references != nullptr && reference < references->count();
             ++reference) {
          auto *anchor = dynamic_cast<VKTextIndexAnchor *>(references->objectAtIndex(reference));
          if (anchor == nullptr || anchor->record.Self != mark->record.Self) continue;
          // The whole record is copied into the existing anchor, so the topic's list keeps its
          // object and gains the position and topic found in the story.
          anchor->record = mark->record;
          // Ends the search in this text's references only; the topic's other texts are still
          // searched for the same mark.
          break;
        }
      }
      // The topic has been found, so the rest of this index is skipped. The next index is still
      // searched.
      break;
    }
  }
}

// Marks the start of each comment destination that lies in this story. The range is already known
// from the destination's record, so it is passed in through first and end, and setMarkerKind
// stores it without a lookup.
void IDStoryReader::linkCommentDestinations(VKStory *story) {
  VKBinaryDict *destinations = context_.dataRec()->pdfCommentTextDestinations;
  if (destinations == nullptr) return;
  for (int64_t index = 0; index < destinations->count(); ++index) {
    auto *destination =
        dynamic_cast<VKPDFCommentTextDestination *>(destinations->objectAtIndex(index));
    if (destination == nullptr || destination->record.storyID != story->record.Self) continue;
    int32_t first = destination->record.startIndex;
    int32_t end = destination->record.endIndex;
    setMarkerKind(story, first, kMarkerGivenRange, destination->record.destinationID, &first, &end);
  }
}

// Walks the strand once, and handle turns each run that names an object into a model object, a
// marker kind and a remembered anchor. Tables are only registered during the walk and are read
// after it. The counters are local, so the ids start again at their bases with each call.
void IDStoryReader::readStoryAnchors(VKStory *story, int32_t strandId) {
  VKStoryRec &record = story->record;
  const int32_t storyId = record.Self;
  int32_t footnotes = kFootnoteBase;
  int32_t anchors = kAnchorBase;
  int32_t endnotes = kEndnoteBase;
  int32_t notes = kNoteBase;
  int32_t tables = kTableBase;
  int32_t indexMarks = kIndexMarkBase;
  int32_t hyperlinks = kHyperlinkBase;
  int64_t total = 0;
  // Made at the story's first hyperlink anchor, so a story without one
  // never walks the destinations.
  std::optional<std::unordered_map<int32_t, int32_t>> destinationKeys;

  auto remember = [&](const IDStoryAnchor &anchor) {
    storyExtras_[storyId].anchors.push_back(anchor);
  };

  // Handles one object by its class. A branch that returns early remembers no anchor and uses up
  // no marker id; one that runs to its end reaches remember at the bottom.
  auto handle = [&](int32_t classCode, int32_t objectId, int32_t position) {
    IDStoryAnchor anchor;
    anchor.classCode = classCode;
    anchor.objectId = objectId;
    anchor.position = position;
    if (classCode == vkInDesignClass::kFootnote) {
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
      if (!object) return;
      VKArray *list = madeList(&record.footnotes, 64, 64);
      auto footnote = VKRef<VKFootnote>::adopt(new VKFootnote());
      VKFootnoteRec &fields = footnote->record;
      list->addObject(footnote.get());
      fields.value = objectId;
      fields.key = footnotes;
      fields.anchorPosition = position;
      // Taken after the footnote was added, so numbers start at 1 while ids start at the base: the
      // third footnote has number 3 and marker id 0x464E0002.
      fields.number = static_cast<int32_t>(list->count());
      anchor.markerId = footnotes++;
      // Only a range of the footnote's own, apart from its anchor, is its text.
      const std::vector<IDOwnerRange> &ranges = storyExtras_[storyId].ownerRanges;
      // The starting bounds 0 and -1 form an empty range, so textFirst <= textLast fails unless
      // findOwnerRange sets them.
      int32_t textFirst = 0;
      int32_t textLast = -1;
      const bool ownText =
          ranges.size() > 1 &&
          std::any_of(ranges.begin(), ranges.end(),
                      [objectId](const IDOwnerRange &range) { return range.owner == objectId; }) &&
          findOwnerRange(story, objectId, &textFirst, &textLast);
      setMarkerKind(story, position, kMarkerFootnote, objectId, &anchor.first, &anchor.end);
      // The anchor must lie outside the range, or the footnote's story would contain its own
      // anchor character. textLast is inclusive and so must stay below textLengthWithEnd. An
      // anchor at 40 with a range of 100 to 120 passes in a text of 121 units or more.
      if (ownText && record.text && (position < textFirst || position > textLast) &&
          textFirst <= textLast && textLast < record.textLengthWithEnd) {
        fields.story = VKRef<VKStory>::adopt(rangeStory(story, objectId, textFirst, textLast));
      }
      for (int64_t index = 0; index < object->count(); ++index) {
        IDPacket *packet = object->packetAt(index);
        if (!objects_.hasPacketData(packet)) continue;
        VKData *data = packet->data.get();
        if (packet->tag == tag::kFootnoteValue) {
          fields.values[0] = readLong(data);
        } else if (packet->tag == tag::kFootnoteFrame) {
          // The value sits four bytes further on from version 12. The reads below run on from this
          // point, so a wrong skip would shift the value and both doubles.
          data->skip(context_.versionCode >= kVersion12 ? 76 : 72);
          fields.values[1] = readLong(data);
          data->skip(16);
          anchor.doubles[0] = data->readDouble();
          anchor.doubles[1] = data->readDouble();
        }
      }
      anchor.values[0] = fields.values[0];
      anchor.values[1] = fields.values[1];
      anchor.values[2] = fields.number;
    } else if (classCode == vkInDesignClass::kAnchoredGroup) {
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
      IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), tag::kAnchoredGroupItems);
      if (!objects_.hasPacketData(packet)) return;
      // The item list starts after the first 8 bytes of the packet.
      packet->data->skip(8);
      auto items = VKRef<VKArray>::adopt(items_.readPageItemList(0, packet->data.get()));
      if (!items) return;
      for (int64_t index = 0; index < items->count(); ++index) {
        auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
        if (item == nullptr) continue;
        // Set before the setting is looked for, so an item counts as anchored even when the group
        // has no setting packet.
        item->record.itemFlags |= kVKPageItemAnchored;
        IDPacket *setting =
            InDesignFileMgr::packetOfObject(object.get(), tag::kAnchoredObjectSetting);
        if (!objects_.hasPacketData(setting)) continue;
        auto made = VKRef<VKAnchoredObjectSetting>::adopt(new VKAnchoredObjectSetting());
        options_.readAnchoredObjectOptions(setting->data.get(), &made->record);
        item->record.rare->anchoredObjectSetting = made;
      }
      auto box = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
      box->record.anchorID = anchors;
      box->record.positionGiven = true;
      box->record.textPosition = position;
      // The box refers to the whole item list, not to a single item. It retains the list because
      // the local reference gives up its own at the end of the branch.
      box->record.item = VKRef<VKObject>::retain(items.get());
      madeList(&record.inlineBoxes, 64, 64)->addObject(box.get());
      anchor.markerId = anchors++;
      // No range is asked for, so only the marker's kind changes and the anchor's first and end
      // keep their defaults.
      setMarkerKind(story, position, kMarkerAnchoredGroup, objectId, nullptr, nullptr);
    } else if (classCode == vkInDesignClass::kEndnote) {
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
      if (!object) return;
      auto endnote = VKRef<VKEndnote>::adopt(new VKEndnote());
      VKEndnoteRec &fields = endnote->record;
      madeList(&record.endnotes, 8, 9)->addObject(endnote.get());
      fields.value = objectId;
      fields.key = endnotes;
      fields.anchorPosition = position;
      anchor.markerId = endnotes++;
      setMarkerKind(story, position, kMarkerEndnote, objectId, &anchor.first, &anchor.end);
      // Both value packets are optional. If one has no data, its slot keeps its default and the
      // endnote is still recorded.
      IDPacket *first = InDesignFileMgr::packetOfObject(object.get(), tag::kEndnoteValue1);
      if (objects_.hasPacketData(first)) anchor.values[0] = readLong(first->data.get());
      IDPacket *second = InDesignFileMgr::packetOfObject(object.get(), tag::kEndnoteValue2);
      if (objects_.hasPacketData(second)) anchor.values[1] = readLong(second->data.get());
    } else if (classCode == vkInDesignClass::kNote) {
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
      IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), tag::kNote);
      if (!objects_.hasPacketData(packet)) return;
      VKData *data = packet->data.get();
      auto note = VKRef<VKNote>::adopt(new VKNote());
      VKNoteRec &fields = note->record;
      fields.value = objectId;
      fields.key = notes;
      fields.anchorPosition = position;
      // The fields are read in the order in which they are stored, name first. The name's length
      // varies, so the dates and the collapsed state can only be found by reading through it.
      fields.UserName = VKRef<VKString>::adopt(objects_.readString(data));
      fields.CreationDate = readWide(data);
      fields.ModificationDate = readWide(data);
      fields.Collapsed = readSignedShort(data);
      anchor.markerId = notes;
      setMarkerKind(story, position, kMarkerNote, objectId, &anchor.first, &anchor.end);
      ++notes;
      madeList(&record.notes, 64, 64)->addObject(note.get());
    } else if (classCode == vkInDesignClass::kTable) {
      auto table = VKRef<VKTable>::adopt(new VKTable());
      VKTableRec &fields = table->record;
      madeList(&record.tables, 64, 64)->addObject(table.get());
      // The key equals the anchor's marker id. The loop at the end of the method uses it to find
      // the object id of this table, which the table itself is not given here.
      fields.tableKey = tables;
      fields.anchorPosition = position;
      fields.anchorValue = position + 1;
      // The cells' texts are ranges of this story.
      fields.cellStory = story;
      anchor.markerId = tables++;
      setMarkerKind(story, position, kMarkerTable, objectId, &anchor.first, &anchor.end);
    } else if (classCode == vkInDesignClass::kTextVariableInstance) {
      VKBinaryDict *definitions = context_.dataRec()->textVariables;
      // An instance is only kept if it can be tied to a definition, so without definitions there
      // is no need to load the object.
      if (definitions == nullptr) return;
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
      if (!object) return;
      IDPacket *valuePacket =
          InDesignFileMgr::packetOfObject(object.get(), tag::kTextVariableValue);
      const int32_t value =
          objects_.hasPacketData(valuePacket) ? readLong(valuePacket->data.get()) : 0;
      IDPacket *namePacket = InDesignFileMgr::packetOfObject(object.get(), tag::kTextString);
      auto name = VKRef<VKString>::adopt(objects_.hasPacketData(namePacket)
                                             ? objects_.readString(namePacket->data.get())
                                             : new VKString(""));
      for (int64_t index = 0; index < definitions->count(); ++index) {
        auto *definition = static_cast<VKTextVariable *>(definitions->objectAtIndex(index));
        // Instances are matched to definitions by name. The first definition with that name is
        // taken, and its place in the document's list becomes variableIndex.
        if (definition == nullptr || !definition->record.Name ||
            !definition->record.Name->isEqualToString(name.get())) {
          continue;
        }
        auto instance = VKRef<VKCalcTextVariable>::adopt(new VKCalcTextVariable());
        VKCalcTextVariableRec &fields = instance->record;
        fields.Self = objectId;
        fields.textPosition = position;
        fields.values[0] = value;
        fields.variableIndex = static_cast<int32_t>(index);
        fields.variableValue = definition->record.value;
        fields.VariableType = definition->record.VariableType;
        madeList(&record.textVariableInstances, 8, 2)->addObject(instance.get());
        setMarkerKind(story, position, kMarkerTextVariable, objectId, &anchor.first, &anchor.end);
        anchor.values[0] = value;
        // Remembered here and not at the bottom, because only an instance with a matching
        // definition leaves an anchor. The marker id keeps its default, as text variables have no
        // counter.
        remember(anchor);
        return;
      }
      return;
    } else if (classCode == vkInDesignClass::kIndexMark) {
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
      if (!object) return;
      auto mark = VKRef<VKTextIndexAnchor>::adopt(new VKTextIndexAnchor());
      VKTextIndexAnchorRec &fields = mark->record;
      fields.Self = objectId;
      fields.anchorPosition = position;
      // Index marks are kept in the story's extras, unlike the other objects, whose lists belong
      // to the story record. The list holds the same object that is filled in below, so the later
      // fields reach it too.
      madeList(&storyExtras_[storyId].indexMarks, 64, 64)->addObject(mark.get());
      anchor.markerId = indexMarks;
      setMarkerKind(story, position, kMarkerIndexMark, objectId, &anchor.first, &anchor.end);
      IDPacket *topic = InDesignFileMgr::packetOfObject(object.get(), tag::kIndexMarkTopic);
      if (objects_.hasPacketData(topic)) {
        // The short comes before the topic id in the packet, so it has to be read first even
        // though it goes to a different record.
        anchor.values[0] = readSignedShort(topic->data.get());
        fields.topic = readLong(topic->data.get());
      }
      IDPacket *more = InDesignFileMgr::packetOfObject(object.get(), tag::kIndexMarkValues);
      if (objects_.hasPacketData(more)) {
        VKData *data = more->data.get();
        anchor.values[1] = readSignedShort(data);
        // Six longs follow the short and fill slots 2 to 7; slot 0 was taken from the topic
        // packet.
        for (int slot = 2; slot < 8; ++slot) anchor.values[slot] = readLong(data);
      }
      // Has to follow the reading of the topic packet, since the search compares the topic id and
      // copies the finished record.
      linkIndexMark(mark.get());
      ++indexMarks;
    } else if (isHyperlinkAnchorClass(classCode)) {
      auto hyperlink = VKRef<VKHyperlinkAnchor>::adopt(new VKHyperlinkAnchor());
      VKHyperlinkAnchorRec &fields = hyperlink->record;
      if (!destinationKeys)
        destinationKeys = destinationKeysByObject(context_.dataRec()->hyperlinkDestinations);
      // 0 when no destination was read for the object.
      const auto key = destinationKeys->find(objectId);
      fields.destinationKey = key != destinationKeys->end() ? key->second : 0;
      fields.Self = objectId;
      fields.key = hyperlinks;
      fields.anchorPosition = position;
      fields.values[0] = classCode;
      madeList(&record.hyperlinkTextAnchors, 64, 64)->addObject(hyperlink.get());
      anchor.markerId = hyperlinks++;
      setMarkerKind(story, position, kMarkerHyperlinkAnchor, objectId, &anchor.first, &anchor.end);
    } else {
      // Tracked changes (class 41994) and unknown classes only advance the
      // text total.
      return;
    }
    remember(anchor);
  };

  walkStrand(
      &objects_, strandId,
      [&](VKData *data, int32_t characters, int64_t runEnd) {
        // Added before any of the early returns, so that runs without an object still move the
        // position of those after them.
        total += characters;
        // A run with fewer than two bytes left has no flag and names no object.
        if (runEnd - data->position() < 2 || remaining(data) < 2) return RunStep::kNext;
        const int32_t flag = readSignedShort(data);
        // A zero flag means the run has no object. The 8 bytes are the class code and the object
        // id that follow the flag.
        if (flag == 0 || remaining(data) < 8) return RunStep::kNext;
        const int32_t classCode = readLong(data);
        const int32_t objectId = readLong(data);
        // The object stands at the run's last character: runs of 5 and 3 characters give positions
        // 4 and 7.
        const int64_t position = total - 1;
        // The total is 64-bit but positions are 32-bit, so an object beyond that range is skipped
        // rather than given a wrapped position.
        if (position <= INT32_MAX) handle(classCode, objectId, static_cast<int32_t>(position));
        return RunStep::kNext;
      },
      [] { return RunStep::kEndStrand; }, [](bool) { return true; });

  // Tables are read only now, once the walk is over and the story's anchors have all been
  // remembered. The list is null if the story has no table.
  if (!record.tables) return;
  for (int64_t index = 0; index < record.tables->count(); ++index) {
    auto *table = static_cast<VKTable *>(record.tables->objectAtIndex(index));
    if (table == nullptr) continue;
    for (const IDStoryAnchor &anchor : storyExtras_[storyId].anchors) {
      // The class is compared along with the id, and tables and their anchors were given the same
      // counter value during the walk.
      if (anchor.classCode != vkInDesignClass::kTable || anchor.markerId != table->record.tableKey)
        continue;
      readTable(story, anchor.objectId, anchor.markerId, anchor.position);
      // Leaves the anchor list right after readTable, so each table is read from one anchor at
      // most and the list is not walked any further after the call.
      break;
    }
  }
}

}  // namespace vkReader
