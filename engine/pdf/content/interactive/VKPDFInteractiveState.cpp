/*
 * Keeps the interactive state that hangs off a context's content: it is created on first request,
 * shared by the functions here, and deleted on release. Readers bracket each nested object with
 * enter and leave, which bound the depth and catch reference loops. Exceeding either bound puts at
 * most one warning per state on the owner's document.
 */
#include "engine/pdf/content/interactive/VKPDFInteractiveRecords.h"

#include <algorithm>

#include "engine/model/VKDocumentError.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"

void VKPDFXObjectDeleter::operator()(VKPDFXObject *xobject) const {
  if (xobject == nullptr) return;
  VKPDFXObjectRelease(xobject);
  delete xobject;
}

VKPDFAnnotation::~VKPDFAnnotation() {
  if (resources != nullptr) resources->release();
}

VKPDFInteractiveState::~VKPDFInteractiveState() {
  if (formResources != nullptr) formResources->release();
}

VKPDFInteractiveState *VKPDFInteractive(VKPDFContext *context) {
  if (context == nullptr || context->content == nullptr) return nullptr;
  if (context->content->interactive == nullptr)
    context->content->interactive = new VKPDFInteractiveState();
  return context->content->interactive;
}

void VKPDFReleaseInteractiveState(VKPDFContext *context) {
  if (context == nullptr || context->content == nullptr) return;
  if (context->content->interactive == nullptr) return;
  // Must come before the delete: it gets only the context, which still has to lead to the state.
  VKPDFFreeFieldList(context);
  delete context->content->interactive;
  context->content->interactive = nullptr;
}

void VKPDFReportInteractiveLimit(VKPDFContext *context, const char *what) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr || state->limitReported != 0) return;
  // Set before the owner check, so a report without an owner also uses up the single warning.
  state->limitReported = 1;
  if (context->owner == nullptr) return;
  VKPDFAwaitModel(context);
  VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorRead, vkReader::kVKDocumentErrorWarn,
                     kVKPDFErrorCorruptData, what);
}

// Call leave only after true: a refused repeat of object 10 would otherwise erase the outer read's
// entry and lower its depth.
bool VKPDFEnterInteractive(VKPDFContext *context, int32_t objectNumber) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr) return false;
  if (state->nesting >= kVKPDFMaxInteractiveNesting) {
    VKPDFReportInteractiveLimit(context, "Interactive elements nest too deep");
    return false;
  }
  // Numbers of 0 or below skip the loop check; only the depth limit stops those.
  if (objectNumber > 0 && !state->objectsInReading.insert(objectNumber).second) {
    VKPDFReportInteractiveLimit(context, "Interactive elements refer to themselves");
    return false;
  }
  ++state->nesting;
  return true;
}

void VKPDFLeaveInteractive(VKPDFContext *context, int32_t objectNumber) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr) return;
  if (state->nesting > 0) --state->nesting;
  if (objectNumber > 0) state->objectsInReading.erase(objectNumber);
}

std::u16string VKPDFTokenText(const VKPDFContext *context) {
  // Longer tokens are cut: 1500 units give the first 1024.
  const uint32_t count = std::min<uint32_t>(context->token.count, 1024);
  return std::u16string(context->token.units, context->token.units + count);
}

void VKPDFSetTextOnce(const VKPDFContext *context, std::u16string *text) {
  // The first non-empty text wins; an empty one can still be replaced.
  if (text->empty()) *text = VKPDFTokenText(context);
}
