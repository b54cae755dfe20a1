#pragma once

// The per-format decoders and encoders behind DecodeImage and EncodeImage.
// Decoders give false on bytes they cannot read or on images larger than
// kMaxImageBytes; encoders give false when the library fails.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

class CairoImageSurface;

// Dots per inch to record in a file.
struct ImageResolution {
  double horizontal = 72;
  double vertical = 72;
};

bool DecodePNG(const uint8_t *bytes, size_t length, BitmapImage *image);
bool DecodeJPEG(const uint8_t *bytes, size_t length, BitmapImage *image);
bool DecodeGIF(const uint8_t *bytes, size_t length, BitmapImage *image);
bool DecodeTIFF(const uint8_t *bytes, size_t length, BitmapImage *image);
// For tests only: the same image through libtiff's RGBA reading alone, the
// reference for the plain uncompressed files DecodeTIFF reads itself.
bool DecodeTIFFThroughLibtiff(const uint8_t *bytes, size_t length, BitmapImage *image);
bool DecodeBMP(const uint8_t *bytes, size_t length, BitmapImage *image);
// DecodeJPEG and DecodeTIFF of an image made smaller as it is read, for
// drawing at fewer pixels: each side at least its minimum (or the image's
// own size where that is smaller), the resolution scaled with it so that the
// image keeps its size in inches. A JPEG takes the smallest of libjpeg's
// DCT scalings (M/8 of each side) that gives that; a plain TIFF (PlainTIFF.h)
// averages blocks of whole pixels (ReducedImage.h); other TIFF files, and
// minimums of 0, decode whole.
bool DecodeJPEGAtLeast(const uint8_t *bytes, size_t length, int32_t minWidth, int32_t minHeight,
                       BitmapImage *image);
bool DecodeTIFFAtLeast(const uint8_t *bytes, size_t length, int32_t minWidth, int32_t minHeight,
                       BitmapImage *image);
// The image DecodeJPEGAtLeast gives, decoded straight into a cairo surface
// (its pixels are opaque, so premultiplied alike): no image between. For
// one-, three- and four-component (CMYK) data; none for other data or where
// libjpeg refuses it.
std::unique_ptr<CairoImageSurface> DecodeJPEGSurfaceAtLeast(const uint8_t *bytes, size_t length,
                                                            int32_t minWidth, int32_t minHeight);

// The samples of an 8-bit CMYK image, 4 a pixel, rows from the top, inks as
// a separated TIFF stores them: 0 no ink, 255 full ink.
struct CMYKSamples {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> samples;
};
// The CMYK samples of JPEG data of four components (Adobe data, stored
// inverted, turned back) or of a TIFF of 8-bit CMYK samples without extra
// samples, interleaved; false for any other data, whose pixels only the
// RGBA decoders give.
bool DecodeJPEGCMYK(const uint8_t *bytes, size_t length, CMYKSamples *image);
bool DecodeTIFFCMYK(const uint8_t *bytes, size_t length, CMYKSamples *image);

bool EncodePNG(const BitmapImage &image, const std::optional<ImageResolution> &resolution,
               std::vector<uint8_t> *output);
// Quality from 0 to 100. Alpha is composited over white.
bool EncodeJPEG(const BitmapImage &image, int quality,
                const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output);
// Images of at most 255 distinct opaque colours keep them exactly; others
// are reduced to a fixed palette. Pixels with alpha below 128 are transparent.
bool EncodeGIF(const BitmapImage &image, std::vector<uint8_t> *output);
bool EncodeTIFF(const BitmapImage &image, bool lzw,
                const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output);
// Rows of straight RGBA pixels made when asked: fill writes row y, width x 4
// bytes, to destination, and may be called from several threads at once.
// fillRGB, where given, writes the same row without its alphas (width x 3
// bytes), which an encoder of opaque rows takes instead of dropping every
// fourth byte of fill's row itself.
struct RGBARows {
  int32_t width = 0;
  int32_t height = 0;
  std::function<void(int32_t y, uint8_t *destination)> fill;
  std::function<void(int32_t y, uint8_t *destination)> fillRGB = nullptr;
};
// EncodeTIFF of the image the rows make, without the image held whole.
bool EncodeTIFFRows(const RGBARows &rows, bool lzw,
                    const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output);
// The image the rows make as EncodePNG writes it (the same pixels, chunks
// and colour type), asked for in order from the top, without the image held
// whole; opaque (every alpha 255) writes RGB. Compressed for speed (rows
// unfiltered, a quicker zlib level), so the bytes differ from EncodePNG's.
bool EncodePNGRows(const RGBARows &rows, bool opaque,
                   const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output);
// EncodeJPEG of the image the rows make, asked for in order from the top,
// without the image held whole.
bool EncodeJPEGRows(const RGBARows &rows, int quality,
                    const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output);
// EncodeJPEG of the image DecodeTIFF gives for bytes, its rows read a strip
// at a time, no image held whole: for TIFF files in strips from the top
// left (any compression and samples libtiff's RGBA reading takes). Empty
// for other files and for files whose strips do not all read, which
// DecodeTIFF may still read in part.
std::optional<bool> EncodeTIFFAsJPEG(const uint8_t *bytes, size_t length, int quality,
                                     const std::optional<ImageResolution> &resolution,
                                     std::vector<uint8_t> *output);
// The file EncodeTIFF writes uncompressed for an image of width x height,
// without its pixels: length bytes, of which the pixels' width x height x 4
// (straight RGBA rows from the top, as the image holds them) start at
// pixelOffset, after the bytes before and followed by the bytes after.
struct TIFFLayout {
  size_t length = 0;
  size_t pixelOffset = 0;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
};
// False when the size does not fit kMaxImageBytes or the file cannot be
// laid out so.
bool UncompressedTIFFLayout(int32_t width, int32_t height,
                            const std::optional<ImageResolution> &resolution, TIFFLayout *layout);
// EncodeTIFF, except that an image whose every pixel is opaque is written
// as RGB, without an alpha sample that would only repeat 255: how pictures
// are extracted. The pixels read back are the same.
bool EncodeTIFFWithoutOpaqueAlpha(const BitmapImage &image, bool lzw,
                                  const std::optional<ImageResolution> &resolution,
                                  std::vector<uint8_t> *output);
// EncodeTIFFWithoutOpaqueAlpha of the image DecodeTIFF gives for bytes,
// when they hold a plain TIFF it reads without libtiff's RGBA reading
// (PlainTIFF.h): the rows go from the file's samples to the encoder, no
// image held whole. Empty for any other file.
std::optional<bool> EncodePlainTIFF(const uint8_t *bytes, size_t length, bool lzw,
                                    const std::optional<ImageResolution> &resolution,
                                    std::vector<uint8_t> *output);
// The same file through libtiff's own compression, row by row (EncodeTIFF
// compresses whole strips itself and must give the same bytes).
bool EncodeTIFFByRows(const BitmapImage &image, bool lzw,
                      const std::optional<ImageResolution> &resolution,
                      std::vector<uint8_t> *output);
// 24-bit, alpha composited over white.
bool EncodeBMP(const BitmapImage &image, const std::optional<ImageResolution> &resolution,
               std::vector<uint8_t> *output);

// The colour of a pixel composited over opaque white.
inline uint8_t CompositeOverWhite(uint8_t sample, uint8_t alpha) {
  return static_cast<uint8_t>((sample * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace ardix::platform
