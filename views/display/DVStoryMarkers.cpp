/*
 * Follows a story's special characters into its display text: it finds them, writes their marker
 * units or generated texts into the run being built, and keeps the recorded places right when text
 * is inserted or cut. A reset comes first, since it makes the entries that the append functions
 * look up. While a run is built, those functions add to its text and note where each marker
 * landed. Later changes of length must go through the shift or cut function. The entries and the
 * position map live in the document's display cache, while the ranges of page numbers and section
 * labels are kept in the story record.
 */
#include "views/display/DVStoryMarkers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAnchoredItems.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryPlainText.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "platform/text/AttributedString.h"
#include "views/display/DVDisplayCache.h"

namespace {

// Values of a run's page-number type attribute that ask for the number of a neighbouring page.
constexpr int32_t kPreviousPageNumber = 1;
constexpr int32_t kNextPageNumber = 2;
// Bit of a run's last value: the marker shows the document's last page.
constexpr int32_t kRunShowsLastPage = 0x10;
// Codes for entries of generated texts. The scan for marker units does not accept them, so such
// entries come only from writing a text and are gone after a reset.
constexpr int32_t kPageNumberCode = 0xEF20;
constexpr int32_t kSectionMarkerCode = 0xEF21;
// The text-marker kind of items anchored at a position.

const char16_t *storyUnits(const VKStoryRec *story, int32_t *count) {
  *count = 0;
  // A story without text bytes gives null and a count of 0, so loops over the units do not start.
  if (story == nullptr || !story->text || story->text->bytes() == nullptr) return nullptr;
  *count = static_cast<int32_t>(story->text->length() / 2);
  return reinterpret_cast<const char16_t *>(story->text->bytes());
}

// A first filter only. A unit that passes still gets no entry unless the reset finds out what it
// stands for, such as a footnote or an anchor at its position.
bool isMarkerUnit(char16_t unit) {
  switch (unit) {
    case 3:
    case 4:
    case 5:
    case 7:
    case 0xEF1D:
    case 0xEF24:
    case 0xEF25:
      return true;
    default:
      return unit >= 0xEF11 && unit <= 0xEF17;
  }
}

// Gives null for a missing list and for an element of another type, so callers need one check for
// both.
template <typename Object>
Object *objectAt(const VKArray *list, int64_t index) {
  return list != nullptr ? dynamic_cast<Object *>(list->objectAtIndex(index)) : nullptr;
}

bool tableHasCells(const VKTable *table) {
  return table != nullptr && table->record.cells && table->record.cells->count() > 0 &&
         table->record.cellCount > 0;
}

// The story's page reference anchored at the story position.
const VKTextIndexAnchor *pageReferenceAt(const VKStoryRec *story, int32_t position) {
  const VKArray *references = story != nullptr ? story->pageReferences.get() : nullptr;
  for (int64_t index = 0; references != nullptr && index < references->count(); ++index) {
    const auto *reference = objectAt<VKTextIndexAnchor>(references, index);
    // The first reference with this position wins if several share it.
    if (reference != nullptr && reference->record.anchorPosition == position) return reference;
  }
  return nullptr;
}

// The topic with the id among the topics and their sub-topics; a topic met
// again on the way (a cycle) is not searched twice.
const VKTopic *findTopic(const VKArray *topics, int32_t id,
                         std::unordered_set<const VKTopic *> &seen) {
  for (int64_t index = 0; topics != nullptr && index < topics->count(); ++index) {
    const auto *topic = objectAt<VKTopic>(topics, index);
    // The set is shared by the whole search. A topic already in it was searched without success or
    // is being searched further up, so skipping it loses nothing and ends a cycle.
    if (topic == nullptr || !seen.insert(topic).second) continue;
    if (topic->record.Self == id) return topic;
    // The sub-topics come before the next topic of the list, so the search goes down before it
    // goes on.
    if (const VKTopic *found = findTopic(topic->record.subTopics.get(), id, seen)) return found;
  }
  return nullptr;
}

// Gets from a record back to its story object, which the frame and variable lookups need. The
// story must not be null.
VKStory *storyObject(vkReader::VKDocument *document, const VKStoryRec *story) {
  if (document == nullptr || document->dataRec == nullptr || document->dataRec->stories == nullptr)
    return nullptr;
  auto *object = dynamic_cast<VKStory *>(document->dataRec->stories->objectForKey(story->Self));
  // Comparing addresses makes sure that the id leads to this very record: another story registered
  // under the same id does not count, and the caller then goes on without an object.
  return object != nullptr && &object->record == story ? object : nullptr;
}

// Sets the entry's display position to the index the next character of the
// run takes, unless it has one.
void noteDisplayPosition(DVSpecialCharacter &entry, const std::u16string &runText,
                         size_t runDisplayStart, size_t extra = 0) {
  // The place is where the run starts plus what it holds so far: a run starting at 10 with 3 units
  // gathered gives 13. Call it before appending the marker, or the entry points behind it. A place
  // already noted stays.
  if (entry.displayPosition == -1)
    entry.displayPosition = static_cast<int32_t>(runDisplayStart + runText.size() + extra);
}

// Appends the UTF-8 text; the number of UTF-16 units appended.
int32_t appendUTF8(std::u16string &runText, std::string_view text) {
  // Display positions count UTF-16 units, so the result is the converted length and not the number
  // of bytes: an "é" has two bytes but counts 1.
  if (text.empty()) return 0;
  const ardix::platform::AttributedString converted =
      ardix::platform::AttributedString::FromUTF8(text);
  runText += converted.string();
  return static_cast<int32_t>(converted.length());
}

// Turns a missing or empty string into an empty result, so callers can append it without checks.
std::string utf8Of(const VKString *text) {
  if (text == nullptr || text->length() == 0 || text->cString() == nullptr) return {};
  return text->cString();
}

// Records a page-number or section-marker text written at the display
// position: an entry of the story and a marker the page views rewrite per
// page.
void addWrittenEntry(vkReader::VKDocument *document, VKStoryRec *story, int32_t kind, int32_t code,
                     int32_t storyPosition, int32_t displayPosition, int32_t written) {
  // The new entry goes behind the special characters, and specialCount is not raised, so the
  // sorted part that the binary search uses stays as it was.
  if (DVStoryMarkers *markers = DVMarkersOf(document, story, true)) {
    DVSpecialCharacter entry;
    entry.code = code;
    entry.kind = kind;
    entry.position = storyPosition;
    entry.secondPosition = storyPosition;
    entry.endPosition = storyPosition + written;
    // The entry holds no display position. The place is kept in the page-number marker below, and
    // the functions that move positions pass over -1.
    entry.displayPosition = -1;
    markers->entries.push_back(entry);
  }
  // Made with the first generated text after a reset. Its element size is what the shift and cut
  // functions check before they read the data.
  if (!story->pageNumberMarkers)
    story->pageNumberMarkers =
        VKRef<VKData>::adopt(new VKData(sizeof(VKPageNumberMarker), 0, 4, 4, true));
  auto *marker =
      static_cast<VKPageNumberMarker *>(story->pageNumberMarkers->appendElements(1, true));
  // If no element can be added, the entry above stays without a marker.
  if (marker == nullptr) return;
  marker->kind = kind;
  marker->storyPosition = storyPosition;
  // The end is exclusive: a text of 2 units at 12 is kept as 12 to 14.
  marker->start = displayPosition;
  marker->end = displayPosition + written;
  marker->secondPosition = -1;
}

}  // namespace

