// Laid-out text drawn on canvases: text and fonts in a PDF checked with
// poppler-utils, decorations and strokes checked by pixel probes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

#include "platform/canvas/ImageCanvas.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/text/FontFallback.h"
#include "platform/text/LayoutManager.h"
#include "platform/text/TextShaping.h"
#include "testing/ToolOutput.h"

namespace ardix::platform {
namespace {

// The temporary result is moved into shared ownership because attribute values hold fonts as
// shared pointers. Tests assert the pointer before they use it.
std::shared_ptr<const Font> dejaVu(double size) {
  return std::shared_ptr<const Font>(Font::WithFamily("DejaVu Sans", false, false, size));
}

using ardix::testing::toolOutput;

// The shell's command -v prints something for a tool it finds and nothing for one it does not, so
// empty output stands for a missing tool. Tests that read a PDF back skip in that case instead of
// failing.
bool havePopplerTools() {
  return !toolOutput("command -v pdftotext").empty() && !toolOutput("command -v pdffonts").empty();
}

// Inserts the text at the start of the manager's storage, then gives the manager a container to
// flow it into. The container is handed over with its ownership, so the returned manager must
// outlive any line fragment or glyph a test reads from it.
std::unique_ptr<LayoutManager> layOut(const AttributedString &text, double width, double height) {
  auto manager = std::make_unique<LayoutManager>();
  manager->textStorage().replaceCharacters(TextRange{}, text);
  manager->addTextContainer(std::make_unique<TextContainer>(width, height));
  return manager;
}

// Makes texts comparable whatever their line and page breaks: each run of spaces, newlines and
// form feeds becomes one space, and none is left at either end. "a \n b\f" becomes "a b".
std::string collapseSpaces(const std::string &text) {
  std::string result;
  for (char character : text) {
    const bool space = character == ' ' || character == '\n' || character == '\f';
    // The test for an empty result drops leading space; the test of the last character drops the
    // second and later ones of a run.
    if (space && (result.empty() || result.back() == ' ')) continue;
    result += space ? ' ' : character;
  }
  while (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

// Draws a wrapped text into a PDF and checks three things with outside tools: the extracted text,
// the embedded fonts and the horizontal extent of each word. The layout manager supplies the
// expected text and extents, so the test holds wherever the lines happen to break.
TEST(TextDrawing, PDFKeepsTextFontsAndPositions) {
  if (!havePopplerTools()) GTEST_SKIP() << "poppler-utils are not installed";
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  // "efficient", "office" and "figures" hold letter sequences that a font can join into one glyph,
  // and extraction must still give back the separate letters. The ideograph in the second line
  // makes a second face necessary.
  const std::string text =
      "Drawn glyphs keep their text: the efficient office prints figures 12.50 and 7.\n"
      "Zhong \xE4\xB8\xAD comes from the fallback face.";
  auto manager = layOut(
      AttributedString::FromUTF8(text, {{std::string(NSFontAttributeName), font}}), 300, 400);
  // Layout positions are relative to the container. The same origin is added to them again below,
  // when they are compared with positions on the page.
  const CanvasPoint origin{36, 48};
  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(400, 500));
  manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, origin, *pdf);
  ASSERT_TRUE(pdf->finish());
  // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/ardix-text-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  close(descriptor);
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before a tool opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(pdf->data().data()),
             static_cast<std::streamsize>(pdf->data().size()));

  // The text, line by line as laid out.
  std::string expected;
  // Each line is followed by a space because a break in the extracted text also collapses to one.
  // Without it, the last word of a line ending in no space could join the first word of the next.
  for (const LineFragment &line : manager->lineFragments()) {
    expected += manager->textStorage().attributedSubstring(line.characters).utf8String() + " ";
  }
  EXPECT_EQ(collapseSpaces(toolOutput(std::string("pdftotext -raw -enc UTF-8 ") + path + " -")),
            collapseSpaces(expected));

  // Every font embedded, the fallback face among them.
  const std::string fonts = toolOutput(std::string("pdffonts ") + path);
  std::istringstream rows(fonts);
  std::string row;
  int fontRows = 0;
  bool fallback = false;
  // pdffonts prints a row of column titles and a row of dashes before the fonts; these two reads
  // skip them.
  std::getline(rows, row);
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    ++fontRows;
    // The columns end in: emb sub uni object generation.
    std::istringstream columns(row);
    // Columns are counted from the end because a font type such as "CID TrueType" contains a space
    // and shifts the columns counted from the left. In a row ending "yes yes yes 9 0", the fifth
    // token from the end is the first "yes", the embedded column.
    std::vector<std::string> tokens;
    for (std::string token; columns >> token;) tokens.push_back(token);
    // With fewer than five tokens the unsigned subtraction below would wrap round and index far
    // outside the vector.
    ASSERT_GE(tokens.size(), 5u) << row;
    EXPECT_EQ(tokens[tokens.size() - 5], "yes") << "not embedded: " << row;
    // The name is searched for within the row, since an embedded subset carries a prefix before
    // its font name.
    if (row.find("DejaVuSans") == std::string::npos) fallback = true;
  }
  EXPECT_GE(fontRows, 2) << fonts;
  EXPECT_TRUE(fallback) << "U+4E2D is drawn in another face:\n" << fonts;

