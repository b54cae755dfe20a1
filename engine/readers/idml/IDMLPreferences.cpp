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
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/enumerations/VKBuiltInStrokeStyles.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLPreferencesReader.h"
#include "engine/readers/idml/IDMLPreferencesSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;

// The dictionary is made on first use and stays in the caller's slot, so a second element of the
// same kind adds to the first one's values instead of starting again. Once this has run the slot
// is never null, which later readers can test for.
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
  // This drops the creating reference, so the dictionary's own reference is what keeps the
  // attribute alive. The pointer returned below points inside that attribute and must not be used
  // after the key is replaced or the dictionary is released.
  attribute->release();
  return &attribute->attributeValue;
}

// Only the letters A to Z are folded, by arithmetic on the character, so the result does not
// depend on the locale. A text shorter than the prefix never matches, and an empty prefix always
// does.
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
  // The prefixes come off in this order, each one optional. "StrokeStyle/$ID/Dashed" loses 11
  // characters to give "/$ID/Dashed", then 5 to give "Dashed". The third test serves a reference
  // that starts at "$ID/" with no slash before it. The removed lengths must stay equal to the
  // lengths of the literals.
  if (startsWithIgnoringCase(text, "StrokeStyle")) text.remove_prefix(11);
  if (startsWithIgnoringCase(text, "/$ID/")) text.remove_prefix(5);
  if (startsWithIgnoringCase(text, "$ID/")) text.remove_prefix(4);
  // The search begins at row 1, so row 0 is never matched, and an empty name ends the table.
  // Unlike the prefixes, the name itself must match in case. An empty text matches nothing,
  // because the loop stops before comparing it with the empty name.
  for (int row = 1; *VKBuiltInStrokeStyles[row].name != 0; ++row) {
    if (text == VKBuiltInStrokeStyles[row].name) {
      if (found != nullptr) *found = true;
      return VKBuiltInStrokeStyles[row].strokeTypeID;
    }
  }
  // The flag lets a caller tell a real match from the solid fallback, since the return value alone
  // can be the same for both. Callers that don't care may pass null.
  if (found != nullptr) *found = false;
  return kVKSolidStrokeType;
}

IDMLPreferencesReader::IDMLPreferencesReader(IDMLReader &reader)
    : in_(reader), data_(reader.dataRec) {}

int32_t IDMLPreferencesReader::readPreferencesPart() {
  return in_.readRootLoop("idPkg:Preferences", [this] { return readPreferencesChild(); });
}

// The reader table holds pointers to members of this class, so this forwarder is needed to give
// the element a row there.
int32_t IDMLPreferencesReader::readHTMLExportPreference() { return in_.readHTMLExportPreference(); }

