// Page items: one object of the database turned into a VKPageItem by its
// packets (transform, bounds, path, pages' margins, columns and masters,
// names, labels, flags, graphic attributes, wrap and export options), with
// the children of groups and frames read recursively.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeTypeTables.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColumnData.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDGraphicReader.h"
#include "engine/readers/indesign/IDInteractiveReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

using namespace vkInDesignVersion;

using parts::fittingCount;
using parts::readLong;
using parts::readShort;

namespace {

constexpr int32_t kCorruptData = 17;
// Deeper nesting than any real document; a deeper chain is damage.
constexpr size_t kMaxItemDepth = 64;

bool isContainerClass(int32_t classCode) {
  return classCode == 1025 || (classCode >= 83209 && classCode <= 83218) || classCode == 83416 ||
         classCode == 83969 || classCode == 85761;
}

void setItemFlag(uint64_t *flags, uint64_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

}  // namespace

void IDPageItemReader::addPageItemError(const char *text) {
  char message[kVKCStringBufferSize] = {};
  std::snprintf(message, sizeof message, "%s", text);
  VKAppendSpreadLabel(context_.currentSpreadNumber - 1, context_.currentSpreadMaster ? 1 : 0,
                      message);
  VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical,
                     kCorruptData, message);
}

VKArray *IDPageItemReader::readPageItemList(int32_t spreadKind, VKData *data) {
  if (data == nullptr) return nullptr;
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  auto *items = new VKArray(count, 8);
  for (int64_t index = 0; index < count; ++index) {
    const auto id = static_cast<int32_t>(data->readUInt32());
    if (VKPageItem *item = readPageItem(spreadKind, id)) {
      items->addObject(item);
      item->release();
    }
  }
  return items;
}

