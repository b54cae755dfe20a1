/*
 * Turns a story's paragraph and character runs into a flat list of open, text and close records,
 * and manages how long that list is kept. Finishing builds the list once, guarded by flag bits,
 * then does the same for table cells and for the stories of footnotes and notes. When segments are
 * made on demand, a list stays whole while the document's byte allowance lasts and is packed after
 * that; readers unpack it again. Discarding clears the flags, returns the allowance and drops the
 * lists, so the next finishing starts over. A last pass spreads leading and point size over each
 * paragraph's character records.
 */
#include "engine/model/text/VKStoryFinishing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKAttributeListItem.h"
#include "engine/model/VKAttributeTypeTables.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKSegmentPacking.h"

namespace {

constexpr int64_t kSegmentListGrowStep = 64;

// The text attributes written as child elements (their type row's flag 1),
// taken once from the type table, which never changes, as one bit for each
// id from the lowest such id to the highest (some 100,000 bits): asked for
// each attribute of every run's dictionary, a bit answers in a few steps,
// where a hash set took some thirty and a table of the answers by
// dictionary, most of them asked once, cost an allocation each.
class PropertiesAttributeIds {
 public:
  // Two passes over the type table: the first finds the lowest and highest flagged id, the second
  // sets the bits. Flagged ids 100 and 230 need 130 / 64 + 1 = 3 words, and id 230 becomes bit 2
  // of word 2.
  PropertiesAttributeIds() {
    const VKBinaryDict *types = VKTextAttributeTypes();
    const int64_t count = types != nullptr ? types->count() : 0;
    int64_t last = 0;
    bool any = false;
    for (int64_t index = 0; index < count; ++index) {
      if (!flagged(types, index)) continue;
      const int32_t id = types->keyAtIndex(index);
      if (!any || id < first_) first_ = id;
      if (!any || id > last) last = id;
      any = true;
    }
    // With no flagged id the words stay empty, which is how empty() tells that no dictionary needs
    // a look.
    if (!any) return;
    words_.assign(static_cast<size_t>((last - first_) / 64 + 1), 0);
    for (int64_t index = 0; index < count; ++index) {
      if (!flagged(types, index)) continue;
      const auto offset = static_cast<uint64_t>(types->keyAtIndex(index) - int64_t{first_});
      words_[offset / 64] |= uint64_t{1} << (offset % 64);
    }
  }

  bool empty() const { return words_.empty(); }
  bool holds(int32_t id) const {
    const int64_t offset = int64_t{id} - first_;
    // Ids between the highest flagged one and the end of the last word pass this test, but their
    // bits are 0.
    if (offset < 0 || offset >= static_cast<int64_t>(words_.size()) * 64) return false;
    const auto place = static_cast<uint64_t>(offset);
    return (words_[place / 64] >> (place % 64) & 1) != 0;
  }

 private:
  static bool flagged(const VKBinaryDict *types, int64_t index) {
    auto *row = static_cast<const VKAttributeListItem *>(types->objectAtIndex(index));
    return row != nullptr && row->flag == 1;
  }

  int32_t first_ = 0;
  std::vector<uint64_t> words_;
};

// The set is built at the first call and kept until the program ends, so the type table has to be
// filled before then.
const PropertiesAttributeIds &propertiesAttributeIds() {
  static const PropertiesAttributeIds ids;
  return ids;
}

// True when the dictionary holds an attribute written as a child element.
bool holdsPropertiesAttribute(const VKBinaryDict *attributes) {
  if (attributes == nullptr) return false;
  const PropertiesAttributeIds &ids = propertiesAttributeIds();
  if (ids.empty()) return false;
  const int64_t count = attributes->count();
  for (int64_t index = 0; index < count; ++index) {
    if (ids.holds(attributes->keyAtIndex(index))) return true;
  }
  return false;
}

// The answers of holdsPropertiesAttribute for the dictionaries a segment
// list was last built from: a story's runs share a few dictionaries, each
// asked for again at every run, and none changes while its list is built.
class PropertiesAnswers {
 public:
  // Dictionaries are compared by address, not by content. The eight places are filled in turn, so
  // a ninth dictionary takes the place of the one stored first. The answers live no longer than
  // the builder that owns them.
  bool holds(const VKBinaryDict *attributes) {
    if (attributes == nullptr) return false;
    for (size_t index = 0; index < kKept; ++index) {
      if (dictionaries_[index] == attributes) return answers_[index];
    }
    const bool answer = holdsPropertiesAttribute(attributes);
    dictionaries_[next_] = attributes;
    answers_[next_] = answer;
    next_ = (next_ + 1) % kKept;
    return answer;
  }