  // Word extents within half a point of the layout's.
  const std::string boxes = toolOutput(std::string("pdftotext -bbox -enc UTF-8 ") + path + " -");
  // The file has been read for the last time; the checks below work on the captured output.
  std::remove(path);
  std::vector<std::tuple<double, double, std::string>> words;
  // Reads a numeric attribute out of a tag. For xMin="36.5" the offset skips the four letters of
  // the name and the two characters =" to reach the 3, and stod stops at the closing quote. A
  // missing attribute gives -1, which cannot match a word drawn to the right of x = 36.
  auto attribute = [](const std::string &tag, const std::string &name) {
    const size_t at = tag.find(name + "=\"");
    return at == std::string::npos ? -1.0 : std::stod(tag.substr(at + name.size() + 2));
  };
  for (size_t at = boxes.find("<word "); at != std::string::npos;
       at = boxes.find("<word ", at + 1)) {
    // The tag ends at the first '>' and the word's text runs from there to the closing tag. If
    // either is missing the output is cut short and the scan stops.
    const size_t close = boxes.find('>', at);
    const size_t end = boxes.find("</word>", close);
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string tag = boxes.substr(at, close - at);
    words.emplace_back(attribute(tag, "xMin"), attribute(tag, "xMax"),
                       boxes.substr(close + 1, end - close - 1));
  }
  // The layout's own word extents, split at spaces and newlines as pdftotext splits its words.
  // Indexes count UTF-16 units, which is what the glyph lookup takes.
  const std::u16string &units = manager->textStorage().string();
  std::vector<std::pair<double, double>> laid;
  for (size_t start = 0; start < units.size();) {
    while (start < units.size() && (units[start] == u' ' || units[start] == u'\n')) ++start;
    if (start >= units.size()) break;
    size_t end = start;
    while (end < units.size() && units[end] != u' ' && units[end] != u'\n') ++end;
    // The range is half open, so the last character of the word is end - 1. Its glyph gives the
    // right edge as its position plus its advance.
    const size_t first = manager->glyphIndexForCharacterAtIndex(start);
    const size_t last = manager->glyphIndexForCharacterAtIndex(end - 1);
    const double right = manager->positionOfGlyphAtIndex(last).x + manager->glyph(last)->advance;
    laid.emplace_back(manager->positionOfGlyphAtIndex(first).x + origin.x, right + origin.x);
    start = end;
  }
  // This must stop the test on a mismatch, because the loop below uses one index for both vectors.
  ASSERT_EQ(words.size(), laid.size()) << boxes;
  for (size_t index = 0; index < words.size(); ++index) {
    EXPECT_NEAR(std::get<0>(words[index]), laid[index].first, 0.5) << std::get<2>(words[index]);
    EXPECT_NEAR(std::get<1>(words[index]), laid[index].second, 0.5) << std::get<2>(words[index]);
  }
}

// Lays out two Hebrew words around "abc" and reads them back from the PDF. The order expected is
// that on the page from left to right, not the order of the characters in the string.
TEST(TextDrawing, RightToLeftWordsReadBackWhole) {
  if (!havePopplerTools()) GTEST_SKIP() << "poppler-utils are not installed";
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  // Hebrew words beside a left-to-right one, in a right-to-left paragraph:
  // text extraction reads each word back whole, not one word per letter,
  // and the words in the line's visual order, when the glyphs and the runs
  // of the line stand in the page from left to right.
  auto manager = layOut(AttributedString::FromUTF8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc "
                                                   "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
                                                   {{std::string(NSFontAttributeName), font}}),
                        300, 100);
  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(400, 200));
  manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {36, 48}, *pdf);
  ASSERT_TRUE(pdf->finish());
  char path[] = "/tmp/ardix-text-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  close(descriptor);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(pdf->data().data()),
             static_cast<std::streamsize>(pdf->data().size()));
  std::string text = toolOutput(std::string("pdftotext -raw -enc UTF-8 ") + path + " -");
  std::remove(path);
  // pdftotext wraps right-to-left words in U+202B ... U+202C.
  for (const char *mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"}) {
    // Each mark takes three bytes in UTF-8. The search starts over after each removal and ends
    // when none is left.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.erase(at, 3);
  }
  const std::string words = collapseSpaces(text);
  // The paragraph runs from right to left, so the first word of the string stands at the right and
  // is read last, while the letters inside each word keep their logical order.
  EXPECT_EQ(words, "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
}

