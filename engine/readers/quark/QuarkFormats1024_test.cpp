// Tab lists and the character and paragraph formats of versions 1024 to
// 1791, read from records made in the test.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using quarktest::put16;
using quarktest::put32;
using quarktest::record;
using quarktest::RecordProject;

using quarktest::append;

// Checks the tab list, character format and paragraph format readers against byte records put
// together by small builders. Each builder fills a zeroed buffer at fixed offsets and scales
// measures by 65536; record and append then chain the pieces into the input of a RecordProject,
// whose version number selects the stored form. A test calls a formatReader method and looks at
// the project's styleLists or at what the method handed back. stopsOf reaches into the tab list
// table, which must already exist, and returns a pointer borrowed from the list, so the project
// has to outlive it.
const VKTabStopRec *stopsOf(const RecordProject &project, int64_t list, int64_t *count) {
  auto *data =
      static_cast<VKData *>(project.document->styleLists.tabLists.get()->objectAtIndex(list));
  *count = data->count();
  return reinterpret_cast<const VKTabStopRec *>(data->bytes());
}

// An 8-byte stop of the older form.
std::vector<uint8_t> shortStop(uint8_t alignment, uint8_t alignOn, uint16_t leader,
                               double position) {
  std::vector<uint8_t> stop(8, 0);
  stop[0] = alignment;
  stop[1] = alignOn;
  put16(&stop, 2, leader);
  // Positions are 16.16 fixed point, 72.5 being stored as 4751360. They must not be negative,
  // since such a double has no defined conversion to an unsigned type.
  put32(&stop, 4, static_cast<uint32_t>(position * 65536));
  return stop;
}

// A 16-byte stop of the newer form.
std::vector<uint8_t> wideStop(uint16_t alignment, uint32_t alignOn, uint16_t leader1,
                              uint16_t leader2, double position) {
  // Bytes 2 and 3 stay zero; the reader takes nothing from them.
  std::vector<uint8_t> stop(16, 0);
  put16(&stop, 0, alignment);
  put32(&stop, 4, alignOn);
  put16(&stop, 8, leader1);
  put16(&stop, 10, leader2);
  put32(&stop, 12, static_cast<uint32_t>(position * 65536));
  return stop;
}