 private:
  static constexpr size_t kKept = 8;
  const VKBinaryDict *dictionaries_[kKept] = {};
  bool answers_[kKept] = {};
  size_t next_ = 0;
};

// The copied fields include a borrowed pointer to the run's attributes, so a segment may be used
// only while that dictionary is alive.
VKStorySegmentRun runFields(const VKAttributesRunRec &run) {
  const VKAttributesRunNativeRec &native = run.native.read();
  return VKStorySegmentRun{native.value,
                           run.appliedStyle,
                           run.start,
                           run.end,
                           {native.values[0], native.values[1]},
                           native.leading,
                           native.pointSize,
                           run.attributes.get(),
                           run.lastValue};
}

// Where the builder stores its records: straight into the list's own block,
// or into a vector when ranges are cut into the list afterwards (the cutting
// inserts records in the middle).
class SegmentSink {
 public:
  explicit SegmentSink(VKData *data) : data_(data) {}
  explicit SegmentSink(std::vector<VKStorySegment> *list) : list_(list) {}

  // The stored record, valid until the next append; null when the block
  // cannot grow.
  VKStorySegment *append(const VKStorySegment &segment) {
    if (list_ != nullptr) {
      list_->push_back(segment);
      return &list_->back();
    }
    // Within the room reserved for the list, the record is written in
    // place; only growing goes through the append.
    const int64_t count = data_->count();
    VKStorySegment *stored = nullptr;
    if (count < data_->capacity() && data_->setCount(count + 1) == 0) {
      stored = reinterpret_cast<VKStorySegment *>(data_->bytes()) + count;
    } else {
      stored = static_cast<VKStorySegment *>(data_->appendElements(1, false));
    }
    if (stored == nullptr) return nullptr;
    *stored = segment;
    return stored;
  }

 private:
  VKData *data_ = nullptr;
  std::vector<VKStorySegment> *list_ = nullptr;
};

class SegmentListBuilder {
 public:
  SegmentListBuilder(VKStory *story, const char16_t *text, int32_t textCount, SegmentSink sink)
      : story_(story->record), text_(text), textCount_(textCount), sink_(sink) {}

  void build(int32_t start, int32_t end);
  // False when a record could not be stored.
  bool complete() const { return complete_; }

 private:
  enum class RunSearch { Found, Gap, Exhausted };

  RunSearch findRun(const VKArray *runs, int64_t *searchIndex, int32_t position,
                    VKStorySegment *segment);
  bool hasRunOfFinalParagraph(const VKArray *runs, int32_t end) const;
  bool isEmptyRange(int32_t start, int32_t end) const;
  // The type is set on the stored copy only, so the caller can pass the same segment again for the
  // text and close records. A failure is remembered in complete_ and stays there for the rest of
  // the build.
  VKStorySegment *append(const VKStorySegment &segment, int32_t type) {
    VKStorySegment *stored = sink_.append(segment);
    if (stored == nullptr) {
      complete_ = false;
      return nullptr;
    }
    stored->type = type;
    return stored;
  }
  // The character loop of one paragraph.
  void buildCharacterRanges(VKStorySegment *paragraph, int32_t end);

