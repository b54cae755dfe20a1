// Page items: one object of the database turned into a VKPageItem by its
// packets (transform, bounds, path, pages' margins, columns and masters,
// names, labels, flags, graphic attributes, wrap and export options), with
// the children of groups and frames read recursively.
//
// The item record's fields carry the model's names, shared with the IDML
// reader and the writer; the packets land in them as follows: a page's
// geometric bounds in PathBoundingBox and its page mark in
// kVKPageItemBoundsFromPath (bit 24); the frame bounds and the inset
// spacing (packet 14115) in extras; the page colour in value and the
// override key of packet 5156 in lastValue; master overrides in
// OverrideList; the controlled items, the label pair and the label pairs
// in native's third, fourth and fifth lists; group members in groupMembers
// and other children in childItems; the guide record in rare's buffer; the
// two values of packet 48916 (ImageIOPreference) in native's values with
// their owner in extras' last values; the value of packet 35904 in
// native's value; the InCopy export mark in native's export value; text
// on a path in secondTextLink and its brackets in rare's text measures;
// the timing in dynamicTarget.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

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

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::fittingCount;
using parts::kCorruptData;
using parts::readLong;
using parts::readShort;

namespace {

// Deeper nesting than any real document; a deeper chain is damage.
constexpr size_t kMaxItemDepth = 64;

// Decides where readItemChildren puts the children: for these class codes they become group
// members, for others child items. The range 83209 to 83218 includes both ends.
bool isContainerClass(int32_t classCode) {
  return classCode == 1025 || (classCode >= 83209 && classCode <= 83218) || classCode == 83416 ||
         classCode == 83969 || classCode == 85761;
}

// Clears as well as sets, so a packet that says no overrides a flag the record's initial values
// had on.
void setItemFlag(uint64_t *flags, uint64_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

}  // namespace

namespace {
// The list kind of master spreads' page items.
constexpr int32_t kMasterSpreadListKind = 5121;
}  // namespace

// Records a critical read error labelled with the spread. A negative spreadKind means the caller
// doesn't know the kind, and the context's current spread then decides whether it is a master.
void IDPageItemReader::addPageItemError(const char *text, int32_t spreadKind) {
  // The text is copied into a buffer first because the spread label is appended to it in place;
  // snprintf cuts a text that is too long.
  char message[kVKCStringBufferSize] = {};
  std::snprintf(message, sizeof message, "%s", text);
  const bool master =
      spreadKind >= 0 ? spreadKind == kMasterSpreadListKind : context_.currentSpreadMaster;
  // The label takes an index one lower than the context's spread number: spread number 3 is passed
  // as 2.
  VKAppendSpreadLabel(context_.currentSpreadNumber - 1, master ? 1 : 0, message);
  VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical,
                     kCorruptData, message);
}

// Reads a count and that many object ids, and builds an item for each. The caller owns the array.
// Null comes back only for null data; a count of zero gives an empty array.
VKArray *IDPageItemReader::readPageItemList(int32_t spreadKind, VKData *data) {
  if (data == nullptr) return nullptr;
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  auto *items = new VKArray(count, 8);
  for (int64_t index = 0; index < count; ++index) {
    const auto id = static_cast<int32_t>(data->readUInt32());
    // An item that can't be read is left out, so the list may be shorter than the stored count and
    // its indexes need not match those of the ids.
    if (VKPageItem *item = readPageItem(spreadKind, id)) {
      items->addObject(item);
      // The array holds its own reference, so the one returned by readPageItem is given up here.
      item->release();
    }
  }
  return items;
}