// Checks the marks twice: in the shaped glyphs, where none may begin a cluster, and in the text
// mutool reads from the drawn file. It needs mutool alone, so it can run where the poppler tools
// are missing.
TEST(TextDrawing, VowelMarksStayWithTheirLetters) {
  if (toolOutput("command -v mutool").empty()) GTEST_SKIP() << "mupdf-tools are not installed";
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  // "habibi" with a fatha on its first letter and a shadda with a fatha (one
  // glyph in this font) on its second: each mark is one cluster with its
  // letter when laid out, and shows its own characters in the drawn file,
  // drawn right after its letter.
  const std::string word = "\xD8\xAD\xD9\x8E\xD8\xA8\xD9\x91\xD9\x8E\xD9\x8A\xD8\xA8\xD9\x8A";
  const AttributedString string =
      AttributedString::FromUTF8(word, {{std::string(NSFontAttributeName), font}});
  ShapedParagraph shaped = ShapeParagraph(string, {0, string.length()}, WritingDirection::natural);
  size_t markClusters = 0;
  for (const ShapedGlyph &glyph : shaped.glyphs) {
    // In UTF-16 units the letters stand at 0, 2, 5, 6 and 7 and the marks at 1, 3 and 4. A glyph
    // that names one of the mark positions as its character would have been split from its letter.
    markClusters += glyph.character == 1 || glyph.character == 3 || glyph.character == 4 ? 1 : 0;
  }
  EXPECT_EQ(markClusters, 0u) << "the marks start no cluster of their own";

  auto manager = layOut(string, 300, 100);
  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(400, 200));
  manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {36, 48}, *pdf);
  ASSERT_TRUE(pdf->finish());
  char path[] = "/tmp/ardix-text-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  close(descriptor);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(pdf->data().data()),
             static_cast<std::streamsize>(pdf->data().size()));
  const std::string text =
      collapseSpaces(toolOutput(std::string("mutool draw -q -F txt -o - ") + path));
  std::remove(path);
  // The glyphs go out from left to right, each letter before the marks
  // drawn on it: the word read back from its last letter to its first.
  EXPECT_EQ(text, "\xD9\x8A\xD8\xA8\xD9\x8A\xD8\xA8\xD9\x91\xD9\x8E\xD8\xAD\xD9\x8E");
}

// One sampled colour, 0 to 255 in each channel, or -1 in all three for a point outside the image.
// Signed fields make room for that value.
struct Pixel {
  int red, green, blue;
};

// Samples the pixel that contains a point, with one canvas unit to a pixel as the tests create
// their images. Alpha is dropped. A point outside gives -1 in each channel, for which isWhite is
// false and isDark true, so probes need to stay inside the image.
Pixel pixelAt(const BitmapImage &image, double x, double y) {
  // Rounding down matters for negative points: -0.5 becomes -1 and is rejected, where a plain cast
  // would give 0 and sample the edge column.
  const int column = static_cast<int>(std::floor(x));
  const int row = static_cast<int>(std::floor(y));
  if (column < 0 || row < 0 || column >= image.width || row >= image.height) return {-1, -1, -1};
  const uint8_t *pixel = image.row(row) + column * 4;
  return {pixel[0], pixel[1], pixel[2]};
}

// The limits of isDark and isWhite leave a wide gap, so a half-covered pixel at the edge of a
// shape, such as a grey of 170, counts as neither. A saturated colour is neither as well: pure
// green fails both.
bool isDark(Pixel pixel) { return pixel.red < 100 && pixel.green < 100 && pixel.blue < 100; }
bool isWhite(Pixel pixel) { return pixel.red > 240 && pixel.green > 240 && pixel.blue > 240; }

