#pragma once

// QuarkXPress tables into model tables, and model tables into the stories
// they sit in. A table group becomes a table item from its table record's
// grid and its members' boxes; the table item is wrapped in a text frame
// that anchors it, and moves into the story when its anchor is met. The
// builder keeps no state of its own; through its context it reads the file
// manager's format version and byte order, touches the model's stories,
// object ids and cell defaults, the document's table styles, line styles,
// formats and anchored items, and converts the wrapper's story.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkFileContext.h"

class VKObject;
class VKPageItem;
struct VKCellAttributes;

namespace vkReader {

struct QuarkSideStroke;

// itemKind values the reader gives a group of table cells while it is
// assembled and the group once it has become a table.
inline constexpr int32_t kQuarkTableGroupItemKind = 101;
inline constexpr int32_t kQuarkTableItemKind = 100;

// A table's grid as the extension data of its table record gives it.
struct QuarkTableGrid {
  const uint8_t *bytes = nullptr;  // the "WZZZ" payload, borrowed
  int64_t length = 0;
};

// What scanTableExtension finds for a table record or a cell.
struct QuarkTableScan {
  VKRef<VKData> gridLines;     // 32-byte grid lines, host order
  VKRef<VKData> columnWidths;  // int32 16.16 each
  VKRef<VKData> rowHeights;
  int32_t columnCount = 0;
  int32_t rowCount = 0;
  // The table's flag bits as stored; the model's table keeps no flag word,
  // so they go no further than the scan.
  int32_t flags = 0;
};
struct QuarkCellPosition {
  int32_t column = 0;
  int32_t row = 0;
  int32_t third = 0;
  int32_t columnSpan = 0;
  int32_t rowSpan = 0;
};
struct QuarkTableStyleRef {
  int32_t styleId = -1;
  // The style's extra value: the model's cells keep only the style id, which
  // decides their borders.
  int32_t extra = -1;
  bool found = false;
};

class QuarkStoryConverter;
struct QuarkStyleLists;
class QuarkTableStyleReader;

class QuarkTableBuilder {
 public:
  // Cell text goes into stories through stories, with the formats of
  // styleLists; tables anchored in text join anchoredItems, numbered by
  // anchorCounter; cell borders may come from tableStyles.
  QuarkTableBuilder(QuarkFileContext context, QuarkStoryConverter &stories,
                    QuarkStyleLists &styleLists, QuarkTableStyleReader &tableStyles,
                    VKRef<VKArray> &anchoredItems, int32_t &anchorCounter)
      : context_(context),
        stories_(stories),
        styleLists_(styleLists),
        tableStyles_(tableStyles),
        anchoredItems_(anchoredItems),
        anchorCounter_(anchorCounter) {}

  // A table group into a table item, for versions below 3840 and from 3840
  // (0 also when the group is no table).
  int32_t buildTable(VKPageItem *group);
  int32_t buildTableBefore3840(VKPageItem *group);
  // A new text frame whose one-anchor story holds the table (null without a
  // model); the frame waits among the anchored items.
  VKPageItem *wrapTableInTextFrame(VKPageItem *table);
  // The table at position of the story: 0, or -1 when it cannot go there.
  int32_t insertTableIntoStory(VKObject *story, VKPageItem *table, int32_t position);
  // The table entries of an item's extension data into the outputs given
  // (each may be null): 1 when any requested entry was found.
  int32_t scanTableExtension(const VKData *extension, QuarkTableScan *table,
                             QuarkCellPosition *cell, QuarkTableGrid *grid,
                             QuarkTableStyleRef *style) const;
  static void copyTableBorders(VKCellAttributes *borders, const QuarkSideStroke *sides);
  // Takes the story out of the document's stories and releases it.
  void retireStory(int32_t storyId);

 private:
  QuarkFileContext context_;
  QuarkStoryConverter &stories_;
  QuarkStyleLists &styleLists_;
  QuarkTableStyleReader &tableStyles_;
  VKRef<VKArray> &anchoredItems_;  // VKAnchorBox
  int32_t &anchorCounter_;
};

}  // namespace vkReader
