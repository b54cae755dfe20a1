/*
 * Turns a paragraph's formatting record into attributes named after the entries of the paragraph
 * style or paragraph range schema list, guided by an optional base record. A table gives each
 * converted entry its index in the lists, a rule and, for simple fields, the member to read. On
 * first use the table is matched with both lists to make a plan for each; calls then walk the plan
 * and hand its rows to a ParagraphWriter, which picks the method for the rule. Rules that write
 * despite an equal base, or stay silent despite a difference, live in those methods.
 */
#include "engine/model/attributes/VKParaAttribs.h"

#include <bit>
#include <initializer_list>
#include <vector>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/attributes/VKAttributeConversion.h"
#include "engine/model/styles/VKBulletStyle.h"

// Boolean and 16-bit attributes are read from the first bytes of a 32-bit
// field, which hold its low part only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int32_t kNotWritten = -1;
constexpr double kDefaultAutoLeading = 1.2;
constexpr int32_t kBulletCharacter = 8226;  // U+2022
// Lies below 0, so that a paragraph without a list and one with list number 0 remain distinct when
// settings are compared.
constexpr int32_t kNoList = -1;

// Details of a switch that the range form writes only while it is on.
enum class Switch { none, hyphenation, ruleAbove, ruleBelow };

enum class Rule {
  plain,
  tabList,  // compared by identity
  autoLeading,
  direction,
  leading,
  sameStyleSpacing,
  borderTint,
  borderColor,
  borderType,
  borderWidth,
  borderLineWeight,
  borderOffset,
  shadingOn,
  shadingColor,
  shadingTint,
  shadingOffset,
  shadingWidth,
  shadingTopOrigin,
  shadingClipToFrame,
  listType,
  bulletsTextAfter,
  bulletsAlignment,
  bulletChar,
  bulletsCharacterStyle,
  numberingExpression,
  numberingField,
  numberingAlignment,
  numberingFormat,
};

// One table row. A plain row sets exactly one of integer and real; the direction and numbering
// field rules read integer, and the remaining rules leave both null and find their fields in the
// writer.
struct Conversion {
  int32_t styleIndex;
  int32_t rangeIndex;
  Rule rule;
  int32_t VKParaAttribs::*integer = nullptr;
  double VKParaAttribs::*real = nullptr;
  Switch onlyWhileOn = Switch::none;
  int32_t side = 0;  // a VKBorderSide, for the per-side rules
};

constexpr Conversion integerField(int32_t styleIndex, int32_t rangeIndex,
                                  int32_t VKParaAttribs::*field,
                                  Switch onlyWhileOn = Switch::none) {
  return {styleIndex, rangeIndex, Rule::plain, field, nullptr, onlyWhileOn};
}

constexpr Conversion realField(int32_t styleIndex, int32_t rangeIndex, double VKParaAttribs::*field,
                               Switch onlyWhileOn = Switch::none) {
  return {styleIndex, rangeIndex, Rule::plain, nullptr, field, onlyWhileOn};
}

constexpr Conversion special(int32_t styleIndex, int32_t rangeIndex, Rule rule) {
  return {styleIndex, rangeIndex, rule};
}

constexpr Conversion perSide(int32_t styleIndex, int32_t rangeIndex, Rule rule, int32_t side) {
  return {styleIndex, rangeIndex, rule, nullptr, nullptr, Switch::none, side};
}

constexpr Conversion numberingField(int32_t styleIndex, int32_t rangeIndex,
                                    int32_t VKParaAttribs::*field) {
  return {styleIndex, rangeIndex, Rule::numberingField, field};
}

using P = VKParaAttribs;
constexpr Switch kHyphenation = Switch::hyphenation;
constexpr Switch kRuleAbove = Switch::ruleAbove;
constexpr Switch kRuleBelow = Switch::ruleBelow;

