/*
 * Short content streams are run through the interpreter on a one-page file, and the text records
 * that come out are compared with values worked out by hand. TextPage does the run and keeps the
 * text records in drawing order; its static helpers unpack a record's glyph list into characters
 * or codes. The expectations read the text state carried by each record, so they check the
 * combined effect of all operators before a string was shown. A few tests look instead at the
 * graphics state, the colour list or the other drawings left after the run.
 */
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/defaults/VKLocaleRegion.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

// The object numbers follow the order of kFonts, so a font added there needs its name and number
// here.
const char *const kFontResources = "/Resources << /Font << /F1 10 0 R /F2 11 0 R /F3 12 0 R >> >>";
// F1 has one-byte codes, F2 takes two bytes for each code, and F3 mixes both widths.
const std::vector<std::string> kFonts = {
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H >>",
    "<< /Type /Font /Subtype /Type0 /BaseFont /Mixed /Encoding /90ms-RKSJ-H >>"};

// The text records of a page whose content runs with fonts F1 (simple) and
// F2 (two-byte codes).
struct TextPage {
  // Other kinds of record are left out, so an index into texts counts runs even when a path was
  // drawn between them.
  explicit TextPage(const std::string &content)
      : read(onePageFile(content, kFontResources, kFonts)) {
    for (const VKPDFPageObject &record : read.drawings()) {
      if (record.kind == kVKPDFObjectText) texts.push_back(record);
    }
  }
  static std::vector<VKPDFCharacterRecord> characters(const VKPDFPageObject &record) {
    std::vector<VKPDFCharacterRecord> result;
    // A record may carry no list at all, as when its string was dropped; that reads as no
    // characters.
    if (record.text.glyphs == nullptr) return result;
    const auto *first = reinterpret_cast<const VKPDFCharacterRecord *>(record.text.glyphs->bytes());
    // The list's count is in records, not bytes, so it can be added to the typed pointer.
    result.assign(first, first + record.text.glyphs->count());
    return result;
  }
  static std::u16string codes(const VKPDFPageObject &record) {
    std::u16string result;
    for (const VKPDFCharacterRecord &character : characters(record)) result += character.code;
    return result;
  }

  // The order matters: read must be built before the constructor body fills texts from it, and it
  // is destroyed after texts.
  InterpretedPage read;
  std::vector<VKPDFPageObject> texts;
};

// The size is the height of the mapped unit square, divided by the y scale and multiplied by the
// Tf size: 2 / 1 x 12 = 24 in the first case. A stretch in x only, 2 0 0 1, leaves the size at 10
// and appears as scaleX 2. A Tf size of 0 falls back to the default of 12.
TEST(VKPDFTextOperators, ATextMatrixScaleGivesTheFontSize) {
  struct Case {
    const char *content;
    double fontSize;
    double scaleX;
    double scaleY;
  };
  const Case cases[] = {
      {"BT /F1 12 Tf 2 0 0 2 10 10 Tm (Hi) Tj ET", 24.0, 1, 1},
      // Within 10 % the scale counts as plain.
      {"BT /F1 12 Tf 1.05 0 0 1 10 10 Tm (Hi) Tj ET", 12.0, 1, 1},
      {"BT /F1 10 Tf 2 0 0 1 10 10 Tm (Hi) Tj ET", 10.0, 2, 1},
      // The CTM counts as well; Tf after Tm sees the matrix.
      {"2 0 0 2 0 0 cm BT 1 0 0 1 5 5 Tm /F1 9 Tf (Hi) Tj ET", 18.0, 1, 1},
      {"BT /F1 0 Tf (Hi) Tj ET", 12.0, 1, 1},
  };
  for (const Case &test : cases) {
    TextPage page(test.content);
    // The count is asserted before texts[0] is read, so a page without text fails here instead of
    // reading past the end.
    ASSERT_EQ(page.texts.size(), 1u) << test.content;
    const VKPDFTextState &state = page.texts[0].text.state;
    EXPECT_DOUBLE_EQ(state.fontSize, test.fontSize) << test.content;
    EXPECT_DOUBLE_EQ(state.scaleX, test.scaleX) << test.content;
    EXPECT_DOUBLE_EQ(state.scaleY, test.scaleY) << test.content;
    EXPECT_EQ(TextPage::codes(page.texts[0]), u"Hi") << test.content;
    ASSERT_NE(state.currentFont, nullptr) << test.content;
    EXPECT_STREQ(state.fontIdentity.resourceName, "F1") << test.content;
    EXPECT_NE(state.fontFound, nullptr) << test.content;
  }
}

