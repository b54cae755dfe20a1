// Attribute lists, version texts and document defaults, text-to-image
// prompts, path geometry and the UI colour list of the InDesign reader.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeListItem.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/indesign/IDAttributeValues.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ardix::testing::addRootObjects;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::objectData;
using ardix::testing::openInDesign;
using vkReader::InDesignDocument;

// A document with no file behind it. It is enough for the tests that hand their bytes directly to
// the attribute and path readers.
VKRef<InDesignDocument> bareDocument() {
  return VKRef<InDesignDocument>::adopt(InDesignDocument::create(nullptr, nullptr));
}

VKRef<VKData> dataOf(const IDBytes &bytes) {
  return VKRef<VKData>::adopt(new VKData(bytes.bytes().data(), static_cast<int64_t>(bytes.size())));
}

// An attribute list with a 16-bit group count, little-endian.
class AttributeList {
 public:
  // One keyed value of a group. The length of value is written as the entry's 16-bit size, so a
  // test picks the size simply by the bytes it gives.
  struct Entry {
    uint32_t key;
    std::vector<uint8_t> value;
  };
  // Appends a group: a 32-bit id, the body's 16-bit size, then the body, which holds an entry
  // count and, per entry, a key, a size and the bytes. One entry with a four-byte value makes a
  // body of 2 + 4 + 2 + 4 = 12 bytes and a group of 18. The returned reference lets calls be
  // chained.
  AttributeList &group(uint32_t id, const std::vector<Entry> &entries) {
    ++groups_;
    IDBytes body;
    body.u16(static_cast<uint16_t>(entries.size()));
    for (const Entry &entry : entries)
      body.u32(entry.key).u16(static_cast<uint16_t>(entry.value.size())).raw(entry.value);
    bytes_.u32(id).u16(static_cast<uint16_t>(body.size())).raw(body.bytes());
    return *this;
  }
  // The group count stands first in the list but is known last, so it is put in front here, in a
  // fresh buffer. The builder itself is not changed.
  VKRef<VKData> data() const {
    IDBytes all;
    all.u16(static_cast<uint16_t>(groups_)).raw(bytes_.bytes());
    return dataOf(all);
  }

 private:
  int groups_ = 0;
  IDBytes bytes_;
};

// Returns a copy, so the bytes outlive a temporary IDBytes built inside the call.
std::vector<uint8_t> valueBytes(const IDBytes &bytes) { return bytes.bytes(); }

// Builds the table that tells the attribute reader how to decode a group: the first number of a
// row is the group id, the second the value kind. A group id without a row has no known kind.
VKRef<VKBinaryDict> typeTable(const std::vector<std::pair<int32_t, int32_t>> &rows) {
  auto table = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  for (const auto &[id, kind] : rows) {
    auto *row = new VKAttributeListItem(id, kind, 0);
    table->setObjectForKey(row, id, 0, 0);
    // The table holds its own reference to the row, so the one from new is given up here;
    // otherwise the row would leak.
    row->release();
  }
  return table;
}

// Null stands for an absent attribute, which lets a test tell "not in the dictionary" from "there,
// but with type none".
const VKAttributeValue *attributeOf(VKBinaryDict *dictionary, int32_t id) {
  const auto *attribute = static_cast<const VKAttribute *>(dictionary->objectForKey(id));
  return attribute != nullptr ? &attribute->attributeValue : nullptr;
}

