#include "app/document/DocumentScrollView.h"

#include <cmath>
#include <limits>

#include "app/ui/DocumentWindow.h"

DocumentScrollView::DocumentScrollView(DocumentNotifications &center, ui::DocumentWindow *window)
    : center_(center), token_(center.newToken()), window_(window) {
  center_.observe(token_, "SpaceKeyDown", [this](const std::string &, const std::any &) {
    spaceKeyIsDown_ = true;
    updateCursor();
  });
  center_.observe(token_, "SpaceKeyUp", [this](const std::string &, const std::any &) {
    spaceKeyIsDown_ = false;
    updateCursor();
  });
  center_.observe(token_, "CommandKeyDown", [this](const std::string &, const std::any &) {
    commandKeyIsDown_ = true;
    updateCursor();
  });
  // Leaving the view counts as letting go of the Command key.
  for (const char *name : {"CommandKeyUp", "ExitedView"}) {
    center_.observe(token_, name, [this](const std::string &, const std::any &) {
      commandKeyIsDown_ = false;
      updateCursor();
    });
  }
}

DocumentScrollView::~DocumentScrollView() { center_.remove(token_); }

void DocumentScrollView::mouseDown() {
  mouseIsDown_ = true;
  updateCursor();
}

void DocumentScrollView::mouseUp() {
  mouseIsDown_ = false;
  if (auto delegate = delegate_.lock()) delegate->setIsZooming(false);
  updateCursor();
}

void DocumentScrollView::mouseDragged(double dx, double dy) {
  if (spaceKeyIsDown_) {
    // The pages follow the mouse: the origin moves by dx and against dy
    // (which counts upwards).
    if (window_ != nullptr) window_->moveDocumentView(dx, -dy);
    return;
  }
  if (!commandKeyIsDown_) return;
  auto delegate = delegate_.lock();
  if (delegate) delegate->setIsZooming(true);
  setCursor(dx > 0 ? "zoom-in" : dx < 0 ? "zoom-out" : "zoom");
  const double magnification = window_ != nullptr ? window_->magnification() : 1.0;
  const std::optional<int32_t> level = zoomLevel(dx, magnification);
  if (delegate && level) delegate->setZoomWithLevel(*level, false);
}

std::optional<int32_t> DocumentScrollView::zoomLevel(double dx, double magnification) {
  const double level = std::trunc((dx / 100.0 + 1.0) * magnification * 100.0);
  if (!std::isfinite(level) || level < std::numeric_limits<int32_t>::min() ||
      level > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(level);
}

// The tool's cursor is set on the page area itself; GTK widgets keep their
// own cursors, so there are no window cursor rectangles to switch off while
// a tool is active and back on after it.
void DocumentScrollView::updateCursor() {
  if (spaceKeyIsDown_) {
    setCursor(mouseIsDown_ ? "grabbing" : "grab");
  } else if (commandKeyIsDown_) {
    setCursor("zoom");
  } else {
    setCursor("default");
  }
}

void DocumentScrollView::setCursor(const std::string &name) {
  cursor_ = name;
  if (window_ != nullptr) window_->setCursor(name);
}
