// Resources/Styles.xml: the character, paragraph, table, cell and object
// style groups (nested groups flattened into one group per kind, styles
// numbered 1, 2, 3 ... in reading order), TOC styles and trap presets.

#include <algorithm>
#include <cmath>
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
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/classes/VKWrapAndContour.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/model/text/VKStoryPreference.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLStyleSupport.h"
#include "engine/readers/idml/IDMLStylesReader.h"

namespace vkReader {

namespace {

// Name decoding of style names: "$ID/" removed and special-text codes
// decoded.
constexpr int32_t kStyleNameFlags = 11;

// The value kind of a Properties value of type "list".
constexpr int32_t kListValueKind = 13;

// One row of element names for a style kind. The readers use a row to recognise the root group,
// the nested group and the style itself, so the code for one kind differs from another mainly by
// the row it picks.
struct StyleKindNames {
  const char *root;
  const char *group;
  const char *style;
};

// The row position is the kind number: readStyleGroup and readStyle index this table with the
// kVKStyle constants, and the loops over kinds run from 0 to 4. The reader tables in
// readStylesChild and readStyleGroup follow the same order, so a row moved or inserted here has to
// be matched there.
constexpr StyleKindNames kKindNames[] = {
    {"RootCharacterStyleGroup", "CharacterStyleGroup", "CharacterStyle"},
    {"RootParagraphStyleGroup", "ParagraphStyleGroup", "ParagraphStyle"},
    {"RootTableStyleGroup", "TableStyleGroup", "TableStyle"},
    {"RootCellStyleGroup", "CellStyleGroup", "CellStyle"},
    {"RootObjectStyleGroup", "ObjectStyleGroup", "ObjectStyle"},
};

// Gives the address of the slot, not its content, so that styleGroup can both inspect the slot and
// store a new group in it. The object style slot is the default case and so also answers for a
// kind outside the known range.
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
  const char *name;
  int bit;
};

// Bits 2 to 41 are missing here on purpose: they belong to the effects and are computed by
// objectStyleBit from kEffects. The last rows go past bit 63, so the flag set can't be held in a
// single 64-bit integer.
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

// The row index enters the bit number, so the order is part of the stored format of the flags. The
// drop shadow is row 2, which gives 2 + 4 × 2 = 10 for the object, 11 for fill, 12 for stroke and
// 13 for content. Ten rows of four bits fill 2 to 41 exactly; an eleventh row would run into bit
// 42, EnableTextFrameGeneralOptions.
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
  // Targets are numbered with stroke before fill, while the bits are laid out with fill before
  // stroke. The crossed values 2 and 1 translate between the two orders.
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
  // Whole names from the fixed table are tried first; what is left can only be an effect category,
  // with or without a target prefix.
  for (const EnableBit &row : kObjectStyleBits) {
    if (name == row.name) return row.bit;
  }
  // The position in this list is the target number that targetOffset expects. The empty prefix of
  // the object target matches any name, so that pass compares the whole name with the categories.
  // "FillDropShadowAttributeCategory" fails there and at "Stroke", then matches at target 2: row 2
  // with offset 1 gives 2 + 8 + 1 = 11.
  static const char *const kTargets[] = {"", "Stroke", "Fill", "Content"};
  for (int32_t target = 0; target < 4; ++target) {
    const size_t prefix = std::strlen(kTargets[target]);
    // This test also guards the comparison below: once the prefix has matched, the name is at
    // least that long, and std::string::compare throws when its start position lies beyond the end
    // of the string.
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
  // A missing attribute counts as a cleared bit, so callers can pass the result of a failed lookup
  // straight in.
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
      // The cast drops the fraction before the bit is tested, so 1.9 reads as 1 and is set, while
      // 2.5 reads as 2 and is not.
      return (static_cast<int64_t>(value.value.real) & 1) != 0;
    default:
      return false;
  }
}

// Takes the string of an attribute out of the dictionary.
VKRef<VKString> takeString(VKBinaryDict *attributes, int32_t key) {
  // Key 0 stands for a schema entry without a key and finds nothing, just like a missing
  // dictionary.
  if (attributes == nullptr || key == 0) return {};
  auto *attribute = VKAttributeCast(attributes->objectForKey(key));
  if (attribute == nullptr || attribute->attributeValue.type != kVKAttributeTypeString) return {};
  auto *string = static_cast<VKString *>(attribute->attributeValue.value.object);
  // Ownership moves from the attribute to the returned reference. The pointer and the type have to
  // be cleared because adopt takes no reference of its own; otherwise the attribute and the caller
  // would both release the same string. The attribute object stays in the dictionary, without a
  // value.
  attribute->attributeValue.value.object = nullptr;
  attribute->attributeValue.type = 0;
  return VKRef<VKString>::adopt(string);
}

}  // namespace