// One list with a group per case, decoded in one go, so a group that consumed too many or too few
// bytes would also upset the groups after it. Group 3 is left out of the type table on purpose.
TEST(InDesignAttributeLists, ValueKindsAndEdgeCases) {
  auto table = typeTable({{1, 3},
                          {2, 3},
                          {4, 1},
                          {5, 1},
                          {6, 23},
                          {7, 55},
                          {8, 56},
                          {9, 4},
                          {10, 4},
                          {11, 4},
                          {12, 12},
                          {13, 8},
                          {14, 41},
                          {15, 5}});
  // Two tab stops. The first announces ten leader characters, 'a' to 'j', more than a record
  // keeps; the second has none. The second also has one 16-bit number less, so the size of a stop
  // depends on its content.
  IDBytes tabs;
  tabs.u16(2).real(36).u16(3).u16(2).u16(10);
  for (int leader = 0; leader < 10; ++leader) tabs.u16(static_cast<uint16_t>('a' + leader));
  tabs.real(72).u16(0).u16(0);
  IDBytes dashes;
  // Two leading numbers, the count 2, the lengths 4 and 2, and a closing 16-bit number.
  dashes.u32(0).u32(0).u32(2).real(4).real(2).u16(7);
  IDBytes fontStyle;
  // The three 32-bit numbers are in 16.16 fixed point: 131072 / 65536 is 2 and 32768 / 65536 is
  // 0.5, the values expected further down.
  fontStyle.string8("Bold").u8(1).u32(65536 * 2).u32(32768).u32(0);
  IDBytes policies;
  policies.u32(1).u32(2).u32(3);
  IDBytes point;
  point.real(1.5).real(-2);
  const auto int32Value = [](uint32_t value) { return valueBytes(IDBytes().u32(value)); };
  const auto realValue = [](double value) { return valueBytes(IDBytes().real(value)); };
  AttributeList list;
  list.group(1, {{0, int32Value(5)}, {0, int32Value(6)}})
      .group(2, {})
      .group(3, {{0, int32Value(9)}, {0, int32Value(10)}})
      .group(4, {{0, {1, 2, 3, 4}}})
      .group(5, {{0, {1}}})
      .group(6, {{0, valueBytes(tabs)}})
      .group(7, {{279, int32Value(11)}, {0, int32Value(12)}})
      .group(8, {{0, valueBytes(dashes)}})
      .group(9, {{0, realValue(99.5)}})
      .group(10, {{0, realValue(99.0)}})
      .group(11, {{28259, realValue(1)}, {0, realValue(0.0005)}})
      .group(12, {{0, valueBytes(fontStyle)}})
      .group(13, {{0, int32Value(77)}})
      .group(14, {{0, valueBytes(policies)}})
      .group(15, {{0, valueBytes(point)}});
  auto document = bareDocument();
  VKRef<VKData> data = list.data();
  // The reader hands back a reference that the caller owns, hence adopt. The first switch is false
  // for lists with a 16-bit group count, as AttributeList writes them.
  auto dictionary = VKRef<VKBinaryDict>::adopt(
      document->objects().readAttributeList(data.get(), table.get(), false, true));
  ASSERT_TRUE(dictionary);

  // Two entries with key 0 in one group: the later one wins, so 6 and not 5.
  EXPECT_EQ(attributeOf(dictionary.get(), 1)->value.int32, 6);
  // A group without entries adds no attribute at all, while group 3, whose id has no kind, is
  // present with type none.
  EXPECT_EQ(attributeOf(dictionary.get(), 2), nullptr);
  EXPECT_EQ(attributeOf(dictionary.get(), 3)->type, kVKAttributeTypeNone);
  // Groups 4 and 5 share kind 1 and differ in size: one byte is read as a boolean, four bytes give
  // type none.
  EXPECT_EQ(attributeOf(dictionary.get(), 4)->type, kVKAttributeTypeNone);
  EXPECT_EQ(attributeOf(dictionary.get(), 5)->type, kVKAttributeTypeBoolean);
  EXPECT_EQ(attributeOf(dictionary.get(), 5)->value.byte, 1);

  const VKAttributeValue *tabList = attributeOf(dictionary.get(), 6);
  ASSERT_EQ(tabList->type, kVKAttributeTypeObject);
  const auto *stops = static_cast<const VKData *>(tabList->value.object);
  ASSERT_EQ(stops->count(), 2);
  const auto *records = reinterpret_cast<const VKTabStopRec *>(stops->bytes());
  EXPECT_EQ(records[0].position, 36);
  EXPECT_EQ(records[0].alignmentCharacter, ',');
  // Ten leaders are cut to eight, the last kept being 'h'. That the second stop still starts at 72
  // shows that the two dropped characters were stepped over and not taken for its position.
  EXPECT_EQ(records[0].leaderCount, 8);
  EXPECT_EQ(records[0].leader[7], 'h');
  EXPECT_EQ(records[1].alignmentCharacter, '.');
  EXPECT_EQ(records[1].position, 72);

  const VKAttributeValue *stroke = attributeOf(dictionary.get(), 7);
  EXPECT_EQ(stroke->type, kVKAttributeTypeIntPair);
  // The entry's key, not its order in the group, picks the half of the pair: key 279 fills the
  // second half and key 0 the first.
  EXPECT_EQ(stroke->value.pair[1], 11);
  EXPECT_EQ(stroke->value.pair[0], 12);

  const auto *dash = static_cast<const VKDashes *>(attributeOf(dictionary.get(), 8)->value.object);
  ASSERT_NE(dash, nullptr);
  EXPECT_EQ(dash->record.count, 2);
  // The closing 7 comes out as 3; the record-count test below has a closing 1 that stays 1.
  EXPECT_EQ(dash->record.extra, 3);
  EXPECT_EQ(reinterpret_cast<const double *>(dash->record.lengths->bytes())[1], 2);

  // 99.5 is read as 100 while 99 is kept, and 0.0005 is read as 0. So a value is not simply passed
  // through, and the comparisons can be exact.
  EXPECT_EQ(attributeOf(dictionary.get(), 9)->value.real, 100);
  EXPECT_EQ(attributeOf(dictionary.get(), 10)->value.real, 99);
  EXPECT_EQ(attributeOf(dictionary.get(), 11)->value.real, 0);

  const VKAttributeValue *style = attributeOf(dictionary.get(), 12);
  ASSERT_EQ(style->type, kVKAttributeTypeString);
  EXPECT_STREQ(static_cast<const VKString *>(style->value.object)->cString(), "Bold");
  // One font-style value yields two attributes: the name under the group's own id, and the flag
  // with the fixed-point numbers under a separate id.
  const VKAttributeValue *extra = attributeOf(dictionary.get(), kFontStyleExtraID);
  ASSERT_NE(extra, nullptr);
  const auto *extraRecord = reinterpret_cast<const IDFontStyleExtra *>(
      static_cast<const VKData *>(extra->value.object)->bytes());
  EXPECT_EQ(extraRecord->flag, 1);
  EXPECT_EQ(extraRecord->values[0], 2);
  EXPECT_EQ(extraRecord->values[1], 0.5);

  EXPECT_EQ(attributeOf(dictionary.get(), 13)->value.int32, 77);
  // Reading a value of kind 8 has a side effect on the document: the id, here 77, is also noted
  // among the used swatches. Group 13 is the one group of this kind, hence the count of 1.
  ASSERT_NE(document->dataRec->usedSwatchIDs, nullptr);
  EXPECT_EQ(document->dataRec->usedSwatchIDs->count(), 1);
  const VKAttributeValue *restart = attributeOf(dictionary.get(), 14);
  EXPECT_EQ(restart->type, kVKAttributeTypePresent);
  // The three numbers 1, 2, 3 are spread over the value: the 2 is in the second half of the pair
  // and the 3 in the second value.
  EXPECT_EQ(restart->value.pair[1], 2);
  EXPECT_EQ(restart->second.int32, 3);
  EXPECT_EQ(attributeOf(dictionary.get(), 15)->second.real, -2);
}

