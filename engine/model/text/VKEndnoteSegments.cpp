// Cutting a story's endnote ranges into its segment list.

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/text/VKSegmentRangeWalk.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// The story's endnote range markers (kind 4, code 104 at a range's start and
// 105 at its end); both markers of a range stand for the same range.
class EndnoteRanges {
 public:
  using Item = VKTextMarker;
  static constexpr int32_t kOpen = kVKSegmentEndnoteOpen;
  static constexpr int32_t kClose = kVKSegmentEndnoteClose;
  static constexpr uint16_t kCrossing = kVKSegmentEndnoteCrossing;
  static constexpr uint16_t kSecond = kVKSegmentEndnoteSecond;

  explicit EndnoteRanges(const VKArray *markers) : markers_(markers) {}

  static int32_t start(const Item *marker) { return marker->record.rangeStart; }
  static int32_t end(const Item *marker) { return marker->record.rangeEnd; }
  static void attach(VKStorySegment *segment, Item *marker) { segment->endnoteMarker = marker; }

  // The marker at position, else among the markers after it the one whose
  // range starts first. Ranges that start before position are done.
  Item *next(int32_t position) const {
    Item *best = nullptr;
    for (int64_t index = 0; markers_ != nullptr && index < markers_->count(); ++index) {
      auto *marker = dynamic_cast<Item *>(markers_->objectAtIndex(index));
      if (marker == nullptr) continue;
      const VKTextMarkerRec &candidate = marker->record;
      const bool rangeMarker =
          candidate.kind == kVKTextMarkerEndnoteRange &&
          (candidate.code == kVKTextMarkerRangeStart || candidate.code == kVKTextMarkerRangeEnd);
      if (!rangeMarker || candidate.rangeStart >= candidate.rangeEnd ||
          candidate.rangeStart < position)
        continue;
      if (candidate.position == position) return marker;
      if (candidate.position > position &&
          (best == nullptr || candidate.rangeStart < best->record.rangeStart)) {
        best = marker;
      }
    }
    return best;
  }

 private:
  const VKArray *markers_;
};

}  // namespace

void VKInsertEndnoteSegments(std::vector<VKStorySegment> *segments, VKStory *story, int32_t start,
                             int32_t end) {
  if (segments == nullptr || story == nullptr || segments->empty() || !story->record.textMarkers)
    return;
  const EndnoteRanges ranges(story->record.textMarkers.get());
  VKSegmentRangeWalk<EndnoteRanges> walk(ranges, segments, end);
  walk.run(start);
}
