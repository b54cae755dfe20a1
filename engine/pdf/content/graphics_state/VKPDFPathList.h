#pragma once

// Path lists of a page being interpreted: a VKArray of VKPath, one path per
// subpath, in page coordinates (points, y growing downwards). A path's
// record value is its kind: 0 not classified, 1 general, 2 rectangle,
// 3 ellipse.

#include <cstdint>

#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKRect.h"

class VKArray;
class VKPath;
struct VKPDFContext;
struct VKPDFPage;

enum VKPDFPathKind : int32_t {
  kVKPDFPathUnclassified = 0,
  kVKPDFPathGeneral = 1,
  kVKPDFPathRectangle = 2,
  kVKPDFPathEllipse = 3
};

// Bits of a path's flags.
enum VKPDFPathFlag : uint16_t {
  kVKPDFPathOpen = 0x1,
  kVKPDFPathBoundsValid = 0x2,
  kVKPDFPathFromRectangle = 0x4,
  kVKPDFPathHasCurves = 0x8,
  kVKPDFPathCurveAdded = 0x10,
  kVKPDFPathSidesSwapped = 0x40,
  kVKPDFPathTopBottomSwapped = 0x80
};

// Appends a new empty open path, creating the list when *slot is null.
void VKPDFBeginPath(VKPDFContext *context, VKPDFPage *page, VKArray **slot);
// Appends a point to the last path. With curve set (and a previous point)
// the record holds the second control point as anchor, the first as left
// direction and the end point as right direction; they are moved into place
// in the caller's record.
void VKPDFAddPathPoint(VKPDFContext *context, VKPDFPage *page, VKArray **slot, VKPathPoint *point,
                       int32_t curve);
bool VKPDFPointsNearlyEqual(const VKPathPoint *a, const VKPathPoint *b, double tolerance);
void VKPDFCloseFirstPath(VKPDFContext *context, VKPDFPage *page, VKArray **slot);
// The rectangle operator: a closed four-point path of kind 2; 1 when added.
int32_t VKPDFAddRectPath(VKPDFContext *context, VKPDFPage *page, VKArray **slot,
                         const VKRect *rect);

// 0 for no list; 1 for several paths; else the kind of its one path when
// that has more than one point, else 0.
int32_t VKPDFPathListKind(VKArray *list);
// True, with its bounds, when the list is one upright rectangle: four
// corners, or five with the first repeated, without curves.
bool VKPDFPathListUprightRectangle(VKArray *list, VKRect *out);
// The bounds of the list (one path: its bounds as they are); out may be null.
void VKPDFPathListBounds(VKArray *list, VKRect *out);
// The union of the paths' bounds, also for a single path.
void VKPDFPathListBoundsUnion(VKArray *list, VKRect *out);
void VKPDFComputePathBounds(VKPath *path);
void VKPDFClassifyPaths(VKArray *list);
void VKPDFUpdatePathListBounds(VKArray *list);
// Replaces the list in *slot by a new list of the same paths; the old list
// is not released (a saved graphics state still holds it).
void VKPDFCopyPathList(VKArray **slot);
int32_t VKPDFCountMultiPointPaths(VKArray *list);
// Folds the page's current path list into its clip path list: the clip
// step of W and W* (VKPDFApplyClipPath).
void VKPDFCombineClipPath(VKPDFContext *context, VKPDFPage *page);

// Page geometry tests; tolerances are absolute, in points.
// True when all four sides differ by at most 1.0 (VKRectSidesWithin1).
bool VKRectsNearlyEqual1(const VKRect *a, const VKRect *b);
// A horizontal line (top and bottom within the tolerance) lying inside the
// rectangle. Kept with the shared geometry tests for the finders that test
// lines against areas; today's finders test rules by their ends and
// characters by their origins (VKPDFPointInRectTolerant), so none calls it.
bool VKPDFLineInsideRect(const VKRect *line, const VKRect *rect, double tolerance);
// True when the point lies in the rectangle, each side allowing 1.25 beyond
// it (VKRectContainsPoint).
bool VKPDFPointInRectTolerant(double x, double y, const VKRect *rect);
bool VKPDFRectIntersectTolerant(const VKRect *a, const VKRect *b, VKRect *out);
double VKPDFSnapAngle(double angle, double tolerance);
// For a page turned a quarter (90 or 270 as shown) exchanges top with left
// and bottom with right: the box transposition for a rotated page
// (VKPDFTransposeBoxForRotation).
void VKPDFSwapRectForRotation(VKRect *rect, int32_t rotation);
