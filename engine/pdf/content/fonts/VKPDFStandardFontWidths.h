#pragma once

// Built-in widths of the standard fonts, so that text in a standard font that
// the file does not measure can still be measured.

#include <cstdint>

struct VKPDFStandardWidthTable {
  const char *name;
  uint16_t widths[256];
};

constexpr int32_t kVKPDFStandardWidthTableCount = 10;
// Helvetica, Helvetica-Bold, Helvetica-Oblique, Helvetica-BoldOblique,
// Times-Roman, Times-Bold, Times-Italic, Times-BoldItalic, Symbol and
// ZapfDingbats, in this order.
extern const VKPDFStandardWidthTable kVKPDFStandardWidthTables[kVKPDFStandardWidthTableCount];
