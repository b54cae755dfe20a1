// The document-wide option elements of designmap.xml: conditions, motion
// presets, endnote and footnote options, linked story and page item
// options, watermark, tagged PDF, adjust layout, fixed-layout HTML and
// publish export preferences, and the style mappings.

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// Motion preset contents: after every block of this many bytes the next
// two stored bytes are not part of the definition.
constexpr int64_t kMotionBlock = 4096;
constexpr int64_t kMotionBlockGap = 2;
// The one stored publish resolution that writePublishExportPreference leaves out of the element.
// Other values, 143 or 145 for example, go through VKImageResolutionIndex and are written.
constexpr int32_t kOmittedResolution = 144;
constexpr double kDefaultMinimumFontSize = 6;
constexpr double kDefaultMaximumFontSize = 324;

// Bits count from 0 at the least significant end, so with flags 0x05 bits 0 and 2 are set and bit
// 1 is clear. Narrower flag fields widen to 32 bits on the call, which leaves their bit numbers
// unchanged.
bool bit(uint32_t flags, int number) { return (flags >> number) & 1u; }

// "Kind/" and a style name, or "Kind/" and the fallback without a name or
// without styles of that kind.
std::string styleReference(VKObject *group, VKString *name, const char *kind,
                           const char *fallback) {
  // The group is tested only for null; the name is not looked up in it. A name absent from the
  // group is therefore still written as a reference. With a null name and kind "ParagraphStyle/",
  // the endnote title style becomes "ParagraphStyle/$ID/NormalParagraphStyle". The fallback is
  // appended as given, so callers pass it in its final written form.
  if (group != nullptr && VKHasText(name))
    return std::string(kind) + VKEscapeIDMLName(name, kVKEscapeSet17);
  return std::string(kind) + fallback;
}

}  // namespace

// Like the other option writers here, it returns 0 both when it writes its element and when it has
// nothing to write, so the result does not tell a caller whether output was produced.
int32_t IDMLDesignmapWriter::writeConditionalTextPreference() {
  if (documentData == nullptr) return 0;
  indent(1);
  beginElement("ConditionalTextPreference");
  writeEnumAttribute("ShowConditionIndicators", vkIDMLEnumTable::kConditionIndicatorMode,
                     documentData->ShowConditionIndicators);
  // A constant: only the indicator mode above comes from the document.
  writeAttribute("ActiveConditionSet", "n");
  closeTag(true);
  return 0;
}

// Writes the conditions in the dictionary's index order, and an entry of another type is passed
// over without ending the loop. The indicator colour goes into a Properties child, so the start
// tag is closed with false and the element is ended by hand, unlike the attribute-only elements
// that use closeTag(true).
int32_t IDMLDesignmapWriter::writeConditions() {
  const VKBinaryDict *conditions = documentData ? documentData->conditions : nullptr;
  if (conditions == nullptr) return 0;
  for (int64_t index = 0; index < conditions->count(); ++index) {
    const auto *condition = dynamic_cast<const VKCondition *>(conditions->objectAtIndex(index));
    if (condition == nullptr) continue;
    const VKConditionRec &record = condition->record;
    indent(1);
    beginElement("Condition");
    // Self and Name come from the same string but use different escape sets, since one forms part
    // of a reference and the other is the plain name. The two values can differ for the same
    // condition, so neither should be reused for the other.
    writeAttribute("Self", "Condition/" + VKEscapeIDMLString(record.Name.get(), kVKEscapeSet17));
    writeAttribute("Name", VKEscapeIDMLString(record.Name.get(), kVKEscapeSet11));
    writeEnumAttribute("IndicatorMethod", vkIDMLEnumTable::kConditionIndicatorMethod,
                       record.IndicatorMethod);
    writeEnumAttribute("UnderlineIndicatorAppearance",
                       vkIDMLEnumTable::kConditionUnderlineIndicatorAppearance,
                       record.UnderlineIndicatorAppearance);
    writeBoolAttribute("Visible", record.Visible);
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    writeColorProperty("IndicatorColor", record.IndicatorColor);
    indent(2);
    endProperties();
    indent(1);
    endElement("Condition");
  }
  return 0;
}