// Gradient stops (value kind 52) come out as the model's stop records,
// which the transparency settings take; records past the value's end are
// left out.
TEST(InDesignAttributeLists, GradientStopsAreTheModelsStopRecords) {
  auto table = typeTable({{125836, 52}, {125845, 52}, {125854, 52}});
  // The count is given apart from the numbers so that the two can disagree; a full stop takes
  // three numbers.
  const auto stopsValue = [](uint32_t count, const std::vector<double> &numbers) {
    IDBytes bytes;
    bytes.u32(count);
    for (double number : numbers) bytes.real(number);
    return valueBytes(bytes);
  };
  AttributeList list;
  // The first value holds two full stops. The second claims three but has four numbers, enough for
  // one stop and a third of the next, so one stop is expected. The last claims none.
  list.group(125836, {{0, stopsValue(2, {0, 0.3, 100, 1, 1, 25})}})
      .group(125845, {{0, stopsValue(3, {0.5, 0.75, 80, 1})}})
      .group(125854, {{0, stopsValue(0, {})}});
  auto document = bareDocument();
  VKRef<VKData> data = list.data();
  auto dictionary = VKRef<VKBinaryDict>::adopt(
      document->objects().readAttributeList(data.get(), table.get(), false, true));
  ASSERT_TRUE(dictionary);
  VKTransparencySettings settings;
  // The stops are checked after they pass through the transparency settings, so the test covers
  // the record layout that both sides must agree on, not just the reader's output.
  VKReadTransparencyAttributes(dictionary.get(), &settings, 1);

  const struct {
    int32_t group;
    std::vector<std::array<double, 3>> stops;  // location, midpoint, opacity
  } cases[] = {
      {kVKTransparencyObject, {{0, 0.3, 100}, {1, 1, 25}}},
      {kVKTransparencyStroke, {{0.5, 0.75, 80}}},
  };
  for (const auto &test : cases) {
    const VKData *stops = settings.groups[test.group].gradientFeather.gradientStops.get();
    ASSERT_NE(stops, nullptr) << test.group;
    // The element size is checked before the bytes are cast to records: with a different size, the
    // count and the fields below would mean nothing.
    EXPECT_EQ(stops->elementSize(), static_cast<int64_t>(sizeof(VKOpacityGradientStopRec)));
    ASSERT_EQ(stops->count(), static_cast<int64_t>(test.stops.size())) << test.group;
    const auto *records = reinterpret_cast<const VKOpacityGradientStopRec *>(stops->bytes());
    for (size_t index = 0; index < test.stops.size(); ++index) {
      EXPECT_EQ(records[index].location, test.stops[index][0]) << test.group << index;
      EXPECT_EQ(records[index].midpoint, test.stops[index][1]) << test.group << index;
      EXPECT_EQ(records[index].opacity, test.stops[index][2]) << test.group << index;
      // The unused fields have no source in the file; they must be zero and not whatever the
      // memory held.
      EXPECT_EQ(records[index].unused[0], 0);
      EXPECT_EQ(records[index].unused[1], 0);
    }
  }
  // Where there are no stops the settings hold no data object at all, rather than an empty one.
  EXPECT_FALSE(settings.groups[kVKTransparencyFill].gradientFeather.gradientStops);
}

