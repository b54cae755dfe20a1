/*
 * Builds the layers, spreads, pages and frames of a document inside its data record, making
 * whatever a builder needs and does not find. A spread is first stored in its dictionary under a
 * new id, then has its record filled in, and then goes through the document layers: the first
 * brings the page layer and the pages, and each brings an item layer and a guide layer. Because
 * the builders call one another for missing parts, an object has to be registered before its
 * contents are built. The lists and dictionaries own the objects; the pointers passed around are
 * borrowed.
 */
#include "engine/model/builders/VKDocumentBuilders.h"

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/swatches/VKStockColor.h"

namespace {

// The first stock colour id: layer n takes colour n + this.
constexpr int32_t kFirstStockColorID = 24;
// The value of an ordinary document layer.
constexpr int32_t kDocumentLayerValue = 1;
// Applied to all four sides of a page, and taken twice off its width for the column.
constexpr double kPageMargin = 36;
constexpr double kColumnGutter = 12;
// Multiplies the vertical pasteboard margin to give the gap between two spreads: a margin of 72
// leaves 180.
constexpr double kPasteboardGapFactor = 2.5;
constexpr int32_t kLayoutRuleUseMaster = 5;

VKDocumentDataRec *recordOf(vkReader::VKDocument *reader) {
  return reader != nullptr ? reader->dataRec : nullptr;
}

// Page size and facing mode are read from the preferences whenever a builder runs, so a reader has
// to set them first; a later change does not reach pages already made.
double pageWidth(const VKDocumentDataRec *rec) { return rec->documentPreference.PageWidth; }
double pageHeight(const VKDocumentDataRec *rec) { return rec->documentPreference.PageHeight; }
bool facingPages(const VKDocumentDataRec *rec) {
  return rec->documentPreference.flags & VKDocumentPreference::kFacingPages;
}

// A dictionary that exists but holds nothing counts as missing here, whereas the builders test
// rec->layers for null alone.
bool isEmpty(const VKBinaryDict *dict) { return dict == nullptr || dict->count() == 0; }

// The layer has to be made before ActiveLayer is read, because VKAddDefaultLayer fills ActiveLayer
// in while it is still 0. A non-zero id is returned as given, without a lookup. The reader must
// have a data record, which the callers check first.
int32_t resolvedLayerID(vkReader::VKDocument *reader, int32_t layerID) {
  VKDocumentDataRec *rec = recordOf(reader);
  if (rec->layers == nullptr) VKAddDefaultLayer(reader);
  return layerID != 0 ? layerID : rec->ActiveLayer;
}

VKRef<VKString> localizedString(const VKMultilingualTable *table) {
  char text[kVKCStringBufferSize] = {};
  VKLocalizedCString(table, text);
  return VKRef<VKString>::adopt(new VKString(text));
}

// Makes a spread and stores it under a new id in dict, made when missing.
VKSpread *newSpread(VKDocumentDataRec *rec, VKBinaryDict **dict, int32_t *counter) {
  if (*dict == nullptr) *dict = new VKBinaryDict();
  const int32_t id = VKNextObjectID(rec);
  auto *spread = new VKSpread();
  (*dict)->setObjectForKey(spread, id, 0, 0);
  spread->release();
  *counter = static_cast<int32_t>((*dict)->count());
  VKInitSpreadRecord(rec, &spread->record);
  // The counter was taken after the insert, so this is the spread's place counted from 0: with two
  // spreads already there, the counter is 3 and the index 2. These fields are written after
  // VKInitSpreadRecord so that its defaults cannot replace them.
  spread->record.index = *counter - 1;
  spread->record.Self = id;
  spread->record.itemLayers = VKRef<VKArray>::adopt(new VKArray());
  spread->record.guideLayers = VKRef<VKArray>::adopt(new VKArray());
  return spread;
}

// Gives every document layer its spread layers; the first layer starts the
// spread's pages.
void addLayersToNewSpread(vkReader::VKDocument *reader, VKSpread *spread) {
  VKBinaryDict *layers = recordOf(reader)->layers;
  for (int64_t index = 0; layers != nullptr && index < layers->count(); ++index) {
    auto *layer = static_cast<VKDocLayer *>(layers->objectAtIndex(index));
    // A null entry gives 0, which the builders turn into the active layer.
    const int32_t layerID = layer != nullptr ? layer->record.Self : 0;
    // VKAddInitialPages creates the page layer and also adds the spread layers of the layer it is
    // given, so only one of the two calls may run. With three document layers, the first call
    // makes the pages, and the spread ends up with three item layers and three guide layers.
    if (!spread->record.pageLayer) {
      VKAddInitialPages(reader, spread, layerID);
    } else {
      VKAddSpreadLayer(reader, spread, layerID);
    }
  }
}

// Has to run before newPage, which appends to the items list and copies ownID into the page. An
// existing page layer is used again with a new ownID, and a list is made only when there is none,
// so pages already on the spread stay.
void setUpPageLayer(VKDocumentDataRec *rec, VKSpread *spread, int32_t layerID) {
  if (!spread->record.pageLayer)
    spread->record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
  VKSpreadLayerRec &layer = spread->record.pageLayer->record;
  VKInitSpreadLayerRecord(rec, &layer);
  layer.spreadID = spread->record.Self;
  layer.ownID = VKNextObjectID(rec);
  layer.layerID = layerID;
  layer.kind = kVKSpreadLayerItems;
  if (!layer.items) layer.items = VKRef<VKArray>::adopt(new VKArray());
}

VKRef<VKColumnData> defaultColumns(double width) {
  auto columns = VKRef<VKColumnData>::adopt(new VKColumnData());
  columns->record.ColumnCount = 1;
  // The one pair it holds: a document keeps a column list per page.
  auto *positions = new VKData(2 * sizeof(double), 1, 0, 64, false);
  if (auto *pair = reinterpret_cast<double *>(positions->bytes())) {
    pair[0] = 0;
    // The column ends at the page width less both margins, measured from the left margin: a width
    // of 612 gives the pair 0 and 540.
    pair[1] = width - 2 * kPageMargin;
  }
  columns->record.ColumnsPositions = VKRef<VKData>::adopt(positions);
  columns->record.ColumnGutter = kColumnGutter;
  columns->record.positionsValid = 1;
  columns->record.value = 0;
  columns->record.ColumnDirection = 0;
  return columns;
}

// Appends a page of the document's size to the spread's page layer.
VKPageItem *newPage(VKDocumentDataRec *rec, VKSpread *spread, double tx, int32_t index,
                    int32_t number, int32_t initialPage) {
  const double width = pageWidth(rec);
  const double height = pageHeight(rec);
  VKSpreadLayer *pageLayer = spread->record.pageLayer.get();
  auto *page = new VKPageItem(rec);
  pageLayer->record.items->addObject(page);
  page->release();
  VKPageItemRec &item = page->record;
  VKInitPageItemRecord(rec, &item);
  item.self = &item;
  item.parentSpread = spread;
  item.parentList = pageLayer;
  item.Self = VKNextObjectID(rec);
  item.classCode = kVKPageItemClassPage;
  item.itemFlags |= kVKPageItemBoundsFromPath | kVKPageItemUseMasterGrid;
  item.indexInSpread = index;
  item.pageNumber = number;
  // The order is top, left, bottom, right in the page's own space, and this box stays that way.
  // Its copy in geometricBounds is moved into the spread: a 612 by 792 page with tx -306 gets
  // bounds from -396, -306 to 396, 306.
  item.PathBoundingBox = VKRect{0, 0, height, width};
  item.setup->pageTransform = VKMatrix{1, 0, 0, 1, tx, -height / 2};
  item.geometricBounds = item.PathBoundingBox;
  VKMatrixApplyToRect(&item.setup.read().pageTransform, &item.geometricBounds, true);
  item.setup->margins = VKRect{kPageMargin, kPageMargin, kPageMargin, kPageMargin};
  item.rare->columnData = defaultColumns(width);
  item.spreadID = spread->record.Self;
  item.spreadLayerID = pageLayer->record.ownID;
  item.rare->spreadValues[0] = 0;
  item.rare->initialPage = initialPage;
  return page;
}

// The list must exist; after the release it holds the only reference to the returned layer.
VKSpreadLayer *appendSpreadLayer(VKDocumentDataRec *rec, VKArray *list, const VKSpread *spread,
                                 int32_t layerID, int32_t kind) {
  auto *layer = new VKSpreadLayer();
  VKInitSpreadLayerRecord(rec, &layer->record);
  layer->record.spreadID = spread->record.Self;
  layer->record.ownID = VKNextObjectID(rec);
  layer->record.layerID = layerID;
  layer->record.kind = kind;
  layer->record.items = VKRef<VKArray>::adopt(new VKArray());
  list->addObject(layer);
  layer->release();
  return layer;
}

}  // namespace

