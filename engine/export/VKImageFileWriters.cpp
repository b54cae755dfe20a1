/*
 * Turns encoded picture bytes, or an already decoded bitmap, into a file or a byte buffer of a
 * requested type. Most paths first decode the bytes to a BitmapImage, then map the type code to
 * encoder options and hand both to the platform encoder; Photoshop and PDF output have encoders of
 * their own. TIFF and JPEG targets first try direct routes that may decline the input, and then
 * fall back to the decoding path. The outcome is reported as a status that separates having no
 * usable image or target from failing to finish the output. One further path draws the picture
 * into the buffer of a TIFF writer state.
 */
#include "engine/export/VKImageFileWriters.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/foundation/io/VKOutputStream.h"
#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImagePDFWriter.h"
#include "platform/imageio/PSDEncoder.h"

using ardix::platform::BitmapImage;
using ardix::platform::ImageEncodeOptions;
using ardix::platform::ImageFileFormat;

namespace {

// Also the resolution treated as the default: a picture at 72 both ways gets no resolution passed
// to its encoder.
constexpr double kPointsPerInch = 72;
constexpr char kCreatorName[] = "Norvane";

// Null and empty data end here as "no image", so the length is positive when it is cast to size_t.
std::optional<BitmapImage> DecodeData(const VKData *imageData) {
  if (imageData == nullptr || imageData->length() <= 0) return std::nullopt;
  return ardix::platform::DecodeImage(imageData->bytes(), static_cast<size_t>(imageData->length()));
}

// The image's size in points, truncated: pixels at its resolution.
int64_t PointsFromPixels(int32_t pixels, double resolution) {
  // 25 pixels at 96 dots per inch are 18.75 points, which become 18. A resolution of zero or less
  // counts one point per pixel.
  double points = resolution > 0 ? pixels * kPointsPerInch / resolution : pixels;
  // The bound is tested while the value is still a double, because converting one that is too
  // large for the integer type is undefined.
  return points < INT32_MAX ? static_cast<int64_t>(points) : INT32_MAX;
}

// Drops the buffer and the write position together, so that no position remains without its
// buffer. The other fields keep their values.
void ReleaseOutput(VKTIFFWriterState *state) {
  state->output = VKRef<VKData>();
  state->writePosition = nullptr;
}

// Encoder options of a type code; none for types the platform cannot write.
std::optional<ImageEncodeOptions> EncodeOptionsFor(uint32_t typeCode,
                                                   const VKImageResolution *resolution) {
  ImageEncodeOptions options;
  // Cleared below for GIF and for unlisted codes, whose resolution is then left out even when the
  // caller gives one.
  bool recordsResolution = true;
  switch (typeCode) {
    case kVKImageTypeTIFF:
      options.format = ImageFileFormat::TIFF;
      options.lzwCompression = true;
      // An opaque picture's file holds no alpha channel.
      options.opaqueWithoutAlpha = true;
      break;
    case kVKImageTypeJPEG:
      options.format = ImageFileFormat::JPEG;
      options.jpegQuality = 100;
      break;
    case kVKImageTypePNG:
      options.format = ImageFileFormat::PNG;
      break;
    case kVKImageTypeBMP:
      options.format = ImageFileFormat::BMP;
      break;
    case kVKImageTypeGIF:
      options.format = ImageFileFormat::GIF;
      recordsResolution = false;
      break;
    // No options here means different things to callers: they must handle Photoshop before asking,
    // while the SVG codes end as kVKImageNoImage.
    case kVKImageTypePhotoshop:  // written by EncodePhotoshop
    case kVKImageTypeSVG:
    case kVKImageTypeSVGs:
      return std::nullopt;
    // An unlisted code is not refused: it gives a TIFF, but without the LZW and alpha settings of
    // the TIFF case.
    default:
      options.format = ImageFileFormat::TIFF;
      recordsResolution = false;
      break;
  }
  // One differing axis is enough: 72 by 144 is recorded, 72 by 72 is not.
  if (recordsResolution && resolution != nullptr &&
      (resolution->vertical != kPointsPerInch || resolution->horizontal != kPointsPerInch)) {
    options.resolution =
        ardix::platform::ImageResolution{resolution->horizontal, resolution->vertical};
  }
  return options;
}

// A flat Photoshop file of the image, with its resolution unless that is
// 72 dots per inch both ways.
bool EncodePhotoshop(const BitmapImage &image, const VKImageResolution *resolution,
                     std::vector<uint8_t> *encoded) {
  std::optional<ardix::platform::ImageResolution> dpi;
  if (resolution != nullptr &&
      (resolution->vertical != kPointsPerInch || resolution->horizontal != kPointsPerInch)) {
    dpi = ardix::platform::ImageResolution{resolution->horizontal, resolution->vertical};
  }
  // An encoder that succeeds but yields no bytes counts as a failure, so an empty file is never
  // written.
  return ardix::platform::EncodePSD(image, dpi, encoded) && !encoded->empty();
}

// The status a PDF picture's writing ends with.
int32_t statusOfPDFWrite(ardix::platform::PDFWriteResult result) {
  // A PDF that could not be created reports kVKImageNoImage, the same status as a picture that
  // does not decode.
  switch (result) {
    case ardix::platform::PDFWriteResult::kWritten:
      return kVKImageWritten;
    case ardix::platform::PDFWriteResult::kNotCreated:
      return kVKImageNoImage;
    case ardix::platform::PDFWriteResult::kNotFinished:
      break;
  }
  return kVKImageNotFinalised;
}

}  // namespace

