#include "platform/text/GlyphRunDrawing.h"

#include <cairo.h>

#include <cmath>

#include "platform/text/Font.h"

namespace ardix::platform {

double DrawGlyphRun(Canvas &canvas, const Font &font, const std::vector<uint32_t> &glyphs,
                    const CanvasColor &color, const CanvasMatrix &textMatrix, double fontSize,
                    double characterSpacing) {
  const int32_t unitsPerEm = font.unitsPerEm();
  std::vector<cairo_glyph_t> placed;
  placed.reserve(glyphs.size());
  double pen = 0;
  for (uint32_t glyph : glyphs) {
    cairo_glyph_t entry;
    entry.index = glyph;
    entry.x = textMatrix.a * pen + textMatrix.tx;
    entry.y = textMatrix.b * pen + textMatrix.ty;
    placed.push_back(entry);
    const double width =
        unitsPerEm > 0 ? font.glyphAdvance(glyph).value_or(0) / double(unitsPerEm) : 0;
    pen += width * fontSize + characterSpacing;
  }
  cairo_font_face_t *face = font.cairoFontFace();
  const bool usable = face != nullptr && std::isfinite(fontSize) && fontSize != 0 &&
                      std::isfinite(pen) && !placed.empty();
  if (!usable) return std::isfinite(pen) ? pen : 0;
  // Font space has y downwards in cairo; text space has it upwards.
  cairo_matrix_t fontMatrix;
  cairo_matrix_init(&fontMatrix, textMatrix.a * fontSize, textMatrix.b * fontSize,
                    -textMatrix.c * fontSize, -textMatrix.d * fontSize, 0, 0);
  // Values cairo cannot invert or place would put the whole context into
  // an error state: such runs are not drawn.
  constexpr double kLargest = 1e6;
  const double determinant = fontMatrix.xx * fontMatrix.yy - fontMatrix.xy * fontMatrix.yx;
  const double entries[4] = {fontMatrix.xx, fontMatrix.yx, fontMatrix.xy, fontMatrix.yy};
  for (double entry : entries)
    if (!(std::fabs(entry) < kLargest)) return pen;
  if (!(std::fabs(determinant) > 1e-9)) return pen;
  for (const cairo_glyph_t &entry : placed)
    if (!(std::fabs(entry.x) < kLargest && std::fabs(entry.y) < kLargest)) return pen;
  canvas.drawWithContext([&](cairo_t *context) {
    // The glyphs' size in device space, too, must be one cairo and FreeType
    // can scale (FreeType refuses sizes of some tens of thousands).
    constexpr double kLargestGlyph = 1e4;
    cairo_matrix_t device;
    cairo_get_matrix(context, &device);
    cairo_matrix_multiply(&device, &fontMatrix, &device);
    const double deviceDeterminant = device.xx * device.yy - device.xy * device.yx;
    const double deviceEntries[4] = {device.xx, device.yx, device.xy, device.yy};
    for (double entry : deviceEntries)
      if (!(std::fabs(entry) < kLargestGlyph)) return;
    if (!(std::fabs(deviceDeterminant) > 1e-9)) return;
    for (const cairo_glyph_t &entry : placed) {
      double x = entry.x;
      double y = entry.y;
      cairo_user_to_device(context, &x, &y);
      if (!(std::fabs(x) < kLargest && std::fabs(y) < kLargest)) return;
    }
    cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
    cairo_set_font_face(context, face);
    cairo_set_font_matrix(context, &fontMatrix);
    cairo_show_glyphs(context, placed.data(), static_cast<int>(placed.size()));
  });
  return pen;
}

}  // namespace ardix::platform
