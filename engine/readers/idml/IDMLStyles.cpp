// Resources/Styles.xml: the character, paragraph, table, cell and object
// style groups (nested groups flattened into one group per kind, styles
// numbered 1, 2, 3 ... in reading order), TOC styles and trap presets.

#include <cstring>
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/classes/VKWrapAndContour.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/model/text/VKStoryPreference.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/IDMLStyleSupport.h"

namespace vkReader {

namespace {

// Name decoding of style names: "$ID/" removed and special-text codes
// decoded.
constexpr int32_t kStyleNameFlags = 11;

// The three element names that belong to one style kind: the outermost group, the groups nested in
// it, and the style itself. The style name does double duty: it selects the schema entries and is
// the prefix that style references are decoded with.
struct StyleKindNames {
  const char *root;
  const char *group;
  const char *style;
};

// Indexed by style kind, so the row order must match the kVKStyle constants. The readers pass
// those constants as row numbers, and the loops over 0 to 4 hand the same number to styleGroup, so
// a moved row would read one kind's elements into another kind's group.
constexpr StyleKindNames kKindNames[] = {
    {"RootCharacterStyleGroup", "CharacterStyleGroup", "CharacterStyle"},
    {"RootParagraphStyleGroup", "ParagraphStyleGroup", "ParagraphStyle"},
    {"RootTableStyleGroup", "TableStyleGroup", "TableStyle"},
    {"RootCellStyleGroup", "CellStyleGroup", "CellStyle"},
    {"RootObjectStyleGroup", "ObjectStyleGroup", "ObjectStyle"},
};

// Returns the address of the slot, not its content, so that styleGroup can both inspect it and
// store a new group in it. Any kind outside the four listed ends up at the object style group.
VKObject **groupField(VKDocumentDataRec *record, int32_t kind) {
  switch (kind) {
    case kVKStyleCharacter:
      return &record->characterStyleGroup;
    case kVKStyleParagraph:
      return &record->paragraphStyleGroup;
    case kVKStyleTable:
      return &record->tableStyleGroup;
    case kVKStyleCell:
      return &record->cellStyleGroup;
    default:
      return &record->objectStyleGroup;
  }
}

// Enable bits of the object style attributes, in the order a later entry
// wins over an earlier one.
struct EnableBit {
  // Compared with the whole attribute name.
  const char *name;
  // Position in the style's enableFlags. It also indexes the local arrays of readObjectStyle, so
  // it must stay below kVKObjectStyleEnableFlagCount; the highest one here is 64 + 13 = 77.
  int bit;
};

// Bits 2 to 41 are left out on purpose: they belong to the effects, ten rows of kEffects with four
// bits each, and objectStyleBit computes them. A new row here must not use a number in that range.
constexpr EnableBit kObjectStyleBits[] = {
    {"EnableFrameFittingOptions", 0},
    {"EnableParagraphStyle", 1},
    {"EnableTextFrameGeneralOptions", 42},
    {"EnableTextFrameBaselineOptions", 43},
    {"EnableTextFrameAutoSizingOptions", 44},
    {"EnableFill", 45},
    {"EnableStroke", 46},
    {"EnableStrokeAndCornerOptions", 47},
    {"StrokeEffectAttributeCategory", 47},
    {"CornerOption", 48},
    {"DefaultAttributeCategory", 49},
    {"GeneralAttributeCategory", 50},
    {"GradFillGraphicAttributeCategory", 51},
    {"GradStrokeGraphicAttributeCategory", 52},
    {"FormFieldGraphicsAttributeCategory", 53},
    {"EnableStoryOptions", 54},
    {"EnableAnchoredObjectOptions", 55},
    {"EnableTextWrapAndOthers", 56},
    {"ContourWrapDataAttributeCategory", 57},
    {"OtherObjStylesAttributeCategory", 58},
    {"ObjStylesPageItemEffectsCategory", 59},
    {"ObjStylesFillEffectsCategory", 60},
    {"ObjStylesStrokeEffectsCategory", 61},
    {"ObjStylesContentEffectsCategory", 62},
    {"EnableObjectExportAltTextOptions", 63},
    {"EnableObjectExportTaggedPdfOptions", 64 + 0},
    {"EnableObjectExportEpubOptions", 64 + 1},
    {"EnableExportTagging", 64 + 2},
    {"EnableTextFrameFootnoteOptions", 64 + 3},
    {"EnableTextFrameColumnRuleOptions", 64 + 13},
};

// The effects, in the order of their bits: the object target's bit is
// 2 + 4 × row; fill, stroke and content follow it.
struct EffectNames {
  const char *category;  // ObjectStyle attribute without the target prefix
  const char *enable;    // attribute of the category settings element
};

// The row number is part of the bit number, so rows can't be reordered or inserted without
// shifting the stored bits. The last row takes 2 + 4 × 9 = 38 to 41; an eleventh would run into
// bit 42, which kObjectStyleBits already uses.
constexpr EffectNames kEffects[] = {
    {"TransparencyAttributeCategory", "EnableTransparency"},
    {"VignetteAttributeCategory", "EnableFeather"},
    {"DropShadowAttributeCategory", "EnableDropShadow"},
    {"InnerShadowAttributeCategory", "EnableInnerShadow"},
    {"InnerGlowAttributeCategory", "EnableInnerGlow"},
    {"OuterGlowAttributeCategory", "EnableOuterGlow"},
    {"BevelEmbossAttributeCategory", "EnableBevelEmboss"},
    {"SatinAttributeCategory", "EnableSatin"},
    {"DirectionalFeatherAttributeCategory", "EnableDirectionalFeather"},
    {"GradientFeatherAttributeCategory", "EnableGradientFeather"},
};

// Bit offset of a target (0 object, 1 stroke, 2 fill, 3 content) within an
// effect's four bits.
int targetOffset(int32_t target) {
  // Stroke and fill change places here: targets are counted object, stroke, fill, content, but the
  // bits lie object, fill, stroke, content. For the drop shadow, row 2, that makes object 10, fill
  // 11, stroke 12 and content 13.
  switch (target) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 3;
    default:
      return 0;
  }
}

// The enable bit an ObjectStyle attribute sets; -1 for none.
int objectStyleBit(const std::string &name) {
  // Fixed names are tried first; only a name not in that table is split into target prefix and
  // effect category.
  for (const EnableBit &row : kObjectStyleBits) {
    if (name == row.name) return row.bit;
  }
  static const char *const kTargets[] = {"", "Stroke", "Fill", "Content"};
  // The empty prefix of target 0 matches every name, so the bare category is tested first.
  // "StrokeDropShadowAttributeCategory" matches no category whole; at target 1 the six letters of
  // "Stroke" are passed over, the rest matches row 2, and the result is 2 + 4 × 2 + 2 = 12.
  for (int32_t target = 0; target < 4; ++target) {
    const size_t prefix = std::strlen(kTargets[target]);
    // Besides sorting out other targets, this keeps the next comparison in range: a name that
    // passes is at least as long as the prefix, so starting at that position can't throw.
    if (name.compare(0, prefix, kTargets[target]) != 0) continue;
    for (size_t row = 0; row < sizeof kEffects / sizeof kEffects[0]; ++row) {
      if (name.compare(prefix, std::string::npos, kEffects[row].category) == 0) {
        return 2 + 4 * static_cast<int>(row) + targetOffset(target);
      }
    }
  }
  return -1;
}

// The lowest bit of an attribute value as read.
bool lowestBit(const VKAttribute *attribute) {
  // A missing attribute counts as false, as does a value of a type not listed below, such as a
  // string.
  if (attribute == nullptr) return false;
  const VKAttributeValue &value = attribute->attributeValue;
  switch (value.type) {
    case kVKAttributeTypeBoolean:
      return (value.value.byte & 1) != 0;
    case kVKAttributeTypeInt16:
      return (value.value.int16 & 1) != 0;
    case kVKAttributeTypeInt32:
      return (value.value.int32 & 1) != 0;
    case kVKAttributeTypeDouble:
      // The fraction is cut off before the test, so 1.9 counts as 1 and gives true, while 2.5
      // counts as 2 and gives false.
      return (static_cast<int64_t>(value.value.real) & 1) != 0;
    default:
      return false;
  }
}

// Takes the string of an attribute out of the dictionary.
VKRef<VKString> takeString(VKBinaryDict *attributes, int32_t key) {
  // Key 0 stands for a schema entry without a key, so it is never looked up.
  if (attributes == nullptr || key == 0) return {};
  auto *attribute = VKAttributeCast(attributes->objectForKey(key));
  if (attribute == nullptr || attribute->attributeValue.type != kVKAttributeTypeString) return {};
  auto *string = static_cast<VKString *>(attribute->attributeValue.value.object);
  // The string's reference moves to the returned VKRef. Pointer and type are both cleared so that
  // the attribute, which stays in the dictionary, no longer claims a string that now has another
  // owner.
  attribute->attributeValue.value.object = nullptr;
  attribute->attributeValue.type = 0;
  return VKRef<VKString>::adopt(string);
}

}  // namespace

