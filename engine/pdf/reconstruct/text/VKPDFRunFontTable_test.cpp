/*
 * Checks that interning a font or a language tag gives back one held copy per distinct value, and
 * that name keys agree where the names do. The tests intern a sample, change one thing, intern
 * again and compare the returned pointers: one address means the table took both values for equal.
 * Each test that interns builds its own table, so counts start from nothing and no state passes
 * between tests.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunFontTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes the length and that many units, with no terminator, so the text has to fit the units.
// Whatever stood past the new length stays: "Bold" set over "Regular" leaves "lar" in units 4 to
// 6, which the length of 4 shuts out.
void setName(VKUniStr64 *name, const char16_t *text) {
  name->count = static_cast<uint32_t>(std::char_traits<char16_t>::length(text));
  memcpy(name->units, text, name->count * sizeof(char16_t));
}

VKPDFRunFont minion() {
  // Starting from zeroes leaves the units past each name at 0, which the check of unit 40 in the
  // first test relies on.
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
  // "MinionPro-Regular" takes 17 units, so unit 40 lies outside the name.
  again.fontName.units[40] = u'x';
  const VKPDFRunFont *held = table.intern(first);
  // The table answers with a copy of its own, not the caller's font.
  EXPECT_NE(held, &first);
  EXPECT_EQ(table.intern(again), held);
  EXPECT_EQ(table.count(), 1);
  EXPECT_TRUE(VKPDFRunFontsEqual(*held, first));
  // The copy was taken from the first font, and finding it again for the second must not overwrite
  // it with the stray unit.
  EXPECT_EQ(held->fontName.units[40], 0);
}

TEST(VKPDFRunFontTable, EachFieldTellsFontsApart) {
  // Each entry changes one thing in a fresh sample. The last one shortens the count to 3 and
  // leaves the units alone, so "Regular" and "Reg" must differ by length only.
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
  // The argument is a temporary, so this pointer is good only because the table keeps a copy. It
  // is compared again after every later insertion, so held copies must not move as the table
  // grows.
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
  // Seven changed fonts and the base make 8, though each was asked for more than once.
  EXPECT_EQ(table.count(), static_cast<int64_t>(changes.size()) + 1);
  table.clear();
  EXPECT_EQ(table.count(), 0);
}

TEST(VKPDFRunFontTable, OverlongNameLengthsStayWithinTheName) {
  VKPDFRunFontTable table;
  VKPDFRunFont font = minion();
  font.thirdName.count = 5000;
  const VKPDFRunFont *held = table.intern(font);
  // The copy keeps the length as given, while comparing and looking up must stop at the end of the
  // units.
  EXPECT_EQ(held->thirdName.count, 5000u);
  EXPECT_EQ(table.intern(font), held);
}

TEST(VKPDFRunFontTable, ANullFontReadsAsEmpty) {
  const VKPDFRunFont &empty = VKPDFRunFontOrEmpty(nullptr);
  EXPECT_EQ(empty.fontID, 0u);
  EXPECT_EQ(empty.fontName.count, 0u);
  const VKPDFRunFont font = minion();
  // A font that exists comes back as the same object, not as a copy.
  EXPECT_EQ(&VKPDFRunFontOrEmpty(&font), &font);
}

// The keys stand in for names the record comparisons find equal: the same
// for a copy and for any other font with those names, the same for names
// that agree in the units the comparisons read, and apart for other names.
TEST(VKPDFRunFontTable, NameKeysFollowTheNames) {
  VKPDFRunFontTable table;
  const VKPDFRunFont *held = table.intern(minion());
  // This font is never interned: keys depend on the names alone, not on where the font is held.
  const VKPDFRunFont outside = minion();
  const VKPDFRunFontTable::NameKeys keys = table.nameKeys(held);
  EXPECT_EQ(table.nameKeys(&outside).fontName, keys.fontName);
  EXPECT_EQ(table.nameKeys(&outside).secondName, keys.secondName);

  VKPDFRunFont bold = minion();
  setName(&bold.secondName, u"Bold");
  const VKPDFRunFont *boldHeld = table.intern(bold);
  EXPECT_EQ(table.nameKeys(boldHeld).fontName, keys.fontName);
  EXPECT_NE(table.nameKeys(boldHeld).secondName, keys.secondName);
  EXPECT_EQ(table.nameKeys(held).secondName, keys.secondName);  // asked again after another font

  VKPDFRunFont longName = minion();
  VKPDFRunFont longerName = minion();
  for (VKPDFRunFont *font : {&longName, &longerName}) {
    for (int index = 0; index < 66; ++index) font->fontName.units[index] = u'a';
  }
  longName.fontName.count = kVKUniStr64MaxLength;
  longerName.fontName.count = 66;
  // The names differ only at index 65, which the count of 66 takes in but the comparisons do not
  // read, so both must get one key.
  longerName.fontName.units[65] = u'b';
  EXPECT_EQ(table.nameKeys(&longName).fontName, table.nameKeys(table.intern(longerName)).fontName);

  EXPECT_EQ(table.nameKeys(nullptr).fontName,
            table.nameKeys(&VKPDFRunFontOrEmpty(nullptr)).fontName);
  EXPECT_NE(table.nameKeys(nullptr).fontName, keys.fontName);
}

TEST(VKPDFLanguageTagTable, EqualTagsShareOneCopy) {
  const auto tagOf = [](const char16_t *text) {
    VKUniStr32 tag{};
    tag.count = static_cast<uint32_t>(std::char_traits<char16_t>::length(text));
    memcpy(tag.units, text, tag.count * sizeof(char16_t));
    return tag;
  };
  VKPDFLanguageTagTable table;
  const VKUniStr32 english = tagOf(u"en-GB");
  VKUniStr32 again = tagOf(u"en-GB");
  again.units[20] = u'x';  // past the tag's length
  const VKUniStr32 *held = table.intern(english);
  EXPECT_EQ(table.intern(again), held);
  const VKUniStr32 *french = table.intern(tagOf(u"fr"));
  EXPECT_NE(french, held);
  EXPECT_EQ(table.intern(tagOf(u"en")), table.intern(tagOf(u"en")));
  // "en" begins "en-GB", so comparing only the shorter tag's units would wrongly match them.
  EXPECT_NE(table.intern(tagOf(u"en")), held);
  EXPECT_EQ(table.intern(english), held);
  EXPECT_EQ(table.intern(tagOf(u"fr")), french);
  // Eight calls have brought three distinct tags: en-GB, fr and en.
  EXPECT_EQ(table.count(), 3);
  table.clear();
  EXPECT_EQ(table.count(), 0);
  // A cleared table can be filled again; the pointers from before clear() are not used any more.
  EXPECT_EQ(table.intern(tagOf(u"fr"))->count, 2u);
}

}  // namespace