// Td puts the line at y 100 - 50 = 50. TD with -14 moves it down to 64 and sets the leading to 14,
// T* adds that for 78, and the last Td counts its 5 from the line start at x 10.
TEST(VKPDFTextOperators, LinesMoveInPageSpace) {
  // Page height 100: page y grows downwards from the top.
  TextPage page("BT /F1 12 Tf 10 50 Td 0 -14 TD (a) Tj T* (b) Tj 5 0 Td (c) Tj ET");
  ASSERT_EQ(page.texts.size(), 3u);
  const VKPDFTextState &first = page.texts[0].text.state;
  EXPECT_DOUBLE_EQ(first.leading, 14.0);
  EXPECT_DOUBLE_EQ(first.textPoint.x, 10);
  EXPECT_DOUBLE_EQ(first.textPoint.y, 64);
  const VKPDFTextState &second = page.texts[1].text.state;
  EXPECT_DOUBLE_EQ(second.textPoint.y, 78);
  EXPECT_DOUBLE_EQ(second.lineStart.y, 78);
  const VKPDFTextState &third = page.texts[2].text.state;
  EXPECT_DOUBLE_EQ(third.textPoint.x, 15);
  EXPECT_DOUBLE_EQ(third.textPoint.y, 78);
}

// The move is first made unturned, from (100, 50) to (120, 50), and then turned by 90 degrees
// about the line start, which gives (100, 30). The positions are compared with a tolerance because
// the turn goes through floating-point rotation.
TEST(VKPDFTextOperators, RotatedLinesMoveAlongTheRotatedBaseline) {
  // A quarter turn: Td along x goes up the page.
  TextPage page("BT /F1 10 Tf 0 1 -1 0 100 50 Tm (a) Tj 20 0 Td (b) Tj ET");
  ASSERT_EQ(page.texts.size(), 2u);
  EXPECT_DOUBLE_EQ(page.texts[0].text.state.rotation, 90);
  EXPECT_DOUBLE_EQ(page.texts[0].text.state.fontSize, 10);
  EXPECT_NEAR(page.texts[0].text.state.textPoint.x, 100, 1e-9);
  EXPECT_NEAR(page.texts[0].text.state.textPoint.y, 50, 1e-9);
  EXPECT_NEAR(page.texts[1].text.state.textPoint.x, 100, 1e-9);
  EXPECT_NEAR(page.texts[1].text.state.textPoint.y, 30, 1e-9);
}

// The number -250 belongs to the string before it and so sits on the b. The second array starts
// from x 10, not from the end of the first: showing glyphs has not moved the text point.
TEST(VKPDFTextOperators, ArrayAdjustmentsGoOnTheLastCodeOfTheirString) {
  TextPage page("BT /F1 10 Tf 10 50 Td [(ab) -250 (c)] TJ [-250 (d)] TJ ET");
  ASSERT_EQ(page.texts.size(), 2u);
  const std::vector<VKPDFCharacterRecord> first = TextPage::characters(page.texts[0]);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].adjustment, 0);
  EXPECT_EQ(first[1].adjustment, -250);
  EXPECT_EQ(first[2].adjustment, 0);
  // A number before any string moves the pen: 250 / 1000 x 10.
  EXPECT_DOUBLE_EQ(page.texts[1].text.state.textPoint.x, 12.5);
  EXPECT_EQ(TextPage::codes(page.texts[1]), u"d");
}

// With size 10, -3000 shifts the first string by 30 to x 40 and -2000 shifts the second by 20 to x
// 30. Both Td moves start from x 10, so the last string, which has no number, is back at 10.
TEST(VKPDFTextOperators, LinesMoveFromTheLineStartNotFromALeadingArrayNumber) {
  // Right-to-left lines jump to their right end with a number before the
  // first string; the next line's Td still counts from the line's start.
  TextPage page("BT /F1 10 Tf 10 50 Td [-3000 (a)] TJ 0 -14 Td [-2000 (b)] TJ 0 -14 Td (c) Tj ET");
  ASSERT_EQ(page.texts.size(), 3u);
  EXPECT_DOUBLE_EQ(page.texts[0].text.state.textPoint.x, 40);
  EXPECT_DOUBLE_EQ(page.texts[1].text.state.textPoint.x, 30);
  EXPECT_DOUBLE_EQ(page.texts[1].text.state.textPoint.y, 64);
  EXPECT_DOUBLE_EQ(page.texts[2].text.state.textPoint.x, 10);
  EXPECT_DOUBLE_EQ(page.texts[2].text.state.textPoint.y, 78);
}

