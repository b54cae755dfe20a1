#pragma once

// The usage scan that every read runs at the end: walks the page items of
// all spreads and master spreads, layer by layer and page by page, follows
// them into groups, stories, anchored items and table cells, and records the
// used fonts, styles, colours, blend modes and, as the document's used-items
// mask asks, the items of each kind.

#include <cstdint>

struct VKDocumentDataRec;
class VKArray;
class VKPageItem;

namespace vkReader {
class VKDocument;
}

// Bits of the used-items mask that select the item dictionaries.
enum VKUsageMask : uint32_t {
  kVKUsageLines = 0x3,
  kVKUsageTextBoxes = 0x8,
  kVKUsageKinds5To8 = 0x1E0,
  kVKUsageGroups = 0x800,
  kVKUsageEmptyShapes = 0x2B000,
  kVKUsageKinds100To101 = 0xC0000,
  kVKUsageInteractiveElements = 0x400000,
  // What the preview asks for when it reports usage.
  kVKUsagePreviewMask = 0x42B00B,
};

void VKCollectUsedFonts(vkReader::VKDocument *document, uint32_t usageCollectionMask);

// The steps of the scan on one page item.
void VKCollectItemUsage(VKDocumentDataRec *document, VKPageItem *item, uint32_t mask);
// Scans each item of the list as the document's scan does, without listing
// them by kind: for a spread finished before the document is.
void VKCollectItemsUsage(VKDocumentDataRec *document, const VKArray *items);
void VKCollectChildItemsUsage(VKDocumentDataRec *document, VKPageItem *item, uint32_t mask);
void VKCollectGroupMembersUsage(VKDocumentDataRec *document, VKPageItem *item, uint32_t mask);
void VKCollectItemGraphicUsage(VKDocumentDataRec *document, VKPageItem *item);
void VKCollectImageBox(VKDocumentDataRec *document, VKPageItem *item);
void VKCollectItemByKind(VKDocumentDataRec *document, VKPageItem *item, uint32_t mask);