namespace styles {

// The record's slot is a plain object pointer, so the class is checked on each call. A new group
// gets its kind and an empty style dictionary at once, because the readers add styles to that
// dictionary without creating it.
VKStylesGroup *styleGroup(VKDocumentDataRec *record, int32_t kind, bool make) {
  VKObject **field = groupField(record, kind);
  auto *group = dynamic_cast<VKStylesGroup *>(*field);
  // Covers three cases: the group exists, none was asked for, or the slot holds an object of
  // another class. In the last case group is null and the foreign object stays in place instead of
  // being overwritten.
  if (group != nullptr || !make || *field != nullptr) return group;
  group = new VKStylesGroup();
  group->record.kind = kind;
  group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  *field = group;
  // The reference from new has gone to the record's slot, so the caller gets a borrowed pointer
  // and must not release it.
  return group;
}

// A linear search with no index behind it, so resolving the references of a group costs time in
// proportion to the square of its style count. Entries that aren't styles or have no name are
// passed over.
VKStyle *findStyleByName(const VKStylesGroup *group, const char *name) {
  if (group == nullptr || !group->record.styles || name == nullptr) return nullptr;
  const VKBinaryDict *styles = group->record.styles.get();
  for (int64_t index = 0; index < styles->count(); ++index) {
    auto *style = dynamic_cast<VKStyle *>(styles->objectAtIndex(index));
    if (style == nullptr || !style->record.Name) continue;
    if (std::strcmp(style->record.Name->cString(), name) == 0) return style;
  }
  return nullptr;
}

}  // namespace styles

// Takes the group as the record stores it, a general object pointer. The cast turns an object of
// another class into null, for which the search returns null.
VKStyle *IDMLReader::findStyleByName(VKObject *group, const char *name) {
  return styles::findStyleByName(dynamic_cast<VKStylesGroup *>(group), name);
}

// The references can only be turned into numbers after the loop, because a style may name one that
// stands further down. Both steps run whatever status the loop returned, so the styles read before
// a failure are still linked; the loop's own status is what the caller gets.
int32_t IDMLReader::readStylesPart() {
  const int32_t status = readRootLoop("idPkg:Styles", [this] { return readStylesChild(); });
  resolveStyleReferences();
  resolveDefaultObjectStyles();
  return status;
}

