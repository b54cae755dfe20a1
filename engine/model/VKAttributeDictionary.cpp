#include "engine/model/VKAttributeDictionary.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/numbers/VKHashMix.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKModelCodes.h"

namespace {

// A copy made for a new run or cell has room for the source's attributes
// and a few more (decorations add theirs), and grows 8 at a time: a
// document keeps one per run.
constexpr int64_t kNewDictionaryExtraCapacity = 8;
constexpr int64_t kNewDictionaryGrowStep = 8;
constexpr int64_t kTabListExtraCapacity = 2;
constexpr int64_t kTabListGrowStep = 2;
constexpr int64_t kDashLengthsGrowStep = 64;

constexpr int32_t kKeyboardShortcutId = 6952;
// Ids whose bits all include these are table and cell stroke types.
constexpr int32_t kTableStrokeTypeBits = 0xB600;
constexpr int32_t kBulletCharacter = 8226;  // U+2022

// Generic keys that store under a model id.
struct GenericKeyId {
  int32_t genericKey;
  int32_t attributeId;
};
constexpr GenericKeyId kGenericKeyIds[] = {
    {kVKIDMLKeyImported, 763},
    {kVKIDMLKeyAppliedCharacterStyle, 8517},
    {kVKIDMLKeyAppliedParagraphStyle, 8518},
    {kVKIDMLKeyEmptyNestedStyles, 51954},
    {kVKIDMLKeyEmptyLineStyles, 51955},
    {kVKIDMLKeyEmptyGrepStyles, 51956},
    {kVKIDMLKeyNextStyle, 657},
    {kVKIDMLKeyBasedOn, 655},
    {kVKIDMLKeyPreviewColor, 559},
    {kVKIDMLKeyCornerOption, 28271},
    {kVKIDMLKeyCornerRadius, 28272},
    {kVKIDMLKeyApplyNextParagraphStyle, 112973},
    {kVKIDMLKeyAppliedObjectStyle, 113033},
    {1920495, 113034},
    {1920496, 113035},
};

// The generic keys stand together: a key outside their range (nearly every
// one) needs no walk of the table.
constexpr int32_t genericKeyBound(bool last) {
  int32_t bound = kGenericKeyIds[0].genericKey;
  for (const GenericKeyId &generic : kGenericKeyIds) {
    if (last ? generic.genericKey > bound : generic.genericKey < bound) bound = generic.genericKey;
  }
  return bound;
}
constexpr int32_t kFirstGenericKey = genericKeyBound(false);
constexpr int32_t kLastGenericKey = genericKeyBound(true);

int32_t attributeIdForKey(int32_t key) {
  if (key < kFirstGenericKey || key > kLastGenericKey) return key;
  for (const GenericKeyId &generic : kGenericKeyIds) {
    if (generic.genericKey == key) return generic.attributeId;
  }
  return key;
}

// Ids of value types 7 and 51 that always carry an object id: language,
// composition table, numbering list and the bullet and numbering character
// styles.
bool isIdReference(int32_t attributeId) {
  switch (attributeId) {
    case 6941:
    case 16929:
    case 107543:
    case 107551:
    case 107552:
      return true;
    default:
      return false;
  }
}

template <typename T>
T read(const void *value) {
  T result;
  std::memcpy(&result, value, sizeof result);
  return result;
}

// How a value type is stored.
enum class Storage {
  none,
  boolean,
  int16,
  int32,
  real,
  point,
  idReference,
  styleReference,
  string,
  stringOrEmpty,
  strokeType,
  bulletCharacter,
  numberingFormat,
  present,
  tabList,
  dashPattern,
};

Storage storageFor(int32_t valueType) {
  switch (valueType) {
    case kVKIDMLValueBoolean:
      return Storage::boolean;
    case kVKIDMLValueShortInteger:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 24:
    case 28:
    case 29:
    case 38:
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 68:
    case 69:
    case 70:
      return Storage::int16;
    case kVKIDMLValueInteger:
    case 6:
    case 8:
    case 11:
    case 25:
    case 27:
    case 30:
    case 37:
    case 42:
    case 54:
    case 57:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
      return Storage::int32;
    case kVKIDMLValueReal:
    case kVKIDMLValueTextReal:
      return Storage::real;
    case kVKIDMLValuePoint:
      return Storage::point;
    case kVKIDMLValueIdReference:
      return Storage::idReference;
    case kVKIDMLValueStyleReference:
      return Storage::styleReference;
    case kVKIDMLValueString:
    case kVKIDMLValueRubyString:
    case kVKIDMLValueNamedGrid:
      return Storage::string;
    case kVKIDMLValueFontStyle:
      return Storage::stringOrEmpty;
    case kVKIDMLValueStrokeType:
    case kVKIDMLValueItemStrokeType:
      return Storage::strokeType;
    case kVKIDMLValueBulletCharacter:
      return Storage::bulletCharacter;
    case kVKIDMLValueNumberingFormat:
      return Storage::numberingFormat;
    case kVKIDMLValueRestartPolicies:
      return Storage::present;
    case kVKIDMLValueTabList:
      return Storage::tabList;
    case kVKIDMLValueDashPattern:
      return Storage::dashPattern;
    default:
      // Not kept: custom glyphs, nested, line and GREP styles, OpenType
      // features, choice lists, gradient stops and the unused codes.
      return Storage::none;
  }
}

// A new string with the text and tag of *value; null when there is none.
VKString *copyOfString(const void *value) {
  if (value == nullptr) return nullptr;
  const VKString *source = read<const VKString *>(value);
  if (source == nullptr) return nullptr;
  auto *copy = new VKString(source);
  copy->setTag(source->tag());
  return copy;
}

VKData *copyOfTabList(const void *value) {
  if (value == nullptr) return nullptr;
  const VKData *source = read<const VKData *>(value);
  if (source == nullptr || source->count() < 1 || source->bytes() == nullptr) return nullptr;
  auto *copy = new VKData(source->elementSize(), source->count(), kTabListExtraCapacity,
                          kTabListGrowStep, false);
  if (copy->bytes() == nullptr) {
    copy->release();
    return nullptr;
  }
  std::memcpy(copy->bytes(), source->bytes(), static_cast<size_t>(source->length()));
  return copy;
}

VKDashes *copyOfDashes(const void *value) {
  if (value == nullptr) return nullptr;
  const VKDashes *source = read<const VKDashes *>(value);
  if (source == nullptr) return nullptr;
  const int32_t count = source->record.count > 0 ? source->record.count : 0;
  auto *copy = new VKDashes();
  copy->record.count = source->record.count;
  copy->record.extra = source->record.extra;
  auto *lengths = new VKData(sizeof(double), count, 0, kDashLengthsGrowStep, true);
  copy->record.lengths = VKRef<VKData>::adopt(lengths);
  // Copies the lengths the source holds, at most count; the rest stay 0.
  const VKData *sourceLengths = source->record.lengths.get();
  if (sourceLengths != nullptr && sourceLengths->bytes() != nullptr &&
      lengths->bytes() != nullptr) {
    int64_t available = sourceLengths->length() / static_cast<int64_t>(sizeof(double));
    if (available > count) available = count;
    std::memcpy(lengths->bytes(), sourceLengths->bytes(),
                static_cast<size_t>(available) * sizeof(double));
  }
  return copy;
}

void setPair(VKAttributeValue *attribute, int32_t first, int32_t second) {
  attribute->type = kVKAttributeTypeIntPair;
  attribute->value.pair[0] = first;
  attribute->value.pair[1] = second;
}

void storeValue(VKAttributeValue *attribute, int32_t valueType, const void *value) {
  const Storage storage = storageFor(valueType);
  if (storage == Storage::none) return;
  const int32_t id = attribute->attributeId;

  // Kinds that take no value, or accept a missing one.
  switch (storage) {
    case Storage::present:
      attribute->type = kVKAttributeTypePresent;
      return;
    case Storage::idReference:
      attribute->type = kVKAttributeTypeInt32;
      if (value != nullptr) attribute->value.int32 = read<int32_t>(value);
      return;
    case Storage::styleReference:
      if (isIdReference(id)) {
        attribute->type = kVKAttributeTypeInt32;
        if (value != nullptr) attribute->value.int32 = read<int32_t>(value);
      } else if (VKString *text = copyOfString(value)) {
        attribute->type = kVKAttributeTypeString;
        attribute->value.object = text;
      } else {
        attribute->type = kVKAttributeTypeInt32;
      }
      return;
    case Storage::string:
      if (VKString *text = copyOfString(value)) {
        attribute->type = kVKAttributeTypeString;
        attribute->value.object = text;
      }
      return;
    case Storage::stringOrEmpty:
      attribute->type = kVKAttributeTypeString;
      attribute->value.object = copyOfString(value);
      return;
    case Storage::tabList:
      attribute->type = kVKAttributeTypeObject;
      attribute->value.object = copyOfTabList(value);
      return;
    case Storage::dashPattern:
      attribute->type = kVKAttributeTypeObject;
      attribute->value.object = copyOfDashes(value);
      return;
    default:
      break;
  }

  // The remaining kinds need a value; without one the attribute stays
  // without a value for output.
  if (value == nullptr) return;
  switch (storage) {
    case Storage::boolean:
      attribute->type = kVKAttributeTypeBoolean;
      attribute->value.byte = read<uint8_t>(value) == 1 ? 1 : 0;
      break;
    case Storage::int16:
      attribute->type = kVKAttributeTypeInt16;
      attribute->value.int16 = read<int16_t>(value);
      break;
    case Storage::int32:
      attribute->type = kVKAttributeTypeInt32;
      attribute->value.int32 = read<int32_t>(value);
      break;
    case Storage::real: {
      double number = read<double>(value);
      VKSnapPercent(&number);
      attribute->type = kVKAttributeTypeDouble;
      attribute->value.real = number;
      break;
    }
    case Storage::point: {
      double coordinates[2];
      std::memcpy(coordinates, value, sizeof coordinates);
      // A keyboard shortcut is kept but never written out.
      attribute->type = id == kKeyboardShortcutId ? kVKAttributeTypeNone : kVKAttributeTypePoint;
      attribute->value.real = coordinates[0];
      attribute->second.real = coordinates[1];
      break;
    }
    case Storage::strokeType: {
      const int32_t strokeType = read<int32_t>(value);
      const bool itemOrTableStroke = valueType == kVKIDMLValueItemStrokeType ||
                                     id == kStrokeTypeID || id == kStrokeCornerAdjustmentID ||
                                     (id & kTableStrokeTypeBits) == kTableStrokeTypeBits;
      if (itemOrTableStroke) {
        setPair(attribute, strokeType, 0);
      } else {
        setPair(attribute, 0, strokeType);
      }
      break;
    }
    case Storage::bulletCharacter: {
      const int32_t code = read<int32_t>(value);
      setPair(attribute, 0, code == 0 ? kBulletCharacter : code);
      break;
    }
    case Storage::numberingFormat:
      setPair(attribute, read<int32_t>(value), 0);
      break;
    default:
      break;
  }
}

}  // namespace

