#pragma once

// A text frame's columns: the rectangles its text flows through (size
// before rotation, stroke, insets, first baseline, vertical justification,
// columns and gutters, drop caps) and the text containers and views made
// for them.

#include <vector>

#include "engine/foundation/geometry/VKCGRect.h"
#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
class DVBoxView;
class DVTextView;
struct VKTextLinkRec;

// The column rectangles in the box view's coordinates, in column order;
// empty without document, box view, page item, layout manager or text. Sets
// the box view's column members and enlarges the drop caps of the text in
// place (once: a second call finds the size it noted).
std::vector<VKCGRect> VKTextFrameColumnRects(vkReader::VKDocument *document, DVBoxView *boxView,
                                             VKTextLinkRec *slot,
                                             ardix::platform::AttributedString &text);

// One container and one text view (a path-text view for the item's
// path-text slot) per column rectangle, added to the box view and its layout
// manager in column order; the first view, or null.
DVTextView *VKBuildTextFrameViews(vkReader::VKDocument *document, DVBoxView *boxView,
                                  VKTextLinkRec *slot, ardix::platform::AttributedString &text);