// Vertical text: the ideographs stand upright and advance down the column by
// an em, the Latin word lies on its side; drawn a quarter turn clockwise,
// the column's ink runs down the page in a strip as wide as an em.
TEST(TextDrawing, VerticalTextStandsUprightDownTheColumn) {
  std::shared_ptr<const Font> base = dejaVu(20);
  ASSERT_TRUE(base);
  // The search may come back without a usable face, so both the pointer and the glyph are checked
  // before the test depends on them.
  const std::shared_ptr<const Font> ideographs = FontForCharacter(base, U'\u65E5');
  if (!ideographs || !ideographs->glyphForCharacter(U'\u65E5'))
    GTEST_SKIP() << "no installed font has CJK ideographs";
  // "日本語 ab"
  const AttributedString string = AttributedString::FromUTF8(
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ab", {{std::string(NSFontAttributeName), base}});
  // The last argument asks for vertical shaping. The same string is shaped without it further
  // down, where the first glyph must not be upright.
  const ShapedParagraph shaped =
      ShapeParagraph(string, {0, string.length()}, WritingDirection::natural, true);
  // Three ideographs, a space and two Latin letters make six glyphs; the loop below reads the
  // first three.
  ASSERT_GE(shaped.glyphs.size(), 6u);
  for (size_t index = 0; index < 3; ++index) {
    EXPECT_TRUE(shaped.glyphs[index].upright) << index;
    // The font size is 20, so an em is 20; the allowance covers a fallback face whose vertical
    // advance is not exactly one em.
    EXPECT_NEAR(shaped.glyphs[index].advance, 20, 6) << index;
  }
  EXPECT_FALSE(shaped.glyphs.back().upright);
  EXPECT_FALSE(
      ShapeParagraph(string, {0, string.length()}, WritingDirection::natural).glyphs[0].upright);

  // The container is wide and low because lines are still laid out horizontally: its width of 300
  // becomes the length of the column once the canvas is turned.
  auto manager = layOut(string, 300, 60);
  manager->setVerticalText(true);
  auto canvas = ImageCanvas::Create(100, 300, CanvasColor{1, 1, 1, 1});
  ASSERT_TRUE(canvas);
  // The lines turned a quarter turn clockwise, the first at x = 80.
  canvas->saveState();
  // With y pointing down, the turn and the shift take a layout point (x, y) to (80 - y, x). A
  // point 20 below the top of the container lands at x = 60, and moving along the line moves down
  // the image.
  canvas->translate(80, 0);
  canvas->rotate(std::numbers::pi / 2);
  manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {0, 0}, *canvas);
  canvas->restoreState();
  BitmapImage image = canvas->image();
  // The bounds start inverted so that the first dark pixel sets all four. If nothing is drawn, the
  // height comes out as 0 - 300 and the last check fails.
  double inkLeft = 100, inkRight = 0, inkTop = 300, inkBottom = 0;
  for (int row = 0; row < 300; ++row) {
    for (int column = 0; column < 100; ++column) {
      if (!isDark(pixelAt(image, column, row))) continue;
      inkLeft = std::min<double>(inkLeft, column);
      inkRight = std::max<double>(inkRight, column);
      inkTop = std::min<double>(inkTop, row);
      inkBottom = std::max<double>(inkBottom, row);
    }
  }
  // One column left of x = 80, about an em wide, down three ems and more.
  EXPECT_GT(inkLeft, 40);
  EXPECT_LT(inkRight, 82);
  // Less than two ems of 20, so the ink must fit one column and cannot be a line lying across the
  // image.
  EXPECT_LT(inkRight - inkLeft, 34);
  // Three ideographs of about 20 each account for 60; the Latin letters after them carry the ink
  // further down.
  EXPECT_GT(inkBottom - inkTop, 60);
}

// Each decoration is drawn once absent and once present. The plain drawing proves that the probed
// gap is blank by itself, so dark pixels in the other one come from the decoration.
TEST(TextDrawing, UnderlineAndStrikeThroughSitAtTheFontsPositions) {
  std::shared_ptr<const Font> font = dejaVu(40);
  ASSERT_TRUE(font);
  struct Case {
    std::string_view key;
    double centre;  // above the baseline
    double thickness;
  };
  const Case cases[] = {
      {NSUnderlineStyleAttributeName, font->underlinePosition(), font->underlineThickness()},
      {NSStrikethroughStyleAttributeName, font->strikethroughPosition(),
       font->strikethroughThickness()},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::string(test.key));
    for (bool decorated : {false, true}) {
      TextAttributes attributes{{std::string(NSFontAttributeName), font}};
      // The variant keeps integers and doubles as separate kinds, and the style is stored here as
      // the integer kind.
      if (decorated) attributes[std::string(test.key)] = int64_t{kUnderlineStyleSingle};
      auto manager = layOut(AttributedString(u"HHHH", attributes), 300, 100);
      auto canvas = ImageCanvas::Create(300, 100, CanvasColor{1, 1, 1, 1});
      ASSERT_TRUE(canvas);
      manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {0, 0}, *canvas);
      BitmapImage image = canvas->image();
      // Between the first two H: only the decoration draws there.
      const double gap = manager->positionOfGlyphAtIndex(1).x;
      // The font measures the line upwards from the baseline while the image's y grows downwards,
      // hence the subtraction. A negative position, as for an underline, therefore lands below the
      // baseline.
      const double line = manager->positionOfGlyphAtIndex(1).y - test.centre;
      EXPECT_EQ(isDark(pixelAt(image, gap, line)), decorated);
      // Probes 2 points beyond either edge of the line: with thickness 4 centred at y = 50 they
      // fall on 54 and 46. A line that is too thick or out of place would colour one of them.
      EXPECT_TRUE(isWhite(pixelAt(image, gap, line + test.thickness / 2 + 2)));
      EXPECT_TRUE(isWhite(pixelAt(image, gap, line - test.thickness / 2 - 2)));
    }
  }
}

