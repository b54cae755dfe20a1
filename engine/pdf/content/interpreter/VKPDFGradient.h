#pragma once

// The gradient of a page object's paint: a one-element list (VKData)
// holding the gradient kind and its colour stops. Blends that page
// reconstruction recognises carry one of their own; a shading's is shared by
// reference between the cached shading and the objects it fills, each
// holding its own reference.

#include <cstdint>

class VKData;

struct VKPDFGradientStop {
  int32_t colorIndex;  // into the context's colour list, -1 none
  int32_t colorId;     // document colour id once resolved, else 0 or below
  double tint;         // 0 ... 1
  double opacity;      // 0 ... 1
  double location;     // 0 ... 1
  double midpoint;
};

struct VKPDFGradient {
  int32_t swatchId;      // the document's gradient swatch, once made
  int32_t kind;          // 10000 linear, 27672 to 27676 (27673 and up radial)
  int32_t shadingClass;  // 3 for 10000, 0 for 27672, 4 for the radial kinds
  int32_t stopCount;
  VKData *stops;  // owned: VKPDFGradientStop
  double angle;   // degrees, written when the swatch is made
  double reserved;
};

// The gradient of a list, or null.
VKPDFGradient *VKPDFGradientOf(VKData *list);
// The stops of a gradient (count out, may be null); null when it has none.
VKPDFGradientStop *VKPDFGradientStops(VKPDFGradient *gradient, int64_t *count);
// A new one-element list with an empty gradient and room for stopCount
// stops (count 0 until appended); null when memory runs out.
VKData *VKPDFNewGradientList(int32_t kind, int32_t stopCapacity);
// Releases the slot's reference to the list, and the stops with the last
// reference; clears the slot.
void VKPDFReleaseGradientList(VKData **slot);
