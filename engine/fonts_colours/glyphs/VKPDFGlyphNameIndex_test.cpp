#include "engine/fonts_colours/glyphs/VKPDFGlyphNameIndex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const VKPDFGlyphNameRow *firstRowNamed(const VKPDFGlyphNameRow *table, const char *name) {
  for (const VKPDFGlyphNameRow *row = table; row->name[0] != '\0'; ++row) {
    if (std::strcmp(row->name, name) == 0) return row;
  }
  return nullptr;
}

// Every name of both tables finds the row a scan from the top finds (the
// first of equal names); names in neither find nothing.
TEST(VKPDFGlyphNameIndex, FindsTheFirstRowOfEveryName) {
  struct Table {
    const char *name;
    const VKPDFGlyphNameRow *rows;
    const VKPDFGlyphNameRow *(*find)(std::string_view);
  };
  const Table tables[] = {{"glyph list", VKPDFGlyphListTable(), VKPDFFindGlyphListRow},
                          {"TeX", VKPDFTeXGlyphTable(), VKPDFFindTeXGlyphRow}};
  for (const Table &table : tables) {
    SCOPED_TRACE(table.name);
    int32_t rows = 0;
    for (const VKPDFGlyphNameRow *row = table.rows; row->name[0] != '\0'; ++row, ++rows)
      ASSERT_EQ(table.find(row->name), firstRowNamed(table.rows, row->name)) << row->name;
    EXPECT_GT(rows, 0);
    EXPECT_EQ(table.find("no.such.glyph.name"), nullptr);
    EXPECT_EQ(table.find(""), nullptr);
    EXPECT_EQ(table.find(std::string(200, 'a')), nullptr);
  }
  ASSERT_NE(VKPDFFindGlyphListRow("A"), nullptr);
  EXPECT_EQ(VKPDFFindGlyphListRow("A")->units[0], 0x41);
  // A name's prefix is not the name.
  EXPECT_EQ(VKPDFFindGlyphListRow("Aacut"), nullptr);
}

}  // namespace
