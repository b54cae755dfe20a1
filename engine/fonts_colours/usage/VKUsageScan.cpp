/*
 * Walks the page items of a document's spreads, then of its master spreads, and leaves the results
 * on the document record and on the items, swatches and styles it reaches. VKCollectUsedFonts
 * starts the walk and hands items to VKCollectItemUsage, which follows child and group lists
 * through collectListUsage and comes back for the entries found there. An item's own steps mark
 * its colours, text and picture, then list it by kind if the mask is not zero. Thread-local state
 * carries the nesting depth and the document being scanned, and small guard objects restore both
 * on the way out.
 */
#include "engine/fonts_colours/usage/VKUsageScan.h"

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/fonts_colours/usage/VKTextUsage.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"

namespace {

// VKCollectItemGraphicUsage rewrites these two item bits from the flags of the item's layer.
constexpr uint64_t kItemFlagOnHiddenLayer = 1ull << 10;
constexpr uint64_t kItemFlagOnNonprintingLayer = 1ull << 12;
// Items with this bit are skipped wherever the walk meets them, together with their lists.
constexpr uint64_t kItemFlagImageListEntry = 1ull << 37;
constexpr uint32_t kPictureFlagOwnFill = 1u << 12;

// Kinds 0 and 1 are listed as lines. Kind 17 is listed with the shapes, yet its stroke is handled
// like that of a line.
constexpr int32_t kKindGraphicLine = 0;
constexpr int32_t kKindLine = 1;
constexpr int32_t kKindOpenShape = 17;

// The attribute's number, or fallback when the dictionary lacks it.
double numberOr(const VKBinaryDict *attributes, int32_t attributeId, double fallback) {
  double number = fallback;
  if (VKGetAttribute(attributes, attributeId, &number) == nullptr) return fallback;
  return number;
}

bool isImageListEntry(const VKPageItem *item) {
  return (item->record.itemFlags & kItemFlagImageListEntry) != 0;
}

// The range has a gap: 83210 and 83212 to 83218 pass, while 83211 does not.
bool isFormField(int32_t contentType) {
  return contentType == 83210 || (contentType >= 83212 && contentType <= 83218) ||
         contentType == 83416;
}

// Kind 16 is left out: 12 to 15 and 17 pass.
bool isShapeKind(int32_t kind) { return (kind >= 12 && kind <= 15) || kind == kKindOpenShape; }

// The dictionary is made when the first item arrives, so one that is still null after a scan means
// that nothing was added. Items are keyed by their Self.
void addItem(VKBinaryDict **dictionary, VKPageItem *item) {
  if (*dictionary == nullptr) *dictionary = new VKBinaryDict();
  (*dictionary)->setObjectForKey(item, item->record.Self, 0, 0);
}

// Items and lists nest no deeper than this, so that a list holding one of
// its own ancestors ends the walk.
constexpr int32_t kMaximumNesting = 256;
// Both VKCollectItemUsage and collectListUsage add a level, so a chain of plain child items costs
// two levels per item: the first is scanned at depth 0, the next at 2, and the one that would
// start at 256 is skipped. Nested groups cost one level each.
thread_local int32_t nesting = 0;

// The document VKCollectUsedFonts is scanning on this thread, and whether
// its picture swatches are marked yet: the scan changes no swatch's flags,
// so marking them at the first item scanned marks what every later item
// would.
thread_local const VKDocumentDataRec *scannedDocument = nullptr;
thread_local bool pictureSwatchesMarked = false;

// Saves the outer scan's state and puts it back at the end, so scans can nest on one thread
// without one document's mark passing for another's.
struct DocumentScan {
  explicit DocumentScan(const VKDocumentDataRec *document)
      : outerDocument(scannedDocument), outerMarked(pictureSwatchesMarked) {
    scannedDocument = document;
    // Has to be cleared along with the change of document. Left true, it would make this
    // document's picture swatches look marked already.
    pictureSwatchesMarked = false;
  }
  ~DocumentScan() {
    scannedDocument = outerDocument;
    pictureSwatchesMarked = outerMarked;
  }
  // A copy would put the saved state back a second time, possibly in the middle of another scan.
  DocumentScan(const DocumentScan &) = delete;
  DocumentScan &operator=(const DocumentScan &) = delete;
  const VKDocumentDataRec *outerDocument;
  bool outerMarked;
};

// Ties the depth count to a scope, so that early returns and exceptions lower it too.
struct NestingLevel {
  NestingLevel() { ++nesting; }
  ~NestingLevel() { --nesting; }
  NestingLevel(const NestingLevel &) = delete;
  NestingLevel &operator=(const NestingLevel &) = delete;
};

// Walks one of the item's two lists: scans every entry that is not a group
// (which walks the entry's own lists), and walks both lists of every group.
// A scanned entry's lists are not walked a second time after its scan: every
// mark is only ever set, so a second walk would mark nothing new.
void collectListUsage(VKDocumentDataRec *document, VKPageItem *item, VKArray *list, uint32_t mask) {
  // Callers pass a list without testing it, so an absent one ends here.
  if (item == nullptr || list == nullptr || isImageListEntry(item)) return;
  if (nesting >= kMaximumNesting) return;
  NestingLevel level;
  for (int64_t index = 0; index < list->count(); ++index) {
    // The cast is unchecked: the list must hold page items and nothing else.
    auto *entry = static_cast<VKPageItem *>(list->objectAtIndex(index));
    if (entry == nullptr) continue;
    // A group inside a list does not go through VKCollectItemUsage, so its own fill and stroke are
    // not marked and this walk does not list it under groups.
    if (entry->record.itemKind != kVKPageItemGroup) {
      VKCollectItemUsage(document, entry, mask);
      continue;
    }
    collectListUsage(document, entry, entry->record.childItems.get(), mask);
    collectListUsage(document, entry, entry->record.groupMembers.get(), mask);
  }
}

// Scans the items whose page number matches a page of their spread, in the order of the document's
// layers, then pages, then the item list. The caller must have made sure that document->layers is
// not null.
void collectSpreadsUsage(VKDocumentDataRec *document, VKBinaryDict *spreads, uint32_t mask) {
  if (spreads == nullptr) return;
  for (int64_t spreadIndex = 0; spreadIndex < spreads->count(); ++spreadIndex) {
    auto *spread = dynamic_cast<VKSpread *>(spreads->objectAtIndex(spreadIndex));
    if (spread == nullptr || !spread->record.pageLayer) continue;
    const VKArray *pages = spread->record.pageLayer->record.items.get();
    const VKArray *spreadLayers = spread->record.itemLayers.get();
    if (pages == nullptr || spreadLayers == nullptr) continue;
    for (int64_t layerIndex = 0; layerIndex < document->layers->count(); ++layerIndex) {
      auto *layer = dynamic_cast<VKDocLayer *>(document->layers->objectAtIndex(layerIndex));
      if (layer == nullptr) continue;
      for (int64_t listIndex = 0; listIndex < spreadLayers->count(); ++listIndex) {
        auto *spreadLayer = dynamic_cast<VKSpreadLayer *>(spreadLayers->objectAtIndex(listIndex));
        // Spread layers are matched to a document layer by ID, which makes the document's layer
        // order decide the scan order, whatever order the spread keeps them in.
        if (spreadLayer == nullptr || spreadLayer->record.layerID != layer->record.Self) continue;
        const VKArray *items = spreadLayer->record.items.get();
        if (items == nullptr) continue;
        for (int64_t pageIndex = 0; pageIndex < pages->count(); ++pageIndex) {
          auto *page = dynamic_cast<VKPageItem *>(pages->objectAtIndex(pageIndex));
          if (page == nullptr) continue;
          for (int64_t itemIndex = 0; itemIndex < items->count(); ++itemIndex) {
            auto *item = dynamic_cast<VKPageItem *>(items->objectAtIndex(itemIndex));
            // An item on the pasteboard matches no page and is passed over: on a spread with pages
            // 4 and 5, an item numbered 7 is not scanned.
            if (item != nullptr && item->record.pageNumber == page->record.pageNumber) {
              VKCollectItemUsage(document, item, mask);
            }
          }
        }
      }
    }
  }
}

}  // namespace

