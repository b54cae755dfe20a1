#pragma once

// Interpreting one page of a small PDF made in a test and looking at its
// page-object records. Used by the tests only.

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "engine/pdf/reconstruct/reading/VKPDFPageLoop.h"

namespace ardix::testing {

// A one-page file: the page has the given content stream, /MediaBox and
// extra page-dictionary text (resources ...); extraObjects are added as
// objects 10, 11 ...
inline std::string onePageFile(const std::string &content, const std::string &pageExtra = "",
                               const std::vector<std::string> &extraObjects = {},
                               const std::string &catalogExtra = "") {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R " +
                       pageExtra + " >>");
  pdf.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                       "\nendstream");
  for (size_t index = 0; index < extraObjects.size(); ++index) {
    pdf.addObject(10 + static_cast<int>(index), extraObjects[index]);
  }
  pdf.endRevision();
  return pdf.text();
}

// A document whose first page has been read (not converted): its records
// stay until the object goes.
struct InterpretedPage {
  explicit InterpretedPage(const std::string &file)
      : document(std::make_unique<OpenedDocument>(file)) {
    context = document->document->context();
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    page = &context->pages[0];
    VKPDFReadPage(context, page);
  }

  std::vector<VKPDFPageObject> records() const {
    std::vector<VKPDFPageObject> result;
    const VKPDFPageObject *list = VKPDFPageObjects(page->objects);
    for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index)
      result.push_back(list[index]);
    return result;
  }
  std::vector<int32_t> kinds() const {
    std::vector<int32_t> result;
    for (const VKPDFPageObject &record : records()) result.push_back(record.kind);
    return result;
  }
  // The drawing records (neither page start nor page end).
  std::vector<VKPDFPageObject> drawings() const {
    std::vector<VKPDFPageObject> result;
    for (const VKPDFPageObject &record : records()) {
      if (record.kind != kVKPDFObjectPageStart && record.kind != kVKPDFObjectPageEnd)
        result.push_back(record);
    }
    return result;
  }
  // Whether a document layer is shown (false when there is no such layer).
  bool layerVisible(int32_t layerId) const {
    const VKDocumentDataRec *data = context->owner != nullptr ? context->owner->dataRec : nullptr;
    if (data == nullptr || data->layers == nullptr) return false;
    const auto *layer = static_cast<const VKDocLayer *>(data->layers->objectForKey(layerId));
    return layer != nullptr && (layer->record.flags & kVKDocLayerVisible) != 0;
  }
  // The name of a document layer ("" when there is no such layer).
  std::string layerName(int32_t layerId) const {
    const VKDocumentDataRec *data = context->owner != nullptr ? context->owner->dataRec : nullptr;
    if (data == nullptr || data->layers == nullptr) return "";
    const auto *layer = static_cast<const VKDocLayer *>(data->layers->objectForKey(layerId));
    return layer != nullptr && layer->record.Name ? layer->record.Name->cString() : "";
  }

  std::unique_ptr<OpenedDocument> document;
  VKPDFContext *context = nullptr;
  VKPDFPage *page = nullptr;
};

}  // namespace ardix::testing
