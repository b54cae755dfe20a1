#pragma once

// The inspector of a document window: its toggle, made on first use, and
// its end with the window.

#include <memory>

class DocumentInfoController;
class DocumentViewController;

class DocumentInspectorController {
 public:
  explicit DocumentInspectorController(DocumentViewController &owner);
  ~DocumentInspectorController();

  void showDocumentInspector();
  void toggleInspector() { showDocumentInspector(); }
  DocumentInfoController *documentInfoController() const { return documentInfoController_.get(); }
  // The window is closing: the inspector closes.
  void closeInspector();
  // The window goes: the inspector goes with it (and lets go of the
  // document).
  void release();
  void windowDidResize();

 private:
  DocumentViewController &owner_;
  std::unique_ptr<DocumentInfoController> documentInfoController_;
};