  VKStoryRec &story_;
  const char16_t *text_;
  int32_t textCount_;
  SegmentSink sink_;
  bool complete_ = true;
  PropertiesAnswers properties_;
  // Kept from paragraph to paragraph, as are the two search indices: a character run may go on
  // past a paragraph's end, and text after the last run takes the fields left here.
  VKStorySegment character_{};
  int64_t paragraphSearch_ = 0;
  int64_t characterSearch_ = 0;
};

// Finds the run that covers position, looking onward from the last one found, so positions must
// not go backwards between calls. The index stays on the found run, since the next position may
// still lie in it. With runs 0..5 and 5..9, position 5 passes the first and finds the second. Gap
// means the next run starts later; for Gap and Exhausted the segment is left as it was.
SegmentListBuilder::RunSearch SegmentListBuilder::findRun(const VKArray *runs, int64_t *searchIndex,
                                                          int32_t position,
                                                          VKStorySegment *segment) {
  const int64_t count = runs != nullptr ? runs->count() : 0;
  for (int64_t index = *searchIndex; index < count; ++index) {
    auto *run = static_cast<VKAttributesRun *>(runs->objectAtIndex(index));
    if (run == nullptr) continue;
    if (position < run->record.start) return RunSearch::Gap;
    if (position < run->record.end) {
      *searchIndex = index;
      segment->run = runFields(run->record);
      return RunSearch::Found;
    }
  }
  return RunSearch::Exhausted;
}

// Looks for the run that covers just the closing return. In a text of a, b, return, return with a
// textLength of 3, end is 3 and the run sought is 3..4.
bool SegmentListBuilder::hasRunOfFinalParagraph(const VKArray *runs, int32_t end) const {
  const int64_t count = runs != nullptr ? runs->count() : 0;
  for (int64_t index = 0; index < count; ++index) {
    auto *run = static_cast<VKAttributesRun *>(runs->objectAtIndex(index));
    if (run != nullptr && run->record.start == end && run->record.end == end + 1) return true;
  }
  return false;
}

// True when the range holds nothing but placeholder units, and so also for a range of no units.
// Positions past the text are not read.
bool SegmentListBuilder::isEmptyRange(int32_t start, int32_t end) const {
  for (int32_t position = std::max(start, 0); position < end && position < textCount_; ++position) {
    if (text_[position] != kVKPlaceholderUnit) return false;
  }
  return true;
}

// Each turn of the loop writes one paragraph: its open record, the records of its character ranges
// and its close record. The next turn starts where that paragraph ended. When there are no
// paragraph runs, the range set up here is kept and the whole of it becomes one paragraph.
void SegmentListBuilder::build(int32_t start, int32_t end) {
  VKClampTextRange(&start, &end, textCount_);
  VKStorySegment paragraph{};
  paragraph.run.start = start;
  paragraph.run.end = end;
  const bool hasTables = story_.tables && story_.tables->count() > 0;
  for (;;) {
    // The end of the range is reached. One more, empty paragraph follows only if the unit before
    // it is a paragraph return and either a run covers the closing return or the story has tables.
    if (paragraph.run.start == end) {
      const int32_t before = end > 0 ? end - 1 : 0;
      if (before >= textCount_ || text_[before] != kVKParagraphReturn) return;
      bool finalParagraph = hasRunOfFinalParagraph(story_.paragraphRuns.get(), end);
      bool finalCharacters = hasRunOfFinalParagraph(story_.characterRuns.get(), end);
      if (!finalParagraph && !finalCharacters) {
        if (!hasTables) return;
        finalParagraph = finalCharacters = true;
      }
      if (finalParagraph) paragraph.flags |= kVKSegmentFinalParagraph;
      if (finalCharacters) character_.flags |= kVKSegmentFinalCharacterRange;
      // Each of the two segments also takes the other's mark, so the code below can test either
      // one for both.
      if (character_.flags & kVKSegmentFinalCharacterRange)
        paragraph.flags |= kVKSegmentFinalCharacterRange;
      if (paragraph.flags & kVKSegmentFinalParagraph) character_.flags |= kVKSegmentFinalParagraph;
    }
    const int32_t position = paragraph.run.start;
    // A gap before the next run ends the list. Running out of runs does not: the fields of the
    // last run stay, and the checks below decide whether anything is left to write.
    if (findRun(story_.paragraphRuns.get(), &paragraphSearch_, position, &paragraph) ==
        RunSearch::Gap)
      return;
    paragraph.flags = properties_.holds(paragraph.run.attributes)
                          ? (paragraph.flags | kVKSegmentHasProperties)
                          : (paragraph.flags & ~kVKSegmentHasProperties);
    // The search put the run's own start here, which may lie before the position asked for.
    // Starting at 4 within a run 0..10 must give 4..10, or the first four units would be written
    // too.
    paragraph.run.start = std::max(position, paragraph.run.start);
    VKClampTextRange(&paragraph.run.start, &paragraph.run.end, end);
    const bool finalParagraph = paragraph.flags & kVKSegmentFinalParagraph;
    if (paragraph.run.start == paragraph.run.end && !finalParagraph) return;
    VKStorySegment *opening = append(paragraph, kVKSegmentParagraphOpen);
    if (opening == nullptr) return;
    if (finalParagraph) {
      opening->run.start = opening->run.end;
      // A final paragraph without a final character range has no content. It gets a close record
      // only if it has properties to write; otherwise its open record stands alone, marked empty.
      if (!(character_.flags & kVKSegmentFinalCharacterRange)) {
        if (paragraph.flags & kVKSegmentHasProperties) {
          append(paragraph, kVKSegmentParagraphClose);
        } else {
          opening->flags |= kVKSegmentEmpty;
        }
        return;
      }
    }
    if (isEmptyRange(paragraph.run.start, paragraph.run.end)) {
      paragraph.flags |= kVKSegmentEmpty;
    } else {
      paragraph.flags &= ~kVKSegmentEmpty;
    }
    buildCharacterRanges(&paragraph, end);
    if (append(paragraph, kVKSegmentParagraphClose) == nullptr) return;
    // The text holds at most its closing return, so one paragraph is all there is.
    if (story_.textLengthWithEnd <= 1) return;
    // Without this stop a paragraph that covers no units, such as the final one, would leave the
    // start where it is and the loop would not end.
    if (paragraph.run.start >= paragraph.run.end) return;
    paragraph.run.start = paragraph.run.end;
  }
}

// Cuts the character runs at the paragraph's borders and writes an open, a text and a close record
// for each piece. For a paragraph 0..6 and character runs 0..4 and 4..10 the pieces are 0..4 and
// 4..6; the next paragraph finds the second run again and goes on from 6.
void SegmentListBuilder::buildCharacterRanges(VKStorySegment *paragraph, int32_t end) {
  character_.run.start = paragraph->run.start;
  for (;;) {
    const int32_t position = character_.run.start;
    const RunSearch search =
        findRun(story_.characterRuns.get(), &characterSearch_, position, &character_);
    if (search == RunSearch::Gap) return;
    // After the last character run, the rest of the paragraph becomes one piece with the fields of
    // the run found last, or with zero fields if none was found.
    if (search == RunSearch::Exhausted) character_.run.end = paragraph->run.end;
    character_.flags = properties_.holds(character_.run.attributes)
                           ? (character_.flags | kVKSegmentHasProperties)
                           : (character_.flags & ~kVKSegmentHasProperties);
    // A final character range counts as content, so the empty mark that build() has just set on
    // the paragraph is taken back before its close record is stored.
    if (character_.flags & kVKSegmentFinalCharacterRange) paragraph->flags &= ~kVKSegmentEmpty;
    character_.run.start = std::max({position, character_.run.start, paragraph->run.start});
    character_.run.end = std::min(character_.run.end, paragraph->run.end);
    VKClampTextRange(&character_.run.start, &character_.run.end, end);
    if (isEmptyRange(character_.run.start, character_.run.end)) {
      character_.flags |= kVKSegmentEmpty;
    } else {
      character_.flags &= ~kVKSegmentEmpty;
    }
    // The first two results need no check: a failure is kept in complete_, and the whole list is
    // then dropped by VKBuildSegmentList.
    append(character_, kVKSegmentCharacterOpen);
    append(character_, kVKSegmentText);
    if (append(character_, kVKSegmentCharacterClose) == nullptr) return;
    if (story_.textLengthWithEnd <= 1) return;
    const int32_t characterEnd = character_.run.end;
    // Goes on only if this piece covered some units and ended before both the paragraph and the
    // range; a piece of no units would repeat forever.
    if (!(character_.run.start < characterEnd && characterEnd < paragraph->run.end &&
          characterEnd < end))
      return;
    character_.run.start = characterEnd;
  }
}

// Copies the records into a new block that the caller owns. No records give an empty list; null
// means that the memory was not there.
VKData *toSegmentData(const std::vector<VKStorySegment> &segments) {
  // Room for exactly the segments: a document keeps one list per story.
  auto *data = new VKData(sizeof(VKStorySegment), 0, static_cast<int64_t>(segments.size()),
                          kSegmentListGrowStep, false);
  if (data->bytes() == nullptr) {
    data->release();
    return nullptr;
  }
  if (!segments.empty()) {
    void *records = data->appendElements(static_cast<int64_t>(segments.size()), false);
    if (records == nullptr) {
      data->release();
      return nullptr;
    }
    std::copy(segments.begin(), segments.end(), static_cast<VKStorySegment *>(records));
  }
  return data;
}

// The cells that hold text of their own: not covered by another cell's span
// and without page items.
template <typename Visit>
void forEachListedCell(VKStory *story, Visit visit) {
  if (!story->record.tables) return;
  const int64_t tableCount = story->record.tables->count();
  for (int64_t index = 0; index < tableCount; ++index) {
    auto *table = static_cast<VKTable *>(story->record.tables->objectAtIndex(index));
    if (table == nullptr) continue;
    for (int32_t cellIndex = 0; cellIndex < table->record.cellCount; ++cellIndex) {
      VKTableCellRec *cell = table->cellAt(cellIndex);
      const bool graphicCell =
          cell != nullptr && cell->pageItems != nullptr && cell->pageItems->count() > 0;
      if (cell != nullptr && !(cell->state & kVKCellCoveredBySpan) && !graphicCell)
        visit(table, cell);
    }
  }
}

// The stories of the story's footnotes and notes.
template <typename Visit>
void forEachNoteStory(const VKArray *notes, Visit visit) {
  // Entries are passed on as they are, null ones too, so the visitor has to check them.
  const int64_t count = notes != nullptr ? notes->count() : 0;
  for (int64_t index = 0; index < count; ++index) visit(notes->objectAtIndex(index));
}

}  // namespace

