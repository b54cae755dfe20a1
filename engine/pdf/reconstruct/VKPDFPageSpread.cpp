#include "engine/pdf/reconstruct/VKPDFPageSpread.h"

#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

constexpr int64_t kSpreadLayerGrowStep = 64;
// Spreads stand one below the other, 2.5 spread gaps apart.
constexpr double kSpreadGapFactor = 2.5;

bool facingPages(const VKDocumentDataRec &document) {
  return (document.documentPreference.flags & VKDocumentPreference::kFacingPages) != 0;
}

// The sum of the heights of the pages of the read range before the page,
// each with its gap: the page's spread starts there.
double spreadOffset(const VKPDFContext &context, const VKDocumentDataRec &document,
                    int32_t pageNumber) {
  const double gap = kSpreadGapFactor * document.pasteboardPreference.PasteboardMargins[1];
  double offset = 0;
  for (int32_t number = 1; number < pageNumber; ++number) {
    if (number < context.firstPage || number > context.lastPage) continue;
    if (static_cast<size_t>(number) > context.pages.size()) break;
    offset += context.pages[static_cast<size_t>(number) - 1].height + gap;
  }
  return offset;
}

// Every page of the spread keeps a copy of the PDF page's boxes.
void copyPageBoxes(const VKSpread *spread, const VKPDFPage &page) {
  const VKArray *pages =
      spread->record.pageLayer ? spread->record.pageLayer->record.items.get() : nullptr;
  for (int64_t index = 0; pages != nullptr && index < pages->count(); ++index) {
    auto *item = dynamic_cast<VKPageItem *>(pages->objectAtIndex(index));
    if (item == nullptr) continue;
    auto boxes = VKRef<VKData>::adopt(new VKData(sizeof page.boxes, 1, 0, 1, false));
    if (boxes->bytes() == nullptr) continue;
    memcpy(boxes->bytes(), page.boxes, sizeof page.boxes);
    item->record.rare->pageBoxes = boxes;
  }
}

}  // namespace

// True when the interpreter emitted drawing objects between the page's
// start and end records. A list that holds only those two records counts as
// no object list: it has nothing to convert, so its page is numbered here
// like that of a page without a list.
bool VKPDFPageHasObjects(const VKPDFPage &page) {
  const VKPDFPageObject *objects = VKPDFPageObjects(page.objects);
  const int64_t count = VKPDFPageObjectCount(page.objects);
  for (int64_t index = 0; index < count; ++index) {
    const int32_t kind = objects[index].kind;
    if (kind != kVKPDFObjectPageStart && kind != kVKPDFObjectPageEnd) return true;
  }
  return false;
}

int32_t VKPDFNumberSpreadPages(VKDocumentDataRec *document, VKSpread *spread) {
  if (document == nullptr || spread == nullptr) return 0;
  const int64_t position =
      document->spreads != nullptr ? document->spreads->indexOfObject(spread) : -1;
  spread->record.firstPageNumber = static_cast<int32_t>(position) + 1;
  VKNumberSpreadPages(document, document->spreads, spread);
  return 0;
}

namespace vkReader {

bool VKPDFDocument::addPageSpread(VKPDFPage *page) {
  VKPDFContext *context = contextPointer_;
  if (page == nullptr || dataRec == nullptr) return false;
  VKDocumentDataRec &document = *dataRec;
  if (document.layers == nullptr) VKAddDefaultLayer(this);
  if (document.layers == nullptr || document.layers->count() == 0) {
    context->errorCode = kVKPDFStatusDamaged;
    return false;
  }
  const int64_t layerCount = document.layers->count();
  if (document.masterSpreads == nullptr) VKAddMasterSpread(this, facingPages(document));
  if (document.spreads == nullptr) document.spreads = new VKBinaryDict();

  const int32_t id = VKNextObjectID(&document);
  auto spread = VKRef<VKSpread>::adopt(new VKSpread());
  VKSpreadRec &record = spread->record;
  VKInitSpreadRecord(&document, &record);
  record.pdfPageNumber = page->number;
  record.index = page->number - 1;
  record.flags &= ~kVKSpreadMaster;
  record.itemLayers = VKRef<VKArray>::adopt(new VKArray(layerCount, kSpreadLayerGrowStep));
  record.guideLayers = VKRef<VKArray>::adopt(new VKArray(layerCount, kSpreadLayerGrowStep));
  record.Self = id;
  record.PageCount = 1;
  record.values[1] = 0;
  record.values[2] = VKNextObjectID(&document);
  record.flags |= kVKSpreadAllowPageShuffle;
  // In the dictionary before its page is added: adding a page to a
  // document without spreads makes a spread of its own.
  document.spreads->setObjectForKey(spread.get(), id, 0, 0);
  document.spreadCount = static_cast<int32_t>(document.spreads->count());
  document.currentSpread = spread.get();
  record.ItemTransform.ty = spreadOffset(*context, document, page->number);

  bool pageMade = false;
  for (int64_t index = 0; index < layerCount; ++index) {
    const auto *layer = dynamic_cast<const VKDocLayer *>(document.layers->objectAtIndex(index));
    if (layer == nullptr) continue;
    if (!pageMade) {
      // VKAddPageToSpread first sets up the spread's page layer
      // (VKInitSpreadLayerRecord, naming the spread and this layer), then
      // appends the page to it.
      VKAddPageToSpread(this, spread.get(), layer->record.Self);
      copyPageBoxes(spread.get(), *page);
      pageMade = true;
    } else {
      VKAddSpreadLayer(this, spread.get(), layer->record.Self);
    }
  }
  if (VKPDFPageHasObjects(*page)) return true;
  VKPDFNumberSpreadPages(&document, spread.get());
  return false;
}

}  // namespace vkReader