// One array of hundreds of strings: its list grows past many steps and keeps
// every code in order, each adjustment on its string's last code.
TEST(VKPDFTextOperators, ALongArrayKeepsEveryCodeInOrder) {
  constexpr int kStrings = 400;
  std::string array;
  std::u16string expected;
  for (int index = 0; index < kStrings; ++index) {
    // A lower-case and an upper-case letter form each string, so codes that change places within a
    // string show up in the comparison.
    const char first = static_cast<char>('a' + index % 26);
    const char second = static_cast<char>('A' + index % 26);
    // Each adjustment is different and none is zero, so one that lands on the wrong string cannot
    // match by chance.
    array += std::string("(") + first + second + ") -" + std::to_string(index + 1) + " ";
    expected += static_cast<char16_t>(first);
    expected += static_cast<char16_t>(second);
  }
  TextPage page("BT /F1 10 Tf 10 50 Td [" + array + "] TJ ET");
  ASSERT_EQ(page.texts.size(), 1u);
  EXPECT_EQ(TextPage::codes(page.texts[0]), expected);
  const std::vector<VKPDFCharacterRecord> characters = TextPage::characters(page.texts[0]);
  // Two codes for each of the 400 strings make 800 records; the loop below indexes by that count.
  ASSERT_EQ(characters.size(), 2u * kStrings);
  for (int index = 0; index < kStrings; ++index) {
    ASSERT_EQ(characters[2 * index].adjustment, 0) << index;
    ASSERT_EQ(characters[2 * index + 1].adjustment, -(index + 1)) << index;
  }
}

// Hexadecimal and literal strings must combine alike: 00 41 00 42 gives two codes, and the octal
// escape \000 followed by C gives the bytes 00 43, a single code.
TEST(VKPDFTextOperators, TwoByteFontsCombineCodePairs) {
  TextPage page("BT /F2 10 Tf <00410042> Tj (\\000C) Tj ET");
  ASSERT_EQ(page.texts.size(), 2u);
  EXPECT_EQ(TextPage::codes(page.texts[0]), u"\x41\x42");
  EXPECT_EQ(TextPage::codes(page.texts[1]), u"\x43");
}

// Five bytes give four codes. Pairing them blindly from the front would join a and b and leave the
// last byte over.
TEST(VKPDFTextOperators, MixedWidthCMapsKeepSingleByteCodes) {
  // Shift-JIS: 0x82 leads a two-byte code, "ab" are one byte each.
  TextPage page("BT /F3 10 Tf <616282a062> Tj ET");
  ASSERT_EQ(page.texts.size(), 1u);
  // The literal is split because a b directly after \x82a0 would be read as another hexadecimal
  // digit.
  EXPECT_EQ(TextPage::codes(page.texts[0]),
            u"ab"
            u"\x82a0"
            u"b");
}

// The octal escape may have three digits or one: \035 gives 0x1d and \7 gives 7. With the escaped
// parentheses, line feed and backslash, the string comes to eight codes.
TEST(VKPDFTextOperators, EscapesInLiteralStringsAreOneCodeEach) {
  TextPage page("BT /F1 10 Tf (a\\035b\\(\\)\\n\\\\\\7) Tj ET");
  ASSERT_EQ(page.texts.size(), 1u);
  EXPECT_EQ(TextPage::codes(page.texts[0]),
            u"a\x1d"
            u"b()\n\\\x07");
}

// The replacement text is kept beside the codes, one character of it for each character shown: x
// gets f and y gets i.
TEST(VKPDFTextOperators, ActualTextReplacesCharactersInOrder) {
  TextPage page("/Span << /ActualText (fi) >> BDC BT /F1 10 Tf (xy) Tj ET EMC");
  ASSERT_EQ(page.texts.size(), 1u);
  const std::vector<VKPDFCharacterRecord> characters = TextPage::characters(page.texts[0]);
  ASSERT_EQ(characters.size(), 2u);
  EXPECT_EQ(characters[0].actualTextCharacter, u'f');
  EXPECT_EQ(characters[1].actualTextCharacter, u'i');
}

