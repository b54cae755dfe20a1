#pragma once

// An engine object holding one decoded image, plain or colourised with a
// frame's colour, for the page views; and the system alert.

#include <cstdint>
#include <optional>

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

  // Null when the bytes did not decode. A 1-bit image makes its RGBA pixels
  // (colourised when a colour was given) on the first call only.
  const ardix::platform::BitmapImage *image() const;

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

  mutable std::optional<ardix::platform::BitmapImage> image_;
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