void VKCollectUsedFonts(vkReader::VKDocument *document, uint32_t usageCollectionMask) {
  if (document == nullptr || document->dataRec == nullptr) return;
  VKDocumentDataRec *record = document->dataRec;
  // Comes before the layer test, so the default attributes are read even for a document without
  // layers.
  if (record->documentType == kVKDocumentTypeInDesign) {
    VKReadUsageTextAttributes(record, record->textDefaults, &record->defaultParaAttribs,
                              &record->defaultCharAttribs);
  }
  // collectSpreadsUsage reads the layer list without a null test and relies on this one.
  if (record->layers == nullptr || record->layers->count() == 0) return;
  DocumentScan scan(record);
  // Spans both walks, so spreads and master spreads share one set of text uses.
  const VKTextUsesScope textUses(record);
  collectSpreadsUsage(record, record->spreads, usageCollectionMask);
  collectSpreadsUsage(record, record->masterSpreads, usageCollectionMask);
}

void VKCollectItemUsage(VKDocumentDataRec *document, VKPageItem *item, uint32_t mask) {
  if (document == nullptr || item == nullptr || isImageListEntry(item)) return;
  if (nesting >= kMaximumNesting) return;
  NestingLevel level;
  VKPageItemRec &record = item->record;
  // Runs ahead of the group test because a group may have child items as well as members.
  if (record.childItems) VKCollectChildItemsUsage(document, item, mask);
  // A member list, even an empty one, ends the scan here: the group's own colours, text and kind
  // are not recorded.
  if (record.groupMembers) {
    VKCollectGroupMembersUsage(document, item, mask);
    return;
  }
  VKCollectItemGraphicUsage(document, item);
  VKCollectTextUsage(document, item, &record.storyLink.read(), mask);
  VKCollectTextUsage(document, item, &record.secondTextLink.read(), mask);
  VKCollectImageBox(document, item);
  // Within a scan, the first item marks and the later ones skip. Called outside a scan,
  // scannedDocument is null and differs from the document, so the swatches are marked for each
  // item.
  if (document != scannedDocument || !pictureSwatchesMarked) {
    VKMarkPictureSwatches(document);
    if (document == scannedDocument) pictureSwatchesMarked = true;
  }
  if (mask != 0) VKCollectItemByKind(document, item, mask);
}

