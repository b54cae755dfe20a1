/*
 * Turns placed art into page frames and corrects pictures with the placement data stored beside a
 * PDF's content. One entry point builds a new frame in the first spread's active layer, from an
 * art record and, for pictures, its placed entry. The other works on an image object that already
 * has a frame: it looks for the entry describing that image, then rewrites the picture's link or
 * name, placement and image information. The two do not call each other, but both read the same
 * kind of placed entry and compare or set page numbers by its positionIndex.
 */
#include "engine/pdf/reconstruct/VKPDFPlacedArt.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/io/VKPathNames.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKAttributeConversion.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

// The allowance passed to both rectangle comparisons when an entry is matched by its place.
constexpr double kMatchTolerance = 4;
constexpr double kPointsPerInch = 72;
constexpr uint32_t kFlipHorizontal = 1u << 0;
constexpr uint32_t kFlipVertical = 1u << 1;

// Picture flags.
constexpr uint32_t kPictureFromPDF = 1u << 19;
// A matched picture trades kPictureFromPDF for this flag, whether it is linked or embedded.
constexpr uint32_t kPicturePrivateData = 1u << 20;
// While this is set, a matched picture keeps the placement it already has.
constexpr uint32_t kPictureEmbedded = 1u << 26;
// The picture's image description: placed by Illustrator.
constexpr uint32_t kImageInfoFromIllustrator = 1u << 1;

// Layers are matched by ID, not by position. Null means that the spread has no layer list or none
// with the active ID, and the caller then makes no frame.
VKSpreadLayer *activeSpreadLayer(VKDocumentDataRec *rec, VKSpread *spread) {
  VKArray *layers = spread->record.itemLayers.get();
  if (layers == nullptr) return nullptr;
  for (int64_t index = 0; index < layers->count(); ++index) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(index));
    if (layer != nullptr && layer->record.layerID == rec->ActiveLayer) return layer;
  }
  return nullptr;
}

// Pages are items of a layer of their own. Null is a normal answer for a spread without pages, and
// the caller falls back to page number 1.
VKPageItem *firstPageOf(VKSpread *spread) {
  VKSpreadLayer *pages = spread->record.pageLayer.get();
  if (pages == nullptr || !pages->record.items || pages->record.items->count() == 0) return nullptr;
  return static_cast<VKPageItem *>(pages->record.items->objectAtIndex(0));
}

// Either rectangle is enough, as the object's bounds and its placement frame need not agree.
bool nearlyAt(const VKRect &entry, const VKPDFPageObject &object) {
  return VKRectNearlyEqual(&entry, &object.bounds, kMatchTolerance) ||
         VKRectNearlyEqual(&entry, &object.placement.frame, kMatchTolerance);
}

// The entry that describes the object's image, or null: the first whose
// page and image numbers both match, else the first candidate at the
// object's place. That candidate is taken wherever it stands in the list,
// also when it is the last entry or entries of other pages follow it:
// whether the list's last entry is a candidate says nothing of the image,
// and an image matched by its place would otherwise keep the PDF's
// placement and lose its link.
const VKAIPlacedRec *matchingEntry(const VKData *list, int32_t pageNumber, int32_t imageNumber,
                                   const VKPDFPageObject &object) {
  const auto *entries = reinterpret_cast<const VKAIPlacedRec *>(list->bytes());
  const VKAIPlacedRec *remembered = nullptr;
  for (int64_t index = 0; index < list->count(); ++index) {
    const VKAIPlacedRec &entry = entries[index];
    // A candidate needs a positive serial and one matching number. For page 2 and image 7, an
    // entry (2, 5) or (3, 7) is a candidate, while (3, 5) is skipped even if it lies at the right
    // place.
    if (entry.serial <= 0 || (entry.positionIndex != pageNumber && entry.serial != imageNumber))
      continue;
    // A full match ends the search even after a candidate was remembered, so (2, 7) wins over an
    // earlier (2, 5). The result points into the list.
    if (entry.positionIndex == pageNumber && entry.serial == imageNumber) return &entry;
    if (remembered == nullptr && nearlyAt(entry.itemRect, object)) remembered = &entry;
  }
  return remembered;
}

