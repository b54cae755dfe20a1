#pragma once

// Shared between the text operator files; not for other code.

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"

// The effective font size when the mapping gives none.
constexpr double kVKPDFDefaultTextSize = 12.0;

// The unit square under a matrix: its side lengths, angles and flips.
struct VKPDFTextSquare {
  double width = 0;
  double height = 0;
  double rotation = 0;
  double skew = 0;
  bool flipX = false;
  bool flipY = false;
};

VKPDFTextSquare VKPDFMapTextSquare(const VKMatrix *matrix);
// True when the current font's encoding is a vertical one ("-V").
bool VKPDFUsesVerticalWriting(const VKPDFTextState &text);
// Sets the effective font size (made positive, 0 becoming 12, one decimal),
// scales the leading along and sets the text scale.
void VKPDFSetEffectiveFontSize(VKPDFTextState *text, double size);
