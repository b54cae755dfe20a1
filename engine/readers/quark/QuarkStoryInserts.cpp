// The XTension objects of a story once its runs are built: footnotes (their
// text read as a story of its own and tied to the reference), hyperlink
// anchors and ranges, notes, index marks and bookmarks. Footnote stories
// being read are tracked, so a footnote that leads back to an open story is
// skipped instead of read again without end. A footnote's and a note's text
// stay stories of their own, held by the footnote or note, rather than being
// appended to the end of the story as the file lays them out: the model
// writes them inside the Footnote and Note elements, and appended text would
// also be written as the story's own last paragraphs.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkStoryInserts.h"
#include "engine/readers/quark/QuarkStyleLists.h"

namespace vkReader {

namespace {

constexpr int32_t kTagFootnote = 0x58505804;
constexpr int32_t kTagHyperlinkAnchor = 0x48595063;
constexpr int32_t kTagHyperlinkBegin = 0x48595042;
constexpr int32_t kTagHyperlinkEnd = 0x48595022;
constexpr int32_t kTagNote = 0x51434450;
constexpr int32_t kTagIndexRangeStart = 0x494E4443;
constexpr int32_t kTagIndexMark = 0x494E4423;
constexpr int32_t kTagBookmark = 0x514D4202;
constexpr int32_t kHyperlinkAnchorKeyTag = 0x484C0000;  // "HL"
constexpr uint64_t kFootnoteTextItem = 1ull << 19;
constexpr double kUnsetViewCoordinate = 1e256;
// The zero-width character that marks an inline object in a story's text.
constexpr char16_t kZeroWidthMarker = 0xEF11;

VKArray *madeList(VKRef<VKArray> *slot) {
  if (!*slot) *slot = VKRef<VKArray>::adopt(new VKArray());
  return slot->get();
}

// The first hyperlink-end marker after index begin, or -1.
int64_t endMarkerAfter(const std::vector<QuarkStoryMarker> &markers, int64_t begin) {
  for (auto index = static_cast<size_t>(begin) + 1; index < markers.size(); ++index) {
    if (markers[index].owner == kTagHyperlinkEnd) return static_cast<int64_t>(index);
  }
  return -1;
}

// Puts units before a story's text and moves its runs on by their count;
// the first paragraph and character runs grow to cover them.
void prependToStory(VKDocumentDataRec *document, VKStory *story, const std::u16string &units) {
  VKStoryRec &rec = story->record;
  const auto n = static_cast<int32_t>(units.size());
  const VKData *old = rec.text.get();
  const int64_t count = old != nullptr ? old->count() : 0;
  auto text = VKRef<VKData>::adopt(new VKData(2, count + n, 0, 64, false));
  if (!text || text.get()->bytes() == nullptr) return;
  auto *out = reinterpret_cast<char16_t *>(text.get()->bytes());
  std::copy(units.begin(), units.end(), out);
  if (count > 0) std::copy_n(reinterpret_cast<const char16_t *>(old->bytes()), count, out + n);
  rec.text = text;
  rec.textLength += n;
  rec.textLengthWithEnd += n;
  for (VKArray *runs : {rec.paragraphRuns.get(), rec.characterRuns.get()}) {
    for (int64_t index = 0; runs != nullptr && index < runs->count(); ++index) {
      auto *run = dynamic_cast<VKAttributesRun *>(runs->objectAtIndex(index));
      if (run == nullptr) continue;
      run->record.start = index == 0 ? 0 : run->record.start + n;
      run->record.end += n;
    }
  }
  // What the story's own inserts placed moves on with the text.
  const int64_t ranges = rec.hyperlinkSourceRanges ? rec.hyperlinkSourceRanges.get()->count() : 0;
  for (int64_t index = 0;
       document != nullptr && document->hyperlinkSources != nullptr && index < ranges; ++index) {
    const int32_t at =
        reinterpret_cast<const int32_t *>(rec.hyperlinkSourceRanges.get()->bytes())[index];
    auto *source = dynamic_cast<VKHyperlinkSource *>(document->hyperlinkSources->objectAtIndex(at));
    if (source == nullptr || source->record.sourceStory != rec.Self) continue;
    source->record.start += n;
    source->record.end += n;
  }
  for (int64_t index = 0;
       rec.hyperlinkTextAnchors && index < rec.hyperlinkTextAnchors.get()->count(); ++index) {
    if (auto *anchor =
            dynamic_cast<VKHyperlinkAnchor *>(rec.hyperlinkTextAnchors.get()->objectAtIndex(index)))
      anchor->record.anchorPosition += n;
  }
  for (int64_t index = 0; rec.notes && index < rec.notes.get()->count(); ++index) {
    if (auto *note = dynamic_cast<VKNote *>(rec.notes.get()->objectAtIndex(index)))
      note->record.anchorPosition += n;
  }
  VKDiscardStorySegments(document, story);
}

// The footnote character and the separator at the head of a footnote's text
// (the first length units) get a character run of their own, formatted as
// QuarkXPress shows the footnote's number there: the first run's format at
// the footnote marker position, or with the characters of the marker style
// when the footnote options name one. The first run then starts after them.
void markFootnoteNumber(VKDocumentDataRec *document, const QuarkStyleLists &styles,
                        VKStory *footnote, int32_t length) {
  VKArray *runs = footnote->record.characterRuns.get();
  if (document == nullptr || runs == nullptr || runs->count() == 0 || length <= 0) return;
  auto *first = dynamic_cast<VKAttributesRun *>(runs->objectAtIndex(0));
  const VKArray *formats = styles.characterFormats.get();
  if (first == nullptr || formats == nullptr) return;
  const int32_t formatIndex = first->record.native.read().value;
  if (formatIndex < 0 || formatIndex >= formats->count()) return;
  const auto *format = dynamic_cast<const VKCharAttribsRun *>(formats->objectAtIndex(formatIndex));
  if (format == nullptr) return;
  const VKCharStyle *formatSheet = styles.characterStyleSheetOfId(format->record.values[1]);
  const VKCharAttribs *base =
      formatSheet != nullptr ? &formatSheet->record.attributes : &document->defaultCharAttribs;
  VKCharAttribs number;
  VKCopyCharAttribs(&format->record.attributes, &number);
  const QuarkFootnoteOptions &options = styles.footnoteOptions;
  if (options.markerStyleId == -1) {
    number.position = options.markerPosition;
  } else if (const VKCharStyle *marker = styles.characterStyleSheetOfId(options.markerStyleId)) {
    VKCopyCharAttribs(&marker->record.attributes, &number);
  }
  VKBinaryDict *dictionary = nullptr;
  VKWriteCharacterRangeAttributes(base, &number, &dictionary);
  auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
  run.get()->record = first->record;
  run.get()->record.start = 0;
  run.get()->record.end = length;
  run.get()->record.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
  first->record.start = length;
  runs->insertObjectAtIndex(run.get(), 0);
}

}  // namespace

bool QuarkStoryInserts::attachHyperlinkSource(VKStory *story, int32_t begin, int32_t end) {
  VKDocumentDataRec *dataRec = context_.model();
  if (story == nullptr || dataRec == nullptr || dataRec->hyperlinkSources == nullptr) return false;
  std::vector<QuarkStoryMarker> &markers = storyStates_[story->record.Self].markers;
  if (begin < 0 || end < 0 || static_cast<size_t>(begin) >= markers.size() ||
      static_cast<size_t>(end) >= markers.size())
    return false;
  const int32_t id = markers[static_cast<size_t>(end)].value;
  VKArray *sources = dataRec->hyperlinkSources;
  int64_t target = -1;
  for (int64_t index = 0; index < sources->count(); ++index) {
    auto *source = dynamic_cast<VKHyperlinkSource *>(sources->objectAtIndex(index));
    if (source == nullptr || source->record.targetNumber != id) continue;
    int32_t &uses = source->record.useCount;
    if (uses != 0) {
      // A link used again gets a copy named after it: "name #2", "#3" ...
      // (the hyperlink copy, VKAddHyperlinkCopy, is VKAddHyperlink with the
      // use count).
      const VKHyperlinkSourceRec &link = source->record;
      VKHyperlinkSource *copy = VKAddHyperlink(
          dataRec, link.kindValue, link.targetNumber, link.destinationKind, link.value,
          &link.sourceName, &link.destinationText,
          link.textSourceValue != 0 ? link.textSourceValue : link.targetNumber, uses);
      if (copy != nullptr) {
        ++uses;
        target = sources->indexOfObject(copy);
        break;
      }
    }
    target = index;
    break;
  }
  if (target < 0) return false;
  auto *source = dynamic_cast<VKHyperlinkSource *>(sources->objectAtIndex(target));
  if (source == nullptr) return false;
  VKStoryRec &rec = story->record;
  if (!rec.hyperlinkSourceRanges)
    rec.hyperlinkSourceRanges = VKRef<VKData>::adopt(new VKData(4, 0, 8, 64, false));
  if (auto *slot =
          static_cast<int32_t *>(rec.hyperlinkSourceRanges.get()->appendElements(1, false)))
    *slot = static_cast<int32_t>(target);
  QuarkStoryMarker &first = markers[static_cast<size_t>(begin)];
  const QuarkStoryMarker &last = markers[static_cast<size_t>(end)];
  first.rangeStart = first.position + first.length;
  first.rangeEnd = last.position - 1;
  VKHyperlinkSourceRec &link = source->record;
  link.sourceStory = rec.Self;
  link.storyValue = storyStates_[rec.Self].tocStyleId;
  link.start = first.rangeStart;
  // A begin marker right before its end marker leaves an empty range, not
  // one that ends before it starts.
  link.end = std::max(first.rangeEnd, first.rangeStart);
  link.length = link.end - link.start;
  ++link.useCount;
  return true;
}

int32_t QuarkStoryInserts::spliceStoryInserts(VKPageItem *item, int32_t pass,
                                              const StoryReader &readStory) {
  VKDocument &document = context_.document;
  VKDocumentDataRec *dataRec = context_.model();
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || dataRec == nullptr || dataRec->stories == nullptr) return 0;
  const VKTextLinkRec &link = state->secondStoryId >= 1 ? item->record.secondTextLink.read()
                                                        : item->record.storyLink.read();
  if (link.story == nullptr) return 0;
  const int32_t storyId = link.story->Self;
  auto *story = dynamic_cast<VKStory *>(dataRec->stories->objectForKey(storyId));
  if (story == nullptr) return 0;
  if (storyStates_.find(storyId) == storyStates_.end() || storyStates_[storyId].markers.empty())
    return 0;
  // The footnote text of a footnote is never read: no footnote inside one.
  const bool footnoteText = (state->secondFlags & kFootnoteTextItem) != 0;
  openFootnoteStories_.push_back(state->contentId);
  struct Close {
    std::vector<int32_t> *stack;
    ~Close() { stack->pop_back(); }
  } close{&openFootnoteStories_};