// The picture's matrix from its scales, angles and offsets, in the frame's
// coordinates (as the image conversion places pictures).
void placePicture(const VKPDFContext *context, VKPicBoxRec &picture, const VKPageItemRec &frame,
                  const VKPDFImagePlacement &placement) {
  // Must run before the matrix is built, which reads the scales and flip bits from the picture.
  VKNormalizeImageScale(&picture);
  // The frame's own rotation and skew are taken off, because the matrix is relative to the frame:
  // a picture at 30 in a frame placed at 30 gets 0.
  VKMakeTransform(
      &frame.PathBoundingBox, &picture.ItemTransform, picture.rotation - placement.rotation,
      picture.skew - placement.skew, picture.horizontalScale, picture.verticalScale,
      (picture.flipBits & kFlipHorizontal) != 0, (picture.flipBits & kFlipVertical) != 0);
  VKPoint origin = {
      frame.PathBoundingBox.left + picture.horizontalOffset + VKPDFPageLeftEdge(context, frame),
      frame.PathBoundingBox.top + picture.verticalOffset};
  // The corner is first found outside the frame and then taken back through the frame's transform.
  // With left 100, offset 10 and page edge 50 it is 160; a frame that only shifts by 50 turns that
  // into 110.
  VKMatrixApplyInverseToPoint(&frame.ItemTransform, &origin);
  // Replaces the offsets left by VKMakeTransform, so this has to come after it.
  picture.ItemTransform.tx = origin.x;
  picture.ItemTransform.ty = origin.y;
}

}  // namespace

