#include "engine/images/VKImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/images/VKImageDecoding.h"
#include "engine/images/VKImageKind.h"
#include "engine/images/VKImageSettings.h"
#include "engine/images/VKJPEG2000Header.h"
#include "engine/images/VKTIFFRendition.h"
#include "platform/Beep.h"
#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/ReducedImage.h"

namespace {

// Device grey of an opaque RGB pixel.
uint8_t grayOf(const uint8_t *rgba) {
  return static_cast<uint8_t>((299 * rgba[0] + 587 * rgba[1] + 114 * rgba[2] + 500) / 1000);
}

// A decode kept across images (VKImage::kKeptDecodes): a document's
// pictures are made anew for each page drawn, so the same logo or
// background on every page would be decoded again for each. Each is kept
// with a copy of the bytes it was made from, compared whole, and the least
// size it was asked for. Kept per thread: a decode is given only to
// pictures drawn on the thread that made it, so that no surface is drawn
// from by two threads at once.
struct KeptDecode {
  std::vector<uint8_t> source;
  int32_t width = 0;
  int32_t height = 0;
  std::shared_ptr<ardix::platform::CairoImageSurface> surface;
  int64_t bytes = 0;
};

struct KeptDecodes {
  // The decode used last at the end.
  std::vector<KeptDecode> decodes;
  int64_t bytes = 0;
};

KeptDecodes &keptDecodes() {
  thread_local KeptDecodes kept;
  return kept;
}

// DecodeImageSurfaceAtLeast of the bytes, or the decode kept of the same
// bytes at the same size.
std::shared_ptr<ardix::platform::CairoImageSurface> decodeSurfaceAtLeast(const VKData &data,
                                                                         int32_t width,
                                                                         int32_t height) {
  const uint8_t *bytes = data.bytes();
  const auto length = static_cast<size_t>(data.length());
  KeptDecodes &kept = keptDecodes();
  for (size_t index = kept.decodes.size(); index-- > 0;) {
    KeptDecode &decode = kept.decodes[index];
    if (decode.width != width || decode.height != height || decode.source.size() != length ||
        std::memcmp(decode.source.data(), bytes, length) != 0)
      continue;
    std::shared_ptr<ardix::platform::CairoImageSurface> surface = decode.surface;
    std::rotate(kept.decodes.begin() + static_cast<std::ptrdiff_t>(index),
                kept.decodes.begin() + static_cast<std::ptrdiff_t>(index) + 1, kept.decodes.end());
    return surface;
  }
  std::shared_ptr<ardix::platform::CairoImageSurface> surface =
      ardix::platform::DecodeImageSurfaceAtLeast(bytes, length, width, height);
  if (!surface || surface->surface() == nullptr || length > VKImage::kKeptDecodeSourceBytes)
    return surface;
  cairo_surface_t *pixels = surface->surface();
  const int64_t cost =
      int64_t{cairo_image_surface_get_stride(pixels)} * cairo_image_surface_get_height(pixels) +
      static_cast<int64_t>(length);
  if (cost > VKImage::kKeptDecodeBytes) return surface;
  while (!kept.decodes.empty() && (kept.decodes.size() >= VKImage::kKeptDecodes ||
                                   kept.bytes + cost > VKImage::kKeptDecodeBytes)) {
    kept.bytes -= kept.decodes.front().bytes;
    kept.decodes.erase(kept.decodes.begin());
  }
  KeptDecode decode;
  decode.source.assign(bytes, bytes + length);
  decode.width = width;
  decode.height = height;
  decode.surface = surface;
  decode.bytes = cost;
  kept.bytes += cost;
  kept.decodes.push_back(std::move(decode));
  return surface;
}

}  // namespace

VKImage::VKImage(const uint8_t *bytes, int64_t length) : VKImage(bytes, length, nullptr) {}

VKImage::VKImage(const uint8_t *bytes, int64_t length, const uint16_t *color) {
  setStatus(-2);
  const uint32_t kind = VKImageKindFromSignature(bytes, length);
  if (takeBilevelTIFF(bytes, length, kind, color)) return;
  VKDecodedImage decoded;
  // Metafiles are drawn into pixels for the views; the other kinds decode.
  if (!VKDecodeImageBytes(bytes, length, kind, &decoded) &&
      !VKDecodeMetafile(bytes, length, &decoded))
    return;
  image_ = std::move(decoded.bitmap);
  if (color != nullptr) colorize(color, decoded.width, decoded.height);
}

bool VKImage::takeBilevelTIFF(const uint8_t *bytes, int64_t length, uint32_t kind,
                              const uint16_t *color) {
  // A 1-bit TIFF stays at one bit a pixel: the views draw it as a mask.
  ardix::platform::BilevelImage bilevel;
  return kind == kVKImageKindTIFF && bytes != nullptr && length > 0 &&
         ardix::platform::DecodeBilevelTIFF(bytes, static_cast<size_t>(length), &bilevel) &&
         takeBilevel(std::move(bilevel), color);
}

