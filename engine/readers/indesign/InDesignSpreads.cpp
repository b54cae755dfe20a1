// Master spreads and spreads: the spread lists of the document object, one
// spread object each with its settings, its spread layers (the page layer,
// then the content and guide layers of the document layers) and the page
// items that sit on them. Missing pieces are recorded in the error list and
// reading goes on; a missing spread leaves a placeholder in its place.

#include <cstdio>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/classes/VKTimingGroup.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::fittingCount;
using parts::kCorruptData;
using parts::readLong;
using parts::readShort;
using parts::setBit;

namespace {

// Recorded when neither the document's own list nor the lookup by class gives a spread ID; trouble
// with a single spread goes under kCorruptData.
constexpr int32_t kCorruptSpreadsList = 16;
// Bit 0 of the spread's kSpreadFlag packet, kept as read.
constexpr uint32_t kSpreadFlagPacketSet = 1u << 5;
// Derived from the kPrimaryTextFrame value: set when that value is nonzero, cleared when it is
// zero.
constexpr uint32_t kSpreadHasPrimaryTextFrame = 1u << 6;

// "<text> on Spread #n" (or Master Spread) recorded as a corrupt-data entry.
void addSpreadError(VKDocument *document, int32_t errorId, const char *text, int32_t number,
                    bool master) {
  // The label is appended behind the text in the same buffer. Callers count spreads from 1 while
  // the label call takes an index from 0, so number 3 is passed as 2.
  char message[kVKCStringBufferSize] = {};
  std::snprintf(message, sizeof message, "%s", text);
  VKAppendSpreadLabel(number - 1, master ? 1 : 0, message);
  VKAddDocumentError(document, kVKDocumentErrorRead, kVKDocumentErrorCritical, errorId, message);
}

// Sets the spread, the spread layer and the layer of a top-level item and
// of everything it holds, as the views and the writer find them.
void placeItems(VKArray *items, VKSpread *spread, VKSpreadLayer *layer, bool master,
                bool topLevel) {
  // Walks the item tree depth first. A null list ends the recursion, so callers pass group and
  // child lists without checking them. The layer's items and layerID must have been read before
  // this runs.
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr) continue;
    VKPageItemRec &record = item->record;
    record.parentSpread = spread;
    record.spreadID = spread->record.Self;
    record.spreadLayerID = layer->record.ownID;
    // Nested items keep the parentList they already have; just the items lying directly on the
    // spread layer point to it.
    if (topLevel) record.parentList = layer;
    // A layerID of 0 leaves the item's ItemLayer as it was read.
    if (layer->record.layerID != 0) record.ItemLayer = layer->record.layerID;
    if (master) record.itemFlags |= kVKPageItemMasterItem;
    if (record.classCode == kVKPageItemClassGuide && record.rare.read().buffer &&
        record.rare.read().buffer->length() >= static_cast<int64_t>(sizeof(VKGuideRec))) {
      // A guide belongs to its layer and, as the file does not say which
      // page, to its spread.
      auto *guide = reinterpret_cast<VKGuideRec *>(record.rare.read().buffer->bytes());
      // The length test above has to come first, because these writes go straight into the item's
      // own buffer, seen as a VKGuideRec. Unlike ItemLayer of the item, the guide's field also
      // takes a layerID of 0.
      guide->ItemLayer = layer->record.layerID;
      guide->ownerID = spread->record.Self;
    }
    // An item can hold others through its group members and through its child items; both lists
    // are followed, with topLevel off.
    placeItems(record.groupMembers.get(), spread, layer, master, false);
    placeItems(record.childItems.get(), spread, layer, master, false);
  }
}

}  // namespace

bool IDSpreadReader::hasDocumentPreferences() {
  return InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kDocumentPreference) !=
         nullptr;
}

// The dictionary is created when the first spread of a kind is read, so a non-null pointer means
// the list was already handled and nothing is read twice.
void IDSpreadReader::readMasterSpreads() {
  if (context_.dataRec()->masterSpreads != nullptr) return;
  readSpreadList(vkInDesignClass::kMasterSpread);
}

void IDSpreadReader::readSpreads() {
  if (context_.dataRec()->spreads != nullptr) return;
  readSpreadList(vkInDesignClass::kSpread);
}