  int64_t pendingRange = -1;
  // The marker list is looked up again after every footnote: reading one
  // adds story states of its own.
  const auto markers = [this, storyId]() -> std::vector<QuarkStoryMarker> & {
    return storyStates_[storyId].markers;
  };
  for (size_t index = 0; index < markers().size(); ++index) {
    const int32_t owner = markers()[index].owner;
    if (pass == 1 && owner != kTagFootnote) continue;
    switch (owner) {
      case kTagFootnote: {
        QuarkStoryMarker marker = markers()[index];
        if ((pass == 0) == (marker.markerClass == 1)) break;
        const auto record = styleLists_.footnoteStories.find(marker.value);
        if (record == styleLists_.footnoteStories.end()) break;
        const int32_t footnoteStory = record->second.values[0];
        if (std::find(openFootnoteStories_.begin(), openFootnoteStories_.end(), footnoteStory) !=
            openFootnoteStories_.end()) {
          VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 4,
                             "Footnote Cycle");
          break;
        }
        if (footnoteText) break;
        auto temporary = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(dataRec));
        VKInitPageItemRecord(dataRec, &temporary.get()->record);
        temporary.get()->record.Self = VKNextObjectID(dataRec);
        temporary.get()->record.itemKind = kVKPageItemTextFrame;
        temporary.get()->quark.contentId = footnoteStory;
        temporary.get()->quark.secondFlags |= kFootnoteTextItem;
        const int32_t status = readStory(temporary.get());
        const VKStoryRec *made = temporary.get()->record.storyLink->story;
        if (made == nullptr) break;
        // The footnote's story leaves the document's stories: the footnote holds it.
        VKObject *object = dataRec->stories->objectForKey(made->Self);
        if (object == nullptr) break;
        dataRec->stories->removeObject(object);
        auto text = VKRef<VKStory>::adopt(dynamic_cast<VKStory *>(object));
        if (!text) {
          object->release();
          break;
        }
        VKStoryRec &own = text.get()->record;
        // The temporary box goes: the footnote's text has no frame of its own.
        own.firstFrame = nullptr;
        own.firstChainID = 0;
        temporary.get()->record.storyLink->story = nullptr;
        if (status != 0 || !own.text || own.textLength <= 0 || !own.paragraphRuns ||
            !own.characterRuns)
          break;
        std::u16string head(1, kVKFootnoteMarker);
        if (styleLists_.footnoteOptions.hasSeparatorText)
          head += styleLists_.footnoteOptions.SeparatorText;
        prependToStory(dataRec, text.get(), head);
        markFootnoteNumber(dataRec, styleLists_, text.get(), static_cast<int32_t>(head.size()));
        VKFinishStory(dataRec, text.get());

        VKArray *footnotes = madeList(&story->record.footnotes);
        auto footnote = VKRef<VKFootnote>::adopt(new VKFootnote());
        VKFootnoteRec &fields = footnote.get()->record;
        fields.value = marker.value;
        fields.anchorPosition = marker.position;
        fields.values[1] = own.textLength;
        fields.story = text;
        footnotes->addObject(footnote.get());
        fields.number = static_cast<int32_t>(footnotes->count());
        // QuarkXPress counts its footnote keys from 1: the list's count
        // after adding.
        fields.key = kVKFootnoteKeyTag + fields.number;
        QuarkStoryMarker &kept = markers()[index];
        kept.kind = 3;
        kept.markerId = marker.footnoteNumber;
        kept.rangeStart = 0;
        kept.rangeEnd = own.textLength;
        break;
      }
      case kTagHyperlinkAnchor:
      case kTagBookmark: {
        QuarkStoryMarker &marker = markers()[index];
        if (owner == kTagBookmark) {
          auto *bookmark =
              dataRec->bookmarks != nullptr
                  ? dynamic_cast<VKBookmark *>(dataRec->bookmarks->objectForKey(marker.value))
                  : nullptr;
          if (bookmark == nullptr) break;
          if (dataRec->hyperlinkDestinations == nullptr)
            dataRec->hyperlinkDestinations = new VKArray();
          auto destination = VKRef<VKHyperlinkDestination>::adopt(new VKHyperlinkDestination());
          VKHyperlinkDestinationRec &d = destination.get()->record;
          d.kind = 1;
          d.ownID = bookmark->record.destinationID;
          d.Hidden = 1;
          d.DestinationUniqueKey = marker.value;
          d.anchorKey = marker.value;
          if (bookmark->record.Name)
            d.Name = VKRef<VKString>::adopt(bookmark->record.Name.get()->copy());
          d.ViewPercentage = 1;
          d.viewValue = 1;
          for (double &bound : d.viewBounds) bound = kUnsetViewCoordinate;
          dataRec->hyperlinkDestinations->addObject(destination.get());
        }
        marker.kind = 6;
        VKArray *anchors = madeList(&story->record.hyperlinkTextAnchors);
        auto anchor = VKRef<VKHyperlinkAnchor>::adopt(new VKHyperlinkAnchor());
        VKHyperlinkAnchorRec &a = anchor.get()->record;
        // The marker's value names the destination: a bookmark's made
        // here, or that of the hyperlink whose target the anchor is.
        a.destinationKey = marker.value;
        a.key = kHyperlinkAnchorKeyTag + static_cast<int32_t>(anchors->count() + 1);
        a.anchorPosition = marker.position;
        a.Self = marker.position;
        a.values[0] = marker.position;
        a.values[1] = storyId;
        anchors->addObject(anchor.get());
        break;
      }
      case kTagHyperlinkBegin: {
        if (dataRec->hyperlinkSources == nullptr) break;
        const int64_t end = endMarkerAfter(markers(), static_cast<int64_t>(index));
        if (end >= 0)
          attachHyperlinkSource(story, static_cast<int32_t>(index), static_cast<int32_t>(end));
        break;
      }
      case kTagNote: {
        QuarkStoryMarker &marker = markers()[index];
        // Notes keep their text in their own story, made with the marker.
        const VKArray *notes = story->record.notes.get();
        for (int64_t at = 0; notes != nullptr && at < notes->count(); ++at) {
          auto *note = dynamic_cast<VKNote *>(notes->objectAtIndex(at));
          if (note == nullptr || (note->record.key & 0xFFFF) != (marker.markerId & 0xFFFF))
            continue;
          marker.kind = 5;
          marker.markerId = note->record.key;
          break;
        }
        break;
      }
      case kTagIndexRangeStart:
        pendingRange = static_cast<int64_t>(index);
        break;
      case kTagIndexMark: {
        if (dataRec->indexTopics == nullptr) break;
        VKTopicStr *found = nullptr;
        int32_t topicId = 0;
        for (int64_t i = 0; found == nullptr && i < dataRec->indexTopics->count(); ++i) {
          auto *topicIndex = dynamic_cast<VKTopicIndex *>(dataRec->indexTopics->objectAtIndex(i));
          const VKArray *topics = topicIndex != nullptr ? topicIndex->record.topics.get() : nullptr;
          for (int64_t t = 0; found == nullptr && topics != nullptr && t < topics->count(); ++t) {
            auto *topic = dynamic_cast<VKTopic *>(topics->objectAtIndex(t));
            const VKArray *texts = topic != nullptr ? topic->record.texts.get() : nullptr;
            for (int64_t s = 0; texts != nullptr && s < texts->count(); ++s) {
              auto *text = dynamic_cast<VKTopicStr *>(texts->objectAtIndex(s));
              if (text != nullptr && text->record.values[0] == markers()[index].value) {
                found = text;
                topicId = topic->record.Self;
                break;
              }
            }
          }
        }
        if (found == nullptr) break;
        QuarkStoryMarker &marker = markers()[index];
        marker.kind = 8;
        // The page reference stands at the mark itself, also when the mark
        // takes a pending range start over below. It keeps what a package's
        // PageReference says: its id, topic, place and type, the current
        // page (1; the model's 0 would suppress the page number). The key,
        // class and further constants QuarkXPress's own record carries beside
        // them name nothing the model or a package holds.
        auto anchor = VKRef<VKTextIndexAnchor>::adopt(new VKTextIndexAnchor());
        anchor.get()->record.Self = VKNextObjectID(dataRec);
        anchor.get()->record.topic = topicId;
        anchor.get()->record.anchorPosition = marker.position;
        anchor.get()->record.PageReferenceType = 1;
        if (pendingRange >= 0) {
          // The mark covers the text from the range start on.
          QuarkStoryMarker &start = markers()[static_cast<size_t>(pendingRange)];
          marker.rangeStart = start.position;
          marker.rangeEnd = marker.position;
          marker.position = start.position;
          marker.length = start.length;
          start.position = -1;
          pendingRange = -1;
        }
        // The story lists its page references in text order, and the
        // writers meet each at a zero-width marker in the text.
        const int32_t at = anchor.get()->record.anchorPosition;
        VKData *text = story->record.text.get();
        if (text != nullptr && at >= 0 && at < text->count()) {
          reinterpret_cast<char16_t *>(text->bytes())[at] = kZeroWidthMarker;
          madeList(&story->record.pageReferences)->addObject(anchor.get());
        }
        auto *references = dynamic_cast<VKArray *>(found->record.readerObjects[0].get());
        if (references == nullptr) {
          found->record.readerObjects[0] = VKRef<VKObject>::adopt(new VKArray());
          references = static_cast<VKArray *>(found->record.readerObjects[0].get());
        }
        references->addObject(anchor.get());
        break;
      }
      default:
        break;
    }
  }
  return 0;
}

}  // namespace vkReader