// Picks the reader for the child element whose name is the current token. The shared option
// elements are tested first because they need a destination record passed in. The rest are looked
// up in the table of readers that take no arguments, and -1 reports an element that none of them
// takes.
int32_t IDMLPreferencesReader::readPreferencesChild() {
  using Reader = int32_t (IDMLPreferencesReader::*)();
  struct Row {
    const char *name;
    Reader reader;
  };
  // Names are compared whole and with case, and none appears twice, so the order of the rows has
  // no effect. To support a new element, add a row and a member function with the Reader
  // signature.
  static const Row kRows[] = {
      {"XMLPreference", &IDMLPreferencesReader::readXMLPreference},
      {"XMLImportPreference", &IDMLPreferencesReader::readXMLImportPreference},
      {"XMLExportPreference", &IDMLPreferencesReader::readXMLExportPreference},
      {"ExportForWebPreference", &IDMLPreferencesReader::readExportForWebPreference},
      {"TransparencyPreference", &IDMLPreferencesReader::readTransparencyPreference},
      {"TransparencyDefaultContainerObject", &IDMLPreferencesReader::readTransparencyDefaults},
      {"TextPreference", &IDMLPreferencesReader::readTextPreference},
      {"TextDefault", &IDMLPreferencesReader::readTextDefault},
      {"DictionaryPreference", &IDMLPreferencesReader::readDictionaryPreference},
      {"AnchoredObjectDefault", &IDMLPreferencesReader::readAnchoredObjectDefault},
      {"FootnoteOption", &IDMLPreferencesReader::readFootnoteOption},
      {"DocumentPreference", &IDMLPreferencesReader::readDocumentPreference},
      {"GridPreference", &IDMLPreferencesReader::readGridPreference},
      {"GuidePreference", &IDMLPreferencesReader::readGuidePreference},
      {"PasteboardPreference", &IDMLPreferencesReader::readPasteboardPreference},
      {"ViewPreference", &IDMLPreferencesReader::readViewPreference},
      {"PrintPreference", &IDMLPreferencesReader::readPrintPreference},
      {"PrintBookletOption", &IDMLPreferencesReader::readPrintBookletOption},
      {"PrintBookletPrintPreference", &IDMLPreferencesReader::readPrintBookletPrintPreference},
      {"IndexOptions", &IDMLPreferencesReader::readIndexOptions},
      {"IndexHeaderSetting", &IDMLPreferencesReader::readIndexHeaderSetting},
      {"PageItemDefault", &IDMLPreferencesReader::readPageItemDefault},
      {"ButtonPreference", &IDMLPreferencesReader::readButtonPreference},
      {"TinDocumentDataObject", &IDMLPreferencesReader::readTinDocumentDataObject},
      {"LayoutGridDataInformation", &IDMLPreferencesReader::readLayoutGridDataInformation},
      {"StoryGridDataInformation", &IDMLPreferencesReader::readStoryGridDataInformation},
      {"CjkGridPreference", &IDMLPreferencesReader::readCjkGridPreference},
      {"MojikumiUiPreference", &IDMLPreferencesReader::readMojikumiUiPreference},
      {"ChapterNumberPreference", &IDMLPreferencesReader::readChapterNumberPreference},
      {"DataMergeOption", &IDMLPreferencesReader::readDataMergeOption},
      {"LayoutAdjustmentPreference", &IDMLPreferencesReader::readLayoutAdjustmentPreference},
      {"EPubExportPreference", &IDMLPreferencesReader::readEPubExportPreference},
      {"EPubFixedLayoutExportPreference",
       &IDMLPreferencesReader::readEPubFixedLayoutExportPreference},
      {"HTMLExportPreference", &IDMLPreferencesReader::readHTMLExportPreference},
  };
  std::string name = in_.tokenText();
  // An element written as "<GridPreference/>" can leave its slash on the token, so
  // "GridPreference/" is cut to "GridPreference" before any comparison. The size test keeps a lone
  // "/" from becoming an empty name.
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  // The shared option elements fill the document's default records.
  if (name == "TextFramePreference") {
    return in_.readNamedChild(
        [this] { return in_.readTextFramePreference(&data_->textFramePreference); });
  }
  if (name == "StoryPreference") {
    return in_.readNamedChild([this] { return in_.readStoryPreference(&data_->storyPreference); });
  }
  if (name == "AnchoredObjectSetting") {
    return in_.readNamedChild(
        [this] { return in_.readAnchoredObjectSetting(&data_->anchoredObjectSetting); });
  }
  if (name == "BaselineFrameGridOption") {
    return in_.readNamedChild([this] {
      VKBaselineFrameGridOption &kept = data_->baselineFrameGridOption;
      // The reader works on a different record type from the one the document keeps, so the option
      // is converted, read into and converted back. Starting from the kept option carries its
      // present values into the record. The result is written back whatever the status, so values
      // read before a failure are kept too.
      VKBaselineFrameGridRec option = VKBaselineFrameGridOf(kept);
      const int32_t status = in_.readBaselineFrameGridOption(&option);
      VKSetBaselineFrameGridOption(&kept, option);
      return status;
    });
  }
  if (name == "TextWrapPreference") {
    return in_.readNamedChild([this] {
      // One element fills two document records, the wrap settings and the contour option.
      return in_.readTextWrapPreference(&data_->textWrapPreference, &data_->contourOption);
    });
  }
  if (name == "MarginPreference") {
    return in_.readNamedChild(
        [this] { return in_.readMarginPreference(&data_->marginPreference); });
  }
  if (name == "FrameFittingOption") {
    // Without page-item defaults there is nowhere to keep it: skipped.
    if (data_->graphicDefaults == nullptr) return -1;
    return in_.readNamedChild(
        [this] { return in_.readFrameFittingOption(data_->graphicDefaults); });
  }
  for (const Row &row : kRows) {
    // Capturing the row by reference is sound because it refers to an element of the static table,
    // which outlives the call.
    if (name == row.name) return in_.readNamedChild([this, &row] { return (this->*row.reader)(); });
  }
  return -1;
}

int32_t IDMLPreferencesReader::readTransparencyDefaults() {
  VKTransparencySettings &settings = data_->defaultTransparency;
  return in_.readElementItems("TransparencyDefaultContainerObject",
                              [&](const std::string &name, bool isChild) {
                                // Attributes of the container itself are accepted and ignored;
                                // only its child elements carry settings.
                                if (!isChild) return 0;
                                std::string child = name;
                                if (child.size() > 1 && child.back() == '/') child.pop_back();
                                // The child's name selects the effect group, and the number found
                                // is used directly as an index into the settings. The negative
                                // result for an unknown name must therefore be caught before the
                                // array is touched.
                                const int32_t group = VKTransparencyGroupNamed(child.c_str());
                                if (group < 0) return IDMLReader::kItemNotHandled;
                                return in_.readEffectSettings(&settings.groups[group]);
                              });
}

