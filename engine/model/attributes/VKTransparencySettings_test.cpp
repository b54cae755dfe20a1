/*
 * Checks how attribute values keyed by id are read into a transparency settings record, and how a
 * drop shadow is written out under such ids. The fixture owns one dictionary; its tests fill it
 * through the add helpers, read it into a record and compare single fields, often next to fields
 * that must stay untouched. The last test does without the fixture, because the writer makes its
 * own dictionary, which is then read back.
 */
#include "engine/model/attributes/VKTransparencySettings.h"

#include <gtest/gtest.h>

#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"

namespace {

class TransparencyAttributes : public ::testing::Test {
 protected:
  void TearDown() override { dictionary_->release(); }

  // The dictionary keeps the only reference once the local one is released, so the returned value
  // is usable just as long as its entry stays. Callers fill it in right away; when they add an id
  // again, they expect the newer value to be read.
  VKAttributeValue &add(int32_t id, VKAttributeType type) {
    auto *attribute = new VKAttribute();
    attribute->attributeValue.attributeId = id;
    attribute->attributeValue.type = type;
    dictionary_->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
    attribute->release();
    return attribute->attributeValue;
  }
  void addReal(int32_t id, double value) { add(id, kVKAttributeTypeDouble).value.real = value; }
  void addInteger(int32_t id, int32_t value) { add(id, kVKAttributeTypeInt32).value.int32 = value; }
  void addBoolean(int32_t id, bool value) {
    add(id, kVKAttributeTypeBoolean).value.byte = value ? 1 : 0;
  }

  VKBinaryDict *dictionary_ = new VKBinaryDict();
};

// The cap is inclusive and only cuts: 200 is read as 144, while 144 and 143.5 come through
// unchanged.
TEST_F(TransparencyAttributes, InnerShadowSizeIsCappedAt144) {
  const struct {
    double stored;
    double read;
  } cases[] = {{200, 144}, {144, 144}, {143.5, 143.5}};
  for (const auto &sample : cases) {
    addReal(67669, sample.stored);
    addReal(125764, sample.stored);
    VKTransparencySettings settings;
    VKReadTransparencyAttributes(dictionary_, &settings, 0);
    EXPECT_EQ(settings.groups[kVKTransparencyObject].innerShadow.size, sample.read);
    EXPECT_EQ(settings.groups[kVKTransparencyContent].innerShadow.size, sample.read);
  }
}

TEST_F(TransparencyAttributes, GradientFeatherTypeIsStoredOneLower) {
  const struct {
    int32_t stored;
    int32_t read;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}};
  for (const auto &sample : cases) {
    addInteger(125835, sample.stored);
    VKTransparencySettings settings;
    // Starting from 7 shows that a stored 0 really writes the field: it has to become 0, neither
    // staying 7 nor turning into -1.
    settings.groups[kVKTransparencyObject].gradientFeather.type = 7;
    VKReadTransparencyAttributes(dictionary_, &settings, 0);
    EXPECT_EQ(settings.groups[kVKTransparencyObject].gradientFeather.type, sample.read);
  }
}

TEST_F(TransparencyAttributes, BitAttributeLeavesEverythingElse) {
  addBoolean(67608, true);
  VKTransparencySettings settings;
  VKBlendingSetting &blending = settings.groups[kVKTransparencyObject].blending;
  blending.opacity = 40;
  VKReadTransparencyAttributes(dictionary_, &settings, 0);
  EXPECT_EQ(blending.flags, kVKBlendingKnockoutGroup);
  EXPECT_EQ(blending.opacity, 40);

  addBoolean(67608, false);
  // With both bits set the flags are 0x3, so a false value has to clear 0x1 alone and leave 0x2.
  blending.flags = kVKBlendingKnockoutGroup | kVKBlendingIsolateBlending;
  VKReadTransparencyAttributes(dictionary_, &settings, 0);
  EXPECT_EQ(blending.flags, kVKBlendingIsolateBlending);
}

