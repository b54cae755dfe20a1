#pragma once

// What the document inspector asks of the desktop: a popover beside the
// document view and a small detached window transient for the document
// window. The controller decides; the presenter only shows. Main thread.

#include <string>

class DocumentInfoViewController;

namespace ui {

// What the presenter reports back to the inspector's controller.
class InspectorPresenterDelegate {
 public:
  virtual ~InspectorPresenterDelegate() = default;
  // The popover is on screen / went away (closed by the controller or the
  // toolkit).
  virtual void popoverDidShow() = 0;
  virtual void popoverDidClose() = 0;
  // The popover's "Detach" button.
  virtual void detachRequested() = 0;
};

class InspectorPresenter {
 public:
  virtual ~InspectorPresenter() = default;
  // A popover holding `content`, pointing at the right-hand edge of the
  // document view; it closes only when told.
  virtual void showPopover(DocumentInfoViewController &content) = 0;
  virtual bool isPopoverShown() const = 0;
  virtual void closePopover() = 0;
  // Shows the popover again at the view (the window was resized).
  virtual void repositionPopover() = 0;
  // Whether the shown popover overlaps the document window.
  virtual bool popoverCoversWindow() const = 0;

  // A window holding `content`: not resizable, titled `title`.
  virtual void makeDetachedWindow(DocumentInfoViewController &content,
                                  const std::string &title) = 0;
  virtual bool hasDetachedWindow() const = 0;
  virtual bool isDetachedWindowVisible() const = 0;
  // Shows it transient for the document window, above it.
  virtual void showDetachedWindow() = 0;
  // Moves its top-left corner 10 points in from the document view's
  // top-left corner over `duration` seconds.
  virtual void placeDetachedWindow(double duration) = 0;
  // Closes and forgets it.
  virtual void destroyDetachedWindow() = 0;
};

}  // namespace ui