VKAttributeValue *VKGetAttribute(const VKBinaryDict *dictionary, int32_t attributeId,
                                 double *number) {
  if (dictionary == nullptr) return nullptr;
  VKAttribute *attribute = VKAttributeCast(dictionary->objectForKey(attributeId));
  if (attribute == nullptr) return nullptr;
  VKAttributeValue *found = &attribute->attributeValue;
  if (number != nullptr) *number = VKAttributeNumber(*found);
  return found;
}

namespace {

// Copies every attribute of source into *target as VKCopyAttributes does;
// withFontTypes also carries the font types the font pass stored.
void copyAttributes(const VKBinaryDict *source, VKBinaryDict **target, bool withFontTypes) {
  if (source == nullptr || target == nullptr) return;
  const int64_t count = source->count();
  if (*target == nullptr)
    *target = new VKBinaryDict(count + kNewDictionaryExtraCapacity, kNewDictionaryGrowStep);
  for (int64_t index = 0; index < count; ++index) {
    const auto *original = VKAttributeCast(source->objectAtIndex(index));
    if (original == nullptr) continue;
    const VKAttributeValue &from = original->attributeValue;
    auto *copy = new VKAttribute();
    VKAttributeValue &to = copy->attributeValue;
    to.attributeId = from.attributeId;
    to.type = from.type;
    if (withFontTypes) to.fontType = from.fontType;
    to.value = from.value;
    to.second = from.second;
    if ((to.type == kVKAttributeTypeString || to.type == kVKAttributeTypeObject) &&
        to.value.object != nullptr) {
      to.value.object->retain();
    }
    (*target)->setObjectForKey(copy, to.attributeId, kVKValueTypeObject, 0);
    copy->release();
  }
}

}  // namespace