VKDocLayer *VKAddDefaultLayer(vkReader::VKDocument *reader) {
  VKDocumentDataRec *rec = recordOf(reader);
  if (rec == nullptr) return nullptr;
  if (rec->layers == nullptr) rec->layers = new VKBinaryDict();
  auto *layer = new VKDocLayer();
  // Taken before the insert, so the first layer has count 0 and becomes number 1 with colour 24,
  // and the third becomes number 3 with colour 26.
  const auto count = static_cast<int32_t>(rec->layers->count());
  VKDocLayerRec &record = layer->record;
  record.Self = VKNextObjectID(rec);
  record.secondID = record.Self;
  record.flags = kVKDocLayerVisible | kVKDocLayerShowGuides | kVKDocLayerUI |
                 kVKDocLayerExpendable | kVKDocLayerPrintable;
  record.nativeValues[1] = kDocumentLayerValue;
  record.LayerColor = count + kFirstStockColorID;
  VKGetStockColorRGB(rec, record.LayerColor, record.layerColor);
  char name[kVKCStringBufferSize] = {};
  VKLocalizedCString(&kVKLocalizedLayer, name);
  VKStrCat(name, " ");
  VKStrCat(name, std::to_string(count + 1).c_str());
  record.Name = VKRef<VKString>::adopt(new VKString(name));
  rec->layers->setObjectForKey(layer, record.Self, 0, 0);
  layer->release();
  // A layer becomes active only while none is, so adding further layers does not move the user's
  // place.
  if (rec->ActiveLayer == 0) rec->ActiveLayer = record.Self;
  return layer;
}

