#pragma once

// An RGBA drawing surface of a fixed pixel size on cairo, antialiased. Its
// coordinates are those of a page: origin at the bottom left, y upwards, one
// unit per pixel. Colours are opaque RGB components from 0 to 1.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

struct RGBColor {
  double red = 0;
  double green = 0;
  double blue = 0;
};

// An image file and the rectangle it is drawn into.
struct ImageFileDrawing {
  const uint8_t *bytes = nullptr;
  size_t length = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct TextAdvance {
  double width = 0;
  double height = 0;
};

class BitmapContext {
 public:
  // Transparent black pixels; null when the size does not fit
  // kMaxImageBytes or the surface cannot be made.
  static std::unique_ptr<BitmapContext> Create(int32_t width, int32_t height);
  // Create drawing in pixels, width x height x 4 bytes that outlive the
  // context, rather than in memory of its own. The pixels are drawn over as
  // they are: a caller that does not cover them all clears them first.
  // Null as for Create, or when the rows of 4-byte pixels are not a stride
  // cairo draws in.
  static std::unique_ptr<BitmapContext> CreateIn(int32_t width, int32_t height, uint8_t *pixels);
  ~BitmapContext();
  BitmapContext(const BitmapContext &) = delete;
  BitmapContext &operator=(const BitmapContext &) = delete;

  void fillRect(double x, double y, double width, double height, RGBColor color);
  void strokeRect(double x, double y, double width, double height, double lineWidth,
                  RGBColor color);
  // Draws the image scaled into the rectangle, over what is there.
  void drawImage(const BitmapImage &image, double x, double y, double width, double height);
  // Draws the image in an image file as drawImage draws it decoded with
  // DecodeImage; plain uncompressed TIFF files are read straight into a
  // surface kept for the next one. False, with nothing drawn, when the
  // bytes do not decode.
  bool drawImageFile(const uint8_t *bytes, size_t length, double x, double y, double width,
                     double height);
  // Draws the files one over the other in order, as drawImageFile draws
  // each. Opaque plain TIFF files in rectangles of whole pixels are drawn
  // at once on helper threads, each alone, and their pixels put in place
  // in order: a later file covers an earlier one where they overlap.
  void drawImageFiles(const std::vector<ImageFileDrawing> &files);
  // How far one line of UTF-8 text moves the text position, in the font
  // family (or the closest installed one) at size.
  TextAdvance measureText(const std::string &text, const std::string &family, double size);
  // Draws one line of UTF-8 text with its baseline starting at (x, y).
  void drawText(const std::string &text, const std::string &family, double size, double x, double y,
                RGBColor color);

  // The pixels as straight RGBA rows from the top.
  BitmapImage image() const;
  // The pixels image() gives, written to destination (width x height x 4
  // bytes) without an image of their own. destination may be the pixels a
  // context made by CreateIn draws in: they are then turned in place, and
  // nothing may be drawn afterwards.
  void copyImageRows(uint8_t *destination) const;

 private:
  struct Handle;
  explicit BitmapContext(std::unique_ptr<Handle> handle);

  std::unique_ptr<Handle> handle_;
};

}  // namespace ardix::platform
