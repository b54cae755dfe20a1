// Graphic frames for drawn page objects and the gradient swatches of
// gradient fills.

#include <cmath>
#include <cstdio>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKAttributeConversion.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFConverterColors.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/decorations/VKPDFDropShadow.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace vkReader {

namespace {

// Turns a page object of a PDF into a rectangular frame on the current spread, and its shading
// into a gradient swatch of the document. createFrameForObject works in a fixed order: record
// defaults, identity, geometry, paint, drop shadow, then the attribute dictionary.
// addGradientSwatch sits between geometry and paint, because it reads the frame's box and replaces
// the colour ids that the paint step copies. Results also flow back into the object, such as its
// layer id, model object and swatch ids. The swatch list, the gradient counter and the attribute
// table persist between calls, which lets later objects reuse earlier results.
constexpr int32_t kFrameContentKind = kVKPageItemFrame;
constexpr double kDefaultMiterLimit = 4;

constexpr int32_t kDashRecordExtra = 3;

// Values of a swatch's Type. findEqualGradient compares them, so a linear and a radial gradient
// with identical stops remain two swatches.
constexpr int32_t kSwatchLinear = 1;
constexpr int32_t kSwatchRadial = 2;

// The gradient bit matters to later lookups: findEqualGradient passes over records that lack it.
constexpr uint32_t kGradientSwatchFlags = kVKColorRecordGradient | (1u << 15) |
                                          kVKColorRecordColorEditable |
                                          kVKColorRecordColorRemovable | kVKColorRecordVisible;
// The bits a tint swatch inherits from its base colour. Others, such as the gradient bit, are
// masked out in tintSwatchFor.
constexpr uint32_t kBaseColorFlags =
    kVKColorRecordColorEditable | kVKColorRecordColorRemovable | kVKColorRecordVisible;

// A range test, so it depends on the radial kinds being numbered without a gap from kFourPointKind
// to kOutsideKind. Every other kind counts as linear.
bool isRadial(int32_t kind) { return kind >= kFourPointKind && kind <= kOutsideKind; }
int32_t swatchTypeOf(int32_t kind) { return isRadial(kind) ? kSwatchRadial : kSwatchLinear; }

// "Opacity" when not 100 and "BlendMode" when not normal, under one
// transparency setting.
void setTransparency(VKBinaryDict *attributes, int32_t opacityId, int32_t blendModeId,
                     double opacity, int32_t blendMode) {
  // Opacity is in percent here, so callers multiply the alpha by 100 first. A default value leaves
  // the attribute absent rather than writing it: alpha 0.5 stores 50, alpha 1 stores nothing.
  if (opacity != 100)
    VKPDFSetNumberAttribute(attributes, opacityId, kVKAttributeTypeDouble, opacity);
  if (blendMode != 0)
    VKPDFSetNumberAttribute(attributes, blendModeId, kVKAttributeTypeInt32, blendMode);
}

// Finds the spread layer with the object's layer id and falls back to the first layer. Returns
// null when the spread has no layers, and the caller then makes no frame.
VKSpreadLayer *spreadLayerFor(VKSpread *spread, VKPDFPageObject *object) {
  VKArray *layers = spread->record.itemLayers.get();
  if (layers == nullptr || layers->count() == 0) return nullptr;
  for (int64_t index = 0; index < layers->count(); ++index) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(index));
    if (layer != nullptr && layer->record.layerID == object->layerId) return layer;
  }
  // The fallback writes the layer's id back into the object, because createFrameForObject copies
  // object->layerId into the frame. Without this the frame would name a layer other than the one
  // that holds it.
  auto *first = static_cast<VKSpreadLayer *>(layers->objectAtIndex(0));
  if (first != nullptr) object->layerId = first->record.layerID;
  return first;
}

// The first item of the spread's page layer, or null when that layer is absent or empty.
VKPageItem *firstPageOf(VKSpread *spread) {
  VKSpreadLayer *pages = spread->record.pageLayer.get();
  if (pages == nullptr || !pages->record.items || pages->record.items->count() == 0) return nullptr;
  return static_cast<VKPageItem *>(pages->record.items->objectAtIndex(0));
}

