#pragma once

// A document with one spread ready for converted page objects, and page
// object lists built in code, for the tests of the converters. Used by the
// tests only.

#include <initializer_list>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"

namespace ardix::testing {

constexpr int32_t kTestPaperId = 15;
constexpr int32_t kTestBlackId = 20;
constexpr int32_t kTestDefaultColorId = 20;
constexpr double kTestPageWidth = 600;
constexpr double kTestPageHeight = 800;

inline std::string blankPagePDF() {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>");
  builder.endRevision();
  return builder.text();
}

// A page object list from a start record to an end record; records are
// added in drawing order and read back by position.
class ObjectList {
 public:
  ObjectList() : list_(new VKData(sizeof(VKPDFPageObject), 0, 256, 256, true)) {
    add(kVKPDFObjectPageStart);
  }
  ~ObjectList() { VKPDFReleasePageObjectList(&list_); }
  ObjectList(const ObjectList &) = delete;
  ObjectList &operator=(const ObjectList &) = delete;

  // A new record of the kind with the bounds; its index is its position.
  VKPDFPageObject &add(int32_t kind, VKRect bounds = {}) {
    auto *record = static_cast<VKPDFPageObject *>(list_->appendElements(1, true));
    record->index = static_cast<int32_t>(list_->count() - 1);
    record->kind = kind;
    record->bounds = bounds;
    record->paint.fillColorId = -1;
    record->paint.strokeColorId = -1;
    record->paint.fillTint = record->paint.strokeTint = 1;
    record->paint.fillAlpha = record->paint.strokeAlpha = 1;
    return *record;
  }
  // Ends the list; records may not be added after it.
  void end() { add(kVKPDFObjectPageEnd); }
  VKPDFPageObject &at(int64_t position) { return VKPDFPageObjects(list_)[position]; }
  int64_t count() const { return list_->count(); }

 private:
  VKData *list_;
};

// A path list of one path through the points (closed unless open).
inline VKArray *polygonPaths(std::initializer_list<VKPoint> points, bool open = false) {
  VKArray *list = nullptr;
  VKPDFBeginPath(nullptr, nullptr, &list);
  for (VKPoint position : points) {
    VKPathPoint point;
    point.anchor = point.leftDirection = point.rightDirection = position;
    VKPDFAddPathPoint(nullptr, nullptr, &list, &point, 0);
  }
  if (!open) VKPDFCloseFirstPath(nullptr, nullptr, &list);
  VKPDFUpdatePathListBounds(list);
  return list;
}

inline VKArray *rectanglePaths(VKRect rect) {
  VKArray *list = nullptr;
  VKPDFAddRectPath(nullptr, nullptr, &list, &rect);
  VKPDFUpdatePathListBounds(list);
  return list;
}

// A filled rectangle record with its rectangle path.
inline VKPDFPageObject &addFilledRect(ObjectList &list, VKRect rect,
                                      int32_t kind = kVKPDFObjectRectangle) {
  VKPDFPageObject &object = list.add(kind, rect);
  object.paths = rectanglePaths(rect);
  object.objectFlags |= kVKPDFObjectFlagRectangle;
  object.paint.flags |= kVKPDFPaintFill;
  return object;
}

// An opened one-page document with a layer, a master spread and a current
// spread, converting in page-conversion mode.
struct ConverterDocument {
  ConverterDocument() : opened(blankPagePDF()) {
    VKDocumentDataRec *data = document()->dataRec;
    VKAddDefaultLayer(document());
    VKAddMasterSpread(document(), false);
    data->currentSpread = VKAddSpread(document());
    data->noneSwatchID = 14;
    data->paperSwatchID = kTestPaperId;
    VKPDFContext &pdf = context();
    pdf.pageWidth = kTestPageWidth;
    pdf.pageHeight = kTestPageHeight;
    pdf.reconstruction->verticalOffset = -kTestPageHeight / 2;
    pdf.reconstruction->paperSwatchId = kTestPaperId;
    pdf.reconstruction->blackSwatchId = kTestBlackId;
    pdf.reconstruction->defaultColorId = kTestDefaultColorId;
  }

  vkReader::VKPDFDocument *document() { return opened.document; }
  VKPDFContext &context() { return *opened.document->context(); }
  VKDocumentDataRec *data() { return opened.document->dataRec; }
  // The page items made on the current spread, in drawing order.
  VKArray *items() {
    auto *spread = static_cast<VKSpread *>(data()->currentSpread);
    auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
    return layer->record.items.get();
  }
  int64_t itemCount() {
    VKArray *list = items();
    return list != nullptr ? list->count() : 0;
  }

  OpenedDocument opened;
};

}  // namespace ardix::testing