// Returns a borrowed frame that the layer's item list keeps alive, or null when the input, reading
// mode, spread or layer rules it out. Without a placed entry or a picture flag the art becomes a
// shape, and its path list is then used up: the shape takes it over or it is released, and
// art->paths ends as null either way.
VKPageItem *VKPDFPlaceImageFrame(vkReader::VKPDFDocument *document, VKPDFArtSource *source,
                                 VKPDFArtRecord *art, const VKAIPlacedRec *placed) {
  if (document == nullptr || source == nullptr || art == nullptr || document->dataRec == nullptr)
    return nullptr;
  VKDocumentDataRec *rec = document->dataRec;
  VKPDFContext *context = document->context();
  if ((context->readingOptions & kVKPDFReadingPDFCompatible) != 0) return nullptr;
  if (rec->spreads == nullptr || rec->spreads->count() == 0) return nullptr;
  auto *spread = dynamic_cast<VKSpread *>(rec->spreads->objectAtIndex(0));
  if (spread == nullptr) return nullptr;
  rec->currentSpread = spread;
  VKSpreadLayer *layer = activeSpreadLayer(rec, spread);
  if (layer == nullptr) return nullptr;
  // A layer may come without an item list; it gets one with its first frame.
  if (!layer->record.items) layer->record.items = VKRef<VKArray>::adopt(new VKArray());

  auto frameRef = VKRef<VKPageItem>::adopt(new VKPageItem(rec));
  VKPageItem *frame = frameRef.get();
  layer->record.items->addObject(frame);
  VKPageItemRec &item = frame->record;
  // Fills the whole record with starting values, so every field set by this function has to follow
  // it.
  VKInitPageItemRecord(rec, &item);
  item.self = &item;
  // Marked art still gets a frame, but a hidden one. VKPDFMatchPieceInfoImage passes over frames
  // without the visible flag.
  if ((art->paintFlags & kVKArtMarked) != 0)
    item.itemFlags &= ~static_cast<uint64_t>(kVKPageItemVisible);
  item.Self = VKNextObjectID(rec);
  item.parentSpread = spread;
  item.parentList = layer;
  item.ItemLayer = layer->record.layerID;
  item.spreadID = spread->record.Self;
  item.spreadLayerID = layer->record.ownID;
  if (VKPageItem *page = firstPageOf(spread)) {
    item.page = page;
    item.indexInSpread = page->record.indexInSpread;
    item.pageNumber = page->record.pageNumber;
  } else {
    item.pageNumber = 1;
  }
  item.classCode = kVKPageItemClassFrame;
  item.itemKind = kVKPageItemFrame;
  item.shapeCode = kVKPageItemShapeRectangle;

  const double dx = source->artOffsetX(), dy = source->artOffsetY();
  if (placed != nullptr && (art->paintFlags & (kVKArtPlacedPicture | kVKArtRasterPicture)) != 0) {
    item.ContentType = 1;
    // Works on a copy, so the placed entry keeps its unshifted rectangle.
    VKRect bounds = placed->itemRect;
    VKRectOffset(&bounds, dx, dy);
    item.geometricBounds = bounds;
    item.PathBoundingBox = bounds;
    item.visibleBounds = bounds;
    // Overrides the number taken from the spread's first page, since the entry knows which page
    // the picture belongs to.
    item.pageNumber = placed->positionIndex;
    // Called once the frame's rectangles are set, so the picture can be placed against them.
    source->placeArtPicture(frame, placed);
  } else {
    item.ContentType = 0;
    VKShape *shape = art->paths != nullptr ? source->buildArtShape(art->paths, dx, dy) : nullptr;
    if (shape != nullptr) {
      item.pathShape = VKRef<VKShape>::adopt(shape);
      // Clearing the pointer hands the list over; keeping it would leave two owners.
      art->paths = nullptr;  // the shape holds them
      item.geometricBounds = shape->record.bounds;
      item.PathBoundingBox = shape->record.bounds;
      item.visibleBounds = shape->record.bounds;
      if ((shape->record.flags & kVKShapeHasDirectionHandles) != 0)
        item.itemFlags |= kVKPageItemPolygonOrOval;
    } else {
      // No shape was made, so the list is still the art's and is freed here. The frame keeps the
      // rectangles it was initialised with.
      VKReleaseAndNull(&art->paths);
    }
  }
  // The frame's geometry counts from the page's left edge.
  if (item.page != nullptr)
    item.ItemTransform.tx += item.page->record.setup.read().pageTransform.tx;

  const int32_t none = rec->noneSwatchID;
  // The second argument chooses the paint, 0 for fill and 1 for stroke. A swatch of 0 means not
  // painted, which becomes the None swatch; for the fill a flag records it as well.
  const int32_t fill = source->artSwatch(art, 0);
  if (fill != 0) {
    item.FillColor = fill;
    item.FillTint = 100;
  } else {
    item.FillColor = none;
    item.FillTint = -1;
    item.itemFlags |= kVKPageItemNoFill;
  }
  item.fillPercent = 100;
  const int32_t stroke = source->artSwatch(art, 1);
  if (stroke != 0) {
    item.StrokeColor = stroke;
    // The weight counts only together with a stroke colour; otherwise it is 0, so an unpainted
    // outline adds no width.
    item.StrokeWeight = art->strokeWeight;
  } else {
    item.StrokeColor = none;
    item.StrokeWeight = 0;
  }
  item.StrokeTint = -1;
  item.strokePercent = 100;
  item.GapColor = none;
  item.GapTint = -1;
  item.gapPercent = 100;
  item.StrokeType = kVKSolidStrokeType;
  if (!item.attributes) {
    VKBinaryDict *made = nullptr;
    VKPrepareAttributeDictionary(&made);
    item.attributes = VKRef<VKBinaryDict>::adopt(made);
  }
  // Comes last so that the attributes are written from the finished record.
  VKWritePageItemAttributes(&item);
  return frame;
}

