#pragma once

// Text services of the page items' painting that are not built yet: the
// rule line of a column rule, the shift of a story's markers after a
// marker's text changed length, and the element list of a path.
//
// Stand-ins until those services are built: the rule is a plain line of
// the rule's width in its solid colour (a gradient in its first stop's), the
// markers do not shift, and a path's elements are copied as they are (the
// canvas path knows only lines and cubic curves).

#include <cstdint>
#include <vector>

#include "engine/model/classes/VKPageItemDrawing.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasPath.h"

namespace vkReader {
class VKDocument;
}
struct VKStoryRec;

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

// Strokes the line from start to end with the column rule's width and type
// in the colour (a VKColor, gradient or solid).
void VKDrawRuleLine(ardix::platform::Canvas &canvas, const VKItemAppearance &appearance,
                    const VKColumnRuleRec &rule, ardix::platform::CanvasPoint start, ardix::platform::CanvasPoint end,
                    const VKObject *color);
// Moves the story's later marker positions and its frames' text ranges by
// the change in length at the story position.
void VKShiftStoryMarkers(vkReader::VKDocument *document, VKStoryRec *story, int32_t position, int32_t change);
// The elements of the path in order; empty for an empty path.
std::vector<VKPathElement> VKPathElementsFromCGPath(const ardix::platform::CanvasPath &path);