VKSpread *VKAddMasterSpread(vkReader::VKDocument *reader, bool facing) {
  VKDocumentDataRec *rec = recordOf(reader);
  if (rec == nullptr) return nullptr;
  if (rec->layers == nullptr) VKAddDefaultLayer(reader);
  VKSpread *spread = newSpread(rec, &rec->masterSpreads, &rec->masterSpreadCount);
  // Sets PageCount, which VKAddInitialPages reads to choose between one and two pages, so it has
  // to come before the layers are added.
  VKMakeMasterSpreadRecord(&spread->record, facing);
  // The master is already in rec->masterSpreads at this point. VKAddInitialPages, reached from
  // here, therefore finds the dictionary filled and does not start another master, which would
  // otherwise recurse without end.
  addLayersToNewSpread(reader, spread);
  return spread;
}

void VKMakeMasterSpreadRecord(VKSpreadRec *record, bool facing) {
  if (record == nullptr) return;
  record->flags |= kVKSpreadMaster;
  record->PageCount = facing ? 2 : 1;
  record->BindingLocation = facing ? 1 : 0;
  // Counts on from A by the index, without stopping at Z: 0 gives 65 (A), 25 gives 90 (Z) and 26
  // gives 91, the character [. The index must be set before the call.
  const char16_t prefix = static_cast<char16_t>((65 + record->index) % 256);
  record->NamePrefix = VKRef<VKString>::adopt(new VKString(&prefix, 1));
  record->BaseName = localizedString(&kVKLocalizedMaster);
}

