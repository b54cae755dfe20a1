/*
 * Builds a small model in memory that view tests can draw without loading a file. The constructor
 * sets the page size and fills the swatch table, addSpread then makes the pages, and addRect puts
 * items on them, so a spread has to exist before an item can. Items and swatches meet only through
 * ids: setColor stores a swatch id as an integer attribute of the item. Objects made here are
 * handed to a container and then released, so the returned pointers and references are borrowed.
 */
#pragma once

// A document for the page-view tests: Letter pages, one layer, swatches and
// page items made in the test.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"

namespace view_test {

class Document : public vkReader::VKDocument {
 public:
  explicit Document(uint32_t type = kVKDocumentTypeIDML) : VKDocument(nullptr, nullptr, type) {
    VKSetLanguageType(kVKLanguageEnglish);
    // Points at 72 to the inch: 8.5 x 72 = 612 and 11 x 72 = 792. addSpread repeats the 612 as its
    // step between pages, so the two must change together.
    dataRec->documentPreference.PageWidth = 612;
    dataRec->documentPreference.PageHeight = 792;
    dataRec->pasteboardPreference.PasteboardMargins[1] = 72;
    if (dataRec->swatches == nullptr) dataRec->swatches = new VKBinaryDict();
    dataRec->noneSwatchID = kNone;
    // The none swatch has black's values, 0, 0, 0; the flag set on the returned reference is what
    // tells it from kBlack.
    addSwatch(kNone, 0, 0, 0).record.flags |= kVKColorRecordNoColor;
    addSwatch(kRed, 255, 0, 0);
    addSwatch(kBlue, 0, 0, 255);
    addSwatch(kBlack, 0, 0, 0);
  }

  // Each id is both the swatch's key in the dictionary and the value that setColor takes.
  static constexpr int32_t kNone = 501;
  static constexpr int32_t kRed = 502;
  static constexpr int32_t kBlue = 503;
  static constexpr int32_t kBlack = 504;

  // Components run from 0 to 255 and tint is a percentage, 100 being the full colour.
  VKColorData &addSwatch(int32_t id, double red, double green, double blue, double tint = 100) {
    auto *swatch = new VKColorData();
    swatch->record.colorID = id;
    swatch->record.Space = 0;
    swatch->record.Model = 1;
    swatch->record.colorValueCount = 3;
    swatch->record.ColorValue[0] = red;
    swatch->record.ColorValue[1] = green;
    swatch->record.ColorValue[2] = blue;
    swatch->record.tint = tint;
    dataRec->swatches->setObjectForKey(swatch, id, 0, 0);
    // Gives up the creator's reference; the one returned below relies on the dictionary still
    // holding the swatch.
    swatch->release();
    return *swatch;
  }

  // A spread of one page (two with facing) below the ones before.
  VKSpread *addSpread(int pages = 1) {
    VKSpread *spread = VKAddSpread(this);
    // Starts at 1 because the new spread already has its first page, so 0 and 1 give the same
    // result.
    for (int index = 1; index < pages; ++index) {
      VKPageItem *added = VKAddPageToSpread(this, spread, 0);
      // Side by side from the first page, one item layer per document layer.
      const VKPageItemRec &first = page(spread, 0)->record;
      // Each page starts from the first page's box and moves right by whole page widths: with the
      // first at left 0, index 1 runs from 612 to 1224. The transform gets the same shift, which
      // keeps bounds and transform in step.
      added->record.geometricBounds = first.geometricBounds;
      added->record.geometricBounds.left += 612 * index;
      added->record.geometricBounds.right += 612 * index;
      added->record.setup->pageTransform = first.setup.read().pageTransform;
      added->record.setup->pageTransform.tx += 612 * index;
    }
    // Cuts the spread down to its first item layer, the one addRect uses. The layer enters the new
    // array before the old array is replaced.
    auto layers = VKRef<VKArray>::adopt(new VKArray());
    layers->addObject(spread->record.itemLayers->objectAtIndex(0));
    spread->record.itemLayers = layers;
    return spread;
  }

  // The cast is unchecked, and the index counts from 0 within this spread, not the document.
  static VKPageItem *page(const VKSpread *spread, int64_t index) {
    return static_cast<VKPageItem *>(spread->record.pageLayer->record.items->objectAtIndex(index));
  }

  // A visible rectangle at (x, y, width, height) on the spread's first page,
  // in the first item layer, or in a list (a group's members) when given.
  VKPageItem *addRect(VKSpread *spread, double x, double y, double width, double height,
                      VKArray *list = nullptr) {
    const VKRect pageBox = page(spread, 0)->record.geometricBounds;
    auto *item = new VKPageItem(dataRec);
    VKPageItemRec &record = item->record;
    record.Self = static_cast<int32_t>(dataRec->nextObjectID++);
    record.itemKind = kVKPageItemFrame;
    record.shapeCode = kVKPageItemShapeRectangle;
    record.classCode = kVKPageItemClassFrame;
    record.itemFlags = kVKPageItemVisible;
    // In the order top, left, bottom, right, in the same coordinates as the page box. On a page
    // with top 100 and left 0, x 10, y 20, width 30 and height 40 give 120, 10, 160, 40.
    record.geometricBounds = VKRect{pageBox.top + y, pageBox.left + x, pageBox.top + y + height,
                                    pageBox.left + x + width};
    record.parentSpread = spread;
    record.page = page(spread, 0);
    record.pageNumber = page(spread, 0)->record.pageNumber;
    record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // Only the default path sets parentList; with a list given, it stays as the constructor left
    // it.
    if (list == nullptr) {
      auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
      list = layer->record.items.get();
      record.parentList = layer;
    }
    list->addObject(item);
    item->release();
    return item;
  }

  static void setNumber(VKPageItem *item, int32_t id, double value) {
    setNumber(item->record.attributes.get(), id, value);
  }
  // The type tag and the value member are chosen together, so a reader must go by the tag. With
  // real false the value is cut towards zero: 2.9 is stored as 2.
  static void setNumber(VKBinaryDict *dictionary, int32_t id, double value, bool real = true) {
    auto *attribute = new VKAttribute();
    attribute->attributeValue.attributeId = id;
    attribute->attributeValue.type = real ? kVKAttributeTypeDouble : kVKAttributeTypeInt32;
    if (real) {
      attribute->attributeValue.value.real = value;
    } else {
      attribute->attributeValue.value.int32 = static_cast<int32_t>(value);
    }
    dictionary->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
    attribute->release();
  }
  static void setColor(VKPageItem *item, int32_t attributeID, int32_t colorID) {
    // The id passes through a double on its way, which holds each int32 exactly, so 502 arrives as
    // 502.
    setNumber(item->record.attributes.get(), attributeID, colorID, false);
  }

 protected:
  // Protected, so a test cannot put a Document on the stack or delete it directly; it is held by
  // VKRef and ends with its last release.
  ~Document() override = default;
};

}  // namespace view_test