// Entry indices in the ParagraphStyle and ParagraphStyleRange lists.
constexpr Conversion kConversions[] = {
    integerField(47, 42, &P::appliedLanguage),
    integerField(48, 43, &P::paragraphBorderOn),
    perSide(50, 45, Rule::borderTint, kVKBorderLeft),
    perSide(53, 48, Rule::borderLineWeight, kVKBorderLeft),
    perSide(54, 49, Rule::borderLineWeight, kVKBorderTop),
    perSide(55, 50, Rule::borderLineWeight, kVKBorderRight),
    perSide(56, 51, Rule::borderLineWeight, kVKBorderBottom),
    special(75, 70, Rule::borderWidth),
    perSide(78, 73, Rule::borderOffset, kVKBorderLeft),
    perSide(79, 74, Rule::borderOffset, kVKBorderRight),
    perSide(80, 75, Rule::borderOffset, kVKBorderTop),
    perSide(81, 76, Rule::borderOffset, kVKBorderBottom),
    realField(89, 84, &P::firstLineIndent),
    realField(90, 85, &P::leftIndent),
    realField(91, 86, &P::rightIndent),
    realField(92, 87, &P::spaceBefore),
    realField(93, 88, &P::spaceAfter),
    integerField(94, 89, &P::justification),
    integerField(95, 90, &P::singleWordJustification),
    special(96, 91, Rule::autoLeading),
    integerField(97, 92, &P::dropCapLines),
    integerField(98, 93, &P::dropCapCharacters),
    integerField(99, 94, &P::keepLinesTogether),
    integerField(100, 95, &P::keepAllLinesTogether),
    integerField(101, 96, &P::keepWithNext),
    integerField(102, 97, &P::keepFirstLines),
    integerField(103, 98, &P::keepLastLines),
    integerField(104, 99, &P::startParagraph),
    integerField(105, 100, &P::composer),
    realField(106, 101, &P::minimumWordSpacing),
    realField(107, 102, &P::maximumWordSpacing),
    realField(108, 103, &P::desiredWordSpacing),
    realField(109, 104, &P::minimumLetterSpacing),
    realField(110, 105, &P::maximumLetterSpacing),
    realField(111, 106, &P::desiredLetterSpacing),
    integerField(115, 110, &P::ruleAbove),
    integerField(116, 111, &P::ruleAboveOverprint, kRuleAbove),
    realField(117, 112, &P::ruleAboveLineWeight, kRuleAbove),
    realField(118, 113, &P::ruleAboveTint, kRuleAbove),
    realField(119, 114, &P::ruleAboveOffset, kRuleAbove),
    realField(120, 115, &P::ruleAboveLeftIndent, kRuleAbove),
    realField(121, 116, &P::ruleAboveRightIndent, kRuleAbove),
    integerField(122, 117, &P::ruleAboveWidth, kRuleAbove),
    integerField(123, 155, &P::ruleBelowOverprint, kRuleBelow),
    realField(124, 118, &P::ruleAboveGapTint, kRuleAbove),
    integerField(125, 119, &P::ruleAboveGapOverprint, kRuleAbove),
    integerField(126, 120, &P::ruleBelow),
    realField(127, 121, &P::ruleBelowLineWeight, kRuleBelow),
    realField(128, 122, &P::ruleBelowTint, kRuleBelow),
    realField(129, 123, &P::ruleBelowOffset, kRuleBelow),
    realField(130, 124, &P::ruleBelowLeftIndent, kRuleBelow),
    realField(131, 125, &P::ruleBelowRightIndent, kRuleBelow),
    integerField(132, 126, &P::ruleBelowWidth, kRuleBelow),
    realField(133, 127, &P::ruleBelowGapTint, kRuleBelow),
    integerField(134, 156, &P::ruleBelowGapOverprint, kRuleBelow),
    integerField(135, 128, &P::hyphenateCapitalizedWords, kHyphenation),
    integerField(136, 129, &P::hyphenation),
    integerField(137, 130, &P::hyphenateBeforeLast, kHyphenation),
    integerField(138, 131, &P::hyphenateAfterFirst, kHyphenation),
    integerField(139, 132, &P::hyphenateWordsLongerThan, kHyphenation),
    integerField(140, 133, &P::hyphenateLadderLimit, kHyphenation),
    realField(141, 134, &P::hyphenationZone, kHyphenation),
    integerField(142, 135, &P::hyphenWeight, kHyphenation),
    realField(146, 138, &P::lastLineIndent),
    integerField(147, 139, &P::hyphenateLastWord, kHyphenation),
    integerField(157, 149, &P::keepWithPrevious),
    integerField(164, 158, &P::hyphenateAcrossColumns, kHyphenation),
    integerField(165, 159, &P::keepRuleAboveInFrame),
    {170, 164, Rule::direction, &P::paragraphDirection},
    {179, 173, Rule::direction, &P::characterDirection},
    integerField(190, 184, &P::gridAlignment),
    integerField(200, 194, &P::characterAlignment),
    special(268, 262, Rule::listType),
    special(269, 263, Rule::numberingExpression),
    special(270, 264, Rule::bulletsTextAfter),
    numberingField(271, 265, &P::numberingLevel),
    numberingField(272, 266, &P::numberingContinue),
    numberingField(273, 267, &P::numberingStartAt),
    numberingField(274, 268, &P::numberingApplyRestartPolicy),
    special(275, 269, Rule::bulletsAlignment),
    special(276, 270, Rule::numberingAlignment),
    special(283, 272, Rule::leading),
    perSide(290, 280, Rule::borderColor, kVKBorderLeft),
    perSide(292, 282, Rule::borderType, kVKBorderLeft),
    integerField(294, 284, &P::ruleAboveColor, kRuleAbove),
    integerField(295, 285, &P::ruleAboveGapColor, kRuleAbove),
    integerField(296, 286, &P::ruleAboveType, kRuleAbove),
    integerField(297, 287, &P::ruleBelowColor, kRuleBelow),
    integerField(298, 288, &P::ruleBelowGapColor, kRuleBelow),
    integerField(299, 289, &P::ruleBelowType, kRuleBelow),
    special(308, 300, Rule::tabList),
    special(319, 316, Rule::bulletChar),
    special(322, 321, Rule::bulletsCharacterStyle),
    special(325, 324, Rule::numberingFormat),
    special(327, 332, Rule::shadingOn),
    special(328, 339, Rule::shadingColor),
    special(329, 329, Rule::shadingTint),
    perSide(331, 333, Rule::shadingOffset, kVKBorderLeft),
    perSide(332, 334, Rule::shadingOffset, kVKBorderRight),
    perSide(333, 335, Rule::shadingOffset, kVKBorderTop),
    perSide(334, 336, Rule::shadingOffset, kVKBorderBottom),
    special(335, 331, Rule::shadingWidth),
    special(336, 337, Rule::shadingTopOrigin),
    special(338, 340, Rule::shadingClipToFrame),
    special(340, kNotWritten, Rule::sameStyleSpacing),
    special(342, 343, Rule::leading),
    special(343, 344, Rule::leading),
};

