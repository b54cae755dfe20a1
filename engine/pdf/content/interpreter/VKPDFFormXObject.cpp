#include "engine/pdf/content/interpreter/VKPDFFormXObject.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFExternalImageFrame.h"
#include "engine/pdf/content/interpreter/VKPDFImageXObject.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterInternal.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"

namespace {

bool drawnAsImage(const VKPDFXObject &xobject) { return VKPDFXObjectDrawnAsImage(xobject); }

// True when the form may run: it is not among the forms being run and the
// nesting is not too deep. Otherwise the repeat is reported once per form.
bool mayRun(VKPDFContext *context, const VKPDFXObject &form) {
  VKPDFInterpreterState &state = context->content->interpreter;
  const int32_t number = form.header.objectRef.number;
  bool repeated = state.formDepth >= kVKPDFMaxFormDepth;
  for (int32_t level = 0; level < state.formDepth && level < kVKPDFMaxFormDepth; ++level) {
    if (state.formObjects[level] == number) repeated = true;
  }
  if (!repeated) return true;
  if (state.lastRepeatedForm != number) {
    state.lastRepeatedForm = number;
    char parameters[kVKCStringBufferSize];
    snprintf(parameters, sizeof parameters, "Form XObject %s (object %d) draws itself",
             form.header.name, number);
    VKPDFAwaitModel(context);
    VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorRead,
                       vkReader::kVKDocumentErrorWarn, kVKPDFWarningFormDrawsItself, parameters);
  }
  return false;
}

// The page keeps no open-group field beside the markers: the kind of the
// emitted record (group start or group end) is what the reconstruction reads,
// and the object emitter has no use for such a field.
void emitMarker(VKPDFContext *context, VKPDFPage *page, int32_t kind) {
  VKPDFResetCurrentObject(&page->reading->currentObject);
  page->reading->currentObject.kind = kind;
  VKPDFEmitPageObject(context, page);
}

bool isSetReal(double value) { return value != kVKPDFUnsetReal; }

// A transparency group painted translucent or blended is composed first and
// painted as one: its just emitted start marker takes the opacity and blend
// mode, and the group's content starts opaque and unblended. Knockout groups
// and soft masks are left as they are. True when the group was lifted so.
bool liftGroupTransparency(VKPDFContext *context, VKPDFPage *page, const VKPDFXObject &form) {
  if ((form.flags & kVKPDFXObjectGroup) == 0 || (form.flags & kVKPDFXObjectKnockout) != 0)
    return false;
  VKPDFExtGState &parameters = page->reading->graphicsState.parameters;
  const double fill = isSetReal(parameters.fillOpacity) ? parameters.fillOpacity : 1.0;
  const double stroke = isSetReal(parameters.strokeOpacity) ? parameters.strokeOpacity : 1.0;
  const int32_t blend = parameters.blendMode != kVKPDFUnsetInteger ? parameters.blendMode : 0;
  // An inline soft-mask dictionary sets only the group flag.
  auto on = [](int32_t value) { return value != kVKPDFUnsetInteger && value != 0; };
  const bool softMask = on(parameters.softMask) || on(parameters.softMaskGroup);
  if (softMask || (fill >= 1.0 && stroke >= 1.0 && blend == 0)) return false;
  const int64_t count = VKPDFPageObjectCount(page->objects);
  VKPDFPageObject *marker = count > 0 ? VKPDFPageObjects(page->objects) + count - 1 : nullptr;
  if (marker == nullptr || marker->kind != kVKPDFObjectGroupStart) return false;
  marker->objectFlags |= kVKPDFObjectFlagTransparencyGroup;
  marker->paint.fillAlpha = fill;
  marker->paint.strokeAlpha = stroke;
  marker->blendMode = blend;
  parameters.fillOpacity = parameters.strokeOpacity = kVKPDFUnsetReal;
  parameters.accumulatedOpacity = kVKPDFUnsetReal;
  parameters.blendMode = kVKPDFUnsetInteger;
  parameters.inheritedBlendMode = kVKPDFUnsetInteger;
  VKPDFInterpreterState &state = context->content->interpreter;
  state.liftedOpacity = (state.liftedGroups > 0 ? state.liftedOpacity : 1.0) * fill;
  if (blend != 0) state.liftedBlendMode = blend;
  ++state.liftedGroups;
  return true;
}

