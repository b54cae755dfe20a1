#pragma once

// The fill and stroke painting of a page object, embedded twice
// in a page-object record: the object paint and, for text, the text paint.

#include <cstdint>

class VKData;

// Paint flag bits of VKPDFPaint::flags.
constexpr uint16_t kVKPDFPaintColorsResolved = 1u << 0;  // page reconstruction's
constexpr uint16_t kVKPDFPaintFill = 1u << 1;
constexpr uint16_t kVKPDFPaintFillSet = 1u << 2;
constexpr uint16_t kVKPDFPaintFillOverprint = 1u << 3;
constexpr uint16_t kVKPDFPaintEvenOdd = 1u << 4;
constexpr uint16_t kVKPDFPaintStroke = 1u << 5;
constexpr uint16_t kVKPDFPaintStrokeOverprint = 1u << 7;
constexpr uint16_t kVKPDFPaintObjectFlag2 = 1u << 8;
constexpr uint16_t kVKPDFPaintOverprintMode = 1u << 9;
constexpr uint16_t kVKPDFPaintShading = 1u << 10;
constexpr uint16_t kVKPDFPaintCTMFlipH = 1u << 11;
constexpr uint16_t kVKPDFPaintCTMFlipV = 1u << 12;
constexpr uint16_t kVKPDFPaintGradientList = 1u << 13;  // gradientList is set

struct VKPDFPaint {
  int32_t fillColorId;
  int32_t fillColorSecondId;
  double fillTint;
  double fillAlpha;  // /ca; 1.0 when the graphics state has none
  int32_t strokeColorId;
  int32_t strokeColorSecondId;
  double strokeTint;
  double strokeWidth;  // only the text paint uses it
  double strokeAlpha;  // /CA; 1.0 when none
  uint16_t flags;
  // With kVKPDFPaintShading: the gradient's angle in degrees (an axial
  // shading's axis in page space, otherwise the CTM's rotation).
  double shadingAngle;
  // A gradient fill (kVKPDFPaintShading) has a kind (10000, 27672 ...
  // 27676), an angle in degrees and a gradient list: a shading's, given at
  // emission, or one page reconstruction makes for a blend.
  int32_t blendKind;
  double blendAngle;
  VKData *gradientList;  // one VKPDFGradient; the paint holds a reference
};
