/*
 * Maps the attributes of three export elements onto fields of their records, so that one list of
 * rows serves both the reader and the writer. Each row ties an attribute name to a member through
 * a template argument and carries what its value needs: a decoding and an escape set, an
 * enumeration table or a bit mask, along with a direction and version bounds where the default
 * does not fit. The two EPUB lists are joined with a shared set of accessibility rows, while the
 * HTML list stands alone. The constants at the end pair each finished list with its element name.
 * Row order is data here, not just layout.
 */
#include "engine/model/VKExportPreferenceAttributeTables.h"

#include <array>
#include <cstddef>

#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

// The reader's decodings of texts from their IDML escapes ("&amp;", "%3a"
// ...); paths also turn "%20" into a space.
constexpr int32_t kTextDecoding = 11;
// As a number this is 513. It shares bit 0x1 with kTextDecoding (11 is 8 + 2 + 1) but has neither
// 0x2 nor 0x8, so it is not the text decoding with one bit added. The reflowable element's
// CoverImageFile and the HTML element's ServerPath are read with it.
constexpr int32_t kPathDecoding = 0x200 | 1;
// The writer's escape sets (as the writer's escaping names them).
constexpr uint32_t kEscapeName = 0x1;
// Equal in number to kTextDecoding (0xB is 11), yet kept apart because this one goes to the writer
// and the other to the reader. The two are not a fixed pair: EpubTitle and the metadata rows
// beside it decode with kTextDecoding and escape with kEscapeName.
constexpr uint32_t kEscapeText = 0xB;
// kEscapeText with bit 0x200 added (0x200 | 0xB). The same bit is set in kPathDecoding, and rows
// that use one of the two path constants use the other as well, so a change to either concerns
// both directions.
constexpr uint32_t kEscapePath = 0x20B;
// Made of 0x400, 0x8 and 0x1, so it has neither the 0x200 of single paths nor the 0x2 of texts.
// Every path-list row below passes it, and those rows take no decoding argument, unlike the text
// rows.
constexpr uint32_t kEscapePathList = 0x409;

// Handed to a row as its last argument when the attribute is taken from the file but must not
// appear in the written element. Rows that name no direction rely on the default of their builder.
constexpr uint8_t kRead = kVKIDMLAttributeRead;
// Used by one row only, the second UseExistingImageOnExport of kEPub. Splitting that name into a
// reading row and a writing row lets each direction map the same bit in its own way; if both rows
// had both directions, both would apply to the one attribute.
constexpr uint8_t kWrite = kVKIDMLAttributeWrite;

// A row the reader fills and the writer passes over.
constexpr VKIDMLAttribute readOnly(VKIDMLAttribute row) {
  // The row arrives by value, so only the copy handed back changes; its name, field, fallback and
  // version bounds stay as built. The assignment replaces the whole direction and does not merely
  // clear a bit, so it would also turn a write-only row into a read-only one. It is needed for
  // ExternalCSSPath of the fixed-layout element, because the path-list rows here are built without
  // a direction, whereas the bit, Boolean and enumeration rows take kRead directly.
  row.use = kRead;
  return row;
}

// These two codes are compared with, and returned as, a double in schemaImageSize. Small whole
// numbers are exact in a double, so the equality test there needs no tolerance.
constexpr int32_t kSizeRelativeToPageWidth = 1;
constexpr int32_t kSizeRelativeToTextFlow = 2;

// The image size as the schemas name it: relative to the page width is
// written as relative to the text flow, the value that took its place.
double schemaImageSize(double code) {
  // Code 1 becomes 2, while 2, 0 and any other code come back unchanged. The mapping loses the
  // difference on purpose: once 1 has been written as 2, a later read of that file can't tell
  // which it was. The CustomImageSizeOption rows of kEPub and kHTML pass this function; the
  // fixed-layout list has no such row. The two branches differ in type, and the result is
  // converted to double.
  return code == kSizeRelativeToPageWidth ? kSizeRelativeToTextFlow : code;
}

// One text of a record's accessibility metadata.
template <typename RecordType, int32_t Place>
struct AccessibilityText {
  using Record = RecordType;
  using Field = VKString *;
  // A pointer to member can name a field but not one element of an array inside a nested struct,
  // so these rows reach their text through this function instead. It returns a reference to the
  // pointer itself, which lets the caller both read the text and put another in its place. Place
  // is fixed at compile time and not checked here, so it must be a valid index of the texts array.
  static Field &of(Record &record) { return record.accessibility.texts[Place]; }
};

