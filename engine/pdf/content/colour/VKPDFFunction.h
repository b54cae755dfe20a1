#pragma once

// The stored parameters of one PDF function: the tint transform of a
// Separation or DeviceN space, the function of a shading, or (for an Indexed
// space) the highest index and the lookup table. The reader does not
// evaluate functions in general: it keeps what the shading converter and the
// image conversion need and reduces the rest to colours.

#include <cstdint>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"

class VKData;

// One entry of a sample or lookup table: four 16-bit slots.
struct VKPDFSample {
  uint16_t slots[4];
};

// A colour space's lookup block (VKPDFColorLookup); named for the function
// parameters it holds, which shadings and /Functions entries use without a colour space too.
struct VKPDFFunction {
  int32_t outputCount;  // /Range pairs read (at most 4)
  double range[4][2];
  int32_t bitsPerSample;
  int32_t functionType;
  int32_t order;
  double exponent;  // /N
  // The first value of /Size; for an Indexed space the highest index.
  int32_t size;
  // VKPDFSample entries: the table of a sampled tint transform or the
  // lookup table of an Indexed space.
  VKData *samples;
  // VKPDFCalculatorOp entries: the compiled calculator program; null when
  // the function has none or its program could not be compiled.
  VKData *program;
  VKPDFColorEntry c0;
  VKPDFColorEntry c1;
  int32_t hasEndpoints;  // 1 once /C0 or /C1 was read
  int32_t coordsCount;
  double coords[4][2];
  int32_t decodeCount;
  double decode[8][2];
  int32_t encodeCount;
  double encode[8][2];
  VKMatrix matrix;
  int32_t boundsCount;
  double bounds[16];
  // Whole VKPDFFunction records, one per /Functions entry; they share the
  // lists of the record they were copied from and own nothing.
  VKData *subFunctions;
};

// Every field 0 but bitsPerSample 8, the identity matrix, and c0 and c1 the
// CMYK colour without ink (RGB white) at tint 1. The function record's reset
// (VKPDFFunctionReset) is this one, as the record is the lookup block.
void VKPDFColorLookupReset(VKPDFFunction *function);
// Releases the samples, the program and the sub-function list, leaving the
// pointers null.
void VKPDFFunctionFree(VKPDFFunction *function);
