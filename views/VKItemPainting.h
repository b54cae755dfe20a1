#pragma once

// Painting a page item's frame path and the pages' rectangles: solid and
// gradient fills, strokes with their alignment, dash patterns fitted to the
// item, multi-line stroke types and arrowheads, column rules, the item's
// drawn bounds, corner-effect paths and pixel-snapped rectangles.
//
// (dx, dy) is the translation drawn with the item's matrix: every drawing
// concatenates (a, b, c, d, dx, dy) of the appearance's rotation matrix
// unless that is the identity.

#include <vector>

#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKPageItemDrawing.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "platform/canvas/Canvas.h"

class VKArray;
class VKColor;

// One element of a path: type 0 move, 1 line, 2 quadratic curve, 3 cubic
// curve, 4 close; the curve flag is 1 for curves. Moves and lines hold their
// point in all three points; a quadratic curve uses the first control point.
struct VKPathElement {
  int16_t type = 0;
  int16_t curve = 0;
  ardix::platform::CanvasPoint end;
  ardix::platform::CanvasPoint control1;
  ardix::platform::CanvasPoint control2;
};

// The path's elements in order as path point records: moves and lines with
// their point as anchor and both control points; cubic curves with their
// control points; a close with nothing set. Empty for an empty path.
std::vector<VKPathElement> VKPathToPointData(const ardix::platform::CanvasPath &path);
// Path building from path point records, with no transform. Paths and
// images are values owned by whoever holds them (CanvasPath, the platform
// image), so there is no release-and-clear helper for either; rectangles
// and points are copied and made as plain values (VKCGRect, CanvasPoint)
// rather than through copy and make functions.
ardix::platform::CanvasPath VKPathCreate();
void VKPathMoveTo(ardix::platform::CanvasPath &path, const VKPathElement &element);
void VKPathLineTo(ardix::platform::CanvasPath &path, const VKPathElement &element);
void VKPathCurveTo(ardix::platform::CanvasPath &path, const VKPathElement &element);
void VKPathClose(ardix::platform::CanvasPath &path);

// A dash pattern and its phase; no lengths means a solid line.
struct VKDashPattern {
  std::vector<double> lengths;
  double phase = 0;
};

// Where a gradient runs across a rectangle: a linear gradient from start to
// end, a radial one from radius 0 at start to endRadius about the same
// centre.
struct VKGradientGeometry {
  bool radial = false;
  ardix::platform::CanvasPoint start;
  ardix::platform::CanvasPoint end;
  double endRadius = 0;
};

// The dash pattern of the appearance's stroke type at the weight, fitted to
// the larger of the frame path's width and height.
VKDashPattern VKDashPatternForStroke(const VKItemAppearance *appearance, double weight);
// The gradient's run over the rectangle at the angle in degrees
// (counter-clockwise as the page shows it): a linear one crosses the
// rectangle along the angle, a radial one fills it from its centre. The
// angle is followed as it is, not in quarter-turn steps: the steps would lay
// every angle from 225 degrees on (a downward 270 among them) along the
// diagonal.
VKGradientGeometry VKGradientGeometryForRect(const ardix::platform::CanvasRect &rect, bool isRadial,
                                             double angle);
// The run of an item's gradient: from its start point over its length at
// its angle when it has a length, else over the rectangle at its angle. The
// item's own start and length (GradientFillStart and GradientFillLength, and
// their stroke kin) place the gradient where the document put it; running it
// across the rectangle instead would move a gradient its document starts
// inside or outside the item.
VKGradientGeometry VKGradientGeometryForPaint(const VKGradientPaint &paint,
                                              const ardix::platform::CanvasRect &rect,
                                              bool isRadial);
// The canvas gradient of a gradient colour's stops (VKGradientData), each
// stop's alpha scaled by alphaFactor, its location (0..1) held to that
// range; CMYK stops are converted to RGB. Empty without stops.
ardix::platform::CanvasGradient VKMakeCMYKGradient(const VKArray *stops, double alphaFactor);
// Draws the gradient over the current clip; without a gradient, nothing:
// the canvas keeps no current path between drawing calls (each call is
// handed its path), so there is no path to stroke in black in its place.
void VKDrawGradientInClip(ardix::platform::Canvas &canvas,
                          const ardix::platform::CanvasGradient *gradient, bool isRadial,
                          double angle);