// Dash lengths are multiples of the stroke weight, so StrokeWeight has to be final before this
// runs. With weight 2 the factors 1, 2, 6, 2 become the lengths 2, 4, 12, 4. Solid and dotted
// strokes get no dash record, and an unknown style leaves the record as it was.
void setStrokeStyle(VKPageItemRec &item, int32_t style) {
  const double weight = item.StrokeWeight;
  auto dashes = [&](std::initializer_list<double> factors) {
    auto *pattern = new VKDashes();
    pattern->record.count = static_cast<int32_t>(factors.size());
    pattern->record.lengths = VKRef<VKData>::adopt(
        new VKData(sizeof(double), 0, static_cast<int64_t>(factors.size()), 64, true));
    for (double factor : factors) {
      auto *length = static_cast<double *>(pattern->record.lengths->appendElements(1, true));
      if (length != nullptr) *length = factor * weight;
    }
    pattern->record.extra = kDashRecordExtra;
    item.dashes = VKRef<VKDashes>::adopt(pattern);
  };
  switch (style) {
    case kVKPDFLineSolid:
      item.StrokeType = kVKSolidStrokeType;
      break;
    case kVKPDFLineDashed:
      item.StrokeType = kStrokeCannedDashed3x2;
      dashes({3, 2});
      break;
    case kVKPDFLineLongDashed:
      item.StrokeType = kStrokeDashed;
      dashes({3, 1});
      break;
    case kVKPDFLineIrregularDash:
      item.StrokeType = kStrokeDashed;
      dashes({1, 2, 6, 2});
      break;
    case kVKPDFLineDotted:
      item.StrokeType = kStrokeCannedDotted;
      break;
    default:
      break;
  }
}

// "Gradient 01", "Gradient 12", "Gradient 123" in the interface language.
VKString *gradientName(int32_t number) {
  char word[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedGradient, word);
  // The 16 extra bytes cover the space, up to 11 characters of a 32-bit number and the terminator,
  // so a word that fills its own buffer is still not cut off.
  char name[kVKCStringBufferSize + 16];
  snprintf(name, sizeof name, "%s %02d", word, number);
  return new VKString(name);
}

// The angle of the gradient record: turned half round when exactly one
// direction mark is set, then brought into -180 ... 180.
double gradientAngle(const VKPDFPaint &paint) {
  double angle = paint.blendAngle;
  const bool flipH = (paint.flags & kVKPDFPaintCTMFlipH) != 0;
  const bool flipV = (paint.flags & kVKPDFPaintCTMFlipV) != 0;
  // Two marks cancel each other, so the half turn applies to one mark alone. Angle 200 with one
  // mark gives 20; -200 gives -380, which the next line brings to -20.
  if (flipH != flipV) {
    angle -= 180;
    if (angle < -360) angle += 360;
  }
  // A single correction each way is enough for angles from -360 to 360: 190 becomes -170. Both
  // -180 and 180 are left as they are.
  if (angle > 180) angle -= 360;
  if (angle < -180) angle += 360;
  return angle;
}

// Places the gradient on the frame from PathBoundingBox, which must already hold spread
// coordinates. Radial kinds start at the centre, reach half the width and drop the angle.
void setGradientGeometry(VKPageItemRec &item, int32_t kind, double angle) {
  const VKRect &box = item.PathBoundingBox;
  VKPageItemGradientRec &gradient = item.gradient.get();
  if (isRadial(kind)) {
    gradient.gradientStart[0] = (box.left + box.right) / 2;
    gradient.gradientStart[1] = (box.top + box.bottom) / 2;
    gradient.gradientLength = (box.right - box.left) / 2;
    gradient.gradientAngle = 0;
  } else if (angle != 0) {
    // For a slanted line the start is the middle of the left edge of the rotated bounds, turned
    // about that rectangle's centre, and the length is the rectangle's width. The frame's own
    // width would not match the extent along the turned direction.
    VKRect turned;
    VKRotatedRectBounds(&box, &turned, angle);
    VKPoint start{turned.left, (turned.top + turned.bottom) / 2};
    VKRotatePointAboutRectCenter(&turned, &start, angle, 0);
    gradient.gradientStart[0] = start.x;
    gradient.gradientStart[1] = start.y;
    gradient.gradientLength = turned.right - turned.left;
    gradient.gradientAngle = angle;
  } else {
    // Without an angle the line starts at the bottom left corner and runs the full width. A box
    // from 100 to 300 gives start 100 and length 200.
    gradient.gradientStart[0] = box.left;
    gradient.gradientStart[1] = box.bottom;
    gradient.gradientLength = box.right - box.left;
    gradient.gradientAngle = 0;
  }
}

