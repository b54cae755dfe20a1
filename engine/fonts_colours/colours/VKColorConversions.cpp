/*
 * Converts colour values between CMYK, RGB, Lab, XYZ, HSB and HSL. CMYK goes to RGB by
 * interpolating in a four-dimensional grid, while the other conversions are closed formulas. The
 * 16-bit CMYK path reuses the 8-bit grid lookup, and reading inks from a platform colour reuses
 * the Lab conversion. Input that could leave an integer's range is clamped or checked before it is
 * converted.
 */
#include "engine/fonts_colours/colours/VKColorConversions.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts_colours/colours/VKCMYKGrid.h"
#include "platform/canvas/VKPlatformColor.h"

namespace {

// D65 reference white.
constexpr double kWhiteX = 0.950456;
// The white point's Y is 1, so it needs no constant and no division.
constexpr double kWhiteZ = 1.088754;

constexpr double kFourTwentyNinths = 0.13793103448275862;  // 16 / 116
// Its cube, about 0.008856, is where VKLabF changes from the straight line to the cube root.
constexpr double kSixTwentyNinths = 0.20689655172413793;
// Squared and divided by 3 it gives about 7.787, the slope of that straight line.
constexpr double kTwentyNineSixths = 4.833333333333333;

double clampUnit(double value) {
  if (value < 0.0) return 0.0;
  if (value > 1.0) return 1.0;
  // NaN fails both comparisons above and ends here; a definite value keeps gridAxis's integer
  // conversion defined.
  if (std::isnan(value)) return 0.5;
  return value;
}

// Splits a clamped ink value over a grid axis of the given number of steps into
// the step below it, the fraction towards the next step and the index distance
// to that step (0 on the last step, which has no further neighbour).
struct GridAxis {
  int step;
  double fraction;
  int neighbourStride;
};

GridAxis gridAxis(double value, int steps, int stride) {
  // With 6 steps, 0.3 lands at position 1.5: step 1, fraction 0.5. A value of 1 lands on step 5
  // with fraction 0, where the stride of 0 keeps the neighbour index inside the grid.
  const double position = clampUnit(value) * (steps - 1);
  const int step = static_cast<int>(position);
  return {step, position - step, step == steps - 1 ? 0 : stride};
}

// 257 is 65535 / 255, so 255 maps exactly to 65535.
uint16_t byteTo16(uint8_t value) { return static_cast<uint16_t>(value * 257); }

// A 0..255 value (clamped, NaN as 0) scaled to 16 bits and truncated.
uint16_t clampedTo16(double value) {
  // NaN is handled first because clamp would let it through to the integer conversion.
  if (std::isnan(value)) return 0;
  return static_cast<uint16_t>(std::clamp(value, 0.0, 255.0) * 257.0);
}

// sRGB companding undone: one value 0..1 to linear light.
double VKSRGBToLinear(double value) {
  if (value > 0.04045) return std::pow((value + 0.055) / 1.055, 2.4);
  return value / 12.92;
}

// CIE Lab companding function.
double VKLabF(double value) {
  if (value > kSixTwentyNinths * kSixTwentyNinths * kSixTwentyNinths) return std::cbrt(value);
  return (1.0 / 3.0) * kTwentyNineSixths * kTwentyNineSixths * value + kFourTwentyNinths;
}

// The HSL hue function.
double VKHueToRGB(double p, double q, double t) {
  // One wrap each way is enough, since the caller shifts a hue of 0..1 by at most a third.
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

}  // namespace

// Blends the 16 grid cells around the ink values, each weighted by its closeness on all four axes.
// The sums are truncated to bytes, not rounded.
void VKCMYKToRGB8(double cyan, double magenta, double yellow, double black, uint8_t *red,
                  uint8_t *green, uint8_t *blue) {
  const GridAxis axes[4] = {
      gridAxis(cyan, kVKCMYKGridCyanSteps, kVKCMYKGridCyanStride),
      gridAxis(magenta, kVKCMYKGridMagentaSteps, kVKCMYKGridMagentaStride),
      gridAxis(yellow, kVKCMYKGridYellowSteps, kVKCMYKGridYellowStride),
      gridAxis(black, kVKCMYKGridBlackSteps, kVKCMYKGridBlackStride),
  };
  // The index of the cell at the lower step of every axis; the corners add strides to it.
  int base = 0;
  base += axes[0].step * kVKCMYKGridCyanStride;
  base += axes[1].step * kVKCMYKGridMagentaStride;
  base += axes[2].step * kVKCMYKGridYellowStride;
  base += axes[3].step * kVKCMYKGridBlackStride;

  double sums[3] = {0.0, 0.0, 0.0};
  // Corner bit 0 selects the cyan neighbour, bit 1 magenta, bit 2 yellow,
  // bit 3 black.
  for (int corner = 0; corner < 16; ++corner) {
    // The 16 weights add up to 1. With a cyan fraction of 0.25 and the others 0, corner 0 weighs
    // 0.75, corner 1 weighs 0.25 and the rest nothing.
    double weight = 1.0;
    int index = base;
    for (int axis = 0; axis < 4; ++axis) {
      if (corner & (1 << axis)) {
        weight *= axes[axis].fraction;
        index += axes[axis].neighbourStride;
      } else {
        weight *= 1.0 - axes[axis].fraction;
      }
    }
    for (int channel = 0; channel < 3; ++channel) {
      sums[channel] += weight * VKCMYKGrid[index][channel];
    }
  }
  *red = static_cast<uint8_t>(std::clamp(sums[0], 0.0, 255.0));
  *green = static_cast<uint8_t>(std::clamp(sums[1], 0.0, 255.0));
  *blue = static_cast<uint8_t>(std::clamp(sums[2], 0.0, 255.0));
}

void VKCMYK16ToRGB16(const uint16_t cmyk[4], uint16_t rgb[3]) {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  // The result passes through bytes, so each channel has at most 256 distinct levels.
  VKCMYKToRGB8(cmyk[0] / 65535.0, cmyk[1] / 65535.0, cmyk[2] / 65535.0, cmyk[3] / 65535.0, &red,
               &green, &blue);
  rgb[0] = byteTo16(red);
  rgb[1] = byteTo16(green);
  rgb[2] = byteTo16(blue);
}

void VKRGB16ToCMYK16(const uint16_t rgb[3], uint16_t cmyk[4]) {
  // The inks carry all the darkness: RGB black becomes full cyan, magenta and yellow with no black
  // ink.
  cmyk[0] = static_cast<uint16_t>(65535 - rgb[0]);
  cmyk[1] = static_cast<uint16_t>(65535 - rgb[1]);
  cmyk[2] = static_cast<uint16_t>(65535 - rgb[2]);
  cmyk[3] = 0;
}

void VKLabToRGB16(const double lab[3], const double *, uint16_t rgb[3]) {
  // L 100 gives fy = 1. The a value then shifts only x and the b value only z, so a neutral colour
  // has three equal terms.
  const double fy = (lab[0] + 16.0) / 116.0;
  const double fx = fy + lab[1] / 500.0;
  const double fz = fy - lab[2] / 200.0;
  auto inverse = [](double f) {
    const double cube = f * f * f;
    // The cube undoes the cube root; below the cutoff the straight line is undone instead, and 16
    // / 116 gives 0.
    return cube > 0.008856 ? cube : (f - kFourTwentyNinths) / 7.787;
  };
  const double x = kWhiteX * inverse(fx);
  const double y = inverse(fy);
  const double z = kWhiteZ * inverse(fz);

  // Colours outside sRGB give values below 0 or above 1 here; clampedTo16 cuts them off at the
  // end.
  const double linear[3] = {
      3.2406 * x - 1.5372 * y - 0.4986 * z,
      -0.9689 * x + 1.8758 * y + 0.0415 * z,
      0.0557 * x - 0.204 * y + 1.057 * z,
  };
  for (int channel = 0; channel < 3; ++channel) {
    const double value = linear[channel];
    // Negative values take the linear branch, which keeps them away from pow, where a fractional
    // exponent would give NaN.
    const double encoded =
        value > 0.0031308 ? 1.055 * std::pow(value, 1.0 / 2.4) - 0.055 : 12.92 * value;
    // The rounding offset is added before scaling to 16 bits, without
    // truncating in between.
    rgb[channel] = clampedTo16(encoded * 255.0 + 0.5);
  }
}

void VKRGB16ToLab(const uint16_t rgb[3], double lab[3]) {
  const double red = VKSRGBToLinear(rgb[0] / 65535.0);
  const double green = VKSRGBToLinear(rgb[1] / 65535.0);
  const double blue = VKSRGBToLinear(rgb[2] / 65535.0);
  // Dividing by the white point makes white come out near 1 on all axes, so its a and b are near
  // 0.
  const double x = (0.4124564 * red + 0.3575761 * green + 0.1804375 * blue) / kWhiteX;
  const double y = 0.2126729 * red + 0.7151522 * green + 0.072175 * blue;
  const double z = (0.0193339 * red + 0.119192 * green + 0.9503041 * blue) / kWhiteZ;
  const double fx = VKLabF(x);
  const double fy = VKLabF(y);
  const double fz = VKLabF(z);
  lab[0] = 116.0 * fy - 16.0;
  lab[1] = 500.0 * (fx - fy);
  lab[2] = 200.0 * (fy - fz);
}

void VKXYZ16ToRGB16(const uint16_t xyz[3], uint16_t rgb[3]) {
  // Brings 65535 down to 255, the range clampedTo16 expects.
  const double x = xyz[0] / 257.0;
  const double y = xyz[1] / 257.0;
  const double z = xyz[2] / 257.0;
  rgb[0] = clampedTo16(3.240479 * x - 1.53715 * y - 0.498535 * z);
  rgb[1] = clampedTo16(-0.969256 * x + 1.875992 * y + 0.041556 * z);
  rgb[2] = clampedTo16(0.055648 * x - 0.204043 * y + 1.057311 * z);
}

void VKRGBToHSB(double red, double green, double blue, double hsb[3]) {
  // Working in percent lets the largest component serve directly as the brightness.
  const double r = red / 255.0 * 100.0;
  const double g = green / 255.0 * 100.0;
  const double b = blue / 255.0 * 100.0;
  const double maximum = std::max({r, g, b});
  const double delta = maximum - std::min({r, g, b});
  hsb[2] = maximum;
  // Greys and black have no hue, and dividing by their tiny delta or zero maximum would give
  // meaningless numbers; both results are set to 0.
  if (delta < 0.00001 || maximum <= 0.0) {
    hsb[0] = 0.0;
    hsb[1] = 0.0;
    return;
  }
  hsb[1] = delta / maximum * 100.0;
  double sector = 0.0;
  // The largest component picks the third of the circle, and ties go to red, then green. Yellow
  // (255, 255, 0) gives sector 1, or 60 degrees.
  if (r >= maximum) {
    sector = (g - b) / delta;
  } else if (g >= maximum) {
    sector = 2.0 + (b - r) / delta;
  } else {
    sector = 4.0 + (r - g) / delta;
  }
  double degrees = sector * 60.0;
  // Magenta (255, 0, 255) gives sector -1, so -60 becomes 300 degrees and a hue of about 83.3.
  if (degrees < 0.0) degrees += 360.0;
  hsb[0] = degrees / 3.6;
}

void VKHSBToRGB(const double hsb[3], double *red, double *green, double *blue) {
  const double saturation = hsb[1] / 100.0;
  const double value = hsb[2];
  // Without saturation the hue has no effect, so it is not looked at.
  if (hsb[1] <= 0.0) {
    *red = *green = *blue = value / 100.0 * 255.0;
    return;
  }
  double degrees = hsb[0] * 3.6;
  // Hue 100 closes the circle and is the same red as hue 0.
  if (degrees >= 360.0) degrees = 0.0;
  const double sector = degrees / 60.0;
  // Kept as a double: a hue outside 0..100 (or NaN) must not reach an integer
  // conversion it cannot fit.
  const double whole = std::trunc(sector);
  const double fraction = sector - whole;
  // p is the lowest component, q falls and t rises across a sector. Hue 25 at full saturation and
  // brightness is sector 1.5, so p is 0, q and t are 50, and row 1 gives 127.5, 255, 0.
  const double p = value * (1.0 - saturation);
  const double q = value * (1.0 - saturation * fraction);
  const double t = value * (1.0 - saturation * (1.0 - fraction));
  const double sectors[6][3] = {
      {value, t, p}, {q, value, p}, {p, value, t}, {p, q, value}, {t, p, value}, {value, p, q},
  };
  // Sector 5, and any hue outside the circle, takes the last row.
  const int row = whole >= 0.0 && whole <= 4.0 ? static_cast<int>(whole) : 5;
  *red = sectors[row][0] / 100.0 * 255.0;
  *green = sectors[row][1] / 100.0 * 255.0;
  *blue = sectors[row][2] / 100.0 * 255.0;
}

void VKHSLToRGB(const double hsl[3], double *red, double *green, double *blue) {
  const double hue = hsl[0];
  const double saturation = hsl[1];
  const double lightness = hsl[2];
  if (saturation <= 0.0) {
    *red = *green = *blue = lightness;
    return;
  }
  // q is the highest and p the lowest component, with the lightness halfway between. Saturation 1
  // and lightness 0.5 give q = 1 and p = 0, so hue 0 yields pure red.
  const double q = lightness < 0.5 ? lightness * (1.0 + saturation)
                                   : lightness + saturation - lightness * saturation;
  const double p = 2.0 * lightness - q;
  *red = VKHueToRGB(p, q, hue + 1.0 / 3.0);
  *green = VKHueToRGB(p, q, hue);
  *blue = VKHueToRGB(p, q, hue - 1.0 / 3.0);
}

void VKCMYKFromNSColor(const VKColor *, const VKPlatformColor *nsColor, double *cyan,
                       double *magenta, double *yellow, double *black, double *alpha) {
  *cyan = 0.0;
  *magenta = 0.0;
  *yellow = 0.0;
  *black = 1.0;
  *alpha = 1.0;
  // The outputs already hold their defaults, so a null colour or an unhandled component count
  // still leaves them all set.
  if (nsColor == nullptr) return;
  const int count = std::min(nsColor->numberOfComponents(), VKPlatformColor::kMaximumComponents);
  double components[VKPlatformColor::kMaximumComponents] = {};
  for (int index = 0; index < count; ++index) components[index] = nsColor->component(index);

  // The component count, alpha included, tells the shape: 2 is grey, 4 is RGB or Lab, 5 is CMYK.
  if (count == 2) {
    *black = 1.0 - components[0];
    *alpha = components[1];
  } else if (count == 4) {
    // A custom space is taken as Lab and turned into RGB first, so the inversion below serves
    // both. Only three components are replaced; the fourth is still the alpha.
    if (nsColor->colorSpace() == VKPlatformColorSpace::custom) {
      uint16_t rgb[3] = {};
      VKLabToRGB16(components, nullptr, rgb);
      for (int channel = 0; channel < 3; ++channel) components[channel] = rgb[channel] / 65535.0;
    }
    *cyan = 1.0 - components[0];
    *magenta = 1.0 - components[1];
    *yellow = 1.0 - components[2];
    *black = 0.0;
    *alpha = components[3];
  } else if (count == 5) {
    *cyan = components[0];
    *magenta = components[1];
    *yellow = components[2];
    *black = components[3];
    *alpha = components[4];
  }
}