// Slot 0 of byIndex serves the style list and slot 1 the range list, whose numbers differ:
// firstLineIndent is entry 89 in one and 84 in the other. An index without a row gives null.
const Conversion *conversionAt(int32_t index, bool forStyle) {
  // Built once; initialising a function-local static is thread-safe.
  static const auto byIndex = VKIndexConversions(kConversions);
  return VKConversionAt(byIndex[forStyle ? 0 : 1], index);
}

// The list settings that decide BulletsAndNumberingListType.
struct ListSettings {
  // With -1 as the common start, the defaulted comparison finds two paragraphs without a list
  // equal.
  int32_t listNumber = kNoList;
  int32_t listKind = kNoList;
  int32_t definitionKind = kNoList;
  int32_t type = kNoList;

  bool operator==(const ListSettings &) const = default;
};

// The record counts as being in a list only with a positive list number, while for a base a list
// definition is enough. A record with list number 0 therefore comes back as no list and differs
// from a base that has the same definition.
ListSettings listSettingsOf(const VKParaAttribs *record, bool needsListNumber) {
  ListSettings settings;
  if (record == nullptr || record->listDefinition == nullptr) return settings;
  if (needsListNumber && record->listNumber <= 0) return settings;
  settings.listNumber = record->listNumber;
  settings.listKind = record->listKind;
  settings.definitionKind = record->listDefinition->kind;
  const bool isList =
      record->listKind == kVKParagraphListBullets || record->listKind == kVKParagraphListNumbering;
  // The definition's kind is moved up by one, so kind 0 becomes type 1 and a written 0 stays free
  // to mean no list.
  settings.type = isList ? settings.definitionKind + 1 : kNoList;
  return settings;
}