// The sign of the stroke width selects fill, stroke or both. Fill is red and stroke is blue, so
// one pixel in the middle of the stem and one on its left edge tell which was painted.
TEST(TextDrawing, NegativeStrokeWidthFillsAndStrokes) {
  std::shared_ptr<const Font> font = dejaVu(100);
  ASSERT_TRUE(font);
  std::optional<uint32_t> glyph = font->glyphForCharacter('I');
  ASSERT_TRUE(glyph);
  // The outline is measured to find where the stem stands relative to the pen, since the glyph
  // begins some way to the right of its position.
  CanvasPath outline = font->glyphPath(*glyph);
  ASSERT_FALSE(outline.isEmpty());
  double left = 1e9, right = -1e9;
  for (const CanvasPath::Element &element : outline.elements()) {
    // A close element adds no point of its own, so it is passed over. The first point of each
    // other element is enough for a letter made of straight lines.
    if (element.kind == CanvasPath::Kind::close) continue;
    left = std::min(left, element.points[0].x);
    right = std::max(right, element.points[0].x);
  }
  struct Case {
    double width;
    bool filled;
    bool stroked;
  };
  for (const Case &test : {Case{-3, true, true}, Case{0, true, false}, Case{3, false, true}}) {
    SCOPED_TRACE(test.width);
    TextAttributes attributes{
        {std::string(NSFontAttributeName), font},
        {std::string(NSForegroundColorAttributeName), CanvasColor{1, 0, 0, 1}},
        {std::string(NSStrokeColorAttributeName), CanvasColor{0, 0, 1, 1}},
        {std::string(NSStrokeWidthAttributeName), test.width}};
    auto manager = layOut(AttributedString(u"I", attributes), 200, 150);
    auto canvas = ImageCanvas::Create(200, 150, CanvasColor{1, 1, 1, 1});
    ASSERT_TRUE(canvas);
    manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {0, 0}, *canvas);
    BitmapImage image = canvas->image();
    const CanvasPoint pen = manager->positionOfGlyphAtIndex(0);
    // Half the height of a capital above the baseline, well away from the ends of the stem.
    const double middleY = pen.y - font->capHeight() / 2;
    const Pixel centre = pixelAt(image, pen.x + (left + right) / 2, middleY);
    const Pixel edge = pixelAt(image, pen.x + left, middleY);
    // An unfilled centre stays white, with blue at 255, and so fails the blue limit although its
    // red is high.
    EXPECT_EQ(centre.red > 200 && centre.blue < 60, test.filled);
    // Without a stroke this pixel holds red fill, white paper or a blend of both. Red stays high
    // in each of these, so the condition is true only under a blue line.
    EXPECT_EQ(edge.blue > 150 && edge.red < 100, test.stroked);
  }
}

