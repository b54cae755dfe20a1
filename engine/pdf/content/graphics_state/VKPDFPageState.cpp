/*
 * Builds, shares and tears down what the interpreter holds for one page. Preparing a page fetches
 * or creates its reading record, then fills the graphics state inside it; ending the reading
 * deletes that record and everything it owns. Copying a page shares the retained lists but carries
 * over neither the reading nor the object list, and full release drops all of these together.
 */
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"

#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

// Passes null through, so a list the source page lacks stays null in the copy. Otherwise the
// caller receives a reference of its own to release.
template <typename T>
T *retained(T *object) {
  if (object != nullptr) object->retain();
  return object;
}

// The transformation that maps the page's PDF space, turned by its rotation,
// onto a page whose origin is the trim box's lower-left corner.
VKMatrix rotationMatrix(int32_t rotation, double width, double height, double llx, double lly) {
  // Equivalent turns share a case: 450 and -270 both take the 90 branch. Angles that are no
  // multiple of 90, such as 45, fall to the default and only shift the origin.
  switch (VKPDFShownRotation(rotation)) {
    case 90:
      return {0, -1, 1, 0, -llx, height + lly};
    case 180:
      return {-1, 0, 0, -1, width + llx, height + lly};
    case 270:
      return {0, 1, -1, 0, width + llx, -lly};
    default:
      return {1, 0, 0, 1, -llx, -lly};
  }
}

}  // namespace

void VKPDFInitPageState(VKPDFContext *context, VKPDFPage *page) {
  VKPDFGraphicsState *state = &VKPDFPageStartReading(page)->graphicsState;
  const VKRect &trim = page->boxes[kVKPDFTrimBox];
  // The box keeps its lower PDF edge in top, so left and top together give the lower-left corner.
  state->ctm = rotationMatrix(page->rotation, page->width, page->height, trim.left, trim.top);
  state->pageMatrix = {1, 0, 0, -1, 0, page->height};
  if (context != nullptr) {
    context->basePageMatrix = state->pageMatrix;
    context->initialMatrix = state->ctm;
  }
  VKMatrixSetIdentity(&state->formMatrix);
  state->patternBase = state->ctm;
  state->currentPoint = {kVKPDFNoCoordinate, kVKPDFNoCoordinate};
  // An existing reading is reused, so a clip list from earlier use may still be owned here.
  VKReleaseAndNull(&state->clipPaths);
  VKPDFGraphicsParamsDefaults(&state->parameters);
  VKPDFInitColourState(context, page);
  // One call advances the serials of both saved parts, covering the colour set above and the
  // shading and pattern replaced below. It has to come before the next q or Q.
  VKPDFPaintChanged(page->reading);
  state->shading = VKPDFShading();
  VKPDFShadingReset(&state->shading);
  state->pattern = VKPDFPattern();
  VKPDFPatternReset(&state->pattern);
  state->shadingSource = kVKPDFShadingFromSh;
  VKPDFTextStateReset(&state->text);
}

VKPDFPageReading *VKPDFPageStartReading(VKPDFPage *page) {
  if (page->reading == nullptr) page->reading = new VKPDFPageReading();
  return page->reading;
}

void VKPDFPageEndReading(VKPDFPage *page) {
  delete page->reading;
  // Null makes the next start create a fresh record.
  page->reading = nullptr;
}

void VKPDFPageCopy(VKPDFPage *destination, const VKPDFPage *source) {
  // Must precede the assignment below, which would overwrite the owned pointers and leak their
  // lists. The two pages must be different records, since this empties the destination before the
  // source is read.
  VKPDFPageReleaseObjects(destination);
  *destination = VKPDFPage();
  destination->number = source->number;
  destination->width = source->width;
  destination->height = source->height;
  for (int32_t box = 0; box < kVKPDFPageBoxCount; ++box)
    destination->boxes[box] = source->boxes[box];
  destination->rotation = source->rotation;
  destination->pageRef = source->pageRef;
  // The reference is copied without its stream pointer.
  destination->pageRef.stream = nullptr;
  destination->resources = retained(source->resources);
  destination->annotations = retained(source->annotations);
  destination->contents = retained(source->contents);
  destination->thumbnails = retained(source->thumbnails);
}

void VKPDFPageReleaseReferences(VKPDFPage *page) {
  VKReleaseAndNull(&page->resources);
  VKReleaseAndNull(&page->annotations);
  VKReleaseAndNull(&page->contents);
  VKReleaseAndNull(&page->thumbnails);
}

void VKPDFPageReleaseObjects(VKPDFPage *page) {
  VKPDFPageReleaseReferences(page);
  VKPDFReleasePageObjectList(&page->objects);
  VKReleaseAndNull(&page->markedContentRecords);
  VKPDFPageEndReading(page);
}
