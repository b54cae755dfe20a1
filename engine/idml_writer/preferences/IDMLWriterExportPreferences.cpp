// The EPUB, fixed-layout EPUB and HTML export elements of Preferences.xml,
// whose attribute sets and orders follow the target version.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/values/VKEnumNormalizers.h"
#include "engine/model/VKDocumentData.h"

namespace {

// A major version times 256, as in 8 times 256 for 2048. Minor versions fall between two of these,
// so a comparison with at least kVersion13 also takes in 3344, which is 13.1.
constexpr int32_t kVersion8 = 2048;
constexpr int32_t kVersion9 = 2304;
constexpr int32_t kVersion10 = 2560;
constexpr int32_t kVersion13 = 3328;
constexpr int32_t kVersion15 = 3840;
constexpr int32_t kVersion19 = 4864;

// The accessibility attributes of both EPUB elements, in order.
// The accessibility attributes in written order, with their texts' places.
constexpr struct {
  const char *name;
  int32_t text;
} kAccessibilityAttributes[] = {
    {"EpubAccessibilityFeature", VKEpubAccessibility::kFeature},
    {"EpubAccessibilityHazard", VKEpubAccessibility::kHazard},
    {"EpubAccessibilityMode", VKEpubAccessibility::kMode},
    {"EpubAccessibilityModeSufficient", VKEpubAccessibility::kModeSufficient},
    {"EpubAccessibilitySummary", VKEpubAccessibility::kSummary},
    {"EpubAccessibilityConformsTo", VKEpubAccessibility::kConformsTo},
    {"EpubAccessibilityCertifiedBy", VKEpubAccessibility::kCertifiedBy},
    {"EpubAccessibilityCredentials", VKEpubAccessibility::kCredentials},
    {"EpubAccessibilityReportLink", VKEpubAccessibility::kReportLink},
};

// The numbers ending in Table name the enumeration table that writeEnumAttribute looks a code up
// in. The EPUB and HTML elements share them, so a changed number affects each attribute that uses
// it.
constexpr int32_t kEpubCoverTable = 79;
constexpr int32_t kFootnotePlacementTable = 80;
constexpr int32_t kNavigationTable = 81;
constexpr int32_t kSpreadControlTable = 82;
constexpr int32_t kSVGTable = 83;
constexpr int32_t kVersionTable = 84;
constexpr int32_t kExportOrderTable = 85;
constexpr int32_t kPageRangeFormatTable = 88;
constexpr int32_t kGIFPaletteTable = 108;
constexpr int32_t kImageAlignmentTable = 124;
constexpr int32_t kImageConversionTable = 125;
constexpr int32_t kImageExportOptionTable = 127;
constexpr int32_t kImagePageBreakTable = 129;
constexpr int32_t kResolutionTable = 130;
constexpr int32_t kCustomImageSizeTable = 131;
// These two are codes within the custom image size setting, not table numbers.
constexpr int32_t kSizeRelativeToPageWidth = 1;
constexpr int32_t kSizeRelativeToTextFlow = 2;
constexpr int32_t kJPEGFormatTable = 138;
constexpr int32_t kJPEGQualityTable = 139;
constexpr int32_t kBulletTable = 30;
constexpr int32_t kNumberedListTable = 170;
constexpr int32_t kCSSUnitTable = 236;
constexpr int32_t kCSSExportTable = 252;

// The image size as the schemas name it: relative to the page width is
// written as relative to the text flow, the value that took its place.
int32_t schemaImageSize(int32_t code) {
  // Code 1 becomes 2 and other codes pass through unchanged. The EPUB and HTML writers both call
  // this before the table lookup.
  return code == kSizeRelativeToPageWidth ? kSizeRelativeToTextFlow : code;
}

// Bits count from 0 at the low end: with flags 36, numbers 2 and 5 give true and the others false.
// The number must stay below 32, the width of the flags, or the shift is undefined.
bool bit(uint32_t flags, int number) { return (flags >> number) & 1u; }

// Attribute writers by name, written in the order a list of names gives;
// a name without a writer (its version gate failed) is skipped.
class AttributeSet {
 public:
  // Only stores the writer; nothing reaches the output until writeInOrder calls it. A second call
  // with the same name replaces the first.
  void add(const char *name, std::function<void()> write) { writers_[name] = std::move(write); }
  void gate(bool open, const char *name, std::function<void()> write) {
    if (open) add(name, std::move(write));
  }
  // A stored name that is missing from the list is passed over silently too, so a new attribute
  // needs both an add and a place in each order list that should write it. The set is not emptied,
  // which allows several calls with different lists.
  void writeInOrder(const std::vector<const char *> &order) const {
    for (const char *name : order) {
      auto found = writers_.find(name);
      if (found != writers_.end()) found->second();
    }
  }