// Characters 0 and 1 are plain letters, 2 and 3 spaces with a green background, and 4 and 5
// letters with a blue shadow. Each probe lies where only one of these can put colour.
TEST(TextDrawing, BackgroundsAndShadows) {
  std::shared_ptr<const Font> font = dejaVu(40);
  ASSERT_TRUE(font);
  TextShadow shadow;
  shadow.shadow.offset = {0, 20};
  shadow.shadow.color = CanvasColor{0, 0, 1, 1};
  TextAttributes attributes{{std::string(NSFontAttributeName), font},
                            {std::string(NSForegroundColorAttributeName), CanvasColor{0, 0, 0, 1}}};
  AttributedString text(u"HH  HH", attributes);
  text.addAttribute(NSBackgroundColorAttributeName, CanvasColor{0, 1, 0, 1}, {2, 2});
  text.addAttribute(NSShadowAttributeName, shadow, {4, 2});
  auto manager = layOut(text, 400, 150);
  auto canvas = ImageCanvas::Create(400, 150, CanvasColor{1, 1, 1, 1});
  ASSERT_TRUE(canvas);
  manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {0, 0}, *canvas);
  BitmapImage image = canvas->image();
  const LineFragment &line = manager->lineFragments()[0];
  // The spaces' background fills the line's height.
  const double spaces = manager->positionOfGlyphAtIndex(2).x + 2;
  // One point inside the top, the baseline, and one point inside the bottom: a background fitted
  // to the glyphs and not to the line would miss an outer probe.
  for (double y : {line.rect.y + 1, line.baseline, line.rect.y + line.rect.height - 1}) {
    const Pixel pixel = pixelAt(image, spaces, y);
    EXPECT_TRUE(pixel.green > 200 && pixel.red < 50) << y;
  }
  // Character 1 lies before the background's range, so the space just under its baseline must
  // remain white.
  EXPECT_TRUE(isWhite(pixelAt(image, manager->positionOfGlyphAtIndex(1).x, line.baseline + 2)));
  // The last H casts a blue shadow 20 points lower; the first casts none.
  auto stem = [&](size_t glyph) {
    // A small step right of the glyph's position, 0.15 of the height of a capital, falls within
    // the left stem of the H.
    return manager->positionOfGlyphAtIndex(glyph).x + font->capHeight() * 0.15;
  };
  // The letter itself ends at the baseline and its shadow reaches 20 points lower, so at 10 points
  // below only the shadow can be seen.
  const double belowBaseline = line.baseline + 10;
  const Pixel shadowed = pixelAt(image, stem(5), belowBaseline);
  EXPECT_TRUE(shadowed.blue > 200 && shadowed.red < 50);
  EXPECT_TRUE(isWhite(pixelAt(image, stem(0), belowBaseline)));
}

TEST(TextDrawing, ARunPerCharacterDrawsEachWithItsOwnAttributes) {
  // Every character its own run (each kern differs, as text read from a
  // page often has), the colours alternating and two of them underlined;
  // the drawn range starts and ends inside the text.
  std::shared_ptr<const Font> font = dejaVu(40);
  ASSERT_TRUE(font);
  const CanvasColor red{1, 0, 0, 1};
  const CanvasColor blue{0, 0, 1, 1};
  AttributedString text(u"HHHHHH", {{std::string(NSFontAttributeName), font}});
  // The kerns run from 0.5 to 1.125 in steps of 0.125. No two are equal, so neighbouring
  // characters cannot share a run even where their other attributes agree.
  for (size_t index = 0; index < 6; ++index) {
    text.addAttribute(NSKernAttributeName, 0.5 + static_cast<double>(index) / 8, {index, 1});
    text.addAttribute(NSForegroundColorAttributeName, index % 2 == 0 ? red : blue, {index, 1});
  }
  text.addAttribute(NSUnderlineStyleAttributeName, int64_t{kUnderlineStyleSingle}, {2, 2});
  auto manager = layOut(text, 400, 100);
  // With one glyph for each character, glyph and character indexes coincide, and the loop below
  // can judge colour and underline by glyph number.
  ASSERT_EQ(manager->numberOfGlyphs(), 6u);
  auto canvas = ImageCanvas::Create(400, 100, CanvasColor{1, 1, 1, 1});
  ASSERT_TRUE(canvas);
  // A start and a length: glyphs 1 to 4 are drawn, leaving the first and the last out.
  manager->drawGlyphsForGlyphRange({1, 4}, {0, 0}, *canvas);
  BitmapImage image = canvas->image();
  const double baseline = manager->positionOfGlyphAtIndex(0).y;
  const double underline = baseline - font->underlinePosition();
  for (size_t glyph = 0; glyph < 6; ++glyph) {
    SCOPED_TRACE(glyph);
    const double left = manager->positionOfGlyphAtIndex(glyph).x;
    // The most inked pixel across the glyph, halfway up its stems.
    Pixel stem{255, 255, 255};
    for (double x = left; x < left + manager->glyph(glyph)->advance; x += 1) {
      const Pixel pixel = pixelAt(image, x, baseline - 10);
      // The lowest sum of the channels marks the most ink. The search starts from white, so a
      // glyph that was not drawn leaves it white.
      if (pixel.red + pixel.green + pixel.blue < stem.red + stem.green + stem.blue) stem = pixel;
    }
    const bool drawn = glyph >= 1 && glyph <= 4;
    if (!drawn) {
      EXPECT_TRUE(isWhite(stem));
    } else if (glyph % 2 == 0) {
      EXPECT_TRUE(stem.red > 200 && stem.blue < 60);
    } else {
      EXPECT_TRUE(stem.blue > 200 && stem.red < 60);
    }
    const double middle = left + manager->glyph(glyph)->advance / 2;
    // Glyphs 1 and 4 are drawn without an underline and 2 and 3 with one, so this also shows that
    // the line stops at the ends of its own range.
    EXPECT_EQ(!isWhite(pixelAt(image, middle, underline)), glyph == 2 || glyph == 3);
  }
}

