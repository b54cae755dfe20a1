// Spreads of QuarkXPress projects in the model, shared by every format
// generation: a page list in the version-4 layout (an 8-byte head and
// 104-byte page entries, host order) becomes a master spread or spread with
// its spread layers and pages, the pages placed in the spread's coordinates
// and tied to their master; the default layer, the sections along the page
// numbering, master overrides and ruler guides.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKColumnData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

// A list of 216 bytes thus holds (216 - 8) / 104 = 2 entries.
constexpr int64_t kPageEntrySize = 104;
constexpr int64_t kGrowStep = 64;
// In 16.16 this is about 12.024. buildSpreadPages replaces exactly this value by 0xC0000, which is
// 12.0, and leaves other gutters as stored.
constexpr int32_t kGutterStoredFor12 = 0xC0625;
// One half in 16.16, taken off each stored margin: 36.5 in the file becomes 36.
constexpr int32_t kMarginBias = 0x8000;
constexpr int32_t kLayoutRuleUseMaster = 5;
constexpr double kSpreadGapFactor = 2.5;
// The item handed in has depth 0, so groups are followed down to depth 32 and anything below that
// is dropped and flagged as repeated.
constexpr int32_t kMaxOverrideDepth = 32;

// The difference of two 16.16 numbers from the file; one that no 16.16
// number holds (damaged values) ends at the largest one.
int32_t fixedDifference(int32_t a, int32_t b) {
  // The subtraction is done in 64 bits because it could overflow in 32, for example 0x7FFFFFFF
  // minus -1. The result is limited at both ends.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} - b, INT32_MIN, INT32_MAX));
}

// Reads host-order values of a page list, 0 outside it.
struct PageList {
  const uint8_t *bytes;
  int64_t length;
  VKByteCursor cursor() const { return VKByteCursor(bytes, length, VKByteOrder::littleEndian); }
  int32_t s32(int64_t at) const { return static_cast<int32_t>(cursor().value32At(at)); }
  // The value comes back signed. Callers that need 0 to 65535, such as the one for the master
  // number, cast it to uint16_t again.
  int16_t s16(int64_t at) const { return static_cast<int16_t>(cursor().value16At(at)); }
  uint8_t u8(int64_t at) const { return cursor().byteAt(at); }
  double fixed(int64_t at) const { return VKQuarkFixedToDouble(s32(at)); }
};

bool facingPages(const VKDocumentDataRec *rec) {
  return (rec->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0;
}

// Whatever the count, the positions hold a single pair, 0 and the full width between the margins.
// A count below 1 becomes 1 and a negative width becomes 0, so damaged margins cannot give a
// reversed column.
VKRef<VKColumnData> pageColumns(int32_t count, double gutter, double width) {
  auto columns = VKRef<VKColumnData>::adopt(new VKColumnData());
  columns.get()->record.ColumnCount = std::max(1, count);
  auto positions = VKRef<VKData>::adopt(new VKData(2 * sizeof(double), 1, 1, 1, true));
  if (auto *pair = reinterpret_cast<double *>(positions.get()->bytes())) {
    pair[0] = 0;
    pair[1] = std::max(0.0, width);
  }
  columns.get()->record.ColumnsPositions = positions;
  columns.get()->record.ColumnGutter = gutter;
  columns.get()->record.positionsValid = 1;
  return columns;
}

// Creates the list on first use and appends without looking for duplicates; for page items the
// seen set in addOverrides keeps them out.
void appendOverride(VKPageItem *page, int32_t id) {
  VKPageItemRec &rec = page->record;
  if (!rec.OverrideList) rec.OverrideList = VKRef<VKArray>::adopt(new VKArray());
  auto entry = VKRef<VKMasterOverride>::adopt(new VKMasterOverride());
  entry.get()->record.masterItemID = id;
  rec.OverrideList.get()->addObject(entry.get());
}

// Records the item first and then, for a group, its children in order: group 10 holding 11 and 12
// gives 10, 11, 12. The seen set is shared by the whole walk, so an item reachable twice is listed
// once and a group that contains itself ends the recursion.
void addOverrides(VKPageItem *page, VKPageItem *item, std::set<VKPageItem *> *seen, int32_t depth,
                  bool *repeated) {
  if (item == nullptr) return;
  // Too deep and already seen are both reported through the same flag. The caller turns it into
  // one warning, however many items were dropped.
  if (depth > kMaxOverrideDepth || !seen->insert(item).second) {
    *repeated = true;
    return;
  }
  appendOverride(page, item->record.Self);
  if (item->record.itemKind != kVKPageItemGroup || !item->record.childItems) return;
  VKArray *children = item->record.childItems.get();
  for (int64_t index = 0; index < children->count(); ++index)
    addOverrides(page, static_cast<VKPageItem *>(children->objectAtIndex(index)), seen, depth + 1,
                 repeated);
}

}  // namespace

