#pragma once

// Cutting ranges (hyperlink sources, endnote ranges) into a story's segment
// list. A range that lies inside one text piece is wrapped in place; one that
// crosses text pieces closes and reopens the character range (and the
// paragraph range when it crosses exactly one paragraph boundary) around its
// open and close records, so that the nesting stays well formed.
//
// Ranges supplies: Item; next(position), the range that starts at position
// or else the first after it (null for none); start(item) and end(item);
// attach(segment, item); the open and close segment types kOpen and kClose;
// the flags kCrossing (on a paragraph opening record: the range crosses
// exactly one of its boundaries) and kSecond.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/model/text/VKStorySegment.h"

template <typename Ranges>
class VKSegmentRangeWalk {
 public:
  VKSegmentRangeWalk(const Ranges &ranges, std::vector<VKStorySegment> *segments, int32_t end)
      : ranges_(ranges), list_(*segments), listEnd_(end) {}

  void run(int32_t start);

 private:
  int32_t rangeStart() const { return Ranges::start(range_); }
  // The range's end, cut at the end of the list so that a range running into
  // the story's closing return still closes.
  int32_t rangeEnd() const { return std::min(Ranges::end(range_), listEnd_); }
  // Moves on to the next range after the current one.
  void advance() {
    range_ = ranges_.next(Ranges::end(range_));
    opened_ = false;
    markParagraph();
  }
  void markParagraph();
  bool paragraphCrossed() const {
    return paragraph_ >= 0 && (list_[paragraph_].flags & Ranges::kCrossing);
  }
  VKStorySegment record(const VKStorySegment &from, int32_t type, int32_t start,
                        int32_t end) const {
    VKStorySegment segment = from;
    segment.type = type;
    segment.run.start = start;
    segment.run.end = end;
    return segment;
  }
  VKStorySegment rangeRecord(int32_t type, uint16_t flags, int32_t start, int32_t end) const {
    VKStorySegment segment{};
    segment.type = type;
    segment.flags = flags;
    segment.run.start = start;
    segment.run.end = end;
    Ranges::attach(&segment, range_);
    return segment;
  }
  // Returns the index at which the walk goes on.
  size_t wrapInside(size_t index);
  size_t openAcross(size_t index);
  size_t closeAcross(size_t index);

  const Ranges &ranges_;
  std::vector<VKStorySegment> &list_;
  int32_t listEnd_;
  typename Ranges::Item *range_ = nullptr;
  bool opened_ = false;
  int64_t paragraph_ = -1;
};

template <typename Ranges>
void VKSegmentRangeWalk<Ranges>::markParagraph() {
  if (paragraph_ < 0) return;
  VKStorySegment &opening = list_[paragraph_];
  opening.flags &= ~Ranges::kCrossing;
  if (range_ == nullptr) return;
  const int32_t start = rangeStart();
  const int32_t end = rangeEnd();
  const int32_t paragraphStart = opening.run.start;
  const int32_t paragraphEnd = opening.run.end;
  const bool overlaps = start < paragraphEnd && end > paragraphStart;
  const bool within = start >= paragraphStart && end <= paragraphEnd;
  const bool startsInside = start >= paragraphStart && start < paragraphEnd;
  if (start < end && overlaps && !within && (startsInside || end <= paragraphEnd)) {
    opening.flags |= Ranges::kCrossing;
  }
}

template <typename Ranges>
size_t VKSegmentRangeWalk<Ranges>::wrapInside(size_t index) {
  const int32_t start = rangeStart();
  const int32_t end = rangeEnd();
  const VKStorySegment text = list_[index];
  list_[index].run.end = start;
  constexpr uint16_t kBoth = Ranges::kCrossing | Ranges::kSecond;
  const VKStorySegment inserted[] = {
      rangeRecord(Ranges::kOpen, kBoth, start, end),
      record(text, kVKSegmentText, start, end),
      rangeRecord(Ranges::kClose, kBoth, end, end),
      record(text, kVKSegmentText, end, text.run.end),
  };
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::begin(inserted),
               std::end(inserted));
  advance();
  return index + 4;
}

