// The vector-picture interpreter: op records from opcode streams built here.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/readers/quark/vector/VKQuarkPictBytesTestSupport.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"

namespace vkReader {
namespace {

using testing::PictBytes;

// Feeds hand-built byte streams to the picture readers and checks the op records, resources, fonts
// and PDF bytes that come out. The interpreter tests go through interpret(), which fills this
// struct. The resource and font tests set up a picture themselves, the font ones from bytes laid
// out by fontTable(). In each case the picture holds only pointers to its request and its data, so
// both must outlive it. The damage tests cut the bytes at every length and flip single bytes, then
// bound how many records may result.
struct Interpreted {
  VKQuarkPreviewRequest request;
  std::vector<uint8_t> data;
  VKQuarkVectorPicture picture;
};

// Interprets the stream with the colour spaces given.
std::unique_ptr<Interpreted> interpret(const PictBytes &stream, int32_t version,
                                       std::vector<VKQuarkPictColorSpace> spaces = {}) {
  // On the heap because picture.request and picture.bytes point into this same object: returning
  // the unique_ptr moves only the pointer, while moving or copying the struct would leave them
  // aimed at the old one.
  auto result = std::make_unique<Interpreted>();
  result->request.formatVersion = version;
  result->data = stream.bytes;
  result->picture.request = &result->request;
  result->picture.bytes =
      VKQuarkPictBytes(result->data.data(), static_cast<int64_t>(result->data.size()));
  // Must be set before the ops are read, since colour operators look their space up by code during
  // interpretation.
  result->picture.colourSpaces = std::move(spaces);
  VKQuarkReadPictOps(&result->picture, 0, static_cast<int64_t>(result->data.size()));
  return result;
}

int32_t opcode(const char (&letters)[3]) { return VKQuarkOpcode(letters); }

TEST(VKQuarkVectorInterpreterTest, ReadsOperandLengthsFromVersion3072) {
  PictBytes old;
  // Below 3072 the operands follow the opcode directly, so the reader has to know that CM takes
  // six floats to land on NP.
  old.op("CM").f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).op("NP");
  auto before = interpret(old, 3071);
  ASSERT_EQ(before->picture.ops.size(), 2u);
  EXPECT_EQ(before->picture.ops[0].kind, kVKQuarkOpMatrix);
  EXPECT_EQ(before->picture.ops[0].values[5], 6);
  EXPECT_EQ(before->picture.ops[1].opcode, opcode("NP"));

  PictBytes lengths;
  // The stored length is 28, four bytes more than the six floats need. NP is found only if the
  // reader advances by the length rather than by what it consumed; stopping after 24 bytes would
  // leave it on the 'x'.
  lengths.op("CM").i32(28).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).u8('x').zeros(3);
  lengths.op("NP").i32(0);
  auto after = interpret(lengths, 3072);
  ASSERT_EQ(after->picture.ops.size(), 2u);
  EXPECT_EQ(after->picture.ops[0].values[0], 1);
  EXPECT_EQ(after->picture.ops[1].opcode, opcode("NP"));
}