// The object styles that PageItemDefault names for new graphic frames, text
// frames and grids; a name without a style leaves the group's own.
void IDMLReader::resolveDefaultObjectStyles() {
  auto *group = dynamic_cast<VKStylesGroup *>(dataRec->objectStyleGroup);
  if (group == nullptr) return;
  // The order must match defaultObjectStyleNames_, which the loop reads with the same index.
  int32_t *slots[] = {&group->record.defaultStyleID, &group->record.defaultTextFrameStyleID,
                      &group->record.defaultGridStyleID};
  for (int kind = 0; kind < 3; ++kind) {
    std::string_view text = designmap::withoutIDPrefix(defaultObjectStyleNames_[kind]);
    if (text.empty()) continue;
    // The 12 characters removed are the length of "ObjectStyle/". The ID prefix is stripped before
    // and after this step, since it may stand in front of the whole reference or in front of the
    // name inside it.
    if (text.rfind("ObjectStyle/", 0) == 0) text.remove_prefix(12);
    text = designmap::withoutIDPrefix(text);
    // The view is copied to a string first because it need not end in a null byte, which the
    // search relies on. The temporary lives until the call has returned.
    const VKStyle *style = findStyleByName(group, std::string(text).c_str());
    if (style != nullptr && style->record.Self != 0) *slots[kind] = style->record.Self;
  }
}

// BasedOn and NextStyle name other styles of the same kind; once the whole
// part is read they also become those styles' numbers. The reference texts
// stay as read.
void IDMLReader::resolveStyleReferences() {
  for (int32_t kind = 0; kind < 5; ++kind) {
    VKStylesGroup *group = styles::styleGroup(dataRec, kind, false);
    // A kind the document has no group for is skipped; with make false nothing is created just to
    // be searched.
    if (group == nullptr || !group->record.styles) continue;
    const VKIDMLSchemaEntry *basedOnEntry =
        VKIDMLSchemaEntryByName(designmap::schemaEntriesNamed(kKindNames[kind].style), "BasedOn");
    const std::string prefix = kKindNames[kind].style;
    VKBinaryDict *styles = group->record.styles.get();
    for (int64_t index = 0; index < styles->count(); ++index) {
      auto *style = dynamic_cast<VKStyle *>(styles->objectAtIndex(index));
      if (style == nullptr) continue;
      VKStyleRec &record = style->record;
      // BasedOn may have reached the style only as a stored attribute and not through its start
      // tag. In that case the record takes the text from there. Object styles have already done
      // this for themselves at the end of readObjectStyle.
      if (!record.basedOnReference && basedOnEntry != nullptr && basedOnEntry->key != 0) {
        auto *attribute =
            VKAttributeCast(attributeForKey(record.attributes.get(), basedOnEntry->key));
        if (attribute != nullptr && attribute->attributeValue.type == kVKAttributeTypeString &&
            attribute->attributeValue.value.object != nullptr) {
          // The string is retained, not moved, so the attribute and the record share it and the
          // attribute stays readable.
          record.basedOnReference = VKRef<VKString>::retain(
              static_cast<VKString *>(attribute->attributeValue.value.object));
        }
      }
      if (record.basedOnReference) {
        // The decoding works on the reader's current token, so the saved text is made the token
        // again. This overwrites whatever token was there, which is another reason to resolve only
        // after the part has been read.
        setToken(record.basedOnReference->cString());
        VKRef<VKString> name =
            VKRef<VKString>::adopt(tokenAsStringWithFlags(prefix.c_str(), kStyleNameFlags));
        const VKStyle *basedOn = styles::findStyleByName(group, name->cString());
        // A style that names itself is not linked, as it would otherwise be its own parent. When
        // nothing is found, BasedOn keeps its value and only the text remains.
        if (basedOn != nullptr && basedOn != style) record.BasedOn = basedOn->record.Self;
      }
      // For paragraph styles secondName holds the name from NextStyle, already decoded by
      // readStyle, so it can be searched for directly. Here a style may well name itself: the next
      // paragraph then keeps the same style.
      if (kind == kVKStyleParagraph && record.secondName) {
        const VKStyle *next = styles::findStyleByName(group, record.secondName->cString());
        if (next != nullptr) record.NextStyle = next->record.Self;
      }
    }
  }
}

// Sends a child of the part's root to its reader. An element closed in its own tag without
// attributes arrives with the slash attached, as in "TOCStyle/", so both spellings are compared.
// The result -1 reports a name that none of the readers here takes.
int32_t IDMLReader::readStylesChild() {
  const std::string name = tokenText();
  for (int32_t kind = 0; kind < 5; ++kind) {
    if (name == kKindNames[kind].root || name == std::string(kKindNames[kind].root) + "/") {
      return readNamedChild([&] { return readStyleGroup(kind, kKindNames[kind].root); });
    }
  }
  if (name == "TOCStyle" || name == "TOCStyle/")
    return readNamedChild([&] { return readTOCStyle(); });
  if (name == "TrapPreset" || name == "TrapPreset/")
    return readNamedChild([&] { return readTrapPreset(); });
  return -1;
}

