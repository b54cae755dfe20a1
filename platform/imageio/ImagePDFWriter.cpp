/*
 * Paints an image at the origin of a single cairo PDF page of the same size, into a file or into a
 * vector through a callback. Both entries build the source surface first and share the drawing,
 * which consumes the PDF surface and turns cairo's status into the result.
 */
#include "platform/imageio/ImagePDFWriter.h"

#include <cairo-pdf.h>

#include <new>

#include "platform/imageio/CairoImageSurface.h"

namespace ardix::platform {
namespace {

// Draws the page onto the PDF surface and finishes the document; takes the
// surface.
PDFWriteResult DrawImagePage(cairo_surface_t *surface, const CairoImageSurface &source,
                             const std::string &title, const std::string &creator) {
  // On failure cairo returns a surface in an error state, not null, and that one has to be
  // destroyed as well.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return PDFWriteResult::kNotCreated;
  }
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
  cairo_t *cairo = cairo_create(surface);
  cairo_set_source_surface(cairo, source.surface(), 0, 0);
  cairo_paint(cairo);
  cairo_show_page(cairo);
  // Errors stay recorded in the context, so one check after all the drawing is enough, but it must
  // come before the context is destroyed.
  cairo_status_t drawn = cairo_status(cairo);
  cairo_destroy(cairo);
  // Finishing writes the rest of the document, so write errors can first appear here. In the
  // memory case AppendBytes is still called, and the output vector must be alive.
  cairo_surface_finish(surface);
  cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return drawn == CAIRO_STATUS_SUCCESS && finished == CAIRO_STATUS_SUCCESS
             ? PDFWriteResult::kWritten
             : PDFWriteResult::kNotFinished;
}

cairo_status_t AppendBytes(void *closure, const unsigned char *data, unsigned int length) {
  // cairo is C: no exception may leave this callback.
  auto *output = static_cast<std::vector<uint8_t> *>(closure);
  try {
    output->insert(output->end(), data, data + length);
  } catch (const std::bad_alloc &) {
    // The status puts the surface in an error state, which ends as kNotFinished.
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PDFWriteResult WriteImagePDF(const std::string &path, const BitmapImage &image,
                             const std::string &title, const std::string &creator) {
  CairoImageSurface source(image);
  // Checked before the PDF surface is created, so an unusable image creates no file.
  if (!source.surface()) return PDFWriteResult::kNotCreated;
  return DrawImagePage(cairo_pdf_surface_create(path.c_str(), image.width, image.height), source,
                       title, creator);
}

PDFWriteResult EncodeImagePDF(const BitmapImage &image, const std::string &title,
                              const std::string &creator, std::vector<uint8_t> *output) {
  output->clear();
  CairoImageSurface source(image);
  if (!source.surface()) return PDFWriteResult::kNotCreated;
  const PDFWriteResult result = DrawImagePage(
      cairo_pdf_surface_create_for_stream(AppendBytes, output, image.width, image.height), source,
      title, creator);
  // Drops the part of the document already appended when drawing or finishing failed.
  if (result != PDFWriteResult::kWritten) output->clear();
  return result;
}

}  // namespace ardix::platform
