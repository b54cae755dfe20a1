#pragma once

// What the reader keeps per story while it converts the story and splices
// its inline objects: the markers of the story's inline objects, its
// footnote counter, its table-of-contents style and the ranges of text that
// lock to a baseline grid. Plain data: the story converter fills it, the
// story inserts and story frames read it.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"

namespace vkReader {

// One inline object of a story's text, recorded where its data run lies.
struct QuarkStoryMarker {
  int32_t markerId = 0;
  int32_t kind =
      0;  // 0; later 1 anchored box, 2 table, 3 footnote, 5 note, 6 hyperlink anchor, 8 index mark
  int32_t owner = 0;  // the XTension tag
  int32_t position = 0;
  int32_t length = 0;
  int32_t rangeStart = -1;
  int32_t rangeEnd = -1;
  int32_t value = 0;
  int32_t markerClass = 0;
  int32_t pageNumberKind = 0;
  int32_t reserved[3] = {0, -1, 0};
  int32_t footnoteNumber = 0;
};

// Per story: its markers, footnote counter and grid ranges.
struct QuarkStoryState {
  std::vector<QuarkStoryMarker> markers;
  int32_t footnoteCounter = 0;
  int32_t tocStyleId = 0;
  struct GridRange {
    int32_t gridIds[2] = {};
    int32_t start = 0;
    int32_t end = 0;
    int32_t paraStyleSheetId = 0;
  };
  std::vector<GridRange> gridRanges;
};

}  // namespace vkReader
