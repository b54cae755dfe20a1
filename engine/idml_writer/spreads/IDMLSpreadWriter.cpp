#include <cstdio>
#include <set>
#include <string>

#include "engine/export/VKImageFileSession.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/zip/VKZipArchive.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentTypes.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/classes/VKTimingGroup.h"
#include "engine/model/classes/VKWrittenSpreads.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// The flag of a master spread whose pages have a primary text frame.
constexpr uint32_t kSpreadHasPrimaryTextFrame = 1u << 6;
constexpr int32_t kLargestFlattenerOverride = 2;
constexpr int32_t kSpreadHiddenVersion = vkInDesignVersion::kVersion19;
constexpr int32_t kNewSpreadOrderVersion = vkInDesignVersion::kVersion13;

// The flattener values of a spread without settings of its own.
constexpr double kDefaultRasterVectorBalance = 0.5;
constexpr double kDefaultGradientAndMeshResolution = 150;
constexpr double kDefaultLineArtAndTextResolution = 300;

// Bits of the flattener flag word.
constexpr uint32_t kFlattenerConvertAllText = 0x01;
constexpr uint32_t kFlattenerConvertAllStrokes = 0x10;
constexpr uint32_t kFlattenerClipComplexRegions = 0x80;

enum SpreadAttribute {
  kSelf,
  kPageTransitionType,
  kPageTransitionDirection,
  kPageTransitionDuration,
  kShowMasterItems,
  kPageCount,
  kBindingLocation,
  kSpreadHidden,
  kAllowPageShuffle,
  kItemTransform,
  kFlattenerOverride,
};

constexpr SpreadAttribute kNewSpreadOrder[] = {
    kSelf,
    kPageTransitionType,
    kPageTransitionDirection,
    kPageTransitionDuration,
    kShowMasterItems,
    kPageCount,
    kBindingLocation,
    kSpreadHidden,
    kAllowPageShuffle,
    kItemTransform,
    kFlattenerOverride,
};
constexpr SpreadAttribute kOldSpreadOrder[] = {
    kSelf,
    kFlattenerOverride,
    kAllowPageShuffle,
    kItemTransform,
    kShowMasterItems,
    kPageCount,
    kBindingLocation,
    kPageTransitionType,
    kPageTransitionDirection,
    kPageTransitionDuration,
};

}  // namespace

std::string IDMLSpreadWriter::partFileName(const char *name, int32_t objectID) {
  std::string fileName = name ? name : "";
  if (objectID != 0) fileName += "_u" + VKIDMLFormatHex(objectID);
  return fileName + ".xml";
}

bool IDMLSpreadWriter::spreadHasPart(const VKSpread *spread) {
  return spread != nullptr && IDMLSpreadWriter::spreadPages(spread) != nullptr &&
         spread->record.PageCount != 0;
}

int32_t IDMLSpreadWriter::writeMasterSpreads() {
  if (!context.outputFolder) return kIDMLStatusNoOutput;
  const VKBinaryDict *masters = documentData ? documentData->masterSpreads : nullptr;
  if (masters == nullptr || masters->count() == 0) return 0;
  return writeSpreadParts(masters, "MasterSpreads", true);
}

int32_t IDMLSpreadWriter::writeSpreads() {
  if (!context.outputFolder) return kIDMLStatusNoOutput;
  const VKBinaryDict *spreads = documentData ? documentData->spreads : nullptr;
  if (spreads == nullptr) return kIDMLStatusNoOutput;
  return writeSpreadParts(spreads, "Spreads", false);
}

