// The page-item block that follows each spread of format 1024 and later:
// its header, the masked item count (the first two blocks after the key was
// set carry the unmasking key instead of items), then each item's records,
// content and trailer, converted and finally placed on the spread's layers.

#include <algorithm>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkRecordCursor.h"

namespace vkReader {

namespace {

// Turns a spread's item block into model items, pulling bytes from one shared file manager.
// readPageItemBlocks gets past the header, undoes the mask on the count, then takes each item
// through a fixed series of reading steps, readItemTrailer among them; a step that consumes too
// much or too little misplaces the ones after it. Values are then clamped, the item is converted,
// and collectBlockItem gathers it until the whole block can be placed. The mask and key stay in
// the manager from block to block, so blocks must be read in file order.
constexpr int32_t kItemBudget = 1024;
constexpr int32_t kHeaderEntrySize = 76;
constexpr double kMaxStrokeWeight = 864 * 100;

// Leaves *status alone when reading can go on, so callers can test their own status first and keep
// its code. A position equal to the file length still passes; one beyond it gives -3.
bool failedOrPastEnd(const QuarkFileMgr *manager, int32_t *status) {
  if (manager->readFailed != 0) {
    *status = manager->readFailed;
    return true;
  }
  if (manager->filePosition > manager->fileLength) {
    *status = -3;
    return true;
  }
  return false;
}

// A two-character marker read as a little-endian word.
constexpr uint16_t marker(char first, char second) {
  // The casts to uint8_t stop a negative char from spreading into the high byte. 'L','T' gives
  // 0x544C, the value VKLoadLE16 yields for those two bytes in the file.
  return static_cast<uint16_t>(static_cast<uint8_t>(first) | static_cast<uint8_t>(second) << 8);
}

}  // namespace

void QuarkDocument::readItemTrailer(VKPageItem *item) {
  QuarkFileMgr *manager = fileManager_;
  QuarkItemState *state = VKQuarkItemState(item);
  const int32_t version = manager->formatVersion;
  if (version < 1792 || state == nullptr) return;
  // Numbers 1 to 5 land on bits 36 to 40 of secondFlags, hence the 64-bit constant. Bits are only
  // set here, not cleared.
  auto setFlag = [&](int number, bool on) {
    if (on) state->secondFlags |= 1ull << (35 + number);
  };
  if (version < 2560) {
    manager->readRawDataRecord(nullptr);
    VKData *raw = nullptr;
    manager->readRawDataRecord(&raw);
    auto record = VKRef<VKData>::adopt(raw);
    // The three words sit 5 bytes apart, at offsets 0, 5 and 10, so they are copied rather than
    // read through a pointer. Only zero or non-zero matters, which makes byte order irrelevant.
    if (record && record.get()->length() >= 20) {
      const uint8_t *bytes = record.get()->bytes();
      for (int k = 0; k < 3; ++k) {
        int32_t value = 0;
        std::memcpy(&value, bytes + 5 * k, 4);
        setFlag(k + 1, value != 0);
      }
    }
    manager->readRawDataRecord(nullptr);
    return;
  }
  uint8_t pair[2] = {};
  manager->readBytes(pair, 2);
  const uint16_t mark = VKLoadLE16(pair);
  int64_t skip = 0;
  // The marker decides how many bytes lie before the entry count: "II" skips 4 more, "LT" skips 1,
  // an unknown pair none. "MM" needs a third byte to choose, so it takes 5 bytes in all when "L"
  // follows and 6 otherwise.
  switch (mark) {
    case marker('I', 'I'):
      skip = 4;
      break;
    case marker('M', 'M'): {
      uint8_t next = 0;
      manager->readBytes(&next, 1);
      skip = next == 'L' ? 2 : 3;
      break;
    }
    case marker('S', 'I'):
    case marker('M', 'I'):
    case marker('S', 'M'):
    case marker('I', 'S'):
    case marker('I', 'M'):
    case marker('M', 'S'):
      skip = 3;
      break;
    case marker('T', 'S'):
    case marker('L', 'M'):
    case marker('S', 'T'):
    case marker('M', 'L'):
      skip = 2;
      break;
    case marker('L', 'T'):
    case marker('T', 'L'):
      skip = 1;
      break;
    default:
      break;
  }
  manager->readBytes(nullptr, skip);
  int32_t count = 0;
  manager->readBytes(&count, 4);
  if (count != 0) manager->swaps.swap32(&count);
  if (count > 0) manager->readBytes(nullptr, 5 * static_cast<int64_t>(count));
  // A group carries one more 5-byte entry than other items, and so can also set flag 5.
  const int entries = item->record.itemKind == kVKPageItemGroup ? 5 : 4;
  for (int k = 1; k <= entries && manager->readFailed == 0; ++k) {
    int32_t word = 0;
    manager->readBytes(&word, 4);
    manager->readBytes(nullptr, 1);
    setFlag(k, word != 0);
  }
  // Looks for the closing "MM" or "II" in steps of two bytes, giving up after eight pairs. The 12
  // bytes below are skipped whether or not it was found.
  for (int k = 0; k < 8 && manager->readFailed == 0; ++k) {
    uint8_t word[2] = {};
    manager->readBytes(word, 2);
    if ((word[0] == 'M' && word[1] == 'M') || (word[0] == 'I' && word[1] == 'I')) break;
  }
  manager->readBytes(nullptr, 12);
}

void VKQuarkClampItemValues(VKPageItem *item) {
  if (item == nullptr) return;
  VKPageItemRec &rec = item->record;
  // Out-of-range shades become 100 rather than the nearest bound: -5 and 250 both end as 100.
  auto clampShade = [](double *value) {
    if (*value > 100 || *value < 0) *value = 100;
  };
  clampShade(&rec.FillTint);
  clampShade(&rec.StrokeTint);
  clampShade(&rec.GapTint);
  // The opacities as the item record keeps them (the gap's lives only there)
  // and the reader's copies of the fill and stroke ones.
  clampShade(&rec.fillPercent);
  clampShade(&rec.strokePercent);
  clampShade(&rec.gapPercent);
  QuarkItemState *state = VKQuarkItemState(item);
  if (state != nullptr) {
    clampShade(&state->fillOpacity);
    clampShade(&state->strokeOpacity);
  }
  if (rec.StrokeWeight > kMaxStrokeWeight || rec.StrokeWeight < 0) rec.StrokeWeight = 0;
  // The type and the reader's frame code are reset together so that they cannot disagree.
  if (rec.StrokeType < 0) {
    rec.StrokeType = 0;
    if (state != nullptr) state->frameStyleCode = 0;
  }
}

void QuarkDocument::collectBlockItem(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  // A drop-shadow carrier only lends its shadow; it is never placed.
  if (state == nullptr || (state->flags & kQuarkItemShadowCarrier) != 0) return;
  // An anchored item goes into both lists: wrapped in an anchor box here, and into blockItems
  // below like any other item.
  if (state->anchorMark != 0) {
    auto anchor = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
    auto holder = VKRef<VKArray>::adopt(new VKArray());
    holder.get()->addObject(item);
    anchor.get()->record.item = VKRef<VKObject>::retain(holder.get());
    anchor.get()->record.anchorID = 0x414D0000 + anchorCounter++;
    if (!anchoredItems) anchoredItems = VKRef<VKArray>::adopt(new VKArray());
    anchoredItems.get()->addObject(anchor.get());
  }
  if (!blockItems) blockItems = VKRef<VKArray>::adopt(new VKArray());
  blockItems.get()->addObject(item);
}

int32_t QuarkDocument::readPageItemBlocks(int32_t spreadNumber) {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  if (isCancelled()) return -2;
  const int32_t version = manager->formatVersion;
  const bool master = (manager->documentSettings.passFlags & kQuarkPassReadingMasters) != 0;
  int32_t status = 0;

  // Success and cancellation (-2) pass through silently; any other code adds a critical error
  // naming the spread, and is returned unchanged.
  auto report = [&](int32_t result) {
    if (result != 0 && result != -2) {
      char text[256] = "Page Item";
      VKAppendSpreadLabel(spreadNumber, master ? 1 : 0, text);
      VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorCritical, 17, text);
    }
    return result;
  };

