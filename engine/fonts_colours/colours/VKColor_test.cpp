/*
 * Checks how a colour is built from packed values, specs and swatch records, and which platform
 * colour results. A VKColor keeps its untinted components in colorData, while the platform colour
 * from nsColor() has the tint mixed in, so the tests look at both. The create functions and copy()
 * return a reference that the caller owns, which is why their results are adopted at once. Flags,
 * names and gradient stops follow their own copying rules, each with a test.
 */
#include "engine/fonts_colours/colours/VKColor.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/model/classes/VKColorData.h"

namespace {

using Components = std::array<double, 5>;

// Entries the platform colour does not have stay at -1. An RGB colour fills four entries with
// alpha fourth, a CMYK colour fills five with alpha last, and a missing platform colour leaves
// five times -1. The comparison in expectComponents() thus checks the number of components too.
Components platformComponents(const VKColor *color) {
  Components components = {-1, -1, -1, -1, -1};
  const VKPlatformColor *platform = color->nsColor();
  if (platform == nullptr) return components;
  for (int index = 0; index < platform->numberOfComponents(); ++index) {
    components[index] = platform->component(index);
  }
  return components;
}

void expectComponents(const VKColor *color, Components expected) {
  const Components actual = platformComponents(color);
  for (int index = 0; index < 5; ++index) EXPECT_NEAR(actual[index], expected[index], 1e-12);
}

// Alpha, flags, name and ids keep the defaults of VKColorSpec. All four values are copied even
// when the count is 3, so three-component callers pass a 0 at the end.
VKColorSpec specOf(int32_t space, std::array<double, 4> components, double tint) {
  VKColorSpec spec;
  spec.model = kVKColorModelProcess;
  spec.space = space;
  spec.componentCount = space == kVKColorSpaceCMYK ? 4 : 3;
  for (int index = 0; index < 4; ++index) spec.components[index] = components[index];
  spec.tint = tint;
  return spec;
}

TEST(VKColor, ConstructorsSetModelSpaceAndComponents) {
  // 0xFF8000 splits into the bytes 255, 128 and 0, each divided by 255. The last argument of 1
  // sets the argument flag.
  VKRef<VKColor> packed = VKRef<VKColor>::adopt(VKColor::createPacked(0xFF8000, 0.5, 1));
  EXPECT_EQ(packed->colorData.model, kVKColorModelProcess);
  EXPECT_EQ(packed->colorData.space, kVKColorSpaceRGB);
  EXPECT_EQ(packed->colorData.componentCount, 3);
  EXPECT_EQ(packed->colorData.components[0], 1.0);
  EXPECT_EQ(packed->colorData.components[1], 128 / 255.0);
  EXPECT_EQ(packed->colorData.components[2], 0.0);
  EXPECT_EQ(packed->colorData.alpha, 0.5);
  EXPECT_EQ(packed->colorData.tint, 1.0);
  EXPECT_EQ(packed->colorData.flags, kVKColorFlagArgument);

  // Bits above the 24-bit value are ignored.
  VKRef<VKColor> signBits =
      VKRef<VKColor>::adopt(VKColor::createPacked(static_cast<int32_t>(0xFFFF8000u), 1, 2));
  EXPECT_EQ(signBits->colorData.components[0], 1.0);
  EXPECT_EQ(signBits->colorData.components[1], 128 / 255.0);
  EXPECT_EQ(signBits->colorData.flags, 0u);

  VKRef<VKColor> grey = VKRef<VKColor>::adopt(VKColor::createGrey(0.25, 1, 0));
  EXPECT_EQ(grey->colorData.space, kVKColorSpaceRGB);
  EXPECT_EQ(grey->colorData.components[1], 0.25);
  EXPECT_EQ(grey->colorData.components[2], 0.25);

  VKRef<VKColor> cmyk = VKRef<VKColor>::adopt(VKColor::createCMYK(1, 0, 0, 0, 1, 0));
  EXPECT_EQ(cmyk->colorData.space, kVKColorSpaceCMYK);
  EXPECT_EQ(cmyk->colorData.componentCount, 4);
  expectComponents(cmyk.get(), {1, 0, 0, 0, 1});

  VKRef<VKColor> lab = VKRef<VKColor>::adopt(VKColor::createLab(50, 10, -20, 0.75, 0.5, 0));
  EXPECT_EQ(lab->colorData.space, kVKColorSpaceLab);
  EXPECT_EQ(lab->colorData.componentCount, 3);
  EXPECT_EQ(lab->colorData.tint, 0.5);
  EXPECT_EQ(lab->colorData.alpha, 0.75);
  EXPECT_EQ(lab->nsColor()->colorSpace(), VKPlatformColorSpace::custom);
  // The tint of 0.5 moves the colour halfway to white: lightness 50 becomes 75, and a and b are
  // halved. The fifth entry is -1 because a Lab colour has four components.
  expectComponents(lab.get(), {75, 5, -10, 0.75, -1});
}

TEST(VKColor, PlatformColourAppliesTheTint) {
  const struct {
    int32_t space;
    std::array<double, 4> components;
    double tint;
    Components platform;
  } cases[] = {
      {kVKColorSpaceRGB, {1, 0, 0, 0}, 0.5, {1, 0.5, 0.5, 1, -1}},
      {kVKColorSpaceRGB, {1, 0, 0, 0}, 0.0, {1, 1, 1, 1, -1}},
      {kVKColorSpaceMixedInk, {0, 0, 0, 0}, 1.0, {0, 0, 0, 1, -1}},
      {kVKColorSpaceCMYK, {1, 0.5, 0.2, 1}, 0.0, {0, 0, 0, 0, 1}},
      {kVKColorSpaceCMYK, {1, 0.5, 0.2, 1}, 0.5, {0.5, 0.25, 0.1, 0.5, 1}},
      {kVKColorSpaceLab, {40, 20, -30, 0}, 0.0, {100, 0, 0, 1, -1}},
      {kVKColorSpaceLab, {40, 20, -30, 0}, 1.0, {40, 20, -30, 1, -1}},
  };
  for (const auto &c : cases) {
    VKRef<VKColor> color =
        VKRef<VKColor>::adopt(VKColor::createFromSpec(specOf(c.space, c.components, c.tint), 0));
    expectComponents(color.get(), c.platform);
  }
}

// The flag overrides the 0.8 from the spec both when a colour is created and when setColorData()
// changes an existing one, and the platform colour follows.
TEST(VKColor, NoColourFlagForcesAlphaZero) {
  VKColorSpec spec = specOf(kVKColorSpaceRGB, {0, 0, 0, 0}, 1);
  spec.alpha = 0.8;
  spec.flags = kVKColorFlagNoColor;
  VKRef<VKColor> none = VKRef<VKColor>::adopt(VKColor::createFromSpec(spec, 0));
  EXPECT_EQ(none->colorData.alpha, 0.0);
  EXPECT_EQ(none->nsColor()->component(3), 0.0);

  VKRef<VKColor> plain = VKRef<VKColor>::adopt(VKColor::createGrey(0.5, 0.8, 0));
  plain->setColorData(spec);
  EXPECT_EQ(plain->colorData.alpha, 0.0);
}

// setName() rewrites an existing string in place, so two colours sharing one string would be
// renamed together. Each way of making a colour from another therefore has to create a string of
// its own.
TEST(VKColor, CopiesNeverShareTheNameString) {
  VKColorSpec spec = specOf(kVKColorSpaceCMYK, {1, 0, 0, 0}, 0.4);
  spec.name = VKRef<VKString>::adopt(new VKString("Spot A"));
  spec.colorID = 12;
  spec.extraValue = 3.5;
  spec.flags = kVKColorFlagModeBitsMask;
  VKColor *source = VKColor::createFromSpec(spec, 1);
  EXPECT_NE(source->colorData.name.get(), spec.name.get());
  // A count of 1 shows that the colour did not keep a reference to the spec's string.
  EXPECT_EQ(spec.name->retainCount(), 1);

  VKRef<VKColor> duplicate = VKRef<VKColor>::adopt(source->copy());
  VKRef<VKColor> second = VKRef<VKColor>::adopt(VKColor::createCopy(source, 1));
  EXPECT_NE(duplicate->colorData.name.get(), source->colorData.name.get());
  EXPECT_NE(second->colorData.name.get(), source->colorData.name.get());
  // The source goes away before the copies are read, so anything they had merely borrowed from it
  // would be gone.
  source->release();

  EXPECT_STREQ(duplicate->colorData.name->cString(), "Spot A");
  EXPECT_EQ(duplicate->colorData.colorID, 12);
  EXPECT_EQ(duplicate->colorData.tint, 0.4);
  EXPECT_EQ(duplicate->colorData.extraValue, 3.5);
  // copy() passes flag 0; the other flag bits stay.
  EXPECT_EQ(duplicate->colorData.flags, static_cast<uint32_t>(kVKColorFlagModeBitsMask));
  // The flag argument of createCopy() decides the argument flag of the new colour; the mode bits
  // come from the source.
  EXPECT_EQ(second->colorData.flags, kVKColorFlagModeBitsMask | kVKColorFlagArgument);
  // Cyan 1 at tint 0.4 gives 0.4, so the tint is carried over and not worked into the stored
  // components.
  expectComponents(duplicate.get(), {0.4, 0, 0, 0, 1});
  // The two copies differ in the argument flag and do not compare equal.
  EXPECT_FALSE(duplicate->isEqual(second.get()));
  EXPECT_TRUE(duplicate->isEqual(duplicate.get()));
}

// The length counts UTF-16 units, and the arrays have no terminating zero, so reading must stop
// there. The name is stored as UTF-8: the fourth unit, U+00DF, becomes the two bytes C3 9F.
TEST(VKColor, SetNameFromUTF16) {
  VKRef<VKColor> color = VKRef<VKColor>::adopt(VKColor::createGrey(1, 1, 0));
  EXPECT_FALSE(color->colorData.name);
  const char16_t white[] = {u'W', u'e', u'i', u'\u00DF'};
  color->setName(white, 4);
  EXPECT_STREQ(color->colorData.name->cString(), "Wei\xC3\x9F");
  const VKString *kept = color->colorData.name.get();
  const char16_t paper[] = {u'P', u'a', u'p', u'e', u'r'};
  color->setName(paper, 5);
  // The second call changes the text of the existing string object, so a pointer taken earlier
  // stays valid but shows the new name.
  EXPECT_EQ(color->colorData.name.get(), kept);
  EXPECT_STREQ(color->colorData.name->cString(), "Paper");
}

// The gradient keeps its own reference to the stop array, hence a count of 2. Its alpha factor of
// 0.5 is stored apart from colorData.alpha, which remains 1.
TEST(VKColor, GradientKeepsItsStopsAndHasNoPlatformColour) {
  VKRef<VKArray> stops = VKRef<VKArray>::adopt(new VKArray());
  VKRef<VKColor> gradient = VKRef<VKColor>::adopt(VKColor::createGradient(stops.get(), 1, 0.5));
  EXPECT_EQ(gradient->gradient(), stops.get());
  EXPECT_EQ(stops->retainCount(), 2);
  EXPECT_EQ(gradient->nsColor(), nullptr);
  EXPECT_EQ(gradient->gradientAlphaFactor(), 0.5);
  EXPECT_EQ(gradient->colorData.flags, kVKColorFlagGradient | kVKColorFlagArgument);
  EXPECT_EQ(gradient->colorData.tint, 1.0);
  EXPECT_EQ(gradient->colorData.alpha, 1.0);

  // A copy does not take over the stops. It becomes a plain colour with a platform colour of its
  // own.
  VKRef<VKColor> solid = VKRef<VKColor>::adopt(gradient->copy());
  EXPECT_EQ(solid->gradient(), nullptr);
  EXPECT_NE(solid->nsColor(), nullptr);

  // This drops the gradient's reference to the stops, so gradient() must not be relied on
  // afterwards.
  gradient->releaseCachedObjects();
  EXPECT_EQ(gradient->gradient(), nullptr);
  EXPECT_EQ(stops->retainCount(), 1);
}

// Builds a record in the record's own units: tint and alpha in percent, and values that depend on
// the space, percent for CMYK and 0..255 for RGB. The fixed id and model let the test see that
// both are carried over.
VKColorDataRec recordOf(int32_t space, std::array<double, 4> values, double tint, double alpha) {
  VKColorDataRec record;
  record.colorID = 40;
  record.Model = kVKColorModelSpot;
  record.Space = space;
  record.colorValueCount = space == kVKColorSpaceCMYK ? 4 : 3;
  for (int index = 0; index < 4; ++index) record.ColorValue[index] = values[index];
  record.tint = tint;
  record.alpha = alpha;
  return record;
}

// CMYK values are divided by 100 and RGB values by 255, so 51 becomes 0.2; Lab values stay as they
// are. Tint and alpha are divided by 100. There -1 means not set and counts as full, while 0 is a
// real value and stays 0.
TEST(VKColor, FromRecordScalesValuesTintAndAlpha) {
  const struct {
    int32_t space;
    std::array<double, 4> values;
    double tint;
    double alpha;
    std::array<double, 4> components;
    double colorTint;
    double colorAlpha;
  } cases[] = {
      {kVKColorSpaceCMYK, {100, 50, 0, 20}, 100, 100, {1, 0.5, 0, 0.2}, 1, 1},
      {kVKColorSpaceRGB, {255, 51, 0, 0}, 40, 50, {1, 0.2, 0, 0}, 0.4, 0.5},
      {kVKColorSpaceLab, {53.2, -0.5, 10.4, 0}, -1, -1, {53.2, -0.5, 10.4, 0}, 1, 1},
      // Mixed ink is read like RGB.
      {kVKColorSpaceMixedInk, {255, 0, 51, 0}, 0, 0, {1, 0, 0.2, 0}, 0, 0},
  };
  for (const auto &c : cases) {
    VKColorDataRec record = recordOf(c.space, c.values, c.tint, c.alpha);
    VKRef<VKColor> color = VKRef<VKColor>::adopt(VKColor::createFromRecord(record, 1));
    const VKColorSpec &spec = color->colorData;
    EXPECT_EQ(spec.colorID, 40);
    EXPECT_EQ(spec.model, kVKColorModelSpot);
    EXPECT_EQ(spec.space, c.space);
    EXPECT_EQ(spec.componentCount, record.colorValueCount);
    for (int index = 0; index < 4; ++index) {
      EXPECT_DOUBLE_EQ(spec.components[index], c.components[index]) << c.space;
    }
    EXPECT_EQ(spec.tint, c.colorTint);
    EXPECT_EQ(spec.alpha, c.colorAlpha);
    EXPECT_EQ(spec.flags, kVKColorFlagArgument);
    EXPECT_FALSE(spec.name);
  }

  // The platform colour is built with the tint applied.
  VKRef<VKColor> tinted = VKRef<VKColor>::adopt(
      VKColor::createFromRecord(recordOf(kVKColorSpaceRGB, {255, 0, 0, 0}, 50, 100), 0));
  expectComponents(tinted.get(), {1, 0.5, 0.5, 1, -1});
}

TEST(VKColor, FromRecordNamesTintsWithTheirPercentage) {
  const struct {
    int32_t baseColorID;
    double tint;
    const char *name;
  } cases[] = {
      {0, 40, "Spot A"},        {12, 40, "Spot A 40%"}, {12, 29, "Spot A 29%"},
      {12, 33.9, "Spot A 33%"}, {12, 0, "Spot A 0%"},   {12, -1, "Spot A 100%"},
  };
  for (const auto &c : cases) {
    VKColorDataRec record = recordOf(kVKColorSpaceCMYK, {100, 0, 0, 0}, c.tint, 100);
    record.Name = VKRef<VKString>::adopt(new VKString("Spot A"));
    record.baseColorID = c.baseColorID;
    VKRef<VKColor> color = VKRef<VKColor>::adopt(VKColor::createFromRecord(record, 0));
    ASSERT_TRUE(color->colorData.name);
    EXPECT_STREQ(color->colorData.name->cString(), c.name);
    // The name is a new string even when its text is the same as the record's.
    EXPECT_NE(color->colorData.name.get(), record.Name.get());
    EXPECT_EQ(color->colorData.baseColorID, c.baseColorID);
  }

  // A record without a name takes the colour's name away.
  VKRef<VKColor> color = VKRef<VKColor>::adopt(VKColor::createGrey(0.5, 1, 0));
  color->setName(u"Grey", 4);
  color->setFromColorRecord(recordOf(kVKColorSpaceRGB, {0, 0, 0, 0}, 100, 100));
  EXPECT_FALSE(color->colorData.name);
}

TEST(VKColor, FromRecordTakesTheRecordsFlagBits) {
  VKColorDataRec record = recordOf(kVKColorSpaceRGB, {0, 0, 0, 0}, 100, 80);
  // The second line holds the two bits that must not arrive. The other six are expected two places
  // higher in the colour.
  record.flags = (1u << 1) | (1u << 2) | (1u << 6) | (1u << 7) | (1u << 13) | (1u << 14) |
                 (1u << 3) | (1u << 20);
  record.modeBits = 2;
  VKRef<VKColor> color = VKRef<VKColor>::adopt(VKColor::createFromRecord(record, 0));
  // Colour bit n is record bit n - 2; record bits 3 and 20 are not taken.
  EXPECT_EQ(color->colorData.flags, (1u << 3) | (1u << 4) | (1u << 8) | (1u << 9) | (1u << 15) |
                                        (1u << 16) | (2u << kVKColorFlagModeBitsShift));
  EXPECT_EQ(color->colorData.alpha, 0.0);  // the record's no-colour bit
  EXPECT_EQ(color->nsColor()->component(3), 0.0);

  // Bits the record does not carry keep their values; the taken ones follow
  // the record, set or clear.
  VKColorSpec spec;
  // Bit 9 corresponds to record bit 7, which is clear in the record below, so it is cleared. Bit 5
  // would be record bit 3, which is not taken, so it survives, as does the argument flag.
  spec.flags = (1u << 5) | (1u << 9) | kVKColorFlagArgument;
  VKRef<VKColor> other = VKRef<VKColor>::adopt(VKColor::createFromSpec(spec, 1));
  other->setFromColorRecord(recordOf(kVKColorSpaceRGB, {0, 0, 0, 0}, 100, 80));
  EXPECT_EQ(other->colorData.flags, (1u << 5) | kVKColorFlagArgument);
  EXPECT_EQ(other->colorData.alpha, 0.8);
}

}  // namespace
