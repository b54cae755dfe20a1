#pragma once

// Turns encoded image bytes (any format the platform's image decoders read)
// into image files, one-page PDF files, TIFF data and other encodings.
// Nothing is kept between calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKFilePath.h"
#include "platform/imageio/BitmapImage.h"

// Image type codes.
constexpr uint32_t kVKImageTypeTIFF = 0x54494646;       // 'TIFF'
constexpr uint32_t kVKImageTypeJPEG = 0x4A504547;       // 'JPEG'
constexpr uint32_t kVKImageTypePNG = 0x504E4766;        // 'PNGf'
constexpr uint32_t kVKImageTypeBMP = 0x424D5000;        // "BMP" and a zero byte
constexpr uint32_t kVKImageTypePhotoshop = 0x38425053;  // '8BPS'
constexpr uint32_t kVKImageTypeGIF = 0x47494666;        // 'GIFf'
constexpr uint32_t kVKImageTypeSVG = 0x53564720;        // 'SVG '
constexpr uint32_t kVKImageTypeSVGs = 0x53564773;       // 'SVGs'

// Signatures VKConvertImageData takes: the JPEG start-of-image marker in the
// upper two bytes selects JPEG; anything else (callers pass the PNG
// signature) selects PNG.
constexpr uint64_t kVKImageSignatureJPEG = 0xFFD80000;
constexpr uint64_t kVKImageSignaturePNG = 0x89504E47;

// Results of the file writers.
constexpr int32_t kVKImageWritten = 0;
constexpr int32_t kVKImageNotFinalised = 1;
constexpr int32_t kVKImageNoImage = -3;

// Dots per inch, vertical then horizontal.
struct VKImageResolution {
  double vertical = 72;
  double horizontal = 72;
};

// Decodes the bytes into an RGBA TIFF built in the state (zeroed first): one
// pixel per point of the image's size, 72 pixels per inch, drawn over opaque
// white. 1 when the state's output holds the complete TIFF; 0 otherwise,
// with no output left in the state.
int32_t VKDecodeImageToBitmap(VKData *imageData, VKTIFFWriterState *state);

// Writes the image into the file at destination in the format of the type
// code (TIFF for codes the platform cannot write; a flat Photoshop file for
// '8BPS'), recording the resolution
// when given and not 72 x 72 (GIF records none). 0 written; 1 the file could
// not be written; -3 no image, no destination, or a type the platform has
// no encoder for (SVG: a bitmap written under that type would be a file no
// SVG reader opens, so none is made).
int32_t VKWriteCGImageFile(VKFilePath *destination, const ardix::platform::BitmapImage *image,
                           uint32_t typeCode, const VKImageResolution *resolution);
// The same for encoded bytes; -3 also when they do not decode.
int32_t VKWriteImageDataFile(VKFilePath *destination, VKData *imageData, uint32_t typeCode,
                             const VKImageResolution *resolution);

// The bytes VKWriteImageDataFile writes, made the same way (the whole
// image decoded, then encoded), without a file: 0 encoded into encoded; 1
// the encoder failed; -3 the bytes do not decode or the platform has no
// encoder for the type.
int32_t VKEncodeDecodedImageData(const VKData *imageData, uint32_t typeCode,
                                 const VKImageResolution *resolution,
                                 std::vector<uint8_t> *encoded);

// The bytes VKWriteImageDataFile would write, without a file: 0 encoded
// into encoded; 1 the encoder failed; -3 the bytes do not decode or the
// platform has no encoder for the type. Safe to call on several threads at
// once for different data.
int32_t VKEncodeImageData(const VKData *imageData, uint32_t typeCode,
                          const VKImageResolution *resolution, std::vector<uint8_t> *encoded);
// VKEncodeImageData's TIFF of a plain TIFF (the uncompressed layouts image
// extraction writes), its rows going straight from the file's samples to
// the encoder without a decoded image; empty for any other data, which
// VKEncodeImageData decodes as usual.
std::optional<int32_t> VKEncodePlainTIFFAsTIFF(const VKData *imageData,
                                               const VKImageResolution *resolution,
                                               std::vector<uint8_t> *encoded);
// The encoding half of it, for an image already decoded.
int32_t VKEncodeBitmapImage(const ardix::platform::BitmapImage &image, uint32_t typeCode,
                            const VKImageResolution *resolution, std::vector<uint8_t> *encoded);

// Writes a one-page PDF of one point per pixel with the image on it, titled
// with the destination's file name. 0 written; -3 when the bytes do not
// decode or the file cannot be created; 1 when it cannot be completed. A
// file that could not be made is reported, not answered with 0: image
// extraction would otherwise list a PDF that is not there as written.
int32_t VKWriteImageAsPDF(VKFilePath *destination, VKData *imageData);
// The bytes of that PDF for a file named fileName, made in memory: 0 with
// them in encoded; -3 when the bytes do not decode; 1 when the document
// cannot be completed.
int32_t VKEncodeImageAsPDF(VKData *imageData, const std::string &fileName,
                           std::vector<uint8_t> *encoded);

// New PNG bytes of the image, or JPEG bytes when signature is
// kVKImageSignatureJPEG; null when the bytes do not decode or encoding fails.
// Owned by the caller.
VKData *VKConvertImageData(VKData *imageData, uint64_t signature);
