/*
 * Builds document records in memory, so that tests need no file. The constructor makes one layer
 * and empty spread dictionaries, and the add methods fill them with spreads, pages, items and
 * sections. Each new object is handed to its container and the builder's own reference is
 * released, so returned pointers are borrowed and must not outlive the Document. Pages have no
 * numbers or links to sections until a test runs the post-processing.
 */
#pragma once

// A document record for the post-processing tests whose spreads, pages and
// sections are made in the test.

#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"

namespace postprocess_test {

// A document record whose spreads are made page by page in the test.
class Document {
 public:
  Document() {
    rec_.nextObjectID = 4096;
    // VKNumberPages does nothing while layers is null, so even a test that ignores layers needs
    // this dictionary.
    rec_.layers = new VKBinaryDict();
    auto *layer = new VKDocLayer();
    layer->record.Self = 10;
    rec_.layers->setObjectForKey(layer, 10, 0, 0);
    layer->release();
    rec_.spreads = new VKBinaryDict();
    rec_.masterSpreads = new VKBinaryDict();
  }
  ~Document() {
    VKReleaseAndNull(&rec_.layers);
    VKReleaseAndNull(&rec_.spreads);
    VKReleaseAndNull(&rec_.masterSpreads);
    VKReleaseAndNull(&rec_.sections);
    VKReleaseAndNull(&rec_.stories);
  }
  VKDocumentDataRec *rec() { return &rec_; }

  // A spread of pages with the given left edges, each width x height.
  VKSpread *addSpread(bool master, const std::vector<double> &lefts, double width = 612,
                      double height = 792) {
    VKBinaryDict *dict = master ? rec_.masterSpreads : rec_.spreads;
    auto *spread = new VKSpread();
    spread->record.Self = nextID_++;
    if (master) spread->record.flags |= kVKSpreadMaster;
    spread->record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    spread->record.pageLayer->record.items = VKRef<VKArray>::adopt(new VKArray());
    for (double left : lefts) {
      auto *page = new VKPageItem(&rec_);
      page->record.Self = nextID_++;
      page->record.classCode = kVKPageItemClassPage;
      // The third value is the bottom edge and the fourth the right edge, hence height before
      // width.
      page->record.PathBoundingBox = VKRect{0, 0, height, width};
      // The left edge becomes the horizontal shift, and half the height moves the page up: a page
      // 792 high runs from -396 to 396 in spread coordinates.
      page->record.setup->pageTransform = VKMatrix{1, 0, 0, 1, left, -height / 2};
      spread->record.pageLayer->record.items->addObject(page);
      page->release();
    }
    // Tests rely on spreads coming back by index in the order in which they were added.
    dict->setObjectForKey(spread, spread->record.Self, 0, 0);
    spread->release();
    return spread;
  }
  // Expects a spread from addSpread, as the page layer and its list are used without a check.
  static VKPageItem *page(const VKSpread *spread, int64_t index) {
    return static_cast<VKPageItem *>(spread->record.pageLayer->record.items->objectAtIndex(index));
  }
  // A new item (kind and frame rectangle given) in the spread's first item
  // layer, or in the group when one is given.
  VKPageItem *addItem(VKSpread *spread, int32_t kind, VKRect rectangle,
                      VKPageItem *group = nullptr) {
    auto *item = new VKPageItem(&rec_);
    item->record.Self = nextID_++;
    item->record.itemKind = kind;
    item->record.rectangle = rectangle;
    // A parent group must already have its member list. Groups made by this method get theirs
    // below, so they can be passed in again for nested items.
    VKArray *list = group != nullptr ? group->record.groupMembers.get()
                                     : firstItemLayer(spread)->record.items.get();
    list->addObject(item);
    item->release();
    if (kind == kVKPageItemGroup) item->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
    return item;
  }
  // Makes the layer on first use and returns the same one afterwards, so a spread without items
  // keeps itemLayers null. Pages are not in it; they live in pageLayer.
  static VKSpreadLayer *firstItemLayer(VKSpread *spread) {
    if (!spread->record.itemLayers) {
      spread->record.itemLayers = VKRef<VKArray>::adopt(new VKArray());
      auto *layer = new VKSpreadLayer();
      layer->record.items = VKRef<VKArray>::adopt(new VKArray());
      spread->record.itemLayers->addObject(layer);
      layer->release();
    }
    return static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
  }
  // pageStart is the Self of a page, or 0 in the first section to mean the first page of the
  // document. Sections have to be added in page order, because VKApplySections compares each page
  // with the next section alone.
  VKSection *addSection(int32_t pageStart, int32_t numberStart) {
    if (rec_.sections == nullptr) rec_.sections = new VKBinaryDict();
    auto *section = new VKSection();
    section->record.Self = nextID_++;
    section->record.PageStart = pageStart;
    section->record.PageNumberStart = numberStart;
    rec_.sections->setObjectForKey(section, section->record.Self, 0, 0);
    section->release();
    return section;
  }

 private:
  VKDocumentDataRec rec_;
  // Shared by spreads, pages, items and sections, so their ids differ. It starts above the layer's
  // id 10 and avoids 0, which the lookups take as no object.
  int32_t nextID_ = 100;
};

}  // namespace postprocess_test
