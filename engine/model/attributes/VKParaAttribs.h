#pragma once

// The paragraph formatting of a style or a paragraph, collected field by
// field by the readers that decode formatting themselves, and its conversion
// into an attribute dictionary.
//
// Integers are signed 32-bit: booleans 0 or 1; colours, languages and
// composers object ids; enumerations the values of the attribute's
// enumeration table. Lengths are doubles in points. Copying a record retains
// its objects; destroying it releases them.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

struct VKBulletStyleRec;

// Bits of the leading mode.
enum VKLeadingMode : int32_t {
  kVKLeadingRelative = 0x1,   // the leading is a factor of the point size
  kVKLeadingInPercent = 0x2,  // the leading is a percentage
};

// List kinds of a paragraph in a list.
enum VKParagraphListKind : int32_t {
  kVKParagraphListBullets = 11,
  kVKParagraphListNumbering = 12,
};

// Bits of the shading flags.
enum VKShadingFlag : int32_t {
  kVKShadingClipToFrame = 0x1,
  kVKShadingWidthMask = 0x6,  // the shading width code, shifted left by 1
};

// The sides of a paragraph border, in record order.
enum VKBorderSide : int32_t {
  kVKBorderTop = 0,
  kVKBorderLeft = 1,
  kVKBorderBottom = 2,
  kVKBorderRight = 3,
  kVKBorderSideCount = 4,
};

struct VKParagraphBorderSide {
  double lineWeight = 0;
  int32_t type = 0;   // stroke type
  int32_t color = 0;  // negative for none
  double tint = 0;
};

struct VKParaAttribs {
  int32_t justification = 0;
  double leftIndent = 0;
  double firstLineIndent = 0;
  double rightIndent = 0;
  double lastLineIndent = 0;
  double spaceBefore = 0;
  double spaceAfter = 0;
  double leading = 0;      // points, or a factor as the leading mode says
  double autoLeading = 0;  // 1.0 = 100 %

  int32_t keepLinesTogether = 0;
  int32_t keepWithNext = 0;
  int32_t keepAllLinesTogether = 0;
  int32_t keepFirstLines = 0;
  int32_t keepLastLines = 0;
  int32_t keepWithPrevious = 0;

  int32_t startParagraph = 0;
  int32_t singleWordJustification = 0;
  int32_t composer = 0;
  int32_t appliedLanguage = 0;
  int32_t gridAlignment = 0;

  int32_t hyphenation = 0;
  int32_t hyphenateCapitalizedWords = 0;
  int32_t hyphenateBeforeLast = 0;
  int32_t hyphenateAfterFirst = 0;
  int32_t hyphenateWordsLongerThan = 0;
  int32_t hyphenateLastWord = 0;
  int32_t hyphenateLadderLimit = 0;
  double hyphenationZone = 0;
  int32_t hyphenWeight = 0;
  int32_t hyphenateAcrossColumns = 0;

  // 1.0 = 100 %.
  double minimumWordSpacing = 0;
  double desiredWordSpacing = 0;
  double maximumWordSpacing = 0;
  double minimumLetterSpacing = 0;
  double desiredLetterSpacing = 0;
  double maximumLetterSpacing = 0;

  int32_t ruleAbove = 0;
  int32_t ruleAboveType = 0;
  int32_t ruleAboveColor = 0;
  double ruleAboveTint = 0;
  double ruleAboveLineWeight = 0;
  double ruleAboveOffset = 0;
  double ruleAboveLeftIndent = 0;
  double ruleAboveRightIndent = 0;
  int32_t ruleAboveWidth = 0;
  int32_t ruleAboveOverprint = 0;
  int32_t ruleAboveGapColor = 0;
  double ruleAboveGapTint = 0;
  int32_t ruleAboveGapOverprint = 0;

  int32_t ruleBelow = 0;
  int32_t ruleBelowType = 0;
  int32_t ruleBelowColor = 0;
  double ruleBelowTint = 0;
  double ruleBelowLineWeight = 0;
  double ruleBelowOffset = 0;
  double ruleBelowLeftIndent = 0;
  double ruleBelowRightIndent = 0;
  int32_t ruleBelowWidth = 0;
  int32_t ruleBelowOverprint = 0;
  int32_t ruleBelowGapColor = 0;
  double ruleBelowGapTint = 0;
  int32_t ruleBelowGapOverprint = 0;

  int32_t keepRuleAboveInFrame = 0;
  int32_t dropCapLines = 0;
  int32_t dropCapCharacters = 0;

  // Objects the readers keep with the formatting; never converted.
  VKRef<VKObject> readerObjects[3];

  int32_t characterDirection = 0;
  int32_t paragraphDirection = 0;
  int32_t paragraphShadingOn = 0;
  int32_t paragraphShadingTopOrigin = 0;
  int32_t paragraphBorderOn = 0;
  double sameParaStyleSpacing = 0;
  int32_t leadingMode = 0;  // VKLeadingMode bits
  int32_t characterAlignment = 0;
  VKRef<VKData> tabList;  // one tab-stop record per element, or null

  int32_t listNumber = 0;  // above 0 in a bulleted or numbered list
  int32_t listKind = 0;    // a VKParagraphListKind
  int32_t numberingLevel = 0;
  int32_t numberingContinue = 0;
  int32_t numberingStartAt = 0;
  int32_t numberingApplyRestartPolicy = 0;
  const VKBulletStyleRec *listDefinition = nullptr;  // borrowed

  int32_t shadingFlags = 0;  // VKShadingFlag bits
  int32_t shadingColor = 0;  // negative for none
  double shadingTint = 0;
  // The effective tint is the tint times this percentage / 100.
  double shadingTintPercentage = 0;
  double shadingOffsets[kVKBorderSideCount] = {};  // by VKBorderSide

  uint16_t borderSideMask = 0;  // bit 1 << VKBorderSide per side drawn
  VKParagraphBorderSide borderSides[kVKBorderSideCount];
  double borderOffsets[kVKBorderSideCount] = {};

  // Kept for the document's default formatting; never converted.
  int32_t paragraphJustification = 0;
  int32_t bulletsAlignment = 0;
  int32_t numberingAlignment = 0;

  // Colour details of the shading and the border as read from attributes.
  int32_t paragraphShadingOverprint = 0;
  int32_t paragraphBorderColor = 0;
  double paragraphBorderTint = 0;
  int32_t paragraphBorderOverprint = 0;
  int32_t paragraphBorderGapColor = 0;
  double paragraphBorderGapTint = 0;
  int32_t paragraphBorderGapOverprint = 0;
};

// Store into *dictionary (made empty, capacity and grow step 64, when null)
// the attributes of record that differ from base, under the names of the
// ParagraphStyle element; with no base every converted attribute. Borders,
// shading, lists and leading follow rules of their own.
void VKWriteParagraphStyleAttributes(const VKParaAttribs *base, const VKParaAttribs *record,
                                     VKBinaryDict **dictionary);
// The same under the names of the ParagraphStyleRange element; the
// hyphenation and rule details are written only while their switch is on.
void VKWriteParagraphRangeAttributes(const VKParaAttribs *base, const VKParaAttribs *record,
                                     VKBinaryDict **dictionary);