// Returns 1 with the whole picture in the state's output, or 0. The state is reset before
// decoding, so nothing of an earlier picture survives a failure.
int32_t VKDecodeImageToBitmap(VKData *imageData, VKTIFFWriterState *state) {
  if (state == nullptr) return 0;
  *state = VKTIFFWriterState{};
  std::optional<BitmapImage> image = DecodeData(imageData);
  if (!image) return 0;
  // The picture is redrawn at its size in points, which is why the state can claim 72 dots per
  // inch: 600 by 300 pixels at 300 become 144 by 72.
  int64_t width = PointsFromPixels(image->width, image->horizontalResolution);
  int64_t height = PointsFromPixels(image->height, image->verticalResolution);
  // Sizes are checked in 64 bits before the state's 32-bit fields take them.
  if (!ardix::platform::ImageSizeFits(width, height, 4) ||
      width * height * 4 > kVKTIFFMaxImageBytes) {
    return 0;
  }
  state->width = static_cast<int32_t>(width);
  state->height = static_cast<int32_t>(height);
  state->colorMode = kVKTIFFModeRGB;
  state->bitsPerSample = 8;
  state->bytesPerPixel = 4;
  // For a width of 144 a row takes 576 bytes, and 72 rows take 41472.
  state->rowBytes = state->width * 4;
  state->xResolution = kPointsPerInch;
  state->yResolution = kPointsPerInch;
  state->extraSamples = 1;
  state->remaining = state->height * state->rowBytes;
  const int64_t imageBytes = int64_t{state->height} * state->rowBytes;

  // The size and format fields are filled in before these calls, and output and imageOffset are
  // read only after them. Keep that order.
  VKTIFFSetUpDirectory(state, 0);
  VKTIFFWriteHeader(state);
  VKTIFFReserveImageData(state);
  if (!state->output) return 0;
  // The buffer only grows here; one that is already long enough keeps its length. A nonzero result
  // from setCount means it could not grow.
  if (state->output->length() < state->imageOffset + imageBytes &&
      state->output->setCount(state->imageOffset + imageBytes) != 0) {
    ReleaseOutput(state);
    return 0;
  }
  // Taken after the buffer has its final length, since growing it may move the bytes.
  uint8_t *area = state->output->bytes() + state->imageOffset;
  std::memset(area, 0xFF, static_cast<size_t>(imageBytes));

  auto context = ardix::platform::BitmapContext::Create(state->width, state->height);
  if (!context) {
    ReleaseOutput(state);
    return 0;
  }
  // The white ground shows through wherever the picture is transparent.
  context->fillRect(0, 0, state->width, state->height, {1, 1, 1});
  context->drawImage(*image, 0, 0, state->width, state->height);
  BitmapImage drawn = context->image();
  // The copy below uses the drawn size, so a larger bitmap would run past the reserved area and a
  // smaller one would leave part of it unfilled.
  if (static_cast<int64_t>(drawn.pixels.size()) != imageBytes) {
    ReleaseOutput(state);
    return 0;
  }
  std::memcpy(area, drawn.pixels.data(), drawn.pixels.size());
  // The rows are already in place, so the state shows no image data left to write.
  state->writePosition = nullptr;
  state->remaining = 0;
  return 1;
}

