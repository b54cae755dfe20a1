#pragma once

// The text part of the graphics state, the character records of a shown
// string and the text block of a page-object record.

#include <cstdint>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/interpreter/VKPDFPaint.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

class VKData;
struct VKPDFFont;
struct VKPDFResourceMap;

// Bytes of the font resource name (71 bytes and a terminating 0).
constexpr int32_t kVKPDFFontResourceNameSize = 72;

// Text flag bits (VKPDFTextState::textFlags).
constexpr uint32_t kVKPDFTextMatrixRotated = 0x20;
constexpr uint32_t kVKPDFTextSkewed = 0x80;
constexpr uint32_t kVKPDFTextFlipX = 0x2000;
constexpr uint32_t kVKPDFTextFlipY = 0x4000;
constexpr int32_t kVKPDFRenderingModeShift = 15;
constexpr uint32_t kVKPDFRenderingModeMask = 0xFFu << kVKPDFRenderingModeShift;
// Of VKPDFTextRecord::textFlags: the graphics state's text knockout (/TK).
constexpr int32_t kVKPDFTextKnockout = 1 << 23;

// Text line states.
enum VKPDFTextLineState : int32_t {
  kVKPDFNoTextLine = 0,
  kVKPDFTextLineStarted = 1,
  kVKPDFTextLineAdvancedFirst = 4  // T*, ' or " before any line was started
};

// The leading part of the selected font record, taken at Tf.
struct VKPDFFontIdentity {
  char resourceName[66];
  VKPDFObjectRef objectRef;
  uint32_t fontID;
};

// The text state of the graphics state (q and Q save and restore it).
// Positions are in page space; sizes in points.
struct VKPDFTextState {
  // The Font map of the resources in which the last Tf found its font; null
  // when the last Tf found none.
  VKPDFResourceMap *fontFound;
  // The font in force: the cached record (the font cache owns it and the
  // interpreter never changes it); null before the first font is found. A
  // Tf that finds nothing leaves it.
  const VKPDFFont *currentFont;
  // A Tf found nothing while this font was in force and it was reported.
  int32_t missingFontReported;
  char fontResourceName[kVKPDFFontResourceNameSize];  // the Tf name, UTF-8
  VKPDFFontIdentity fontIdentity;
  double wordSpacing;        // Tw as given
  double characterSpacing;   // Tc as given
  double fontSize;           // effective, points, one decimal
  double tfSize;             // the Tf operand
  double textScale;          // fontSize / tfSize
  double leading;            // points, one decimal
  double rise;               // points, one decimal
  double horizontalScaling;  // 1.0 = 100 %
  double scaleX;
  double scaleY;
  double rotation;  // degrees, 3 decimals
  double skew;      // degrees, 3 decimals
  // After VKPDFApplyTextMatrix it includes the CTM.
  VKMatrix textMatrix;
  int32_t lineState;  // VKPDFTextLineState
  VKPoint lineStart;  // kVKPDFNoCoordinate in both when unset
  VKPoint textPoint;
  VKPoint pendingDisplacement;  // y positive downwards
  uint32_t textFlags;           // kVKPDFText... and the rendering mode
  // d0 and d1: the glyph width and box, thousandths of text space.
  double glyphWidth[2];
  double glyphBox[4];
  // Set from the interpreter's counter by every operator that positions
  // text (BT, ET, Tm, Td, TD, T*, ' and "): a run shown with the same serial
  // as the run before it continues where that run ended.
  uint32_t positionSerial;
};

// One shown character code: an element of the current object's character
// list, which becomes the glyph list of the text record.
struct VKPDFCharacterRecord {
  uint16_t code;                 // two-byte codes already combined
  uint16_t actualTextCharacter;  // from a marked-content /ActualText, or 0
  double adjustment;             // on the last code of a string: the TJ number after it
  uint16_t language;             // bits 6-13: the model's language number
};
constexpr int32_t kVKPDFLanguageShift = 6;

// Placement modes of a text run.
enum VKPDFRunPlacement : int32_t {
  kVKPDFRunContinues = 0,  // starts where the previous run ended
  kVKPDFRunAbsolute = 1,   // starts at its origin
  kVKPDFRunRelative = 2,   // moved by its relative move (2 to 4)
  kVKPDFRunNextLine = 4    // relative, the horizontal move not applied
};

