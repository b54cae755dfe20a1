// Preferences.xml: XML tagging, import and export, web, EPUB and HTML
// export, data merge and booklet printing.

#include <string>
#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKExportPreferenceAttributeTables.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/enumerations/VKEnumIndexCodes.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLPreferencesSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;
using preferences::setFlag;

void replaceString(VKString **slot, VKString *value) {
  VKReleaseAndNull(slot);
  *slot = value;
}

// The block's value under key goes into slot unless it is the default
// text, which leaves slot as it was.
void keepUnlessDefault(VKBinaryDict *block, const char *key, const char *defaultText,
                       VKString **slot) {
  VKString *value = designmap::propertyValue(block, key);
  if (value != nullptr && !value->isEqualToCString(defaultText)) {
    replaceString(slot, value);
  } else {
    VKReleaseAndNull(&value);
  }
}

int32_t imageConversion(std::string_view text) {
  return indexIn(text, {"Automatic", "JPEG", "GIF", "PNG"});
}
int32_t gifPalette(std::string_view text) {
  return indexIn(text, {"AdaptivePalette", "MacintoshPalette", "WebPalette", "WindowsPalette"});
}
int32_t jpegQuality(std::string_view text) {
  return indexIn(text, {"Low", "Medium", "High", "Maximum"});
}
int32_t jpegFormat(std::string_view text) {
  return indexIn(text, {"BaselineEncoding", "ProgressiveEncoding"});
}

}  // namespace

// A list of paths separated by spaces, each with a space inside written as
// "%2520"; an empty value or "$ID/" leaves the list as it is.
void IDMLReader::readPathList(VKArray **slot) {
  if (tokenText().empty() || tokenText() == "$ID/") return;
  VKReleaseAndNull(slot);
  auto *list = new VKArray();
  size_t start = 0;
  while (start <= tokenText().size()) {
    size_t end = tokenText().find(' ', start);
    if (end == std::string::npos) end = tokenText().size();
    std::string piece = tokenText().substr(start, end - start);
    for (size_t at = piece.find("%2520"); at != std::string::npos;
         at = piece.find("%2520", at + 1)) {
      piece.replace(at, 5, " ");
    }
    auto path =
        VKRef<VKString>::adopt(new VKString(piece.data(), static_cast<int64_t>(piece.size())));
    VKDecodeSpecialCharCodes(path.get(), 1);
    list->addObject(path.get());
    start = end + 1;
  }
  *slot = list;
}

int32_t IDMLReader::readXMLPreference() {
  VKXMLPreference &record = dataRec->xmlPreference;
  return readElementItems("XMLPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return readPropertiesBlock("XMLPreference", [&](VKBinaryDict *block) {
        preferences::stockColor(this, block, "DefaultStoryTagColor", &record.DefaultStoryTagColor);
        preferences::stockColor(this, block, "DefaultTableTagColor", &record.DefaultTableTagColor);
        preferences::stockColor(this, block, "DefaultCellTagColor", &record.DefaultCellTagColor);
        preferences::stockColor(this, block, "DefaultImageTagColor", &record.DefaultImageTagColor);
      });
    }
    if (name == "DefaultStoryTagName")
      replaceString(&record.DefaultStoryTagName, tokenAsString(nullptr));
    else if (name == "DefaultTableTagName")
      replaceString(&record.DefaultTableTagName, tokenAsString(nullptr));
    else if (name == "DefaultCellTagName")
      replaceString(&record.DefaultCellTagName, tokenAsString(nullptr));
    else if (name == "DefaultImageTagName")
      replaceString(&record.DefaultImageTagName, tokenAsString(nullptr));
    else if (name == "DeleteElementOnContentDeletion")
      record.DeleteElementOnContentDeletion = tokenIsTrue() ? 1 : 0;
    return 0;
  });
}

int32_t IDMLReader::readXMLImportPreference() {
  VKXMLImportPreference &record = dataRec->xmlImportPreference;
  return readElementItems("XMLImportPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return readPropertiesBlock("XMLImportPreference", [&](VKBinaryDict *block) {
        keepUnlessDefault(block, "TransformFilename", "StylesheetInXML", &record.TransformFilename);
      });
    }
    static constexpr const char *kFlags[] = {
        "CreateLinkToXML",      "RepeatTextElements", "IgnoreUnmatchedIncoming",
        "ImportTextIntoTables", "IgnoreWhitespace",   "RemoveUnmatchedExisting",
        "ImportToSelected",     "AllowTransform",     "ImportCALSTables"};
    for (uint32_t bit = 0; bit < std::size(kFlags); ++bit) {
      if (name == kFlags[bit]) {
        setFlag(&record.flags, 1u << bit, tokenIsTrue());
        return 0;
      }
    }
    if (name == "ImportStyle")
      record.ImportStyle = indexIn(tokenText(), {"AppendImport", "MergeImport", "MergeContent"});
    return 0;
  });
}