// Only the upper side is limited, so a negative start stays negative. With limit 5, 2..9 becomes
// 2..5 and 7..9 becomes the empty 5..5.
void VKClampTextRange(int32_t *start, int32_t *end, int32_t limit) {
  *start = std::min(*start, limit);
  *end = std::min(*end, limit);
  if (*end < *start) *end = *start;
}

// Builds a new list for start..end, which the caller owns. Null means that the story has no text
// or that memory ran out; a range that yields no records gives an empty list. The text is read
// only up to the smaller of textLengthWithEnd and the units really stored.
VKData *VKBuildSegmentList(VKDocumentDataRec *rec, VKStory *story, int32_t start, int32_t end) {
  if (story == nullptr || !story->record.text || story->record.text->bytes() == nullptr)
    return nullptr;
  const VKStoryRec &record = story->record;
  const VKData *text = record.text.get();
  const auto textCount =
      static_cast<int32_t>(std::min<int64_t>(std::max(record.textLengthWithEnd, 0), text->count()));
  const auto *units = reinterpret_cast<const char16_t *>(text->bytes());
  int32_t clampedStart = start;
  int32_t clampedEnd = end;
  VKClampTextRange(&clampedStart, &clampedEnd, textCount);
  // Room for the longest list the runs can give: an open and a close per
  // paragraph run, an open, a text and a close per piece of a character run
  // (paragraph runs cut character runs into at most one piece more each),
  // and the closing records of the final paragraph; within what the range
  // can hold.
  const VKArray *paragraphs = record.paragraphRuns.get();
  const VKArray *characters = record.characterRuns.get();
  const int64_t paragraphCount = paragraphs != nullptr ? paragraphs->count() : 0;
  const int64_t characterCount = characters != nullptr ? characters->count() : 0;
  // The 5 is a paragraph's open and close plus the three records of the extra piece its border may
  // cut. Two paragraph runs and three character runs give 10 + 9 + 8 = 27; a range of 3 units
  // lowers that to 5 * 3 + 8 = 23.
  const int64_t longest = 5 * paragraphCount + 3 * characterCount + 8;
  const int64_t range =
      std::max<int64_t>(std::min<int64_t>(end, textCount) - std::max(start, 0), 0);
  const int64_t expected = std::min(longest, 5 * range + 8);

  const bool endnoteRanges = (record.storyFlags & kVKStoryIsEndnoteStory) && record.textMarkers;
  const bool hyperlinkRanges = rec != nullptr && rec->hyperlinkSources != nullptr &&
                               record.hyperlinkSourceRanges &&
                               record.hyperlinkSourceRanges->count() > 0;
  if (endnoteRanges || hyperlinkRanges) {
    std::vector<VKStorySegment> segments;
    segments.reserve(static_cast<size_t>(expected));
    SegmentListBuilder builder(story, units, textCount, SegmentSink(&segments));
    builder.build(start, end);
    if (endnoteRanges) VKInsertEndnoteSegments(&segments, story, clampedStart, clampedEnd);
    VKInsertHyperlinkSegments(rec, &segments, story, clampedStart, clampedEnd);
    return toSegmentData(segments);
  }

  // Nothing is cut in: the records go straight into the list, which then
  // gives back the room it did not use (a document keeps one list per
  // story). Should the runs give more than expected, the list grows by a
  // quarter of the expectation at a time.
  auto *data = new VKData(sizeof(VKStorySegment), 0, expected,
                          std::max(kSegmentListGrowStep, expected / 4), false);
  if (data->bytes() == nullptr) {
    data->release();
    return nullptr;
  }
  SegmentListBuilder builder(story, units, textCount, SegmentSink(data));
  builder.build(start, end);
  // A list that lacks records would have opens without closes, so it is dropped as a whole.
  if (!builder.complete()) {
    data->release();
    return nullptr;
  }
  data->shrinkToFit();
  return data;
}