// A /Lang of a tagged section gives its characters the language of the
// tag's region until EMC; two placed graphics number their objects apart.
TEST(VKPDFTextOperators, LanguageAndPlacedGraphicsLastUntilEMC) {
  TextPage page(
      "/Span << /Lang (en-GB) >> BDC BT /F1 10 Tf (x) Tj ET EMC BT /F1 10 Tf (y) Tj ET "
      "/PlacedGraphic BMC BT /F1 10 Tf (a) Tj ET EMC /PlacedGraphic BMC BT /F1 10 Tf (b) Tj ET "
      "EMC");
  ASSERT_EQ(page.texts.size(), 4u);
  const int32_t english = VKLanguageForRegionCode(VKRegionCodeForLocaleTag(nullptr, "en-GB"));
  // Zero stands for no language, so a failed lookup must stop the test before the comparison with
  // it could pass for nothing.
  ASSERT_NE(english, 0);
  const auto languageOf = [](const VKPDFPageObject &record) {
    const std::vector<VKPDFCharacterRecord> characters = TextPage::characters(record);
    // The language sits in the upper bits of its field. The -1 for an empty record differs from
    // the 0 expected of untagged text, so lost characters are not taken for it.
    return characters.empty() ? -1 : characters[0].language >> kVKPDFLanguageShift;
  };
  EXPECT_EQ(languageOf(page.texts[0]), english);
  EXPECT_EQ(languageOf(page.texts[1]), 0);
  EXPECT_EQ(page.texts[0].placedItemNumber, 0);
  EXPECT_NE(page.texts[2].placedItemNumber, 0);
  // Only the step between the two graphics is checked, which leaves the starting number free.
  EXPECT_EQ(page.texts[3].placedItemNumber, page.texts[2].placedItemNumber + 1);
}

// The record itself is still emitted; only its glyph list is missing, so the count of runs stays
// at one.
TEST(VKPDFTextOperators, AStringUnderABackspaceActualTextIsDropped) {
  TextPage page("/Span << /ActualText <08> >> BDC BT /F1 10 Tf (xy) Tj ET EMC");
  ASSERT_EQ(page.texts.size(), 1u);
  EXPECT_EQ(page.texts[0].text.glyphs, nullptr);
}

// Mode 1 strokes, mode 2 fills and strokes, and the stroke takes the line width set by w. Modes 3
// and 7 are recorded as filled text, and a paint without a stroke has width 0.
TEST(VKPDFTextOperators, RenderingModesDecideTheTextPaint) {
  struct Case {
    const char *content;
    bool fill;
    bool stroke;
    double strokeWidth;
  };
  const Case cases[] = {
      {"BT /F1 10 Tf (a) Tj ET", true, false, 0},
      {"3 w BT /F1 10 Tf 1 Tr (a) Tj ET", false, true, 3},
      {"2 w BT /F1 10 Tf 2 Tr (a) Tj ET", true, true, 2},
      {"BT /F1 10 Tf 3 Tr (a) Tj ET", true, false, 0},
      {"BT /F1 10 Tf 7 Tr (a) Tj ET", true, false, 0},
  };
  for (const Case &test : cases) {
    TextPage page(test.content);
    ASSERT_EQ(page.texts.size(), 1u) << test.content;
    const VKPDFPaint &paint = page.texts[0].text.textPaint;
    EXPECT_EQ((paint.flags & kVKPDFPaintFill) != 0, test.fill) << test.content;
    EXPECT_EQ((paint.flags & kVKPDFPaintStroke) != 0, test.stroke) << test.content;
    EXPECT_DOUBLE_EQ(paint.strokeWidth, test.strokeWidth) << test.content;
  }
}

