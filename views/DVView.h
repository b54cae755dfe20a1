#pragma once

// The base of every page view: a rectangle in its superview with ordered
// subviews, drawn on a canvas. Coordinates are y downwards (every view is
// flipped); a frame is an origin and size in the superview, the bounds the
// same size in the view's own coordinates.
//
// A view is an engine object, so the model's view fields can hold it. A view
// retains its subviews; the superview pointer is not owned. Views are made,
// changed and drawn on the main thread.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "platform/canvas/Canvas.h"
#include "platform/imageio/BitmapImage.h"
#include "views/DVEvent.h"

// View type codes answered by getViewType.
enum DVViewType : int32_t {
  kDVViewTypeNone = 0,
  kDVViewTypeDocument = 1,
  kDVViewTypeSpreadLayer = 2,
  kDVViewTypeSpreadSeparator = 3,
  kDVViewTypeMasterPage = 4,
  kDVViewTypeBox = 5,
  kDVViewTypeText = 6,
  kDVViewTypeTextOnPath = 7,
  kDVViewTypeDropShadow = 8,
  kDVViewTypeTransparencyGroup = 9,
};

class DVView;

// Whoever shows a view tree (a window, an export) learns here which part of
// it must be drawn again.
class DVViewHost {
 public:
  virtual ~DVViewHost() = default;
  // rect is in the root view's bounds coordinates.
  virtual void viewNeedsDisplay(DVView *root, const VKCGRect &rect) = 0;
};

class DVView : public VKObject {
 public:
  explicit DVView(const VKCGRect &frame = {});

  virtual int32_t getViewType() const { return kDVViewTypeNone; }

  const VKCGRect &frame() const { return frame_; }
  // A new frame keeps the bounds origin and takes the frame's size.
  void setFrame(const VKCGRect &frame);
  VKCGRect bounds() const {
    return {boundsOrigin_.x, boundsOrigin_.y, frame_.width, frame_.height};
  }
  void setBoundsOrigin(VKPoint origin);

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }

  DVView *superview() const { return superview_; }
  // Back to front.
  const std::vector<DVView *> &subviews() const { return subviews_; }
  // Adds the view in front of the others, taking it from its former
  // superview; refused (false) for the view itself and its ancestors.
  bool addSubview(DVView *view);
  // The superview's reference is dropped, which may delete the view.
  void removeFromSuperview();
  // Puts the subviews in the order of `before` (a strict weak order); the
  // views and their references stay.
  template <typename Before>
  void sortSubviews(Before before) {
    std::stable_sort(subviews_.begin(), subviews_.end(), before);
    subviewsChanged();
  }
  // A stamp of the subview list: it changes whenever the list may have
  // (a view added, removed or the list sorted), and no two views ever hold
  // the same one, so a view made where another was does not look unchanged.
  // What was read of the list holds while the stamp is the one read with it.
  uint64_t subviewsStamp() const { return subviewsStamp_; }

  // The host of the tree this view belongs to (set on the root).
  void setHost(DVViewHost *host) { host_ = host; }
  DVViewHost *host() const;

  // Asks the host to draw the whole view again (false asks nothing).
  void setNeedsDisplay(bool needed);
  // Asks the host to draw a rectangle of the view (bounds coordinates) again.
  void setNeedsDisplayInRect(const VKCGRect &rect);

  // A point in another view of the same tree (null: the window, the space
  // the root's frame is in) expressed in this view, and the reverse.
  VKPoint convertPoint(VKPoint point, const DVView *fromView) const;
  VKPoint convertPointToView(VKPoint point, const DVView *toView) const;

  // Draws the view (dirty: the part to draw, in bounds coordinates).
  virtual void drawRect(ardix::platform::Canvas &canvas, const VKCGRect &dirty);
  virtual bool acceptsFirstMouse(const DVEvent *event) const;
  virtual void mouseDown(const DVEvent &event);

  // Draws the view and its subtree into the canvas, whose current transform
  // puts this view's bounds where they belong: rect (bounds coordinates) is
  // the part to draw. Hidden views and their subviews draw nothing; a
  // subview whose frame misses rect is skipped.
  virtual void displayRect(ardix::platform::Canvas &canvas, const VKCGRect &rect);

  // A one-page PDF of a rectangle of the view (bounds coordinates), vectors
  // kept; empty when it cannot be made.
  std::vector<uint8_t> dataWithPDFInsideRect(const VKCGRect &rect);
  // A bitmap of a rectangle of the view at a scale (pixels per unit),
  // transparent where nothing is drawn.
  std::optional<ardix::platform::BitmapImage> cacheDisplayInRect(const VKCGRect &rect,
                                                                 double scale);
  // True while this thread draws views into a PDF or bitmap capture rather
  // than on screen.
  static bool drawingOffscreen();

 protected:
  ~DVView() override;

 private:
  void subviewsChanged();
  VKPoint convertToWindow(VKPoint point) const;
  VKPoint convertFromWindow(VKPoint point) const;

  VKCGRect frame_;
  VKPoint boundsOrigin_;
  bool hidden_ = false;
  bool clipsToBounds_ = false;
  DVView *superview_ = nullptr;
  std::vector<DVView *> subviews_;
  uint64_t subviewsStamp_ = 0;
  DVViewHost *host_ = nullptr;
};
