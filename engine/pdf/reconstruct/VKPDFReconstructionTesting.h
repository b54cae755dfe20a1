#pragma once

// Small PDF files of pages with given boxes and content, read through a
// document, for the tests of page reconstruction. Used by the tests only.

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace ardix::testing {

struct TestPage {
  std::string mediaBox = "[0 0 612 792]";
  std::string extraEntries;  // further page dictionary entries
  std::string content;       // the content stream; empty for none
};

// A file whose catalog is object 1, page tree object 2, and page n object
// 2 + 2n with its content stream in object 3 + 2n.
// With info, the Info dictionary's entries (such as "/Producer (Word)") in
// the object after the last page's content.
inline std::string testPagesPDF(const std::vector<TestPage> &pages, const std::string &info = "") {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t index = 0; index < pages.size(); ++index) {
    kids += std::to_string(4 + 2 * index) + " 0 R ";
  }
  builder.addObject(
      2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t index = 0; index < pages.size(); ++index) {
    const TestPage &page = pages[index];
    const int number = static_cast<int>(4 + 2 * index);
    builder.addObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox " + page.mediaBox + " " +
                                  page.extraEntries + " /Contents " + std::to_string(number + 1) +
                                  " 0 R >>");
    builder.addObject(number + 1, "<< /Length " + std::to_string(page.content.size()) +
                                      " >>\nstream\n" + page.content + "\nendstream");
  }
  if (info.empty()) {
    builder.endRevision();
  } else {
    const int infoNumber = static_cast<int>(4 + 2 * pages.size());
    builder.addObject(infoNumber, "<< " + info + " >>");
    builder.endRevision(" /Info " + std::to_string(infoNumber) + " 0 R");
  }
  return builder.text();
}

// The document's spreads in storage order.
inline std::vector<VKSpread *> documentSpreads(const VKDocumentDataRec *document) {
  std::vector<VKSpread *> spreads;
  for (int64_t index = 0; document->spreads != nullptr && index < document->spreads->count();
       ++index) {
    spreads.push_back(static_cast<VKSpread *>(document->spreads->objectAtIndex(index)));
  }
  return spreads;
}

// The pages of a spread.
inline std::vector<VKPageItem *> spreadPages(const VKSpread *spread) {
  std::vector<VKPageItem *> pages;
  const VKArray *items =
      spread->record.pageLayer ? spread->record.pageLayer->record.items.get() : nullptr;
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    pages.push_back(static_cast<VKPageItem *>(items->objectAtIndex(index)));
  }
  return pages;
}

// The items of every spread's layers, in drawing order.
inline std::vector<VKPageItem *> spreadItems(const VKDocumentDataRec *document) {
  std::vector<VKPageItem *> result;
  for (VKSpread *spread : documentSpreads(document)) {
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
      const VKArray *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get();
      for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
        result.push_back(static_cast<VKPageItem *>(items->objectAtIndex(index)));
      }
    }
  }
  return result;
}

// The id an attribute of the element is stored under.
inline int32_t attributeId(int32_t kind, const char *name) {
  auto scratch = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(4, 4));
  const VKAttributeValue *value = VKSetNumberByName(scratch.get(), kind, name, 0);
  return value != nullptr ? value->attributeId : -1;
}

}  // namespace ardix::testing
