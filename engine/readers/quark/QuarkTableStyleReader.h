#pragma once

// The table and cell styles of newer projects, as their XTension entry gives
// them, and the borders they give a table's cells. The reader owns the
// styles it reads and touches nothing else of the document.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/model/VKModelCodes.h"

class VKTable;
struct VKTableCellRec;

namespace vkReader {

// A table style of newer projects: its 578-byte record (host order), its
// region rules (888 bytes each) and its per-cell records (102 bytes each).
struct QuarkTableStyle {
  std::vector<uint8_t> record;
  std::vector<std::vector<uint8_t>> regionRules;
  std::vector<std::vector<uint8_t>> cellRecords;
};

// A resolved border of a table style (36-byte stored form, host order).
struct QuarkBorder {
  int32_t width = 0;
  int32_t lineStyle = kVKSolidStrokeType;
  int16_t colour = 1;
  int32_t shade = 100;
  int32_t opacity = 100;
  int32_t fourth = 0;
  int16_t gapColour = -3;
  int32_t gapShade = 100;
  int32_t gapOpacity = 100;
  int32_t ninth = 0;
  // The border stored at bytes (36 bytes, host order).
  static QuarkBorder fromBytes(const uint8_t *bytes);
};
// Borders a table style gives one cell: top, left, bottom, right, inner
// horizontal, inner vertical.
struct QuarkCellBorders {
  QuarkBorder sides[6];
};

class QuarkTableStyleReader {
 public:
  // The table and cell styles of an entry's data (numbers as stored).
  void readTableStyles(const uint8_t *start, int64_t length);
  // The borders the cell's table style and cell style give it: 1 when the
  // style was found (result filled), else 0.
  int32_t applyTableStyleBorders(VKTable *table, const VKTableCellRec *cell, int32_t tableStyleId,
                                 QuarkCellBorders *result);
  static void mergeBorder(QuarkBorder *target, const QuarkBorder &source, const uint8_t *mask,
                          int32_t widthDefault);

  // Table and cell styles (absent: not read).
  std::optional<std::vector<QuarkTableStyle>> tableStyles;
  std::optional<std::vector<std::vector<uint8_t>>> cellStyles;  // 270-byte records
};

}  // namespace vkReader
