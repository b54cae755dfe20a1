#pragma once

// Places a page of a PDF held in memory on a canvas: the page's top left at
// the current origin, one unit per point. On a PDF canvas the page stays
// vector content; on an image canvas it is rasterised.

#include <cstdint>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace ardix::platform {

// Page pageNumber (from 1). False, with nothing drawn, when the bytes are
// not a PDF the renderer can open without a password, the page does not
// exist or the canvas is invalid.
bool DrawPDFPage(Canvas &canvas, const std::vector<uint8_t> &pdf, int32_t pageNumber = 1);

}  // namespace ardix::platform