// Each flag is set before the work it stands for, so a story met again through its own footnotes
// or notes returns at once instead of being finished in a circle.
void VKFinishStory(VKDocumentDataRec *rec, VKStory *story) {
  if (story == nullptr) return;
  VKStoryRec &record = story->record;
  if (record.storyFlags & kVKStoryNeedsFinishing) {
    record.storyFlags &= ~(kVKStoryNeedsFinishing | kVKStoryFinished);
    // This also clears the flags for cells, footnotes and notes, so that the steps below run again
    // and don't keep lists made from the earlier text.
    VKDiscardStorySegments(rec, story);
  }
  if (record.storyFlags & kVKStoryFinished) return;
  record.storyFlags |= kVKStoryFinished;
  // A packed list counts as built, too.
  if (!record.segments && !record.packedSegments) {
    record.segments =
        VKRef<VKData>::adopt(VKBuildSegmentList(rec, story, record.textStart, record.textLength));
    if (rec != nullptr && rec->storySegmentsOnDemand && record.segments) {
      const int64_t length = record.segments->length();
      // The allowance is spent in the order in which stories are finished. With 1000 bytes left, a
      // list of 600 stays whole and leaves 400; another list of 600 is then packed and takes
      // nothing from it.
      if (length <= rec->wholeStorySegmentBytes) {
        rec->wholeStorySegmentBytes -= length;
        record.wholeSegmentBytes = length;
      } else {
        // The list is kept exactly as built, only packed: unpacking gives
        // the writer the same records finishing made now.
        record.packedSegments = VKRef<VKData>::adopt(VKPackSegmentList(record.segments.get()));
        // The whole list goes only once its packed form exists; if packing gives null, the list
        // stays whole without being counted.
        if (record.packedSegments) record.segments = VKRef<VKData>();
      }
    }
  }
  if (!(record.storyFlags & kVKStoryTableCellsFinished)) {
    record.storyFlags |= kVKStoryTableCellsFinished;
    forEachListedCell(story, [rec](VKTable *table, VKTableCellRec *cell) {
      // The cells of a table share one story, each with a range of its own: a start of 10 and a
      // length of 4 give 10..14. A cell that already has a list keeps it.
      if (cell->segments != nullptr || table->record.cellStory == nullptr) return;
      cell->segments = VKBuildSegmentList(rec, table->record.cellStory, cell->textStart,
                                          cell->textStart + cell->textLength);
    });
  }
  // Footnotes and notes keep their text in stories of their own.
  if (!(record.storyFlags & kVKStoryFootnotesFinished)) {
    record.storyFlags |= kVKStoryFootnotesFinished;
    forEachNoteStory(record.footnotes.get(), [rec, story](VKObject *object) {
      auto *footnote = static_cast<VKFootnote *>(object);
      // A footnote whose story is the one being finished is passed over; the notes below follow
      // the same rule.
      if (footnote != nullptr && footnote->record.story.get() != story)
        VKFinishStory(rec, footnote->record.story.get());
    });
  }
  if (!(record.storyFlags & kVKStoryNotesFinished)) {
    record.storyFlags |= kVKStoryNotesFinished;
    forEachNoteStory(record.notes.get(), [rec, story](VKObject *object) {
      auto *note = static_cast<VKNote *>(object);
      if (note != nullptr && note->record.story.get() != story)
        VKFinishStory(rec, note->record.story.get());
    });
  }
}