// Copies each preset's stored definition into a CDATA section, dropping the gap bytes between
// blocks on the way. Bytes are passed through one at a time without entity escaping, which is why
// the section's own end marker needs separate care.
int32_t IDMLDesignmapWriter::writeMotionPresets() {
  const VKBinaryDict *presets = documentData ? documentData->motionPresets : nullptr;
  if (presets == nullptr) return 0;
  for (int64_t index = 0; index < presets->count(); ++index) {
    const auto *preset = dynamic_cast<const VKMotionPreset *>(presets->objectAtIndex(index));
    if (preset == nullptr) continue;
    const auto *contents = dynamic_cast<const VKData *>(preset->record.Contents.get());
    // A preset without bytes is left out altogether, before its start tag is begun, so no
    // MotionPreset with an empty Contents is written.
    if (contents == nullptr || contents->bytes() == nullptr || contents->length() <= 0) continue;
    indent(1);
    beginElement("MotionPreset");
    writeAttribute("Self", makeObjectRef(preset->record.Self, "u"));
    writeAttribute("Name", VKEscapeIDMLName(preset->record.Name.get(), kVKEscapeSet11));
    writeAttribute("EditLocked", "false");
    writeAttribute("DeleteLocked", "false");
    writeAttribute("NameLocked", "false");
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    // The start tag is written as raw text because the CDATA opening must follow it directly. It
    // is paired with the endElement("Contents") after the loop, so the two names have to stay the
    // same.
    writeString("<Contents><![CDATA[");
    const uint8_t *bytes = contents->bytes();
    const int64_t length = contents->length();
    // Counts bytes taken from the current block, not the position in the data. The two drift apart
    // by two with every gap passed: the first gap is at offsets 4096 and 4097, the second at 8194
    // and 8195.
    int64_t inBlock = 0;
    int brackets = 0;  // "]" bytes just written
    for (int64_t at = 0; at < length; ++at) {
      if (inBlock == kMotionBlock) {
        inBlock = 0;
        // Steps over one byte less than the gap because the loop's own increment adds the last
        // one: at 4096 this gives 4097, and reading resumes at 4098. The bracket count is left
        // alone, since bytes on either side of a gap become neighbours in the output and could
        // form the end marker together.
        at += kMotionBlockGap - 1;
        continue;
      }
      const uint8_t byte = bytes[at];
      // "]]>" would end the section: the ">" starts a new one.
      if (byte == '>' && brackets >= 2) writeString("]]><![CDATA[");
      writeChar(byte);
      // Counts on past two, so a longer run such as "]]]>" is caught as well. Any other byte
      // resets it, including the ">" that has just been moved into a new section.
      brackets = byte == ']' ? brackets + 1 : 0;
      ++inBlock;
    }
    writeString("]]>");
    endElement("Contents");
    indent(2);
    endProperties();
    indent(1);
    endElement("MotionPreset");
  }
  return 0;
}

