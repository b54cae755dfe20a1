// Calculator functions, text-matrix decomposition, picture-font helpers and
// the colour-space table of vector pictures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/readers/quark/vector/VKQuarkMatrixParts.h"
#include "engine/readers/quark/vector/VKQuarkPSCalculator.h"
#include "engine/readers/quark/vector/VKQuarkPictBytesTestSupport.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"

namespace vkReader {
namespace {

using testing::colourSpaceEntry;
using testing::PictBytes;

// One row of the table below: the program text, the values handed to it as inputs, the depth the
// evaluation must return and the colour it must produce.
struct CalculatorCase {
  const char *program;
  std::vector<double> inputs;
  int depth;
  VKQuarkPictColor colour;
};

TEST(VKQuarkPSCalculatorTest, EvaluatesProgramsIntoColours) {
  // A result of one value gives model 0 and is stored inverted, so an input of 0.25 with an empty
  // program expects 0.75. Three values give model 1 with the fourth component at 1. The division
  // row expects 1, which is the inverse of a quotient of 0. In the "dup ... mul exch pop" row the
  // stack goes 0.2 0.2, then 0.2 0.1, then 0.1, and ends as 0.9.
  const CalculatorCase cases[] = {
      {"{ 0.5 }", {}, 1, {0, {0.5, 0, 0, 0}}},
      {"{ }", {0.25}, 1, {0, {0.75, 0, 0, 0}}},
      {"{ 1 0 }", {}, 2, {2, {0, 0, 0, 1}}},
      {"{ 0.1 0.2 0.3 }", {}, 3, {1, {0.1, 0.2, 0.3, 1}}},
      // Inputs outside 0 ... 1 are taken as 1.
      {"{ }", {-0.2}, 1, {0, {0, 0, 0, 0}}},
      {"{ }", {1.5}, 1, {0, {0, 0, 0, 0}}},
      {"{ 0.3 0.5 gt { 1 } { 0 } ifelse }", {}, 1, {0, {1, 0, 0, 0}}},
      {"{ 0.5 0.3 gt { 0.25 } if }", {}, 1, {0, {0.75, 0, 0, 0}}},
      {"{ 1 0 div }", {}, 1, {0, {1, 0, 0, 0}}},
      {"{ 5 2 roll }", {}, 5, {2, {1, 1, 1, 1}}},
      // An unknown word stops with the stack as it is.
      {"{ 1 2 exp }", {}, 2, {2, {0, 0, 0, 1}}},
      {"{ 0.2 dup 0.5 mul exch pop }", {}, 1, {0, {0.9, 0, 0, 0}}},
      // Underflow, negative counts and bad indexes stop as well.
      {"{ 0.4 pop pop 0.1 }", {}, 0, {2, {0, 0, 0, 0}}},
      {"{ 0.4 -1 copy }", {}, 1, {0, {0.6, 0, 0, 0}}},
      {"{ 0.4 0.6 5 index }", {}, 3, {1, {0.4, 0.6, 1, 1}}},
      {"{ 0.4 -2 1 roll 0.9 }", {}, 1, {0, {0.6, 0, 0, 0}}},
  };
  for (const CalculatorCase &c : cases) {
    // Names the program in a failure message, since the rows share the same checks.
    SCOPED_TRACE(c.program);
    const VKQuarkPSProgram program = VKQuarkParsePSProgram(c.program);
    VKQuarkPictColor colour;
    // The return value is the depth at which evaluation ended, also when it stopped early. In the
    // "-2 1 roll" row both operands are consumed and 0.9 is not pushed, so one value is left.
    EXPECT_EQ(
        VKQuarkEvalPSFunction(program, static_cast<int>(c.inputs.size()), c.inputs.data(), &colour),
        c.depth);
    EXPECT_EQ(colour.model, c.colour.model);
    // The four components are compared with a tolerance because values such as 1 - 0.4 are not
    // exact in binary.
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(colour.components[k], c.colour.components[k], 1e-9) << k;
  }
}

// Runs single tokens on a bare stack, without the parser or the conversion to a colour, so the raw
// stack order can be checked.
TEST(VKQuarkPSCalculatorTest, RollsAndFillsTheStack) {
  // A positive roll moves the top entry down: 1 2 3 rolled by 1 gives 3 1 2, and rolled by 4 gives
  // the same because 4 is 1 more than the count of 3. In "7 3 0 roll" the two missing entries are
  // filled with 1 below the 7. The index operator counts from 0 at the top, so 1 picks the 5 out
  // of 4 5 6.
  struct {
    const char *tokens;
    std::vector<double> stack;
  } cases[] = {
      {"1 2 3 3 1 roll", {3, 1, 2}}, {"1 2 3 3 -1 roll", {2, 3, 1}},
      {"1 2 3 3 4 roll", {3, 1, 2}}, {"7 3 0 roll", {1, 1, 7}},
      {"1 2 2 copy", {1, 2, 1, 2}},  {"4 5 6 1 index", {4, 5, 6, 5}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tokens);
    VKQuarkPSStack stack;
    size_t position = 0;
    std::string token;
    const std::string text = c.tokens;
    // The tokenizer moves the position forward itself, and the loop relies on it reaching the end
    // of the text after the last token.
    while (position < text.size()) {
      VKQuarkPSNextToken(text, &position, &token);
      // A result of 1 means that evaluation may go on; 0 would mean stop.
      ASSERT_EQ(VKQuarkPSExecToken(&stack, token), 1) << token;
    }
    // The depth is asserted first so that the loop below compares just the entries that were
    // expected.
    ASSERT_EQ(stack.depth, static_cast<int32_t>(c.stack.size()));
    for (size_t i = 0; i < c.stack.size(); ++i) EXPECT_EQ(stack.entries[i], c.stack[i]) << i;
  }
}

// The stack holds 32 entries. Of the 40 numbers pushed here 32 are kept, and the evaluation still
// returns normally with that depth.
TEST(VKQuarkPSCalculatorTest, StopsAtAFullStack) {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += " 0.5";
  text += " }";
  VKQuarkPictColor colour;
  EXPECT_EQ(VKQuarkEvalPSFunction(VKQuarkParsePSProgram(text), 0, nullptr, &colour), 32);
  // The number that fills the stack ends the evaluation: the pop after it
  // is not run.
  std::string filled = "{";
  for (int i = 0; i < 32; ++i) filled += " 0.5";
  filled += " pop }";
  EXPECT_EQ(VKQuarkEvalPSFunction(VKQuarkParsePSProgram(filled), 0, nullptr, &colour), 32);
  // The same limit seen at token level: from depth 30 the first push reaches 31 and returns 1. The
  // second is still stored, in entry 31, but returns 0 because the stack is now full.
  VKQuarkPSStack stack;
  stack.depth = 30;
  EXPECT_EQ(VKQuarkPSExecToken(&stack, "1"), 1);
  EXPECT_EQ(VKQuarkPSExecToken(&stack, "2"), 0);
  EXPECT_EQ(stack.depth, 32);
  EXPECT_EQ(stack.entries[31], 2);
  // An empty program, without even its braces, leaves depth 0 and gives model 2 with the last
  // component at 1. The underflow row of the first test also ends at depth 0 but expects 0 there.
  EXPECT_EQ(VKQuarkEvalPSFunction({}, 0, nullptr, &colour), 0);
  EXPECT_EQ(colour.model, 2);
  EXPECT_EQ(colour.components[3], 1);
}

// A program from the file keeps at most kVKQuarkPSMaxTokens tokens, and an
// evaluation stops after kVKQuarkPSMaxSteps executed tokens however often
// its "if"s run their procedures again.
TEST(VKQuarkPSCalculatorTest, LongProgramsAreBounded) {
  // Ten thousand repeats of two tokens plus the brace make 20,001 tokens, more than the parser
  // keeps. The brace is left open, so the text's end would be the other way to finish.
  std::string text = "{";
  for (int i = 0; i < 10 * 1000; ++i) text += " 0.5 pop";
  EXPECT_EQ(VKQuarkParsePSProgram(text).size(), kVKQuarkPSMaxTokens);

  // One procedure of 40 tokens, then "1 1 eq" and its "if" repeated: each
  // "if" runs the procedure again.
  VKQuarkPSProgram program = {"{", "{"};
  for (int i = 0; i < 20; ++i) program.insert(program.end(), {"0.5", "pop"});
  program.push_back("}");
  // Two braces and 40 body tokens come before the closing brace, so it sits at index 42. A
  // procedure is given to "if" as two numbers, the indexes of its opening and closing braces, here
  // 1 and 42, pushed after the condition.
  const auto procedureClose = static_cast<double>(program.size() - 1);
  for (int i = 0; i < 10 * 1000; ++i) {
    // The procedure's place pushed by hand, then a true condition.
    program.insert(program.end(), {"1", "1", "eq", "1", std::to_string(procedureClose), "if"});
  }
  program.push_back("}");
  VKQuarkPictColor colour;
  // The returned depth is not checked. What matters is that the call comes back and still fills in
  // a colour, although running each "if" in full would take over 400,000 tokens.
  VKQuarkEvalPSFunction(program, 0, nullptr, &colour);
  EXPECT_EQ(colour.model, 2);
}

// Checks how text is cut into words: "#42" in a name becomes the character with that hex code, B,
// a line break ends a word, "<<" gives a single "<", and brackets and braces stand alone even
// without spaces.
TEST(VKQuarkPSCalculatorTest, SplitsTokens) {
  struct {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"/A#42c", {"/ABc"}},         {"1.0\r\n2", {"1.0", "2"}}, {"<<", {"<"}},
      {"{dup}", {"{", "dup", "}"}}, {"[1]", {"[", "1", "]"}},   {"a(b", {"a", "(", "b"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> tokens;
    size_t position = 0;
    std::string token;
    while (position < c.text.size()) {
      VKQuarkPSNextToken(c.text, &position, &token);
      tokens.push_back(token);
    }
    EXPECT_EQ(tokens, c.tokens);
  }
  // A program whose braces never close ends with its text; a program after
  // line breaks keeps its words.
  EXPECT_EQ(VKQuarkParsePSProgram("{ 1 { 2").size(), 4u);
  VKQuarkPictColor colour;
  EXPECT_EQ(VKQuarkEvalPSFunction(VKQuarkParsePSProgram("{\n0.25\n}"), 0, nullptr, &colour), 1);
  EXPECT_NEAR(colour.components[0], 0.75, 1e-9);
}

// Each matrix is split into scale, rotation and mirror flags. A quarter turn comes out as rotation
// 90 with both scales at 1, while a negative a with b and c at 0 is reported as flipX rather than
// as a turn of 180 degrees.
TEST(VKQuarkMatrixPartsTest, DecomposesTextMatrices) {
  struct {
    VKMatrix matrix;
    double scaleX, scaleY, rotation;
    int flipX, flipY;
  } cases[] = {
      {{1, 0, 0, 1, 0, 0}, 1, 1, 0, 0, 0},       {{0, 1, -1, 0, 0, 0}, 1, 1, 90, 0, 0},
      {{-1, 0, 0, 1, 0, 0}, 1, 1, 0, 1, 0},      {{1, 0, 0, -1, 0, 0}, 1, -1, 0, 0, 1},
      {{12, 0, 0, 12, 30, 40}, 12, 12, 0, 0, 0},
  };
  for (const auto &c : cases) {
    VKQuarkMatrixParts parts;
    // The last argument is the snapping tolerance, the same value the direct snapping checks below
    // use.
    VKQuarkTransformRect(VKRect{0, 0, 1, 1}, c.matrix, &parts, 6.25e-5);
    SCOPED_TRACE(c.matrix.a);
    EXPECT_DOUBLE_EQ(parts.scaleX, c.scaleX);
    // Only the size of scaleY is compared here; the mirrored direction is covered by the flipY
    // check.
    EXPECT_DOUBLE_EQ(std::fabs(parts.scaleY), std::fabs(c.scaleY));
    EXPECT_DOUBLE_EQ(parts.rotation, c.rotation);
    EXPECT_EQ(parts.flipX, c.flipX);
    EXPECT_EQ(parts.flipY, c.flipY);
    EXPECT_DOUBLE_EQ(parts.skew, 0);
  }
  VKQuarkMatrixParts moved;
  // The unit square is scaled and then moved: its right edge is 1 * 2 + 5 = 7 and its bottom edge
  // 1 * 3 + 7 = 10.
  VKQuarkTransformRect(VKRect{0, 0, 1, 1}, VKMatrix{2, 0, 0, 3, 5, 7}, &moved, 6.25e-5);
  EXPECT_DOUBLE_EQ(moved.offsetX, 5);
  EXPECT_DOUBLE_EQ(moved.offsetY, 7);
  EXPECT_DOUBLE_EQ(moved.bounds.right, 7);
  EXPECT_DOUBLE_EQ(moved.bounds.bottom, 10);

  // 1.99996 is 0.00004 away from 2, inside the tolerance of 0.0000625, and snaps. 1.9999 is 0.0001
  // away and must come back unchanged.
  EXPECT_EQ(VKQuarkSnapToInteger(1.99996, 6.25e-5), 2);
  EXPECT_EQ(VKQuarkSnapToInteger(1.9999, 6.25e-5), 1.9999);
  EXPECT_EQ(VKQuarkSnapToInteger(3.00001, 6.25e-5), 3);
  // Angles are also brought down by full turns: 359.99999 becomes -0.00001 and stays there instead
  // of snapping to 0, while 540 becomes 180.
  EXPECT_NEAR(VKQuarkSnapAngle(359.99999, 6.25e-5), -0.00001, 1e-9);
  EXPECT_EQ(VKQuarkSnapAngle(-90.00001, 6.25e-5), -90);
  EXPECT_EQ(VKQuarkSnapAngle(540, 6.25e-5), 180);
}

// A prefix is removed only if it is six capital letters and a plus sign, so one with a lower-case
// letter or just two letters stays in the name. Commas become spaces, and the second argument
// names one further character to replace, with 0 for none.
TEST(VKQuarkPictFontsTest, CleansFontNames) {
  EXPECT_EQ(VKQuarkCleanFontName("ABCDEF+Helvetica,Bold", 0), "Helvetica Bold");
  EXPECT_EQ(VKQuarkCleanFontName("ABCDEF+Times-Roman", 0), "Times-Roman");
  EXPECT_EQ(VKQuarkCleanFontName("ABCDEF+Times-Roman", '-'), "Times Roman");
  EXPECT_EQ(VKQuarkCleanFontName("ABCDEf+Times", 0), "ABCDEf+Times");
  EXPECT_EQ(VKQuarkCleanFontName("AB+C", 0), "AB+C");
}

// Runs the parser on a begin and end pointer into the string, so its end is given by the length
// and not by a terminator.
VKQuarkPictFont parseCMap(const std::string &text) {
  VKQuarkPictFont font;
  const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
  VKQuarkParseToUnicodeCMap(bytes, bytes + text.size(), &font);
  return font;
}

TEST(VKQuarkPictFontsTest, ParsesToUnicodeCMaps) {
  // The code width follows the digits of the codespace range: <00> gives one byte, <0000> two. The
  // third text lacks "/CIDInit" and leaves the width at 0.
  EXPECT_EQ(parseCMap("/CIDInit begincodespacerange <00> <FF> endcodespacerange 1").codeWidth, 1);
  EXPECT_EQ(parseCMap("/CIDInit begincodespacerange <0000> <FFFF> endcodespacerange").codeWidth, 2);
  EXPECT_EQ(parseCMap("/CMapName begincodespacerange <00> <FF> endcodespacerange").codeWidth, 0);

  const VKQuarkPictFont font = parseCMap(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /Ordering (UCS) def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "2 beginbfchar\n<0041> <0061>\n<0042> <00620063>\nendbfchar\n"
      "2 beginbfrange\n<0010> <0012> <0041>\n<0020> <0021> [<0041> <0042>]\nendbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end");
  EXPECT_EQ(font.hasToUnicode, 1);
  EXPECT_EQ(font.ordering, "UCS");
  EXPECT_EQ(font.codeWidth, 2);
  ASSERT_EQ(font.singleCodes.size(), 2u);
  EXPECT_EQ(font.singleCodes[0].code, 0x41);
  // A destination may hold several units: <00620063> is kept as 0x62 followed by 0x63.
  EXPECT_EQ(font.singleCodes[0].destination[0], 0x61);
  EXPECT_EQ(font.singleCodes[1].destination[0], 0x62);
  EXPECT_EQ(font.singleCodes[1].destination[1], 0x63);
  // Code 0x11 is the second of the range that starts at 0x10, so it maps to 0x41 + 1 = 0x42. Code
  // 0x21 takes the second element of the bracketed list. An unmapped code returns 0 and yields a
  // question mark.
  struct {
    uint16_t code;
    uint16_t unit;
    int found;
  } lookups[] = {{0x41, 0x61, 1}, {0x11, 0x42, 1}, {0x21, 0x42, 1}, {0x99, '?', 0}};
  for (const auto &l : lookups) {
    uint16_t units[4] = {};
    EXPECT_EQ(VKQuarkPictFontMapCode(&font, l.code, units), l.found) << l.code;
    EXPECT_EQ(units[0], l.unit) << l.code;
  }
}

// The bracketed list in this text is never closed and contains a nested parenthesised string, so
// even the full text ends in the middle of a structure.
TEST(VKQuarkPictFontsTest, ParsesCMapsCutAnywhere) {
  const std::string text =
      "/CIDInit begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0041> <0061> "
      "endbfchar 1 beginbfrange <0010> <0012> [<0041> <0042> (a(b)c) endbfrange endcmap";
  // Each prefix is tried, from the empty text to the whole one.
  for (size_t length = 0; length <= text.size(); ++length) {
    const std::string cut = text.substr(0, length);
    VKQuarkPictFont font = parseCMap(cut);
    // A word cut in half reads as a code; nothing is read outside the text.
    EXPECT_LE(font.singleCodes.size(), 2u);
  }
}

TEST(VKQuarkPictFontsTest, MapsTextWithoutGlyphsToMacRoman) {
  VKQuarkPictFont font;
  font.name = "Helvetica";
  // With byte order 0x4D4D the byte 0x80 is read as Mac Roman "Ä" and comes back as its Unicode
  // value 0xC4, while the em dash 0x2014 lies above one byte and becomes its Mac Roman byte 0xD1.
  std::vector<uint16_t> codes = {0x41, 0x80, 0x2014};
  EXPECT_EQ(VKQuarkMapPictText(&font, &codes, 0x4D4D), kVKQuarkOpMacRoman);
  EXPECT_EQ(codes, (std::vector<uint16_t>{0x41, 0xC4, 0xD1}));
  // In "II" files byte 0x80 is the euro sign of Windows-1252.
  codes = {0x80};
  VKQuarkMapPictText(&font, &codes, 0x4949);
  // 0xDB is the euro sign's byte in Mac Roman.
  EXPECT_EQ(codes, (std::vector<uint16_t>{0xDB}));
  codes.clear();
  // With no codes there is nothing to map, and the plain text kind is returned.
  EXPECT_EQ(VKQuarkMapPictText(&font, &codes, 0), kVKQuarkOpText);

  // Differences name the glyph of a code; ToUnicode maps a code to text.
  const std::string differences = std::string("[\x01]<Aacute><bullet>", 20);
  VKQuarkReadFontDifferences(reinterpret_cast<const uint8_t *>(differences.data()),
                             static_cast<int64_t>(differences.size()), &font);
  ASSERT_EQ(font.differences.size(), 2u);
  EXPECT_EQ(font.differences[1].code, 2);
  EXPECT_EQ(font.differences[1].unicode[0], 0x2022);
  codes = {1, 2};
  VKQuarkMapPictText(&font, &codes, 0);
  // The bullet, U+2022, is byte 0xA5 in Mac Roman.
  EXPECT_EQ(codes[1], 0xA5);

  // A mapped "é" stays "é" (shown as the text it spells); an unmapped code
  // is a byte of the font's encoding.
  VKQuarkPictFont mapped =
      parseCMap("/CIDInit 2 beginbfchar <0005> <00E9> <0007> <2014> endbfchar");
  codes = {5, 6, 7, 0x8E};
  EXPECT_EQ(VKQuarkMapPictText(&mapped, &codes, 0), kVKQuarkOpMacRoman);
  // Code 5 is mapped to 0xE9 and code 7 to the em dash, byte 0xD1. Code 6 has no mapping and stays
  // 6, and 0x8E is the Mac Roman byte of "é", hence the second 0xE9.
  EXPECT_EQ(codes, (std::vector<uint16_t>{0xE9, 6, 0xD1, 0xE9}));
}

// The picture points into the bytes of data and at the request, so both must outlive it.
VKQuarkVectorPicture pictureOf(const PictBytes &data, VKQuarkPreviewRequest *request) {
  VKQuarkVectorPicture picture;
  picture.request = request;
  picture.bytes = VKQuarkPictBytes(data.bytes.data(), data.size());
  return picture;
}

TEST(VKQuarkPictColorSpacesTest, ReadsDeviceLabAndSeparationEntries) {
  PictBytes spot;
  spot.code("CSPC").zeros(16).i32(8).zeros(4).code("ccs1").zeros(8);
  // The colourant name is stored as two-byte characters with the low byte first, preceded by its
  // length in bytes, 8 for four letters.
  spot.code("SPCS").zeros(4).i32(8).text(std::string("S\0p\0o\0t\0", 8)).zeros(20);
  PictBytes table;
  // Four entries are announced but three records are expected, because the empty entry is passed
  // over without making one.
  table.i32(4)
      .append(colourSpaceEntry(11, 7, 'B', PictBytes().code("gray").zeros(4)))
      .append(
          PictBytes().i32(12).u8(0).i32(8).zeros(15).i32(400).zeros(4).i32(0))  // empty: 36 bytes
      .append(colourSpaceEntry(13, 7, 'B', spot))
      .append(colourSpaceEntry(14, 7, 'B', PictBytes().code("TLPT").zeros(4)));
  VKQuarkPreviewRequest request;
  request.formatVersion = 3072;
  VKQuarkVectorPicture picture = pictureOf(table, &request);
  int64_t position = 0;
  VKQuarkReadPictColorSpaces(&picture, &position, table.size());
  ASSERT_EQ(picture.colourSpaces.size(), 3u);
  EXPECT_EQ(picture.colourSpaces[0].id, 11);
  EXPECT_EQ(picture.colourSpaces[0].kind, 'B');
  EXPECT_EQ(picture.colourSpaces[0].componentCount, 1);
  EXPECT_EQ(picture.colourSpaces[0].color.model, 0);
  EXPECT_TRUE(picture.colourSpaces[0].program.empty());
  const VKQuarkPictColorSpace &lab = picture.colourSpaces[1];
  EXPECT_EQ(lab.id, 13);
  EXPECT_EQ(lab.family, VKQuarkPictCode("lab "));
  EXPECT_EQ(lab.isLab, 1);
  EXPECT_EQ(lab.componentCount, 3);
  ASSERT_EQ(lab.colourantNames.size(), 1u);
  EXPECT_EQ(lab.colourantNames[0], u"Spot");
  // An entry of unknown family still makes a record.
  EXPECT_EQ(picture.colourSpaces[2].id, 14);
  // The position can end beyond the data, here by one byte, so a caller must not use it as an
  // index without a bounds check.
  EXPECT_EQ(position, table.size() + 1);
}

TEST(VKQuarkPictColorSpacesTest, ReadsSeparationsWithTintPrograms) {
  // For an input of 0.5 the stack goes 0.5 0.5, then 0.5 0, then 0 0.5, then 0 0.25, and the two
  // zeros complete four values. That gives model 2 with 0.25 in the second component.
  const std::string program = "{ dup 0 mul exch 0.5 mul 0 0 }";
  PictBytes content;
  content.code("CSPC").zeros(16).i32(4).zeros(12);
  content.code("SPCS").zeros(4).i32(4).text(std::string("R\0d\0", 4)).zeros(20);
  // A calculator record: two values (one input pair), no ranges, the program.
  content.i32(0).zeros(4).i32(2).zeros(4).f32(0.5f).i32(0);
  content.i32(static_cast<int32_t>(program.size())).text(program).zeros(4);
  PictBytes table;
  table.i32(1).append(colourSpaceEntry(21, 1, 'B', content));
  VKQuarkPreviewRequest request;
  VKQuarkVectorPicture picture = pictureOf(table, &request);
  int64_t position = 0;
  VKQuarkReadPictColorSpaces(&picture, &position, table.size());
  ASSERT_EQ(picture.colourSpaces.size(), 1u);
  const VKQuarkPictColorSpace &space = picture.colourSpaces[0];
  EXPECT_EQ(space.colourantNames.at(0), u"Rd");
  EXPECT_FALSE(space.program.empty());
  EXPECT_EQ(space.componentCount, 4);
  EXPECT_EQ(space.color.model, 2);
  EXPECT_NEAR(space.color.components[1], 0.25, 1e-9);
}

TEST(VKQuarkPictColorSpacesTest, ReadsFunctionRecords) {
  VKQuarkPictColorSpace record;
  VKQuarkPictColor first;
  VKQuarkPictColor second;
  PictBytes exponential;
  // The count is stored as -3: the sign is reported in negatedCount and componentCount becomes 3.
  // The two colours follow, first 0.25 0.5 0.75 and then 1 0 0.
  exponential.code("EIFT").zeros(12).i32(-3).f32(0.25f).f32(0.5f).f32(0.75f).zeros(4);
  exponential.f32(1).f32(0).f32(0).zeros(200);
  int64_t p = 0;
  VKQuarkReadColorFunctionPair(VKQuarkPictBytes(exponential.bytes.data(), exponential.size()), &p,
                               exponential.size(), &record, &first, &second);
  EXPECT_EQ(record.negatedCount, 1);
  EXPECT_EQ(record.componentCount, 3);
  EXPECT_EQ(first.model, 1);
  EXPECT_FLOAT_EQ(first.components[1], 0.5f);
  EXPECT_EQ(second.model, 1);
  EXPECT_FLOAT_EQ(second.components[0], 1);

  struct {
    int size;
    int model;
    int count;
  } sampled[] = {{12, 1, 3}, {16, 2, 4}};
  // Both sizes hold four samples, of three or four bytes each. The first sample gives the first
  // colour and the last gives the second: with 12 bytes the last one starts at byte 9, whose value
  // is 180, so 180 / 255 is expected.
  for (const auto &c : sampled) {
    PictBytes data;
    data.code("SMPL").zeros(4).i32(c.size);
    for (int i = 0; i < c.size; ++i) data.u8(static_cast<uint8_t>(i * 20));
    VKQuarkPictColorSpace sampledRecord;
    p = 0;
    VKQuarkReadColorFunctionPair(VKQuarkPictBytes(data.bytes.data(), data.size()), &p, data.size(),
                                 &sampledRecord, &first, &second);
    // Twelve bytes of tag, gap and size come before the samples, and the position must end right
    // after the last one.
    EXPECT_EQ(p, 12 + c.size);
    EXPECT_EQ(sampledRecord.componentCount, c.count);
    EXPECT_EQ(first.model, c.model);
    EXPECT_EQ(second.model, c.model);
    EXPECT_NEAR(second.components[0], (c.size - c.count) * 20 / 255.0, 1e-9);
  }
  // A sampled function larger than its data reads nothing.
  PictBytes shortData;
  shortData.code("SMPL").zeros(4).i32(400).zeros(8);
  p = 0;
  VKQuarkPictColorSpace shortRecord;
  VKQuarkReadColorFunctionPair(VKQuarkPictBytes(shortData.bytes.data(), shortData.size()), &p,
                               shortData.size(), &shortRecord, &first, &second);
  EXPECT_EQ(shortRecord.componentCount, -1);
}

// A single function has no inner boundary, so its two end colours become the stops at 0 and 1.
TEST(VKQuarkPictColorSpacesTest, StitchesOneFunctionIntoTwoStops) {
  PictBytes data;
  data.zeros(4).i32(0).i32(0).i32(0).i32(0).i32(1);
  data.zeros(16).i32(60).zeros(4);
  data.code("EIFT").zeros(12).i32(3).f32(1).f32(0).f32(0).zeros(4).f32(0).f32(0).f32(1).zeros(200);
  VKQuarkPictColorSpace record;
  int64_t p = 0;
  ASSERT_EQ(VKQuarkReadStitchingFunction(VKQuarkPictBytes(data.bytes.data(), data.size()), &p,
                                         &record, data.size()),
            1);
  ASSERT_EQ(record.stops.size(), 2u);
  EXPECT_EQ(record.stops[0].position, 0);
  EXPECT_EQ(record.stops[1].position, 1);
  EXPECT_EQ(record.stops[0].color.components[0], 1);
  EXPECT_EQ(record.stops[1].color.components[2], 1);
}

TEST(VKQuarkPictColorSpacesTest, SurvivesTruncatedAndDamagedTables) {
  std::string program = "{ 1 0 }";
  PictBytes content;
  content.code("DNCS").i32(2).i32(4).text(std::string("C\0y\0", 4)).i32(4000).zeros(40);
  PictBytes table;
  table.i32(3)
      .append(colourSpaceEntry(1, 1, 'N', PictBytes().zeros(8).code("gray")))
      .append(colourSpaceEntry(2, 1, 'B', content))
      .append(colourSpaceEntry(3, 1, 'B', PictBytes().code("cmyk").zeros(40).i32(-100).zeros(8)));
  VKQuarkPreviewRequest request;
  request.formatVersion = 3072;
  // Every cut length is tried with nine variants: the bytes as they are, and eight with one byte
  // inverted.
  for (size_t length = 0; length <= table.bytes.size(); ++length) {
    for (int flip = -1; flip < 8; ++flip) {
      // The copy has exactly the cut length, so no bytes of the full table lie behind its end to
      // hide a read that goes too far.
      std::vector<uint8_t> bytes(table.bytes.begin(), table.bytes.begin() + length);
      // The inverted byte depends on the length: flip 3 at length 20 hits byte 111 % 20 = 11. Flip
      // 0 hits byte 0, which belongs to the entry count.
      if (flip >= 0 && length > 0) bytes[(static_cast<size_t>(flip) * 37) % length] ^= 0xFF;
      VKQuarkVectorPicture picture;
      picture.request = &request;
      picture.bytes = VKQuarkPictBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
      int64_t position = 0;
      VKQuarkReadPictColorSpaces(&picture, &position, picture.bytes.size());
      // A damaged entry count must not create more records than the three entries the bytes can
      // hold.
      EXPECT_LE(picture.colourSpaces.size(), 3u);
    }
  }
}

}  // namespace
}  // namespace vkReader