 private:
  // The keys are views and do not copy the characters, so the names must outlive the set; string
  // literals do. Views compare by content, so a literal in an order list finds the one used in
  // add.
  std::map<std::string_view, std::function<void()>> writers_;
};

}  // namespace

// A path list attribute: the items escaped for a URL list, separated by
// spaces; without a list the fallback.
static void writePathList(IDMLPreferenceWriter *writer, const char *name, const VKArray *paths, const char *fallback) {
  // Null and empty lists differ: null gives the fallback, while an empty list gives an empty
  // value. That matters where the fallback is $ID/ rather than an empty text.
  if (paths == nullptr) {
    writer->writeAttribute(name, fallback);
    return;
  }
  std::string value;
  for (int64_t index = 0; index < paths->count(); ++index) {
    if (index > 0) value += ' ';
    // An item that is not a string casts to null and adds no text.
    auto *path = dynamic_cast<VKString *>(paths->objectAtIndex(index));
    if (path != nullptr) value += VKEscapeIDMLString(path, kVKEscapeSet1033);
  }
  writer->writeAttribute(name, value);
}

static std::string styleName(VKString *name, const char *fallback) {
  const std::string escaped = VKEscapeIDMLName(name, kVKEscapeSet1);
  // The fallback stands in only for a null name. A name that is present but empty is written as
  // empty.
  return escaped.empty() && name == nullptr ? std::string(fallback) : escaped;
}

// Writes its attributes directly, without an AttributeSet, so the sequence of the statements is
// the sequence in the output. Moving a line here changes the order of the attributes.
int32_t IDMLPreferenceWriter::writeEPubFixedLayoutExportPreference() {
  // Leaves before anything is written, so targets below 2560 get no trace of the element.
  if (targetVersion < kVersion10) return 0;
  const VKEPubFixedLayoutExportPreference &epub = documentData->ePubFixedLayoutExportPreference;
  auto text = [&](const char *name, VKString *value, uint32_t flags) {
    writeAttribute(name, VKEscapeIDMLString(value, flags));
  };
  indent(1);
  beginElement("EPubFixedLayoutExportPreference");
  writeIntAttribute("Level", epub.Level);
  // Copied texts are escaped so that a quotation mark or ampersand keeps
  // the element well-formed.
  text("EpubPublisher", epub.EpubPublisher, kVKEscapeSet11);
  // The check comes after the escaping and covers both a missing and an empty identifier; either
  // way $ID/ is written.
  const std::string id = VKEscapeIDMLString(epub.Id, kVKEscapeSet11);
  writeAttribute("Id", id.empty() ? std::string("$ID/") : id);
  writeEnumAttribute("EpubCover", kEpubCoverTable, epub.EpubCover);
  text("CoverImageFile", epub.CoverImageFile, kVKEscapeSet11);
  // The stored resolution is not the table's index, so it is converted first. The EPUB and HTML
  // elements below do the same.
  writeEnumAttribute("ImageExportResolution", kResolutionTable, VKImageResolutionIndex(epub.ImageExportResolution));
  writeEnumAttribute("ImageConversion", kImageConversionTable, epub.ImageConversion);
  writeEnumAttribute("GIFOptionsPalette", kGIFPaletteTable, epub.GIFOptionsPalette);
  writeBoolAttribute("GIFOptionsInterlaced", epub.GIFOptionsInterlaced != 0);
  writeEnumAttribute("JPEGOptionsQuality", kJPEGQualityTable, epub.JPEGOptionsQuality);
  writeEnumAttribute("JPEGOptionsFormat", kJPEGFormatTable, epub.JPEGOptionsFormat);
  writeAttribute("TocStyleName", styleName(epub.TocStyleName, "$ID/"));
  // With an empty fallback, a null list and an empty list look the same in the output.
  writePathList(this, "ExternalStyleSheets", epub.ExternalStyleSheets, "");
  writePathList(this, "Javascripts", epub.Javascripts, "");
  text("EpubTitle", epub.EpubTitle, kVKEscapeSet1);
  text("EpubCreator", epub.EpubCreator, kVKEscapeSet1);
  text("EpubSubject", epub.EpubSubject, kVKEscapeSet1);
  text("EpubDescription", epub.EpubDescription, kVKEscapeSet1);
  text("EpubDate", epub.EpubDate, kVKEscapeSet1);
  text("EpubRights", epub.EpubRights, kVKEscapeSet1);
  text("EpubPageRange", epub.EpubPageRange, kVKEscapeSet11);
  writeEnumAttribute("EpubPageRangeFormat", kPageRangeFormatTable, epub.EpubPageRangeFormat);
  writeEnumAttribute("EpubSpreadControlOptions", kSpreadControlTable, epub.EpubSpreadControlOptions);
  writeEnumAttribute("EpubNavigationStyles", kNavigationTable, epub.EpubNavigationStyles);
  // The texts are fetched by the place given in each entry, so the written order follows
  // kAccessibilityAttributes and not the layout of the texts array. Targets below 4864 end with
  // EpubNavigationStyles.
  if (targetVersion >= kVersion19) {
    for (const auto &attribute : kAccessibilityAttributes) {
      text(attribute.name, epub.accessibility.texts[attribute.text], kVKEscapeSet11);
    }
  }
  closeTag(true);
  return 0;
}