// Looks up the markers of a story record in the document's display cache. With make set, a missing
// cache or a missing set of markers is created; without it the function only looks and may return
// null. The key is the address of the record, so a copy of the record does not find the markers of
// the first one.
DVStoryMarkers *DVMarkersOf(vkReader::VKDocument *document, const VKStoryRec *story, bool make) {
  if (story == nullptr) return nullptr;
  DVDisplayCache *cache = make ? DVDisplayCacheOf(document) : nullptr;
  // Reached when only looking, or when no cache could be made. The cast gives null if the
  // document's display list is empty or of another type.
  if (cache == nullptr && document != nullptr && document->dataRec != nullptr)
    cache = dynamic_cast<DVDisplayCache *>(document->dataRec->displayList);
  if (cache == nullptr) return nullptr;
  auto found = cache->storyMarkers.find(story);
  if (found != cache->storyMarkers.end()) return &found->second;
  if (!make) return nullptr;
  return &cache->storyMarkers[story];
}

// Starts the record of a story afresh: drops the old entries, the position map and the page-number
// ranges, then scans the text for special characters. It has to run before the story's runs are
// built, because appending a marker only fills in entries made here.
void DVResetStoryMarkers(vkReader::VKDocument *document, VKStoryRec *story) {
  DVStoryMarkers *markers = DVMarkersOf(document, story, true);
  if (markers == nullptr) return;
  markers->entries.clear();
  markers->specialCount = 0;
  markers->displayPositions.clear();
  // These ranges point into a display text that is about to be replaced, so they go together with
  // the entries.
  story->pageNumberMarkers = {};
  int32_t count = 0;
  const char16_t *units = storyUnits(story, &count);
  const VKAnchorBoxIndex anchors(story);
  // Collected once, so that a marker unit costs one lookup and not a walk through all footnotes.
  std::unordered_set<int32_t> footnoteAnchors;
  for (int64_t index = 0; story->footnotes && index < story->footnotes->count(); ++index) {
    const auto *footnote = objectAt<VKFootnote>(story->footnotes.get(), index);
    if (footnote != nullptr) footnoteAnchors.insert(footnote->record.anchorPosition);
  }
  // Going forward through the text leaves the entries sorted by position, which the binary search
  // in DVAppendStoryMarker depends on.
  for (int32_t position = 0; units != nullptr && position < count; ++position) {
    const char16_t unit = units[position];
    if (!isMarkerUnit(unit)) continue;
    DVSpecialCharacter entry;
    entry.code = unit;
    entry.position = position;
    entry.secondPosition = position;
    entry.endPosition = position;
    // The unit itself decides first. A footnote unit counts only if a footnote is anchored exactly
    // there; otherwise it goes on to the checks for anchored items and page references like any
    // unit still without a kind.
    if (unit == kDVTablePlaceholder) {
      entry.kind = kDVSpecialTablePlaceholder;
    } else if (unit == kDVTableMarker) {
      entry.kind = kDVSpecialTable;
    } else if (unit == kDVFootnoteMarker && footnoteAnchors.count(position) != 0) {
      entry.kind = kDVSpecialFootnote;
    }
    // An anchored item comes before a page reference, so a position that has both gets one entry,
    // for the item.
    if (entry.kind == 0 && anchors.at(position) != nullptr) entry.kind = kDVSpecialAnchoredGroup;
    if (entry.kind == 0 && pageReferenceAt(story, position) != nullptr)
      entry.kind = kDVSpecialPageReference;
    // Units that stand for nothing get no entry, and DVAppendStoryMarker then returns 0 for them.
    if (entry.kind != 0) markers->entries.push_back(entry);
  }
  // Marks the end of the sorted part. Page numbers and section labels written later are added
  // behind it.
  markers->specialCount = markers->entries.size();
}

