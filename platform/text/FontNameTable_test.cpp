/*
 * Checks the naming table reader in two ways. The first test reads the faces installed on the
 * machine and compares each name with the one the opened font gives. The second builds small font
 * programs in memory, damages some of them, writes each to a temporary file and checks whether it
 * is read and which names come out. The helpers before it assemble the tables and collections byte
 * by byte, so the offsets in them depend on the order in which the parts are appended.
 */
#include "platform/text/FontNameTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "testing/ScopedEnvironment.h"
#include "testing/SfntTestFont.h"
#include "testing/TestFonts.h"

namespace ardix::platform {
namespace {

using ardix::testing::Bytes;
using ardix::testing::NameRecord;
using ardix::testing::put16;
using ardix::testing::put32;
using ardix::testing::Table;

constexpr FontNameID kAllNames[] = {FontNameID::copyright, FontNameID::uniqueName,
                                    FontNameID::fullName,  FontNameID::version,
                                    FontNameID::trademark, FontNameID::manufacturer};

// The installed faces fontconfig lists, as (file, face index).
std::vector<std::pair<std::string, int64_t>> installedFaces() {
  std::vector<std::pair<std::string, int64_t>> faces;
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  // An empty pattern matches every font of the current configuration.
  FcFontSet *set = FcFontList(nullptr, pattern, objects);
  for (int index = 0; set != nullptr && index < set->nfont; ++index) {
    FcChar8 *file = nullptr;
    int face = 0;
    if (FcPatternGetString(set->fonts[index], FC_FILE, 0, &file) != FcResultMatch) continue;
    // The result is not checked: a pattern without an index leaves face at 0.
    FcPatternGetInteger(set->fonts[index], FC_INDEX, 0, &face);
    // The path is copied into a string here, because fontconfig's pointer dies with the set
    // destroyed below.
    faces.emplace_back(reinterpret_cast<const char *>(file), face);
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return faces;
}

// Every installed face whose table can be read gives the names its opened
// font gives, and the TrueType, OpenType and collection files are read so.
TEST(FontNameTable, InstalledFacesGiveTheNamesTheirFontsGive) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kOpenTypeCFFFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeCollectionFile);
  int read = 0;
  for (const auto &[path, faceIndex] : installedFaces()) {
    std::optional<FontNameTable> table = FontNameTable::Read(path, faceIndex);
    // Some installed fonts are of kinds the reader declines, so a refusal is no failure here. The
    // count of faces read keeps the test from passing with nothing compared.
    if (!table) continue;
    ++read;
    FontDescriptor descriptor;
    descriptor.path = path;
    descriptor.faceIndex = faceIndex;
    std::unique_ptr<Font> font = Font::FromDescriptor(descriptor);
    // Fatal, since the loop below dereferences the font.
    ASSERT_TRUE(font) << path << " face " << faceIndex;
    for (FontNameID id : kAllNames) {
      EXPECT_EQ(table->name(id), font->name(id))
          << path << " face " << faceIndex << " name " << static_cast<int>(id);
    }
  }
  // At least four faces must have been compared.
  EXPECT_GT(read, 3);
  for (const char *file : {ardix::testing::kTrueTypeFontFile, ardix::testing::kOpenTypeCFFFontFile,
                           ardix::testing::kTrueTypeCollectionFile}) {
    EXPECT_TRUE(FontNameTable::Read(file, 0)) << file;
  }
  EXPECT_TRUE(FontNameTable::Read(ardix::testing::kTrueTypeCollectionFile, 1));
  // The collection is expected to hold exactly the faces 0 and 1.
  EXPECT_FALSE(FontNameTable::Read(ardix::testing::kTrueTypeCollectionFile, 2));
  // A file that is no collection has only face 0.
  EXPECT_FALSE(FontNameTable::Read(ardix::testing::kTrueTypeFontFile, 1));
  EXPECT_FALSE(FontNameTable::Read(ardix::testing::kType1FontFile, 0));
  EXPECT_FALSE(FontNameTable::Read("/nonexistent/font.ttf", 0));
}

// Zeros except for the units per em, which the reader takes from bytes 18 and 19: 1000 is stored
// as 0x03, 0xE8. The 54 bytes are the least it accepts.
Bytes headTable(uint16_t unitsPerEm) {
  Bytes table(54, 0);
  table[18] = static_cast<uint8_t>(unitsPerEm >> 8);
  table[19] = static_cast<uint8_t>(unitsPerEm);
  return table;
}

// Four bytes of version and two of glyph count, exactly the six bytes the reader requires.
Bytes profileTable(uint16_t glyphs) {
  Bytes table;
  put32(&table, 0x00005000);
  put16(&table, glyphs);
  return table;
}

// The defaults make a program the reader accepts, so a case changes one argument to test one
// refusal.
Bytes fontWith(const Bytes &names, uint16_t unitsPerEm = 1000, uint16_t glyphs = 5,
               uint32_t signature = 0x00010000) {
  return ardix::testing::sfnt(
      signature, {Table{"head", headTable(unitsPerEm)}, Table{"maxp", profileTable(glyphs)},
                  Table{"name", names}});
}

// A name table of format 1 with one language tag (record ids from 0x8000)
// whose string lies inside the table or, when broken, outside it.
Bytes formatOneNames(bool brokenTag) {
  // The layout is a 6-byte header, two 12-byte records, the tag count at 30, one tag at 32 and the
  // strings from 36 on. Changing the number of records or tags means changing the storage offset
  // as well.
  Bytes table;
  put16(&table, 1);
  put16(&table, 2);     // records
  put16(&table, 0x24);  // storage: 6 + 2 * 12 + 2 + 1 * 4
  // Windows, tagged language: "Tagged" (12 bytes at 0).
  for (uint32_t field : {3u, 1u, 0x8000u, 4u, 12u, 0u}) put16(&table, field);
  // Windows, tag 0x8001 that is not there: "Missing" (14 bytes at 12).
  for (uint32_t field : {3u, 1u, 0x8001u, 5u, 14u, 12u}) put16(&table, field);
  put16(&table, 1);  // language tags
  put16(&table, 4);  // "en" in UTF-16
  // The tag's string starts after 12 bytes of "Tagged" and 14 of "Missing", so it covers bytes 62
  // to 66, the very end of the table. The broken offset gives 36 + 65,520, far beyond it.
  put16(&table, brokenTag ? 0xFFF0 : 26);
  // The order must match the string offsets 0, 12 and 26 written above.
  for (const char *text : {"Tagged", "Missing", "en"}) {
    for (const char *byte = text; *byte != '\0'; ++byte) {
      // The high byte of each UTF-16 unit, zero for these ASCII letters.
      table.push_back(0);
      table.push_back(static_cast<uint8_t>(*byte));
    }
  }
  return table;
}

// A collection of the fonts, their table offsets made the file's.
Bytes collectionOf(const std::vector<Bytes> &fonts) {
  Bytes file;
  ardix::testing::putTag(&file, "ttcf");
  put32(&file, 0x00010000);
  put32(&file, static_cast<uint32_t>(fonts.size()));
  // The first font follows the 12-byte header and the offset list, at byte 20 for two fonts.
  auto start = static_cast<uint32_t>(12 + 4 * fonts.size());
  for (const Bytes &font : fonts) {
    put32(&file, start);
    start += static_cast<uint32_t>(font.size());
  }
  // Taken by value, because the table offsets are rewritten in the copy.
  for (Bytes font : fonts) {
    // Equals the start listed for this font, as the fonts are appended in the same order with no
    // gap.
    const auto base = static_cast<uint32_t>(file.size());
    const uint32_t tables = static_cast<uint32_t>(font[4] << 8 | font[5]);
    for (uint32_t index = 0; index < tables; ++index) {
      // Past the font's 12-byte header and the earlier 16-byte entries, the offset field is at
      // byte 8 of the entry. It counted from the font's start and must count from the file's.
      uint8_t *offset = font.data() + 12 + 16 * index + 8;
      uint32_t value =
          static_cast<uint32_t>(offset[0] << 24 | offset[1] << 16 | offset[2] << 8 | offset[3]) +
          base;
      for (int byte = 0; byte < 4; ++byte)
        offset[byte] = static_cast<uint8_t>(value >> (24 - 8 * byte));
    }
    file.insert(file.end(), font.begin(), font.end());
  }
  return file;
}

// Hand-made programs: what is read, what is left out as FreeType leaves it
// out, and what is no table this reader reads (the caller opens the font).
TEST(FontNameTable, MadeProgramsAndDamagedOnes) {
  ardix::testing::TemporaryDirectory folder;
  // The full name has three candidates with ranks 3, 1 and 0. The best comes last, so taking the
  // first record found would fail the test.
  const Bytes names = ardix::testing::nameTable({
      {3, 1, 0x407, 4, "German Full"},
      {1, 0, 0, 4, "Mac Full"},
      {3, 1, 0x409, 4, "English Full"},
      {1, 0, 0, 5, "Version 1.0"},
      {1, 1, 0, 0, "Japanese Mac copyright"},
      {3, 1, 0x409, 8, ""},
  });
  Bytes outside = names;
  // The version record's string offset, moved past the storage.
  outside[6 + 12 * 3 + 10] = 0xFF;
  const Bytes whole = fontWith(names);
  Bytes truncated = whole;
  // The directory keeps the old extents, so one of them now passes the end of the file.
  truncated.resize(truncated.size() - 4);
  const Bytes one = fontWith(ardix::testing::nameTable({{3, 1, 0x409, 4, "First"}}));
  const Bytes two = fontWith(ardix::testing::nameTable({{3, 1, 0x409, 4, "Second"}}));
  Bytes formatTwo = names;
  // The low byte of the 16-bit format; the reader knows formats 0 and 1.
  formatTwo[1] = 2;
  // The two names are compared only when read is true.
  struct Case {
    const char *label;
    Bytes file;
    int64_t face;
    bool read;
    std::optional<std::string> fullName;
    std::optional<std::string> version;
  };
  // A refused program differs from an accepted one that has no names: with a broken language tag
  // the table is still read, but both of its records are dropped. The ten bytes of the header case
  // are fewer than the twelve read first.
  const Case cases[] = {
      {"ranked names", whole, 0, true, "English Full", "Version 1.0"},
      {"OpenType", fontWith(names, 1000, 5, 0x4F54544F), 0, true, "English Full", "Version 1.0"},
      {"string outside storage", fontWith(outside), 0, true, "English Full", std::nullopt},
      {"language tag", fontWith(formatOneNames(false)), 0, true, "Tagged", std::nullopt},
      {"broken language tag", fontWith(formatOneNames(true)), 0, true, std::nullopt, std::nullopt},
      {"second of a collection", collectionOf({one, two}), 1, true, "Second", std::nullopt},
      {"past a collection", collectionOf({one, two}), 2, false, std::nullopt, std::nullopt},
      {"table past the end", truncated, 0, false, std::nullopt, std::nullopt},
      {"no glyphs", fontWith(names, 1000, 0), 0, false, std::nullopt, std::nullopt},
      {"no units per em", fontWith(names, 0), 0, false, std::nullopt, std::nullopt},
      {"unknown format", fontWith(formatTwo), 0, false, std::nullopt, std::nullopt},
      {"web font", fontWith(names, 1000, 5, 0x774F4646), 0, false, std::nullopt, std::nullopt},
      {"header only", Bytes(whole.begin(), whole.begin() + 10), 0, false, std::nullopt,
       std::nullopt},
      {"empty file", Bytes(), 0, false, std::nullopt, std::nullopt},
  };
  for (const Case &test : cases) {
    const std::filesystem::path path = folder.path() / "font.ttf";
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before Read opens it. Truncation removes what a longer earlier case
    // left.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(test.file.data()),
               static_cast<std::streamsize>(test.file.size()));
    std::optional<FontNameTable> table = FontNameTable::Read(path.string(), test.face);
    // Stops the test at the first mismatch, and the label tells which case it was.
    ASSERT_EQ(table.has_value(), test.read) << test.label;
    if (!table) continue;
    EXPECT_EQ(table->name(FontNameID::fullName), test.fullName) << test.label;
    // In the language tag case a version record exists, but it names the absent tag 0x8001, so no
    // version is expected.
    EXPECT_EQ(table->name(FontNameID::version), test.version) << test.label;
    // Mac encodings but Roman are not read; an empty string is no name.
    EXPECT_EQ(table->name(FontNameID::copyright), std::nullopt) << test.label;
    EXPECT_EQ(table->name(FontNameID::manufacturer), std::nullopt) << test.label;
  }
}

}  // namespace
}  // namespace ardix::platform