TEST(VKQuarkVectorInterpreterTest, ClampsAndCountsScalarOperands) {
  PictBytes stream;
  // Each of these two opcodes has its own running count as its value: GR 1, GS 1, GS 2, GR 2.
  stream.op("GR").op("GS").op("GS").op("GR");
  // Out-of-range operands and the values expected for them: widths -3 and 900 become 0 and 800, FT
  // 150 becomes 0.2, ML 0.5 is raised to 1 and CA 1.5 is lowered to 1.
  stream.op("LW").f32(-3).op("LW").f32(900).op("FT").f32(150).op("ML").f32(0.5f).op("CA").f32(1.5f);
  // RI 3 is recorded as 4 and RI 4 as 0, while LC 7 falls back to 0. The ML after BM is its
  // two-letter operand and not a new opcode, so the stream gives 14 records; reading it as an
  // opcode would shift everything after it.
  stream.op("RI").i16(3).op("RI").i16(4).op("LC").i32(7).op("BM").op("ML").op("OP").text("T").zeros(
      13);
  auto result = interpret(stream, 2816);
  const std::vector<double> expected = {
      1, 1, 2, 2, 0, 800, 0.2, 1, 1, 4, 0, 0, static_cast<double>(opcode("ML")), 1};
  ASSERT_EQ(result->picture.ops.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(result->picture.ops[i].values[0], expected[i], 1e-6) << i;
}

TEST(VKQuarkVectorInterpreterTest, ReadsPointListsCurvesAndDashes) {
  PictBytes stream;
  // Three points are six numbers and fit in the record's eight values. The six points of the next
  // L2 are twelve numbers, so that record switches to kVKQuarkOpData and keeps them in its numbers
  // vector.
  stream.op("L2").i32(3).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
  stream.op("L2").i32(6);
  for (int i = 0; i < 12; ++i) stream.f32(static_cast<float>(i));
  // A count of zero leaves no record, and the count of 2 below gives two curve records of six
  // floats each. The second curve, ops[3], therefore starts at 6.
  stream.op("CT").i32(0);
  stream.op("CT").i32(2);
  for (int i = 0; i < 12; ++i) stream.f32(static_cast<float>(i));
  // The first float says how many dash values follow the second one. With 0 the record is still
  // made but its list stays empty; with 2 all four floats are kept, the count included.
  stream.op("DP").f32(0).f32(0);
  stream.op("DP").f32(2).f32(1).f32(3).f32(4);
  stream.op("L2").i32(1000).f32(7).f32(8);  // cut by the end of the stream
  auto result = interpret(stream, 2816);
  const auto &ops = result->picture.ops;
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(ops[0].kind, kVKQuarkOpPoints);
  EXPECT_EQ(ops[0].count, 3);
  EXPECT_EQ(ops[0].values[5], 6);
  EXPECT_EQ(ops[1].kind, kVKQuarkOpData);
  EXPECT_EQ(ops[1].numbers.size(), 12u);
  EXPECT_EQ(ops[2].kind, kVKQuarkOpCurve);
  EXPECT_EQ(ops[3].values[0], 6);
  EXPECT_EQ(ops[4].kind, kVKQuarkOpData);
  EXPECT_TRUE(ops[4].numbers.empty());
  EXPECT_EQ(ops[5].numbers, (std::vector<double>{2, 1, 3, 4}));
  EXPECT_EQ(ops[6].count, 1);
}

TEST(VKQuarkVectorInterpreterTest, ReadsTextRunsAndFonts) {
  PictBytes stream;
  // The length counts bytes: the pair 0x00 0x41 is a single code, 0x41. The next TX has its flag
  // byte set to 1, which puts four more bytes ahead of the length.
  stream.op("TX").i32(0).i32(0).u8(0).i16(2).u8(0).u8(0x41);
  stream.op("TX").i32(1).i32(0).u8(1).zeros(4).i16(2).u8(0).u8(0x41);
  // Here each byte becomes a code of its own, and the record is marked kVKQuarkOpMacRoman.
  stream.op("TX").i32(0).i32(0).u8(0).i16(3).text("Hi!");
  // One TF gives two records, FN with the font number in count and TS with the size. Two TF and
  // four TX therefore make eight records, and the TS records number their runs from 0.
  stream.op("TF").i32(2).i32(0x41400000).f32(12);
  stream.op("TF").i32(3).i32(0).f32(9);
  // Claims 40 bytes where three remain; the text is cut to those three instead of being dropped.
  stream.op("TX").i32(0).i32(0).u8(0).i16(40).text("cut");
  auto result = interpret(stream, 2816);
  const auto &ops = result->picture.ops;
  ASSERT_EQ(ops.size(), 8u);
  EXPECT_EQ(ops[0].codes, (std::vector<uint16_t>{0x41}));
  EXPECT_EQ(ops[1].codes, (std::vector<uint16_t>{0x41}));
  EXPECT_EQ(ops[2].codes, (std::vector<uint16_t>{'H', 'i', '!'}));
  EXPECT_EQ(ops[2].kind, kVKQuarkOpMacRoman);
  EXPECT_EQ(ops[3].opcode, opcode("FN"));
  EXPECT_EQ(ops[3].count, 2);
  EXPECT_EQ(ops[4].opcode, opcode("TS"));
  EXPECT_EQ(ops[4].values[0], 12);
  EXPECT_EQ(ops[4].runIndex, 0);
  EXPECT_EQ(ops[6].runIndex, 1);
  EXPECT_EQ(ops[7].codes.size(), 3u);
}

TEST(VKQuarkVectorInterpreterTest, SetsColoursThroughColourSpaces) {
  VKQuarkPictColorSpace spot;
  spot.id = VKQuarkPictCode("SPT1");
  spot.family = VKQuarkPictCode("CSPC");
  spot.componentCount = 4;
  spot.color = VKQuarkPictColor{2, {0, 1, 0, 0}};
  // Same id as spot but another colour, to show that a look-up by code takes the first match.
  VKQuarkPictColorSpace other = spot;
  other.color = VKQuarkPictColor{2, {1, 0, 0, 0}};
  VKQuarkPictColorSpace tint;
  tint.id = VKQuarkPictCode("TNT1");
  // Takes the tint as its one operand and leaves four components: 0.8 becomes 0.4, 0, 0, 0.
  tint.program = VKQuarkParsePSProgram("{ 0.5 mul 0 0 0 }");

  PictBytes stream;
  // Seven components are announced and count stays 7, but only the first five are stored:
  // values[4] is 0.5 and values[5] stays 0 although the stream holds 0.6.
  stream.op("SS").i16(7);
  for (int i = 0; i < 7; ++i) stream.f32(0.1f * static_cast<float>(i + 1));
  stream.op("CS").codeBigEndian("SPT1").op("SS").i16(1).f32(0.5f).op("Sc").i16(1).f32(0.5f);
  stream.op("Cs").codeBigEndian("TNT1").op("Sc").i16(1).f32(0.8f);
  stream.op("CS").codeBigEndian("none").op("SS").i16(1).f32(2);
  auto result = interpret(stream, 2816, {spot, other, tint});
  const auto &ops = result->picture.ops;
  ASSERT_EQ(ops.size(), 8u);
  EXPECT_EQ(ops[0].count, 7);
  EXPECT_NEAR(ops[0].values[4], 0.5, 1e-6);
  EXPECT_EQ(ops[0].values[5], 0);
  EXPECT_EQ(ops[1].values[0], VKQuarkPictCode("SPT1"));
  ASSERT_TRUE(ops[1].colourSpace);
  EXPECT_EQ(ops[1].colourSpace->color.components[1], 1);  // the first of the two
  // Both the SS and the Sc record hold the spot colour scaled by the tint: 0.5 times {0, 1, 0, 0},
  // so one operand turns into four components.
  for (int i : {2, 3}) {
    EXPECT_EQ(ops[i].count, 4);
    EXPECT_EQ(ops[i].values[0], 0);
    EXPECT_EQ(ops[i].values[1], 0.5);
    EXPECT_EQ(ops[i].values[2], 0);
  }
  EXPECT_NEAR(ops[5].values[0], 0.4, 1e-6);
  EXPECT_EQ(ops[5].values[3], 0);
  // An unknown code still gives a CS record, only without a space. The SS after it takes its
  // operand as a plain component, clamped from 2 to 1.
  EXPECT_FALSE(ops[6].colourSpace);
  EXPECT_EQ(ops[7].values[0], 1);
  // Ops naming the same space share one copy of it.
  PictBytes repeated;
  for (int i = 0; i < 3; ++i) {
    repeated.op("CS").codeBigEndian("SPT1").op("Cs").codeBigEndian("TNT1");
  }
  auto shared = interpret(repeated, 2816, {spot, other, tint});
  const auto &spaces = shared->picture.ops;
  ASSERT_EQ(spaces.size(), 6u);
  // Even records name SPT1 and odd ones TNT1, so i % 2 picks the first record of the same space.
  // Comparing pointers rather than contents is what shows the sharing.
  for (size_t i = 2; i < spaces.size(); ++i) {
    EXPECT_EQ(spaces[i].colourSpace.get(), spaces[i % 2].colourSpace.get()) << i;
  }
  EXPECT_NE(spaces[0].colourSpace.get(), spaces[1].colourSpace.get());
}

TEST(VKQuarkVectorInterpreterTest, SkipsCommentsBelowVersion3072) {
  PictBytes stream;
  // Without a length the comment's end has to be found by scanning. The next opcode is the last
  // two letters of a run of capitals: TCM gives CM, and TXQ below gives XQ, not TX.
  stream.op("BC").text("a comment TCM").f32(1).f32(0).f32(0).f32(1).f32(0).f32(0);
  stream.op("MB").text("more TX").u8('Q');
  auto result = interpret(stream, 2816);
  const auto &ops = result->picture.ops;
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[1].opcode, opcode("CM"));
  EXPECT_EQ(ops[3].opcode, ('X' << 8) | 'Q');
}

