#pragma once

// The one colour record of the PDF reader: an element of the context's
// colour list and the colour held by colour spaces, fill and stroke colours,
// function end colours and gradient stops. Copied by value; no owned
// pointers. Colours are held as 16-bit RGB and 16-bit CMYK ink amounts
// (65535 full ink), Lab as doubles, and a tint (1 the full colour).

#include <cstdint>

#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;

// Colour-entry flag bits.
constexpr uint16_t kVKPDFColorSpotColorant = 1u << 0;
constexpr uint16_t kVKPDFColorNameFromValues = 1u << 1;
constexpr uint16_t kVKPDFColorFromICC = 1u << 3;
constexpr uint16_t kVKPDFColorPattern = 1u << 4;  // the pattern mark

// Colour models and colour-space families: four-character codes whose bytes,
// in memory order, spell the code.
constexpr int32_t kVKPDFModelCMYK = static_cast<int32_t>(VKFourCharCode("CMYK"));
constexpr int32_t kVKPDFModelRGB = static_cast<int32_t>(VKFourCharCode("RGBC"));
constexpr int32_t kVKPDFModelGray = static_cast<int32_t>(VKFourCharCode("GRAY"));
constexpr int32_t kVKPDFModelLab = static_cast<int32_t>(VKFourCharCode("LABC"));
constexpr int32_t kVKPDFModelDeviceN = static_cast<int32_t>(VKFourCharCode("DEVN"));
constexpr int32_t kVKPDFModelHSB = static_cast<int32_t>(VKFourCharCode("HSBC"));

// Library codes of process colours.
constexpr int32_t kVKPDFLibraryProcessCMYK = static_cast<int32_t>(VKFourCharCode("QCMK"));
constexpr int32_t kVKPDFLibraryProcessRGB = static_cast<int32_t>(VKFourCharCode("QRGB"));
constexpr int32_t kVKPDFLibraryProcessLab = static_cast<int32_t>(VKFourCharCode("QLAB"));

// Standard swatch kinds (the value of swatchId before page reconstruction
// replaces it by the document swatch id).
enum VKPDFStandardSwatch : int32_t {
  kVKPDFSwatchNone = -1,
  kVKPDFSwatchPaper = 0,
  kVKPDFSwatchBlack = 1,
  kVKPDFSwatchRed = 2,
  kVKPDFSwatchGreen = 3,
  kVKPDFSwatchBlue = 4,
  kVKPDFSwatchCyan = 5,
  kVKPDFSwatchMagenta = 6,
  kVKPDFSwatchYellow = 7,
  kVKPDFSwatchRegistration = 8
};

struct VKPDFColorEntry {
  VKUniStr64 name;
  int32_t listIndex;  // -1 when not listed
  int32_t swatchId;   // standard swatch kind or -1
  int32_t model;      // four-character code; 0 while unknown
  int32_t libraryCode;
  char libraryKey[66];
  uint16_t flags;
  uint16_t rgb[3];
  uint16_t cmyk[4];
  double lab[3];
  double tint;
  int32_t libraryVariant;
  VKUniStr64 sourceName;  // the colour's own name when a library renamed it
  int32_t sourceModel;
  uint8_t sourceValues[24];
  int32_t libraryNumber;
  char libraryText[66];
  int32_t libraryTableId;
};

// Zeroes the entry but its components (rgb, cmyk, lab), sets listIndex and
// swatchId to -1, the model and tint 1.
void VKPDFColorEntryReset(VKPDFColorEntry *entry, int32_t model);

// A page's start colour: black (CMYK 0 0 0 100, RGB 0 0 0) at full tint,
// named in the interface language, the Black swatch, unlisted; of the flags
// only the ICC-based one stays.
void VKPDFColorEntryInitBlack(VKPDFContext *context, VKPDFColorEntry *entry);

// The name as UTF-8 into buffer (kVKCStringBufferSize bytes).
void VKPDFColorEntryNameUTF8(const VKPDFColorEntry *entry, char *buffer);
// Sets the name from UTF-8 text (cut to the field).
void VKPDFColorEntrySetName(VKPDFColorEntry *entry, const char *text);
// True when the name equals text unit by unit.
bool VKPDFColorEntryNameIs(const VKPDFColorEntry *entry, const char *text);
// rgb from cmyk, and cmyk from rgb (inverted, black 0).
void VKPDFColorEntryRGBFromCMYK(VKPDFColorEntry *entry);
void VKPDFColorEntryCMYKFromRGB(VKPDFColorEntry *entry);

// A component of 0..1 as a 16-bit value: clamped first (NaN counts as 0),
// then truncated.
uint16_t VKPDFUnitTo16(double value);