// Tab-stop pairs (kind 32) and dash lengths (kind 56) whose count runs past
// their value read no bytes of the values after them.
TEST(InDesignAttributeLists, RecordCountsStopAtTheirValuesEnd) {
  // Group 3 follows the two short values and is there to notice an overrun: its four numbers are
  // the bytes that a reader trusting the counts would run into.
  auto table = typeTable({{1, 32}, {2, 56}, {3, 8}});
  IDBytes pairs;
  // Claims five pairs but has eight bytes after the count, which is one pair of two 32-bit
  // numbers; hence the expected length of 8.
  pairs.u16(5).u32(1).u32(2);
  IDBytes dashes;
  // Claims nine lengths but holds two, followed by the closing number. The reader must settle on
  // two and still find the closing 1.
  dashes.u32(0).u32(0).u32(9).real(4).real(2).u16(1);
  AttributeList list;
  list.group(1, {{0, valueBytes(pairs)}})
      .group(2, {{0, valueBytes(dashes)}})
      .group(3, {{0, valueBytes(IDBytes().u32(77).u32(88).u32(99).u32(111))}});
  auto document = bareDocument();
  VKRef<VKData> data = list.data();
  auto dictionary = VKRef<VKBinaryDict>::adopt(
      document->objects().readAttributeList(data.get(), table.get(), false, true));
  ASSERT_TRUE(dictionary);

  const auto *records = static_cast<const VKData *>(attributeOf(dictionary.get(), 1)->value.object);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records->length(), 8);
  const auto *dash = static_cast<const VKDashes *>(attributeOf(dictionary.get(), 2)->value.object);
  ASSERT_NE(dash, nullptr);
  EXPECT_EQ(dash->record.count, 2);
  EXPECT_EQ(dash->record.extra, 1);
  // Still the first number of its own value, so neither earlier group disturbed the position. The
  // further numbers of the 16-byte value are ignored.
  EXPECT_EQ(attributeOf(dictionary.get(), 3)->value.int32, 77);
}

// Lists that give no dictionary at all come first, then one that stops halfway and keeps what it
// has.
TEST(InDesignAttributeLists, CountsAndSizesThatEndTheList) {
  auto document = bareDocument();
  auto table = typeTable({{1, 3}});
  EXPECT_EQ(document->objects().readAttributeList(nullptr, table.get(), false, false), nullptr);
  // Both ends of the 16-bit range, 0 and 65535, are refused as a group count although more bytes
  // follow.
  for (uint16_t count : {0, 0xFFFF}) {
    auto data = dataOf(IDBytes().u16(count).u32(1).u16(6));
    EXPECT_EQ(document->objects().readAttributeList(data.get(), table.get(), false, false), nullptr)
        << count;
  }
  // With the first switch true the count is 32 bits wide, so 70000 can be expressed; it is refused
  // as well.
  auto big = dataOf(IDBytes().u32(70000));
  EXPECT_EQ(document->objects().readAttributeList(big.get(), table.get(), true, false), nullptr);
  // A value size of 0 ends the list with what was read.
  AttributeList list;
  // Group 1 comes twice, around an entry of size 0. If reading went on past that entry, the later
  // 8 would replace the 4, so a 4 proves that the list ended there.
  list.group(1, {{0, valueBytes(IDBytes().u32(4))}})
      .group(2, {{0, {}}})
      .group(1, {{0, valueBytes(IDBytes().u32(8))}});
  VKRef<VKData> data = list.data();
  auto dictionary = VKRef<VKBinaryDict>::adopt(
      document->objects().readAttributeList(data.get(), table.get(), false, false));
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(dictionary->count(), 1);
  EXPECT_EQ(attributeOf(dictionary.get(), 1)->value.int32, 4);
}