// Hands the special character at a story position to the function for its kind. The result is 1
// when that function dealt with the position and 0 when there is nothing for it, including when no
// reset has made entries.
int32_t DVAppendStoryMarker(vkReader::VKDocument *document, VKStoryRec *story,
                            int32_t storyPosition, std::u16string &runText,
                            size_t runDisplayStart) {
  if (document == nullptr || story == nullptr || !story->text) return 0;
  DVStoryMarkers *markers = DVMarkersOf(document, story, false);
  if (markers == nullptr || markers->entries.empty()) return 0;
  // The entry of the special character at the position, by binary search:
  // the page-number and section texts written after them append nothing.
  std::vector<DVSpecialCharacter> &entries = markers->entries;
  const auto specialEnd = entries.begin() + static_cast<std::ptrdiff_t>(
                                                std::min(markers->specialCount, entries.size()));
  const auto found = std::lower_bound(
      entries.begin(), specialEnd, storyPosition,
      [](const DVSpecialCharacter &entry, int32_t value) { return entry.position < value; });
  if (found != specialEnd && found->position == storyPosition) {
    // A reference and not a copy, because the functions called below write the display position
    // into the stored entry.
    DVSpecialCharacter &entry = *found;
    switch (entry.kind) {
      case kDVSpecialAnchoredGroup:
        return DVAppendAnchoredGroupMarkers(story, entry, runText, runDisplayStart);
      case kDVSpecialTable:
        return DVAppendTableMarker(story, entry, runText, runDisplayStart);
      case kDVSpecialFootnote:
        return DVAppendFootnoteMarker(story, entry, runText, runDisplayStart);
      case kDVSpecialTablePlaceholder:
        return DVAppendTablePlaceholder(story, entry, runText, runDisplayStart);
      case kDVSpecialPageReference:
        return DVNotePageReferencePosition(story, entry, runText, runDisplayStart);
      default:
        return 0;
    }
  }
  return 0;
}