// Does nothing once a layer dictionary exists, even an empty one, so it can be called again
// without adding a second layer.
void QuarkDocument::addDefaultLayer() {
  if (dataRec == nullptr || dataRec->layers != nullptr) return;
  dataRec->layers = new VKBinaryDict();
  auto layer = VKRef<VKDocLayer>::adopt(new VKDocLayer());
  VKDocLayerRec &rec = layer.get()->record;
  rec.Self = VKNextObjectID(dataRec);
  rec.nativeValues[0] = -1;  // the Quark layer number: none
  rec.flags = kVKDocLayerVisible | kVKDocLayerShowGuides | kVKDocLayerUI | kVKDocLayerExpendable |
              kVKDocLayerPrintable;
  rec.LayerColor = 1;
  rec.layerColor[0] = 32639;
  rec.layerColor[1] = 43433;
  rec.layerColor[2] = 32639;
  char name[kVKCStringBufferSize] = {};
  VKLocalizedCString(&kVKLocalizedDefault, name);
  rec.Name = VKRef<VKString>::adopt(new VKString(name));
  // An active layer that is already set is kept; placeGuide falls back on this id when no layer
  // matches.
  if (dataRec->ActiveLayer == 0) dataRec->ActiveLayer = rec.Self;
  dataRec->layers->setObjectForKey(layer.get(), rec.Self, 0, 0);
}