TEST(VKQuarkVectorInterpreterTest, EndsDamagedStreamsWithinTheirBytes) {
  PictBytes stream;
  stream.op("GS").op("CM").f32(1).f32(0).f32(0).f32(1).f32(3).f32(4);
  stream.op("L2").i32(6);
  for (int i = 0; i < 12; ++i) stream.f32(static_cast<float>(i));
  stream.op("CT").i32(1).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
  stream.op("TX").i32(0).i32(0).u8(0).i16(4).text("Text");
  stream.op("SS").i16(3).f32(1).f32(0).f32(0).op("DP").f32(3).f32(0).f32(1).f32(2).f32(3);
  stream.op("SM").zeros(4).i32(1).zeros(40).f32(4).zeros(12).f32(1).f32(1).f32(1).f32(1);
  stream.op("BG").zeros(40).f32(1).f32(0.5f).zeros(16).op("IM").i32(-1).zeros(16).op("GR");
  // The stream carries no operand lengths, so at 3072 the operands themselves are taken for
  // lengths, which adds a further kind of damage.
  for (int32_t version : {2816, 3072}) {
    for (size_t length = 0; length <= stream.bytes.size(); ++length) {
      // Flip -1 leaves the cut stream as it is; 0 to 3 each change one byte. At length 60, flip 1
      // changes byte 0, as 60 % 60 is 0.
      for (int flip = -1; flip < 4; ++flip) {
        PictBytes damaged;
        damaged.bytes.assign(stream.bytes.begin(), stream.bytes.begin() + length);
        if (flip >= 0 && length > 0)
          damaged.bytes[(static_cast<size_t>(flip) * 53 + 7) % length] ^= 0xA5;
        auto result = interpret(damaged, version);
        // Counts in the data must not multiply records: however large a claimed count, there is at
        // most one record per byte.
        EXPECT_LE(result->picture.ops.size(), length);
      }
    }
  }
}

