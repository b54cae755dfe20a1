// The EPUB, fixed-layout EPUB and HTML export elements of Preferences.xml,
// whose attribute sets and orders follow the target version; the
// attributes are the rows of the elements' tables.

#include <initializer_list>
#include <vector>

#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/preferences/IDMLWriterAttributeRows.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKExportPreferenceAttributeTables.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLAttributeTable.h"

// Writes one element with its attributes in the order of the table, with no separate order for
// later versions as the other two export elements have.
int32_t IDMLPreferenceWriter::writeEPubFixedLayoutExportPreference() {
  // The element is left out for targets below version 10. The result is 0, the same as after
  // writing it, so a caller cannot tell the two cases apart.
  if (targetVersion < vkInDesignVersion::kVersion10) return 0;
  const IDMLWriterTableRows rows(kVKEPubFixedLayoutExportPreferenceAttributes, targetVersion);
  indent(1);
  beginElement("EPubFixedLayoutExportPreference");
  // The rows and the preference structure are passed separately, so the table chosen above and the
  // structure named here have to belong to the same element. The same holds for the other two
  // writers.
  IDMLWriteAttributeRows(this, rows.inTableOrder(), &documentData->ePubFixedLayoutExportPreference);
  closeTag(true);
  return 0;
}

// Settles the attribute order first and then writes the element in one go. The values come from
// the same structure for every target; the version decides which rows are used and how they are
// ordered.
int32_t IDMLPreferenceWriter::writeEPubExportPreference() {
  const IDMLWriterTableRows rows(kVKEPubExportPreferenceAttributes, targetVersion);
  // Holds pointers to attribute rows, not copies. The rows object stays in scope until the element
  // has been written.
  std::vector<const VKIDMLAttribute *> ordered;
  // InDesign's own 10.0 packages already use the later order.
  if (targetVersion < vkInDesignVersion::kVersion10) {
    ordered = rows.inTableOrder();
  } else if (targetVersion < vkInDesignVersion::kVersion13) {
    // This order opens with Level and the title, creator, subject, description, date and rights,
    // ahead of the publisher. The names are matched to table rows as text, so their spelling,
    // "PreserveLayoutAppearence" included, has to stay as it is.
    ordered = rows.inOrder({"Level",
                            "EpubTitle",
                            "EpubCreator",
                            "EpubSubject",
                            "EpubDescription",
                            "EpubDate",
                            "EpubRights",
                            "UseExistingImageOnExport",
                            "EpubPublisher",
                            "Id",
                            "ExportOrder",
                            "EpubCover",
                            "CoverImageFile",
                            "BulletExportOption",
                            "NumberedListExportOption",
                            "LeftMargin",
                            "RightMargin",
                            "TopMargin",
                            "BottomMargin",
                            "ImageExportResolution",
                            "CustomImageSizeOption",
                            "PreserveLayoutAppearence",
                            "ImageAlignment",
                            "ImageSpaceBefore",
                            "ImageSpaceAfter",
                            "UseImagePageBreak",
                            "ImagePageBreak",
                            "ImageConversion",
                            "GIFOptionsPalette",
                            "GIFOptionsInterlaced",
                            "JPEGOptionsQuality",
                            "JPEGOptionsFormat",
                            "IgnoreObjectConversionSettings",
                            "TocStyleName",
                            "BreakDocument",
                            "ParagraphStyleName",
                            "StripSoftReturn",
                            "PreserveLocalOverride",
                            "EmbedFont",
                            "IncludeDocumentMetadata",
                            "ViewDocumentAfterExport",
                            "MarginUnit",
                            "SpaceUnit",
                            "CSSExportOption",
                            "Format",
                            "UseTocStyle",
                            "ExternalCSSPath",
                            "IncludeCSSDefinition",
                            "ApplyImageAlignmentToAnchoredObjectSettings",
                            "FootnoteFollowParagraph",
                            "ExternalStyleSheets",
                            "Javascripts",
                            "Version",
                            "GenerateCascadeStyleSheet",
                            "FootnotePlacement",
                            "UseOriginalImageOnExport"});
  } else {
    // Compared with the middle list, the run from EpubTitle to UseExistingImageOnExport moves from
    // the front to after UseOriginalImageOnExport. Level takes the place of
    // ViewDocumentAfterExport before MarginUnit, and ViewDocumentAfterExport moves behind
    // IncludeClassesInHTML. The SVG, accessibility and page navigation attributes appear in this
    // list and not in the middle one. The two long runs, EpubPublisher to IncludeDocumentMetadata
    // and MarginUnit to UseOriginalImageOnExport, are the same in both, so a change to one usually
    // concerns the other.
    ordered = rows.inOrder({"EpubPublisher",
                            "Id",
                            "ExportOrder",
                            "EpubCover",
                            "CoverImageFile",
                            "BulletExportOption",
                            "NumberedListExportOption",
                            "LeftMargin",
                            "RightMargin",
                            "TopMargin",
                            "BottomMargin",
                            "ImageExportResolution",
                            "CustomImageSizeOption",
                            "PreserveLayoutAppearence",
                            "ImageAlignment",
                            "ImageSpaceBefore",
                            "ImageSpaceAfter",
                            "UseImagePageBreak",
                            "ImagePageBreak",
                            "ImageConversion",
                            "GIFOptionsPalette",
                            "GIFOptionsInterlaced",
                            "JPEGOptionsQuality",
                            "JPEGOptionsFormat",
                            "IgnoreObjectConversionSettings",
                            "TocStyleName",
                            "BreakDocument",
                            "ParagraphStyleName",
                            "StripSoftReturn",
                            "PreserveLocalOverride",
                            "EmbedFont",
                            "IncludeDocumentMetadata",
                            "Level",
                            "MarginUnit",
                            "SpaceUnit",
                            "CSSExportOption",
                            "Format",
                            "UseTocStyle",
                            "ExternalCSSPath",
                            "IncludeCSSDefinition",
                            "ApplyImageAlignmentToAnchoredObjectSettings",
                            "FootnoteFollowParagraph",
                            "ExternalStyleSheets",
                            "Javascripts",
                            "Version",
                            "GenerateCascadeStyleSheet",
                            "FootnotePlacement",
                            "UseOriginalImageOnExport",
                            "EpubTitle",
                            "EpubCreator",
                            "EpubSubject",
                            "EpubDescription",
                            "EpubDate",
                            "EpubRights",
                            "UseExistingImageOnExport",
                            "IncludeClassesInHTML",
                            "ViewDocumentAfterExport",
                            "UseSVGAs",
                            "EpubAccessibilityFeature",
                            "EpubAccessibilityHazard",
                            "EpubAccessibilityMode",
                            "EpubAccessibilityModeSufficient",
                            "EpubAccessibilitySummary",
                            "EpubAccessibilityConformsTo",
                            "EpubAccessibilityCertifiedBy",
                            "EpubAccessibilityCredentials",
                            "EpubAccessibilityReportLink",
                            "EpubCreatePageNavigation"});
  }
  // Nothing has been written up to here; the branches above only filled the list of rows.
  indent(1);
  beginElement("EPubExportPreference");
  IDMLWriteAttributeRows(this, ordered, &documentData->ePubExportPreference);
  closeTag(true);
  return 0;
}