// Creates the spread record, enters it in the dictionary, then walks the document layers: the
// first one also brings the page layer and the pages, and each one gets its spread layer. Returns
// -3 for a missing or too short page list, missing layers or dictionary, or a reversed first page
// rectangle. In the last case the spread has already been entered in the dictionary.
int32_t QuarkDocument::buildSpread(int32_t spreadNumber, const VKData *pageList) {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr || pageList == nullptr || pageList->length() < 8) return -3;
  if (dataRec->layers == nullptr) addDefaultLayer();
  if (dataRec->layers == nullptr || dataRec->layers->count() == 0) return -3;
  uint16_t &pass = manager->documentSettings.passFlags;
  // The pass flag, not the spread number, tells a master from a spread, so the caller must have
  // set or cleared it beforehand.
  const bool master = (pass & kQuarkPassReadingMasters) != 0;
  VKBinaryDict *dict = master ? dataRec->masterSpreads : dataRec->spreads;
  if (dict == nullptr) return -3;
  const PageList list{pageList->bytes(), pageList->length()};
  // The stored count is limited to the entries that fit: a list of 320 bytes has room for 3, so a
  // stored 5 becomes 3, and a negative count becomes 0.
  const int32_t pageCount = std::clamp<int32_t>(
      list.s16(0), 0, static_cast<int32_t>((pageList->length() - 8) / kPageEntrySize));
  const bool library = manager->isLibrary();
  const bool facing = facingPages(dataRec);
  const double width = dataRec->documentPreference.PageWidth;
  const int64_t layerCount = dataRec->layers->count();

  const int32_t id = VKNextObjectID(dataRec);
  auto spread = VKRef<VKSpread>::adopt(new VKSpread());
  VKSpreadRec &rec = spread.get()->record;
  VKInitSpreadRecord(dataRec, &rec);
  // Taken before the spread is added, so it is the zero-based position; the counts stored below
  // are taken afterwards and include this spread.
  rec.index = static_cast<int32_t>(dict->count());
  rec.flags = master ? rec.flags | kVKSpreadMaster : rec.flags & ~kVKSpreadMaster;
  rec.itemLayers = VKRef<VKArray>::adopt(new VKArray(layerCount, kGrowStep));
  rec.guideLayers = VKRef<VKArray>::adopt(new VKArray(layerCount, kGrowStep));
  rec.Self = id;
  rec.values[2] = VKNextObjectID(dataRec);
  rec.flags |= kVKSpreadAllowPageShuffle;
  dict->setObjectForKey(spread.get(), id, 0, 0);
  if (master) {
    dataRec->masterSpreadCount = static_cast<int32_t>(dict->count());
  } else {
    dataRec->spreadCount = static_cast<int32_t>(dict->count());
  }

  bool first = true;
  for (int64_t index = 0; index < layerCount; ++index) {
    auto *layer = static_cast<VKDocLayer *>(dataRec->layers->objectAtIndex(index));
    if (layer == nullptr) continue;
    // Pages belong to the spread and not to a document layer, so the page layer is made once, with
    // the first layer that is not null.
    if (first) {
      first = false;
      rec.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
      VKSpreadLayerRec &pageLayer = rec.pageLayer.get()->record;
      VKInitSpreadLayerRecord(dataRec, &pageLayer);
      pageLayer.spreadID = id;
      pageLayer.ownID = VKNextObjectID(dataRec);
      pageLayer.layerID = layer->record.Self;
      pageLayer.kind = kVKSpreadLayerPage;
      const double spine = VKQuarkFixedToDouble(manager->header32(188));
      // Masters 0 and 1 get their layers but no number, offset or pages.
      if (master && spreadNumber >= 2) {
        const int32_t number = list.u8(2);
        // A zero number byte is replaced by the size of the dictionary, which already includes
        // this master.
        rec.shortValue = static_cast<int16_t>(number != 0 ? number : dict->count());
        // Only the first master that gets here fixes the offset; later ones reuse it, so all of
        // them share one origin.
        if ((pass & kQuarkPassMasterOffsetPending) != 0) {
          pass &= static_cast<uint16_t>(~kQuarkPassMasterOffsetPending);
          // The entry starts with top, left, bottom and right as 16.16 numbers. A right edge
          // before the left or a bottom above the top marks the read as failed.
          if (list.s32(8 + 12) < list.s32(8 + 4) || list.s32(8 + 8) < list.s32(8)) {
            manager->readFailed = 1;
            return -3;
          }
          // 32-bit 16.16 arithmetic that wraps: a damaged header's page
          // width times its page count may not fit.
          const uint32_t offset =
              static_cast<uint32_t>(list.s32(8 + 4)) +
              manager->header8(63) * static_cast<uint32_t>(manager->header32(188));
          // With a left edge of 0, a header byte of 2 and a page width of 612 the offset is 0 + 2
          // * 612 = 1224. A result of 0 falls back to two page widths for facing pages and one
          // otherwise.
          spreadOffset = library ? width : VKQuarkFixedToDouble(static_cast<int32_t>(offset));
          if (spreadOffset == 0) spreadOffset = facing ? 2 * spine : spine;
        }
      } else if (!master && (pass & kQuarkPassSpreadOffsetPending) != 0) {
        pass &= static_cast<uint16_t>(~kQuarkPassSpreadOffsetPending);
        // An offset found with the masters stays in force for the spreads; only a zero one is
        // replaced here.
        if (spreadOffset == 0) spreadOffset = library ? width : facing ? 2 * spine : spine;
      }
      if (!master || spreadNumber >= 2) {
        for (int32_t page = 0; page < pageCount; ++page) {
          const int64_t at = 8 + kPageEntrySize * page;
          // Leaves one page width of pasteboard on either side. For a page from 612 to 1224 with
          // offset and width 612 this gives -612 to 1224. Without facing pages both edges move
          // left by half a page, giving -918 to 918 around the centred page.
          double left = list.fixed(at + 4) - spreadOffset - width;
          double right = list.fixed(at + 12) - spreadOffset + width;
          if (!facing) {
            left -= width / 2;
            right -= width / 2;
          }
          rec.pasteboardBounds.left = std::min(rec.pasteboardBounds.left, left);
          rec.pasteboardBounds.right = std::max(rec.pasteboardBounds.right, right);
        }
        buildSpreadPages(spread.get(), pageList, pageCount);
      }
    }
    VKAddSpreadLayer(this, spread.get(), layer->record.Self);
  }
  return 0;
}

