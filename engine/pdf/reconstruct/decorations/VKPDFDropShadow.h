#pragma once

// A filled shape drawn in a drop-shadow style just before an object, and
// offset from it by a few points, becomes that object's drop shadow.

class VKPageItem;
struct VKPDFContext;
struct VKPDFPageObject;

// Called by the converters right after a page item was made for the
// object: when the nearest drawing object before it is a shadow that meets
// it, the item gets a drop shadow and the shadow's own item goes.
// The offset is measured between the two boxes as drawn (each part above 7
// or below 0 becomes 7), not taken from the style's own /Offset: the page
// shows the shadow where it was drawn, and a style's offset that disagrees
// with the drawing would move the shadow away from it. An object that is
// itself drawn in a shadow style gets no shadow of its own.
void VKPDFMakeDropShadow(VKPDFContext *context, VKPageItem *item, VKPDFPageObject *object);