int32_t IDMLSpreadWriter::writeSpreadParts(const VKBinaryDict *spreads, const char *folder,
                                           bool master) {
  int32_t status = kIDMLStatusNoOutput;
  const int64_t count = spreads->count();
  for (int64_t index = 0; index < count; ++index) {
    if (master) {
      if (document != nullptr && document->isCancelled()) return kIDMLStatusCancelled;
    } else if (document != nullptr) {
      char text[96];
      std::snprintf(text, sizeof text, "Writing Page Spread (%lld of %lld)...",
                    static_cast<long long>(index + 1), static_cast<long long>(count));
      document->reportProgressText(text);
      if (document->stepProgress()) return kIDMLStatusCancelled;
    }
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(index));
    if (!spreadHasPart(spread)) continue;
    if (!master) {
      auto held = context.heldSpreadParts.find(spread);
      if (held != context.heldSpreadParts.end()) {
        // Made while the document was read: the part takes its place here.
        status = packageEntries.addHeldPart(&held->second);
        context.heldSpreadParts.erase(held);
        if (status != 0) return status;
        continue;
      }
    }
    partSpread = spread;
    const std::string fileName =
        partFileName(master ? "MasterSpread" : "Spread", spread->record.Self);
    // A part that cannot be made fails the package: a package that lacks a
    // part its designmap names would not open.
    status = packageEntries.writePackageEntry(folder, fileName.c_str(), true, [this, master] {
      return master ? writeMasterSpreadPart() : writeSpreadPart();
    });
    partSpread = nullptr;
    if (status != 0) return status;
    // The story parts that follow resolve the XML structure's content ids
    // through the spreads' items, so a document with a structure keeps them.
    if (!master && context.releaseWrittenSpreads &&
        !(documentData != nullptr && documentData->xmlStructure != nullptr)) {
      VKReleaseWrittenSpreadItems(spread);
    }
  }
  return status;
}

int32_t IDMLSpreadWriter::writeSpreadPart() { return writeSpread(partSpread); }

int32_t IDMLSpreadWriter::writeMasterSpreadPart() { return writeMasterSpread(partSpread); }

int32_t IDMLSpreadWriter::writeSpread(VKSpread *spread) {
  if (spread == nullptr) return 0;
  VKSpreadRec &record = spread->record;
  writeXMLDeclaration();
  beginPackageElement("Spread");
  indent(1);
  beginElement("Spread");
  const bool newOrder = targetVersion >= kNewSpreadOrderVersion;
  const SpreadAttribute *order = newOrder ? kNewSpreadOrder : kOldSpreadOrder;
  const size_t count = newOrder ? std::size(kNewSpreadOrder) : std::size(kOldSpreadOrder);
  for (size_t position = 0; position < count; ++position) {
    switch (order[position]) {
      case kSelf:
        writeObjectRefAttribute("Self", record.Self);
        break;
      case kPageTransitionType:
        writeEnumAttribute("PageTransitionType", vkIDMLEnumTable::kPageTransitionTypeOptions,
                           VKNormalizeTransitionType(record.PageTransitionType));
        break;
      case kPageTransitionDirection:
        writeEnumAttribute("PageTransitionDirection",
                           vkIDMLEnumTable::kPageTransitionDirectionOptions,
                           record.PageTransitionDirection);
        break;
      case kPageTransitionDuration:
        writeEnumAttribute("PageTransitionDuration",
                           vkIDMLEnumTable::kPageTransitionDurationOptions,
                           VKNormalizeTransitionDuration(record.PageTransitionDuration));
        break;
      case kShowMasterItems:
        writeBoolAttribute("ShowMasterItems", (record.flags & kVKSpreadShowMasterItems) != 0);
        break;
      case kPageCount:
        writeIntAttribute("PageCount", record.PageCount);
        break;
      case kBindingLocation:
        writeIntAttribute("BindingLocation", record.BindingLocation);
        break;
      case kSpreadHidden:
        if (targetVersion >= kSpreadHiddenVersion) {
          writeBoolAttribute("SpreadHidden", (record.flags & kVKSpreadHidden) != 0);
        }
        break;
      case kAllowPageShuffle:
        writeBoolAttribute("AllowPageShuffle", (record.flags & kVKSpreadAllowPageShuffle) != 0);
        break;
      case kItemTransform:
        writeTransformAttribute("ItemTransform", &record.ItemTransform);
        break;
      case kFlattenerOverride: {
        int32_t code = record.flattener.FlattenerOverride;
        if (code > kLargestFlattenerOverride) code = kLargestFlattenerOverride;
        writeEnumAttribute("FlattenerOverride", vkIDMLEnumTable::kSpreadFlattenerLevel, code);
        break;
      }
    }
  }
  closeTag(false);
  writeFlattenerPreference(&record.flattener);
  indent(2);
  writeTimingSetting(record.Self, &record.dynamicTarget);
  if (const VKArray *pages = IDMLSpreadWriter::spreadPages(spread)) {
    for (int64_t index = 0; index < pages->count(); ++index) {
      writePage(spread, static_cast<VKPageItem *>(pages->objectAtIndex(index)));
    }
    writeSpreadPageItems(spread);
  }
  indent(1);
  endElement("Spread");
  endPackageElement("Spread");
  writeChar('\n');
  return 0;
}