// Compares stops in order and exactly, without a tolerance. The colour ids are those after tint
// swatches were substituted, so a different tint shows up as a different id. Both arrays must be
// non-null; a pair with a null entry is skipped.
bool sameStops(const VKArray *a, const VKArray *b) {
  if (a->count() != b->count()) return false;
  for (int64_t index = 0; index < a->count(); ++index) {
    auto *first = static_cast<VKGradientStop *>(a->objectAtIndex(index));
    auto *second = static_cast<VKGradientStop *>(b->objectAtIndex(index));
    if (first == nullptr || second == nullptr) continue;
    const VKGradientStopRec &x = first->record;
    const VKGradientStopRec &y = second->record;
    if (x.colorID != y.colorID || x.Location != y.Location || x.Midpoint != y.Midpoint ||
        x.opacity != y.opacity)
      return false;
  }
  return true;
}

// A new swatch (reference count 1) with a fresh id and the values every
// swatch this reader makes has.
VKColorData *newReaderSwatch(VKDocumentDataRec *document) {
  // The caller owns the single reference and has to release it, whether the swatch goes into the
  // document's list or is dropped as a duplicate.
  auto *swatch = new VKColorData();
  VKColorDataRec &record = swatch->record;
  record.colorID = VKNextObjectID(document);
  record.auxID = -1;
  record.Model = kVKReaderSwatchModel;
  record.Space = kVKReaderSwatchSpace;
  record.SwatchCreatorID = kVKReaderSwatchCreatorID;
  record.AlternateSpace = kVKReaderSwatchAlternateSpace;
  record.colorValueCount = 0;
  record.alpha = 100;
  record.auxID2 = -1;
  return swatch;
}

// The tint swatch of the base colour at tint t (percent): the first swatch
// based on it decides; a new one is made when its tint differs or there is
// none.
int32_t tintSwatchFor(VKDocumentDataRec *document, int32_t base, double tint) {
  // The list is used without a null check, so the caller must have created it; addGradientStops
  // does so before its loop.
  VKBinaryDict *swatches = document->swatches;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    auto *swatch = static_cast<VKColorData *>(swatches->objectAtIndex(index));
    if (swatch == nullptr || swatch->record.baseColorID != base) continue;
    if (swatch->record.tint == tint) return swatch->record.colorID;
    break;
  }
  VKColorData *made = newReaderSwatch(document);
  VKColorDataRec &record = made->record;
  record.baseColorID = base;
  if (VKColorData *baseColor = VKFindColorByID(document, base))
    record.flags |= baseColor->record.flags & kBaseColorFlags;
  record.tint = tint;
  // Called once the base id and the tint are in the record, since the record and the document are
  // all it is given to work from.
  VKSetupTintColor(document, &record);
  // The record lies inside the swatch, so the id is copied out before the local reference is
  // released.
  const int32_t id = record.colorID;
  swatches->setObjectForKey(made, id, kVKValueTypeObject, 0);
  made->release();
  return id;
}

}  // namespace