// Builds one accessibility row for whichever record type is given. The record must have an
// accessibility member with a texts array, which both EPUB records do. Decoding and escaping are
// the same for all of these texts, so a caller supplies only the attribute name and the place.
template <typename Record, int32_t Place>
constexpr VKIDMLAttribute accessibility(const char *name) {
  // The version bound is set here once, so the nine rows can't drift apart: a target before
  // version 19 gets none of them, in either EPUB element. EpubCreatePageNavigation belongs to the
  // same accessibility data but is a Boolean, so it has its own row in each list, and kEPub
  // repeats the bound there.
  return VKIDMLTextReached<AccessibilityText<Record, Place>>(name, kTextDecoding, kEscapeText)
      .from(vkInDesignVersion::kVersion19);
}

// The accessibility rows of both EPUB elements, in written order.
template <typename Record>
constexpr std::array<VKIDMLAttribute, 9> accessibilityRows() {
  // The array size is written out in the return type, so adding or removing a row means changing
  // the 9 as well; a tenth entry would not compile without it. Each attribute name must stand
  // beside the place of its own text, since nothing checks the pairing and a swap would exchange
  // two texts without any error.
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
// Most on/off attributes here share the one flags word, each under its own mask, so a new row
// needs a bit that is not yet taken. Bits 15 to 18 are given as plain shifts (1u << 15 for
// AllowTextScalingForAnimation up to 1u << 18 for IncludeClassesInHTML); look for those as well as
// for the named constants. ViewDocumentAfterExport is the only row with an upper version bound.
// ExternalCSSPath and ExternalStyleSheets fill two separate lists here, unlike in kHTML. An empty
// Id falls back to "$ID/", and ParagraphStyleName names "$ID/NormalParagraphStyle" as its
// fallback.
constexpr VKIDMLAttribute kEPub[] = {
    VKIDMLBit<&EPub::flags>("IncludeDocumentMetadata", EPub::kIncludeDocumentMetadata),
    VKIDMLText<&EPub::EpubPublisher>("EpubPublisher", kTextDecoding, kEscapeText),
    VKIDMLText<&EPub::Id>("Id", kVKIDMLNameDecoding, kEscapeText, kVKIDMLTextOrFallbackIfEmpty,
                          "$ID/"),
    VKIDMLEnumeration<&EPub::ExportOrder>("ExportOrder", vkIDMLEnumTable::kExportOrder),
    VKIDMLEnumeration<&EPub::EpubCover>("EpubCover", vkIDMLEnumTable::kEpubCover),
    VKIDMLText<&EPub::CoverImageFile>("CoverImageFile", kPathDecoding, kEscapePath),
    VKIDMLEnumeration<&EPub::BulletExportOption>("BulletExportOption",
                                                 vkIDMLEnumTable::kBulletListExportOption),
    VKIDMLEnumeration<&EPub::NumberedListExportOption>("NumberedListExportOption",
                                                       vkIDMLEnumTable::kNumberedListExportOption),
    VKIDMLNumber<&EPub::LeftMargin>("LeftMargin"),
    VKIDMLNumber<&EPub::RightMargin>("RightMargin"),
    VKIDMLNumber<&EPub::TopMargin>("TopMargin"),
    VKIDMLNumber<&EPub::BottomMargin>("BottomMargin"),
    VKIDMLBit<&EPub::flags>("ViewDocumentAfterExport", EPub::kViewDocumentAfterExport)
        .upTo(vkInDesignVersion::kVersion9),
    VKIDMLEnumeration<&EPub::ImageExportResolution>("ImageExportResolution",
                                                    vkIDMLEnumTable::kImageResolution)
        .converted(kVKIDMLConvertImageResolution),
    VKIDMLEnumeration<&EPub::CustomImageSizeOption>("CustomImageSizeOption",
                                                    vkIDMLEnumTable::kImageSizeOption,
                                                    kVKIDMLAttributeReadWrite, schemaImageSize),
    VKIDMLBit<&EPub::flags>("PreserveLayoutAppearence", EPub::kPreserveLayoutAppearence),
    VKIDMLEnumeration<&EPub::ImageAlignment>("ImageAlignment",
                                             vkIDMLEnumTable::kImageAlignmentType),
    VKIDMLNumber<&EPub::ImageSpaceBefore>("ImageSpaceBefore"),
    VKIDMLNumber<&EPub::ImageSpaceAfter>("ImageSpaceAfter"),
    VKIDMLBit<&EPub::flags>("ApplyImageAlignmentToAnchoredObjectSettings",
                            EPub::kApplyImageAlignmentToAnchoredObjectSettings),
    VKIDMLBit<&EPub::flags>("UseImagePageBreak", EPub::kUseImagePageBreak),
    VKIDMLEnumeration<&EPub::ImagePageBreak>("ImagePageBreak",
                                             vkIDMLEnumTable::kImagePageBreakType),
    VKIDMLEnumeration<&EPub::ImageConversion>("ImageConversion", vkIDMLEnumTable::kImageConversion),
    VKIDMLEnumeration<&EPub::GIFOptionsPalette>("GIFOptionsPalette",
                                                vkIDMLEnumTable::kGIFOptionsPalette),
    VKIDMLBit<&EPub::flags>("GIFOptionsInterlaced", EPub::kGIFOptionsInterlaced),
    VKIDMLEnumeration<&EPub::JPEGOptionsQuality>("JPEGOptionsQuality",
                                                 vkIDMLEnumTable::kJPEGOptionsQuality),
    VKIDMLEnumeration<&EPub::JPEGOptionsFormat>("JPEGOptionsFormat",
                                                vkIDMLEnumTable::kJPEGOptionsFormat),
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
    VKIDMLEnumeration<&EPub::MarginUnit>("MarginUnit", vkIDMLEnumTable::kSpaceUnitType),
    VKIDMLEnumeration<&EPub::SpaceUnit>("SpaceUnit", vkIDMLEnumTable::kSpaceUnitType),
    VKIDMLEnumeration<&EPub::CSSExportOption>("CSSExportOption",
                                              vkIDMLEnumTable::kStyleSheetExportOption),
    VKIDMLBit<&EPub::flags>("Format", EPub::kFormat),
    VKIDMLBit<&EPub::flags>("UseTocStyle", EPub::kUseTocStyle),
    VKIDMLPathList<&EPub::ExternalCSSPath>("ExternalCSSPath", kEscapePathList, "$ID/"),
    VKIDMLPathList<&EPub::ExternalStyleSheets>("ExternalStyleSheets", kEscapePathList, "")
        .from(vkInDesignVersion::kVersion8),
    VKIDMLPathList<&EPub::Javascripts>("Javascripts", kEscapePathList, "")
        .from(vkInDesignVersion::kVersion8),
    VKIDMLEnumeration<&EPub::Version>("Version", vkIDMLEnumTable::kEpubVersion)
        .from(vkInDesignVersion::kVersion8),
    // Read as the layout bit itself, written as its opposite.
    VKIDMLBit<&EPub::flags>("UseExistingImageOnExport", EPub::kPreserveLayoutAppearence, kRead),
    VKIDMLBits<&EPub::flags>("UseExistingImageOnExport", EPub::kPreserveLayoutAppearence, 0, kWrite)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLBit<&EPub::flags>("GenerateCascadeStyleSheet", 1u << 16)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLEnumeration<&EPub::FootnotePlacement>("FootnotePlacement",
                                                vkIDMLEnumTable::kEPubFootnotePlacement)
        .from(vkInDesignVersion::kVersion10),
    VKIDMLBit<&EPub::flags>("UseOriginalImageOnExport", 1u << 17)
        .from(vkInDesignVersion::kVersion10),
    VKIDMLText<&EPub::EpubTitle>("EpubTitle", kTextDecoding, kEscapeName)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLText<&EPub::EpubCreator>("EpubCreator", kTextDecoding, kEscapeName)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLText<&EPub::EpubDate>("EpubDate", kTextDecoding, kEscapeName)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLText<&EPub::EpubDescription>("EpubDescription", kTextDecoding, kEscapeName)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLText<&EPub::EpubRights>("EpubRights", kTextDecoding, kEscapeName)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLText<&EPub::EpubSubject>("EpubSubject", kTextDecoding, kEscapeName)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLBit<&EPub::flags>("IncludeClassesInHTML", 1u << 18).from(vkInDesignVersion::kVersion13),
    VKIDMLEnumeration<&EPub::UseSVGAs>("UseSVGAs", vkIDMLEnumTable::kUseSVGAs)
        .from(vkInDesignVersion::kVersion15),
    VKIDMLBoolean<&EPub::accessibility, &VKEpubAccessibility::EpubCreatePageNavigation>(
        "EpubCreatePageNavigation")
        .from(vkInDesignVersion::kVersion19),
    VKIDMLBit<&EPub::flags>("AllowTextScalingForAnimation", 1u << 15, kRead),
};
// std::to_array copies the plain array into a std::array and deduces its length, so a row can be
// added to kEPub without touching a count. The accessibility rows come last, after the read-only
// AllowTextScalingForAnimation row. This joined list, not kEPub, is what the exported table must
// be built from.
constexpr auto kEPubRows = VKIDMLJoinRows(std::to_array(kEPub), accessibilityRows<EPub>());

using Fixed = VKEPubFixedLayoutExportPreference;
// This record has no flags word in its rows: GIFOptionsInterlaced and AllowTextScalingForAnimation
// are Boolean fields of their own, so a mask from the reflowable record has no use here. No row in
// this list carries a version bound; the accessibility rows joined to it do. The last six rows are
// read only, among them ExportOrder, Version and EpubCreatePageNavigation, which kEPub both reads
// and writes. Making one of them read-write would add an attribute to the written element.
// CoverImageFile uses the text decoding and escapes here, not those for paths.
constexpr VKIDMLAttribute kFixed[] = {
    VKIDMLInteger<&Fixed::Level>("Level"),
    VKIDMLText<&Fixed::EpubPublisher>("EpubPublisher", kTextDecoding, kEscapeText),
    VKIDMLText<&Fixed::Id>("Id", kVKIDMLNameDecoding, kEscapeText, kVKIDMLTextOrFallbackIfEmpty,
                           "$ID/"),
    VKIDMLEnumeration<&Fixed::EpubCover>("EpubCover", vkIDMLEnumTable::kEpubCover),
    // NavigationTOC has no row: its value would be kept as 0 whatever the
    // file says, and the element is written without it.
    VKIDMLText<&Fixed::CoverImageFile>("CoverImageFile", kTextDecoding, kEscapeText),
    VKIDMLEnumeration<&Fixed::ImageExportResolution>("ImageExportResolution",
                                                     vkIDMLEnumTable::kImageResolution)
        .converted(kVKIDMLConvertImageResolution),
    VKIDMLEnumeration<&Fixed::ImageConversion>("ImageConversion",
                                               vkIDMLEnumTable::kImageConversion),
    VKIDMLEnumeration<&Fixed::GIFOptionsPalette>("GIFOptionsPalette",
                                                 vkIDMLEnumTable::kGIFOptionsPalette),
    VKIDMLBoolean<&Fixed::GIFOptionsInterlaced>("GIFOptionsInterlaced"),
    VKIDMLEnumeration<&Fixed::JPEGOptionsQuality>("JPEGOptionsQuality",
                                                  vkIDMLEnumTable::kJPEGOptionsQuality),
    VKIDMLEnumeration<&Fixed::JPEGOptionsFormat>("JPEGOptionsFormat",
                                                 vkIDMLEnumTable::kJPEGOptionsFormat),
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
    // Kept, unlike the reflowable element's: the fixed-layout element is
    // written with its page range, which would otherwise always be empty
    // while EpubPageRangeFormat says a range is exported.
    VKIDMLText<&Fixed::EpubPageRange>("EpubPageRange", kTextDecoding, kEscapeText),
    VKIDMLEnumeration<&Fixed::EpubPageRangeFormat>("EpubPageRangeFormat",
                                                   vkIDMLEnumTable::kPageRangeFormat),
    VKIDMLEnumeration<&Fixed::EpubSpreadControlOptions>(
        "EpubSpreadControlOptions", vkIDMLEnumTable::kEpubFixedLayoutSpreadControl),
    VKIDMLEnumeration<&Fixed::EpubNavigationStyles>("EpubNavigationStyles",
                                                    vkIDMLEnumTable::kEpubNavigationStyle),
    // Kept from the file; the fixed-layout element written has none of them.
    VKIDMLEnumeration<&Fixed::ExportOrder>("ExportOrder", vkIDMLEnumTable::kExportOrder, kRead),
    VKIDMLEnumeration<&Fixed::SpaceUnit>("SpaceUnit", vkIDMLEnumTable::kSpaceUnitType, kRead),
    readOnly(VKIDMLPathList<&Fixed::ExternalCSSPath>("ExternalCSSPath", kEscapePathList, "$ID/")),
    VKIDMLEnumeration<&Fixed::Version>("Version", vkIDMLEnumTable::kEpubVersion, kRead),
    VKIDMLBoolean<&Fixed::AllowTextScalingForAnimation>("AllowTextScalingForAnimation", kRead),
    VKIDMLBoolean<&Fixed::accessibility, &VKEpubAccessibility::EpubCreatePageNavigation>(
        "EpubCreatePageNavigation", kRead),
};
// Calling accessibilityRows with Fixed makes a second set of the nine rows that reaches into this
// record's own accessibility member; the set made for EPub can't be reused, as each row is bound
// to its record type. The nine are read and written, so in the joined list the six read-only rows
// stand in the middle and not at the end.
constexpr auto kFixedRows = VKIDMLJoinRows(std::to_array(kFixed), accessibilityRows<Fixed>());

using HTML = VKHTMLExportPreference;
// ExportSelection compares two bits, not one: with mask 3, flags ending in binary 01 mean true and
// 00 means false, so neither low bit is free for another attribute. PreserveLayoutAppearence is a
// Boolean field here, although it is a flag bit in kEPub. The two rows over ExternalStyleSheets
// share one list: a target of version 7 gets it as ExternalCSSPath only, and version 8 gets it
// under both names. The kVKIDMLPathListUnlessGiven rule belongs on the older name; without it,
// that name could replace a list already filled from the newer one.
constexpr VKIDMLAttribute kHTML[] = {
    // The selection is the two low bits: 1 for true, 0 for false.
    VKIDMLBits<&HTML::flags>("ExportSelection", 3u, HTML::kExportSelection),
    VKIDMLEnumeration<&HTML::ExportOrder>("ExportOrder", vkIDMLEnumTable::kExportOrder),
    VKIDMLEnumeration<&HTML::BulletExportOption>("BulletExportOption",
                                                 vkIDMLEnumTable::kBulletListExportOption),
    VKIDMLEnumeration<&HTML::NumberedListExportOption>("NumberedListExportOption",
                                                       vkIDMLEnumTable::kNumberedListExportOption),
    VKIDMLBit<&HTML::flags>("ViewDocumentAfterExport", HTML::kViewDocumentAfterExport),
    VKIDMLEnumeration<&HTML::ImageExportOption>("ImageExportOption",
                                                vkIDMLEnumTable::kImageExportOption),
    VKIDMLEnumeration<&HTML::ImageExportResolution>("ImageExportResolution",
                                                    vkIDMLEnumTable::kImageResolution)
        .converted(kVKIDMLConvertImageResolution),
    VKIDMLEnumeration<&HTML::CustomImageSizeOption>("CustomImageSizeOption",
                                                    vkIDMLEnumTable::kImageSizeOption,
                                                    kVKIDMLAttributeReadWrite, schemaImageSize),
    VKIDMLBoolean<&HTML::PreserveLayoutAppearence>("PreserveLayoutAppearence"),
    VKIDMLEnumeration<&HTML::ImageAlignment>("ImageAlignment",
                                             vkIDMLEnumTable::kImageAlignmentType),
    VKIDMLNumber<&HTML::ImageSpaceBefore>("ImageSpaceBefore"),
    VKIDMLNumber<&HTML::ImageSpaceAfter>("ImageSpaceAfter"),
    VKIDMLBit<&HTML::flags>("ApplyImageAlignmentToAnchoredObjectSettings",
                            HTML::kApplyImageAlignmentToAnchoredObjectSettings),
    VKIDMLEnumeration<&HTML::ImageConversion>("ImageConversion", vkIDMLEnumTable::kImageConversion),
    VKIDMLEnumeration<&HTML::GIFOptionsPalette>("GIFOptionsPalette",
                                                vkIDMLEnumTable::kGIFOptionsPalette),
    VKIDMLBit<&HTML::flags>("GIFOptionsInterlaced", HTML::kGIFOptionsInterlaced),
    VKIDMLEnumeration<&HTML::JPEGOptionsQuality>("JPEGOptionsQuality",
                                                 vkIDMLEnumTable::kJPEGOptionsQuality),
    VKIDMLEnumeration<&HTML::JPEGOptionsFormat>("JPEGOptionsFormat",
                                                vkIDMLEnumTable::kJPEGOptionsFormat),
    VKIDMLInteger<&HTML::Level>("Level"),
    VKIDMLBit<&HTML::flags>("IgnoreObjectConversionSettings",
                            HTML::kIgnoreObjectConversionSettings),
    VKIDMLText<&HTML::ServerPath>("ServerPath", kPathDecoding, kEscapePath),
    VKIDMLText<&HTML::ImageExtension>("ImageExtension", kTextDecoding, kEscapeText,
                                      kVKIDMLTextOrFallbackIfAbsent, ".jpg"),
    VKIDMLEnumeration<&HTML::CSSExportOption>("CSSExportOption",
                                              vkIDMLEnumTable::kStyleSheetExportOption),
    VKIDMLBit<&HTML::flags>("IncludeCSSDefinition", HTML::kIncludeCSSDefinition),
    VKIDMLBit<&HTML::flags>("PreserveLocalOverride", HTML::kPreserveLocalOverride),
    VKIDMLNumber<&HTML::LeftMargin>("LeftMargin"),
    VKIDMLNumber<&HTML::RightMargin>("RightMargin"),
    VKIDMLNumber<&HTML::TopMargin>("TopMargin"),
    VKIDMLNumber<&HTML::BottomMargin>("BottomMargin"),
    VKIDMLEnumeration<&HTML::MarginUnit>("MarginUnit", vkIDMLEnumTable::kSpaceUnitType),
    VKIDMLEnumeration<&HTML::SpaceUnit>("SpaceUnit", vkIDMLEnumTable::kSpaceUnitType),
    // ExternalCSSPath is the older name of the external style sheets: the
    // record keeps one list for both (filled from it unless the newer name
    // came first), which the writer writes under both names.
    VKIDMLPathList<&HTML::ExternalStyleSheets>("ExternalCSSPath", kEscapePathList, "$ID/",
                                               kVKIDMLPathListUnlessGiven),
    VKIDMLBit<&HTML::flags>("LinkToJavascript", HTML::kLinkToJavascript),
    VKIDMLPathList<&HTML::JavascriptURL>("JavascriptURL", kEscapePathList, "$ID/"),
    VKIDMLPathList<&HTML::ExternalStyleSheets>("ExternalStyleSheets", kEscapePathList, "")
        .from(vkInDesignVersion::kVersion8),
    VKIDMLPathList<&HTML::Javascripts>("Javascripts", kEscapePathList, "")
        .from(vkInDesignVersion::kVersion8),
    VKIDMLBit<&HTML::flags>("GenerateCascadeStyleSheet", HTML::kGenerateCascadeStyleSheet)
        .from(vkInDesignVersion::kVersion9),
    VKIDMLBit<&HTML::flags>("IncludeClassesInHTML", HTML::kIncludeClassesInHTML)
        .from(vkInDesignVersion::kVersion13),
    VKIDMLEnumeration<&HTML::UseSVGAs>("UseSVGAs", vkIDMLEnumTable::kUseSVGAs)
        .from(vkInDesignVersion::kVersion15),
};

}  // namespace

// A const at namespace scope is private to its source file unless declared extern before. The
// declarations in the included header give these three tables external linkage, so dropping that
// include would leave other files with unresolved names. The text is the element's name and must
// match it exactly.
const VKIDMLAttributeTable kVKEPubExportPreferenceAttributes =
    VKIDMLTableOf("EPubExportPreference", kEPubRows);
// Built from the joined kFixedRows. Passing kFixed instead would still give a table, but one
// without the nine accessibility attributes, and they would be lost on both reading and writing.
const VKIDMLAttributeTable kVKEPubFixedLayoutExportPreferenceAttributes =
    VKIDMLTableOf("EPubFixedLayoutExportPreference", kFixedRows);
// The plain array goes in directly, since the HTML list has no accessibility rows to join. If it
// ever needs shared rows, it has to go through VKIDMLJoinRows as the two EPUB lists do.
const VKIDMLAttributeTable kVKHTMLExportPreferenceAttributes =
    VKIDMLTableOf("HTMLExportPreference", kHTML);
