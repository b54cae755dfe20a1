// The items of one spread's block into the model: groups are assembled from
// their members (found by index in block or by link id), then every item is
// moved into the spread layer of its document layer, the block read from
// the last item to the first; a table on the page or in a group is placed
// as the text frame that holds it. Walks over file data carry a visited set
// and a depth limit; a repeat is reported once and ends that walk.

#include <algorithm>
#include <set>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/readers/quark/QuarkItemPlacement.h"

#include "engine/model/VKDocument.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPassRules.h"
#include "engine/readers/quark/QuarkTableBuilder.h"

namespace vkReader {

namespace {

constexpr int32_t kMaxGroupDepth = 32;

// The visited items of one walk; false (and the walk ends) on a repeat or
// beyond the depth limit.
struct Walk {
  std::set<const VKPageItem *> seen;
  bool repeated = false;
  bool enter(const VKPageItem *item, int32_t depth) {
    if (depth > kMaxGroupDepth || !seen.insert(item).second) {
      repeated = true;
      return false;
    }
    return true;
  }
};

void reportRepeat(VKDocument *document, const Walk &walk) {
  if (walk.repeated)
    VKAddDocumentError(document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17, "Group");
}

// A picture box: item kind 4, the box of a picture record, or a shaped box
// (kinds 12 to 15) whose content is a picture: box kind 4 in files from
// version 1024, whose item header names the shaped kind by the box's shape,
// and content code 4 in version-3 files, whose picture boxes are all shaped.
// Both carry pictures, so the group rules take both; a shaped box without
// content is no picture box.
bool isPictureBox(VKPageItem *item) {
  const int32_t kind = item->record.itemKind;
  if (kind == 4) return true;
  if (kind < 12 || kind > 15) return false;
  const QuarkItemState *state = VKQuarkItemState(item);
  return state != nullptr && (state->boxKind == 4 || state->contentCode == 4);
}

bool memberMatches(const QuarkItemState &member, int32_t key, int32_t version) {
  if (version <= 1792) return member.itemIndex == key;
  if (version >= 2048) return member.linkId == key;
  return false;
}

void linkMembers(const VKArray *block, int32_t version, VKPageItem *group, Walk *walk,
                 int32_t depth) {
  QuarkItemState *state = VKQuarkItemState(group);
  if (state == nullptr || !state->hasMembers || block == nullptr) return;
  if (!walk->enter(group, depth)) return;
  for (int64_t index = 0; index < block->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(block->objectAtIndex(index));
    QuarkItemState *member = VKQuarkItemState(item);
    if (member == nullptr) continue;
    for (QuarkGroupMember &entry : state->members) {
      if (!memberMatches(*member, entry.key, version)) continue;
      member->flags |= kQuarkItemGroupMember;
      if (entry.item != nullptr) break;
      const int32_t kind = item->record.itemKind;
      const bool plainMember = kind != kVKPageItemGroup && !isPictureBox(item) &&
                               (member->secondFlags & kQuarkItemTablePart) == 0;
      if ((group->record.itemKind == kVKPageItemGroup && plainMember) ||
          (state->layerIndex <= 0 && member->layerIndex != 0))
        state->layerIndex = member->layerIndex;
      if (item == group) break;
      entry.item = static_cast<QuarkPageItem *>(item);
      if (kind == kVKPageItemGroup) {
        linkMembers(block, version, item, walk, depth + 1);
      } else if (isPictureBox(item) && (member->secondFlags & kQuarkItemTablePart) != 0 &&
                 (member->secondFlags & kQuarkItemTableRecord) == 0) {
        group->record.itemKind = kQuarkTableGroupItemKind;
        group->record.classCode = kVKPageItemClassTableGroup;
        item->record.itemKind = kQuarkTableGroupItemKind;
        item->record.classCode = kVKPageItemClassTableGroup;
      }
      break;
    }
  }
}

void topIndex(VKPageItem *group, Walk *walk, int32_t depth) {
  QuarkItemState *state = VKQuarkItemState(group);
  if (state == nullptr || !walk->enter(group, depth)) return;
  for (const QuarkGroupMember &entry : state->members) {
    if (entry.item == nullptr) continue;
    if (entry.item->record.itemKind == kVKPageItemGroup) {
      topIndex(entry.item, walk, depth + 1);
    } else {
      state->topIndex = std::max(state->topIndex, entry.item->quark.itemIndex);
    }
  }
}

// What a placed item hands to the items that stand in its place: spread,
// spread layer, layer id, master flag, spread id, page-layer id, page index,
// page number and page.
void takePlacement(VKPageItemRec *to, const VKPageItemRec &from) {
  to->parentSpread = from.parentSpread;
  to->parentList = from.parentList;
  to->ItemLayer = from.ItemLayer;
  to->itemFlags =
      (to->itemFlags & ~kVKPageItemMasterItem) | (from.itemFlags & kVKPageItemMasterItem);
  to->spreadID = from.spreadID;
  to->spreadLayerID = from.spreadLayerID;
  to->indexInSpread = from.indexInSpread;
  to->pageNumber = from.pageNumber;
  to->page = from.page;
}

// A table member at index of the group's child list becomes the text frame
// that holds it: the frame takes the group's placement and link id and the
// table's group flags, and stands in the table's place; the table lives on
// in the frame's anchor box. A table that cannot be wrapped stays as it is.
void wrapTableMember(QuarkTableBuilder &tables, VKPageItem *group, int64_t index) {
  VKArray *children = group->record.childItems.get();
  auto *table = static_cast<VKPageItem *>(children->objectAtIndex(index));
  VKRef<VKPageItem> wrapper = VKRef<VKPageItem>::adopt(tables.wrapTableInTextFrame(table));
  VKPageItem *frame = wrapper.get();
  if (frame == nullptr) return;
  VKPageItemRec &wrapped = frame->record;
  takePlacement(&wrapped, group->record);
  wrapped.parentItem = group;
  wrapped.groupDepth = table->record.groupDepth;
  constexpr uint64_t kGroupFlags = kQuarkItemGroupMember | kQuarkItemGroup;
  QuarkItemState *frameState = VKQuarkItemState(frame);
  const QuarkItemState *tableState = VKQuarkItemState(table);
  const QuarkItemState *groupState = VKQuarkItemState(group);
  if (frameState != nullptr) {
    frameState->flags = (frameState->flags & ~kGroupFlags) |
                        (tableState != nullptr ? tableState->flags & kGroupFlags : 0);
    frameState->linkId = groupState != nullptr ? groupState->linkId : 0;
  }
  // The list hands back its reference to the table; the anchor box keeps its
  // own.
  VKRef<VKObject>::adopt(children->replaceObjectAtIndex(frame, index));
}

void placeMembers(QuarkTableBuilder &tables, VKPageItem *group, Walk *walk, int32_t depth) {
  if (group == nullptr || !group->record.childItems || !walk->enter(group, depth)) return;
  VKArray *children = group->record.childItems.get();
  for (int64_t index = 0; index < children->count(); ++index) {
    auto *member = static_cast<VKPageItem *>(children->objectAtIndex(index));
    if (member == nullptr) continue;
    if (member->record.itemKind == kVKPageItemGroup) {
      placeMembers(tables, member, walk, depth + 1);
    } else if (member->record.itemKind == kQuarkTableItemKind) {
      wrapTableMember(tables, group, index);
    } else {
      takePlacement(&member->record, group->record);
      member->record.parentItem = group;
    }
  }
}

}  // namespace

int32_t QuarkItemPlacement::linkGroupMembers(VKPageItem *group) {
  Walk walk;
  linkMembers(blockItems_.get(), context_.fileManager()->formatVersion, group, &walk, 0);
  reportRepeat(&context_.document, walk);
  return 0;
}

void QuarkItemPlacement::findGroupTopIndex(VKPageItem *group) {
  Walk walk;
  topIndex(group, &walk, 0);
  reportRepeat(&context_.document, walk);
}

int32_t QuarkItemPlacement::placeGroupMembers(VKSpreadLayer *, VKPageItem *group) {
  if (group == nullptr || !group->record.childItems) return -1;
  Walk walk;
  placeMembers(tables_, group, &walk, 0);
  reportRepeat(&context_.document, walk);
  return 0;
}

int32_t QuarkItemPlacement::assembleGroups() {
  QuarkFileMgr *manager = context_.fileManager();
  uint16_t &pass = manager->documentSettings.passFlags;
  VKArray *block = blockItems_.get();
  if ((pass & kQuarkPassHasGroups) == 0 || block == nullptr) return 0;
  pass &= static_cast<uint16_t>(~kQuarkPassHasGroups);

  std::vector<VKRef<VKPageItem>> groups;
  for (int64_t index = 0; index < block->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(block->objectAtIndex(index));
    if (item == nullptr || item->record.itemKind != kVKPageItemGroup) continue;
    linkGroupMembers(item);
    groups.push_back(VKRef<VKPageItem>::retain(item));
    findGroupTopIndex(item);
    QuarkItemState *state = VKQuarkItemState(item);
    auto key = [](const QuarkGroupMember &entry) {
      return entry.item->record.itemKind == kVKPageItemGroup ? entry.item->quark.topIndex
                                                             : entry.item->quark.itemIndex;
    };
    // Linked members in descending key order; unlinked entries keep their
    // places.
    std::vector<size_t> slots;
    std::vector<QuarkGroupMember> linked;
    for (size_t slot = 0; slot < state->members.size(); ++slot) {
      if (state->members[slot].item == nullptr) continue;
      slots.push_back(slot);
      linked.push_back(state->members[slot]);
    }
    std::stable_sort(
        linked.begin(), linked.end(),
        [&](const QuarkGroupMember &a, const QuarkGroupMember &b) { return key(a) > key(b); });
    for (size_t at = 0; at < slots.size(); ++at) state->members[slots[at]] = linked[at];
  }

  for (const VKRef<VKPageItem> &group : groups) {
    QuarkItemState *state = VKQuarkItemState(group.get());
    int32_t layer = state->layerIndex;
    for (const QuarkGroupMember &entry : state->members) {
      if (entry.item != nullptr && isPictureBox(entry.item)) {
        layer = entry.item->quark.layerIndex;
        break;
      }
    }
    state->layerIndex = layer;
    for (const QuarkGroupMember &entry : state->members)
      if (entry.item != nullptr) entry.item->quark.layerIndex = layer;
  }

  for (const VKRef<VKPageItem> &group : groups) {
    QuarkItemState *state = VKQuarkItemState(group.get());
    if (group.get()->record.itemKind != kVKPageItemGroup || !state->hasMembers) continue;
    bool first = true;
    for (const QuarkGroupMember &entry : state->members) {
      if (entry.item == nullptr) continue;
      const int64_t at = block->indexOfObject(entry.item);
      if (at < 0) continue;
      if (first) {
        first = false;
        const int64_t own = block->indexOfObject(group.get());
        if (own >= 0) block->exchangeObjectAtIndex(at, own);
      }
      VKPageItemRec &rec = group.get()->record;
      if (!rec.childItems) rec.childItems = VKRef<VKArray>::adopt(new VKArray());
      rec.childItems.get()->addObject(entry.item);
      entry.item->record.parentItem = group.get();
      block->removeObjectAtIndex(block->indexOfObject(entry.item));
    }
    state->members.clear();
    state->hasMembers = false;
    // The model and its writers find a group's members in both lists, and
    // the group is prepared as every other reader's groups are (below), so
    // the IDML writer sees one kind of group whatever the source.
    group.get()->record.groupMembers = group.get()->record.childItems;
    if ((state->secondFlags & kQuarkItemTablePart) != 0) {
      if (manager->formatVersion < 3840) {
        tables_.buildTableBefore3840(group.get());
      } else {
        tables_.buildTable(group.get());
      }
    }
    // A table item keeps its kind: its members went into the table's cells.
    if (group.get()->record.itemKind != kQuarkTableItemKind)
      VKPrepareContainerItem(context_.model(), group.get());
  }
  return 0;
}

int32_t QuarkItemPlacement::placeItemsOnLayers(VKSpread *spread) {
  if (spread == nullptr) return -1;
  VKArray *block = blockItems_.get();
  if (!spread->record.pageLayer || block == nullptr) return 0;
  assembleGroups();
  VKDocumentDataRec *dataRec = context_.model();
  const bool master =
      (context_.fileManager()->documentSettings.passFlags & kQuarkPassReadingMasters) != 0;
  for (int64_t index = block->count() - 1; index >= 0; --index) {
    auto *item = static_cast<VKPageItem *>(block->objectAtIndex(index));
    if (item == nullptr) continue;
    QuarkItemState *state = VKQuarkItemState(item);
    int32_t layerIndex = state != nullptr ? state->layerIndex : 0;
    if (layerIndex == 0) layerIndex = -1;
    int32_t layerId = 0;
    for (int64_t l = 0; dataRec->layers != nullptr && l < dataRec->layers->count(); ++l) {
      auto *layer = static_cast<VKDocLayer *>(dataRec->layers->objectAtIndex(l));
      if (layer != nullptr && layer->record.nativeValues[0] == layerIndex) {
        layerId = layer->record.Self;
        break;
      }
    }
    if (layerId < 1) layerId = dataRec->ActiveLayer;
    VKSpreadLayer *target = nullptr;
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
      auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(l));
      if (layer != nullptr && layer->record.layerID == layerId) {
        target = layer;
        break;
      }
    }
    if (target == nullptr) continue;
    VKPageItemRec &rec = item->record;
    rec.parentSpread = spread;
    rec.parentList = target;
    rec.ItemLayer = target->record.layerID;
    rec.itemFlags =
        master ? rec.itemFlags | kVKPageItemMasterItem : rec.itemFlags & ~kVKPageItemMasterItem;
    if (!target->record.items) target->record.items = VKRef<VKArray>::adopt(new VKArray());
    if (state == nullptr || state->anchorMark == 0) {
      if (rec.itemKind == kQuarkTableItemKind) {
        // The new frame is ours; the layer keeps its own reference.
        VKRef<VKPageItem> wrapper = VKRef<VKPageItem>::adopt(tables_.wrapTableInTextFrame(item));
        if (VKPageItem *frame = wrapper.get()) {
          takePlacement(&frame->record, rec);
          if (QuarkItemState *frameState = VKQuarkItemState(frame))
            frameState->linkId = state != nullptr ? state->linkId : 0;
          target->record.items.get()->addObject(frame);
        }
      } else {
        if (rec.itemKind == kVKPageItemGroup && rec.childItems) placeGroupMembers(target, item);
        target->record.items.get()->addObject(item);
      }
    }
    block->removeObjectAtIndex(index);
  }
  return 0;
}

}  // namespace vkReader