// Returns 1 once the picture has been rewritten. Each 0 comes before the first change, so an image
// without a match keeps its PDF placement untouched. The object must already be converted, since
// its frame and picture are what is changed.
int32_t VKPDFMatchPieceInfoImage(VKPDFContext *context, VKPDFPageObject *object) {
  if (context == nullptr || object == nullptr) return 0;
  if (context->producerCode != kVKPDFApplicationIllustrator) return 0;
  const VKData *list = context->pieceInformation.placedList.get();
  if (list == nullptr || list->count() == 0 || object->image == nullptr ||
      object->modelObject == nullptr)
    return 0;
  auto *frame = static_cast<VKPageItem *>(object->modelObject);
  VKPageItemRec &item = frame->record;
  if (!item.graphicContent || (item.itemFlags & kVKPageItemVisible) == 0) return 0;
  VKPicBoxRec &picture = item.graphicContent->record;
  if ((picture.flags & kVKPicBoxVisible) == 0) return 0;
  VKPDFXObject &image = *object->image;

  const VKAIPlacedRec *found = matchingEntry(list, item.pageNumber, image.imageNumber, *object);
  if (found == nullptr) return 0;
  // A copy, because sizes and resolutions are filled in below and the list must stay as it is for
  // the next image.
  VKAIPlacedRec entry = *found;

  // One of the two flags is enough to make the image a link with its full path. Without them it is
  // embedded, and the path serves only to name it.
  if ((entry.placeFlags & (kVKAIPlacedDocumentFile | kVKAIPlacedIncluded)) != 0) {
    image.flags |= kVKPDFXObjectLinked;
    VKUniStrCopy(&image.linkedFile.path, &entry.path);
  } else {
    if (VKUniStrLength(&entry.path) > 0) {
      // VKUniStrFileName shortens its argument in place, so the entry's path is copied first.
      VKUniStr1024 name = entry.path;
      VKUniStrFileName(&name, false);
      VKPDFXObjectSetImageName(context, &image, &name);
      picture.Name = VKRef<VKString>::adopt(new VKString(&name));
    }
    picture.flags |= kPictureEmbedded;
    image.outputType = static_cast<int32_t>(VKFileTypeCode("RAST"));
  }

  picture.flags &= ~kPictureFromPDF;
  picture.flags |= kPicturePrivateData;
  if ((picture.flags & kPictureEmbedded) == 0) {
    // The resolution must be worked out before the pixel width is replaced. An image 600 wide with
    // an entry width of 300 gives 600 / 300 * 72 = 144; after the replacement the ratio would be 1
    // and the result 72. A resolution already given is kept, and a width of 0 is never divided by.
    if (entry.resolutionX == 0 && entry.pixelWidth != 0)
      entry.resolutionX = static_cast<double>(image.width) / entry.pixelWidth * kPointsPerInch;
    entry.pixelWidth = image.width;
    // The same order holds for the height, which is handled apart so that the two resolutions may
    // differ.
    if (entry.resolutionY == 0 && entry.pixelHeight != 0)
      entry.resolutionY = static_cast<double>(image.height) / entry.pixelHeight * kPointsPerInch;
    entry.pixelHeight = image.height;
    picture.horizontalScale = entry.scaleX;
    picture.verticalScale = entry.scaleY;
    picture.rotation = entry.rotation;
    picture.skew = entry.skew;
    picture.horizontalOffset = entry.offsetX;
    picture.verticalOffset = entry.offsetY;
    picture.contentBounds = entry.contentRect;
    // Needs the scales, angles and offsets copied just above, as the matrix is built from them.
    placePicture(context, picture, item, object->placement);
  }

  // The Illustrator reader's placed record carries no flag or trailing text
  // of its own (what it keeps of a placed file is its path, matrix, sizes,
  // resolution and colour mode), so the image information gets neither.
  VKImageInfo &info = picture.imageInfo;
  info.flags |= kImageInfoFromIllustrator;
  // Sizes are taken in pairs: if one is 0 both old values stay, so width and height never come
  // from different sources. The resolutions below follow the same rule.
  if (entry.pixelWidth != 0 && entry.pixelHeight != 0) {
    info.pixelWidth = entry.pixelWidth;
    info.pixelHeight = entry.pixelHeight;
  }
  if (entry.resolutionX != 0 && entry.resolutionY != 0) {
    info.horizontalResolution = entry.resolutionX;
    info.verticalResolution = entry.resolutionY;
  }
  // A 0 means that the entry says nothing here, and what the image conversion found remains.
  if (entry.colorMode != 0) info.colorMode = entry.colorMode;
  if (entry.bitsPerComponent != 0) info.bitsPerChannel = entry.bitsPerComponent;
  return 1;
}
