#include "platform/imageio/BitmapContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "platform/dispatch/DetachedThreads.h"
#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/PlainTIFF.h"

namespace ardix::platform {

namespace {

// Draws a premultiplied surface of the image's size scaled into the
// rectangle of a canvas of canvasHeight pixels.
void DrawSurface(cairo_t *cairo, int32_t canvasHeight, cairo_surface_t *source, int32_t imageWidth,
                 int32_t imageHeight, double x, double y, double width, double height) {
  cairo_save(cairo);
  cairo_translate(cairo, x, canvasHeight - y - height);
  cairo_scale(cairo, width / imageWidth, height / imageHeight);
  cairo_set_source_surface(cairo, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
  cairo_rectangle(cairo, 0, 0, imageWidth, imageHeight);
  cairo_fill(cairo);
  cairo_restore(cairo);
}

// Draws a plain TIFF's pixels as drawImage draws the decoded file: the same
// premultiplied pixels CairoImageSurface makes of it. pixels holds room
// for the image.
void DrawPlainTIFF(cairo_t *cairo, int32_t canvasHeight, const PlainTIFF &tiff, uint32_t *pixels,
                   double x, double y, double width, double height) {
  for (int32_t row = 0; row < tiff.height; ++row)
    PlainTIFFRowPremultiplied(tiff, row, pixels + static_cast<size_t>(row) * tiff.width);
  cairo_surface_t *source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char *>(pixels), CAIRO_FORMAT_ARGB32, tiff.width, tiff.height,
      tiff.width * 4);
  if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS)
    DrawSurface(cairo, canvasHeight, source, tiff.width, tiff.height, x, y, width, height);
  // Nothing may keep the pixels once drawn: they are reused or freed.
  cairo_surface_finish(source);
  cairo_surface_destroy(source);
}

// A file's rectangle in device pixels, clipped to the canvas.
struct PixelBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

PixelBox BoxOf(const ImageFileDrawing &file, int32_t width, int32_t height) {
  const double top = height - file.y - file.height;
  auto clamp = [](double value, int32_t most) {
    return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(most)));
  };
  return {clamp(file.x, width), clamp(top, height), clamp(file.x + file.width, width),
          clamp(top + file.height, height)};
}

// The ring of pixels around a box and the box itself, clipped to the
// canvas: what one file drawn alone may change, cleared before it is
// drawn.
void ClearAround(uint8_t *canvas, int32_t width, int32_t height, const PixelBox &box) {
  const size_t stride = static_cast<size_t>(width) * 4;
  const int32_t left = std::max(box.left - 1, 0);
  const int32_t right = std::min(box.right + 1, width);
  for (int32_t y = std::max(box.top - 1, 0); y < std::min(box.bottom + 1, height); ++y) {
    std::memset(canvas + static_cast<size_t>(y) * stride + static_cast<size_t>(left) * 4, 0,
                static_cast<size_t>(right - left) * 4);
  }
}

constexpr int64_t kMostCanvasBytesAtOnce = int64_t{32} << 20;

bool Whole(double value) { return std::isfinite(value) && std::floor(value) == value; }

