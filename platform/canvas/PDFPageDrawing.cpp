#include "platform/canvas/PDFPageDrawing.h"

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

namespace ardix::platform {

bool DrawPDFPage(Canvas &canvas, const std::vector<uint8_t> &pdf, int32_t pageNumber) {
  if (pdf.empty() || pageNumber < 1 || !canvas.isValid()) return false;
  GBytes *bytes = g_bytes_new(pdf.data(), pdf.size());
  GError *error = nullptr;
  PopplerDocument *document = poppler_document_new_from_bytes(bytes, "", &error);
  g_bytes_unref(bytes);
  if (error != nullptr) g_error_free(error);
  if (document == nullptr) return false;
  bool drawn = false;
  if (pageNumber <= poppler_document_get_n_pages(document)) {
    PopplerPage *page = poppler_document_get_page(document, pageNumber - 1);
    if (page != nullptr) {
      // Clipped to the page, as a placed page is.
      double width = 0, height = 0;
      poppler_page_get_size(page, &width, &height);
      canvas.drawWithContext([page, width, height](cairo_t *context) {
        cairo_rectangle(context, 0, 0, width, height);
        cairo_clip(context);
        poppler_page_render(page, context);
      });
      drawn = canvas.isValid();
      g_object_unref(page);
    }
  }
  g_object_unref(document);
  return drawn;
}

}  // namespace ardix::platform
