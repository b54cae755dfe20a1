// Resources/Preferences.xml: the root loop and its table of preference
// elements, the transparency, page-item and text defaults, the print
// elements kept as XML, and the elements read and dropped.

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKTransparencyAttributeTables.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/enumerations/VKBuiltInStrokeStyles.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLPreferencesSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;

constexpr int32_t kStrokeAlignmentTable = 248;
constexpr int32_t kArrowHeadTable = 12;
constexpr int32_t kBlendingSpaceTable = 26;

VKBinaryDict *madeAttributeDictionary(VKBinaryDict **slot) {
  if (*slot == nullptr) *slot = new VKBinaryDict(256, 64);
  return *slot;
}

// A new attribute stored under key, replacing one stored there.
VKAttributeValue *newAttribute(VKBinaryDict *dictionary, int32_t key, int32_t type) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = key;
  attribute->attributeValue.type = type;
  dictionary->setObjectForKey(attribute, key, 0, 0);
  attribute->release();
  return &attribute->attributeValue;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t index = 0; index < prefix.size(); ++index) {
    char c = text[index];
    char p = prefix[index];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
    if (c != p) return false;
  }
  return true;
}

}  // namespace

// The stroke-type code of a stroke style reference ("StrokeStyle/$ID/Dashed");
// solid for a name that no built-in style has.
int32_t IDMLStrokeTypeForReference(std::string_view text, bool *found) {
  if (startsWithIgnoringCase(text, "StrokeStyle")) text.remove_prefix(11);
  if (startsWithIgnoringCase(text, "/$ID/")) text.remove_prefix(5);
  if (startsWithIgnoringCase(text, "$ID/")) text.remove_prefix(4);
  for (int row = 1; *VKBuiltInStrokeStyles[row].name != 0; ++row) {
    if (text == VKBuiltInStrokeStyles[row].name) {
      if (found != nullptr) *found = true;
      return VKBuiltInStrokeStyles[row].strokeTypeID;
    }
  }
  if (found != nullptr) *found = false;
  return kVKSolidStrokeType;
}

int32_t IDMLReader::readPreferencesPart() {
  return readRootLoop("idPkg:Preferences", [this] { return readPreferencesChild(); });
}