VKPageItem *IDPageItemReader::readPageItem(int32_t spreadKind, int32_t objectId) {
  // An item that names one of its own ancestors, or a chain deeper than any
  // document holds, would never end: it is left out with an error.
  const bool onPath = std::find(context_.itemPath.begin(), context_.itemPath.end(), objectId) !=
                      context_.itemPath.end();
  auto object = onPath || context_.itemPath.size() >= kMaxItemDepth
                    ? VKRef<IDMarkerPacket>()
                    : VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
  if (!object || object->count() == 0) {
    addPageItemError("Page Item");
    return nullptr;
  }
  context_.itemPath.push_back(objectId);

  auto *item = new VKPageItem(context_.dataRec());
  VKPageItemRec &record = item->record;
  VKInitPageItemRecord(context_.dataRec(), &record);
  record.self = item;
  record.Self = objectId;
  record.value = -1;  // page colour: none
  record.native->nativeValues[kItemContentKind] = -1;
  VKMarkObjectIDUsed(context_.dataRec(), objectId);
  const IDTagRecord *tag = context_.fileMgr ? context_.fileMgr->findTag(objectId, false) : nullptr;
  record.classCode = tag != nullptr ? tag->classCode : 0;
  const bool upTo60 = context_.versionCode <= kVersion6;
  VKRef<VKString> name;
  VKRef<VKString> givenName;

  for (int64_t index = 0; index < object->count(); ++index) {
    IDPacket *packet = object->packetAt(index);
    if (!objects_.hasPacketData(packet)) continue;
    const int32_t packetTag = packet->tag;
    if (packetTag == 260 || packetTag == 274 || packetTag == 279) continue;
    VKData *data = packet->data.get();
    switch (packetTag) {
      case 337:
        data->readMatrix(&record.ItemTransform);
        if (upTo60 && VKTransformIsIdentity(&record.setup.read().MasterPageTransform)) {
          record.setup->MasterPageTransform = record.ItemTransform;
        }
        break;
      case 340:
        objects_.readBounds(data, &record.extras->frameBounds);
        if (upTo60 && (record.itemFlags & kVKPageItemBoundsFromPath) != 0)
          record.PathBoundingBox = record.extras->frameBounds;
        break;
      case 347:
        readItemChildren(item, data, spreadKind);
        break;
      case 1037:
        data->readMatrix(&record.setup->contentTransform);
        break;
      case 1048:
        givenName = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      case 1306:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        objects_.readBounds(data, &record.setup->margins);
        record.native->nativeShort = data->readUInt16();
        break;
      case 1320:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        readColumns(data, &record);
        break;
      case 1379:
        data->skip(4);
        record.LayoutRule = readLong(data);
        break;
      case 1484:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        data->readMatrix(&record.setup->pageTransform);
        break;
      case 1501:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        objects_.readBounds(data, &record.PathBoundingBox);
        break;
      case 1535:
        record.value = readLong(data);
        break;
      case 2667:
        record.appliedTrapPresetID = readLong(data);
        break;
      case 5124:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        readMasterOverrides(data, &record);
        break;
      case 5135:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        record.AppliedMaster = readLong(data);
        if (context_.versionCode >= kVersion7 && data->length() >= 54) {
          data->skip(2);
          data->readMatrix(&record.setup->MasterPageTransform);
        }
        break;
      case 5156: {
        record.lastValue = readLong(data);
        const int64_t n = fittingCount(data, data->readUInt32(), 4);
        if (n > 0) {
          record.OverriddenPageItemProps = VKRef<VKData>::adopt(new VKData(4, 0, n, 8, true));
          for (int64_t entry = 0; entry < n; ++entry) {
            const int32_t value = readLong(data);
            if (void *slot = record.OverriddenPageItemProps->appendElements(1, false))
              std::memcpy(slot, &value, 4);
          }
        }
        break;
      }
      case 5157: {
        const int64_t n = fittingCount(data, data->readUInt32(), 8);
        record.native->thirdList = VKRef<VKArray>::adopt(new VKArray(n, 8));
        for (int64_t entry = 0; entry < n; ++entry) {
          auto controlled = VKRef<VKControlledPageItem>::adopt(new VKControlledPageItem());
          controlled->record.values[0] = readLong(data);
          controlled->record.values[1] = readLong(data);
          record.native->thirdList->addObject(controlled.get());
        }
        break;
      }
      case 5165:
        setItemFlag(&record.itemFlags, kVKPageItemAllowOverrides, readLong(data) == 0);
        break;
      case 5667:
        record.native->nativeValues[kItemContentKind] = readShort(data);
        break;
      case 5675:
        record.pathShape =
            VKRef<VKShape>::adopt(paths_.readPathGeometry(data, &record.setup->pageTransform));
        break;
      case 11275:
        if (data->length() > 6) {
          data->skip(6);
          record.native->fourthList = VKRef<VKArray>::adopt(options_.readLabel(data));
        }
        break;
      case 11280:
        name = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      case 11309:
        setItemFlag(&record.itemFlags, kVKPageItemLocked, (data->readUInt32() & 1) != 0);
        break;
      case 11311:
        setItemFlag(&record.moreFlags, kItemMoreFlag11311, (data->readUInt32() & 1) != 0);
        break;
      case 11314:
        setItemFlag(&record.itemFlags, kVKPageItemVisible, (data->readUInt16() & 1) != 0);
        break;
      case 11371:
        if (readLong(data) > 0) {
          objects_.readBounds(data, &record.contentBounds);
          if (VKRectIsEmpty(&record.extras->frameBounds))
            record.extras->frameBounds = record.contentBounds;
        }
        break;
      case 13064: {
        VKGuideRec guide;
        readGuideRecord(data, &guide);
        guide.Self = objectId;
        record.buffer =
            VKRef<VKData>::adopt(new VKData(&guide, static_cast<int64_t>(sizeof guide)));
        // The model keeps ruler guides under their own class.
        record.classCode = kVKPageItemClassGuide;
        break;
      }
      case 14083:
        options_.readTextWrapOptions(data, &record.textWrap.get(), false);
        break;
      case 14115:
        data->skip(12);
        objects_.readBounds(data, &record.extras->thirdRectangle);
        break;
      case 14141:
        options_.readContourOptions(data, &record.contour.get());
        break;
      case 25092:
        if (data->length() > 12) {
          data->skip(8);
          // A pair takes at least its two string lengths.
          const int64_t n = fittingCount(data, data->readUInt32(), 8);
          record.native->fifthList = VKRef<VKArray>::adopt(new VKArray(n, 8));
          for (int64_t entry = 0; entry < n && !data->isAtEnd(); ++entry) {
            auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
            pair->record.Key = VKRef<VKString>::adopt(objects_.readString(data));
            pair->record.Value = VKRef<VKString>::adopt(objects_.readString(data));
            record.native->fifthList->addObject(pair.get());
          }
        }
        break;
      case 26129:
        readEPSText(&record, data);
        break;
      case 26130: {
        if (!record.epsText) record.epsText = VKRef<VKEPSText>::adopt(new VKEPSText());
        VKRect bounds;
        objects_.readBounds(data, &bounds);
        // Kept as the writer writes them: top, left, bottom, right. A value
        // an int cannot hold (a damaged record) leaves its slot as it was.
        int32_t *values = record.epsText->record.values;
        VKNarrow(bounds.top, &values[0]);
        VKNarrow(bounds.left, &values[1]);
        VKNarrow(bounds.bottom, &values[2]);
        VKNarrow(bounds.right, &values[3]);
        break;
      }
      case 28163: {
        record.attributes = VKRef<VKBinaryDict>::adopt(
            objects_.readAttributeList(data, VKGraphicAttributeTypes(), true, true));
        if (record.attributes) {
          if (auto *attribute =
                  static_cast<VKAttribute *>(record.attributes->objectForKey(28280))) {
            setItemFlag(&record.itemFlags, kVKPageItemNonprinting,
                        (attribute->attributeValue.value.int16 & 1) != 0);
          }
        }
        break;
      }
      case 35904:
        record.native->nativeValue = readLong(data);
        break;
      case 36028: {
        auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
        auto file = VKRef<VKFile>::adopt(new VKFile());
        links_.readLink(packet, link.get(), &file->record);
        record.link = link;
        break;
      }
      case 41991:
        record.native->exportValue = 1;
        setItemFlag(&record.itemFlags, kItemIncludeGraphicProxies, data->readUInt16() != 0);
        if (context_.versionCode >= kVersion6)
          setItemFlag(&record.itemFlags, kItemIncludeAllResources, data->readUInt16() != 0);
        break;
      case 42060:
        record.StoryTitle = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      case 45834: {
        record.textPathCount = readLong(data);
        data->skip(4);
        const int32_t effect = readShort(data) - 1;
        const int32_t textAlignment = readShort(data) - 1;
        const int32_t pathAlignment = readShort(data) - 1;
        record.textValues[2] = effect < 0 ? 0 : effect;
        record.textValues[1] = textAlignment < 0 ? 3 : textAlignment;
        record.textValues[0] = pathAlignment < 0 ? 2 : pathAlignment;
        record.textValues[4] = readShort(data);
        record.textValues[3] = readShort(data);
        record.textMeasures[0] = data->readDouble();
        record.textMeasures[1] = data->readDouble();
        break;
      }
      case 48916:
        record.native->nativeValues[kItem48916First] = readLong(data);
        record.native->nativeValues[kItem48916Second] = readLong(data);
        record.extras->lastValues[0] = objectId;  // the owner of the pair
        break;
      case 52482:
        options_.readGridDataInformation(data, &record.gridData->grid, false);
        break;
      case 52484:
        data->skip(4);
        setItemFlag(&record.itemFlags, kVKPageItemUseMasterGrid, data->readUInt16() != 0);
        break;
      case 67469:
        setItemFlag(&record.itemFlags, kVKPageItemOptionalPage, (data->readUInt16() & 1) != 0);
        break;
      case 83233:
        interactive_.readStates(data, &record);
        break;
      case 83238:
        interactive_.readAppearanceNodes(data, &record, spreadKind);
        break;
      case 83239:
        data->readMatrix(&record.setup->transforms[0]);
        break;
      case 87553:
        interactive_.readBehaviors(data, &record);
        break;
      case 112918:
        record.AppliedObjectStyle = readLong(data);
        break;
      case 123398:
        if (!record.objectExportOptions) {
          record.objectExportOptions =
              VKRef<VKObjectExportOptions>::adopt(new VKObjectExportOptions());
        }
        options_.readObjectExportOptions(data, &record.objectExportOptions->record);
        break;
      case 123435: {
        if (!record.objectExportOptions) {
          record.objectExportOptions =
              VKRef<VKObjectExportOptions>::adopt(new VKObjectExportOptions());
        }
        // The export options keep no tag map: the item holds it.
        if (!record.native->thirdMember) {
          record.native->thirdMember = VKRef<VKObject>::adopt(new VKObjectStyleExportTagMap());
        }
        options_.readObjectExportTagMap(
            data,
            &static_cast<VKObjectStyleExportTagMap *>(record.native->thirdMember.get())->record);
        break;
      }
      case 132447:
        record.native->secondMember = VKRef<VKObject>::adopt(options_.readAnimationSetting(data));
        break;
      case 132461:
        spreads_.readTimingSetting(data, &record.dynamicTarget.get());
        break;
      case 139816: {
        const uint8_t value = data->readByte();
        record.HorizontalLayoutConstraints = value >> 4;
        record.VerticalLayoutConstraints = value & 0x0F;
        break;
      }
      default:
        break;
    }
  }
  // The writer knows one name: the given name wins when it is not empty.
  record.Name = givenName && givenName->length() > 0 ? givenName : name;

  classifyPageItem(item);
  if (record.itemKind == kVKPageItemTextFrame) {
    // In IDML a text frame carries neither a story title (its story does)
    // nor frame fitting options; the file keeps both on the frame.
    record.StoryTitle = VKRef<VKString>();
    if (VKBinaryDict *attributes = record.attributes.get()) {
      for (const int32_t id : {kFittingOnEmptyFrame, kFittingAlignment, kLeftCrop, kTopCrop,
                               kRightCrop, kBottomCrop, kAutoFit}) {
        // Removing hands the dictionary's reference over.
        if (VKObject *attribute = attributes->objectForKey(id)) {
          attributes->removeObjectForKey(id);
          attribute->release();
        }
      }
    }
  }
  // Text frames stay empty until stories are read.
  if (record.itemKind == kVKPageItemTextFrame || record.textPathCount > 0)
    stories_.completeTextFrame(item);
  if (record.itemKind == kVKPageItemFrame && (record.itemFlags & kVKPageItemBoundsFromPath) == 0) {
    graphics_.readFrameContent(&record);
    if ((record.itemFlags & kItemHasNestedItems) != 0 &&
        (record.moreFlags & kItemMoreFlagClass35892Child) != 0) {
      markHyperlinkSourcesOfItem(objectId);
    }
  }
  if ((record.itemFlags & kVKPageItemBoundsFromPath) != 0) {
    // A page: its bounds on the spread, as the views place it.
    record.geometricBounds = record.PathBoundingBox;
    VKMatrixApplyToRect(&record.setup.read().pageTransform, &record.geometricBounds, true);
  }
  context_.itemPath.pop_back();
  return item;
}

