#pragma once

// The item records of format 1024 and later: an item's header, its
// extension data and its type-specific record, read into host order and
// mapped into the page item. Through its context the reader reads records
// from the file manager, touches the model's object ids and the document's
// spread position, stroke types, colour blends and path for linked files.

#include <cstdint>

#include "engine/readers/quark/QuarkFileContext.h"

class VKPageItem;

class VKFilePath;

namespace vkReader {

struct QuarkItemRecord;
struct QuarkSideStroke;

class QuarkSwatchReader;

class QuarkItemRecordReader {
 public:
  // Blends go through swatches, bounds move by the spread position
  // positions, and linked files are looked for beside sourcePath.
  QuarkItemRecordReader(QuarkFileContext context, QuarkSwatchReader &swatches,
                        const double (&positions)[2], VKFilePath *const &sourcePath)
      : context_(context), swatches_(swatches), positions_(positions), sourcePath_(sourcePath) {}

  // An item record: header, extension data, type-specific record and
  // their mapping into the page item.
  int32_t readItemHeader(QuarkItemRecord *record, VKPageItem *item);
  int32_t readItemHeader1792(QuarkItemRecord *record, VKPageItem *item);
  void readItemHeader2560(uint8_t *buffer, uint8_t *sideBlock);
  void swapItemHeader(QuarkItemRecord *record) const;
  void swapItemHeader1792(uint8_t *buffer, uint8_t *sideBlock) const;
  void swapStrokeRecord(uint8_t *record) const;
  void mapStrokeRecord(QuarkSideStroke *side, const uint8_t *strokeRecord) const;
  // Unmasks the header just read and derives the item kind: 0, or -3 for a
  // refused box kind.
  int32_t unmaskItemHeader(QuarkItemRecord *record, VKPageItem *item);
  int32_t readItemExtensionData(QuarkItemRecord *record, VKPageItem *item);
  // The "XQDP" picture name and the "QEXC" spreadsheet link of an entry's
  // data (converted in place).
  void readPictureNameEntry(uint8_t *data, int64_t length, VKPageItem *item);
  void readSpreadsheetLink(uint8_t *data, int64_t length, VKPageItem *item);
  int32_t readItemTypeRecord(QuarkItemRecord *record, VKPageItem *item);
  void swapItemTypeRecord(QuarkItemRecord *record, int32_t itemKind) const;
  int32_t readItemTypeRecord1792(QuarkItemRecord *record, int32_t boxKind);
  int32_t readItemTypeRecord2560(uint8_t *buffer, int32_t boxKind);
  void swapItemTypeRecord1792(uint8_t *buffer, int32_t boxKind) const;
  void mapItemRecord(const QuarkItemRecord *record, VKPageItem *item);
  // The picture box of a graphic-shape item, made when it has none.
  void mapShapeItemRecord(const QuarkItemRecord *record, VKPageItem *item);

 private:
  QuarkFileContext context_;
  QuarkSwatchReader &swatches_;
  const double (&positions_)[2];
  VKFilePath *const &sourcePath_;
};

}  // namespace vkReader
