#pragma once

// The shape data records of item outlines and runaround paths: one record
// read into host order and made into a shape with its bounds, placed by the
// document's spread position. Through its context the reader reads records
// from the file manager; it keeps no state of its own.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkFileContext.h"

class VKData;
class VKShape;

namespace vkReader {

class QuarkShapeReader {
 public:
  QuarkShapeReader(QuarkFileContext context, const double (&positions)[2])
      : context_(context), positions_(positions) {}

  // One VKShape into *slot (left empty on failure). From 10.0 the record is
  // always read here: no caller reads one beforehand to hand it over.
  void readShapeData(VKRef<VKShape> *slot);
  int32_t readShapeRecord2560(VKRef<VKData> *out);
  void swapShapeData(uint8_t *record, int64_t length) const;
  static void computeShapeBounds(VKShape *shape);

 private:
  QuarkFileContext context_;
  const double (&positions_)[2];
};

}  // namespace vkReader