namespace styles {

// Finds the document's single group of a kind and, when make is set, creates it on first use. The
// result can be null even with make set, so callers have to check it.
VKStylesGroup *styleGroup(VKDocumentDataRec *record, int32_t kind, bool make) {
  VKObject **field = groupField(record, kind);
  auto *group = dynamic_cast<VKStylesGroup *>(*field);
  // Three cases end here: a group is present, the slot is empty but nothing may be made, or the
  // slot holds an object of another class. In the last case null is returned and the foreign
  // object is left alone rather than overwritten.
  if (group != nullptr || !make || *field != nullptr) return group;
  group = new VKStylesGroup();
  group->record.kind = kind;
  // The dictionary is made together with the group because the style readers take its count right
  // away to number the first style. The reference from new passes to the document's slot, which is
  // why there is no release here.
  group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  *field = group;
  return group;
}

// Compares exactly, byte for byte, so the name passed in must have been decoded the same way as
// the styles' own names. With duplicate names the style read first wins, and styles without a name
// are passed over. The search is linear.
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

// The document record is taken from the element reader, so the shared element readers and this
// class work on the same document.
IDMLStylesReader::IDMLStylesReader(IDMLElementReader &reader)
    : in_(reader), data_(reader.documentData()) {}

int32_t IDMLStylesReader::readStylesPart() {
  const int32_t status = in_.readRootLoop("idPkg:Styles", [this] { return readStylesChild(); });
  // References are resolved after the loop because a style may name one that comes later in the
  // part. This also runs when the loop ends with an error status, so the styles read up to that
  // point still get their links; the status is returned unchanged.
  resolveStyleReferences();
  return status;
}

// BasedOn and NextStyle name other styles of the same kind; once the whole
// part is read they also become those styles' numbers, which the IDML
// writer and the other readers' styles carry, so that an IDML document's
// styles reach the writer as any other's. The reference texts stay as read.
void IDMLStylesReader::resolveStyleReferences() {
  for (int32_t kind = 0; kind < 5; ++kind) {
    VKStylesGroup *group = styles::styleGroup(data_, kind, false);
    // A kind that did not occur in the document has no group. It is looked up without make so that
    // resolving doesn't leave empty groups behind.
    if (group == nullptr || !group->record.styles) continue;
    const VKIDMLSchemaEntry *basedOnEntry =
        VKIDMLSchemaEntryByName(designmap::schemaEntriesNamed(kKindNames[kind].style), "BasedOn");
    const std::string prefix = kKindNames[kind].style;
    VKBinaryDict *styles = group->record.styles.get();
    for (int64_t index = 0; index < styles->count(); ++index) {
      auto *style = dynamic_cast<VKStyle *>(styles->objectAtIndex(index));
      if (style == nullptr) continue;
      VKStyleRec &record = style->record;
      // The style readers fill the reference from a BasedOn attribute in the start tag. If there
      // was none, the value may still lie among the style's attributes. The string is retained
      // here, not taken, so the attribute keeps its value as well.
      if (!record.basedOnReference && basedOnEntry != nullptr && basedOnEntry->key != 0) {
        auto *attribute =
            VKAttributeCast(in_.attributeForKey(record.attributes.get(), basedOnEntry->key));
        if (attribute != nullptr && attribute->attributeValue.type == kVKAttributeTypeString &&
            attribute->attributeValue.value.object != nullptr) {
          record.basedOnReference = VKRef<VKString>::retain(
              static_cast<VKString *>(attribute->attributeValue.value.object));
        }
      }
      if (record.basedOnReference) {
        // The text goes through the reader's token so that the same decoding can be used as for
        // names in the file; the element name of the kind is passed as the prefix. This overwrites
        // the current token, which is harmless because the part has already been read.
        in_.setToken(record.basedOnReference->cString());
        VKRef<VKString> name =
            VKRef<VKString>::adopt(in_.tokenAsStringWithFlags(prefix.c_str(), kStyleNameFlags));
        const VKStyle *basedOn = styles::findStyleByName(group, name->cString());
        // A style that names itself gets no link, so following BasedOn never leads straight back
        // to the same style. An unknown name leaves the number as it was, and the reference text
        // remains as the only trace.
        if (basedOn != nullptr && basedOn != style) record.BasedOn = basedOn->record.Self;
      }
      // A paragraph style may name itself as the next one, so there is no check against the style
      // itself here as there is for BasedOn. The name was already decoded when it was read and
      // needs no detour through the token.
      if (kind == kVKStyleParagraph && record.nextStyleName) {
        const VKStyle *next = styles::findStyleByName(group, record.nextStyleName->cString());
        if (next != nullptr) record.NextStyle = next->record.Self;
      }
    }
  }
}

int32_t IDMLStylesReader::readStylesChild() {
  // The root group reader of each kind, in kind order.
  static constexpr int32_t (IDMLStylesReader::*kRootGroupReaders[])() = {
      &IDMLStylesReader::readRootCharacterStyleGroup,
      &IDMLStylesReader::readRootParagraphStyleGroup, &IDMLStylesReader::readRootTableStyleGroup,
      &IDMLStylesReader::readRootCellStyleGroup, &IDMLStylesReader::readRootObjectStyleGroup};
  const std::string name = in_.tokenText();
  for (int32_t kind = 0; kind < 5; ++kind) {
    // The token of a self-closing tag keeps its slash, as in "TOCStyle/", so both spellings are
    // compared here and for the two element names below.
    if (name == kKindNames[kind].root || name == std::string(kKindNames[kind].root) + "/") {
      return in_.readNamedChild([&] { return (this->*kRootGroupReaders[kind])(); });
    }
  }
  if (name == "TOCStyle" || name == "TOCStyle/")
    return in_.readNamedChild([&] { return readTOCStyle(); });
  if (name == "TrapPreset" || name == "TrapPreset/")
    return in_.readNamedChild([&] { return readTrapPreset(); });
  return -1;
}

// Reads root groups and nested groups alike. A nested group comes back here through its own
// reader, and styleGroup then returns the same group object, so its styles go into the same
// dictionary and the numbering runs on. A root with style A, a nested group holding B and C, and
// then D yields the numbers 1, 2, 3 and 4.
int32_t IDMLStylesReader::readStyleGroup(int32_t kind, const char *elementName) {
  // The nested group reader and the style reader of each kind, in kind order.
  static constexpr int32_t (IDMLStylesReader::*kGroupReaders[])() = {
      &IDMLStylesReader::readCharacterStyleGroup, &IDMLStylesReader::readParagraphStyleGroup,
      &IDMLStylesReader::readTableStyleGroup, &IDMLStylesReader::readCellStyleGroup,
      &IDMLStylesReader::readObjectStyleGroup};
  static constexpr int32_t (IDMLStylesReader::*kStyleReaders[])(VKBinaryDict *) = {
      &IDMLStylesReader::readCharacterStyle, &IDMLStylesReader::readParagraphStyle,
      &IDMLStylesReader::readTableStyle, &IDMLStylesReader::readCellStyle,
      &IDMLStylesReader::readObjectStyle};
  VKStylesGroup *group = styles::styleGroup(data_, kind, true);
  if (group == nullptr) {
    // The document holds something else there: the element is passed over.
    return in_.skipElement();
  }
  const StyleKindNames &names = kKindNames[kind];
  return in_.readElementItems(elementName, [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) {
      std::string child = name;
      // The slash is cut off so that one comparison serves both spellings, and the flag passes on
      // to the chosen reader that the element has no content. When no reader takes the element,
      // the flag is cleared again below so that it doesn't carry over to the next one.
      if (!child.empty() && child.back() == '/') {
        child.pop_back();
        in_.setEmptyElement(true);
      }
      if (child == names.style) return (this->*kStyleReaders[kind])(group->record.styles.get());
      if (child == names.group) return (this->*kGroupReaders[kind])();
      in_.setEmptyElement(false);
      return IDMLElementReader::kItemNotHandled;
    }
    if (name == "Self") {
      group->record.rootGroupID = in_.tokenAsObjectID(nullptr);
    } else if (name == "Name") {
      group->record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    }
    return 0;
  });
}