// Works in two stages: it first collects a writer for each attribute the target version has, then
// writes them in one of three orders. Version checks decide whether an attribute exists, and the
// order lists decide where it stands. Both have to agree when an attribute is added or moved.
int32_t IDMLPreferenceWriter::writeEPubExportPreference() {
  const VKEPubExportPreference &epub = documentData->ePubExportPreference;
  const uint32_t flags = epub.flags;
  AttributeSet set;
  // The stored writer runs long after this helper has returned, so name and number are captured by
  // value; a reference to the parameters would dangle.
  auto flag = [&](const char *name, int number) {
    set.add(name, [this, name, flags, number] { writeBoolAttribute(name, bit(flags, number)); });
  };
  auto enumeration = [&](const char *name, int32_t table, int32_t value) {
    set.add(name, [this, name, table, value] { writeEnumAttribute(name, table, value); });
  };
  auto number = [&](const char *name, double value) {
    set.add(name, [this, name, value] { writeNumberAttribute(name, value); });
  };
  // Here the text is already escaped when it is stored, and the writer keeps its own copy of the
  // string.
  auto value = [&](const char *name, std::string text) {
    set.add(name, [this, name, text] { writeAttribute(name, text); });
  };
  flag("IncludeDocumentMetadata", 1);
  // The publisher and identifier are copied as stored; they are escaped so
  // that a quotation mark or ampersand keeps the element well-formed.
  value("EpubPublisher", VKEscapeIDMLString(epub.EpubPublisher, kVKEscapeSet11));
  // As in the fixed-layout element, a missing or empty identifier is written as $ID/.
  const std::string id = VKEscapeIDMLString(epub.Id, kVKEscapeSet11);
  value("Id", id.empty() ? std::string("$ID/") : id);
  enumeration("ExportOrder", kExportOrderTable, epub.ExportOrder);
  enumeration("EpubCover", kEpubCoverTable, epub.EpubCover);
  value("CoverImageFile", VKEscapeIDMLString(epub.CoverImageFile, kVKEscapeSet523));
  enumeration("BulletExportOption", kBulletTable, epub.BulletExportOption);
  enumeration("NumberedListExportOption", kNumberedListTable, epub.NumberedListExportOption);
  number("LeftMargin", epub.LeftMargin);
  number("RightMargin", epub.RightMargin);
  number("TopMargin", epub.TopMargin);
  number("BottomMargin", epub.BottomMargin);
  // Without a writer from above 2304 on, the name is skipped in the two later order lists,
  // although both contain it.
  if (targetVersion <= kVersion9) flag("ViewDocumentAfterExport", 0);
  enumeration("ImageExportResolution", kResolutionTable,
              VKImageResolutionIndex(static_cast<int32_t>(epub.ImageExportResolution)));
  enumeration("CustomImageSizeOption", kCustomImageSizeTable,
              schemaImageSize(static_cast<int32_t>(epub.CustomImageSizeOption)));
  // Bit 2 is read twice: as it is here, and inverted for UseExistingImageOnExport. With flags 4
  // this attribute is true and the other one false.
  flag("PreserveLayoutAppearence", 2);
  enumeration("ImageAlignment", kImageAlignmentTable, static_cast<int32_t>(epub.ImageAlignment));
  number("ImageSpaceBefore", epub.ImageSpaceBefore);
  number("ImageSpaceAfter", epub.ImageSpaceAfter);
  flag("ApplyImageAlignmentToAnchoredObjectSettings", 3);
  flag("UseImagePageBreak", 4);
  enumeration("ImagePageBreak", kImagePageBreakTable, static_cast<int32_t>(epub.ImagePageBreak));
  enumeration("ImageConversion", kImageConversionTable, epub.ImageConversion);
  enumeration("GIFOptionsPalette", kGIFPaletteTable, epub.GIFOptionsPalette);
  flag("GIFOptionsInterlaced", 5);
  enumeration("JPEGOptionsQuality", kJPEGQualityTable, epub.JPEGOptionsQuality);
  enumeration("JPEGOptionsFormat", kJPEGFormatTable, epub.JPEGOptionsFormat);
  // Captures epub by reference, which is sound because the writers run before this method returns
  // and epub refers to the document's own data.
  set.add("Level", [this, &epub] { writeIntAttribute("Level", epub.Level); });
  flag("IgnoreObjectConversionSettings", 6);
  value("TocStyleName", styleName(epub.TocStyleName, "$ID/"));
  flag("BreakDocument", 7);
  // A null name gives the normal paragraph style here, whereas the table of contents style above
  // falls back to the bare $ID/ prefix.
  value("ParagraphStyleName", styleName(epub.ParagraphStyleName, "$ID/NormalParagraphStyle"));
  flag("FootnoteFollowParagraph", 8);
  flag("StripSoftReturn", 9);
  flag("IncludeCSSDefinition", 10);
  flag("PreserveLocalOverride", 11);
  flag("EmbedFont", 12);
  enumeration("MarginUnit", kCSSUnitTable, epub.MarginUnit);
  enumeration("SpaceUnit", kCSSUnitTable, epub.SpaceUnit);
  enumeration("CSSExportOption", kCSSExportTable, epub.CSSExportOption);
  flag("Format", 13);
  flag("UseTocStyle", 14);
  // A null list is written as $ID/ here, but as an empty text for the style sheets and scripts
  // below.
  set.add("ExternalCSSPath", [this, &epub] { writePathList(this, "ExternalCSSPath", epub.ExternalCSSPath, "$ID/"); });
  if (targetVersion >= kVersion8) {
    set.add("ExternalStyleSheets",
            [this, &epub] { writePathList(this, "ExternalStyleSheets", epub.ExternalStyleSheets, ""); });
    set.add("Javascripts", [this, &epub] { writePathList(this, "Javascripts", epub.Javascripts, ""); });
    enumeration("Version", kVersionTable, epub.Version);
  }
  if (targetVersion >= kVersion9) {
    // Written as the opposite of bit 2, the same bit that PreserveLayoutAppearence reports.
    set.add("UseExistingImageOnExport",
            [this, flags] { writeBoolAttribute("UseExistingImageOnExport", !bit(flags, 2)); });
    flag("GenerateCascadeStyleSheet", 16);
    // The sequence of these pairs has no effect on the output; the order lists place the six
    // names, at the end, near the front or near the end again depending on the version.
    for (const auto &[name, text] : {std::pair<const char *, VKString *>{"EpubTitle", epub.EpubTitle},
                                     {"EpubCreator", epub.EpubCreator},
                                     {"EpubDate", epub.EpubDate},
                                     {"EpubDescription", epub.EpubDescription},
                                     {"EpubRights", epub.EpubRights},
                                     {"EpubSubject", epub.EpubSubject}}) {
      value(name, VKEscapeIDMLString(text, kVKEscapeSet1));
    }
  }
  // Below 2560 these two have no writer, so the earliest order list may name them without writing
  // them.
  if (targetVersion >= kVersion10) {
    enumeration("FootnotePlacement", kFootnotePlacementTable, epub.FootnotePlacement);
    flag("UseOriginalImageOnExport", 17);
  }
  // The order list for targets below 3328 does not name this attribute or UseSVGAs, and neither is
  // stored for those targets.
  if (targetVersion >= kVersion13) flag("IncludeClassesInHTML", 18);
  if (targetVersion >= kVersion15) enumeration("UseSVGAs", kSVGTable, epub.UseSVGAs);
  // A target of 4863 gets none of these names; from 4864 on all nine texts are stored, even when a
  // text is missing from the document.
  if (targetVersion >= kVersion19) {
    for (const auto &attribute : kAccessibilityAttributes) {
      value(attribute.name, VKEscapeIDMLString(epub.accessibility.texts[attribute.text], kVKEscapeSet11));
    }
    const bool navigation = epub.accessibility.EpubCreatePageNavigation != 0;
    set.add("EpubCreatePageNavigation",
            [this, navigation] { writeBoolAttribute("EpubCreatePageNavigation", navigation); });
  }

  // Output begins here; the code above only stored writers. The attributes have to fall between
  // beginElement and closeTag.
  indent(1);
  beginElement("EPubExportPreference");
  // InDesign's own 10.0 packages already use the later order.
  if (targetVersion < kVersion10) {
    // Order for targets below 2560, with Level in the middle and the metadata texts at the end.
    // Target 2048 has no writers for the names that need 2304, so the line just becomes shorter.
    set.writeInOrder({"IncludeDocumentMetadata", "EpubPublisher", "Id", "ExportOrder", "EpubCover", "CoverImageFile",
                      "BulletExportOption", "NumberedListExportOption", "LeftMargin", "RightMargin", "TopMargin",
                      "BottomMargin", "ViewDocumentAfterExport", "ImageExportResolution", "CustomImageSizeOption",
                      "PreserveLayoutAppearence", "ImageAlignment", "ImageSpaceBefore", "ImageSpaceAfter",
                      "ApplyImageAlignmentToAnchoredObjectSettings", "UseImagePageBreak", "ImagePageBreak",
                      "ImageConversion", "GIFOptionsPalette", "GIFOptionsInterlaced", "JPEGOptionsQuality",
                      "JPEGOptionsFormat", "Level", "IgnoreObjectConversionSettings", "TocStyleName", "BreakDocument",
                      "ParagraphStyleName", "FootnoteFollowParagraph", "StripSoftReturn", "IncludeCSSDefinition",
                      "PreserveLocalOverride", "EmbedFont", "MarginUnit", "SpaceUnit", "CSSExportOption", "Format",
                      "UseTocStyle", "ExternalCSSPath", "ExternalStyleSheets", "Javascripts", "Version",
                      "UseExistingImageOnExport", "GenerateCascadeStyleSheet", "FootnotePlacement",
                      "UseOriginalImageOnExport", "EpubTitle", "EpubCreator", "EpubDate", "EpubDescription",
                      "EpubRights", "EpubSubject"});
  } else if (targetVersion < kVersion13) {
    // Order from 2560 to 3327. Level moves to the front, followed by the metadata texts and
    // UseExistingImageOnExport, and CoverImageFile and the margins come after them.
    set.writeInOrder({"Level", "EpubTitle", "EpubCreator", "EpubSubject", "EpubDescription", "EpubDate", "EpubRights",
                      "UseExistingImageOnExport", "EpubPublisher", "Id", "ExportOrder", "EpubCover", "CoverImageFile",
                      "BulletExportOption", "NumberedListExportOption", "LeftMargin", "RightMargin", "TopMargin",
                      "BottomMargin", "ImageExportResolution", "CustomImageSizeOption", "PreserveLayoutAppearence",
                      "ImageAlignment", "ImageSpaceBefore", "ImageSpaceAfter", "UseImagePageBreak", "ImagePageBreak",
                      "ImageConversion", "GIFOptionsPalette", "GIFOptionsInterlaced", "JPEGOptionsQuality",
                      "JPEGOptionsFormat", "IgnoreObjectConversionSettings", "TocStyleName", "BreakDocument",
                      "ParagraphStyleName", "StripSoftReturn", "PreserveLocalOverride", "EmbedFont",
                      "IncludeDocumentMetadata", "ViewDocumentAfterExport", "MarginUnit", "SpaceUnit",
                      "CSSExportOption", "Format", "UseTocStyle", "ExternalCSSPath", "IncludeCSSDefinition",
                      "ApplyImageAlignmentToAnchoredObjectSettings", "FootnoteFollowParagraph", "ExternalStyleSheets",
                      "Javascripts", "Version", "GenerateCascadeStyleSheet", "FootnotePlacement",
                      "UseOriginalImageOnExport"});
  } else {
    // Order from 3328 on. Level stands after IncludeDocumentMetadata, and the metadata texts go
    // back towards the end, before the attributes that came with later versions. UseSVGAs is
    // skipped until 3840.
    set.writeInOrder({"EpubPublisher", "Id", "ExportOrder", "EpubCover", "CoverImageFile", "BulletExportOption",
                      "NumberedListExportOption", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin",
                      "ImageExportResolution", "CustomImageSizeOption", "PreserveLayoutAppearence", "ImageAlignment",
                      "ImageSpaceBefore", "ImageSpaceAfter", "UseImagePageBreak", "ImagePageBreak",
                      "ImageConversion", "GIFOptionsPalette", "GIFOptionsInterlaced", "JPEGOptionsQuality",
                      "JPEGOptionsFormat", "IgnoreObjectConversionSettings", "TocStyleName", "BreakDocument",
                      "ParagraphStyleName", "StripSoftReturn", "PreserveLocalOverride", "EmbedFont",
                      "IncludeDocumentMetadata", "Level", "MarginUnit", "SpaceUnit", "CSSExportOption", "Format",
                      "UseTocStyle", "ExternalCSSPath", "IncludeCSSDefinition",
                      "ApplyImageAlignmentToAnchoredObjectSettings", "FootnoteFollowParagraph", "ExternalStyleSheets",
                      "Javascripts", "Version", "GenerateCascadeStyleSheet", "FootnotePlacement",
                      "UseOriginalImageOnExport", "EpubTitle", "EpubCreator", "EpubSubject", "EpubDescription",
                      "EpubDate", "EpubRights", "UseExistingImageOnExport", "IncludeClassesInHTML",
                      "ViewDocumentAfterExport", "UseSVGAs"});
    // The names come from the table instead of being repeated in a list, one call each, so they
    // follow UseSVGAs in the table's order. Below 4864 they have no writers, and both this loop
    // and the call after it write nothing.
    for (const auto &attribute : kAccessibilityAttributes) set.writeInOrder({attribute.name});
    set.writeInOrder({"EpubCreatePageNavigation"});
  }
  closeTag(true);
  return 0;
}

