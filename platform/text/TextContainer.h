#pragma once

// A region text flows into: a size, a padding at both ends of each line
// fragment, and the line-fragment query that says where a proposed line
// may go (overridden for wrap shapes and columns of other forms).

#include <cstdint>

#include "platform/canvas/CanvasTypes.h"

namespace ardix::platform {

class LayoutManager;

enum class LineSweepDirection { left, right, down, up };
enum class LineMovementDirection { doesNotMove, left, right, down, up };

class TextContainer {
 public:
  TextContainer(double width, double height) : width_(width), height_(height) {}
  virtual ~TextContainer() = default;
  TextContainer(const TextContainer &) = delete;
  TextContainer &operator=(const TextContainer &) = delete;

  double width() const { return width_; }
  double height() const { return height_; }
  // Changes the size and tells the layout manager, which lays out again.
  void setSize(double width, double height);

  // Space kept free at both ends of every line fragment (5 points unless
  // set).
  double lineFragmentPadding() const { return lineFragmentPadding_; }
  void setLineFragmentPadding(double padding);

  // Where a line may go: the proposed rectangle (container coordinates, y
  // downwards, as wide as the container) cut to the part the text may use.
  // An empty answer means the container has no room left for the line;
  // remaining receives the rest of the proposed rectangle beside the answer
  // (empty when there is none). The base class cuts the rectangle to the
  // container and answers empty when the line does not fit below.
  virtual CanvasRect lineFragmentRect(const CanvasRect &proposed, LineSweepDirection sweep,
                                      LineMovementDirection movement, CanvasRect *remaining) const;
  // True when every line fragment is the whole width of the container.
  virtual bool isSimpleRectangularTextContainer() const { return true; }

  LayoutManager *layoutManager() const { return layoutManager_; }

 private:
  friend class LayoutManager;
  double width_ = 0;
  double height_ = 0;
  double lineFragmentPadding_ = 5;
  LayoutManager *layoutManager_ = nullptr;
};

}  // namespace ardix::platform