// Unpacks a packed list on first use and keeps it in the story, so later calls return the same
// records along with any marks made in them. The pointer is borrowed and ends with
// VKReleaseOnDemandSegments or a discard. Null if the story has no list, as before finishing.
VKData *VKStorySegments(VKDocumentDataRec *, VKStory *story) {
  if (story == nullptr) return nullptr;
  VKStoryRec &record = story->record;
  if (!record.segments && record.packedSegments) {
    record.segments = VKRef<VKData>::adopt(VKUnpackSegmentList(
        record.packedSegments.get(), sizeof(VKStorySegment), kSegmentListGrowStep));
  }
  return record.segments.get();
}

// Leaves the record unchanged: for a packed story each call unpacks a fresh copy that lives as
// long as the returned reference. If the list is already there, the reference shares it.
VKRef<VKData> VKReadStorySegments(const VKStoryRec &record) {
  if (record.segments || !record.packedSegments) return record.segments;
  return VKRef<VKData>::adopt(VKUnpackSegmentList(record.packedSegments.get(),
                                                  sizeof(VKStorySegment), kSegmentListGrowStep));
}

void VKReleaseOnDemandSegments(VKStory *story) {
  // A story without a packed form must keep its list: it is the only copy, and the finished flag
  // would stop VKFinishStory from making another.
  if (story == nullptr || !story->record.packedSegments) return;
  // The packed form still holds the list as finishing built it. Packing
  // again is not needed: the writer, the reader that marks the list (ranges
  // written empty), makes its marks again whenever it writes the story.
  story->record.segments = VKRef<VKData>();
}

