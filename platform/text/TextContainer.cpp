/*
 * Keeps a container's size and padding, tells an attached layout manager when either is set, and
 * cuts proposed line rectangles to the container.
 */
#include "platform/text/TextContainer.h"

#include <algorithm>
#include <cmath>

#include "platform/text/LayoutManager.h"

namespace ardix::platform {

void TextContainer::setSize(double width, double height) {
  width_ = width;
  height_ = height;
  if (layoutManager_ != nullptr) layoutManager_->textContainerChangedGeometry(this);
}

void TextContainer::setLineFragmentPadding(double padding) {
  lineFragmentPadding_ = std::isfinite(padding) && padding > 0 ? padding : 0;
  if (layoutManager_ != nullptr) layoutManager_->textContainerChangedGeometry(this);
}

CanvasRect TextContainer::lineFragmentRect(const CanvasRect &proposed, LineSweepDirection,
                                           LineMovementDirection, CanvasRect *remaining) const {
  if (remaining != nullptr) *remaining = {};
  // The negated comparisons also turn away a NaN size.
  if (!proposed.isFinite() || !(width_ > 0) || !(height_ > 0)) return {};
  const double left = std::max(0.0, proposed.x);
  const double right = std::min(width_, proposed.x + proposed.width);
  // Only the sides are cut: in a width of 200, x -10 with width 250 becomes 0 to 200. A line
  // crossing the top or bottom is refused whole.
  if (right <= left || proposed.y < 0 || proposed.y + proposed.height > height_) return {};
  return {left, proposed.y, right - left, proposed.height};
}

}  // namespace ardix::platform