// An anchor holds either one item or an array of them, and the text gets one marker unit for each
// item that is present: an array of three with one empty place gives two units. The result is 1
// whenever the anchor exists, even if it has no items.
int32_t DVAppendAnchoredGroupMarkers(VKStoryRec *story, DVSpecialCharacter &entry,
                                     std::u16string &runText, size_t runDisplayStart) {
  const VKAnchorBox *anchor = story != nullptr ? VKAnchorBoxAt(story, entry.position) : nullptr;
  if (anchor == nullptr) return 0;
  VKObject *anchored = anchor->record.item.get();
  int64_t items = 0;
  if (const auto *list = dynamic_cast<const VKArray *>(anchored)) {
    for (int64_t index = 0; index < list->count(); ++index)
      if (list->objectAtIndex(index) != nullptr) ++items;
  } else if (anchored != nullptr) {
    items = 1;
  }
  // A group without items writes no marker, so its entry takes no display
  // position: the place would hold the builder's U+FEFF, with nothing there
  // for the attachment pass to replace.
  if (items > 0) noteDisplayPosition(entry, runText, runDisplayStart);
  runText.append(static_cast<size_t>(items), kDVAnchoredGroupMarker);
  return 1;
}

int32_t DVAppendTableMarker(VKStoryRec *story, DVSpecialCharacter &entry, std::u16string &runText,
                            size_t runDisplayStart) {
  if (story == nullptr || !story->text || !story->tables || story->tables->count() == 0) return 0;
  if (!tableHasCells(objectAt<VKTable>(story->tables.get(), 0))) return 0;
  // Looks for the table anchored at the entry's own position. If there is none, nothing is written
  // and the entry keeps its display position unset.
  for (int64_t index = 0; index < story->tables->count(); ++index) {
    const auto *table = objectAt<VKTable>(story->tables.get(), index);
    if (table == nullptr || table->record.anchorPosition != entry.position) continue;
    // Noted before the unit is appended, so the entry points at the marker itself.
    noteDisplayPosition(entry, runText, runDisplayStart);
    runText += kDVTableMarker;
    return 1;
  }
  return 0;
}

// Unlike the table marker, the placeholder needs no table anchored at its position, only a story
// that has tables.
int32_t DVAppendTablePlaceholder(VKStoryRec *story, DVSpecialCharacter &entry,
                                 std::u16string &runText, size_t runDisplayStart) {
  if (story == nullptr || !story->tables || story->tables->count() == 0) return 0;
  noteDisplayPosition(entry, runText, runDisplayStart);
  runText += kDVTablePlaceholder;
  return 1;
}