template <typename Ranges>
size_t VKSegmentRangeWalk<Ranges>::openAcross(size_t index) {
  const int32_t start = rangeStart();
  const VKStorySegment text = list_[index];
  list_[index].run.end = start;
  const bool crossed = paragraphCrossed();
  std::vector<VKStorySegment> inserted;
  inserted.push_back(record(text, kVKSegmentCharacterClose, text.run.start, start));
  if (crossed)
    inserted.push_back(record(list_[paragraph_], kVKSegmentParagraphClose,
                              list_[paragraph_].run.start, list_[paragraph_].run.end));
  inserted.push_back(rangeRecord(Ranges::kOpen, Ranges::kCrossing, start, rangeEnd()));
  if (crossed)
    inserted.push_back(record(list_[paragraph_], kVKSegmentParagraphOpen,
                              list_[paragraph_].run.start, list_[paragraph_].run.end));
  inserted.push_back(record(text, kVKSegmentCharacterOpen, start, text.run.end));
  inserted.push_back(record(text, kVKSegmentText, start, text.run.end));
  inserted.back().flags &= ~kVKSegmentEmpty;
  if (crossed && text.run.start == start && index > 0 &&
      list_[index - 1].type == kVKSegmentCharacterOpen && list_[index - 1].run.start == start) {
    list_[index - 1].flags |= kVKSegmentEmpty;
  }
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(index) + 1, inserted.begin(),
               inserted.end());
  opened_ = true;
  return index + 1 + inserted.size();
}

template <typename Ranges>
size_t VKSegmentRangeWalk<Ranges>::closeAcross(size_t index) {
  const int32_t end = rangeEnd();
  const VKStorySegment text = list_[index];
  const bool crossed = paragraphCrossed();
  const VKStorySegment paragraph = crossed ? list_[paragraph_] : VKStorySegment{};
  list_[index].run.end = end;
  const VKStorySegment characterClose = record(text, kVKSegmentCharacterClose, text.run.start, end);
  const VKStorySegment paragraphClose =
      record(paragraph, kVKSegmentParagraphClose, paragraph.run.start, paragraph.run.end);
  const VKStorySegment rangeClose = rangeRecord(Ranges::kClose, Ranges::kSecond, end, end);
  const VKStorySegment paragraphOpen =
      record(paragraph, kVKSegmentParagraphOpen, paragraph.run.start, paragraph.run.end);
  const auto at = [this](size_t position) {
    return list_.begin() + static_cast<std::ptrdiff_t>(position);
  };

  const bool endsWithText = crossed && end == text.run.end && index > 0 &&
                            list_[index - 1].type == kVKSegmentCharacterOpen;
  if (!endsWithText) {
    std::vector<VKStorySegment> inserted{characterClose};
    if (crossed) inserted.push_back(paragraphClose);
    inserted.push_back(rangeClose);
    if (crossed) inserted.push_back(paragraphOpen);
    inserted.push_back(record(text, kVKSegmentCharacterOpen, end, text.run.end));
    inserted.push_back(record(text, kVKSegmentText, end, text.run.end));
    list_.insert(at(index + 1), inserted.begin(), inserted.end());
    advance();
    return index + inserted.size();  // the inserted text after the source end
  }

  // The range ends with the text piece: nothing follows the range's close
  // inside the old character range.
  if (list_[index - 1].run.end != end) list_[index - 1].flags |= kVKSegmentEmpty;
  const bool followedByClose =
      index + 1 < list_.size() && list_[index + 1].type == kVKSegmentCharacterClose;
  size_t resume;
  if (end != listEnd_ || !followedByClose) {
    const VKStorySegment inserted[] = {characterClose, paragraphClose, rangeClose};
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
    const bool paragraphCloseFollows =
        index + 3 < list_.size() && list_[index + 3].type == kVKSegmentParagraphClose;
    if (paragraphCloseFollows) {
      list_[index + 3] = rangeClose;
    } else {
      list_.insert(at(index + 3), rangeClose);
    }
    resume = index + 4;
  }
  advance();
  return resume;
}

template <typename Ranges>
void VKSegmentRangeWalk<Ranges>::run(int32_t start) {
  range_ = ranges_.next(start);
  while (range_ != nullptr) {
    paragraph_ = -1;
    opened_ = false;
    size_t index = 0;
    while (range_ != nullptr && index < list_.size()) {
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
      const int32_t itemStart = rangeStart();
      const int32_t end = rangeEnd();
      if (!opened_ && textStart <= itemStart && itemStart < textEnd) {
        index = end <= textEnd ? wrapInside(index) : openAcross(index);
      } else if (opened_ && textStart <= end && end <= textEnd) {
        index = closeAcross(index);
      } else {
        ++index;
      }
    }
    if (range_ == nullptr) return;
    // The range found no place in this pass: go on with the next one.
    range_ = ranges_.next(Ranges::end(range_));
    opened_ = false;
  }
}
