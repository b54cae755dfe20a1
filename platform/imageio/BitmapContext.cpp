#include "platform/imageio/BitmapContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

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

// Helper threads that draw the files of one drawImageFiles call at once,
// shared by every context: started on first use, kept for the process's
// life. A call's own thread draws files too, so none waits on a busy
// helper.
class DrawingHelpers {
 public:
  static constexpr unsigned kMaxHelpers = 3;

  static DrawingHelpers &shared() {
    static DrawingHelpers *helpers = new DrawingHelpers(
        std::min(std::max(1u, std::thread::hardware_concurrency()) - 1, kMaxHelpers));
    return *helpers;
  }

  size_t count() const { return threads_; }

  void post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  explicit DrawingHelpers(unsigned threads) {
    threads_ = static_cast<size_t>(
        StartDetachedThreads(static_cast<int32_t>(threads), [this] { work(); }));
  }

  void work() {
    std::unique_lock<std::mutex> guard(lock_);
    while (true) {
      ready_.wait(guard, [this] { return !tasks_.empty(); });
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      guard.unlock();
      task();
      task = nullptr;
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  size_t threads_ = 0;
};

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

// The files of one drawImageFiles call, each drawn alone onto a canvas of
// its own (transparent, so that each pixel shows what the file put there)
// by whichever thread takes it first. Helpers take the largest files
// first and the calling thread the smallest, so that the caller, which
// starts at once, does the least.
class FileDrawings {
 public:
  struct File {
    ImageFileDrawing drawing;
    PlainTIFF tiff;
    PixelBox box;
    // Pixels of a whole canvas; only the box and its ring are ever set or
    // read, so that untouched memory stays untouched. It and the file's
    // premultiplied pixels are allocated by the calling thread: helpers
    // that allocate little make no memory pools of their own.
    std::unique_ptr<uint8_t[]> canvas;
    std::unique_ptr<uint32_t[]> pixels;
    bool drawn = false;
  };

  FileDrawings(std::vector<File> files, int32_t width, int32_t height)
      : files_(std::move(files)), width_(width), height_(height), last_(files_.size()) {
    for (size_t index = 0; index < files_.size(); ++index) order_.push_back(index);
    auto work = [this](size_t index) {
      const File &file = files_[index];
      return static_cast<double>(file.tiff.width) * file.tiff.height +
             file.drawing.width * file.drawing.height;
    };
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return work(a) > work(b); });
  }

  std::vector<File> &files() { return files_; }

  // Draws files until none is left to take: the largest left on a helper,
  // the smallest on the calling thread.
  void drawAll(bool helper) {
    std::unique_lock<std::mutex> guard(lock_);
    while (first_ < last_) {
      File &file = files_[helper ? order_[first_++] : order_[--last_]];
      guard.unlock();
      draw(&file);
      guard.lock();
      if (++finished_ == files_.size()) done_.notify_all();
    }
  }

  void waitUntilDrawn() {
    std::unique_lock<std::mutex> guard(lock_);
    done_.wait(guard, [this] { return finished_ == files_.size(); });
  }

 private:
  // A file cairo fails to draw leaves the files to be drawn one by one.
  void draw(File *file) {
    const size_t stride = static_cast<size_t>(width_) * 4;
    ClearAround(file->canvas.get(), width_, height_, file->box);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        file->canvas.get(), CAIRO_FORMAT_ARGB32, width_, height_, static_cast<int>(stride));
    cairo_t *cairo = cairo_create(surface);
    bool drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    if (drawn) {
      cairo_set_antialias(cairo, CAIRO_ANTIALIAS_DEFAULT);
      const ImageFileDrawing &d = file->drawing;
      DrawPlainTIFF(cairo, height_, file->tiff, file->pixels.get(), d.x, d.y, d.width, d.height);
      drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    }
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    file->drawn = drawn;
  }

  std::vector<File> files_;
  const int32_t width_;
  const int32_t height_;
  std::mutex lock_;
  std::condition_variable done_;
  // Files by falling size; those from first_ to last_ are still to draw.
  std::vector<size_t> order_;
  size_t first_ = 0;
  size_t last_;
  size_t finished_ = 0;
};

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
  DrawPlainTIFF(handle_->cairo, handle_->height, tiff, handle_->filePixels.get(), x, y, width,
                height);
  return true;
}