// These small readers exist because the dispatch tables hold member functions without arguments. A
// root reader and its nested partner differ only in the element name they pass on; the kind and
// therefore the target group are the same.
int32_t IDMLStylesReader::readRootCharacterStyleGroup() {
  return readStyleGroup(kVKStyleCharacter, "RootCharacterStyleGroup");
}
int32_t IDMLStylesReader::readCharacterStyleGroup() {
  return readStyleGroup(kVKStyleCharacter, "CharacterStyleGroup");
}
int32_t IDMLStylesReader::readRootParagraphStyleGroup() {
  return readStyleGroup(kVKStyleParagraph, "RootParagraphStyleGroup");
}
int32_t IDMLStylesReader::readParagraphStyleGroup() {
  return readStyleGroup(kVKStyleParagraph, "ParagraphStyleGroup");
}
int32_t IDMLStylesReader::readRootTableStyleGroup() {
  return readStyleGroup(kVKStyleTable, "RootTableStyleGroup");
}
int32_t IDMLStylesReader::readTableStyleGroup() {
  return readStyleGroup(kVKStyleTable, "TableStyleGroup");
}
int32_t IDMLStylesReader::readRootCellStyleGroup() {
  return readStyleGroup(kVKStyleCell, "RootCellStyleGroup");
}
int32_t IDMLStylesReader::readCellStyleGroup() {
  return readStyleGroup(kVKStyleCell, "CellStyleGroup");
}
int32_t IDMLStylesReader::readRootObjectStyleGroup() {
  return readStyleGroup(kVKStyleObject, "RootObjectStyleGroup");
}
int32_t IDMLStylesReader::readObjectStyleGroup() {
  return readStyleGroup(kVKStyleObject, "ObjectStyleGroup");
}

// Creates a style and puts it in the dictionary before any of its content is read, so numbers
// follow reading order and a style whose element breaks off still keeps its place.
VKStyle *IDMLStylesReader::addNumberedStyle(VKBinaryDict *styles, int32_t kind) {
  auto *style = new VKStyle();
  VKStyleRec &record = style->record;
  record.kind = kind;
  // The number is the count plus one and serves both as Self and as dictionary key: an empty
  // dictionary gives 1, one with two styles gives 3. This stays unique as long as no style is
  // removed while reading. The first style of a kind is the one marked as root.
  const auto number = static_cast<int32_t>(styles->count()) + 1;
  record.Self = number;
  record.isRoot = number == 1 ? 1 : 0;
  record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  styles->setObjectForKey(style, number, 0, 0);
  // The dictionary now holds the style, so the reference from new is given up. The returned
  // pointer is borrowed and must not be released by the caller.
  style->release();
  return style;
}

