/*
 * Checks the font file parser on small fonts assembled in memory and on font files from disk. The
 * helpers sfnt and nameTable produce the bytes, VKFontInfoFromFontData fills a VKSfntInfo, and
 * slot turns a name into a comparable string. The parser adds to the info it is given, so cases
 * that must not affect each other use a separate one and release its names themselves.
 */
#include "engine/fonts_colours/fonts/VKSfntTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/strings/VKString.h"
#include "testing/SfntTestFont.h"
#include "testing/TestFonts.h"

namespace {

using namespace ardix::testing;

// The "(null)" text sets a name that was never filled apart from an empty one.
std::string slot(const VKSfntInfo &info, VKFontNameSlot index) {
  const VKString *name = info.names.names[index];
  return name == nullptr ? std::string("(null)") : std::string(name->cString());
}

// Holds one info for the whole test and frees its names at the end. parse does not reset it, so a
// second call builds on what the first left behind.
class SfntInfo : public ::testing::Test {
 protected:
  ~SfntInfo() override { VKReleaseFontNames(&info.names); }
  void parse(const Bytes &bytes, const char *postScriptName = "") {
    VKFontInfoFromFontData(&info, bytes.data(), static_cast<int64_t>(bytes.size()), postScriptName);
  }
  VKSfntInfo info;
};

TEST_F(SfntInfo, OptionalTablesSetBitsAndKinds) {
  struct Case {
    uint32_t signature;
    std::vector<const char *> tags;
    int32_t kind;
    uint16_t bits;
  };
  // Read as ASCII, the signatures are "OTTO" (0x4F54544F), "true" (0x74727565) and "typ1"
  // (0x74797031).
  const Case cases[] = {
      {0x4F54544F,
       {"CFF ", "DSIG"},
       kVKFontKindOpenTypeCFF,
       kVKFontStateHasCFF | kVKFontStateHasDSIG},
      {0x00010000, {"sbix"}, kVKFontKindTrueTypeEmoji, kVKFontStateHasSbix},
      {0x00010000,
       {"DSIG", "SVG "},
       kVKFontKindOpenTypeSVG,
       kVKFontStateHasDSIG | kVKFontStateHasSVG},
      {0x74727565, {"SVG "}, kVKFontKindTrueTypeSVG, kVKFontStateHasSVG},
      {0x4F54544F, {}, kVKFontKindOpenTypeTT, 0},
      {0x74797031, {}, kVKFontKindType1, 0},
  };
  for (const Case &entry : cases) {
    std::vector<Table> tables;
    // Four zero bytes are enough content, because for these tags the parser looks only at whether
    // the table is there.
    for (const char *tag : entry.tags) tables.push_back({tag, Bytes(4, 0)});
    VKSfntInfo result;
    Bytes font = sfnt(entry.signature, tables);
    VKFontInfoFromFontData(&result, font.data(), static_cast<int64_t>(font.size()), "");
    EXPECT_EQ(result.kind, entry.kind) << entry.signature;
    EXPECT_EQ(result.stateBits, entry.bits) << entry.signature;
    VKReleaseFontNames(&result.names);
  }
}

TEST_F(SfntInfo, NamesComeFromTheFirstLanguageZeroRecordOfEachId) {
  // Ten bytes is the shortest "OS/2" table the parser looks into; index 9 is the low byte of the
  // big-endian field at offset 8.
  Bytes os2(10, 0);
  os2[9] = 0x02;  // fsType: restricted licence embedding
  // The 0x409 record is skipped for its language, so the full name stays unset. For id 6 the first
  // record wins over the second. The empty record decides id 1, so "Later Family" is not used, and
  // id 9 is above the highest id kept.
  parse(sfnt(0x00010000, {{"OS/2", os2},
                          {"name", nameTable({{3, 1, 0x409, 4, "Windows Only"},
                                              {1, 0, 0, 6, "Mac-PostScript"},
                                              {3, 1, 0, 6, "Second-PostScript"},
                                              {1, 0, 0, 1, ""},
                                              {3, 1, 0, 1, "Later Family"},
                                              {3, 1, 0, 2, "Bold"},
                                              {3, 1, 0, 9, "Designer"},
                                              {3, 1, 0, 3, "Unique <TkD-12>"}})}}));
  EXPECT_EQ(info.kind, kVKFontKindTrueType);
  EXPECT_EQ(slot(info, kVKFontNamePostScript), "Mac-PostScript");
  EXPECT_EQ(slot(info, kVKFontNameFull), "(null)");
  EXPECT_EQ(slot(info, kVKFontNameFamily), "(null)");
  EXPECT_EQ(slot(info, kVKFontNameStyle), "Bold");
  EXPECT_EQ(slot(info, kVKFontNameUnique), "Unique <TkD-12>");
  EXPECT_EQ(info.stateBits, kVKFontStateRestrictedEmbedding);
}

// Names beyond ASCII come out as UTF-8, from Windows (UTF-16) and Mac
// records alike, beside ASCII ones.
TEST_F(SfntInfo, NamesBeyondASCIIAreUTF8) {
  parse(sfnt(0x00010000, {{"name", nameTable({{3, 1, 0, 1, "Caf\xE9 Sans"},
                                              {3, 1, 0, 2, "Bold"},
                                              {1, 0, 0, 4, "Mac \xE9t\xE9"},
                                              {3, 1, 0, 6, "Cafe-Bold"}})}}));
  // The unit 0x00E9 is above 0x7F, so this name takes the UTF-16 route and comes out as the two
  // bytes C3 A9; the plain ASCII names take the shorter one.
  EXPECT_EQ(slot(info, kVKFontNameFamily), "Caf\xC3\xA9 Sans");
  EXPECT_EQ(slot(info, kVKFontNameStyle), "Bold");
  EXPECT_EQ(slot(info, kVKFontNameFull), "Mac \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(slot(info, kVKFontNamePostScript), "Cafe-Bold");
}

TEST_F(SfntInfo, DamagedDataIsReadOnlyWithinItsBounds) {
  Bytes font = sfnt(0x00010000, {{"name", nameTable({{3, 1, 0, 6, "Whole-Name"}})}});
  // Tries every shorter prefix of a valid font. Nothing is compared: the parser only has to
  // return, and each copy holds just the bytes of its prefix, so reads past the end would leave
  // the vector's contents.
  for (size_t length = 0; length < font.size(); ++length) {
    VKSfntInfo result;
    Bytes cut(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(length));
    VKFontInfoFromFontData(&result, cut.data(), static_cast<int64_t>(cut.size()), "");
    VKReleaseFontNames(&result.names);
  }
  // A directory claiming more than 100 tables is not read.
  Bytes many = font;
  // Bytes 4 and 5 are the big-endian table count, here 101, one more than the limit.
  many[4] = 0;
  many[5] = 101;
  parse(many);
  EXPECT_EQ(slot(info, kVKFontNamePostScript), "(null)");
  // A collection claiming more than 100 members keeps only its kind.
  Bytes collection;
  putTag(&collection, "ttcf");
  put32(&collection, 0x00010000);
  // This is the member count at byte 8. It is refused before the loop, but the kind and the
  // collection bit are already set by then.
  put32(&collection, 0xFFFFFFFF);
  parse(collection, "Whole-Name");
  EXPECT_EQ(info.kind, kVKFontKindTrueTypeC);
  EXPECT_EQ(info.stateBits, kVKFontStateCollection);
  // With null bytes even the first check fails, so the info is left untouched.
  VKFontInfoFromFontData(&info, nullptr, 0, nullptr);
}

// A file that cannot be opened gives an empty vector, which the parser ignores.
Bytes readFile(const char *path) {
  std::ifstream stream(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST_F(SfntInfo, InstalledFontFiles) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kOpenTypeCFFFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  parse(readFile(ardix::testing::kOpenTypeCFFFontFile));
  EXPECT_EQ(info.kind, kVKFontKindOpenTypeCFF);
  EXPECT_EQ(slot(info, kVKFontNamePostScript), "C059-Roman");
  EXPECT_TRUE(info.stateBits & kVKFontStateHasCFF);

  // A new info is needed, since the fixture's already holds the names and bits of the CFF font.
  VKSfntInfo trueType;
  Bytes bytes = readFile(ardix::testing::kTrueTypeFontFile);
  VKFontInfoFromFontData(&trueType, bytes.data(), static_cast<int64_t>(bytes.size()), "");
  EXPECT_EQ(slot(trueType, kVKFontNamePostScript), "DejaVuSans");
  EXPECT_EQ(slot(trueType, kVKFontNameFamily), "DejaVu Sans");
  EXPECT_EQ(slot(trueType, kVKFontNameFull), "DejaVu Sans");
  VKReleaseFontNames(&trueType.names);
}

TEST_F(SfntInfo, CollectionMemberByPostScriptName) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeCollectionFile);
  Bytes bytes = readFile(ardix::testing::kTrueTypeCollectionFile);
  parse(bytes, "WenQuanYiMicroHeiMono");
  EXPECT_EQ(info.stateBits & kVKFontStateCollection, kVKFontStateCollection);
  EXPECT_EQ(slot(info, kVKFontNamePostScript), "WenQuanYiMicroHeiMono");

  VKSfntInfo unmatched;
  // A name set beforehand shows that the target's names survive when no member matches; each
  // member's names go into a temporary info and are released there.
  unmatched.names.names[kVKFontNamePostScript] = new VKString("Kept");
  VKFontInfoFromFontData(&unmatched, bytes.data(), static_cast<int64_t>(bytes.size()), "Absent");
  EXPECT_EQ(slot(unmatched, kVKFontNamePostScript), "Kept");
  EXPECT_EQ(unmatched.kind, kVKFontKindTrueTypeC);
  VKReleaseFontNames(&unmatched.names);
}

}  // namespace
