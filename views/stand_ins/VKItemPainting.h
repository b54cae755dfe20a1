#pragma once

// Painting a page item's frame path and the pages' rectangles: fills,
// strokes, gradients and the item's drawing bounds.
//
// Stand-ins until the item painting is built: fills are solid (a gradient
// paints in its first stop's colour), strokes follow the frame path plainly
// (no dashes, arrowheads or multi-line styles), and the drawing bounds are
// the path bounds grown by half the stroke.

#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKPageItemDrawing.h"
#include "platform/canvas/Canvas.h"

class VKColor;

// A closed rectangle path whose corners follow the stroke state's corner
// options (1 rounded, 2 inverse rounded, 3 inset, 4 bevel, 5 fancy, other
// square) with its radii, each clamped to half the width and height.
ardix::platform::CanvasPath VKRectPathWithCorners(const VKCGRect &rect, const VKStrokeState &stroke);
// The path bounds and drawing bounds of the item from its frame path and
// stroke.
void VKComputeItemDrawBounds(VKItemAppearance *appearance);

// Fills the item's frame path with the colour (white when null) under the
// rotation matrix moved by (dx, dy), with the object blend mode (the fill
// blend mode when the object's is 0).
void VKFillItemPath(ardix::platform::Canvas &canvas, const VKItemAppearance *appearance,
                    const VKColor *color, double dx, double dy);
// Strokes the item's frame path the same way at the width, with the stroke
// state's caps, joins and miter limit.
void VKStrokeItemPath(ardix::platform::Canvas &canvas, const VKItemAppearance *appearance,
                      const VKColor *color, bool arrowheads, double dx, double dy, double width);
// Fills the frame path with the fill gradient (stroke: paints the stroke
// with the stroke gradient).
void VKGradientFillItemPath(ardix::platform::Canvas &canvas, const VKItemAppearance *appearance,
                            bool stroke, double dx, double dy);

// A rectangle with its origin moved to the pixel centre (x and y truncated,
// plus 0.5) and its size truncated, filled (white for null) or stroked
// (black for null; butt caps, miter joins, miter limit 4).
void VKFillRect(ardix::platform::Canvas &canvas, const VKCGRect &rect, const VKColor *color);
void VKStrokeRect(ardix::platform::Canvas &canvas, const VKCGRect &rect, const VKColor *color,
                  double lineWidth);
// An open two-segment line just outside the rectangle's bottom and right
// edges (a page shadow).
void VKStrokeShadowLine(ardix::platform::Canvas &canvas, const VKCGRect &rect, const VKColor *color,
                        bool flipped, double lineWidth);
// Moves x and y by dx and dy and shrinks width and height by twice as much.
VKCGRect VKCGRectInset(const VKCGRect &rect, double dx, double dy);
// Origin and size of a top, left, bottom, right rectangle.
VKCGRect VKRectToNSRect(const VKRect &rect);