// The list definition of a paragraph that is in a list of the given
// definition kind; null otherwise.
const VKBulletStyleRec *listDefinitionOfKind(const VKParaAttribs *record, int32_t kind) {
  if (record->listNumber <= 0) return nullptr;
  if (record->listKind != kVKParagraphListBullets &&
      record->listKind != kVKParagraphListNumbering) {
    return nullptr;
  }
  const VKBulletStyleRec *definition = record->listDefinition;
  if (definition == nullptr || definition->kind != kind) return nullptr;
  return definition;
}

// text must not be null, since the comparison is called on it; the callers put a default in its
// place first. A null base text counts as different.
bool textsDiffer(const VKString *text, const VKString *baseText) {
  return baseText == nullptr || !text->isEqualToString(baseText);
}

// The tint is scaled by a percentage: 50 at 40 percent gives 20. Comparing this product treats 50
// at 100 percent and 100 at 50 percent as the same tint.
double effectiveShadingTint(const VKParaAttribs *record) {
  return record->shadingTint * record->shadingTintPercentage / 100.0;
}

// The shift drops the lowest bit, so a masked value of 2 gives code 1.
int32_t shadingWidthCode(const VKParaAttribs *record) {
  return (record->shadingFlags & kVKShadingWidthMask) >> 1;
}

// Writes one entry of the paragraph lists.
class ParagraphWriter {
 public:
  // The pointers are borrowed and must outlive the writer. base may be null; record is read
  // without a check.
  ParagraphWriter(const VKParaAttribs *base, const VKParaAttribs *record, bool forStyle,
                  const VKIDMLSchemaEntry *list, VKBinaryDict *dictionary)
      : base_(base), record_(record), forStyle_(forStyle), list_(list), dictionary_(dictionary) {}

  void write(const Conversion &conversion, const char *name);

 private:
  // The value travels as an untyped address, so its C++ type has to fit the type of the named
  // entry.
  void set(const char *name, const void *value) {
    VKSetAttributeByName(dictionary_, list_, name, value);
  }
  void setInteger(const char *name, int32_t value) { set(name, &value); }
  void setReal(const char *name, double value) { set(name, &value); }
  void setText(const char *name, const VKString *text) { set(name, &text); }

  bool switchIsOn(Switch onlyWhileOn) const;
  void writePlain(const Conversion &conversion, const char *name);
  void writeLeading();
  void writeBorder(const Conversion &conversion, const char *name);
  void writeShading(const Conversion &conversion, const char *name);
  void writeListType(const char *name);
  void writeBullets(const Conversion &conversion, const char *name);
  void writeNumbering(const Conversion &conversion, const char *name);

  const VKParaAttribs *base_;
  const VKParaAttribs *record_;
  bool forStyle_;
  const VKIDMLSchemaEntry *list_;
  VKBinaryDict *dictionary_;
};

// A range whose switch is off drops the details even if they differ from the base: with ruleAbove
// 0 against 1, the entry for ruleAbove itself is written as 0, but none of the rule's weights,
// tints or offsets. A style keeps them all.
bool ParagraphWriter::switchIsOn(Switch onlyWhileOn) const {
  if (forStyle_) return true;
  switch (onlyWhileOn) {
    case Switch::hyphenation:
      return record_->hyphenation != 0;
    case Switch::ruleAbove:
      return record_->ruleAbove != 0;
    case Switch::ruleBelow:
      return record_->ruleBelow != 0;
    case Switch::none:
      break;
  }
  return true;
}