void VKCopyAttributes(const VKBinaryDict *source, VKBinaryDict **target) {
  copyAttributes(source, target, false);
}

VKBinaryDict *VKOwnAttributes(VKRef<VKBinaryDict> *held) {
  if (held == nullptr || !*held) return nullptr;
  if (held->get()->retainCount() > 1) {
    VKBinaryDict *copy = nullptr;
    copyAttributes(held->get(), &copy, true);
    *held = VKRef<VKBinaryDict>::adopt(copy);
  }
  return held->get();
}

VKAttributeValue *VKSetAttributeByName(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *element,
                                       const char *name, const void *value) {
  if (dictionary == nullptr) return nullptr;
  return VKSetAttributeForEntry(dictionary, VKIDMLSchemaEntryByName(element, name), value);
}

namespace {

// Fills a new entry of the dictionary (zeroed, carrying its key) with an
// attribute for entry under that id and sets its value. The attribute is
// made, or is the one given (a new one, whose reference this takes). The
// dictionary's entry takes the attribute's only reference, releasing the
// object it held before.
VKAttributeValue *fillSlot(VKBinaryDictEntry *slot, const VKIDMLSchemaEntry *entry,
                           const void *value, VKAttribute *made) {
  VKAttribute *attribute = made != nullptr ? made : new VKAttribute();
  attribute->attributeValue.attributeId = slot->key;
  VKObject *previous = slot->object;
  slot->object = attribute;
  slot->extra = 0;
  slot->typeCode = kVKValueTypeObject;
  VKReleaseAndNull(&previous);

  storeValue(&attribute->attributeValue, entry->valueType, value);
  return &attribute->attributeValue;
}

// Stores a new attribute for entry under its id, replacing one stored there
// before, and sets its value; null when the dictionary could not grow (a
// given attribute is then released).
VKAttributeValue *storeAttribute(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *entry,
                                 const void *value, VKAttribute *made) {
  VKBinaryDictEntry *slot = dictionary->entryForKeyCreating(attributeIdForKey(entry->key), nullptr);
  if (slot == nullptr) {  // the dictionary could not grow
    VKReleaseAndNull(&made);
    return nullptr;
  }
  return fillSlot(slot, entry, value, made);
}

// Settings stored with their attributes made in one block at a time.
constexpr int64_t kSettingsTogether = 64;

}  // namespace

