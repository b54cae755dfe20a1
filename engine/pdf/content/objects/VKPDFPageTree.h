#pragma once

// The page tree read into one page record per page, in document order.
// Every node inherits the boxes, rotation and resources of all its
// ancestors; a node's own entries replace them for itself and its kids.
// Inheritable page attributes belong to the whole tree in PDF, so a page
// under a /Pages node with its own /MediaBox or /Resources is that size and
// uses those fonts in every viewer; taking them from the root alone would
// give such pages the wrong size and lose their resources.
// Walks are guarded against cycles and bounded in depth.

#include <cstdint>

#include "engine/foundation/geometry/VKRect.h"

class VKData;
struct VKPDFContext;
struct VKPDFObjectRef;
struct VKPDFPage;

// Page-mode codes (bits 17-19 of the flag words). Catalog and page nodes use
// the one numbering of the document flag word, so a mode read from either
// means the same.
enum VKPDFPageMode : uint32_t {
  kVKPDFPageModeUseNone = 0,
  kVKPDFPageModeUseOutlines = 1,
  kVKPDFPageModeUseThumbs = 2,
  kVKPDFPageModeFullScreen = 3,
  kVKPDFPageModeUseOC = 4,
  kVKPDFPageModeUseAttachments = 5
};
constexpr uint32_t kVKPDFPageModeShift = 17;
constexpr uint32_t kVKPDFPageLayoutShift = 20;
constexpr uint32_t kVKPDFRightToLeftBit = 1u << 23;

// Reads the nodes of the list (the root's /Kids) and their kids, depth first,
// each inheriting from the page-tree root record.
void VKPDFWalkPageTree(VKPDFContext *context, VKData *kids);
// Reads one node that inherits from parent; its /Kids are left in the
// context's kids slot. 1.
int32_t VKPDFReadPageTreeNode(VKPDFContext *context, VKPDFObjectRef *ref, const VKPDFPage *parent);
// Reads the root of the page tree into the context's root record.
void VKPDFReadPageTreeRoot(VKPDFContext *context, VKPDFObjectRef *ref);

// With /PageMode, /PageLayout, /Direction or /PageDirection as the token:
// reads its value into the bits of *flags and answers true.
bool VKPDFReadViewingKey(VKPDFContext *context, uint32_t *flags);

// Completes and orders the boxes of a page.
void VKPDFNormalisePageBoxes(VKPDFContext *context, VKPDFPage *page);
// Exchanges top and bottom, and left and right, where they are reversed.
void VKPDFSortRect(VKRect *rect);
// The 1-based index of the first page of that object; 0 when none
// (VKPDFPageNumberOfObject).
int32_t VKPDFPageIndexForObject(VKPDFContext *context, int32_t objectNumber);
// The object number of page index (1-based; the first page's outside the
// range; 0 without pages).
int32_t VKPDFPageObjectNumber(VKPDFContext *context, int32_t index);
// The first output intent of an /OutputIntents value: a reference is kept in
// the context's list, a dictionary is read at once; of an array only the
// first element counts, so the intents of a file made for several
// conditions are not mixed into one.
void VKPDFReadFirstOutputIntent(VKPDFContext *context);
