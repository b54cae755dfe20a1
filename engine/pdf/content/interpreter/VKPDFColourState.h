#pragma once

// STAND-IN: the colour part of the graphics state until the colour
// operators land: fill and stroke colour spaces and colours (the current
// shading and pattern to come). The colour code replaces this record; the
// interpreter and the emission read only fillColor and strokeColor, which
// keep their names.

#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"

struct VKPDFColourState {
  VKPDFColorSpace fillSpace;
  VKPDFColorSpace strokeSpace;
  VKPDFColorEntry fillColor;
  VKPDFColorEntry strokeColor;
};