int32_t VKWriteCGImageFile(VKFilePath *destination, const BitmapImage *image, uint32_t typeCode,
                           const VKImageResolution *resolution) {
  if (image == nullptr || destination == nullptr || destination->UTF8String() == nullptr) {
    return kVKImageNoImage;
  }
  if (typeCode == kVKImageTypePhotoshop) {
    // Encoding finishes in memory before the stream is opened, so a failed encoding does not touch
    // the destination.
    std::vector<uint8_t> encoded;
    if (!EncodePhotoshop(*image, resolution, &encoded)) return kVKImageNotFinalised;
    VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(destination->openOutputStream());
    if (!stream) return kVKImageNotFinalised;
    const int written = stream->write(encoded.data(), static_cast<int64_t>(encoded.size()));
    // The stream is closed even after a failed write, and a failure of either removes the file so
    // that no partial one stays behind.
    const int closed = stream->close();
    if (written != 0 || closed != 0) {
      destination->removeFile();
      return kVKImageNotFinalised;
    }
    return kVKImageWritten;
  }
  std::optional<ImageEncodeOptions> options = EncodeOptionsFor(typeCode, resolution);
  if (!options) return kVKImageNoImage;
  return ardix::platform::WriteImageFile(destination->UTF8String(), *image, *options)
             ? kVKImageWritten
             : kVKImageNotFinalised;
}

// Decoding comes first, so data that does not decode leaves the destination untouched.
int32_t VKWriteImageDataFile(VKFilePath *destination, VKData *imageData, uint32_t typeCode,
                             const VKImageResolution *resolution) {
  std::optional<BitmapImage> image = DecodeData(imageData);
  if (!image) return kVKImageNoImage;
  return VKWriteCGImageFile(destination, &*image, typeCode, resolution);
}

// Always goes through a decoded bitmap, without the direct TIFF and JPEG routes of
// VKEncodeImageData.
int32_t VKEncodeDecodedImageData(const VKData *imageData, uint32_t typeCode,
                                 const VKImageResolution *resolution,
                                 std::vector<uint8_t> *encoded) {
  if (encoded == nullptr) return kVKImageNoImage;
  encoded->clear();
  std::optional<BitmapImage> image = DecodeData(imageData);
  if (!image) return kVKImageNoImage;
  return VKEncodeBitmapImage(*image, typeCode, resolution, encoded);
}

// Has three outcomes: no value means the input was not handled and the caller must encode it
// another way, while a status, even a failing one, is final.
std::optional<int32_t> VKEncodePlainTIFFAsTIFF(const VKData *imageData,
                                               const VKImageResolution *resolution,
                                               std::vector<uint8_t> *encoded) {
  if (encoded == nullptr || imageData == nullptr || imageData->length() <= 0) return std::nullopt;
  const std::optional<ImageEncodeOptions> options = EncodeOptionsFor(kVKImageTypeTIFF, resolution);
  if (!options) return std::nullopt;
  encoded->clear();
  const std::optional<bool> made =
      ardix::platform::EncodePlainTIFF(imageData->bytes(), static_cast<size_t>(imageData->length()),
                                       options->lzwCompression, options->resolution, encoded);
  if (!made) return std::nullopt;
  return *made ? kVKImageWritten : kVKImageNotFinalised;
}

