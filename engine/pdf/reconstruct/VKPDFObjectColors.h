#pragma once

// The colours of a page object's paint as document colour ids, and the angle
// rule of blends.

#include "engine/foundation/geometry/VKPoint.h"

struct VKPDFContext;
struct VKPDFPaint;

// Turns the paint's colour-list indices into document colour ids, once;
// colours that cannot be resolved take the context's default colour id.
void VKPDFResolveObjectColors(VKPDFContext *context, VKPDFPaint *paint);
// The blend angle in degrees for the direction from a to b: 90 for left to
// right, 0 straight down, 270 - 45 = 225 up and to the left.
double VKPDFDirectionAngle(VKPoint a, VKPoint b);
