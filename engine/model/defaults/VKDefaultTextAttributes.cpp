/*
 * Keeps a document's default text attributes in two forms made from one table, kVKTextDefaultRows:
 * the fields of defaultCharAttribs and defaultParaAttribs, and a dictionary under the keys of the
 * TextDefault element. VKCreateDefaultTextAttributes first has VKInitDefaultTextAttribs fill the
 * records, then goes through the rows again and takes each number from its record field where it
 * has one. The remaining functions copy, reset and release such records, and
 * VKDefaultFontFamilyName turns the font ID in the dictionary into a family name.
 */
#include "engine/model/defaults/VKDefaultTextAttributes.h"

#include <array>
#include <new>
#include <utility>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/defaults/VKTextDefaultRows.h"

namespace {

constexpr int64_t kTextDefaultsCapacity = 300;
constexpr int64_t kTextDefaultsGrowStep = 64;
// The key of an attribute in textDefaults, not a font. The value stored under it is the font's ID,
// which in turn is the key into fontFamilies.
constexpr int32_t kAppliedFontID = 6955;

// The record members that hold the default strings. The paragraph record
// keeps its strings among its reader objects.
VKRef<VKString> *characterString(VKCharAttribs *record, VKTextDefaultString member) {
  switch (member) {
    case VKTextDefaultString::fontStyle:
      return &record->fontStyleName;
    case VKTextDefaultString::rubyString:
      return &record->readerTexts[0];
    case VKTextDefaultString::rubyFontStyle:
      return &record->readerTexts[1];
    case VKTextDefaultString::kentenFontStyle:
      return &record->readerTexts[2];
    default:
      return nullptr;
  }
}

// Null for character members and for none, just as characterString is null for paragraph members,
// so callers try one after the other and at most one of them answers.
VKRef<VKObject> *paragraphObject(VKParaAttribs *record, VKTextDefaultString member) {
  switch (member) {
    case VKTextDefaultString::bulletsFontStyle:
      return &record->readerObjects[0];
    case VKTextDefaultString::numberingExpression:
      return &record->readerObjects[1];
    case VKTextDefaultString::bulletsTextAfter:
      return &record->readerObjects[2];
    default:
      return nullptr;
  }
}

// The record's string for a row; with create, a missing one is first made
// from the row's default text. Null when there is none (or no memory).
VKString *recordString(VKDocumentDataRec *rec, const VKTextDefaultRow &row, bool create) {
  if (VKRef<VKString> *slot = characterString(&rec->defaultCharAttribs, row.stringMember)) {
    if (!*slot && create) *slot = VKRef<VKString>::adopt(new (std::nothrow) VKString(row.text));
    return slot->get();
  }
  if (VKRef<VKObject> *slot = paragraphObject(&rec->defaultParaAttribs, row.stringMember)) {
    if (!*slot && create) *slot = VKRef<VKObject>::adopt(new (std::nothrow) VKString(row.text));
    // Paragraph slots are typed as plain objects, so the string has to be cast back. An object of
    // another class is left in its slot and gives null, which storeRow reports as a failure.
    return dynamic_cast<VKString *>(slot->get());
  }
  return nullptr;
}

// The number for the user's language; a result of 0 or less from the lookup falls back to US
// English.
int32_t defaultLanguage() {
  const int32_t language = VKLanguageForRegionCode(VKLanguageType());
  return language > 0 ? language : kVKLanguageNumberEnglishUSA;
}

// The value of a row that is not kept in a record field.
double rowValue(const VKDocumentDataRec *rec, const VKTextDefaultRow &row) {
  // These IDs are read as they stand at the time of the call, so they must be assigned beforehand;
  // one that is still 0 is passed on as 0. An int32_t fits a double exactly, so no ID changes on
  // the way.
  switch (row.source) {
    case VKTextDefaultSource::blackSwatch:
      return rec->blackSwatchID;
    case VKTextDefaultSource::noneSwatch:
      return rec->noneSwatchID;
    case VKTextDefaultSource::noCharacterStyle:
      return rec->builtInIDs[kVKSlotNoCharacterStyle];
    case VKTextDefaultSource::language:
      return rec->defaultParaAttribs.appliedLanguage;
    case VKTextDefaultSource::font:
      return rec->defaultCharAttribs.appliedFont;
    default:
      return row.number;
  }
}

// The value of a row, read from its record field when it has one.
double fieldValue(const VKDocumentDataRec *rec, const VKTextDefaultRow &row) {
  // A row names its field by a member pointer, and a null one means it has no field of that kind.
  // Reading the field first means a dictionary made after a record was edited takes the edited
  // number, not the table's.
  if (row.characterInteger) return rec->defaultCharAttribs.*row.characterInteger;
  if (row.characterReal) return rec->defaultCharAttribs.*row.characterReal;
  if (row.paragraphInteger) return rec->defaultParaAttribs.*row.paragraphInteger;
  if (row.paragraphReal) return rec->defaultParaAttribs.*row.paragraphReal;
  return rowValue(rec, row);
}

// Does nothing for a row without a field. Integer fields drop any fraction, so 2.9 would be stored
// as 2.
void setField(VKDocumentDataRec *rec, const VKTextDefaultRow &row, double value) {
  if (row.characterInteger)
    rec->defaultCharAttribs.*row.characterInteger = static_cast<int32_t>(value);
  if (row.characterReal) rec->defaultCharAttribs.*row.characterReal = value;
  if (row.paragraphInteger)
    rec->defaultParaAttribs.*row.paragraphInteger = static_cast<int32_t>(value);
  if (row.paragraphReal) rec->defaultParaAttribs.*row.paragraphReal = value;
}

// The TextDefault element's entry for each row (null for a name it does not
// list). Rows and schema are constant, so the names are looked up once per
// process rather than for every dictionary made.
const std::array<const VKIDMLSchemaEntry *, kVKTextDefaultRowCount> &rowEntries() {
  static const auto entries = [] {
    std::array<const VKIDMLSchemaEntry *, kVKTextDefaultRowCount> found{};
    const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kVKTextDefaultKind);
    for (int index = 0; index < kVKTextDefaultRowCount; ++index)
      found[index] = VKIDMLSchemaEntryByName(list, kVKTextDefaultRows[index].name);
    return found;
  }();
  return entries;
}