// The style readers are bound to their kind here so that they fit the table in readStyleGroup,
// which calls them all with the group's dictionary.
int32_t IDMLStylesReader::readCharacterStyle(VKBinaryDict *styles) {
  return readStyle(kVKStyleCharacter, styles);
}
int32_t IDMLStylesReader::readParagraphStyle(VKBinaryDict *styles) {
  return readStyle(kVKStyleParagraph, styles);
}
int32_t IDMLStylesReader::readTableStyle(VKBinaryDict *styles) {
  return readStyle(kVKStyleTable, styles);
}
int32_t IDMLStylesReader::readCellStyle(VKBinaryDict *styles) {
  return readStyle(kVKStyleCell, styles);
}

// The stock colour id of a style's PreviewColor: a user-interface colour by
// its enumeration name, or a list of three components (0 to 255) kept as an
// added stock colour; 0 for "Nothing" and for anything else.
int32_t IDMLStylesReader::previewColorOf(VKBinaryDict *block) {
  // The null test sits in the loop condition, so a missing block falls through to the final 0. The
  // first property named PreviewColor decides the result, and later ones are not looked at.
  for (int64_t index = 0; block != nullptr && index < block->count(); ++index) {
    auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
    if (property == nullptr || !property->record.Name ||
        !property->record.Name->isEqualToCString("PreviewColor"))
      continue;
    const VKPropertyRec &fields = property->record;
    if (fields.valueKind == kListValueKind) {
      const VKBinaryDict *items = fields.children.get();
      // A list with a different number of components, or with a component that has no value, gives
      // no colour at all rather than a partly black one.
      if (items == nullptr || items->count() != 3) return 0;
      uint16_t rgb[3] = {};
      for (int64_t channel = 0; channel < 3; ++channel) {
        auto *item = dynamic_cast<VKProperty *>(items->objectAtIndex(channel));
        if (item == nullptr || !item->record.value) return 0;
        in_.setToken(item->record.value->cString());
        // Clamping comes before scaling because the result must fit 16 bits. The factor 257 maps
        // 255 to exactly 65535, and 128 becomes 32896. Without the clamp, 256 would give 65792 and
        // wrap around in the cast.
        const double component = std::clamp(in_.tokenAsDouble(), 0.0, 255.0);
        rgb[channel] = static_cast<uint16_t>(std::lround(component * 257.0));
      }
      return VKAddStockColor(data_, rgb);
    }
    if (!fields.value) return 0;
    // The name is copied into a string of its own because the lookup needs a terminated C string.
    // The prefix has to go first, or "$ID/Nothing" would not be recognised as no colour.
    const std::string name(designmap::withoutIDPrefix(fields.value->cString()));
    if (name.empty() || name == "Nothing") return 0;
    return VKStockColorIDForEnumName(data_, name.c_str());
  }
  return 0;
}

int32_t IDMLStylesReader::readStyle(int32_t kind, VKBinaryDict *styles) {
  // Object styles need far more than attributes and have their own reader. The hand-over must come
  // before addNumberedStyle, since that reader adds a style itself and two numbers would be used
  // up for one element.
  if (kind == kVKStyleObject) return readObjectStyle(styles);
  const char *elementName = kKindNames[kind].style;
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed(elementName);
  // The pointer is borrowed from the dictionary, which keeps the style alive while the callbacks
  // below fill its record.
  VKStyle *style = addNumberedStyle(styles, kind);
  VKStyleRec &record = style->record;
  VKBinaryDict *attributes = record.attributes.get();
  return in_.readElementItems(elementName, [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) {
      if (name == "Properties") {
        VKBinaryDict *block = nullptr;
        const int32_t result = in_.readProperties(elementName, &block);
        // A result of -1 or -3 means the block is not to be used, so neither attributes nor
        // preview colour are taken from it. The block is released below in either case, and only
        // then is the result turned into the callback's own: -1 ends the element, -3 is passed up.
        if (result != -1 && result != -3) {
          in_.applyPropertyBlock(attributes, entries, block);
          // The writer writes a style's PreviewColor from the style record;
          // kept only among the attributes, the colour would be lost.
          if (kind == kVKStyleCharacter || kind == kVKStyleParagraph)
            record.previewColor = previewColorOf(block);
        }
        VKReleaseAndNull(&block);
        if (result == -1) return IDMLElementReader::kItemEndsElement;
        return result == -3 ? -3 : 0;
      }
      if (name == "StyleExportTagMap" || name == "StyleExportTagMap/")
        return in_.readNamedChild([&] { return in_.readStyleExportTagMap(); });
      return IDMLElementReader::kItemNotHandled;
    }
    // The file's own identifier is dropped: styles are known by their reading-order number, and
    // references between them are matched by name.
    if (name == "Self") return 0;
    if (name == "Name") {
      // Decoded with the same flags as the references, because findStyleByName compares the two
      // texts exactly.
      record.Name = VKRef<VKString>::adopt(in_.tokenAsPlainString(kStyleNameFlags));
      return 0;
    }
    // There is no return here, so the value is also stored as an ordinary attribute if the schema
    // has an entry for it. The empty-style flags and BasedOn below go on in the same way; Self,
    // Name and NextStyle return early and do not.
    if (name == "Imported") record.Imported = in_.tokenIsTrue() ? 1 : 0;
    if (kind == kVKStyleParagraph) {
      if (name == "NextStyle") {
        // Only the name can be kept at this point, since the next style may not have been read
        // yet. resolveStyleReferences turns it into a number.
        record.nextStyleName =
            VKRef<VKString>::adopt(in_.tokenAsStringWithFlags("ParagraphStyle", kStyleNameFlags));
        return 0;
      }
      const uint16_t bit = name == "EmptyNestedStyles" ? kVKStyleEmptyNestedStyles
                           : name == "EmptyLineStyles" ? kVKStyleEmptyLineStyles
                           : name == "EmptyGrepStyles" ? kVKStyleEmptyGrepStyles
                                                       : 0;
      // The flag is cleared as well as set, so an explicit false overrides whatever the record
      // started with. The casts are needed because the bit operations on 16-bit values are done in
      // int.
      if (bit != 0) {
        record.exportFlags = in_.tokenIsTrue() ? static_cast<uint16_t>(record.exportFlags | bit)
                                               : static_cast<uint16_t>(record.exportFlags & ~bit);
      }
    }
    if (name == "BasedOn")
      record.basedOnReference = VKRef<VKString>::adopt(in_.tokenAsPlainString(kStyleNameFlags));
    // Names the schema doesn't know for this element are passed over without an error.
    if (const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str())) {
      in_.setAttributeFromToken(attributes, entry, nullptr);
    }
    return 0;
  });
}