// Reads a root group or a nested one. Both fetch the same group of the record, so the recursion
// flattens the tree: if two styles stand before a nested group, the first style inside it becomes
// number 3.
int32_t IDMLReader::readStyleGroup(int32_t kind, const char *elementName) {
  VKStylesGroup *group = styles::styleGroup(dataRec, kind, true);
  if (group == nullptr) {
    // The document holds something else there: the element is passed over.
    return skipElement();
  }
  const StyleKindNames &names = kKindNames[kind];
  return readElementItems(elementName, [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) {
      std::string child = name;
      if (!child.empty() && child.back() == '/') {
        child.pop_back();
        // Tells the child's reader that no content or end tag will follow. The slash is cut off
        // first so that the plain names match.
        setEmptyElement(true);
      }
      if (child == names.style) return readStyle(kind, group->record.styles.get());
      if (child == names.group) return readStyleGroup(kind, names.group);
      // No reader here takes the child, so the flag is lowered again and can't be mistaken for the
      // state of a later element.
      setEmptyElement(false);
      return kItemNotHandled;
    }
    if (name == "Self") {
      group->record.rootGroupID = tokenAsObjectID(nullptr);
    } else if (name == "Name") {
      group->record.Name = VKRef<VKString>::adopt(tokenAsString(nullptr));
    }
    return 0;
  });
}

// This and the nine readers after it bind a kind to an element name. The root and nested versions
// of a kind differ only in that name; they fill the same group.
int32_t IDMLReader::readRootCharacterStyleGroup() {
  return readStyleGroup(kVKStyleCharacter, "RootCharacterStyleGroup");
}
int32_t IDMLReader::readCharacterStyleGroup() {
  return readStyleGroup(kVKStyleCharacter, "CharacterStyleGroup");
}
int32_t IDMLReader::readRootParagraphStyleGroup() {
  return readStyleGroup(kVKStyleParagraph, "RootParagraphStyleGroup");
}
int32_t IDMLReader::readParagraphStyleGroup() {
  return readStyleGroup(kVKStyleParagraph, "ParagraphStyleGroup");
}
int32_t IDMLReader::readRootTableStyleGroup() {
  return readStyleGroup(kVKStyleTable, "RootTableStyleGroup");
}
int32_t IDMLReader::readTableStyleGroup() {
  return readStyleGroup(kVKStyleTable, "TableStyleGroup");
}
int32_t IDMLReader::readRootCellStyleGroup() {
  return readStyleGroup(kVKStyleCell, "RootCellStyleGroup");
}
int32_t IDMLReader::readCellStyleGroup() { return readStyleGroup(kVKStyleCell, "CellStyleGroup"); }
int32_t IDMLReader::readRootObjectStyleGroup() {
  return readStyleGroup(kVKStyleObject, "RootObjectStyleGroup");
}
int32_t IDMLReader::readObjectStyleGroup() {
  return readStyleGroup(kVKStyleObject, "ObjectStyleGroup");
}

// Creates a style and puts it into the dictionary before anything of it is read, so its number
// follows reading order and it stays there even if reading it fails. The returned pointer is
// borrowed from the dictionary.
VKStyle *IDMLReader::addNumberedStyle(VKBinaryDict *styles, int32_t kind) {
  auto *style = new VKStyle();
  VKStyleRec &record = style->record;
  record.kind = kind;
  // The count gives the next free number only while styles are added and never removed. With
  // styles 1 and 3 left of three, the count of 2 would give 3 a second time.
  const auto number = static_cast<int32_t>(styles->count()) + 1;
  record.Self = number;
  // The first style read of each kind is the root. As nested groups share the dictionary, there is
  // one root per kind, not one per group.
  record.isRoot = number == 1 ? 1 : 0;
  record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  styles->setObjectForKey(style, number, 0, 0);
  // Drops the reference from new; from here on the dictionary keeps the style alive.
  style->release();
  return style;
}

int32_t IDMLReader::readCharacterStyle(VKBinaryDict *styles) {
  return readStyle(kVKStyleCharacter, styles);
}
int32_t IDMLReader::readParagraphStyle(VKBinaryDict *styles) {
  return readStyle(kVKStyleParagraph, styles);
}
int32_t IDMLReader::readTableStyle(VKBinaryDict *styles) {
  return readStyle(kVKStyleTable, styles);
}
int32_t IDMLReader::readCellStyle(VKBinaryDict *styles) { return readStyle(kVKStyleCell, styles); }

// Reads character, paragraph, table and cell styles; object styles go to a reader of their own.
// Attributes with a place in the record are picked out by name, and those the schema knows are
// stored in the attribute dictionary. Some go to both places, because only the branches that
// return early skip the schema step.
int32_t IDMLReader::readStyle(int32_t kind, VKBinaryDict *styles) {
  if (kind == kVKStyleObject) return readObjectStyle(styles);
  const char *elementName = kKindNames[kind].style;
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed(elementName);
  VKStyle *style = addNumberedStyle(styles, kind);
  VKStyleRec &record = style->record;
  VKBinaryDict *attributes = record.attributes.get();
  return readElementItems(elementName, [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) {
      if (name == "Properties") {
        const int32_t result = applyProperties(attributes, elementName, entries);
        // A result of -1 ends the style element and -3 is passed on as it is; any other result
        // counts as the child having been handled.
        if (result == -1) return kItemEndsElement;
        return result == -3 ? -3 : 0;
      }
      if (name == "StyleExportTagMap" || name == "StyleExportTagMap/")
        return readNamedChild([&] { return readStyleExportTagMap(); });
      return kItemNotHandled;
    }
    // The file's own identifier is dropped: the style already has its running number, and
    // references find it by name.
    if (name == "Self") return 0;
    if (name == "Name") {
      record.Name = VKRef<VKString>::adopt(tokenAsPlainString(kStyleNameFlags));
      return 0;
    }
    if (name == "Imported") record.Imported = tokenIsTrue() ? 1 : 0;
    if (kind == kVKStyleParagraph) {
      if (name == "NextStyle") {
        // Kept as a name for now, since the next style may not have been read yet;
        // resolveStyleReferences turns it into a number.
        record.secondName =
            VKRef<VKString>::adopt(tokenAsStringWithFlags("ParagraphStyle", kStyleNameFlags));
        return 0;
      }
      // Zero means the attribute is none of the three. They can be set and cleared alike, so a
      // false value removes the bit, and afterwards the attribute still goes through the schema
      // step.
      const uint16_t bit = name == "EmptyNestedStyles" ? kVKStyleEmptyNestedStyles
                           : name == "EmptyLineStyles" ? kVKStyleEmptyLineStyles
                           : name == "EmptyGrepStyles" ? kVKStyleEmptyGrepStyles
                                                       : 0;
      if (bit != 0) {
        record.exportFlags = tokenIsTrue() ? static_cast<uint16_t>(record.exportFlags | bit)
                                           : static_cast<uint16_t>(record.exportFlags & ~bit);
      }
    }
    // The text is stored without its type prefix being removed; resolveStyleReferences passes that
    // prefix when it decodes the name. The attribute is also stored through the schema below.
    if (name == "BasedOn")
      record.basedOnReference = VKRef<VKString>::adopt(tokenAsPlainString(kStyleNameFlags));
    if (const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str())) {
      setAttributeFromToken(attributes, entry, nullptr);
    }
    return 0;
  });
}

