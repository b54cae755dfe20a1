#include "engine/pdf/content/colour/VKPDFShadingGradient.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFShading.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"

namespace {

// The radius of the circle a kind-27676 radial shading shrinks from.
constexpr double kShrinkingRadius = 181;
// /Length up to which a free-form (type 4) shading is the smaller kind.
constexpr int32_t kSmallFreeFormLength = 28;
// Midpoint limits of the stops of a stop list, but its last.
constexpr double kLowestMidpoint = 0.13;
constexpr double kHighestMidpoint = 0.87;
// The first midpoint of a shrinking radial gradient without an exponent.
constexpr double kShrinkingMidpoint = 0.6667;

int32_t classOf(int32_t kind) {
  if (kind == kLinearKind) return 3;
  if (kind == kReversedKind) return 0;
  return 4;
}

// The first four /Encode values, and the coordinates in reading order.
double encodeValue(const VKPDFFunction &function, int32_t index) {
  return function.encode[index / 2][index % 2];
}
double coordinate(const VKPDFFunction &function, int32_t index) {
  return function.coords[index / 2][index % 2];
}

bool encodeIs(const VKPDFFunction &function, double e0, double e1, double e2, double e3) {
  return encodeValue(function, 0) == e0 && encodeValue(function, 1) == e1 &&
         encodeValue(function, 2) == e2 && encodeValue(function, 3) == e3;
}

bool sameInk(const VKPDFColorEntry &a, const VKPDFColorEntry &b) {
  return std::equal(std::begin(a.cmyk), std::end(a.cmyk), std::begin(b.cmyk));
}

// The midpoint an exponent N gives a stop whose encoding starts at t.
double exponentMidpoint(double exponent, double t) {
  const double midpoint = std::pow(0.5, 1 / exponent);
  return t != 0 ? t - midpoint : midpoint;
}

// Registers the colour (in place) and appends a stop of it; a colour at
// tint 0 is the paper swatch at tint 1.
void appendStop(VKPDFContext *context, VKData *stops, VKPDFColorEntry *color, double location,
                double midpoint) {
  auto *stop = static_cast<VKPDFGradientStop *>(stops->appendElements(1, true));
  if (stop == nullptr) return;
  VKPDFAddDocumentColor(context, color);
  stop->colorIndex = color->listIndex;
  stop->tint = color->tint;
  if (color->tint == 0) {
    VKPDFColorEntry paper = *color;
    VKPDFSetPaperColor(context, &paper);
    paper.tint = 1;
    VKPDFAddDocumentColor(context, &paper);
    stop->colorIndex = paper.listIndex;
    stop->tint = 1;
  }
  stop->colorId = 0;
  stop->opacity = 1.0;
  stop->location = location;
  stop->midpoint = midpoint;
}

// The stops of a stitching function: one per sub-function and a last one
// at 1; each midpoint from the sub-function's exponent, turned into a
// location between its stop and the next.
void buildStopList(VKPDFContext *context, VKPDFFunction &function, VKPDFFunction *subs,
                   int32_t count, int32_t kind, VKData *stops) {
  for (int32_t index = 0; index < count; ++index) {
    VKPDFFunction &sub = subs[index];
    const double t = sub.encode[index][0];
    const double exponent = sub.exponent;
    const bool fromEnd = t == 1 || (kind == kReversedKind && count == 2 && index == 1 &&
                                    sub.encode[1][0] == 0 && sub.encode[1][1] == 0);
    double location = static_cast<double>(index) / count;
    if (index == 0) {
      location = 0;
    } else if (sub.boundsCount >= index) {
      location = sub.bounds[index - 1];
    } else if (function.boundsCount >= index) {
      location = function.bounds[index - 1];
    }
    double midpoint = 0.5;
    if (exponent != 0) {
      midpoint = std::clamp(exponentMidpoint(exponent, t), kLowestMidpoint, kHighestMidpoint);
    }
    appendStop(context, stops, fromEnd ? &sub.c1 : &sub.c0, location, midpoint);
    if (index == count - 1) {
      const double last = exponent != 0 ? exponentMidpoint(exponent, t) : 0.5;
      appendStop(context, stops, fromEnd ? &sub.c0 : &sub.c1, 1.0, last);
    }
  }
  auto *list = reinterpret_cast<VKPDFGradientStop *>(stops->bytes());
  for (int64_t index = 0; index + 1 < stops->count(); ++index) {
    VKPDFGradientStop &stop = list[index];
    stop.midpoint = stop.location + stop.midpoint * (list[index + 1].location - stop.location);
  }
}

// The two stops of the function's end colours.
int32_t buildTwoStops(VKPDFContext *context, VKPDFShading *shading, int32_t kind, VKData *stops) {
  VKPDFFunction &function = shading->colorSpace.function;
  const double e0 = encodeValue(function, 0);
  shading->shadingFlags = static_cast<uint8_t>(shading->shadingFlags & ~kVKPDFShadingReversed);
  const bool radialEnd = kind == kRectangleEndKind || kind == kOutsideKind;
  // A radial gradient's stops run from its centre out: from the smaller of
  // the shading's two circles (radii r0 and r1) to the larger.
  bool reversed = radialEnd ? coordinate(function, 5) != 0 : e0 != 0;
  if (kind == kFivePointKind) reversed = coordinate(function, 2) > coordinate(function, 5);
  if (reversed) {
    shading->shadingFlags |= kVKPDFShadingReversed;
    std::swap(function.c0, function.c1);
  }
  const double exponent = function.exponent;
  double midpoint = kind == kOutsideKind ? kShrinkingMidpoint : 0.5;
  if (exponent != 0) {
    midpoint = std::pow(0.5, 1 / exponent);
    if (e0 != 0) {
      midpoint = e0 - midpoint;
    } else if (kind == kOutsideKind && exponent == 1) {
      midpoint = kShrinkingMidpoint;
    }
  }
  appendStop(context, stops, &function.c0, 0, midpoint);
  appendStop(context, stops, &function.c1, 1.0, 0.5);
  return kind == kFivePointKind && midpoint != 0.5 ? kOutsideKind : kind;
}

}  // namespace

