// Preferences.xml: page set-up, margins, pasteboard, units and rulers,
// guides and grids, layout adjustment and the CJK layout grids.

#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKLayoutPreferenceAttributeTables.h"
#include "engine/model/VKViewPreferenceAttributeTables.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/enumerations/VKEnumIndexCodes.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLPreferencesReader.h"
#include "engine/readers/idml/IDMLPreferencesSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

namespace preferences {

namespace {

// Fills the page, pasteboard, view, guide and grid records and supplies the colour and unit
// lookups they need. Several readers give readAttributeTable a callback for the child block, in
// which stockColor turns named guide and grid colours into ids. The view and CJK grid readers run
// their own item loops because some of their values need a conversion or scaling of their own. The
// two grid data elements go through one shared reader in in_, and a colour that is absent leaves
// its field untouched.
constexpr int32_t kListKind = 13;
// Like kListKind, marks a value that is not a single text, which stockColor refuses.
constexpr int32_t kRecordKind = 14;

}  // namespace

// Walks the block in order and lets the first property of that name decide, even when it yields no
// colour; a later duplicate is not looked at. A null block simply ends the loop before its first
// turn.
void stockColor(IDMLReader *reader, VKBinaryDict *block, const char *name, int32_t *slot) {
  for (int64_t index = 0; block != nullptr && index < block->count(); ++index) {
    auto *property = static_cast<VKProperty *>(block->objectAtIndex(index));
    if (property == nullptr || !property->record.Name ||
        !property->record.Name->isEqualToCString(name))
      continue;
    // A colour written as a list of numbers has no name to look up.
    if (!property->record.value || property->record.children ||
        property->record.valueKind == kListKind || property->record.valueKind == kRecordKind) {
      // Leaves *slot with the caller's value instead of searching on for another entry of the same
      // name.
      return;
    }
    // The prefix is removed before the lookup, and the copy into a std::string gives the
    // null-terminated text that the lookup is passed.
    const std::string colorName(designmap::withoutIDPrefix(property->record.value->cString()));
    // A text that is empty once its prefix is gone writes nothing.
    if (!colorName.empty()) *slot = VKStockColorIDForEnumName(reader->dataRec, colorName.c_str());
    return;
  }
}

// Turns a unit name into its position and lets VKMeasurementUnitsFromIndex map that to the model's
// code, so the order of kUnits must agree with that function. "Millimeters" gives position 4.
int32_t measurementUnits(std::string_view text) {
  static constexpr const char *kUnits[] = {
      "Points", "Picas",         "Inches", "InchesDecimal", "Millimeters", "Centimeters", "Ciceros",
      "Custom", "Agates",        "U",      "Bai",           "Mils",        "Pixels",      "Q",
      "Ha",     "AmericanPoints"};
  text = designmap::withoutIDPrefix(text);
  // Stays -1 for a name that is not in the list, and that value is passed on to the mapping as it
  // is.
  int32_t index = -1;
  for (int32_t position = 0; position < static_cast<int32_t>(std::size(kUnits)); ++position) {
    // The names are distinct, so running on after a match cannot change the result.
    if (text == kUnits[position]) index = position;
  }
  return VKMeasurementUnitsFromIndex(index);
}

}  // namespace preferences

using designmap::indexIn;
using preferences::setFlag;
using preferences::stockColor;

int32_t IDMLPreferencesReader::readDocumentPreference() {
  VKDocumentPreference &record = data_->documentPreference;
  // The callback ignores its two arguments and treats whatever item it is given as the child
  // block; plain attributes are left to the table.
  return in_.readAttributeTable(
      kVKDocumentPreferenceAttributes, &record, [&](const std::string &, bool) {
        return in_.readPropertiesBlock("DocumentPreference", [&](VKBinaryDict *block) {
          stockColor(&in_, block, "ColumnGuideColor", &record.ColumnGuideColor);
          stockColor(&in_, block, "MarginGuideColor", &record.MarginGuideColor);
        });
      });
}

int32_t IDMLPreferencesReader::readPasteboardPreference() {
  VKPasteboardPreference &record = data_->pasteboardPreference;
  return in_.readAttributeTable(
      kVKPasteboardPreferenceAttributes, &record, [&](const std::string &, bool) {
        // The three colours are looked up separately, so one missing entry does not keep the
        // others from being stored.
        return in_.readPropertiesBlock("PasteboardPreference", [&](VKBinaryDict *block) {
          stockColor(&in_, block, "PreviewBackgroundColor", &record.PreviewBackgroundColor);
          stockColor(&in_, block, "BleedGuideColor", &record.BleedGuideColor);
          stockColor(&in_, block, "SlugGuideColor", &record.SlugGuideColor);
        });
      });
}