// The font of a text run as page reconstruction keys it: the document font
// id, the names and two flag words.
struct VKPDFRunFont {
  uint32_t fontID;
  VKUniStr64 fontName;
  VKUniStr64 secondName;  // the style name
  VKUniStr64 thirdName;
  uint32_t styleWord;
  // Bit 0 measured without drift, bit 1 measured through a substitute
  // system font, bit 2 no usable space width.
  uint32_t flags;
};
constexpr uint32_t kVKPDFRunFontNoDrift = 1u << 0;
constexpr uint32_t kVKPDFRunFontSubstitute = 1u << 1;
constexpr uint32_t kVKPDFRunFontNoSpaceWidth = 1u << 2;

// Space widths of a run's font at its size (points).
struct VKPDFSpaceMetrics {
  int32_t cacheIndex;
  double spaceWidth;
  double fontSpaceWidth;  // the font's own space width x size; 0 when none
  double secondSpaceWidth;
  double extra;
};

// Run text-state flag bits (VKPDFTextState::textFlags as page reconstruction
// reads and marks it; 0x20, 0x80, 0x2000, 0x4000 and the rendering mode are
// the interpreter's).
constexpr uint32_t kVKPDFRunFontFound = 1u << 0;
constexpr uint32_t kVKPDFRunFlag1 = 1u << 1;
constexpr uint32_t kVKPDFRunMarkWordEnds = 1u << 3;
constexpr uint32_t kVKPDFRunExplicitTracking = 1u << 4;
constexpr uint32_t kVKPDFRunFontFlag6 = 1u << 6;
constexpr uint32_t kVKPDFRunNoAttachment = 1u << 8;
constexpr uint32_t kVKPDFRunOverprint = 1u << 9;
constexpr int32_t kVKPDFRunListKindShift = 10;
constexpr uint32_t kVKPDFRunListKindMask = 3u << kVKPDFRunListKindShift;
constexpr uint32_t kVKPDFRunBaselineShifted = 1u << 12;
constexpr uint32_t kVKPDFRunNegativeHorizontalScale = kVKPDFTextFlipX;
constexpr uint32_t kVKPDFRunNegativeVerticalScale = kVKPDFTextFlipY;
constexpr uint32_t kVKPDFRunFlag24 = 1u << 24;
constexpr uint32_t kVKPDFRunFlag25 = 1u << 25;
constexpr uint32_t kVKPDFRunSubscript = 1u << 26;
constexpr uint32_t kVKPDFRunSuperscript = 1u << 27;

// The text block of a page-object record: a copy of the text state and the
// fields the emission sets.
struct VKPDFTextRecord {
  VKPDFTextState state;
  VKUniStr32 languageName;  // the run's language tag, cut as character records keep it
  int32_t languageCode;
  double descriptorAscent;
  double descriptorDescent;
  double descriptorCapHeight;
  uint32_t fontFlags;
  double fontBBox[4];
  VKPDFPaint textPaint;
  VKData *glyphs;  // owned by the record: VKPDFCharacterRecord
  int32_t featureBits;
  int32_t textFlags;  // bits 15-22 rendering mode, bit 23 /TK
  uint8_t textBlendMode;

  // Set by the emission: where the run starts (page space, y downward, the
  // rise applied), the line start in force and, for relative modes, the
  // move in the run's unrotated space. The interpreter does not advance the
  // text point by glyph widths: a run that continues the one before it
  // (same position serial) has an origin that differs from that run's only
  // by the moves of TJ numbers shown between them and by a change of rise;
  // the run preparation turns that into positions once advances are known.
  int32_t placementMode;  // VKPDFRunPlacement
  VKPoint origin;
  VKPoint lineStartPoint;
  VKPoint relativeMove;
  double horizontalScale;  // Tz times the matrix's x scale; 1.0 = 100 %
  double verticalScale;

  // Page reconstruction's.
  VKData *characters;  // owned: VKPDFTextChar, one per UTF-16 unit
  VKPDFRunFont font;
  double offsetValue;
  double spaceWidth;
  double spaceAdvance[2];
  double fontSpaceWidthPerSize;  // the font's own space width per unit of size
  VKPDFSpaceMetrics spaceMetrics;
  double estimatedHorizontalScale;  // 0 when not estimated
  double tracking;                  // ems
  double baselineShift;             // points
  uint32_t styleBits;
};
