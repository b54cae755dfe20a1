#pragma once

// The shape data records of item outlines and runaround paths: one record
// read into host order and made into a shape with its bounds, placed by the
// document's spread position. Through its context the reader reads records
// from the file manager; it keeps no state of its own.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkReadContext.h"

class VKData;
class VKShape;

namespace vkReader {

class QuarkShapeReader {
 public:
  explicit QuarkShapeReader(QuarkReadContext context) : context_(context) {}

  // One VKShape into *slot (left empty on failure).
  void readShapeData(VKRef<VKShape> *slot);
  int32_t readShapeRecord2560(VKRef<VKData> *out);
  void swapShapeData(uint8_t *record, int64_t length) const;
  static void computeShapeBounds(VKShape *shape);

 private:
  QuarkReadContext context_;
};

}  // namespace vkReader