void IDSpreadReader::readSpreadList(int32_t listClass) {
  const bool master = listClass == vkInDesignClass::kMasterSpread;
  // The layers must exist before the first spread, whose two layer lists are sized from their
  // count.
  if (context_.dataRec()->layers == nullptr) VKAddDefaultLayer(&context_.document);
  VKRef<VKData> ids;
  // The class code of the list also serves as the tag of the packet that holds its IDs in the
  // document object.
  IDPacket *list = InDesignFileMgr::packetOfObject(objects_.documentObject(), listClass);
  if (objects_.hasPacketData(list)) {
    VKData *data = list->data.get();
    ids = VKRef<VKData>::adopt(objects_.readIDList(data, data->readUInt32()));
  }
  // A missing or empty list is not the end: the file manager is then asked for the objects of this
  // class.
  if ((!ids || ids->length() == 0) && context_.fileMgr) {
    ids = VKRef<VKData>::adopt(context_.fileMgr->objectIdsOfClass(listClass, nullptr));
  }
  // IDs are stored as 4 bytes each, so 12 bytes give 3 spreads.
  const int64_t count = ids ? ids->length() / 4 : 0;
  if (count == 0) {
    addSpreadError(&context_.document, kCorruptSpreadsList, "", 1, master);
    return;
  }
  const auto *values = reinterpret_cast<const int32_t *>(ids->bytes());
  for (int64_t index = 0; index < count; ++index) {
    // Progress is stepped and shown for ordinary spreads, not for masters. When stepProgress
    // returns true the loop ends, and the spreads read so far stay in the document.
    if (!master) {
      if (context_.document.stepProgress()) break;
      char text[96];
      std::snprintf(text, sizeof text, "Reading Page Spread (%lld of %lld)...",
                    static_cast<long long>(index + 1), static_cast<long long>(count));
      context_.document.reportProgressText(text);
    }
    readSpread(listClass, values[index]);
  }
}

