#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/glyphs/VKEditedGlyphSets.h"
#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "engine/pdf/content/glyphs/VKGlyphEditor.h"
#include "engine/pdf/content/glyphs/VKGlyphMatching.h"
#include "platform/text/Font.h"

namespace {

VKUniStr64 uniName(const char *text) {
  VKUniStr64 name = {};
  for (; *text != '\0' && name.count < 64; ++text)
    name.units[name.count++] = static_cast<unsigned char>(*text);
  return name;
}

TEST(VKGlyphNumberFromName, NumberedNames) {
  const std::pair<const char *, int32_t> cases[] = {
      {"gid7", 7}, {"cid0123", 123}, {"s7", 7}, {"gid7.alt", 0}, {"gid", 0},
      {"s", 0},    {"sx7", 0},       {"A", 0},  {"", 0},         {"cid99999999999", 0},
  };
  for (const auto &[name, number] : cases) EXPECT_EQ(VKGlyphNumberFromName(name), number) << name;
  EXPECT_EQ(VKGlyphNumberFromName(nullptr), 0);
}

// A bare CFF program whose encoding has one record of two ranges: the
// glyphs after .notdef take the codes of the ranges, and no more glyphs
// than the list holds.
TEST(VKAssignCFFCodes, EncodingRangesStopAtTheLastGlyph) {
  VKPDFFont font;
  VKPDFFontInit(&font);
  font.programFlags = kVKPDFProgramCFFRead;
  auto *ranges = new VKData(sizeof(VKCFFRange), 2, 0, 0, true);
  reinterpret_cast<VKCFFRange *>(ranges->bytes())[0] = {65, 1};   // 65, 66
  reinterpret_cast<VKCFFRange *>(ranges->bytes())[1] = {100, 5};  // 100 ... 105
  font.programTables.cffEncodings = new VKData(sizeof(VKCFFEncodingBlock), 1, 0, 0, true);
  auto *block = reinterpret_cast<VKCFFEncodingBlock *>(font.programTables.cffEncodings->bytes());
  block->format = 1;
  block->entryCount = 2;
  block->entries = ranges;
  VKGlyphConversionRec record;
  record.font = &font;
  record.embedded.flags = kVKGlyphFontNotdefFirst;
  record.embedded.glyphs.resize(6);
  for (size_t index = 0; index < 6; ++index) record.embedded.glyphs[index].code = -1;
  VKAssignCFFCodes(&record);
  std::vector<int32_t> codes;
  for (const VKGlyphInfo &glyph : record.embedded.glyphs) codes.push_back(glyph.code);
  EXPECT_EQ(codes, (std::vector<int32_t>{-1, 65, 66, 100, 101, 102}));
  // Inside an sfnt wrapper the program's own encoding does not count.
  font.programFlags |= kVKPDFProgramSfntRead;
  record.embedded.glyphs[1].code = -1;
  VKAssignCFFCodes(&record);
  EXPECT_EQ(record.embedded.glyphs[1].code, -1);
  ranges->release();
  font.programTables.cffEncodings->release();
  font.programTables.cffEncodings = nullptr;
}

// A simple font's codes find their embedded glyph by the encoding's glyph
// name (the first glyph of that name), else by code (the first glyph of
// that code).
TEST(VKLookupGlyphChars, FindsTheFirstGlyphByNameElseByCode) {
  VKPDFFont font;
  VKPDFFontInit(&font);
  std::strcpy(font.codeTable[65].glyphName, "A");
  std::strcpy(font.codeTable[67].glyphName, "missing");
  auto *record = new VKGlyphConversionRec();
  record->font = &font;
  const auto glyph = [](const char *name, int32_t code, char16_t unit) {
    VKGlyphInfo info;
    std::strcpy(info.name, name);
    info.code = code;
    info.chars.units[0] = unit;
    return info;
  };
  record->embedded.glyphs = {glyph(".notdef", 0, 0), glyph("A", 1, 'A'),   glyph("A", 2, 'X'),
                             glyph("g3", 66, 'B'),   glyph("g4", 66, 'C'), glyph("g5", 67, 'D'),
                             glyph("g6", 65, 'E')};
  auto *holder = new VKData(sizeof(void *), 1, 0, 0, true);
  std::memcpy(holder->bytes(), &record, sizeof record);
  const std::pair<int32_t, char16_t> cases[] = {{65, 'A'}, {66, 'B'}, {67, 'D'}, {90, 0}};
  for (const auto &[code, expected] : cases) {
    VKGlyphChars chars;
    EXPECT_EQ(VKLookupGlyphChars(nullptr, &holder, code, &chars), expected != 0 ? 1 : 0) << code;
    EXPECT_EQ(chars.units[0], expected) << code;
  }
  EXPECT_NE(record->embedded.glyphs[1].flags & kVKGlyphUsed, 0);
  EXPECT_EQ(record->embedded.glyphs[2].flags & kVKGlyphUsed, 0);
  // Looked up again after the encoding's name or the glyphs' codes changed,
  // a code finds the glyph that answers now, not the one found before.
  std::strcpy(font.codeTable[66].glyphName, "g5");
  record->embedded.glyphs[4].code = 65;
  record->embedded.glyphs[6].code = 90;
  record->embeddedIndex.codesValid = false;
  const std::pair<int32_t, char16_t> again[] = {{65, 'A'}, {66, 'D'}, {90, 'E'}};
  for (const auto &[code, expected] : again) {
    VKGlyphChars chars;
    EXPECT_EQ(VKLookupGlyphChars(nullptr, &holder, code, &chars), 1) << code;
    EXPECT_EQ(chars.units[0], expected) << code;
  }
  VKFreeGlyphConversion(&holder);
}

// A bitmap of the given rows ('#' ink) in the embedded cell.
void paint(VKGlyphConversionRec *record, const std::vector<std::string> &rows) {
  VKGlyphBitmap &bitmap = record->matching;
  bitmap.halfWidth = 40;
  bitmap.cellHeight = static_cast<int32_t>(rows.size()) + 2;
  bitmap.width = 80;
  bitmap.height = bitmap.cellHeight;
  bitmap.bytesPerRow = 80;
  bitmap.embeddedCell = {0, 0, static_cast<int16_t>(bitmap.height), 40};
  bitmap.installedCell = {0, 40, static_cast<int16_t>(bitmap.height), 80};
  bitmap.pixels.assign(static_cast<size_t>(bitmap.width) * bitmap.height, 255);
  bitmap.ready = true;
  for (size_t row = 0; row < rows.size(); ++row) {
    for (size_t column = 0; column < rows[row].size(); ++column) {
      if (rows[row][column] == '#') bitmap.pixels[(row + 1) * 80 + column + 2] = 0;
    }
  }
  record->embedded.glyphs.resize(1);
}

TEST(VKGlyphRuns, TenRunsAreCountedAndEightStored) {
  VKGlyphConversionRec record;
  paint(&record, {"#.#.#.#.#.#.#.#.#.#"});
  VKGlyphInfo &glyph = record.embedded.glyphs[0];
  VKFindInkBounds(&record, &record.embedded, &glyph);
  EXPECT_EQ(glyph.inkBounds, (VKShortRect{1, 2, 2, 21}));
  VKBuildRunTable(&record, &record.embedded, &glyph);
  ASSERT_EQ(glyph.runTable.size(), 1u);
  EXPECT_EQ(glyph.runTable[0].runCount, 10);
  EXPECT_EQ(glyph.runTable[0].runs[7][0], 14);
  EXPECT_EQ(glyph.runTable[0].runs[7][1], 14);
  ASSERT_TRUE(glyph.image);
  EXPECT_EQ(glyph.image->size(), 19u);
}

TEST(VKGlyphRuns, AGlyphWithoutInkIsASpace) {
  VKGlyphConversionRec record;
  paint(&record, {"......"});
  VKGlyphInfo &glyph = record.embedded.glyphs[0];
  VKFindInkBounds(&record, &record.embedded, &glyph);
  EXPECT_EQ(glyph.inkBounds, kVKNoInkRect);
  EXPECT_NE(glyph.flags & kVKGlyphBlank, 0);
  EXPECT_EQ(glyph.chars.units[0], 32);
}

// A small o under an acute, a bar falling to the left.
const std::vector<std::string> kOWithAcute = {
    "........##", ".......##.", "......##..", ".....##...", "....##....", "...##.....",
    "..##......", "..........", "..####....", ".#....#...", ".#....#...", "..####...."};

// An acute (a bar falling to the left) over a small o: the last segment
// before an empty row is the mark, classified as acute; an o without a
// mark has no stroke bounds.
TEST(VKGlyphShapes, TheMarkAboveALetterIsClassified) {
  VKGlyphConversionRec record;
  paint(&record, kOWithAcute);
  VKGlyphInfo &glyph = record.embedded.glyphs[0];
  VKFindInkBounds(&record, &record.embedded, &glyph);
  VKAnalyseGlyphShape(&record, &record.embedded, &glyph);
  EXPECT_EQ(glyph.shapeClass, 1);
  EXPECT_EQ(glyph.strokeBounds.top, 0);
  EXPECT_EQ(glyph.strokeBounds.bottom, 7);

  VKGlyphConversionRec plain;
  paint(&plain, {"..####..", ".#....#.", ".#....#.", "..####.."});
  VKGlyphInfo &o = plain.embedded.glyphs[0];
  VKFindInkBounds(&plain, &plain.embedded, &o);
  VKAnalyseGlyphShape(&plain, &plain.embedded, &o);
  EXPECT_EQ(o.shapeClass, 0);
  EXPECT_TRUE(VKIsEmptyInkRect(o.strokeBounds));
}

// A glyph drawn as an o with an acute whose best candidate is the o with a
// grave: the member of the o's look-alike group with the glyph's mark comes
// first, taken from the installed glyphs or moved up from the ranked list.
// A best candidate below U+0080 is left as it is.
TEST(VKGlyphShapes, TheLookAlikeWithTheGlyphsMarkComesFirst) {
  const auto refined = [](char16_t best, bool acuteListed) {
    VKGlyphConversionRec record;
    paint(&record, kOWithAcute);
    VKGlyphInfo &glyph = record.embedded.glyphs[0];
    VKFindInkBounds(&record, &record.embedded, &glyph);
    record.installed.glyphs.resize(3);
    record.installed.glyphs[1].chars.units[0] = best;
    record.installed.glyphs[2].chars.units[0] = 0x00F3;
    record.installed.glyphs[2].glyphID = 77;
    VKRankedList list;
    list.entries[0].installedIndex = 1;
    list.entries[0].chars.units[0] = best;
    list.entries[0].agreement = 0.9;
    if (acuteListed) {
      list.entries[1].installedIndex = 2;
      list.entries[1].chars.units[0] = 0x00F3;
      list.entries[1].agreement = 0.8;
    }
    VKRefineGlyphMatch(&record, &glyph, &list);
    return list;
  };
  const VKRankedList inserted = refined(0x00F2, false);
  EXPECT_EQ(inserted.entries[0].chars.units[0], 0x00F3);
  EXPECT_EQ(inserted.entries[0].installedIndex, 2);
  EXPECT_EQ(inserted.entries[0].installedGlyphID, 77);
  EXPECT_EQ(inserted.entries[0].agreement, 0.9) << "the score of the candidate it replaces";
  EXPECT_EQ(inserted.entries[1].chars.units[0], 0x00F2);

  const VKRankedList moved = refined(0x00F2, true);
  EXPECT_EQ(moved.entries[0].chars.units[0], 0x00F3);
  EXPECT_EQ(moved.entries[0].agreement, 0.8);
  EXPECT_EQ(moved.entries[1].chars.units[0], 0x00F2);
  EXPECT_EQ(moved.entries[2].installedIndex, 0);

  const VKRankedList ascii = refined(u'o', false);
  EXPECT_EQ(ascii.entries[0].chars.units[0], u'o');
  EXPECT_EQ(ascii.entries[1].installedIndex, 0);
}

TEST(VKLookAlikeTable, NinetyFiveGroupsWithTheirMarks) {
  EXPECT_EQ(VKLookAlikeGroupCount(), 95);
  const auto groupOf = [](uint16_t first) {
    std::vector<VKLookAlikeEntry> group;
    const VKLookAlikeEntry *entry = VKLookAlikeTable();
    while (entry->character != 0) {
      const bool wanted = entry->character == first;
      for (; entry->character != 0; ++entry) {
        if (wanted) group.push_back(*entry);
      }
      ++entry;
      if (wanted) break;
    }
    return group;
  };
  const auto classOf = [](const std::vector<VKLookAlikeEntry> &group, uint16_t character) {
    for (const VKLookAlikeEntry &entry : group) {
      if (entry.character == character) return static_cast<int>(entry.markClass);
    }
    return -1;
  };
  const auto o = groupOf(0x6F);
  EXPECT_EQ(classOf(o, 0xF3), 1);
  EXPECT_EQ(classOf(o, 0xF2), 2);
  EXPECT_EQ(classOf(o, 0xF6), 3);
  EXPECT_EQ(classOf(o, 0xF4), 4);
  EXPECT_EQ(classOf(o, 0xF5), 5);
  EXPECT_EQ(classOf(groupOf(0x61), 0xE5), 6);
  EXPECT_EQ(classOf(groupOf(0x63), 0xE7), 10);
  EXPECT_EQ(classOf(groupOf(0x41), 0x212B), 0);  // bracketed override
  EXPECT_EQ(classOf(groupOf(0x69), 0x69), 11);
  // The mended groups.
  EXPECT_EQ(classOf(groupOf(0x6C), 0x24DB), 0);
  EXPECT_EQ(classOf(groupOf(0x6C), 0x24D8), -1);
  EXPECT_EQ(classOf(groupOf(0x57), 0xFF37), 0);
}

// Matching against an installed font: a glyph drawn with the same face
// matches its twin exactly; a twin of another script (Greek) is taken only
// as such an exact match, never ranked as a look-alike; of a Latin and a
// Greek twin, the script the font has shown most of wins, Latin on a tie.
TEST(VKMatchGlyph, OtherScriptsOnlyAsExactTwinsAndTheFontsScriptWins) {
  std::unique_ptr<ardix::platform::Font> face =
      ardix::platform::Font::WithPostScriptName("DejaVuSans", 0);
  if (!face) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::optional<uint32_t> latin = face->glyphForCharacter(U'o');
  const std::optional<uint32_t> greek = face->glyphForCharacter(0x03BF);
  ASSERT_TRUE(latin && greek);
  const auto prepare = [&](VKGlyphConversionRec *record) {
    record->embedded.font = face.get();
    record->installed.font = face.get();
    ASSERT_EQ(VKLoadGlyphList(record, &record->embedded), 1);
    ASSERT_EQ(VKLoadGlyphList(record, &record->installed), 1);
    for (VKGlyphInfo &glyph : record->installed.glyphs) glyph.chars = VKGlyphChars();
    record->installed.glyphs[*greek].chars.units[0] = 0x03BF;
    ASSERT_EQ(VKPrepareGlyphBitmap(record, &record->matching, false), 1);
  };
  {
    VKGlyphConversionRec record;
    prepare(&record);
    record.installed.glyphs[*latin].chars.units[0] = u'o';
    VKGlyphInfo &glyph = record.embedded.glyphs[*latin];
    EXPECT_EQ(VKMatchGlyph(&record, &glyph, 0, 1), 1);
    EXPECT_EQ(record.suggestion.units[0], u'o');
    EXPECT_NE(glyph.flags & kVKGlyphExactMatch, 0);
    EXPECT_EQ(glyph.matchIndex, static_cast<int32_t>(*latin));
  }
  {
    // The font has shown Greek letters: the twin reads as omicron.
    VKGlyphConversionRec record;
    prepare(&record);
    record.installed.glyphs[*latin].chars.units[0] = u'o';
    record.lettersMatched[0x03] = 2;
    record.lettersMatched[0x00] = 1;
    VKGlyphInfo &glyph = record.embedded.glyphs[*latin];
    EXPECT_EQ(VKMatchGlyph(&record, &glyph, 0, 1), 1);
    EXPECT_EQ(record.suggestion.units[0], 0x03BF);
    EXPECT_EQ(glyph.matchIndex, static_cast<int32_t>(*greek));
  }
  {
    // The editor's picture: the glyph in the glyph colour on the
    // background, premultiplied.
    VKGlyphConversionRec record;
    prepare(&record);
    VKGlyphInfo &glyph = record.embedded.glyphs[*latin];
    VKDrawGlyph(&record, &record.embedded, &glyph);
    VKFindInkBounds(&record, &record.embedded, &glyph);
    ardix::platform::BitmapImage image;
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t paper[4] = {0, 0, 255, 128};
    ASSERT_TRUE(VKGlyphEditorImage(&record, &glyph, red, paper, &image));
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
    int inked = 0;
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        const uint8_t *pixel = image.row(y) + 4 * x;
        if (pixel[0] == 255 && pixel[3] == 255) ++inked;
        if (pixel[0] == 0) EXPECT_EQ(pixel[2], 128);  // paper: blue times its alpha
      }
    }
    EXPECT_GT(inked, 20);
    EXPECT_FALSE(VKGlyphEditorImage(&record, nullptr, red, paper, &image));
  }
  {
    VKGlyphConversionRec record;
    prepare(&record);
    VKRankedList list;
    EXPECT_EQ(VKMatchGlyph(&record, &record.embedded.glyphs[*latin], 0, 1, &list), 1);
    EXPECT_EQ(record.suggestion.units[0], 0x03BF);
    EXPECT_EQ(list.entries[0].agreement, 1.0);
  }
  {
    // A Greek character given to another picture (a look-alike, not a
    // twin) is no candidate at all.
    VKGlyphConversionRec record;
    prepare(&record);
    record.installed.glyphs[*greek].chars = VKGlyphChars();
    const std::optional<uint32_t> e = face->glyphForCharacter(U'e');
    ASSERT_TRUE(e);
    record.installed.glyphs[*e].chars.units[0] = 0x03B5;
    VKRankedList list;
    EXPECT_EQ(VKMatchGlyph(&record, &record.embedded.glyphs[*latin], 0, 1, &list), 0);
    for (const VKGlyphCandidate &candidate : list.entries)
      EXPECT_NE(candidate.chars.units[0], 0x03B5);
  }
}

