// Export settings of an InDesign document for HTML, reflowable and
// fixed-layout EPUB and publishing, with the EPUB accessibility metadata.

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::packetData;
using parts::readFlag;
using parts::readLong;
using parts::readShort;
using parts::replaceString;
using parts::setBit;

namespace {

// Bit 18 is the value 0x40000, so the flags field this goes into has to be wider than 16 bits.
constexpr uint32_t kEPubIncludeClassesInHTML = 1u << 18;

}  // namespace

// A 32-bit count and that many strings, while the data lasts; null for a
// count of 0. The caller owns the list.
static VKArray *readStringList(IDObjectAccess *reader, VKData *data) {
  // The stored count goes through fittingCount first because it sizes the array below; the raw
  // 32-bit number does not decide the allocation on its own.
  const int64_t count = parts::fittingCount(data, data->readUInt32(), 2);
  if (count == 0) return nullptr;
  auto *list = new VKArray(count, 8);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto text = VKRef<VKString>::adopt(reader->readString(data));
    list->addObject(text.get());
  }
  return list;
}

// Takes over the caller's reference to list without adding one. The old list is released first, so
// the slot's own current list must not be passed back in. A null list, as readStringList gives for
// a count of 0, empties the slot.
static void replaceList(VKArray **slot, VKArray *list) {
  if (*slot != nullptr) (*slot)->release();
  *slot = list;
}

// Reads the packet strictly in stored order: no field has an offset of its own, so a read that is
// added, dropped or given another width shifts every value after it. The version tests mark where
// the layout changes. Without the packet the preferences stay as they were.
void IDSettingsReader::readHTMLExportPreference() {
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kHTMLExportPreference));
  if (data == nullptr) return;
  VKHTMLExportPreference &html = context_.dataRec()->htmlExportPreference;
  // The +1 below moves the stored selection up by one within two bits: 0 becomes 1, 1 becomes 2,
  // and 0xFFFFFFFF wraps to 0. The mask ~3u keeps the other flag bits.
  const int32_t v = context_.versionCode;
  // ExportSelection is a 2-bit value in bits 0 and 1.
  html.flags = static_cast<uint16_t>((html.flags & ~3u) | ((data->readUInt32() + 1) & 3u));
  html.ExportOrder = readLong(data);
  html.BulletExportOption = readLong(data);
  html.NumberedListExportOption = readLong(data);
  html.LeftMargin = data->readDouble();
  html.RightMargin = data->readDouble();
  html.TopMargin = data->readDouble();
  html.BottomMargin = data->readDouble();
  setBit(&html.flags, VKHTMLExportPreference::kViewDocumentAfterExport, readFlag(data));
  html.ImageExportOption = readShort(data);
  html.MarginUnit = readShort(data);
  html.PreserveLayoutAppearence = readShort(data);
  html.ImageExportResolution = readLong(data);
  html.CustomImageSizeOption = readLong(data);
  html.ImageAlignment = readLong(data);
  html.ImageSpaceBefore = data->readDouble();
  html.ImageSpaceAfter = data->readDouble();
  setBit(&html.flags, VKHTMLExportPreference::kApplyImageAlignmentToAnchoredObjectSettings,
         readFlag(data));
  html.ImageConversion = readLong(data);
  html.GIFOptionsPalette = readShort(data);
  html.SpaceUnit = readShort(data);
  // The lowest bit of the byte decides: 3 counts as set, 2 as clear.
  setBit(&html.flags, VKHTMLExportPreference::kGIFOptionsInterlaced, (data->readByte() & 1) != 0);
  html.JPEGOptionsFormat = readLong(data);
  html.JPEGOptionsQuality = readLong(data);
  html.Level = readLong(data);
  // From version 15 on, two further bytes and a 16-bit value sit here. For older documents they
  // must not be read, or the rest of the packet falls out of step; UseSVGAs then keeps its earlier
  // value.
  if (v >= kVersion15) {
    data->skip(2);
    html.UseSVGAs = readShort(data);
  }
  setBit(&html.flags, VKHTMLExportPreference::kIgnoreObjectConversionSettings, readFlag(data));
  replaceString(&html.ServerPath, objects_.readString(data));
  replaceString(&html.ImageExtension, objects_.readString(data));
  // Up to version 8 the CSS option is stored as such, followed by two flags. From version 9 on, a
  // generate flag and the override flag take their place, and the option is derived from the
  // first.
  if (v <= kVersion8) html.CSSExportOption = readLong(data);
  if (v < kVersion9) {
    setBit(&html.flags, VKHTMLExportPreference::kPreserveLocalOverride, readFlag(data));
    setBit(&html.flags, VKHTMLExportPreference::kIncludeCSSDefinition, readFlag(data));
  } else {
    const bool generate = readFlag(data);
    setBit(&html.flags, VKHTMLExportPreference::kGenerateCascadeStyleSheet, generate);
    // Generating a style sheet gives option 0, not generating one gives 1.
    html.CSSExportOption = generate ? 0 : 1;
    setBit(&html.flags, VKHTMLExportPreference::kPreserveLocalOverride, readFlag(data));
    // This branch reads no value for the flag, so it is simply switched on.
    html.flags |= VKHTMLExportPreference::kIncludeCSSDefinition;
  }
  replaceList(&html.ExternalStyleSheets, readStringList(&objects_, data));
  replaceList(&html.Javascripts, readStringList(&objects_, data));
  if (v >= kVersion13)
    setBit(&html.flags, VKHTMLExportPreference::kIncludeClassesInHTML, readFlag(data));
}

