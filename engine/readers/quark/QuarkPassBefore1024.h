#pragma once

// The pass that builds a version-3 project (format versions below 1024) in
// one run: version words, print settings, fonts, colours, traps and style
// records, then each spread record with its page items, whose kind parts and
// polygons it brings into host order and whose box shapes and picture
// previews it reads. It keeps no state of its own: through its context it
// reads records from the file manager and builds spreads, items and stories
// through the document and its parts.

#include <cstdint>

#include "engine/readers/quark/QuarkReadContext.h"

class VKPageItem;
class VKShape;

namespace vkReader {

class QuarkPassBefore1024 {
 public:
  explicit QuarkPassBefore1024(QuarkReadContext context) : context_(context) {}

  // The pass: 0 (also when it ran before), -7 without a file manager, or
  // the status of the spread step.
  int32_t buildDocumentBefore1024();
  void readVersionWordsBefore1024();
  void readTrapTableBefore1024();
  void skipRawRecord();
  // 0, -2 when cancelled, or the status of a damaged spread record.
  int32_t readSpreadBefore1024(int32_t index);
  // The page items of the spread record just read: 0, -1 without its
  // spread, -2 cancelled, -3 damaged item data.
  int32_t readPageItemsBefore1024(int32_t index);
  // Host order of an item's kind part and of a polygon record (nothing in
  // "II" files); length bounds the conversion.
  void swapItemKindRecord(int32_t kind, uint8_t *part, int64_t length) const;
  void swapPolygonRecord(uint8_t *record, int64_t length) const;
  // A polygon record read into a new shape (null when the record is empty or
  // holds no point), and the shape's one path from a converted record.
  VKShape *readItemPolygon();
  void buildPolygonPath(VKShape *shape, const uint8_t *polygon, int64_t length) const;
  void readBoxShapeBefore1024(VKPageItem *item);
  void readPicturePreviewBefore1024(VKPageItem *item);

 private:
  QuarkReadContext context_;
};

}  // namespace vkReader