// Reads an object style in two stages. Start tag attributes are collected first, with their enable
// bits held back; then the child elements fill the option records in the settings. References to
// other styles are left for resolveStyleReferences, apart from the applied paragraph style, which
// is looked up at once.
int32_t IDMLStylesReader::readObjectStyle(VKBinaryDict *styles) {
  const char *elementName = "ObjectStyle";
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed(elementName);
  VKStyle *style = addNumberedStyle(styles, kVKStyleObject);
  VKStyleRec &record = style->record;
  VKObjectStyleSettings &settings = record.objectStyle;
  settings.transparency = data_->defaultTransparency;
  VKBinaryDict *attributes = record.attributes.get();
  // The attribute bits, applied in the order of the table once the start tag
  // is read (a later row writing the same bit wins).
  bool attributeBits[kVKObjectStyleEnableFlagCount] = {};
  // Records which bits were mentioned at all. Without it an absent attribute would look like false
  // and clear a bit that the settings may have set from the start.
  bool attributeGiven[kVKObjectStyleEnableFlagCount] = {};
  bool bitsApplied = false;
  // Runs once, from whichever comes first: the first child element, or the end of the element when
  // the style has no children. It must come before the effect category children, because they set
  // bits directly and a later run would overwrite them with the values of the start tag.
  auto applyAttributeBits = [&] {
    if (bitsApplied) return;
    bitsApplied = true;
    for (const EnableBit &row : kObjectStyleBits) {
      if (attributeGiven[row.bit])
        settings.enableFlags.set(static_cast<size_t>(row.bit), attributeBits[row.bit]);
    }
    // These forty bits have no rows in the table above; they are the effect bits, ten effects with
    // four targets each.
    for (int bit = 2; bit <= 41; ++bit) {
      if (attributeGiven[bit])
        settings.enableFlags.set(static_cast<size_t>(bit), attributeBits[bit]);
    }
  };
  // The style's option records start from the document's own settings, not
  // from zero: an element gives only the attributes the style changes, and
  // what it leaves out must read as the document's value, not as 0.
  auto textFrameOptions = [&]() -> VKTextFramePreferenceRec * {
    // Made on first use and then shared by the text frame, baseline grid and footnote elements.
    // Whichever comes second continues with the record as the first left it, instead of starting
    // over from the document's values. The cast below relies on this being the place where
    // textFrameOptions is filled.
    if (!settings.textFrameOptions) {
      auto *options = new VKTextFrameOptions();
      options->record = data_->textFramePreference;
      settings.textFrameOptions = VKRef<VKObject>::adopt(options);
    }
    return &static_cast<VKTextFrameOptions *>(settings.textFrameOptions.get())->record;
  };
  const int32_t status =
      in_.readElementItems(elementName, [&](const std::string &rawName, bool isChild) -> int32_t {
        if (isChild) {
          // The first child proves that the start tag is complete, so the collected bits can be
          // written now.
          applyAttributeBits();
          std::string name = rawName;
          if (!name.empty() && name.back() == '/') {
            name.pop_back();
            in_.setEmptyElement(true);
          }
          int32_t result = IDMLElementReader::kItemNotHandled;
          if (name == "Properties") {
            result = in_.applyProperties(attributes, elementName, entries);
            if (result == -1) return IDMLElementReader::kItemEndsElement;
            return result == -3 ? -3 : 0;
          }
          if (name == "TextFramePreference") {
            result = in_.readTextFramePreference(textFrameOptions());
          } else if (name == "BaselineFrameGridOption") {
            // Part of the text frame options; what the element leaves out
            // follows the document's grid.
            textFrameOptions();
            // The grid is stored in the settings next to the options record, not inside it. The
            // call above is made for its effect alone: it ensures that the style has text frame
            // options at all.
            settings.baselineGrid = VKDocumentBaselineFrameGrid(*data_);
            result = in_.readBaselineFrameGridOption(&settings.baselineGrid);
          } else if (name == "TextFrameFootnoteOptionsObject") {
            result = in_.readTextFrameFootnoteOptions(textFrameOptions());
          } else if (name == "AnchoredObjectSetting") {
            auto *setting = new VKAnchoredObjectSetting();
            setting->record = data_->anchoredObjectSetting;
            // The settings own the object before it is read, so it is kept even if reading breaks
            // off. The raw pointer stays usable because the settings hold the object.
            settings.anchoredObjectSetting = VKRef<VKObject>::adopt(setting);
            result = in_.readAnchoredObjectSetting(&setting->record);
          } else if (name == "StoryPreference") {
            auto *preference = new VKStoryPreference();
            settings.storyPreference = VKRef<VKObject>::adopt(preference);
            result = in_.readStoryPreference(&preference->record);
          } else if (name == "TextWrapPreference") {
            // Items of the style without a wrap of their own take this one;
            // it starts from the document's wrap, as the options above do.
            settings.textWrap = data_->textWrapPreference;
            settings.contour = data_->contourOption;
            result = in_.readTextWrapPreference(&settings.textWrap, &settings.contour);
          } else if (name == "FrameFittingOption") {
            settings.frameFittingAttributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
            result = in_.readFrameFittingOption(settings.frameFittingAttributes.get());
          } else if (name == "TransparencySetting") {
            result = in_.readEffectSettings(&settings.transparency.groups[0]);
          } else if (name == "ObjectStyleObjectEffectsCategorySettings") {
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
            // The options are reused if they exist, so a second element adds to the first. The
            // fitting attributes above are different: each such element starts with a fresh
            // dictionary.
            if (!settings.exportOptions)
              settings.exportOptions = VKRef<VKObject>::adopt(new VKObjectExportOptions());
            result = in_.readObjectExportOption(
                static_cast<VKObjectExportOptions *>(settings.exportOptions.get()));
          } else if (name == "StyleExportTagMap") {
            result = in_.readStyleExportTagMap();
          } else {
            in_.setEmptyElement(false);
          }
          return result;
        }
        if (rawName == "Self") return 0;
        if (rawName == "Name") {
          record.Name = VKRef<VKString>::adopt(in_.tokenAsPlainString(kStyleNameFlags));
          return 0;
        }
        if (rawName == "AppliedParagraphStyle") {
          // "n" applies none; a name is decoded as the styles' own names are.
          if (in_.tokenText() == "n") return 0;
          record.thirdName =
              VKRef<VKString>::adopt(in_.tokenAsStringWithFlags("ParagraphStyle", kStyleNameFlags));
          // This lookup is not repeated later, so it depends on the paragraph styles having been
          // read before the object styles. If the group is missing the cast gives null, which
          // findStyleByName accepts, and just the name is kept in thirdName.
          if (VKStyle *paragraph =
                  styles::findStyleByName(dynamic_cast<VKStylesGroup *>(data_->paragraphStyleGroup),
                                          record.thirdName->cString())) {
            settings.appliedParagraphStyle = paragraph->record.Self;
          }
          return 0;
        }
        // The text is kept until all styles are known. There is no return, so the value may also
        // reach the attributes through the schema lookup below.
        if (rawName == "BasedOn")
          record.basedOnReference = VKRef<VKString>::adopt(in_.tokenAsPlainString(kStyleNameFlags));
        if (rawName == "EmitCss" || rawName == "IncludeClass") {
          const uint16_t bit = rawName == "EmitCss" ? kVKStyleEmitCss : kVKStyleIncludeClass;
          record.exportFlags = in_.tokenIsTrue() ? static_cast<uint16_t>(record.exportFlags | bit)
                                                 : static_cast<uint16_t>(record.exportFlags & ~bit);
        }
        const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, rawName.c_str());
        if (entry != nullptr) in_.setAttributeFromToken(attributes, entry, nullptr);
        // One attribute can do two things: it is stored as an ordinary value and, if its name has
        // an enable bit, also noted for applyAttributeBits. "CornerOption", for example, notes bit
        // 48.
        const int bit = objectStyleBit(rawName);
        if (bit >= 0) {
          attributeGiven[bit] = true;
          if (entry != nullptr && entry->key != 0) {
            // The bit is read back from the stored attribute, so the value must have been set just
            // above. It follows the type the schema gave it, for instance the lowest bit of an
            // integer.
            attributeBits[bit] = lowestBit(VKAttributeCast(attributes->objectForKey(entry->key)));
          } else {
            // Without a schema key nothing was stored, so the token itself is judged: a true value
            // or an odd integer sets the bit.
            attributeBits[bit] = in_.tokenIsTrue() || (in_.tokenAsInt() & 1) != 0;
          }
        }
        return 0;
      });
  applyAttributeBits();
  // If the start tag gave no BasedOn, a value that reached the attributes by another way is moved
  // out of them into the record, where resolveStyleReferences expects it.
  if (!record.basedOnReference) {
    const VKIDMLSchemaEntry *basedOn = VKIDMLSchemaEntryByName(entries, "BasedOn");
    if (basedOn != nullptr) record.basedOnReference = takeString(attributes, basedOn->key);
  }
  return status;
}