TEST(VKPDFTextOperators, InvisibleTextBecomesBlackAddedOnce) {
  TextPage page("BT /F1 10 Tf 3 Tr (a) Tj (b) Tj ET");
  ASSERT_EQ(page.texts.size(), 2u);
  const VKPDFTextRecord &text = page.texts[0].text;
  // The record must no longer carry mode 3, since the invisible text is now described by its
  // paint.
  EXPECT_EQ((text.textFlags & static_cast<int32_t>(kVKPDFRenderingModeMask)), 0);
  // Equal ids show that the second run found the black added for the first instead of adding its
  // own.
  EXPECT_EQ(text.textPaint.fillColorId, page.texts[1].text.textPaint.fillColorId);
  ASSERT_NE(page.read.context->content->colorList, nullptr);
  const auto *colours =
      reinterpret_cast<const VKPDFColorEntry *>(page.read.context->content->colorList->bytes());
  int32_t blacks = 0;
  for (int64_t index = 0; index < page.read.context->content->colorList->count(); ++index) {
    // This matches pure black only: full key, 65535, with the other three inks at zero.
    if (colours[index].model == kVKPDFModelCMYK && colours[index].cmyk[3] == 65535 &&
        colours[index].cmyk[0] == 0 && colours[index].cmyk[1] == 0 && colours[index].cmyk[2] == 0)
      ++blacks;
  }
  EXPECT_EQ(blacks, 1);
}

// Everything set between q and Q, the font F2, its size 20 and the spacing 9, must be gone when
// the string is shown. The spacing left is the 5 set before q, divided by the Tf size: 5 / 10 =
// 0.5.
TEST(VKPDFTextOperators, QAndQRestoreTheFontAndTextState) {
  TextPage page("BT /F1 10 Tf 5 Tc q /F2 20 Tf 9 Tc Q 10 50 Td (a) Tj ET");
  ASSERT_EQ(page.texts.size(), 1u);
  const VKPDFTextState &state = page.texts[0].text.state;
  EXPECT_STREQ(state.fontIdentity.resourceName, "F1");
  EXPECT_DOUBLE_EQ(state.fontSize, 10);
  // Spacing per unit of the Tf size.
  EXPECT_DOUBLE_EQ(state.characterSpacing, 0.5);
}

// The record keeps both names: Nope as the font asked for and F1 as the font in use. The size
// given with the unknown name still applies, so the second run has size 14.
TEST(VKPDFTextOperators, AMissingFontIsReportedOnceAndTheFontStays) {
  TextPage page("BT /F1 10 Tf /Nope 12 Tf (a) Tj /Nope 14 Tf (b) Tj ET");
  ASSERT_EQ(page.texts.size(), 2u);
  const VKPDFTextState &state = page.texts[0].text.state;
  EXPECT_EQ(state.fontFound, nullptr);
  EXPECT_STREQ(state.fontResourceName, "Nope");
  ASSERT_NE(state.currentFont, nullptr);
  EXPECT_STREQ(state.fontIdentity.resourceName, "F1");
  EXPECT_DOUBLE_EQ(page.texts[1].text.state.fontSize, 14);
}

// A later 0 Tr leaves the clip mode at 7, because setRenderingMode sets it but does not clear it.
// Restoring the graphics state with Q brings back the earlier 0.
TEST(VKPDFTextOperators, TextClipModeSuppressesImagesUntilQ) {
  TextPage page("BT /F1 10 Tf 7 Tr 0 Tr ET");
  EXPECT_EQ(page.read.page->reading->graphicsState.parameters.textClipMode, 7);
  TextPage restored("q BT /F1 10 Tf 7 Tr ET Q");
  EXPECT_EQ(restored.read.page->reading->graphicsState.parameters.textClipMode, 0);
}

