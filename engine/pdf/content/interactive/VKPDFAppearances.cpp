#include <algorithm>
#include <cmath>

#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/VKPDFFormXObject.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr size_t kMaxStatesPerSet = 64;
constexpr int32_t kBlendMultiply = 1;

// The states of one /N, /R or /D value: a reference, or a dictionary of
// named references.
void readAppearanceValue(VKPDFContext *context, VKPDFAppearanceSet *set) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFAppearanceState state;
    VKPDFReadObjectRef(context, &state.streamRef);
    state.streamRef.stream = nullptr;
    if (state.streamRef.rFlag == 0) state.streamRef = VKPDFObjectRef();
    set->states.push_back(std::move(state));
    return;
  }
  if (!VKPDFTokenIs(context, "<<")) {
    if (VKPDFTokenIs(context, "[")) VKPDFSkipArray(context, 0);
    return;
  }
  // Named states: each name with the reference that follows.
  VKPDFWalkShape shape;
  shape.readFirst = false;
  VKPDFWalkTokens(context, shape, VKPDFLeaveFirstLevel, [set](VKPDFContext *walking, int32_t *depth) {
    if (*depth != 1 || walking->token.count == 0 || walking->token.units[0] != '/') {
      if (VKPDFTokenIs(walking, "(")) VKPDFReadLiteralString(walking);
      if (VKPDFTokenIs(walking, "[")) VKPDFSkipArray(walking, 0);
      return true;
    }
    VKPDFAppearanceState state;
    const uint32_t count = std::min<uint32_t>(walking->token.count, 64);
    state.stateName.assign(walking->token.units + 1, walking->token.units + count);
    VKPDFSkipWhiteSpace(walking, 1);
    const int32_t next = VKPDFPeekChar(walking);
    if (next >= '0' && next <= '9') {
      VKPDFNextToken(walking);
      VKPDFReadObjectRef(walking, &state.streamRef);
      state.streamRef.stream = nullptr;
      if (state.streamRef.rFlag == 0) state.streamRef = VKPDFObjectRef();
    } else if (next != '>') {
      VKPDFSkipObjectValue(walking);
    }
    if (set->states.size() < kMaxStatesPerSet) set->states.push_back(std::move(state));
    return true;
  });
}

// The matrix that brings the form's box, through its /Matrix, onto the
// annotation's rectangle (both in PDF user space).
VKMatrix appearanceMatrix(const VKPDFXObject &form, const VKRect &rect) {
  VKMatrix matrix;
  VKMatrixSetIdentity(&matrix);
  const VKMatrix formMatrix = (form.flags & kVKPDFXObjectHasMatrix) != 0 ? form.matrix : VKMatrix();
  VKPoint corners[4] = {{form.bbox.left, form.bbox.top},
                        {form.bbox.right, form.bbox.top},
                        {form.bbox.left, form.bbox.bottom},
                        {form.bbox.right, form.bbox.bottom}};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int32_t index = 0; index < 4; ++index) {
    VKMatrixApplyToPoint(&formMatrix, &corners[index]);
    if (index == 0 || corners[index].x < minX) minX = corners[index].x;
    if (index == 0 || corners[index].x > maxX) maxX = corners[index].x;
    if (index == 0 || corners[index].y < minY) minY = corners[index].y;
    if (index == 0 || corners[index].y > maxY) maxY = corners[index].y;
  }
  const double left = std::min(rect.left, rect.right);
  const double right = std::max(rect.left, rect.right);
  const double low = std::min(rect.top, rect.bottom);
  const double high = std::max(rect.top, rect.bottom);
  const double width = maxX - minX;
  const double height = maxY - minY;
  const double scaleX = width > 1e-9 ? (right - left) / width : 1.0;
  const double scaleY = height > 1e-9 ? (high - low) / height : 1.0;
  matrix.a = scaleX;
  matrix.d = scaleY;
  matrix.tx = left - minX * scaleX;
  matrix.ty = low - minY * scaleY;
  return matrix;
}

void emitMarker(VKPDFContext *context, VKPDFPage *page, int32_t kind) {
  VKPDFResetCurrentObject(&page->reading->currentObject);
  page->reading->currentObject.kind = kind;
  VKPDFEmitPageObject(context, page);
}

}  // namespace

void VKPDFReadAppearanceDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *annotation = static_cast<VKPDFAnnotation *>(data);
  VKPDFWalkDictionary(context, ref, [annotation](VKPDFContext *walking) {
    int32_t kind = 0;
    if (VKPDFTokenIs(walking, "/N")) kind = 1;
    if (VKPDFTokenIs(walking, "/R")) kind = 2;
    if (VKPDFTokenIs(walking, "/D")) kind = 3;
    if (kind == 0) {
      VKPDFSkipValue(walking);
      return true;
    }
    if (annotation->appearances.size() >= 16) {
      VKPDFSkipValue(walking);
      return true;
    }
    VKPDFAppearanceSet set;
    set.kind = kind;
    readAppearanceValue(walking, &set);
    annotation->appearances.push_back(std::move(set));
    return true;
  });
}

