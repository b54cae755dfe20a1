// The EPUB, fixed-layout EPUB and HTML export elements of Preferences.xml,
// whose attribute sets and orders follow the target version; the
// attributes are the rows of the elements' tables.

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/values/VKEnumNormalizers.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKExportPreferenceAttributeTables.h"
#include "engine/model/VKIDMLAttributeTable.h"

namespace {

constexpr int32_t kVersion10 = 2560;
constexpr int32_t kVersion13 = 3328;

// The rows of a table that the target version gets.
class TableRows {
 public:
  TableRows(const VKIDMLAttributeTable &table, int32_t version) {
    for (const VKIDMLAttribute &row : table) {
      if (row.writtenFor(version)) rows_.push_back(&row);
    }
  }
  const std::vector<const VKIDMLAttribute *> &inTableOrder() const { return rows_; }
  // The rows named in order; a name without a row is skipped.
  std::vector<const VKIDMLAttribute *> inOrder(std::initializer_list<const char *> order) const {
    std::vector<const VKIDMLAttribute *> rows;
    for (const char *name : order) {
      for (const VKIDMLAttribute *row : rows_) {
        if (std::strcmp(row->name, name) == 0) {
          rows.push_back(row);
          break;
        }
      }
    }
    return rows;
  }

 private:
  std::vector<const VKIDMLAttribute *> rows_;
};

}  // namespace

// A path list attribute: the items escaped for a URL list, separated by
// spaces; without a list the fallback.
static void writePathList(IDMLWriter *writer, const char *name, const VKArray *paths,
                          uint32_t escape, const char *fallback) {
  if (paths == nullptr) {
    writer->writeAttribute(name, fallback != nullptr ? fallback : "");
    return;
  }
  std::string value;
  for (int64_t index = 0; index < paths->count(); ++index) {
    if (index > 0) value += ' ';
    auto *path = dynamic_cast<VKString *>(paths->objectAtIndex(index));
    if (path != nullptr) value += VKEscapeIDMLString(path, escape);
  }
  writer->writeAttribute(name, value);
}

// The text of a text row as its style spells it.
static std::string textValue(const VKIDMLAttribute &row, VKString *text) {
  const std::string fallback = row.fallback != nullptr ? row.fallback : "";
  switch (row.variant) {
    case kVKIDMLTextOrFallbackIfEmpty: {
      const std::string escaped = VKEscapeIDMLString(text, row.escape);
      return escaped.empty() ? fallback : escaped;
    }
    case kVKIDMLTextOrFallbackIfAbsent:
      return text != nullptr ? VKEscapeIDMLString(text, row.escape) : fallback;
    case kVKIDMLTextStyleName: {
      const std::string escaped = VKEscapeIDMLName(text, row.escape);
      return escaped.empty() && text == nullptr ? fallback : escaped;
    }
    default:
      return VKEscapeIDMLString(text, row.escape);
  }
}

// Writes the record's value of one row.
static void writeRow(IDMLWriter *writer, const VKIDMLAttribute &row, const void *record) {
  switch (row.kind) {
    case VKIDMLAttributeKind::kNumber:
      writer->writeNumberAttribute(row.name, row.field.get(record));
      break;
    case VKIDMLAttributeKind::kInteger:
      writer->writeIntAttribute(row.name, static_cast<int32_t>(row.field.get(record)));
      break;
    case VKIDMLAttributeKind::kEnumeration: {
      auto value = static_cast<int32_t>(row.field.get(record));
      if (row.conversion == kVKIDMLConvertImageResolution) value = VKImageResolutionIndex(value);
      if (row.written != nullptr) value = static_cast<int32_t>(row.written(value));
      writer->writeEnumAttribute(row.name, row.table, value);
      break;
    }
    case VKIDMLAttributeKind::kBoolean:
      writer->writeBoolAttribute(row.name, row.field.get(record) != 0);
      break;
    case VKIDMLAttributeKind::kBit:
      writer->writeBoolAttribute(row.name, VKIDMLBitSet(row, row.field.get(record)));
      break;
    case VKIDMLAttributeKind::kText:
      writer->writeAttribute(row.name, textValue(row, row.field.textValue(record)));
      break;
    case VKIDMLAttributeKind::kPathList:
      writePathList(writer, row.name, row.field.listValue(record), row.escape, row.fallback);
      break;
    case VKIDMLAttributeKind::kColor:
    case VKIDMLAttributeKind::kPoint:
      break;
  }
}