// Follows the same two stages as writeEPubExportPreference: store a writer for each attribute the
// target has, then write them in the order for that version. The flag bits differ from the EPUB
// ones, so numbers cannot be carried over between the two.
int32_t IDMLPreferenceWriter::writeHTMLExportPreference() {
  const VKHTMLExportPreference &html = documentData->htmlExportPreference;
  const uint32_t flags = html.flags;
  AttributeSet set;
  auto flag = [&](const char *name, int number) {
    set.add(name, [this, name, flags, number] { writeBoolAttribute(name, bit(flags, number)); });
  };
  auto enumeration = [&](const char *name, int32_t table, int32_t value) {
    set.add(name, [this, name, table, value] { writeEnumAttribute(name, table, value); });
  };
  auto number = [&](const char *name, double value) {
    set.add(name, [this, name, value] { writeNumberAttribute(name, value); });
  };
  // The two lowest bits are read together as one value, and only 1 means true: flags 1 and 5 give
  // true, 2 and 3 give false. The single flags therefore start at bit 2.
  set.add("ExportSelection", [this, flags] { writeBoolAttribute("ExportSelection", (flags & 3u) == 1u); });
  enumeration("ExportOrder", kExportOrderTable, html.ExportOrder);
  enumeration("BulletExportOption", kBulletTable, html.BulletExportOption);
  enumeration("NumberedListExportOption", kNumberedListTable, html.NumberedListExportOption);
  // Stored for each target here, while the EPUB element stops writing the attribute after 2304.
  flag("ViewDocumentAfterExport", 2);
  enumeration("ImageExportOption", kImageExportOptionTable, html.ImageExportOption);
  enumeration("ImageExportResolution", kResolutionTable, VKImageResolutionIndex(html.ImageExportResolution));
  enumeration("CustomImageSizeOption", kCustomImageSizeTable,
              schemaImageSize(html.CustomImageSizeOption));
  // A field of its own in the HTML settings, not a bit of the flags as in the EPUB ones.
  set.add("PreserveLayoutAppearence",
          [this, &html] { writeBoolAttribute("PreserveLayoutAppearence", html.PreserveLayoutAppearence != 0); });
  enumeration("ImageAlignment", kImageAlignmentTable, html.ImageAlignment);
  number("ImageSpaceBefore", html.ImageSpaceBefore);
  number("ImageSpaceAfter", html.ImageSpaceAfter);
  flag("ApplyImageAlignmentToAnchoredObjectSettings", 3);
  enumeration("ImageConversion", kImageConversionTable, html.ImageConversion);
  enumeration("GIFOptionsPalette", kGIFPaletteTable, html.GIFOptionsPalette);
  flag("GIFOptionsInterlaced", 4);
  enumeration("JPEGOptionsQuality", kJPEGQualityTable, html.JPEGOptionsQuality);
  enumeration("JPEGOptionsFormat", kJPEGFormatTable, html.JPEGOptionsFormat);
  set.add("Level", [this, &html] { writeIntAttribute("Level", html.Level); });
  flag("IgnoreObjectConversionSettings", 5);
  set.add("ServerPath",
          [this, &html] { writeAttribute("ServerPath", VKEscapeIDMLString(html.ServerPath, kVKEscapeSet523)); });
  // Only a null extension becomes .jpg; a string that is present is escaped and written, even when
  // empty.
  set.add("ImageExtension", [this, &html] {
    writeAttribute("ImageExtension", html.ImageExtension != nullptr
                                         ? VKEscapeIDMLString(html.ImageExtension, kVKEscapeSet11)
                                         : std::string(".jpg"));
  });
  enumeration("CSSExportOption", kCSSExportTable, html.CSSExportOption);
  flag("IncludeCSSDefinition", 6);
  flag("PreserveLocalOverride", 7);
  number("LeftMargin", html.LeftMargin);
  number("RightMargin", html.RightMargin);
  number("TopMargin", html.TopMargin);
  number("BottomMargin", html.BottomMargin);
  enumeration("MarginUnit", kCSSUnitTable, html.MarginUnit);
  enumeration("SpaceUnit", kCSSUnitTable, html.SpaceUnit);
  // The CSS paths are the external style sheets.
  set.add("ExternalCSSPath",
          [this, &html] { writePathList(this, "ExternalCSSPath", html.ExternalStyleSheets, "$ID/"); });
  flag("LinkToJavascript", 8);
  // A list separate from Javascripts below. A null list gives $ID/ here and an empty text there.
  set.add("JavascriptURL", [this, &html] { writePathList(this, "JavascriptURL", html.JavascriptURL, "$ID/"); });
  if (targetVersion >= kVersion8) {
    // The same list as ExternalCSSPath above, written a second time under another name. When it is
    // null, the first gives $ID/ and this one an empty text.
    set.add("ExternalStyleSheets",
            [this, &html] { writePathList(this, "ExternalStyleSheets", html.ExternalStyleSheets, ""); });
    set.add("Javascripts", [this, &html] { writePathList(this, "Javascripts", html.Javascripts, ""); });
  }
  // Bits 9 and 10 are used here for what the EPUB flags keep in bits 16 and 18.
  if (targetVersion >= kVersion9) flag("GenerateCascadeStyleSheet", 9);
  if (targetVersion >= kVersion13) flag("IncludeClassesInHTML", 10);
  if (targetVersion >= kVersion15) enumeration("UseSVGAs", kSVGTable, html.UseSVGAs);

  // The order shared by targets from 2560 on. IncludeClassesInHTML and UseSVGAs are absent because
  // their place depends on the version; the branches below add them before or after this list.
  const std::vector<const char *> later = {
      "ExportSelection", "ExportOrder", "BulletExportOption", "NumberedListExportOption", "ViewDocumentAfterExport",
      "ImageExportOption", "ImageExportResolution", "CustomImageSizeOption", "PreserveLayoutAppearence",
      "ImageAlignment", "ImageSpaceBefore", "ImageSpaceAfter", "ImageConversion", "GIFOptionsPalette",
      "GIFOptionsInterlaced", "JPEGOptionsQuality", "JPEGOptionsFormat", "Level", "IgnoreObjectConversionSettings",
      "ServerPath", "ImageExtension", "PreserveLocalOverride", "LeftMargin", "RightMargin", "TopMargin",
      "BottomMargin", "MarginUnit", "SpaceUnit", "ExternalCSSPath", "LinkToJavascript", "JavascriptURL",
      "IncludeCSSDefinition", "CSSExportOption", "ApplyImageAlignmentToAnchoredObjectSettings",
      "ExternalStyleSheets", "Javascripts", "GenerateCascadeStyleSheet"};
  indent(1);
  beginElement("HTMLExportPreference");
  if (targetVersion < kVersion10) {
    // Order for targets below 2560. Compared with the later one, CSSExportOption and
    // IncludeCSSDefinition stand before PreserveLocalOverride, and the anchored object attribute
    // follows ImageSpaceAfter.
    set.writeInOrder({"ExportSelection", "ExportOrder", "BulletExportOption", "NumberedListExportOption",
                      "ViewDocumentAfterExport", "ImageExportOption", "ImageExportResolution", "CustomImageSizeOption",
                      "PreserveLayoutAppearence", "ImageAlignment", "ImageSpaceBefore", "ImageSpaceAfter",
                      "ApplyImageAlignmentToAnchoredObjectSettings", "ImageConversion", "GIFOptionsPalette",
                      "GIFOptionsInterlaced", "JPEGOptionsQuality", "JPEGOptionsFormat", "Level",
                      "IgnoreObjectConversionSettings", "ServerPath", "ImageExtension", "CSSExportOption",
                      "IncludeCSSDefinition", "PreserveLocalOverride", "LeftMargin", "RightMargin", "TopMargin",
                      "BottomMargin", "MarginUnit", "SpaceUnit", "ExternalCSSPath", "LinkToJavascript",
                      "JavascriptURL", "ExternalStyleSheets", "Javascripts", "GenerateCascadeStyleSheet"});
  } else if (targetVersion == kVersion13) {
    // Taken for exactly 3328, where this attribute comes first in the element. Target 3344 already
    // goes to the branch below and gets it after the list.
    set.writeInOrder({"IncludeClassesInHTML"});
    set.writeInOrder(later);
  } else {
    set.writeInOrder(later);
    // Names without a writer are skipped, so one call serves all remaining targets: 2560 gets
    // neither attribute, 3344 only IncludeClassesInHTML, and 3840 and later both.
    set.writeInOrder({"IncludeClassesInHTML", "UseSVGAs"});
  }
  closeTag(true);
  return 0;
}