void VKCollectItemsUsage(VKDocumentDataRec *document, const VKArray *items) {
  if (document == nullptr || items == nullptr) return;
  // One scan for the whole list, so that the picture swatches are marked
  // once and not again for every item, and the uses of text runs alike are
  // made once for all its stories.
  DocumentScan scan(document);
  const VKTextUsesScope textUses(document);
  // Null entries are allowed, since VKCollectItemUsage returns on them.
  for (int64_t index = 0; index < items->count(); ++index)
    VKCollectItemUsage(document, static_cast<VKPageItem *>(items->objectAtIndex(index)), 0);
}

void VKCollectChildItemsUsage(VKDocumentDataRec *document, VKPageItem *item, uint32_t mask) {
  if (item == nullptr) return;
  collectListUsage(document, item, item->record.childItems.get(), mask);
}

void VKCollectGroupMembersUsage(VKDocumentDataRec *document, VKPageItem *item, uint32_t mask) {
  if (item == nullptr) return;
  collectListUsage(document, item, item->record.groupMembers.get(), mask);
}

void VKCollectItemGraphicUsage(VKDocumentDataRec *document, VKPageItem *item) {
  if (document == nullptr || item == nullptr) return;
  VKPageItemRec &record = item->record;
  const VKBinaryDict *attributes = record.attributes.get();
  if (attributes == nullptr) return;

  // An item whose layer is not found keeps the layer bits it had.
  if (document->layers != nullptr) {
    if (auto *layer =
            dynamic_cast<VKDocLayer *>(document->layers->objectForKey(record.ItemLayer))) {
      const uint32_t layerFlags = layer->record.flags;
      // Both bits are cleared first, so a repeated scan drops what an earlier layer state left
      // behind.
      record.itemFlags &= ~(kItemFlagOnHiddenLayer | kItemFlagOnNonprintingLayer);
      if ((layerFlags & kVKDocLayerVisible) == 0) record.itemFlags |= kItemFlagOnHiddenLayer;
      if ((layerFlags & kVKDocLayerPrintable) == 0) record.itemFlags |= kItemFlagOnNonprintingLayer;
    }
  }

  // A missing colour reads as 0 and so counts as no fill.
  const auto fillColor = static_cast<int32_t>(numberOr(attributes, kFillColorID, 0));
  if (fillColor > 0) {
    // A missing tint is passed as -1, which keeps it apart from a stored tint of 0.
    VKMarkColorUsage(document, item, kFillColorID, fillColor,
                     static_cast<int32_t>(numberOr(attributes, kOverprintFillID, 0)), 0,
                     numberOr(attributes, kFillTintID, -1));
  }

  const auto strokeColor = static_cast<int32_t>(numberOr(attributes, kStrokeColorID, 0));
  const double strokeWeight = numberOr(attributes, kStrokeWeightID, 0);
  // A stroke colour without a positive weight is not counted as used.
  if (strokeColor > 0 && strokeWeight > 0) {
    const int32_t kind = record.itemKind;
    // The second argument is false for kinds 0, 1 and 17 and true for the rest.
    item->setScannedStroke(
        strokeWeight, !(kind == kKindGraphicLine || kind == kKindLine || kind == kKindOpenShape));
    VKMarkColorUsage(document, item, kStrokeColorID, strokeColor,
                     static_cast<int32_t>(numberOr(attributes, kOverprintStrokeID, 0)), 0,
                     numberOr(attributes, kStrokeTintID, -1));
  }

  VKMarkTransparencyUsage(document, item);
}

