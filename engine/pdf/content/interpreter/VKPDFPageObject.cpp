#include "engine/pdf/content/interpreter/VKPDFPageObject.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/interpreter/VKPDFImageXObject.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"
#include "engine/pdf/content/interpreter/VKPDFXObjectOperators.h"
#include "engine/pdf/file/document/VKPDFContext.h"

static_assert(std::is_trivially_copyable_v<VKPDFPageObject>,
              "page-object records live in a VKData");

namespace {

// A record is a few kilobytes, so a page's list starts small (most pages hold
// a handful of objects) and grows in steps of a few hundred, then by half its
// size at a time (a page of tens of thousands of objects would otherwise be
// moved hundreds of times); new records are zero-filled as they are appended.
constexpr int64_t kListCapacity = 8;
constexpr int64_t kListGrowth = 256;
constexpr double kAnnotationLineWidth = 1.667;
// The scan flag of the reading options: the document may hold only scans.
constexpr uint32_t kScanFlag = 1u << 15;

bool isSet(double value) { return value != kVKPDFUnsetReal; }
bool isSet(int32_t value) { return value != kVKPDFUnsetInteger; }
double orOne(double value) { return isSet(value) ? value : 1.0; }
bool isOn(int32_t value) { return isSet(value) && value != 0; }

bool isMarkerKind(int32_t kind) { return kind >= kVKPDFObjectPageEnd; }

// The last record, or null.
VKPDFPageObject *lastRecord(VKPDFPage *page) {
  const int64_t count = VKPDFPageObjectCount(page->objects);
  return count > 0 ? &VKPDFPageObjects(page->objects)[count - 1] : nullptr;
}

void dropCurrentObject(VKPDFPage *page) {
  VKReleaseAndNull(&page->reading->paths);
  VKPDFClearCurrentObject(&page->reading->currentObject);
}

thread_local VKPDFSpareList spareList(sizeof(VKPDFPageObject), kListGrowth);

VKPDFPageObject *appendRecord(VKPDFPage *page) {
  if (page->objects == nullptr) page->objects = spareList.take();
  if (page->objects == nullptr) {
    page->objects = new VKData(sizeof(VKPDFPageObject), 0, kListCapacity, kListGrowth, false);
    if (page->objects->bytes() == nullptr) {
      VKReleaseAndNull(&page->objects);
      return nullptr;
    }
  }
  VKData *list = page->objects;
  const int64_t count = list->count();
  // A list that cannot grow so far still grows by its step below.
  if (count == list->capacity() && count > 2 * kListGrowth) list->reserveToAppend(1);
  return static_cast<VKPDFPageObject *>(list->appendElements(1, true));
}

void releaseRecord(VKPDFPageObject *record) {
  for (VKObject *&payload : record->payload) VKReleaseAndNull(&payload);
  VKReleaseAndNull(&record->text.glyphs);
  VKReleaseAndNull(&record->text.characters);
  if (record->imageHolder != nullptr) VKPDFReleaseImageCopy(record->image);
  record->image = nullptr;
  VKReleaseAndNull(&record->imageHolder);
  VKReleaseAndNull(&record->paths);
  VKReleaseAndNull(&record->clipPaths);
  VKReleaseAndNull(&record->dashPattern);
  VKPDFReleaseGradientList(&record->paint.gradientList);
}

void setPaint(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record) {
  VKPDFGraphicsState &state = page->reading->graphicsState;
  const VKPDFExtGState &parameters = state.parameters;
  const VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFPaint &paint = record->paint;
  if ((state.paintFlags & kVKPDFStateFillSet) != 0) paint.flags |= kVKPDFPaintFillSet;
  if ((state.paintFlags & kVKPDFStateFill) != 0) paint.flags |= kVKPDFPaintFill;
  state.paintFlags &= static_cast<uint16_t>(~(kVKPDFStateFillSet | kVKPDFStateFill));
  paint.fillColorId = state.colour.fillColor.listIndex;
  paint.fillColorSecondId = state.colour.fillColor.swatchId;
  paint.fillTint = state.colour.fillColor.tint;
  if (isOn(parameters.fillOverprint)) paint.flags |= kVKPDFPaintFillOverprint;
  if ((object.flags & kVKPDFCurrentEvenOddFill) != 0) paint.flags |= kVKPDFPaintEvenOdd;
  if ((object.flags & kVKPDFCurrentEvenOddStroke) != 0) paint.flags |= kVKPDFPaintObjectFlag2;
  if (record->kind == kVKPDFObjectAnnotationFrame) {
    paint.flags |= kVKPDFPaintStroke;
    paint.strokeColorSecondId = 1;
    paint.strokeTint = 1.0;
    record->lineWidth = kAnnotationLineWidth;
    paint.strokeAlpha = 1.0;
    paint.fillAlpha = 1.0;
  } else {
    if ((state.paintFlags & kVKPDFStateStroke) != 0) paint.flags |= kVKPDFPaintStroke;
    paint.strokeColorSecondId = state.colour.strokeColor.swatchId;
    paint.strokeTint = state.colour.strokeColor.tint;
    // A state that never set /LW strokes at PDF's default width of 1, not at
    // the unset mark (which the cap below would make 800 units wide).
    record->lineWidth = isSet(parameters.lineWidth) ? parameters.lineWidth : 1.0;
    paint.fillAlpha = orOne(parameters.fillOpacity);
    paint.strokeAlpha = orOne(parameters.strokeOpacity);
  }
  if (record->kind != kVKPDFObjectImage && parameters.ctmScale != 0 && isSet(parameters.ctmScale)) {
    record->lineWidth *= parameters.ctmScale;
  }
  if (record->lineWidth > kVKPDFMaxLineWidth) record->lineWidth = kVKPDFMaxLineWidth;
  record->lineStyle = kVKPDFLineSolid;
  state.paintFlags &= static_cast<uint16_t>(~kVKPDFStateStroke);
  paint.strokeColorId = state.colour.strokeColor.listIndex;
  if (isOn(parameters.strokeOverprint)) paint.flags |= kVKPDFPaintStrokeOverprint;
  if (isSet(parameters.overprintMode) && (parameters.overprintMode & 1) != 0)
    paint.flags |= kVKPDFPaintOverprintMode;
  (void)context;
}

void setLineAndTransparency(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record) {
  VKPDFGraphicsState &state = page->reading->graphicsState;
  const VKPDFExtGState &parameters = state.parameters;
  const int32_t cap = isSet(parameters.lineCap) ? parameters.lineCap : 0;
  const int32_t join = isSet(parameters.lineJoin) ? parameters.lineJoin : 0;
  record->objectFlags |= static_cast<uint32_t>(cap & 3) << kVKPDFObjectFlagLineCapShift;
  record->objectFlags |= static_cast<uint32_t>(join & 3) << kVKPDFObjectFlagLineJoinShift;
  // PDF's default miter limit where the state never set one.
  record->miterLimit = isSet(parameters.miterLimit) ? parameters.miterLimit : 4.0;
  if ((state.paintFlags & kVKPDFStatePatternFillCell) != 0)
    record->objectFlags |= kVKPDFObjectFlagPatternFill;
  if ((state.paintFlags & kVKPDFStatePatternStrokeCell) != 0)
    record->objectFlags |= kVKPDFObjectFlagPatternStroke;
  const VKPDFInterpreterState &interpreter = context->content->interpreter;
  const bool placed = (page->loopFlags & (kVKPDFMarkPlacedGraphic | kVKPDFMarkPlacedPDF)) != 0;
  if (placed) {
    record->placedItemNumber = interpreter.placedGraphicCounter;
  } else if (interpreter.annotationId != 0) {
    record->placedItemNumber = interpreter.placedItemCounter;
  }
  record->annotationId = interpreter.annotationId;
  record->annotationAppearanceNumber = interpreter.annotationAppearanceCounter;
  if (interpreter.annotationId != 0) record->objectFlags |= kVKPDFObjectFlagAnnotation;
  const VKPDFDashPattern &dash = parameters.dash;
  if (dash.count != 0 && isSet(dash.count)) {
    auto *holder = new VKData(sizeof(VKPDFDashPattern), 1, 0, 1, true);
    auto *pattern = reinterpret_cast<VKPDFDashPattern *>(holder->bytes());
    if (pattern != nullptr) {
      pattern->count = dash.count > kVKPDFMaxDashEntries ? kVKPDFMaxDashEntries : dash.count;
      memcpy(pattern->lengths, dash.lengths, sizeof(pattern->lengths));
      pattern->phase = dash.phase;
      record->dashPattern = holder;
      VKPDFClassifyDashPattern(context, record);
    } else {
      holder->release();
    }
  }
  record->renderingIntent = isSet(parameters.renderingIntent) ? parameters.renderingIntent : 0;
  if (isOn(parameters.alphaIsShape)) record->objectFlags |= kVKPDFObjectFlagAlphaIsShape;
  if (isSet(parameters.blendMode)) record->blendMode = parameters.blendMode;
  if (isOn(parameters.softMask)) record->objectFlags |= kVKPDFObjectFlagSoftMask;
  if (isOn(parameters.softMaskGroup)) {
    record->objectFlags |= kVKPDFObjectFlagSoftMaskGroup;
    record->softMaskGroupRef = parameters.softMaskGroupRef;
    record->softMaskGroupRef.stream = nullptr;
  }
  if ((state.paintFlags & kVKPDFStateShading) != 0) VKPDFAttachShading(context, page, record);
}

void takePaths(VKPDFPage *page, VKPDFPageObject *record) {
  const int32_t kind = record->kind;
  if (kind == kVKPDFObjectText) return;
  const bool drawing = kind == kVKPDFObjectPath || kind == kVKPDFObjectRectangle ||
                       kind == kVKPDFObjectImage || kind == kVKPDFObjectMerged;
  if (page->reading->paths != nullptr) {
    record->paths = page->reading->paths;
    page->reading->paths = nullptr;
    VKRect clip;
    if ((kind == kVKPDFObjectPath || kind == kVKPDFObjectRectangle) &&
        VKPDFPathListUprightRectangle(page->reading->graphicsState.clipPaths, &clip))
      record->clipRectangle = clip;
  } else if (drawing && page->reading->graphicsState.clipPaths != nullptr) {
    record->paths = page->reading->graphicsState.clipPaths;
    record->paths->retain();
    record->objectFlags |= kVKPDFObjectFlagSharedClip;
  }
}

// What is painted while text clips shows only through the text's glyphs,
// which page reconstruction keeps as text: the text takes the paint's
// colour (a shading's at its middle) where the paint covers it, and the
// paint itself is not drawn, so that it does not cover the text as a box.
// True when the current object was taken so.
bool paintClippingText(VKPDFContext *context, VKPDFPage *page) {
  VKPDFGraphicsState &state = page->reading->graphicsState;
  const VKPDFCurrentObject &object = page->reading->currentObject;
  const int32_t kind = object.kind;
  if (state.textClipFirst < 0 || page->objects == nullptr ||
      (kind != kVKPDFObjectPath && kind != kVKPDFObjectRectangle && kind != kVKPDFObjectMerged &&
       kind != kVKPDFObjectImage) ||
      (state.paintFlags & (kVKPDFStatePatternFillCell | kVKPDFStatePatternStrokeCell)) != 0)
    return false;
  VKPDFColorEntry color;
  bool painted = false;
  if (kind == kVKPDFObjectImage) {
    painted = false;
  } else if ((state.paintFlags & kVKPDFStateShading) != 0) {
    painted = VKPDFShadingMiddleColor(context, page, &color);
  } else if ((state.paintFlags & kVKPDFStateFill) != 0) {
    color = state.colour.fillColor;
    painted = color.listIndex >= 0;
  } else if ((state.paintFlags & kVKPDFStateStroke) != 0) {
    color = state.colour.strokeColor;
    painted = color.listIndex >= 0;
  }
  VKRect covered = object.bounds;
  if (page->reading->paths != nullptr) {
    VKPDFUpdatePathListBounds(page->reading->paths);
    VKPDFPathListBoundsUnion(page->reading->paths, &covered);
  }
  const bool everywhere = VKRectIsDegenerate(&covered, kVKRectDegenerateEitherSide);
  const int64_t count = VKPDFPageObjectCount(page->objects);
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = state.textClipFirst; painted && index <= state.textClipLast && index < count;
       ++index) {
    VKPDFPageObject &text = records[index];
    if (text.kind != kVKPDFObjectText) continue;
    // The run counts as covered where its first glyph is: a little right
    // of and above where it starts on the baseline.
    const double size = std::fabs(text.text.state.fontSize);
    const double x = text.text.origin.x + size / 4, y = text.text.origin.y - size / 3;
    if (!everywhere &&
        !(x >= covered.left && x <= covered.right && y >= covered.top && y <= covered.bottom))
      continue;
    for (VKPDFPaint *paint : {&text.paint, &text.text.textPaint}) {
      paint->fillColorId = color.listIndex;
      paint->fillColorSecondId = color.swatchId;
      paint->fillTint = color.tint;
      paint->flags |= kVKPDFPaintFill | kVKPDFPaintFillSet;
      paint->flags &= static_cast<uint16_t>(~(kVKPDFPaintShading | kVKPDFPaintColorsResolved));
    }
  }
  state.paintFlags &=
      static_cast<uint16_t>(~(kVKPDFStateFillSet | kVKPDFStateFill | kVKPDFStateStroke));
  dropCurrentObject(page);
  return true;
}

}  // namespace