VKSpread *IDSpreadReader::readSpread(int32_t listClass, int32_t objectId) {
  const bool master = listClass == vkInDesignClass::kMasterSpread;
  if (context_.dataRec()->layers == nullptr) VKAddDefaultLayer(&context_.document);
  // This is a reference to the pointer in the document data, so the dictionary created below lands
  // there directly. The counter is bound the same way.
  VKBinaryDict *&dictionary =
      master ? context_.dataRec()->masterSpreads : context_.dataRec()->spreads;
  if (dictionary == nullptr) dictionary = new VKBinaryDict();
  int32_t &counter =
      master ? context_.dataRec()->masterSpreadCount : context_.dataRec()->spreadCount;

  auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
  if (!object || object->count() == 0) {
    // The failed spread has not been counted yet, hence the + 1: after two good spreads the error
    // names number 3.
    addSpreadError(&context_.document, kCorruptData, "", counter + 1, master);
    // Placeholders are not counted among the spreads found.
    const int32_t found = counter;
    if (master) {
      // Facing pages are assumed when the first damage flag is set or the preferences packet is
      // absent; otherwise the flag in the preferences decides.
      const bool facing =
          context_.damagedFlags[0] != 0 || !hasDocumentPreferences() ||
          (context_.dataRec()->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0;
      VKAddMasterSpread(&context_.document, facing);
    } else {
      VKAddSpread(&context_.document);
    }
    // Puts back the count saved above, whatever the builder did to it. The null result tells the
    // caller that no spread was read, although a placeholder was added.
    counter = found;
    return nullptr;
  }
  // Number and kind are set before the packets are read, because readSpreadLayer uses the current
  // number to label its own errors.
  ++counter;
  context_.currentSpreadNumber = counter;
  context_.currentSpreadMaster = master;

  auto spread = VKRef<VKSpread>::adopt(new VKSpread());
  VKSpreadRec &record = spread->record;
  // The spread is entered under its object ID before it is filled. Its index comes from the size
  // of the dictionary after that, so the first spread gets 0.
  dictionary->setObjectForKey(spread.get(), objectId, 0, 0);
  record.index = static_cast<int32_t>(dictionary->count()) - 1;
  setBit(&record.flags, kVKSpreadMaster, master);
  const int64_t layerCount =
      context_.dataRec()->layers != nullptr ? context_.dataRec()->layers->count() : 0;
  // Both lists must exist before the packet loop, since readSpreadLayer appends to them without a
  // null test.
  record.itemLayers = VKRef<VKArray>::adopt(new VKArray(layerCount, 64));
  record.guideLayers = VKRef<VKArray>::adopt(new VKArray(layerCount, 64));
  record.Self = objectId;
  VKMarkObjectIDUsed(context_.dataRec(), objectId);
  // Initialising comes before the packet loop so that values from the file replace the initial
  // ones, and a missing packet leaves its field as initialised here.
  VKInitSpreadRecord(context_.dataRec(), &record);

  // Packets are handled in the order they are stored. Those without data and those with other tags
  // are passed over.
  for (int64_t index = 0; index < object->count(); ++index) {
    IDPacket *packet = object->packetAt(index);
    if (!objects_.hasPacketData(packet)) continue;
    VKData *data = packet->data.get();
    switch (packet->tag) {
      case tag::kItemTransform:
        data->readMatrix(&record.transforms[0]);
        record.transforms[1] = record.transforms[0];
        // Up to kVersion5 this matrix also serves as ItemTransform. A kSpreadItemTransform packet
        // writes the same field, so if both occur the later one stands.
        if (context_.versionCode <= kVersion5) record.ItemTransform = record.transforms[0];
        break;
      case tag::kShortFlag:
        // The sense is reversed: a stored 0 allows shuffling, and other values clear the flag.
        setBit(&record.flags, kVKSpreadAllowPageShuffle, data->readUInt16() == 0);
        break;
      case tag::kObjectValue:
        record.secondValue = readLong(data);
        break;
      case tag::kSpreadLayers:
        readSpreadLayers(data, spread.get(), listClass);
        if (record.pageLayer && record.pageLayer->record.items) {
          // The page layer is set by position 0 of the list just read, and its items are the
          // pages. Ordinary spreads of 1, 2 and 2 pages add 5 to the document's page count;
          // masters add nothing.
          record.PageCount = static_cast<int32_t>(record.pageLayer->record.items->count());
          if (!master) context_.dataRec()->pageCount += record.PageCount;
        }
        break;
      case tag::kPasteboardBounds:
        objects_.readBounds(data, &record.pasteboardBounds);
        break;
      case tag::kSpreadItemTransform:
        data->readMatrix(&record.ItemTransform);
        break;
      case tag::kPageTransform:
        data->readMatrix(&record.transforms[2]);
        break;
      case tag::kPathBounds:
        objects_.readBounds(data, &record.rectangles[0]);
        break;
      case tag::kMasterName:
        // The prefix is stored before the base name, and each read moves the position on, so these
        // two lines must keep their order.
        record.NamePrefix = VKRef<VKString>::adopt(objects_.readString(data));
        record.BaseName = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      case tag::kPrimaryTextFrame:
        record.values[0] = readLong(data);
        setBit(&record.flags, kSpreadHasPrimaryTextFrame, record.values[0] != 0);
        break;
      case tag::kShowMasterItems:
        setBit(&record.flags, kVKSpreadShowMasterItems, (data->readUInt16() & 1) != 0);
        break;
      case tag::kSpreadFlag:
        setBit(&record.flags, kSpreadFlagPacketSet, (data->readUInt32() & 1) != 0);
        break;
      case tag::kSpreadValue:
        data->skip(4);
        // The second word says whether a value follows. When it is 0, thirdValue keeps what it
        // had.
        if (data->readUInt32() != 0) record.thirdValue = readLong(data);
        break;
      case tag::kFlattenerSettings:
        readFlattenerSettings(data, &record.flattener);
        break;
      case tag::kTabOrder: {
        // Eight skipped bytes and the 4-byte count make 12, so a packet of that length or less
        // holds no entries.
        if (data->length() <= 12) break;
        data->skip(8);
        const int64_t n = fittingCount(data, data->readUInt32(), 4);
        if (!record.TabOrder) record.TabOrder = VKRef<VKData>::adopt(new VKData(4, 0, n, 64, true));
        for (int64_t entry = 0; entry < n; ++entry) {
          // The ID is read before room for it is requested, so a failed append drops that entry
          // without shifting the ones after it.
          const uint32_t id = data->readUInt32();
          if (void *slot = record.TabOrder->appendElements(1, false)) std::memcpy(slot, &id, 4);
        }
        break;
      }
      case tag::kPageTransition:
        record.PageTransitionType = readLong(data);
        record.PageTransitionDuration = readLong(data);
        record.PageTransitionDirection = readLong(data);
        break;
      case tag::kDynamicTargets:
        readDynamicTargets(data, &record);
        break;
      case tag::kTimingSetting:
        readTimingSetting(data, &record.dynamicTarget);
        break;
      case tag::kSpreadHidden:
        setBit(&record.flags, kVKSpreadHidden, (data->readUInt16() & 1) != 0);
        break;
      default:
        break;
    }
  }
  // Tested after the whole loop, so it covers a missing layer packet, a page layer that could not
  // be loaded and one with no pages. The spread stays in the dictionary and is still returned.
  if (record.PageCount == 0)
    addSpreadError(&context_.document, kCorruptData, "Spread Page", counter, master);
  return spread.get();
}

void IDSpreadReader::readSpreadLayers(VKData *data, VKSpread *spread, int32_t listClass) {
  if (data == nullptr || spread == nullptr) return;
  data->skip(8);
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  VKRef<VKData> ids = VKRef<VKData>::adopt(objects_.readIDList(data, count));
  const auto *values = reinterpret_cast<const int32_t *>(ids->bytes());
  // The position in the list decides the role: 0 is the page layer, 2 and up are content or guide
  // layers. Of five IDs, those at 0, 2, 3 and 4 are read.
  for (int64_t position = 0; position < ids->length() / 4; ++position) {
    // The second slot is never read.
    if (position == 1) continue;
    readSpreadLayer(spread, static_cast<int32_t>(position), listClass, values[position]);
  }
}

void IDSpreadReader::readSpreadLayer(VKSpread *spread, int32_t position, int32_t listClass,
                                     int32_t layerObjectId) {
  const bool master = listClass == vkInDesignClass::kMasterSpread;
  auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(layerObjectId));
  // A layer that cannot be loaded is recorded and left out; the caller goes on with the next ID.
  if (!object || object->count() == 0) {
    addSpreadError(&context_.document, kCorruptData,
                   master ? "Master Spread Layer" : "Spread Layer", context_.currentSpreadNumber,
                   master);
    return;
  }
  auto layer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
  VKSpreadLayerRec &record = layer->record;
  record.spreadID = spread->record.Self;
  record.ownID = layerObjectId;
  VKInitSpreadLayerRecord(context_.dataRec(), &record);
  for (int64_t index = 0; index < object->count(); ++index) {
    IDPacket *packet = object->packetAt(index);
    if (!objects_.hasPacketData(packet)) continue;
    VKData *data = packet->data.get();
    switch (packet->tag) {
      case tag::kItemTransform:
        data->readMatrix(&record.transforms[0]);
        break;
      case tag::kSpreadLayerKind:
        record.layerID = readLong(data);
        // A stored 1 marks a guide layer, and other values count as item layers. The layer ID
        // comes first in the packet.
        record.kind = readShort(data) == 1 ? kVKSpreadLayerGuides : kVKSpreadLayerItems;
        break;
      case tag::kSpreadLayerItems: {
        data->skip(8);
        VKArray *items = items_.readPageItemList(listClass, data);
        // A null result becomes an empty array, so after this packet the layer has a list that can
        // be counted.
        record.items =
            items != nullptr ? VKRef<VKArray>::adopt(items) : VKRef<VKArray>::adopt(new VKArray());
        break;
      }
      case tag::kPageTransform:
        data->readMatrix(&record.transforms[1]);
        break;
      case tag::kPathBounds:
        objects_.readBounds(data, &record.rectangles[0]);
        break;
      default:
        break;
    }
  }
  // Position 0 overrides the kind read from the packet. The early return keeps the page layer out
  // of the item and guide lists.
  if (position == 0) {
    record.kind = 2;
    VKArray *pages = record.items.get();
    for (int64_t index = 0; pages != nullptr && index < pages->count(); ++index) {
      auto *page = static_cast<VKPageItem *>(pages->objectAtIndex(index));
      if (page == nullptr) continue;
      // Pages are numbered from 0 in list order. The links below are set here because placeItems
      // is not run for the page layer.
      page->record.indexInSpread = static_cast<int32_t>(index);
      page->record.parentSpread = spread;
      page->record.parentList = layer.get();
      page->record.spreadID = spread->record.Self;
      page->record.spreadLayerID = layerObjectId;
    }
    spread->record.pageLayer = layer;
    return;
  }
  // Done after the loop because the layer ID and the items come from separate packets, and placing
  // needs both.
  placeItems(record.items.get(), spread, layer.get(), master, true);
  VKArray *slots = record.kind == kVKSpreadLayerGuides ? spread->record.guideLayers.get()
                                                       : spread->record.itemLayers.get();
  slots->addObject(layer.get());
}