VKAttributeValue *VKSetAttributeForEntry(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *entry,
                                         const void *value) {
  if (dictionary == nullptr || entry == nullptr) return nullptr;
  return storeAttribute(dictionary, entry, value, nullptr);
}

int64_t VKSetAttributesForEntries(VKBinaryDict *dictionary, const VKAttributeSetting *settings,
                                  int64_t count) {
  if (dictionary == nullptr || settings == nullptr || count <= 0) return 0;
  // Room for every setting at once; should that not be had, each store
  // still grows the dictionary as far as it can.
  int64_t room = 0;
  if (!__builtin_add_overflow(dictionary->count(), count, &room)) dictionary->reserve(room);
  int64_t stored = 0;
  for (int64_t first = 0; first < count; first += kSettingsTogether) {
    const int64_t end = std::min(count, first + kSettingsTogether);
    int32_t ids[kSettingsTogether];
    int64_t needed = 0;
    for (int64_t index = first; index < end; ++index) {
      if (settings[index].entry != nullptr)
        ids[needed++] = attributeIdForKey(settings[index].entry->key);
    }
    // The attributes of a dictionary's settings are made in one block;
    // should it not be had, each is made alone.
    VKAttribute *made[kSettingsTogether];
    const bool together = needed > 1 && VKAttribute::makeTogether(needed, made);
    // Settings of ids that are distinct and new to the dictionary (a run's
    // or item's, written into an empty one) take their entries in one go;
    // others are stored one by one, each replacing what its id held.
    VKBinaryDictEntry *slot = needed > 1 ? dictionary->appendNewEntries(ids, needed) : nullptr;
    int64_t next = 0;
    for (int64_t index = first; index < end; ++index) {
      const VKAttributeSetting &setting = settings[index];
      if (setting.entry == nullptr) continue;
      VKAttribute *attribute = together ? made[next++] : nullptr;
      if (slot != nullptr) {
        fillSlot(slot++, setting.entry, setting.value, attribute);
        ++stored;
      } else if (storeAttribute(dictionary, setting.entry, setting.value, attribute) != nullptr) {
        ++stored;
      }
    }
  }
  return stored;
}