// Child elements are effect groups and go to the page-item transparency. Attributes take one of
// three ways: object style names are handed to the reader, those with a schema key become typed
// attributes in the defaults dictionary, and the rest are ignored.
int32_t IDMLPreferencesReader::readPageItemDefault() {
  VKBinaryDict *defaults = madeAttributeDictionary(&data_->graphicDefaults);
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("PageItemDefault");
  return in_.readElementItems("PageItemDefault", [&](const std::string &name, bool isChild) {
    if (isChild) {
      std::string child = name;
      if (child.size() > 1 && child.back() == '/') child.pop_back();
      const int32_t group = VKTransparencyGroupNamed(child.c_str());
      if (group < 0) return IDMLReader::kItemNotHandled;
      return in_.readEffectSettings(&data_->pageItemTransparency.groups[group]);
    }
    // The object styles new frames take are found once Styles.xml is read.
    const int32_t appliedStyle = indexIn(
        name,
        {"", "AppliedGraphicObjectStyle", "AppliedTextObjectStyle", "AppliedGridObjectStyle"});
    // The empty string at the head of the list moves the real names to positions 1 to 3, so a test
    // for more than zero rejects everything else. Subtracting one gives the slot:
    // "AppliedTextObjectStyle" is at position 2 and sets slot 1.
    if (appliedStyle > 0) {
      in_.setDefaultObjectStyleName(appliedStyle - 1, in_.tokenText());
      return 0;
    }
    const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str());
    // An attribute without a schema entry or a positive key has no place in the dictionary.
    // Returning 0 treats it as handled, so the element goes on being read.
    if (entry == nullptr || entry->key <= 0) return 0;
    const int32_t key = entry->key;
    // The search within the name catches each attribute containing "CornerOption", and its own
    // schema key keeps them apart. The stored number is the position in the list, so "BevelCorner"
    // is stored as 4; reordering the names would change the stored values. These tests by name
    // come before the tests by value type, so that such attributes get their codes.
    if (name.find("CornerOption") != std::string::npos) {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          indexIn(in_.tokenText(), {"None", "RoundedCorner", "InverseRoundedCorner", "InsetCorner",
                                    "BevelCorner", "FancyCorner"});
    } else if (name == "EndCap") {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          indexIn(in_.tokenText(), {"ButtEndCap", "RoundEndCap", "ProjectingEndCap"});
    } else if (name == "EndJoin") {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          indexIn(in_.tokenText(), {"MiterEndJoin", "RoundEndJoin", "BevelEndJoin"});
    } else if (name == "ArrowHeadAlignment") {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          indexIn(in_.tokenText(), {"InsidePath", "OutsidePath"});
    } else if (name == "StrokeAlignment") {
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          in_.tokenAsEnum(vkIDMLEnumTable::kStrokeAlignment);
    } else if (name == "LeftLineEnd" || name == "RightLineEnd") {
      // Arrowheads are kept as their position in the arrowhead names.
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          in_.tokenAsEnum(vkIDMLEnumTable::kArrowHead);
    } else if (name == "FillColor" || name == "StrokeColor" || name == "GapColor") {
      // The string returned by the token call is adopted, so it is released at the end of this
      // branch. Only the swatch's number is stored.
      VKRef<VKString> swatch = VKRef<VKString>::adopt(in_.tokenAsString("Color"));
      newAttribute(defaults, key, kVKAttributeTypeInt32)->value.int32 =
          in_.swatchIDForReference(swatch->cString());
    } else if (name == "StrokeType") {
      // The pair starts as 0 and solid, and a name that was not found leaves it so. A found code
      // replaces one half, chosen by the schema's value type: with type 55 the pair becomes the
      // code and solid, with another type 0 and the code.
      VKAttributeValue *value = newAttribute(defaults, key, kVKAttributeTypeIntPair);
      bool found = false;
      const int32_t code = IDMLStrokeTypeForReference(in_.tokenText(), &found);
      value->value.pair[0] = 0;
      value->value.pair[1] = kVKSolidStrokeType;
      if (found) value->value.pair[entry->valueType == 55 ? 0 : 1] = code;
    } else if (entry->valueType == kVKIDMLValueBoolean) {
      newAttribute(defaults, key, kVKAttributeTypeBoolean)->value.byte = in_.tokenIsTrue() ? 1 : 0;
    } else if (entry->valueType == kVKIDMLValueReal) {
      newAttribute(defaults, key, kVKAttributeTypeDouble)->value.real = in_.tokenAsDouble();
    }
    // An attribute whose value type has no branch above also ends here, with nothing stored and no
    // error.
    return 0;
  });
}

