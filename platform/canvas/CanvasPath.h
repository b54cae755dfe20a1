#pragma once

// A path to fill, stroke or clip with: subpaths of lines and cubic curves.
// Elements with a coordinate that is not finite are dropped as they are added
// (they would put the drawing library into an error state), so a path holds
// only finite numbers.

#include <vector>

#include "platform/canvas/CanvasTypes.h"

namespace ardix::platform {

class CanvasPath {
 public:
  enum class Kind { moveTo, lineTo, curveTo, close };
  struct Element {
    Kind kind;
    CanvasPoint points[3];  // moveTo and lineTo use the first, curveTo all three
  };

  void moveTo(double x, double y);
  // A line or curve without a current point starts a subpath there.
  void lineTo(double x, double y);
  void curveTo(double x1, double y1, double x2, double y2, double x, double y);
  // A quadratic curve, kept as the equal cubic.
  void quadTo(double x1, double y1, double x, double y);
  void close();
  void addRect(const CanvasRect &rect);
  // The ellipse inscribed in the rectangle, as four cubic curves.
  void addEllipse(const CanvasRect &rect);

  // Room for elements in all, for a path whose size is known before it is
  // built.
  void reserve(size_t elements) { elements_.reserve(elements); }

  // The path with every point mapped through the matrix.
  CanvasPath transformed(const CanvasMatrix &matrix) const;

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element> &elements() const { return elements_; }

 private:
  // Room for more elements than the path holds.
  void makeRoom(size_t more);

  std::vector<Element> elements_;
  CanvasPoint current_;
  CanvasPoint subpathStart_;
  bool hasCurrentPoint_ = false;
};

}  // namespace ardix::platform
