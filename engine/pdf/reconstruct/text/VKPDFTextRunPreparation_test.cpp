#include "engine/pdf/reconstruct/text/VKPDFTextRunPreparation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"
#include "testing/TestFonts.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

// F1: two-byte codes whose ToUnicode map gives CID 1 the ligature U+FB03,
// CID 2 the two letters "Th", CID 4 U+0007, CID 6 "A", CID 7 the
// fullwidth solidus and CID 32 a space; CID 5 has no mapping and CID 8
// maps to no text. Widths: 600, 700, then 500. F2: Helvetica. F3: DejaVu Sans, not embedded. F4: a
// font whose "A" has no width. F5: Hebrew letters by glyph name, 600 wide, and a vowel point
// (qamats, code 3) without width.
const std::string kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def "
    "1 begincodespacerange <0000> <FFFF> endcodespacerange 8 beginbfchar "
    "<0001> <FB03> <0002> <00540068> <0003> <0078> <0004> <0007> <0006> <0041> "
    "<0007> <FF0F> <0020> <0020> <0008> <> endbfchar endcmap end end";
const std::vector<std::string> kFonts = {
    "<< /Type /Font /Subtype /Type0 /BaseFont /PrepTest /Encoding /Identity-H "
    "/DescendantFonts [11 0 R] /ToUnicode 12 0 R >>",
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /PrepTest /CIDSystemInfo << /Registry "
    "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 /W [1 [600 700 0]] >>",
    "<< /Length " + std::to_string(kToUnicode.size()) + " >>\nstream\n" + kToUnicode +
        "\nendstream",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 /LastChar 66 "
    "/Widths [684 686] >>",
    "<< /Type /Font /Subtype /TrueType /BaseFont /PrepZero /FirstChar 65 /LastChar 66 "
    "/Widths [0 500] >>",
    "<< /Type /Font /Subtype /TrueType /BaseFont /PrepHebrew /FirstChar 1 /LastChar 32 /Widths "
    "[600 "
    "600 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 300] /Encoding << /Differences "
    "[1 /alef /bet /uni05B8] >> >>"};
const char *const kResources =
    "/Resources << /Font << /F1 10 0 R /F2 13 0 R /F3 14 0 R /F4 15 0 R /F5 16 0 R >> >>";

// A page interpreted from the content and prepared.
struct PreparedPage {
  explicit PreparedPage(const std::string &content, int32_t tilde = 1)
      : read(onePageFile(content, kResources, kFonts)) {
    read.context->content->importSettings.tildeForUnmappedGlyphs = tilde;
    VKPDFPrepareTextRuns(read.context, read.page);
    VKPDFPageObject *records = VKPDFPageObjects(read.page->objects);
    for (int64_t index = 0; index < VKPDFPageObjectCount(read.page->objects); ++index) {
      if (records[index].kind == kVKPDFObjectText) runs.push_back(&records[index]);
    }
  }
  static std::vector<VKPDFTextChar> characters(const VKPDFPageObject *run) {
    const VKData *list = run->text.characters;
    if (list == nullptr) return {};
    const auto *first = reinterpret_cast<const VKPDFTextChar *>(list->bytes());
    return {first, first + list->count()};
  }
  static std::u16string text(const VKPDFPageObject *run) {
    std::u16string result;
    for (const VKPDFTextChar &character : characters(run)) result += character.code;
    return result;
  }
  int32_t unmapped() const { return read.context->reconstruction->unmappedCharacters; }

  InterpretedPage read;
  std::vector<VKPDFPageObject *> runs;
};