int32_t DVNotePageReferencePosition(VKStoryRec *story, DVSpecialCharacter &entry,
                                    std::u16string &runText, size_t runDisplayStart) {
  if (pageReferenceAt(story, entry.position) == nullptr) return 0;
  // No unit is appended here, and the extra 1 puts the place behind the unit that comes next: with
  // a run starting at 10 and 3 units gathered, it is 14.
  noteDisplayPosition(entry, runText, runDisplayStart, 1);
  return 1;
}

int32_t DVAppendFootnoteMarker(VKStoryRec *story, DVSpecialCharacter &entry,
                               std::u16string &runText, size_t runDisplayStart) {
  const VKArray *footnotes = story != nullptr ? story->footnotes.get() : nullptr;
  for (int64_t index = 0; footnotes != nullptr && index < footnotes->count(); ++index) {
    auto *footnote = objectAt<VKFootnote>(footnotes, index);
    if (footnote == nullptr || footnote->record.anchorPosition != entry.position) continue;
    // A footnote without a number takes its place in the list, counted from 1, so the third gets
    // 3. A number it already has is kept.
    if (footnote->record.number == 0) footnote->record.number = static_cast<int32_t>(index + 1);
    noteDisplayPosition(entry, runText, runDisplayStart);
    runText += kDVFootnoteMarker;
    return 1;
  }
  return 0;
}

// Writes the generated text for a position: a text variable if the story has one there, otherwise
// the number of the page whose frame holds the position. The text takes the place of one
// character, so later positions move by its length less one. Without a variable and without a
// frame it writes nothing and returns 0.
int32_t DVAppendPageNumberOrVariable(vkReader::VKDocument *document, VKStoryRec *story,
                                     int32_t storyPosition, std::u16string &runText,
                                     size_t runDisplayStart, const VKBinaryDict *runAttributes,
                                     int32_t runFlags) {
  if (document == nullptr || document->dataRec == nullptr || story == nullptr) return 0;
  VKDocumentDataRec *data = document->dataRec;
  // Null for a record that the document does not list as a story. A variable can then still show
  // its stored result, but no value is worked out and no frame is found.
  VKStory *object = storyObject(document, story);
  // Taken before anything is appended, since it is the point from which later positions are moved.
  const auto displayPosition = static_cast<int32_t>(runDisplayStart + runText.size());

  // A text variable at the position whose definition the document holds.
  const VKArray *instances = story->textVariableInstances.get();
  const VKBinaryDict *definitions = data->textVariables;
  for (int64_t index = 0;
       instances != nullptr && definitions != nullptr && index < instances->count(); ++index) {
    const auto *instance = objectAt<VKCalcTextVariable>(instances, index);
    if (instance == nullptr || instance->record.textPosition != storyPosition) continue;
    // An index into the definitions, not a key, hence the check against their count.
    const int32_t definition = instance->record.variableIndex;
    const auto *variable =
        definition >= 0 && definition < definitions->count()
            ? dynamic_cast<const VKTextVariable *>(definitions->objectAtIndex(definition))
            : nullptr;
    // An instance without a definition ends the search, and the position is treated as a page
    // number.
    if (variable == nullptr) break;
    // The three parts are counted together: "(" with "12" and ")" makes 4 units, so what follows
    // moves by 3.
    int32_t written = appendUTF8(runText, utf8Of(variable->record.TextBefore.get()));
    std::string result = utf8Of(instance->record.ResultText.get());
    // The stored result comes first; a value is worked out only when that is empty. The returned
    // string belongs to this function and is released once its text has been copied out.
    if (result.empty() && object != nullptr) {
      if (VKString *value = VKTextVariableValue(data, object, variable, storyPosition, nullptr)) {
        result = utf8Of(value);
        value->release();
      }
    }
    written += appendUTF8(runText, result);
    written += appendUTF8(runText, utf8Of(variable->record.TextAfter.get()));
    // An empty value leaves the place to the builder's U+FEFF.
    if (written > 0) DVShiftStoryPositions(document, story, displayPosition, written - 1);
    // Returned even when all three parts are empty: the variable was found, so no page number may
    // be written in its place.
    return 1;
  }

  // The automatic page number of the frame holding the position.
  const VKPageItem *frame =
      object != nullptr ? VKStoryFrameForPosition(object, storyPosition) : nullptr;
  if (frame == nullptr) return 0;
  int32_t number = frame->record.pageNumber;
  double type = 0;
  // The attribute of the run comes before its flag: a run with a page-number type does not look at
  // the last-page bit.
  if (VKGetAttribute(runAttributes, kTextPageNumberTypeID, &type) != nullptr) {
    // Page 1 has no page before it and keeps its own number, just as the last page does for the
    // next number.
    if (static_cast<int32_t>(type) == kPreviousPageNumber && number != 1) number -= 1;
    if (static_cast<int32_t>(type) == kNextPageNumber && number < data->pageCount) number += 1;
  } else if (runFlags & kRunShowsLastPage) {
    number = data->pageCount;
  }
  char text[kVKCStringBufferSize] = {};
  // A frame without a page number shows a question mark in angle brackets instead of 0.
  if (number == 0) {
    VKStrCopy(text, "<?>");
  } else {
    VKFormatPageNumber(number, frame->record.page, text, 0);
    // If formatting gives nothing, the plain digits are used, so there is text to write and the
    // shift below does not turn into a deletion.
    if (text[0] == 0) VKStrCopyMax(text, std::to_string(number).c_str());
  }
  const int32_t written = appendUTF8(runText, text);
  // One place is already counted for the character that the number replaces: "12" moves what
  // follows by 1, and a single digit moves nothing. This comes before the new marker is added,
  // whose range is already final and must not move with the rest.
  DVShiftStoryPositions(document, story, displayPosition, written - 1);
  addWrittenEntry(document, story, kDVSpecialPageNumber, kPageNumberCode, storyPosition,
                  displayPosition, written);
  return written > 0 ? 1 : 0;
}

