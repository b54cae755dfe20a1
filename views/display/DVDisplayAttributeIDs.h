/*
 * Gathers the constants the display text works with: numeric ids for reading formatting
 * attributes, string keys for the attributes it stores itself, and bits for a story's flags. The
 * ids of the paragraph rules are grouped in a struct, so the same code can handle the rule above
 * and the rule below by taking one table or the other. Some ids are aliases of the model's
 * constants and the rest are written out as numbers, which must agree with the ids the model uses.
 */
#pragma once

// The attribute ids of text formatting that the display text reads, and the
// "DV" keys it keeps beside the text system's own attributes.

#include <cstdint>
#include <string_view>

#include "engine/model/VKModelCodes.h"

// Character attributes.
constexpr int32_t kDVFillColor = 6913;
// These ids are numbers, while the keys further down are strings. Where both would have the same
// name, the string takes the suffix Key, as in kDVFontStyleKey and kDVDropCapLinesKey.
constexpr int32_t kDVFontStyle = 6914;
constexpr int32_t kDVPointSize = 6915;
constexpr int32_t kDVStrokeWeight = 6922;
constexpr int32_t kDVTracking = 6923;
constexpr int32_t kDVDropCapCharacters = 6925;
constexpr int32_t kDVDropCapLines = 6926;
constexpr int32_t kDVBaselineShift = 6928;
constexpr int32_t kDVCapitalization = 6929;
constexpr int32_t kDVStrokeColor = 6930;
constexpr int32_t kDVUnderline = 6954;
constexpr int32_t kDVAppliedFont = 6955;
constexpr int32_t kDVStartParagraph = 6967;
constexpr int32_t kDVPosition = 6972;
constexpr int32_t kDVStrikeThru = 6973;
constexpr int32_t kDVStrokeTint = 6977;
constexpr int32_t kDVFillTint = 6978;
constexpr int32_t kDVCustomGlyph = 7006;
constexpr int32_t kDVParagraphBreakType = 7018;
constexpr int32_t kDVUnderlineColor = 7053;
constexpr int32_t kDVUnderlineTint = 7059;
constexpr int32_t kDVUnderlineWeight = 7060;
constexpr int32_t kDVUnderlineType = 7061;
constexpr int32_t kDVStrikeThroughColor = 7062;
constexpr int32_t kDVStrikeThroughTint = 7068;
// Type and weight come in the opposite order to the underline ids: 7060 is underline weight and
// 7061 its type, but here 7069 is type and 7070 weight. Strike-through ids therefore can't be had
// by adding 9 to the underline ones.
constexpr int32_t kDVStrikeThroughType = 7069;
constexpr int32_t kDVStrikeThroughWeight = 7070;

// Paragraph attributes.
constexpr int32_t kDVLeftIndent = 6934;
constexpr int32_t kDVRightIndent = 6935;
constexpr int32_t kDVFirstLineIndent = 6936;
constexpr int32_t kDVAutoLeading = 6938;
constexpr int32_t kDVLeading = 6939;
constexpr int32_t kDVHyphenation = 6943;
constexpr int32_t kDVSpaceBefore = 6950;
constexpr int32_t kDVSpaceAfter = 6951;
constexpr int32_t kDVTabList = 6953;
constexpr int32_t kDVAllNestedStyles = 7029;
constexpr int32_t kDVJustification = 7038;
// Listed alone because only the rule above has it. DVRuleIDs has no field for it, and contains()
// adds it as a special case.
constexpr int32_t kDVKeepRuleAboveInFrame = 7046;
constexpr int32_t kDVSpanColumnType = 7101;
constexpr int32_t kDVSpanSplitColumnCount = 7102;
constexpr int32_t kDVParagraphShadingColor = 7122;
constexpr int32_t kDVParagraphShadingTint = 7123;
constexpr int32_t kDVParagraphShadingOn = 7126;
// Taken from the model's constant instead of repeating the number, so the two can't drift apart.
// The list and numbering ids below do the same.
constexpr int32_t kDVGridAlignment = kGridAlignmentID;

// Bullets and numbering.
constexpr int32_t kDVListType = kListType;
constexpr int32_t kDVBulletChar = kBulletChar;
constexpr int32_t kDVNumberingStartAt = kNumberingStartAt;
constexpr int32_t kDVNumberingFormat = kNumberingFormat;
constexpr int32_t kDVBulletsFont = kBulletsFont;
constexpr int32_t kDVBulletsFontStyle = kBulletsFontStyle;
constexpr int32_t kDVUnnamedBullets = kUnnamedBullets;
constexpr int32_t kDVAppliedNumberingList = kAppliedNumberingList;
constexpr int32_t kDVNumberingLevel = kNumberingLevel;
constexpr int32_t kDVNumberingContinue = kNumberingContinue;
constexpr int32_t kDVNumberingApplyRestartPolicy = kNumberingApplyRestartPolicy;
constexpr int32_t kDVNumberingRestartPolicies = kNumberingRestartPolicies;
constexpr int32_t kDVBulletsCharacterStyle = kBulletsCharacterStyle;
constexpr int32_t kDVNumberingCharacterStyle = kNumberingCharacterStyle;
constexpr int32_t kDVBulletsAlignment = kBulletsAlignment;
constexpr int32_t kDVNumberingAlignment = kNumberingAlignment;
constexpr int32_t kDVNumberingExpression = kNumberingExpression;
constexpr int32_t kDVBulletsTextAfter = kBulletsTextAfter;