// An edited entry is compared only when its picture has the glyph's size.
TEST(VKCompareWithEditedGlyph, OnlyPicturesOfTheGlyphsSize) {
  VKGlyphConversionRec record;
  paint(&record, {"####", "#..#", "####"});
  VKGlyphInfo &glyph = record.embedded.glyphs[0];
  VKFindInkBounds(&record, &record.embedded, &glyph);
  VKBuildRunTable(&record, &record.embedded, &glyph);
  VKEditedGlyph same;
  same.bounds = {10, 20, 13, 24};  // moved, same size
  same.image = glyph.image;
  same.imageLength = static_cast<int32_t>(glyph.image->size());
  EXPECT_EQ(VKCompareWithEditedGlyph(&record, &glyph, &same), 1);
  EXPECT_EQ(same.bounds, glyph.inkBounds);
  VKEditedGlyph wider;
  wider.bounds = {1, 2, 4, 7};
  wider.image = std::make_shared<std::vector<uint8_t>>(15, 0);
  wider.imageLength = 15;
  const int64_t comparisons = record.comparisons;
  EXPECT_EQ(VKCompareWithEditedGlyph(&record, &glyph, &wider), 0);
  EXPECT_EQ(record.comparisons, comparisons);
}

TEST(VKGlyphSetFiles, FileNames) {
  EXPECT_EQ(VKGlyphSetFileName(uniName("Foo"), kVKFontKindType1C), "Foo_T1C.vkg");
  EXPECT_EQ(VKGlyphSetFileName(uniName("Foo"), kVKFontKindOpenType), "Foo_OTCFF.vkg");
  EXPECT_EQ(VKGlyphSetFileName(uniName("Foo"), kVKFontKindOpenTypeCFF), "Foo_OTCFF.vkg");
  // Names from a PDF stay inside the folder.
  EXPECT_EQ(VKGlyphSetFileName(uniName("../../etc/x"), kVKFontKindTrueType), "_.._etc_x_TT.vkg");
  EXPECT_EQ(VKGlyphSetFileName(uniName("..."), kVKFontKindTrueType), "__TT.vkg");
  EXPECT_EQ(VKGlyphSetFileName(uniName("a\x01\\b"), kVKFontKindTrueType), "a__b_TT.vkg");
}