// Setting the count to 0 makes a second call add nothing to the allowance. The finished flag and
// the packed form are left alone, so a story without a packed form has no list until its flags are
// cleared and it is finished again.
void VKReturnWholeStorySegments(VKDocumentDataRec *rec, VKStory *story) {
  if (story == nullptr) return;
  VKStoryRec &record = story->record;
  if (rec != nullptr) rec->wholeStorySegmentBytes += record.wholeSegmentBytes;
  record.wholeSegmentBytes = 0;
  record.segments = VKRef<VKData>();
}

// Undoes VKFinishStory for the story, its cells and the stories of its footnotes and notes. The
// lists are not rebuilt here; that waits for the next finishing.
void VKDiscardStorySegments(VKDocumentDataRec *rec, VKStory *story) {
  if (story == nullptr) return;
  VKStoryRec &record = story->record;
  record.storyFlags &= ~(kVKStoryFinished | kVKStoryTableCellsFinished | kVKStoryFootnotesFinished |
                         kVKStoryNotesFinished);
  VKReturnWholeStorySegments(rec, story);
  record.packedSegments = VKRef<VKData>();
  forEachListedCell(story,
                    [](VKTable *, VKTableCellRec *cell) { VKReleaseAndNull(&cell->segments); });
  forEachNoteStory(record.footnotes.get(), [rec, story](VKObject *object) {
    auto *footnote = static_cast<VKFootnote *>(object);
    if (footnote != nullptr && footnote->record.story.get() != story)
      VKDiscardStorySegments(rec, footnote->record.story.get());
  });
  forEachNoteStory(record.notes.get(), [rec, story](VKObject *object) {
    auto *note = static_cast<VKNote *>(object);
    if (note != nullptr && note->record.story.get() != story)
      VKDiscardStorySegments(rec, note->record.story.get());
  });
}