VKSpread *VKAddSpread(vkReader::VKDocument *reader) {
  VKDocumentDataRec *rec = recordOf(reader);
  if (rec == nullptr) return nullptr;
  if (rec->layers == nullptr) VKAddDefaultLayer(reader);
  if (isEmpty(rec->masterSpreads)) VKAddMasterSpread(reader, facingPages(rec));
  VKSpread *spread = newSpread(rec, &rec->spreads, &rec->spreadCount);
  VKSpreadRec &record = spread->record;
  record.flags &= ~kVKSpreadMaster;
  // A document spread starts with a single page even when pages face, so VKAddInitialPages centres
  // it; the master made above follows the facing preference instead.
  record.PageCount = 1;
  record.flags |= kVKSpreadAllowPageShuffle;
  record.values[1] = 0;
  record.values[2] = VKNextObjectID(rec);
  VKMatrixNormalize(&record.ItemTransform);
  // Spreads are stacked by a fixed step. A page height of 792 and a margin of 72 give 792 + 180 =
  // 972, so index 0 lies at 0 and index 2 at 1944.
  const double verticalMargin = rec->pasteboardPreference.PasteboardMargins[1];
  record.ItemTransform.ty =
      (pageHeight(rec) + kPasteboardGapFactor * verticalMargin) * record.index;
  addLayersToNewSpread(reader, spread);
  return spread;
}

VKDocLayer *VKAddLayerToAllSpreads(vkReader::VKDocument *reader) {
  VKDocumentDataRec *rec = recordOf(reader);
  if (rec == nullptr) return nullptr;
  if (rec->layers == nullptr) rec->layers = new VKBinaryDict();
  VKDocLayer *layer = VKAddDefaultLayer(reader);
  if (layer == nullptr) return nullptr;
  const int32_t layerID = layer->record.Self;
  // The new layer is registered by now, so a master or spread made here receives its spread layers
  // while it is built, and the loop after it appends a further pair.
  if (isEmpty(rec->masterSpreads)) VKAddMasterSpread(reader, facingPages(rec));
  for (int64_t index = 0; index < rec->masterSpreads->count(); ++index) {
    VKAddSpreadLayer(reader, static_cast<VKSpread *>(rec->masterSpreads->objectAtIndex(index)),
                     layerID);
  }
  if (isEmpty(rec->spreads)) VKAddSpread(reader);
  for (int64_t index = 0; index < rec->spreads->count(); ++index) {
    VKAddSpreadLayer(reader, static_cast<VKSpread *>(rec->spreads->objectAtIndex(index)), layerID);
  }
  return layer;
}

// Each call appends a new pair without looking for one that the layer already has, so two calls
// for the same layer leave two pairs. Missing lists are made first, since appendSpreadLayer needs
// them.
void VKAddSpreadLayer(vkReader::VKDocument *reader, VKSpread *spread, int32_t layerID) {
  VKDocumentDataRec *rec = recordOf(reader);
  if (rec == nullptr || spread == nullptr) return;
  layerID = resolvedLayerID(reader, layerID);
  VKSpreadRec &record = spread->record;
  if (!record.pageLayer) record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
  if (!record.itemLayers) record.itemLayers = VKRef<VKArray>::adopt(new VKArray());
  if (!record.guideLayers) record.guideLayers = VKRef<VKArray>::adopt(new VKArray());
  appendSpreadLayer(rec, record.itemLayers.get(), spread, layerID, kVKSpreadLayerItems);
  appendSpreadLayer(rec, record.guideLayers.get(), spread, layerID, kVKSpreadLayerGuides);
}

void VKAddInitialPages(vkReader::VKDocument *reader, VKSpread *spread, int32_t layerID) {
  VKDocumentDataRec *rec = recordOf(reader);
  if (rec == nullptr) return;
  if (isEmpty(rec->masterSpreads)) VKAddMasterSpread(reader, facingPages(rec));
  if (spread == nullptr) spread = static_cast<VKSpread *>(rec->masterSpreads->objectAtIndex(0));
  if (spread == nullptr) return;
  layerID = resolvedLayerID(reader, layerID);
  setUpPageLayer(rec, spread, layerID);
  // Facing pages meet at x 0: with a width of 612 the left one starts at -612 and the right one at
  // 0, numbered 1 and 2. A single page starts at -306, which puts its middle on 0.
  const double width = pageWidth(rec);
  const bool twoPages = spread->record.PageCount >= 2;
  if (spread->record.PageCount > 1) newPage(rec, spread, -width, 0, 1, 1);
  newPage(rec, spread, twoPages ? 0 : -width / 2, twoPages ? 1 : 0, twoPages ? 2 : 1, 1);
  VKAddSpreadLayer(reader, spread, layerID);
}

