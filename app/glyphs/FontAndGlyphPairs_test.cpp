#include "app/glyphs/FontAndGlyphPairs.h"

#include <gtest/gtest.h>

#include "bridge/facade/testing/DSGlyphTestRecords.h"
#include "platform/text/Font.h"

namespace {

TEST(FontAndGlyphPairs, StyleAndWeightFromTheLastWordOfTheName) {
  struct Case {
    const char *name;
    FontStyle style;
    FontWeight weight;
  };
  const Case cases[] = {
      {"Helvetica", FontStyle::regular, FontWeight::regular},
      {"Helvetica-BoldOblique", FontStyle::regular, FontWeight::regular},
      {"Times New Roman Bold Italic", FontStyle::italic, FontWeight::regular},
      {"Minion Pro BoldItalic", FontStyle::italic, FontWeight::bold},
      {"Futura CondensedExtraBold", FontStyle::condensed, FontWeight::bold},
      {"Font UltraLightItalic", FontStyle::italic, FontWeight::ultraLight},
      {"Font SemiBoldCondensed", FontStyle::condensed, FontWeight::semibold},
      {"Font ExpandedCondensed", FontStyle::condensed, FontWeight::regular},
      {"Font ItalicExpandedCondensed", FontStyle::italicCondensed, FontWeight::regular},
      {"Font SlantedExpanded", FontStyle::italicExpanded, FontWeight::regular},
      {"Font expanded", FontStyle::expanded, FontWeight::regular},
      {"Font  Bold", FontStyle::regular, FontWeight::bold},
  };
  for (const Case &entry : cases) {
    EXPECT_EQ(FontAndGlyphPairs::styleOfName(entry.name), entry.style) << entry.name;
    EXPECT_EQ(FontAndGlyphPairs::weightOfName(entry.name), entry.weight) << entry.name;
  }
  // The record's name is trimmed before it is split.
  auto record = glyph_test::record("  Minion Pro BoldItalic \t", {true});
  FontAndGlyphPairs font(record.get());
  EXPECT_EQ(font.fontName(), "Minion Pro BoldItalic");
  EXPECT_EQ(font.fontStyle(), FontStyle::italic);
  EXPECT_EQ(font.fontWeight(), FontWeight::bold);
  EXPECT_EQ(fontWeightName(font.fontWeight()), std::string("bold"));
  // Other space separators go too (a no-break space, an ideographic
  // space); a line break is no white space of a name and stays.
  auto spaced = glyph_test::record("x", {true});
  const char16_t units[] = {0x00A0, u'A', u' ', u'B', u'o', u'l', u'd', 0x3000, 0x2009};
  spaced->fontName.count = 0;
  for (char16_t unit : units) spaced->fontName.units[spaced->fontName.count++] = unit;
  EXPECT_EQ(FontAndGlyphPairs(spaced.get()).fontName(), "A Bold");
  EXPECT_EQ(FontAndGlyphPairs(spaced.get()).fontWeight(), FontWeight::bold);
  auto broken = glyph_test::record("A Bold\n", {true});
  EXPECT_EQ(FontAndGlyphPairs(broken.get()).fontName(), "A Bold\n");
}

TEST(FontAndGlyphPairs, PairsAreMadeLazilyAndLocateTheirUsedEntries) {
  // Entries 0, 2, 3, 5, 6, 7 and 9 are used.
  auto record =
      glyph_test::record("Sample", {true, false, true, true, false, true, true, true, false, true});
  FontAndGlyphPairs font(record.get());
  EXPECT_EQ(font.usedGlyphPairCount(), 7);

  // 5 before 0 to 4, and the same object later.
  std::shared_ptr<GlyphPair> fifth = font.glyphPair(5);
  ASSERT_TRUE(fifth);
  EXPECT_EQ(fifth->getRecIndex(), 0);  // not located yet
  EXPECT_EQ(fifth->glyphInfoPtr(), &record->embedded.glyphs[7]);
  EXPECT_EQ(fifth->getRecIndex(), 6);
  EXPECT_EQ(font.glyphPair(5), fifth);
  EXPECT_FALSE(font.glyphPair(7));
  EXPECT_FALSE(font.glyphPair(-1));

  // The first used entry is the record's first: its position less one.
  std::shared_ptr<GlyphPair> first = font.glyphPair(0);
  ASSERT_NE(first->glyphInfoPtr(), nullptr);
  EXPECT_EQ(first->getRecIndex(), -1);

  // A pair without a record or with a negative index has no entry.
  GlyphPair orphan(0, nullptr);
  EXPECT_EQ(orphan.glyphInfoPtr(), nullptr);
  EXPECT_TRUE(orphan.substituted().empty());
  orphan.setSubstituted(u"A");
  EXPECT_FALSE(orphan.glyphImage({}));
  GlyphPair negative(-1, record.get());
  EXPECT_EQ(negative.glyphInfoPtr(), nullptr);
}

TEST(FontAndGlyphPairs, SubstitutesAreWrittenInPlace) {
  auto record = glyph_test::record("Sample", {true, true});
  FontAndGlyphPairs font(record.get());
  std::shared_ptr<GlyphPair> pair = font.glyphPair(1);
  VKGlyphInfo &entry = record->embedded.glyphs[1];

  struct Case {
    std::u16string typed;
    std::u16string stored;
  };
  const Case cases[] = {
      {u"A", u"A"},
      {u"fi", u"fi"},                  // both units
      {u"abc", u"ab"},                 // the first two
      {u"\U0001F600", u"\U0001F600"},  // outside the plane, whole
      {u"a\U0001F600", u"a"},          // never half a pair
      {u"\xD83D", u""},                // a lone high surrogate
      {u"\xDE00z", u""},               // a lone low surrogate first
      {u"", u""},
  };
  for (const Case &c : cases) {
    entry.flags &= static_cast<uint16_t>(~kVKGlyphDecided);
    pair->setSubstituted(c.typed);
    EXPECT_EQ(pair->substituted(), c.stored) << pair->substitutedText();
    // The entry is marked as edited in every case, also for an empty text.
    EXPECT_NE(entry.flags & kVKGlyphDecided, 0);
    EXPECT_EQ(entry.assignment.units[2], 0);
    EXPECT_EQ(entry.assignment.units[3], 0);
  }
  // The character itself is the engine's to change.
  EXPECT_TRUE(entry.chars.empty());
  pair->setSubstituted(u"\U0001F600");
  EXPECT_EQ(pair->substitutedText(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(font.substitutedCount(), 1);
  EXPECT_EQ(font.missingCount(), 1);
}

// The picture is drawn once per text colour and kept; another colour draws
// again.
TEST(FontAndGlyphPairs, GlyphImagesAreDrawnOncePerColour) {
  std::unique_ptr<ardix::platform::Font> face =
      ardix::platform::Font::WithPostScriptName("DejaVuSans", 0);
  if (!face) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::optional<uint32_t> letter = face->glyphForCharacter(U'g');
  ASSERT_TRUE(letter);
  std::unique_ptr<VKGlyphConversionRec> record = glyph_test::record(face.get());
  ASSERT_TRUE(record);
  record->embedded.glyphs[*letter].flags |= kVKGlyphUsed;
  FontAndGlyphPairs font(record.get());
  ASSERT_EQ(font.usedGlyphPairCount(), 1);
  std::shared_ptr<GlyphPair> pair = font.glyphPair(0);
  const GlyphColour black{0, 0, 0, 255};
  auto first = pair->glyphImage(black);
  ASSERT_TRUE(first);
  EXPECT_EQ(pair->glyphImage(black), first);
  EXPECT_EQ(pair->drawCount(), 1);
  int inked = 0;
  for (size_t index = 3; index < first->pixels.size(); index += 4)
    inked += first->pixels[index] > 128;
  EXPECT_GT(inked, 20);
  const GlyphColour white{255, 255, 255, 255};
  EXPECT_NE(pair->glyphImage(white), first);
  EXPECT_EQ(pair->drawCount(), 2);
}

}  // namespace