// A closed rectangle path with the corner effects of the stroke state's
// corner options and radii (kinds 0 square, 1 rounded, 2 inverse rounded,
// 3 inset, 5 fancy, other bevel). Negative radii count as 0.
ardix::platform::CanvasPath VKCornerPath(const VKCGRect &rect, const VKStrokeState &stroke);
// The path bounds and drawn bounds of the item from its frame path, stroke
// (weight and alignment) and arrowheads, measured on the stroked outline.
// The outline is measured by the canvas's own stroke extents, kept to the
// reach of a grey bitmap of the grown bounds plus twice the line width on
// each side, rather than by drawing into such a bitmap; it is measured for
// every stroked item because the model keeps no mark of bounds that need no
// measuring, and the extents cost no bitmap. The item's view rectangle is
// its item box, which the caller places in spread-view coordinates.
void VKComputeItemDrawBounds(VKItemAppearance *appearance);

// Fills the item's frame path with the colour (white when null), with the
// object blend mode (the fill blend mode when the object's is 0).
void VKFillItemPath(ardix::platform::Canvas &canvas, const VKItemAppearance *appearance,
                    const VKColor *color, double dx, double dy);
// Fills the frame path (isStroke false) or paints its stroke with the fill
// or stroke gradient; nothing without a gradient holding stops.
void VKDrawItemGradient(ardix::platform::Canvas &canvas, const VKItemAppearance *appearance,
                        bool isStroke, double dx, double dy);
// Strokes the frame path at the weight: multi-line and dashed stroke types,
// a stroke gradient, or the colour (black when null) with the stroke
// alignment; then the arrowheads when asked for (solid strokes only).
void VKStrokeItemPath(ardix::platform::Canvas &canvas, const VKItemAppearance *appearance,
                      const VKColor *color, bool arrowheads, double dx, double dy, double weight);
// Stroke types 1 to 7: the full stroke, then the gap and inner lines when
// there is a gap colour or gradient. Other types draw the full stroke with
// their dash pattern.
void VKStrokeItemMultiLine(ardix::platform::Canvas &canvas, const VKItemAppearance *appearance,
                           const VKColor *color, double dx, double dy, double weight);
// One column rule from start to end in the colour (a VKColor, gradient or
// solid) with the rule's weight and stroke type (the rule line,
// VKDrawRuleLine).
void VKDrawColumnRule(ardix::platform::Canvas &canvas, const VKItemAppearance &appearance,
                      const VKColumnRuleRec &rule, ardix::platform::CanvasPoint start,
                      ardix::platform::CanvasPoint end, const VKObject *color);

// A coordinate at the centre of its pixel: the integer part plus 0.5, or
// minus 0.5 when negative.
ardix::platform::CanvasPoint VKSnapPoint(ardix::platform::CanvasPoint point);
// x and y snapped, width and height truncated toward zero.
VKCGRect VKSnapRect(const VKCGRect &rect);
// Fills the snapped rectangle (white for null); the rectangle fill
// (VKFillRect).
void VKFillRectColor(ardix::platform::Canvas &canvas, const VKCGRect &rect, const VKColor *color);
// Strokes the snapped rectangle (black for null; butt caps, miter joins,
// miter limit 4); the rectangle stroke (VKStrokeRect).
void VKStrokeRectFrame(ardix::platform::Canvas &canvas, const VKCGRect &rect, const VKColor *color,
                       double lineWidth);
// A two-segment line along the bottom and right edges of the rectangle (a
// page's edge shadow, VKStrokeShadowLine).
void VKDrawPageEdgeLine(ardix::platform::Canvas &canvas, const VKCGRect &rect, const VKColor *color,
                        bool flipped, double lineWidth);
// Rectangles and points are plain values here: assignment and braced
// initialisers stand in for VKCGRectCopy and VKPointMake, and the platform
// image and path objects free themselves on destruction in place of
// VKReleaseCGImage and VKReleaseCGPath.
// Moves x and y by dx and dy and shrinks width and height by twice as much.
VKCGRect VKCGRectInset(const VKCGRect &rect, double dx, double dy);
// Origin and size of a top, left, bottom, right rectangle.
VKCGRect VKRectToNSRect(const VKRect &rect);
// Moves left and top in by dx and dy, right and bottom by as much.
VKRect VKRectInset(const VKRect &rect, double dx, double dy);