// Turns each page entry into a page item: its size and margins, its place in the spread, its
// number and, for ordinary spreads, its master and overrides. The spread must already have its
// page layer and be counted in its dictionary. Returns 0 in every case, also when there is nothing
// to build on.
int32_t QuarkDocument::buildSpreadPages(VKSpread *spread, const VKData *pageList,
                                        int32_t pageCount) {
  QuarkFileMgr *manager = fileManager_;
  if (spread == nullptr || pageList == nullptr || manager == nullptr) return 0;
  VKSpreadRec &rec = spread->record;
  if (!rec.pageLayer) return 0;
  VKSpreadLayerRec &pageLayer = rec.pageLayer.get()->record;
  if (!pageLayer.items) pageLayer.items = VKRef<VKArray>::adopt(new VKArray(pageCount, kGrowStep));
  const PageList list{pageList->bytes(), pageList->length()};
  // The count is limited again here because it arrives separately from the list it describes.
  pageCount = std::clamp<int32_t>(pageCount, 0,
                                  static_cast<int32_t>((pageList->length() - 8) / kPageEntrySize));
  const bool master = (manager->documentSettings.passFlags & kQuarkPassReadingMasters) != 0;
  const bool library = manager->isLibrary();
  const bool facing = facingPages(dataRec);
  const double width = dataRec->documentPreference.PageWidth;
  const double height = dataRec->documentPreference.PageHeight;
  const double space = dataRec->pasteboardPreference.MinimumSpaceAboveAndBelow;

  // Spreads are stacked downwards, and the count already includes this one. With a margin of 72
  // and a height of 792 the step is 72 * 2.5 + 792 = 972, so the third spread gets 1944. The first
  // spread keeps the transform it was initialised with.
  if (!master && dataRec->spreads != nullptr && dataRec->spreads->count() > 1) {
    const double margin = dataRec->pasteboardPreference.PasteboardMargins[1];
    rec.ItemTransform.ty =
        (margin * kSpreadGapFactor + height) * static_cast<double>(dataRec->spreads->count() - 1);
  }
  rec.PageCount = pageCount;
  // Master pages do not count towards the pages of the document.
  if (!master) {
    dataRec->pageCount += pageCount;
    manager->documentCounts[2] += pageCount;
  }
  // With 4 in the page counter, the first page of this spread is number 5.
  int32_t number = counters.pageCounter + 1;
  rec.firstPageNumber = number;

  for (int32_t index = 0; index < pageCount; ++index) {
    const int64_t at = 8 + kPageEntrySize * index;
    auto page = VKRef<VKPageItem>::adopt(new VKPageItem(dataRec));
    VKPageItemRec &item = page.get()->record;
    VKInitPageItemRecord(dataRec, &item);
    item.self = &item;
    item.Self = VKNextObjectID(dataRec);
    item.classCode = kVKPageItemClassPage;
    // The use-master-grid flag stands for "has a master": set below only
    // when a master spread is applied.
    item.itemFlags |= kVKPageItemBoundsFromPath;
    item.parentSpread = spread;
    item.parentList = rec.pageLayer.get();
    item.spreadID = rec.Self;
    item.spreadLayerID = pageLayer.ownID;

    VKRect bounds;
    double pageWidth = width;
    double pageHeight = height;
    // Library pages ignore the stored rectangle and take the document's page size at the origin.
    if (library) {
      bounds = VKRect{0, 0, height, width};
    } else {
      // Only the top left corner is used as stored. Right and bottom are worked out again from the
      // size that comes back, so that the bounds and the page size agree.
      standardPageSize(fixedDifference(list.s32(at + 12), list.s32(at + 4)),
                       fixedDifference(list.s32(at + 8), list.s32(at)), &pageWidth, &pageHeight);
      bounds.left = list.fixed(at + 4);
      bounds.top = list.fixed(at);
      bounds.right = bounds.left + pageWidth;
      bounds.bottom = bounds.top + pageHeight;
    }
    // Column count, gutter and margins are read from the first entry only and kept on the spread;
    // the pages after it reuse them.
    if (index == 0) {
      rec.nativeGeometry.counts[0] = list.s16(at + 56);
      const int32_t gutter = list.s32(at + 60);
      rec.nativeGeometry.values[0] =
          VKQuarkFixedToDouble(gutter == kGutterStoredFor12 ? 0xC0000 : gutter);
      for (int side = 0; side < 4; ++side)
        rec.nativeGeometry.values[1 + side] =
            library
                ? 0
                : VKQuarkFixedToDouble(fixedDifference(list.s32(at + 40 + 4 * side), kMarginBias));
    }
    // Margins are stored top, bottom, left, right.
    const double *margins = rec.nativeGeometry.values + 1;
    // A VKRect runs top, left, bottom, right, so the middle two values change places: stored 36,
    // 48, 54, 60 becomes 36, 54, 48, 60.
    item.setup->margins = VKRect{margins[0], margins[2], margins[1], margins[3]};
    // The columns fill what the left and right margins leave: 612 - 54 - 60 = 498.
    item.rare->columnData = pageColumns(rec.nativeGeometry.counts[0], rec.nativeGeometry.values[0],
                                        pageWidth - margins[2] - margins[3]);
    item.native->nativeValues[0] = static_cast<uint16_t>(list.s16(at + 24));  // master number
    item.native->nativeValues[1] = list.s16(at + 28);                         // section number
    item.native->nativeValues[2] = list.u8(at + 30);                          // numbering format
    // The stored prefix length is read as unsigned, so 0xFFFF is limited to 4 and not to 0. Unused
    // places are set to 0, which is where buildSections stops reading.
    const int32_t prefixUsed = std::clamp<int32_t>(static_cast<uint16_t>(list.s16(at + 70)), 0, 4);
    for (int unit = 0; unit < 4; ++unit)
      item.native->nativeShorts[unit] =
          unit < prefixUsed ? static_cast<uint16_t>(list.s16(at + 32 + 2 * unit)) : 0;

    // Facing pages are measured from the offset: with 612, a page at 0 goes to -612 and one at 612
    // goes to 0. A single-sided master at 612 goes to -(612 - 306) = -306. Single-sided spreads
    // ignore the stored position and are centred as a row: two pages of 612 go to -612 and 0.
    double tx = 0;
    if (facing) {
      tx = bounds.left - spreadOffset;
    } else if (master) {
      tx = -(bounds.left - spreadOffset / 2);
    } else {
      tx = pageCount * -(width / 2) + index * width;
    }
    // Half the height upwards puts the vertical middle of the page on the origin of the spread.
    item.setup->pageTransform = VKMatrix{1, 0, 0, 1, tx, -(pageHeight / 2)};
    item.extras->frameBounds = bounds;  // the page in Quark coordinates
    // The page's own box starts at 0, 0; geometricBounds is the same box moved into spread
    // coordinates by the page transform.
    item.PathBoundingBox = VKRect{0, 0, bounds.bottom - bounds.top, bounds.right - bounds.left};
    item.geometricBounds = item.PathBoundingBox;
    VKMatrixApplyToRect(&item.setup.read().pageTransform, &item.geometricBounds, true);

    // The pasteboard is compared after the spread's own transform, so the lower spreads of the
    // stack are included at their real height. It only grows, by a page width at the sides and the
    // minimum space above and below.
    VKRect placed = item.geometricBounds;
    VKMatrixApplyToRect(&rec.ItemTransform, &placed, true);
    VKRect &board = rec.pasteboardBounds;
    board.left = std::min(board.left, placed.left - width);
    board.right = std::max(board.right, placed.right + width);
    board.top = std::min(board.top, placed.top - space);
    board.bottom = std::max(board.bottom, placed.bottom + space);

    item.indexInSpread = index;
    if (master) {
      item.pageNumber = index + 1;
    } else {
      item.pageNumber = number++;
      // Counts the pages that start left of the spine. The margin of 1 keeps a page at -0.5 from
      // counting, while one at -612 does.
      if (facing && tx + item.PathBoundingBox.left < -1) rec.BindingLocation += 1;
      const int32_t masterNumber = item.native.read().nativeValues[0];
      // Master number 3 is entry 0 of masterSpreads. Lower numbers, or a lookup that gives null,
      // leave the page without a master.
      if (masterNumber >= 3 && dataRec->masterSpreads != nullptr) {
        auto *masterSpread =
            static_cast<VKSpread *>(dataRec->masterSpreads->objectAtIndex(masterNumber - 3));
        if (masterSpread != nullptr) {
          item.AppliedMaster = masterSpread->record.Self;
          item.itemFlags |= kVKPageItemUseMasterGrid;
          item.rare->LayoutRule = kLayoutRuleUseMaster;
          masterSpread->record.flags |= kVKSpreadMasterApplied;
          // One set serves all layers of the master, so an item found on two layers is listed
          // once. It is new for each page, since every page needs its own full list.
          std::set<VKPageItem *> seen;
          bool repeated = false;
          const VKArray *layers = masterSpread->record.itemLayers.get();
          for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
            auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(l));
            const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
            for (int64_t i = 0; items != nullptr && i < items->count(); ++i)
              addOverrides(page.get(), static_cast<VKPageItem *>(items->objectAtIndex(i)), &seen, 0,
                           &repeated);
          }
          if (repeated)
            VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17, "Master Item");
          const VKArray *guides = masterSpread->record.guideLayers.get();
          for (int64_t l = 0; guides != nullptr && l < guides->count(); ++l) {
            auto *layer = static_cast<VKSpreadLayer *>(guides->objectAtIndex(l));
            const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
            for (int64_t i = 0; items != nullptr && i < items->count(); ++i) {
              auto *guide = static_cast<VKPageItem *>(items->objectAtIndex(i));
              // The guide record lies in a byte buffer, so the class and the length are checked
              // before the cast. Anything else on the guide layer is skipped.
              if (guide == nullptr || guide->record.classCode != kVKPageItemClassGuide ||
                  !guide->record.rare.read().buffer ||
                  guide->record.rare.read().buffer.get()->length() <
                      static_cast<int64_t>(sizeof(VKGuideRec)))
                continue;
              const auto *guideRec = reinterpret_cast<const VKGuideRec *>(
                  guide->record.rare.read().buffer.get()->bytes());
              appendOverride(page.get(), guideRec->Self);
            }
          }
        }
      }
    }
    // Pages are added in list order, which is what lets placeGuide use a guide's PageIndex
    // directly.
    pageLayer.items.get()->addObject(page.get());
  }
  // With this binding the count is taken from the other side: of 3 pages with 1 counted, the
  // location becomes 2.
  if (!master && facing && dataRec->documentPreference.PageBinding == 2)
    rec.BindingLocation = pageCount - rec.BindingLocation;
  return 0;
}