int32_t VKEncodeImageData(const VKData *imageData, uint32_t typeCode,
                          const VKImageResolution *resolution, std::vector<uint8_t> *encoded) {
  if (encoded == nullptr) return kVKImageNoImage;
  encoded->clear();
  if (typeCode == kVKImageTypeTIFF) {
    // A failure reported by a direct route is returned as it is; only a declined input goes on to
    // the decoding path, which clears the buffer again before filling it.
    if (std::optional<int32_t> status = VKEncodePlainTIFFAsTIFF(imageData, resolution, encoded))
      return *status;
  }
  // A TIFF (a placeholder of a missing picture among them) goes to JPEG a
  // strip at a time, without its pixels held whole.
  if (typeCode == kVKImageTypeJPEG && imageData != nullptr && imageData->length() > 0) {
    const std::optional<ImageEncodeOptions> options = EncodeOptionsFor(typeCode, resolution);
    const std::optional<bool> made =
        options ? ardix::platform::EncodeTIFFAsJPEG(
                      imageData->bytes(), static_cast<size_t>(imageData->length()),
                      options->jpegQuality, options->resolution, encoded)
                : std::nullopt;
    if (made) return *made ? kVKImageWritten : kVKImageNotFinalised;
  }
  return VKEncodeDecodedImageData(imageData, typeCode, resolution, encoded);
}

// Photoshop is handled before the options are looked up, because EncodeOptionsFor has none for it
// and the result would be kVKImageNoImage.
int32_t VKEncodeBitmapImage(const BitmapImage &image, uint32_t typeCode,
                            const VKImageResolution *resolution, std::vector<uint8_t> *encoded) {
  if (encoded == nullptr) return kVKImageNoImage;
  encoded->clear();
  if (typeCode == kVKImageTypePhotoshop) {
    return EncodePhotoshop(image, resolution, encoded) ? kVKImageWritten : kVKImageNotFinalised;
  }
  std::optional<ImageEncodeOptions> options = EncodeOptionsFor(typeCode, resolution);
  if (!options) return kVKImageNoImage;
  return ardix::platform::EncodeImage(image, *options, encoded) ? kVKImageWritten
                                                                : kVKImageNotFinalised;
}

int32_t VKWriteImageAsPDF(VKFilePath *destination, VKData *imageData) {
  std::optional<BitmapImage> image = DecodeData(imageData);
  if (!image || destination == nullptr || destination->UTF8String() == nullptr) {
    return kVKImageNoImage;
  }
  const std::string path = destination->UTF8String();
  // The title is the last part of the path, so "out/photo.pdf" gives "photo.pdf", and the same
  // picture under another name gets another title.
  const std::string title = std::filesystem::path(path).filename().string();
  return statusOfPDFWrite(ardix::platform::WriteImagePDF(path, *image, title, kCreatorName));
}

// Here fileName supplies the title that VKWriteImageAsPDF takes from its path, so pass the bare
// file name to get the same title.
int32_t VKEncodeImageAsPDF(VKData *imageData, const std::string &fileName,
                           std::vector<uint8_t> *encoded) {
  if (encoded == nullptr) return kVKImageNoImage;
  encoded->clear();
  std::optional<BitmapImage> image = DecodeData(imageData);
  if (!image) return kVKImageNoImage;
  return statusOfPDFWrite(ardix::platform::EncodeImagePDF(*image, fileName, kCreatorName, encoded));
}

// Any signature other than JPEG's gives a PNG, and the source's resolution is not handed to the
// encoder. The caller owns the returned object and must release it; null means that decoding,
// encoding or storing failed.
VKData *VKConvertImageData(VKData *imageData, uint64_t signature) {
  std::optional<BitmapImage> image = DecodeData(imageData);
  if (!image) return nullptr;
  ImageEncodeOptions options;
  options.format =
      signature == kVKImageSignatureJPEG ? ImageFileFormat::JPEG : ImageFileFormat::PNG;
  std::vector<uint8_t> encoded;
  if (!ardix::platform::EncodeImage(*image, options, &encoded) || encoded.empty()) return nullptr;
  auto *result = new VKData(encoded.data(), static_cast<int64_t>(encoded.size()));
  // The encoded bytes are known not to be empty here, so a null buffer means the object does not
  // hold them.
  if (result->bytes() == nullptr) {
    result->release();
    return nullptr;
  }
  return result;
}