// The first rectangle covers the text, so it reddens it and is not drawn. In the second case the
// small rectangle after Q is drawn, giving one box, and without a clipping mode the red rectangle
// is drawn and the text keeps its colour.
TEST(VKPDFTextOperators, PaintUnderATextClipColoursTheTextInsteadOfCoveringIt) {
  // Red painted over clipping text (modes 4 to 7) colours it and is not
  // drawn; after Q, or after text in mode 0, paint is drawn again.
  const struct {
    const char *content;
    bool textRed;
    size_t boxes;
  } cases[] = {
      {"BT /F1 10 Tf 7 Tr 10 10 Td (a) Tj ET 1 0 0 rg 0 0 200 100 re f", true, 0},
      {"q BT /F1 10 Tf 4 Tr 10 10 Td (a) Tj ET 1 0 0 rg 0 0 200 100 re f Q 0 0 9 9 re f", true, 1},
      {"BT /F1 10 Tf 10 10 Td (a) Tj ET 1 0 0 rg 0 0 200 100 re f", false, 1},
      // A paint beside the text leaves it as it is.
      {"BT /F1 10 Tf 7 Tr 10 10 Td (a) Tj ET 1 0 0 rg 150 0 50 20 re f", false, 0},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.content);
    TextPage page(test.content);
    ASSERT_EQ(page.texts.size(), 1u);
    // A filled rectangle may be recorded as a rectangle or as a path, so both kinds count.
    size_t boxes = 0;
    for (const VKPDFPageObject &record : page.read.drawings())
      if (record.kind == kVKPDFObjectRectangle || record.kind == kVKPDFObjectPath) ++boxes;
    EXPECT_EQ(boxes, test.boxes);
    const VKPDFPaint &paint = page.texts[0].text.textPaint;
    const auto *colours =
        reinterpret_cast<const VKPDFColorEntry *>(page.read.context->content->colorList->bytes());
    // The page's first black is no listed colour.
    const VKPDFColorEntry *fill = paint.fillColorId >= 0 ? &colours[paint.fillColorId] : nullptr;
    // Red is expected as 65535, 0, 0, and a fill without a listed colour counts as not red.
    EXPECT_EQ(fill != nullptr && fill->rgb[0] == 65535 && fill->rgb[1] == 0 && fill->rgb[2] == 0,
              test.textRed);
  }
}

// The first string is read but no operator shows it, so its characters are still waiting in the
// current object. The second BT comes without an ET, and beginText drops them because the in-text
// mark is already set.
TEST(VKPDFTextOperators, BTDropsCharactersNotYetShown) {
  TextPage page("BT /F1 10 Tf (lost) BT (kept) Tj ET");
  ASSERT_EQ(page.texts.size(), 1u);
  EXPECT_EQ(TextPage::codes(page.texts[0]), u"kept");
}

// Operators without operands, numbers beyond the range of a double, a matrix of zeros and content
// that stops inside a string must all be read to the end. A page may give no text record; the loop
// then has nothing to check.
TEST(VKPDFTextOperators, MalformedTextContentEndsQuietly) {
  const char *const contents[] = {
      "Tj TJ ' \" T* Td Tm Tf ET",
      "BT /F1 Tf (a) 1e400 1e400 Td Tj ET",
      "BT /F1 10 Tf 0 0 0 0 0 0 Tm (a) Tj ET",
      "BT /F1 -10 Tf 0 -1 1 0 0 0 Tm 3 4 Td (a) ' ET",
      "BT /F1 10 Tf [(a) -100 (b",
      "BT 10 Tf d0 1 2 d0 1 2 3 4 5 6 d1 ET",
  };
  for (const char *content : contents) {
    TextPage page(content);
    for (const VKPDFPageObject &record : page.texts) {
      // A negative Tf size loses its sign and a size of zero becomes the default, so every record
      // has a positive size.
      EXPECT_TRUE(record.text.state.fontSize > 0) << content;
    }
  }
}