namespace {

// The section marker of a story without a frame: the page reference of the
// first index-marker entry whose display position is the story position
// names a topic of the document's indexes, whose text is written. 1 when
// the page reference was found.
int32_t appendIndexTopicText(vkReader::VKDocument *document, VKStoryRec *story,
                             int32_t storyPosition, std::u16string &runText,
                             size_t runDisplayStart) {
  const VKBinaryDict *indexes = document->dataRec->indexTopics;
  if (indexes == nullptr || indexes->count() == 0 || !story->pageReferences ||
      story->pageReferences->count() == 0)
    return 0;
  const DVStoryMarkers *markers = DVMarkersOf(document, story, false);
  if (markers == nullptr) return 0;
  const auto entry = std::find_if(markers->entries.begin(), markers->entries.end(),
                                  [&](const DVSpecialCharacter &candidate) {
                                    return candidate.kind == kDVSpecialPageReference &&
                                           candidate.displayPosition == storyPosition;
                                  });
  if (entry == markers->entries.end()) return 0;
  const VKTextIndexAnchor *reference = pageReferenceAt(story, entry->position);
  if (reference == nullptr) return 0;
  // One set serves all indexes, so a topic that appears in several of them is searched once.
  std::unordered_set<const VKTopic *> seen;
  const VKTopic *topic = nullptr;
  for (int64_t index = 0; topic == nullptr && index < indexes->count(); ++index) {
    const auto *list = dynamic_cast<const VKTopicIndex *>(indexes->objectAtIndex(index));
    if (list != nullptr)
      topic = findTopic(list->record.topics.get(), reference->record.topic, seen);
  }
  // Only the first text of the topic is shown.
  const auto *text =
      topic != nullptr ? objectAt<VKTopicStr>(topic->record.texts.get(), 0) : nullptr;
  const auto displayPosition = static_cast<int32_t>(runDisplayStart + runText.size());
  const int32_t written =
      text != nullptr ? appendUTF8(runText, utf8Of(text->record.Name.get())) : 0;
  if (written > 0) DVShiftStoryPositions(document, story, displayPosition, written - 1);
  // A topic without text, or one that is not found, still counts as handled because the page
  // reference was there.
  return 1;
}

}  // namespace