VKPDFPageObject *VKPDFPageObjects(VKData *list) {
  return list != nullptr ? reinterpret_cast<VKPDFPageObject *>(list->bytes()) : nullptr;
}

int64_t VKPDFPageObjectCount(VKData *list) { return list != nullptr ? list->count() : 0; }

void VKPDFEndPageObjects(VKPDFContext *, VKPDFPage *page) {
  VKPDFPageObject *last = lastRecord(page);
  if (last != nullptr && last->kind == kVKPDFObjectPageEnd) return;
  VKPDFPageObject *record = appendRecord(page);
  if (record != nullptr) {
    record->index = static_cast<int32_t>(page->objects->count() - 1);
    record->kind = kVKPDFObjectPageEnd;
    return;
  }
  last = lastRecord(page);
  if (last != nullptr) last->kind = kVKPDFObjectPageEnd;
}

int32_t VKPDFEmitPageObject(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  // 1. Error state: the list is ended (once) and the object dropped.
  if (context->errorCode != 0 || context->pageErrorCode != 0) {
    if (page->objects != nullptr) {
      context->pageErrorCode = kVKStatusMemoryFull;
      VKPDFEndPageObjects(context, page);
    }
    VKReleaseAndNull(&page->reading->graphicsState.clipPaths);
    dropCurrentObject(page);
    return context->pageErrorCode;
  }
  // 2. An outline of single points only is not drawn. Markers (page start
  // and end, group and appearance brackets) are emitted whatever path is
  // pending: dropped, they would leave a page without its end or a group
  // without its close, and page reconstruction would read past them.
  if (!isMarkerKind(object.kind) && page->reading->paths != nullptr &&
      VKPDFCountMultiPointPaths(page->reading->paths) == 0) {
    VKReleaseAndNull(&page->reading->paths);
    return 0;
  }
  // Paint under a text clip colours the text instead.
  if (paintClippingText(context, page)) return 0;
  // 3. The record.
  VKPDFPageObject *record = appendRecord(page);
  if (record == nullptr) {
    context->pageErrorCode = kVKStatusMemoryFull;
    VKPDFPageObject *last = lastRecord(page);
    if (last != nullptr) last->kind = kVKPDFObjectPageEnd;
    VKReleaseAndNull(&page->reading->paths);
    return kVKStatusMemoryFull;
  }
  // 4, 5.
  const int64_t index = page->objects->count() - 1;
  record->index = static_cast<int32_t>(index);
  record->graphicsStateNumber = page->reading->graphicsState.saveCounter;
  record->kind = object.kind;
  record->layerId = context->content->interpreter.currentLayerId;
  record->shadowStyle = page->reading->graphicsState.properties.shadow;
  record->objectFlags |= object.flags & (kVKPDFCurrentRectangle | kVKPDFCurrentEvenOddFill |
                                         kVKPDFCurrentEvenOddStroke | kVKPDFCurrentEvenOddClip);
  object.flags &= static_cast<uint8_t>(~kVKPDFCurrentRectangle);
  record->bounds = object.bounds;
  for (int32_t slot = 0; slot < 3; ++slot) {
    record->payload[slot] = object.payload[slot];
    object.payload[slot] = nullptr;
  }
  // 6 ... 13.
  setPaint(context, page, record);
  setLineAndTransparency(context, page, record);
  // Text in a transparency group composed as one carries the group's
  // opacity and blend mode itself.
  const VKPDFInterpreterState &interpreter = context->content->interpreter;
  if (record->kind == kVKPDFObjectText && interpreter.liftedGroups > 0) {
    record->paint.fillAlpha *= interpreter.liftedOpacity;
    record->paint.strokeAlpha *= interpreter.liftedOpacity;
    if (record->blendMode == 0) record->blendMode = interpreter.liftedBlendMode;
  }
  const int32_t liftedTextBlend = interpreter.liftedGroups > 0 ? interpreter.liftedBlendMode : 0;
  // 14. Text.
  if (record->kind == kVKPDFObjectText) {
    context->content->interpreter.lastTextRecord = index;
    const uint32_t mode = (page->reading->graphicsState.text.textFlags & kVKPDFRenderingModeMask) >>
                          kVKPDFRenderingModeShift;
    VKPDFEmitTextFields(context, page, record);
    record = &VKPDFPageObjects(page->objects)[index];
    if (record->text.textBlendMode == 0 && liftedTextBlend != 0)
      record->text.textBlendMode = static_cast<uint8_t>(liftedTextBlend);
    if (record->text.glyphs != nullptr) {
      page->pageFlags |= kVKPDFPageHasText;
      context->documentHasText = 1;
      // Shown in a clipping mode, the text clips from its ET on.
      VKPDFPageReading &reading = *page->reading;
      if (mode >= 4 && mode <= 7) {
        if (reading.clipTextFirst < 0) reading.clipTextFirst = static_cast<int32_t>(index);
        reading.clipTextLast = static_cast<int32_t>(index);
      }
    }
  }
  // 15. Image.
  const int32_t image = VKPDFEmitImageFields(context, page, record);
  record = &VKPDFPageObjects(page->objects)[index];
  // 16. Scan flag; an image that could not be kept clears it too.
  const int32_t kind = record->kind;
  if (image < 0 || kind == kVKPDFObjectPath || kind == kVKPDFObjectRectangle ||
      kind == kVKPDFObjectMerged ||
      (kind == kVKPDFObjectImage && (image != 1 || page->imageCount > 1))) {
    context->readingOptions &= ~kScanFlag;
  }
  // 18. Paths.
  takePaths(page, record);
  return 0;
}