void IDPageItemReader::readItemChildren(VKPageItem *item, VKData *data, int32_t spreadKind) {
  VKPageItemRec &record = item->record;
  record.native->nativeValues[kItemChildWord1] = readLong(data);
  record.native->nativeValues[kItemChildWord2] = readLong(data);
  record.native->nativeValues[kItemChildCount] = readLong(data);
  if (data->length() < 16 || record.native->nativeValues[kItemChildCount] == 0) return;
  record.native->nativeValues[kItemFirstChild] = readLong(data);
  if (record.classCode == 0) return;
  data->seek(8);
  VKArray *children = readPageItemList(spreadKind, data);
  if (children == nullptr) return;
  if (isContainerClass(record.classCode)) {
    record.itemKind = kVKPageItemGroup;
    record.groupMembers = VKRef<VKArray>::adopt(children);
  } else {
    record.childItems = VKRef<VKArray>::adopt(children);
    for (int64_t index = 0; index < children->count(); ++index) {
      auto *child = static_cast<VKPageItem *>(children->objectAtIndex(index));
      record.itemFlags |= kItemHasNestedItems;
      child->record.itemFlags |= kItemIsNestedItem;
    }
  }
  for (int64_t index = 0; index < children->count(); ++index) {
    static_cast<VKPageItem *>(children->objectAtIndex(index))->record.parentItem = item;
  }
}

