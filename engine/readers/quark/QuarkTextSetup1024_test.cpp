// Style sheets, H&J sets and lists of versions 1024 to 1791, read from
// records made in the test.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using quarktest::put16;
using quarktest::put32;
using quarktest::record;
using quarktest::RecordProject;

using quarktest::append;

// Packs style, hyphenation and list entries at fixed offsets, wraps them in length-prefixed
// records and checks what the document's readers make of them. Each builder returns one entry of
// fixed size; a test joins several into one record, and the record's length tells the reader how
// many there are. RecordProject puts the records into one chain, so the readers must be called in
// the order in which the records were appended. The results are checked in styleLists, where style
// objects and plain extras lie side by side.
void putName(std::vector<uint8_t> *entry, size_t at, const std::string &name) {
  std::memcpy(entry->data() + at, name.data(), name.size());
}

// Fills the 20 bytes of a character format: font number at 0, size at 4, colour number at 12.
// Sizes are 16.16 fixed point, so 14 points are stored as 14 x 65536 = 917504.
void putFormat(std::vector<uint8_t> *entry, size_t at, uint16_t font, double size,
               uint16_t colour) {
  put16(entry, at, font);
  put32(entry, at + 4, static_cast<uint32_t>(size * 65536));
  put32(entry, at + 8, 1u << 16);
  put16(entry, at + 12, colour);
  put32(entry, at + 16, 1u << 16);
}

// The zero fill ends the name, which must stay shorter than the 72 bytes before the next field.
// Font 5 and colour 2 differ from the 7 and 3 of paragraphSheet, so a test can tell whose format
// was taken.
std::vector<uint8_t> characterSheet(const std::string &name, int16_t basedOn, double size) {
  std::vector<uint8_t> entry(140, 0);
  putName(&entry, 0, name);
  put16(&entry, 72, 0xFFFF);
  put16(&entry, 74, static_cast<uint16_t>(basedOn));
  putFormat(&entry, 84, 5, size, 2);
  return entry;
}

// next and characterSheet are sheet numbers counted from 1. A non-zero word at 92 promises a tab
// record after the paragraph record. The entry's own character format at 188 counts only when the
// named character sheet is not found.
std::vector<uint8_t> paragraphSheet(const std::string &name, int16_t next, int16_t characterSheet,
                                    bool tabs = false) {
  std::vector<uint8_t> entry(244, 0);
  putName(&entry, 0, name);
  put16(&entry, 72, static_cast<uint16_t>(next));
  put16(&entry, 84, static_cast<uint16_t>(characterSheet));
  put32(&entry, 92, tabs ? 1 : 0);
  put32(&entry, 96 + 12, 4u << 16);  // left indent
  putFormat(&entry, 188, 7, 9, 3);
  return entry;
}

// A missing name gives an empty string, so a comparison fails and no null pointer is followed.
std::string nameOf(const VKRef<VKString> &name) {
  return name ? std::string(name.get()->cString()) : std::string();
}

TEST(QuarkTextSetup1024Test, StyleSheetsAreNumberedAndParagraphSheetsListedLastFirst) {
  std::vector<uint8_t> characters;
  append(&characters, characterSheet("Emphasis", 0, 14));
  append(&characters, characterSheet("Small", 1, 8));
  std::vector<uint8_t> paragraphs;
  append(&paragraphs, paragraphSheet("A", 2, 2));
  append(&paragraphs, paragraphSheet("B", 3, 0, true));
  append(&paragraphs, paragraphSheet("C", -1, 9));
  paragraphs.resize(paragraphs.size() + 100, 0);  // not a whole entry

  std::vector<uint8_t> bytes = record(characters);
  append(&bytes, record(paragraphs));
  std::vector<uint8_t> stop(8, 0);
  // A tab stop takes 8 bytes: the alignment in the first and the position in 16.16 points at 4.
  stop[0] = 1;
  put32(&stop, 4, 30u << 16);
  append(&bytes, record(stop));  // B's tab list

  RecordProject project(bytes, 1024);
  // Each call reads on from where the chain stands: the character sheets, then the paragraph
  // sheets and B's tab record. Swapped calls would get each other's records.
  project.document->styleRecords.readCharacterStyleSheets1024();
  project.document->styleRecords.readParagraphStyleSheets1024();

  VKArray *characterList = project.document->styleLists.characterStyleSheets.get();
  ASSERT_EQ(characterList->count(), 2);
  auto *small = static_cast<VKCharStyle *>(characterList->objectAtIndex(1));
  EXPECT_EQ(nameOf(small->record.name), "Small");
  EXPECT_EQ(small->record.values[0], 2);
  EXPECT_EQ(project.document->styleLists.characterStyleSheetExtras[1].basedOn, 1);
  EXPECT_DOUBLE_EQ(small->record.attributes.pointSize, 8);

  VKArray *paragraphList = project.document->styleLists.styleSheets.get();
  ASSERT_EQ(paragraphList->count(), 3);
  // The record's 832 bytes are three entries of 244 and 100 left over, which give no fourth sheet.
  // Numbers follow the file while the list runs backwards, so C is number 3 at index 0.
  const char *expectedNames[] = {"C", "B", "A"};
  const int32_t expectedNumbers[] = {3, 2, 1};
  for (int64_t index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    auto *sheet = static_cast<VKParaStyle *>(paragraphList->objectAtIndex(index));
    EXPECT_EQ(nameOf(sheet->record.name), expectedNames[index]);
    EXPECT_EQ(sheet->record.values[0], expectedNumbers[index]);
    EXPECT_DOUBLE_EQ(sheet->record.paragraphAttributes.leftIndent, 4);
  }
  auto *a = static_cast<VKParaStyle *>(paragraphList->objectAtIndex(2));
  auto *b = static_cast<VKParaStyle *>(paragraphList->objectAtIndex(1));
  auto *c = static_cast<VKParaStyle *>(paragraphList->objectAtIndex(0));
  // The extras run in the order of the list, not of the file: index 2 is A, whose next style is 2,
  // while C has -1.
  EXPECT_EQ(project.document->styleLists.styleSheetExtras[2].nextStyle, 2);
  // A names character sheet 2 and takes its attributes; C names none that exists.
  EXPECT_DOUBLE_EQ(a->record.characterAttributes.pointSize, 8);
  EXPECT_EQ(a->record.characterAttributes.fillColor, 2);
  EXPECT_DOUBLE_EQ(c->record.characterAttributes.pointSize, 9);
  EXPECT_EQ(c->record.characterAttributes.fillColor, 3);
  ASSERT_TRUE(b->record.paragraphAttributes.tabList);
  ASSERT_EQ(b->record.paragraphAttributes.tabList.get()->count(), 1);
  const auto *tab =
      reinterpret_cast<const VKTabStopRec *>(b->record.paragraphAttributes.tabList.get()->bytes());
  EXPECT_EQ(tab->alignment, 1);
  EXPECT_DOUBLE_EQ(tab->position, 30);
  EXPECT_FALSE(a->record.paragraphAttributes.tabList);
}