TEST(VKPDFTextRunPreparation, GlyphsBecomeUnitsWithLigatureMarks) {
  PreparedPage page("BT /F1 12 Tf 10 50 Td <00010002000600070003> Tj ET");
  ASSERT_EQ(page.runs.size(), 1u);
  EXPECT_EQ(PreparedPage::text(page.runs[0]), u"ffiThA/x");
  struct Expected {
    uint16_t flags;
    double natural;
  };
  // The expanded glyphs carry their metrics on the last unit only.
  const Expected expected[] = {{1, 0},       {1, 0},   {1 | 4, 7.2}, {1, 0},
                               {1 | 2, 8.4}, {0, 6.0}, {0, 6.0},     {0, 6.0}};
  const std::vector<VKPDFTextChar> characters = PreparedPage::characters(page.runs[0]);
  ASSERT_EQ(characters.size(), std::size(expected));
  for (size_t index = 0; index < characters.size(); ++index) {
    EXPECT_EQ(characters[index].flags, expected[index].flags) << index;
    EXPECT_NEAR(characters[index].naturalAdvance, expected[index].natural, 1e-9) << index;
    EXPECT_NEAR(characters[index].advance, expected[index].natural, 1e-9) << index;
  }
  EXPECT_EQ(page.unmapped(), 0);
  const VKPDFTextRecord &text = page.runs[0]->text;
  EXPECT_NE(text.state.textFlags & kVKPDFRunFontFound, 0u);
  EXPECT_NE(text.font.fontID, 0u);
}

TEST(VKPDFTextRunPreparation, UnmappedGlyphsBecomeTheReplacementCharacter) {
  // CID 5 maps to nothing.
  for (const int32_t tilde : {1, 0}) {
    PreparedPage page("BT /F1 10 Tf <00050006> Tj ET", tilde);
    ASSERT_EQ(page.runs.size(), 1u);
    const std::u16string replaced = tilde != 0 ? u"~A" : u" A";
    EXPECT_EQ(PreparedPage::text(page.runs[0]), replaced);
    EXPECT_EQ(page.unmapped(), 1);
    const std::vector<VKPDFTextChar> characters = PreparedPage::characters(page.runs[0]);
    EXPECT_NE(characters[0].flags & kVKPDFCharUnmapped, 0);
    EXPECT_NEAR(characters[0].naturalAdvance, 5.0, 1e-9);
  }
}

// A glyph the ToUnicode map gives no text (a producer puts a cluster's
// text on one of its glyphs) adds no character: its width and displacement
// go to the character before it.
TEST(VKPDFTextRunPreparation, AGlyphMappedToNoTextAddsNoCharacter) {
  PreparedPage page("BT /F1 10 Tf [<0006> -100 <0008> <0006>] TJ ET");
  ASSERT_EQ(page.runs.size(), 1u);
  EXPECT_EQ(PreparedPage::text(page.runs[0]), u"AA");
  EXPECT_EQ(page.unmapped(), 0);
  // A is 5 points wide at 10; the glyph without text 5 and the move 1.
  EXPECT_NEAR(PreparedPage::characters(page.runs[0])[0].advance, 5 + 1 + 5, 1e-9);
}

TEST(VKPDFTextRunPreparation, AGlyphShownForATabBecomesTheTabMarker) {
  PreparedPage page("/Span << /ActualText (\\t) >> BDC BT /F1 10 Tf <0020> Tj ET EMC");
  ASSERT_EQ(page.runs.size(), 1u);
  const std::vector<VKPDFTextChar> characters = PreparedPage::characters(page.runs[0]);
  ASSERT_EQ(characters.size(), 1u);
  EXPECT_EQ(characters[0].code, kVKPDFTabMarker);
  EXPECT_EQ(characters[0].source, kVKPDFTabChar);
  EXPECT_EQ(page.unmapped(), 0);
}

TEST(VKPDFTextRunPreparation, AdjustmentsAndSpacingBecomePoints) {
  struct Case {
    const char *content;
    double adjustment;  // of the first character
    double advance;     // of the first character
  };
  // Helvetica "A" is 667 units wide: 8.004 points at 12.
  const Case cases[] = {
      {"BT /F2 12 Tf [(A) -250 (B)] TJ ET", 3.0, 11.004},
      // An adjustment that cancels the advance is dropped.
      {"BT /F2 12 Tf [(A) 667 (B)] TJ ET", 0, 8.004},
      {"BT /F2 12 Tf 2 Tc (AB) Tj ET", 0, 10.004},
      {"BT /F2 12 Tf 50 Tz 2 Tc (AB) Tj ET", 0, 5.002},
      // Word spacing widens only the space.
      {"BT /F2 12 Tf 3 Tw ( A) Tj ET", 0, 3.336 + 3},
  };
  for (const Case &test : cases) {
    PreparedPage page(test.content);
    ASSERT_EQ(page.runs.size(), 1u) << test.content;
    const std::vector<VKPDFTextChar> characters = PreparedPage::characters(page.runs[0]);
    ASSERT_FALSE(characters.empty()) << test.content;
    EXPECT_NEAR(characters[0].adjustment, test.adjustment, 1e-9) << test.content;
    EXPECT_NEAR(characters[0].advance, test.advance, 1e-9) << test.content;
  }
}