// Emits a rectangle of the form's placement rectangle (an annotation's
// rectangle) when the form's content drew nothing.
void emitPlacementRectangle(VKPDFContext *context, VKPDFPage *page, const VKPDFXObject &form) {
  VKRect rect = form.placementRect;
  if (VKRectIsDegenerate(&rect, kVKRectDegenerateEitherSide)) return;
  VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFResetCurrentObject(&object);
  object.kind = kVKPDFObjectRectangle;
  object.flags |= kVKPDFCurrentRectangle;
  object.bounds = rect;
  VKPDFAddRectPath(context, page, &page->reading->paths, &rect);
  VKPDFEmitPageObject(context, page);
}

// Runs the form's content between a save and a restore of the graphics
// state, so that its matrix and whatever its content sets end with it.
// content, when given, is run in place of the form's own stream.
void runForm(VKPDFContext *context, VKPDFPage *page, int32_t nested, const std::string *content) {
  VKPDFXObject form = page->reading->currentObject.xobject;
  if (!mayRun(context, form)) return;
  VKPDFInterpreterState &state = context->content->interpreter;
  VKPDFLoadResources(context, form.header.resources);
  VKPDFStream stream;
  int32_t opened = 0;
  if (content != nullptr) {
    // Unfiltered bytes read from memory, as a decrypted stream's are.
    VKPDFStreamInit(&stream);
    const auto length = static_cast<int64_t>(content->size());
    auto bytes = VKRef<VKData>::adopt(new VKData(content->data(), length));
    if (bytes->bytes() == nullptr) return;
    stream.decryptedCopy = bytes;
    opened = VKPDFOpenStream(context, &stream, length, 0, 1);
  } else {
    VKPDFXObjectPrepareStream(&form, &stream);
    // A form is read wherever it is placed, in both readings of a page: its
    // decoded content is kept.
    stream.reuseKept = true;
    stream.keepDecoded = true;
    opened = VKPDFOpenStream(context, &stream, form.streamLength, form.streamOffset, 1);
  }
  if (opened != 0) return;

  const int64_t savedDepth =
      page->reading->stateStack != nullptr ? page->reading->stateStack->count() : 0;
  const int64_t savedFloor = state.stateFloor;
  VKPDFSaveGraphicsState(context, page);
  state.stateFloor = page->reading->stateStack != nullptr ? page->reading->stateStack->count() : 0;
  state.formObjects[state.formDepth++] = form.header.objectRef.number;
  state.currentForm = &form;

  const uint32_t type = VKPDFXObjectType(&form);
  if ((type == 0 || type == kVKPDFXObjectTypeXObject) &&
      VKPDFXObjectSubtype(&form) == kVKPDFXObjectSubtypeForm &&
      VKPDFXObjectFormType(&form) != kVKPDFXObjectFormTypeForm &&
      (form.opi.flags & kVKPDFOPIHasOPI) != 0 && (form.width == 0 || form.height == 0)) {
    VKPDFXObjectSetFlag(&form, kVKPDFXObjectExternalFile, true);
  }
  VKPDFResources *outerResources = page->reading->formResources;
  page->reading->formResources = form.header.resources;
  const bool pushed = VKPDFPushResources(&page->reading->resourceStack, form.header.resources);

  VKPDFGraphicsState &graphics = page->reading->graphicsState;
  if ((form.flags & kVKPDFXObjectHasMatrix) != 0) {
    VKMatrixConcat(&graphics.ctm, &form.matrix, &graphics.ctm);
    if (nested == 0) graphics.formMatrix = graphics.ctm;
  }
  graphics.patternBase = graphics.ctm;
  if ((form.flags & kVKPDFXObjectExternalFile) != 0) VKPDFRecordFormBox(page, &form);
  const bool group = VKPDFXObjectSubtype(&form) == kVKPDFXObjectSubtypeForm ||
                     VKPDFXObjectFormType(&form) == kVKPDFXObjectFormTypeForm;
  VKPDFXObjectSetFlag(&form, kVKPDFXObjectGroupOpen, group);
  const int32_t outerLiftedGroups = state.liftedGroups;
  const double outerLiftedOpacity = state.liftedOpacity;
  const int32_t outerLiftedBlendMode = state.liftedBlendMode;
  if (group) {
    page->reading->currentObject.xobject = form;
    ++state.groupCounter;
    emitMarker(context, page, kVKPDFObjectGroupStart);
    liftGroupTransparency(context, page, form);
  }

  // Nothing of a form is drawn outside its bounding box: the box clips its
  // content (a white backdrop larger than the figure it holds, say).
  if ((form.flags & kVKPDFXObjectExternalFile) == 0 &&
      !VKRectIsDegenerate(&form.bbox, kVKRectDegenerateEitherSide)) {
    // In the sides re gives its rectangle: top is the larger y.
    const VKRect &box = form.bbox;
    VKPDFClipToRectangle(context, page,
                         {std::max(box.top, box.bottom), std::min(box.left, box.right),
                          std::min(box.top, box.bottom), std::max(box.left, box.right)});
  }

  const int64_t objectsBefore = VKPDFPageObjectCount(page->objects);
  if (context->content != nullptr && context->content->glyphAnalysis.analysisPass != 0) {
    VKPDFScanContentForText(context, page, 1);
  } else {
    VKPDFInterpretContent(context, page, 1);
  }
  if (page->objects != nullptr && VKPDFPageObjectCount(page->objects) == objectsBefore)
    emitPlacementRectangle(context, page, form);

  VKPDFResetCurrentObject(&page->reading->currentObject);
  VKPDFCloseStream(context, &stream);
  // The enclosing form's values are not given back: they reach only the
  // first image drawn inside a form, and a nested form has taken their place.
  state.currentForm = nullptr;
  VKPDFXObjectSetFlag(&form, kVKPDFXObjectExternalFile, false);
  if (group) {
    VKPDFXObjectSetFlag(&form, kVKPDFXObjectGroupOpen, false);
    page->reading->currentObject.xobject = form;
    emitMarker(context, page, kVKPDFObjectGroupEnd);
  }
  state.liftedGroups = outerLiftedGroups;
  state.liftedOpacity = outerLiftedOpacity;
  state.liftedBlendMode = outerLiftedBlendMode;
  VKPDFXObjectClear(&page->reading->currentObject.xobject);

  if (pushed) VKPDFPopResources(page->reading->resourceStack);
  page->reading->formResources = outerResources;
  --state.formDepth;
  // Back to the state saved before the form, whatever its q and Q left.
  state.stateFloor = savedDepth;
  while (page->reading->stateStack != nullptr && page->reading->stateStack->count() > savedDepth)
    VKPDFRestoreGraphicsState(context, page, 1);
  state.stateFloor = savedFloor;
}

}  // namespace

