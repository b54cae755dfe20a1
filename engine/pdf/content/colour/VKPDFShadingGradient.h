#pragma once

// Shading gradients: a shading reduced to the gradient a page-layout
// document knows, a kind (linear, radial ...) with colour stops that each
// have a location and a midpoint. The kind comes from the shading's type
// and geometry; the stop colours from its function's end colours or from
// the sub-functions of a stitching function, each registered in the
// document's colour list.

struct VKPDFContext;
struct VKPDFShading;

// Sets the shading's gradientKind (10000, 27672 ... 27676) and
// gradientClass (3 for 10000, 0 for 27672, 4 for the others).
void VKPDFClassifyShadingGradient(VKPDFShading *shading);
// Builds the shading's gradient once: nothing when it has one. The
// function's end colours may be exchanged (the reversal bit) and are
// registered in place.
void VKPDFBuildShadingGradient(VKPDFContext *context, VKPDFShading *shading);