void BitmapContext::drawImageFiles(const std::vector<ImageFileDrawing> &files) {
  auto oneByOne = [&] {
    for (const ImageFileDrawing &file : files)
      drawImageFile(file.bytes, file.length, file.x, file.y, file.width, file.height);
  };
  // Each file drawn at once has a canvas of its own; very large canvases
  // are drawn on one by one.
  if (files.size() < 2 ||
      static_cast<int64_t>(handle_->width) * handle_->height * 4 > kMostCanvasBytesAtOnce)
    return oneByOne();
  DrawingHelpers &helpers = DrawingHelpers::shared();
  if (helpers.count() == 0) return oneByOne();
  const size_t canvasBytes =
      static_cast<size_t>(handle_->width) * static_cast<size_t>(handle_->height) * 4;
  std::vector<FileDrawings::File> plain(files.size());
  for (size_t index = 0; index < files.size(); ++index) {
    const ImageFileDrawing &file = files[index];
    PlainTIFF &tiff = plain[index].tiff;
    if (!ReadPlainTIFF(file.bytes, file.length, &tiff) || tiff.alpha != PlainTIFF::Alpha::None ||
        !Whole(file.x) || !Whole(file.y) || !(file.width >= 1) || !(file.height >= 1) ||
        !Whole(file.width) || !Whole(file.height))
      return oneByOne();
    plain[index].drawing = file;
    plain[index].box = BoxOf(file, handle_->width, handle_->height);
    plain[index].canvas.reset(new (std::nothrow) uint8_t[canvasBytes]);
    plain[index].pixels.reset(new (
        std::nothrow) uint32_t[static_cast<size_t>(tiff.width) * static_cast<size_t>(tiff.height)]);
    if (!plain[index].canvas || !plain[index].pixels) return oneByOne();
  }

  // Made before any helper is asked; queued tasks hold the drawings
  // weakly, so that tasks still queued when the call ends keep nothing.
  std::shared_ptr<FileDrawings> drawings;
  try {
    drawings = std::make_shared<FileDrawings>(std::move(plain), handle_->width, handle_->height);
    const std::weak_ptr<FileDrawings> shared = drawings;
    const size_t asked = std::min(helpers.count(), files.size() - 1);
    for (size_t index = 0; index < asked; ++index) {
      helpers.post([shared] {
        if (auto held = shared.lock()) held->drawAll(true);
      });
    }
  } catch (const std::bad_alloc &) {
    if (!drawings) return oneByOne();
  }
  drawings->drawAll(false);
  drawings->waitUntilDrawn();

  // Every file must have covered its box alone; otherwise they are drawn
  // one over the other here.
  for (const FileDrawings::File &file : drawings->files()) {
    if (!file.drawn ||
        !CoversItsBoxAlone(file.canvas.get(), handle_->width, handle_->height, file.box))
      return oneByOne();
  }
  cairo_surface_flush(handle_->surface);
  uint8_t *target = cairo_image_surface_get_data(handle_->surface);
  const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(handle_->surface));
  const size_t canvasStride = static_cast<size_t>(handle_->width) * 4;
  for (const FileDrawings::File &file : drawings->files()) {
    const PixelBox &box = file.box;
    const size_t offset = static_cast<size_t>(box.left) * 4;
    const size_t bytes = static_cast<size_t>(box.right - box.left) * 4;
    for (int32_t y = box.top; y < box.bottom; ++y) {
      std::memcpy(target + static_cast<size_t>(y) * stride + offset,
                  file.canvas.get() + static_cast<size_t>(y) * canvasStride + offset, bytes);
    }
  }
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

}  // namespace ardix::platform