// Does for one item, with its group members, what buildSpreadPages does for a whole master. The
// seen set lasts for this call only, so adding the same item in a second call lists it twice.
void QuarkDocument::addMasterOverrides(VKPageItem *page, VKPageItem *item) {
  if (page == nullptr) return;
  std::set<VKPageItem *> seen;
  bool repeated = false;
  addOverrides(page, item, &seen, 0, &repeated);
  if (repeated)
    VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17, "Master Item");
}

// Compares each page's stored section number with the one expected next and opens a section where
// they differ. Numbers 1, 2, 3, 1, 2 give two sections, at the first and the fourth page.
// Expectation starts at 0, so a first page numbered 0 opens none. Sections that already exist are
// left alone.
void QuarkDocument::buildSections() {
  if (dataRec == nullptr || dataRec->spreads == nullptr || dataRec->sections != nullptr) return;
  dataRec->sections = new VKBinaryDict();
  int32_t running = 0;
  // Indexed by the page's format number, 1 to 11. Entry 0 serves every other value and is the same
  // as entry 1.
  static const int32_t kStyles[12] = {19477, 19477, 19478,  19479,  19480,  19481,
                                      19474, 19484, 107639, 331591, 331590, 19485};
  for (int64_t s = 0; s < dataRec->spreads->count(); ++s) {
    auto *spread = static_cast<VKSpread *>(dataRec->spreads->objectAtIndex(s));
    const VKArray *pages = spread != nullptr && spread->record.pageLayer
                               ? spread->record.pageLayer.get()->record.items.get()
                               : nullptr;
    for (int64_t p = 0; pages != nullptr && p < pages->count(); ++p) {
      auto *page = static_cast<VKPageItem *>(pages->objectAtIndex(p));
      if (page == nullptr) continue;
      const VKPageItemRec &item = page->record;
      const int32_t sectionNumber = item.native.read().nativeValues[1];
      if (sectionNumber != running) {
        running = sectionNumber;
        auto section = VKRef<VKSection>::adopt(new VKSection());
        VKSectionRec &rec = section.get()->record;
        rec.Self = VKNextObjectID(dataRec);
        char16_t prefix[4] = {};
        int64_t length = 0;
        // The length is tested first, so a prefix that fills all four places ends without reading
        // a fifth.
        while (length < 4 && item.native.read().nativeShorts[length] != 0) {
          prefix[length] = static_cast<char16_t>(item.native.read().nativeShorts[length]);
          ++length;
        }
        rec.SectionPrefix = VKRef<VKString>::adopt(new VKString(prefix, length));
        rec.PageStart = item.Self;
        rec.PageNumberStart = sectionNumber;
        const int32_t format = item.native.read().nativeValues[2];
        rec.PageNumberStyle = format >= 1 && format <= 11 ? kStyles[format] : kStyles[0];
        // Equal numbers mean that the section simply carries on the document's page numbering, as
        // when the fifth page is numbered 5.
        if (sectionNumber == item.pageNumber) rec.flags |= kVKSectionContinueNumbering;
        if (item.native.read().nativeShorts[0] != 0) rec.flags |= kVKSectionIncludeSectionPrefix;
        dataRec->sections->setObjectForKey(section.get(), rec.Self, 0, 0);
      }
      // Runs for the page that opens a section too, so after one numbered 7 the next page is
      // expected to be 8.
      ++running;
    }
  }
}

