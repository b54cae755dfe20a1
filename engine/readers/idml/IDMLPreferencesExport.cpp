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
#include "engine/readers/idml/IDMLPreferencesReader.h"
#include "engine/readers/idml/IDMLPreferencesSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;
using preferences::setFlag;

// Fills the document's XML, web, EPUB, data merge and booklet records from their preference
// elements. Most readers bind a record in data_ and give readElementItems a callback that takes
// one item at a time: an attribute, whose value is the reader's current token, or a child, which
// goes on to readPropertiesBlock or is declined. Enumerated texts are stored as their position in
// a list and on/off attributes as bits, so the order of those lists fixes the stored codes. String
// slots own their strings, and replaceString releases the old one before it takes over the new.
void replaceString(VKString **slot, VKString *value) {
  VKReleaseAndNull(slot);
  *slot = value;
}

// The block's value under key goes into slot unless it is the default
// text, which leaves slot as it was.
void keepUnlessDefault(VKBinaryDict *block, const char *key, const char *defaultText,
                       VKString **slot) {
  // The string handed back here belongs to this function, which must either pass it to the slot or
  // release it; the two branches below do one each.
  VKString *value = designmap::propertyValue(block, key);
  // With the default "Nothing", a value of "Nothing" is dropped and the slot keeps what it held,
  // while another text replaces it.
  if (value != nullptr && !value->isEqualToCString(defaultText)) {
    replaceString(slot, value);
  } else {
    // Also reached with a null value when the block has no such key, so the release has to accept
    // null.
    VKReleaseAndNull(&value);
  }
}

// Shared by the XML and web export readers, so both records number the choices alike: "Automatic"
// is 0 and "PNG" is 3.
int32_t imageConversion(std::string_view text) {
  return indexIn(text, {"Automatic", "JPEG", "GIF", "PNG"});
}
// The position is the stored code, so "WebPalette" becomes 2; inserting a name before it would
// shift the codes of both export records.
int32_t gifPalette(std::string_view text) {
  return indexIn(text, {"AdaptivePalette", "MacintoshPalette", "WebPalette", "WindowsPalette"});
}
// Codes rise with quality, from 0 for "Low" to 3 for "Maximum".
int32_t jpegQuality(std::string_view text) {
  return indexIn(text, {"Low", "Medium", "High", "Maximum"});
}
int32_t jpegFormat(std::string_view text) {
  return indexIn(text, {"BaselineEncoding", "ProgressiveEncoding"});
}

}  // namespace

// Tag names arrive as attributes and tag colours as entries of the child block. The two paths
// write separate fields, so their order does not matter.
int32_t IDMLPreferencesReader::readXMLPreference() {
  VKXMLPreference &record = data_->xmlPreference;
  return in_.readElementItems("XMLPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      // A colour that is absent or written as numbers leaves its field as it was, because
      // stockColor then returns without writing.
      return in_.readPropertiesBlock("XMLPreference", [&](VKBinaryDict *block) {
        preferences::stockColor(&in_, block, "DefaultStoryTagColor", &record.DefaultStoryTagColor);
        preferences::stockColor(&in_, block, "DefaultTableTagColor", &record.DefaultTableTagColor);
        preferences::stockColor(&in_, block, "DefaultCellTagColor", &record.DefaultCellTagColor);
        preferences::stockColor(&in_, block, "DefaultImageTagColor", &record.DefaultImageTagColor);
      });
    }
    if (name == "DefaultStoryTagName")
      replaceString(&record.DefaultStoryTagName, in_.tokenAsString(nullptr));
    else if (name == "DefaultTableTagName")
      replaceString(&record.DefaultTableTagName, in_.tokenAsString(nullptr));
    else if (name == "DefaultCellTagName")
      replaceString(&record.DefaultCellTagName, in_.tokenAsString(nullptr));
    else if (name == "DefaultImageTagName")
      replaceString(&record.DefaultImageTagName, in_.tokenAsString(nullptr));
    else if (name == "DeleteElementOnContentDeletion")
      record.DeleteElementOnContentDeletion = in_.tokenIsTrue() ? 1 : 0;
    // A name without a branch above is dropped, and the loop gets the same 0 as for a stored
    // attribute.
    return 0;
  });
}