bool VKImage::takeBilevel(ardix::platform::BilevelImage bilevel, const uint16_t *color) {
  if (!(bilevel.horizontalResolution > 0) || !(bilevel.verticalResolution > 0) ||
      !VKImagePixelsFit(bilevel.width, bilevel.height))
    return false;
  width_ = bilevel.width * 72.0 / bilevel.horizontalResolution;
  height_ = bilevel.height * 72.0 / bilevel.verticalResolution;
  if (color != nullptr) {
    colorized_ = true;
    for (int index = 0; index < 3; ++index) {
      color_[index] = color[index];
      ink_[index] = color[index] / 65535.0;
    }
  }
  bilevel_ = std::move(bilevel);
  return true;
}

VKImage::VKImage(VKRef<VKData> data, std::function<VKRef<VKData>()> reload) {
  setStatus(-2);
  take(std::move(data), std::move(reload));
}

void VKImage::take(VKRef<VKData> data, std::function<VKRef<VKData>()> reload) {
  const uint8_t *bytes = data ? data->bytes() : nullptr;
  const int64_t length = data ? data->length() : 0;
  const uint32_t kind = VKImageKindFromSignature(bytes, length);
  if (takeBilevelTIFF(bytes, length, kind, nullptr)) return;
  VKImageHeader &header = header_;
  // Only the kinds a smaller decode reads wait; what their decoding would
  // refuse at once (a size past the pixel limit) is refused here alike.
  if ((kind == kVKImageKindJPEG || kind == kVKImageKindTIFF) && bytes != nullptr &&
      !VKIsJPEG2000Data(bytes, length) && VKProbeImageHeader(bytes, length, kind, &header) &&
      VKImagePixelsFit(header.pixelWidth, header.pixelHeight)) {
    data_ = std::move(data);
    reload_ = std::move(reload);
    kept_ = true;
    keptJPEG_ = kind == kVKImageKindJPEG;
    return;
  }
  VKDecodedImage decoded;
  if (!VKDecodeImageBytes(bytes, length, kind, &decoded) &&
      !VKDecodeMetafile(bytes, length, &decoded))
    return;
  image_ = std::move(decoded.bitmap);
}

VKImage::VKImage(std::function<VKRef<VKData>()> reload, VKRef<VKData> jpeg, int32_t pixelWidth,
                 int32_t pixelHeight, int32_t channels) {
  setStatus(-2);
  VKImageHeader header;
  const uint8_t *bytes = jpeg ? jpeg->bytes() : nullptr;
  const int64_t length = jpeg ? jpeg->length() : 0;
  if (reload && bytes != nullptr && VKImageKindFromSignature(bytes, length) == kVKImageKindJPEG &&
      VKProbeImageHeader(bytes, length, kVKImageKindJPEG, &header) &&
      header.pixelWidth == pixelWidth && header.pixelHeight == pixelHeight &&
      header.channelCount == channels && (channels == 1 || channels == 3) &&
      VKImagePixelsFit(pixelWidth, pixelHeight)) {
    header_ = header;
    jpeg_ = std::move(jpeg);
    reload_ = std::move(reload);
    kept_ = true;
    return;
  }
  // Without a usable JPEG, the TIFF as the constructor above takes it.
  VKRef<VKData> data = reload ? reload() : VKRef<VKData>();
  take(std::move(data), std::move(reload));
}

VKImage::~VKImage() = default;

const VKData *VKImage::keptBytes() const {
  if (!data_ && reload_) data_ = reload_();
  return data_ && data_->length() > 0 ? data_.get() : nullptr;
}

bool VKImage::jpegReduces(int32_t width, int32_t height) const {
  // The scale of M/8 the JPEG decode picks (the smallest whose sides,
  // rounded up as libjpeg rounds them, reach the sizes asked for): below
  // 8/8 it reads fewer pixels than the image holds.
  const int64_t imageWidth = header_.pixelWidth;
  const int64_t imageHeight = header_.pixelHeight;
  const int64_t wantWidth = std::min<int64_t>(width, imageWidth);
  const int64_t wantHeight = std::min<int64_t>(height, imageHeight);
  constexpr int64_t kEighths = 8;
  for (int64_t eighths = 1; eighths < kEighths; ++eighths) {
    if ((imageWidth * eighths + kEighths - 1) / kEighths >= wantWidth &&
        (imageHeight * eighths + kEighths - 1) / kEighths >= wantHeight)
      return true;
  }
  return false;
}

