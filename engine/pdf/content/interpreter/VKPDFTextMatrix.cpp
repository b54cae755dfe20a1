// The text matrix: folding the CTM into it, and the rotation, skew, flips,
// scales and effective font size read from it; the start of text lines.

#include <cmath>

#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterInternal.h"
#include "engine/pdf/content/interpreter/VKPDFTextInternal.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/file/document/VKPDFPage.h"

namespace {

// It doubles as the bound under which a matrix's a entry counts as zero in the quarter-turn check
// of VKPDFMapTextSquare.
constexpr double kTransformTolerance = 6.25e-5;
// Scales this close to 1 count as undistorted.
constexpr double kLowestPlainScale = 0.9;
constexpr double kHighestPlainScale = 1.1;

// Both bounds are inclusive: 1.05 becomes 1.0, while 1.2 stays 1.2.
double plainScale(double scale) {
  return scale >= kLowestPlainScale && scale <= kHighestPlainScale ? 1.0 : scale;
}

}  // namespace

// The lengths of the mapped unit square's top and left edges are the scales along the text's own x
// and y: 2 0 0 1 gives width 2 and height 1. Lengths carry no sign, so mirroring shows only in the
// flip flags.
VKPDFTextSquare VKPDFMapTextSquare(const VKMatrix *matrix) {
  const VKRect unit = {0, 0, 1, 1};
  VKTransformedRect mapped;
  VKTransformRectCorners(&unit, matrix, kTransformTolerance, &mapped, false);
  VKPDFTextSquare square;
  square.width =
      std::hypot(mapped.topRight.x - mapped.topLeft.x, mapped.topRight.y - mapped.topLeft.y);
  square.height =
      std::hypot(mapped.bottomLeft.x - mapped.topLeft.x, mapped.bottomLeft.y - mapped.topLeft.y);
  square.rotation = mapped.rotation;
  square.skew = mapped.skew;
  square.flipX = mapped.horizontalFlip != 0;
  square.flipY = mapped.verticalFlip != 0;
  // A quarter turn has no x scale whose sign shows a mirror: a matrix that
  // turns and mirrors (0 1 1 0) reads as a vertical flip, its half turn
  // counted in the rotation as for other flipped text.
  const double determinant = matrix->a * matrix->d - matrix->b * matrix->c;
  if (std::fabs(matrix->a) < kTransformTolerance && determinant < 0 && !square.flipX &&
      !square.flipY) {
    square.flipY = true;
    // The remainder keeps the result within -180 to 180: a rotation of -90 gives -270, which
    // becomes 90.
    square.rotation = std::remainder(square.rotation - 180, 360.0);
  }
  return square;
}

// Without a current font, text counts as horizontal.
bool VKPDFUsesVerticalWriting(const VKPDFTextState &text) {
  return text.currentFont != nullptr &&
         (text.currentFont->encodingBits & kVKPDFEncodingVertical) != 0;
}

// A negative Tf size leaves the effective size positive and puts its sign into textScale: a Tf
// size of -10 with size -10 gives fontSize 10 and textScale -1.
void VKPDFSetEffectiveFontSize(VKPDFTextState *text, double size) {
  if (size < 0) size = -size;
  if (size == 0) size = kVKPDFDefaultTextSize;
  size = VKRoundTo1Decimal(size);
  // This must run before fontSize is overwritten, as it needs the old size: leading 14 at size 10
  // becomes 28 at size 20.
  if (text->leading != 0 && text->fontSize != 0)
    text->leading = VKRoundTo1Decimal(text->leading * size / text->fontSize);
  text->fontSize = size;
  text->textScale = text->tfSize != 0 ? size / text->tfSize : 1.0;
}

