#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/affinity/AFPModelBuilder.h"
#include "engine/readers/affinity/VKAFPImageNode.h"
#include "engine/readers/affinity/VKAFPTagTable.h"

namespace vkReader {

namespace {

constexpr int32_t kStatusNoLayer = -3;
// The document's spread spacing: the gap between two spreads is half of it.
// No reader sets a spacing of its own, so the model keeps none and every
// document has these 72 points.
constexpr double kSpreadSpacing = 72;
constexpr int64_t kSpreadLayerGrowStep = 64;
// The kind a spread's page layer has before its pages are added (item
// layers are 0, guide layers 1).
constexpr int32_t kPageLayerKind = 2;
constexpr uint32_t kLowByteMask = ~0xFFu;
// The tolerance within which a text-frame transform's scale snaps to a
// whole number.
constexpr double kScaleTolerance = 0.0000625;

VKRect boundsFromFile(const double values[4]) {
  // The file keeps left, top, right, bottom.
  return VKRect{values[1], values[0], values[3], values[2]};
}

// A file transform a, b, tx, c, d, ty as a matrix; false when it is not to be
// applied (its first four values all 0, or the identity).
bool matrixFromFile(const double values[6], VKMatrix *matrix) {
  *matrix = VKMatrix{values[0], values[1], values[3], values[4], values[2], values[5]};
  if (values[0] == 0 && values[1] == 0 && values[3] == 0 && values[4] == 0) return false;
  for (int i = 0; i < 6; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return !VKMatrixIsIdentity(matrix);
}

VKSpread *lastSpreadOf(VKBinaryDict *dictionary, const VKSpread *except) {
  for (int64_t index = dictionary->count() - 1; index >= 0; --index) {
    auto *spread = dynamic_cast<VKSpread *>(dictionary->objectAtIndex(index));
    if (spread != nullptr && spread != except) return spread;
  }
  return nullptr;
}

void growRect(VKRect *rect, const VKRect &other) {
  rect->top = std::min(rect->top, other.top);
  rect->left = std::min(rect->left, other.left);
  rect->bottom = std::max(rect->bottom, other.bottom);
  rect->right = std::max(rect->right, other.right);
}

template <typename T>
T *firstObject(VKArray *list) {
  return list != nullptr && list->count() > 0 ? dynamic_cast<T *>(list->objectAtIndex(0)) : nullptr;
}

// Maps every point of the shape (anchors and handles) through the matrix and
// recomputes the paths' and the shape's bounds from the anchors.
void transformShape(VKShape *shape, const VKMatrix &matrix) {
  VKShapeRec &record = shape->record;
  bool first = true;
  for (int64_t p = 0; record.paths && p < record.paths->count(); ++p) {
    auto *path = dynamic_cast<VKPath *>(record.paths->objectAtIndex(p));
    if (path == nullptr || !path->record.points) continue;
    VKData *points = path->record.points.get();
    auto *point = reinterpret_cast<VKPathPoint *>(points->bytes());
    VKRect bounds;
    for (int64_t i = 0; i < points->count(); ++i) {
      VKMatrixApplyToPathPoint(&matrix, &point[i]);
      const VKPoint &anchor = point[i].anchor;
      if (i == 0) {
        bounds = VKRect{anchor.y, anchor.x, anchor.y, anchor.x};
      } else {
        bounds.top = std::min(bounds.top, anchor.y);
        bounds.left = std::min(bounds.left, anchor.x);
        bounds.bottom = std::max(bounds.bottom, anchor.y);
        bounds.right = std::max(bounds.right, anchor.x);
      }
    }
    path->record.bounds = bounds;
    if (points->count() == 0) continue;
    if (first) {
      record.bounds = bounds;
      first = false;
    } else {
      growRect(&record.bounds, bounds);
    }
  }
}

}  // namespace

int32_t AFPModelBuilder::buildSpreads(std::vector<AFPSpreadRecord> &masters,
                                      std::vector<AFPSpreadRecord> &spreads) {
  for (AFPSpreadRecord &record : masters) {
    int32_t status = addSpread(&record, true);
    if (status == 0) status = buildPageItems(&record);
    if (status != 0) return status;
  }
  for (AFPSpreadRecord &record : spreads) {
    if (document_.stepProgress()) return kVKStatusCancelled;
    int32_t status = addSpread(&record, false);
    if (status == 0) status = buildPageItems(&record);
    if (status != 0) return status;
  }
  return 0;
}

int32_t AFPModelBuilder::addSpread(const AFPSpreadRecord *, bool master) {
  VKDocumentDataRec *rec = document_.dataRec;
  if (rec->layers == nullptr) VKAddDefaultLayer(&document_);
  if (rec->layers == nullptr || rec->layers->count() == 0) return kStatusNoLayer;
  VKBinaryDict *layers = rec->layers;
  const bool facing = (rec->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0;
  VKBinaryDict *&target = master ? rec->masterSpreads : rec->spreads;
  if (target == nullptr) target = new VKBinaryDict();

  // Ids in this order: the spread's, its second one, the page layer's first
  // one, then those the page and spread-layer builders draw.
  const int32_t id = VKNextObjectID(rec);
  auto *spread = new VKSpread();
  VKSpreadRec &record = spread->record;
  VKInitSpreadRecord(rec, &record);
  record.index = static_cast<int32_t>(target->count());
  record.Self = id;
  if (master) {
    // The page count, binding, prefix letter and base name the shared master
    // builder gives its masters, so the written master spreads keep their
    // names.
    VKMakeMasterSpreadRecord(&record, facing);
  } else {
    record.flags &= ~kVKSpreadMaster;
    record.PageCount = 1;
  }
  record.flags |= kVKSpreadAllowPageShuffle;
  record.itemLayers = VKRef<VKArray>::adopt(new VKArray(layers->count(), kSpreadLayerGrowStep));
  record.guideLayers = VKRef<VKArray>::adopt(new VKArray(layers->count(), kSpreadLayerGrowStep));
  record.values[1] = 0;
  record.values[2] = VKNextObjectID(rec);
  VKMatrixNormalize(&record.ItemTransform);
  // Below the previous spread by this spread's pasteboard height and half
  // the spread spacing.
  if (!master) {
    if (const VKSpread *previous = lastSpreadOf(target, nullptr)) {
      const VKRect &board = record.pasteboardBounds;
      record.ItemTransform.ty =
          previous->record.ItemTransform.ty + (board.bottom - board.top) + kSpreadSpacing / 2;
    }
  }
  target->setObjectForKey(spread, id, 0, 0);
  spread->release();
  rec->currentSpread = spread;
  (master ? rec->masterSpreadCount : rec->spreadCount) = static_cast<int32_t>(target->count());

  // The first layer holds the pages; every layer gets its spread layers.
  bool first = true;
  for (int64_t index = 0; index < layers->count(); ++index) {
    auto *layer = dynamic_cast<VKDocLayer *>(layers->objectAtIndex(index));
    if (layer == nullptr) continue;
    const int32_t layerID = layer->record.Self;
    if (!first) {
      VKAddSpreadLayer(&document_, spread, layerID);
      continue;
    }
    first = false;
    // The page layer starts as a layer of its own kind; the page builders
    // set it up again as the item layer that holds the pages.
    if (!record.pageLayer) record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    VKSpreadLayerRec &pageLayer = record.pageLayer->record;
    VKInitSpreadLayerRecord(rec, &pageLayer);
    pageLayer.spreadID = id;
    pageLayer.ownID = VKNextObjectID(rec);
    pageLayer.layerID = layerID;
    pageLayer.kind = kPageLayerKind;
    if (master) {
      VKAddInitialPages(&document_, spread, layerID);
    } else {
      VKAddPageToSpread(&document_, spread, layerID);
    }
  }
  return 0;
}

int32_t AFPModelBuilder::buildPageItems(AFPSpreadRecord *record) {
  for (AFPItemRecord &item : record->items) buildPageItem(record, &item);
  return 0;
}

void AFPModelBuilder::shareLineStyle(AFPLineStyle *style) {
  const auto [known, added] = lineStyles_.try_emplace(style->key & kLowByteMask, *style);
  if (!added) *style = known->second;
}

int32_t AFPModelBuilder::buildPageItem(AFPSpreadRecord *record, AFPItemRecord *item) {
  auto *spread = dynamic_cast<VKSpread *>(document_.dataRec->currentSpread);
  if (spread == nullptr) return 0;

  const bool textFrame = item->tag == VKAFPTag("TxtA") || item->tag == VKAFPTag("TxtF");
  VKRect bounds;
  if (item->tag == VKAFPTag("PCrv") || (!textFrame && item->curveBoundsGiven)) {
    bounds = boundsFromFile(item->curveBounds);
  } else if (textFrame) {
    bounds = boundsFromFile(item->text.frameBounds);
  } else {
    bounds = boundsFromFile(item->shapeBounds);
  }
  if (!(bounds.right - bounds.left > 0 && bounds.bottom - bounds.top > 0)) return 0;

  double scale = pointScale_;
  VKMatrix itemMatrix;
  const bool transformed = (item->flags & AFPItemRecord::kTransform) != 0 &&
                           matrixFromFile(item->transform, &itemMatrix);
  if (transformed) VKMatrixApplyToRect(&itemMatrix, &bounds, true);
  VKMatrix frameMatrix;
  if (item->tag == VKAFPTag("TxtF") &&
      (record->flags & AFPSpreadRecord::kTextFrameTransform) != 0 &&
      matrixFromFile(record->textFrameTransform, &frameMatrix)) {
    // The horizontal scale as the transform's decomposition gives it: a
    // scale within its tolerance of a whole number is that number.
    VKTransformedRect corners;
    VKTransformRectCorners(&bounds, &frameMatrix, kScaleTolerance, &corners, false);
    const double horizontal = corners.scaleX;
    if (horizontal != 0 && std::isfinite(horizontal)) scale = horizontal;
  }
  if (scale != 1) {
    bounds.top *= scale;
    bounds.left *= scale;
    bounds.bottom *= scale;
    bounds.right *= scale;
  }

  // Where the item goes: the first item layer of the spread, the first
  // document layer, the first page.
  auto *itemLayer = firstObject<VKSpreadLayer>(spread->record.itemLayers.get());
  VKSpreadLayer *pageLayer = spread->record.pageLayer.get();
  auto *page =
      pageLayer != nullptr ? firstObject<VKPageItem>(pageLayer->record.items.get()) : nullptr;
  auto *layer = document_.dataRec->layers != nullptr && document_.dataRec->layers->count() > 0
                    ? dynamic_cast<VKDocLayer *>(document_.dataRec->layers->objectAtIndex(0))
                    : nullptr;
  if (itemLayer == nullptr || page == nullptr || layer == nullptr) return 0;
  if (!itemLayer->record.items) itemLayer->record.items = VKRef<VKArray>::adopt(new VKArray());

  auto *pageItem = new VKPageItem(document_.dataRec);
  itemLayer->record.items->addObject(pageItem);
  pageItem->release();
  VKPageItemRec &rec = pageItem->record;
  VKInitPageItemRecord(document_.dataRec, &rec);
  rec.self = &rec;
  rec.Self = VKNextObjectID(document_.dataRec);
  rec.classCode = kVKPageItemClassFrame;
  if (item->tag == VKAFPTag("PCrv") || (!textFrame && item->curveBoundsGiven)) {
    rec.itemKind = kVKPageItemPolygon;
    rec.shapeCode = 4;
    rec.ContentType = 0;
  } else if (textFrame) {
    rec.itemKind = kVKPageItemTextFrame;
    rec.shapeCode = kVKPageItemShapeRectangle;
    rec.ContentType = 2;
  } else {
    rec.itemKind = kVKPageItemFrame;
    rec.shapeCode = (item->flags & AFPItemRecord::kEllipse) != 0 ? kVKPageItemShapeOval
                                                                 : kVKPageItemShapeRectangle;
    // The model writes an ellipse as an oval only with this flag.
    if (rec.shapeCode == kVKPageItemShapeOval) rec.itemFlags |= kVKPageItemPolygonOrOval;
    rec.ContentType =
        item->tag == VKAFPTag("ImgN") || (item->flags & AFPItemRecord::kIsVF) != 0 ? 1 : 0;
  }

  rec.parentSpread = spread;
  rec.parentList = itemLayer;
  rec.ItemLayer = layer->record.Self;
  rec.spreadID = spread->record.Self;
  rec.spreadLayerID = pageLayer->record.ownID;
  rec.page = page;
  rec.indexInSpread = page->record.indexInSpread;
  rec.pageNumber = page->record.pageNumber;
  if ((spread->record.flags & kVKSpreadMaster) != 0) rec.itemFlags |= kVKPageItemMasterItem;
  const VKMatrix &pageMatrix = page->record.setup.read().pageTransform;
  rec.geometricBounds = bounds;
  VKMatrixApplyToRect(&pageMatrix, &rec.geometricBounds, true);
  rec.visibleBounds = rec.geometricBounds;
  if (item->shape) {
    // The path takes the item's way to the spread: its transform, the
    // scale, then the page's matrix, so that it matches the bounds.
    VKMatrix toSpread = transformed ? itemMatrix : VKMatrix{};
    const VKMatrix scaling{scale, 0, 0, scale, 0, 0};
    VKMatrix scaled;
    VKMatrixConcat(&scaling, &toSpread, &scaled);
    VKMatrix full;
    VKMatrixConcat(&pageMatrix, &scaled, &full);
    transformShape(item->shape.get(), full);
    rec.pathShape = std::move(item->shape);
    rec.PathBoundingBox = rec.pathShape->record.bounds;
  } else {
    rec.PathBoundingBox = rec.geometricBounds;
  }
  VKMatrixSetIdentity(&rec.ItemTransform);
  if (!rec.attributes) rec.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());

  if (rec.itemKind == kVKPageItemTextFrame) {
    item->fill.flags |= AFPColorRecord::kNone;
    item->line.flags |= AFPColorRecord::kNone;
    item->lineStyle.weight = 0;
  }
  if ((item->line.flags & AFPColorRecord::kNone) == 0) shareLineStyle(&item->lineStyle);

  const uint8_t cap = item->lineStyle.data[10];
  const uint8_t join = item->lineStyle.data[11];
  rec.EndCap = cap == 1 ? 2 : cap == 2 ? 1 : 0;
  rec.EndJoin = join == 2 ? 1 : join == 3 ? 2 : 0;
  double miter = 0;
  std::memcpy(&miter, item->lineStyle.data + 2, sizeof miter);
  if (!std::isfinite(miter) || miter == 0) {
    miter = 1.5;
  } else if (miter < 1) {
    miter = 1;
  } else if (miter > 100) {
    miter = 100;
  }

  rec.strokeExtras->StrokeAlignment = 0;
  rec.FillTint = -1;
  rec.fillPercent = -1;
  rec.StrokeTint = -1;
  rec.strokePercent = -1;
  rec.GapColor = document_.dataRec->noneSwatchID;
  rec.GapTint = -1;
  rec.StrokeType = kVKSolidStrokeType;

  rec.FillColor = swatchForColorRecord(&rec, item->fill);
  if (rec.FillColor == document_.dataRec->noneSwatchID) rec.itemFlags |= kVKPageItemNoFill;
  const double weight = item->lineStyle.weight * scale;
  if (item->lineStyle.weight > 0 && (item->line.flags & AFPColorRecord::kNone) == 0 && weight > 0 &&
      std::isfinite(weight)) {
    rec.StrokeWeight = weight;
    rec.StrokeColor = swatchForColorRecord(&rec, item->line);
    if (rec.StrokeColor == document_.dataRec->noneSwatchID) rec.StrokeWeight = -1;
  } else {
    rec.StrokeColor = document_.dataRec->noneSwatchID;
    rec.StrokeWeight = -1;
  }

  VKWritePageItemAttributes(&rec);
  VKSetAttributeByName(rec.attributes.get(), VKIDMLSchemaElement(kVKPageItemAttributeKind),
                       "MiterLimit", &miter);

  if (textFrame) {
    buildTextFrame(pageItem, item);
  } else if (item->tag == VKAFPTag("ImgN")) {
    buildImageFrame(pageItem, item);
  }
  return 0;
}

int32_t AFPModelBuilder::buildImageFrame(VKPageItem *item, AFPItemRecord *record) {
  VKAFPNode node;
  node.tag = record->tag;
  node.image.fileName = record->filePath;
  node.image.value = static_cast<int32_t>(record->fileType);
  if ((record->flags & AFPItemRecord::kPlaceholderImage) != 0) node.flags |= kVKAFPNodeEmbedded;
  return VKAFPPlaceImageNode(&document_, item, &node);
}

}  // namespace vkReader