// Needs a target of at least kVersion13; for older targets nothing is written. Style references
// and texts become attributes, while the enumerated settings become Properties children.
int32_t IDMLDesignmapWriter::writeEndnoteOption() {
  if (documentData == nullptr || targetVersion < vkInDesignVersion::kVersion13) return 0;
  const VKEndnoteOption &endnote = documentData->endnoteOption;
  VKObject *paragraphs = documentData->paragraphStyleGroup;
  indent(1);
  beginElement("EndnoteOption");
  // Only a null title gives "Endnotes". An empty but present string is kept as it is, so a title
  // that was cleared does not come back as the default.
  writeAttribute("EndnoteTitle", endnote.EndnoteTitle != nullptr
                                     ? VKEscapeIDMLString(endnote.EndnoteTitle, kVKEscapeSet11)
                                     : std::string("Endnotes"));
  writeAttribute("EndnoteTitleStyle",
                 styleReference(paragraphs, endnote.EndnoteTitleStyle, "ParagraphStyle/",
                                "$ID/NormalParagraphStyle"));
  writeIntAttribute("StartEndnoteNumberAt", endnote.StartEndnoteNumberAt);
  writeAttribute("EndnoteMarkerStyle",
                 styleReference(documentData->characterStyleGroup, endnote.EndnoteMarkerStyle,
                                "CharacterStyle/", "$ID/[No character style]"));
  writeAttribute("EndnoteTextStyle", styleReference(paragraphs, endnote.EndnoteTextStyle,
                                                    "ParagraphStyle/", "$ID/NormalParagraphStyle"));
  // The fallback is a tab already written as a character reference, so it must not be escaped
  // again. A literal tab would not survive, because XML parsers normalise it to a space in
  // attribute values.
  writeAttribute("EndnoteSeparatorText",
                 endnote.EndnoteSeparatorText != nullptr
                     ? VKEscapeIDMLString(endnote.EndnoteSeparatorText, kVKEscapeSet11)
                     : std::string("&#x9;"));
  writeAttribute("EndnotePrefix", VKEscapeIDMLString(endnote.EndnotePrefix, kVKEscapeSet11));
  writeAttribute("EndnoteSuffix", VKEscapeIDMLString(endnote.EndnoteSuffix, kVKEscapeSet11));
  closeTag(false);
  indent(2);
  beginProperties();
  // One row per enumerated property, written in this order. Several rows use the footnote tables
  // because the endnote values share them. Only the numbering style is normalised before lookup;
  // the other values are passed to their tables as stored.
  const struct {
    const char *name;
    int32_t table;
    int32_t value;
  } properties[] = {
      {"EndnoteNumberingStyle", vkIDMLEnumTable::kFootnoteNumberingStyle,
       VKNormalizeNumberingStyle(endnote.EndnoteNumberingStyle)},
      {"RestartEndnoteNumbering", vkIDMLEnumTable::kEndnoteRestarting,
       endnote.RestartEndnoteNumbering},
      {"EndnoteMarkerPositioning", vkIDMLEnumTable::kFootnoteMarkerPositioning,
       endnote.EndnoteMarkerPositioning},
      {"ScopeValue", vkIDMLEnumTable::kEndnoteScope, endnote.ScopeValue},
      {"FrameCreateOption", vkIDMLEnumTable::kEndnoteFrameCreate, endnote.FrameCreateOption},
      {"ShowEndnotePrefixSuffix", vkIDMLEnumTable::kFootnotePrefixSuffix,
       endnote.ShowEndnotePrefixSuffix},
  };
  for (const auto &property : properties) {
    indent(3);
    writeEnumProperty(property.name, property.table, property.value);
  }
  indent(2);
  endProperties();
  indent(1);
  endElement("EndnoteOption");
  return 0;
}

int32_t IDMLDesignmapWriter::writeLinkedPageItemOption() {
  if (documentData == nullptr) return 0;
  const uint8_t flags = documentData->linkedPageItemOption.flags;
  indent(1);
  beginElement("LinkedPageItemOption");
  writeBoolAttribute("UpdateLinkWhileSaving", bit(flags, 0));
  writeBoolAttribute("WarnOnUpdateOfEditedPageItem", bit(flags, 1));
  writeBoolAttribute("PreserveSizeAndShape", bit(flags, 2));
  writeBoolAttribute("PreserveAppearance", bit(flags, 3));
  writeBoolAttribute("PreserveInteractivity", bit(flags, 4));
  writeBoolAttribute("PreserveFrameContent", bit(flags, 5));
  writeBoolAttribute("PreserveOthers", bit(flags, 6));
  closeTag(true);
  return 0;
}

