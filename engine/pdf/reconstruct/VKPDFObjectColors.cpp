/*
 * Settles a paint's fill and stroke colour ids in place, and turns a direction into a blend angle.
 * A flag in the paint itself guards the first task, so a second call leaves the ids alone. The two
 * functions share no state.
 */
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"

#include <cmath>
#include <numbers>

#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interpreter/VKPDFPaint.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFConverterColors.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"

void VKPDFResolveObjectColors(VKPDFContext *context, VKPDFPaint *paint) {
  if (context == nullptr || paint == nullptr) return;
  if ((paint->flags & kVKPDFPaintColorsResolved) != 0) return;
  paint->flags |= kVKPDFPaintColorsResolved;
  const int32_t defaultColor = context->reconstruction->defaultColorId;
  const bool filled = (paint->flags & kVKPDFPaintFill) != 0;
  const bool stroked = (paint->flags & kVKPDFPaintStroke) != 0;
  // The record keeps the colour-list index in the first id and the
  // document colour id in the second.
  if (paint->fillColorSecondId <= 0 || paint->fillColorId < 0 || !filled)
    paint->fillColorSecondId = defaultColor;
  if (paint->strokeColorSecondId <= 0 || paint->strokeColorId < 0 || !stroked)
    paint->strokeColorSecondId = defaultColor;
  if (context->content->colorList == nullptr) {
    paint->fillColorSecondId = defaultColor;
    paint->strokeColorSecondId = defaultColor;
    return;
  }
  // With a list present, the lookup replaces whatever second id the paint held, so a default set
  // above lasts only for a part that is not painted.
  if (filled) paint->fillColorSecondId = VKPDFColorIdAt(context, paint->fillColorId);
  if (stroked) paint->strokeColorSecondId = VKPDFColorIdAt(context, paint->strokeColorId);
}

double VKPDFDirectionAngle(VKPoint a, VKPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  double theta = 0;
  // A difference of at most one unit counts as level or upright, which also keeps a zero dx out of
  // the division.
  if (std::fabs(dy) <= 1) {
    theta = 0;
  } else if (std::fabs(dx) <= 1) {
    theta = dy > 0 ? 90 : -90;
  } else {
    theta = std::atan(dy / dx) * 180 / std::numbers::pi;
  }
  // The arctangent is the same for opposite directions, so the sign of dx tells them apart: (50,
  // 50) gives 90 - 45 = 45, (-50, -50) gives 270 - 45 = 225.
  return dx < 0 ? 270 - theta : 90 - theta;
}