static void writeRows(IDMLWriter *writer, const std::vector<const VKIDMLAttribute *> &rows,
                      const void *record) {
  for (const VKIDMLAttribute *row : rows) writeRow(writer, *row, record);
}

int32_t IDMLWriter::writeEPubFixedLayoutExportPreference() {
  if (targetVersion < kVersion10) return 0;
  const TableRows rows(kVKEPubFixedLayoutExportPreferenceAttributes, targetVersion);
  indent(1);
  beginElement("EPubFixedLayoutExportPreference");
  writeRows(this, rows.inTableOrder(), &documentData->ePubFixedLayoutExportPreference);
  closeTag(true);
  return 0;
}

int32_t IDMLWriter::writeEPubExportPreference() {
  const TableRows rows(kVKEPubExportPreferenceAttributes, targetVersion);
  std::vector<const VKIDMLAttribute *> ordered;
  // InDesign's own 10.0 packages already use the later order.
  if (targetVersion < kVersion10) {
    ordered = rows.inTableOrder();
  } else if (targetVersion < kVersion13) {
    ordered = rows.inOrder(
        {"Level", "EpubTitle", "EpubCreator", "EpubSubject", "EpubDescription", "EpubDate", "EpubRights",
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
    ordered = rows.inOrder(
        {"EpubPublisher", "Id", "ExportOrder", "EpubCover", "CoverImageFile", "BulletExportOption",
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
         "ViewDocumentAfterExport", "UseSVGAs", "EpubAccessibilityFeature", "EpubAccessibilityHazard",
         "EpubAccessibilityMode", "EpubAccessibilityModeSufficient", "EpubAccessibilitySummary",
         "EpubAccessibilityConformsTo", "EpubAccessibilityCertifiedBy", "EpubAccessibilityCredentials",
         "EpubAccessibilityReportLink", "EpubCreatePageNavigation"});
  }
  indent(1);
  beginElement("EPubExportPreference");
  writeRows(this, ordered, &documentData->ePubExportPreference);
  closeTag(true);
  return 0;
}

int32_t IDMLWriter::writeHTMLExportPreference() {
  const TableRows rows(kVKHTMLExportPreferenceAttributes, targetVersion);
  const std::initializer_list<const char *> later = {
      "ExportSelection", "ExportOrder", "BulletExportOption", "NumberedListExportOption", "ViewDocumentAfterExport",
      "ImageExportOption", "ImageExportResolution", "CustomImageSizeOption", "PreserveLayoutAppearence",
      "ImageAlignment", "ImageSpaceBefore", "ImageSpaceAfter", "ImageConversion", "GIFOptionsPalette",
      "GIFOptionsInterlaced", "JPEGOptionsQuality", "JPEGOptionsFormat", "Level", "IgnoreObjectConversionSettings",
      "ServerPath", "ImageExtension", "PreserveLocalOverride", "LeftMargin", "RightMargin", "TopMargin",
      "BottomMargin", "MarginUnit", "SpaceUnit", "ExternalCSSPath", "LinkToJavascript", "JavascriptURL",
      "IncludeCSSDefinition", "CSSExportOption", "ApplyImageAlignmentToAnchoredObjectSettings",
      "ExternalStyleSheets", "Javascripts", "GenerateCascadeStyleSheet"};
  const VKHTMLExportPreference *html = &documentData->htmlExportPreference;
  indent(1);
  beginElement("HTMLExportPreference");
  if (targetVersion < kVersion10) {
    writeRows(this, rows.inTableOrder(), html);
  } else if (targetVersion == kVersion13) {
    writeRows(this, rows.inOrder({"IncludeClassesInHTML"}), html);
    writeRows(this, rows.inOrder(later), html);
  } else {
    writeRows(this, rows.inOrder(later), html);
    writeRows(this, rows.inOrder({"IncludeClassesInHTML", "UseSVGAs"}), html);
  }
  closeTag(true);
  return 0;
}
