/*
 * Keeps a tree of views, each placed in its parent by a frame and scrolled by a bounds origin, and
 * draws it onto a canvas. A parent holds a reference to each subview, while a subview points back
 * without one. Redraw requests climb from a view to the root, which passes them to its host;
 * drawing goes down the same tree, parent before subviews and subviews in list order. Captures
 * reuse that drawing path with a per-thread mark set.
 */
#include "views/DVView.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/canvas/RectCapture.h"

using ardix::platform::Canvas;
using ardix::platform::CanvasRect;

namespace {

// Rectangles with a NaN or infinite member are turned away at the entry points, as one such value
// would spread through every sum of offsets.
bool IsFinite(const VKCGRect &rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
         std::isfinite(rect.height);
}

CanvasRect ToCanvasRect(const VKCGRect &rect) { return {rect.x, rect.y, rect.width, rect.height}; }

VKCGRect ToViewRect(const CanvasRect &rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// The last subview-list stamp handed out, by any view on any thread.
std::atomic<uint64_t> gLastSubviewsStamp{0};

}  // namespace

DVView::DVView(const VKCGRect &frame) {
  if (IsFinite(frame)) frame_ = frame;
  subviewsChanged();
}

void DVView::subviewsChanged() {
  // fetch_add returns the value before the addition, so the first stamp is 1. Relaxed order is
  // enough because only the number's uniqueness matters, not the order of other memory.
  subviewsStamp_ = gLastSubviewsStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

DVView::~DVView() {
  for (DVView *view : subviews_) {
    // A subview may outlive its parent through another reference, so its back pointer is cleared
    // before the release.
    view->superview_ = nullptr;
    view->release();
  }
}

void DVView::setFrame(const VKCGRect &frame) {
  if (IsFinite(frame)) frame_ = frame;
}

void DVView::setBoundsOrigin(VKPoint origin) {
  if (std::isfinite(origin.x) && std::isfinite(origin.y)) boundsOrigin_ = origin;
}

void DVView::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  // What the view covered (or will cover) must be drawn again.
  if (superview_ != nullptr) {
    superview_->setNeedsDisplayInRect(frame_);
  } else {
    setNeedsDisplay(true);
  }
}

bool DVView::addSubview(DVView *view) {
  if (view == nullptr) return false;
  // The walk starts at this view, so adding a view to itself or to its own descendant is refused
  // and the tree stays free of cycles.
  for (const DVView *ancestor = this; ancestor != nullptr; ancestor = ancestor->superview_)
    if (ancestor == view) return false;
  // Retained first, since leaving the old parent releases what may be the last reference. A view
  // already in this list moves to its end and so draws last.
  view->retain();
  view->removeFromSuperview();
  view->superview_ = this;
  subviews_.push_back(view);
  subviewsChanged();
  return true;
}

void DVView::removeFromSuperview() {
  DVView *parent = superview_;
  if (parent == nullptr) return;
  auto found = std::find(parent->subviews_.begin(), parent->subviews_.end(), this);
  if (found != parent->subviews_.end()) parent->subviews_.erase(found);
  parent->subviewsChanged();
  superview_ = nullptr;
  // Must stay last: this may destroy the view.
  release();
}

DVViewHost *DVView::host() const {
  const DVView *root = this;
  while (root->superview_ != nullptr) root = root->superview_;
  return root->host_;
}

void DVView::setNeedsDisplay(bool needed) {
  if (needed) setNeedsDisplayInRect(bounds());
}

void DVView::setNeedsDisplayInRect(const VKCGRect &rect) {
  if (!IsFinite(rect)) return;
  VKCGRect inRoot = rect;
  DVView *root = this;
  while (root->superview_ != nullptr) {
    // With frame x 100 and bounds origin x 20, x 5 here becomes 85 in the parent. The root's own
    // frame is not added, unlike in convertToWindow.
    inRoot.x += root->frame_.x - root->boundsOrigin_.x;
    inRoot.y += root->frame_.y - root->boundsOrigin_.y;
    root = root->superview_;
  }
  if (root->host_ != nullptr) root->host_->viewNeedsDisplay(root, inRoot);
}

VKPoint DVView::convertToWindow(VKPoint point) const {
  for (const DVView *view = this; view != nullptr; view = view->superview_) {
    point.x += view->frame_.x - view->boundsOrigin_.x;
    point.y += view->frame_.y - view->boundsOrigin_.y;
  }
  return point;
}

VKPoint DVView::convertFromWindow(VKPoint point) const {
  // The conversions only shift, so the window position of (0, 0) is the whole offset, and
  // subtracting it undoes convertToWindow.
  VKPoint inWindow = convertToWindow({0, 0});
  return {point.x - inWindow.x, point.y - inWindow.y};
}

VKPoint DVView::convertPoint(VKPoint point, const DVView *fromView) const {
  return convertFromWindow(fromView != nullptr ? fromView->convertToWindow(point) : point);
}

VKPoint DVView::convertPointToView(VKPoint point, const DVView *toView) const {
  VKPoint inWindow = convertToWindow(point);
  return toView != nullptr ? toView->convertFromWindow(inWindow) : inWindow;
}

void DVView::drawRect(Canvas &, const VKCGRect &) {}

bool DVView::acceptsFirstMouse(const DVEvent *) const { return false; }

void DVView::mouseDown(const DVEvent &) {}

void DVView::displayRect(Canvas &canvas, const VKCGRect &rect) {
  if (hidden_ || !IsFinite(rect)) return;
  VKCGRect dirty = rect;
  VKCGRect ownBounds = bounds();
  if (clipsToBounds_ && !VKCGRectIntersection(&rect, &ownBounds, &dirty)) return;
  canvas.saveState();
  if (clipsToBounds_) canvas.clipToRect(ToCanvasRect(ownBounds));
  drawRect(canvas, dirty);
  // The list may change while a subview draws; walk a retained copy.
  std::vector<DVView *> subviews = subviews_;
  // The references keep a subview alive if drawing removes it from the list.
  for (DVView *view : subviews) view->retain();
  for (DVView *view : subviews) {
    VKCGRect inFrame;
    if (view->hidden_ || !VKCGRectIntersection(&dirty, &view->frame_, &inFrame)) continue;
    double dx = view->frame_.x - view->boundsOrigin_.x;
    double dy = view->frame_.y - view->boundsOrigin_.y;
    canvas.saveState();
    canvas.translate(dx, dy);
    // The canvas has moved by dx, so the rectangle moves back by it: with dx 80, a dirty part
    // starting at x 110 starts at 30 for the subview.
    view->displayRect(canvas, {inFrame.x - dx, inFrame.y - dy, inFrame.width, inFrame.height});
    canvas.restoreState();
  }
  for (DVView *view : subviews) view->release();
  canvas.restoreState();
}

namespace {

// A depth rather than a flag, so the end of an inner capture leaves the outer one marked.
thread_local int sOffscreenDepth = 0;

// Marks the drawing of a capture for its lifetime (captures can nest).
struct OffscreenDrawing {
  OffscreenDrawing() { ++sOffscreenDepth; }
  ~OffscreenDrawing() { --sOffscreenDepth; }
  OffscreenDrawing(const OffscreenDrawing &) = delete;
  OffscreenDrawing &operator=(const OffscreenDrawing &) = delete;
};

}  // namespace

bool DVView::drawingOffscreen() { return sOffscreenDepth > 0; }

std::vector<uint8_t> DVView::dataWithPDFInsideRect(const VKCGRect &rect) {
  // The drawing callback holds a bare this; the reference keeps the view alive until the capture
  // returns.
  VKRef<DVView> keep = VKRef<DVView>::retain(this);
  const OffscreenDrawing offscreen;
  return ardix::platform::CapturePDFOfRect(
      ToCanvasRect(rect),
      [this](Canvas &canvas, const CanvasRect &part) { displayRect(canvas, ToViewRect(part)); });
}

std::optional<ardix::platform::BitmapImage> DVView::cacheDisplayInRect(const VKCGRect &rect,
                                                                       double scale) {
  VKRef<DVView> keep = VKRef<DVView>::retain(this);
  const OffscreenDrawing offscreen;
  return ardix::platform::CaptureBitmapOfRect(
      ToCanvasRect(rect), scale,
      [this](Canvas &canvas, const CanvasRect &part) { displayRect(canvas, ToViewRect(part)); });
}