// Stores one row under its entry; false when the dictionary could not take
// it. Rows whose name the TextDefault element does not list store nothing.
bool storeRow(VKDocumentDataRec *rec, const VKTextDefaultRow &row, const VKIDMLSchemaEntry *entry,
              VKBinaryDict *dictionary) {
  // Counts as success, because a false here would make VKCreateDefaultTextAttributes give up the
  // whole dictionary.
  if (entry == nullptr) return true;
  switch (row.source) {
    case VKTextDefaultSource::string: {
      const VKString *text = recordString(rec, row, true);
      if (text == nullptr) return false;
      return VKSetAttributeForEntry(dictionary, entry, &text) != nullptr;
    }
    case VKTextDefaultSource::point: {
      // The row's one number serves for both coordinates: 5 becomes {5, 5}.
      const double point[2] = {row.number, row.number};
      return VKSetAttributeForEntry(dictionary, entry, point) != nullptr;
    }
    case VKTextDefaultSource::tabList: {
      // Stores a null tab list, so the attribute exists but holds no tabs. As with the strings,
      // the address of the pointer is passed, not the pointer itself.
      const VKData *noTabs = nullptr;
      return VKSetAttributeForEntry(dictionary, entry, &noTabs) != nullptr;
    }
    case VKTextDefaultSource::present:
      return VKSetAttributeForEntry(dictionary, entry, nullptr) != nullptr;
    default:
      return VKSetNumberForEntry(dictionary, entry, fieldValue(rec, row)) != nullptr;
  }
}

}  // namespace

// Fills both records from the table, once per document. Numbers go in first and strings in a
// second pass, since a string row is found by its stringMember and not by a field pointer.
void VKInitDefaultTextAttribs(VKDocumentDataRec *rec) {
  if (rec == nullptr || (rec->documentFlags & kVKDocumentFlagDefaultTextAttributesSet) != 0) return;
  rec->documentFlags |= kVKDocumentFlagDefaultTextAttributesSet;

  VKCharAttribs &character = rec->defaultCharAttribs;
  VKParaAttribs &paragraph = rec->defaultParaAttribs;
  // Has to come before the loop: rowValue answers a language row from this very field.
  paragraph.appliedLanguage = defaultLanguage();
  // A font chosen before the first call is kept; only 0 is replaced by the default.
  if (character.appliedFont == 0) character.appliedFont = kVKDefaultFontID;
  for (const VKTextDefaultRow &row : kVKTextDefaultRows) {
    // rowValue reads a font row from appliedFont, which has just been settled, so there is nothing
    // new to store.
    if (row.source == VKTextDefaultSource::font) continue;
    setField(rec, row, rowValue(rec, row));
  }
  for (const VKTextDefaultRow &row : kVKTextDefaultRows) {
    if (row.stringMember == VKTextDefaultString::none) continue;
    // Replaces whatever the slot held. If memory runs out the slot is left empty, and recordString
    // tries again when a dictionary is made.
    if (VKRef<VKString> *slot = characterString(&character, row.stringMember)) {
      *slot = VKRef<VKString>::adopt(new (std::nothrow) VKString(row.text));
    } else if (VKRef<VKObject> *object = paragraphObject(&paragraph, row.stringMember)) {
      *object = VKRef<VKObject>::adopt(new (std::nothrow) VKString(row.text));
    }
  }
}

// Returns a new dictionary that the caller owns, or null for a null rec, for lack of memory or
// when a row cannot be stored.
VKBinaryDict *VKCreateDefaultTextAttributes(VKDocumentDataRec *rec) {
  if (rec == nullptr) return nullptr;
  VKInitDefaultTextAttribs(rec);
  auto dictionary = VKRef<VKBinaryDict>::adopt(
      new (std::nothrow) VKBinaryDict(kTextDefaultsCapacity, kTextDefaultsGrowStep));
  if (!dictionary) return nullptr;
  const auto &entries = rowEntries();
  for (int index = 0; index < kVKTextDefaultRowCount; ++index) {
    // Row and entry match by index, both being in table order. On failure the VKRef frees the
    // half-filled dictionary, so the caller gets a complete one or none.
    if (!storeRow(rec, kVKTextDefaultRows[index], entries[index], dictionary.get())) return nullptr;
  }
  return dictionary.detach();
}