TEST(VKQuarkVectorInterpreterTest, ConvertsVectorPreviewsIntoPDFs) {
  PictBytes ops;
  ops.op("NP").i32(0).op("MT").i32(8).f32(0).f32(0).op("LT").i32(8).f32(10).f32(0);
  ops.op("LT").i32(8).f32(10).f32(10).op("FL").i32(0);
  PictBytes data;
  // Builds a 100-byte header, two 32-bit fields with the opcode stream's length in the second, at
  // offset 104, then the stream from 108 and three zero resource counts.
  data.zeros(16).i32(0).zeros(4).i32(1).zeros(100 - 28).i32(30).i32(
      static_cast<int32_t>(ops.size()));
  data.append(ops).i32(0).i32(0).i32(0);
  auto preview = VKRef<VKData>::adopt(new VKData(data.bytes.data(), data.size()));
  VKQuarkPreviewRequest request;
  request.formatVersion = 3072;
  request.previewData = preview.get();
  request.bounds[2] = 50;
  request.bounds[3] = 60;
  ASSERT_EQ(VKQuarkConvertPicture(&request), 1);
  EXPECT_NE(request.flags & kQuarkPreviewFileWritten, 0);
  ASSERT_TRUE(request.result);
  ASSERT_GT(request.result->length(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(request.result->bytes()), 4), "%PDF");

  // An opcode stream longer than the data, and resource counts beyond it.
  PictBytes damaged = data;
  // Changes the low byte of the stream length to 127, more than the bytes left after offset 108.
  // The last byte is the high byte of the final count, which becomes 0x7F000000.
  damaged.bytes[104] = 0x7F;
  damaged.bytes.back() = 0x7F;
  auto damagedPreview = VKRef<VKData>::adopt(new VKData(damaged.bytes.data(), damaged.size()));
  VKQuarkPreviewRequest second;
  second.formatVersion = 3072;
  second.previewData = damagedPreview.get();
  second.bounds[2] = second.bounds[3] = 10;
  EXPECT_EQ(VKQuarkConvertPicture(&second), 1);
}

