#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

// The export options of object styles and page items: alternative and
// actual text, tagging, image conversion and EPUB layout.

namespace {

// Defaults of options that were never set.
constexpr int32_t kSourceXMLStructure = 5;
constexpr int32_t kConversionJPEG = 1;
constexpr int32_t kDefaultResolution = 300;
constexpr int32_t kQualityHigh = 2;
constexpr int32_t kAlignmentAndSpacing = 2;
// Size type "DefaultSize"; the preservation codes.
constexpr int32_t kDefaultSizeType = 1;
constexpr int32_t kPreserveDefault = 1;
constexpr int32_t kPreserveRasterizeContainer = 3;

std::string textOrBuiltIn(VKString *text, uint32_t flags) {
  std::string escaped = text ? VKEscapeIDMLString(text, flags) : std::string();
  return escaped.empty() ? std::string("$ID/") : escaped;
}

}  // namespace

int32_t IDMLStyleWriter::writeObjectExportOption(const VKObjectExportOptions *options) {
  // Without options the element depends on the depth and the target version
  // alone: most items have none, and take the bytes made for the first.
  if (options == nullptr && output.isOpen()) {
    const int64_t key = (static_cast<int64_t>(targetVersion) << 32) | static_cast<uint32_t>(depth);
    writeRecordedOnce(defaultExportOptionBytes, key,
                      [this] { writeObjectExportOptionElement(nullptr); });
    return 0;
  }
  return writeObjectExportOptionElement(options);
}

int32_t IDMLStyleWriter::writeObjectExportOptionElement(const VKObjectExportOptions *options) {
  VKObjectExportOptionsRec record;
  if (options != nullptr) record = options->record;
  if (options == nullptr || record.given == 0) {
    record.AltTextSourceType = kSourceXMLStructure;
    record.ActualTextSourceType = kSourceXMLStructure;
    record.ImageConversionType = kConversionJPEG;
    record.resolution = kDefaultResolution;
    record.GIFOptionsInterlaced = 1;
    record.JPEGOptionsQuality = kQualityHigh;
    record.CustomLayoutType = kAlignmentAndSpacing;
  }
  const int32_t target = targetVersion;
  const int32_t level = depth;
  // The EPUB size and appearance texts are not kept in a form read here:
  // their defaults apply.
  auto writeEpubGroup = [&]() {
    if (target < vkInDesignVersion::kVersion10) return;
    writeAttribute("EpubType", "$ID/");
    writeEnumAttribute("SizeType", vkIDMLEnumTable::kSizeType, kDefaultSizeType);
    writeAttribute("CustomSize", "$ID/");
    writeEnumAttribute(
        "PreserveAppearanceFromLayout", vkIDMLEnumTable::kPreserveAppearanceFromLayout,
        record.preserveAppearance != 0 ? kPreserveRasterizeContainer : kPreserveDefault);
  };

  indent(level);
  beginElement("ObjectExportOption");
  if (target >= vkInDesignVersion::kVersion10 && target < vkInDesignVersion::kVersion13_1)
    writeEpubGroup();
  writeEnumAttribute("AltTextSourceType", vkIDMLEnumTable::kSourceType, record.AltTextSourceType);
  writeEnumAttribute("ActualTextSourceType", vkIDMLEnumTable::kSourceType,
                     record.ActualTextSourceType);
  writeAttribute("CustomAltText", textOrBuiltIn(record.CustomAltText.get(), kVKEscapeSet1));
  writeAttribute("CustomActualText", textOrBuiltIn(record.CustomActualText.get(), kVKEscapeSet1));
  writeEnumAttribute("ApplyTagType", vkIDMLEnumTable::kTagType, record.ApplyTagType);
  if (target <= vkInDesignVersion::kVersion9) writeAttribute("CustomImageConversion", "false");
  // An object's export takes GIF, JPEG or PNG only; "Automatic" (0), which
  // records read without this setting hold, becomes the JPEG default.
  const int32_t conversion =
      record.ImageConversionType >= kConversionJPEG && record.ImageConversionType <= 3
          ? record.ImageConversionType
          : kConversionJPEG;
  writeEnumAttribute("ImageConversionType", vkIDMLEnumTable::kImageConversion, conversion);
  // Sized relative to the page width, which the schemas name by the text
  // flow ("SizeRelativeToPageWidth" is no value of theirs).
  if (target <= vkInDesignVersion::kVersion9)
    writeAttribute("CustomImageSizeOption", "SizeRelativeToTextFlow");
  writeEnumAttribute("ImageExportResolution", vkIDMLEnumTable::kImageResolution,
                     VKImageResolutionIndex(record.resolution));
  writeEnumAttribute("GIFOptionsPalette", vkIDMLEnumTable::kGIFOptionsPalette,
                     record.GIFOptionsPalette);
  writeBoolAttribute("GIFOptionsInterlaced", record.GIFOptionsInterlaced != 0);
  writeEnumAttribute("JPEGOptionsQuality", vkIDMLEnumTable::kJPEGOptionsQuality,
                     record.JPEGOptionsQuality);
  writeEnumAttribute("JPEGOptionsFormat", vkIDMLEnumTable::kJPEGOptionsFormat,
                     record.JPEGOptionsFormat);
  writeEnumAttribute("ImageAlignment", vkIDMLEnumTable::kImageAlignmentType, record.ImageAlignment);
  writeNumberAttribute("ImageSpaceBefore", record.ImageSpaceBefore);
  writeNumberAttribute("ImageSpaceAfter", record.ImageSpaceAfter);
  writeBoolAttribute("UseImagePageBreak", record.UseImagePageBreak != 0);
  writeEnumAttribute("ImagePageBreak", vkIDMLEnumTable::kImagePageBreakType, record.ImagePageBreak);
  writeBoolAttribute("CustomImageAlignment",
                     record.CustomLayout != 0 && record.CustomLayoutType == kAlignmentAndSpacing);
  writeEnumAttribute("SpaceUnit", vkIDMLEnumTable::kSpaceUnitType, record.SpaceUnit);
  writeBoolAttribute("CustomLayout", record.CustomLayout != 0);
  writeEnumAttribute("CustomLayoutType", vkIDMLEnumTable::kCustomLayoutType,
                     record.CustomLayoutType);
  if (target == vkInDesignVersion::kVersion9) writeAttribute("UseOriginalImage", "false");
  if (target >= vkInDesignVersion::kVersion13_1) writeEpubGroup();
  closeTag(false);

  indent(level + 1);
  beginProperties();
  for (const auto &[name, texts] : {std::pair{"AltMetadataProperty", record.altTexts},
                                    std::pair{"ActualMetadataProperty", record.actualTexts}}) {
    indent(level + 2);
    beginElement(name);
    writeAttribute("NamespacePrefix", textOrBuiltIn(texts[0].get(), kVKEscapeSet1));
    writeAttribute("PropertyPath", textOrBuiltIn(texts[1].get(), kVKEscapeSet1));
    closeTag(true);
  }
  indent(level + 1);
  endProperties();
  indent(level);
  endElement("ObjectExportOption");
  return 0;
}