// Without a base the value is written whatever it is, 0 included. Otherwise 12 against 10 writes
// 12, and 12 against 12 writes nothing.
void ParagraphWriter::writePlain(const Conversion &conversion, const char *name) {
  if (!switchIsOn(conversion.onlyWhileOn)) return;
  if (conversion.real != nullptr) {
    const double value = record_->*conversion.real;
    if (base_ == nullptr || VKFieldDiffers(value, base_->*conversion.real)) setReal(name, value);
    return;
  }
  const int32_t value = record_->*conversion.integer;
  if (base_ == nullptr || VKFieldDiffers(value, base_->*conversion.integer))
    setInteger(name, value);
}

// Three table rows lead here and the entry's own name is not used: leadingMode alone decides which
// of three names is written. When several of the rows are in the list, the same value is stored
// again under the same name.
void ParagraphWriter::writeLeading() {
  const double leading = record_->leading;
  // The relative bit is tried first and wins when both are set. The return after a set bit keeps a
  // plain Leading from being written beside it.
  for (const int32_t modeBit : {kVKLeadingRelative, kVKLeadingInPercent}) {
    if ((record_->leadingMode & modeBit) == 0) continue;
    // The base must have the same mode bit as well as the same number, so a relative 1.5 is still
    // written against a base whose 1.5 is not relative.
    const bool unchanged = base_ != nullptr && (base_->leadingMode & modeBit) != 0 &&
                           !VKFieldDiffers(leading, base_->leading);
    if (!unchanged) {
      setReal(modeBit == kVKLeadingRelative ? "LeadingIsRelative" : "LeadingInPercent", leading);
    }
    return;
  }
  // Against a base, at least one side must be above 0: 14 against 0 writes 14 and 0 against 14
  // writes 0, but 0 against -1 writes nothing.
  const bool written = base_ == nullptr || ((leading > 0 || base_->leading > 0) &&
                                            VKFieldDiffers(leading, base_->leading));
  if (written) setReal("Leading", leading);
}

// The base plays no part here. With the border on, entries are written even if the base has the
// same border, apart from a negative colour; with it off, none is.
void ParagraphWriter::writeBorder(const Conversion &conversion, const char *name) {
  if (record_->paragraphBorderOn == 0) return;
  // Tint, colour and type have a table row for the left side alone, which thus speaks for the
  // whole border; weight and offset have one for each side.
  const VKParagraphBorderSide &side = record_->borderSides[conversion.side];
  // The side number is the bit number in the mask, so side 2 is tested with 4. A side that is not
  // drawn is written with weight and offset 0 instead of being left out.
  const bool sideDrawn = (record_->borderSideMask & (1u << conversion.side)) != 0;
  switch (conversion.rule) {
    case Rule::borderTint:
      setReal(name, side.tint);
      break;
    case Rule::borderColor:
      if (side.color >= 0) setInteger(name, side.color);
      break;
    case Rule::borderType:
      setInteger(name, side.type);
      break;
    case Rule::borderWidth:
      setInteger(name, 0);
      break;
    case Rule::borderLineWeight:
      setReal(name, sideDrawn ? side.lineWeight : 0.0);
      break;
    case Rule::borderOffset:
      setReal(name, sideDrawn ? record_->borderOffsets[conversion.side] : 0.0);
      break;
    default:
      break;
  }
}