TEST(VKQuarkVectorInterpreterTest, ReadsResourceSections) {
  PictBytes data;
  // Each name is stored as a length that includes the terminating zero, four bytes, then the text:
  // "FontA" has length 6. The names read back come without the terminator.
  data.i32(2).i32(6).zeros(4).text("FontA").u8(0).i32(3).zeros(4).text("Fb").u8(0);
  data.i32(1).zeros(16).i32(4).zeros(4).text("junk");  // an image that does not convert
  data.i32(0);
  data.text("xxxxxx").i32(0x434C5246).i32(-1);  // the fonts marker, an empty table
  VKQuarkPreviewRequest request;
  request.formatVersion = 3584;
  VKQuarkVectorPicture picture;
  picture.request = &request;
  picture.bytes = VKQuarkPictBytes(data.bytes.data(), data.size());
  VKQuarkReadPictureResources(&picture, 0, data.size());
  EXPECT_EQ(picture.fontNameCount, 2);
  EXPECT_EQ(picture.fontNames, (std::vector<std::string>{"FontA", "Fb"}));
  // imageCount keeps the number stated in the data, whereas images holds only those that
  // converted. An index below imageCount can therefore still have no image.
  EXPECT_EQ(picture.imageCount, 1);
  EXPECT_TRUE(picture.images.empty());
  EXPECT_EQ(VKQuarkPictImageAt(&picture, 0), nullptr);
  EXPECT_EQ(VKQuarkPictImageAt(&picture, -1), nullptr);
  EXPECT_EQ(VKQuarkFindPictFont(&picture, 0), nullptr);
  EXPECT_EQ(VKQuarkFindPictColorSpace(&picture, VKQuarkPictCode("cmyk")), nullptr);

  for (size_t length = 0; length <= data.bytes.size(); ++length) {
    for (int flip = -1; flip < 4; ++flip) {
      std::vector<uint8_t> bytes(data.bytes.begin(), data.bytes.begin() + length);
      // Flip 0 hits the low byte of the name count, turning 2 into 0xC1, a claim of 193 names.
      if (flip >= 0 && length > 0) bytes[(static_cast<size_t>(flip) * 11) % length] ^= 0xC3;
      VKQuarkVectorPicture damaged;
      damaged.request = &request;
      damaged.bytes = VKQuarkPictBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
      VKQuarkReadPictureResources(&damaged, 0, damaged.bytes.size());
      // A name takes at least eight bytes, its length and the four after it, so a cut to 40 bytes
      // can give no more than five.
      EXPECT_LE(damaged.fontNames.size(), length / 8);
    }
  }
}

}  // namespace
}  // namespace vkReader