// Makes the frame, adds it to its layer and returns a borrowed pointer: the layer's item array
// owns it. Null comes back, with no frame made, when there is no object, document, current spread
// or usable layer. With withAttributes false the record is complete but the attribute dictionary
// is not written here.
VKPageItem *VKPDFDocument::createFrameForObject(VKPDFPageObject *object, bool withAttributes) {
  if (object == nullptr || dataRec == nullptr || dataRec->currentSpread == nullptr) return nullptr;
  auto *spread = static_cast<VKSpread *>(dataRec->currentSpread);
  // Layer id 0 means none was assigned. The active layer's id is then looked up on this spread,
  // and spreadLayerFor may still replace it.
  if (object->layerId == 0) object->layerId = dataRec->ActiveLayer;
  VKSpreadLayer *layer = spreadLayerFor(spread, object);
  if (layer == nullptr) return nullptr;
  if (!layer->record.items) layer->record.items = VKRef<VKArray>::adopt(new VKArray());

  auto *frame = new VKPageItem(dataRec);
  // The array keeps the frame alive after the local reference is released, so the pointer stays
  // usable for the rest of the method and in object->modelObject.
  layer->record.items->addObject(frame);
  frame->release();
  object->modelObject = frame;
  VKPageItemRec &item = frame->record;
  // Has to precede the assignments below, which set only some of the fields and rely on the rest
  // being initialised.
  VKInitPageItemRecord(dataRec, &item);
  const VKPDFReconstructionState &state = *context_.reconstruction;

  // Identity.
  item.Self = VKNextObjectID(dataRec);
  item.parentSpread = spread;
  item.parentList = layer;
  item.spreadID = spread->record.Self;
  item.spreadLayerID = layer->record.ownID;
  item.ItemLayer = object->layerId;
  // Id 0 stands for no OCR layer, and the content state may be absent. The comparison uses the
  // layer id as corrected by spreadLayerFor.
  const int32_t ocrLayer = context_.content != nullptr ? context_.content->ocrLayerId : 0;
  if (ocrLayer != 0 && object->layerId == ocrLayer) item.itemFlags |= kVKPageItemOnOCRLayer;
  // Page and number come from the spread's first page. A spread without pages still gets a number,
  // taken from the context's current page.
  if (VKPageItem *page = firstPageOf(spread)) {
    item.page = page;
    item.indexInSpread = page->record.indexInSpread;
    item.pageNumber = page->record.pageNumber;
  } else {
    item.pageNumber = context_.currentPageNumber;
  }
  item.classCode = kVKPageItemClassFrame;
  item.itemKind = kFrameContentKind;
  item.shapeCode = kVKPageItemShapeRectangle;
  item.ContentType = object->image != nullptr ? 1 : 0;

  // Geometry, in spread coordinates.
  VKRect bounds = object->bounds;
  // Moves page coordinates into spread coordinates. With a vertical offset of -400 a top edge at
  // 100 becomes -300. Both boxes get the moved rectangle, and the gradient geometry is later
  // measured from the second.
  VKRectOffset(&bounds, state.horizontalOffset, state.verticalOffset);
  item.geometricBounds = bounds;
  item.PathBoundingBox = bounds;
  const VKPDFImagePlacement &placement = object->placement;
  if (placement.rotation != 0 || placement.skew != 0) {
    VKMakeTransform(&item.PathBoundingBox, &item.ItemTransform, placement.rotation, placement.skew,
                    1, 1, (object->objectFlags & kVKPDFObjectFlagEvenOddFill) != 0,
                    (object->objectFlags & kVKPDFObjectFlagEvenOddStroke) != 0);
    if (placement.skew != 0) {
      // A slant keeps the frame's centre where it is: the upright frame
      // slanted about its centre covers what the image covers on the page.
      VKMatrix &m = item.ItemTransform;
      // Chooses the translation that maps the centre onto itself. With a = 1, b = 0, c = 0.5, d =
      // 1 and centre (150, -200), the matrix alone gives (50, -200), so tx is 100 and ty is 0.
      // These are plain assignments, so the shift by the page's left edge has to be added
      // afterwards.
      const double cx = (bounds.left + bounds.right) / 2;
      const double cy = (bounds.top + bounds.bottom) / 2;
      m.tx = cx - (m.a * cx + m.c * cy);
      m.ty = cy - (m.b * cx + m.d * cy);
    }
  }
  // The geometry counts from the page's left edge; the item's transform
  // moves it to where the spread puts that edge. No page object carries a
  // horizontal shift of its own (nothing the interpreter emits has one), so
  // the page's edge is the whole of the move.
  item.ItemTransform.tx += VKPDFPageLeftEdge(&context_, item);
  // Records the top left corners of the trim and crop boxes as the page gives them, without the
  // spread offset applied to the bounds. With no current page the points keep their initial
  // values.
  if (context_.currentPage != nullptr) {
    const VKRect &trim = context_.currentPage->boxes[kVKPDFTrimBox];
    const VKRect &crop = context_.currentPage->boxes[kVKPDFCropBox];
    item.points[0] = VKPoint{trim.left, trim.top};
    item.points[1] = VKPoint{crop.left, crop.top};
  }

  // Paint.
  item.FillTint = item.fillPercent = item.StrokeTint = item.strokePercent = 100;
  item.GapTint = item.gapPercent = 100;
  // Must come after the box is final, because the gradient is laid out from it, and before the
  // paint is read, because it replaces the object's colour ids with the gradient swatch's id.
  addGradientSwatch(frame, object);
  const VKPDFPaint &paint = object->paint;
  const int32_t none = dataRec->noneSwatchID;
  if ((paint.flags & kVKPDFPaintFill) != 0) {
    item.FillColor = paint.fillColorSecondId;
    // The paint holds fractions and the item holds percentages: a tint of 0.5 becomes 50.
    item.FillTint = paint.fillTint * 100;
    item.fillPercent = paint.fillAlpha * 100;
    if ((paint.flags & kVKPDFPaintFillOverprint) != 0) item.itemFlags |= kVKPageItemOverprintFill;
  } else {
    item.itemFlags |= kVKPageItemNoFill;
  }
  // Colour id 0 and a missing fill both end up as the none swatch, so later code can test for no
  // fill by comparing with that one id.
  if (item.FillColor == 0 || (item.itemFlags & kVKPageItemNoFill) != 0) item.FillColor = none;
  if ((paint.flags & kVKPDFPaintStroke) != 0) {
    item.StrokeWeight = object->lineWidth;
    item.StrokeColor = paint.strokeColorSecondId;
    item.StrokeTint = paint.strokeTint * 100;
    item.strokePercent = paint.strokeAlpha * 100;
    if ((paint.flags & kVKPDFPaintStrokeOverprint) != 0)
      item.itemFlags |= kVKPageItemOverprintStroke;
    // Cap and join are two-bit fields packed into the object flags, hence the mask of 3.
    item.EndCap = static_cast<int32_t>((object->objectFlags >> kVKPDFObjectFlagLineCapShift) & 3);
    item.EndJoin = static_cast<int32_t>((object->objectFlags >> kVKPDFObjectFlagLineJoinShift) & 3);
    frame->setStrokeMiterLimit(object->miterLimit > 0 ? object->miterLimit : kDefaultMiterLimit);
  }
  // Applies to an unstroked item whose weight is 0 and equally to a stroke of width 0: colour and
  // gap become the none swatch, with tint -1 in place of a percentage.
  if (item.StrokeWeight == 0) {
    item.StrokeColor = none;
    item.StrokeTint = -1;
    item.GapColor = none;
    item.GapTint = -1;
  }
  setStrokeStyle(item, object->lineStyle);

  VKPDFMakeDropShadow(&context_, frame, object);
  if (!withAttributes) return frame;

  // Frames painted alike take the dictionary made for the first of them:
  // the inputs hold all it is written from, transparency included.
  VKPageItemAttributeTable &table = context_.reconstruction->pageItemAttributes;
  VKPageItemAttributeInputs inputs;
  // Every value that shapes the dictionary has to be among the inputs, or a frame would receive
  // one written for different paint. The none id is included because the choice of opacity
  // attributes below compares against it. A frame that already has a dictionary is not keyed, as
  // the inputs do not describe its contents. If an input cannot be added, the dictionary is
  // written out in full.
  const bool keyed = !item.attributes && VKAddPageItemAttributeInputs(item, &inputs) &&
                     inputs.addReal(item.fillPercent) && inputs.addReal(item.strokePercent) &&
                     inputs.add(static_cast<uint32_t>(object->blendMode)) &&
                     inputs.add(static_cast<uint32_t>(none));
  if (keyed) {
    // A hit skips the writing altogether. The dictionary then belongs to several frames, so
    // changing it in place for one of them changes the others too.
    if (VKBinaryDict *written = table.remembered(inputs)) {
      item.attributes = VKRef<VKBinaryDict>::retain(written);
      return frame;
    }
  }
  if (!item.attributes) {
    VKBinaryDict *made = nullptr;
    VKPrepareAttributeDictionary(&made);
    item.attributes = VKRef<VKBinaryDict>::adopt(made);
  }
  VKWritePageItemAttributes(&item);
  VKBinaryDict *attributes = item.attributes.get();
  const bool fillNone = item.FillColor == none;
  const bool strokeNone = item.StrokeColor == none;
  // When fill and stroke use the same swatch, one setting on the object covers both. Otherwise
  // each painted part gets its own, and a part with the none swatch gets nothing. At 50 percent,
  // red on red writes one object opacity, while red with blue writes a fill and a stroke opacity.
  if (!fillNone && !strokeNone && item.FillColor == item.StrokeColor) {
    setTransparency(attributes, kObjectOpacity, kObjectBlendMode, item.fillPercent,
                    object->blendMode);
  } else {
    if (!fillNone)
      setTransparency(attributes, kFillOpacity, kFillBlendMode, item.fillPercent,
                      object->blendMode);
    if (!strokeNone)
      setTransparency(attributes, kStrokeOpacity, kStrokeBlendMode, item.strokePercent,
                      object->blendMode);
  }
  // The dictionary is complete: frames with equal attributes share one.
  if (table.share(&item.attributes) && keyed) table.remember(inputs, item.attributes);
  return frame;
}

