#pragma once

// Stand-in for the drop shadow of page reconstruction until it is built:
// it does nothing.

class VKPageItem;
struct VKPDFContext;
struct VKPDFPageObject;

// Looks for an object drawn under the frame's object as its drop shadow.
void VKPDFMakeDropShadow(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *object);
