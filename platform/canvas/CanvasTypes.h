#pragma once

// Values the canvas draws with: points, rectangles, matrices, colours,
// gradients, line styles and blend modes. Coordinates are y downwards, in
// the canvas's units (points for a PDF page, pixels / scale for an image).

#include <cmath>
#include <cstdint>
#include <vector>

namespace ardix::platform {

struct CanvasPoint {
  double x = 0;
  double y = 0;
};

// An origin (top left) and a size.
struct CanvasRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
  }
};

// The six values of an affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct CanvasMatrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;
};

// Red, green, blue and alpha from 0 to 1, alpha not premultiplied. The
// canvas is RGB: other colour spaces are converted before they get here.
struct CanvasColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

enum class CanvasFillRule { nonZero, evenOdd };
enum class CanvasLineCap { butt, round, square };
enum class CanvasLineJoin { miter, round, bevel };

// The blend modes in the order of the IDML blend modes (0 Normal to 15
// Luminosity), then plus-darker: max(0, S + D - 1) per channel, which image
// canvases compose exactly and PDF canvases draw as multiply (PDF has no such
// mode; both agree for black-and-white sources).
enum class CanvasBlendMode : int32_t {
  normal = 0,
  multiply,
  screen,
  overlay,
  softLight,
  hardLight,
  colorDodge,
  colorBurn,
  darken,
  lighten,
  difference,
  exclusion,
  hue,
  saturation,
  color,
  luminosity,
  plusDarker,
};

// The blend mode of an IDML blend-mode code; normal outside 0 to 15.
inline CanvasBlendMode CanvasBlendModeFromCode(int32_t code) {
  return code >= 0 && code <= 15 ? static_cast<CanvasBlendMode>(code) : CanvasBlendMode::normal;
}

struct CanvasGradientStop {
  double offset = 0;  // 0 to 1 along the gradient
  CanvasColor color;
};

struct CanvasGradient {
  std::vector<CanvasGradientStop> stops;
  // Whether the end colours continue beyond the start and end.
  bool extend = true;
};

// A shadow cast by everything drawn while it is set: offset in canvas units,
// y downwards (an offset measured y upwards, as in unflipped toolkit
// coordinates, has its y negated), and a blur radius of about twice the
// Gaussian's standard deviation. Neither is changed by the current transform.
// The default colour is black at one third, as toolkit shadows have.
struct CanvasShadow {
  CanvasPoint offset;
  double blurRadius = 0;
  CanvasColor color{0, 0, 0, 1.0 / 3.0};
};

}  // namespace ardix::platform
