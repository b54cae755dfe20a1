// Transparency groups painted translucent or blended (a form's /Group under
// an opacity or blend mode) are composed first and then painted as one: the
// frames their objects made go into a group that carries the opacity and
// blend mode, instead of each frame taking them, which would show where
// the group's objects overlap. Text frames stay where the text finishing
// put them; their text took the group's opacity when it was read.

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKAttributeConversion.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace vkReader {

namespace {

// The Self an item counts by: its own, or for a frame holding others (a
// clip frame made at the end of the page) its first held frame's.
int32_t countedSelf(const VKPageItem *item) {
  const VKArray *held = item->record.childItems.get();
  if (held != nullptr && held->count() > 0) {
    if (const auto *first = dynamic_cast<const VKPageItem *>(held->objectAtIndex(0)))
      return first->record.Self;
  }
  return item->record.Self;
}

void widen(VKRect *bounds, const VKRect &box, bool first) {
  if (first) {
    *bounds = box;
    return;
  }
  bounds->top = std::min(bounds->top, box.top);
  bounds->left = std::min(bounds->left, box.left);
  bounds->bottom = std::max(bounds->bottom, box.bottom);
  bounds->right = std::max(bounds->right, box.right);
}

}  // namespace

void VKPDFDocument::openTransparencyGroup(const VKPDFPageObject *marker) {
  if (marker == nullptr || dataRec == nullptr ||
      (marker->objectFlags & kVKPDFObjectFlagTransparencyGroup) == 0) {
    openGroups_.push_back(-1);
    return;
  }
  const auto first = static_cast<int32_t>(dataRec->nextObjectID);
  transparencyGroups_.push_back({first, first - 1, marker->paint.fillAlpha, marker->blendMode});
  openGroups_.push_back(static_cast<int64_t>(transparencyGroups_.size()) - 1);
}

void VKPDFDocument::closeTransparencyGroup() {
  if (openGroups_.empty()) return;
  const int64_t open = openGroups_.back();
  openGroups_.pop_back();
  if (open < 0 || dataRec == nullptr) return;
  transparencyGroups_[static_cast<size_t>(open)].last =
      static_cast<int32_t>(dataRec->nextObjectID) - 1;
}

void VKPDFDocument::groupTransparencyGroups() {
  std::vector<TransparencyGroup> groups;
  groups.swap(transparencyGroups_);
  openGroups_.clear();
  if (groups.empty() || dataRec == nullptr || dataRec->currentSpread == nullptr) return;
  auto *spread = static_cast<VKSpread *>(dataRec->currentSpread);
  VKArray *layers = spread->record.itemLayers.get();
  if (layers == nullptr) return;
  // Inner groups first: they end first. A group made for an inner one
  // counts as a frame of every group around it.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const TransparencyGroup &a, const TransparencyGroup &b) {
                     return a.last != b.last ? a.last < b.last : a.first > b.first;
                   });
  std::vector<std::pair<int32_t, int32_t>> madeGroups;  // group Self, counted Self
  for (const TransparencyGroup &group : groups) {
    if (group.last < group.first) continue;
    const auto inGroup = [&](const VKPageItem *item) {
      int32_t self = countedSelf(item);
      for (const auto &[made, counted] : madeGroups)
        if (made == item->record.Self) self = counted;
      return self >= group.first && self <= group.last;
    };
    for (int64_t layerIndex = 0; layerIndex < layers->count(); ++layerIndex) {
      auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
      if (layer == nullptr || !layer->record.items) continue;
      VKArray *items = layer->record.items.get();
      int64_t firstIndex = -1;
      auto members = VKRef<VKArray>::adopt(new VKArray());
      for (int64_t index = 0; index < items->count(); ++index) {
        auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
        if (item == nullptr || item->record.itemKind == kVKPageItemTextFrame || !inGroup(item))
          continue;
        if (firstIndex < 0) firstIndex = index;
        members->addObject(item);
      }
      if (members->count() == 0) continue;

      auto *made = new VKPageItem(dataRec);
      VKPageItemRec &record = made->record;
      VKInitPageItemRecord(dataRec, &record);
      const auto *first = static_cast<const VKPageItem *>(members->objectAtIndex(0));
      const VKPageItemRec &lead = first->record;
      record.Self = VKNextObjectID(dataRec);
      record.classCode = kVKPageItemClassGroup;
      record.itemKind = kVKPageItemGroup;
      record.shapeCode = kVKPageItemShapeRectangle;
      record.parentSpread = lead.parentSpread;
      record.parentList = lead.parentList;
      record.spreadID = lead.spreadID;
      record.spreadLayerID = lead.spreadLayerID;
      record.ItemLayer = lead.ItemLayer;
      record.page = lead.page;
      record.indexInSpread = lead.indexInSpread;
      record.pageNumber = lead.pageNumber;
      VKRect bounds{};
      for (int64_t index = 0; index < members->count(); ++index) {
        auto *member = static_cast<VKPageItem *>(members->objectAtIndex(index));
        widen(&bounds, member->record.geometricBounds, index == 0);
        member->record.parentItem = made;
        items->removeObject(member);
      }
      record.geometricBounds = bounds;
      record.PathBoundingBox = bounds;
      record.groupMembers = members;
      VKBinaryDict *attributes = nullptr;
      VKPrepareAttributeDictionary(&attributes);
      record.attributes = VKRef<VKBinaryDict>::adopt(attributes);
      VKWritePageItemAttributes(&record);
      const double opacity = std::clamp(group.opacity, 0.0, 1.0) * 100;
      if (opacity != 100)
        VKPDFSetNumberAttribute(attributes, kObjectOpacity, kVKAttributeTypeDouble, opacity);
      if (group.blendMode != 0)
        VKPDFSetNumberAttribute(attributes, kObjectBlendMode, kVKAttributeTypeInt32,
                                group.blendMode);
      items->insertObjectAtIndex(made, std::min(firstIndex, items->count()));
      made->release();
      madeGroups.push_back({record.Self, group.first});
    }
  }
}

}  // namespace vkReader