// Reads an object style in two phases. The start tag's attributes are stored and their enable bits
// collected; at the first child, or at the end if there is none, the bits are written to the
// settings. Child elements then fill the settings, several of them starting from the document's
// defaults, so those must be in the record before styles are read.
int32_t IDMLReader::readObjectStyle(VKBinaryDict *styles) {
  const char *elementName = "ObjectStyle";
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed(elementName);
  VKStyle *style = addNumberedStyle(styles, kVKStyleObject);
  VKStyleRec &record = style->record;
  VKObjectStyleSettings &settings = record.objectStyle;
  settings.transparency = dataRec->defaultTransparency;
  VKBinaryDict *attributes = record.attributes.get();
  // The attribute bits, applied in the order of the table once the start tag
  // is read (a later row writing the same bit wins).
  bool attributeBits[kVKObjectStyleEnableFlagCount] = {};
  // Separates a bit given as false from one not given at all. Only given bits are written, so the
  // others keep the value enableFlags started with.
  bool attributeGiven[kVKObjectStyleEnableFlagCount] = {};
  bool bitsApplied = false;
  auto applyAttributeBits = [&] {
    // Called at every child and once more at the end, but only the first call may write. A later
    // one would undo bits that an effects element has raised since.
    if (bitsApplied) return;
    bitsApplied = true;
    for (const EnableBit &row : kObjectStyleBits) {
      if (attributeGiven[row.bit])
        settings.enableFlags.set(static_cast<size_t>(row.bit), attributeBits[row.bit]);
    }
    // The effect bits have no rows in kObjectStyleBits, so they are copied by number: 2 is the
    // object bit of the first effect, 41 the content bit of the tenth.
    for (int bit = 2; bit <= 41; ++bit) {
      if (attributeGiven[bit])
        settings.enableFlags.set(static_cast<size_t>(bit), attributeBits[bit]);
    }
  };
  // Creates the options on first use as a copy of the document's text frame preference. The frame
  // preference and the footnote options both write into this one object, so whichever comes second
  // adds to the first instead of replacing it. Without either element the style has no text frame
  // options.
  auto textFrameOptions = [&]() -> VKTextFramePreferenceRec * {
    if (!settings.textFrameOptions) {
      auto *options = new VKTextFrameOptions();
      options->record = dataRec->textFramePreference;
      settings.textFrameOptions = VKRef<VKObject>::adopt(options);
    }
    return &static_cast<VKTextFrameOptions *>(settings.textFrameOptions.get())->record;
  };
  const int32_t status =
      readElementItems(elementName, [&](const std::string &rawName, bool isChild) -> int32_t {
        if (isChild) {
          // Must come before the child is read: the effects elements raise bits in the same flags,
          // and a false attribute for the same bit written afterwards would clear them.
          applyAttributeBits();
          std::string name = rawName;
          if (!name.empty() && name.back() == '/') {
            name.pop_back();
            setEmptyElement(true);
          }
          int32_t result = kItemNotHandled;
          if (name == "Properties") {
            result = applyProperties(attributes, elementName, entries);
            if (result == -1) return kItemEndsElement;
            return result == -3 ? -3 : 0;
          }
          if (name == "TextFramePreference") {
            result = readTextFramePreference(textFrameOptions());
          } else if (name == "BaselineFrameGridOption") {
            // The model's text frame options hold no baseline grid: read and dropped.
            VKBaselineFrameGridRec option;
            result = readBaselineFrameGridOption(&option);
          } else if (name == "TextFrameFootnoteOptionsObject") {
            result = readTextFrameFootnoteOptions(textFrameOptions());
          } else if (name == "AnchoredObjectSetting") {
            // Starts from the document's setting, so values the element leaves out are inherited.
            // The style owns the object before it is read, which keeps it from leaking if the read
            // fails.
            auto *setting = new VKAnchoredObjectSetting();
            setting->record = dataRec->anchoredObjectSetting;
            settings.anchoredObjectSetting = VKRef<VKObject>::adopt(setting);
            result = readAnchoredObjectSetting(&setting->record);
          } else if (name == "StoryPreference") {
            // Unlike the anchored object setting, this starts from the object's own initial
            // values, not from a copy in the document record.
            auto *preference = new VKStoryPreference();
            settings.storyPreference = VKRef<VKObject>::adopt(preference);
            result = readStoryPreference(&preference->record);
          } else if (name == "TextWrapPreference") {
            // Items of the style without a wrap of their own take this one.
            settings.textWrap = dataRec->textWrapPreference;
            settings.contour = dataRec->contourOption;
            result = readTextWrapPreference(&settings.textWrap, &settings.contour);
          } else if (name == "FrameFittingOption") {
            // A new dictionary for each element, so a repeated one replaces the earlier values
            // instead of mixing with them.
            settings.frameFittingAttributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
            result = readFrameFittingOption(settings.frameFittingAttributes.get());
          } else if (name == "TransparencySetting") {
            result = readEffectSettings(&settings.transparency.groups[0]);
          } else if (name == "ObjectStyleObjectEffectsCategorySettings") {
            // The last argument is the target number that targetOffset expects: 0 object, 1
            // stroke, 2 fill, 3 content. These elements raise enable bits and store no effect
            // values.
            result = readObjectStyleEffectsCategorySettings(style, 0);
          } else if (name == "ObjectStyleStrokeEffectsCategorySettings") {
            result = readObjectStyleEffectsCategorySettings(style, 1);
          } else if (name == "ObjectStyleFillEffectsCategorySettings") {
            result = readObjectStyleEffectsCategorySettings(style, 2);
          } else if (name == "ObjectStyleContentEffectsCategorySettings") {
            result = readObjectStyleEffectsCategorySettings(style, 3);
          } else if (name == "TransformAttributeOption") {
            result = readTransformAttributeOption(&settings.transformOption);
          } else if (name == "ObjectExportOption") {
            // Created once, so a repeated element writes into the same options.
            if (!settings.exportOptions)
              settings.exportOptions = VKRef<VKObject>::adopt(new VKObjectExportOptions());
            result = readObjectExportOption(
                static_cast<VKObjectExportOptions *>(settings.exportOptions.get()));
          } else if (name == "StyleExportTagMap") {
            result = readStyleExportTagMap();
          } else {
            setEmptyElement(false);
          }
          return result;
        }
        if (rawName == "Self") return 0;
        if (rawName == "Name") {
          record.Name = VKRef<VKString>::adopt(tokenAsPlainString(kStyleNameFlags));
          return 0;
        }
        if (rawName == "AppliedParagraphStyle") {
          // "n" applies none; a name is decoded as the styles' own names are.
          if (tokenText() == "n") return 0;
          record.thirdName =
              VKRef<VKString>::adopt(tokenAsStringWithFlags("ParagraphStyle", kStyleNameFlags));
          // Looked up at once and not after the part, so it finds paragraph styles already read at
          // this point. Without a match the number is left alone and the name remains in
          // thirdName.
          if (VKStyle *paragraph =
                  findStyleByName(dataRec->paragraphStyleGroup, record.thirdName->cString())) {
            settings.appliedParagraphStyle = paragraph->record.Self;
          }
          return 0;
        }
        if (rawName == "BasedOn")
          record.basedOnReference = VKRef<VKString>::adopt(tokenAsPlainString(kStyleNameFlags));
        if (rawName == "EmitCss" || rawName == "IncludeClass") {
          const uint16_t bit = rawName == "EmitCss" ? kVKStyleEmitCss : kVKStyleIncludeClass;
          record.exportFlags = tokenIsTrue() ? static_cast<uint16_t>(record.exportFlags | bit)
                                             : static_cast<uint16_t>(record.exportFlags & ~bit);
        }
        const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, rawName.c_str());
        if (entry != nullptr) setAttributeFromToken(attributes, entry, nullptr);
        const int bit = objectStyleBit(rawName);
        if (bit >= 0) {
          attributeGiven[bit] = true;
          // With a schema key the bit is taken from the attribute just stored, so it agrees with
          // the converted value; this is why the storing comes first. Without one the token itself
          // decides: a true value or an odd number sets the bit.
          if (entry != nullptr && entry->key != 0) {
            attributeBits[bit] = lowestBit(VKAttributeCast(attributes->objectForKey(entry->key)));
          } else {
            attributeBits[bit] = tokenIsTrue() || (tokenAsInt() & 1) != 0;
          }
        }
        return 0;
      });
  // Needed for a style without children, where nothing has written the collected bits yet.
  applyAttributeBits();
  if (!record.basedOnReference) {
    const VKIDMLSchemaEntry *basedOn = VKIDMLSchemaEntryByName(entries, "BasedOn");
    // When the start tag gave no BasedOn, the text may still have been stored as an attribute by
    // the properties. It is moved out here, not shared, so the attribute is left without a value.
    if (basedOn != nullptr) record.basedOnReference = takeString(attributes, basedOn->key);
  }
  return status;
}