// Writes the family name of the default font, or a fallback chosen by script. No buffer size is
// passed to the copy, so out must have room for the longest text VKStrCopyMax writes.
void VKDefaultFontFamilyName(const VKDocumentDataRec *rec, char *out) {
  if (out == nullptr) return;
  // Done before rec is tested, so a null rec still leaves the caller a valid empty string.
  out[0] = 0;
  if (rec == nullptr) return;
  double font = 0;
  if (VKGetAttribute(rec->textDefaults, kAppliedFontID, &font) != nullptr && font != 0 &&
      rec->fontFamilies != nullptr) {
    const auto *family = dynamic_cast<const VKFontFamily *>(
        rec->fontFamilies->objectForKey(static_cast<int32_t>(font)));
    // A font that is not in fontFamilies, or has no name, falls through to the names by script
    // below.
    if (family != nullptr && family->record.Name) {
      VKStrCopyMax(out, family->record.Name->cString());
      return;
    }
  }
  const char *name = "Minion Pro";
  // Arabic is tested first, so a document with both Arabic and Hebrew flags gets "Adobe Arabic".
  if ((rec->documentFlags & (kVKDocumentFlagArabicScript | kVKDocumentFlagArabic)) != 0) {
    name = "Adobe Arabic";
  } else if ((rec->documentFlags & (kVKDocumentFlagHebrewScript | kVKDocumentFlagHebrew)) != 0) {
    name = "Adobe Hebrew";
  }
  VKStrCopyMax(out, name);
}

void VKReleaseDefaultTextAttribs(VKDocumentDataRec *rec) {
  // Without the flag the records were never filled here. The flag is not cleared afterwards, so
  // VKInitDefaultTextAttribs will not fill them again.
  if (rec == nullptr || (rec->documentFlags & kVKDocumentFlagDefaultTextAttributesSet) == 0) return;
  VKReleaseCharAttribs(&rec->defaultCharAttribs);
  VKReleaseParaAttribs(&rec->defaultParaAttribs);
}

// Sets the numbers back to the document's defaults while the record keeps its own strings. A
// record with its own fontStyleName and a changed size gets the default size and still has that
// name.
void VKResetCharAttribs(VKDocumentDataRec *rec, VKCharAttribs *record) {
  if (rec == nullptr || record == nullptr || record == &rec->defaultCharAttribs) return;
  // The strings are moved aside because the assignment of the whole record below would replace
  // them with references to the default ones. A slot that was empty is empty again afterwards, not
  // filled with the default.
  VKCharAttribs kept;
  kept.fontStyleName = std::move(record->fontStyleName);
  kept.fontName = std::move(record->fontName);
  for (int index = 0; index < 3; ++index)
    kept.readerTexts[index] = std::move(record->readerTexts[index]);
  *record = rec->defaultCharAttribs;
  record->fontStyleName = std::move(kept.fontStyleName);
  record->fontName = std::move(kept.fontName);
  for (int index = 0; index < 3; ++index)
    record->readerTexts[index] = std::move(kept.readerTexts[index]);
}

// The paragraph counterpart of VKResetCharAttribs: the reader objects and the tab list survive,
// all else comes from the defaults.
void VKResetParaAttribs(VKDocumentDataRec *rec, VKParaAttribs *record) {
  if (rec == nullptr || record == nullptr || record == &rec->defaultParaAttribs) return;
  VKParaAttribs kept;
  for (int index = 0; index < 3; ++index)
    kept.readerObjects[index] = std::move(record->readerObjects[index]);
  kept.tabList = std::move(record->tabList);
  *record = rec->defaultParaAttribs;
  for (int index = 0; index < 3; ++index)
    record->readerObjects[index] = std::move(kept.readerObjects[index]);
  record->tabList = std::move(kept.tabList);
}

// The strings are shared, not duplicated: each record holds its own reference to the same string.
// The references the destination held before are dropped.
void VKCopyCharAttribs(const VKCharAttribs *source, VKCharAttribs *destination) {
  if (source != nullptr && destination != nullptr) *destination = *source;
}

void VKCopyParaAttribs(const VKParaAttribs *source, VKParaAttribs *destination) {
  if (source != nullptr && destination != nullptr) *destination = *source;
}

// Drops the references only; the numbers stay as they are. Releasing twice does no harm, since the
// slots are empty by then.
void VKReleaseCharAttribs(VKCharAttribs *record) {
  if (record == nullptr) return;
  record->fontStyleName = {};
  record->fontName = {};
  for (VKRef<VKString> &text : record->readerTexts) text = {};
}

void VKReleaseParaAttribs(VKParaAttribs *record) {
  if (record == nullptr) return;
  for (VKRef<VKObject> &object : record->readerObjects) object = {};
  record->tabList = {};
}
