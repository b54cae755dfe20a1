#pragma once

// Print settings (IDML PrintPreference) and booklet options
// (PrintBookletOption).

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

enum VKPrintPreferenceFlag : uint32_t {
  kVKPrintCollating = 1u << 0,
  kVKPrintReverseOrder = 1u << 1,
  kVKPrintSpreads = 1u << 2,
  kVKPrintMasterPages = 1u << 3,
  kVKPrintNonprinting = 1u << 4,
  kVKPrintBlankPages = 1u << 5,
  kVKPrintGuidesGrids = 1u << 6,
  kVKPrintPaperTransverse = 1u << 7,
  kVKPrintScaleProportional = 1u << 8,
  kVKPrintThumbnails = 1u << 9,
  kVKPrintTile = 1u << 10,
};

// Bits of VKPrintPresetRec::flags, the switches of a native print preset.
enum VKPrintPresetFlag : uint64_t {
  kVKPresetWrapperCOCA = 1ull << 0,  // the platform print record is a 'COCA' block
  kVKPresetWrapperCRBN = 1ull << 1,  // the platform print record is a 'CRBN' block
  kVKPresetCollating = 1ull << 2,
  kVKPresetReverseOrder = 1ull << 3,
  kVKPresetPrintSpreads = 1ull << 4,
  kVKPresetPrintMasterPages = 1ull << 5,
  kVKPresetPrintNonprinting = 1ull << 6,
  kVKPresetPrintBlankPages = 1ull << 7,
  kVKPresetPrintGuidesGrids = 1ull << 8,
  kVKPresetPaperTransverse = 1ull << 9,
  kVKPresetScaleProportional = 1ull << 10,
  kVKPresetThumbnails = 1ull << 11,
  kVKPresetTile = 1ull << 12,
  kVKPresetAllPrinterMarks = 1ull << 13,
  kVKPresetCropMarks = 1ull << 14,
  kVKPresetBleedMarks = 1ull << 15,
  kVKPresetRegistrationMarks = 1ull << 16,
  kVKPresetColorBars = 1ull << 17,
  kVKPresetPageInformationMarks = 1ull << 18,
  kVKPresetUseDocumentBleedToPrint = 1ull << 19,
  kVKPresetIncludeSlugToPrint = 1ull << 20,
  kVKPresetTextAsBlack = 1ull << 21,
  kVKPresetNegative = 1ull << 22,
  kVKPresetSimulateOverprint = 1ull << 23,
  kVKPresetIntentIs4 = 1ull << 24,
  kVKPresetPrintCyan = 1ull << 25,
  kVKPresetPrintMagenta = 1ull << 26,
  kVKPresetPrintYellow = 1ull << 27,
  kVKPresetPrintBlack = 1ull << 28,
  kVKPresetDownloadPPDFonts = 1ull << 29,
  kVKPresetOPIImageReplacement = 1ull << 30,
  kVKPresetOmitEPS = 1ull << 31,
  kVKPresetOmitPDF = 1ull << 32,
  kVKPresetOmitBitmaps = 1ull << 33,
  kVKPresetIgnoreSpreadOverrides = 1ull << 34,
  kVKPresetBleedChain = 1ull << 35,
  kVKPresetPreserveColorNumbers = 1ull << 36,
  kVKPresetBit37 = 1ull << 37,
  kVKPresetPrintToDisk = 1ull << 38,
  kVKPresetPostScriptFilePrinter = 1ull << 39,  // printer "kPrepress File"
  kVKPresetPDFPrinter = 1ull << 40,             // printer "Adobe PDF"
  kVKPresetDeviceIndependentPPD = 1ull << 41,   // PPD "kDevice Independent"
  kVKPresetDeviceIndependent = 1ull << 42,      // paper defined by the driver
};