// Raises the enable bits of one target. Only true has an effect; a false value leaves a bit that
// the start tag has set. For example, EnableInnerGlow (row 4) in the fill settings raises 2 + 4 ×
// 4 + 1 = 19.
int32_t IDMLReader::readObjectStyleEffectsCategorySettings(VKStyle *style, int32_t target) {
  static const char *const kElements[] = {
      "ObjectStyleObjectEffectsCategorySettings", "ObjectStyleStrokeEffectsCategorySettings",
      "ObjectStyleFillEffectsCategorySettings", "ObjectStyleContentEffectsCategorySettings"};
  // A target out of range is read as the object element, in line with targetOffset, which returns
  // the object's offset for it.
  const char *elementName = kElements[target < 0 || target > 3 ? 0 : target];
  return readElementItems(elementName, [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) return readPropertiesBlock(elementName, nullptr);
    for (size_t row = 0; row < sizeof kEffects / sizeof kEffects[0]; ++row) {
      if (name != kEffects[row].enable) continue;
      if (style != nullptr && tokenIsTrue()) {
        style->record.objectStyle.enableFlags.set(2 + 4 * row +
                                                  static_cast<size_t>(targetOffset(target)));
      }
    }
    return 0;
  });
}

// Each number comes with a flag, because 0 is a valid position and could not be told from an
// attribute that was not given. References and anchor point are stored as zero-based places in the
// name lists, so "CenterAnchor" becomes 4 and the lists must keep their order. With a null option
// the element is read and nothing is stored.
int32_t IDMLReader::readTransformAttributeOption(VKTransformAttributeOption *option) {
  return readElementItems(
      "TransformAttributeOption", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return kItemNotHandled;
        if (option == nullptr) return 0;
        static const std::initializer_list<const char *> kReferences = {"PageEdgeReference",
                                                                        "PageMarginReference"};
        if (name == "TransformAttrX") {
          option->x = tokenAsDouble();
          option->xSet = 1;
        } else if (name == "TransformAttrY") {
          option->y = tokenAsDouble();
          option->ySet = 1;
        } else if (name == "TransformAttrHeight") {
          option->height = tokenAsDouble();
          option->heightSet = 1;
        } else if (name == "TransformAttrWidth") {
          option->width = tokenAsDouble();
          option->widthSet = 1;
        } else if (name == "TransformAttrLeftReference") {
          option->leftReference = designmap::indexIn(tokenText(), kReferences);
        } else if (name == "TransformAttrTopReference") {
          option->topReference = designmap::indexIn(tokenText(), kReferences);
        } else if (name == "TransformAttrRefAnchorPoint") {
          option->anchorPoint = designmap::indexIn(
              tokenText(), {"TopLeftAnchor", "TopCenterAnchor", "TopRightAnchor",
                            "LeftCenterAnchor", "CenterAnchor", "RightCenterAnchor",
                            "BottomLeftAnchor", "BottomCenterAnchor", "BottomRightAnchor"});
        }
        return 0;
      });
}