int32_t IDMLSpreadWriter::writeMasterSpread(VKSpread *masterSpread) {
  if (masterSpread == nullptr) return 0;
  VKSpreadRec &record = masterSpread->record;
  const std::string prefix = VKEscapeIDMLString(record.NamePrefix.get(), kVKEscapeSet1);
  const std::string baseName = VKEscapeIDMLString(record.BaseName.get(), kVKEscapeSet1);
  writeXMLDeclaration();
  beginPackageElement("MasterSpread");
  indent(1);
  beginElement("MasterSpread");
  writeObjectRefAttribute("Self", record.Self);
  writeAttribute("Name", prefix + "-" + baseName);
  writeAttribute("NamePrefix", prefix);
  writeAttribute("BaseName", baseName);
  writeBoolAttribute("ShowMasterItems", (record.flags & kVKSpreadShowMasterItems) != 0);
  writeIntAttribute("PageCount", record.PageCount);
  writeAttribute("OverriddenPageItemProps", "");
  const int32_t primaryFrame = findPrimaryTextFrame(masterSpread);
  writeAttribute("PrimaryTextFrame", primaryFrame != 0 ? makeObjectRef(primaryFrame, "u") : "n");
  writeTransformAttribute("ItemTransform", &record.ItemTransform);
  closeTag(false);

  const VKArray *pages = IDMLSpreadWriter::spreadPages(masterSpread);
  if (pages != nullptr && pages->count() > 0) {
    if (auto *firstPage = static_cast<VKPageItem *>(pages->objectAtIndex(0))) {
      indent(2);
      beginProperties();
      indent(3);
      writePageColorProperty(firstPage);
      indent(2);
      endProperties();
    }
  }
  if (pages != nullptr) {
    for (int64_t index = 0; index < pages->count(); ++index) {
      writeMasterPage(masterSpread, static_cast<VKPageItem *>(pages->objectAtIndex(index)));
    }
    writeSpreadPageItems(masterSpread);
  }
  indent(1);
  endElement("MasterSpread");
  endPackageElement("MasterSpread");
  writeChar('\n');
  return 0;
}

int32_t IDMLSpreadWriter::writeSpreadPageItems(VKSpread *spread) {
  const VKArray *layers = spread ? spread->record.itemLayers.get() : nullptr;
  if (layers == nullptr) return 0;
  struct KeptItemAttributeBytes {
    IDMLSpreadWriter *writer;
    explicit KeptItemAttributeBytes(IDMLSpreadWriter *writer) : writer(writer) {
      writer->keepItemAttributeBytes(true);
    }
    ~KeptItemAttributeBytes() { writer->keepItemAttributeBytes(false); }
  } keptItemAttributeBytes(this);
  for (int64_t layerIndex = 0; layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer ? layer->record.items.get() : nullptr;
    if (items == nullptr) continue;
    for (int64_t index = 0; index < items->count(); ++index) {
      depth = 2;
      writePageItem(static_cast<VKPageItem *>(items->objectAtIndex(index)));
    }
  }
  return 0;
}