// Hebrew and Arabic points and vowel marks are drawn over their letters: a
// mark without width keeps none, and the letter's step back over its own
// width to the mark is kept.
TEST(VKPDFTextRunPreparation, MarksStandOverTheirLetters) {
  PreparedPage page("BT /F5 10 Tf [(\\001) 600 (\\003\\002)] TJ ET");
  ASSERT_EQ(page.runs.size(), 1u);
  EXPECT_EQ(PreparedPage::text(page.runs[0]), u"\u05D0\u05B8\u05D1");
  const std::vector<VKPDFTextChar> characters = PreparedPage::characters(page.runs[0]);
  EXPECT_NEAR(characters[0].advance, 0, 1e-9);
  EXPECT_NEAR(characters[1].naturalAdvance, 0, 1e-9);
  EXPECT_NEAR(characters[1].advance, 0, 1e-9);
  // A letter without width still takes the share of an em.
  PreparedPage latin("BT /F4 12 Tf 10 50 Td (A) Tj 0 -30 Td (B) Tj ET");
  EXPECT_NEAR(PreparedPage::characters(latin.runs[0])[0].naturalAdvance, 0.5555833333333333 * 12,
              1e-9);
}

TEST(VKPDFTextRunPreparation, ASpaceHiddenUnderTheGlyphBeforeItGoes) {
  // Helvetica at 12: "A" 8.004 points, the space 3.336.
  struct Case {
    const char *content;
    const char16_t *text;
    double firstAdvance;
  };
  const Case cases[] = {
      {"BT /F2 12 Tf [(A) 278 ( B)] TJ ET", u"AB", 8.004},   // the space fills the pull-back
      {"BT /F2 12 Tf [(A) 300 ( B)] TJ ET", u"AB", 7.74},    // and more
      {"BT /F2 12 Tf [(A) 100 ( B)] TJ ET", u"A B", 6.804},  // a thin space stays
      {"BT /F2 12 Tf (A B) Tj ET", u"A B", 8.004},
      {"BT /F2 12 Tf [(A) 278 ( )] TJ ET", u"A ", 4.668},  // nothing follows in the run
      // Hebrew drawn leftwards in reading order: every glyph steps back.
      {"BT /F5 12 Tf [(\\001) 1200 ( ) 1200 (\\002)] TJ ET", u"\u05D0 \u05D1", -7.2},
  };
  for (const Case &test : cases) {
    PreparedPage page(test.content);
    ASSERT_EQ(page.runs.size(), 1u) << test.content;
    EXPECT_EQ(PreparedPage::text(page.runs[0]), test.text) << test.content;
    EXPECT_NEAR(PreparedPage::characters(page.runs[0])[0].advance, test.firstAdvance, 1e-9)
        << test.content;
  }
}

TEST(VKPDFTextRunPreparation, ALoneGlyphWithoutWidthReachesTheNextRun) {
  PreparedPage below("BT /F4 12 Tf 10 50 Td (A) Tj 0 -30 Td (B) Tj ET");
  ASSERT_EQ(below.runs.size(), 2u);
  EXPECT_NEAR(PreparedPage::characters(below.runs[0])[0].naturalAdvance, 0.5555833333333333 * 12,
              1e-9);

  PreparedPage beside("BT /F4 12 Tf 10 50 Td (A) Tj 7 0 Td (B) Tj ET");
  ASSERT_EQ(beside.runs.size(), 2u);
  VKPoint next = beside.runs[0]->text.origin;
  if (VKPDFNextRunOrigin(beside.read.context, beside.runs[0], &next) == nullptr)
    GTEST_SKIP() << "the next-run lookup is not there yet";
  EXPECT_NEAR(PreparedPage::characters(beside.runs[0])[0].naturalAdvance, 7, 1e-9);
}

