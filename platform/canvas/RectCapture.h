#pragma once

// A rectangle of a drawing captured as a one-page PDF (vectors kept) or as a
// bitmap at a scale: what a view tree gives for PDF data of a rectangle and
// for a cached display of one. The drawing function is called once, with
// the canvas moved so that the rectangle's origin lands on the top left of
// the page or bitmap and clipped to the rectangle, and with the rectangle as
// the part to draw.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace ardix::platform {

using CanvasDrawing = std::function<void(Canvas &canvas, const CanvasRect &rect)>;

// A page of the rectangle's size in points; empty when the rectangle is not
// a usable page size or the document cannot be made.
std::vector<uint8_t> CapturePDFOfRect(const CanvasRect &rect, const CanvasDrawing &draw,
                                      const std::string &title = {});

// A transparent bitmap of ceil(width x scale) x ceil(height x scale) pixels
// at 72 x scale dots per inch; nothing when the size does not fit the image
// limit or the scale is not positive.
std::optional<BitmapImage> CaptureBitmapOfRect(const CanvasRect &rect, double scale,
                                               const CanvasDrawing &draw);

}  // namespace ardix::platform