cairo_surface_t *VKImage::surfaceAtLeast(int32_t width, int32_t height) const {
  if (!kept_ || image_ || failed_ || width < 1 || height < 1) return nullptr;
  // A kept surface serves drawings that need at most its size and at least
  // half of it, or any size once it is the whole image.
  if (surface_) {
    cairo_surface_t *kept = surface_->surface();
    const int32_t keptWidth = cairo_image_surface_get_width(kept);
    const int32_t keptHeight = cairo_image_surface_get_height(kept);
    const bool whole = keptWidth == header_.pixelWidth && keptHeight == header_.pixelHeight;
    if ((keptWidth >= width || whole) && (keptHeight >= height || whole) &&
        ((keptWidth <= 2 * int64_t{width} && keptHeight <= 2 * int64_t{height}) || whole))
      return kept;
  }
  surface_.reset();
  // The JPEG gives the very pixels of the full-size image too: where that
  // would be read whole (no side reduced by block averages), it is decoded
  // instead, and the full-size image data is never made or read.
  const bool readWhole =
      ardix::platform::ReducedSide(header_.pixelWidth, width) == header_.pixelWidth &&
      ardix::platform::ReducedSide(header_.pixelHeight, height) == header_.pixelHeight;
  if (jpeg_ && (readWhole || jpegReduces(width, height))) {
    surface_ = decodeSurfaceAtLeast(*jpeg_, width, height);
    // Data libjpeg refuses is drawn from the full-size image instead.
    if (!surface_) jpeg_ = VKRef<VKData>();
  }
  const VKData *bytes = surface_ ? nullptr : keptBytes();
  if (bytes != nullptr) surface_ = decodeSurfaceAtLeast(*bytes, width, height);
  if (!surface_) {
    failed_ = true;
    return nullptr;
  }
  // Bytes read from the document again when needed are not held beside
  // their pixels.
  if (reload_) data_ = VKRef<VKData>();
  return surface_->surface();
}

cairo_surface_t *VKImage::surfaceForDevice(int32_t deviceWidth, int32_t deviceHeight) const {
  if (deviceWidth < 1 || deviceHeight < 1) return nullptr;
  const bool fromJPEG = jpeg_ || keptJPEG_;
  if (fromJPEG && 2 * int64_t{deviceWidth} <= header_.pixelWidth &&
      2 * int64_t{deviceHeight} <= header_.pixelHeight)
    return surfaceAtLeast(deviceWidth, deviceHeight);
  constexpr int64_t kReadBeyondDevice = 2;
  const auto read = [](int32_t pixels) {
    return static_cast<int32_t>(std::min<int64_t>(pixels * kReadBeyondDevice, 2147483647));
  };
  return surfaceAtLeast(read(deviceWidth), read(deviceHeight));
}

const ardix::platform::BitmapImage *VKImage::image() const {
  if (!image_ && kept_ && !failed_) {
    VKDecodedImage decoded;
    const VKData *bytes = keptBytes();
    if (bytes != nullptr &&
        VKDecodeImageBytes(bytes->bytes(), bytes->length(),
                           VKImageKindFromSignature(bytes->bytes(), bytes->length()), &decoded)) {
      image_ = std::move(decoded.bitmap);
      data_ = VKRef<VKData>();
      jpeg_ = VKRef<VKData>();
      surface_.reset();
    } else {
      failed_ = true;
    }
  }
  if (!image_ && bilevel_) {
    // The pixels DecodeImage gives for the TIFF, colourised as any image
    // with a colour is.
    ardix::platform::BitmapImage pixels;
    if (!ardix::platform::BilevelToRGBA(*bilevel_, &pixels)) return nullptr;
    image_ = std::move(pixels);
    if (colorized_) const_cast<VKImage *>(this)->colorize(color_, width_, height_);
  }
  return image_ ? &*image_ : nullptr;
}

void VKColorizeGray(uint8_t gray, const uint16_t *color, uint8_t *rgba) {
  if (gray == 255) {
    rgba[0] = rgba[1] = rgba[2] = 255;
    rgba[3] = 0;
    return;
  }
  const double k = (255.0 - gray) / 255.0;
  for (int index = 0; index < 3; ++index)
    rgba[index] = static_cast<uint8_t>(color[index] * k / 257);
  rgba[3] = 255;
}

void VKImage::colorize(const uint16_t *color, double width, double height) {
  const int64_t w = static_cast<int64_t>(width + 0.5);
  const int64_t h = static_cast<int64_t>(height + 0.5);
  if (!VKImagePixelsFit(w, h)) return;
  auto context =
      ardix::platform::BitmapContext::Create(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (!context) return;
  // The grey buffer starts white; the image is drawn over it.
  context->fillRect(0, 0, static_cast<double>(w), static_cast<double>(h), {1, 1, 1});
  context->drawImage(*image_, 0, 0, static_cast<double>(w), static_cast<double>(h));
  const ardix::platform::BitmapImage drawn = context->image();
  ardix::platform::BitmapImage result;
  if (!ardix::platform::AllocateImage(&result, w, h)) return;
  result.horizontalResolution = 72;
  result.verticalResolution = 72;
  for (int32_t y = 0; y < result.height; ++y) {
    const uint8_t *source = drawn.row(y);
    uint8_t *target = result.row(y);
    for (int32_t x = 0; x < result.width; ++x)
      VKColorizeGray(grayOf(source + x * 4), color, target + x * 4);
  }
  // The colourised form goes through an RGBA TIFF as every placed image
  // does; when that cannot be read back the plain image stays.
  auto tiff = VKRef<VKData>::adopt(VKMakeTIFFRendition(result, true));
  if (!tiff) return;
  std::optional<ardix::platform::BitmapImage> reread =
      ardix::platform::DecodeImage(tiff->bytes(), static_cast<size_t>(tiff->length()));
  if (reread) image_ = std::move(*reread);
}

void VKBeep() { ardix::platform::Beep(); }