void IDMLSpreadWriter::planImageFiles() {
  if (!context.imageFiles || documentData == nullptr) return;
  std::vector<VKPlannedImage> plan;
  for (const VKBinaryDict *spreads : {documentData->masterSpreads, documentData->spreads}) {
    for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
      auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(index));
      // A part made ahead extracted its pictures then.
      if (!spreadHasPart(spread) || context.heldSpreadParts.contains(spread)) continue;
      const VKArray *layers = spread->record.itemLayers.get();
      for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count();
           ++layerIndex) {
        auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
        const VKArray *items = layer ? layer->record.items.get() : nullptr;
        for (int64_t item = 0; items != nullptr && item < items->count(); ++item) {
          planPageItemImages(static_cast<VKPageItem *>(items->objectAtIndex(item)), &plan, 0);
        }
      }
    }
  }
  context.imageFiles->planImages(std::move(plan));
}

int32_t IDMLSpreadWriter::findInDesignPrimaryTextFrame(VKSpread *masterSpread) {
  // The frames of the master's primary story that control other items: the
  // first whose thread goes on names the frame its thread ends with.
  const int32_t primaryStory = masterSpread->record.values[0];
  if (primaryStory == 0) return 0;
  const VKArray *layers = masterSpread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      auto *item = static_cast<const VKPageItem *>(items->objectAtIndex(index));
      if (item == nullptr || item->record.itemKind != kVKPageItemTextFrame ||
          item->record.Self == 0 || !item->record.native.made() ||
          !item->record.native.read().thirdList) {
        continue;
      }
      const VKTextLinkRec &link = item->record.storyLink.read();
      const int32_t storyID = link.story != nullptr ? link.story->Self : link.ParentStory;
      if (storyID != primaryStory) continue;
      VKStoryRec *story = link.story != nullptr ? link.story : storyRecordForID(storyID);
      const VKBinaryDict *chain = story != nullptr ? story->frameChain.get() : nullptr;
      if (chain == nullptr) continue;
      auto *entry = dynamic_cast<VKTextChain *>(chain->objectForKey(item->record.Self));
      if (entry == nullptr || entry->record.NextTextFrame == 0) continue;
      std::set<const VKTextChain *> visited = {entry};
      for (;;) {
        auto *next = dynamic_cast<VKTextChain *>(chain->objectForKey(entry->record.NextTextFrame));
        if (next == nullptr || !visited.insert(next).second) return entry->record.Self;
        if (next->record.NextTextFrame == 0) return next->record.Self;
        entry = next;
      }
    }
  }
  return 0;
}

int32_t IDMLSpreadWriter::findPrimaryTextFrame(VKSpread *masterSpread) {
  if (masterSpread == nullptr || (masterSpread->record.flags & kSpreadHasPrimaryTextFrame) == 0) {
    return 0;
  }
  if (documentData != nullptr && documentData->documentType == kVKDocumentTypeInDesign)
    return findInDesignPrimaryTextFrame(masterSpread);
  // Other sources keep only the flag, not the frame: the primary frame is
  // the first text frame of the master spread that starts a thread, else
  // its first text frame.
  int32_t firstFrame = 0;
  const VKArray *layers = masterSpread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      auto *item = static_cast<const VKPageItem *>(items->objectAtIndex(index));
      if (item == nullptr || item->record.itemKind != kVKPageItemTextFrame) continue;
      if (item->record.storyLink.read().PreviousTextFrame == 0) return item->record.Self;
      if (firstFrame == 0) firstFrame = item->record.Self;
    }
  }
  return firstFrame;
}

