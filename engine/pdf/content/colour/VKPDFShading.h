#pragma once

// Shadings and patterns: a page's /Shading and /Pattern resources read once
// into VKPDFShading and VKPDFPattern records and cached by the resource
// loader. A shading is reduced to what a page-layout document can hold: its
// colour space with the end colours of its function, its geometry numbers
// and a gradient built at the end of reading (VKPDFBuildShadingGradient).
// Mesh data and the samples of function-based shadings are not decoded; a
// tiling pattern keeps where its cell's content stream lies, for the
// interpreter to run the cell.
//
// Records are copied by value (the graphics state holds copies of the
// cached records); the colour space's lists and the gradient belong to the
// cached record, and copies borrow them. The gradient is reference-counted:
// a page object that takes a shading over holds its own reference.

#include <cstdint>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/colour/VKPDFFunctionReaders.h"
#include "engine/pdf/content/objects/VKPDFResourceRecord.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

class VKData;
struct VKPDFContext;
struct VKPDFObjectRef;

// Bits of VKPDFShading::shadingFlags.
constexpr uint8_t kVKPDFShadingTypeMask = 0x07;         // /ShadingType
constexpr uint8_t kVKPDFShadingPatternTypeMask = 0x18;  // /PatternType
constexpr int32_t kVKPDFShadingPatternTypeShift = 3;
constexpr uint8_t kVKPDFShadingAntiAlias = 0x20;
constexpr uint8_t kVKPDFShadingIsPattern = 0x40;  // /Type /Pattern or /PatternType seen
constexpr uint8_t kVKPDFShadingReversed = 0x80;   // the gradient runs from c1 to c0

// Bits of VKPDFPattern::patternFlags.
constexpr uint16_t kVKPDFPatternTypeMask = 0x0003;    // /PatternType
constexpr int32_t kVKPDFPatternShadingTypeShift = 2;  // bits 2-4 /ShadingType
constexpr int32_t kVKPDFPatternPaintTypeShift = 5;    // bits 5-6 /PaintType
constexpr int32_t kVKPDFPatternTilingTypeShift = 7;   // bits 7-8 /TilingType
constexpr uint16_t kVKPDFPatternAntiAlias = 1u << 9;

// The colour flag bits that carry a shading's type (bits 5-7) and a
// pattern's type (bits 8-9).
constexpr int32_t kVKPDFColorShadingTypeShift = 5;
constexpr int32_t kVKPDFColorPatternTypeShift = 8;

// The colour-space capacities of the function values a shading keeps.
constexpr int32_t kVKPDFMaxShadingCoordPairs = 4;
constexpr int32_t kVKPDFMaxShadingDecodePairs = 8;
constexpr int32_t kVKPDFMaxShadingBounds = 16;
constexpr int32_t kVKPDFMaxShadingSubFunctions = kVKPDFMaxSubFunctions;

struct VKPDFShading {
  VKPDFResourceRecordHeader header;
  uint8_t shadingFlags;
  int32_t bitsPerCoordinate;
  int32_t bitsPerComponent;
  int32_t bitsPerFlag;
  int32_t verticesPerRow;
  // /ColorSpace; its colour is the shading's colour, its function holds
  // /Function's end colours, /Coords, /Decode, /Encode, /Bounds, /Matrix and
  // the sub-functions.
  VKPDFColorSpace colorSpace;
  VKRect bbox;
  int32_t gradientKind;   // 0 until classified
  int32_t gradientClass;  // 3, 0 or 4
  int32_t streamLength;   // /Length
  int64_t streamOffset;   // of the data of a stream shading; 0 without
  VKPDFDecodeParameters streamParameters;
  int32_t decryptionNumber;
  int32_t decryptionGeneration;
  // One VKPDFGradient (VKPDFGradient.h); null until built. Reference-counted.
  VKData *gradient;
};

struct VKPDFPattern {
  VKPDFResourceRecordHeader header;  // resources: the cell's /Resources
  VKPDFColorSpace colorSpace;        // /ColorSpace when the dictionary has one
  VKRect bbox;
  // The distance between cells, in the pattern's space, kept as given: the
  // cells are drawn repeated at this step, and a step cut to whole units
  // (12.75 to 12) would move every later cell further off its place and
  // overlap cells that abut in the source.
  double xStep;
  double yStep;
  uint16_t patternFlags;
  VKMatrix matrix;
  int32_t streamLength;  // /Length of the cell's content
  int64_t streamOffset;  // of the cell's content; 0 without
  VKPDFDecodeParameters streamParameters;
  int32_t decryptionNumber;
  int32_t decryptionGeneration;
  VKPDFShading shading;  // the /Shading of a shading pattern
};

// Shading type bits cleared, gradient kind and class 0, colour space (and
// its function) reset. The gradient slot is left alone.
void VKPDFShadingReset(VKPDFShading *shading);
// Pattern type 0, paint type 1, shading type 0, tiling type 1, colour space
// reset, identity matrix, embedded shading reset.
void VKPDFPatternReset(VKPDFPattern *pattern);
// Frees what a cached record owns (colour-space lists, the gradient's
// reference), leaving the pointers null.
void VKPDFShadingFree(VKPDFShading *shading);
void VKPDFPatternFree(VKPDFPattern *pattern);

int32_t VKPDFShadingType(const VKPDFShading *shading);
int32_t VKPDFPatternType(const VKPDFPattern *pattern);
int32_t VKPDFPatternPaintType(const VKPDFPattern *pattern);
int32_t VKPDFPatternTilingType(const VKPDFPattern *pattern);
int32_t VKPDFPatternShadingType(const VKPDFPattern *pattern);

// Dictionary readers. A reference with an object number above 0 is
// visited; null (or a reference without a positive number) reads an inline
// dictionary whose "<<" has been read. The shading reader builds the
// gradient at the end.
void VKPDFReadShading(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFShading *shading);
void VKPDFReadPattern(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFPattern *pattern);