int32_t IDMLStylesReader::readObjectStyleEffectsCategorySettings(VKStyle *style, int32_t target) {
  static const char *const kElements[] = {
      "ObjectStyleObjectEffectsCategorySettings", "ObjectStyleStrokeEffectsCategorySettings",
      "ObjectStyleFillEffectsCategorySettings", "ObjectStyleContentEffectsCategorySettings"};
  // A target outside 0 to 3 is treated as the object target, which agrees with the default of
  // targetOffset, so element name and bit always belong together.
  const char *elementName = kElements[target < 0 || target > 3 ? 0 : target];
  return in_.readElementItems(elementName, [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) return in_.readPropertiesBlock(elementName, nullptr);
    for (size_t row = 0; row < sizeof kEffects / sizeof kEffects[0]; ++row) {
      if (name != kEffects[row].enable) continue;
      // Only a true value has an effect. A false one leaves the bit as the style's own attributes
      // set it, since those were applied before this child was read. EnableInnerGlow is row 4, so
      // for the fill target it sets bit 2 + 16 + 1 = 19.
      if (style != nullptr && in_.tokenIsTrue()) {
        style->record.objectStyle.enableFlags.set(2 + 4 * row +
                                                  static_cast<size_t>(targetOffset(target)));
      }
    }
    return 0;
  });
}