// Shading that is on writes its switch, offsets and width even when the base agrees, while colour,
// tint and clipping are still compared with the base. With shading off, those three stay out.
void ParagraphWriter::writeShading(const Conversion &conversion, const char *name) {
  const bool on = record_->paragraphShadingOn != 0;
  const bool hasColor = on && record_->shadingColor >= 0;
  switch (conversion.rule) {
    case Rule::shadingOn:
      // An off switch is written only against a base whose switch differs, so that a range can
      // turn the base's shading off.
      if (on || (base_ != nullptr && base_->paragraphShadingOn != record_->paragraphShadingOn)) {
        setInteger(name, record_->paragraphShadingOn);
      }
      break;
    case Rule::shadingColor:
      if (hasColor && (base_ == nullptr || base_->shadingColor != record_->shadingColor)) {
        setInteger(name, record_->shadingColor);
      }
      break;
    case Rule::shadingTint: {
      if (!hasColor) break;
      const double tint = effectiveShadingTint(record_);
      // A base with a negative colour writes no tint of its own, so the record's tint goes out
      // even if the two products are equal.
      if (base_ == nullptr || base_->shadingColor < 0 ||
          VKFieldDiffers(tint, effectiveShadingTint(base_))) {
        setReal(name, tint);
      }
      break;
    }
    case Rule::shadingOffset: {
      const double offset = record_->shadingOffsets[conversion.side];
      if (on ||
          (base_ != nullptr && VKFieldDiffers(offset, base_->shadingOffsets[conversion.side]))) {
        setReal(name, offset);
      }
      break;
    }
    case Rule::shadingWidth: {
      const int32_t code = shadingWidthCode(record_);
      // Code 1 comes out as 1 and other codes, such as 2, as 0. The comparison uses the codes
      // before that step, so 2 against 0 still writes 0.
      if (on || (base_ != nullptr && code != shadingWidthCode(base_)))
        setInteger(name, code == 1 ? 1 : 0);
      break;
    }
    case Rule::shadingTopOrigin: {
      const int32_t origin = record_->paragraphShadingTopOrigin;
      // This rule does not look at the shading switch: an origin other than 0 is written each
      // time, and 0 only to undo one in the base.
      if (origin != 0 || (base_ != nullptr && origin != base_->paragraphShadingTopOrigin)) {
        setInteger(name, origin);
      }
      break;
    }
    case Rule::shadingClipToFrame: {
      const int32_t clip = record_->shadingFlags & kVKShadingClipToFrame;
      if (on && (base_ == nullptr || clip != (base_->shadingFlags & kVKShadingClipToFrame))) {
        setInteger(name, clip);
      }
      break;
    }
    default:
      break;
  }
}

// All four settings are compared, so a paragraph in list 3 against a base in list 2 writes its
// type again although the type is the same.
void ParagraphWriter::writeListType(const char *name) {
  const ListSettings record = listSettingsOf(record_, true);
  const ListSettings base = listSettingsOf(base_, false);
  if (record == base) return;
  setInteger(name, record.type == kNoList ? 0 : record.type);
}

void ParagraphWriter::writeBullets(const Conversion &conversion, const char *name) {
  const VKBulletStyleRec *definition = listDefinitionOfKind(record_, kVKBulletStyleBullets);
  if (definition == nullptr) return;
  // The base's definition is used whatever its kind, and without asking whether the base is in a
  // list; only a missing one makes each entry count as different.
  const VKBulletStyleRec *baseDefinition = base_ != nullptr ? base_->listDefinition : nullptr;
  switch (conversion.rule) {
    case Rule::bulletsTextAfter: {
      // The default tab text needs an owner until the setter has run. The ref stays empty when the
      // definition has a text of its own.
      const VKRef<VKString> tab =
          definition->textAfter ? VKRef<VKString>() : VKRef<VKString>::adopt(new VKString("^t"));
      const VKString *text = definition->textAfter ? definition->textAfter.get() : tab.get();
      if (baseDefinition == nullptr || textsDiffer(text, baseDefinition->textAfter.get())) {
        setText(name, text);
      }
      break;
    }
    case Rule::bulletsAlignment:
      if (baseDefinition == nullptr || baseDefinition->alignment != definition->alignment) {
        setInteger(name, definition->alignment);
      }
      break;
    case Rule::bulletChar: {
      // The cast keeps the low 16 bits without a sign, so -1 is handled as 65535.
      const int32_t character = static_cast<uint16_t>(definition->bulletChar);
      if (baseDefinition == nullptr ||
          static_cast<uint16_t>(baseDefinition->bulletChar) != character) {
        // The default bullet is put in after the comparison, so 0 against a base of 8226 writes
        // 8226 although both stand for the same bullet.
        setInteger(name, character == 0 ? kBulletCharacter : character);
      }
      break;
    }
    case Rule::bulletsCharacterStyle:
      if (baseDefinition == nullptr ||
          baseDefinition->bulletsCharacterStyle != definition->bulletsCharacterStyle) {
        setInteger(name, definition->bulletsCharacterStyle);
      }
      break;
    default:
      break;
  }
}