// Walks the table row by row instead of calling readAttributeTable, so that unit attributes can go
// through measurementUnits. Other rows are stored by the reader's own conversion.
int32_t IDMLPreferencesReader::readViewPreference() {
  VKViewPreference &record = data_->viewPreference;
  const VKIDMLAttributeTable &table = kVKViewPreferenceAttributes;
  return in_.readElementItems(table.element, [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLReader::kItemNotHandled;
    // Only rows marked for reading are asked for; a name without such a row gives null and is
    // skipped with a plain 0.
    const VKIDMLAttribute *row = VKIDMLAttributeNamed(table, name.c_str(), kVKIDMLAttributeRead);
    if (row == nullptr) return 0;
    // The row's conversion decides, not the attribute's name, so a further unit attribute in the
    // table is handled without a change here.
    if (row->conversion == kVKIDMLConvertMeasurementUnits) {
      row->field.set(&record, preferences::measurementUnits(in_.tokenText()));
    } else {
      in_.storeAttributeToken(*row, &record);
    }
    return 0;
  });
}

int32_t IDMLPreferencesReader::readGuidePreference() {
  VKGuidePreference &record = data_->guidePreference;
  return in_.readAttributeTable(
      kVKGuidePreferenceAttributes, &record, [&](const std::string &, bool) {
        // The colour comes from the child block, while the table fills the rest of the same
        // record, so both paths must refer to one record.
        return in_.readPropertiesBlock("GuidePreference", [&](VKBinaryDict *block) {
          stockColor(&in_, block, "RulerGuidesColor", &record.RulerGuidesColor);
        });
      });
}

int32_t IDMLPreferencesReader::readGridPreference() {
  VKGridPreference &record = data_->gridPreference;
  return in_.readAttributeTable(
      kVKGridPreferenceAttributes, &record, [&](const std::string &, bool) {
        // Two independent lookups in one block: each scans from the start, so the order of the
        // entries does not matter.
        return in_.readPropertiesBlock("GridPreference", [&](VKBinaryDict *block) {
          stockColor(&in_, block, "GridColor", &record.GridColor);
          stockColor(&in_, block, "BaselineColor", &record.BaselineColor);
        });
      });
}

int32_t IDMLPreferencesReader::readLayoutAdjustmentPreference() {
  return in_.readAttributeTable(kVKLayoutAdjustmentPreferenceAttributes,
                                &data_->layoutAdjustmentPreference);
}

// Flags go to bits, and MinimumScale is divided by 100 to turn a percentage into a factor: 50 is
// stored as 0.5.
int32_t IDMLPreferencesReader::readCjkGridPreference() {
  VKCjkGridPreference &record = data_->cjkGridPreference;
  return in_.readElementItems("CjkGridPreference", [&](const std::string &name, bool isChild) {
    // The block is read with no handler, so nothing from it reaches the record.
    if (isChild) return in_.readPropertiesBlock("CjkGridPreference", nullptr);
    // The empty entry makes the first flag 1: "SingleLineColorMode" is found at 4 and sets mask 1
    // << 3, which is 8.
    const int32_t bit =
        indexIn(name, {"", "ShowAllLayoutGrids", "ShowAllFrameGrids", "SnapToLayoutGrid",
                       "SingleLineColorMode", "ICFMode", "UseCircularCells", "ShowCharacterCount"});
    if (bit > 0)
      setFlag(&record.flags, 1u << (bit - 1), in_.tokenIsTrue());
    else if (name == "ColorEveryNthCell")
      record.ColorEveryNthCell = in_.tokenAsInt();
    else if (name == "MinimumScale")
      record.MinimumScale = in_.tokenAsDouble() / 100;
    return 0;
  });
}

// Shares its reader with the story grid; apart from the name and the target, the last argument is
// the only difference, so keep false here and true there.
int32_t IDMLPreferencesReader::readLayoutGridDataInformation() {
  return in_.readGridData("LayoutGridDataInformation", &data_->layoutGridDataInformation, false);
}

int32_t IDMLPreferencesReader::readStoryGridDataInformation() {
  return in_.readGridData("StoryGridDataInformation", &data_->storyGridDataInformation, true);
}

}  // namespace vkReader