  if (version >= 2560) {
    manager->readBytes(nullptr, 10);
    int32_t entries = 0;
    manager->readBytes(&entries, 4);
    manager->swaps.swap32(&entries);
    if (entries < 0) return report(-3);
    manager->readBytes(nullptr, static_cast<int64_t>(entries) * kHeaderEntrySize);
    for (;;) {
      if (failedOrPastEnd(manager, &status)) return report(-3);
      // With no header entries, three data records precede each word of the list, so they are
      // skipped on every round. The end word is all ones and reads the same in either byte order.
      if (entries == 0) {
        for (int k = 0; k < 3; ++k) manager->readDataRecord(nullptr);
      }
      uint32_t word = 0;
      manager->readBytes(&word, 4);
      if (word == 0xFFFFFFFFu) break;
    }
  } else if (version >= 1792) {
    manager->readRawDataRecord(nullptr);
    manager->readRawDataRecord(nullptr);
  }
  int32_t count = manager->read32();
  if (manager->readFailed != 0) return report(manager->readFailed);

  if (manager->keyBlockMode == 2 || manager->keyBlockMode == 1) {
    // The first key block gives the mask, the second the step. Words 0x1234 and 0x0005 give a key
    // of 0x1234122E, whose low half plus one (0x122F) is the drop between them; the mask becomes
    // 0xEDD6, one more such drop.
    if (manager->keyBlockMode == 2) {
      manager->keyBlockMode = 1;
      manager->itemMask = static_cast<int16_t>(count & 0xFFFF);
      manager->itemKey = static_cast<int32_t>(
          static_cast<uint32_t>(static_cast<int32_t>(manager->itemMask)) << 16);
    } else {
      manager->keyBlockMode = 0;
      const auto low = static_cast<uint16_t>(count & 0xFFFF);
      manager->itemKey = static_cast<int32_t>(static_cast<uint32_t>(manager->itemKey) +
                                              static_cast<uint32_t>(manager->itemMask - low - 1));
      const auto increment = static_cast<uint16_t>(manager->itemKey & 0xFFFF);
      manager->itemMask =
          static_cast<int16_t>(static_cast<uint16_t>(low + static_cast<uint16_t>(~increment)));
    }
    counters.spreadProgressSpan = counters.itemProgressStep = kItemBudget;
    return 0;
  }
  // The mask is sign-extended, so it covers the upper half too: with mask 0xEDD6 a stored
  // 0xFFFFEDD5 gives 3 items. The mask then drops by the same step for the next block, even if
  // this one is empty or rejected.
  count ^= static_cast<int32_t>(manager->itemMask);
  {
    const auto increment = static_cast<uint16_t>(manager->itemKey & 0xFFFF);
    manager->itemMask = static_cast<int16_t>(static_cast<uint16_t>(
        static_cast<uint16_t>(manager->itemMask) + static_cast<uint16_t>(~increment)));
  }
  if (count < 0) return report(-3);
  counters.spreadProgressSpan = kItemBudget;
  if (count == 0) {
    counters.itemProgressStep = kItemBudget;
    return 0;
  }
  // Three items advance 341 each; above 1024 items the step stays at 1.
  counters.itemProgressStep = std::max(1, kItemBudget / count);

