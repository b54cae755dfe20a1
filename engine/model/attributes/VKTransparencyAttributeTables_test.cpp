/*
 * Checks the attribute tables from the caller's side: settings are found by name, rows are found
 * by name and direction, and values set through a row must show up in the struct member behind it.
 * The last test calls the conversions attached to written values directly, without a record.
 */
#include "engine/model/attributes/VKTransparencyAttributeTables.h"

#include <gtest/gtest.h>

// Looks each element name up again and compares addresses, so two tables with the same element
// name would fail: the search would return the first of them for both.
TEST(VKTransparencyAttributeTables, EffectsByName) {
  ASSERT_EQ(kVKTransparencyEffectCount, 10u);
  for (size_t index = 0; index < kVKTransparencyEffectCount; ++index) {
    const char *element = kVKTransparencyEffects[index].table->element;
    EXPECT_EQ(VKTransparencyEffectNamed(element), &kVKTransparencyEffects[index]) << element;
  }
  // A group element is not a setting, although both kinds of name occur in the same markup.
  EXPECT_EQ(VKTransparencyEffectNamed("TransparencySetting"), nullptr);
  EXPECT_EQ(VKTransparencyEffectNamed(nullptr), nullptr);
}

// The rows reach the fields they name, whatever the field's type.
TEST(VKTransparencyAttributeTables, RowsReachTheirFields) {
  // The group is a local with its own storage; the row accessors write straight into it through
  // the record pointer.
  VKTransparencyGroup group;
  const VKTransparencyEffect *shadow = VKTransparencyEffectNamed("DropShadowSetting");
  ASSERT_NE(shadow, nullptr);
  void *record = shadow->record(&group);
  EXPECT_EQ(record, &group.dropShadow);

  const VKIDMLAttributeTable &table = *shadow->table;
  const VKIDMLAttribute *spread = VKIDMLAttributeNamed(table, "Spread", kVKIDMLAttributeRead);
  const VKIDMLAttribute *mode = VKIDMLAttributeNamed(table, "Mode", kVKIDMLAttributeWrite);
  const VKIDMLAttribute *knockedOut =
      VKIDMLAttributeNamed(table, "KnockedOut", kVKIDMLAttributeRead);
  // Stops the test here if a row is missing, since the lines below dereference all three.
  ASSERT_TRUE(spread && mode && knockedOut);
  // The accessors take and return double, whatever the field holds: spread is a real field and
  // mode an integer one, and 2 must survive the trip both ways.
  spread->field.set(record, 12.5);
  mode->field.set(record, 2);
  EXPECT_DOUBLE_EQ(group.dropShadow.spread, 12.5);
  EXPECT_EQ(group.dropShadow.mode, 2);
  EXPECT_DOUBLE_EQ(mode->field.get(record), 2);

  // Bits of a one-byte flags field: set and cleared without touching the
  // others.
  group.dropShadow.flags = kVKDropShadowUseGlobalLight;
  // Merging the bit into the value just read is what preserves the global light bit, because set
  // replaces the whole field.
  knockedOut->field.set(record, VKIDMLWithBit(*knockedOut, knockedOut->field.get(record), true));
  EXPECT_EQ(group.dropShadow.flags, kVKDropShadowUseGlobalLight | kVKDropShadowKnockedOut);
  EXPECT_TRUE(VKIDMLBitSet(*knockedOut, knockedOut->field.get(record)));
  knockedOut->field.set(record, VKIDMLWithBit(*knockedOut, knockedOut->field.get(record), false));
  EXPECT_EQ(group.dropShadow.flags, kVKDropShadowUseGlobalLight);

  // Write-only and read-only rows are found by their side only.
  EXPECT_EQ(VKIDMLAttributeNamed(table, "EffectColor", kVKIDMLAttributeRead), nullptr);
  EXPECT_NE(VKIDMLAttributeNamed(table, "EffectColor", kVKIDMLAttributeWrite), nullptr);
  EXPECT_EQ(VKIDMLAttributeNamed(table, "Distance", kVKIDMLAttributeWrite), nullptr);
  EXPECT_EQ(VKIDMLAttributeNamed(table, nullptr, kVKIDMLAttributeRead), nullptr);

  const VKIDMLAttribute *start = VKIDMLAttributeNamed(kVKGradientFeatherSettingAttributes,
                                                      "GradientStart", kVKIDMLAttributeRead);
  ASSERT_NE(start, nullptr);
  // A point row exposes its two coordinates as an array, so index 1 must land in gradientStart[1].
  start->field.elements(&group.gradientFeather)[1] = 4;
  EXPECT_DOUBLE_EQ(group.gradientFeather.gradientStart[1], 4);
}

// The writer's coarser values: any feather mode is the standard one, and an
// inner shadow is at most 144 points large.
TEST(VKTransparencyAttributeTables, WrittenValues) {
  const VKIDMLAttribute *mode =
      VKIDMLAttributeNamed(kVKFeatherSettingAttributes, "Mode", kVKIDMLAttributeWrite);
  const VKIDMLAttribute *size =
      VKIDMLAttributeNamed(kVKInnerShadowSettingAttributes, "Size", kVKIDMLAttributeWrite);
  ASSERT_TRUE(mode && mode->written && size && size->written);
  // Mode 0 must stay 0, or records without a feather would be written with one.
  EXPECT_EQ(mode->written(0), 0);
  EXPECT_EQ(mode->written(3), 1);
  EXPECT_EQ(size->written(200), 144);
  EXPECT_EQ(size->written(20), 20);
}