// Whether the file, drawn alone, covered its box with opaque pixels and
// left the ring of pixels around it untouched: then drawing it over
// anything puts exactly these pixels there.
bool CoversItsBoxAlone(const uint8_t *canvas, int32_t width, int32_t height, const PixelBox &box) {
  const size_t stride = static_cast<size_t>(width) * 4;
  auto pixel = [&](int32_t x, int32_t y) {
    uint32_t value = 0;
    std::memcpy(&value, canvas + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
    return value;
  };
  for (int32_t y = box.top; y < box.bottom; ++y)
    for (int32_t x = box.left; x < box.right; ++x)
      if ((pixel(x, y) >> 24) != 255) return false;
  const int32_t left = std::max(box.left - 1, 0);
  const int32_t right = std::min(box.right + 1, width);
  for (int32_t y = std::max(box.top - 1, 0); y < std::min(box.bottom + 1, height); ++y) {
    const bool edgeRow = y < box.top || y >= box.bottom;
    for (int32_t x = left; x < right; ++x) {
      if (!edgeRow && x >= box.left && x < box.right) continue;
      if (pixel(x, y) != 0) return false;
    }
  }
  return true;
}

size_t BoxBytes(const PixelBox &box) {
  return static_cast<size_t>(box.right - box.left) * static_cast<size_t>(box.bottom - box.top) * 4;
}

// The files of one drawImageFiles call, each drawn alone (onto transparent
// pixels, so that each pixel shows what the file put there) by whichever
// thread takes it first, on that thread's canvas, and kept as the pixels
// of its box. Helpers take the largest files first and the calling thread
// the smallest, so that the caller, which starts at once, does the least.
// Every buffer is allocated by the calling thread before any file is
// drawn: helpers that allocate nothing make no memory pools of their own.
class FileDrawings {
 public:
  // The drawings of files that may be drawn at once (opaque plain TIFF
  // files in rectangles of whole pixels whose boxes together hold at most
  // two canvases), with buffers for `threads` threads; null for any other
  // files or when memory is short. May throw std::bad_alloc.
  static std::shared_ptr<FileDrawings> Make(const std::vector<ImageFileDrawing> &files,
                                            int32_t width, int32_t height, size_t threads) {
    auto drawings = std::make_shared<FileDrawings>(width, height);
    drawings->files_.resize(files.size());
    const size_t canvasBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    size_t boxBytes = 0;
    size_t mostPixels = 0;
    for (size_t index = 0; index < files.size(); ++index) {
      const ImageFileDrawing &drawing = files[index];
      File &file = drawings->files_[index];
      if (!Whole(drawing.x) || !Whole(drawing.y) || !(drawing.width >= 1) ||
          !(drawing.height >= 1) || !Whole(drawing.width) || !Whole(drawing.height) ||
          !ReadOpenedPlainTIFF(drawing.bytes, drawing.length, &file.tiff) ||
          file.tiff.alpha != PlainTIFF::Alpha::None)
        return nullptr;
      file.drawing = drawing;
      file.box = BoxOf(drawing, width, height);
      boxBytes += BoxBytes(file.box);
      if (boxBytes > 2 * canvasBytes) return nullptr;
      mostPixels = std::max(
          mostPixels, static_cast<size_t>(file.tiff.width) * static_cast<size_t>(file.tiff.height));
    }
    // Each thread decodes into room for the largest file, whose size the
    // file alone gives: past the canvases' own bound the files are drawn
    // one by one instead.
    if (mostPixels * 4 * threads > static_cast<size_t>(2 * kMostCanvasBytesAtOnce)) return nullptr;
    for (File &file : drawings->files_) {
      file.pixels.reset(new (std::nothrow) uint8_t[std::max<size_t>(BoxBytes(file.box), 1)]);
      if (!file.pixels) return nullptr;
    }
    drawings->threads_.resize(threads);
    for (Thread &thread : drawings->threads_) {
      thread.canvas.reset(new (std::nothrow) uint8_t[canvasBytes]);
      thread.filePixels.reset(new (std::nothrow) uint32_t[mostPixels]);
      if (!thread.canvas || !thread.filePixels) return nullptr;
    }
    drawings->order_.resize(files.size());
    for (size_t index = 0; index < files.size(); ++index) drawings->order_[index] = index;
    const auto work = [&drawings](size_t index) {
      const File &file = drawings->files_[index];
      return static_cast<double>(file.tiff.width) * file.tiff.height +
             file.drawing.width * file.drawing.height;
    };
    std::stable_sort(drawings->order_.begin(), drawings->order_.end(),
                     [&](size_t a, size_t b) { return work(a) > work(b); });
    drawings->last_ = files.size();
    return drawings;
  }

  FileDrawings(int32_t width, int32_t height) : width_(width), height_(height) {}

  // Draws files on thread `thread`'s buffers until none is left to take:
  // the largest left on a helper, the smallest on the calling thread (0).
  void drawAll(size_t thread) {
    std::unique_lock<std::mutex> guard(lock_);
    while (first_ < last_) {
      File &file = files_[thread != 0 ? order_[first_++] : order_[--last_]];
      guard.unlock();
      draw(&file, &threads_[thread]);
      guard.lock();
      if (++finished_ == files_.size()) done_.notify_all();
    }
  }

  // Waits until every file is drawn; true when each covered its box alone.
  bool waitUntilDrawn() {
    std::unique_lock<std::mutex> guard(lock_);
    done_.wait(guard, [this] { return finished_ == files_.size(); });
    return std::all_of(files_.begin(), files_.end(), [](const File &file) { return file.covers; });
  }

  // Puts the files' pixels in place in order, a later file over an earlier.
  void copyInto(uint8_t *target, size_t stride) const {
    for (const File &file : files_) {
      const PixelBox &box = file.box;
      const size_t offset = static_cast<size_t>(box.left) * 4;
      const size_t bytes = static_cast<size_t>(box.right - box.left) * 4;
      for (int32_t y = box.top; y < box.bottom; ++y) {
        std::memcpy(target + static_cast<size_t>(y) * stride + offset,
                    file.pixels.get() + static_cast<size_t>(y - box.top) * bytes, bytes);
      }
    }
  }

 private:
  struct File {
    ImageFileDrawing drawing;
    PlainTIFF tiff;
    PixelBox box;
    // The box's pixels, row after row, once the file covered it.
    std::unique_ptr<uint8_t[]> pixels;
    bool covers = false;
  };

  struct Thread {
    // Pixels of a whole canvas; only the boxes drawn and their rings are
    // ever set or read, so that untouched memory stays untouched.
    std::unique_ptr<uint8_t[]> canvas;
    // Room for the premultiplied pixels of the largest file.
    std::unique_ptr<uint32_t[]> filePixels;
  };

  // A file cairo fails to draw, or one that does not cover its box, leaves
  // the files to be drawn one by one.
  void draw(File *file, Thread *thread) {
    const size_t stride = static_cast<size_t>(width_) * 4;
    uint8_t *canvas = thread->canvas.get();
    ClearAround(canvas, width_, height_, file->box);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        canvas, CAIRO_FORMAT_ARGB32, width_, height_, static_cast<int>(stride));
    cairo_t *cairo = cairo_create(surface);
    bool drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    if (drawn) {
      cairo_set_antialias(cairo, CAIRO_ANTIALIAS_DEFAULT);
      const ImageFileDrawing &d = file->drawing;
      DrawPlainTIFF(cairo, height_, file->tiff, thread->filePixels.get(), d.x, d.y, d.width,
                    d.height);
      drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    }
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (!drawn || !CoversItsBoxAlone(canvas, width_, height_, file->box)) return;
    const PixelBox &box = file->box;
    const size_t offset = static_cast<size_t>(box.left) * 4;
    const size_t bytes = static_cast<size_t>(box.right - box.left) * 4;
    for (int32_t y = box.top; y < box.bottom; ++y) {
      std::memcpy(file->pixels.get() + static_cast<size_t>(y - box.top) * bytes,
                  canvas + static_cast<size_t>(y) * stride + offset, bytes);
    }
    file->covers = true;
  }

  std::vector<File> files_;
  std::vector<Thread> threads_;
  const int32_t width_;
  const int32_t height_;
  std::mutex lock_;
  std::condition_variable done_;
  // Files by falling size; those from first_ to last_ are still to draw.
  std::vector<size_t> order_;
  size_t first_ = 0;
  size_t last_ = 0;
  size_t finished_ = 0;
};

}  // namespace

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

  void drawSurface(cairo_surface_t *source, int32_t imageWidth, int32_t imageHeight, double x,
                   double y, double rectangleWidth, double rectangleHeight) {
    DrawSurface(cairo, height, source, imageWidth, imageHeight, x, y, rectangleWidth,
                rectangleHeight);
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
  return CreateIn(width, height, nullptr);
}