// Version 1280 takes the indexed path: an index of three entries, then one data record for each.
// The middle record is too short for a stop but must hold its place, or the third list would turn
// up at index 1.
TEST(QuarkTabListsTest, IndexedListsKeepFileOrderAndEmptyRecordsGiveEmptyLists) {
  // Zeros are enough for the index, because only its length is used: 24 / 8 = 3 lists.
  std::vector<uint8_t> bytes = record(std::vector<uint8_t>(3 * 8, 0));
  std::vector<uint8_t> first = shortStop(1, 1, 0x2E20, 36);
  append(&first, shortStop(9, 2, 0x2D, 72.5));
  append(&bytes, record(first));
  append(&bytes, record({1, 2, 3}));  // shorter than one stop
  append(&bytes, record(shortStop(2, 0x3A, 0, 10)));
  RecordProject project(bytes, 1280);
  project.document->formatReader.readTabLists();
  ASSERT_TRUE(project.document->styleLists.tabLists);
  ASSERT_EQ(project.document->styleLists.tabLists.get()->count(), 3);

  int64_t count = 0;
  const VKTabStopRec *stops = stopsOf(project, 0, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(stops[0].alignment, 1);
  EXPECT_EQ(stops[0].alignmentCharacter, '.');
  EXPECT_EQ(stops[0].leaderCount, 2);
  // The word 0x2E20 is split low byte first: 0x20 is the space and 0x2E the full stop.
  EXPECT_EQ(stops[0].leader[0], ' ');
  EXPECT_EQ(stops[0].leader[1], '.');
  EXPECT_DOUBLE_EQ(stops[0].position, 36);
  EXPECT_EQ(stops[1].alignment, 0);  // outside 0 to 3
  EXPECT_EQ(stops[1].alignmentCharacter, ',');
  EXPECT_EQ(stops[1].leaderCount, 1);
  EXPECT_EQ(stops[1].leader[0], '-');
  EXPECT_DOUBLE_EQ(stops[1].position, 72.5);

  // 3 / 8 leaves no whole stop, so readTabList returns null and readTabLists puts an empty list in
  // its place.
  stopsOf(project, 1, &count);
  EXPECT_EQ(count, 0);
  stops = stopsOf(project, 2, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(stops[0].alignmentCharacter, ':');
  EXPECT_EQ(stops[0].leaderCount, 0);
}

// Calls readTabList directly with convert false, so the stops must already be in the little-endian
// order that the fill helper loads.
TEST(QuarkTabListsTest, WideStopsFromVersion2048) {
  std::vector<uint8_t> stops = wideStop(3, 2, '.', 0, 18);
  append(&stops, wideStop(1, 0, '-', '=', 20));
  RecordProject project(record(stops), 2048);
  VKData *raw = nullptr;
  project.document->formatReader.readTabList(&raw, false);
  auto list = VKRef<VKData>::adopt(raw);
  ASSERT_TRUE(list);
  ASSERT_EQ(list.get()->count(), 2);
  const auto *stop = reinterpret_cast<const VKTabStopRec *>(list.get()->bytes());
  EXPECT_EQ(stop[0].alignment, 3);
  EXPECT_EQ(stop[0].alignmentCharacter, ',');
  EXPECT_EQ(stop[0].leaderCount, 1);
  EXPECT_EQ(stop[1].alignmentCharacter, '.');
  EXPECT_EQ(stop[1].leaderCount, 2);
  EXPECT_EQ(stop[1].leader[1], '=');
  EXPECT_DOUBLE_EQ(stop[1].position, 20);

  RecordProject empty(record({}), 2048);
  // Starting from a non-null pointer shows that readTabList itself clears it when the record is
  // empty. The value is never dereferenced.
  VKData *none = reinterpret_cast<VKData *>(1);
  empty.document->formatReader.readTabList(&none, false);
  EXPECT_EQ(none, nullptr);
}

// From version 2560 there is no index record: a 32-bit list count comes first, then for each list
// an 8-byte header with its stop count at offset 2, followed by the stops.
TEST(QuarkTabListsTest, CountedListsFrom2560DropImplausibleStops) {
  std::vector<uint8_t> bytes;
  put32(&bytes, 0, 2);
  std::vector<uint8_t> header(8, 0);
  put16(&header, 2, 3);
  append(&bytes, header);
  append(&bytes, wideStop(6, '.', ' ', '.', 12));  // kept: alignment up to 6
  append(&bytes, wideStop(7, '.', 0, 0, 24));      // alignment outside 0 to 6
  // The letter is not closing punctuation, so nothing makes up for the leader of 300 and the stop
  // is dropped.
  append(&bytes, wideStop(0, 'x', 300, 0, 36));    // leader above 255
  // The header is used again with a count of 0; this second list must still get an entry in the
  // table.
  put16(&header, 2, 0);
  append(&bytes, header);
  RecordProject project(bytes, 2560);
  project.document->formatReader.readTabLists();
  ASSERT_TRUE(project.document->styleLists.tabLists);
  ASSERT_EQ(project.document->styleLists.tabLists.get()->count(), 2);
  int64_t count = 0;
  const VKTabStopRec *stops = stopsOf(project, 0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(stops[0].alignment, 0);  // kept, but the model knows 0 to 3
  EXPECT_DOUBLE_EQ(stops[0].position, 12);
  stopsOf(project, 1, &count);
  EXPECT_EQ(count, 0);
}

// The input claims 2147483647 lists and 65535 stops in the first of them, yet ends after 12 bytes.
// The call returns quickly only because both loops watch the end of the stream.
TEST(QuarkTabListsTest, HugeCountOnTruncatedDataEnds) {
  std::vector<uint8_t> bytes;
  put32(&bytes, 0, 0x7FFFFFFF);
  std::vector<uint8_t> header(8, 0);
  put16(&header, 2, 0xFFFF);
  append(&bytes, header);
  RecordProject project(bytes, 2560);
  project.document->formatReader.readTabLists();
  ASSERT_TRUE(project.document->styleLists.tabLists);
  // The exact number of lists is left open; the limit only has to lie far below the claimed count.
  EXPECT_LT(project.document->styleLists.tabLists.get()->count(), 100000);
}

// A 56-byte character format.
std::vector<uint8_t> characterFormat(uint16_t font, double size, double scale = 1,
                                     uint16_t colour = 3, double shade = 0.5) {
  // The default colour 3 and shade 0.5 differ from the repaired values 1 and 100 percent, so a
  // repair cannot pass for the stored format.
  std::vector<uint8_t> format(56, 0);
  put16(&format, 0, font);
  put32(&format, 4, static_cast<uint32_t>(size * 65536));
  put32(&format, 8, static_cast<uint32_t>(scale * 65536));
  put16(&format, 12, colour);
  put32(&format, 16, static_cast<uint32_t>(shade * 65536));
  return format;
}

// Puts the 8 bytes that precede a format in the table before it, making an entry of 64 bytes. The
// first four carry kept, which is expected back in values[0] of the run.
std::vector<uint8_t> characterEntry(const std::vector<uint8_t> &format, int32_t kept = 0) {
  std::vector<uint8_t> entry(8, 0);
  put32(&entry, 0, static_cast<uint32_t>(kept));
  append(&entry, format);
  return entry;
}

// Covers three outcomes: size 0 leaves the document's defaults, an unusable font or size brings in
// a fixed set of values, and a valid format comes through with its own.
TEST(QuarkFormats1024Test, CharacterFormatsAreRepairedOrLeftAtTheDefaults) {
  std::vector<uint8_t> table;
  append(&table, characterEntry(characterFormat(0, 0), 7));        // size 0: defaults
  append(&table, characterEntry(characterFormat(0xFFFF, 12)));     // repaired
  append(&table, characterEntry(characterFormat(5, 10, 0.5, 4)));  // valid
  append(&table, characterEntry(characterFormat(5, 800)));         // too large: repaired
  // 4 * 64 + 30 = 286 bytes, which still hold only four whole entries.
  table.resize(table.size() + 30, 0);  // bytes after the last whole entry
  // From 1280 one record is skipped before the table.
  std::vector<uint8_t> bytes = record({9, 9, 9, 9});
  append(&bytes, record(table));
  RecordProject project(bytes, 1280);
  project.document->formatReader.readCharacterFormats(vkReader::QuarkFormatTableLayout::kFrom1024);
  VKArray *formats = project.document->styleLists.characterFormats.get();
  ASSERT_EQ(formats->count(), 4);
  auto run = [&](int64_t index) -> const VKCharAttribsRunRec & {
    return static_cast<VKCharAttribsRun *>(formats->objectAtIndex(index))->record;
  };
  // The expected defaults are taken from the same document record rather than written as numbers,
  // so the test follows any change to them.
  VKCharAttribs defaults;
  VKResetCharAttribs(project.document->dataRec, &defaults);
  // The leading word is kept even though the format after it is not used.
  EXPECT_EQ(run(0).values[0], 7);
  EXPECT_DOUBLE_EQ(run(0).attributes.pointSize, defaults.pointSize);
  EXPECT_EQ(run(0).attributes.appliedFont, defaults.appliedFont);
  EXPECT_EQ(run(0).attributes.fillColor, defaults.fillColor);

  // Entry 1 fails by its font and entry 3 by its size, yet both must end with the same font, size,
  // colour, tint and scale.
  for (int64_t index : {1, 3}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(project.document->styleLists.characterFormatExtras[index].quarkFontIndex, 21);
    EXPECT_DOUBLE_EQ(run(index).attributes.pointSize, 12);
    EXPECT_EQ(run(index).attributes.fillColor, 1);
    EXPECT_DOUBLE_EQ(run(index).attributes.fillTint, 100);
    EXPECT_DOUBLE_EQ(run(index).attributes.horizontalScale, 1);
  }
  EXPECT_EQ(project.document->styleLists.characterFormatExtras[2].quarkFontIndex, 5);
  EXPECT_DOUBLE_EQ(run(2).attributes.pointSize, 10);
  EXPECT_DOUBLE_EQ(run(2).attributes.horizontalScale, 0.5);
  EXPECT_EQ(run(2).attributes.fillColor, 4);
  EXPECT_DOUBLE_EQ(run(2).attributes.fillTint, 50);
}

// Compares the whole buffer after the call. Size and scale already hold the repaired values, so
// only font, colour and shade may change: 0xFFFF to 21, 9 to 1 and 0.25 to 1.
TEST(QuarkFormats1024Test, RepairIsWrittenBackIntoTheFormat) {
  RecordProject project({}, 1024);
  std::vector<uint8_t> format = characterFormat(0xFFFF, 12, 1, 9, 0.25);
  VKCharAttribs attributes;
  vkReader::QuarkCharacterExtras extras;
  project.document->formatReader.convertCharacterFormat1024(&attributes, &extras, format.data());
  EXPECT_EQ(format, characterFormat(21, 12, 1, 1, 1));
}

// A 92-byte paragraph format.
std::vector<uint8_t> paragraphFormat(uint16_t flags, uint8_t alignment, double leftIndent,
                                     double ruleIndent) {
  std::vector<uint8_t> format(92, 0);
  put16(&format, 0, flags);
  format[3] = alignment;
  put16(&format, 8, 2);
  put32(&format, 12, static_cast<uint32_t>(leftIndent * 65536));
  // The rules start at 40 and 64 in this layout, and with codes two bytes wide the left indent
  // lies 8 + 2 * 2 = 12 bytes further on, at 52 and 76.
  put32(&format, 52, static_cast<uint32_t>(ruleIndent * 65536));
  put32(&format, 76, static_cast<uint32_t>(ruleIndent * 65536));
  return format;
}

TEST(QuarkFormats1024Test, ParagraphFormatsAlignmentAndRuleIndents) {
  struct Case {
    uint16_t flags;
    uint8_t alignment;
    int32_t justification;
    double ruleAboveIndent;
    double ruleBelowIndent;
  };
  // Each case stores a left indent of 10 and rule indents of 2. A rule measured from the text
  // gives 10 + 2 = 12, and one with bit 7 or 8 set gives 2. The sum is made for a rule that is off
  // as well, so the first case expects 12 below. Alignment codes 3 and 4 come out exchanged.
  const Case cases[] = {
      {0x20, 3, 4, 12, 12},         // rules measured from the text: indent added
      {0x20 | 0x80, 4, 3, 2, 12},   // rule above from the indents
      {0x40 | 0x100, 1, 1, 12, 2},  // rule below from the indents
  };
  std::vector<uint8_t> table;
  for (const Case &c : cases) {
    std::vector<uint8_t> entry(8, 0);
    append(&entry, paragraphFormat(c.flags, c.alignment, 10, 2));
    append(&table, entry);
  }
  // An entry is 8 + 92 = 100 bytes, so 99 more must not produce a fourth format.
  table.resize(table.size() + 99, 0);
  RecordProject project(record(table), 1024);
  project.document->formatReader.readParagraphFormats(vkReader::QuarkFormatTableLayout::kFrom1024);
  VKArray *formats = project.document->styleLists.paragraphFormats.get();
  ASSERT_EQ(formats->count(), 3);
  for (size_t index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    const VKParaAttribs &attributes =
        static_cast<VKParaAttribsRun *>(formats->objectAtIndex(static_cast<int64_t>(index)))
            ->record.attributes;
    EXPECT_EQ(attributes.justification, cases[index].justification);
    EXPECT_DOUBLE_EQ(attributes.leftIndent, 10);
    EXPECT_DOUBLE_EQ(attributes.ruleAboveLeftIndent, cases[index].ruleAboveIndent);
    EXPECT_DOUBLE_EQ(attributes.ruleBelowLeftIndent, cases[index].ruleBelowIndent);
    // The value stored at offset 8 goes into the extras, which run parallel to the formats by
    // index.
    EXPECT_EQ(project.document->styleLists.paragraphFormatExtras[index].hjId, 2);
  }
}

// A paragraph in Arabic (region code 16) or Hebrew (13) marks the document
// and turns both justifications and directions right to left.
TEST(QuarkFormats1024Test, RightToLeftParagraphsMarkTheDocument) {
  const struct {
    uint8_t region;
    uint32_t flag;
  } cases[] = {{16, vkReader::kQuarkArabicTextFlag}, {13, vkReader::kQuarkHebrewTextFlag}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.region);
    std::vector<uint8_t> entry(8, 0);
    // The stored alignment is 0, so a justification of 2 can only come from the right-to-left
    // handling.
    std::vector<uint8_t> format = paragraphFormat(0, 0, 0, 0);
    format[11] = c.region;
    append(&entry, format);
    RecordProject project(record(entry), 1024);
    project.document->formatReader.readParagraphFormats(
        vkReader::QuarkFormatTableLayout::kFrom1024);
    VKArray *formats = project.document->styleLists.paragraphFormats.get();
    ASSERT_EQ(formats->count(), 1);
    const VKParaAttribs &attributes =
        static_cast<VKParaAttribsRun *>(formats->objectAtIndex(0))->record.attributes;
    EXPECT_EQ(attributes.composer, vkComposer::kWorldReadyComposer);
    EXPECT_EQ(attributes.characterDirection, 1);
    EXPECT_EQ(attributes.paragraphDirection, 1);
    EXPECT_EQ(attributes.justification, 2);
    EXPECT_EQ(attributes.paragraphJustification, 2);
    // Masking checks the expected bit alone and lets the document carry other flags.
    EXPECT_EQ(project.document->dataRec->documentFlags & c.flag, c.flag);
  }
}

// 63 bytes are one short of a character entry. Both tables are used without a null check, so the
// readers have to create them even when there is nothing to put in.
TEST(QuarkFormats1024Test, ShortRecordsGiveEmptyTables) {
  RecordProject project(record(std::vector<uint8_t>(63, 1)), 1024);
  project.document->formatReader.readCharacterFormats(vkReader::QuarkFormatTableLayout::kFrom1024);
  EXPECT_EQ(project.document->styleLists.characterFormats.get()->count(), 0);
  project.document->formatReader.readParagraphFormats(vkReader::QuarkFormatTableLayout::kFrom1024);
  EXPECT_EQ(project.document->styleLists.paragraphFormats.get()->count(), 0);
}

}  // namespace