int32_t IDMLSpreadWriter::writeFlattenerPreference(const VKFlattenerSettingsRec *settings) {
  double balance = kDefaultRasterVectorBalance;
  double gradientResolution = kDefaultGradientAndMeshResolution;
  double lineArtResolution = kDefaultLineArtAndTextResolution;
  uint32_t flags = 0;
  if (settings != nullptr && settings->value != 0) {
    balance = settings->resolution;
    flags = settings->flags;
    gradientResolution = settings->values[0];
    lineArtResolution = settings->values[1];
  }
  indent(2);
  beginElement("FlattenerPreference");
  writeNumberAttribute("LineArtAndTextResolution", lineArtResolution);
  writeNumberAttribute("GradientAndMeshResolution", gradientResolution);
  writeBoolAttribute("ClipComplexRegions", (flags & kFlattenerClipComplexRegions) != 0);
  writeBoolAttribute("ConvertAllStrokesToOutlines", (flags & kFlattenerConvertAllStrokes) != 0);
  writeBoolAttribute("ConvertAllTextToOutlines", (flags & kFlattenerConvertAllText) != 0);
  closeTag(false);
  indent(3);
  beginProperties();
  indent(4);
  beginElement("RasterVectorBalance");
  writeAttribute("type", "double");
  writeChar('>');
  writeNumber(balance * 100);
  endElement("RasterVectorBalance");
  indent(3);
  endProperties();
  indent(2);
  endElement("FlattenerPreference");
  return 0;
}

int32_t IDMLSpreadWriter::writeTimingSetting(int32_t ownerID, const VKDynamicTargetRec *timing) {
  const VKBinaryDict *groups = timing ? timing->attributes.get() : nullptr;
  if (groups == nullptr) return 0;
  const int32_t level = depth;
  const std::string listID = makeObjectRef(ownerID, "u") + "TimingSetting1TimingList0";
  indent(level);
  beginElement("TimingSetting");
  closeTag(false);
  indent(level + 1);
  beginElement("TimingList");
  writeAttribute("Self", listID);
  int32_t trigger = timing->values[1] - 1;
  if (trigger < 0) trigger = 0;
  writeEnumAttribute("TriggerEvent", vkIDMLEnumTable::kDynamicTriggerEvents, trigger);
  const bool hasGroups = groups->count() > 0;
  closeTag(!hasGroups);
  for (int64_t index = 0; index < groups->count(); ++index) {
    auto *group = static_cast<const VKTimingGroup *>(groups->objectAtIndex(index));
    if (group == nullptr) continue;
    const VKTimingGroupRec &record = group->record;
    // A group without target data has nothing to play and is left out.
    if (!record.targets) continue;
    const std::string groupID = listID + "TimingGroup" + std::to_string(index);
    indent(level + 2);
    beginElement("TimingGroup");
    writeAttribute("Self", groupID);
    writeIntAttribute("Plays", record.Plays);
    writeBoolAttribute("PlaysLoop", record.PlaysLoop);
    int64_t targetCount =
        record.targets->length() / static_cast<int64_t>(sizeof(VKTimingTargetEntry));
    if (record.targetCount < targetCount)
      targetCount = record.targetCount < 0 ? 0 : record.targetCount;
    closeTag(targetCount == 0);
    if (targetCount == 0) continue;
    const auto *targets = reinterpret_cast<const VKTimingTargetEntry *>(record.targets->bytes());
    for (int64_t target = 0; target < targetCount; ++target) {
      const VKTimingTargetEntry &entry = targets[target];
      indent(level + 3);
      beginElement("TimingTarget");
      writeAttribute("Self", groupID + "i" + VKIDMLFormatHex(entry.objectID));
      writeObjectRefAttribute("DynamicTarget", entry.objectID);
      writeNumberAttribute("DelaySeconds", entry.DelaySeconds);
      writeBoolAttribute("ReverseAnimation", entry.ReverseAnimation);
      writeIntAttribute("TargetRole", entry.TargetRole);
      writeIntAttribute("TargetAction", entry.TargetAction);
      writeIntAttribute("Placement", entry.Placement);
      closeTag(true);
    }
    indent(level + 2);
    endElement("TimingGroup");
  }
  if (hasGroups) {
    indent(level + 1);
    endElement("TimingList");
  }
  indent(level);
  endElement("TimingSetting");
  depth = level;
  return 0;
}
