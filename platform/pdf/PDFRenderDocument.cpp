/*
 * Opens PDF files or bytes through the Poppler function table and draws single pages with cairo,
 * either into a new PDF held in memory or into a bitmap. Open and OpenData produce the document;
 * the Handle it owns holds the Poppler reference and is absent while the file is locked.
 * unlockWithPassword opens the file again from the stored URI and fills in the handle. The page
 * methods check the handle and the page number first, so a locked document has no pages and draws
 * nothing.
 */
#include "platform/pdf/PDFRenderDocument.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>

#include <cmath>

#include "platform/imageio/CairoImageSurface.h"
#include "platform/pdf/PopplerLibrary.h"

namespace ardix::platform {

// A handle exists only for a document the loaded library opened, so the
// functions below that use one find Poppler() loaded.
struct PDFRenderDocument::Handle {
  // Takes over the caller's reference to the document; the destructor gives it back, so the caller
  // must not release it too.
  explicit Handle(PopplerDocument *opened) : document(opened) {}
  ~Handle() { Poppler()->objectUnref(document); }
  PopplerDocument *document;
};

namespace {

// Opens the file with the password; null, and *locked set when the password
// is what failed.
PopplerDocument *openDocument(const std::string &uri, const char *password, bool *locked) {
  // Cleared before the early return, so that a library that cannot be loaded is not taken for a
  // locked file.
  if (locked != nullptr) *locked = false;
  const PopplerFunctions *poppler = Poppler();
  if (poppler == nullptr) return nullptr;
  GError *error = nullptr;
  PopplerDocument *document = poppler->documentNewFromFile(uri.c_str(), password, &error);
  // GError codes are unique only within their domain, so the domain is compared before the code.
  // The error is freed only after both have been read.
  if (locked != nullptr) {
    *locked = document == nullptr && error != nullptr && error->domain == poppler->errorQuark() &&
              error->code == POPPLER_ERROR_ENCRYPTED;
  }
  if (error != nullptr) g_error_free(error);
  return document;
}

// Cairo hands over the PDF in pieces, in order, through this callback; closure is the byte vector
// given when the surface was created.
cairo_status_t appendBytes(void *closure, const unsigned char *data, unsigned int length) {
  auto *bytes = static_cast<std::vector<uint8_t> *>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PDFRenderDocument::PDFRenderDocument(std::string uri, std::unique_ptr<Handle> handle,
                                     bool encrypted)
    : uri_(std::move(uri)), handle_(std::move(handle)), encrypted_(encrypted) {}

PDFRenderDocument::~PDFRenderDocument() = default;

// g_filename_to_uri accepts absolute paths only, so a relative path gives null. The empty password
// is tried at once. A document that opens gets a handle, one that fails for want of a password is
// returned without a handle, and any other failure gives null.
std::unique_ptr<PDFRenderDocument> PDFRenderDocument::Open(const std::string &path) {
  GError *error = nullptr;
  gchar *uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  const std::string fileURI(uri);
  g_free(uri);
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) return nullptr;
  bool locked = false;
  PopplerDocument *document = openDocument(fileURI, "", &locked);
  if (document == nullptr && !locked) return nullptr;
  std::unique_ptr<Handle> handle;
  if (document != nullptr) handle = std::make_unique<Handle>(document);
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  // encrypted_ receives locked, so it records that the empty password failed and stays true after
  // a later unlock.
  return std::unique_ptr<PDFRenderDocument>(
      new PDFRenderDocument(fileURI, std::move(handle), locked));
}

std::unique_ptr<PDFRenderDocument> PDFRenderDocument::OpenData(const uint8_t *bytes,
                                                               size_t length) {
  const PopplerFunctions *poppler = Poppler();
  if (bytes == nullptr || length == 0 || poppler == nullptr) return nullptr;
  // g_bytes_new copies the input, so the caller may free its buffer after the call. The unref
  // below drops only this function's own reference.
  GBytes *data = g_bytes_new(bytes, length);
  GError *error = nullptr;
  PopplerDocument *document = poppler->documentNewFromBytes(data, "", &error);
  g_bytes_unref(data);
  if (error != nullptr) g_error_free(error);
  if (document == nullptr) return nullptr;
  // With no URI there is nothing to open again, so unlockWithPassword could never succeed here; a
  // file that needs a password therefore gives null instead of a locked document.
  return std::unique_ptr<PDFRenderDocument>(
      new PDFRenderDocument(std::string(), std::make_unique<Handle>(document), false));
}

bool PDFRenderDocument::isUnlocked() const { return handle_ != nullptr; }

bool PDFRenderDocument::unlockWithPassword(const char *password) {
  // Once unlocked, the document returns true for whatever password is given, without checking it.
  if (handle_ != nullptr) return true;
  if (uri_.empty()) return false;
  PopplerDocument *document = openDocument(uri_, password != nullptr ? password : "", nullptr);
  if (document == nullptr) return false;
  handle_ = std::make_unique<Handle>(document);
  return true;
}

int32_t PDFRenderDocument::pageCount() const {
  return handle_ != nullptr ? Poppler()->documentGetNPages(handle_->document) : 0;
}

bool PDFRenderDocument::pageSize(int32_t pageNumber, double *width, double *height) const {
  if (handle_ == nullptr || pageNumber < 1 || pageNumber > pageCount()) return false;
  // Callers count pages from 1 and Poppler from 0, so page 1 is index 0. The page returned is a
  // reference of our own and has to be released on each path after this.
  PopplerPage *page = Poppler()->documentGetPage(handle_->document, pageNumber - 1);
  if (page == nullptr) return false;
  double pageWidth = 0, pageHeight = 0;
  Poppler()->pageGetSize(page, &pageWidth, &pageHeight);
  Poppler()->objectUnref(page);
  if (width != nullptr) *width = pageWidth;
  if (height != nullptr) *height = pageHeight;
  return true;
}

std::vector<uint8_t> PDFRenderDocument::drawPageAsPDF(int32_t pageNumber, double width,
                                                      double height) const {
  std::vector<uint8_t> bytes;
  if (handle_ == nullptr || pageNumber < 1 || pageNumber > pageCount() || width <= 0 ||
      height <= 0) {
    return bytes;
  }
  PopplerPage *page = Poppler()->documentGetPage(handle_->document, pageNumber - 1);
  if (page == nullptr) return bytes;
  cairo_surface_t *surface =
      cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height);
  cairo_t *cairo = cairo_create(surface);
  // No scale is set, so the page is drawn at its own size in points; width and height set only the
  // size of the new page around it.
  Poppler()->pageRenderForPrinting(page, cairo);
  cairo_show_page(cairo);
  const bool drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cairo);
  // Finishing makes cairo write the rest of the file through appendBytes, so bytes is complete
  // only after this call. The surface status is read after it, to catch errors in that last
  // output, and before the surface is destroyed.
  cairo_surface_finish(surface);
  const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  Poppler()->objectUnref(page);
  if (!drawn || !finished) bytes.clear();
  return bytes;
}

