#pragma once

// One swatch of a document (IDML Color, Tint, Gradient, MixedInk,
// MixedInkGroup, PastedSmoothShade, Swatch), kept in the document's swatches
// dictionary under its swatch id (colorID).
//
// The model keeps the swatch's values only; building a displayable colour
// from them is the colour library's work.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// Bits of VKColorDataRec::flags.
enum VKColorRecordFlags : uint32_t {
  kVKColorRecordNoColor = 1u << 1,
  kVKColorRecordPaper = 1u << 2,
  kVKColorRecordBlack = 1u << 6,
  kVKColorRecordRegistration = 1u << 7,
  kVKColorRecordBuiltInLibrary = 1u << 11,     // creator id of a spot-colour library
  kVKColorRecordBuiltInLibraryAlt = 1u << 12,  // creator id of the second library set
  kVKColorRecordSpotInkAlias = 1u << 13,       // set for a model code 0
  kVKColorRecordGradient = 1u << 14,
  kVKColorRecordMixedInkResolved = 1u << 16,
  kVKColorRecordColorEditable = 1u << 18,
  kVKColorRecordColorRemovable = 1u << 19,
  kVKColorRecordVisible = 1u << 20,
  kVKColorRecordConvertToHsb = 1u << 21,
};

// The values a reader gives a swatch it creates, on top of the construction
// defaults.
constexpr int32_t kVKReaderSwatchModel = 1;
constexpr int32_t kVKReaderSwatchSpace = 1;
constexpr int32_t kVKReaderSwatchCreatorID = 7937;
constexpr int32_t kVKReaderSwatchAlternateSpace = 4;

// How a colour is used in the document: 88 usage bits (bits 0-63, 64-79 and
// 80-87 in three words) and the blend modes it is used with. Filled by the
// usage scan; bits are only ever set.
struct VKColorUsage {
  uint64_t bits = 0;
  uint16_t moreBits = 0;
  uint8_t lastBits = 0;
  uint32_t blendModes = 0;
};

// The record of a colour swatch (VKColorDataRecord).
struct VKColorDataRec {
  VKRef<VKString> Self;  // the swatch's IDML Self text
  VKRef<VKString> Name;
  int32_t Model = 0;  // 0 spot, 1 process, 2 registration, 3 mixed ink
  int32_t Space = 0;  // 0 RGB, 1 CMYK, 2 Lab, 3 mixed ink
  int32_t SwatchCreatorID = 0;
  int32_t colorValueCount = 0;  // at most 4
  double ColorValue[4] = {};
  int32_t ColorOverride = 0;
  double angle = 45.0;
  VKRef<VKString> tintName;    // the display name of a tint
  int32_t AlternateSpace = 0;  // 4: no alternate colour
  int32_t alternateColorValueCount = 0;
  double AlternateColorValue[4] = {};
  VKRef<VKArray> mixedInks;  // VKMixedInkInfo components
  int32_t Type = 0;          // gradient type
  double gradientValue = 0;
  VKRef<VKArray> inkList;  // the ink list of a mixed ink
  VKRef<VKData> nativeData;
  VKRef<VKArray> gradientStops;  // VKGradientStops
  int32_t colorID = 0;           // the swatch id: the key it is stored under
  int32_t auxID = -1;
  int32_t baseColorID = 0;    // base colour of a tint, 0 for none
  VKRef<VKString> BaseColor;  // the base swatch as read
  double tint = 100.0;        // IDML TintValue, percent; below 0 unset
  double alpha = 100.0;       // percent
  double extraValue = 0;
  int32_t auxID2 = 0;
  int32_t auxValues[2] = {};
  int32_t SwatchColorGroupReference = 0;
  uint32_t flags = 0;      // VKColorRecordFlags (22 used)
  int32_t swatchKind = 0;  // 5 gradient, 10 black and registration, 14 paper, 15 other special
  int32_t swatchSubKind = 0;
  VKRef<VKString> spotColorKey;  // "NAM=" and the colour's key in its library
  VKRef<VKArray> label;          // the swatch's Label pairs (VKKeyValue); null without one
  int32_t spotLibraryKind = 0;
  int32_t spotLibraryCode = 0;  // four-character library code
  int32_t spotValues[2] = {};
  uint32_t modeBits = 0;       // two bits
  uint32_t flagBlock[4] = {};  // 83 flags, then 24 flags
  VKColorUsage usage;
  // The swatch's total ink as the colour facade computed it; 0 until then,
  // -1 for none.
  double colorSumCache = 0;
};

class VKColorData : public VKModelObject<VKColorDataRec> {
 protected:
  ~VKColorData() override = default;
};
