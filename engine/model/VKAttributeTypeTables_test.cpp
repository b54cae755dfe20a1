/*
 * Checks the three attribute type tables against the row arrays they are built from: order,
 * uniqueness and counts, a sample of value types and flags, and the sharing of one table between
 * threads. Lookups go through row, whose cast gives null both for an id the table lacks and for an
 * object of another type. The process-wide tables stay built from one test to the next, whereas
 * the last test builds a table of its own and has to release it.
 */
#include "engine/model/VKAttributeTypeTables.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/model/VKAttributeListItem.h"
#include "engine/model/VKIDMLSchemaTable.h"

namespace {

const VKAttributeListItem *row(const VKBinaryDict *table, int32_t attributeId) {
  return dynamic_cast<const VKAttributeListItem *>(table->objectForKey(attributeId));
}

TEST(VKAttributeTypeTables, HoldTheirRowsSortedAndUnique) {
  const struct {
    const VKBinaryDict *table;
    const VKAttributeTypeRow *rows;
    int64_t count;
    int32_t first;
    int32_t last;
  } tables[] = {
      {VKTextAttributeTypes(), kVKTextAttributeTypeRows, 407, 6913, 1920501},
      {VKGraphicAttributeTypes(), kVKGraphicAttributeTypeRows, 487, 21763, 125902},
      {VKCellAttributeTypes(), kVKCellAttributeTypeRows, 236, 46604, 131621},
  };
  for (const auto &sample : tables) {
    ASSERT_NE(sample.table, nullptr);
    EXPECT_EQ(sample.table->count(), sample.count);
    EXPECT_EQ(sample.rows[0].attributeId, sample.first);
    EXPECT_EQ(sample.rows[sample.count - 1].attributeId, sample.last);
    // The row just past the counted ones carries id 0, the end mark the builder stops at. The text
    // array thus holds rows 0 to 406 and its end mark at index 407.
    EXPECT_EQ(sample.rows[sample.count].attributeId, 0);
    // A strict comparison of neighbours proves order and uniqueness together, since two equal ids
    // side by side would fail it.
    for (int64_t index = 1; index < sample.count; ++index) {
      EXPECT_LT(sample.rows[index - 1].attributeId, sample.rows[index].attributeId);
    }
    // Finding the last id shows that the build ran through to the end of the rows.
    const VKAttributeListItem *item = row(sample.table, sample.last);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->attributeId, sample.last);
  }
}

TEST(VKAttributeTypeTables, RowsCarryTheSchemaValueTypes) {
  const struct {
    const VKBinaryDict *table;
    int32_t attributeId;
    int32_t valueType;
    int32_t flag;
  } cases[] = {
      {VKTextAttributeTypes(), 6939, kVKIDMLValueReal, 1},                // Leading
      {VKTextAttributeTypes(), 6953, kVKIDMLValueTabList, 1},             // TabList
      {VKTextAttributeTypes(), 6915, kVKIDMLValueReal, 0},                // PointSize
      {VKTextAttributeTypes(), 107541, kVKIDMLValueFont, 1},              // no schema entry
      {VKTextAttributeTypes(), 1920501, 64, 0},                           // no schema entry
      {VKTextAttributeTypes(), 6952, kVKIDMLValueNotKept, 0},             // KeyboardShortcut
      {VKTextAttributeTypes(), 16942, kVKIDMLValueRubyString, 0},         // RubyString
      {VKTextAttributeTypes(), 52498, kVKIDMLValueBoolean, 0},            // AppliedNamedGrid
      {VKGraphicAttributeTypes(), 28282, kVKIDMLValueItemStrokeType, 0},  // StrokeCornerAdjustment
      {VKGraphicAttributeTypes(), 28290, kVKIDMLValueNotKept, 0},         // FittingOnEmptyFrame
      {VKGraphicAttributeTypes(), 23093, kVKIDMLValueDashPattern, 0},
      {VKGraphicAttributeTypes(), 67606, kVKIDMLValueReal, 0},  // Opacity
      {VKGraphicAttributeTypes(), 125845, kVKIDMLValueGradientStops, 0},
      {VKCellAttributeTypes(), 46669, kVKIDMLValueStrokeType, 0},  // LeftEdgeStrokeType
      {VKCellAttributeTypes(), 46797, 50, 0},
      {VKCellAttributeTypes(), 131621, kVKIDMLValueNotKept, 0},
  };
  for (const auto &sample : cases) {
    const VKAttributeListItem *item = row(sample.table, sample.attributeId);
    ASSERT_NE(item, nullptr) << sample.attributeId;
    EXPECT_EQ(item->valueType, sample.valueType) << sample.attributeId;
    EXPECT_EQ(item->flag, sample.flag) << sample.attributeId;
  }
  EXPECT_EQ(row(VKTextAttributeTypes(), 28264), nullptr);
  // 6913 is the first id of the text table and lies below the graphic table's first, 21763, so a
  // hit here would mean that rows of one table had reached another.
  EXPECT_EQ(row(VKGraphicAttributeTypes(), 6913), nullptr);
}

TEST(VKAttributeTypeTables, FlagsOnlyTextRows) {
  int32_t flagged = 0;
  for (const VKAttributeTypeRow *rows :
       {kVKTextAttributeTypeRows, kVKGraphicAttributeTypeRows, kVKCellAttributeTypeRows}) {
    for (const VKAttributeTypeRow *entry = rows; entry->attributeId != 0; ++entry) {
      EXPECT_TRUE(entry->flag == 0 || entry->flag == 1);
      if (entry->flag == 1) {
        // This compares array addresses, so a flag of 1 passes only while the text rows are being
        // walked, and a failure prints the id concerned.
        EXPECT_EQ(rows, kVKTextAttributeTypeRows) << entry->attributeId;
        ++flagged;
      }
    }
  }
  EXPECT_EQ(flagged, 45);
}

TEST(VKAttributeTypeTables, AreBuiltOnceAcrossThreads) {
  std::vector<const VKBinaryDict *> seen(8);
  std::vector<std::thread> readers;
  // The vector has its full size before the threads start and each thread writes only its own
  // slot, so no lock is needed. The index is captured by value because the loop goes on changing
  // it.
  for (size_t index = 0; index < seen.size(); ++index) {
    readers.emplace_back([&seen, index] {
      VKInitAttributeTypeTables();
      seen[index] = VKGraphicAttributeTypes();
    });
  }
  // Joining comes before the comparison, so that every slot has been written and can be read from
  // this thread.
  for (std::thread &reader : readers) reader.join();
  for (const VKBinaryDict *table : seen) EXPECT_EQ(table, seen[0]);
  VKInitAttributeTypeTables();
  EXPECT_EQ(VKGraphicAttributeTypes(), seen[0]);
  EXPECT_EQ(VKGraphicAttributeTypes()->count(), 487);
}

TEST(VKAttributeTypeTables, BuildingLeavesASetTableAlone) {
  VKBinaryDict *table = nullptr;
  VKBuildAttributeTypeTable(&table, kVKCellAttributeTypeRows);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->count(), 236);
  VKBinaryDict *before = table;
  // The pointer is already set, so the 407 text rows are ignored and the count stays 236.
  VKBuildAttributeTypeTable(&table, kVKTextAttributeTypeRows);
  EXPECT_EQ(table, before);
  EXPECT_EQ(table->count(), 236);
  table->release();
}

}  // namespace