int32_t IDMLStylesReader::readTransformAttributeOption(VKTransformAttributeOption *option) {
  return in_.readElementItems(
      "TransformAttributeOption", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        // Without a target record the attributes are still walked through, so the reader ends up
        // behind the element either way.
        if (option == nullptr) return 0;
        // The position in the list is what gets stored, so the order must stay. The same holds for
        // the anchor points below, which run row by row from top left to bottom right.
        static const std::initializer_list<const char *> kReferences = {"PageEdgeReference",
                                                                        "PageMarginReference"};
        if (name == "TransformAttrX") {
          option->x = in_.tokenAsDouble();
          // The companion flag tells a given 0 from an attribute that was left out; width, height
          // and y work alike.
          option->xSet = 1;
        } else if (name == "TransformAttrY") {
          option->y = in_.tokenAsDouble();
          option->ySet = 1;
        } else if (name == "TransformAttrHeight") {
          option->height = in_.tokenAsDouble();
          option->heightSet = 1;
        } else if (name == "TransformAttrWidth") {
          option->width = in_.tokenAsDouble();
          option->widthSet = 1;
        } else if (name == "TransformAttrLeftReference") {
          option->leftReference = designmap::indexIn(in_.tokenText(), kReferences);
        } else if (name == "TransformAttrTopReference") {
          option->topReference = designmap::indexIn(in_.tokenText(), kReferences);
        } else if (name == "TransformAttrRefAnchorPoint") {
          option->anchorPoint = designmap::indexIn(
              in_.tokenText(), {"TopLeftAnchor", "TopCenterAnchor", "TopRightAnchor",
                                "LeftCenterAnchor", "CenterAnchor", "RightCenterAnchor",
                                "BottomLeftAnchor", "BottomCenterAnchor", "BottomRightAnchor"});
        }
        return 0;
      });
}

