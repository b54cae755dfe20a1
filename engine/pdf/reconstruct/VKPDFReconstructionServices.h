#pragma once

// Small services that the page driver, the text-frame builders and the
// converters share: tests on page items, the current text frame, the
// current layer, the removal of a page item that turned out to be unwanted,
// and the hooks the reading steps call at fixed points.

#include <cstdint>

class VKBinaryDict;

class VKDocLayer;
class VKPageItem;
struct VKPDFContext;
struct VKPageItemRec;

// 1 when the page item is not null.
int32_t VKPDFHasPageItem(VKPDFContext *context, VKPageItem *item);
// 1 for a text frame (item kind 3), 0 for any other item and for null.
int32_t VKPDFIsTextFrame(const void *unused, const VKPageItem *item);
// Makes the item the context's current text frame; null clears it. Nothing
// without a context.
void VKPDFSetCurrentTextFrame(VKPDFContext *context, VKPageItem *item);
// The layer of the context's current layer id, or of the document's active
// layer when that id is 0; null without a document, without layers, or when
// no layer has the id.
VKDocLayer *VKPDFCurrentLayer(VKPDFContext *context);
// Takes the item out of the list that holds it, clears every reference that
// page reconstruction keeps to it (the current text frame, the page objects
// it was made from, the story it shows) and releases it: 1. An item that is
// in a holder's list but cannot be found there is left alone: 0, nothing
// changed.
int32_t VKPDFDiscardPageItem(VKPDFContext *context, VKPageItem *item);
// The page driver makes no extra page item (no VKPDFNoPageItem), passes no
// value through an identity step (no VKPDFIdentity) and calls no hook from
// the multi-path converter (no VKPDFTextFrameHook): at those points the
// reconstruction has nothing to do, so no do-nothing function stands there.
// Asked before a document of more than one page is read without a page
// range; a status other than 0 ends the read with it. 0.
int32_t VKPDFDocumentHook();
// Stores a number attribute (kVKAttributeTypeDouble, otherwise as int32)
// under its id, replacing one of that id.
void VKPDFSetNumberAttribute(VKBinaryDict *attributes, int32_t id, int32_t type, double value);
// Where the spread puts the left edge of the item's page: the page's own
// horizontal translation; without a page, that of a page centred on its
// spread, or 0 when the pages face each other.
double VKPDFPageLeftEdge(const VKPDFContext *context, const VKPageItemRec &item);
