/*
 * Fills an image record with size, colour mode and resolution from the file's header alone,
 * without decoding pixels. The caller's type code picks the reader; the content is not sniffed, so
 * a code that does not fit the data ends in failure rather than a second attempt. Each reader
 * gathers and checks its values first and writes to the record only when it is sure to succeed, so
 * a failed read leaves the caller's record as it was.
 */
#include "engine/export/VKImageHeaderInfo.h"

#include <optional>

#include "engine/export/VKImageFileWriters.h"
#include "engine/fonts_colours/fonts/VKPNGHeader.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKImageHeader.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/numbers/VKNarrow.h"

namespace {

// The size and colour of the first frame; the resolution of a JFIF segment
// before it. False without a frame.
bool readJPEG(const VKData *data, VKImageInfo *info) {
  VKJFIFDensity density;
  density.x = density.y = kVKImageHeaderDefaultResolution;
  std::optional<VKJPEGFrame> frame;
  VKWalkJPEGSegments(data->bytes(), data->length(),
                     [&](uint32_t marker, const uint8_t *body, int64_t length) {
                       // Returning false ends the walk at the first frame marker, even when that
                       // frame cannot be read; frame then stays empty and the whole read fails. A
                       // JFIF segment after the frame is not looked at.
                       if (VKIsJPEGFrameMarker(marker)) {
                         VKJPEGFrame read;
                         if (VKReadJPEGFrame(body, length, &read)) frame = read;
                         return false;
                       }
                       if (marker == 0xFFE0) VKReadJFIFDensity(body, length, &density);
                       return true;
                     });
  if (!frame) return false;
  info->pixelWidth = frame->width;
  info->pixelHeight = frame->height;
  info->bitsPerChannel = frame->bitsPerSample;
  info->channelCount = frame->components;
  // One component is grey and four are CMYK; any other count, normally three, is taken as RGB.
  info->colorMode = frame->components == 1   ? kVKTIFFModeGray
                    : frame->components == 4 ? kVKTIFFModeCMYK
                                             : kVKTIFFModeRGB;
  // Each axis falls back on its own: a density of 300 x 0 gives 300 across and the default down.
  info->horizontalResolution = density.x > 0 ? density.x : kVKImageHeaderDefaultResolution;
  info->verticalResolution = density.y > 0 ? density.y : kVKImageHeaderDefaultResolution;
  return true;
}

bool readPNG(const VKData *data, VKImageInfo *info) {
  // Reads into a local record so that a header with an error or an empty size does not touch the
  // caller's.
  VKImageInfo read;
  if (VKReadPNGHeaderInfo(data, &read) != 0 || read.pixelWidth <= 0 || read.pixelHeight <= 0)
    return false;
  info->pixelWidth = read.pixelWidth;
  info->pixelHeight = read.pixelHeight;
  info->bitsPerChannel = read.bitsPerChannel;
  info->channelCount = read.channelCount;
  info->colorMode = read.colorMode;
  info->horizontalResolution = read.horizontalResolution;
  info->verticalResolution = read.verticalResolution;
  return true;
}

// GIF (indexed) and BMP (RGB) headers behind their signatures.
bool readGIFOrBMP(const VKData *data, VKImageInfo *info, bool gif) {
  const uint8_t *bytes = data->bytes();
  const int64_t length = data->length();
  const char *signature = gif ? "GIF" : "BM";
  for (int index = 0; signature[index] != 0; ++index) {
    // The length is tested before the byte is read, so data shorter than the signature is refused:
    // "GI" fails at index 2.
    if (index >= length || bytes[index] != static_cast<uint8_t>(signature[index])) return false;
  }
  const VKRasterHeaderFields fields =
      gif ? VKReadGIFHeaderFields(bytes, length) : VKReadBMPHeaderFields(bytes, length);
  if (fields.width <= 0 || fields.height <= 0) return false;
  info->pixelWidth = fields.width;
  info->pixelHeight = fields.height;
  // A GIF pixel is a single palette index, so bits per pixel and per channel are the same. A BMP's
  // figure covers all channels together (24 for 8-bit RGB), so the field is left as the caller had
  // it; channelCount is left alone for both formats.
  if (gif) info->bitsPerChannel = fields.bitsPerPixel;
  info->colorMode = gif ? kVKTIFFModeIndexed : kVKTIFFModeRGB;
  info->horizontalResolution = fields.xResolution;
  info->verticalResolution = fields.yResolution;
  return true;
}

}  // namespace

// Returns 0 on success and -1 on failure, unlike the boolean readers around it.
int32_t VKReadTIFFHeaderInfo(const VKData *data, VKImageInfo *info) {
  if (info == nullptr || data == nullptr) return -1;
  VKTIFFDirectory tiff;
  if (!tiff.read(data->bytes(), data->length())) return -1;
  // A directory that is too long or runs past the data is no readable one.
  const VKTIFFHeaderFields fields = VKReadTIFFHeaderFields(tiff);
  if (!fields.wellFormed) return -1;
  // A missing tag takes the TIFF default, one bit per sample and one sample per pixel. Width and
  // height have no default, so a missing one becomes 0 and is refused below.
  const uint32_t bits = fields.bitsPerSample.value_or(1);
  // Every value must fit the record's 32-bit fields; one that does not makes
  // the header unreadable rather than a negative size or count.
  const uint32_t width = fields.width.value_or(0);
  const uint32_t height = fields.height.value_or(0);
  // A width of 3,000,000,000 fits the unsigned field but not int32_t, whose limit is
  // 2,147,483,647; the empty optional then leads to -1.
  const std::optional<int32_t> pixelWidth = VKNarrow<int32_t>(width);
  const std::optional<int32_t> pixelHeight = VKNarrow<int32_t>(height);
  const std::optional<int32_t> bitsPerChannel = VKNarrow<int32_t>(bits);
  const std::optional<int32_t> channelCount = VKNarrow<int32_t>(fields.samplesPerPixel.value_or(1));
  if (width == 0 || height == 0 || !pixelWidth || !pixelHeight || !bitsPerChannel || !channelCount)
    return -1;
  info->pixelWidth = *pixelWidth;
  info->pixelHeight = *pixelHeight;
  info->bitsPerChannel = *bitsPerChannel;
  info->channelCount = *channelCount;
  info->colorMode = VKTIFFPhotometricColourMode(fields.photometric.value_or(1), bits);
  VKTIFFResolutionPerInch(fields, &info->horizontalResolution, &info->verticalResolution);
  return 0;
}

bool VKReadRasterHeaderInfo(const VKData *data, VKImageInfo *info, uint32_t format) {
  // The readers below use the data and the record without testing them for null, so this check
  // must come first.
  if (info == nullptr || data == nullptr || data->bytes() == nullptr) return false;
  switch (format) {
    case kVKImageTypeTIFF:
      return VKReadTIFFHeaderInfo(data, info) == 0;
    case kVKImageTypeJPEG:
      return readJPEG(data, info);
    case kVKImageTypePNG:
      return readPNG(data, info);
    case kVKImageTypeGIF:
      return readGIFOrBMP(data, info, true);
    case kVKImageTypeBMP:
      return readGIFOrBMP(data, info, false);
    // Codes without a header reader, such as Photoshop and SVG, report failure.
    default:
      return false;
  }
}