int32_t IDMLReader::readObjectExportOption(VKObjectExportOptions *options) {
  return readElementItems(
      "ObjectExportOption", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return kItemNotHandled;
        if (options == nullptr) return 0;
        VKObjectExportOptionsRec &fields = options->record;
        // Set by any attribute, known or not, so an element without attributes doesn't count as
        // given.
        fields.given = 1;
        if (name == "AltTextSourceType") {
          // The stored number is the place in the list, counted from 0: "SourceCustom" gives 5.
          // The actual text source below uses the same list, and the two must stay alike for their
          // numbers to mean the same.
          fields.AltTextSourceType = designmap::indexIn(
              tokenText(), {"SourceXMLStructure", "SourceXMPTitle", "SourceXMPDescription",
                            "SourceXMPHeadline", "SourceXMPOther", "SourceCustom", "SourceExif"});
        } else if (name == "ActualTextSourceType") {
          fields.ActualTextSourceType = designmap::indexIn(
              tokenText(), {"SourceXMLStructure", "SourceXMPTitle", "SourceXMPDescription",
                            "SourceXMPHeadline", "SourceXMPOther", "SourceCustom", "SourceExif"});
        } else if (name == "CustomAltText") {
          fields.CustomAltText = VKRef<VKString>::adopt(tokenAsString(nullptr));
        } else if (name == "CustomActualText") {
          fields.CustomActualText = VKRef<VKString>::adopt(tokenAsString(nullptr));
        } else if (name == "ApplyTagType") {
          fields.ApplyTagType = designmap::indexIn(
              tokenText(), {"TagFromStructure", "TagArtifact", "TagBasedOnObject"});
        } else if (name == "ImageSpaceBefore") {
          fields.ImageSpaceBefore = tokenAsDouble();
        } else if (name == "ImageSpaceAfter") {
          fields.ImageSpaceAfter = tokenAsDouble();
        } else if (name == "UseImagePageBreak") {
          fields.UseImagePageBreak = tokenIsTrue() ? 1 : 0;
        } else if (name == "CustomLayout") {
          fields.CustomLayout = tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
}

// Accepts the attributes without storing them; the call serves to move the reader past the
// element.
int32_t IDMLReader::readStyleExportTagMap() {
  return readElementItems("StyleExportTagMap", [](const std::string &, bool isChild) -> int32_t {
    return isChild ? kItemNotHandled : 0;
  });
}

// Adds the TOC style to its dictionary before reading it, numbered by count plus one like the
// other styles. The dictionary then holds the only lasting reference, and the record stays valid
// for the handlers below. Names the handler doesn't know are ignored.
int32_t IDMLReader::readTOCStyle() {
  VKBinaryDict *tocStyles = designmap::madeDictionary(&dataRec->tocStyles);
  auto *tocStyle = new VKTOCStyle();
  VKTOCStyleRec &fields = tocStyle->record;
  fields.Self = static_cast<int32_t>(tocStyles->count()) + 1;
  tocStyles->setObjectForKey(tocStyle, fields.Self, 0, 0);
  tocStyle->release();
  // Writes the bit both ways, so an explicit false also clears a switch that is on from the start.
  auto setSwitch = [&](uint32_t bit) {
    fields.switches = tokenIsTrue() ? fields.switches | bit : fields.switches & ~bit;
  };
  return readElementItems("TOCStyle", [&](const std::string &rawName, bool isChild) -> int32_t {
    if (isChild) {
      std::string name = rawName;
      if (!name.empty() && name.back() == '/') {
        name.pop_back();
        setEmptyElement(true);
      }
      if (name != "TOCStyleEntry") {
        setEmptyElement(false);
        return kItemNotHandled;
      }
      auto entry = VKRef<VKTOCStyleEntry>::adopt(new VKTOCStyleEntry());
      // The list is made with the first entry, so a TOC style without entries has none. The entry
      // is added before it is read and the list keeps it after the local reference ends.
      if (!fields.entries) fields.entries = VKRef<VKArray>::adopt(new VKArray());
      fields.entries->addObject(entry.get());
      VKTOCStyleEntryRec &entryFields = entry->record;
      return readElementItems(
          "TOCStyleEntry", [&](const std::string &entryName, bool entryChild) -> int32_t {
            if (entryChild) return readPropertiesBlock("TOCStyleEntry", nullptr);
            if (entryName == "Name")
              entryFields.Name = VKRef<VKString>::adopt(tokenAsString(nullptr));
            else if (entryName == "Level")
              entryFields.Level = tokenAsInt();
            else if (entryName == "PageNumberPosition")
              entryFields.PageNumberPosition =
                  designmap::indexIn(tokenText(), {"AfterEntry", "BeforeEntry", "None"});
            else if (entryName == "Separator")
              entryFields.Separator = VKRef<VKString>::adopt(tokenAsString(nullptr));
            else if (entryName == "SortAlphabet")
              entryFields.SortAlphabet = tokenIsTrue() ? 1 : 0;
            return 0;
          });
    }
    const std::string &name = rawName;
    if (name == "TitleStyle")
      fields.TitleStyle = VKRef<VKString>::adopt(tokenAsString("ParagraphStyle"));
    else if (name == "Title")
      fields.Title = VKRef<VKString>::adopt(tokenAsString(nullptr));
    else if (name == "Name")
      fields.Name = VKRef<VKString>::adopt(tokenAsString(nullptr));
    else if (name == "RunIn")
      setSwitch(kVKTOCRunIn);
    else if (name == "IncludeHidden")
      setSwitch(kVKTOCIncludeHidden);
    else if (name == "IncludeBookDocuments")
      setSwitch(kVKTOCIncludeBookDocuments);
    else if (name == "CreateBookmarks")
      setSwitch(kVKTOCCreateBookmarks);
    else if (name == "RemoveForcedLineBreak")
      setSwitch(kVKTOCRemoveForcedLineBreak);
    else if (name == "SetStoryDirection")
      fields.StoryDirection =
          designmap::indexIn(tokenText(), {"Unknown", "Horizontal", "Vertical"});
    else if (name == "NumberedParagraphs") {
      // The model keeps one switch: numbers only, or the whole paragraph.
      const int32_t index = designmap::indexIn(
          tokenText(), {"IncludeFullParagraph", "IncludeNumbersOnly", "ExcludeNumbers"});
      // "IncludeNumbersOnly" is index 1 and sets the switch; the full paragraph (0) and
      // "ExcludeNumbers" (2) both clear it, so these two can't be told apart afterwards.
      fields.switches = index == 1
                            ? fields.switches | kVKTOCNumberedParagraphs
                            : fields.switches & ~static_cast<uint32_t>(kVKTOCNumberedParagraphs);
    }
    return 0;
  });
}

// Follows the pattern of readTOCStyle: number, store, release, then fill in place. Choices are
// stored as list positions, such as 2 for "BevelEndJoin" or 1 for "Choke", so the lists can't be
// reordered. Fields without an attribute keep the values a new preset starts with.
int32_t IDMLReader::readTrapPreset() {
  VKBinaryDict *presets = designmap::madeDictionary(&dataRec->trapPresets);
  auto *preset = new VKTrapPreset();
  VKTrapPresetRec &fields = preset->record;
  fields.Self = static_cast<int32_t>(presets->count()) + 1;
  presets->setObjectForKey(preset, fields.Self, 0, 0);
  preset->release();
  // Changes one bit and leaves the others, so the four image switches can arrive in any order.
  auto setFlag = [&](uint32_t bit) {
    fields.flags = tokenIsTrue() ? fields.flags | bit : fields.flags & ~bit;
  };
  return readElementItems("TrapPreset", [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) return kItemNotHandled;
    if (name == "Name")
      fields.Name = VKRef<VKString>::adopt(tokenAsString(nullptr));
    else if (name == "DefaultTrapWidth")
      fields.DefaultTrapWidth = tokenAsDouble();
    else if (name == "BlackWidth")
      fields.BlackWidth = tokenAsDouble();
    else if (name == "TrapJoin")
      fields.TrapJoin =
          designmap::indexIn(tokenText(), {"MiterEndJoin", "RoundEndJoin", "BevelEndJoin"});
    else if (name == "TrapEnd")
      fields.TrapEnd = designmap::indexIn(tokenText(), {"MiterTrapEnds", "OverlapTrapEnds"});
    else if (name == "ObjectsToImages")
      setFlag(kVKTrapPresetObjectsToImages);
    else if (name == "ImagesToImages")
      setFlag(kVKTrapPresetImagesToImages);
    else if (name == "InternalImages")
      setFlag(kVKTrapPresetInternalImages);
    else if (name == "OneBitImages")
      setFlag(kVKTrapPresetOneBitImages);
    else if (name == "ImagePlacement")
      fields.ImagePlacement = designmap::indexIn(
          tokenText(), {"CenterEdges", "Choke", "ImageNeutralDensity", "ImagesOverSpread"});
    else if (name == "StepThreshold")
      fields.StepThreshold = tokenAsDouble();
    else if (name == "BlackColorThreshold")
      fields.BlackColorThreshold = tokenAsDouble();
    else if (name == "BlackDensity")
      fields.BlackDensity = tokenAsDouble();
    else if (name == "SlidingTrapThreshold")
      fields.SlidingTrapThreshold = tokenAsDouble();
    else if (name == "ColorReduction")
      fields.ColorReduction = tokenAsDouble();
    return 0;
  });
}

}  // namespace vkReader