// Version 4 files store the paragraph sheets before the character sheets
// they name: a paragraph sheet still takes its character sheet's attributes
// (font, size, colour), not its own unused character format.
TEST(QuarkTextSetup1024Test, ParagraphSheetsReadFirstTakeTheirCharacterSheet) {
  std::vector<uint8_t> paragraphs;
  append(&paragraphs, paragraphSheet("A", -1, 2));
  append(&paragraphs, paragraphSheet("B", -1, 9));
  std::vector<uint8_t> characters;
  append(&characters, characterSheet("Normal", 0, 12));
  append(&characters, characterSheet("Small", 1, 8));
  // Offset 84 of the second 140-byte entry. Font 11 differs from Normal's 5 and the paragraph
  // format's 7, so the records hold three distinct fonts.
  put16(&characters, 140 + 84, 11);  // Small's font

  std::vector<uint8_t> bytes = record(paragraphs);
  append(&bytes, record(characters));
  RecordProject project(bytes, 1024);
  // Sheet 2 is not known yet during this call, so A can take its attributes only once the
  // character sheets are read too. The checks must follow both calls.
  project.document->styleRecords.readParagraphStyleSheets1024();
  project.document->styleRecords.readCharacterStyleSheets1024();

  VKArray *paragraphList = project.document->styleLists.styleSheets.get();
  ASSERT_EQ(paragraphList->count(), 2);
  auto *a = static_cast<VKParaStyle *>(paragraphList->objectAtIndex(1));
  auto *b = static_cast<VKParaStyle *>(paragraphList->objectAtIndex(0));
  ASSERT_EQ(nameOf(a->record.name), "A");
  auto *small = static_cast<VKCharStyle *>(
      project.document->styleLists.characterStyleSheets.get()->objectAtIndex(1));
  EXPECT_EQ(a->record.characterAttributes.appliedFont, small->record.attributes.appliedFont);
  EXPECT_DOUBLE_EQ(a->record.characterAttributes.pointSize, 8);
  EXPECT_EQ(a->record.characterAttributes.fillColor, 2);
  // B names no character sheet and keeps its own format.
  EXPECT_DOUBLE_EQ(b->record.characterAttributes.pointSize, 9);
  EXPECT_EQ(b->record.characterAttributes.fillColor, 3);
}

std::vector<uint8_t> hyphenationSet(const std::string &name, uint8_t smallest, double zone,
                                    double wordMinimum) {
  std::vector<uint8_t> entry(112, 0);
  put16(&entry, 2, 1u << 9);
  entry[4] = smallest;
  entry[5] = 3;
  entry[6] = 2;
  entry[7] = 4;
  put32(&entry, 8, static_cast<uint32_t>(zone * 65536));
  put16(&entry, 12, 1u << 6);  // across columns
  entry[14] = 1;               // hyphenation on
  // Converting a negative double straight to an unsigned type is undefined, so it passes through
  // int32_t: -0.15 x 65536 becomes -9830. The lost fraction is why the test compares with a
  // tolerance.
  put32(&entry, 16, static_cast<uint32_t>(static_cast<int32_t>(wordMinimum * 65536)));
  putName(&entry, 48, name);
  return entry;
}

