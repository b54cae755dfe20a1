#pragma once

// Plays Windows metafiles (WMF and EMF) on a canvas: the records' drawing
// state (pens, brushes, fonts, text colour and alignment, fill mode, the
// window and viewport, the world transform, saved states, clips and paths)
// and their drawings (lines, polygons, rectangles, ellipses, arcs, Bezier
// curves, text and device-independent bitmaps). Records the player does not
// draw (palettes, raster operations other than plain copies, EMF+ comments)
// are stepped over. Every count and offset is checked against the record
// that holds it; a record that does not fit ends the play.

#include <cstdint>

#include "platform/canvas/Canvas.h"

// The picture's size in points: the frame the header declares, or for a WMF
// without a placeable header its first window extent at 1440 units per
// inch. False when the bytes are no metafile or declare an empty picture.
bool VKMetafileSize(const uint8_t *bytes, int64_t length, double *width, double *height);

// Draws the metafile scaled into the rectangle (canvas units), the
// picture's frame filling it. False when the bytes are no metafile; a
// metafile cut short draws what its whole records hold.
bool VKDrawMetafile(ardix::platform::Canvas &canvas, const uint8_t *bytes, int64_t length,
                    const ardix::platform::CanvasRect &target);