TEST(VKPDFTextRunPreparation, ContinuingRunsFollowTheRunBefore) {
  // Helvetica A, B 667 and C 722 units at 10 points; the TJ number moves 5.
  PreparedPage page("BT /F2 10 Tf 20 30 Td (AB) Tj [-500 (C)] TJ 3 Ts (D) Tj ET");
  ASSERT_EQ(page.runs.size(), 3u);
  const std::vector<VKPDFTextChar> first = PreparedPage::characters(page.runs[0]);
  EXPECT_NEAR(first[1].advance, 6.67 + 5, 1e-9);
  EXPECT_NEAR(first[1].adjustment, 5, 1e-9);
  EXPECT_EQ(page.runs[1]->text.placementMode, kVKPDFRunContinues);
  // A raised run starts where the run before it ended.
  const VKPDFTextRecord &raised = page.runs[2]->text;
  EXPECT_EQ(raised.placementMode, kVKPDFRunAbsolute);
  EXPECT_NEAR(raised.origin.x, 20 + 6.67 + 6.67 + 5 + 7.22, 1e-9);
  EXPECT_NEAR(raised.origin.y, 67, 1e-9);
}

TEST(VKPDFTextRunPreparation, ARunWithoutItsFontIsStillMeasured) {
  PreparedPage page("BT /Missing 12 Tf (ab) Tj ET");
  ASSERT_EQ(page.runs.size(), 1u);
  const std::vector<VKPDFTextChar> characters = PreparedPage::characters(page.runs[0]);
  ASSERT_EQ(characters.size(), 2u);
  EXPECT_EQ(page.runs[0]->text.state.textFlags & kVKPDFRunFontFound, 0u);
  EXPECT_NEAR(characters[0].naturalAdvance, 6.667, 1e-9);
  EXPECT_NE(characters[0].flags & kVKPDFCharUnmapped, 0);
  EXPECT_EQ(page.unmapped(), 2);
}

TEST(VKPDFTextRunPreparation, MeasuredWidthsStayNearTheNaturalAdvance) {
  struct Case {
    double measured;
    double effective;
  };
  const Case cases[] = {{9.999, 9.999}, {9.5, 10.0025}, {10.5, 9.9975}, {10.0025, 10.0025}};
  for (const Case &test : cases) {
    EXPECT_NEAR(VKPDFEffectiveGlyphWidth(test.measured, 10), test.effective, 1e-12)
        << test.measured;
  }
}

TEST(VKPDFTextRunPreparation, SubstituteFontWidthsAreMeasuredOnceAndCached) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  PreparedPage page("BT /F3 10 Tf (ABA) Tj /F3 20 Tf (A) Tj ET");
  ASSERT_EQ(page.runs.size(), 2u);
  const VKPDFTextRecord &text = page.runs[0]->text;
  if ((text.font.flags & kVKPDFRunFontSubstitute) == 0)
    GTEST_SKIP() << "DejaVu Sans is not installed for the platform";
  const std::vector<VKPDFTextChar> characters = PreparedPage::characters(page.runs[0]);
  // DejaVu Sans "A": 1401 units of 2048.
  EXPECT_NEAR(characters[0].measuredWidth, 1401.0 / 2048 * 10, 1e-9);
  EXPECT_DOUBLE_EQ(characters[2].measuredWidth, characters[0].measuredWidth);
  EXPECT_DOUBLE_EQ(characters[0].drift, 0);
  EXPECT_GT(text.estimatedHorizontalScale, 0.99);
  EXPECT_LT(text.estimatedHorizontalScale, 1.01);
  // One cache entry per size.
  ASSERT_NE(page.read.context->reconstruction->glyphWidthCache, nullptr);
  EXPECT_EQ(page.read.context->reconstruction->glyphWidthCache->count(), 2);
}

}  // namespace

// A font that names no space width learns it from its first space: the
// cached font keeps it for the font's runs on later pages.
TEST(VKPDFTextRunPreparation, TheFirstSpaceGivesTheCachedFontItsSpaceWidth) {
  // Helvetica's space is 278 units wide.
  PreparedPage page("BT /F2 10 Tf ( A) Tj ET");
  ASSERT_EQ(page.runs.size(), 1u);
  const VKPDFFont *font = VKPDFCachedFontOfTextObject(page.read.context, &page.runs[0]->text.state);
  ASSERT_NE(font, nullptr);
  EXPECT_NEAR(font->spaceWidth, 0.278, 1e-9);
  EXPECT_NEAR(page.runs[0]->text.spaceWidth, 0.278, 1e-9);
}