int32_t IDMLReader::readPreferencesChild() {
  using Reader = int32_t (IDMLReader::*)();
  struct Row {
    const char *name;
    Reader reader;
  };
  static const Row kRows[] = {
      {"XMLPreference", &IDMLReader::readXMLPreference},
      {"XMLImportPreference", &IDMLReader::readXMLImportPreference},
      {"XMLExportPreference", &IDMLReader::readXMLExportPreference},
      {"ExportForWebPreference", &IDMLReader::readExportForWebPreference},
      {"TransparencyPreference", &IDMLReader::readTransparencyPreference},
      {"TransparencyDefaultContainerObject", &IDMLReader::readTransparencyDefaults},
      {"TextPreference", &IDMLReader::readTextPreference},
      {"TextDefault", &IDMLReader::readTextDefault},
      {"DictionaryPreference", &IDMLReader::readDictionaryPreference},
      {"AnchoredObjectDefault", &IDMLReader::readAnchoredObjectDefault},
      {"FootnoteOption", &IDMLReader::readFootnoteOption},
      {"DocumentPreference", &IDMLReader::readDocumentPreference},
      {"GridPreference", &IDMLReader::readGridPreference},
      {"GuidePreference", &IDMLReader::readGuidePreference},
      {"PasteboardPreference", &IDMLReader::readPasteboardPreference},
      {"ViewPreference", &IDMLReader::readViewPreference},
      {"PrintPreference", &IDMLReader::readPrintPreference},
      {"PrintBookletOption", &IDMLReader::readPrintBookletOption},
      {"PrintBookletPrintPreference", &IDMLReader::readPrintBookletPrintPreference},
      {"IndexOptions", &IDMLReader::readIndexOptions},
      {"IndexHeaderSetting", &IDMLReader::readIndexHeaderSetting},
      {"PageItemDefault", &IDMLReader::readPageItemDefault},
      {"ButtonPreference", &IDMLReader::readButtonPreference},
      {"TinDocumentDataObject", &IDMLReader::readTinDocumentDataObject},
      {"LayoutGridDataInformation", &IDMLReader::readLayoutGridDataInformation},
      {"StoryGridDataInformation", &IDMLReader::readStoryGridDataInformation},
      {"CjkGridPreference", &IDMLReader::readCjkGridPreference},
      {"MojikumiUiPreference", &IDMLReader::readMojikumiUiPreference},
      {"ChapterNumberPreference", &IDMLReader::readChapterNumberPreference},
      {"DataMergeOption", &IDMLReader::readDataMergeOption},
      {"LayoutAdjustmentPreference", &IDMLReader::readLayoutAdjustmentPreference},
      {"EPubExportPreference", &IDMLReader::readEPubExportPreference},
      {"EPubFixedLayoutExportPreference", &IDMLReader::readEPubFixedLayoutExportPreference},
      {"HTMLExportPreference", &IDMLReader::readHTMLExportPreference},
  };
  std::string name = tokenText();
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  // The shared option elements fill the document's default records.
  if (name == "TextFramePreference") {
    return readNamedChild(
        [this] { return readTextFramePreference(&dataRec->textFramePreference); });
  }
  if (name == "StoryPreference") {
    return readNamedChild([this] { return readStoryPreference(&dataRec->storyPreference); });
  }
  if (name == "AnchoredObjectSetting") {
    return readNamedChild(
        [this] { return readAnchoredObjectSetting(&dataRec->anchoredObjectSetting); });
  }
  if (name == "BaselineFrameGridOption") {
    return readNamedChild([this] {
      VKBaselineFrameGridOption &kept = dataRec->baselineFrameGridOption;
      VKBaselineFrameGridRec option;
      option.UseCustomBaselineFrameGrid = kept.UseCustomBaselineFrameGrid;
      option.StartingOffsetForBaselineFrameGrid = kept.StartingOffsetForBaselineFrameGrid;
      option.BaselineFrameGridRelativeOption = kept.BaselineFrameGridRelativeOption;
      option.BaselineFrameGridIncrement = kept.BaselineFrameGridIncrement;
      option.BaselineFrameGridColor = kept.BaselineFrameGridColor;
      const int32_t status = readBaselineFrameGridOption(&option);
      kept.UseCustomBaselineFrameGrid = option.UseCustomBaselineFrameGrid;
      kept.StartingOffsetForBaselineFrameGrid = option.StartingOffsetForBaselineFrameGrid;
      kept.BaselineFrameGridRelativeOption = option.BaselineFrameGridRelativeOption;
      kept.BaselineFrameGridIncrement = option.BaselineFrameGridIncrement;
      kept.BaselineFrameGridColor = option.BaselineFrameGridColor;
      return status;
    });
  }
  if (name == "TextWrapPreference") {
    return readNamedChild([this] {
      return readTextWrapPreference(&dataRec->textWrapPreference, &dataRec->contourOption);
    });
  }
  if (name == "MarginPreference") {
    return readNamedChild([this] { return readMarginPreference(&dataRec->marginPreference); });
  }
  if (name == "FrameFittingOption") {
    // Without page-item defaults there is nowhere to keep it: skipped.
    if (dataRec->graphicDefaults == nullptr) return -1;
    return readNamedChild([this] { return readFrameFittingOption(dataRec->graphicDefaults); });
  }
  for (const Row &row : kRows) {
    if (name == row.name) return readNamedChild([this, &row] { return (this->*row.reader)(); });
  }
  return -1;
}

int32_t IDMLReader::readTransparencyDefaults() {
  VKTransparencySettings &settings = dataRec->defaultTransparency;
  return readElementItems("TransparencyDefaultContainerObject",
                          [&](const std::string &name, bool isChild) {
                            if (!isChild) return 0;
                            std::string child = name;
                            if (child.size() > 1 && child.back() == '/') child.pop_back();
                            const int32_t group = VKTransparencyGroupNamed(child.c_str());
                            if (group < 0) return kItemNotHandled;
                            return readEffectSettings(&settings.groups[group]);
                          });
}