// Does nothing unless the paint is marked as shading and has a gradient. Otherwise it leaves the
// swatch id in the paint and in the gradient, for a new swatch and a reused one alike.
void VKPDFDocument::addGradientSwatch(VKPageItem *frame, VKPDFPageObject *object) {
  if (frame == nullptr || object == nullptr || dataRec == nullptr) return;
  VKPDFPaint &paint = object->paint;
  VKPDFGradient *gradient = VKPDFGradientOf(paint.gradientList);
  if ((paint.flags & kVKPDFPaintShading) == 0 || gradient == nullptr) return;
  gradient->angle = gradientAngle(paint);
  // Position, length and angle go on the frame and not into the swatch, so gradients that differ
  // in these alone can share a swatch.
  setGradientGeometry(frame->record, gradient->kind, gradient->angle);

  VKColorData *swatch = newReaderSwatch(dataRec);
  VKColorDataRec &record = swatch->record;
  record.flags |= kGradientSwatchFlags;
  record.tint = 100;
  record.swatchKind = kVKSwatchKindGradient;
  record.Type = swatchTypeOf(gradient->kind);
  // The number is taken before it is known whether the swatch is needed; the duplicate branch
  // gives it back. Three gradients of which the second repeats the first are therefore named 01
  // and 02.
  record.Name = VKRef<VKString>::adopt(gradientName(++context_.reconstruction->gradientCount));
  addGradientStops(&record, gradient);

  const bool filled = (paint.flags & kVKPDFPaintFill) != 0;
  const bool stroked = (paint.flags & kVKPDFPaintStroke) != 0;
  // The search needs finished stops, since it compares their resolved colour ids. The new swatch
  // is not in the list yet, so it cannot match itself.
  const int32_t equal = findEqualGradient(&record);
  if (equal != 0) {
    // The record is part of the swatch and must not be touched after this release; the branch goes
    // on with the id it found.
    swatch->release();
    --context_.reconstruction->gradientCount;
    if (filled) paint.fillColorSecondId = equal;
    if (stroked) paint.strokeColorSecondId = equal;
    gradient->swatchId = equal;
    return;
  }
  if (dataRec->swatches == nullptr) dataRec->swatches = new VKBinaryDict();
  const int32_t id = record.colorID;
  dataRec->swatches->setObjectForKey(swatch, id, kVKValueTypeObject, 0);
  swatch->release();
  if (filled) paint.fillColorSecondId = id;
  if (stroked) paint.strokeColorSecondId = id;
  if (gradient->kind == 0) gradient->kind = kLinearKind;
  int64_t count = 0;
  VKPDFGradientStop *stops = VKPDFGradientStops(gradient, &count);
  for (int64_t index = 0; index < count; ++index) {
    // A stop at the end location updates the last stop and ends the walk.
    const bool atEnd = stops[index].location == 1.0;
    // With stop locations 0, 1, 1 the walk updates stop 0, then at index 1 switches to stop 2 and
    // ends. Stop 1 keeps the colour id that addGradientStops gave it.
    VKPDFGradientStop &stop = stops[atEnd ? count - 1 : index];
    stop.colorId = VKPDFColorIdAt(&context_, stop.colorIndex);
    if (atEnd) break;
  }
  gradient->swatchId = id;
}

