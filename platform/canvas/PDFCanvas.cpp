#include "platform/canvas/PDFCanvas.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ARDIX_LEAK_CHECKED 1
#endif
#endif

#include "platform/UTF8.h"

namespace ardix::platform {

namespace {

constexpr double kLetterWidth = 612;
constexpr double kLetterHeight = 792;

cairo_status_t AppendToVector(void *closure, const unsigned char *bytes, unsigned int length) {
  static_cast<std::vector<uint8_t> *>(closure)->insert(
      static_cast<std::vector<uint8_t> *>(closure)->end(), bytes, bytes + length);
  return CAIRO_STATUS_SUCCESS;
}

// Finishes the surface, which writes the subsets of the fonts its pages drew.
// cairo 1.16's CFF subsetter keeps the font-dictionary index of every
// CID-keyed program it subsets (24 bytes a dictionary, once per surface), so
// the leak checker passes over what cairo allocates while it finishes; every
// object of ours that cairo holds was made before.
void finishSurface(cairo_surface_t *surface) {
#ifdef ARDIX_LEAK_CHECKED
  __lsan::ScopedDisabler cairoBookkeeping;
#endif
  cairo_surface_finish(surface);
}

}  // namespace

std::unique_ptr<PDFCanvas> PDFCanvas::CreateInMemory(const PDFCanvasInfo &info) {
  std::unique_ptr<PDFCanvas> canvas(new PDFCanvas());
  cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(AppendToVector, &canvas->data_,
                                                                 kLetterWidth, kLetterHeight);
  return Make(surface, std::move(canvas), info);
}

std::unique_ptr<PDFCanvas> PDFCanvas::CreateFile(const std::string &path,
                                                 const PDFCanvasInfo &info) {
  if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
  cairo_surface_t *surface = cairo_pdf_surface_create(path.c_str(), kLetterWidth, kLetterHeight);
  return Make(surface, std::unique_ptr<PDFCanvas>(new PDFCanvas()), info);
}

std::unique_ptr<PDFCanvas> PDFCanvas::Make(cairo_surface_t *surface,
                                           std::unique_ptr<PDFCanvas> canvas,
                                           const PDFCanvasInfo &info) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  if (!info.title.empty() && IsValidUTF8(info.title))
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, info.title.c_str());
  if (!info.creator.empty() && IsValidUTF8(info.creator))
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, info.creator.c_str());
  cairo_t *context = cairo_create(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_status(context) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(context);
    finishSurface(surface);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  canvas->surface_ = surface;
  canvas->adoptContext(context, 1);
  return canvas;
}

PDFCanvas::~PDFCanvas() {
  if (surface_ == nullptr) return;
  if (!finished_) finish();
  cairo_surface_destroy(surface_);
}

bool PDFCanvas::beginPage(double width, double height) {
  if (finished_ || !isValid() || !std::isfinite(width) || !std::isfinite(height) || width <= 0 ||
      height <= 0 || width > kMaxPageSide || height > kMaxPageSide) {
    return false;
  }
  unwindStates();
  if (pages_ > 0) cairo_show_page(context());
  cairo_pdf_surface_set_size(surface_, width, height);
  resetState();
  if (!isValid()) return false;
  ++pages_;
  return true;
}

bool PDFCanvas::finish() {
  if (finished_) return succeeded_;
  finished_ = true;
  unwindStates();
  bool drawn = isValid();
  // Shown here, since finishing the surface drops a last page left blank.
  // A failed context has no page to show (context() is null then).
  if (pages_ > 0 && drawn) cairo_show_page(context());
  finishSurface(surface_);
  succeeded_ = drawn && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  return succeeded_;
}

}  // namespace ardix::platform