// Writes the section label of the page whose frame holds the position. A story without such a
// frame may be index text, so its position is tried as a topic instead.
int32_t DVAppendSectionMarker(vkReader::VKDocument *document, VKStoryRec *story,
                              int32_t storyPosition, std::u16string &runText,
                              size_t runDisplayStart) {
  if (document == nullptr || document->dataRec == nullptr || story == nullptr) return 0;
  VKStory *object = storyObject(document, story);
  const VKPageItem *frame =
      object != nullptr ? VKStoryFrameForPosition(object, storyPosition) : nullptr;
  const auto displayPosition = static_cast<int32_t>(runDisplayStart + runText.size());
  if (frame == nullptr)
    return appendIndexTopicText(document, story, storyPosition, runText, runDisplayStart);
  int32_t number = frame->record.pageNumber;
  // A frame without a page number is labelled as if it stood on page 1.
  if (number == 0) number = 1;
  char text[kVKCStringBufferSize] = {};
  VKSectionPageLabel(document->dataRec, number, frame->record.page, text);
  const int32_t written = appendUTF8(runText, text);
  // An empty label leaves the place to the builder's U+FEFF, so nothing
  // moves.
  if (written > 0) DVShiftStoryPositions(document, story, displayPosition, written - 1);
  // Added even for an empty label. Its range then starts and ends at the same place, which still
  // records where the label belongs.
  addWrittenEntry(document, story, kDVSpecialSectionMarker, kSectionMarkerCode, storyPosition,
                  displayPosition, written);
  return written > 0 ? 1 : 0;
}

// Adjusts the recorded display places of a story after delta units were inserted at a position, or
// removed from it when delta is negative. It only moves numbers and leaves the text itself to the
// caller.
void DVShiftStoryPositions(vkReader::VKDocument *document, VKStoryRec *story,
                           int32_t displayPosition, int32_t delta) {
  if (document == nullptr || story == nullptr || delta == 0) return;
  const int32_t p = displayPosition;
  // A deletion takes [p, p - delta): what lay in it now lies at p.
  auto moved = [&](int32_t value) {
    // With 3 units removed at 10, a place at 15 goes to 12, while one at 11 would come to 8 and is
    // held at 10.
    return delta < 0 ? std::max(p, value + delta) : value + delta;
  };
  // Entries at p move and map values at p do not: after 2 units are inserted at 10, an entry at 10
  // goes to 12, a map value of 10 stays and one of 11 becomes 13. Entries at -1 have no place yet
  // and keep that sign.
  if (DVStoryMarkers *markers = DVMarkersOf(document, story, false)) {
    for (DVSpecialCharacter &entry : markers->entries)
      if (entry.displayPosition != -1 && entry.displayPosition >= p)
        entry.displayPosition = moved(entry.displayPosition);
    // The map: a story position whose character lies after p moves; one at
    // p keeps its place, so text inserted there joins what follows.
    for (int32_t &value : markers->displayPositions)
      if (value > p) value = moved(value);
  }
  VKData *pageMarkers = story->pageNumberMarkers.get();
  if (pageMarkers != nullptr &&
      pageMarkers->elementSize() == static_cast<int64_t>(sizeof(VKPageNumberMarker))) {
    // Reads the raw bytes as markers, which is allowed only because the element size was compared
    // first.
    auto *list = reinterpret_cast<VKPageNumberMarker *>(pageMarkers->bytes());
    for (int64_t index = 0; list != nullptr && index < pageMarkers->count(); ++index) {
      VKPageNumberMarker &marker = list[index];
      // The two tests differ on purpose. For a marker from 10 to 12, an insertion at 10 moves both
      // ends, one at 11 stretches the marker, and one at 12 leaves it alone, so text added right
      // behind a page number does not become part of it.
      if (marker.start >= p) marker.start = moved(marker.start);
      if (marker.end > p) marker.end = moved(marker.end);
    }
  }
}