void IDPageItemReader::readColumns(VKData *data, VKPageItemRec *record) {
  auto columns = VKRef<VKColumnData>::adopt(new VKColumnData());
  VKColumnDataRec &column = columns->record;
  column.ColumnCount = readLong(data) / 2;
  const int64_t pairs = fittingCount(data, column.ColumnCount, 16);
  column.ColumnsPositions = VKRef<VKData>::adopt(new VKData(16, 0, pairs, 8, true));
  for (int64_t index = 0; index < pairs; ++index) {
    double pair[2] = {data->readDouble(), data->readDouble()};
    if (void *slot = column.ColumnsPositions->appendElements(1, false))
      std::memcpy(slot, pair, sizeof pair);
  }
  column.ColumnGutter = data->readDouble();
  column.positionsValid = static_cast<uint32_t>(readShort(data));
  column.value = readShort(data);
  column.ColumnDirection = readShort(data);
  record->columnData = columns;
}

void IDPageItemReader::readMasterOverrides(VKData *data, VKPageItemRec *record) {
  const int32_t n = readLong(data);
  if (n <= 0) return;
  record->OverrideList = VKRef<VKArray>::adopt(new VKArray(0, 8));
  const int64_t m = fittingCount(data, std::min<int64_t>(n, readLong(data)), 4);
  for (int64_t index = 0; index < m; ++index) {
    auto entry = VKRef<VKMasterOverride>::adopt(new VKMasterOverride());
    entry->record.overridingItemID = readLong(data);
    record->OverrideList->addObject(entry.get());
  }
  const int64_t k = fittingCount(data, std::min<int64_t>(n, readLong(data)), 4);
  for (int64_t index = 0; index < k; ++index) {
    const int32_t id = readLong(data);
    if (index < record->OverrideList->count()) {
      static_cast<VKMasterOverride *>(record->OverrideList->objectAtIndex(index))
          ->record.masterItemID = id;
    }
  }
}

void IDPageItemReader::markHyperlinkSourcesOfItem(int32_t itemId) {
  VKArray *sources = context_.dataRec()->hyperlinkSources;
  for (int64_t index = 0; sources != nullptr && index < sources->count(); ++index) {
    auto *source = static_cast<VKHyperlinkSource *>(sources->objectAtIndex(index));
    if (source != nullptr && source->record.Source == itemId)
      source->record.flags |= kVKHyperlinkDataMergePlaceholder;
  }
}

void IDPageItemReader::readGuideRecord(VKData *data, VKGuideRec *guide) {
  guide->Location = data->readDouble();
  data->skip(4);
  guide->Orientation = data->readUInt16() == 0 ? 1 : 0;
  guide->ViewThreshold = data->readDouble();
  data->skip(4);
  guide->FitToPage = data->readUInt16() != 0 ? 1 : 0;
  data->readDouble();
  guide->GuideColor = readLong(data);
  if (context_.versionCode >= kVersion8) {
    guide->GuideType = readLong(data);
    guide->GuideZone = data->readDouble();
  } else {
    guide->GuideType = 0;
    guide->GuideZone = 1.0;
  }
}

}  // namespace vkReader
