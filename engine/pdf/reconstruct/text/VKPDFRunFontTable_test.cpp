#include "engine/pdf/reconstruct/text/VKPDFRunFontTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void setName(VKUniStr64 *name, const char16_t *text) {
  name->count = static_cast<uint32_t>(std::char_traits<char16_t>::length(text));
  memcpy(name->units, text, name->count * sizeof(char16_t));
}

VKPDFRunFont minion() {
  VKPDFRunFont font{};
  font.fontID = 3;
  setName(&font.fontName, u"MinionPro-Regular");
  setName(&font.secondName, u"Regular");
  setName(&font.thirdName, u"Minion Pro");
  font.styleWord = 0x10;
  font.flags = kVKPDFRunFontNoDrift;
  return font;
}

TEST(VKPDFRunFontTable, EqualFontsShareOneCopy) {
  VKPDFRunFontTable table;
  const VKPDFRunFont first = minion();
  // What a name holds past its length is no part of the font.
  VKPDFRunFont again = minion();
  again.fontName.units[40] = u'x';
  const VKPDFRunFont *held = table.intern(first);
  EXPECT_NE(held, &first);
  EXPECT_EQ(table.intern(again), held);
  EXPECT_EQ(table.count(), 1);
  EXPECT_TRUE(VKPDFRunFontsEqual(*held, first));
  EXPECT_EQ(held->fontName.units[40], 0);
}

TEST(VKPDFRunFontTable, EachFieldTellsFontsApart) {
  const std::vector<std::pair<const char *, std::function<void(VKPDFRunFont &)>>> changes = {
      {"font id", [](VKPDFRunFont &f) { f.fontID = 4; }},
      {"style word", [](VKPDFRunFont &f) { f.styleWord = 0x11; }},
      {"flags", [](VKPDFRunFont &f) { f.flags |= kVKPDFRunFontSubstitute; }},
      {"font name", [](VKPDFRunFont &f) { setName(&f.fontName, u"MinionPro-Bold"); }},
      {"style name", [](VKPDFRunFont &f) { setName(&f.secondName, u"Bold"); }},
      {"third name", [](VKPDFRunFont &f) { setName(&f.thirdName, u"Minion"); }},
      {"name length", [](VKPDFRunFont &f) { f.secondName.count = 3; }},
  };
  VKPDFRunFontTable table;
  const VKPDFRunFont *base = table.intern(minion());
  for (const auto &[field, change] : changes) {
    SCOPED_TRACE(field);
    VKPDFRunFont other = minion();
    change(other);
    const VKPDFRunFont *held = table.intern(other);
    EXPECT_NE(held, base);
    EXPECT_TRUE(VKPDFRunFontsEqual(*held, other));
    // Asked again, after another font, the same copy answers.
    EXPECT_EQ(table.intern(minion()), base);
    EXPECT_EQ(table.intern(other), held);
  }
  EXPECT_EQ(table.count(), static_cast<int64_t>(changes.size()) + 1);
  table.clear();
  EXPECT_EQ(table.count(), 0);
}

TEST(VKPDFRunFontTable, OverlongNameLengthsStayWithinTheName) {
  VKPDFRunFontTable table;
  VKPDFRunFont font = minion();
  font.thirdName.count = 5000;
  const VKPDFRunFont *held = table.intern(font);
  EXPECT_EQ(held->thirdName.count, 5000u);
  EXPECT_EQ(table.intern(font), held);
}

TEST(VKPDFRunFontTable, ANullFontReadsAsEmpty) {
  const VKPDFRunFont &empty = VKPDFRunFontOrEmpty(nullptr);
  EXPECT_EQ(empty.fontID, 0u);
  EXPECT_EQ(empty.fontName.count, 0u);
  const VKPDFRunFont font = minion();
  EXPECT_EQ(&VKPDFRunFontOrEmpty(&font), &font);
}

}  // namespace
