// The gs and Do operators: graphics-state parameter dictionaries applied to
// the graphics state, and XObjects drawn through the form runner.

#include "engine/pdf/content/interpreter/VKPDFXObjectOperators.h"

#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFFormXObject.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

bool isSet(double value) { return value != kVKPDFUnsetReal; }

// Inside a form the form's own dictionary of the name comes first; its fill
// opacity multiplies the one in force, and its blend mode is inherited by
// what the form draws.
void setExtGState(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  char name[kVKCStringBufferSize];
  VKPDFLastNameUTF8(context, name);
  VKPDFClearLastName(context);
  if (name[0] == 0) return;
  VKPDFExtGState found;
  VKPDFExtGStateInit(&found);
  const bool inStack =
      VKPDFFindExtGStateResource(context, page->reading->resourceStack, name, &found) != nullptr;
  VKPDFExtGState &parameters = page->reading->graphicsState.parameters;
  if (nested == 0) {
    if (inStack) VKPDFApplyExtGState(&parameters, &found);
    return;
  }
  const auto *own = static_cast<const VKPDFExtGState *>(
      VKPDFFindResourceIn(context, page->reading->formResources, kVKPDFResourceExtGState, name));
  if (own != nullptr) {
    found = *own;
  } else if (!inStack) {
    return;
  }
  if (isSet(found.fillOpacity) && isSet(parameters.fillOpacity))
    found.fillOpacity *= parameters.fillOpacity;
  found.accumulatedOpacity = found.fillOpacity;
  page->reading->graphicsState.parameters.inheritedBlendMode = found.blendMode;
  VKPDFApplyExtGState(&parameters, &found);
}

void drawXObject(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  char name[kVKCStringBufferSize];
  VKPDFLastNameUTF8(context, name);
  VKPDFClearLastName(context);
  const uint32_t clipImages = kVKPDFImagesInClipText | kVKPDFImagesInClipTextAlternate;
  if (page->reading->graphicsState.parameters.textClipMode == 7 &&
      (context->content->interpreter.options & clipImages) == 0)
    return;
  if (name[0] == 0) return;
  // The glyph analysis draws no image: an image is passed over on its cached
  // record, without the copy into the current object that drawing it starts
  // with. Nothing the analysis runs reads that copy: the next XObject found
  // takes its place, a form runs from its own copy, and the end of the
  // page's content clears the current object.
  if (context->content->glyphAnalysis.analysisPass != 0) {
    const auto *cached = static_cast<const VKPDFXObject *>(
        VKPDFFindResource(context, page->reading->resourceStack, kVKPDFResourceXObject, name));
    if (cached == nullptr) return;
    if (VKPDFXObjectDrawnAsImage(*cached)) return;
  }
  VKPDFXObject &xobject = page->reading->currentObject.xobject;
  if (VKPDFFindXObjectResource(context, page->reading->resourceStack, name, &xobject) == nullptr)
    return;
  VKPDFRunFormXObject(context, page, nested);
  VKPDFClearLastName(context);
}

constexpr VKPDFOperator kOperators[] = {{"gs", 0, setExtGState}, {"Do", 0, drawXObject}};

}  // namespace

VKPDFOperatorFamily VKPDFXObjectOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}
