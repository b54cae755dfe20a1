#include "engine/model/VKExportPreferenceAttributeTables.h"

#include <array>
#include <cstddef>

#include "engine/model/VKDocumentPreferences.h"

namespace {

constexpr int32_t kVersion8 = 2048;
constexpr int32_t kVersion9 = 2304;
constexpr int32_t kVersion10 = 2560;
constexpr int32_t kVersion13 = 3328;
constexpr int32_t kVersion15 = 3840;
constexpr int32_t kVersion19 = 4864;

// Enumeration-name tables.
constexpr int32_t kBulletTable = 30;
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
constexpr int32_t kJPEGFormatTable = 138;
constexpr int32_t kJPEGQualityTable = 139;
constexpr int32_t kNumberedListTable = 170;
constexpr int32_t kCSSUnitTable = 236;
constexpr int32_t kCSSExportTable = 252;

// The reader's decodings of texts from their IDML escapes ("&amp;", "%3a"
// ...); paths also turn "%20" into a space.
constexpr int32_t kTextDecoding = 11;
constexpr int32_t kPathDecoding = 0x200 | 1;
// The writer's escape sets (as the writer's escaping names them).
constexpr uint32_t kEscapeName = 0x1;
constexpr uint32_t kEscapeText = 0xB;
constexpr uint32_t kEscapePath = 0x20B;
constexpr uint32_t kEscapePathList = 0x409;

constexpr uint8_t kRead = kVKIDMLAttributeRead;
constexpr uint8_t kWrite = kVKIDMLAttributeWrite;

constexpr int32_t kSizeRelativeToPageWidth = 1;
constexpr int32_t kSizeRelativeToTextFlow = 2;

// The image size as the schemas name it: relative to the page width is
// written as relative to the text flow, the value that took its place.
double schemaImageSize(double code) {
  return code == kSizeRelativeToPageWidth ? kSizeRelativeToTextFlow : code;
}

// One text of a record's accessibility metadata.
template <typename RecordType, int32_t Place>
struct AccessibilityText {
  using Record = RecordType;
  using Field = VKString *;
  static Field &of(Record &record) { return record.accessibility.texts[Place]; }
};

template <typename Record, int32_t Place>
constexpr VKIDMLAttribute accessibility(const char *name) {
  return VKIDMLTextReached<AccessibilityText<Record, Place>>(name, kTextDecoding, kEscapeText)
      .from(kVersion19);
}

// The accessibility rows of both EPUB elements, in written order.
template <typename Record>
constexpr std::array<VKIDMLAttribute, 9> accessibilityRows() {
  return {
      accessibility<Record, VKEpubAccessibility::kFeature>("EpubAccessibilityFeature"),
      accessibility<Record, VKEpubAccessibility::kHazard>("EpubAccessibilityHazard"),
      accessibility<Record, VKEpubAccessibility::kMode>("EpubAccessibilityMode"),
      accessibility<Record, VKEpubAccessibility::kModeSufficient>(
          "EpubAccessibilityModeSufficient"),
      accessibility<Record, VKEpubAccessibility::kSummary>("EpubAccessibilitySummary"),
      accessibility<Record, VKEpubAccessibility::kConformsTo>("EpubAccessibilityConformsTo"),
      accessibility<Record, VKEpubAccessibility::kCertifiedBy>("EpubAccessibilityCertifiedBy"),
      accessibility<Record, VKEpubAccessibility::kCredentials>("EpubAccessibilityCredentials"),
      accessibility<Record, VKEpubAccessibility::kReportLink>("EpubAccessibilityReportLink"),
  };
}

using EPub = VKEPubExportPreference;
constexpr VKIDMLAttribute kEPub[] = {
    VKIDMLBit<&EPub::flags>("IncludeDocumentMetadata", EPub::kIncludeDocumentMetadata),
    VKIDMLText<&EPub::EpubPublisher>("EpubPublisher", kTextDecoding, kEscapeText),
    VKIDMLText<&EPub::Id>("Id", kVKIDMLNameDecoding, kEscapeText, kVKIDMLTextOrFallbackIfEmpty,
                          "$ID/"),
    VKIDMLEnumeration<&EPub::ExportOrder>("ExportOrder", kExportOrderTable),
    VKIDMLEnumeration<&EPub::EpubCover>("EpubCover", kEpubCoverTable),
    VKIDMLText<&EPub::CoverImageFile>("CoverImageFile", kPathDecoding, kEscapePath),
    VKIDMLEnumeration<&EPub::BulletExportOption>("BulletExportOption", kBulletTable),
    VKIDMLEnumeration<&EPub::NumberedListExportOption>("NumberedListExportOption",
                                                       kNumberedListTable),
    VKIDMLNumber<&EPub::LeftMargin>("LeftMargin"),
    VKIDMLNumber<&EPub::RightMargin>("RightMargin"),
    VKIDMLNumber<&EPub::TopMargin>("TopMargin"),
    VKIDMLNumber<&EPub::BottomMargin>("BottomMargin"),
    VKIDMLBit<&EPub::flags>("ViewDocumentAfterExport", EPub::kViewDocumentAfterExport)
        .upTo(kVersion9),
    VKIDMLEnumeration<&EPub::ImageExportResolution>("ImageExportResolution", kResolutionTable)
        .converted(kVKIDMLConvertImageResolution),
    VKIDMLEnumeration<&EPub::CustomImageSizeOption>("CustomImageSizeOption", kCustomImageSizeTable,
                                                    kVKIDMLAttributeReadWrite, schemaImageSize),
    VKIDMLBit<&EPub::flags>("PreserveLayoutAppearence", EPub::kPreserveLayoutAppearence),
    VKIDMLEnumeration<&EPub::ImageAlignment>("ImageAlignment", kImageAlignmentTable),
    VKIDMLNumber<&EPub::ImageSpaceBefore>("ImageSpaceBefore"),
    VKIDMLNumber<&EPub::ImageSpaceAfter>("ImageSpaceAfter"),
    VKIDMLBit<&EPub::flags>("ApplyImageAlignmentToAnchoredObjectSettings",
                            EPub::kApplyImageAlignmentToAnchoredObjectSettings),
    VKIDMLBit<&EPub::flags>("UseImagePageBreak", EPub::kUseImagePageBreak),
    VKIDMLEnumeration<&EPub::ImagePageBreak>("ImagePageBreak", kImagePageBreakTable),
    VKIDMLEnumeration<&EPub::ImageConversion>("ImageConversion", kImageConversionTable),
    VKIDMLEnumeration<&EPub::GIFOptionsPalette>("GIFOptionsPalette", kGIFPaletteTable),
    VKIDMLBit<&EPub::flags>("GIFOptionsInterlaced", EPub::kGIFOptionsInterlaced),
    VKIDMLEnumeration<&EPub::JPEGOptionsQuality>("JPEGOptionsQuality", kJPEGQualityTable),
    VKIDMLEnumeration<&EPub::JPEGOptionsFormat>("JPEGOptionsFormat", kJPEGFormatTable),
    VKIDMLInteger<&EPub::Level>("Level"),
    VKIDMLBit<&EPub::flags>("IgnoreObjectConversionSettings",
                            EPub::kIgnoreObjectConversionSettings),
    VKIDMLText<&EPub::TocStyleName>("TocStyleName", kVKIDMLNameDecoding, kEscapeName,
                                    kVKIDMLTextStyleName, "$ID/"),
    VKIDMLBit<&EPub::flags>("BreakDocument", EPub::kBreakDocument),
    VKIDMLText<&EPub::ParagraphStyleName>("ParagraphStyleName", kVKIDMLNameDecoding, kEscapeName,
                                          kVKIDMLTextStyleName, "$ID/NormalParagraphStyle"),
    VKIDMLBit<&EPub::flags>("FootnoteFollowParagraph", EPub::kFootnoteFollowParagraph),
    VKIDMLBit<&EPub::flags>("StripSoftReturn", EPub::kStripSoftReturn),
    VKIDMLBit<&EPub::flags>("IncludeCSSDefinition", EPub::kIncludeCSSDefinition),
    VKIDMLBit<&EPub::flags>("PreserveLocalOverride", EPub::kPreserveLocalOverride),
    VKIDMLBit<&EPub::flags>("EmbedFont", EPub::kEmbedFont),
    VKIDMLEnumeration<&EPub::MarginUnit>("MarginUnit", kCSSUnitTable),
    VKIDMLEnumeration<&EPub::SpaceUnit>("SpaceUnit", kCSSUnitTable),
    VKIDMLEnumeration<&EPub::CSSExportOption>("CSSExportOption", kCSSExportTable),
    VKIDMLBit<&EPub::flags>("Format", EPub::kFormat),
    VKIDMLBit<&EPub::flags>("UseTocStyle", EPub::kUseTocStyle),
    VKIDMLPathList<&EPub::ExternalCSSPath>("ExternalCSSPath", kEscapePathList, "$ID/"),
    VKIDMLPathList<&EPub::ExternalStyleSheets>("ExternalStyleSheets", kEscapePathList, "")
        .from(kVersion8),
    VKIDMLPathList<&EPub::Javascripts>("Javascripts", kEscapePathList, "").from(kVersion8),
    VKIDMLEnumeration<&EPub::Version>("Version", kVersionTable).from(kVersion8),
    // Read as the layout bit itself, written as its opposite.
    VKIDMLBit<&EPub::flags>("UseExistingImageOnExport", EPub::kPreserveLayoutAppearence, kRead),
    VKIDMLBits<&EPub::flags>("UseExistingImageOnExport", EPub::kPreserveLayoutAppearence, 0, kWrite)
        .from(kVersion9),
    VKIDMLBit<&EPub::flags>("GenerateCascadeStyleSheet", 1u << 16).from(kVersion9),
    VKIDMLEnumeration<&EPub::FootnotePlacement>("FootnotePlacement", kFootnotePlacementTable)
        .from(kVersion10),
    VKIDMLBit<&EPub::flags>("UseOriginalImageOnExport", 1u << 17).from(kVersion10),
    VKIDMLText<&EPub::EpubTitle>("EpubTitle", kTextDecoding, kEscapeName).from(kVersion9),
    VKIDMLText<&EPub::EpubCreator>("EpubCreator", kTextDecoding, kEscapeName).from(kVersion9),
    VKIDMLText<&EPub::EpubDate>("EpubDate", kTextDecoding, kEscapeName).from(kVersion9),
    VKIDMLText<&EPub::EpubDescription>("EpubDescription", kTextDecoding, kEscapeName)
        .from(kVersion9),
    VKIDMLText<&EPub::EpubRights>("EpubRights", kTextDecoding, kEscapeName).from(kVersion9),
    VKIDMLText<&EPub::EpubSubject>("EpubSubject", kTextDecoding, kEscapeName).from(kVersion9),
    VKIDMLBit<&EPub::flags>("IncludeClassesInHTML", 1u << 18).from(kVersion13),
    VKIDMLEnumeration<&EPub::UseSVGAs>("UseSVGAs", kSVGTable).from(kVersion15),
    VKIDMLBoolean<&EPub::accessibility, &VKEpubAccessibility::EpubCreatePageNavigation>(
        "EpubCreatePageNavigation")
        .from(kVersion19),
    VKIDMLBit<&EPub::flags>("AllowTextScalingForAnimation", 1u << 15, kRead),
};
constexpr auto kEPubRows = VKIDMLJoinRows(std::to_array(kEPub), accessibilityRows<EPub>());

using Fixed = VKEPubFixedLayoutExportPreference;
constexpr VKIDMLAttribute kFixed[] = {
    VKIDMLInteger<&Fixed::Level>("Level"),
    VKIDMLText<&Fixed::EpubPublisher>("EpubPublisher", kTextDecoding, kEscapeText),
    VKIDMLText<&Fixed::Id>("Id", kVKIDMLNameDecoding, kEscapeText, kVKIDMLTextOrFallbackIfEmpty,
                           "$ID/"),
    VKIDMLEnumeration<&Fixed::EpubCover>("EpubCover", kEpubCoverTable),
    VKIDMLText<&Fixed::CoverImageFile>("CoverImageFile", kTextDecoding, kEscapeText),
    VKIDMLEnumeration<&Fixed::ImageExportResolution>("ImageExportResolution", kResolutionTable)
        .converted(kVKIDMLConvertImageResolution),
    VKIDMLEnumeration<&Fixed::ImageConversion>("ImageConversion", kImageConversionTable),
    VKIDMLEnumeration<&Fixed::GIFOptionsPalette>("GIFOptionsPalette", kGIFPaletteTable),
    VKIDMLBoolean<&Fixed::GIFOptionsInterlaced>("GIFOptionsInterlaced"),
    VKIDMLEnumeration<&Fixed::JPEGOptionsQuality>("JPEGOptionsQuality", kJPEGQualityTable),
    VKIDMLEnumeration<&Fixed::JPEGOptionsFormat>("JPEGOptionsFormat", kJPEGFormatTable),
    VKIDMLText<&Fixed::TocStyleName>("TocStyleName", kVKIDMLNameDecoding, kEscapeName,
                                     kVKIDMLTextStyleName, "$ID/"),
    VKIDMLPathList<&Fixed::ExternalStyleSheets>("ExternalStyleSheets", kEscapePathList, ""),
    VKIDMLPathList<&Fixed::Javascripts>("Javascripts", kEscapePathList, ""),
    VKIDMLText<&Fixed::EpubTitle>("EpubTitle", kTextDecoding, kEscapeName),
    VKIDMLText<&Fixed::EpubCreator>("EpubCreator", kTextDecoding, kEscapeName),
    VKIDMLText<&Fixed::EpubSubject>("EpubSubject", kTextDecoding, kEscapeName),
    VKIDMLText<&Fixed::EpubDescription>("EpubDescription", kTextDecoding, kEscapeName),
    VKIDMLText<&Fixed::EpubDate>("EpubDate", kTextDecoding, kEscapeName),
    VKIDMLText<&Fixed::EpubRights>("EpubRights", kTextDecoding, kEscapeName),
    VKIDMLText<&Fixed::EpubPageRange>("EpubPageRange", kTextDecoding, kEscapeText),
    VKIDMLEnumeration<&Fixed::EpubPageRangeFormat>("EpubPageRangeFormat", kPageRangeFormatTable),
    VKIDMLEnumeration<&Fixed::EpubSpreadControlOptions>("EpubSpreadControlOptions",
                                                        kSpreadControlTable),
    VKIDMLEnumeration<&Fixed::EpubNavigationStyles>("EpubNavigationStyles", kNavigationTable),
};
constexpr auto kFixedRows = VKIDMLJoinRows(std::to_array(kFixed), accessibilityRows<Fixed>());

using HTML = VKHTMLExportPreference;
constexpr VKIDMLAttribute kHTML[] = {
    // The selection is the two low bits: 1 for true, 0 for false.
    VKIDMLBits<&HTML::flags>("ExportSelection", 3u, HTML::kExportSelection),
    VKIDMLEnumeration<&HTML::ExportOrder>("ExportOrder", kExportOrderTable),
    VKIDMLEnumeration<&HTML::BulletExportOption>("BulletExportOption", kBulletTable),
    VKIDMLEnumeration<&HTML::NumberedListExportOption>("NumberedListExportOption",
                                                       kNumberedListTable),
    VKIDMLBit<&HTML::flags>("ViewDocumentAfterExport", HTML::kViewDocumentAfterExport),
    VKIDMLEnumeration<&HTML::ImageExportOption>("ImageExportOption", kImageExportOptionTable),
    VKIDMLEnumeration<&HTML::ImageExportResolution>("ImageExportResolution", kResolutionTable)
        .converted(kVKIDMLConvertImageResolution),
    VKIDMLEnumeration<&HTML::CustomImageSizeOption>("CustomImageSizeOption", kCustomImageSizeTable,
                                                    kVKIDMLAttributeReadWrite, schemaImageSize),
    VKIDMLBoolean<&HTML::PreserveLayoutAppearence>("PreserveLayoutAppearence"),
    VKIDMLEnumeration<&HTML::ImageAlignment>("ImageAlignment", kImageAlignmentTable),
    VKIDMLNumber<&HTML::ImageSpaceBefore>("ImageSpaceBefore"),
    VKIDMLNumber<&HTML::ImageSpaceAfter>("ImageSpaceAfter"),
    VKIDMLBit<&HTML::flags>("ApplyImageAlignmentToAnchoredObjectSettings",
                            HTML::kApplyImageAlignmentToAnchoredObjectSettings),
    VKIDMLEnumeration<&HTML::ImageConversion>("ImageConversion", kImageConversionTable),
    VKIDMLEnumeration<&HTML::GIFOptionsPalette>("GIFOptionsPalette", kGIFPaletteTable),
    VKIDMLBit<&HTML::flags>("GIFOptionsInterlaced", HTML::kGIFOptionsInterlaced),
    VKIDMLEnumeration<&HTML::JPEGOptionsQuality>("JPEGOptionsQuality", kJPEGQualityTable),
    VKIDMLEnumeration<&HTML::JPEGOptionsFormat>("JPEGOptionsFormat", kJPEGFormatTable),
    VKIDMLInteger<&HTML::Level>("Level"),
    VKIDMLBit<&HTML::flags>("IgnoreObjectConversionSettings",
                            HTML::kIgnoreObjectConversionSettings),
    VKIDMLText<&HTML::ServerPath>("ServerPath", kPathDecoding, kEscapePath),
    VKIDMLText<&HTML::ImageExtension>("ImageExtension", kTextDecoding, kEscapeText,
                                      kVKIDMLTextOrFallbackIfAbsent, ".jpg"),
    VKIDMLEnumeration<&HTML::CSSExportOption>("CSSExportOption", kCSSExportTable),
    VKIDMLBit<&HTML::flags>("IncludeCSSDefinition", HTML::kIncludeCSSDefinition),
    VKIDMLBit<&HTML::flags>("PreserveLocalOverride", HTML::kPreserveLocalOverride),
    VKIDMLNumber<&HTML::LeftMargin>("LeftMargin"),
    VKIDMLNumber<&HTML::RightMargin>("RightMargin"),
    VKIDMLNumber<&HTML::TopMargin>("TopMargin"),
    VKIDMLNumber<&HTML::BottomMargin>("BottomMargin"),
    VKIDMLEnumeration<&HTML::MarginUnit>("MarginUnit", kCSSUnitTable),
    VKIDMLEnumeration<&HTML::SpaceUnit>("SpaceUnit", kCSSUnitTable),
    // The CSS paths are the external style sheets.
    VKIDMLPathList<&HTML::ExternalStyleSheets>("ExternalCSSPath", kEscapePathList, "$ID/",
                                               kVKIDMLPathListUnlessGiven),
    VKIDMLBit<&HTML::flags>("LinkToJavascript", HTML::kLinkToJavascript),
    VKIDMLPathList<&HTML::JavascriptURL>("JavascriptURL", kEscapePathList, "$ID/"),
    VKIDMLPathList<&HTML::ExternalStyleSheets>("ExternalStyleSheets", kEscapePathList, "")
        .from(kVersion8),
    VKIDMLPathList<&HTML::Javascripts>("Javascripts", kEscapePathList, "").from(kVersion8),
    VKIDMLBit<&HTML::flags>("GenerateCascadeStyleSheet", HTML::kGenerateCascadeStyleSheet)
        .from(kVersion9),
    VKIDMLBit<&HTML::flags>("IncludeClassesInHTML", HTML::kIncludeClassesInHTML).from(kVersion13),
    VKIDMLEnumeration<&HTML::UseSVGAs>("UseSVGAs", kSVGTable).from(kVersion15),
};

}  // namespace

const VKIDMLAttributeTable kVKEPubExportPreferenceAttributes =
    VKIDMLTableOf("EPubExportPreference", kEPubRows);
const VKIDMLAttributeTable kVKEPubFixedLayoutExportPreferenceAttributes =
    VKIDMLTableOf("EPubFixedLayoutExportPreference", kFixedRows);
const VKIDMLAttributeTable kVKHTMLExportPreferenceAttributes =
    VKIDMLTableOf("HTMLExportPreference", kHTML);