// The attributes of one paragraph rule.
struct DVRuleIDs {
  // The tables below fill these fields by position, so changing the order here without changing
  // both tables would silently swap ids of the same type.
  int32_t on, type, color, tint, weight, offset, leftIndent, rightIndent, gapColor, gapTint, width;
  // Tells whether an attribute belongs to this rule. The on id also identifies the table: with
  // 7004, the rule above, 7046 is accepted too, so kDVRuleAboveIDs.contains(7046) is true and
  // kDVRuleBelowIDs.contains(7046) is false. A field added to the struct has to be added here as
  // well.
  constexpr bool contains(int32_t id) const {
    return id == on || id == type || id == color || id == tint || id == weight || id == offset ||
           id == leftIndent || id == rightIndent || id == gapColor || id == gapTint ||
           id == width || (on == 7004 && id == 7046);
  }
};
// The values follow the field order and not numeric order: tint 6990 stands before weight 6989,
// and width 6994 comes last.
constexpr DVRuleIDs kDVRuleAboveIDs{7004, 7025, 6988, 6990, 6989, 6991,
                                    6992, 6993, 7031, 7032, 6994};
// Shares no id with the table above, so an attribute id belongs to at most one of the two rules.
constexpr DVRuleIDs kDVRuleBelowIDs{7005, 7026, 6995, 6997, 6996, 6998,
                                    6999, 7000, 7035, 7036, 7001};

// The "DV" keys of the display text.
inline constexpr std::string_view kDVFontID = "DVFontID";
// Being inline, each key is one object across all translation units, while the plain constexpr ids
// above have internal linkage.
inline constexpr std::string_view kDVFontStyleKey = "DVFontStyle";
inline constexpr std::string_view kDVFontSize = "DVFontSize";
inline constexpr std::string_view kDVGlyphID = "DVGlyphID";
// Colours are kept under a pair of keys, one ending in Data and one in ID. Fill, stroke, paragraph
// shading, underline and strike-through each have such a pair.
inline constexpr std::string_view kDVFillColorData = "DVFillColorData";
inline constexpr std::string_view kDVFillColorID = "DVFillColorID";
inline constexpr std::string_view kDVStrokeColorData = "DVStrokeColorData";
inline constexpr std::string_view kDVStrokeColorID = "DVStrokeColorID";
inline constexpr std::string_view kDVParaShadingColorData = "DVParaShadingColorData";
inline constexpr std::string_view kDVParaShadingColorID = "DVParaShadingColorID";
inline constexpr std::string_view kDVUnderlineColorData = "DVUnderlineColorData";
inline constexpr std::string_view kDVUnderlineColorID = "DVUnderlineColorID";
inline constexpr std::string_view kDVStrikeThruColorData = "DVStrikeThruColorData";
inline constexpr std::string_view kDVStrikeThruColorID = "DVStrikeThruColorID";
inline constexpr std::string_view kDVBNStyleData = "DVBNStyleData";
inline constexpr std::string_view kDVPositionMode = "DVPositionMode";
inline constexpr std::string_view kDVDropCapChars = "DVDropCapChars";
inline constexpr std::string_view kDVDropCapLinesKey = "DVDropCapLines";
inline constexpr std::string_view kDVCapsMode = "DVCapsMode";
inline constexpr std::string_view kDVColumnBreak = "DVColumnBreak";
inline constexpr std::string_view kDVParaSpanType = "DVParaSpanType";
inline constexpr std::string_view kDVParaSpanCount = "DVParaSpanCount";
inline constexpr std::string_view kDVNestedStyleData = "DVNestedStyleData";
inline constexpr std::string_view kDVGridAlignmentID = "DVGridAlignmentID";
inline constexpr std::string_view kDVLeaderStrID = "DVLeaderStrID";
inline constexpr std::string_view kDVFootnoteNumberID = "DVFootnoteNumberID";

// Story flag bits the display text sets (beside the model's own).
constexpr uint32_t kDVStoryUsesSymbolFont = 1u << 9;
// Some flags are written as shifts and others in hex, but all share one word: 0x400 is bit 10, and
// 0x2000, 0x4000 and 0x8000 are bits 13 to 15. None overlap here. A new flag must also keep clear
// of the bits the model defines, so the gaps at 11 and 12 are not necessarily free.
constexpr uint32_t kDVStoryHasLeaderTab = 1u << 19;
constexpr uint32_t kDVStoryRuleAbove = 1u << 20;
constexpr uint32_t kDVStoryRuleBelow = 1u << 21;
constexpr uint32_t kDVStoryHasBullets = 0x400;
constexpr uint32_t kDVStoryHasColumnBreaks = 0x2000;
constexpr uint32_t kDVStoryMultiLineDropCap = 0x4000;
constexpr uint32_t kDVStorySpansColumns = 0x8000;
