#include "platform/imageio/BitmapContext.h"

#include <cairo.h>

#include <new>
#include <optional>

#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/PlainTIFF.h"

namespace ardix::platform {

struct BitmapContext::Handle {
  cairo_surface_t *surface = nullptr;
  cairo_t *cairo = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // Pixels of the image files drawn, reused from one file to the next.
  std::unique_ptr<uint32_t[]> filePixels;
  size_t filePixelCount = 0;

  ~Handle() {
    if (cairo) cairo_destroy(cairo);
    if (surface) cairo_surface_destroy(surface);
  }

  // Page rectangle to cairo's top-left origin.
  void rectangle(double x, double y, double rectangleWidth, double rectangleHeight) {
    cairo_rectangle(cairo, x, height - y - rectangleHeight, rectangleWidth, rectangleHeight);
  }

  // Draws a premultiplied surface of the image's size scaled into the
  // rectangle.
  void drawSurface(cairo_surface_t *source, int32_t imageWidth, int32_t imageHeight, double x,
                   double y, double rectangleWidth, double rectangleHeight) {
    cairo_save(cairo);
    cairo_translate(cairo, x, height - y - rectangleHeight);
    cairo_scale(cairo, rectangleWidth / imageWidth, rectangleHeight / imageHeight);
    cairo_set_source_surface(cairo, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_rectangle(cairo, 0, 0, imageWidth, imageHeight);
    cairo_fill(cairo);
    cairo_restore(cairo);
  }

  void selectFont(const std::string &family, double size) {
    cairo_select_font_face(cairo, family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo, size);
  }
};

BitmapContext::BitmapContext(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

BitmapContext::~BitmapContext() = default;

std::unique_ptr<BitmapContext> BitmapContext::Create(int32_t width, int32_t height) {
  if (!ImageSizeFits(width, height, 4)) return nullptr;
  auto handle = std::make_unique<Handle>();
  handle->width = width;
  handle->height = height;
  handle->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(handle->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  handle->cairo = cairo_create(handle->surface);
  if (cairo_status(handle->cairo) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_set_antialias(handle->cairo, CAIRO_ANTIALIAS_DEFAULT);
  return std::unique_ptr<BitmapContext>(new BitmapContext(std::move(handle)));
}

void BitmapContext::fillRect(double x, double y, double width, double height, RGBColor color) {
  cairo_set_source_rgb(handle_->cairo, color.red, color.green, color.blue);
  handle_->rectangle(x, y, width, height);
  cairo_fill(handle_->cairo);
}

void BitmapContext::strokeRect(double x, double y, double width, double height, double lineWidth,
                               RGBColor color) {
  cairo_set_source_rgb(handle_->cairo, color.red, color.green, color.blue);
  cairo_set_line_width(handle_->cairo, lineWidth);
  handle_->rectangle(x, y, width, height);
  cairo_stroke(handle_->cairo);
}

void BitmapContext::drawImage(const BitmapImage &image, double x, double y, double width,
                              double height) {
  CairoImageSurface source(image);
  if (!source.surface() || width <= 0 || height <= 0) return;
  handle_->drawSurface(source.surface(), image.width, image.height, x, y, width, height);
}

bool BitmapContext::drawImageFile(const uint8_t *bytes, size_t length, double x, double y,
                                  double width, double height) {
  PlainTIFF tiff;
  if (!ReadPlainTIFF(bytes, length, &tiff)) {
    std::optional<BitmapImage> image = DecodeImage(bytes, length);
    if (!image) return false;
    drawImage(*image, x, y, width, height);
    return true;
  }
  if (width <= 0 || height <= 0) return true;
  // The same premultiplied pixels CairoImageSurface makes of the decoded
  // image, so the same drawing.
  const size_t count = static_cast<size_t>(tiff.width) * static_cast<size_t>(tiff.height);
  if (handle_->filePixelCount < count) {
    handle_->filePixels.reset();
    handle_->filePixels.reset(new (std::nothrow) uint32_t[count]);
    handle_->filePixelCount = handle_->filePixels ? count : 0;
    if (!handle_->filePixels) return false;
  }
  uint32_t *pixels = handle_->filePixels.get();
  for (int32_t row = 0; row < tiff.height; ++row)
    PlainTIFFRowPremultiplied(tiff, row, pixels + static_cast<size_t>(row) * tiff.width);
  cairo_surface_t *source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char *>(pixels), CAIRO_FORMAT_ARGB32, tiff.width, tiff.height,
      tiff.width * 4);
  if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS)
    handle_->drawSurface(source, tiff.width, tiff.height, x, y, width, height);
  // Nothing may keep the pixels once drawn: the buffer is reused.
  cairo_surface_finish(source);
  cairo_surface_destroy(source);
  return true;
}

TextAdvance BitmapContext::measureText(const std::string &text, const std::string &family,
                                       double size) {
  handle_->selectFont(family, size);
  cairo_text_extents_t extents;
  cairo_text_extents(handle_->cairo, text.c_str(), &extents);
  // Page coordinates run upwards.
  return {extents.x_advance, -extents.y_advance};
}

void BitmapContext::drawText(const std::string &text, const std::string &family, double size,
                             double x, double y, RGBColor color) {
  handle_->selectFont(family, size);
  cairo_set_source_rgb(handle_->cairo, color.red, color.green, color.blue);
  cairo_move_to(handle_->cairo, x, handle_->height - y);
  cairo_show_text(handle_->cairo, text.c_str());
}

BitmapImage BitmapContext::image() const { return CairoImageSurface::ToImage(handle_->surface); }

}  // namespace ardix::platform
