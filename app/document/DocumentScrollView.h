#pragma once

// The scrolling area of a document window with its two mouse tools: with
// the space bar held, dragging moves the pages (hand tool); with Ctrl (the
// Command key) held, dragging left or right zooms out or in (zoom tool).
// It keeps its flags from the window notifications "SpaceKeyDown",
// "SpaceKeyUp", "CommandKeyDown", "CommandKeyUp" and "ExitedView", from any
// window, sets the matching cursor and reports zooming to its delegate.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/document/DocumentNotifications.h"

namespace ui {
class DocumentWindow;
}

class DocumentScrollViewDelegate {
 public:
  virtual ~DocumentScrollViewDelegate() = default;
  virtual void setIsZooming(bool zooming) = 0;
  virtual void setZoomWithLevel(int32_t level, bool animate) = 0;
};

class DocumentScrollView {
 public:
  // Observes the notifications of center; window shows the cursor and
  // moves the pages (may be null: nothing shown).
  DocumentScrollView(DocumentNotifications &center, ui::DocumentWindow *window);
  ~DocumentScrollView();
  DocumentScrollView(const DocumentScrollView &) = delete;
  DocumentScrollView &operator=(const DocumentScrollView &) = delete;

  void setDelegate(std::weak_ptr<DocumentScrollViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setWindow(ui::DocumentWindow *window) { window_ = window; }

  void mouseDown();
  void mouseUp();
  // dx to the right, dy upwards.
  void mouseDragged(double dx, double dy);

  bool spaceKeyIsDown() const { return spaceKeyIsDown_; }
  bool commandKeyIsDown() const { return commandKeyIsDown_; }
  bool mouseIsDown() const { return mouseIsDown_; }
  // The cursor set last: "default", "grab", "grabbing", "zoom", "zoom-in",
  // "zoom-out".
  const std::string &cursor() const { return cursor_; }

  // The zoom tool's level for a drag of dx at magnification m: (dx / 100 +
  // 1) * m * 100, truncated toward zero; none when it is not finite or does
  // not fit in 32 bits.
  static std::optional<int32_t> zoomLevel(double dx, double magnification);

 private:
  void updateCursor();
  void setCursor(const std::string &name);

  DocumentNotifications &center_;
  DocumentNotifications::Token token_;
  ui::DocumentWindow *window_;
  std::weak_ptr<DocumentScrollViewDelegate> delegate_;
  bool spaceKeyIsDown_ = false;
  bool commandKeyIsDown_ = false;
  bool mouseIsDown_ = false;
  std::string cursor_ = "default";
};