void IDSpreadReader::readFlattenerSettings(VKData *data, VKFlattenerSettingsRec *record) {
  if (data == nullptr || record == nullptr) return;
  // Set here, not read from the data; the fields after it are read in stored order.
  record->value = 1;
  record->FlattenerOverride = readLong(data);
  record->secondValue = readLong(data);
  record->resolution = data->readDouble();
  // Option bits: 7 ClipComplexRegions, 4 ConvertAllStrokesToOutlines, 0
  // ConvertAllTextToOutlines, kept as stored.
  record->flags = data->readUInt32();
  for (double &value : record->values) value = data->readDouble();
}

void IDSpreadReader::readDynamicTargets(VKData *data, VKSpreadRec *record) {
  if (data == nullptr || record == nullptr) return;
  // A stored entry takes 10 bytes, two longs and a short, but is widened to three 32-bit values in
  // memory: 3 entries fill 30 bytes in the file and 36 in the buffer.
  const int64_t first = fittingCount(data, data->readUInt32(), 10);
  record->firstBufferValue = static_cast<int32_t>(first);
  record->firstBuffer = VKRef<VKData>::adopt(new VKData(12, 0, first, 8, true));
  for (int64_t index = 0; index < first; ++index) {
    int32_t entry[3] = {};
    entry[0] = readLong(data);
    entry[1] = readLong(data);
    entry[2] = readShort(data);
    if (void *slot = record->firstBuffer->appendElements(1, false))
      std::memcpy(slot, entry, sizeof entry);
  }
  // The second list starts right behind the first and holds plain 4-byte IDs.
  const int64_t second = fittingCount(data, data->readUInt32(), 4);
  record->secondBufferValue = static_cast<int32_t>(second);
  record->secondBuffer = VKRef<VKData>::adopt(new VKData(4, 0, second, 8, true));
  for (int64_t index = 0; index < second; ++index) {
    const int32_t id = readLong(data);
    if (void *slot = record->secondBuffer->appendElements(1, false)) std::memcpy(slot, &id, 4);
  }
}