// Moves a guide from Quark coordinates into the spread's and hands it to a guide layer. The pages
// must have been built first: without them it returns -1. A guide without a full record is ignored
// and gives 0. Location and layer are changed in place, so a guide must be placed only once.
int32_t QuarkDocument::placeGuide(VKSpread *spread, VKPageItem *guide) {
  if (spread == nullptr || guide == nullptr || !guide->record.rare.read().buffer ||
      guide->record.rare.read().buffer.get()->length() < static_cast<int64_t>(sizeof(VKGuideRec)))
    return 0;
  if (!spread->record.pageLayer || !spread->record.pageLayer.get()->record.items) return -1;
  auto *rec = reinterpret_cast<VKGuideRec *>(guide->record.rare.read().buffer.get()->bytes());
  const VKArray *pages = spread->record.pageLayer.get()->record.items.get();
  int32_t index = rec->PageIndex;
  // A page index outside the spread falls back to the first page.
  if (index < 0 || index >= pages->count()) index = 0;
  // The spread owns the guide unless it is fitted to a page; then the page's id replaces this one.
  rec->ownerID = spread->record.Self;
  if (auto *page = static_cast<VKPageItem *>(pages->objectAtIndex(index))) {
    const VKPageItemRec &pageRec = page->record;
    if (rec->FitToPage != 0) rec->ownerID = pageRec.Self;
    // Subtracts the page's Quark position and adds its position in the spread. With a top of 36
    // and a ty of -396, a guide at 100 goes to 100 - (36 + 396) = -332, still 64 below the top of
    // the page.
    if (rec->Orientation == kVKGuideHorizontal) {
      rec->Location -= pageRec.extras->frameBounds.top - pageRec.setup.read().pageTransform.ty;
    } else {
      rec->Location -= pageRec.extras->frameBounds.left - pageRec.setup.read().pageTransform.tx;
    }
  }
  // Until now the guide's ItemLayer holds the Quark layer number. It is looked up here, before the
  // lines below overwrite it with the model's layer id; without a match the active layer is used.
  int32_t layerId = dataRec->ActiveLayer;
  if (dataRec->layers != nullptr) {
    for (int64_t l = 0; l < dataRec->layers->count(); ++l) {
      auto *layer = static_cast<VKDocLayer *>(dataRec->layers->objectAtIndex(l));
      if (layer != nullptr && layer->record.nativeValues[0] == guide->record.ItemLayer) {
        layerId = layer->record.Self;
        break;
      }
    }
  }
  const VKArray *layers = spread->record.guideLayers.get();
  // The guide goes into the first guide layer that is not null and the loop stops there. Its
  // document layer is carried by ItemLayer, not by the list it sits in.
  for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(l));
    if (layer == nullptr) continue;
    if (!layer->record.items) layer->record.items = VKRef<VKArray>::adopt(new VKArray());
    rec->ItemLayer = layerId;
    guide->record.ItemLayer = layerId;
    guide->record.classCode = kVKPageItemClassGuide;
    guide->record.Self = VKNextObjectID(dataRec);
    guide->record.parentSpread = spread;
    guide->record.parentList = layer;
    layer->record.items.get()->addObject(guide);
    break;
  }
  return 0;
}

}  // namespace vkReader