void VKPDFPrepareAppearanceStates(VKPDFContext *context, VKPDFPage *, VKPDFAnnotation *annotation) {
  if ((annotation->flags & kVKPDFAnnotAppearancesPrepared) != 0) return;
  annotation->flags |= kVKPDFAnnotAppearancesPrepared;
  if (annotation->appearances.empty() || annotation->appearances.front().states.empty()) return;
  for (VKPDFAppearanceSet &set : annotation->appearances) {
    const size_t present = set.states.size();
    for (size_t index = 0; index < present && VKPDFAtEnd(context) == 0; ++index) {
      VKPDFAppearanceState &state = set.states[index];
      if (state.streamRef.number <= 0) continue;
      state.form.reset(new VKPDFXObject());
      VKPDFObjectRef ref = state.streamRef;
      VKPDFReadXObject(context, &ref, state.form.get());
      const int32_t linked = state.form->linkedObjectNumber;
      if (linked > 0 && set.states.size() < kMaxStatesPerSet) {
        VKPDFAppearanceState off;
        off.stateName = u"Off";
        off.form.reset(new VKPDFXObject());
        VKPDFObjectRef offRef;
        offRef.number = linked;
        offRef.rFlag = 1;
        const int64_t position = VKPDFTell(context);
        VKPDFReadXObject(context, &offRef, off.form.get());
        VKPDFSeek(context, position);
        set.states.push_back(std::move(off));
      }
    }
  }
  context->errorCode = context->errorCode == kVKPDFStatusEndOfInput ? 0 : context->errorCode;
}

void VKPDFDrawAnnotationAppearance(VKPDFContext *context, VKPDFPage *page, VKPDFAnnotation *annotation) {
  if (context == nullptr || page == nullptr || annotation == nullptr || context->content == nullptr) return;
  VKPDFPrepareAppearanceStates(context, page, annotation);
  if (annotation->appearances.empty() && annotation->kind != kVKPDFAnnotText) return;
  VKPDFInitPageState(context, page);
  VKPDFPageReading *reading = page->reading;
  VKPDFGraphicsState &graphics = reading->graphicsState;
  const int32_t savedBlend = graphics.parameters.blendMode;
  if (annotation->kind == kVKPDFAnnotHighlight) graphics.parameters.blendMode = kBlendMultiply;
  const VKMatrix savedInitial = context->initialMatrix;
  VKPDFInterpreterState &interpreter = context->content->interpreter;
  interpreter.annotationId = annotation->objectRef.number;

  emitMarker(context, page, kVKPDFObjectAppearanceStart);

  // The frame: the annotation's rectangle on the page.
  // The rectangle in page space: through the page's rotation, then its
  // base matrix (y growing downwards).
  VKMatrix toPage;
  VKMatrixConcat(&context->basePageMatrix, &savedInitial, &toPage);
  VKRect rect = annotation->rect;
  VKMatrixApplyToRect(&toPage, &rect, true);
  VKPDFCurrentObject &frame = reading->currentObject;
  VKPDFResetCurrentObject(&frame);
  frame.kind = kVKPDFObjectAnnotationFrame;
  frame.flags |= kVKPDFCurrentRectangle;
  frame.bounds = rect;
  VKPDFAddRectPath(context, page, &reading->paths, &rect);
  graphics.paintFlags &= static_cast<uint16_t>(~(kVKPDFStateFill | kVKPDFStateFillSet));
  graphics.paintFlags |= kVKPDFStateFill;
  ++interpreter.placedItemCounter;
  ++interpreter.annotationAppearanceCounter;
  VKPDFEmitPageObject(context, page);

  for (VKPDFAppearanceSet &set : annotation->appearances) {
    for (VKPDFAppearanceState &state : set.states) {
      if (VKPDFAtEnd(context) != 0) break;
      state.drawId = ++interpreter.annotationAppearanceCounter;
      if (set.kind == 1 && state.stateName != u"Off" &&
          ((annotation->flags & kVKPDFAnnotHasDefaultValue) != 0 || annotation->value.empty() ||
           state.stateName == annotation->value)) {
        annotation->flags |= kVKPDFAnnotStateOn;
      }
      if (state.streamRef.number <= 0 || state.form == nullptr) continue;
      VKPDFCurrentObject &object = reading->currentObject;
      VKPDFResetCurrentObject(&object);
      // The current object borrows the form's lists while it runs.
      object.xobject = *state.form;
      object.xobject.placementRect = rect;
      const VKMatrix placement = appearanceMatrix(*state.form, annotation->rect);
      VKMatrixConcat(&savedInitial, &placement, &graphics.ctm);
      VKPDFRunFormXObject(context, page, 1);
      reading->currentObject.xobject = VKPDFXObject();
      VKUniStrClear(&interpreter.lastName);
    }
  }

  emitMarker(context, page, kVKPDFObjectAppearanceEnd);
  interpreter.annotationId = 0;
  graphics.ctm = savedInitial;
  context->initialMatrix = savedInitial;
  graphics.parameters.blendMode = savedBlend;
}