// A set's number is its index in file order, where style sheets count from 1.
TEST(QuarkTextSetup1024Test, HyphenationSetsAreNumberedFromZero) {
  std::vector<uint8_t> sets;
  append(&sets, hyphenationSet("Standard", 6, 18, -0.15));
  append(&sets, hyphenationSet("Tight", 4, 0, 0));
  RecordProject project(record(sets), 1280);
  project.document->styleRecords.readHyphenationSets1024();
  ASSERT_EQ(project.document->styleLists.hyphenationSets.get()->count(), 2);
  ASSERT_EQ(project.document->styleLists.hjSets.size(), 2u);
  auto *first =
      static_cast<VKHandJ *>(project.document->styleLists.hyphenationSets.get()->objectAtIndex(0));
  EXPECT_EQ(nameOf(first->record.name), "Standard");
  EXPECT_EQ(first->record.values[0], 0);
  EXPECT_EQ(project.document->styleLists.hjSets[1].id, 1);
  const vkReader::QuarkHJSet &set = project.document->styleLists.hjSets[0];
  EXPECT_EQ(set.smallestWord, 6);
  EXPECT_EQ(set.minimumBefore, 3);
  EXPECT_EQ(set.hyphensInARow, 4);
  EXPECT_DOUBLE_EQ(set.hyphenationZone, 18);
  EXPECT_NEAR(set.wordSpacing[0], -0.15, 1e-4);
  // The flags are gathered from three places: bit 9 of the word at 2, bit 6 of the word at 12 and
  // the byte at 14 together appear as bits 2, 4 and 11.
  EXPECT_EQ(set.flags, (1u << 2) | (1u << 4) | (1u << 11));
}

// A big-endian file: the set's values are reversed, its counted name is not.
TEST(QuarkTextSetup1024Test, BigEndianHyphenationSetsKeepTheirNames) {
  std::vector<uint8_t> entry(112, 0);
  entry[4] = 6;
  const uint32_t zone = 18u << 16;
  for (int k = 0; k < 4; ++k) entry[8 + k] = static_cast<uint8_t>(zone >> (24 - 8 * k));
  const uint32_t further = 3u << 16;
  for (int k = 0; k < 4; ++k) entry[40 + k] = static_cast<uint8_t>(further >> (24 - 8 * k));
  const std::string name = "Standard";
  entry[48] = static_cast<uint8_t>(name.size());
  std::memcpy(entry.data() + 49, name.data(), name.size());
  // The length 112 is written by hand with its highest byte first, because record() writes
  // little-endian.
  std::vector<uint8_t> bytes = {0, 0, 0, 112};
  append(&bytes, entry);
  // These bytes replace the II at offsets 2 and 3 before the file is opened, so opening it chooses
  // the byte order.
  RecordProject project(bytes, 1280, {{2, 'M'}, {3, 'M'}});
  ASSERT_NE(project.manager->byteOrder, kVKQuarkLittleEndian);
  project.document->styleRecords.readHyphenationSets1024();
  ASSERT_EQ(project.document->styleLists.hyphenationSets.get()->count(), 1);
  auto *set =
      static_cast<VKHandJ *>(project.document->styleLists.hyphenationSets.get()->objectAtIndex(0));
  EXPECT_EQ(nameOf(set->record.name), "Standard");
  EXPECT_DOUBLE_EQ(project.document->styleLists.hjSets[0].hyphenationZone, 18);
  EXPECT_DOUBLE_EQ(set->record.spacing[7], 3);
}

TEST(QuarkTextSetup1024Test, ListsNeedOneWholeEntry) {
  // One byte short of an entry: the list array is not made at all, rather than made empty.
  RecordProject none(record(std::vector<uint8_t>(323, 0)), 1280);
  none.document->styleRecords.readListStyles1024();
  EXPECT_FALSE(none.document->styleLists.listStyles);

  std::vector<uint8_t> entry(324, 0);
  putName(&entry, 0, "Outline");
  put16(&entry, 64, 5);
  put16(&entry, 66, 0x8000);
  // The 32 levels of 8 bytes fill 68 to 324 exactly. 0xFFFF marks a level as unused, so the first
  // two alone count as in use.
  for (int level = 0; level < 32; ++level) put16(&entry, 68 + 8 * level, level < 2 ? 1 : 0xFFFF);
  RecordProject project(record(entry), 1280);
  project.document->styleRecords.readListStyles1024();
  ASSERT_TRUE(project.document->styleLists.listStyles);
  ASSERT_EQ(project.document->styleLists.listStyles.get()->count(), 1);
  auto *list =
      static_cast<VKListStyle *>(project.document->styleLists.listStyles.get()->objectAtIndex(0));
  EXPECT_EQ(nameOf(list->record.name), "Outline");
  EXPECT_EQ(list->record.value, 5);
  EXPECT_EQ(list->record.flag, 1);
  EXPECT_EQ(list->record.entriesInUse, 2);
}

}  // namespace
