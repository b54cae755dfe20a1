#pragma once

// The document's default graphic attribute record: the fill, stroke, corner
// and frame-fitting values from which the Graphic attribute dictionaries of
// a new document and of its object styles are built. Fields are named after
// the Graphic attribute each one feeds; colours are swatch ids, tints
// percentages (-1 unset), lengths points.

#include <cstdint>

// Bits of VKDefaultGraphicAttribs::flags.
enum VKDefaultGraphicFlag : uint8_t {
  kVKGraphicOverprintStroke = 0x1,
  kVKGraphicOverprintFill = 0x2,
  kVKGraphicOverprintGap = 0x4,
  kVKGraphicNonprinting = 0x8,
};

struct VKDefaultGraphicAttribs {
  int32_t TopLeftCornerOption = 0;
  int32_t TopRightCornerOption = 0;
  int32_t BottomLeftCornerOption = 0;
  int32_t BottomRightCornerOption = 0;
  double TopLeftCornerRadius = 0;  // the dictionary carries this corner as CornerRadius
  double TopRightCornerRadius = 0;
  double BottomLeftCornerRadius = 0;
  double BottomRightCornerRadius = 0;
  double CornerRadius = 0;
  double fillValue = 0;
  int32_t FillColor = 0;
  double FillTint = 0;
  double StrokeWeight = 0;
  double MiterLimit = 0;
  int32_t EndCap = 0;
  int32_t EndJoin = 0;
  int32_t StrokeType = 0;  // a stroke style id
  int32_t LeftLineEnd = 0;
  int32_t RightLineEnd = 0;
  int32_t StrokeColor = 0;
  double StrokeTint = 0;
  double GradientFillAngle = 0;
  double GradientStrokeAngle = 0;
  uint8_t flags = 0;  // VKDefaultGraphicFlag bits; the others belong to readers
  int32_t GapColor = 0;
  double GapTint = 0;
  int32_t StrokeAlignment = 0;
  int32_t strokeValue = 0;
  double LeftCrop = 0;
  double TopCrop = 0;
  double RightCrop = 0;
  double BottomCrop = 0;
  int32_t FittingOnEmptyFrame = 0;
  int32_t AutoFit = 0;
  int32_t FittingAlignment = 0;
};