// Gives the character ranges of a paragraph one leading and one point size, changing the records
// in place. The largest size is gathered while the ranges go by and written back at the close
// record: sizes 10, 14 and 12 all become 14. Records outside a paragraph are left alone.
void VKPropagateSegmentGroups(VKData *segments) {
  if (segments == nullptr || segments->bytes() == nullptr) return;
  auto *records = reinterpret_cast<VKStorySegment *>(segments->bytes());
  const int64_t count = segments->count();
  VKStorySegment *paragraph = nullptr;
  int64_t first = -1;
  int64_t last = -1;
  constexpr int32_t kCopiedLeadingFlags =
      kVKLeadingAddedToPointSize | kVKLeadingProportional | kVKLeadingCarried;
  for (int64_t index = 0; index < count; ++index) {
    VKStorySegment &segment = records[index];
    switch (segment.type) {
      case kVKSegmentParagraphOpen:
        paragraph = &segment;
        // The maximum must come from the character ranges alone, so the size that the paragraph's
        // run brought along is cleared first.
        paragraph->run.pointSize = 0;
        first = last = -1;
        break;
      case kVKSegmentCharacterOpen:
        if (first < 0) first = index;
        if (paragraph != nullptr) {
          // Done before the close record is seen, so the first range has the paragraph's leading
          // even if no close follows.
          records[first].run.leading = paragraph->run.leading;
          paragraph->run.pointSize = std::max(paragraph->run.pointSize, segment.run.pointSize);
        }
        break;
      case kVKSegmentCharacterClose:
        last = index;
        break;
      case kVKSegmentParagraphClose:
        if (paragraph != nullptr && first >= 0 && last >= 0) {
          for (int64_t back = last; back >= first; --back) {
            VKStorySegmentRun &run = records[back].run;
            if (records[back].type != kVKSegmentCharacterOpen) continue;
            run.leading = paragraph->run.leading;
            // Only the three copied bits are replaced by the paragraph's; the other bits of the
            // range's value stay.
            run.lastValue = (run.lastValue & ~kCopiedLeadingFlags) |
                            (paragraph->run.lastValue & kCopiedLeadingFlags);
            run.pointSize = paragraph->run.pointSize;
            // A leading of 0 without one of the two relative flags means there is nothing to
            // write, so the range is not marked as having properties on its account.
            if (run.leading > 0 ||
                (run.lastValue & (kVKLeadingAddedToPointSize | kVKLeadingProportional))) {
              run.lastValue |= kVKLeadingSet;
              records[back].flags |= kVKSegmentHasProperties;
            }
          }
        }
        paragraph = nullptr;
        first = last = -1;
        break;
      default:
        break;
    }
  }
}