// Chunks of a glyph-set file.
struct SetWriter {
  std::ostringstream out;
  void chunk(const char *tag, const std::string &payload) {
    VKWriteGlyphSetChunk(out, tag, payload.data(), static_cast<uint32_t>(payload.size()));
  }
  static std::string word(uint32_t value) {
    std::string bytes(4, '\0');
    for (int index = 0; index < 4; ++index) bytes[index] = static_cast<char>(value >> (8 * index));
    return bytes;
  }
  static std::string name(const char *text) {
    std::string bytes;
    for (; *text != '\0'; ++text) bytes += std::string{*text, '\0'};
    return bytes;
  }
  // A 56-byte entry with the code, one character and the bounds.
  static std::string info(int32_t id, int32_t code, uint16_t character, VKShortRect bounds,
                          int32_t imageLength) {
    VKEditedGlyph entry;
    std::string bytes(56, '\0');
    const auto put16 = [&bytes](size_t at, int32_t value) {
      bytes[at] = static_cast<char>(value & 0xFF);
      bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    bytes.replace(0, 4, word(static_cast<uint32_t>(id)));
    bytes.replace(4, 4, word(static_cast<uint32_t>(code)));
    put16(8, character);
    put16(24, bounds.top);
    put16(26, bounds.left);
    put16(28, bounds.bottom);
    put16(30, bounds.right);
    bytes.replace(36, 4, word(static_cast<uint32_t>(imageLength)));
    return bytes;
  }
};

int32_t readSet(const std::string &bytes, VKEditedGlyphSet *set, const char *fontName = "Foo") {
  set->fontName = uniName(fontName);
  std::istringstream in(bytes);
  return VKReadEditedGlyphSet(in, set);
}

TEST(VKGlyphSetFiles, ReadingChunks) {
  SetWriter file;
  file.chunk("VKGS", SetWriter::word(kVKGlyphSetVersion));
  file.chunk("FNTN", SetWriter::name("Foo"));
  file.chunk("FTYP", SetWriter::word(12));
  file.chunk("NUMG", SetWriter::word(9));  // more than the entries that follow
  file.chunk("PDFI", "skipped");
  // A longer GINF: read in part, its rest skipped; its picture follows.
  file.chunk("GINF", SetWriter::info(1, 65, 'A', {0, 0, 2, 2}, 4) + "extra");
  file.chunk("GIMG", std::string(4, '\0'));
  // A GINF without GIMG has no picture.
  file.chunk("GINF", SetWriter::info(2, 66, 'B', {0, 0, 1, 1}, 1));
  // A picture whose length is not the bounds' area does not count.
  file.chunk("GINF", SetWriter::info(3, 67, 'C', {0, 0, 2, 2}, 3));
  file.chunk("GIMG", std::string(3, '\0'));
  file.chunk("FEND", "");
  VKEditedGlyphSet set;
  ASSERT_EQ(readSet(file.out.str(), &set), 0);
  EXPECT_EQ(set.entryCount, 9);
  ASSERT_EQ(set.entries.size(), 3u);
  EXPECT_EQ(set.entries[0].code, 65);
  EXPECT_EQ(set.entries[0].chars.units[0], u'A');
  ASSERT_TRUE(set.entries[0].image);
  EXPECT_EQ(set.entries[0].imageLength, 4);
  EXPECT_EQ(set.entries[0].owned, 1);
  EXPECT_EQ(set.entries[1].chars.units[0], u'B');
  EXPECT_FALSE(set.entries[1].image);
  EXPECT_EQ(set.entries[1].imageLength, 0);
  EXPECT_FALSE(set.entries[2].image);
  EXPECT_EQ(set.entries[2].imageLength, 0);
  // Another font's set, another magic, a cut file.
  VKEditedGlyphSet other;
  EXPECT_EQ(readSet(file.out.str(), &other, "Bar"), kVKGlyphSetWrongFile);
  SetWriter wrong;
  wrong.chunk("VKGS", SetWriter::word(4096));
  EXPECT_EQ(readSet(wrong.out.str(), &other), kVKGlyphSetWrongFile);
  for (size_t length = 0; length < file.out.str().size(); length += 7) {
    VKEditedGlyphSet cut;
    readSet(file.out.str().substr(0, length), &cut);
    EXPECT_LE(cut.entries.size(), 3u);
  }
}

TEST(VKGlyphSetFiles, LongFontNamesAreReadUpToTheirBuffer) {
  SetWriter file;
  file.chunk("VKGS", SetWriter::word(kVKGlyphSetVersion));
  file.chunk("FNTN", SetWriter::name(std::string(3000, 'F').c_str()));
  file.chunk("FEND", "");
  VKEditedGlyphSet set;
  EXPECT_EQ(readSet(file.out.str(), &set), kVKGlyphSetWrongFile);
}

VKGlyphChars charsOf(char16_t unit) {
  VKGlyphChars chars;
  chars.units[0] = unit;
  return chars;
}

std::string fileText(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Saving a font's set after the editor closed: glyphs new to the set are
// added; a glyph found in the set updates its entry only when it has a name,
// and an assignment the user emptied empties the entry.
TEST(VKGlyphSetFiles, SavingAddsNewGlyphsAndUpdatesNamedOnes) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("ardix-glyph-sets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + std::to_string(reinterpret_cast<uintptr_t>(&folder)));
  std::filesystem::create_directories(folder);
  VKGlyphConversionRec record;
  record.fontName = uniName("Foo");
  record.fontKind = kVKFontKindType1C;
  for (char16_t unit : {u'X', u'Y', u'Z'}) {
    VKEditedGlyph entry;
    entry.id = static_cast<int32_t>(record.glyphSet.entries.size()) + 1;
    entry.code = 100 + entry.id;
    entry.chars = charsOf(unit);
    record.glyphSet.entries.push_back(entry);
  }
  record.glyphSet.hasList = true;
  struct Glyph {
    const char *name;
    int32_t setID;
    char16_t characters;
    char16_t assignment;
  };
  // A glyph new to the set, one the user typed over, one without a name and
  // one whose characters the user removed; the found ones were recognised
  // from their entries.
  for (const Glyph &given : {Glyph{"a", 0, 0, u'a'}, Glyph{"b", 1, u'X', u'b'},
                             Glyph{"", 2, u'Y', u'c'}, Glyph{"d", 3, u'Z', 0}}) {
    VKGlyphInfo glyph;
    std::strcpy(glyph.name, given.name);
    glyph.flags = kVKGlyphUsed;
    glyph.glyphSetID = given.setID;
    glyph.code = 7;
    glyph.chars = charsOf(given.characters);
    glyph.assignment = charsOf(given.assignment);
    record.embedded.glyphs.push_back(glyph);
  }
  auto *folderPath = new VKFilePath(folder.string(), true, false);
  ASSERT_EQ(VKSaveEditedGlyphSets({&record}, folderPath), 1);
  const std::filesystem::path file = folder / VKGlyphSetFileName(record.fontName, record.fontKind);
  VKEditedGlyphSet saved;
  ASSERT_EQ(readSet(fileText(file), &saved), 0);
  ASSERT_EQ(saved.entries.size(), 4u);
  EXPECT_EQ(saved.entries[0].chars.units[0], u'b');
  EXPECT_EQ(saved.entries[1].chars.units[0], u'Y');
  EXPECT_TRUE(saved.entries[2].chars.empty());
  EXPECT_EQ(saved.entries[3].id, 4);
  EXPECT_EQ(saved.entries[3].chars.units[0], u'a');
  EXPECT_EQ(record.embedded.glyphs[0].glyphSetID, 4);

  // Nothing changed since (the glyphs show what the set holds): the file is
  // not written again.
  for (VKGlyphInfo &glyph : record.embedded.glyphs) glyph.chars = glyph.assignment;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "kept";
  ASSERT_EQ(VKSaveEditedGlyphSets({&record}, folderPath), 1);
  EXPECT_EQ(fileText(file), "kept");
  folderPath->release();
  std::filesystem::remove_all(folder);
}

// A glyph's picture written into a new entry is still written when the set
// is saved again after a later edit.
TEST(VKGlyphSetFiles, ARewrittenSetKeepsTheGlyphsPicture) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("ardix-glyph-pictures-" + std::to_string(reinterpret_cast<uintptr_t>(&folder)));
  std::filesystem::create_directories(folder);
  VKGlyphConversionRec record;
  record.fontName = uniName("Foo");
  record.fontKind = kVKFontKindType1C;
  VKGlyphInfo glyph;
  std::strcpy(glyph.name, "g");
  glyph.flags = kVKGlyphUsed;
  glyph.code = 9;
  glyph.assignment = charsOf(u'a');
  glyph.inkBounds = {0, 0, 2, 3};
  glyph.image = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
  record.embedded.glyphs.push_back(glyph);
  auto *folderPath = new VKFilePath(folder.string(), true, false);
  ASSERT_EQ(VKSaveEditedGlyphSets({&record}, folderPath), 1);
  record.embedded.glyphs[0].assignment = charsOf(u'b');
  ASSERT_EQ(VKSaveEditedGlyphSets({&record}, folderPath), 1);
  VKEditedGlyphSet saved;
  ASSERT_EQ(
      readSet(fileText(folder / VKGlyphSetFileName(record.fontName, record.fontKind)), &saved), 0);
  ASSERT_EQ(saved.entries.size(), 1u);
  EXPECT_EQ(saved.entries[0].chars.units[0], u'b');
  ASSERT_NE(saved.entries[0].image, nullptr);
  EXPECT_EQ(*saved.entries[0].image, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  folderPath->release();
  std::filesystem::remove_all(folder);
}

}  // namespace
