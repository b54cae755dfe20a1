// Cutting a story's hyperlink text sources into its segment list.

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/text/VKSegmentRangeWalk.h"
#include "engine/model/text/VKStoryFinishing.h"

namespace {

// The story's non-empty hyperlink sources, found through its source ranges
// (indices into the document's source list).
class HyperlinkRanges {
 public:
  using Item = VKHyperlinkSource;
  static constexpr int32_t kOpen = kVKSegmentHyperlinkOpen;
  static constexpr int32_t kClose = kVKSegmentHyperlinkClose;
  static constexpr uint16_t kCrossing = kVKSegmentHyperlinkCrossing;
  static constexpr uint16_t kSecond = kVKSegmentHyperlinkSecond;

  HyperlinkRanges(const VKDocumentDataRec *rec, const VKStoryRec &story)
      : rec_(rec), story_(story) {}

  static int32_t start(const Item *source) { return source->record.start; }
  // The walk cuts this end to the list's end for the records it writes, but passes it uncut to
  // next to find the following source.
  static int32_t end(const Item *source) { return source->record.end; }
  static void attach(VKStorySegment *segment, Item *source) { segment->hyperlinkSource = source; }

  // Scans all indices, as they need not be in text order: with sources starting at 4, 25 and 12,
  // position 10 gives 12. After a source 4 to 9 the walk asks from 9, so one starting at 6 is
  // passed over.
  Item *next(int32_t position) const {
    if (rec_ == nullptr || rec_->hyperlinkSources == nullptr || !story_.hyperlinkSourceRanges)
      return nullptr;
    const VKData *ranges = story_.hyperlinkSourceRanges.get();
    if (ranges->bytes() == nullptr) return nullptr;
    const auto *indices = reinterpret_cast<const int32_t *>(ranges->bytes());
    // Whole indices only: 10 bytes give 2, and the odd bytes are ignored.
    const int64_t count = ranges->length() / static_cast<int64_t>(sizeof(int32_t));
    Item *best = nullptr;
    for (int64_t index = 0; index < count; ++index) {
      auto *source = static_cast<Item *>(rec_->hyperlinkSources->objectAtIndex(indices[index]));
      if (source == nullptr) continue;
      const VKHyperlinkSourceRec &candidate = source->record;
      // An empty source must not get through: the walk goes on from a source's end, so it would be
      // handed the same one again without end.
      if (candidate.sourceStory != story_.Self || candidate.start >= candidate.end) continue;
      if (candidate.start == position) return source;
      if (candidate.start > position && (best == nullptr || candidate.start < best->record.start))
        best = source;
    }
    return best;
  }

 private:
  const VKDocumentDataRec *rec_;
  const VKStoryRec &story_;
};

}  // namespace

void VKInsertHyperlinkSegments(VKDocumentDataRec *rec, std::vector<VKStorySegment> *segments,
                               VKStory *story, int32_t start, int32_t end) {
  // A null rec needs no test here, since next then returns null and the walk leaves the list
  // unchanged.
  if (segments == nullptr || story == nullptr || segments->empty()) return;
  // Declared before the walk, which keeps only a reference to it.
  const HyperlinkRanges ranges(rec, story->record);
  VKSegmentRangeWalk<HyperlinkRanges> walk(ranges, segments, end);
  walk.run(start);
}
