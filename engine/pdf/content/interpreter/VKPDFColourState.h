#pragma once

// The colour part of the graphics state: the fill and stroke colour spaces
// (copies of cached records, whose lists they borrow, or device spaces) and
// the fill and stroke colours. The interpreter and the emission read
// fillColor and strokeColor.

#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"

struct VKPDFColourState {
  VKPDFColorSpace fillSpace;
  VKPDFColorSpace strokeSpace;
  VKPDFColorEntry fillColor;
  VKPDFColorEntry strokeColor;
};