bool PDFRenderDocument::renderPage(int32_t pageNumber, double resolution, BitmapImage *image,
                                   double *width, double *height) const {
  // Written as !(resolution > 0) so that NaN is refused along with zero and negative values.
  if (handle_ == nullptr || image == nullptr || pageNumber < 1 || pageNumber > pageCount() ||
      !(resolution > 0)) {
    return false;
  }
  PopplerPage *page = Poppler()->documentGetPage(handle_->document, pageNumber - 1);
  if (page == nullptr) return false;
  double pageWidth = 0, pageHeight = 0;
  Poppler()->pageGetSize(page, &pageWidth, &pageHeight);
  const double scale = resolution / 72.0;
  // A point is 1/72 inch: a 612 x 792 page at 150 dots per inch gives 1275 x 1650 pixels. A
  // fraction of a pixel rounds up, so the page edge is kept; the 1e-6 stops floating point noise
  // such as 1275.0000000002 from adding a whole pixel.
  const double pixelWidth = std::ceil(pageWidth * scale - 1e-6);
  const double pixelHeight = std::ceil(pageHeight * scale - 1e-6);
  bool drawn = false;
  // The range is checked while the sizes are still doubles, because converting one that does not
  // fit an integer is undefined. Four is the bytes per ARGB32 pixel.
  if (pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth <= INT32_MAX && pixelHeight <= INT32_MAX &&
      ImageSizeFits(static_cast<int64_t>(pixelWidth), static_cast<int64_t>(pixelHeight), 4)) {
    cairo_surface_t *surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
    cairo_t *cairo = cairo_create(surface);
    // A new ARGB32 surface is fully transparent, and PDF pages seldom paint their own background,
    // so white goes down first.
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_scale(cairo, scale, scale);
    Poppler()->pageRender(page, cairo);
    drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cairo);
    // Pending drawing has to reach the pixel memory before the pixels are read from the surface.
    cairo_surface_flush(surface);
    if (drawn) {
      *image = CairoImageSurface::ToImage(surface);
      image->horizontalResolution = resolution;
      image->verticalResolution = resolution;
      // A converted image without width counts as failure. By then *image has been replaced,
      // whereas width and height are written only on success.
      drawn = image->width > 0;
    }
    cairo_surface_destroy(surface);
  }
  Poppler()->objectUnref(page);
  if (drawn) {
    if (width != nullptr) *width = pageWidth;
    if (height != nullptr) *height = pageHeight;
  }
  return drawn;
}

}  // namespace ardix::platform
