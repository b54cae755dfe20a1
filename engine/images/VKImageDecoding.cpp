/*
 * Turns encoded image bytes into RGBA pixels with a size in points, a colour mode and an alpha
 * flag. VKDecodeImageBytes picks the route: a PDF page, JPEG 2000 data, or a raster file whose
 * header is probed first so that its declared size can be refused before the platform decoder
 * runs. VKDecodeMetafile is a separate entry that draws onto a canvas at a scale it picks. Each
 * route fills the caller's VKDecodedImage as it goes and ends with the same test of the size in
 * points, so after a false return the image may be partly filled and must not be used.
 */
#include "engine/images/VKImageDecoding.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKImageKind.h"
#include "engine/images/VKImageSettings.h"
#include "engine/images/VKJPEG2000Header.h"
#include "engine/images/VKMetafilePlayer.h"
#include "platform/canvas/ImageCanvas.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/pdf/PDFRenderDocument.h"

namespace {

constexpr double kPointsPerInch = 72.0;

// The gate for both the header probe and the platform decoder. A kind added here must also have a
// header reader in VKReadImageHeaderInfo, or the probe fails and nothing is decoded.
bool isRasterKind(uint32_t kind) {
  return kind == kVKImageKindTIFF || kind == kVKImageKindJPEG || kind == kVKImageKindPNG ||
         kind == kVKImageKindGIF || kind == kVKImageKindBMP;
}

// The colour mode of the file as a picture reports it: bitmaps and greys are
// grey, CMYK stays CMYK, everything else (indexed, Lab, RGB) is RGB.
int32_t pictureColorMode(int32_t headerMode) {
  // An unknown mode, 0, also falls to the default and is reported as RGB.
  switch (headerMode) {
    case kVKTIFFModeBitmap:
    case kVKTIFFModeGray:
      return kVKTIFFModeGray;
    case kVKTIFFModeCMYK:
      return kVKTIFFModeCMYK;
    default:
      return kVKTIFFModeRGB;
  }
}

bool anyTransparent(const ardix::platform::BitmapImage &bitmap) {
  // Pixels are four bytes with alpha last, so the walk starts at byte 3 and steps by 4. It stops
  // at the first alpha under 255, which makes a fully opaque image the slowest case.
  for (size_t index = 3; index < bitmap.pixels.size(); index += 4) {
    if (bitmap.pixels[index] != 255) return true;
  }
  return false;
}

// A size in points that a picture's whole-number fields can hold (a file
// may declare a resolution that makes a few pixels a huge image).
bool sizeInPointsFits(const VKDecodedImage &image) {
  constexpr double kMost = 2147483647.0;
  // The limit is the largest signed 32-bit integer. Written as positive tests, the comparison also
  // refuses NaN and infinity, which a division by an odd resolution could give.
  return image.width > 0 && image.width <= kMost && image.height > 0 && image.height <= kMost;
}

bool decodePDFFirstPage(const uint8_t *bytes, int64_t length, VKDecodedImage *image) {
  auto document = ardix::platform::PDFRenderDocument::OpenData(bytes, static_cast<size_t>(length));
  if (!document) return false;
  double width = 0, height = 0;
  // At 72 dots per inch one pixel is one point. The page size still comes from the renderer and
  // not from the bitmap, so fractions of a point survive the rounding to whole pixels.
  if (!document->renderPage(1, kPointsPerInch, &image->bitmap, &width, &height)) return false;
  if (!VKImagePixelsFit(image->bitmap.width, image->bitmap.height)) return false;
  image->width = width;
  image->height = height;
  image->colorMode = kVKTIFFModeRGB;
  image->hasAlpha = false;
  return sizeInPointsFits(*image);
}

// JPEG 2000 data, which the platform's decoders do not read.
bool decodeJPEG2000(const uint8_t *bytes, int64_t length, VKDecodedImage *image) {
  if (!VKDecodeJPEG2000(bytes, static_cast<size_t>(length), &image->bitmap)) return false;
  const ardix::platform::BitmapImage &bitmap = image->bitmap;
  image->width = bitmap.width * kPointsPerInch / bitmap.horizontalResolution;
  image->height = bitmap.height * kPointsPerInch / bitmap.verticalResolution;
  auto data = VKRef<VKData>::adopt(new VKData(bytes, length));
  VKImageInfo info;
  // The header is read again only for its channel count. One or two channels, grey with or without
  // a second channel, count as grey; a header that cannot be read leaves the image RGB instead of
  // failing the decode.
  const bool grey = VKReadJPEG2000HeaderInfo(data.get(), &info) == 0 && info.channelCount < 3;
  image->colorMode = grey ? kVKTIFFModeGray : kVKTIFFModeRGB;
  image->hasAlpha = anyTransparent(bitmap);
  return sizeInPointsFits(*image);
}

// The CMYK samples of a CMYK JPEG or TIFF, kept when they are the decoded
// image's pixels.
void readCMYKSamples(const uint8_t *bytes, int64_t length, uint32_t kind, VKDecodedImage *image) {
  ardix::platform::CMYKSamples samples;
  const auto size = static_cast<size_t>(length);
  const bool read =
      kind == kVKImageKindJPEG   ? ardix::platform::DecodeJPEGCMYK(bytes, size, &samples)
      : kind == kVKImageKindTIFF ? ardix::platform::DecodeTIFFCMYK(bytes, size, &samples)
                                 : false;
  // The samples must match the bitmap pixel for pixel in size, so the bitmap has to be stored
  // before this runs. A failed read or a different size is no error: the image keeps its RGBA
  // pixels and cmyk is left as it was.
  if (read && samples.width == image->bitmap.width && samples.height == image->bitmap.height) {
    image->cmyk = std::move(samples);
  }
}

}  // namespace