// Builds one item in three stages: load the object, let each packet fill its part of the record,
// then classify the item and do the work that depends on its kind. Children are read through
// readPageItemList, which calls this again. Returns a reference the caller owns, or null after
// recording an error.
VKPageItem *IDPageItemReader::readPageItem(int32_t spreadKind, int32_t objectId) {
  // An item that names one of its own ancestors, or a chain deeper than any
  // document holds, would never end: it is left out with an error.
  const bool onPath = std::find(context_.itemPath.begin(), context_.itemPath.end(), objectId) !=
                      context_.itemPath.end();
  auto object = onPath || context_.itemPath.size() >= kMaxItemDepth
                    ? VKRef<IDMarkerPacket>()
                    : VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
  // An object without packets counts as unreadable too. This return comes before the id is pushed,
  // so it needs no matching pop.
  if (!object || object->count() == 0) {
    addPageItemError("Page Item", spreadKind);
    return nullptr;
  }
  // From here until the pop at the end the id is on the path, which is how a descendant naming it
  // is caught. A return added in between must pop it as well, or later uses of the id would be
  // refused.
  context_.itemPath.push_back(objectId);

  auto *item = new VKPageItem(context_.dataRec());
  VKPageItemRec &record = item->record;
  VKInitPageItemRecord(context_.dataRec(), &record);
  // Lets code that is handed only the record get back to its item.
  record.self = item;
  record.Self = objectId;
  // A text frame's own inset spacing (packet 14115), which its text frame
  // options take over once the item is built.
  std::optional<VKRect> insetSpacing;
  record.value = -1;  // page colour: none
  // -1 means that no content kind packet has been met; it differs from a stored 0.
  record.native->nativeValues[kItemContentKind] = -1;
  VKMarkObjectIDUsed(context_.dataRec(), objectId);
  // The class comes from the file's tag table rather than a packet and has to be set before the
  // loop. Without a file manager or a tag it stays 0, and readItemChildren then reads no children.
  const IDTagRecord *tag = context_.fileMgr ? context_.fileMgr->findTag(objectId, false) : nullptr;
  record.classCode = tag != nullptr ? tag->classCode : 0;
  // Includes version 6 itself.
  const bool upTo60 = context_.versionCode <= kVersion6;
  VKRef<VKString> name;
  VKRef<VKString> givenName;

  // Packets are handled in stored order. Most cases stand alone, but some look at what earlier
  // packets left in the record, such as the page mark or the frame bounds.
  for (int64_t index = 0; index < object->count(); ++index) {
    IDPacket *packet = object->packetAt(index);
    // Packets without data are passed over here, so the cases below can read without testing for
    // it.
    if (!objects_.hasPacketData(packet)) continue;
    const int32_t packetTag = packet->tag;
    if (packetTag == tag::kPassedOver1 || packetTag == tag::kPassedOver2 ||
        packetTag == tag::kBaseID)
      continue;
    VKData *data = packet->data.get();
    switch (packetTag) {
      case tag::kItemTransform:
        data->readMatrix(&record.ItemTransform);
        // Up to version 6 the applied master packet brings no transform, so the item's own is used
        // for the master page, unless one other than identity is already there.
        if (upTo60 && VKTransformIsIdentity(&record.setup.read().MasterPageTransform)) {
          record.setup->MasterPageTransform = record.ItemTransform;
        }
        break;
      case tag::kPlacedBounds:
        objects_.readBounds(data, &record.extras->frameBounds);
        // Up to version 6 a page also takes its own bounds from this packet. The test sees the
        // page mark only if a page packet came earlier in the loop.
        if (upTo60 && (record.itemFlags & kVKPageItemBoundsFromPath) != 0)
          record.PathBoundingBox = record.extras->frameBounds;
        break;
      case tag::kChildren:
        readItemChildren(item, data, spreadKind);
        break;
      case tag::kContentTransform:
        data->readMatrix(&record.setup->contentTransform);
        break;
      case tag::kGivenName:
        // Held back until the loop ends, because the choice between the two names needs both and
        // their packets may come in either order.
        givenName = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      case tag::kItemMargins:
        // The margins, columns, page transform, path bounds, master overrides and applied master
        // packets each set this mark. After the loop it keeps the item from being read for frame
        // content and gives it bounds on the spread.
        record.itemFlags |= kVKPageItemBoundsFromPath;
        objects_.readBounds(data, &record.setup->margins);
        record.native->nativeShort = data->readUInt16();
        break;
      case tag::kItemColumns:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        readColumns(data, &record);
        break;
      case tag::kLayoutRule:
        data->skip(4);
        record.rare->LayoutRule = readLong(data);
        break;
      case tag::kPageTransform:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        data->readMatrix(&record.setup->pageTransform);
        break;
      case tag::kPathBounds:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        objects_.readBounds(data, &record.PathBoundingBox);
        break;
      case tag::kItemValue:
        record.value = readLong(data);
        break;
      case tag::kAppliedTrapPreset:
        record.rare->appliedTrapPresetID = readLong(data);
        break;
      case tag::kMasterOverrides:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        readMasterOverrides(data, &record);
        break;
      case tag::kAppliedMaster:
        record.itemFlags |= kVKPageItemBoundsFromPath;
        record.AppliedMaster = readLong(data);
        // The length test shows whether a transform follows: 4 bytes for the master's id, 2
        // skipped and 48 for the matrix make 54.
        if (context_.versionCode >= kVersion7 && data->length() >= 54) {
          data->skip(2);
          data->readMatrix(&record.setup->MasterPageTransform);
        }
        break;
      case tag::kGraphicIDs: {
        record.lastValue = readLong(data);
        const int64_t n = fittingCount(data, data->readUInt32(), 4);
        // The buffer is made only when there are ids, so an item without any keeps no empty one.
        if (n > 0) {
          record.rare->OverriddenPageItemProps = VKRef<VKData>::adopt(new VKData(4, 0, n, 8, true));
          for (int64_t entry = 0; entry < n; ++entry) {
            const int32_t value = readLong(data);
            // The value is copied in only if the buffer could provide a slot; otherwise it is
            // dropped while reading goes on.
            if (void *slot = record.rare->OverriddenPageItemProps->appendElements(1, false))
              std::memcpy(slot, &value, 4);
          }
        }
        break;
      }
      case tag::kControlledItems: {
        const int64_t n = fittingCount(data, data->readUInt32(), 8);
        // Unlike the list of overridden ids, this one is made even when the count is zero.
        record.native->thirdList = VKRef<VKArray>::adopt(new VKArray(n, 8));
        for (int64_t entry = 0; entry < n; ++entry) {
          auto controlled = VKRef<VKControlledPageItem>::adopt(new VKControlledPageItem());
          controlled->record.values[0] = readLong(data);
          controlled->record.values[1] = readLong(data);
          record.native->thirdList->addObject(controlled.get());
        }
        break;
      }
      case tag::kAllowOverrides:
        // The stored value has the opposite sense: 0 allows overrides, anything else forbids them.
        setItemFlag(&record.itemFlags, kVKPageItemAllowOverrides, readLong(data) == 0);
        break;
      case tag::kItemContentKind:
        record.native->nativeValues[kItemContentKind] = readShort(data);
        break;
      case tag::kPathGeometry:
        // The page transform is passed as it stands when this packet is reached.
        record.pathShape =
            VKRef<VKShape>::adopt(paths_.readPathGeometry(data, &record.setup->pageTransform));
        break;
      case tag::kLabel:
        // Six bytes come before the label's strings, so a packet of that length or less holds no
        // label.
        if (data->length() > 6) {
          data->skip(6);
          record.native->fourthList = VKRef<VKArray>::adopt(options_.readLabel(data));
        }
        break;
      case tag::kItemName:
        name = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      case tag::kLocked:
        setItemFlag(&record.itemFlags, kVKPageItemLocked, (data->readUInt32() & 1) != 0);
        break;
      case tag::kItemFlag:
        setItemFlag(&record.rare->moreFlags, kItemFlagPacketSet, (data->readUInt32() & 1) != 0);
        break;
      case tag::kVisible:
        setItemFlag(&record.itemFlags, kVKPageItemVisible, (data->readUInt16() & 1) != 0);
        break;
      case tag::kContentBoundsCount:
        if (readLong(data) > 0) {
          objects_.readBounds(data, &record.contentBounds);
          // The content bounds stand in for frame bounds that are still empty. If a placed bounds
          // packet comes later, it replaces them.
          if (VKRectIsEmpty(&record.extras->frameBounds))
            record.extras->frameBounds = record.contentBounds;
        }
        break;
      case tag::kGuide: {
        VKGuideRec guide;
        readGuideRecord(data, &guide);
        // readGuideRecord leaves Self alone, so it must be set before the record's bytes are
        // copied into the buffer below.
        guide.Self = objectId;
        record.rare->buffer =
            VKRef<VKData>::adopt(new VKData(&guide, static_cast<int64_t>(sizeof guide)));
        // The model keeps ruler guides under their own class.
        record.classCode = kVKPageItemClassGuide;
        break;
      }
      case tag::kTextWrap:
        // False because an item's wrap, unlike the document default, stores the id of its wrap
        // object.
        options_.readTextWrapOptions(data, &record.textWrap.get(), false);
        break;
      case tag::kThirdRectangle:
        data->skip(12);
        objects_.readBounds(data, &record.extras->thirdRectangle);
        // A copy is set aside because the item's kind isn't known until the loop is over, and only
        // a text frame uses it.
        insetSpacing = record.extras->thirdRectangle;
        break;
      case tag::kContour:
        options_.readContourOptions(data, &record.contour.get());
        break;
      case tag::kKeyValuePairs:
        // Eight skipped bytes and a four-byte count make 12, so a packet must be longer than that
        // to hold a pair.
        if (data->length() > 12) {
          data->skip(8);
          // A pair takes at least its two string lengths.
          const int64_t n = fittingCount(data, data->readUInt32(), 8);
          record.native->fifthList = VKRef<VKArray>::adopt(new VKArray(n, 8));
          // The count assumes empty strings. With real text the data may end sooner, hence the
          // second test.
          for (int64_t entry = 0; entry < n && !data->isAtEnd(); ++entry) {
            auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
            pair->record.Key = VKRef<VKString>::adopt(objects_.readString(data));
            pair->record.Value = VKRef<VKString>::adopt(objects_.readString(data));
            record.native->fifthList->addObject(pair.get());
          }
        }
        break;
      case tag::kEPSText:
        readEPSText(&record, data);
        break;
      case tag::kContentBounds: {
        // Made only if no earlier packet did, so that what is already in it is kept.
        if (!record.rare->epsText) record.rare->epsText = VKRef<VKEPSText>::adopt(new VKEPSText());
        VKRect bounds;
        objects_.readBounds(data, &bounds);
        // Kept as the writer writes them: top, left, bottom, right. A value
        // an int cannot hold (a damaged record) leaves its slot as it was.
        int32_t *values = record.rare->epsText->record.values;
        VKNarrow(bounds.top, &values[0]);
        VKNarrow(bounds.left, &values[1]);
        VKNarrow(bounds.bottom, &values[2]);
        VKNarrow(bounds.right, &values[3]);
        break;
      }
      case tag::kGraphicAttributes: {
        // May give no dictionary, so every later use tests for one first.
        record.attributes = VKRef<VKBinaryDict>::adopt(
            objects_.readAttributeList(data, VKGraphicAttributeTypes(), true, true));
        if (record.attributes) {
          // The nonprinting setting is stored as an attribute here rather than as a packet; its
          // low bit is copied to the item flag, while the attribute stays in the dictionary.
          if (auto *attribute =
                  static_cast<VKAttribute *>(record.attributes->objectForKey(28280))) {
            setItemFlag(&record.itemFlags, kVKPageItemNonprinting,
                        (attribute->attributeValue.value.int16 & 1) != 0);
          }
        }
        break;
      }
      case tag::kGeneratorId:
        record.native->nativeValue = readLong(data);
        break;
      case tag::kLinkReference6: {
        // The reader fills a link and a file record together; the record keeps only the link, and
        // the local file object is released with the block.
        auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
        auto file = VKRef<VKFile>::adopt(new VKFile());
        links_.readLink(packet, link.get(), &file->record);
        record.link = link;
        break;
      }
      case tag::kIncludeGraphicProxies:
        record.native->exportValue = 1;
        setItemFlag(&record.itemFlags, kItemIncludeGraphicProxies, data->readUInt16() != 0);
        // The second word is in the data only from version 6 on.
        if (context_.versionCode >= kVersion6)
          setItemFlag(&record.itemFlags, kItemIncludeAllResources, data->readUInt16() != 0);
        break;
      case tag::kStoryTitle:
        record.rare->StoryTitle = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      case tag::kTextPath: {
        // A count above zero makes the code after the loop read text frame options for this item
        // even when it is not a text frame.
        record.secondTextLink->textPathCount = readLong(data);
        data->skip(4);
        // These three codes are stored one higher than the model keeps them, so a stored 1 becomes
        // 0. A stored 0 becomes -1, which the lines below turn into the fallbacks 0, 3 and 2.
        const int32_t effect = readShort(data) - 1;
        const int32_t textAlignment = readShort(data) - 1;
        const int32_t pathAlignment = readShort(data) - 1;
        record.secondTextLink->textValues[2] = effect < 0 ? 0 : effect;
        record.secondTextLink->textValues[1] = textAlignment < 0 ? 3 : textAlignment;
        record.secondTextLink->textValues[0] = pathAlignment < 0 ? 2 : pathAlignment;
        // Slot 4 comes before slot 3 in the data.
        record.secondTextLink->textValues[4] = readShort(data);
        record.secondTextLink->textValues[3] = readShort(data);
        record.rare->textMeasures[0] = data->readDouble();
        record.rare->textMeasures[1] = data->readDouble();
        break;
      }
      case tag::kImageIOPreference:
        record.native->nativeValues[kItemApplyPhotoshopClippingPath] = readLong(data);
        record.native->nativeValues[kItemAllowAutoEmbedding] = readLong(data);
        record.extras->lastValues[0] = objectId;  // the owner of the pair
        break;
      case tag::kFrameGridData:
        // A frame's grid stores no count location, so it gets the reader's value of 3.
        options_.readGridDataInformation(data, &record.gridData->grid, false);
        break;
      case tag::kUseMasterGrid:
        data->skip(4);
        setItemFlag(&record.itemFlags, kVKPageItemUseMasterGrid, data->readUInt16() != 0);
        break;
      case tag::kOptionalPage:
        setItemFlag(&record.itemFlags, kVKPageItemOptionalPage, (data->readUInt16() & 1) != 0);
        break;
      case tag::kObjectStates:
        interactive_.readStates(data, &record);
        break;
      case tag::kAppearanceNodes:
        interactive_.readAppearanceNodes(data, &record, spreadKind);
        break;
      case tag::kStateTransform:
        data->readMatrix(&record.setup->transforms[0]);
        break;
      case tag::kBehaviors:
        interactive_.readBehaviors(data, &record);
        break;
      case tag::kAppliedObjectStyle:
        record.AppliedObjectStyle = readLong(data);
        break;
      case tag::kObjectExportOptions:
        // The export options and the tag map packets both create this object if it is missing, so
        // either may come first without losing the other's data.
        if (!record.rare->objectExportOptions) {
          record.rare->objectExportOptions =
              VKRef<VKObjectExportOptions>::adopt(new VKObjectExportOptions());
        }
        options_.readObjectExportOptions(data, &record.rare->objectExportOptions->record);
        break;
      case tag::kObjectExportTagMap: {
        if (!record.rare->objectExportOptions) {
          record.rare->objectExportOptions =
              VKRef<VKObjectExportOptions>::adopt(new VKObjectExportOptions());
        }
        // The export options keep no tag map: the item holds it.
        if (!record.native->thirdMember) {
          // The cast below depends on this member holding nothing but a tag map.
          record.native->thirdMember = VKRef<VKObject>::adopt(new VKObjectStyleExportTagMap());
        }
        options_.readObjectExportTagMap(
            data,
            &static_cast<VKObjectStyleExportTagMap *>(record.native->thirdMember.get())->record);
        break;
      }
      case tag::kAnimationSetting:
        // The reader's null for an absent setting is stored as it is, leaving the item without
        // one.
        record.rare->animationSetting =
            VKRef<VKAnimationSetting>::adopt(options_.readAnimationSetting(data));
        break;
      case tag::kTimingSetting:
        spreads_.readTimingSetting(data, &record.dynamicTarget.get());
        break;
      case tag::kLayoutConstraints: {
        // One byte holds both constraints, horizontal in the upper four bits: 0x21 gives 2
        // horizontally and 1 vertically.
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

  // Runs after all packets are in; the tests of itemKind below depend on its result.
  classifyPageItem(item);
  if (record.itemKind == kVKPageItemTextFrame) {
    // In IDML a text frame carries neither a story title (its story does)
    // nor frame fitting options; the file keeps both on the frame.
    if (record.rare.made()) record.rare->StoryTitle = VKRef<VKString>();
    // These attributes were read with the item's other graphic attributes and are taken out only
    // now that the kind is known.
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
  if (record.itemKind == kVKPageItemTextFrame && insetSpacing)
    record.textFramePreferences.get().InsetSpacing = *insetSpacing;
  // Text on a path needs the same reading as a text frame, whatever kind the item has. This comes
  // after the frame's inset spacing has been set.
  if (record.itemKind == kVKPageItemTextFrame || record.secondTextLink.read().textPathCount > 0)
    stories_.readTextFrameOptions(item);
  // A page never holds a placed graphic: an object that carries page
  // packets is not read for frame content even when its content kind made
  // it a graphic frame.
  if (record.itemKind == kVKPageItemFrame && (record.itemFlags & kVKPageItemBoundsFromPath) == 0) {
    graphics_.readFrameContent(&record);
    // Both flags are needed: the item has child items, and it is marked as a child of the class
    // named in the flag.
    if ((record.itemFlags & kItemHasNestedItems) != 0 &&
        (record.rare.read().moreFlags & kItemMoreFlagClass35892Child) != 0) {
      markHyperlinkSourcesOfItem(objectId);
    }
  }
  // Done after the loop because bounds and page transform may arrive in either order. The
  // transform is applied to a copy, so PathBoundingBox stays in the page's own coordinates.
  if ((record.itemFlags & kVKPageItemBoundsFromPath) != 0) {
    // A page: its bounds on the spread, as the views place it.
    record.geometricBounds = record.PathBoundingBox;
    VKMatrixApplyToRect(&record.setup.read().pageTransform, &record.geometricBounds, true);
  }
  // Removes this item's id. Each child has popped its own by now, so the last entry is the one
  // pushed above.
  context_.itemPath.pop_back();
  return item;
}

// Keeps the packet's leading words in native's values, then reads the listed children and ties
// them to the item. It relies on classCode, which readPageItem sets before its packet loop.
void IDPageItemReader::readItemChildren(VKPageItem *item, VKData *data, int32_t spreadKind) {
  VKPageItemRec &record = item->record;
  record.native->nativeValues[kItemChildWord1] = readLong(data);
  record.native->nativeValues[kItemChildWord2] = readLong(data);
  record.native->nativeValues[kItemChildCount] = readLong(data);
  // Three words and at least one id take 16 bytes; a shorter packet or a count of zero means no
  // children.
  if (data->length() < 16 || record.native->nativeValues[kItemChildCount] == 0) return;
  record.native->nativeValues[kItemFirstChild] = readLong(data);
  if (record.classCode == 0) return;
  // Goes back from byte 16 to byte 8, where the count starts, because readPageItemList reads the
  // count itself and then the ids, including the first one taken above.
  data->seek(8);
  VKArray *children = readPageItemList(spreadKind, data);
  if (children == nullptr) return;
  if (isContainerClass(record.classCode)) {
    record.itemKind = kVKPageItemGroup;
    // The record owns the array from here on; the plain pointer stays usable below because that
    // reference keeps it alive.
    record.groupMembers = VKRef<VKArray>::adopt(children);
  } else {
    record.childItems = VKRef<VKArray>::adopt(children);
    for (int64_t index = 0; index < children->count(); ++index) {
      auto *child = static_cast<VKPageItem *>(children->objectAtIndex(index));
      // The nesting flags are set on both sides, and only for child items; members of a group
      // don't get them. An empty list sets neither.
      record.itemFlags |= kItemHasNestedItems;
      child->record.itemFlags |= kItemIsNestedItem;
    }
  }
  // The link to the parent is made only once the children are fully read, so nothing in their own
  // reading can depend on parentItem.
  for (int64_t index = 0; index < children->count(); ++index) {
    static_cast<VKPageItem *>(children->objectAtIndex(index))->record.parentItem = item;
  }
}

void IDPageItemReader::readColumns(VKData *data, VKPageItemRec *record) {
  auto columns = VKRef<VKColumnData>::adopt(new VKColumnData());
  VKColumnDataRec &column = columns->record;
  // The stored number counts positions, two for each column: a stored 4 gives 2 columns and two
  // pairs of 16 bytes.
  column.ColumnCount = readLong(data) / 2;
  const int64_t pairs = fittingCount(data, column.ColumnCount, 16);
  column.ColumnsPositions = VKRef<VKData>::adopt(new VKData(16, 0, pairs, 8, true));
  for (int64_t index = 0; index < pairs; ++index) {
    // A braced list is evaluated from left to right, so the first double read is sure to land in
    // the first slot. Function arguments would give no such promise.
    double pair[2] = {data->readDouble(), data->readDouble()};
    if (void *slot = column.ColumnsPositions->appendElements(1, false))
      std::memcpy(slot, pair, sizeof pair);
  }
  column.ColumnGutter = data->readDouble();
  column.positionsValid = static_cast<uint32_t>(readShort(data));
  column.value = readShort(data);
  column.ColumnDirection = readShort(data);
  // Replaces the column data of any earlier columns packet as a whole.
  record->rare->columnData = columns;
}

// The packet holds a total, then a counted list of overriding item ids and a counted list of
// master item ids. Entries of the two lists belong together by index. With a total of zero or less
// OverrideList is left untouched.
void IDPageItemReader::readMasterOverrides(VKData *data, VKPageItemRec *record) {
  const int32_t n = readLong(data);
  if (n <= 0) return;
  record->OverrideList = VKRef<VKArray>::adopt(new VKArray(0, 8));
  // The total limits each list: with a total of 3 and a stored count of 5, at most 3 ids are
  // taken.
  const int64_t m = fittingCount(data, std::min<int64_t>(n, readLong(data)), 4);
  for (int64_t index = 0; index < m; ++index) {
    auto entry = VKRef<VKMasterOverride>::adopt(new VKMasterOverride());
    entry->record.overridingItemID = readLong(data);
    record->OverrideList->addObject(entry.get());
  }
  const int64_t k = fittingCount(data, std::min<int64_t>(n, readLong(data)), 4);
  for (int64_t index = 0; index < k; ++index) {
    const int32_t id = readLong(data);
    // A master id without a matching entry is still read but then dropped. An entry without a
    // master id keeps its initial value.
    if (index < record->OverrideList->count()) {
      static_cast<VKMasterOverride *>(record->OverrideList->objectAtIndex(index))
          ->record.masterItemID = id;
    }
  }
}

// Goes through all the document's hyperlink sources and marks those whose source is this item, so
// the sources must have been read before the page items. Without a list nothing happens.
void IDPageItemReader::markHyperlinkSourcesOfItem(int32_t itemId) {
  VKArray *sources = context_.dataRec()->hyperlinkSources;
  for (int64_t index = 0; sources != nullptr && index < sources->count(); ++index) {
    auto *source = static_cast<VKHyperlinkSource *>(sources->objectAtIndex(index));
    if (source != nullptr && source->record.Source == itemId)
      source->record.flags |= kVKHyperlinkDataMergePlaceholder;
  }
}

// Fills everything in the guide except Self, which the caller sets from the object's id.
void IDPageItemReader::readGuideRecord(VKData *data, VKGuideRec *guide) {
  guide->Location = data->readDouble();
  guide->storedWords[0] = readLong(data);
  // The stored word is turned round: 0 becomes 1 and any other value becomes 0.
  guide->Orientation = data->readUInt16() == 0 ? 1 : 0;
  guide->ViewThreshold = data->readDouble();
  guide->storedWords[1] = readLong(data);
  guide->FitToPage = data->readUInt16() != 0 ? 1 : 0;
  guide->storedValue = data->readDouble();
  guide->GuideColor = readLong(data);
  // Earlier versions store neither field; they get type 0 and zone 1.0, and nothing is read for
  // them.
  if (context_.versionCode >= kVersion8) {
    guide->GuideType = readLong(data);
    guide->GuideZone = data->readDouble();
  } else {
    guide->GuideType = 0;
    guide->GuideZone = 1.0;
  }
}

}  // namespace vkReader