// Runs apart that share one dictionary (pieces of text appended again, as
// the runs of a table's cells take theirs) each draw in it, and the runs
// between them in their own.
TEST(TextDrawing, RunsApartSharingADictionaryDrawInIt) {
  std::shared_ptr<const Font> font = dejaVu(40);
  ASSERT_TRUE(font);
  const AttributedString red(
      u"H", {{std::string(NSFontAttributeName), font},
             {std::string(NSForegroundColorAttributeName), CanvasColor{1, 0, 0, 1}},
             {std::string(NSBackgroundColorAttributeName), CanvasColor{0, 1, 0, 1}}});
  const AttributedString blue(
      u"H", {{std::string(NSFontAttributeName), font},
             {std::string(NSForegroundColorAttributeName), CanvasColor{0, 0, 1, 1}}});
  AttributedString text;
  // The pieces go red, blue, red, blue, red, so even glyphs are red on green and odd ones blue
  // with no background.
  for (int piece = 0; piece < 5; ++piece) text.append(piece % 2 == 0 ? red : blue);
  // The addresses are compared, not the contents: the test means something only if runs 0 and 2
  // really refer to one dictionary.
  ASSERT_EQ(&text.attributes(0), &text.attributes(2));
  auto manager = layOut(text, 400, 100);
  ASSERT_EQ(manager->numberOfGlyphs(), 5u);
  auto canvas = ImageCanvas::Create(400, 100, CanvasColor{1, 1, 1, 1});
  ASSERT_TRUE(canvas);
  manager->drawGlyphsForGlyphRange({0, 5}, {0, 0}, *canvas);
  BitmapImage image = canvas->image();
  const LineFragment &line = manager->lineFragments()[0];
  for (size_t glyph = 0; glyph < 5; ++glyph) {
    SCOPED_TRACE(glyph);
    const double left = manager->positionOfGlyphAtIndex(glyph).x;
    const Pixel stem = pixelAt(image, left + font->capHeight() * 0.15, line.baseline - 10);
    // Halfway across the glyph and one point under the top of the line there is no letter, only
    // the background if there is one.
    const Pixel above = pixelAt(image, left + manager->glyph(glyph)->advance / 2, line.rect.y + 1);
    if (glyph % 2 == 0) {
      EXPECT_TRUE(stem.red > 200 && stem.blue < 60 && stem.green < 60);
      EXPECT_TRUE(above.green > 200 && above.red < 50);
    } else {
      EXPECT_TRUE(stem.blue > 200 && stem.red < 60);
      EXPECT_TRUE(isWhite(above));
    }
  }
}