std::unique_ptr<BitmapContext> BitmapContext::CreateIn(int32_t width, int32_t height,
                                                       uint8_t *pixels) {
  if (!ImageSizeFits(width, height, 4)) return nullptr;
  auto handle = std::make_unique<Handle>();
  handle->width = width;
  handle->height = height;
  if (pixels != nullptr) {
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4) return nullptr;
    handle->surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  } else {
    handle->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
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
  if (!ReadOpenedPlainTIFF(bytes, length, &tiff)) {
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
  DrawPlainTIFF(handle_->cairo, handle_->height, tiff, handle_->filePixels.get(), x, y, width,
                height);
  return true;
}

void BitmapContext::drawImageFiles(const std::vector<ImageFileDrawing> &files) {
  auto oneByOne = [&] {
    for (const ImageFileDrawing &file : files)
      drawImageFile(file.bytes, file.length, file.x, file.y, file.width, file.height);
  };
  // Each thread drawing has a canvas of its own; very large canvases are
  // drawn on one by one.
  if (files.size() < 2 ||
      static_cast<int64_t>(handle_->width) * handle_->height * 4 > kMostCanvasBytesAtOnce)
    return oneByOne();
  HelperThreads &helpers = HelperThreads::shared();
  if (helpers.count() == 0) return oneByOne();
  const size_t asked = std::min(helpers.count(), files.size() - 1);

  // Made before any helper is asked; queued tasks hold the drawings
  // weakly, so that tasks still queued when the call ends keep nothing.
  std::shared_ptr<FileDrawings> drawings;
  try {
    drawings = FileDrawings::Make(files, handle_->width, handle_->height, asked + 1);
  } catch (const std::bad_alloc &) {
    drawings = nullptr;
  }
  if (!drawings) return oneByOne();
  try {
    const std::weak_ptr<FileDrawings> shared = drawings;
    for (size_t thread = 1; thread <= asked; ++thread) {
      helpers.post([shared, thread] {
        if (auto held = shared.lock()) held->drawAll(thread);
      });
    }
  } catch (const std::bad_alloc &) {
    // The calling thread draws whatever no helper takes.
  }
  drawings->drawAll(0);
  // Every file must have covered its box alone; otherwise they are drawn
  // one over the other here.
  if (!drawings->waitUntilDrawn()) return oneByOne();
  cairo_surface_flush(handle_->surface);
  drawings->copyInto(cairo_image_surface_get_data(handle_->surface),
                     static_cast<size_t>(cairo_image_surface_get_stride(handle_->surface)));
  cairo_surface_mark_dirty(handle_->surface);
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

void BitmapContext::copyImageRows(uint8_t *destination) const {
  CairoImageSurface::CopyRows(handle_->surface, destination);
}

}  // namespace ardix::platform
