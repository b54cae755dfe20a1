// Attribute values through the IDML schema tables: each attribute and each
// Properties value of an element is looked up in the element's entry list
// and converted by the entry's value type; references become ids or names.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/enumerations/VKBuiltInStrokeStyles.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/readers/idml/IDMLElementReader.h"

namespace vkReader {

namespace {

// Turns the text of IDML attributes into typed attribute objects in a dictionary and resolves
// references to swatches, fonts and languages against the document's tables. The element loop
// finds a schema entry by attribute name, reads the value into the reader's current token, and the
// conversion then picks a representation from the entry's value type. That token is shared state,
// so code that borrows it for another text has to put the old one back where it is still needed.
// The lookups scan the document's dictionaries, which must be filled before elements that refer to
// them are read.
constexpr int32_t kColorFlags = 11;
constexpr int32_t kNoneSwatchReference = 14;
constexpr int32_t kNoLanguage = 63;
constexpr int32_t kDefaultBullet = 8226;  // U+2022

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares without regard to ASCII case and shortens the view only when the whole prefix matches,
// so after a false result the text is untouched. "color/Red" with the prefix "Color/" becomes
// "Red".
bool removePrefix(std::string_view *text, std::string_view prefix) {
  if (text->size() < prefix.size()) return false;
  for (size_t index = 0; index < prefix.size(); ++index) {
    if (lower((*text)[index]) != lower(prefix[index])) return false;
  }
  text->remove_prefix(prefix.size());
  return true;
}

struct NumberingFormat {
  const char *name;
  int32_t code;
};

// Matched by exact text, spaces included: the rows for padded numbers have no space after their
// commas, the others do.
constexpr NumberingFormat kNumberingFormats[] = {
    {"1, 2, 3, 4...", 107639},  {"I, II, III, IV...", 107640}, {"i, ii, iii, iv...", 107641},
    {"A, B, C, D...", 107642},  {"a, b, c, d...", 107643},     {"01,02,03...", 107671},
    {"001,002,003...", 107635}, {"0001,0002,0003...", 107636},
};

bool isOneOf(int32_t value, std::initializer_list<int32_t> values) {
  for (int32_t candidate : values) {
    if (candidate == value) return true;
  }
  return false;
}

// Stores the pointer without retaining it, so the attribute takes over the caller's reference.
void setString(VKAttributeValue *value, VKString *string) {
  value->type = kVKAttributeTypeString;
  value->value.object = string;
}

}  // namespace

VKObject *IDMLElementReader::attributeForKey(VKBinaryDict *dictionary, int32_t attributeID) {
  return dictionary != nullptr ? dictionary->objectForKey(attributeID) : nullptr;
}

// Goes through the items of one element until the end (-1), an error or, with stopAtContent, the
// first content item (1), which is left to the caller. An attribute the schema doesn't know still
// has its value read, so that the next item can be found behind it.
int32_t IDMLElementReader::readSchemaElement(VKBinaryDict *dictionary,
                                             const VKIDMLSchemaEntry *entries,
                                             const char *elementName, bool stopAtContent,
                                             bool acceptSelf) {
  int32_t result = 0;
  while (result == 0) {
    const int32_t item = nextItem(elementName);
    if (item == -1) break;
    if (item == 1) {
      if (stopAtContent) break;
      continue;
    }
    if (tokenText() == "Properties") {
      if (applyProperties(dictionary, elementName, entries) == -1) break;
      if (failureStatus() != 0) result = failureStatus();
    } else if (tokenText() == "Self" && !acceptSelf) {
      // Self is dropped unless acceptSelf is set; then it reaches the schema lookup like any other
      // name.
      readAttributeValue();
    } else if (tokenText() == "StyleExportTagMap") {
      result = readStyleExportTagMap();
    } else if (const VKIDMLSchemaEntry *entry =
                   VKIDMLSchemaEntryByName(entries, tokenText().c_str())) {
      // The entry has to be found before this call, since reading the value replaces the name in
      // the token.
      result = readAttributeValue();
      if (result == 0) setAttributeFromToken(dictionary, entry, nullptr);
    } else {
      readAttributeValue();
    }
  }
  // A failure recorded by the reader wins over the local result, so the plain breaks above cannot
  // hide one.
  return failureStatus() != 0 ? failureStatus() : result;
}

// Adds one attribute under the entry's key and fills it from the current token. The record is the
// property tree node the value belongs to, or null; only types 23 and 39 use it. A value type that
// no branch names still leaves an attribute with its id in the dictionary.
int32_t IDMLElementReader::setAttributeFromToken(VKBinaryDict *dictionary,
                                                 const VKIDMLSchemaEntry *entry,
                                                 VKProperty *record) {
  if (dictionary == nullptr || entry == nullptr) return 0;
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = entry->key;
  dictionary->setObjectForKey(attribute, entry->key, 0, 0);
  // From here on the dictionary's reference keeps the attribute alive while the code below goes on
  // filling it in place.
  attribute->release();
  VKAttributeValue *value = &attribute->attributeValue;
  const std::string_view name = entry->name;
  const int32_t type = entry->valueType;
  const bool enumerated = (entry->flags & kVKIDMLFlagEnumerated) != 0;

  if (type == 1) {
    value->type = kVKAttributeTypeBoolean;
    value->value.byte = tokenIsTrue() ? 1 : 0;
  } else if (isOneOf(type, {3, 6, 37})) {
    value->type = kVKAttributeTypeInt32;
    value->value.int32 = enumerated ? tokenAsEnum(entry->enumerationTable) : tokenAsInt();
  } else if (type == 4 || type == 48) {
    double number = tokenAsDouble();
    // Percentages are stored as fractions, so "80" becomes 0.8; tracking and kerning are divided
    // by 1000, so "25" becomes 0.025. An entry with the percentage flag is not divided again for
    // its name.
    if ((entry->flags & kVKIDMLFlagPercentage) != 0) {
      number /= 100;
    } else if (name == "Tracking" || name == "KerningValue") {
      number /= 1000;
    }
    if (name == "Leading" && number == 0) number = -1;
    value->type = kVKAttributeTypeDouble;
    value->value.real = number;
  } else if (type == 5) {
    double point[2] = {};
    tokenAsPoint(point);
    if (name != "KeyboardShortcut") value->type = kVKAttributeTypePoint;
    value->value.real = point[0];
    value->second.real = point[1];
  } else if (type == 7 || type == 51) {
    value->type = kVKAttributeTypeInt32;
    // The named cases come first because they share the value type with plain references but are
    // stored differently. The order also means that "n" becomes 0 just for names not tested above
    // it, and that the remaining type 51 values become cell style names.
    if (name == "AppliedLanguage") {
      VKRef<VKString> language = VKRef<VKString>::adopt(tokenAsString("Language"));
      value->value.int32 = languageIDForName(language->cString());
    } else if (name == "Mojikumi") {
      value->value.int32 = tokenAsEnum(vkIDMLEnumTable::kMojikumiTableDefaults);
    } else if (name == "AppliedNumberingList") {
      setString(value, tokenAsStringWithFlags("NumberingList", kColorFlags));
    } else if (name == "BulletsCharacterStyle" || name == "NumberingCharacterStyle") {
      setString(value, tokenAsStringWithFlags("CharacterStyle", kColorFlags));
    } else if (tokenText() == "n") {
      value->value.int32 = 0;
    } else if (type == 51) {
      setString(value, tokenAsStringWithFlags("CellStyle", kColorFlags));
    } else {
      value->value.int32 = tokenAsObjectID(nullptr);
    }
  } else if (type == 8) {
    // The name serves the lookup only and is released at the end of the branch; a swatch that
    // isn't found leaves -1 in the attribute.
    VKRef<VKString> swatch = VKRef<VKString>::adopt(tokenAsStringWithFlags("Color", kColorFlags));
    value->type = kVKAttributeTypeInt32;
    value->value.int32 = swatchIDForReference(swatch->cString());
  } else if (type == 12 && tokenText() == "Nothing") {
    // Has to be tested before the general branch for type 12, which would store the word "Nothing"
    // as a name. Here no string is set.
    value->type = kVKAttributeTypeString;
  } else if (isOneOf(type, {9, 10, 12, 67})) {
    const char *prefix = nullptr;
    if (name == "AppliedCharacterStyle")
      prefix = "CharacterStyle";
    else if (name == "AppliedParagraphStyle")
      prefix = "ParagraphStyle";
    else if (name == "AppliedNamedGrid")
      prefix = "NamedGrid";
    setString(value, tokenAsStringWithFlags(prefix, kColorFlags));
  } else if (type == 11) {
    VKRef<VKString> family = VKRef<VKString>::adopt(tokenAsStringWithFlags("Font", kColorFlags));
    value->type = kVKAttributeTypeInt32;
    value->value.int32 = fontFamilyIDForName(family->cString());
  } else if (type == 13 || type == 55) {
    value->type = kVKAttributeTypeIntPair;
    // An unknown style leaves 0 and the solid stroke type. "StrokeStyle/$ID/Dashed" loses its
    // prefixes in two steps and is compared as "Dashed"; a match goes into the second slot for
    // type 13 and into the first for type 55, whose second slot stays solid.
    value->value.pair[0] = 0;
    value->value.pair[1] = kVKSolidStrokeType;
    std::string_view text(tokenText());
    if (removePrefix(&text, "StrokeStyle")) removePrefix(&text, "/$ID/");
    removePrefix(&text, "$ID/");
    // Row 0 is skipped, and a row with an empty name ends the table. Names are compared with
    // regard to case, unlike the prefixes.
    for (int row = 1; *VKBuiltInStrokeStyles[row].name != 0; ++row) {
      if (text != VKBuiltInStrokeStyles[row].name) continue;
      value->value.pair[type == 55 ? 0 : 1] = VKBuiltInStrokeStyles[row].strokeTypeID;
      break;
    }
  } else if (type == 23) {
    readTabStopList(dictionary, attribute, record);
  } else if (isOneOf(type, {25, 27, 30, 42, 54, 57, 59, 60, 61, 62, 63, 64, 65, 66})) {
    value->type = kVKAttributeTypeInt32;
    value->value.int32 = tokenAsEnum(entry->enumerationTable);
  } else if (type == 39) {
    value->type = kVKAttributeTypeIntPair;
    value->value.pair[0] = 0;
    value->value.pair[1] = kDefaultBullet;
    // The bullet is given by two child properties, its type and its character, in either order.
    // Without them the pair stays 0 and 8226.
    if (record != nullptr && record->record.children) {
      // The conversions work on the current token, so each child's text is put there in turn; the
      // copy is put back so that the caller finds its own token again.
      const std::string saved = tokenText();
      VKBinaryDict *children = record->record.children.get();
      for (int64_t index = 0; index < children->count(); ++index) {
        auto *child = static_cast<VKProperty *>(children->objectAtIndex(index));
        if (child == nullptr || !child->record.Name || !child->record.value) continue;
        setToken(child->record.value->cString());
        if (child->record.Name->isEqualToCString("BulletCharacterType")) {
          value->value.pair[0] = tokenAsEnum(vkIDMLEnumTable::kBulletCharacterType);
        } else if (child->record.Name->isEqualToCString("BulletCharacterValue")) {
          value->value.pair[1] = tokenAsInt();
        }
      }
      setToken(saved);
    }
  } else if (type == 40) {
    value->type = kVKAttributeTypeIntPair;
    for (const NumberingFormat &format : kNumberingFormats) {
      if (tokenText() == format.name) value->value.pair[0] = format.code;
    }
  } else if (type == 41) {
    // The presence of the attribute is the whole information; its text is not looked at.
    value->type = kVKAttributeTypePresent;
  } else if (isOneOf(type, {2,  14, 15, 16, 17, 18, 19, 20, 21, 22, 24,
                            28, 29, 38, 43, 44, 45, 46, 47, 68, 69, 70})) {
    value->type = kVKAttributeTypeInt16;
    int32_t number = 0;
    // The special cases go before the general ones: type 21 is a boolean, and the column count
    // takes "None" as 0, "All" as 1 and "3" as 3.
    if (type == 21) {
      number = tokenIsTrue() ? 1 : 0;
    } else if (name == "SpanSplitColumnCount") {
      number = tokenText() == "None" ? 0 : tokenText() == "All" ? 1 : tokenAsInt();
    } else if (enumerated) {
      number = tokenAsEnum(entry->enumerationTable);
    } else {
      number = tokenAsInt();
    }
    value->value.int16 = static_cast<int16_t>(number);
  }
  return 0;
}

// Returns the swatch's colorID, or -1 when nothing matches. Matching a tint also changes that
// swatch, as it receives the color values of its base.
int32_t IDMLElementReader::swatchIDForReference(const char *name) {
  VKBinaryDict *swatches = documentData()->swatches;
  if (swatches == nullptr || name == nullptr) return -1;
  // The view used below points into this copy; a longer name is compared by its first 1023
  // characters.
  std::string copy(name, std::min<size_t>(std::strlen(name), 1023));
  if (copy == "None" || copy == "Swatch/None") return kNoneSwatchReference;
  if (copy == "Text Color" || copy == "n") return 0;
  std::string_view text(copy);
  removePrefix(&text, "Color/");
  // Every kind of swatch is named by its kind and its Self.
  for (const char *kind :
       {"Tint/", "Gradient/", "MixedInkGroup/", "MixedInk/", "PastedSmoothShade/", "Swatch/"}) {
    // At most one kind is removed, after an optional "Color/". Each kind ends in a slash, so
    // "MixedInk/" cannot match the start of "MixedInkGroup/".
    if (removePrefix(&text, kind)) break;
  }

  for (int64_t index = 0; index < swatches->count(); ++index) {
    auto *swatch = static_cast<VKColorData *>(swatches->objectAtIndex(index));
    if (swatch == nullptr) continue;
    VKColorDataRec &fields = swatch->record;
    // A tint is matched by a name put together from its base: "Red" at 50 gives "Red 50%". A base
    // with override 2 or 3 is bracketed, as in "[Black] 50%".
    if (fields.baseColorID != 0) {
      auto *base = static_cast<VKColorData *>(swatches->objectForKey(fields.baseColorID));
      if (base != nullptr && base->record.Name) {
        std::string tintName;
        const bool bracketed = base->record.ColorOverride == 2 || base->record.ColorOverride == 3;
        if (bracketed) tintName += "[";
        tintName += base->record.Name->cString();
        if (bracketed) tintName += "]";
        char number[32];
        std::snprintf(number, sizeof number, " %lld%%", static_cast<long long>(fields.tint));
        tintName += number;
        if (tintName == text) {
          fields.colorValueCount = base->record.colorValueCount;
          for (int component = 0; component < 4; ++component) {
            fields.ColorValue[component] = base->record.ColorValue[component];
          }
          return fields.colorID;
        }
      }
    }
    // Self texts are kept with or without their "Color/" prefix.
    if (fields.Self) {
      std::string_view self(fields.Self->cString());
      if (text == self || (removePrefix(&self, "Color/") && text == self)) return fields.colorID;
    }
  }
  return -1;
}

// Settles an id once: any colorID other than -1 is kept, so a second call changes nothing. Reading
// an id out of Self replaces the reader's current token.
void IDMLElementReader::assignSwatchID(VKColorData *swatch) {
  VKDocumentDataRec *data = documentData();
  if (swatch == nullptr) return;
  VKColorDataRec &fields = swatch->record;
  if (fields.colorID != -1) return;
  if (!fields.Name) {
    // A Self that carries an id ("u8a") gives it; one that carries a name
    // (a tint's "Red 50") gets a new id, never 0, which is no swatch.
    if (fields.Self && (fields.Self->cString()[0] == 'u' || fields.Self->cString()[0] == 'U')) {
      setToken(fields.Self->cString());
      fields.colorID = tokenAsObjectID(nullptr);
    }
    if (fields.colorID > 0) {
      // An id taken from the file is reported as used, because VKNextObjectID hands out ids for
      // the same document.
      VKMarkObjectIDUsed(data, fields.colorID);
    } else {
      fields.colorID = static_cast<int32_t>(VKNextObjectID(data));
    }
    return;
  }
  const std::string_view name(fields.Name->cString());
  struct Row {
    const char *name;
    uint32_t flag;
    int32_t id;
  };
  // Built on each call because many of the ids are fields of the document data. "Cyan" and
  // "Process Cyan" share an id, while "C=100 M=0 Y=0 K=0" has its own entry.
  const Row rows[] = {
      {"Swatch/None", 2, data->noneSwatchID},
      {"None", 2, data->noneSwatchID},
      {"Paper", 4, data->paperSwatchID},
      {"Black", 0x40, data->blackSwatchID},
      {"Registration", 0x80, data->registrationSwatchID},
      {"[Registration]", 0x80, data->registrationSwatchID},
      {"C=100 M=0 Y=0 K=0", 8, data->standardSwatchIDs[3]},
      {"C=0 M=100 Y=0 K=0", 0x10, data->standardSwatchIDs[4]},
      {"C=0 M=0 Y=100 K=0", 0x20, data->standardSwatchIDs[5]},
      {"Cyan", 0, data->standardSwatchIDs[0]},
      {"Process Cyan", 0, data->standardSwatchIDs[0]},
      {"Magenta", 0, data->standardSwatchIDs[1]},
      {"Process Magenta", 0, data->standardSwatchIDs[1]},
      {"Yellow", 0, data->standardSwatchIDs[2]},
      {"Process Yellow", 0, data->standardSwatchIDs[2]},
      {"Process Black", 0x40, 10},
      {"C=100 M=90 Y=10 K=0", 0x400, 21},
      {"C=15 M=100 Y=100 K=0", 0x100, 22},
      {"C=75 M=5 Y=100 K=0", 0x200, 23},
  };
  for (const Row &row : rows) {
    if (name != row.name) continue;
    // Added to the flags the swatch already has; a row with 0 changes none.
    fields.flags |= row.flag;
    fields.colorID = row.id;
    return;
  }
  fields.colorID = static_cast<int32_t>(VKNextObjectID(data));
}

// Returns the Self of the first family with exactly this name, and 0 for a null, empty or unknown
// name.
int32_t IDMLElementReader::fontFamilyIDForName(const char *name) const {
  VKBinaryDict *families = documentData()->fontFamilies;
  if (families == nullptr || name == nullptr || *name == 0) return 0;
  for (int64_t index = 0; index < families->count(); ++index) {
    auto *family = static_cast<VKFontFamily *>(families->objectAtIndex(index));
    if (family != nullptr && family->record.Name && family->record.Name->isEqualToCString(name)) {
      return family->record.Self;
    }
  }
  return 0;
}

// Works like the font lookup, but a miss gives kNoLanguage rather than 0.
int32_t IDMLElementReader::languageIDForName(const char *name) const {
  VKBinaryDict *languages = documentData()->languages;
  if (languages == nullptr || name == nullptr || *name == 0) return kNoLanguage;
  for (int64_t index = 0; index < languages->count(); ++index) {
    auto *language = static_cast<VKLanguage *>(languages->objectAtIndex(index));
    if (language != nullptr && language->record.Name &&
        language->record.Name->isEqualToCString(name)) {
      return language->record.number;
    }
  }
  return kNoLanguage;
}

}  // namespace vkReader