int32_t IDMLReader::readXMLExportPreference() {
  VKXMLExportPreference &record = dataRec->xmlExportPreference;
  return readElementItems("XMLExportPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return readPropertiesBlock("XMLExportPreference", [&](VKBinaryDict *block) {
        keepUnlessDefault(block, "PreferredBrowser", "Nothing", &record.PreferredBrowser);
        keepUnlessDefault(block, "TransformFilename", "StylesheetInXML", &record.TransformFilename);
      });
    }
    const int32_t bit = indexIn(name, {"", "ViewAfterExport", "ExportFromSelected", "Ruby",
                                       "ExcludeDtd", "CopyOriginalImages"});
    const int32_t moreBit =
        indexIn(name, {"", "CopyFormattedImages", "GIFOptionsInterlaced", "AllowTransform"});
    if (bit > 0)
      setFlag(&record.flags, 1u << (bit - 1), tokenIsTrue());
    else if (moreBit > 0)
      setFlag(&record.moreFlags, 1u << (moreBit - 1), tokenIsTrue());
    else if (name == "CopyOptimizedImages")
      record.CopyOptimizedImages = tokenIsTrue() ? 1 : 0;
    else if (name == "CharacterReferences")
      record.CharacterReferences = tokenIsTrue() ? 1 : 0;
    else if (name == "FileEncoding")
      record.FileEncoding = indexIn(tokenText(), {"UTF8", "UTF16", "ShiftJIS"});
    else if (name == "ImageConversion")
      record.ImageConversion = imageConversion(tokenText());
    else if (name == "GIFOptionsPalette")
      record.GIFOptionsPalette = gifPalette(tokenText());
    else if (name == "JPEGOptionsQuality")
      record.JPEGOptionsQuality = jpegQuality(tokenText());
    else if (name == "JPEGOptionsFormat")
      record.JPEGOptionsFormat = jpegFormat(tokenText());
    else if (name == "ExportUntaggedTablesFormat")
      record.ExportUntaggedTablesFormat = indexIn(tokenText(), {"None", "CALS"});
    return 0;
  });
}

int32_t IDMLReader::readExportForWebPreference() {
  VKExportForWebPreference &record = dataRec->exportForWebPreference;
  return readElementItems("ExportForWebPreference", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    // The two image copies share one bit: the later attribute decides.
    if (name == "CopyFormattedImages" || name == "CopyOptimizedImages")
      setFlag(&record.flags, 1u << 0, tokenIsTrue());
    else if (name == "CopyOriginalImages")
      setFlag(&record.flags, 1u << 2, tokenIsTrue());
    else if (name == "GIFOptionsInterlaced")
      setFlag(&record.flags, 1u << 3, tokenIsTrue());
    else if (name == "ImageConversion")
      record.ImageConversion = imageConversion(tokenText());
    else if (name == "GIFOptionsPalette")
      record.GIFOptionsPalette = gifPalette(tokenText());
    else if (name == "JPEGOptionsQuality")
      record.JPEGOptionsQuality = jpegQuality(tokenText());
    else if (name == "JPEGOptionsFormat")
      record.JPEGOptionsFormat = jpegFormat(tokenText());
    return 0;
  });
}

int32_t IDMLReader::readEPubExportPreference() {
  return readAttributeTable(kVKEPubExportPreferenceAttributes, &dataRec->ePubExportPreference);
}

int32_t IDMLReader::readEPubFixedLayoutExportPreference() {
  return readAttributeTable(kVKEPubFixedLayoutExportPreferenceAttributes,
                            &dataRec->ePubFixedLayoutExportPreference);
}

int32_t IDMLReader::readHTMLExportPreference() {
  return readAttributeTable(kVKHTMLExportPreferenceAttributes, &dataRec->htmlExportPreference);
}

int32_t IDMLReader::readDataMergeOption() {
  VKDataMergeOption &record = dataRec->dataMergeOption;
  return readElementItems("DataMergeOption", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    const int32_t bit =
        indexIn(name, {"", "CenterImage", "LinkImages", "RemoveBlankLines", "CreateNewDocument"});
    if (bit > 0)
      setFlag(&record.flags, 1u << (bit - 1), tokenIsTrue());
    else if (name == "DocumentSize")
      record.DocumentSize = tokenAsInt();
    else if (name == "FittingOption") {
      record.FittingOption =
          indexIn(tokenText(), {"Proportional", "FitContentToFrame", "FitFrameToContent",
                                "PreserveSizes", "FillProportional", "ContentAwareFitting"});
    }
    return 0;
  });
}

int32_t IDMLReader::readPrintBookletOption() {
  auto *option = preferences::ownedRecord<VKPrintBookletOption>(&dataRec->printBookletOption);
  VKPrintBookletOptionRec &record = option->record;
  return readElementItems("PrintBookletOption", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return readPropertiesBlock("PrintBookletOption", [&](VKBinaryDict *block) {
        if (VKString *range = designmap::propertyValue(block, "PageRange")) {
          record.PageRange = VKRef<VKString>::adopt(range);
        }
      });
    }
    const int32_t bit =
        indexIn(name, {"", "AutoAdjustMargins", "MarginsUniformSize", "PrintBlankPrinterSpreads"});
    if (bit > 0)
      setFlag(&record.flags, 1u << (bit - 1), tokenIsTrue());
    else if (name == "BookletType") {
      record.BookletType =
          indexIn(tokenText(), {"TwoUpSaddleStitch", "TwoUpPerfectBound", "TwoUpConsecutive",
                                "ThreeUpConsecutive", "FourUpConsecutive"});
    } else if (name == "SpaceBetweenPages")
      record.SpaceBetweenPages = tokenAsDouble();
    else if (name == "BleedBetweenPages")
      record.BleedBetweenPages = tokenAsDouble();
    else if (name == "Creep")
      record.Creep = tokenAsDouble();
    else if (name == "SignatureSize") {
      record.SignatureSize =
          indexIn(tokenText(), {"SignatureSize4", "SignatureSize8", "SignatureSize12",
                                "SignatureSize16", "SignatureSize32"});
    } else if (name == "TopMargin")
      record.TopMargin = tokenAsDouble();
    else if (name == "BottomMargin")
      record.BottomMargin = tokenAsDouble();
    else if (name == "LeftMargin")
      record.LeftMargin = tokenAsDouble();
    else if (name == "RightMargin")
      record.RightMargin = tokenAsDouble();
    return 0;
  });
}

}  // namespace vkReader
