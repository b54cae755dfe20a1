// Cutting a story's hyperlink text sources into its segment list. A source
// that lies inside one text piece is wrapped in place; one that crosses text
// pieces closes and reopens the character range (and the paragraph range
// when it crosses exactly one paragraph boundary) around its open and close
// records, so that the nesting stays well formed.

#include <algorithm>

#include "engine/foundation/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/text/VKStoryFinishing.h"

namespace {

class HyperlinkWalk {
 public:
  HyperlinkWalk(VKDocumentDataRec *rec, std::vector<VKStorySegment> *segments, VKStory *story, int32_t end)
      : rec_(rec), list_(*segments), story_(story->record), rangeEnd_(end) {}

  void run(int32_t start);

 private:
  VKHyperlinkSource *nextSource(int32_t position) const;
  // The source's end, cut at the end of the range so that a source running
  // into the story's closing return still closes.
  int32_t sourceEnd() const { return std::min(source_->record.end, rangeEnd_); }
  // Moves on to the next source after the current one.
  void advance() {
    source_ = nextSource(source_->record.end);
    opened_ = false;
    markParagraph();
  }
  void markParagraph();
  bool paragraphCrossed() const {
    return paragraph_ >= 0 && (list_[paragraph_].flags & kVKSegmentHyperlinkCrossing);
  }
  VKStorySegment record(const VKStorySegment &from, int32_t type, int32_t start, int32_t end) const {
    VKStorySegment segment = from;
    segment.type = type;
    segment.run.start = start;
    segment.run.end = end;
    return segment;
  }
  VKStorySegment hyperlinkRecord(int32_t type, uint16_t flags, int32_t start, int32_t end) const {
    VKStorySegment segment{};
    segment.type = type;
    segment.flags = flags;
    segment.run.start = start;
    segment.run.end = end;
    segment.hyperlinkSource = source_;
    return segment;
  }
  // Returns the index at which the walk goes on.
  size_t wrapInside(size_t index);
  size_t openAcross(size_t index);
  size_t closeAcross(size_t index);

  VKDocumentDataRec *rec_;
  std::vector<VKStorySegment> &list_;
  VKStoryRec &story_;
  int32_t rangeEnd_;
  VKHyperlinkSource *source_ = nullptr;
  bool opened_ = false;
  int64_t paragraph_ = -1;
};

VKHyperlinkSource *HyperlinkWalk::nextSource(int32_t position) const {
  if (rec_ == nullptr || rec_->hyperlinkSources == nullptr || !story_.hyperlinkSourceRanges) return nullptr;
  const VKData *ranges = story_.hyperlinkSourceRanges.get();
  if (ranges->bytes() == nullptr) return nullptr;
  const auto *indices = reinterpret_cast<const int32_t *>(ranges->bytes());
  const int64_t count = ranges->length() / static_cast<int64_t>(sizeof(int32_t));
  VKHyperlinkSource *best = nullptr;
  for (int64_t index = 0; index < count; ++index) {
    auto *source = static_cast<VKHyperlinkSource *>(rec_->hyperlinkSources->objectAtIndex(indices[index]));
    if (source == nullptr) continue;
    const VKHyperlinkSourceRec &candidate = source->record;
    if (candidate.sourceStory != story_.Self || candidate.start >= candidate.end) continue;
    if (candidate.start == position) return source;
    if (candidate.start > position && (best == nullptr || candidate.start < best->record.start)) best = source;
  }
  return best;
}

void HyperlinkWalk::markParagraph() {
  if (paragraph_ < 0) return;
  VKStorySegment &opening = list_[paragraph_];
  opening.flags &= ~kVKSegmentHyperlinkCrossing;
  if (source_ == nullptr) return;
  const int32_t start = source_->record.start;
  const int32_t end = sourceEnd();
  const int32_t paragraphStart = opening.run.start;
  const int32_t paragraphEnd = opening.run.end;
  const bool overlaps = start < paragraphEnd && end > paragraphStart;
  const bool within = start >= paragraphStart && end <= paragraphEnd;
  const bool startsInside = start >= paragraphStart && start < paragraphEnd;
  if (start < end && overlaps && !within && (startsInside || end <= paragraphEnd)) {
    opening.flags |= kVKSegmentHyperlinkCrossing;
  }
}

size_t HyperlinkWalk::wrapInside(size_t index) {
  const int32_t start = source_->record.start;
  const int32_t end = sourceEnd();
  const VKStorySegment text = list_[index];
  list_[index].run.end = start;
  constexpr uint16_t kBoth = kVKSegmentHyperlinkCrossing | kVKSegmentHyperlinkSecond;
  const VKStorySegment inserted[] = {
      hyperlinkRecord(kVKSegmentHyperlinkOpen, kBoth, start, end),
      record(text, kVKSegmentText, start, end),
      hyperlinkRecord(kVKSegmentHyperlinkClose, kBoth, end, end),
      record(text, kVKSegmentText, end, text.run.end),
  };
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::begin(inserted), std::end(inserted));
  advance();
  return index + 4;
}