int32_t IDMLReader::readPageItemDefault() {
  VKBinaryDict *defaults = madeAttributeDictionary(&dataRec->graphicDefaults);
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("PageItemDefault");
  return readElementItems("PageItemDefault", [&](const std::string &name, bool isChild) {
    if (isChild) {
      std::string child = name;
      if (child.size() > 1 && child.back() == '/') child.pop_back();
      const int32_t group = VKTransparencyGroupNamed(child.c_str());
      if (group < 0) return kItemNotHandled;
      return readEffectSettings(&dataRec->pageItemTransparency.groups[group]);
    }
    // The object styles new frames take are found once Styles.xml is read.
    const int32_t appliedStyle = indexIn(
        name,
        {"", "AppliedGraphicObjectStyle", "AppliedTextObjectStyle", "AppliedGridObjectStyle"});
    if (appliedStyle > 0) {
      defaultObjectStyleNames_[appliedStyle - 1] = tokenText();
      return 0;
    }
    const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str());
    if (entry == nullptr || entry->key <= 0) return 0;
    const int32_t key = entry->key;
    if (name.find("CornerOption") != std::string::npos) {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          indexIn(tokenText(), {"None", "RoundedCorner", "InverseRoundedCorner", "InsetCorner",
                                "BevelCorner", "FancyCorner"});
    } else if (name == "EndCap") {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          indexIn(tokenText(), {"ButtEndCap", "RoundEndCap", "ProjectingEndCap"});
    } else if (name == "EndJoin") {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          indexIn(tokenText(), {"MiterEndJoin", "RoundEndJoin", "BevelEndJoin"});
    } else if (name == "ArrowHeadAlignment") {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          indexIn(tokenText(), {"InsidePath", "OutsidePath"});
    } else if (name == "StrokeAlignment") {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          tokenAsEnum(kStrokeAlignmentTable);
    } else if (name == "LeftLineEnd" || name == "RightLineEnd") {
      // Arrowheads are kept as their position in the arrowhead names.
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          tokenAsEnum(kArrowHeadTable);
    } else if (name == "FillColor" || name == "StrokeColor" || name == "GapColor") {
      VKRef<VKString> swatch = VKRef<VKString>::adopt(tokenAsString("Color"));
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          swatchIDForReference(swatch->cString());
    } else if (name == "StrokeType") {
      VKAttributeValue *value = newAttribute(defaults, key, kVKAttributeTypeIntPair);
      bool found = false;
      const int32_t code = IDMLStrokeTypeForReference(tokenText(), &found);
      value->value.pair[0] = 0;
      value->value.pair[1] = kVKSolidStrokeType;
      if (found) value->value.pair[entry->valueType == 55 ? 0 : 1] = code;
    } else if (entry->valueType == kVKIDMLValueBoolean) {
      newAttribute(defaults, key, kVKAttributeTypeBoolean)->value.byte = tokenIsTrue() ? 1 : 0;
    } else if (entry->valueType == kVKIDMLValueReal) {
      newAttribute(defaults, key, kVKAttributeTypeDouble)->value.real = tokenAsDouble();
    }
    return 0;
  });
}

int32_t IDMLReader::readTextDefault() {
  VKBinaryDict *defaults = madeAttributeDictionary(&dataRec->textDefaults);
  if (emptyElement()) {
    setEmptyElement(false);
    readToken(kTokenName);
    return failureStatus();
  }
  if (!enterElement()) return -3;
  const int32_t status = readSchemaElement(defaults, designmap::schemaEntriesNamed("TextDefault"),
                                           "TextDefault", false, false);
  leaveElement();
  return status;
}

