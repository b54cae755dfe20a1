/*
 * Checks the summing of colourants, the single-colourant case, the black fallback and the tint
 * helpers. The fixture holds a context and a space that makeSpace fills and resolves, and compute
 * then runs the mixing with store set. No calculator program is given to the space, so the
 * expected numbers come from adding up inks. The last test uses plain arrays and needs no fixture.
 */
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

class MultiInk : public ::testing::Test {
 protected:
  void SetUp() override {
    VKPDFContextInit(&context, nullptr, nullptr, 0);
    VKPDFColorSpaceReset(&space);
  }
  void TearDown() override {
    VKPDFColorSpaceFree(&space);
    VKPDFContextRelease(&context);
  }

  // A DeviceN space of the named colourants over CMYK, resolved.
  void makeSpace(std::initializer_list<const char *> names) {
    space.family = kVKPDFFamilyDeviceN;
    space.color.model = kVKPDFModelCMYK;
    // Each element is a whole colour-space record, which is reset before it gets its name;
    // resolving comes after the last one, since it works on the full list.
    space.colorants = new VKData(sizeof(VKPDFColorSpace), 0, 4, 0, true);
    for (const char *name : names) {
      auto *colorant = static_cast<VKPDFColorSpace *>(space.colorants->appendElements(1, true));
      VKPDFColorSpaceReset(colorant);
      VKPDFColorEntrySetName(&colorant->color, name);
    }
    VKPDFResolveColorants(&context, &space);
  }
  VKPDFColorEntry compute(std::initializer_list<double> operands) {
    VKPDFColorEntry result = space.color;
    // With an empty name the result counts as unnamed, so the mixed colour is open to
    // classification.
    result.name.count = 0;
    VKPDFComputeMultiInkColor(&context, &space, &result, std::data(operands),
                              static_cast<int64_t>(operands.size()), 1);
    return result;
  }

  VKPDFContentContext context;
  VKPDFColorSpace space;
};

TEST_F(MultiInk, AddsUpProcessColourantsWithinFullInk) {
  makeSpace({"Cyan", "Magenta"});
  EXPECT_EQ(space.colorantCount, 2);
  EXPECT_EQ(VKPDFColorSpaceColorant(&space, 0)->color.swatchId, kVKPDFSwatchCyan);
  const VKPDFColorEntry half = compute({0.5, 0.5});
  EXPECT_EQ(half.cmyk[0], 32767);
  EXPECT_EQ(half.cmyk[1], 32767);
  EXPECT_EQ(half.cmyk[3], 0);
  // Magenta is added after cyan but touches only its own RGB channel, so both channels end at
  // 65535 - 32767 = 32768.
  EXPECT_EQ(half.rgb[0], 65535 - 32767);
  EXPECT_EQ(half.rgb[1], 65535 - 32767);
  EXPECT_EQ(half.name.count, 0);
  const VKPDFColorEntry full = compute({1, 1});
  EXPECT_EQ(full.cmyk[0], 65535);
  EXPECT_EQ(full.cmyk[1], 65535);
}

TEST_F(MultiInk, ClampsTheSumOfRepeatedInks) {
  makeSpace({"Cyan", "Magenta", "Cyan"});
  // Cyan comes to 65535 + 32767 = 98302, which is limited to 65535 where a 16-bit sum would wrap.
  const VKPDFColorEntry colour = compute({1, 0, 0.5});
  EXPECT_EQ(colour.cmyk[0], 65535);
  // 16383 + 32767 of cyan alone: the standard Cyan at that tint.
  const VKPDFColorEntry sum = compute({0.25, 0, 0.5});
  EXPECT_EQ(sum.swatchId, kVKPDFSwatchCyan);
  // The ink sum is 49150, about 0.74998 of full, so an exact 0.75 needs the tint to be rounded
  // during classification.
  EXPECT_DOUBLE_EQ(sum.tint, 0.75);
}

TEST_F(MultiInk, GivesOneColourantItsOwnColourAtTheTint) {
  makeSpace({"Black"});
  const VKPDFColorEntry colour = compute({0.4});
  // The ink stays full and 0.4 is held in the tint alone, unlike the mixed case, where the amounts
  // themselves shrink.
  EXPECT_EQ(colour.cmyk[3], 65535);
  EXPECT_DOUBLE_EQ(colour.tint, 0.4);
  char name[kVKCStringBufferSize];
  VKPDFColorEntryNameUTF8(&colour, name);
  EXPECT_STREQ(name, "Black");
}

TEST_F(MultiInk, GivesBlackWithoutColourants) {
  VKPDFColorEntry result = space.color;
  // Null operands are fine here, because the function returns before it looks at them.
  EXPECT_EQ(VKPDFComputeMultiInkColor(&context, &space, &result, nullptr, 0, 1), 0);
  EXPECT_EQ(result.cmyk[3], 65535);
  EXPECT_EQ(result.rgb[0], 0);
}

TEST(VKPDFTintOperations, TintTowardsWhiteAndTestInk) {
  uint16_t rgb[3] = {0, 0, 0};
  VKTintRGB16(rgb, 1);
  EXPECT_EQ(rgb[0], 0);
  VKTintRGB16(rgb, 0.5);
  // Halfway to white is 32767.5, which the cast cuts to 32767.
  EXPECT_EQ(rgb[0], 32767);
  uint16_t cmyk[4] = {65535, 0, 1000, 65535};
  VKTintCMYK16(cmyk, 0.5);
  EXPECT_EQ(cmyk[0], 32767);
  EXPECT_EQ(cmyk[2], 500);
  const uint16_t registration[4] = {65535, 65535, 65535, 65535};
  const uint16_t none[4] = {0, 0, 0, 0};
  const uint16_t grey[4] = {0, 0, 0, 32768};
  // Full K with full C, M and Y counts as solid black, hence false although all four inks are
  // present.
  EXPECT_FALSE(VKCMYK16HasInk(registration));
  EXPECT_FALSE(VKCMYK16HasInk(none));
  EXPECT_TRUE(VKCMYK16HasInk(grey));
}

}  // namespace