int32_t IDMLPreferencesReader::readTextDefault() {
  // The dictionary is made before the test for an empty element, so even "<TextDefault/>" leaves
  // one in the document.
  VKBinaryDict *defaults = madeAttributeDictionary(&data_->textDefaults);
  if (in_.emptyElement()) {
    // An empty element has no content to enter. The flag is cleared so that it is not taken to
    // describe the next element, and the next name is read for the caller's loop. A failure in
    // that read is reported through the failure status.
    in_.setEmptyElement(false);
    in_.readToken(IDMLReader::kTokenName);
    return in_.failureStatus();
  }
  if (!in_.enterElement()) return -3;
  const int32_t status = in_.readSchemaElement(
      defaults, designmap::schemaEntriesNamed("TextDefault"), "TextDefault", false, false);
  // This pairs with the successful enterElement above and runs even when the schema read fails, so
  // the status is held until the element has been left.
  in_.leaveElement();
  return status;
}

// Keeps a print element as XML text instead of parsing it. The slot owns one reference to the
// data, and an earlier value is released only when a new one is ready to take its place.
int32_t IDMLPreferencesReader::readRawPrintElement(const char *name, VKData **slot) {
  if (in_.emptyElement()) {
    // "<Name/>": nothing to keep but the empty element itself.
    in_.setEmptyElement(false);
    in_.readToken(IDMLReader::kTokenName);
    // The text is rebuilt by hand with a leading tab and a closing newline, for example a tab,
    // "<PrintPreference/>" and a line end.
    const std::string text = std::string("\t<") + name + "/>\n";
    VKReleaseAndNull(slot);
    *slot = new VKData(text.data(), static_cast<int64_t>(text.size()));
    return in_.failureStatus();
  }
  VKData *captured = in_.captureElementXML(name);
  // Failure is tested before the null case, so that a failed read is not reported as a merely
  // dropped element. Anything captured up to then is released, and the slot keeps what it held.
  if (in_.failureStatus() != 0) {
    VKReleaseAndNull(&captured);
    return in_.failureStatus();
  }
  if (captured == nullptr) {
    // No capture without a failure costs only this element: a warning is recorded, the slot is
    // left alone, and 0 lets the rest of the preferences be read.
    VKAddDocumentError(&in_, kVKDocumentErrorRead, kVKDocumentErrorWarn,
                       kVKIDMLErrorDroppedPrintElement, name);
    return 0;
  }
  // The reference held by the captured data passes to the slot, so it is not released here.
  VKReleaseAndNull(slot);
  *slot = captured;
  return 0;
}

int32_t IDMLPreferencesReader::readPrintPreference() {
  return readRawPrintElement("PrintPreference", &data_->printPreferenceXML);
}

int32_t IDMLPreferencesReader::readPrintBookletPrintPreference() {
  return readRawPrintElement("PrintBookletPrintPreference", &data_->printBookletPrintPreferenceXML);
}

int32_t IDMLPreferencesReader::readTransparencyPreference() {
  VKTransparencyPreference &preference = data_->transparencyPreference;
  return in_.readElementItems("TransparencyPreference", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLReader::kItemNotHandled;
    // The blending space is stored as an enumeration code and the two light settings as real
    // numbers. Attributes with other names fall through to the 0 below and are ignored.
    if (name == "BlendingSpace")
      preference.BlendingSpace = in_.tokenAsEnum(vkIDMLEnumTable::kBlendingSpace);
    else if (name == "GlobalLightAngle")
      preference.GlobalLightAngle = in_.tokenAsDouble();
    else if (name == "GlobalLightAltitude")
      preference.GlobalLightAltitude = in_.tokenAsDouble();
    return 0;
  });
}

// Elements whose values the model does not keep: read through, so that a
// damaged attribute still ends the read.
int32_t IDMLPreferencesReader::readButtonPreference() {
  return in_.readElementItems("ButtonPreference", [](const std::string &, bool isChild) {
    return isChild ? IDMLReader::kItemNotHandled : 0;
  });
}

int32_t IDMLPreferencesReader::readTinDocumentDataObject() {
  return in_.readElementItems("TinDocumentDataObject", [this](const std::string &, bool isChild) {
    // Every child, whatever its name, is read as a properties block. The null destination means
    // that its contents are passed over without being stored.
    return isChild ? in_.readPropertiesBlock("TinDocumentDataObject", nullptr) : 0;
  });
}

int32_t IDMLPreferencesReader::readMojikumiUiPreference() {
  return in_.readElementItems("MojikumiUiPreference", [](const std::string &, bool isChild) {
    return isChild ? IDMLReader::kItemNotHandled : 0;
  });
}

int32_t IDMLPreferencesReader::readChapterNumberPreference() {
  return in_.readElementItems("ChapterNumberPreference", [this](const std::string &, bool isChild) {
    return isChild ? in_.readPropertiesBlock("ChapterNumberPreference", nullptr) : 0;
  });
}

}  // namespace vkReader
