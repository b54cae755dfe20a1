#pragma once

#include <cstdint>

// Colour conversions between CMYK, RGB, CIE Lab, CIE XYZ, HSB and HSL. They
// keep no state and touch nothing but their arguments and the CMYK grid.
//
// 16-bit values run 0..65535 (0 none, 65535 full). Lab is L 0..100 with a and
// b around 0. HSB is hue 0..100 (degrees / 3.6) with saturation and brightness
// in percent; HSL is 0..1 throughout.

class VKColor;
class VKPlatformColor;

// CMYK (each 0..1) to RGB bytes through the grid, interpolating between its
// cells. Values below 0 count as 0, above 1 as 1, and NaN as 0.5.
void VKCMYKToRGB8(double cyan, double magenta, double yellow, double black, uint8_t *red,
                  uint8_t *green, uint8_t *blue);
// 16-bit CMYK to 16-bit RGB through VKCMYKToRGB8; each byte becomes byte x 257.
void VKCMYK16ToRGB16(const uint16_t cmyk[4], uint16_t rgb[3]);
// 16-bit RGB to CMYK by inversion, black 0.
void VKRGB16ToCMYK16(const uint16_t rgb[3], uint16_t cmyk[4]);
// Lab (D65 white) to 16-bit sRGB. The white point is not read; callers pass
// null.
void VKLabToRGB16(const double lab[3], const double *whitePoint, uint16_t rgb[3]);
// 16-bit sRGB to Lab (D65 white), unrounded.
// This and the next are services of the colour layer that no step of the
// readers, views or writers calls today: Lab and XYZ colours reach the
// model from their files' own values, and only the way back to RGB is
// drawn (VKLabToRGB16).
void VKRGB16ToLab(const uint16_t rgb[3], double lab[3]);
// 16-bit XYZ to 16-bit linear RGB (no gamma).
void VKXYZ16ToRGB16(const uint16_t xyz[3], uint16_t rgb[3]);
// R, G, B (each 0..255) to hue, saturation, brightness.
void VKRGBToHSB(double red, double green, double blue, double hsb[3]);
// Hue, saturation, brightness to R, G, B (each 0..255).
void VKHSBToRGB(const double hsb[3], double *red, double *green, double *blue);
// Hue, saturation, lightness to R, G, B, all 0..1.
void VKHSLToRGB(const double hsl[3], double *red, double *green, double *blue);
// The process inks and alpha of a platform colour. Grey gives black ink only;
// RGB and Lab give inverted RGB with black 0; CMYK gives its own inks. A null
// colour, or one of another shape, gives black 1, the other inks 0 and alpha 1.
// The engine colour is not used.
void VKCMYKFromNSColor(const VKColor *color, const VKPlatformColor *nsColor, double *cyan,
                       double *magenta, double *yellow, double *black, double *alpha);