// Runs of alternating faces, sizes, colours and strokes drawn in one call
// look as they do drawn one call each, with and without a shadow in force
// (whose layers must then stay one per run: each run's shadow falls on the
// run before it).
TEST(TextDrawing, RunsDrawnInOneCallMatchRunsDrawnApart) {
  std::shared_ptr<const Font> sans = dejaVu(28);
  std::shared_ptr<const Font> serif(Font::WithFamily("DejaVu Serif", false, false, 18));
  std::shared_ptr<const Font> bold(Font::WithFamily("DejaVu Sans", true, false, 28));
  std::shared_ptr<const Font> small = dejaVu(12);
  ASSERT_TRUE(sans && serif && bold && small);
  struct Style {
    std::shared_ptr<const Font> font;
    CanvasColor fill;
    double strokeWidth;
  };
  // Nine words take these four styles in turn, so neighbouring words differ in face or size as
  // well as colour. The third style is stroked only, the fourth filled and stroked, and the first
  // two just filled.
  const Style styles[] = {{sans, {1, 0, 0, 1}, 0},
                          {serif, {0, 0, 1, 1}, 0},
                          {bold, {0, 0.6, 0, 1}, 4},
                          {small, {0, 0, 0, 1}, -3}};
  const std::u16string words[] = {u"Wide ",  u"narrow ",   u"Bold ", u"small ", u"Again ",
                                  u"serif ", u"Outlined ", u"tiny ", u"last"};
  AttributedString text;
  std::vector<size_t> wordStarts;
  for (size_t word = 0; word < std::size(words); ++word) {
    const Style &style = styles[word % std::size(styles)];
    // Taken before the word is appended, so it is the index of the word's first character.
    wordStarts.push_back(text.length());
    text.replaceCharacters(
        {text.length(), 0},
        AttributedString(words[word],
                         {{std::string(NSFontAttributeName), style.font},
                          {std::string(NSForegroundColorAttributeName), style.fill},
                          {std::string(NSStrokeWidthAttributeName), style.strokeWidth}}));
  }
  auto manager = layOut(text, 300, 200);
  const size_t glyphs = manager->numberOfGlyphs();
  // Gives a word number counted from 1, by finding the first word start beyond the glyph's
  // character. The starts begin 0, 5, 12, so character 6 gives 2, the second word. The number
  // serves only to tell whether two glyphs belong together.
  auto wordOf = [&](size_t glyph) {
    const size_t character = manager->glyph(glyph)->character;
    return std::upper_bound(wordStarts.begin(), wordStarts.end(), character) - wordStarts.begin();
  };
  for (bool shadowed : {false, true}) {
    SCOPED_TRACE(shadowed ? "with a shadow" : "without a shadow");
    auto together = ImageCanvas::Create(300, 200, CanvasColor{1, 1, 1, 1});
    auto apart = ImageCanvas::Create(300, 200, CanvasColor{1, 1, 1, 1});
    ASSERT_TRUE(together && apart);
    if (shadowed) {
      CanvasShadow shadow;
      // The shadow is thrown 14 points to the left, far enough to fall on the word before, so the
      // order in which runs and shadows are painted shows in the pixels.
      shadow.offset = {-14, 2};
      shadow.color = {1, 0.5, 0, 1};
      // Set on the canvas and not in the text's attributes, so it stays in force through all the
      // drawing calls that follow.
      together->setShadow(shadow);
      apart->setShadow(shadow);
    }
    manager->drawGlyphsForGlyphRange({0, glyphs}, {0, 0}, *together);
    // Draws the same glyphs on the second canvas, one call for each stretch belonging to one word.
    // The calls follow each other without gap or overlap, so together they cover the full range.
    for (size_t start = 0; start < glyphs;) {
      size_t end = start + 1;
      while (end < glyphs && wordOf(end) == wordOf(start)) ++end;
      manager->drawGlyphsForGlyphRange({start, end - start}, {0, 0}, *apart);
      start = end;
    }
    const BitmapImage drawn = together->image();
    const BitmapImage expected = apart->image();
    // The comparison below walks both buffers with one index and needs them equally long.
    ASSERT_EQ(drawn.pixels.size(), expected.pixels.size());
    size_t differing = 0;
    for (size_t at = 0; at < drawn.pixels.size(); ++at)
      differing += drawn.pixels[at] != expected.pixels[at] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // Two blank images would match as well, so the drawing must also have left a fair amount of
    // ink.
    size_t inked = 0;
    for (int row = 0; row < drawn.height; ++row)
      for (int column = 0; column < drawn.width; ++column)
        inked += isWhite(pixelAt(drawn, column, row)) ? 0 : 1;
    EXPECT_GT(inked, 2000u) << "the words are drawn";
  }
}

// Text outside the Basic Multilingual Plane, and letters of two and three
// UTF-8 bytes, go into the file whole.
TEST(TextDrawing, PDFKeepsTextOfEveryPlane) {
  if (!havePopplerTools()) GTEST_SKIP() << "poppler-utils are not installed";
  std::shared_ptr<const Font> font = dejaVu(14);
  ASSERT_TRUE(font);
  // Two, three and four byte UTF-8 sequences; the last two letters lie beyond U+FFFF and take a
  // surrogate pair each in UTF-16. The literal is split before the 5 because a hex escape takes in
  // every hex digit that follows, and \xAC5 would be read as a single value.
  const std::string text =
      "caf\xC3\xA9 \xE2\x82\xAC"
      "5 \xF0\x9D\x90\x80\xF0\x9D\x90\x81 end";
  auto manager = layOut(
      AttributedString::FromUTF8(text, {{std::string(NSFontAttributeName), font}}), 300, 100);
  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(400, 200));
  manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {36, 48}, *pdf);
  ASSERT_TRUE(pdf->finish());
  char path[] = "/tmp/ardix-text-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  close(descriptor);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(pdf->data().data()),
             static_cast<std::streamsize>(pdf->data().size()));
  const std::string extracted =
      collapseSpaces(toolOutput(std::string("pdftotext -raw -enc UTF-8 ") + path + " -"));
  std::remove(path);
  // The source has single spaces and none at its ends, so it can be compared as it stands with the
  // collapsed text.
  EXPECT_EQ(extracted, text);
}
}  // namespace
}  // namespace ardix::platform