void ParagraphWriter::writeNumbering(const Conversion &conversion, const char *name) {
  const VKBulletStyleRec *definition = listDefinitionOfKind(record_, kVKBulletStyleNumbering);
  if (definition == nullptr) return;
  const VKBulletStyleRec *baseDefinition = base_ != nullptr ? base_->listDefinition : nullptr;
  switch (conversion.rule) {
    case Rule::numberingExpression: {
      // Declared outside the inner block so that the default text still exists when it is compared
      // and stored.
      VKRef<VKString> fallback;
      const VKString *expression = definition->numberingExpression.get();
      if (expression == nullptr) {
        // The default expression is for paragraphs whose own list kind is numbering; one marked as
        // bullets but holding a numbering definition gets no expression.
        if (record_->listKind != kVKParagraphListNumbering) break;
        fallback = VKRef<VKString>::adopt(new VKString("^#^t"));
        expression = fallback.get();
      }
      if (baseDefinition == nullptr ||
          textsDiffer(expression, baseDefinition->numberingExpression.get())) {
        setText(name, expression);
      }
      break;
    }
    case Rule::numberingField: {
      const int32_t value = record_->*conversion.integer;
      // A definition in the base implies a base, so its field can be read. Without one the value
      // is written even if equal: level 2 against level 2 still goes out.
      if (baseDefinition == nullptr || value != base_->*conversion.integer) setInteger(name, value);
      break;
    }
    case Rule::numberingAlignment:
      if (baseDefinition == nullptr || baseDefinition->alignment != definition->alignment) {
        setInteger(name, definition->alignment);
      }
      break;
    case Rule::numberingFormat:
      if (baseDefinition == nullptr ||
          baseDefinition->numberingFormat != definition->numberingFormat) {
        setInteger(name, definition->numberingFormat);
      }
      break;
    default:
      break;
  }
}

void ParagraphWriter::write(const Conversion &conversion, const char *name) {
  switch (conversion.rule) {
    case Rule::plain:
      writePlain(conversion, name);
      break;
    case Rule::tabList:
      // Two lists with the same tabs in separate objects count as different. A null list is passed
      // on as well when the base has one, so the difference is not lost.
      if (base_ == nullptr || base_->tabList.get() != record_->tabList.get()) {
        VKData *tabs = record_->tabList.get();
        set(name, &tabs);
      }
      break;
    case Rule::autoLeading: {
      const double autoLeading = record_->autoLeading;
      // The raw values are compared, and only then is a value not above 0 replaced: 0 against 1.2
      // writes 1.2.
      if (base_ == nullptr || VKFieldDiffers(autoLeading, base_->autoLeading)) {
        setReal(name, autoLeading > 0 ? autoLeading : kDefaultAutoLeading);
      }
      break;
    }
    case Rule::direction: {
      const int32_t value = record_->*conversion.integer;
      // A direction other than 0 is written even when the base has the same; 0 is written without
      // a base or when the base differs.
      if (base_ == nullptr || value != base_->*conversion.integer || value != 0)
        setInteger(name, value);
      break;
    }
    case Rule::leading:
      writeLeading();
      break;
    case Rule::sameStyleSpacing:
      if (forStyle_) setReal(name, record_->sameParaStyleSpacing);
      break;
    case Rule::borderTint:
    case Rule::borderColor:
    case Rule::borderType:
    case Rule::borderWidth:
    case Rule::borderLineWeight:
    case Rule::borderOffset:
      writeBorder(conversion, name);
      break;
    case Rule::shadingOn:
    case Rule::shadingColor:
    case Rule::shadingTint:
    case Rule::shadingOffset:
    case Rule::shadingWidth:
    case Rule::shadingTopOrigin:
    case Rule::shadingClipToFrame:
      writeShading(conversion, name);
      break;
    case Rule::listType:
      writeListType(name);
      break;
    case Rule::bulletsTextAfter:
    case Rule::bulletsAlignment:
    case Rule::bulletChar:
    case Rule::bulletsCharacterStyle:
      writeBullets(conversion, name);
      break;
    case Rule::numberingExpression:
    case Rule::numberingField:
    case Rule::numberingAlignment:
    case Rule::numberingFormat:
      writeNumbering(conversion, name);
      break;
  }
}

