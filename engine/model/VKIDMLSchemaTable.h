#pragma once

// The one static description of IDML that readers, writers and attribute
// converters share. For each element kind it lists the element's attributes
// and Properties children in a fixed order and pairs each IDML name with the
// attribute id under which the model keeps the value, the value's type, how
// IDML spells it (flags) and the enumeration-name table of enumerated values.
//
// Kinds are 1-based positions in VKIDMLSchemaTable. Indices are stable across
// the variant lists of one element. A name or key that occurs twice in a list
// resolves to its first occurrence: every lookup gives what a walk of its
// list from the start would. The table's own lists are searched through
// name and key orders generated with the table (VKIDMLSchemaIndex.h), since
// the reader looks up every attribute it meets and lists run to hundreds of
// entries; any other list is walked.

#include <cstdint>

#include "engine/model/VKModelCodes.h"

// Longest name an entry holds, its terminating zero left out.
constexpr int32_t kVKIDMLSchemaNameLength = 43;

struct VKIDMLSchemaEntry {
  int32_t index;  // the attribute's number within its element; -1 ends a list
  // Held in the entry rather than pointed to: the table then needs no
  // relocation when the program starts, and stays in shared read-only pages.
  // Empty in the entry that ends a list.
  char name[kVKIDMLSchemaNameLength + 1];
  // Attribute id: 0 when the model does not keep the attribute, -1 for the
  // export-tagging attributes, VKIDMLGenericKey for attributes many elements
  // share.
  int32_t key;
  int32_t valueType;         // a VKIDMLValueType
  uint32_t flags;            // VKIDMLFlag bits
  int32_t enumerationTable;  // number of the enumeration-name table; 0 for none
};

struct VKIDMLSchemaTableRow {
  int32_t kind;  // -1 ends the table
  const VKIDMLSchemaEntry *entries;
};

// Kinds of value an entry carries.
enum VKIDMLValueType : int32_t {
  kVKIDMLValueNotKept = 0,
  kVKIDMLValueBoolean = 1,
  kVKIDMLValueShortInteger = 2,
  kVKIDMLValueInteger = 3,
  kVKIDMLValueReal = 4,
  kVKIDMLValuePoint = 5,
  kVKIDMLValueNamedObject = 6,
  kVKIDMLValueIdReference = 7,
  kVKIDMLValueColor = 8,
  kVKIDMLValueString = 9,
  kVKIDMLValueRubyString = 10,
  kVKIDMLValueFont = 11,
  kVKIDMLValueFontStyle = 12,
  kVKIDMLValueStrokeType = 13,
  kVKIDMLValueJustification = 14,
  kVKIDMLValueBreakType = 15,
  kVKIDMLValuePosition = 16,
  kVKIDMLValuePageNumberType = 17,
  kVKIDMLValueGridAlignment = 18,
  kVKIDMLValueBalance = 19,
  kVKIDMLValueCapitalization = 20,
  kVKIDMLValueUnderline = 21,
  kVKIDMLValueRuleWidth = 22,
  kVKIDMLValueTabList = 23,
  kVKIDMLValueFigureStyle = 24,
  kVKIDMLValuePositionalForm = 25,
  kVKIDMLValueCustomGlyph = 26,
  kVKIDMLValueGlyphForm = 27,
  kVKIDMLValueLeadingModel = 28,
  kVKIDMLValueListType = 30,
  kVKIDMLValueNestedStyles = 31,
  kVKIDMLValueOpenTypeFeatures = 32,
  kVKIDMLValueLineStyles = 33,
  kVKIDMLValueGrepStyles = 34,
  kVKIDMLValueChoiceList = 35,
  kVKIDMLValueDropCapDetail = 37,
  kVKIDMLValueCharacterAlignment = 38,
  kVKIDMLValueBulletCharacter = 39,
  kVKIDMLValueNumberingFormat = 40,
  kVKIDMLValueRestartPolicies = 41,
  kVKIDMLValueListAlignment = 42,
  kVKIDMLValueRubyAlignment = 43,
  kVKIDMLValueRubyParentSpacing = 44,
  kVKIDMLValueRubyOverhang = 45,
  kVKIDMLValueKinsokuType = 46,
  kVKIDMLValueKinsokuHangType = 47,
  kVKIDMLValueTextReal = 48,
  kVKIDMLValueStyleReference = 51,
  kVKIDMLValueGradientStops = 52,
  kVKIDMLValueCornerOption = 54,
  kVKIDMLValueItemStrokeType = 55,
  kVKIDMLValueDashPattern = 56,
  kVKIDMLValueDigitsType = 59,
  kVKIDMLValueParagraphJustification = 60,
  kVKIDMLValueParagraphDirection = 61,
  kVKIDMLValueCharacterDirection = 62,
  kVKIDMLValueKashidas = 64,
  kVKIDMLValueDiacriticPosition = 65,
  kVKIDMLValueKeyboardDirection = 66,
  kVKIDMLValueNamedGrid = 67,
  kVKIDMLValueBorderWidth = 68,
  kVKIDMLValueTopOrigin = 69,
  kVKIDMLValueBottomOrigin = 70,
};

