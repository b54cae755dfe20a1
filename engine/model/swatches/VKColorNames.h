#pragma once

#include <cstdint>

// Names that colours and swatches get from their values and tints. Each
// writer empties the destination first; destinations hold
// kVKCStringBufferSize bytes and longer texts are cut there.

// The value name of a colour of the given space (components as a colour keeps
// them: 0..1, Lab as L, a, b): "C=100 M=0 Y=0 K=0" for CMYK (space 1),
// "L=53 a=-1 b=10" for Lab (space 2), "R=255 G=128 B=0" for any other space.
// Values are rounded half up; a and b of Lab half away from zero.
void VKColorRecordStandardName(char *destination, int32_t space, const double components[4]);

// The name of a tint swatch: the base colour's name, in brackets when the base
// is the black or registration swatch (colour override 2 or 3), a blank and
// the tint percentage cut to a whole number: "[Registration] 50%". A
// percentage within rounding noise of a whole number counts as that number,
// so a tint of 0.29 scaled to percent names 29%, not 28%.
void VKTintSwatchName(char *destination, const char *baseName, int32_t baseColorOverride,
                      double tintPercent);

// The name a colour or swatch carries: its own name, followed for a tint of a
// base colour by a blank and the percentage as VKTintSwatchName writes it
// ("Spot A 40%").
void VKTintedColorName(char *destination, const char *name, bool isTint, double tintPercent);

// True for the word "White" in the languages of the interface: "White",
// "Blanc", "Weiß" (as UTF-8 or as the Mac Roman bytes), "Bianco", "Wit",
// "Vit", "Blanco", "Hvid", "Hvit". Byte-exact; false for null. The UTF-8
// spelling is there because swatch names reach the model as UTF-8 from every
// reader but those that keep Mac Roman bytes, so the Mac Roman one alone
// would miss a German document's white.
bool VKIsWhiteColorName(const char *name);