// Written for any document, even when the visibility bit is clear, so the text, font and position
// settings are kept while the watermark is hidden.
int32_t IDMLDesignmapWriter::writeWatermarkPreference() {
  if (documentData == nullptr) return 0;
  const VKWatermarkPreference &watermark = documentData->watermarkPreference;
  indent(1);
  beginElement("WatermarkPreference");
  writeBoolAttribute("WatermarkVisibility", bit(watermark.flags, 0));
  writeBoolAttribute("WatermarkDoPrint", bit(watermark.flags, 1));
  writeBoolAttribute("WatermarkDrawInBack", bit(watermark.flags, 2));
  writeAttribute("WatermarkText", VKEscapeIDMLString(watermark.WatermarkText, kVKEscapeSet1));
  std::string family = VKEscapeIDMLString(watermark.WatermarkFontFamily, kVKEscapeSet1);
  // The test is on the escaped result, so it covers whatever input escapes to nothing. The
  // document's default family is then wrapped in a VKString to pass through the same escape set as
  // a stored name; adopt takes over the reference from new, which releases the string at the end
  // of the block.
  if (family.empty()) {
    char name[1024] = {};
    VKDefaultFontFamilyName(documentData, name);
    auto fallback = VKRef<VKString>::adopt(new VKString(name));
    family = VKEscapeIDMLString(fallback.get(), kVKEscapeSet1);
  }
  writeAttribute("WatermarkFontFamily", family);
  const std::string style = VKEscapeIDMLName(watermark.WatermarkFontStyle, kVKEscapeSet1);
  writeAttribute("WatermarkFontStyle", style.empty() ? std::string("$ID/Regular") : style);
  writeIntAttribute("WatermarkFontPointSize", watermark.WatermarkFontPointSize);
  writeIntAttribute("WatermarkOpacity", watermark.WatermarkOpacity);
  writeIntAttribute("WatermarkRotation", watermark.WatermarkRotation);
  writeEnumAttribute("WatermarkHorizontalPosition", vkIDMLEnumTable::kWatermarkHorizontalPosition,
                     watermark.WatermarkHorizontalPosition);
  writeNumberAttribute("WatermarkHorizontalOffset", watermark.WatermarkHorizontalOffset);
  writeEnumAttribute("WatermarkVerticalPosition", vkIDMLEnumTable::kWatermarkVerticalPosition,
                     watermark.WatermarkVerticalPosition);
  writeNumberAttribute("WatermarkVerticalOffset", watermark.WatermarkVerticalOffset);
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  writeColorProperty("WatermarkFontColor", watermark.WatermarkFontColor);
  indent(2);
  endProperties();
  indent(1);
  endElement("WatermarkPreference");
  return 0;
}

int32_t IDMLDesignmapWriter::writeTaggedPDFPreference() {
  if (documentData == nullptr) return 0;
  indent(1);
  beginElement("TaggedPDFPreference");
  writeAttribute("StructureOrder", "UseXMLStructure");
  closeTag(true);
  return 0;
}

int32_t IDMLDesignmapWriter::writeAdjustLayoutPreference(
    const VKLayoutAdjustmentPreference *options) {
  if (options == nullptr || targetVersion < vkInDesignVersion::kVersion14) return 0;
  indent(1);
  beginElement("AdjustLayoutPreference");
  // The bit numbers do not follow the attribute order: the font size restriction is bit 5 and
  // automatic margins, written last, is bit 4. Bit 0 is not written here.
  writeBoolAttribute("EnableAdjustLayout", bit(options->flags, 1));
  writeBoolAttribute("AllowLockedObjectsToAdjust", bit(options->flags, 2));
  writeBoolAttribute("AllowFontSizeAndLeadingAdjustment", bit(options->flags, 3));
  writeBoolAttribute("ImposeFontSizeRestriction", bit(options->flags, 5));
  // Sizes a document never set take those of a new document.
  writeNumberAttribute("MinimumFontSize", options->MinimumFontSize > 0 ? options->MinimumFontSize
                                                                       : kDefaultMinimumFontSize);
  writeNumberAttribute("MaximumFontSize", options->MaximumFontSize > 0 ? options->MaximumFontSize
                                                                       : kDefaultMaximumFontSize);
  writeBoolAttribute("EnableAutoAdjustMargins", bit(options->flags, 4));
  closeTag(true);
  return 0;
}

// Both attributes are constants; the document is only tested for presence and the target for being
// at least kVersion10.
int32_t IDMLDesignmapWriter::writeHTMLFXLExportPreference() {
  if (documentData == nullptr || targetVersion < vkInDesignVersion::kVersion10) return 0;
  indent(1);
  beginElement("HTMLFXLExportPreference");
  writeAttribute("EpubPageRange", "");
  writeAttribute("EpubPageRangeFormat", "ExportAllPages");
  closeTag(true);
  return 0;
}

