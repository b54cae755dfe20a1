#pragma once

// An engine object holding one decoded image, plain or colourised with a
// frame's colour, for the page views; and the system alert.

#include <cstdint>
#include <optional>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "platform/imageio/BilevelImage.h"
#include "platform/imageio/BitmapImage.h"

class VKImage : public VKObject {
 public:
  // Decodes the bytes (any kind VKDecodeImageBytes knows); no image when
  // they do not decode. The status is -2.
  VKImage(const uint8_t *bytes, int64_t length);
  // As above; with a colour (red, green, blue from 0 to 65535) the image
  // becomes its colourised form: drawn into grey at its size in points,
  // white turns transparent, black takes the full colour and the greys
  // between take the colour darkened toward black, opaque. A null colour
  // gives the plain image.
  VKImage(const uint8_t *bytes, int64_t length, const uint16_t *color);
  // The plain image of the bytes, kept: a JPEG or plain TIFF is decoded
  // only when its pixels are first asked for, so that a picture drawn at
  // fewer pixels than it holds is read at that size (imageAtLeast) and never
  // whole. Other kinds decode at once, as above.
  explicit VKImage(VKRef<VKData> data);

  // Null when the bytes did not decode. A 1-bit image makes its RGBA pixels
  // (colourised when a colour was given) on the first call only.
  const ardix::platform::BitmapImage *image() const;
  // The image for drawing at width x height device pixels: image() where
  // that is decoded already or cannot be read smaller, else a decode of at
  // least that many pixels a side (DecodeImageAtLeast), kept for the next
  // drawing of about that size. Null when the bytes do not decode.
  const ardix::platform::BitmapImage *imageAtLeast(int32_t width, int32_t height) const;
  // True when the bytes gave an image, or are kept to give one when asked.
  bool hasImage() const { return image_ || bilevel_ || (data_ && !failed_); }

  // A 1-bit TIFF's image at its own depth, null for other images: the page
  // views draw it as a mask in inkColor, its light pixels clear, instead of
  // its RGBA pixels.
  const ardix::platform::BilevelImage *bilevel() const { return bilevel_ ? &*bilevel_ : nullptr; }
  // Red, green and blue from 0 to 1: the colour given, or black.
  const double *inkColor() const { return ink_; }
  bool colorized() const { return colorized_; }

 protected:
  ~VKImage() override = default;

 private:
  void colorize(const uint16_t *color, double width, double height);
  // Keeps a 1-bit image (colourised with a colour); false, nothing kept,
  // for one without a resolution or past the pixel limit.
  bool takeBilevel(ardix::platform::BilevelImage bilevel, const uint16_t *color);

  mutable std::optional<ardix::platform::BitmapImage> image_;
  // The bytes of a JPEG or plain TIFF not yet decoded whole, let go once it
  // is; failed_ once a decode of them failed.
  mutable VKRef<VKData> data_;
  mutable bool failed_ = false;
  mutable std::optional<ardix::platform::BitmapImage> reduced_;
  std::optional<ardix::platform::BilevelImage> bilevel_;
  double ink_[3] = {0, 0, 0};
  bool colorized_ = false;
  uint16_t color_[3] = {};
  // The size in points, for the colourising of a 1-bit image's pixels.
  double width_ = 0;
  double height_ = 0;
};

// The colourised pixels of one grey value g: (255, 255, 255, 0) for 255,
// else each component x (255 - g) / 255 / 257, alpha 255.
void VKColorizeGray(uint8_t gray, const uint16_t *color, uint8_t *rgba);

// Sounds the system alert. The conversion driver sounds it for a failed
// conversion that has no delegate to report to; with a delegate the failure
// goes to conversionFinishedWithError, whose window or command line tells
// the user, and no alert sounds on top of that.
void VKBeep();
