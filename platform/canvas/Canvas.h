#pragma once

// A drawing context over cairo: graphics state, transforms, paths filled and
// stroked, clipping, colours, gradients, images, transparency groups, blend
// modes and shadows. ImageCanvas and PDFCanvas give it a surface; a window
// host wraps the context it was handed.
//
// Coordinates are y downwards. Numbers that are not finite, singular
// transforms and unusable dash patterns are dropped before they reach cairo,
// which would otherwise put the whole context into an error state. Once the
// context fails all the same, isValid() turns false and drawing does nothing.
// Used by one thread at a time.

#include <functional>
#include <vector>

#include "platform/canvas/CanvasPath.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/imageio/BilevelImage.h"
#include "platform/imageio/BitmapImage.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace ardix::platform {

class Canvas {
 public:
  // Draws through a context made elsewhere (a window's), holding a reference
  // to it. baseScale is how many device units one canvas unit covers, which
  // shadows use for their offset and blur.
  explicit Canvas(cairo_t *context, double baseScale = 1);
  virtual ~Canvas();
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;

  bool isValid() const;

  // Graphics state: transform, clip, colours, line style, blend mode, shadow.
  // A restore without its save is ignored.
  void saveState();
  void restoreState();

  void translate(double x, double y);
  void scale(double sx, double sy);
  void rotate(double radians);
  void concat(const CanvasMatrix &matrix);
  CanvasMatrix currentMatrix() const;

  void setFillColor(const CanvasColor &color);
  void setStrokeColor(const CanvasColor &color);
  void setLineWidth(double width);
  void setLineCap(CanvasLineCap cap);
  void setLineJoin(CanvasLineJoin join);
  void setMiterLimit(double limit);
  // Dash lengths and phase; an empty, negative or all-zero pattern draws solid.
  void setLineDash(const std::vector<double> &lengths, double phase);
  // Largest distance between a curve and the lines that stand for it.
  void setFlatness(double flatness);
  void setBlendMode(CanvasBlendMode mode);
  void setShadow(const CanvasShadow &shadow);
  void clearShadow();

  void fillPath(const CanvasPath &path, CanvasFillRule rule = CanvasFillRule::nonZero);
  void strokePath(const CanvasPath &path);
  // The bounding box of the path's stroke with the current line style, in
  // current coordinates; empty for an empty path.
  CanvasRect strokeBounds(const CanvasPath &path) const;
  void fillRect(const CanvasRect &rect);
  void strokeRect(const CanvasRect &rect);
  void clipToPath(const CanvasPath &path, CanvasFillRule rule = CanvasFillRule::nonZero);
  void clipToRect(const CanvasRect &rect);
  // The clip's bounding box in current coordinates.
  CanvasRect clipBounds() const;

  // Gradients fill the whole clip.
  void drawLinearGradient(const CanvasGradient &gradient, CanvasPoint start, CanvasPoint end);
  void drawRadialGradient(const CanvasGradient &gradient, CanvasPoint startCenter,
                          double startRadius, CanvasPoint endCenter, double endRadius);
  // The path stroked with the current line style and a gradient for paint.
  void strokePathWithLinearGradient(const CanvasPath &path, const CanvasGradient &gradient,
                                    CanvasPoint start, CanvasPoint end);
  void strokePathWithRadialGradient(const CanvasPath &path, const CanvasGradient &gradient,
                                    CanvasPoint startCenter, double startRadius,
                                    CanvasPoint endCenter, double endRadius);

  // The image scaled into the rectangle, upright, at an opacity from 0 to 1.
  void drawImage(const BitmapImage &image, const CanvasRect &rect, double opacity = 1);
  void drawSurface(cairo_surface_t *surface, const CanvasRect &rect, double opacity = 1);
  // How many device pixels the rectangle's width and its height each span
  // under the current transform, rounded up, when the canvas draws into
  // pixels: what an image drawn into it needs of its own. False for other
  // targets (PDF), which take an image at its own size.
  bool devicePixelsSpanned(const CanvasRect &rect, int32_t *width, int32_t *height) const;
  // A 1-bit image scaled into the rectangle, upright, as a mask: its ink
  // painted in the colour (at the colour's alpha), its other pixels leaving
  // what lies under them. The image is drawn from its own bits, with no
  // RGBA copy.
  void drawBilevelImage(const BilevelImage &image, const CanvasRect &rect, const CanvasColor &ink);

  // What is drawn until the matching end is composed as one layer, with the
  // blend mode and shadow in force at the begin and the opacity at the end.
  // Inside, the blend mode is normal and there is no shadow.
  void beginTransparencyGroup();
  void endTransparencyGroup(double opacity = 1);

  // For platform code that draws with cairo itself (text, placed PDF pages):
  // draw runs on the context with the current blend mode and shadow applied
  // to what it draws; nothing runs once the canvas is invalid.
  void drawWithContext(const std::function<void(cairo_t *)> &draw);
  // Whether drawWithContext draws straight onto the context (no shadow, no
  // blend mode composed through a layer of its own): then several drawings
  // made in one call look as they would made one call each.
  bool drawsDirectly() const;
  // The context itself; null once invalid.
  cairo_t *context() const;

 protected:
  Canvas() = default;
  // Takes over one reference to the context.
  void adoptContext(cairo_t *context, double baseScale);
  // Ends every open group and restores every saved state.
  void unwindStates();
  // Back to the state of a fresh context: no transform, no clip.
  void resetState();

 private:
  struct State {
    CanvasColor fill{0, 0, 0, 1};
    CanvasColor stroke{0, 0, 0, 1};
    CanvasBlendMode blend = CanvasBlendMode::normal;
    bool hasShadow = false;
    CanvasShadow shadow;
    bool opensGroup = false;
  };

  bool ready() const;
  void appendPath(const CanvasPath &path) const;
  // Runs a drawing operation with the current blend mode and shadow.
  void perform(const std::function<void(cairo_t *)> &draw);
  bool targetIsImage() const;
  void paintShadow(cairo_pattern_t *group, const State &state);
  void composePlusDarker(cairo_pattern_t *group);
  // Paints the clip, or strokes the path when there is one.
  void paintGradient(cairo_pattern_t *pattern, const CanvasGradient &gradient,
                     const CanvasPath *stroke = nullptr);

  cairo_t *context_ = nullptr;
  double baseScale_ = 1;
  std::vector<State> states_{State{}};
};

}  // namespace ardix::platform