// Converts the gradient's stops into swatch stops and stores each resolved colour id back in its
// source stop. It may add tint swatches to the document, even when the gradient itself later turns
// out to be a duplicate.
void VKPDFDocument::addGradientStops(VKColorDataRec *swatch, VKPDFGradient *gradient) {
  if (swatch == nullptr || gradient == nullptr || dataRec == nullptr) return;
  int64_t count = 0;
  VKPDFGradientStop *stops = VKPDFGradientStops(gradient, &count);
  swatch->flags |= kVKColorRecordGradient | (1u << 15);
  swatch->swatchKind = kVKSwatchKindGradient;
  swatch->Type = swatchTypeOf(gradient->kind);
  // The array is created even for a gradient without stops, because findEqualGradient treats a
  // missing one as nothing to compare.
  swatch->gradientStops = VKRef<VKArray>::adopt(new VKArray(count > 0 ? count : 1, 2));
  if (dataRec->swatches == nullptr) dataRec->swatches = new VKBinaryDict();
  for (int64_t index = 0; index < count; ++index) {
    VKPDFGradientStop &stop = stops[index];
    int32_t color = stop.colorId;
    // An id of 0 or less is unresolved. A negative colour index then means black, and any other
    // index is looked up in the context.
    if (color <= 0) {
      color = stop.colorIndex < 0 ? context_.reconstruction->blackSwatchId
                                  : VKPDFColorIdAt(&context_, stop.colorIndex);
    }
    stop.colorId = color;
    // Registration is replaced by black in the swatch, while the source stop keeps the
    // registration id. The test for 0 stops an unresolved colour from matching a document whose
    // registration id is unset.
    if (color == dataRec->registrationSwatchID && color != 0)
      color = context_.reconstruction->blackSwatchId;
    if (VKColorData *base = VKFindColorByID(dataRec, color)) {
      // Tint and opacity are fractions, the swatch's values percentages. Over a base of tint 100
      // and alpha 100, a stop of tint 1 and opacity 0.5 gets a 50 percent tint swatch, and tint
      // 0.5 with opacity 0.5 gets 25. A colour id that is not found in the document is used
      // unchanged.
      if (base->record.tint != stop.tint * 100 || base->record.alpha != stop.opacity * 100)
        color = tintSwatchFor(dataRec, color, stop.tint * stop.opacity * 100);
    }
    auto *entry = new VKGradientStop();
    entry->record.colorID = color;
    entry->record.Location = stop.location;
    entry->record.Midpoint = stop.midpoint;
    entry->record.opacity = stop.opacity;
    swatch->gradientStops->addObject(entry);
    entry->release();
  }
}

// Returns the id of the first gradient swatch in list order with the same type and stops, or 0 for
// none. Names and flags other than the gradient bit play no part.
int32_t VKPDFDocument::findEqualGradient(const VKColorDataRec *swatch) {
  if (swatch == nullptr || !swatch->gradientStops || dataRec == nullptr ||
      dataRec->swatches == nullptr)
    return 0;
  VKBinaryDict *swatches = dataRec->swatches;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    auto *candidate = static_cast<VKColorData *>(swatches->objectAtIndex(index));
    if (candidate == nullptr) continue;
    const VKColorDataRec &record = candidate->record;
    if ((record.flags & kVKColorRecordGradient) == 0 || !record.gradientStops ||
        record.Type != swatch->Type)
      continue;
    if (sameStops(record.gradientStops.get(), swatch->gradientStops.get())) return record.colorID;
  }
  return 0;
}

}  // namespace vkReader