  VKSpread *spread = nullptr;
  if (master) {
    // Master numbers 0 and 1 have no entry in masterSpreads, so number 2 maps to index 0. Without
    // a spread the items are still read, which moves the stream on, but not placed.
    if (spreadNumber >= 2 && dataRec->masterSpreads != nullptr)
      spread = static_cast<VKSpread *>(dataRec->masterSpreads->objectAtIndex(spreadNumber - 2));
  } else if (dataRec->spreads != nullptr) {
    spread = static_cast<VKSpread *>(dataRec->spreads->objectAtIndex(spreadNumber));
  }

  blockItems = VKRef<VKArray>::adopt(new VKArray());
  for (int32_t index = 0; index < count && status == 0; ++index) {
    if (failedOrPastEnd(manager, &status)) break;
    auto item = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(dataRec));
    VKPageItemRec &rec = item.get()->record;
    QuarkItemState &state = item.get()->quark;
    VKInitPageItemRecord(dataRec, &rec);
    rec.self = &rec;
    QuarkItemRecord record;
    state.itemIndex = index;
    rec.Self = VKNextObjectID(dataRec);
    state.storyId = rec.Self;
    state.linkId = rec.Self;

    status = itemRecords.readItemHeader(&record, item.get());
    if (status != 0 || failedOrPastEnd(manager, &status)) break;
    status = itemRecords.readItemExtensionData(&record, item.get());
    if (status != 0 || failedOrPastEnd(manager, &status)) break;
    // The trailer returns no status, so a failure in it shows only through the check that follows.
    readItemTrailer(item.get());
    if (failedOrPastEnd(manager, &status)) break;
    status = itemRecords.readItemTypeRecord(&record, item.get());
    if (status != 0 || failedOrPastEnd(manager, &status)) break;
    itemRecords.mapItemRecord(&record, item.get());
    status = itemContent.readItemContent(&record, item.get());
    if (status != 0 || failedOrPastEnd(manager, &status)) break;
    VKQuarkClampItemValues(item.get());

    // A failed conversion drops just this item. Its bytes are already consumed, so the next one
    // can be read and status stays 0.
    if (itemConverter.convertPageItem(spread, item.get()) != 0) continue;
    collectBlockItem(item.get());
  }
  // A block that failed part-way places none of its items.
  if (status == 0 && spread != nullptr) status = placement.placeItemsOnLayers(spread);
  blockItems = VKRef<VKArray>();
  return report(status);
}

}  // namespace vkReader
