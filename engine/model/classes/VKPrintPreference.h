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
};

class VKPrintPreference : public VKModelObject<VKPrintPreferenceRec> {
 protected:
  ~VKPrintPreference() override = default;
};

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