// Does for many removed ranges at once what DVShiftStoryPositions does for one change. The ranges
// must be in ascending order without overlap, and all are given in positions from before the cut,
// so the caller does not adjust later ranges for earlier ones.
void DVCutStoryPositions(vkReader::VKDocument *document, VKStoryRec *story,
                         std::span<const ardix::platform::TextRange> ranges) {
  if (document == nullptr || story == nullptr || ranges.empty()) return;
  // The ranges' ends and, for each range, the characters cut before it.
  std::vector<int64_t> ends;
  // For ranges 3 to 5 and 8 to 9, the ends are 5 and 9 and the sums are 0, 2 and 3.
  std::vector<int64_t> cutBefore;
  ends.reserve(ranges.size());
  cutBefore.reserve(ranges.size() + 1);
  int64_t cut = 0;
  for (const ardix::platform::TextRange &range : ranges) {
    cutBefore.push_back(cut);
    ends.push_back(static_cast<int64_t>(range.end()));
    cut += static_cast<int64_t>(range.length);
  }
  // The additional last sum serves places behind all ranges, whose index equals the number of
  // ranges.
  cutBefore.push_back(cut);
  // A place after a range moves back by every range up to it; one inside a
  // range comes to the range's start.
  auto moved = [&](int32_t value) {
    // Finds the first range that ends after the value; as ends are exclusive, a value at an end
    // counts as behind that range. With the ranges 3 to 5 and 8 to 9, a value of 4 lies in the
    // first and becomes 3, 5 becomes 5 - 2 = 3, and 10 becomes 10 - 3 = 7.
    const auto after = std::upper_bound(ends.begin(), ends.end(), static_cast<int64_t>(value));
    const auto index = static_cast<size_t>(after - ends.begin());
    int64_t place = value;
    if (index < ranges.size() && static_cast<int64_t>(ranges[index].location) < value)
      place = static_cast<int64_t>(ranges[index].location);
    return static_cast<int32_t>(place - cutBefore[index]);
  };
  if (DVStoryMarkers *markers = DVMarkersOf(document, story, false)) {
    // Unset entries must be passed over, because -1 is a sign and not a place. The map values
    // below all go through the conversion, which leaves those before the first range unchanged.
    for (DVSpecialCharacter &entry : markers->entries)
      if (entry.displayPosition != -1) entry.displayPosition = moved(entry.displayPosition);
    for (int32_t &value : markers->displayPositions) value = moved(value);
  }
  VKData *pageMarkers = story->pageNumberMarkers.get();
  if (pageMarkers != nullptr &&
      pageMarkers->elementSize() == static_cast<int64_t>(sizeof(VKPageNumberMarker))) {
    auto *list = reinterpret_cast<VKPageNumberMarker *>(pageMarkers->bytes());
    for (int64_t index = 0; list != nullptr && index < pageMarkers->count(); ++index) {
      // Both ends are converted separately, so a marker that lies wholly inside a cut range
      // shrinks to nothing at the start of that range.
      list[index].start = moved(list[index].start);
      list[index].end = moved(list[index].end);
    }
  }
}

// Gives an index that can be used in a text of this length, or -1 if the entry was not written or
// the text is empty. A place at or behind the end falls back to the last unit: 7 in a text of 5
// gives 4.
int32_t DVEntryIndexInText(const DVSpecialCharacter &entry, size_t length) {
  if (entry.displayPosition < 0 || length == 0) return -1;
  return static_cast<int32_t>(
      std::min<size_t>(static_cast<size_t>(entry.displayPosition), length - 1));
}
