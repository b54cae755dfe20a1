#pragma once

// An engine object holding one decoded image, plain or colourised with a
// frame's colour, for the page views; and the system alert.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/images/VKImageDecoding.h"
#include "platform/imageio/BilevelImage.h"
#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {
class CairoImageSurface;
}
typedef struct _cairo_surface cairo_surface_t;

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
  // fewer pixels than it holds is read at that size (surfaceAtLeast) and
  // never whole. Other kinds decode at once, as above. With reload, which
  // gives the same bytes again, the bytes are let go once drawn and read
  // again only when another size or the whole image is asked for.
  explicit VKImage(VKRef<VKData> data, std::function<VKRef<VKData>()> reload = {});
  // The image reload gives (a plain TIFF of channels 8-bit channels, grey
  // or RGB, never read until needed), with jpeg, the JPEG file whose
  // decoding gives its very pixels: drawn at a size libjpeg's DCT scaling
  // reaches, or at one the TIFF would be read whole for, it is decoded from
  // jpeg at that size, so that the full-size image is never read for it;
  // at sizes the TIFF is reduced to by block averages, and for image(),
  // from the TIFF as above. A jpeg of another pixel size or channel count than
  // pixelWidth x pixelHeight x channels is not used.
  VKImage(std::function<VKRef<VKData>()> reload, VKRef<VKData> jpeg, int32_t pixelWidth,
          int32_t pixelHeight, int32_t channels);

  // Null when the bytes did not decode. A 1-bit image makes its RGBA pixels
  // (colourised when a colour was given) on the first call only.
  const ardix::platform::BitmapImage *image() const;
  // For drawing into pixels at width x height: while the bytes are kept
  // (image() not yet asked for), the cairo surface of a decode of at least
  // that many pixels a side (DecodeImageSurfaceAtLeast), kept for the next
  // drawing of about that size. The last few decodes of small pictures are
  // kept for other images of the same bytes too (a logo on every page): the
  // surface is drawn from, never drawn on. Null otherwise, image() then being what is
  // drawn, and when the bytes do not decode.
  cairo_surface_t *surfaceAtLeast(int32_t width, int32_t height) const;
  // The decodes kept for other images: at most this many, each of bytes up
  // to kKeptDecodeSourceBytes, kKeptDecodeBytes in all (pixels and bytes),
  // the ones used last.
  static constexpr size_t kKeptDecodes = 8;
  static constexpr size_t kKeptDecodeSourceBytes = size_t{1} << 20;
  static constexpr int64_t kKeptDecodeBytes = int64_t{32} << 20;
  // For drawing into deviceWidth x deviceHeight device pixels: the surface
  // of surfaceAtLeast at twice those sides or more, cairo's own filter
  // averaging the rest (a reading's block averages and cairo's filter,
  // which only interpolates under 4/3, would together soften the picture).
  // A JPEG drawn at half its pixel size or less both ways is read instead
  // at the DCT scale nearest the device pixels, since that scaling filters
  // as well as cairo's averaging does: a quarter or less of the pixels
  // decoded and no averaging pass over them.
  cairo_surface_t *surfaceForDevice(int32_t deviceWidth, int32_t deviceHeight) const;
  // True when the bytes gave an image, or are kept to give one when asked.
  bool hasImage() const { return image_ || bilevel_ || (kept_ && !failed_); }

  // A 1-bit TIFF's image at its own depth, null for other images: the page
  // views draw it as a mask in inkColor, its light pixels clear, instead of
  // its RGBA pixels.
  const ardix::platform::BilevelImage *bilevel() const { return bilevel_ ? &*bilevel_ : nullptr; }
  // Red, green and blue from 0 to 1: the colour given, or black.
  const double *inkColor() const { return ink_; }
  bool colorized() const { return colorized_; }

 protected:
  ~VKImage() override;

 private:
  void colorize(const uint16_t *color, double width, double height);
  // True when the kept JPEG, decoded at least width x height, is decoded
  // at a DCT scale below its full size.
  bool jpegReduces(int32_t width, int32_t height) const;
  // The work of the kept-bytes constructor.
  void take(VKRef<VKData> data, std::function<VKRef<VKData>()> reload);
  // Keeps a 1-bit image (colourised with a colour); false, nothing kept,
  // for one without a resolution or past the pixel limit.
  bool takeBilevel(ardix::platform::BilevelImage bilevel, const uint16_t *color);
  // takeBilevel of the bytes when they are a 1-bit TIFF (kind from their
  // signature); false, taking nothing, otherwise.
  bool takeBilevelTIFF(const uint8_t *bytes, int64_t length, uint32_t kind, const uint16_t *color);

  mutable std::optional<ardix::platform::BitmapImage> image_;
  // The kept bytes, read again where they were let go; null when they
  // cannot be.
  const VKData *keptBytes() const;

  // kept_ while a JPEG or plain TIFF is not yet decoded whole; its bytes
  // (let go once drawn where reload_ reads them again); failed_ once a
  // decode of them failed; the surface last drawn.
  bool kept_ = false;
  mutable VKRef<VKData> data_;
  std::function<VKRef<VKData>()> reload_;
  mutable bool failed_ = false;
  // (Shared with the decodes kept across images.)
  mutable std::shared_ptr<ardix::platform::CairoImageSurface> surface_;
  // The JPEG the kept image decodes from at DCT-scaled sizes; null when
  // none, or once a decode of it failed.
  mutable VKRef<VKData> jpeg_;
  // True when the kept bytes themselves are a JPEG.
  bool keptJPEG_ = false;
  // The kept bytes' header: their pixel size.
  VKImageHeader header_;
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