bool VKPDFXObjectDrawnAsImage(const VKPDFXObject &xobject) {
  const uint32_t type = VKPDFXObjectType(&xobject);
  return (type == 0 || type == kVKPDFXObjectTypeXObject) &&
         VKPDFXObjectSubtype(&xobject) == kVKPDFXObjectSubtypeImage &&
         VKPDFXObjectFormType(&xobject) != kVKPDFXObjectFormTypeForm;
}

void VKPDFRunFormXObject(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  if (context == nullptr || page == nullptr) return;
  VKPDFXObject &xobject = page->reading->currentObject.xobject;
  VKPDFPlaceOPIInPageSpace(page, &xobject);
  if (xobject.streamOffset == 0 || xobject.streamLength == 0) return;
  VKPDFInheritFormOPI(context->content->interpreter.currentForm, &xobject);
  if (drawnAsImage(xobject)) {
    // The glyph analysis reads text only: images are not drawn there.
    if (context->content != nullptr && context->content->glyphAnalysis.analysisPass != 0) return;
    VKPDFPlaceImageXObject(context, page);
  } else {
    runForm(context, page, nested, nullptr);
  }
}

void VKPDFRunFormXObjectContent(VKPDFContext *context, VKPDFPage *page, int32_t nested,
                                const std::string &content) {
  if (context == nullptr || page == nullptr || content.empty()) return;
  if (drawnAsImage(page->reading->currentObject.xobject)) return;
  runForm(context, page, nested, &content);
}
