#pragma once

// An engine object holding one decoded image, plain or colourised with a
// frame's colour, for the page views; and the system alert.

#include <cstdint>
#include <optional>

#include "engine/foundation/containers/VKObject.h"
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

  // Null when the bytes did not decode.
  const ardix::platform::BitmapImage *image() const { return image_ ? &*image_ : nullptr; }

 protected:
  ~VKImage() override = default;

 private:
  void colorize(const uint16_t *color, double width, double height);

  std::optional<ardix::platform::BitmapImage> image_;
};

// The colourised pixels of one grey value g: (255, 255, 255, 0) for 255,
// else each component x (255 - g) / 255 / 257, alpha 255.
void VKColorizeGray(uint8_t gray, const uint16_t *color, uint8_t *rgba);

// Sounds the system alert.
void VKBeep();