// Fills one accessibility group from nine consecutive strings. The tails of the two EPUB
// preference packets and the two separate metadata packets share this layout, so a change here
// affects all four callers.
void IDSettingsReader::readEPubMetadata(VKData *data, VKEpubAccessibility *group) {
  VKReleaseStringSet(group);
  // The file's order differs from the model's: mode sufficient comes
  // before the summary.
  const int32_t order[] = {VKEpubAccessibility::kFeature,     VKEpubAccessibility::kHazard,
                           VKEpubAccessibility::kMode,        VKEpubAccessibility::kModeSufficient,
                           VKEpubAccessibility::kSummary,     VKEpubAccessibility::kConformsTo,
                           VKEpubAccessibility::kCertifiedBy, VKEpubAccessibility::kCredentials,
                           VKEpubAccessibility::kReportLink};
  for (int32_t slot : order) replaceString(&group->texts[slot], objects_.readString(data));
  // Not taken from the packet: a group that has been read gets 1 whatever its strings hold.
  group->EpubCreatePageNavigation = 1;
}

// Looks up seven packets of the resources object in turn. Each is optional, and a missing one
// leaves its settings alone. The separate metadata packets come last, so their texts replace those
// read from the tails of the main packets.
void IDSettingsReader::readEPubExportPreferences() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  const int32_t v = context_.versionCode;
  IDDocumentSettingsExtras &extras = context_.settingsExtras;

  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kEPubExportPreference))) {
    VKEPubExportPreference &epub = context_.dataRec()->ePubExportPreference;
    epub.Version = readLong(data);
    epub.ExportOrder = readLong(data);
    epub.EpubCover = readLong(data);
    replaceString(&epub.CoverImageFile, objects_.readString(data));
    // Two bytes between the cover file and the contents style are passed over. The fixed-layout
    // packet has a 16-bit value at the same place, which is kept in the settings extras.
    data->skip(2);
    replaceString(&epub.TocStyleName, objects_.readString(data));
    // The flag is derived: a style name that is not empty means that the style is used. The slot
    // must hold a string by now, since its length is taken directly.
    setBit(&epub.flags, VKEPubExportPreference::kUseTocStyle, epub.TocStyleName->length() > 0);
    setBit(&epub.flags, VKEPubExportPreference::kBreakDocument, readFlag(data));
    replaceString(&epub.ParagraphStyleName, objects_.readString(data));
    epub.LeftMargin = data->readDouble();
    epub.RightMargin = data->readDouble();
    epub.TopMargin = data->readDouble();
    epub.BottomMargin = data->readDouble();
    setBit(&epub.flags, VKEPubExportPreference::kFootnoteFollowParagraph, readFlag(data));
    setBit(&epub.flags, VKEPubExportPreference::kStripSoftReturn, readFlag(data));
    epub.BulletExportOption = readLong(data);
    epub.NumberedListExportOption = readLong(data);
    setBit(&epub.flags, VKEPubExportPreference::kIncludeDocumentMetadata, readFlag(data));
    replaceString(&epub.EpubPublisher, objects_.readString(data));
    replaceString(&epub.Id, objects_.readString(data));
    // Above version 9 the left side is already true, so readFlag is not called, nothing is
    // consumed and the flag is on. Swapping the operands would read a value the newer layout does
    // not have here and shift the rest.
    setBit(&epub.flags, VKEPubExportPreference::kViewDocumentAfterExport,
           v > kVersion9 || readFlag(data));
    setBit(&epub.flags, VKEPubExportPreference::kPreserveLayoutAppearence, readFlag(data));
    epub.ImageExportResolution = readLong(data);
    epub.CustomImageSizeOption = readLong(data);
    epub.ImageAlignment = readLong(data);
    epub.ImageSpaceBefore = data->readDouble();
    epub.ImageSpaceAfter = data->readDouble();
    setBit(&epub.flags, VKEPubExportPreference::kUseImagePageBreak, readFlag(data));
    epub.ImagePageBreak = readLong(data);
    setBit(&epub.flags, VKEPubExportPreference::kApplyImageAlignmentToAnchoredObjectSettings,
           readFlag(data));
    epub.ImageConversion = readLong(data);
    epub.GIFOptionsPalette = readShort(data);
    epub.SpaceUnit = readShort(data);
    setBit(&epub.flags, VKEPubExportPreference::kGIFOptionsInterlaced, (data->readByte() & 1) != 0);
    epub.JPEGOptionsFormat = readLong(data);
    epub.JPEGOptionsQuality = readLong(data);
    epub.Level = readLong(data);
    if (v >= kVersion15) {
      data->skip(2);
      epub.UseSVGAs = readShort(data);
    }
    setBit(&epub.flags, VKEPubExportPreference::kIgnoreObjectConversionSettings, readFlag(data));
    // Both CSS flags are read in every version here, include before preserve. The HTML packet has
    // them the other way round up to version 8, and after that just the second.
    setBit(&epub.flags, VKEPubExportPreference::kIncludeCSSDefinition, readFlag(data));
    setBit(&epub.flags, VKEPubExportPreference::kPreserveLocalOverride, readFlag(data));
    setBit(&epub.flags, VKEPubExportPreference::kEmbedFont, readFlag(data));
    replaceList(&epub.ExternalCSSPath, readStringList(&objects_, data));
    replaceList(&epub.Javascripts, readStringList(&objects_, data));
    if (v >= kVersion13) setBit(&epub.flags, kEPubIncludeClassesInHTML, readFlag(data));
    if (v >= kVersion10) {
      VKString **texts[] = {&epub.EpubTitle,       &epub.EpubCreator, &epub.EpubDate,
                            &epub.EpubDescription, &epub.EpubRights,  &epub.EpubSubject};
      for (VKString **slot : texts) replaceString(slot, objects_.readString(data));
      // A packet ending here leaves the accessibility group as it was.
      if (v >= kVersion19 && !data->isAtEnd()) readEPubMetadata(data, &epub.accessibility);
    }
  }
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kEPubExportString))) {
    // A string and a 16-bit value without a use here.
    VKRef<VKString>::adopt(objects_.readString(data));
    data->readUInt16();
  }
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(resources, tag::kEPubFixedLayoutExportPreference))) {
    // This layout is not a variant of the one above: it has no margins, and ExportOrder takes 16
    // bits instead of 32.
    VKEPubFixedLayoutExportPreference &fixed = context_.dataRec()->ePubFixedLayoutExportPreference;
    fixed.EpubCover = readLong(data);
    replaceString(&fixed.CoverImageFile, objects_.readString(data));
    extras.fixedLayoutValue = readShort(data);
    replaceString(&fixed.TocStyleName, objects_.readString(data));
    fixed.ExportOrder = readShort(data);
    replaceString(&fixed.EpubPublisher, objects_.readString(data));
    replaceString(&fixed.Id, objects_.readString(data));
    fixed.ImageExportResolution = readLong(data);
    fixed.ImageConversion = readLong(data);
    fixed.GIFOptionsPalette = readShort(data);
    fixed.SpaceUnit = readShort(data);
    fixed.GIFOptionsInterlaced = data->readByte();
    fixed.JPEGOptionsFormat = readLong(data);
    fixed.JPEGOptionsQuality = readLong(data);
    fixed.Level = readLong(data);
    replaceList(&fixed.ExternalStyleSheets, readStringList(&objects_, data));
    replaceList(&fixed.Javascripts, readStringList(&objects_, data));
    // Version 10 adds seven strings and three 32-bit values. The accessibility group can follow
    // only after them, which is why its test sits inside this block.
    if (v >= kVersion10) {
      VKString **texts[] = {&fixed.EpubTitle,       &fixed.EpubCreator, &fixed.EpubDate,
                            &fixed.EpubDescription, &fixed.EpubRights,  &fixed.EpubSubject,
                            &fixed.EpubPageRange};
      for (VKString **slot : texts) replaceString(slot, objects_.readString(data));
      fixed.EpubPageRangeFormat = readLong(data);
      fixed.EpubSpreadControlOptions = readLong(data);
      fixed.EpubNavigationStyles = readLong(data);
      if (v >= kVersion19 && !data->isAtEnd()) readEPubMetadata(data, &fixed.accessibility);
    }
  }
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kEPubExportStrings))) {
    // A 32-bit value and four strings without a use here.
    data->readUInt32();
    // The temporary reference releases each string at the end of its statement; a bare readString
    // call would leak it.
    for (int index = 0; index < 4; ++index) VKRef<VKString>::adopt(objects_.readString(data));
  }
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kPublishExportPreference))) {
    VKPublishExportPreference &publish = context_.dataRec()->publishExportPreference;
    publish.set = 1;
    publish.ImageConversion = readLong(data);
    // Read and dropped to reach the file name; the two words after the cover file are treated
    // alike.
    data->readUInt32();
    replaceString(&publish.PublishFileName, objects_.readString(data));
    replaceString(&publish.PublishDescription, objects_.readString(data));
    replaceString(&publish.PublishPageRange, objects_.readString(data));
    publish.PublishPageRangeFormat = readLong(data);
    publish.PublishFormat = readLong(data);
    publish.ImageExportResolution = readLong(data);
    publish.PublishCover = readLong(data);
    replaceString(&publish.CoverImageFile, objects_.readString(data));
    data->readUInt32();
    data->readUInt32();
    publish.JPEGOptionsQuality = readLong(data);
    publish.GIFOptionsPalette = data->readByte();
  }
  // Fills the same group as the tail of the reflowable packet and runs after it, so these texts
  // win when a document has both.
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kEPubMetadata))) {
    readEPubMetadata(data, &context_.dataRec()->ePubExportPreference.accessibility);
  }
  // The fixed-layout counterpart, which has to stay below the fixed-layout block for the same
  // reason.
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kEPubFixedLayoutMetadata))) {
    readEPubMetadata(data, &context_.dataRec()->ePubFixedLayoutExportPreference.accessibility);
  }
}

}  // namespace vkReader