size_t HyperlinkWalk::openAcross(size_t index) {
  const int32_t start = source_->record.start;
  const VKStorySegment text = list_[index];
  list_[index].run.end = start;
  const bool crossed = paragraphCrossed();
  std::vector<VKStorySegment> inserted;
  inserted.push_back(record(text, kVKSegmentCharacterClose, text.run.start, start));
  if (crossed) inserted.push_back(record(list_[paragraph_], kVKSegmentParagraphClose, list_[paragraph_].run.start,
                                         list_[paragraph_].run.end));
  inserted.push_back(hyperlinkRecord(kVKSegmentHyperlinkOpen, kVKSegmentHyperlinkCrossing, start, sourceEnd()));
  if (crossed) inserted.push_back(record(list_[paragraph_], kVKSegmentParagraphOpen, list_[paragraph_].run.start,
                                         list_[paragraph_].run.end));
  inserted.push_back(record(text, kVKSegmentCharacterOpen, start, text.run.end));
  inserted.push_back(record(text, kVKSegmentText, start, text.run.end));
  inserted.back().flags &= ~kVKSegmentEmpty;
  if (crossed && text.run.start == start && index > 0 && list_[index - 1].type == kVKSegmentCharacterOpen &&
      list_[index - 1].run.start == start) {
    list_[index - 1].flags |= kVKSegmentEmpty;
  }
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(index) + 1, inserted.begin(), inserted.end());
  opened_ = true;
  return index + 1 + inserted.size();
}

size_t HyperlinkWalk::closeAcross(size_t index) {
  const int32_t end = sourceEnd();
  const VKStorySegment text = list_[index];
  const bool crossed = paragraphCrossed();
  const VKStorySegment paragraph = crossed ? list_[paragraph_] : VKStorySegment{};
  list_[index].run.end = end;
  const VKStorySegment characterClose = record(text, kVKSegmentCharacterClose, text.run.start, end);
  const VKStorySegment paragraphClose =
      record(paragraph, kVKSegmentParagraphClose, paragraph.run.start, paragraph.run.end);
  const VKStorySegment hyperlinkClose =
      hyperlinkRecord(kVKSegmentHyperlinkClose, kVKSegmentHyperlinkSecond, end, end);
  const VKStorySegment paragraphOpen = record(paragraph, kVKSegmentParagraphOpen, paragraph.run.start,
                                              paragraph.run.end);
  const auto at = [this](size_t position) { return list_.begin() + static_cast<std::ptrdiff_t>(position); };

  const bool endsWithText = crossed && end == text.run.end && index > 0 &&
                            list_[index - 1].type == kVKSegmentCharacterOpen;
  if (!endsWithText) {
    std::vector<VKStorySegment> inserted{characterClose};
    if (crossed) inserted.push_back(paragraphClose);
    inserted.push_back(hyperlinkClose);
    if (crossed) inserted.push_back(paragraphOpen);
    inserted.push_back(record(text, kVKSegmentCharacterOpen, end, text.run.end));
    inserted.push_back(record(text, kVKSegmentText, end, text.run.end));
    list_.insert(at(index + 1), inserted.begin(), inserted.end());
    advance();
    return index + inserted.size();  // the inserted text after the source end
  }

  // The source ends with the text piece: nothing follows the hyperlink close
  // inside the old character range.
  if (list_[index - 1].run.end != end) list_[index - 1].flags |= kVKSegmentEmpty;
  const bool followedByClose = index + 1 < list_.size() && list_[index + 1].type == kVKSegmentCharacterClose;
  size_t resume;
  if (end != rangeEnd_ || !followedByClose) {
    const VKStorySegment inserted[] = {characterClose, paragraphClose, hyperlinkClose};
    list_.insert(at(index + 1), std::begin(inserted), std::end(inserted));
    if (followedByClose) {
      list_[index + 4] = paragraphOpen;
      paragraph_ = static_cast<int64_t>(index + 4);
    } else {
      list_.insert(at(index + 4), paragraphOpen);
      paragraph_ = static_cast<int64_t>(index + 4);
    }
    resume = index + 4;
  } else {
    list_.insert(at(index + 1), characterClose);
    list_[index + 2] = paragraphClose;
    const bool paragraphCloseFollows = index + 3 < list_.size() && list_[index + 3].type == kVKSegmentParagraphClose;
    if (paragraphCloseFollows) {
      list_[index + 3] = hyperlinkClose;
    } else {
      list_.insert(at(index + 3), hyperlinkClose);
    }
    resume = index + 4;
  }
  advance();
  return resume;
}

void HyperlinkWalk::run(int32_t start) {
  source_ = nextSource(start);
  while (source_ != nullptr) {
    paragraph_ = -1;
    opened_ = false;
    size_t index = 0;
    while (source_ != nullptr && index < list_.size()) {
      const VKStorySegment &segment = list_[index];
      if (segment.type == kVKSegmentParagraphOpen) {
        paragraph_ = static_cast<int64_t>(index);
        markParagraph();
        ++index;
        continue;
      }
      if (segment.type != kVKSegmentText) {
        ++index;
        continue;
      }
      const int32_t textStart = segment.run.start;
      const int32_t textEnd = segment.run.end;
      const int32_t sourceStart = source_->record.start;
      const int32_t end = sourceEnd();
      if (!opened_ && textStart <= sourceStart && sourceStart < textEnd) {
        index = end <= textEnd ? wrapInside(index) : openAcross(index);
      } else if (opened_ && textStart <= end && end <= textEnd) {
        index = closeAcross(index);
      } else {
        ++index;
      }
    }
    if (source_ == nullptr) return;
    // The source found no place in this pass: go on with the next one.
    source_ = nextSource(source_->record.end);
    opened_ = false;
  }
}

}  // namespace

void VKInsertHyperlinkSegments(VKDocumentDataRec *rec, std::vector<VKStorySegment> *segments, VKStory *story,
                               int32_t start, int32_t end) {
  if (segments == nullptr || story == nullptr || segments->empty()) return;
  HyperlinkWalk walk(rec, segments, story, end);
  walk.run(start);
}
