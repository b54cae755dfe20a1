#include "engine/pdf/content/text/VKPDFEmptyOutlines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/Font.h"
#include "testing/TestFonts.h"

namespace {

using ardix::platform::Font;

void put16(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value >> 8);
  (*bytes)[at + 1] = static_cast<uint8_t>(value);
}

void put32(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
  put16(bytes, at, value >> 16);
  put16(bytes, at + 2, value & 0xFFFF);
}

struct TableSpec {
  const char *tag;
  std::vector<uint8_t> bytes;
};

// An sfnt of the tables given, in their order, each listed where it lies.
std::vector<uint8_t> sfntOf(const std::vector<TableSpec> &tables) {
  std::vector<uint8_t> bytes(12 + 16 * tables.size());
  put32(&bytes, 0, 0x00010000);
  put16(&bytes, 4, static_cast<uint32_t>(tables.size()));
  for (size_t index = 0; index < tables.size(); ++index) {
    const size_t record = 12 + 16 * index;
    std::memcpy(&bytes[record], tables[index].tag, 4);
    put32(&bytes, record + 8, static_cast<uint32_t>(bytes.size()));
    put32(&bytes, record + 12, static_cast<uint32_t>(tables[index].bytes.size()));
    bytes.insert(bytes.end(), tables[index].bytes.begin(), tables[index].bytes.end());
  }
  return bytes;
}

std::vector<uint8_t> headTable(bool longOffsets) {
  std::vector<uint8_t> head(54);
  put16(&head, 50, longOffsets ? 1 : 0);
  return head;
}

// Offsets as "loca" holds them: halved in the short form.
std::vector<uint8_t> locaTable(const std::vector<uint32_t> &offsets, bool longOffsets) {
  std::vector<uint8_t> loca(offsets.size() * (longOffsets ? 4 : 2));
  for (size_t index = 0; index < offsets.size(); ++index) {
    if (longOffsets) {
      put32(&loca, index * 4, offsets[index]);
    } else {
      put16(&loca, index * 2, offsets[index] / 2);
    }
  }
  return loca;
}

std::vector<bool> emptyGlyphs(const std::vector<uint8_t> &program, uint32_t glyphs) {
  const VKPDFEmptyOutlines empty(program.data(), static_cast<int64_t>(program.size()));
  std::vector<bool> answers;
  for (uint32_t glyph = 0; glyph < glyphs; ++glyph) answers.push_back(empty.isEmpty(glyph));
  return answers;
}

// Glyphs 0 and 2 hold no bytes, glyph 1 four, glyph 3 is the last offset's
// (no end of its own: not known), glyph 4 is past the table.
TEST(VKPDFEmptyOutlines, TellsGlyphsWithoutOutlineBytesInEitherOffsetForm) {
  const std::vector<uint32_t> offsets = {0, 0, 4, 4};
  const std::vector<bool> expected = {true, false, true, false, false};
  for (const bool longOffsets : {false, true}) {
    const std::vector<uint8_t> program = sfntOf({{"head", headTable(longOffsets)},
                                                 {"loca", locaTable(offsets, longOffsets)},
                                                 {"glyf", std::vector<uint8_t>(4, 1)}});
    EXPECT_EQ(emptyGlyphs(program, 5), expected) << "long offsets: " << longOffsets;
  }
}

// A program whose tables cannot be trusted to be the ones FreeType draws
// from knows no glyph empty, and reading it stays within its bytes.
TEST(VKPDFEmptyOutlines, KnowsNothingOfProgramsItCannotRead) {
  const std::vector<uint8_t> loca = locaTable({0, 0, 0}, false);
  const std::vector<uint8_t> glyf(4, 1);
  std::vector<uint8_t> beyondEnd =
      sfntOf({{"head", headTable(false)}, {"loca", loca}, {"glyf", glyf}});
  put32(&beyondEnd, 12 + 16 * 2 + 12, 64);  // glyf's length past the file's end
  std::vector<uint8_t> manyTables =
      sfntOf({{"head", headTable(false)}, {"loca", loca}, {"glyf", glyf}});
  put16(&manyTables, 4, 0xFFFF);
  const struct {
    const char *name;
    std::vector<uint8_t> program;
  } cases[] = {
      {"no loca", sfntOf({{"head", headTable(false)}, {"glyf", glyf}})},
      {"no glyf", sfntOf({{"head", headTable(false)}, {"loca", loca}})},
      {"empty glyf", sfntOf({{"head", headTable(false)}, {"loca", loca}, {"glyf", {}}})},
      {"short head", sfntOf({{"head", std::vector<uint8_t>(50)}, {"loca", loca}, {"glyf", glyf}})},
      {"loca twice",
       sfntOf({{"head", headTable(false)}, {"loca", loca}, {"loca", loca}, {"glyf", glyf}})},
      {"CFF outlines too",
       sfntOf({{"CFF ", {1, 2}}, {"head", headTable(false)}, {"loca", loca}, {"glyf", glyf}})},
      {"table past the end", beyondEnd},
      {"directory past the end", manyTables},
      {"a header only", std::vector<uint8_t>(6)},
      {"nothing", {}},
  };
  for (const auto &test : cases) {
    EXPECT_EQ(emptyGlyphs(test.program, 3), std::vector<bool>(3, false)) << test.name;
  }
  // Cut anywhere, a readable program is read within what is left.
  const std::vector<uint8_t> whole =
      sfntOf({{"head", headTable(false)}, {"loca", loca}, {"glyf", glyf}});
  for (size_t length = 0; length < whole.size(); ++length) {
    auto cut = std::make_unique<uint8_t[]>(length + 1);
    std::memcpy(cut.get(), whole.data(), length);
    const VKPDFEmptyOutlines empty(cut.get(), static_cast<int64_t>(length));
    EXPECT_FALSE(empty.isEmpty(0)) << "cut at " << length;
  }
  const VKPDFEmptyOutlines none(nullptr, 100);
  EXPECT_FALSE(none.isEmpty(0));
}

// Against the program as FreeType loads it: every glyph known empty has no
// ink, and the glyphs that have ink are never among them.
TEST(VKPDFEmptyOutlines, AgreesWithTheLoadedProgram) {
  const char *path = ardix::testing::kTrueTypeFontFile;
  ARDIX_REQUIRE_FONT_FILE(path);
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  const std::unique_ptr<Font> program = Font::FromData(bytes);
  ASSERT_NE(program, nullptr);
  const VKPDFEmptyOutlines empty(bytes.data(), static_cast<int64_t>(bytes.size()));
  int64_t emptyCount = 0;
  int64_t inkCount = 0;
  for (int64_t glyph = 0; glyph < program->glyphCount(); ++glyph) {
    const auto size = program->glyphBoundsSize(static_cast<uint32_t>(glyph));
    const bool ink = size && size->first > 0 && size->second > 0;
    inkCount += ink ? 1 : 0;
    if (!empty.isEmpty(static_cast<uint32_t>(glyph))) continue;
    ++emptyCount;
    EXPECT_FALSE(ink) << "glyph " << glyph;
  }
  const std::optional<uint32_t> space = program->glyphForCharacter(' ');
  ASSERT_TRUE(space);
  EXPECT_TRUE(empty.isEmpty(*space));
  EXPECT_GT(emptyCount, 0);
  EXPECT_GT(inkCount, 1000);
}

}  // namespace