// Unlike the EPUB writer, this one opens the element first and writes rows inside the version
// branches, because some targets need two runs of attributes. The runs join into one start tag,
// which is closed after the branches.
int32_t IDMLPreferenceWriter::writeHTMLExportPreference() {
  const IDMLWriterTableRows rows(kVKHTMLExportPreferenceAttributes, targetVersion);
  // The order shared by targets from version 10 on. IncludeClassesInHTML and UseSVGAs are left out
  // on purpose of this list, since their place depends on the version; the branches below add
  // them. The array behind an initializer list lives as long as the list variable it initialises,
  // so it can be read in either branch.
  const std::initializer_list<const char *> later = {"ExportSelection",
                                                     "ExportOrder",
                                                     "BulletExportOption",
                                                     "NumberedListExportOption",
                                                     "ViewDocumentAfterExport",
                                                     "ImageExportOption",
                                                     "ImageExportResolution",
                                                     "CustomImageSizeOption",
                                                     "PreserveLayoutAppearence",
                                                     "ImageAlignment",
                                                     "ImageSpaceBefore",
                                                     "ImageSpaceAfter",
                                                     "ImageConversion",
                                                     "GIFOptionsPalette",
                                                     "GIFOptionsInterlaced",
                                                     "JPEGOptionsQuality",
                                                     "JPEGOptionsFormat",
                                                     "Level",
                                                     "IgnoreObjectConversionSettings",
                                                     "ServerPath",
                                                     "ImageExtension",
                                                     "PreserveLocalOverride",
                                                     "LeftMargin",
                                                     "RightMargin",
                                                     "TopMargin",
                                                     "BottomMargin",
                                                     "MarginUnit",
                                                     "SpaceUnit",
                                                     "ExternalCSSPath",
                                                     "LinkToJavascript",
                                                     "JavascriptURL",
                                                     "IncludeCSSDefinition",
                                                     "CSSExportOption",
                                                     "ApplyImageAlignmentToAnchoredObjectSettings",
                                                     "ExternalStyleSheets",
                                                     "Javascripts",
                                                     "GenerateCascadeStyleSheet"};
  // One pointer serves the separate calls below, so both runs of attributes read the same
  // structure.
  const VKHTMLExportPreference *html = &documentData->htmlExportPreference;
  indent(1);
  beginElement("HTMLExportPreference");
  // As for EPUB: InDesign's own 10.0 packages already use the later order.
  if (targetVersion < vkInDesignVersion::kVersion10) {
    // Older targets get a single run in the order of the table; the shared list is not used for
    // them.
    IDMLWriteAttributeRows(this, rows.inTableOrder(), html);
  } else if (targetVersion == vkInDesignVersion::kVersion13) {
    // This branch tests for version 13 exactly, not for a range. Here IncludeClassesInHTML goes in
    // front of the shared list, and UseSVGAs is not asked for.
    IDMLWriteAttributeRows(this, rows.inOrder({"IncludeClassesInHTML"}), html);
    IDMLWriteAttributeRows(this, rows.inOrder(later), html);
  } else {
    // Targets from 10 up to 13 and those after 13 meet in this branch: version 12 and version 14
    // both get the shared list first and the two extra names behind it. Swapping the two calls
    // would give the version 13 placement.
    IDMLWriteAttributeRows(this, rows.inOrder(later), html);
    IDMLWriteAttributeRows(this, rows.inOrder({"IncludeClassesInHTML", "UseSVGAs"}), html);
  }
  // Closes the start tag for all three branches, and the element has no content.
  closeTag(true);
  return 0;
}