// The settings of a native print preset, named after the PrintPreference
// attributes they become.
struct VKPrintPresetRec {
  int32_t presetOffset = 0;    // where the preset starts in its packet; 0 right after the header
  int32_t platformLength = 0;  // length of the platform print record; 0 for none
  uint64_t flags = 0;          // VKPrintPresetFlag bits
  int32_t customPreset = 0;    // 1 unless the preset is "kPrSt_DefaultName"
  int32_t separations = 0;
  int32_t flattenerLevel = 0;  // 0 low, 1 medium, 2 high resolution
  int32_t paperSizeKind = 0;   // -1 custom paper, -2 paper of the driver
  int32_t pageRangeKind = 0;   // 0 all pages
  VKRef<VKString> ActivePrinterPreset;
  int32_t PrintTo = 0;
  VKRef<VKString> Printer;
  VKRef<VKString> PPD;
  VKRef<VKString> PPDFile;
  int32_t DeviceType = 0;
  int32_t PostScriptLevel = 0;
  double PrintResolution = 0;
  double PaperSizeRect[4] = {};  // left, top, right, bottom
  double ImageablePaperSizeRect[4] = {};
  VKRef<VKString> PaperSize;
  double PaperWidth = 0;
  double PaperWidthRange[2] = {};
  double PaperHeight = 0;
  double PaperHeightRange[2] = {};
  double PaperOffsetRange[2] = {};
  int32_t Flip = 0;
  VKRef<VKString> PageRange;
  int32_t ColorOutput = 0;
  double CompositeAngle = 0;
  double CompositeFrequency = 0;
  VKRef<VKString> CompositeScreening;
  int32_t Screening = 0;  // 1 custom
  VKRef<VKString> SeparationScreening;
  int32_t PrintLayers = 0;
  int32_t BitmapResolution = 0;
  int32_t SendImageData = 0;
  int32_t DataFormat = 0;
  int32_t FontDownloading = 0;
  int32_t MarkLineWeight = 0;
  double MarkOffset = 0;
  double BleedTop = 0;
  double BleedBottom = 0;
  double BleedInside = 0;
  double BleedOutside = 0;
  int32_t Trapping = 0;
  int32_t SourceSpace = 0;
  int32_t Profile = 0;
  VKRef<VKString> profileName;
  int32_t Intent = 0;
  double inkScreens[5][2] = {};  // frequency and angle of cyan, magenta, yellow, black and spot
  VKRef<VKString> FlattenerPresetName;
  VKRef<VKObject> PaperSizeSelector;  // VKData
  int32_t presetValue = 0;            // a 16-bit value kept with the preference
  int32_t storedCount = 0;
  double stored[40] = {};  // values read and not interpreted, in file order
  int32_t MarkType = 0;    // 0 default, 1 J mark with circle, 2 J mark without circle
  int32_t CRD = 0;         // colour rendering dictionary: 0 default, 1 the document's, 2 working
  // Booklet printing only: the printer, PPD, paper size and screening
  // lists of the source document, as their texts.
  VKRef<VKString> PrinterList;
  VKRef<VKString> PPDList;
  VKRef<VKString> PaperSizeList;
  VKRef<VKString> ScreeningList;
};

struct VKPrintPreferenceRec {
  int32_t Copies = 0;
  int32_t Sequence = 0;
  uint32_t flags = 0;  // VKPrintPreferenceFlag bits
  double PaperOffset = 0;
  double PaperGap = 0;
  int32_t PrintPageOrientation = 0;
  int32_t PagePosition = 0;
  int32_t ScaleMode = 0;
  double ScaleWidth = 0;
  double ScaleHeight = 0;
  int32_t ThumbnailsPerPage = 0;
  int32_t TilingType = 0;
  double TilingOverlap = 0;
  uint32_t printerMarks = 0;  // the printer-mark switches
  int32_t codes[24] = {};     // the further enumerated attributes
  double values[24] = {};     // the further measures
  VKRef<VKString> PrintFile;
  VKRef<VKString> strings[21];  // the further string attributes
  VKPrintPresetRec preset;
};

class VKPrintPreference : public VKModelObject<VKPrintPreferenceRec> {
 protected:
  ~VKPrintPreference() override = default;
};

struct VKDocumentDataRec;

// Resets a print preference to the settings of a new document: one copy
// of all pages at full size, every ink printed with the standard screens,
// paper and imageable area from the document's page size.
void VKInitPrintPreferenceDefaults(VKDocumentDataRec *data, VKPrintPreference *preference);

enum VKPrintBookletFlag : uint32_t {
  kVKPrintBookletAutoAdjustMargins = 1u << 0,
  kVKPrintBookletMarginsUniformSize = 1u << 1,
  kVKPrintBookletPrintBlankPrinterSpreads = 1u << 2,
};

struct VKPrintBookletOptionRec {
  int32_t BookletType = 0;
  double SpaceBetweenPages = 0;
  double BleedBetweenPages = 0;
  double Creep = 0;
  int32_t SignatureSize = 0;
  double TopMargin = 0;
  double BottomMargin = 0;
  double LeftMargin = 0;
  double RightMargin = 0;
  uint32_t flags = 0;  // VKPrintBookletFlag bits
  VKRef<VKString> PageRange;
};

class VKPrintBookletOption : public VKModelObject<VKPrintBookletOptionRec> {
 protected:
  ~VKPrintBookletOption() override = default;
};
