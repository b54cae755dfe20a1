#pragma once

// One PDF colour space reduced to what the reader keeps: a family, a colour
// model, the space's colour (16-bit RGB and CMYK, Lab where the model is
// Lab), spot colourant names, an Indexed lookup table, the tint transform
// and the CIE and ICC parameters. Records are copied by value between the
// resource cache, the graphics state and scratch copies; the owned lists are
// freed once, by whoever owns the cached record (VKPDFColorSpaceFree).

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/colour/VKPDFFunction.h"
#include "engine/pdf/content/objects/VKPDFResourceRecord.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

class VKData;

// Colour-space families besides the models of VKPDFColorEntry.h.
constexpr int32_t kVKPDFFamilySeparation = static_cast<int32_t>(VKFourCharCode("SEPR"));
constexpr int32_t kVKPDFFamilyIndexed = static_cast<int32_t>(VKFourCharCode("INDX"));
constexpr int32_t kVKPDFFamilyDeviceN = kVKPDFModelDeviceN;
constexpr int32_t kVKPDFFamilyICCBased = static_cast<int32_t>(VKFourCharCode("ICCB"));
constexpr int32_t kVKPDFFamilyPattern = static_cast<int32_t>(VKFourCharCode("PATT"));
constexpr int32_t kVKPDFFamilyProcess = static_cast<int32_t>(VKFourCharCode("PROC"));
constexpr int32_t kVKPDFFamilyCalRGB = static_cast<int32_t>(VKFourCharCode("CALR"));
constexpr int32_t kVKPDFFamilyCalGray = static_cast<int32_t>(VKFourCharCode("CALG"));
constexpr int32_t kVKPDFFamilyLab = static_cast<int32_t>(VKFourCharCode("CALL"));

// Bytes of the space's name: at most 65 UTF-8 bytes and a terminating 0.
constexpr int32_t kVKPDFColorSpaceNameSize = kVKPDFResourceNameSize;
// The largest ICC profile kept.
constexpr int64_t kVKPDFMaxICCProfileSize = 8388608;
// The highest index of an Indexed lookup table: PDF allows no more than 255,
// and a larger number written in a damaged file would otherwise size the
// table after it.
constexpr int32_t kVKPDFMaxIndexedHighValue = 255;

struct VKPDFColorSpace {
  // The resource name (UTF-8, without "/"), the object read and the
  // resources (not filled by the colour-space readers).
  VKPDFResourceRecordHeader header;
  int32_t family;       // as first classified; 0 when none
  int32_t innerFamily;  // of the alternate, base, calibrated or ICC part
  // Value-initialised: the reset keeps its ICC mark, so a record declared
  // and then reset must not start with a stray one.
  VKPDFColorEntry color = {};
  int32_t colorantCount;
  // VKPDFColorSpace records, one per DeviceN colourant in array order, each
  // named in its color.name; owned.
  VKData *colorants;
  double whitePoint[3];
  double blackPoint[3];
  double gamma[3];
  double matrix[9];
  int32_t rangeCount;
  double range[4][2];
  VKPDFFunction function;
  int32_t iccBased;
  VKData *iccProfile;  // the whole profile, kept only when accepted
  VKUniStr64 iccDescription;
  int32_t iccComponents;  // /N
  int32_t iccAlternateModel;
  int32_t iccRedTag;
  int32_t iccGreenTag;
  int32_t iccBlueTag;
  int32_t iccReserved[3];
  int32_t iccDescribed;
};

// Zero-fills the record and resets it: no ICC data, an unnamed colour with
// model 0, unlisted, RGB 0, CMYK 65535 each, tint 1, of its flags only the
// ICC mark kept, and the lookup block reset (VKPDFColorLookupReset). The
// Indexed table and the tint transform live in the lookup block; a base or
// alternate space is kept as its family and model (innerFamily, the
// colour's model).
void VKPDFColorSpaceReset(VKPDFColorSpace *space);
// Frees the owned lists (colourants with their own lists, the function's
// lists, the ICC profile), leaving the pointers null.
void VKPDFColorSpaceFree(VKPDFColorSpace *space);

// The colourant records (null without a list).
VKPDFColorSpace *VKPDFColorSpaceColorant(const VKPDFColorSpace *space, int64_t index);
int64_t VKPDFColorSpaceColorantRecords(const VKPDFColorSpace *space);
// True when the space has a colourant list (a multi-ink space).
bool VKPDFColorSpaceIsMultiInk(const VKPDFColorSpace *space);