// Writes an entry count and then, per entry, five numbers, the version text, the build and a
// 64-bit time stamp, high half first. The stamps go up by 100, so a history of two entries has 100
// and 200.
std::vector<uint8_t> versionHistory(const std::vector<std::pair<std::string, int16_t>> &entries) {
  IDBytes history;
  history.u32(static_cast<uint32_t>(entries.size()));
  int64_t stamp = 100;
  for (const auto &[text, build] : entries) {
    for (int number = 0; number < 5; ++number) history.u16(static_cast<uint16_t>(number));
    history.string8(text).u16(static_cast<uint16_t>(build));
    history.u32(static_cast<uint32_t>(stamp >> 32)).u32(static_cast<uint32_t>(stamp));
    stamp += 100;
  }
  return history.bytes();
}

TEST(InDesignVersions, VersionTexts) {
  // The field version is compared with the document's domVersion, withBuild with its
  // productVersion.
  struct Case {
    std::string saved;
    int16_t build;
    const char *version;
    const char *withBuild;
  };
  // The first two rows show that domVersion is not cut from the text: 19.0 gives 19.5 and 16.4
  // gives 16.2. A text without dots is taken over whole and yields an empty productVersion, even
  // though a build is given.
  const Case cases[] = {
      {"19.0.1.23", 23, "19.5", "19.0(23)"},
      {"16.4.1.5", 5, "16.2", "16.4(5)"},
      {"15.1.2.0", 0, "15.1", "15.1(0)"},
      {"2024", 7, "2024", ""},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.saved);
    IDContainerWriter writer(true, 16, 0);
    // The older entry is the same in each case, and the container's own version stays 16, so what
    // differs between the results comes from the last entry. The first entry serves the check of
    // the first time stamp.
    addRootObjects(writer, {{472, versionHistory({{"1.0.0.0", 1}, {test.saved, test.build}})}}, {});
    auto opened = openInDesign(writer.build());
    ASSERT_EQ(opened->read(), 0);
    EXPECT_STREQ(opened->dataRec->domVersion->cString(), test.version);
    EXPECT_STREQ(opened->dataRec->productVersion->cString(), test.withBuild);
    EXPECT_STREQ(opened->savedBy().versionText, test.saved.c_str());
    EXPECT_EQ(opened->firstTimeStamp(), 100);
    EXPECT_EQ(opened->lastTimeStamp(), 200);
  }
}

// Two documents: one without a defaults object, which must give the built-in swatch ids, and one
// whose object replaces a number of them.
TEST(InDesignDefaults, SwatchIdsFromTheDefaultsObject) {
  IDContainerWriter bare;
  addRootObjects(bare, {}, {});
  auto without = openInDesign(bare.build());
  ASSERT_EQ(without->read(), 0);
  EXPECT_EQ(without->dataRec->noneSwatchID, 14);
  EXPECT_EQ(without->defaultSwatchIDs().defaultFill, 15);
  EXPECT_EQ(without->defaultSwatchIDs().defaultStroke, 11);
  EXPECT_EQ(without->defaultSwatchIDs().pastedSmoothShade, 142);
  EXPECT_EQ(without->dataRec->paperSwatchID, 15);

  IDContainerWriter writer;
  IDBytes defaults = writer.bytesInOrder();
  // The two leading ids name the keys of the default fill and stroke. The triple with key 200 then
  // supplies 300 from its second column, and the one with key 201 supplies 301 from its third. The
  // 6 is the number of triples.
  defaults.u32(200).u32(201).u32(6);
  const uint32_t triples[6][3] = {{200, 300, 0},   {201, 0, 301},   {7941, 400, 401},
                                  {21811, 500, 0}, {28171, 600, 0}, {21763, 700, 701}};
  for (const auto &triple : triples) defaults.u32(triple[0]).u32(triple[1]).u32(triple[2]);
  IDBytes more = writer.bytesInOrder();
  // Three more ids at fixed places: after 18 filler bytes 800 is at offset 18, and with two bytes
  // after each of the first two, 801 is at 24 and 802 at 30.
  more.raw(std::vector<uint8_t>(18, 0)).u32(800).u16(0).u32(801).u16(0).u32(802);
  // The root holds just the number 3, the id of the object added next, so the reader has to follow
  // this link to reach the two packets.
  addRootObjects(writer, {}, {{28176, valueBytes(IDBytes().u32(3))}});
  writer.addObjectInPages(
      3, 9999, objectData(writer, {{28167, defaults.bytes()}, {28166, more.bytes()}}), {});
  auto opened = openInDesign(writer.build());
  ASSERT_EQ(opened->read(), 0);
  const IDDefaultSwatchIDs &ids = opened->defaultSwatchIDs();
  EXPECT_EQ(ids.defaultFill, 300);
  EXPECT_EQ(ids.defaultStroke, 301);
  EXPECT_EQ(ids.colorFill, 400);
  EXPECT_EQ(ids.colorStroke, 401);
  EXPECT_EQ(ids.pastedSmoothShade, 500);
  EXPECT_EQ(ids.gradientFill, 0);
  EXPECT_EQ(ids.secondPastedSmoothShade, 800);
  EXPECT_EQ(ids.fillD, 801);
  EXPECT_EQ(ids.strokeE, 802);
  EXPECT_EQ(opened->dataRec->noneSwatchID, 600);
}

