// The Publisher reader's own helpers: property tables, character tables,
// number formatting and bullets.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/library/MSP_CharacterTables.h"
#include "engine/readers/publisher/library/PubBullet.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/PubPropertyTable.h"

namespace {

TEST(MSPubReaderNumbers, AreCutToHundredths) {
  struct Case {
    double value;
    int decimals;
    const char *text;
  };
  // Digits past the hundredths are dropped, not rounded: 12.349 gives 12.34, and 3.14159 with four
  // decimals gives 3.1400. 0.29 is the delicate row, since 0.29 * 100 falls just under 29 in
  // binary floating point and plain truncation would give 0.28. The rows below zero check that the
  // sign survives a whole part of 0.
  const Case numbers[] = {
      {12.349, 2, "12.34"},
      {900000.5, 1, "900000.5"},
      {-0.25, 2, "-0.25"},
      {0.29, 2, "0.29"},
      {3.14159, 4, "3.1400"},
      {-0.5, 1, "-0.5"},
      {1234567.891, 2, "1234567.89"},
      {2.5, 0, "2"},
  };
  for (const Case &c : numbers) {
    auto *string = new VKString("");
    MSPubFieldReader::appendNumber(string, c.value, c.decimals);
    EXPECT_STREQ(string->cString(), c.text) << c.value << " with " << c.decimals;
    string->release();
  }
}

TEST(MSPCharacterTables, WindowsAndMacRoman) {
  EXPECT_EQ(MSP_UnitToMacRoman(0x20AC), 0xDB);
  EXPECT_EQ(MSP_UnitToMacRoman(0x00E9), 0x8E);
  // Outside the Windows table the low 7 bits decide: 0x0141 leaves 0x41, and 0x0100 leaves 0,
  // which becomes a space.
  EXPECT_EQ(MSP_UnitToMacRoman(0x0141), 0x41);
  EXPECT_EQ(MSP_UnitToMacRoman(0x0100), 0x20);
  // This unit stands at entries 0x1F and 0x7F of the table; the search meets 0x1F first, whose
  // byte is fixed at 0xD9.
  EXPECT_EQ(MSP_UnitToMacRoman(0x00FF), 0xD9);
  EXPECT_EQ(MSP_UnitToMacRoman(0x0160), 0xFF);
  EXPECT_EQ(MSP_UnitToMacRoman('A'), 'A');
  const uint8_t bytes[] = {0x80, 0xA0, 0x8E, 0x9F, 'a'};
  char16_t units[6] = {};
  MSP_BytesToUnits(bytes, units, 5);
  EXPECT_EQ(units[0], 0x20AC);
  EXPECT_EQ(units[1], 0x0020);
  EXPECT_EQ(units[2], 0x008E);
  EXPECT_EQ(units[3], 0x00FF);
  EXPECT_EQ(units[4], 'a');
  EXPECT_EQ(units[5], 0);

  auto *text = new PubText();
  text->appendUnit(0x20AC);
  text->appendCString("5");
  // The literal is split because a hex escape takes in every hex digit that follows, so the 5
  // would become part of it.
  EXPECT_STREQ(text->cString(),
               "\xDB"
               "5");
  auto *low = new VKString("");
  text->copyLowBytesTo(low);
  EXPECT_STREQ(low->cString(),
               "\xAC"
               "5");
  EXPECT_EQ(text->indexOf('5'), 1);
  low->release();
  text->release();
}

TEST(PubPropertyTable, SortedKeysAcrossManyEntries) {
  auto *table = new PubPropertyTable();
  table->setInt(5, 50);
  table->setInt(3, 30);
  table->setInt(5, 55);
  EXPECT_EQ(table->count(), 2);
  EXPECT_EQ(table->keyAt(0), 3);
  EXPECT_EQ(table->keyAt(1), 5);
  EXPECT_EQ(table->intValue(5, 0), 55);
  EXPECT_EQ(table->intValue(4, -1), -1);
  // Key 5 holds an integer, so asking for a string gives the default.
  EXPECT_STREQ(table->stringValue(5, "none"), "none");
  table->setString(7, "Arial");
  EXPECT_STREQ(table->stringValue(7, "none"), "Arial");

  // Keys 3, 5 and 7 are in already, so this adds 124 keys, 1000 to 1123. Key -1 then makes 128
  // entries and key 2000 makes 129, and the earlier values must still be found after the insertion
  // at the front.
  for (int32_t key = 1000; table->count() < 127; ++key) table->setDouble(key, key * 0.5);
  table->setBool(-1, true);
  for (int32_t key = 1000; key < 1000 + 124; ++key) {
    ASSERT_EQ(table->doubleValue(key, 0), key * 0.5) << key;
  }
  EXPECT_TRUE(table->boolValue(-1, false));
  EXPECT_STREQ(table->stringValue(7, "none"), "Arial");
  for (int64_t i = 1; i < table->count(); ++i) EXPECT_LT(table->keyAt(i - 1), table->keyAt(i));
  table->setInt(2000, 1);
  EXPECT_EQ(table->count(), 129);
  table->clear();
  EXPECT_EQ(table->count(), 0);
  table->release();
}

TEST(PubBullet, OtherFieldsGiveAnEmptyBullet) {
  auto *reader = new MSPubReader();
  auto *withoutStream = new PubBullet(reader);
  EXPECT_EQ(withoutStream->character(), 0);
  withoutStream->release();

  const uint8_t field[] = {0x01, 0x20, 0x2A, 0, 0, 0};  // type 4, id 1, value 42
  auto *data = new VKData(1, int64_t{6}, 0, 0, true);
  std::memcpy(data->bytes(), field, sizeof field);
  reader->setStream(data, VKByteOrder::littleEndian);
  // The test gives up its reference before the bullet reads, so the reader must keep the data
  // alive itself.
  data->release();
  auto *bullet = new PubBullet(reader);
  EXPECT_EQ(bullet->character(), 0);
  EXPECT_EQ(bullet->size(), 0);
  EXPECT_EQ(bullet->text(), nullptr);
  bullet->release();
  reader->release();
}

}  // namespace