void IDSpreadReader::readTimingSetting(VKData *data, VKDynamicTargetRec *record) {
  if (data == nullptr || record == nullptr) return;
  record->values[0] = readLong(data);
  // With a first value of 0 or less nothing more is read, and the other fields keep what they had.
  if (record->values[0] <= 0) return;
  record->values[1] = readLong(data);
  // A group takes at least its count, Plays and PlaysLoop: 10 bytes.
  const int64_t groups = fittingCount(data, data->readUInt32(), 10);
  record->values[2] = static_cast<int32_t>(groups);
  if (groups == 0) return;
  record->attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(groups, 8));
  for (int64_t group = 0; group < groups; ++group) {
    auto timing = VKRef<VKTimingGroup>::adopt(new VKTimingGroup());
    VKTimingGroupRec &entry = timing->record;
    // A stored target takes 24 bytes.
    const int64_t targets = fittingCount(data, data->readUInt32(), 24);
    entry.targetCount = static_cast<int32_t>(targets);
    entry.targets = VKRef<VKData>::adopt(
        new VKData(static_cast<int64_t>(sizeof(VKTimingTargetEntry)), 0, targets, 8, true));
    for (int64_t index = 0; index < targets; ++index) {
      VKTimingTargetEntry target;
      target.objectID = readLong(data);
      target.TargetRole = readLong(data);
      target.TargetAction = readLong(data);
      target.ReverseAnimation = readShort(data);
      // Completes the stored 24 bytes: three longs make 12, the short 2, these 2, and the double
      // 8. Without the skip the delay and every later target would be read from the wrong place.
      data->skip(2);
      target.DelaySeconds = data->readDouble();
      // Placement is not stored; it is the target's position within its group, from 0.
      target.Placement = static_cast<int32_t>(index);
      if (void *slot = entry.targets->appendElements(1, false))
        std::memcpy(slot, &target, sizeof target);
    }
    // These 6 bytes follow the targets, so a group with two targets takes 4 + 48 + 6 = 58 bytes.
    entry.Plays = readLong(data);
    entry.PlaysLoop = readShort(data);
    // Groups are keyed by their order in the file, starting at 0.
    record->attributes->setObjectForKey(timing.get(), static_cast<int32_t>(group), 0, 0);
  }
}

}  // namespace vkReader