int32_t IDMLPreferencesReader::readXMLImportPreference() {
  VKXMLImportPreference &record = data_->xmlImportPreference;
  return in_.readElementItems("XMLImportPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("XMLImportPreference", [&](VKBinaryDict *block) {
        // "StylesheetInXML" counts as the default and is not stored, so only another file name
        // reaches the record.
        keepUnlessDefault(block, "TransformFilename", "StylesheetInXML", &record.TransformFilename);
      });
    }
    // The position in this array is the bit number in flags: "CreateLinkToXML" is bit 0 and
    // "AllowTransform", at position 7, has mask 128. A new name belongs at the end, or the later
    // bits change meaning.
    static constexpr const char *kFlags[] = {
        "CreateLinkToXML",      "RepeatTextElements", "IgnoreUnmatchedIncoming",
        "ImportTextIntoTables", "IgnoreWhitespace",   "RemoveUnmatchedExisting",
        "ImportToSelected",     "AllowTransform",     "ImportCALSTables"};
    for (uint32_t bit = 0; bit < std::size(kFlags); ++bit) {
      if (name == kFlags[bit]) {
        // A false value clears the bit, so the attribute overrides what the record held before.
        // The return then skips the style test, since the name is already used up.
        setFlag(&record.flags, 1u << bit, in_.tokenIsTrue());
        return 0;
      }
    }
    // Stored as a position too: "AppendImport" is 0 and "MergeContent" is 2.
    if (name == "ImportStyle")
      record.ImportStyle =
          indexIn(in_.tokenText(), {"AppendImport", "MergeImport", "MergeContent"});
    return 0;
  });
}

// Spreads the on/off attributes over two flag words and two separate fields, and stores the
// enumerated ones through the lookups shared with web export.
int32_t IDMLPreferencesReader::readXMLExportPreference() {
  VKXMLExportPreference &record = data_->xmlExportPreference;
  return in_.readElementItems("XMLExportPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("XMLExportPreference", [&](VKBinaryDict *block) {
        keepUnlessDefault(block, "PreferredBrowser", "Nothing", &record.PreferredBrowser);
        keepUnlessDefault(block, "TransformFilename", "StylesheetInXML", &record.TransformFilename);
      });
    }
    // The empty first entry moves the real names up to 1, so a positive result means a flag was
    // named. "ExportFromSelected" is found at 2 and sets mask 1 << 1, which is 2.
    const int32_t bit = indexIn(name, {"", "ViewAfterExport", "ExportFromSelected", "Ruby",
                                       "ExcludeDtd", "CopyOriginalImages"});
    // The same scheme for the second word: "GIFOptionsInterlaced" is found at 2 and becomes bit 1
    // of moreFlags, not of flags.
    const int32_t moreBit =
        indexIn(name, {"", "CopyFormattedImages", "GIFOptionsInterlaced", "AllowTransform"});
    // No name stands in both lists, so at most one of the two words changes for an attribute.
    if (bit > 0)
      setFlag(&record.flags, 1u << (bit - 1), in_.tokenIsTrue());
    else if (moreBit > 0)
      setFlag(&record.moreFlags, 1u << (moreBit - 1), in_.tokenIsTrue());
    else if (name == "CopyOptimizedImages")
      record.CopyOptimizedImages = in_.tokenIsTrue() ? 1 : 0;
    else if (name == "CharacterReferences")
      record.CharacterReferences = in_.tokenIsTrue() ? 1 : 0;
    else if (name == "FileEncoding")
      record.FileEncoding = indexIn(in_.tokenText(), {"UTF8", "UTF16", "ShiftJIS"});
    else if (name == "ImageConversion")
      record.ImageConversion = imageConversion(in_.tokenText());
    else if (name == "GIFOptionsPalette")
      record.GIFOptionsPalette = gifPalette(in_.tokenText());
    else if (name == "JPEGOptionsQuality")
      record.JPEGOptionsQuality = jpegQuality(in_.tokenText());
    else if (name == "JPEGOptionsFormat")
      record.JPEGOptionsFormat = jpegFormat(in_.tokenText());
    else if (name == "ExportUntaggedTablesFormat")
      record.ExportUntaggedTablesFormat = indexIn(in_.tokenText(), {"None", "CALS"});
    return 0;
  });
}

// Uses the same image lookups as the XML export reader but its own flag layout: bits 0, 2 and 3
// are written here, and bit 1 is left as it stands.
int32_t IDMLPreferencesReader::readExportForWebPreference() {
  VKExportForWebPreference &record = data_->exportForWebPreference;
  return in_.readElementItems("ExportForWebPreference", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLReader::kItemNotHandled;
    // The two image copies share one bit: the later attribute decides.
    if (name == "CopyFormattedImages" || name == "CopyOptimizedImages")
      setFlag(&record.flags, 1u << 0, in_.tokenIsTrue());
    else if (name == "CopyOriginalImages")
      setFlag(&record.flags, 1u << 2, in_.tokenIsTrue());
    else if (name == "GIFOptionsInterlaced")
      setFlag(&record.flags, 1u << 3, in_.tokenIsTrue());
    else if (name == "ImageConversion")
      record.ImageConversion = imageConversion(in_.tokenText());
    else if (name == "GIFOptionsPalette")
      record.GIFOptionsPalette = gifPalette(in_.tokenText());
    else if (name == "JPEGOptionsQuality")
      record.JPEGOptionsQuality = jpegQuality(in_.tokenText());
    else if (name == "JPEGOptionsFormat")
      record.JPEGOptionsFormat = jpegFormat(in_.tokenText());
    return 0;
  });
}