// The matrix is replaced by its product with the CTM, so a second call on the same matrix would
// fold the CTM in twice. Callers either set a new matrix first or check that it is still the
// identity.
double VKPDFApplyTextMatrix(VKPDFContext *, VKPDFPage *page, int32_t startLine) {
  VKPDFGraphicsState &state = page->reading->graphicsState;
  VKPDFTextState &text = state.text;
  // The copy keeps the operand intact while the product is written over it, and later tells the
  // text's own rotation from the CTM's.
  const VKMatrix own = text.textMatrix;
  VKMatrixConcat(&state.ctm, &own, &text.textMatrix);
  if (startLine != 0) {
    VKPoint origin = {text.textMatrix.tx, text.textMatrix.ty};
    VKMatrixApplyToPoint(&state.pageMatrix, &origin);
    text.lineStart = origin;
    text.lineState = kVKPDFTextLineStarted;
    text.textPoint = origin;
    text.pendingDisplacement = {0, 0};
  }
  const VKPDFTextSquare square = VKPDFMapTextSquare(&text.textMatrix);
  double angle = square.rotation;
  bool flipY = square.flipY;
  // textScale still holds the quotient of the last size set; this call renews it only at the end.
  // At -1 an angle of 90 becomes -90.
  if (text.textScale < 0 && angle != 0) {
    angle += text.textScale * 180;
    flipY = false;
  }
  text.rotation = VKRoundTo3Decimals(angle);
  if (VKPDFUsesVerticalWriting(text)) {
    // turnMove adds these 90 degrees back, so the two must change together.
    text.rotation -= 90;
    if (text.rotation <= -360) text.rotation += 360;
  }
  // Only the bits derived here are cleared; the rendering mode shares this word and must survive.
  text.textFlags &=
      ~(kVKPDFTextMatrixRotated | kVKPDFTextSkewed | kVKPDFTextFlipX | kVKPDFTextFlipY);
  // Text turned by the CTM alone does not get this flag.
  if (text.rotation != 0 && VKRoundTo3Decimals(VKPDFMapTextSquare(&own).rotation) != 0)
    text.textFlags |= kVKPDFTextMatrixRotated;
  text.skew = VKRoundTo3Decimals(square.skew);
  if (text.skew != 0) text.textFlags |= kVKPDFTextSkewed;
  if (square.flipX) text.textFlags |= kVKPDFTextFlipX;
  if (flipY) text.textFlags |= kVKPDFTextFlipY;
  const bool rotated = text.rotation != 0;
  const double width = square.width;
  const double height = square.height;
  text.scaleX = 1.0;
  text.scaleY = 1.0;
  // Tz (horizontal scaling) stays: the matrix's own stretch goes into the
  // x and y scales and multiplies it.
  if (width >= height) {
    if (width != 0) {
      if (rotated) {
        text.scaleY = height / width;
      } else {
        text.scaleX = width / height;
      }
    }
  } else if (rotated) {
    text.scaleX = width / height;
  } else {
    text.scaleY = height / width;
  }
  // A height of zero makes the quotient infinite.
  if (!std::isfinite(text.scaleX)) text.scaleX = 1.0;
  if (!std::isfinite(text.scaleY)) text.scaleY = 1.0;
  text.scaleX = plainScale(text.scaleX);
  // Rounding to 1 before the size is taken moves a small stretch into the size: 1 0 0 1.05 with Tf
  // 12 gives 12.6.
  text.scaleY = plainScale(text.scaleY);
  double size = text.scaleY != 0 ? height / text.scaleY * text.tfSize : 0;
  if (size < 0) text.textFlags &= ~kVKPDFTextFlipY;
  // Zero makes VKPDFSetEffectiveFontSize fall back to the default size.
  if (!std::isfinite(size)) size = 0;
  VKPDFSetEffectiveFontSize(&text, size);
  return text.textScale;
}

// Text shown without a preceding Td or Tm starts here. Once a start is set, further calls change
// nothing until the next reset.
void VKPDFEnsureTextLineStart(VKPDFContext *, VKPDFPage *page) {
  VKPDFTextState &text = page->reading->graphicsState.text;
  if (text.lineStart.x != kVKPDFNoCoordinate && text.lineStart.y != kVKPDFNoCoordinate) return;
  double x = 0;
  double y = 0;
  VKPDFMapPoint(page, &x, &y);
  text.lineState = kVKPDFTextLineStarted;
  text.lineStart = {x, y};
  text.textPoint = text.lineStart;
  text.pendingDisplacement = {0, 0};
}

namespace {

void resetTextPosition(VKPDFTextState &text) {
  VKMatrixSetIdentity(&text.textMatrix);
  text.rotation = 0;
  text.skew = 0;
  text.textFlags &= ~(kVKPDFTextFlipX | kVKPDFTextFlipY);
  text.scaleX = 1.0;
  text.scaleY = 1.0;
  text.lineState = kVKPDFNoTextLine;
  // These sentinels are what VKPDFEnsureTextLineStart tests to see that no line has begun.
  text.lineStart = {kVKPDFNoCoordinate, kVKPDFNoCoordinate};
  text.textPoint = text.lineStart;
  text.pendingDisplacement = {0, 0};
}

}  // namespace

void VKPDFResetTextPosition(VKPDFPage *page) {
  resetTextPosition(page->reading->graphicsState.text);
}

void VKPDFTextStateReset(VKPDFTextState *text) {
  *text = VKPDFTextState();
  // The assignment above zeroes everything, so the values that act as divisors or factors are set
  // after it.
  text->fontSize = 1.0;
  text->tfSize = 1.0;
  text->textScale = 1.0;
  text->horizontalScaling = 1.0;
  resetTextPosition(*text);
}
