#pragma once

// Post-processing of a read document: numbers the pages of master spreads
// and spreads, fits master pages to the pages that apply them, hands master
// columns and margins down, ties page items to their spread, layer and page,
// assigns sections, and ties text frames to their stories. Also the model
// lookups that readers, writers and views share.

#include <cstdint>

class VKArray;
class VKBinaryDict;
class VKPageItem;
class VKSpread;
struct VKDocumentDataRec;
struct VKMatrix;
struct VKStoryRec;

int32_t VKPostProcessDocument(VKDocumentDataRec *rec);

// Marks the stops of used gradients as used, works out the colours of mixed
// inks and flags the mixed inks that others name as their group.
void VKPropagateUsedSwatches(VKDocumentDataRec *rec);
void VKNumberPages(VKDocumentDataRec *rec, VKBinaryDict *dict);
void VKNumberSpreadPages(VKDocumentDataRec *rec, VKBinaryDict *dict, VKSpread *spread);
void VKFitMasterToPage(VKDocumentDataRec *rec, VKPageItem *page, int32_t bindingLocation);
void VKInheritMasterColumns(VKDocumentDataRec *rec, VKPageItem *page, int32_t bindingLocation);
void VKAssignSpreadItems(VKDocumentDataRec *rec, VKSpread *spread, bool isMaster);
// Puts an item (and the children of groups and containers) on the page of
// pageList it lies on; parentTransform (may be null) maps the item into
// spread coordinates.
void VKPlaceItemOnPage(VKDocumentDataRec *rec, const VKArray *pageList, VKPageItem *item,
                       const VKMatrix *parentTransform);
void VKApplySections(VKDocumentDataRec *rec);
int32_t VKFinishSpreads(VKDocumentDataRec *rec);
void VKLinkSpreadStories(VKDocumentDataRec *rec, VKSpread *spread);
// Ties a text frame or text on a path to its stories; groups hand this on
// to their children.
void VKLinkItemStories(VKDocumentDataRec *rec, VKPageItem *item);
// Once per story: follows its chain of segments from the first, ties each
// segment without a frame to the frame before it (adding its length to that
// frame's text link), and links frames where the chain passes from one to
// the next.
void VKThreadStorySegments(VKStoryRec *story);

// Groups get depth + 1 and hand it to their children; other items get depth.
void VKSetGroupDepth(const VKArray *items, int32_t depth);
// Each item gets depth, the members of groups one more, recursively (an
// item met twice keeps its first depth).
void VKSetItemNestingDepth(const VKArray *items, int32_t depth);
// Makes a group of a group or container item and gives it the bounds of its
// first child; 1 for these items and for pages, 0 for all others.
int32_t VKPrepareContainerItem(VKDocumentDataRec *rec, VKPageItem *item);

// The master spread whose Self is masterID; null for 0 or without masters.
VKSpread *VKFindMasterSpread(const VKDocumentDataRec *rec, int32_t masterID);
// The master page that a document page at indexInSpread uses, or null.
VKPageItem *VKMasterPageForPage(const VKDocumentDataRec *rec, int32_t masterID,
                                int32_t indexInSpread, int32_t bindingLocation);
// ActiveLayer when set, else the first layer's id; 0 without layers.
int32_t VKActiveLayerID(const VKDocumentDataRec *rec);
// The record of the story stored under id; null for 0 or without stories.
VKStoryRec *VKStoryRecordForID(const VKDocumentDataRec *rec, int32_t storyID);