// One entry of a list that has a conversion, with the entry's name.
struct PlannedConversion {
  // Both pointers are borrowed and kept in static plans, so the table rows and the schema names
  // must live as long as the program.
  const Conversion *conversion;
  const char *name;
};

// The conversions of a list's entries in list order: the lists hold some
// 250 entries each, of which far fewer have a conversion, and a paragraph
// range is written for every paragraph that differs.
std::vector<PlannedConversion> planConversions(int32_t kind) {
  std::vector<PlannedConversion> plan;
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
  // The caller keeps the result for good, so a missing list means an empty plan from then on.
  if (list == nullptr) return plan;
  const bool forStyle = kind == vkIDMLKind::kParagraphStyle;
  // The list carries no length; an entry with index -1 ends it.
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    const Conversion *conversion = conversionAt(entry->index, forStyle);
    if (conversion != nullptr) plan.push_back({conversion, entry->name});
  }
  return plan;
}

const std::vector<PlannedConversion> &conversionsOf(int32_t kind) {
  // Built once; initialising a function-local static is thread-safe.
  static const std::vector<PlannedConversion> style = planConversions(vkIDMLKind::kParagraphStyle);
  // The first call builds both plans, whichever kind it asks for. A kind other than the paragraph
  // style gets this one.
  static const std::vector<PlannedConversion> range =
      planConversions(vkIDMLKind::kParagraphStyleRange);
  return kind == vkIDMLKind::kParagraphStyle ? style : range;
}

void writeParagraphAttributes(const VKParaAttribs *base, const VKParaAttribs *record,
                              VKBinaryDict **dictionary, int32_t kind) {
  // The record is tested first, so a null one leaves *dictionary untouched instead of creating an
  // empty one.
  if (record == nullptr || !VKPrepareAttributeDictionary(dictionary)) return;
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
  if (list == nullptr) return;
  const bool forStyle = kind == vkIDMLKind::kParagraphStyle;
  ParagraphWriter writer(base, record, forStyle, list, *dictionary);
  for (const PlannedConversion &planned : conversionsOf(kind))
    writer.write(*planned.conversion, planned.name);
}

}  // namespace

// A style also writes the details of rules and hyphenation that are switched off, and
// sameParaStyleSpacing whatever the base holds.
void VKWriteParagraphStyleAttributes(const VKParaAttribs *base, const VKParaAttribs *record,
                                     VKBinaryDict **dictionary) {
  writeParagraphAttributes(base, record, dictionary, vkIDMLKind::kParagraphStyle);
}

// A range leaves out the details of rules and hyphenation that are off in the record, and has no
// entry for sameParaStyleSpacing.
void VKWriteParagraphRangeAttributes(const VKParaAttribs *base, const VKParaAttribs *record,
                                     VKBinaryDict **dictionary) {
  writeParagraphAttributes(base, record, dictionary, vkIDMLKind::kParagraphStyleRange);
}
