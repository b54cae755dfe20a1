#pragma once

// A filled shape drawn in a drop-shadow style just before an object, and
// offset from it by a few points, becomes that object's drop shadow.

class VKPageItem;
struct VKPDFContext;
struct VKPDFPageObject;

// Called by the converters right after a page item was made for the
// object: when the nearest drawing object before it is a shadow that meets
// it, the item gets a drop shadow and the shadow's own item goes.
void VKPDFMakeDropShadow(VKPDFContext *context, VKPageItem *item, VKPDFPageObject *object);