namespace {

static_assert(sizeof(VKAttributeValue) == 24, "a value has no padding bytes");

const VKAttribute *attributeAt(const VKBinaryDict *dictionary, int64_t index) {
  return static_cast<const VKAttribute *>(dictionary->objectAtIndex(index));
}

}  // namespace

bool VKSameAttributeValues(const VKBinaryDict *first, const VKBinaryDict *second) {
  if (first == second) return true;
  if (first == nullptr || second == nullptr || first->count() != second->count()) return false;
  for (int64_t index = 0; index < first->count(); ++index) {
    const VKAttribute *one = attributeAt(first, index);
    const VKAttribute *other = attributeAt(second, index);
    if (one == nullptr || other == nullptr) {
      if (one != other) return false;
      continue;
    }
    if (std::memcmp(&one->attributeValue, &other->attributeValue, sizeof(VKAttributeValue)) != 0)
      return false;
  }
  return true;
}

uint64_t VKAttributeValuesHash(const VKBinaryDict *dictionary) {
  if (dictionary == nullptr) return 0;
  const int64_t count = dictionary->count();
  if (count == 0) return VKHashFinish(1);
  // One multiplication a value, its three words folded first: the hash
  // only spreads the dictionaries of a map, whose equal ones are still
  // compared value by value. Entries are walked in storage order, the
  // order objectAtIndex gives.
  uint64_t hash = static_cast<uint64_t>(count) + 1;
  const VKBinaryDictEntry *entry = dictionary->entryAtIndex(0);
  for (int64_t index = 0; index < count; ++index, ++entry) {
    const auto *attribute = static_cast<const VKAttribute *>(entry->object);
    uint64_t folded = 0;
    if (attribute != nullptr) {
      // The id, type and font type, then the two words.
      uint64_t words[3];
      std::memcpy(words, &attribute->attributeValue, sizeof words);
      folded = words[0] + std::rotl(words[1], 21) + std::rotl(words[2], 42);
    }
    hash = (hash ^ folded) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  return VKHashFinish(hash);
}