void VKCollectImageBox(VKDocumentDataRec *document, VKPageItem *item) {
  if (document == nullptr || item == nullptr) return;
  if (VKItemHoldsPlacedPicture(&item->record)) addItem(&document->pictureBoxes, item);
  const VKPicBox *picture = item->record.graphicContent.get();
  // The frame's fill counts as a picture colour when the picture has attributes and lacks the
  // own-fill bit.
  if (picture == nullptr || !picture->record.attributes ||
      (picture->record.flags & kPictureFlagOwnFill) != 0) {
    return;
  }
  const auto fillColor =
      static_cast<int32_t>(numberOr(item->record.attributes.get(), kFillColorID, 0));
  if (VKColorData *color = VKFindColorByID(document, fillColor)) {
    VKColorUsageSetBit(&color->record.usage, kVKColorUsedBit);
    VKColorUsageSetBit(&color->record.usage, kVKColorPictureBit);
  }
}

void VKCollectItemByKind(VKDocumentDataRec *document, VKPageItem *item, uint32_t mask) {
  if (document == nullptr || item == nullptr || mask == 0) return;
  const VKPageItemRec &record = item->record;
  // Stands apart from the chain below, so a form field can also be listed under its kind.
  if (isFormField(record.ContentType) && (mask & kVKUsageInteractiveElements) != 0) {
    addItem(&document->interactiveElements, item);
  }
  const int32_t kind = record.itemKind;
  // One shared bit is enough: a mask of 0x1 selects both line kinds, although kVKUsageLines is
  // 0x3.
  if ((kind == kKindGraphicLine || kind == kKindLine) && (mask & kVKUsageLines) != 0) {
    addItem(&document->lines, item);
  } else if (kind == kVKPageItemTextFrame && (mask & kVKUsageTextBoxes) != 0) {
    addItem(&document->textBoxes, item);
  } else if (kind >= 5 && kind <= 8 && (mask & kVKUsageKinds5To8) != 0) {
    addItem(&document->kind5To8Items, item);
  } else if (kind == kVKPageItemGroup && (mask & kVKUsageGroups) != 0) {
    addItem(&document->groups, item);
  } else if (isShapeKind(kind) && (mask & kVKUsageEmptyShapes) != 0) {
    // A shape with text moves to the text boxes, but it gets this far only if the mask also asks
    // for empty shapes. With 0x8 alone it is listed nowhere.
    if (!VKItemHoldsText(&record)) {
      addItem(&document->emptyShapes, item);
    } else if ((mask & kVKUsageTextBoxes) != 0) {
      addItem(&document->textBoxes, item);
    }
  } else if ((kind == 100 || kind == 101) && (mask & kVKUsageKinds100To101) != 0) {
    addItem(&document->kind100To101Items, item);
  }
}
