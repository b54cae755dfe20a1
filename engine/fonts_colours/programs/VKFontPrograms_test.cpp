/*
 * Checks the font-program readers on small programs built byte by byte, and the added Unicode map
 * also on an installed font. Builder functions make single tables from big-endian numbers, and
 * sfnt or cff wraps them into a whole program. Examined then owns the bytes and the record that a
 * reader fills; the tests look at the kind, the flags and the lists, or ask the lookup functions.
 * Two tests also read every proper prefix of a program to exercise the bounds checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/programs/VKCFFProgram.h"
#include "engine/fonts_colours/programs/VKSfntProgram.h"
#include "engine/foundation/containers/VKData.h"
#include "platform/text/Font.h"
#include "platform/text/InstalledFonts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits, high byte first; the casts drop the rest, so 0x12345 is written as 23
// 45.
void put16(Bytes *bytes, uint32_t value) {
  bytes->push_back(static_cast<uint8_t>(value >> 8));
  bytes->push_back(static_cast<uint8_t>(value));
}

void put32(Bytes *bytes, uint32_t value) {
  put16(bytes, value >> 16);
  put16(bytes, value & 0xFFFF);
}

void putText(Bytes *bytes, const std::string &text) {
  bytes->insert(bytes->end(), text.begin(), text.end());
}

// A program under examination, its tables released with it.
struct Examined {
  // The data is moved into the member before the body takes its address. The pointers lead into
  // this same object and the destructor releases the lists, so an Examined must stay where it is
  // built: a copy would share both.
  explicit Examined(Bytes data, int32_t startKind = kVKFontKindUnknown)
      : bytes(std::move(data)), kind(startKind) {
    program.bytes = bytes.data();
    program.length = static_cast<int64_t>(bytes.size());
    program.kind = &kind;
    program.flags = &flags;
    program.tables = &tables;
  }
  ~Examined() { VKFontProgramTablesRelease(&tables); }

  Bytes bytes;
  int32_t kind;
  uint16_t flags = 0;
  VKFontProgramTables tables = {};
  VKFontProgram program = {};
};

// A format 4 'cmap' subtable mapping 'A' to glyph 5 and 'B'-'C' through the
// glyph array to 7 and 8.
Bytes cmapTable(uint16_t subtableCount) {
  Bytes table;
  put16(&table, 0);
  put16(&table, subtableCount);
  // Every record points at the same single subtable just after the records: at 12 for one record,
  // at 124 for fifteen.
  for (uint16_t index = 0; index < subtableCount; ++index) {
    put16(&table, 3);
    put16(&table, 1);
    put32(&table, 4 + 8u * subtableCount);
  }
  const uint16_t segments = 3;
  Bytes subtable;
  put16(&subtable, 4);
  put16(&subtable, 0);  // length, patched below
  put16(&subtable, 0);
  put16(&subtable, segments * 2);
  put16(&subtable, 4);
  put16(&subtable, 1);
  put16(&subtable, 2);
  for (uint16_t end : {0x41, 0x43, 0xFFFF}) put16(&subtable, end);
  put16(&subtable, 0);
  for (uint16_t start : {0x41, 0x42, 0xFFFF}) put16(&subtable, start);
  // The first delta wraps: 5 - 0x41 is stored as 0xFFC4, and 0x41 + 0xFFC4 is 5 again in 16 bits.
  // The last segment takes 0xFFFF + 1 to glyph 0.
  for (uint16_t delta : {static_cast<uint16_t>(5 - 0x41), uint16_t{0}, uint16_t{1}})
    put16(&subtable, delta);
  // Segment 1 reads glyphIdArray[0]: 2 segments on from its own slot, in bytes.
  for (uint16_t offset : {uint16_t{0}, uint16_t{4}, uint16_t{0}}) put16(&subtable, offset);
  put16(&subtable, 7);
  put16(&subtable, 8);
  // The length counts the whole subtable, 44 bytes here. The reader derives the size of the glyph
  // array from it, so a zero left in place would lose glyphs 7 and 8.
  subtable[2] = static_cast<uint8_t>(subtable.size() >> 8);
  subtable[3] = static_cast<uint8_t>(subtable.size());
  table.insert(table.end(), subtable.begin(), subtable.end());
  return table;
}

Bytes postTable(uint32_t version) {
  Bytes table;
  put32(&table, version);
  table.resize(32, 0);
  put16(&table, 4);
  // Glyphs 0 and 2 take standard names, glyphs 1 and 3 the table's own: 258 is its first string
  // and 260 its third. No glyph uses "second", which shows that strings are picked by index and
  // not handed out in order.
  for (uint16_t index : {0, 258, 36, 260}) put16(&table, index);
  for (const std::string name : {"first", "second", "third"}) {
    table.push_back(static_cast<uint8_t>(name.size()));
    putText(&table, name);
  }
  return table;
}

// Packs the tables straight after the directory, without padding; with two tables the first starts
// at 12 + 2 * 16 = 44. The search fields and checksums stay 0, as neither VKReadSfntProgram nor
// VKSfntWithUnicodeCmap looks at them.
Bytes sfnt(uint32_t signature, const std::vector<std::pair<std::string, Bytes>> &tables) {
  Bytes program;
  put32(&program, signature);
  put16(&program, static_cast<uint16_t>(tables.size()));
  put16(&program, 0);
  put16(&program, 0);
  put16(&program, 0);
  uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
  for (const auto &[tag, data] : tables) {
    putText(&program, tag);
    put32(&program, 0);
    put32(&program, offset);
    put32(&program, static_cast<uint32_t>(data.size()));
    offset += static_cast<uint32_t>(data.size());
  }
  for (const auto &[tag, data] : tables) program.insert(program.end(), data.begin(), data.end());
  return program;
}

TEST(VKFontPrograms, ReadsCharacterMapsAndGlyphNamesOfSfntPrograms) {
  Examined examined(sfnt(0x00010000, {{"cmap", cmapTable(1)}, {"post", postTable(0x00020000)}}));
  VKReadSfntProgram(&examined.program);
  EXPECT_EQ(examined.kind, kVKFontKindTrueType);
  EXPECT_EQ(examined.flags & (kVKProgramSfntRead | kVKProgramCmapRead | kVKProgramPostNamesRead),
            kVKProgramSfntRead | kVKProgramCmapRead | kVKProgramPostNamesRead);
  ASSERT_EQ(examined.tables.cmapSubtableCount, 1);
  const auto *subtable =
      reinterpret_cast<const VKCmapSubtable *>(examined.tables.cmapSubtables->bytes());
  EXPECT_EQ(subtable->format, 4);
  EXPECT_EQ(VKCmapGlyphForCode(subtable, 'A'), 5);
  EXPECT_EQ(VKCmapGlyphForCode(subtable, 'B'), 7);
  EXPECT_EQ(VKCmapGlyphForCode(subtable, 'C'), 8);
  // 'Z' lies above the first two segments and below the start of the last, 0xFFFF.
  EXPECT_EQ(VKCmapGlyphForCode(subtable, 'Z'), 0);

  EXPECT_STREQ(VKPostGlyphNameForGlyph(&examined.tables, 0)->name, ".notdef");
  EXPECT_STREQ(VKPostGlyphNameForGlyph(&examined.tables, 1)->name, "first");
  EXPECT_STREQ(VKPostGlyphNameForGlyph(&examined.tables, 2)->name, "A");
  EXPECT_EQ(VKPostGlyphNameForGlyph(&examined.tables, 2)->unicode, u'A');
  EXPECT_STREQ(VKPostGlyphNameForGlyph(&examined.tables, 3)->name, "third");
  // A glyph outside the table maps to glyph 0.
  EXPECT_STREQ(VKPostGlyphNameForGlyph(&examined.tables, 99)->name, ".notdef");
}

// The bytes of the program's table with the tag; empty when it has none.
Bytes tableOf(const Bytes &program, const char *tag) {
  // Reads without bounds checks, so the program must hold a complete directory and the table it
  // names.
  const uint16_t count = static_cast<uint16_t>(program[4] << 8 | program[5]);
  for (uint16_t index = 0; index < count; ++index) {
    const uint8_t *record = program.data() + 12 + 16 * index;
    if (std::memcmp(record, tag, 4) != 0) continue;
    const auto read32 = [](const uint8_t *at) {
      return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
             static_cast<uint32_t>(at[2]) << 8 | at[3];
    };
    return Bytes(program.begin() + read32(record + 8),
                 program.begin() + read32(record + 8) + read32(record + 12));
  }
  return {};
}

TEST(VKFontPrograms, UnicodeCharacterMapAddedToSfntPrograms) {
  // A program whose cmap maps codes: the Unicode subtable joins its own,
  // which still maps as before, and its other tables stay.
  const Bytes program = sfnt(0x00010000, {{"cmap", cmapTable(1)}, {"post", postTable(0x00020000)}});
  const Bytes mapped = VKSfntWithUnicodeCmap(program.data(), static_cast<int64_t>(program.size()),
                                             {{'a', 9}, {'b', 10}, {'x', 3}});
  ASSERT_FALSE(mapped.empty());
  Examined examined(mapped);
  VKReadSfntProgram(&examined.program);
  EXPECT_EQ(examined.kind, kVKFontKindTrueType);
  // The old subtable is platform 3, encoding 1, so the new one, encoding 10, sorts after it.
  ASSERT_EQ(examined.tables.cmapSubtableCount, 2);
  const auto *subtables =
      reinterpret_cast<const VKCmapSubtable *>(examined.tables.cmapSubtables->bytes());
  EXPECT_EQ(VKCmapGlyphForCode(&subtables[0], 'A'), 5);
  EXPECT_EQ(VKCmapGlyphForCode(&subtables[0], 'C'), 8);
  EXPECT_EQ(subtables[1].platformID, 3);
  EXPECT_EQ(subtables[1].encodingID, 10);
  EXPECT_EQ(subtables[1].format, 12);
  EXPECT_STREQ(VKPostGlyphNameForGlyph(&examined.tables, 1)->name, "first");
  // Its groups: 'a'-'b' from glyph 9, 'x' to glyph 3.
  const Bytes cmap = tableOf(mapped, "cmap");
  // A format 12 subtable has a 16-byte header and 12 bytes per group, here two. The comparison
  // starts at its byte 12, the group count, and can run to the table's end because the new
  // subtable is written last.
  ASSERT_GE(cmap.size(), subtables[1].offset + 16 + 24u);
  const Bytes groups(cmap.begin() + subtables[1].offset + 12, cmap.end());
  Bytes expected;
  for (uint32_t value : {2u, 'a' + 0u, 'b' + 0u, 9u, 'x' + 0u, 'x' + 0u, 3u})
    put32(&expected, value);
  EXPECT_EQ(groups, expected);

  // A program without a cmap gains one; no sfnt program, a truncated one
  // and one whose table lies outside it give nothing.
  const Bytes bare = sfnt(0x00010000, {{"post", postTable(0x00030000)}});
  const Bytes added =
      VKSfntWithUnicodeCmap(bare.data(), static_cast<int64_t>(bare.size()), {{'a', 1}});
  EXPECT_FALSE(tableOf(added, "cmap").empty());
  EXPECT_FALSE(tableOf(added, "post").empty());
  const Bytes otherKind = sfnt(0x74746366, {{"cmap", cmapTable(1)}});  // 'ttcf'
  EXPECT_TRUE(
      VKSfntWithUnicodeCmap(otherKind.data(), static_cast<int64_t>(otherKind.size()), {{'a', 1}})
          .empty());
  // Twenty bytes hold the header but not the 44 that two directory records need.
  EXPECT_TRUE(VKSfntWithUnicodeCmap(program.data(), 20, {{'a', 1}}).empty());
  // The first record starts at 12 and its offset field 8 bytes on, so this sets the top byte: 44
  // becomes 0x7F00002C.
  Bytes outside = program;
  outside[12 + 8] = 0x7F;  // the first table's offset far past the end
  EXPECT_TRUE(
      VKSfntWithUnicodeCmap(outside.data(), static_cast<int64_t>(outside.size()), {{'a', 1}})
          .empty());
}

TEST(VKFontPrograms, InstalledFontDrawsCharactersThroughTheAddedMap) {
  // FreeType takes the added Unicode subtable before the program's own.
  const auto descriptor = ardix::platform::DefaultSansFont(false, false);
  if (!descriptor || descriptor->path.empty()) GTEST_SKIP() << "no installed sans-serif font";
  std::ifstream in(descriptor->path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto original = ardix::platform::Font::FromData(bytes);
  if (!original || !original->glyphForCharacter('B'))
    GTEST_SKIP() << descriptor->path << " is no single font";
  const uint32_t glyphOfB = *original->glyphForCharacter('B');
  // 'A' is sent to the glyph of 'B', which the font's own map would not normally do, so the answer
  // tells which map was used.
  const Bytes mapped =
      VKSfntWithUnicodeCmap(bytes.data(), static_cast<int64_t>(bytes.size()), {{'A', glyphOfB}});
  ASSERT_FALSE(mapped.empty());
  const auto font = ardix::platform::Font::FromData(mapped);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->glyphForCharacter('A'), glyphOfB);
  // 'C' is not among the pairs, so finding nothing shows that the lookup does not fall back to the
  // font's own map.
  EXPECT_FALSE(font->glyphForCharacter('C'));
}

TEST(VKFontPrograms, SignaturesLimitsAndTruncatedTables) {
  Examined collection(sfnt(0x74746366, {{"cmap", cmapTable(1)}}));
  VKReadSfntProgram(&collection.program);
  EXPECT_EQ(collection.kind, kVKFontKindTrueTypeC);
  EXPECT_EQ(collection.tables.cmapSubtables, nullptr);

  // Fifteen records are cut to the kVKMaxCmapSubtables limit of 12. A version 3.0 'post' table has
  // no names, so its flag stays clear.
  Examined many(sfnt(0x00010000, {{"cmap", cmapTable(15)}, {"post", postTable(0x00030000)}}));
  VKReadSfntProgram(&many.program);
  EXPECT_EQ(many.tables.cmapSubtableCount, 12);
  EXPECT_EQ(many.flags & kVKProgramPostNamesRead, 0);

  // Six bytes are just enough for the signature and the table count. An unknown signature leaves
  // the kind alone but marks the program examined.
  Examined unknown(Bytes{'a', 'b', 'c', 'd', 0, 0});
  VKReadSfntProgram(&unknown.program);
  EXPECT_EQ(unknown.kind, kVKFontKindUnknown);
  EXPECT_NE(unknown.flags & kVKProgramExamined, 0);

  // Every prefix of a valid program reads without a fault.
  const Bytes whole = sfnt(0x00010000, {{"cmap", cmapTable(2)}, {"post", postTable(0x00020000)}});
  for (size_t length = 0; length < whole.size(); ++length) {
    // Each prefix gets a vector of its own rather than a smaller length over the whole program, so
    // a read past the cut leaves the vector instead of finding valid bytes.
    Examined cut(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    VKReadSfntProgram(&cut.program);
    if (cut.tables.cmapSubtables != nullptr && cut.tables.cmapSubtables->count() > 0) {
      const auto *subtable =
          reinterpret_cast<const VKCmapSubtable *>(cut.tables.cmapSubtables->bytes());
      VKCmapGlyphForCode(subtable, 'C');
    }
  }
}

// A bare CFF program: header, empty Name INDEX, a Top DICT with the given
// operators, empty String and Global Subr INDEXes, then extra data.
Bytes cff(const Bytes &topDict, const Bytes &tail) {
  Bytes program = {1, 0, 4, 1};
  put16(&program, 0);
  // INDEX offsets count from 1, so one DICT of 10 bytes has the offsets 1 and 11. They are single
  // bytes here, which limits the DICT to 254 bytes.
  put16(&program, 1);
  program.push_back(1);
  program.push_back(1);
  program.push_back(static_cast<uint8_t>(1 + topDict.size()));
  program.insert(program.end(), topDict.begin(), topDict.end());
  put16(&program, 0);
  put16(&program, 0);
  program.insert(program.end(), tail.begin(), tail.end());
  return program;
}

TEST(VKFontPrograms, ReadsCFFEncodingsAndCharsets) {
  // Header 4, Name INDEX 2, Top DICT INDEX 15 (a 10-byte DICT), String and
  // Global Subr INDEXes 2 each: the tail starts at 25.
  constexpr uint8_t kTail = 25;
  Bytes tail = {1};  // charset format 1
  put16(&tail, 1);
  tail.push_back(2);  // glyphs 1 to 3: all of them
  put16(&tail, 100);
  tail.push_back(9);  // never read: the glyphs are covered
  const auto charStrings = static_cast<uint8_t>(kTail + tail.size());
  put16(&tail, 4);
  // Encoding 1 (expert), charset at the tail, CharStrings of 4 glyphs.
  const Bytes topDict = {1 + 139, 16, 28, 0, kTail, 15, 28, 0, charStrings, 17};
  Examined examined(cff(topDict, tail), kVKFontKindType1C);
  VKReadCFFProgram(&examined.program);
  EXPECT_EQ(examined.kind, kVKFontKindType1C);
  EXPECT_NE(examined.flags & kVKProgramCFFRead, 0);
  EXPECT_NE(examined.tables.cffFlags & kVKCFFEncodingExpert, 0u);
  EXPECT_EQ(examined.tables.cffEncodings, nullptr);
  // CharStrings counts 4 glyphs, and the count kept is without glyph 0, which no charset lists.
  EXPECT_EQ(examined.tables.cffGlyphCount, 3);
  EXPECT_EQ(examined.tables.charsetFormat, 1);
  EXPECT_EQ(examined.tables.charsetRangeCount, 1);

  // Every prefix reads without a fault.
  const Bytes whole = cff(topDict, tail);
  for (size_t length = 0; length < whole.size(); ++length) {
    Examined cut(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    VKReadCFFProgram(&cut.program);
  }
}

TEST(VKFontPrograms, ReadsTheClearTextEncodingOfTypeOnePrograms) {
  Bytes program;
  putText(&program,
          "%!PS-AdobeFont-1.0: Test\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
          "dup 65 /A put\ndup 66 /B put\nreadonly def\ncurrentdict end\ncurrentfile eexec\n");
  Examined examined(program);
  VKReadCFFProgram(&examined.program);
  EXPECT_EQ(examined.kind, kVKFontKindPS);
  ASSERT_NE(examined.tables.type1Encoding, nullptr);
  // The "0 1 255" loop that fills the array with .notdef adds no entries; only the two "dup" lines
  // do.
  ASSERT_EQ(examined.tables.type1Encoding->count(), 2);
  const auto *entries =
      reinterpret_cast<const VKType1EncodingEntry *>(examined.tables.type1Encoding->bytes());
  EXPECT_EQ(entries[0].code, 65);
  EXPECT_STREQ(entries[1].glyphName, "B");
  EXPECT_EQ(VKType1EncodingUnicode(&examined.tables, examined.flags, 66), u'B');
  EXPECT_EQ(VKType1EncodingUnicode(&examined.tables, examined.flags, 32), 32);
  EXPECT_EQ(VKType1EncodingUnicode(&examined.tables, examined.flags, 67), 0);

  // "end" inside a glyph name does not end the array; "readonly def" does.
  Bytes dashes;
  putText(
      &dashes,
      "%!PS-AdobeFont-1.0: CMR10\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
      "dup 123 /endash put\ndup 124 /emdash put\nreadonly def\ncurrentdict end\n"
      "currentfile eexec\ndup 200 /junk put\n");
  Examined withDashes(dashes);
  VKReadCFFProgram(&withDashes.program);
  ASSERT_NE(withDashes.tables.type1Encoding, nullptr);
  // Code 200 comes after the end of the array and must not be counted.
  ASSERT_EQ(withDashes.tables.type1Encoding->count(), 2);
  const auto *dashEntries =
      reinterpret_cast<const VKType1EncodingEntry *>(withDashes.tables.type1Encoding->bytes());
  EXPECT_STREQ(dashEntries[0].glyphName, "endash");
  EXPECT_EQ(dashEntries[1].code, 124);

  Bytes bare;
  putText(&bare, "%!PS-AdobeFont-1.0 without an encoding");
  Examined withoutEncoding(bare);
  VKReadCFFProgram(&withoutEncoding.program);
  EXPECT_EQ(withoutEncoding.kind, kVKFontKindPS);
  EXPECT_EQ(withoutEncoding.tables.type1Encoding, nullptr);
}

// A glyph name takes its character from the symbol glyph-name table first,
// then from the caller's mapping; the Macintosh names serve only a caller
// without one.
TEST(VKFontPrograms, TypeOneGlyphNamesGoToTheSymbolTableThenTheCallersMapping) {
  Bytes program;
  putText(&program,
          "%!PS-AdobeFont-1.0: CMEX10\n/Encoding 256 array\n"
          "dup 80 /summationdisplay put\ndup 87 /Omega put\ndup 88 /B put\nreadonly def\n");
  Examined mapped(program);
  // Records the names that reach the callback. The lambda captures nothing, as it must turn into a
  // plain function pointer, so the vector travels through glyphNameData and has to outlive the
  // read.
  std::vector<std::string> asked;
  mapped.program.glyphNameToUnicode = [](const char *name, void *data) -> uint16_t {
    static_cast<std::vector<std::string> *>(data)->push_back(name);
    return std::string(name) == "Omega" ? 0x2126 : 0;
  };
  mapped.program.glyphNameData = &asked;
  VKReadCFFProgram(&mapped.program);
  EXPECT_EQ(VKType1EncodingUnicode(&mapped.tables, mapped.flags, 80), 0x2211);
  EXPECT_EQ(VKType1EncodingUnicode(&mapped.tables, mapped.flags, 87), 0x2126);
  // The callback answers 0 for "B", and that stands: the Macintosh names would have given 'B'.
  EXPECT_EQ(VKType1EncodingUnicode(&mapped.tables, mapped.flags, 88), 0);
  // summationdisplay is missing from the log, so the symbol table answered before the callback was
  // asked.
  EXPECT_EQ(asked, (std::vector<std::string>{"Omega", "B"}));

  Examined unmapped(program);
  VKReadCFFProgram(&unmapped.program);
  // Omega is 0x03A9 here and 0x2126 above, so the value shows which source answered.
  EXPECT_EQ(VKType1EncodingUnicode(&unmapped.tables, unmapped.flags, 87), 0x03A9);
  EXPECT_EQ(VKType1EncodingUnicode(&unmapped.tables, unmapped.flags, 88), u'B');
}

}  // namespace
