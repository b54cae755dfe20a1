#pragma once

// The character formatting of a style or a run of text, collected field by
// field by the readers that decode formatting themselves, and its conversion
// into an attribute dictionary.
//
// Integers are signed 32-bit: booleans 0 or 1; colours, fonts, kerning
// methods, languages and composers object ids (0 none); enumerations the
// values of the attribute's enumeration table. Copying a record retains its
// strings; destroying it releases them.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

// Bit of VKCharAttribs::composerOptions set by the right-to-left defaults.
constexpr uint32_t kVKComposerRightToLeft = 1u << 14;

struct VKCharAttribs {
  int32_t appliedFont = 0;
  VKRef<VKString> fontStyleName;  // FontStyle; null when not set
  VKRef<VKString> fontName;       // kept for the readers, not converted
  double pointSize = 0;
  double horizontalScale = 0;  // 1.0 = 100 %
  double verticalScale = 0;    // 1.0 = 100 %
  int32_t fillColor = 0;
  double fillTint = 0;
  int32_t overprintFill = 0;
  int32_t strokeColor = 0;
  double strokeTint = 0;
  double strokeWeight = 0;
  int32_t overprintStroke = 0;
  int32_t kerningMethod = 0;
  double kerningValue = 0;  // ems; a manual kern (KerningValue)
  double tracking = 0;      // ems
  double baselineShift = 0;
  double skew = 0;  // degrees
  int32_t underline = 0;
  int32_t underlineColor = 0;
  int32_t underlineType = 0;  // stroke type
  double underlineTint = 0;
  double underlineWeight = 0;
  double underlineOffset = 0;
  int32_t underlineOverprint = 0;
  int32_t underlineGapColor = 0;
  double underlineGapTint = 0;
  int32_t underlineGapOverprint = 0;
  int32_t position = 0;
  int32_t capitalization = 0;
  int32_t ligatures = 0;
  int32_t strikeThru = 0;
  int32_t strikeThroughColor = 0;
  double strikeThroughTint = 0;
  int32_t strikeThroughType = 0;  // stroke type
  int32_t strikeThroughOverprint = 0;
  int32_t strikeThroughGapOverprint = 0;
  double strikeThroughOffset = 0;
  double strikeThroughWeight = 0;
  int32_t strikeThroughGapColor = 0;
  double strikeThroughGapTint = 0;
  int32_t noBreak = 0;
  int32_t characterAlignment = 0;
  int32_t appliedLanguage = 0;

  // OpenType settings.
  int32_t otfFigureStyle = 0;
  int32_t otfContextualAlternate = 0;
  int32_t otfDiscretionaryLigature = 0;
  int32_t otfFraction = 0;
  int32_t otfHVKana = 0;
  int32_t otfHistorical = 0;
  int32_t otfJustificationAlternate = 0;
  int32_t otfLocale = 0;
  int32_t otfMark = 0;
  int32_t otfOrdinal = 0;
  int32_t otfOverlapSwash = 0;
  int32_t otfProportionalMetrics = 0;
  int32_t otfRomanItalics = 0;
  int32_t otfSlashedZero = 0;
  int32_t otfStretchedAlternate = 0;
  int32_t otfStylisticAlternate = 0;
  int32_t otfStylisticSets = 0;  // bit set
  int32_t otfSwash = 0;
  int32_t otfTitling = 0;

  // Texts the readers keep with the formatting; never converted.
  VKRef<VKString> readerTexts[3];

  int32_t characterDirection = 0;
  int32_t composer = 0;
  uint32_t composerOptions = 0;  // reader bits; kVKComposerRightToLeft
  int32_t paragraphBreakType = 0;
  int32_t pageNumberType = 0;
};

// Store into *dictionary (made empty, capacity and grow step 64, when null)
// the attributes of record that differ from base, under the names of the
// CharacterStyle element; with no base every converted attribute. The style
// form always writes AppliedFont. A kerning value is written only when it
// differs from the base, or with no base when it is not 0.
void VKWriteCharacterStyleAttributes(const VKCharAttribs *base, const VKCharAttribs *record,
                                     VKBinaryDict **dictionary);
// The same under the names of the CharacterStyleRange element.
void VKWriteCharacterRangeAttributes(const VKCharAttribs *base, const VKCharAttribs *record,
                                     VKBinaryDict **dictionary);