TEST_F(TransparencyAttributes, EachGroupsIdsLandInThatGroup) {
  // Drop-shadow mode, inner-glow source, bevel shadow opacity and the
  // gradient feather start of the object, stroke, fill and content groups.
  const int32_t modes[] = {67610, 67733, 67804, 125740};
  const int32_t sources[] = {67687, 67775, 125702, 125782};
  const int32_t shadowOpacities[] = {67703, 67791, 125718, 125798};
  const int32_t gradientStarts[] = {125839, 125848, 125857, 125866};
  for (int32_t group = 0; group < kVKTransparencyGroupCount; ++group) {
    SCOPED_TRACE(group);
    // Entries of the previous group have to go, or its fields would be set in this round too and
    // the zero checks below would fail.
    dictionary_->removeAllObjects();
    addInteger(modes[group], 2);
    addInteger(sources[group], 3);
    addReal(shadowOpacities[group], 55);
    // A point has its x in value and its y in second, so both are filled through the one
    // reference.
    VKAttributeValue &start = add(gradientStarts[group], kVKAttributeTypePoint);
    start.value.real = 10;
    start.second.real = 20;
    // This id is in none of the tables above and must not disturb the checked fields.
    add(99999, kVKAttributeTypeInt32).value.int32 = 1;

    VKTransparencySettings settings;
    VKReadTransparencyAttributes(dictionary_, &settings, 0);
    for (int32_t other = 0; other < kVKTransparencyGroupCount; ++other) {
      const VKTransparencyGroup &read = settings.groups[other];
      const bool same = other == group;
      EXPECT_EQ(read.dropShadow.mode, same ? 2 : 0);
      EXPECT_EQ(read.innerGlow.source, same ? 3 : 0);
      EXPECT_EQ(read.bevelAndEmboss.shadowOpacity, same ? 55 : 0);
      EXPECT_EQ(read.gradientFeather.gradientStart[0], same ? 10 : 0);
      EXPECT_EQ(read.gradientFeather.gradientStart[1], same ? 20 : 0);
    }
  }
}

TEST_F(TransparencyAttributes, AppliedFlagsTakeTheFirstSixteenBits) {
  // As a whole number this is 65537, but its low sixteen bits are 1, which is what the field must
  // get.
  add(67661, kVKAttributeTypeInt32).value.int32 = 0x10001;
  VKTransparencySettings settings;
  VKReadTransparencyAttributes(dictionary_, &settings, 0);
  EXPECT_EQ(settings.groups[kVKTransparencyObject].innerShadow.applied, 1);
}

TEST_F(TransparencyAttributes, CopiesOwnTheirGradientStops) {
  auto *stops = new VKData(8, 2, 0, 0, true);
  VKAttributeValue &stored = add(125836, kVKAttributeTypeObject);
  stored.value.object = stops;  // the attribute owns the buffer now
  {
    VKTransparencySettings settings;
    VKReadTransparencyAttributes(dictionary_, &settings, 1);
    EXPECT_EQ(settings.groups[kVKTransparencyObject].gradientFeather.gradientStops.get(), stops);
    const VKTransparencySettings copy = settings;
    // One reference belongs to the attribute, one to the record and one to the copy, which makes
    // 3. Leaving the block destroys the last two, and the attribute's own keeps stops valid for
    // the check that follows.
    EXPECT_EQ(stops->retainCount(), 3);
  }
  EXPECT_EQ(stops->retainCount(), 1);
}

TEST_F(TransparencyAttributes, StopsAttributeWithoutAnObjectReadsAsNone) {
  // This is the stroke group's stops id with a plain integer under it; taking 77 for an object
  // pointer would make the record retain an invalid address.
  add(125845, kVKAttributeTypeInt32).value.int32 = 77;
  VKTransparencySettings settings;
  VKReadTransparencyAttributes(dictionary_, &settings, 1);
  EXPECT_FALSE(settings.groups[kVKTransparencyStroke].gradientFeather.gradientStops);
}

TEST_F(TransparencyAttributes, NullArgumentsDoNothing) {
  VKTransparencySettings settings;
  VKReadTransparencyAttributes(nullptr, &settings, 0);
  VKReadTransparencyAttributes(dictionary_, nullptr, 0);
  EXPECT_EQ(settings.groups[0].blending.flags, 0);
}

TEST(DropShadowAttributes, EveryFieldIsWrittenUnderTheObjectIds) {
  VKDropShadowSetting shadow;
  shadow.mode = 1;
  shadow.opacity = 75;
  shadow.xOffset = 7;
  shadow.effectColor = 11;
  // Bits 0x1 and 0x4 give 0x5 with 0x2 left out between them, so the round trip has to keep the
  // bits apart.
  shadow.flags = kVKDropShadowUseGlobalLight | kVKDropShadowHonorOtherEffects;
  VKBinaryDict *dictionary = nullptr;
  VKWriteDropShadowToDictionary(&dictionary, &shadow);
  ASSERT_NE(dictionary, nullptr);
  // Five fields were set, so twelve entries show that fields left at zero are stored as well.
  EXPECT_EQ(dictionary->count(), 12);

  VKTransparencySettings settings;
  VKReadTransparencyAttributes(dictionary, &settings, 0);
  const VKDropShadowSetting &read = settings.groups[kVKTransparencyObject].dropShadow;
  EXPECT_EQ(read.mode, 1);
  EXPECT_EQ(read.opacity, 75);
  EXPECT_EQ(read.xOffset, 7);
  EXPECT_EQ(read.effectColor, 11);
  EXPECT_EQ(read.flags, shadow.flags);
  // The writer made this dictionary from a null pointer, and its reference is the caller's to
  // release.
  dictionary->release();
}

}  // namespace