TEST(VKPDFTextOperators, RunsContinueUntilTheTextIsPositionedAgain) {
  struct Case {
    const char *content;
    // In modes, 1 marks a run placed at its own origin and 0 one that continues the run before it.
    std::vector<int32_t> modes;
    std::vector<VKPoint> origins;  // page space, y downward
  };
  // The starting point (20, 30) lies at y 100 - 30 = 70 on the page. A number of -500 at size 10
  // moves the text point by 5, and a rise of 3 lifts the origin to 67. T* without a leading keeps
  // the position but gives a new serial, so its run is placed anew.
  const Case cases[] = {
      {"BT /F1 10 Tf 20 30 Td (A) Tj (B) Tj ET", {1, 0}, {{20, 70}, {20, 70}}},
      // A TJ number before any string moves only the text point.
      {"BT /F1 10 Tf 20 30 Td (A) Tj [-500 (B)] TJ ET", {1, 0}, {{20, 70}, {25, 70}}},
      {"BT /F1 10 Tf 20 30 Td (A) Tj 5 0 Td (B) Tj T* (C) Tj ET",
       {1, 1, 1},
       {{20, 70}, {25, 70}, {25, 70}}},
      // A new rise keeps the position serial but places the run on its own.
      {"BT /F1 10 Tf 20 30 Td (A) Tj 3 Ts (B) Tj ET", {1, 1}, {{20, 70}, {20, 67}}},
      // A path between two strings does not break the run.
      {"BT /F1 10 Tf 20 30 Td (A) Tj 0 0 5 5 re f (B) Tj ET", {1, 0}, {{20, 70}, {20, 70}}},
      // Q restores the text state and its serial; the serial still differs.
      {"q BT /F1 10 Tf 20 30 Td (A) Tj ET Q q BT /F1 10 Tf 20 30 Td (A) Tj ET Q",
       {1, 1},
       {{20, 70}, {20, 70}}},
      // Rotated by 90 degrees: the rise moves the origin left on the page.
      {"BT /F1 10 Tf 0 1 -1 0 50 20 Tm 2 Ts (A) Tj ET", {1}, {{48, 80}}},
  };
  for (const Case &test : cases) {
    TextPage page(test.content);
    // The sizes must agree first, as the loop reads modes and origins at the index of each run.
    ASSERT_EQ(page.texts.size(), test.modes.size()) << test.content;
    for (size_t index = 0; index < page.texts.size(); ++index) {
      const VKPDFTextRecord &text = page.texts[index].text;
      EXPECT_EQ(text.placementMode, test.modes[index]) << test.content << " run " << index;
      EXPECT_NEAR(text.origin.x, test.origins[index].x, 1e-9) << test.content << " run " << index;
      EXPECT_NEAR(text.origin.y, test.origins[index].y, 1e-9) << test.content << " run " << index;
      // The relative move stays zero even for a run that continues the one before.
      EXPECT_DOUBLE_EQ(text.relativeMove.x, 0);
      EXPECT_DOUBLE_EQ(text.relativeMove.y, 0);
    }
  }
}

// The matrix's stretch of 2 multiplies the Tz factor of 1.5 to give 3.0. The Td moves the line
// start as well as the text point, so both share one x, and y is 100 - 10 = 90.
TEST(VKPDFTextOperators, EmittedRunsCarryLineStartAndScales) {
  TextPage page("BT /F1 10 Tf 2 0 0 1 10 10 Tm 150 Tz 4 0 Td (A) Tj ET");
  ASSERT_EQ(page.texts.size(), 1u);
  const VKPDFTextRecord &text = page.texts[0].text;
  EXPECT_DOUBLE_EQ(text.horizontalScale, 3.0);
  EXPECT_DOUBLE_EQ(text.verticalScale, 1.0);
  EXPECT_DOUBLE_EQ(text.lineStartPoint.x, text.origin.x);
  EXPECT_DOUBLE_EQ(text.lineStartPoint.y, 90);
}

// Tz is graphics state: a text matrix or a new text object keeps it, q and
// Q save and restore it, and a scaled matrix does not multiply it again.
TEST(VKPDFTextOperators, HorizontalScalingCarriesAcrossTextObjectsAndMatrices) {
  // An even scale of 2 goes into the font size and leaves 0.8 as it is, while a stretch in x alone
  // multiplies it: 0.8 x 2 = 1.6. A Tz of 0 counts as 1.0.
  const struct {
    const char *content;
    double scale;
  } cases[] = {
      {"BT /F1 10 Tf 80 Tz 1 0 0 1 10 10 Tm (A) Tj ET", 0.8},
      {"BT 80 Tz ET BT /F1 10 Tf 10 10 Td (A) Tj ET", 0.8},
      {"BT /F1 10 Tf 2 0 0 2 10 10 Tm 80 Tz (A) Tj ET", 0.8},
      {"BT /F1 10 Tf 80 Tz 2 0 0 1 10 10 Tm (A) Tj ET", 1.6},
      {"q BT 80 Tz ET Q BT /F1 10 Tf 10 10 Td (A) Tj ET", 1.0},
      {"BT /F1 10 Tf 0 Tz 10 10 Td (A) Tj ET", 1.0},
  };
  for (const auto &test : cases) {
    TextPage page(test.content);
    ASSERT_EQ(page.texts.size(), 1u) << test.content;
    // The tolerance covers factors such as 0.8, which have no exact binary form.
    EXPECT_NEAR(page.texts[0].text.horizontalScale, test.scale, 1e-9) << test.content;
  }
}

}  // namespace