// Copies the element whose name was just read, from its start tag to its
// own end, as long as it is one well-formed element; otherwise null (and
// the element is passed over).
VKData *IDMLReader::captureElementXML(const char *name) {
  if (name == nullptr) return nullptr;
  std::string bytes = "\t<";
  bytes += name;
  skipWhitespace(true);
  if (peekChar() != '>' && peekChar() != '/') bytes += ' ';
  std::vector<std::string> open;
  open.emplace_back(name);
  bool inTag = true;    // inside a start or end tag
  bool endTag = false;  // the tag is an end tag
  char quote = 0;       // the quote of an open attribute value
  std::string tagName;  // the name of the tag being read
  bool naming = false;  // tagName is still being read
  char previous = 0;
  for (;;) {
    const uint8_t c = nextChar();
    if (c == 0 || !takeCaptured(1)) return nullptr;
    bytes.push_back(static_cast<char>(c));
    if (inTag) {
      if (quote != 0) {
        if (c == static_cast<uint8_t>(quote)) quote = 0;
      } else if (naming &&
                 (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/')) {
        naming = false;
        if (endTag) {
          if (open.empty() || open.back() != tagName) return nullptr;
          open.pop_back();
        } else {
          open.push_back(tagName);
        }
      } else if (naming) {
        tagName.push_back(static_cast<char>(c));
      } else if (c == '"' || c == '\'') {
        quote = static_cast<char>(c);
      }
      if (quote == 0 && !naming && c == '>') {
        inTag = false;
        if (previous == '/' && !endTag) open.pop_back();
        if (open.empty()) {
          bytes += "\n";
          auto *data = new VKData(1, static_cast<int64_t>(bytes.size()), 0, 64, false);
          std::memcpy(data->bytes(), bytes.data(), bytes.size());
          return data;
        }
      }
      previous = static_cast<char>(c);
      continue;
    }
    if (c != '<') continue;
    // Markup in content: a comment, CDATA or instruction is copied whole;
    // a tag starts.
    const uint8_t next = peekChar();
    if (next == '!' || next == '?') {
      const char *terminator = next == '?' ? "?>" : nullptr;
      std::string rest;
      for (;;) {
        const uint8_t d = nextChar();
        if (d == 0 || !takeCaptured(1)) return nullptr;
        bytes.push_back(static_cast<char>(d));
        rest.push_back(static_cast<char>(d));
        if (terminator == nullptr && rest.size() == 3) {
          terminator = rest == "!--" ? "-->" : rest == "![C" ? "]]>" : ">";
        }
        if (terminator != nullptr && rest.size() >= 3 + std::strlen(terminator) - 1 &&
            rest.compare(rest.size() - std::strlen(terminator), std::string::npos, terminator) ==
                0) {
          break;
        }
      }
      continue;
    }
    inTag = true;
    endTag = next == '/';
    if (endTag) {
      nextChar();
      if (!takeCaptured(1)) return nullptr;
      bytes.push_back('/');
    }
    tagName.clear();
    naming = true;
    previous = 0;
  }
}

int32_t IDMLReader::readRawPrintElement(const char *name, VKData **slot) {
  if (emptyElement()) {
    // "<Name/>": nothing to keep but the empty element itself.
    setEmptyElement(false);
    readToken(kTokenName);
    const std::string text = std::string("\t<") + name + "/>\n";
    VKReleaseAndNull(slot);
    *slot = new VKData(text.data(), static_cast<int64_t>(text.size()));
    return failureStatus();
  }
  VKData *captured = captureElementXML(name);
  if (failureStatus() != 0) {
    VKReleaseAndNull(&captured);
    return failureStatus();
  }
  if (captured == nullptr) {
    VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn,
                       kVKIDMLErrorDroppedPrintElement, name);
    return 0;
  }
  VKReleaseAndNull(slot);
  *slot = captured;
  return 0;
}

int32_t IDMLReader::readPrintPreference() {
  return readRawPrintElement("PrintPreference", &dataRec->printPreferenceXML);
}

int32_t IDMLReader::readPrintBookletPrintPreference() {
  return readRawPrintElement("PrintBookletPrintPreference",
                             &dataRec->printBookletPrintPreferenceXML);
}

int32_t IDMLReader::readTransparencyPreference() {
  VKTransparencyPreference &preference = dataRec->transparencyPreference;
  return readElementItems("TransparencyPreference", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "BlendingSpace")
      preference.BlendingSpace = tokenAsEnum(kBlendingSpaceTable);
    else if (name == "GlobalLightAngle")
      preference.GlobalLightAngle = tokenAsDouble();
    else if (name == "GlobalLightAltitude")
      preference.GlobalLightAltitude = tokenAsDouble();
    return 0;
  });
}

// Elements whose values the model does not keep: read through, so that a
// damaged attribute still ends the read.
int32_t IDMLReader::readButtonPreference() {
  return readElementItems("ButtonPreference", [](const std::string &, bool isChild) {
    return isChild ? kItemNotHandled : 0;
  });
}

int32_t IDMLReader::readTinDocumentDataObject() {
  return readElementItems("TinDocumentDataObject", [this](const std::string &, bool isChild) {
    return isChild ? readPropertiesBlock("TinDocumentDataObject", nullptr) : 0;
  });
}

int32_t IDMLReader::readMojikumiUiPreference() {
  return readElementItems("MojikumiUiPreference", [](const std::string &, bool isChild) {
    return isChild ? kItemNotHandled : 0;
  });
}

int32_t IDMLReader::readChapterNumberPreference() {
  return readElementItems("ChapterNumberPreference", [this](const std::string &, bool isChild) {
    return isChild ? readPropertiesBlock("ChapterNumberPreference", nullptr) : 0;
  });
}

}  // namespace vkReader