int32_t IDMLDesignmapWriter::writePublishExportPreference() {
  if (documentData == nullptr || targetVersion < vkInDesignVersion::kVersion11) return 0;
  const VKPublishExportPreference &publish = documentData->publishExportPreference;
  // Decides between the stored record and a fixed set of values. When it is zero, the record's
  // other fields are not read at all.
  const bool set = publish.set != 0;
  indent(1);
  beginElement("PublishExportPreference");
  if (set) {
    writeEnumAttribute("PublishCover", vkIDMLEnumTable::kEpubCover, publish.PublishCover);
    writeAttribute("CoverImageFile", VKEscapeIDMLString(publish.CoverImageFile, kVKEscapeSet523));
    writeAttribute("PublishPageRange",
                   VKEscapeIDMLString(publish.PublishPageRange, kVKEscapeSet11));
    writeEnumAttribute("PublishPageRangeFormat", vkIDMLEnumTable::kPageRangeFormat,
                       publish.PublishPageRangeFormat);
    writeEnumAttribute("ImageConversion", vkIDMLEnumTable::kImageConversion,
                       publish.ImageConversion);
    if (publish.ImageExportResolution != kOmittedResolution) {
      writeEnumAttribute("ImageExportResolution", vkIDMLEnumTable::kImageResolution,
                         VKImageResolutionIndex(publish.ImageExportResolution));
    }
    writeAttribute("PublishDescription",
                   VKEscapeIDMLString(publish.PublishDescription, kVKEscapeSet11));
    writeAttribute("PublishFileName", VKEscapeIDMLString(publish.PublishFileName, kVKEscapeSet523));
    writeEnumAttribute("PublishFormat", vkIDMLEnumTable::kPublishFormat, publish.PublishFormat);
    const std::string coverPage = VKEscapeIDMLString(publish.CoverPage, kVKEscapeSet11);
    // An empty cover page is written as the bare "$ID/" prefix, the same value the fixed set below
    // uses.
    writeAttribute("CoverPage", coverPage.empty() ? std::string("$ID/") : coverPage);
    writeEnumAttribute("GIFOptionsPalette", vkIDMLEnumTable::kGIFOptionsPalette,
                       publish.GIFOptionsPalette);
    writeEnumAttribute("JPEGOptionsQuality", vkIDMLEnumTable::kJPEGOptionsQuality,
                       publish.JPEGOptionsQuality);
    writeBoolAttribute("PublishPdf", publish.PublishPdf);
  } else {
    // Written as raw text, so the leading space is needed to separate the first attribute from the
    // element name, and the values must already be in escaped form. Unlike the branch above, this
    // one always carries an ImageExportResolution.
    writeString(
        " PublishCover=\"FirstPage\" CoverImageFile=\"\" PublishPageRange=\"\" "
        "PublishPageRangeFormat=\"ExportAllPages\" ImageConversion=\"Automatic\" "
        "ImageExportResolution=\"Ppi96\" PublishDescription=\"\" PublishFileName=\"\" "
        "PublishFormat=\"PublishByPages\" CoverPage=\"$ID/\" GIFOptionsPalette=\"AdaptivePalette\" "
        "JPEGOptionsQuality=\"High\"");
    writeString(" PublishPdf=\"false\"");
  }
  closeTag(true);
  return 0;
}

