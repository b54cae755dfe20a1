#pragma once

// Presents a document window's inspector: first as a popover beside the
// document view, which its "Detach" button turns into a small window of its
// own; a popover that would cover the document window becomes such a
// window by itself. A detached window closed by its own button is
// remembered and shown again by the next toggle. Main thread.
//
// A GTK 4 popover cannot be dragged off its window, so the popover carries
// a "Detach" button that does what dragging it off would do.

#include <functional>
#include <memory>
#include <string>

#include "app/document/DocumentInfoViewController.h"
#include "app/ui/InspectorPresenter.h"

class Document;

class DocumentInfoController : public ui::InspectorPresenterDelegate {
 public:
  // Makes the presenter that reports to this controller; a null maker, or
  // one that gives null, stands for one that only keeps the state and
  // writes the UI log.
  using PresenterMaker =
      std::function<std::unique_ptr<ui::InspectorPresenter>(ui::InspectorPresenterDelegate &)>;
  DocumentInfoController(std::shared_ptr<Document> document, const PresenterMaker &makePresenter);
  ~DocumentInfoController() override;

  // Shows the inspector, or hides whichever form is shown.
  void toggleInspector();
  // Closes the popover and the detached window.
  void closeInspector();
  // The document window was resized: a shown popover follows the view.
  void windowDidResize();

  void popoverDidShow() override;
  void popoverDidClose() override;
  void detachRequested() override;

  bool isPopoverShown() const;
  bool hasDetachedWindow() const;
  bool isDetachedWindowVisible() const;
  // The popover's content and the detached window's (null when none).
  DocumentInfoViewController *popoverContent() const { return popoverContent_.get(); }
  DocumentInfoViewController *detachedContent() const { return detachedContent_.get(); }
  ui::InspectorPresenter &presenter() { return *presenter_; }
  // "NAME [Document Inspector]".
  std::string detachedWindowTitle() const;

 private:
  std::unique_ptr<DocumentInfoViewController> makeContent() const;
  // Makes the detached window on first use.
  void ensureDetachedWindow();

  std::shared_ptr<Document> document_;
  std::unique_ptr<ui::InspectorPresenter> presenter_;
  std::unique_ptr<DocumentInfoViewController> popoverContent_;
  std::unique_ptr<DocumentInfoViewController> detachedContent_;
};

// Headless: remembers what would be shown and writes it to the UI log.
std::unique_ptr<ui::InspectorPresenter> makeLoggedInspectorPresenter();
