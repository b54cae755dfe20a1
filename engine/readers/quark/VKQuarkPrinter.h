#pragma once

// The settings of a project's last print job, as the print-settings record
// (or, in version-3 projects, the header) gives them; the reader turns them
// into the document's print preference.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

class VKPrintPreference;

// printerFlags bits.
enum : uint64_t {
  kQuarkPrinterSeparations = 1ull << 1,
  kQuarkPrinterSpreads = 1ull << 2,
  kQuarkPrinterDeviceIndependent = 1ull << 11,
  kQuarkPrinterLandscape = 1ull << 17,
};
constexpr int kQuarkPrinterColorModeShift = 23;  // two bits: 0 .. 3

class VKQuarkPrinter : public VKObject {
 public:
  VKRef<VKString> printerName;
  VKRef<VKString> ppdName;
  uint64_t printerFlags = 0;
  int16_t paperIndex = 0;  // 1-based index in the printer's paper names; 0 none
  double scale = 0;        // 1.0 = 100 %
  double resolution = 0;   // dots per inch
  int32_t marksFlags = 0;  // bit 7 registration marks
  double bleedTop = 0;
  double bleedBottom = 0;
  double bleedInside = 0;
  double bleedOutside = 0;
  // Settings the print-settings record keeps by place and the reader copies
  // without reading further (version-3 header fields among them).
  double settings[8] = {};
  int32_t settingValues[2] = {};

  int32_t colorMode() const {
    return static_cast<int32_t>(printerFlags >> kQuarkPrinterColorModeShift & 3);
  }
  void setColorMode(int32_t mode) {
    printerFlags = (printerFlags & ~(3ull << kQuarkPrinterColorModeShift)) |
                   (static_cast<uint64_t>(mode & 3) << kQuarkPrinterColorModeShift);
  }
};

// The print preference fields the QuarkXPress reader fills, by the slots of
// VKPrintPreferenceRec they are kept in until the model names them.
enum : int {
  kQuarkPrintCodeResolution = 0,   // PrintResolution (codes)
  kQuarkPrintCodeSeparations = 1,  // separations
  kQuarkPrintCodeColorOutput =
      2,  // ColorOutput: 0 CompositeGray, 1 CompositeRGB, 2 CompositeCMYK, 3 Separations
  kQuarkPrintCodeDeviceIndependent = 3,
  kQuarkPrintCodeRegistrationMarks = 4,
  kQuarkPrintValueBleedTop = 0,  // values
  kQuarkPrintValueBleedBottom = 1,
  kQuarkPrintValueBleedInside = 2,
  kQuarkPrintValueBleedOutside = 3,
  kQuarkPrintStringPrinter = 0,  // strings
  kQuarkPrintStringPaperSize = 1,
};

// ColorOutput values.
enum : int32_t {
  kQuarkColorOutputCompositeGray = 0,
  kQuarkColorOutputCompositeRGB = 1,
  kQuarkColorOutputCompositeCMYK = 2,
  kQuarkColorOutputSeparations = 3,
};