// Numbers TOC styles as addNumberedStyle numbers the others: count plus one, used both as Self and
// as key. The dictionary is made when the first TOC style arrives.
int32_t IDMLStylesReader::readTOCStyle() {
  VKBinaryDict *tocStyles = designmap::madeDictionary(&data_->tocStyles);
  auto *tocStyle = new VKTOCStyle();
  VKTOCStyleRec &fields = tocStyle->record;
  fields.Self = static_cast<int32_t>(tocStyles->count()) + 1;
  tocStyles->setObjectForKey(tocStyle, fields.Self, 0, 0);
  // The dictionary holds the object from here on, so the fields reference stays valid while the
  // element is read.
  tocStyle->release();
  auto setSwitch = [&](uint32_t bit) {
    // Sets or clears the one bit and leaves the other switches untouched, so attributes may come
    // in any order.
    fields.switches = in_.tokenIsTrue() ? fields.switches | bit : fields.switches & ~bit;
  };
  return in_.readElementItems("TOCStyle", [&](const std::string &rawName, bool isChild) -> int32_t {
    if (isChild) {
      std::string name = rawName;
      if (!name.empty() && name.back() == '/') {
        name.pop_back();
        in_.setEmptyElement(true);
      }
      if (name != "TOCStyleEntry") {
        in_.setEmptyElement(false);
        return IDMLElementReader::kItemNotHandled;
      }
      auto entry = VKRef<VKTOCStyleEntry>::adopt(new VKTOCStyleEntry());
      // The array is made with the first entry, so a TOC style without entries keeps an empty
      // reference, and users of the record have to allow for that.
      if (!fields.entries) fields.entries = VKRef<VKArray>::adopt(new VKArray());
      // Entries are appended before their attributes are read, which keeps them in document order.
      // The local reference keeps the entry alive while the nested callback writes to entryFields.
      fields.entries->addObject(entry.get());
      VKTOCStyleEntryRec &entryFields = entry->record;
      return in_.readElementItems(
          "TOCStyleEntry", [&](const std::string &entryName, bool entryChild) -> int32_t {
            if (entryChild) return in_.readPropertiesBlock("TOCStyleEntry", nullptr);
            if (entryName == "Name")
              entryFields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
            else if (entryName == "Level")
              entryFields.Level = in_.tokenAsInt();
            else if (entryName == "PageNumberPosition")
              entryFields.PageNumberPosition =
                  designmap::indexIn(in_.tokenText(), {"AfterEntry", "BeforeEntry", "None"});
            else if (entryName == "Separator")
              entryFields.Separator = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
            else if (entryName == "SortAlphabet")
              entryFields.SortAlphabet = in_.tokenIsTrue() ? 1 : 0;
            return 0;
          });
    }
    const std::string &name = rawName;
    if (name == "TitleStyle")
      fields.TitleStyle = VKRef<VKString>::adopt(in_.tokenAsString("ParagraphStyle"));
    else if (name == "Title")
      fields.Title = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    else if (name == "Name")
      fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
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
    else if (name == "MakeAnchor")
      setSwitch(kVKTOCMakeAnchor);
    else if (name == "SetStoryDirection")
      fields.StoryDirection =
          designmap::indexIn(in_.tokenText(), {"Unknown", "Horizontal", "Vertical"});
    else if (name == "NumberedParagraphs") {
      // The choice is stored twice: as its index in the list and as a switch that is set only for
      // "IncludeNumbersOnly". The other two choices clear the switch, so index and switch can't
      // contradict each other after this attribute.
      const int32_t index = designmap::indexIn(
          in_.tokenText(), {"IncludeFullParagraph", "IncludeNumbersOnly", "ExcludeNumbers"});
      fields.NumberedParagraphs = index;
      fields.switches = index == 1
                            ? fields.switches | kVKTOCNumberedParagraphs
                            : fields.switches & ~static_cast<uint32_t>(kVKTOCNumberedParagraphs);
    }
    return 0;
  });
}

// Follows the same pattern as readTOCStyle: the preset is numbered, stored and released first and
// then filled through a reference that stays valid because the dictionary holds the object.
int32_t IDMLStylesReader::readTrapPreset() {
  VKBinaryDict *presets = designmap::madeDictionary(&data_->trapPresets);
  auto *preset = new VKTrapPreset();
  VKTrapPresetRec &fields = preset->record;
  fields.Self = static_cast<int32_t>(presets->count()) + 1;
  presets->setObjectForKey(preset, fields.Self, 0, 0);
  preset->release();
  // A false value clears the bit, so a flag that the record starts with can be switched off by the
  // file.
  auto setFlag = [&](uint32_t bit) {
    fields.flags = in_.tokenIsTrue() ? fields.flags | bit : fields.flags & ~bit;
  };
  return in_.readElementItems("TrapPreset", [&](const std::string &name, bool isChild) -> int32_t {
    // A preset consists of attributes alone here, so child elements are handed back as not
    // handled.
    if (isChild) return IDMLElementReader::kItemNotHandled;
    // The numeric fields take the token's value without a range check. TrapJoin, TrapEnd and
    // ImagePlacement store a position in their name lists, so the order of those names must stay
    // as it is.
    if (name == "Name")
      fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    else if (name == "DefaultTrapWidth")
      fields.DefaultTrapWidth = in_.tokenAsDouble();
    else if (name == "BlackWidth")
      fields.BlackWidth = in_.tokenAsDouble();
    else if (name == "TrapJoin")
      fields.TrapJoin =
          designmap::indexIn(in_.tokenText(), {"MiterEndJoin", "RoundEndJoin", "BevelEndJoin"});
    else if (name == "TrapEnd")
      fields.TrapEnd = designmap::indexIn(in_.tokenText(), {"MiterTrapEnds", "OverlapTrapEnds"});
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
          in_.tokenText(), {"CenterEdges", "Choke", "ImageNeutralDensity", "ImagesOverSpread"});
    else if (name == "StepThreshold")
      fields.StepThreshold = in_.tokenAsDouble();
    else if (name == "BlackColorThreshold")
      fields.BlackColorThreshold = in_.tokenAsDouble();
    else if (name == "BlackDensity")
      fields.BlackDensity = in_.tokenAsDouble();
    else if (name == "SlidingTrapThreshold")
      fields.SlidingTrapThreshold = in_.tokenAsDouble();
    else if (name == "ColorReduction")
      fields.ColorReduction = in_.tokenAsDouble();
    return 0;
  });
}

}  // namespace vkReader