VKPageItem *VKAddPageToSpread(vkReader::VKDocument *reader, VKSpread *spread, int32_t layerID) {
  VKDocumentDataRec *rec = recordOf(reader);
  if (rec == nullptr || spread == nullptr) return nullptr;
  layerID = resolvedLayerID(reader, layerID);
  if (isEmpty(rec->spreads)) VKAddSpread(reader);
  // Raised before newPage, because the new total is also the page's number.
  rec->pageCount += 1;
  setUpPageLayer(rec, spread, layerID);
  const VKArray *pages = spread->record.pageLayer->record.items.get();
  const bool facing = facingPages(rec);
  // A page goes left only when pages face, the document does not have exactly one spread and this
  // spread has no page yet. The first page of a sole spread thus lies on the right. For a width of
  // 612, left is -612, right is 0 and a page that does not face starts at -306.
  const bool left = facing && rec->spreads->count() != 1 && pages->count() == 0;
  const double width = pageWidth(rec);
  const double tx = facing ? (left ? -width : 0) : -width / 2;
  VKPageItem *page = newPage(rec, spread, tx, left ? 1 : 0, rec->pageCount, 0);
  // This is the live list, so the count includes the page just appended.
  spread->record.PageCount = static_cast<int32_t>(pages->count());
  page->record.rare->LayoutRule = kLayoutRuleUseMaster;
  VKAddSpreadLayer(reader, spread, layerID);
  return page;
}

VKPageItem *VKAppendRectangleFrame(VKDocumentDataRec *rec, VKSpread *spread, VKSpreadLayer *layer,
                                   double singlePageX) {
  if (rec == nullptr || spread == nullptr || layer == nullptr) return nullptr;
  if (!layer->record.items) layer->record.items = VKRef<VKArray>::adopt(new VKArray());
  // Both this local reference and the list's hold the frame; when the local one ends at the
  // return, the list keeps the borrowed pointer valid.
  auto frame = VKRef<VKPageItem>::adopt(new VKPageItem(rec));
  layer->record.items->addObject(frame.get());
  VKPageItemRec &item = frame->record;
  VKInitPageItemRecord(rec, &item);
  if ((rec->documentPreference.flags & VKDocumentPreference::kFacingPages) == 0)
    item.ItemTransform.tx = singlePageX;
  item.Self = VKNextObjectID(rec);
  item.parentSpread = spread;
  item.parentList = layer;
  item.ItemLayer = layer->record.layerID;
  item.spreadID = spread->record.Self;
  item.spreadLayerID = layer->record.ownID;
  // These values serve a spread without pages; otherwise its first page replaces both below.
  item.indexInSpread = 0;
  item.pageNumber = 1;
  if (VKSpreadLayer *pages = spread->record.pageLayer.get();
      pages != nullptr && pages->record.items && pages->record.items->count() > 0) {
    const auto *page = static_cast<const VKPageItem *>(pages->record.items->objectAtIndex(0));
    item.indexInSpread = page->record.indexInSpread;
    item.pageNumber = page->record.pageNumber;
  }
  item.classCode = kVKPageItemClassFrame;
  item.itemKind = kVKPageItemFrame;
  item.shapeCode = kVKPageItemShapeRectangle;
  item.ContentType = 0;
  return frame.get();
}

void VKFinishPlainFrame(VKDocumentDataRec *rec, VKPageItem *frame) {
  if (rec == nullptr || frame == nullptr) return;
  VKPageItemRec &item = frame->record;
  item.FillColor = rec->noneSwatchID;
  item.FillTint = 100;
  item.StrokeColor = rec->noneSwatchID;
  item.StrokeWeight = 0;
  item.StrokeTint = -1;
  item.GapColor = rec->noneSwatchID;
  item.GapTint = -1;
  item.fillPercent = 100;
  item.strokePercent = 100;
  item.gapPercent = 100;
  item.StrokeType = kVKSolidStrokeType;
  item.itemFlags |= 1u;
  // Made last because it is written from the record: fields changed after this call are not in the
  // dictionary until it is written again. The frame takes over the returned reference.
  item.attributes = VKRef<VKBinaryDict>::adopt(VKWritePageItemAttributes(&item));
}
