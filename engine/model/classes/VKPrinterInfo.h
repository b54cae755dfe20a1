#pragma once

// The printers that the system's printing services know, each with its paper
// names and a few facts of its PostScript Printer Description (PPD). The
// QuarkXPress reader names a document's paper from them. The list is built
// once per process and lives as long as it.
//
// A printer is a plain value record and the list a vector: the list is made
// once and afterwards only read, so it needs neither reference counts nor
// the engine's keyed containers (the list index is the printer's index).
// A printer without a paper size takes the application's default paper
// (VKAppDefaultPaperSize): the locale's own paper category where it is
// installed, else US Letter for the United States and A4 elsewhere. This is
// the paper every page without a size of its own gets, and on Linux the
// locale's paper category says directly what the interface language only
// suggests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VKPrinterInfo {
  std::string name;
  std::string paperName;  // the current paper (default printer only)
  double paperWidth = 0;  // points (default printer only)
  double paperHeight = 0;
  std::vector<std::string> paperNames;  // page formats in the services' order
  std::string modelName;
  int32_t colorDevice = 0;
  uint32_t defaultColorSpace = 0x43424752;  // reads "RGBC" in memory order
  int32_t languageLevel = 2;
  double screenFrequency = 0;
  double screenAngle = 0;
  std::string defaultBlackScreen;
  std::vector<std::string> blackScreens;
};

constexpr uint32_t kVKPrinterColorSpaceGray = 0x59415247;  // "GRAY"
constexpr uint32_t kVKPrinterColorSpaceRGB = 0x43424752;   // "RGBC"
constexpr uint32_t kVKPrinterColorSpaceCMYK = 0x4B594D43;  // "CMYK"

// The printer-list loader (VKLoadPrinterList): builds the list on first use
// (once, whichever thread asks first) and
// returns it; null when the printing services gave no list. Later calls
// return the same list even when printers were added since.
const std::vector<VKPrinterInfo> *VKBuildPrinterList();

// Reads a PPD's keys into info: model name (else short nickname, else
// nickname), colour device, default colour space, language level (kept
// within 2 to 3), screen frequency and angle, the default black separation
// screen and the black separation screen frequencies offered.
void VKReadPrinterDescription(std::string_view ppd, VKPrinterInfo *info);

// "60lpi.300dpi" gives "60 lpi / 300 dpi": a blank before the first
// non-digit after digits (or at the start), " / " for ".", up to the first
// "/".
std::string VKFormatPrinterScreen(std::string_view value);