// A prompt is found in two steps: a text id leads to a name, and the name to the object that holds
// the prompt. The cases break this path at different points.
TEST(InDesignText2Image, Prompts) {
  IDContainerWriter writer;
  IDBytes markers = writer.bytesInOrder();
  // The first table maps names to objects 10, 11 and 12, with "cat" in it twice; the second maps
  // the ids 500 to 502 to names. "dog" is missing from the first table.
  markers.u32(3).string8("cat").u32(10).string8("cat").u32(11).string8("empty").u32(12);
  markers.u32(3).u32(500).string8("cat").u32(501).string8("dog").u32(502).string8("empty");
  addRootObjects(writer, {{148742, markers.bytes()}}, {});
  // The key is in capitals and the text has escaped quotes, so the test covers a match that
  // ignores case and the removal of the escapes.
  const std::string prompt = "{\"kind\":1,\"PROMPT\":\"a \\\"fat\\\" cat\",\"x\":2}";
  writer.addObjectInPages(
      10, 9998, objectData(writer, {{148743, std::vector<uint8_t>(prompt.begin(), prompt.end())}}),
      {});
  const std::string other = "prompt\":\"other\"";
  writer.addObjectInPages(
      11, 9998, objectData(writer, {{148743, std::vector<uint8_t>(other.begin(), other.end())}}),
      {});
  const std::string empty = "prompt\":\"\"";
  writer.addObjectInPages(
      12, 9998, objectData(writer, {{148743, std::vector<uint8_t>(empty.begin(), empty.end())}}),
      {});
  auto opened = openInDesign(writer.build());
  // Before the markers are read the tables are empty, so even a good id finds nothing.
  // readText2ImageMarkers has to come first.
  EXPECT_EQ(opened->lists().text2ImagePrompt(500), nullptr);
  opened->lists().readText2ImageMarkers();
  auto cat = VKRef<VKString>::adopt(opened->lists().text2ImagePrompt(500));
  ASSERT_TRUE(cat);
  // Comes from object 10, so with a name listed twice the first entry counts; object 11 would have
  // given "other".
  EXPECT_STREQ(cat->cString(), "a \"fat\" cat");
  // The null results have different causes: 501 has a name without an object, 502 an object whose
  // prompt is empty, and 999 is in no table.
  EXPECT_EQ(opened->lists().text2ImagePrompt(501), nullptr);
  EXPECT_EQ(opened->lists().text2ImagePrompt(502), nullptr);
  EXPECT_EQ(opened->lists().text2ImagePrompt(999), nullptr);
}

// Kind 2 is written with one coordinate pair, another kind with three. The same x and y serve for
// the three pairs, so such a point has its handles on the anchor.
struct PathPointSpec {
  int32_t kind;
  double x;
  double y;
};

// Layout: a path count, then per path a point count, the points and a 16-bit open flag. A point of
// kind 2 takes 4 + 16 = 20 bytes, another 52. The four-point rectangle of the tests makes 4 + 4 +
// 80 + 2 = 90 bytes, on which the cut-off cases rely.
IDBytes pathPacket(const std::vector<std::vector<PathPointSpec>> &paths, bool open = false) {
  IDBytes bytes;
  bytes.u32(static_cast<uint32_t>(paths.size()));
  for (const auto &points : paths) {
    bytes.u32(static_cast<uint32_t>(points.size()));
    for (const PathPointSpec &point : points) {
      bytes.u32(static_cast<uint32_t>(point.kind));
      if (point.kind == 2) {
        bytes.real(point.x).real(point.y);
      } else {
        bytes.real(point.x).real(point.y).real(point.x).real(point.y).real(point.x).real(point.y);
      }
    }
    bytes.u16(open ? 1 : 0);
  }
  return bytes;
}

