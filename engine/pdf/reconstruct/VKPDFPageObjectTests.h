#pragma once

// Questions the converters ask of a page object before they convert it.

#include <cstdint>

#include "engine/foundation/geometry/VKRect.h"

struct VKPDFContext;
struct VKPDFPageObject;

// True when the object lies off the page or is degenerate (and the import
// settings do not keep off-page objects); an object whose box is off the
// page but one of whose paths is on it stays.
bool VKPDFIsObjectOffPage(VKPDFContext *context, VKPDFPageObject *object);
// True when the object carries an image with a file and more than 2 x 2
// samples.
bool VKPDFObjectHasImage(const VKPDFPageObject *object);
// The plain white shape test (VKPDFIsPlainWhiteShape): true for an
// unstroked rectangle or single outline filled with Paper (or not filled)
// that does not come from an annotation and has no blend.
bool VKPDFIsPlainBackgroundRect(VKPDFContext *context, const VKPDFPageObject *object);
// The covering test (VKPDFCoversEarlierObject): true when an earlier object
// of the page that became a page item intersects this one; objects from
// annotations always count as covering.
bool VKPDFOverlapsEarlierObject(VKPDFContext *context, const VKPDFPageObject *object);
// True when the rectangle reaches every page edge, or lies within 12 points
// of each.
bool VKPDFRectCoversPage(const VKPDFContext *context, const VKRect *rect);

// The record distance places before the object (null past the start of
// the list, found from the object's index) and after it (null past the end
// record, which every list ends with).
const VKPDFPageObject *VKPDFPreviousObject(const VKPDFPageObject *object, int32_t distance);
VKPDFPageObject *VKPDFFollowingObject(VKPDFPageObject *object, int32_t distance);
