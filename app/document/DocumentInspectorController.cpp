/*
 * Creates the document's info controller the first time the inspector is asked for, then passes
 * toggle, close and resize calls on to it; before that first request, and after release(), closing
 * and resizing do nothing.
 */
#include "app/document/DocumentInspectorController.h"

#include "app/document/DocumentInfoController.h"
#include "app/document/DocumentViewController.h"

DocumentInspectorController::DocumentInspectorController(DocumentViewController &owner)
    : owner_(owner) {}

// Defined here, where DocumentInfoController is a complete type, because the unique_ptr member
// needs that to delete it.
DocumentInspectorController::~DocumentInspectorController() = default;

void DocumentInspectorController::showDocumentInspector() {
  if (!documentInfoController_) {
    ui::DocumentWindow *window = owner_.window();
    documentInfoController_ = std::make_unique<DocumentInfoController>(
        owner_.document(), [window](ui::InspectorPresenterDelegate &delegate) {
          return window ? window->makeInspectorPresenter(delegate) : nullptr;
        });
  }
  documentInfoController_->toggleInspector();
}

void DocumentInspectorController::closeInspector() {
  if (documentInfoController_) documentInfoController_->closeInspector();
}

void DocumentInspectorController::release() {
  closeInspector();
  documentInfoController_.reset();
}

void DocumentInspectorController::windowDidResize() {
  if (documentInfoController_) documentInfoController_->windowDidResize();
}