void VKPDFClassifyDashPattern(VKPDFContext *, VKPDFPageObject *record) {
  if (record == nullptr || record->dashPattern == nullptr ||
      (record->paint.flags & kVKPDFPaintStroke) == 0)
    return;
  const auto *pattern = reinterpret_cast<const VKPDFDashPattern *>(record->dashPattern->bytes());
  if (pattern == nullptr) return;
  const int32_t count = pattern->count;
  const double *lengths = pattern->lengths;
  if (count >= 1 && lengths[0] <= 0.001) {
    record->lineStyle = kVKPDFLineDotted;
  } else if (count < 2 || lengths[0] <= 0 || lengths[1] <= 0) {
    // A single length or a non-positive one names no dash kind: the style
    // the record already has stays.
    return;
  } else if (count == 2) {
    const double ratio = lengths[0] / lengths[1];
    const bool even = std::fabs(ratio - 1.5) <= 0.1 || std::fabs(ratio - 1.0) <= 0.1;
    record->lineStyle = even ? kVKPDFLineDashed : kVKPDFLineLongDashed;
  } else {
    const bool even = lengths[0] == lengths[1] && lengths[2] == lengths[3];
    record->lineStyle = even ? kVKPDFLineDashed : kVKPDFLineIrregularDash;
  }
}

void VKPDFReleasePageObject(VKPDFPageObject *record) {
  if (record != nullptr) releaseRecord(record);
}

void VKPDFReleasePageObjectList(VKData **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  VKPDFPageObject *records = VKPDFPageObjects(*slot);
  for (int64_t index = 0; index < (*slot)->count(); ++index) releaseRecord(&records[index]);
  spareList.offer(*slot);
  *slot = nullptr;
}