// Driven by the attribute table alone, with no callback for child items, so support for another
// attribute belongs in the table.
int32_t IDMLPreferencesReader::readEPubExportPreference() {
  return in_.readAttributeTable(kVKEPubExportPreferenceAttributes, &data_->ePubExportPreference);
}

int32_t IDMLPreferencesReader::readEPubFixedLayoutExportPreference() {
  return in_.readAttributeTable(kVKEPubFixedLayoutExportPreferenceAttributes,
                                &data_->ePubFixedLayoutExportPreference);
}

int32_t IDMLPreferencesReader::readDataMergeOption() {
  VKDataMergeOption &record = data_->dataMergeOption;
  return in_.readElementItems("DataMergeOption", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLReader::kItemNotHandled;
    // Positions start at 1 after the empty entry: "CreateNewDocument" is found at 4 and sets mask
    // 1 << 3, which is 8.
    const int32_t bit =
        indexIn(name, {"", "CenterImage", "LinkImages", "RemoveBlankLines", "CreateNewDocument"});
    if (bit > 0)
      setFlag(&record.flags, 1u << (bit - 1), in_.tokenIsTrue());
    else if (name == "DocumentSize")
      record.DocumentSize = in_.tokenAsInt();
    else if (name == "FittingOption") {
      // The list order is the code, so "FillProportional" is stored as 4.
      record.FittingOption =
          indexIn(in_.tokenText(), {"Proportional", "FitContentToFrame", "FitFrameToContent",
                                    "PreserveSizes", "FillProportional", "ContentAwareFitting"});
    }
    return 0;
  });
}

int32_t IDMLPreferencesReader::readPrintBookletOption() {
  // This record lives in an object behind a pointer. An object of the right class is reused, so
  // fields that the element does not name keep their values; otherwise a new one takes the slot.
  // It must exist before the reference below is bound.
  auto *option = preferences::ownedRecord<VKPrintBookletOption>(&data_->printBookletOption);
  VKPrintBookletOptionRec &record = option->record;
  return in_.readElementItems("PrintBookletOption", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("PrintBookletOption", [&](VKBinaryDict *block) {
        // Without a PageRange entry the range already in the record stays. When there is one,
        // adopt takes over the string, so it must not be released here as well.
        if (VKString *range = designmap::propertyValue(block, "PageRange")) {
          record.PageRange = VKRef<VKString>::adopt(range);
        }
      });
    }
    // "PrintBlankPrinterSpreads" is found at 3 and so becomes bit 2, mask 4.
    const int32_t bit =
        indexIn(name, {"", "AutoAdjustMargins", "MarginsUniformSize", "PrintBlankPrinterSpreads"});
    if (bit > 0)
      setFlag(&record.flags, 1u << (bit - 1), in_.tokenIsTrue());
    else if (name == "BookletType") {
      // "TwoUpSaddleStitch" is 0 and "FourUpConsecutive" is 4.
      record.BookletType =
          indexIn(in_.tokenText(), {"TwoUpSaddleStitch", "TwoUpPerfectBound", "TwoUpConsecutive",
                                    "ThreeUpConsecutive", "FourUpConsecutive"});
    } else if (name == "SpaceBetweenPages")
      record.SpaceBetweenPages = in_.tokenAsDouble();
    else if (name == "BleedBetweenPages")
      record.BleedBetweenPages = in_.tokenAsDouble();
    else if (name == "Creep")
      record.Creep = in_.tokenAsDouble();
    else if (name == "SignatureSize") {
      // The stored value is the position, not the number in the name: "SignatureSize16" becomes 3.
      record.SignatureSize =
          indexIn(in_.tokenText(), {"SignatureSize4", "SignatureSize8", "SignatureSize12",
                                    "SignatureSize16", "SignatureSize32"});
    } else if (name == "TopMargin")
      record.TopMargin = in_.tokenAsDouble();
    else if (name == "BottomMargin")
      record.BottomMargin = in_.tokenAsDouble();
    else if (name == "LeftMargin")
      record.LeftMargin = in_.tokenAsDouble();
    else if (name == "RightMargin")
      record.RightMargin = in_.tokenAsDouble();
    return 0;
  });
}

}  // namespace vkReader
