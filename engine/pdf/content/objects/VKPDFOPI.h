#pragma once

// The /OPI dictionary of an image or form XObject (Open Prepress Interface
// 1.3 and 2.0): the high-resolution image the XObject stands in for, and
// how it is placed, cropped and coloured.

#include <cstdint>

#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;

// Bits of the OPI flag word.
constexpr uint32_t kVKPDFOPIHasOPI = 1u << 0;
constexpr int32_t kVKPDFOPIQualityShift = 1;  // bits 1 and 2: /IncludedImageQuality
constexpr uint32_t kVKPDFOPICropFixed = 1u << 3;
constexpr uint32_t kVKPDFOPIKnownColor = 1u << 4;
constexpr int32_t kVKPDFOPIColorTypeShift = 5;  // bits 5 and 6: 1 spot, 2 process, 3 tint
constexpr uint32_t kVKPDFOPIOverprint = 1u << 7;
constexpr uint32_t kVKPDFOPIOpaque = 1u << 8;
constexpr int32_t kVKPDFOPIGrayMapShift = 9;  // bits 9 and 10: 1 present, 2 uneven steps

// Corners of the position, in this order.
enum VKPDFOPICorner : int32_t {
  kVKPDFOPIUpperLeft = 0,
  kVKPDFOPIUpperRight = 1,
  kVKPDFOPILowerLeft = 2,
  kVKPDFOPILowerRight = 3
};

struct VKPDFOPIInfo {
  VKPDFObjectRef reference;
  uint32_t flags = 0;
  double version = 0;   // 1.3 or 2.0
  double size[2] = {};  // width, height
  VKPoint position[4] = {};
  VKRect bounds = {};               // the unrotated rectangle of the position
  int32_t positionInPageSpace = 0;  // 1 once the position is in page space
  double resolution[2] = {};        // pixels per inch, x and y
  int32_t samplesPerPixel = 0;
  int32_t bitsPerSample = 0;
  int32_t colorModel = 0;  // 1 one-bit, 2 grey, 3 RGB, 4 other
  VKRect cropRect = {};
  VKRect cropFixed = {};
  VKUniStr64 colorName = {};
  uint16_t color[4] = {};  // cyan, magenta, yellow, black, 0 ... 65535
  double tint = 0;
};

// Reads one OPI dictionary into the VKPDFXObject that data points to (ref:
// the dictionary's object; null when the dictionary is inline at the
// current "<<"). The callback form of VKPDFForEachReference: references
// inside the dictionary are read with it too, into the same record.
void VKPDFReadOPI(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
