#pragma once

// Drawing a run of glyph ids of one font on a canvas, placed by a text
// matrix in the manner of PDF text: the glyphs stand upright in text space
// (y upwards), each advances the pen by its width at the font size plus the
// character spacing, and the text matrix maps text space into the canvas's
// current coordinates.

#include <cstdint>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace ardix::platform {

class Font;

// Draws the glyphs and answers the pen's advance in text-space units.
// textMatrix's translation is the start of the run.
double DrawGlyphRun(Canvas &canvas, const Font &font, const std::vector<uint32_t> &glyphs,
                    const CanvasColor &color, const CanvasMatrix &textMatrix, double fontSize,
                    double characterSpacing);

}  // namespace ardix::platform