// The first three blocks read whole paths under different matrices; the later ones damage the
// bytes and fix which damage costs the entire geometry and which just the last path.
TEST(InDesignPaths, GeometryThroughTheMatrix) {
  auto document = bareDocument();
  const std::vector<PathPointSpec> rectangle = {{2, 0, 0}, {2, 100, 0}, {2, 100, 50}, {2, 0, 50}};
  {
    auto data = dataOf(pathPacket({rectangle}));
    VKMatrix identity;
    auto shape = VKRef<VKShape>::adopt(document->paths().readPathGeometry(data.get(), &identity));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->record.pathCount, 1);
    EXPECT_EQ(shape->record.bounds.bottom, 50);
    EXPECT_EQ(shape->record.bounds.right, 100);
    EXPECT_EQ(shape->record.flags, 0);
    const auto *path = static_cast<const VKPath *>(shape->record.paths->objectAtIndex(0));
    EXPECT_EQ(path->record.points->count(), 4);
    EXPECT_EQ(path->record.flags & kVKPathOpen, 0);
  }
  {
    auto data = dataOf(pathPacket({rectangle}, true));
    VKMatrix moved;
    // Moving by 10 and 20 must show in the bounds and in the stored points alike: the corner at x
    // = 100 ends at 110.
    moved.tx = 10;
    moved.ty = 20;
    auto shape = VKRef<VKShape>::adopt(document->paths().readPathGeometry(data.get(), &moved));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->record.bounds.top, 20);
    EXPECT_EQ(shape->record.bounds.left, 10);
    EXPECT_EQ(shape->record.bounds.right, 110);
    EXPECT_EQ(shape->record.flags & kVKShapeHasOpenPath, kVKShapeHasOpenPath);
    const auto *path = static_cast<const VKPath *>(shape->record.paths->objectAtIndex(0));
    EXPECT_EQ(reinterpret_cast<const VKPathPoint *>(path->record.points->bytes())[2].anchor.x, 110);
  }
  {
    auto data = dataOf(pathPacket({{{1, 5, 5}, {2, 10, 5}}}));
    // The four scale and skew terms are zero, which would collapse the path. The reader writes 1
    // into a and d of the caller's own matrix, so the change is visible after the call.
    VKMatrix zero{0, 0, 0, 0, 3, 4};
    auto shape = VKRef<VKShape>::adopt(document->paths().readPathGeometry(data.get(), &zero));
    ASSERT_TRUE(shape);
    EXPECT_EQ(zero.a, 1);
    EXPECT_EQ(zero.d, 1);
    EXPECT_EQ(shape->record.flags & kVKShapeHasDirectionHandles, kVKShapeHasDirectionHandles);
  }
  {
    // The low byte of the path count becomes 2 and a path with no points is appended. That empty
    // path voids the whole result, although the first one is complete.
    IDBytes secondEmpty = pathPacket({rectangle});
    std::vector<uint8_t> bytes = secondEmpty.bytes();
    bytes[0] = 2;
    IDBytes patched;
    patched.raw(bytes).u32(0);
    auto data = dataOf(patched);
    VKMatrix identity;
    EXPECT_EQ(document->paths().readPathGeometry(data.get(), &identity), nullptr);
  }
  {
    // A path count no int32 holds is damage: no geometry, not an empty one.
    std::vector<uint8_t> bytes = pathPacket({rectangle}).bytes();
    bytes[0] = 1;
    bytes[3] = 0x80;
    auto data = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
    VKMatrix identity;
    EXPECT_EQ(document->paths().readPathGeometry(data.get(), &identity), nullptr);
  }
  {
    std::vector<uint8_t> bytes = pathPacket({rectangle}).bytes();
    // Keeps the two counts, one full point of 20 bytes and half of the next. No path is complete,
    // so there is no geometry.
    bytes.resize(4 + 4 + 20 + 10);
    auto data = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
    VKMatrix identity;
    EXPECT_EQ(document->paths().readPathGeometry(data.get(), &identity), nullptr);
  }
  {
    std::vector<uint8_t> bytes = pathPacket({rectangle, rectangle}).bytes();
    // The two rectangles take 176 bytes; 146 remain, which ends inside the third point of the
    // second path. The complete first path is kept, and pathCount drops to 1 to match the array.
    bytes.resize(bytes.size() - 30);
    auto data = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
    VKMatrix identity;
    auto shape = VKRef<VKShape>::adopt(document->paths().readPathGeometry(data.get(), &identity));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->record.pathCount, 1);
    EXPECT_EQ(shape->record.paths->count(), 1);
    EXPECT_EQ(shape->record.bounds.right, 100);
  }
}