void VKPDFClassifyShadingGradient(VKPDFShading *shading) {
  const VKPDFFunction &function = shading->colorSpace.function;
  int32_t kind = kLinearKind;
  switch (VKPDFShadingType(shading)) {
    case 2:
      if (encodeIs(function, 0, 1, 1, 0)) {
        kind = kReversedKind;
      } else if (!encodeIs(function, 0, 0, 0, 0) && !encodeIs(function, 0, 1, 0, 1)) {
        kind = kLinearKind;
      } else {
        const bool unitAxis = coordinate(function, 0) == 0 && coordinate(function, 1) == 0 &&
                              coordinate(function, 2) == 1 && coordinate(function, 3) == 0;
        kind = unitAxis ? kReversedKind : kLinearKind;
      }
      break;
    case 3: {
      const bool shrinking = coordinate(function, 0) == 0 && coordinate(function, 1) == 0 &&
                             coordinate(function, 2) == kShrinkingRadius &&
                             coordinate(function, 5) == 0 && coordinate(function, 6) == 0;
      kind = shrinking ? kOutsideKind : kFivePointKind;
      break;
    }
    case 4:
      kind = shading->streamLength <= kSmallFreeFormLength ? kFourPointKind : kRectangleEndKind;
      break;
    default:
      break;
  }
  shading->gradientKind = kind;
  shading->gradientClass = classOf(kind);
}

void VKPDFBuildShadingGradient(VKPDFContext *context, VKPDFShading *shading) {
  if (context == nullptr || shading == nullptr || shading->gradient != nullptr) return;
  VKPDFColorSpace &space = shading->colorSpace;
  if ((space.color.flags & kVKPDFColorSpotColorant) != 0)
    VKPDFAddDocumentColor(context, &space.color);
  VKPDFClassifyShadingGradient(shading);
  VKPDFFunction &function = space.function;
  int32_t kind = shading->gradientKind;
  int32_t count = function.subFunctions != nullptr
                      ? static_cast<int32_t>(std::min<int64_t>(function.subFunctions->count(),
                                                               kVKPDFMaxShadingSubFunctions))
                      : 0;
  auto *subs =
      count > 0 ? reinterpret_cast<VKPDFFunction *>(function.subFunctions->bytes()) : nullptr;
  bool twoStops = count <= 1 || (encodeValue(function, 0) == 0 && encodeValue(function, 1) == 0);
  if (!twoStops && kind == kLinearKind) {
    if (count <= 2 && encodeIs(function, 0, 0.5, 0.5, 1)) {
      if (sameInk(function.c0, function.c1)) {
        function.c0 = subs[0].c0;
        function.c1 = subs[count - 1].c1;
        if (sameInk(function.c0, function.c1)) function.c1 = subs[count - 1].c0;
      }
      twoStops = true;
    } else if (!(count == 2 && encodeIs(function, 0, 1, 0, 1))) {
      kind = kReversedKind;
    }
  }
  if (!twoStops) {
    count = std::min(count, std::clamp(function.encodeCount, 0, kVKPDFMaxShadingDecodePairs));
    // Without encodings there is nothing to stitch: the end colours serve.
    if (count < 1) twoStops = true;
  }
  VKData *list = VKPDFNewGradientList(kind, twoStops ? 2 : count + 1);
  VKPDFGradient *gradient = VKPDFGradientOf(list);
  if (gradient == nullptr) return;
  if (twoStops) {
    gradient->kind = buildTwoStops(context, shading, kind, gradient->stops);
  } else {
    shading->gradientKind = kind;
    shading->gradientClass = classOf(kind);
    buildStopList(context, function, subs, count, kind, gradient->stops);
  }
  gradient->shadingClass = classOf(gradient->kind);
  gradient->stopCount = static_cast<int32_t>(gradient->stops->count());
  shading->gradient = list;
}