namespace vkReader {
namespace {

// A font table of one entry with a TrueType program (or junk bytes), after
// the body given (by default the program's tag and four bytes) and the
// leading blocks given, each {16 bytes, length, 4 bytes, the text}.
PictBytes fontTable(const std::vector<uint8_t> &program,
                    const PictBytes &body = PictBytes().code("T42P").zeros(4),
                    const std::vector<std::string> &leading = {}) {
  PictBytes entry;
  entry.i32(4).text("Serf").zeros(44);
  entry.zeros(4).i32(77).zeros(20).i32(0).i32(0).zeros(48);
  // The program's length is read right after the body, so a body passed in must end exactly where
  // that field begins.
  entry.append(body).i32(static_cast<int32_t>(program.size()));
  entry.bytes.insert(entry.bytes.end(), program.begin(), program.end());
  entry.i32(0).zeros(20);
  PictBytes fonts;
  fonts.zeros(16).i32(static_cast<int32_t>(entry.size())).zeros(4).append(entry);
  PictBytes table;
  table.i32(static_cast<int32_t>(leading.size()));
  for (const std::string &text : leading)
    table.text(std::string(16, 'h')).i32(static_cast<int32_t>(text.size())).text("gap!").text(text);
  table.i32(0).zeros(32);
  for (int i = 0; i < 2; ++i) table.i32(0).zeros(36);
  // The length covers all that follows it: four bytes, the entry count and the font block, hence
  // the 8 on top of the block's size.
  table.i32(static_cast<int32_t>(fonts.size() + 8)).zeros(4).i32(1).append(fonts);
  return table;
}

TEST(VKQuarkPictFontTableTest, ReadsEmbeddedPrograms) {
  std::ifstream file("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
                     std::ios::binary);
  if (!file) GTEST_SKIP() << "fonts-liberation is not installed";
  // The extra parentheses around the first iterator are needed; without them the line would
  // declare a function named program.
  const std::vector<uint8_t> program((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
  const PictBytes table = fontTable(program);
  VKQuarkPreviewRequest request;
  request.formatVersion = 3584;
  VKQuarkVectorPicture picture;
  picture.request = &request;
  picture.bytes = VKQuarkPictBytes(table.bytes.data(), table.size());
  VKQuarkReadPictFonts(&picture, 0, table.size());
  ASSERT_EQ(picture.fonts.size(), 1u);
  const VKQuarkPictFont &font = picture.fonts[0];
  EXPECT_EQ(font.name, "Serf");
  EXPECT_EQ(font.code, 77);
  EXPECT_EQ(font.tag, VKQuarkPictCode("T42P"));
  EXPECT_EQ(font.program.size(), program.size());
  EXPECT_TRUE(font.embeddedFont);
  EXPECT_EQ(font.namesToUnicode, 1);
  // A system font of the cleaned name is looked for once names map.
  EXPECT_TRUE(font.systemName.empty() || font.systemFont);
}

TEST(VKQuarkPictFontTableTest, ReadsEncodingsAndToUnicodeCMaps) {
  // The explicit length of 20 is required because the text contains a zero byte; built from the
  // literal alone the string would end after the bracket. The two bytes in brackets are the code,
  // 0x0041, at which the names start.
  const std::string encoding("[\0\x41]<Aacute><ntilde>", 20);
  const std::string cmap =
      "/CIDInit 1 begincodespacerange <00> <FF> endcodespacerange "
      "1 beginbfchar <41> <00C1> endbfchar endcmap";
  PictBytes body;
  // The encoding and the CMap each follow their own length, so the closing T42P is reached only
  // when both are stepped over exactly. It replaces BFPT as the font's tag.
  body.code("BFPT").zeros(12).i32(static_cast<int32_t>(encoding.size())).text(encoding).zeros(628);
  body.i32(2).zeros(40).i32(static_cast<int32_t>(cmap.size())).text(cmap).zeros(48).code("T42P");
  const PictBytes table = fontTable(std::vector<uint8_t>(8, 1), body);
  VKQuarkPreviewRequest request;
  request.formatVersion = 3584;
  VKQuarkVectorPicture picture;
  picture.request = &request;
  picture.bytes = VKQuarkPictBytes(table.bytes.data(), table.size());
  VKQuarkReadPictFonts(&picture, 0, table.size());
  ASSERT_EQ(picture.fonts.size(), 1u);
  const VKQuarkPictFont &font = picture.fonts[0];
  EXPECT_EQ(font.tag, VKQuarkPictCode("T42P"));
  ASSERT_EQ(font.differences.size(), 2u);
  EXPECT_EQ(font.differences[0].code, 0x41);
  EXPECT_EQ(font.differences[1].name, "ntilde");
  // The width comes from the codespace range: <00> to <FF> has two hex digits, hence one byte per
  // code.
  EXPECT_EQ(font.codeWidth, 1);
  ASSERT_EQ(font.singleCodes.size(), 1u);
  EXPECT_EQ(font.singleCodes[0].destination[0], 0xC1);
  EXPECT_EQ(font.program.size(), 8u);
  EXPECT_FALSE(font.embeddedFont);  // eight bytes are no font
}

// The leading blocks carry four bytes between their length and their data;
// the fields after them are read only when those are stepped over.
TEST(VKQuarkPictFontTableTest, StepsOverLeadingBlocks) {
  // The texts are 1, 8, 0 and 10, and 2 and 4 bytes long, so the fields behind them start at odd
  // offsets too. An empty block still takes its 24 bytes of header.
  const std::vector<std::vector<std::string>> cases = {
      {"x"}, {"abcdefgh"}, {"", "0123456789"}, {"pq", "rstu"}};
  VKQuarkPreviewRequest request;
  request.formatVersion = 3584;
  for (const auto &leading : cases) {
    SCOPED_TRACE(leading.size());
    const PictBytes table =
        fontTable(std::vector<uint8_t>(8, 1), PictBytes().code("T42P").zeros(4), leading);
    VKQuarkVectorPicture picture;
    picture.request = &request;
    picture.bytes = VKQuarkPictBytes(table.bytes.data(), table.size());
    VKQuarkReadPictFonts(&picture, 0, table.size());
    ASSERT_EQ(picture.fonts.size(), 1u);
    EXPECT_EQ(picture.fonts[0].name, "Serf");
    EXPECT_EQ(picture.fonts[0].code, 77);
    EXPECT_EQ(picture.fonts[0].program.size(), 8u);
  }
  // A leading block whose length runs past the data ends the reading.
  for (int32_t length : {12, 4096, 0x7FFFFFFF}) {
    PictBytes table;
    // Nine bytes follow the length, the gap and five letters, so even 12 does not fit. With
    // 0x7FFFFFFF, adding the position would overflow 32 bits; the end has to be checked in 64-bit
    // offsets.
    table.i32(1).zeros(16).i32(length).text("gap!").text("short");
    VKQuarkVectorPicture picture;
    picture.request = &request;
    picture.bytes = VKQuarkPictBytes(table.bytes.data(), table.size());
    VKQuarkReadPictFonts(&picture, 0, table.size());
    EXPECT_TRUE(picture.fonts.empty());
  }
}

TEST(VKQuarkPictFontTableTest, SurvivesDamagedTables) {
  for (const std::vector<std::string> &leading :
       {std::vector<std::string>{}, std::vector<std::string>{"lead"}})
    for (int32_t version : {3072, 3584}) {
      const PictBytes table =
          fontTable(std::vector<uint8_t>(24, 0x5A), PictBytes().code("T42P").zeros(4), leading);
      VKQuarkPreviewRequest request;
      request.formatVersion = version;
      for (size_t length = 0; length <= table.bytes.size(); ++length) {
        for (int flip = -1; flip < 6; ++flip) {
          std::vector<uint8_t> bytes(table.bytes.begin(), table.bytes.begin() + length);
          // Flip 0 hits the high byte of the leading block count in tables longer than three
          // bytes, making it negative. With the "lead" block, flip 5 reaches byte 148, the low
          // byte of the font section's length.
          if (flip >= 0 && length > 0) bytes[(static_cast<size_t>(flip) * 29 + 3) % length] ^= 0x96;
          VKQuarkVectorPicture picture;
          picture.request = &request;
          picture.bytes = VKQuarkPictBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
          VKQuarkReadPictFonts(&picture, 0, picture.bytes.size());
          // The table holds the bytes of a single entry, so no cut or flip may produce a second
          // font.
          EXPECT_LE(picture.fonts.size(), 1u);
        }
      }
    }
}

}  // namespace
}  // namespace vkReader
