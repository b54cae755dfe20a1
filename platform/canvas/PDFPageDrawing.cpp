/*
 * Opens the PDF bytes with Poppler and replays one page as cairo calls on the canvas's own
 * context, so the canvas type decides whether vectors survive.
 */
#include "platform/canvas/PDFPageDrawing.h"

#include <cairo.h>
#include <glib.h>

#include "platform/pdf/PopplerLibrary.h"

namespace ardix::platform {

bool DrawPDFPage(Canvas &canvas, const std::vector<uint8_t> &pdf, int32_t pageNumber) {
  if (pdf.empty() || pageNumber < 1 || !canvas.isValid()) return false;
  const PopplerFunctions *poppler = Poppler();
  if (poppler == nullptr) return false;
  GBytes *bytes = g_bytes_new(pdf.data(), pdf.size());
  GError *error = nullptr;
  PopplerDocument *document = poppler->documentNewFromBytes(bytes, "", &error);
  // g_bytes_new copied the data and the document holds its own reference, so this one can go at
  // once, whether or not opening succeeded.
  g_bytes_unref(bytes);
  if (error != nullptr) g_error_free(error);
  if (document == nullptr) return false;
  bool drawn = false;
  if (pageNumber <= poppler->documentGetNPages(document)) {
    // Poppler counts pages from 0, callers from 1.
    PopplerPage *page = poppler->documentGetPage(document, pageNumber - 1);
    if (page != nullptr) {
      // Clipped to the page, as a placed page is.
      double width = 0, height = 0;
      poppler->pageGetSize(page, &width, &height);
      canvas.drawWithContext([poppler, page, width, height](cairo_t *context) {
        cairo_rectangle(context, 0, 0, width, height);
        cairo_clip(context);
        poppler->pageRender(page, context);
      });
      // Drawing reports no result of its own, so the canvas's state afterwards stands for it.
      drawn = canvas.isValid();
      poppler->objectUnref(page);
    }
  }
  poppler->objectUnref(document);
  return drawn;
}

}  // namespace ardix::platform