int32_t IDMLDesignmapWriter::writeStyleMappings() {
  const VKArray *kinds = documentData ? documentData->styleMappings : nullptr;
  if (kinds == nullptr) return 0;
  static const char *const kElements[] = {"ParaStyleMapping", "CharStyleMapping",
                                          "TableStyleMapping", "CellStyleMapping",
                                          "ObjectStyleMapping"};
  // The position of an inner array selects its element name, so kElements must keep the order of
  // the stored kinds. The limit ignores inner arrays past the fifth, which would have no name. An
  // inner array that is null or of another type is skipped without shifting the later kinds.
  const int64_t kindCount = std::min<int64_t>(kinds->count(), std::size(kElements));
  for (int64_t kind = 0; kind < kindCount; ++kind) {
    const auto *mappings = dynamic_cast<const VKArray *>(kinds->objectAtIndex(kind));
    if (mappings == nullptr) continue;
    for (int64_t index = 0; index < mappings->count(); ++index) {
      const auto *mapping =
          dynamic_cast<const VKStyleMappingData *>(mappings->objectAtIndex(index));
      if (mapping == nullptr) continue;
      indent(1);
      beginElement(kElements[kind]);
      // The index restarts at 0 for each kind, so it is the element name that keeps Self values
      // apart between kinds: the second character mapping gets "dCharStyleMapping" and the hex
      // form of 1. A skipped entry leaves its number unused.
      writeAttribute("Self", std::string("d") + kElements[kind] +
                                 VKIDMLFormatHex(static_cast<int32_t>(index)));
      writeAttribute("SourceStyleName",
                     VKEscapeIDMLString(mapping->record.sourceStyle.get(), kVKEscapeSet1));
      writeAttribute("DestinationStyleName",
                     VKEscapeIDMLString(mapping->record.mappedStyle.get(), kVKEscapeSet1));
      writeAttribute("MappingRuleType", "StyleMappingRule");
      closeTag(true);
    }
  }
  return 0;
}

int32_t IDMLDesignmapWriter::writeIndexingSortOptions() {
  // Shared by the fixed and the stored lists. It takes the group without the "$ID/" prefix,
  // because Self needs the bare name and Name gets the prefix added here.
  auto option = [&](const std::string &group, bool include, int32_t priority,
                    const char *headerType) {
    indent(1);
    beginElement("IndexingSortOption");
    writeAttribute("Self", "dIndexingSortOptionn" + group);
    writeAttribute("Name", "$ID/" + group);
    writeBoolAttribute("Include", include);
    writeIntAttribute("Priority", priority);
    writeAttribute("HeaderType", headerType);
    closeTag(true);
  };
  const auto *options =
      dynamic_cast<const VKArray *>(documentData ? documentData->indexingSortOptions : nullptr);
  // Also reached without a document or when the stored object is not an array, so this writer
  // still produces output where the others return early. An array that is present but empty writes
  // no options.
  if (options == nullptr) {
    static const struct {
      const char *group;
      bool include;
      const char *headerType;
    } kFixed[] = {
        {"kIndexGroup_Symbol", true, "Nothing"},
        {"kIndexGroup_Alphabet", true, "BasicLatin"},
        {"kIndexGroup_Numeric", false, "Nothing"},
        {"kWRIndexGroup_GreekAlphabet", false, "Nothing"},
        {"kWRIndexGroup_CyrillicAlphabet", false, "Russian"},
        {"kIndexGroup_Kana", false, "HiraganaAll"},
        {"kIndexGroup_Chinese", false, "ChinesePinyin"},
        {"kIndexGroup_Korean", false, "KoreanConsonant"},
        {"kWRIndexGroup_ArabicAlphabet", false, "Nothing"},
        {"kWRIndexGroup_HebrewAlphabet", false, "Nothing"},
    };
    int32_t priority = 0;
    // Priority is the row's position, 0 for symbols up to 9 for Hebrew, so reordering the table
    // changes the written sort order.
    for (const auto &row : kFixed) option(row.group, row.include, priority++, row.headerType);
    return 0;
  }
  for (int64_t index = 0; index < options->count(); ++index) {
    const auto *entry = dynamic_cast<const VKIndexSortOption *>(options->objectAtIndex(index));
    if (entry == nullptr) continue;
    std::string group = VKEscapeIDMLString(entry->record.Name.get(), kVKEscapeSet11);
    // Names read from packages may carry the built-in prefix already.
    if (group.rfind("$ID/", 0) == 0) group.erase(0, 4);
    const char *headerType =
        VKEnumValueName(vkIDMLEnumTable::kHeaderTypes,
                        VKIndexGroupHeaderType(group.c_str(), entry->record.HeaderType));
    // Priority is the index in the stored array, so an entry skipped above leaves a gap in the
    // sequence while the order of the others is kept.
    option(group, entry->record.Include != 0, static_cast<int32_t>(index), headerType);
  }
  return 0;
}
