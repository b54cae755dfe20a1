#pragma once

// STAND-IN: the text part of the graphics state and the text
// block of a page-object record until the text code
// land. The font helper replaces the field lists (adding the current font
// copy); the interpreter and the emission use only the names below.

#include <cstdint>

#include "engine/foundation/VKMatrix.h"
#include "engine/foundation/VKPoint.h"
#include "engine/foundation/VKUniStr.h"
#include "engine/pdf/content/interpreter/VKPDFPaint.h"

class VKData;

// The text state of the graphics state (q and Q save and restore it).
struct VKPDFTextState {
  void *fontFound;  // non-null when the last Tf found its font
  char fontResourceName[72];
  double wordSpacing;
  double characterSpacing;
  double fontSize;  // effective, points
  double tfSize;
  double textScale;
  double leading;
  double rise;
  double horizontalScaling;
  double scaleX;
  double scaleY;
  double rotation;
  double skew;
  VKMatrix textMatrix;
  int32_t lineState;
  VKPoint lineStart;
  VKPoint textPoint;
  VKPoint pendingDisplacement;
  uint32_t textFlags;    // bits 15-22 the rendering mode
  double glyphWidth[2];  // d0 and d1
  double glyphBox[4];    // d1
};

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
  VKData *glyphs;  // owned by the record
  int32_t featureBits;
  int32_t textFlags;  // bits 15-22 rendering mode, bit 23 /TK
  uint8_t textBlendMode;
};
