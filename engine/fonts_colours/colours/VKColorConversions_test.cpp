/*
 * Checks the conversions between CMYK, Lab, XYZ, HSB, HSL and RGB against fixed numbers. Small
 * wrappers turn the functions that write through pointers into ones that return arrays, so a test
 * can compare a whole colour at once. The grid tests pin single table cells, and the CMYK tests
 * then derive their expected values from those cells. 16-bit channels are bytes times 257, so 255
 * becomes 65535 and a byte result can be read back by dividing by 257. The tests share no state
 * and can run in any order.
 */
#include "engine/fonts_colours/colours/VKColorConversions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/fonts_colours/colours/VKCMYKGrid.h"
#include "platform/canvas/VKPlatformColor.h"

namespace {

using RGB8 = std::array<int, 3>;

// Black is the innermost axis, so its index is added without a stride. Nothing checks the indices:
// callers must stay within 0..7 for cyan and black and 0..15 for magenta and yellow.
RGB8 gridCell(int cyan, int magenta, int yellow, int black) {
  const uint8_t *cell =
      VKCMYKGrid[cyan * kVKCMYKGridCyanStride + magenta * kVKCMYKGridMagentaStride +
                 yellow * kVKCMYKGridYellowStride + black];
  return {cell[0], cell[1], cell[2]};
}

// Widens the bytes to int so that results compare directly with gridCell() and a failed check
// prints numbers instead of characters.
RGB8 cmykToRGB8(double cyan, double magenta, double yellow, double black) {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  VKCMYKToRGB8(cyan, magenta, yellow, black, &red, &green, &blue);
  return {red, green, blue};
}

std::array<uint16_t, 3> cmyk16ToRGB16(uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  const uint16_t cmyk[4] = {c, m, y, k};
  std::array<uint16_t, 3> rgb = {};
  VKCMYK16ToRGB16(cmyk, rgb.data());
  return rgb;
}

std::array<uint16_t, 3> labToRGB16(double lightness, double a, double b) {
  const double lab[3] = {lightness, a, b};
  std::array<uint16_t, 3> rgb = {};
  VKLabToRGB16(lab, nullptr, rgb.data());
  return rgb;
}

// Index 7 is full ink for cyan and black, index 15 for magenta and yellow. Solid black alone is
// the dark grey 34, 30, 31; with the other three inks at full strength as well the cell reaches 0,
// 0, 0.
TEST(VKCMYKGrid, SolidInksAndTheirPairsHaveTheirPrintedColours) {
  struct Case {
    int cyan, magenta, yellow, black;
    RGB8 rgb;
  };
  const Case cases[] = {
      {0, 0, 0, 0, {255, 255, 255}}, {7, 0, 0, 0, {0, 174, 239}},   {0, 15, 0, 0, {237, 0, 140}},
      {0, 0, 15, 0, {255, 241, 0}},  {0, 0, 0, 7, {34, 30, 31}},    {7, 15, 0, 0, {46, 48, 146}},
      {7, 0, 15, 0, {0, 165, 79}},   {0, 15, 15, 0, {238, 28, 35}}, {7, 15, 15, 7, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(gridCell(c.cyan, c.magenta, c.yellow, c.black), c.rgb)
        << c.cyan << " " << c.magenta << " " << c.yellow << " " << c.black;
  }
}

// The eight cells are spaced evenly in ink, not in brightness: the red channel falls by 33 on the
// first step and by 39 on the last.
TEST(VKCMYKGrid, BlackStepsRunFromPaperToSolidBlack) {
  const RGB8 steps[8] = {{255, 255, 255}, {222, 223, 225}, {191, 192, 195}, {162, 164, 167},
                         {133, 135, 138}, {106, 107, 110}, {73, 74, 75},    {34, 30, 31}};
  for (int black = 0; black < 8; ++black) EXPECT_EQ(gridCell(0, 0, 0, black), steps[black]);
}

// Compares neighbours along the black axis for each mix of the other three inks. The black loop
// starts at 1 because it looks back one cell, and ASSERT ends the test at the first failing
// channel instead of reporting thousands.
TEST(VKCMYKGrid, MoreInkNeverLightensAChannel) {
  for (int cyan = 0; cyan < kVKCMYKGridCyanSteps; ++cyan) {
    for (int magenta = 0; magenta < kVKCMYKGridMagentaSteps; ++magenta) {
      for (int yellow = 0; yellow < kVKCMYKGridYellowSteps; ++yellow) {
        for (int black = 1; black < kVKCMYKGridBlackSteps; ++black) {
          const RGB8 lighter = gridCell(cyan, magenta, yellow, black - 1);
          const RGB8 darker = gridCell(cyan, magenta, yellow, black);
          for (int channel = 0; channel < 3; ++channel) {
            ASSERT_LE(darker[channel], lighter[channel]);
          }
        }
      }
    }
  }
}

TEST(VKCMYKToRGB8, InterpolatesBetweenCellsAndClampsItsInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(gridCell(1, 0, 0, 0)[0], 215);
  // A cyan step is 1/7, so 1/14 lies halfway between cells 0 and 1: (255 + 215) / 2 = 235 in red.
  EXPECT_EQ(cmykToRGB8(1.0 / 14.0, 0, 0, 0)[0], 235);
  EXPECT_EQ(cmykToRGB8(0, 0, 0, 0), (RGB8{255, 255, 255}));
  // Amounts below 0 are held at 0, which is bare paper; negative zero counts as zero.
  EXPECT_EQ(cmykToRGB8(-3, -0.1, -1e300, -0.0), (RGB8{255, 255, 255}));
  // Amounts above 1 are held at 1, which ends in the corner cell 7, 15, 15, 7.
  EXPECT_EQ(cmykToRGB8(2, 1e300, 1.5, 7), (RGB8{0, 0, 0}));
  // NaN would slip through a plain pair of comparisons and give no usable cell index, so a NaN ink
  // counts as half strength, separately for each ink.
  EXPECT_EQ(cmykToRGB8(nan, 0, 0, 0), cmykToRGB8(0.5, 0, 0, 0));
  EXPECT_EQ(cmykToRGB8(nan, nan, nan, nan), cmykToRGB8(0.5, 0.5, 0.5, 0.5));
  // Exactly on a step: the cell itself.
  EXPECT_EQ(cmykToRGB8(0, 0, 0, 3.0 / 7.0), (RGB8{162, 164, 167}));
}

// At full or zero ink the result is the cell byte times 257: solid cyan is 0, 174, 239, hence 174
// x 257 = 44718 and 239 x 257 = 61423.
TEST(VKCMYK16ToRGB16, ScalesGridBytesTo16Bits) {
  EXPECT_EQ(cmyk16ToRGB16(0, 0, 0, 0), (std::array<uint16_t, 3>{65535, 65535, 65535}));
  EXPECT_EQ(cmyk16ToRGB16(65535, 0, 0, 0), (std::array<uint16_t, 3>{0, 44718, 61423}));
  EXPECT_EQ(cmyk16ToRGB16(0, 0, 0, 65535), (std::array<uint16_t, 3>{34 * 257, 30 * 257, 31 * 257}));
  EXPECT_EQ(cmyk16ToRGB16(65535, 65535, 65535, 65535), (std::array<uint16_t, 3>{0, 0, 0}));
}

// Each ink is 65535 minus its channel, so 1000 gives 64535. The black ink stays 0 even though the
// channels have a common part that could be moved into it.
TEST(VKRGB16ToCMYK16, InvertsWithoutBlack) {
  const uint16_t rgb[3] = {65535, 1000, 0};
  // Starts from ones so that the two expected zeros prove that the function wrote them.
  uint16_t cmyk[4] = {1, 1, 1, 1};
  VKRGB16ToCMYK16(rgb, cmyk);
  EXPECT_EQ(cmyk[0], 0);
  EXPECT_EQ(cmyk[1], 64535);
  EXPECT_EQ(cmyk[2], 65535);
  EXPECT_EQ(cmyk[3], 0);
}

TEST(VKLabToRGB16, WhiteBlackAndRoundingBeforeScaling) {
  EXPECT_EQ(labToRGB16(100, 0, 0), (std::array<uint16_t, 3>{65535, 65535, 65535}));
  // Half a byte is added for rounding before the scaling, and the fraction is not cut off in
  // between: 0.5 x 257 = 128.5, stored as 128. Lab black therefore does not come out as 0.
  EXPECT_EQ(labToRGB16(0, 0, 0), (std::array<uint16_t, 3>{128, 128, 128}));
  // Outside the gamut every channel is held to 0..255 before scaling.
  EXPECT_EQ(labToRGB16(200, 0, 0), (std::array<uint16_t, 3>{65535, 65535, 65535}));
  // Here the channels are still negative after the half byte is added, so the clamp gives a true
  // 0, unlike lightness 0 above.
  EXPECT_EQ(labToRGB16(-50, 0, 0), (std::array<uint16_t, 3>{0, 0, 0}));
  // Mid grey: no whole-byte step between the rounding offset and x 257.
  const auto grey = labToRGB16(50, 0, 0);
  EXPECT_NEAR(grey[1] / 257.0, 119.0, 1.0);
  // A multiple of 257 would mean that the value had been cut to a whole byte before scaling.
  EXPECT_NE(grey[1] % 257, 0);
  // Converting NaN to an integer is undefined in C++, so the result has to be settled before the
  // cast; it is 0.
  EXPECT_EQ(labToRGB16(std::numeric_limits<double>::quiet_NaN(), 0, 0)[0], 0);
}

TEST(VKRGB16ToLab, WhiteAndBlackAndARoundTrip) {
  double lab[3] = {};
  const uint16_t white[3] = {65535, 65535, 65535};
  VKRGB16ToLab(white, lab);
  EXPECT_NEAR(lab[0], 100.0, 0.01);
  EXPECT_NEAR(lab[1], 0.0, 0.01);
  EXPECT_NEAR(lab[2], 0.0, 0.01);
  const uint16_t black[3] = {0, 0, 0};
  // The array still holds the white result, so a lightness near 0 also shows that the old values
  // are overwritten.
  VKRGB16ToLab(black, lab);
  EXPECT_NEAR(lab[0], 0.0, 1e-9);
  EXPECT_NEAR(lab[1], 0.0, 1e-9);
  EXPECT_NEAR(lab[2], 0.0, 1e-9);

  const uint16_t orange[3] = {255 * 257, 128 * 257, 0};
  VKRGB16ToLab(orange, lab);
  // The way back adds the half-byte rounding offset, so a channel can return up to about half a
  // byte high. The tolerance of one byte allows for that.
  const auto back = labToRGB16(lab[0], lab[1], lab[2]);
  EXPECT_NEAR(back[0] / 257.0, 255, 1.0);
  EXPECT_NEAR(back[1] / 257.0, 128, 1.0);
  EXPECT_NEAR(back[2] / 257.0, 0, 1.0);
}

TEST(VKXYZ16ToRGB16, LinearMatrixWithoutGamma) {
  // A grey on the D65 axis keeps its level in all three channels.
  const uint16_t grey[3] = {static_cast<uint16_t>(0.950456 * 100 * 257), 100 * 257,
                            static_cast<uint16_t>(1.088754 * 100 * 257)};
  uint16_t rgb[3] = {};
  VKXYZ16ToRGB16(grey, rgb);
  // The casts above cut off the fractions of X and Z, hence the tolerance of half a byte.
  for (uint16_t channel : rgb) EXPECT_NEAR(channel / 257.0, 100.0, 0.5);
  const uint16_t none[3] = {0, 0, 0};
  VKXYZ16ToRGB16(none, rgb);
  EXPECT_EQ(rgb[0], 0);
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 0);
  // Y alone: red and blue go negative and are held at 0; green is linear.
  const uint16_t luminance[3] = {0, 257 * 100, 0};
  VKXYZ16ToRGB16(luminance, rgb);
  EXPECT_EQ(rgb[0], 0);
  // 1.875992 x 100 is about 187.6, below the cap of 255; times 257 it is cut to 48212.
  EXPECT_EQ(rgb[1], static_cast<uint16_t>(std::min(1.875992 * 100, 255.0) * 257));
  EXPECT_EQ(rgb[2], 0);
}

// Red, green and blue run from 0 to 255, while hue, saturation and brightness run from 0 to 100. A
// hue in degrees is therefore divided by 3.6: blue at 240 degrees becomes 66.67. Greys and black
// have no hue of their own and report 0.
TEST(VKHSB, KnownColoursBothWays) {
  struct Case {
    double red, green, blue;
    double hue, saturation, brightness;
  };
  const Case cases[] = {
      {255, 255, 255, 0, 0, 100},
      {255, 0, 0, 0, 100, 100},
      {0, 0, 255, 240 / 3.6, 100, 100},
      {0, 255, 0, 120 / 3.6, 100, 100},
      {0, 0, 0, 0, 0, 0},
      {255, 0, 255, 300 / 3.6, 100, 100},
      {127.5, 127.5, 0, 60 / 3.6, 100, 50},
  };
  for (const Case &c : cases) {
    double hsb[3] = {};
    VKRGBToHSB(c.red, c.green, c.blue, hsb);
    EXPECT_NEAR(hsb[0], c.hue, 1e-9);
    EXPECT_NEAR(hsb[1], c.saturation, 1e-9);
    EXPECT_NEAR(hsb[2], c.brightness, 1e-9);
    // Starting outside the valid range exposes a channel that is never written.
    double red = -1, green = -1, blue = -1;
    const double in[3] = {c.hue, c.saturation, c.brightness};
    VKHSBToRGB(in, &red, &green, &blue);
    EXPECT_NEAR(red, c.red, 1e-9);
    EXPECT_NEAR(green, c.green, 1e-9);
    EXPECT_NEAR(blue, c.blue, 1e-9);
  }
}

TEST(VKHSBToRGB, HueHundredIsHueZeroAndStrayHuesStayInRange) {
  double red = 0, green = 0, blue = 0;
  const double full[3] = {100, 100, 100};
  VKHSBToRGB(full, &red, &green, &blue);
  EXPECT_EQ(red, 255);
  EXPECT_EQ(green, 0);
  EXPECT_EQ(blue, 0);
  // These have full brightness, so red at 255 means that the hue landed where red is the strongest
  // channel. A hue of -30 is not wrapped round to 70, or 252 degrees, which would be a blue with
  // red at only 51.
  const double strays[][3] = {
      {-30, 100, 100}, {1e300, 100, 100}, {std::numeric_limits<double>::quiet_NaN(), 50, 100}};
  for (const auto &stray : strays) {
    VKHSBToRGB(stray, &red, &green, &blue);
    EXPECT_EQ(red, 255);
  }
}

// Here both sides run from 0 to 1. The pastel row has lightness 0.75 and full saturation: the
// spread between the channels is 1 - |2 x 0.75 - 1| = 0.5, centred on 0.75, which gives 1 and 0.5.
// In the grey row saturation is 0, so its hue of 0.3 has no effect.
TEST(VKHSLToRGB, GreyPrimariesAndPastel) {
  struct Case {
    double hue, saturation, lightness;
    double red, green, blue;
  };
  const Case cases[] = {
      {0.3, 0, 0.25, 0.25, 0.25, 0.25}, {0, 1, 0.5, 1, 0, 0},      {1.0 / 3, 1, 0.5, 0, 1, 0},
      {2.0 / 3, 1, 0.5, 0, 0, 1},       {0, 1, 0.75, 1, 0.5, 0.5}, {0.5, 1, 0.25, 0, 0.5, 0.5},
  };
  for (const Case &c : cases) {
    double red = -1, green = -1, blue = -1;
    const double hsl[3] = {c.hue, c.saturation, c.lightness};
    VKHSLToRGB(hsl, &red, &green, &blue);
    EXPECT_NEAR(red, c.red, 1e-9);
    EXPECT_NEAR(green, c.green, 1e-9);
    EXPECT_NEAR(blue, c.blue, 1e-9);
  }
}

// No colour at all counts as opaque black. Grey becomes black ink alone, 1 - 0.25 = 0.75, while
// RGB is inverted into the three coloured inks with black left at 0. CMYK passes through
// unchanged. Alpha is carried over as it is.
TEST(VKCMYKFromNSColor, EachColourShape) {
  using Inks = std::array<double, 5>;  // cyan, magenta, yellow, black, alpha
  auto inksOf = [](const VKPlatformColor *color) {
    Inks inks = {-1, -1, -1, -1, -1};
    VKCMYKFromNSColor(nullptr, color, &inks[0], &inks[1], &inks[2], &inks[3], &inks[4]);
    return inks;
  };
  const VKPlatformColor grey = VKPlatformColor::deviceWhite(0.25, 0.5);
  const VKPlatformColor rgb = VKPlatformColor::calibratedRGB(1, 0.25, 0, 0.75);
  const VKPlatformColor white = VKPlatformColor::lab(100, 0, 0, 1);
  const VKPlatformColor cmyk = VKPlatformColor::deviceCMYK(0.1, 0.2, 0.3, 0.4, 0.5);
  EXPECT_EQ(inksOf(nullptr), (Inks{0, 0, 0, 1, 1}));
  EXPECT_EQ(inksOf(&grey), (Inks{0, 0, 0, 0.75, 0.5}));
  EXPECT_EQ(inksOf(&rgb), (Inks{0, 0.75, 1, 0, 0.75}));
  EXPECT_EQ(inksOf(&white), (Inks{0, 0, 0, 0, 1}));
  EXPECT_EQ(inksOf(&cmyk), (Inks{0.1, 0.2, 0.3, 0.4, 0.5}));
}

}  // namespace
