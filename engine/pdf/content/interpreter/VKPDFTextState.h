#pragma once

// The text part of the graphics state, the character records of a shown
// string and the text block of a page-object record.

#include <cstdint>

#include "engine/foundation/VKMatrix.h"
#include "engine/foundation/VKPoint.h"
#include "engine/foundation/VKUniStr.h"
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
  double wordSpacing;       // Tw as given
  double characterSpacing;  // Tc as given
  double fontSize;          // effective, points, one decimal
  double tfSize;            // the Tf operand
  double textScale;         // fontSize / tfSize
  double leading;           // points, one decimal
  double rise;              // points, one decimal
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

// The text block of a page-object record: a copy of the text state and the
// fields the emission sets.
struct VKPDFTextRecord {
  VKPDFTextState state;
  VKUniStr1024 languageName;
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
};