bool VKProbeImageHeader(const uint8_t *bytes, int64_t length, uint32_t kind,
                        VKImageHeader *header) {
  if (bytes == nullptr || length <= 0 || header == nullptr || !isRasterKind(kind)) return false;
  VKImageInfo info;
  // The kind is passed on unchanged as the file type code that selects the header reader.
  if (!VKReadImageHeaderInfo(bytes, length, &info, kind)) return false;
  header->pixelWidth = info.pixelWidth;
  header->pixelHeight = info.pixelHeight;
  // A missing resolution becomes 72, one pixel to a point, so both values are above zero and can
  // be divided by later.
  header->horizontalResolution =
      info.horizontalResolution > 0 ? info.horizontalResolution : kPointsPerInch;
  header->verticalResolution =
      info.verticalResolution > 0 ? info.verticalResolution : kPointsPerInch;
  header->colorMode = info.colorMode;
  header->bitsPerChannel = info.bitsPerChannel;
  header->channelCount = info.channelCount;
  return true;
}

bool VKDecodeImageBytes(const uint8_t *bytes, int64_t length, uint32_t kind,
                        VKDecodedImage *image) {
  if (bytes == nullptr || length <= 0 || image == nullptr) return false;
  if (kind == kVKImageKindPDF) return decodePDFFirstPage(bytes, length, image);
  // Tested on the bytes before the kind is checked, so JPEG 2000 data is decoded under any kind
  // but PDF, even one that is not a raster kind.
  if (VKIsJPEG2000Data(bytes, length)) return decodeJPEG2000(bytes, length, image);
  if (!isRasterKind(kind)) return false;
  VKImageHeader header;
  if (!VKProbeImageHeader(bytes, length, kind, &header)) return false;
  if (!VKImagePixelsFit(header.pixelWidth, header.pixelHeight)) return false;
  std::optional<ardix::platform::BitmapImage> decoded =
      ardix::platform::DecodeImage(bytes, static_cast<size_t>(length));
  // The limit is applied again because the decoder works out its own size, which need not agree
  // with the header's.
  if (!decoded || !VKImagePixelsFit(decoded->width, decoded->height)) return false;
  image->bitmap = std::move(*decoded);
  ardix::platform::BitmapImage &bitmap = image->bitmap;
  // The resolution the decoder found wins; the header's where it found none.
  if (!(bitmap.horizontalResolution > 0) || !(bitmap.verticalResolution > 0)) {
    // Both axes are replaced together even if just one was missing, so that a value from the
    // decoder is not paired with one from the header.
    bitmap.horizontalResolution = header.horizontalResolution;
    bitmap.verticalResolution = header.verticalResolution;
  }
  // For example, 600 pixels at 300 dots per inch give 600 x 72 / 300 = 144 points.
  image->width = bitmap.width * kPointsPerInch / bitmap.horizontalResolution;
  image->height = bitmap.height * kPointsPerInch / bitmap.verticalResolution;
  image->colorMode = pictureColorMode(header.colorMode);
  image->hasAlpha = anyTransparent(bitmap);
  if (image->colorMode == kVKTIFFModeCMYK) readCMYKSamples(bytes, length, kind, image);
  return sizeInPointsFits(*image);
}

bool VKDecodeMetafile(const uint8_t *bytes, int64_t length, VKDecodedImage *image) {
  if (bytes == nullptr || length <= 0 || image == nullptr) return false;
  double width = 0, height = 0;
  if (!VKMetafileSize(bytes, length, &width, &height)) return false;
  constexpr double kMostScale = 4;
  constexpr double kLongestSide = 2048;
  // Small drawings get 4 pixels per point, larger ones as many as keep the longest side at 2048,
  // and none less than 1. A side of 300 points gives min(4, 6.8) = 4 and 1200 pixels; 1024 gives 2
  // and 2048 pixels; 4096 gives 0.5, raised to 1, so it keeps 4096 pixels and the pixel limit
  // below decides.
  const double scale = std::max(1.0, std::min(kMostScale, kLongestSide / std::max(width, height)));
  const auto pixelWidth = static_cast<int64_t>(std::ceil(width * scale));
  const auto pixelHeight = static_cast<int64_t>(std::ceil(height * scale));
  if (!VKImagePixelsFit(pixelWidth, pixelHeight)) return false;
  auto canvas = ardix::platform::ImageCanvas::Create(pixelWidth, pixelHeight, std::nullopt, scale);
  if (!canvas) return false;
  if (!VKDrawMetafile(*canvas, bytes, length, {0, 0, width, height})) return false;
  image->bitmap = canvas->image();
  // The resolution grows with the scale so that pixels x 72 / resolution still gives points: 1200
  // pixels at 288 dots per inch are 300 points.
  image->bitmap.horizontalResolution = kPointsPerInch * scale;
  image->bitmap.verticalResolution = kPointsPerInch * scale;
  image->width = width;
  image->height = height;
  image->colorMode = kVKTIFFModeRGB;
  image->hasAlpha = !canvas->opaque();
  return sizeInPointsFits(*image);
}