// Object 10 has its path in packet 5675. Object 11 has that packet too, but with a path count of
// 0, so the reader must go on to 5685. Object 12 has neither and gives null.
TEST(InDesignPaths, GraphicPathPrefersAPacketWithPaths) {
  const std::vector<PathPointSpec> line = {{2, 0, 0}, {2, 10, 0}};
  const std::vector<PathPointSpec> other = {{2, 0, 0}, {2, 20, 0}};
  IDContainerWriter writer;
  writer.addObjectInPages(10, 9, objectData(writer, {{5675, pathPacket({line}).bytes()}}), {});
  writer.addObjectInPages(11, 9,
                          objectData(writer, {{5675, IDBytes().u32(0).u32(0).bytes()},
                                              {5685, pathPacket({other}).bytes()}}),
                          {});
  writer.addObjectInPages(12, 9, objectData(writer, {{99, {1}}}), {});
  auto opened = openInDesign(writer.build());
  // The two paths differ in width, so the right edge alone tells which packet was used.
  for (const auto &[id, right] : {std::pair{10, 10.0}, std::pair{11, 20.0}}) {
    auto object = VKRef<IDMarkerPacket>::adopt(opened.manager()->readObject(id, false));
    VKMatrix identity;
    auto shape = VKRef<VKShape>::adopt(opened->paths().readGraphicPath(object.get(), &identity));
    ASSERT_TRUE(shape) << id;
    EXPECT_EQ(shape->record.bounds.right, right);
  }
  auto none = VKRef<IDMarkerPacket>::adopt(opened.manager()->readObject(12, false));
  VKMatrix identity;
  EXPECT_EQ(opened->paths().readGraphicPath(none.get(), &identity), nullptr);
}

// Keeps the order of the document's array, because the tests compare first and last entries and
// whole lists.
std::vector<int32_t> stockIds(InDesignDocument *document) {
  std::vector<int32_t> ids;
  const VKArray *colors = document->dataRec->stockColors;
  for (int64_t index = 0; index < colors->count(); ++index) {
    ids.push_back(static_cast<const VKStockColor *>(colors->objectAtIndex(index))->stockID);
  }
  return ids;
}

// Without a list in the document the colours come from a default range whose start depends on the
// version; with one, the document's ids are used.
TEST(InDesignStockColors, DefaultAndDocumentLists) {
  // Version 4 starts at 21 and version 8 at 24. With 37 colours the last ids are 57 and 60.
  // uiColorBaseCopy is 24 in both cases and so does not follow the version.
  for (const auto &[major, base] : {std::pair{4u, 21}, std::pair{8u, 24}}) {
    IDContainerWriter writer(true, major, 0);
    addRootObjects(writer, {}, {});
    auto opened = openInDesign(writer.build());
    opened->swatches().readStockColors();
    const std::vector<int32_t> ids = stockIds(opened.document.get());
    ASSERT_EQ(ids.size(), 37u);
    EXPECT_EQ(ids.front(), base);
    EXPECT_EQ(ids.back(), base + 36);
    EXPECT_EQ(opened->dataRec->uiColorBase, base);
    EXPECT_EQ(opened->dataRec->uiColorBaseCopy, 24);
  }
  // Builds a list packet: the count, then that many consecutive ids.
  const auto listOf = [](int32_t first, int32_t count) {
    IDBytes list;
    list.u32(static_cast<uint32_t>(count));
    for (int32_t index = 0; index < count; ++index) list.u32(static_cast<uint32_t>(first + index));
    return list.bytes();
  };
  {
    IDContainerWriter writer(true, 4, 0);
    // Ids 24 to 63 in a version 4 document. The base must be 24, not the 21 that this version has
    // by default.
    addRootObjects(writer, {}, {{7941, listOf(24, 40)}});
    auto opened = openInDesign(writer.build());
    opened->swatches().readStockColors();
    EXPECT_EQ(opened->dataRec->uiColorBase, 24);
    const VKArray *colors = opened->dataRec->stockColors;
    ASSERT_EQ(colors->count(), 40);
    // Index 36 is the last with a name from the fixed table. Index 37, with id 61, lies past it
    // and is marked by a reserved id of -1 and an empty name.
    const auto *named = static_cast<const VKStockColor *>(colors->objectAtIndex(36));
    EXPECT_EQ(named->reservedID, 0);
    EXPECT_STREQ(named->name, VKStockColorTable[36].name);
    const auto *custom = static_cast<const VKStockColor *>(colors->objectAtIndex(37));
    EXPECT_EQ(custom->stockID, 24 + 37);
    EXPECT_EQ(custom->reservedID, -1);
    EXPECT_STREQ(custom->name, "");
  }
  {
    IDContainerWriter writer(true, 8, 0);
    // A list shorter than the default set is taken as it is: five ids stay five and are not filled
    // up to 37.
    addRootObjects(writer, {}, {{7941, listOf(30, 5)}});
    auto opened = openInDesign(writer.build());
    opened->swatches().readStockColors();
    EXPECT_EQ(stockIds(opened.document.get()), (std::vector<int32_t>{30, 31, 32, 33, 34}));
  }
}

}  // namespace