// Flag bits. The first group classes the IDML data type; the reader and the
// writer act on the second.
enum VKIDMLFlag : uint32_t {
  kVKIDMLFlagBoolean = 0x1,
  kVKIDMLFlagShortInteger = 0x2,
  kVKIDMLFlagLongInteger = 0x4,
  kVKIDMLFlagEdgeStrokeStyle = 0x8,
  kVKIDMLFlagReal = 0x20,
  kVKIDMLFlagPoint = 0x40,
  kVKIDMLFlagReference = 0x80,
  kVKIDMLFlagCustomGlyph = 0x200,
  kVKIDMLFlagList = 0x800,
  kVKIDMLFlagRecordList = 0x10000,

  // Spelled through the entry's enumeration table.
  kVKIDMLFlagEnumerated = 0x100,
  // Kept as a fraction, spelled as a percentage.
  kVKIDMLFlagPercentage = 0x20000,
  // Kept in ems, spelled in thousandths of an em.
  kVKIDMLFlagTracking = 0x40000,
  kVKIDMLFlagKerning = 0x80000,
  // Left out of the writer's generic pass.
  kVKIDMLFlagNotWrittenGenerically = 0x100000,
  // Spelled as a child of the element's Properties.
  kVKIDMLFlagProperty = 0x10000000,
};

// The 279 element kinds, ended by the row whose kind is -1.
extern const VKIDMLSchemaTableRow VKIDMLSchemaTable[];

// Rows before the row whose kind is -1; 0 for null.
int32_t VKIDMLSchemaKindCount(const VKIDMLSchemaTableRow *table);
// Entry list of the kind; null for a kind of 0 or less or above the count.
const VKIDMLSchemaEntry *VKIDMLSchemaElement(int32_t kind);
// First entry whose key equals key; null when none (or for a null list).
const VKIDMLSchemaEntry *VKIDMLSchemaEntryByKey(const VKIDMLSchemaEntry *list, int32_t key);
// VKIDMLSchemaEntryByKey for many keys of one list: which of the table's
// lists it is, if any, is found once instead of for every key (the writers
// look up every attribute of every dictionary they write).
class VKIDMLSchemaKeyLookup {
 public:
  explicit VKIDMLSchemaKeyLookup(const VKIDMLSchemaEntry *list);
  // As VKIDMLSchemaEntryByKey(list, key).
  const VKIDMLSchemaEntry *find(int32_t key) const;

 private:
  const VKIDMLSchemaEntry *list_;
  int32_t kind_;  // 0 when the list is none of the table's
};
// Name of the kind's first entry with that index; "" for a kind or index out
// of range or an index no entry has.
const char *VKIDMLSchemaName(int32_t kind, int32_t index);
// First entry whose name equals name byte for byte; null when none (or for a
// null list or name).
const VKIDMLSchemaEntry *VKIDMLSchemaEntryByName(const VKIDMLSchemaEntry *list, const char *name);
