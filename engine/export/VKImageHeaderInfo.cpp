#include "engine/export/VKImageHeaderInfo.h"

#include <cstring>
#include <optional>

#include "engine/export/VKImageFileWriters.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFDirectory.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/numbers/VKNarrow.h"

namespace {

constexpr double kDefaultResolution = 72.0;
constexpr double kCentimetresPerInch = 2.54;
constexpr double kMetresPerInch = 0.0254;
constexpr int kMaxDirectoryEntries = 4096;

// Bounds-checked reads of a header held in memory.
class HeaderBytes {
 public:
  explicit HeaderBytes(const VKData *data)
      : bytes_(data ? data->bytes() : nullptr), length_(bytes_ ? data->length() : 0) {}

  int64_t length() const { return length_; }
  bool has(int64_t offset, int64_t count) const {
    return offset >= 0 && count >= 0 && offset <= length_ && count <= length_ - offset;
  }
  uint8_t byte(int64_t offset) const { return has(offset, 1) ? bytes_[offset] : 0; }
  uint32_t big16(int64_t offset) const { return (byte(offset) << 8) | byte(offset + 1); }
  uint32_t little16(int64_t offset) const { return byte(offset) | (byte(offset + 1) << 8); }
  uint32_t big32(int64_t offset) const { return (big16(offset) << 16) | big16(offset + 2); }
  uint32_t little32(int64_t offset) const { return little16(offset) | (little16(offset + 2) << 16); }

 private:
  const uint8_t *bytes_;
  int64_t length_;
};

int32_t colorModeForPhotometric(uint32_t photometric, uint32_t bitsPerSample) {
  switch (photometric) {
    case 0:
    case 1: return bitsPerSample == 1 ? kVKTIFFModeBitmap : kVKTIFFModeGray;
    case 2: return kVKTIFFModeRGB;
    case 3: return kVKTIFFModeIndexed;
    case 5: return kVKTIFFModeCMYK;
    case 8:
    case 9:
    case 10: return kVKTIFFModeLab;
    default: return 0;
  }
}

// Colour type of the header (0 grey, 2 RGB, 3 indexed, 4 grey with alpha,
// 6 RGB with alpha) and the resolution of a pHYs chunk before the image data.
bool readPNG(const HeaderBytes &bytes, VKImageInfo *info) {
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (int index = 0; index < 8; ++index) {
    if (bytes.byte(index) != kSignature[index]) return false;
  }
  if (!bytes.has(8, 25) || bytes.big32(12) != 0x49484452) return false;  // "IHDR"
  info->pixelWidth = static_cast<int32_t>(bytes.big32(16) & 0x7FFFFFFF);
  info->pixelHeight = static_cast<int32_t>(bytes.big32(20) & 0x7FFFFFFF);
  info->bitsPerChannel = bytes.byte(24);
  switch (bytes.byte(25)) {
    case 0: info->colorMode = kVKTIFFModeGray; info->channelCount = 1; break;
    case 4: info->colorMode = kVKTIFFModeGray; info->channelCount = 2; break;
    case 3: info->colorMode = kVKTIFFModeIndexed; info->channelCount = 1; break;
    case 6: info->colorMode = kVKTIFFModeRGB; info->channelCount = 4; break;
    default: info->colorMode = kVKTIFFModeRGB; info->channelCount = 3; break;
  }
  info->horizontalResolution = kDefaultResolution;
  info->verticalResolution = kDefaultResolution;
  for (int64_t chunk = 8; bytes.has(chunk, 8);) {
    const int64_t length = bytes.big32(chunk);
    const uint32_t type = bytes.big32(chunk + 4);
    if (type == 0x49444154 || type == 0x49454E44) break;  // "IDAT", "IEND"
    if (type == 0x70485973 && length == 9 && bytes.has(chunk + 8, 9) &&
        bytes.byte(chunk + 16) == 1) {  // "pHYs" in pixels per metre
      const double x = bytes.big32(chunk + 8), y = bytes.big32(chunk + 12);
      if (x > 0 && y > 0) {
        info->horizontalResolution = x * kMetresPerInch;
        info->verticalResolution = y * kMetresPerInch;
      }
      break;
    }
    chunk += 12 + length;
  }
  return true;
}

bool readGIF(const HeaderBytes &bytes, VKImageInfo *info) {
  if (!bytes.has(0, 10) || bytes.byte(0) != 'G' || bytes.byte(1) != 'I' || bytes.byte(2) != 'F') {
    return false;
  }
  info->pixelWidth = static_cast<int32_t>(bytes.little16(6));
  info->pixelHeight = static_cast<int32_t>(bytes.little16(8));
  info->bitsPerChannel = 8;
  info->colorMode = kVKTIFFModeIndexed;
  info->horizontalResolution = kDefaultResolution;
  info->verticalResolution = kDefaultResolution;
  return true;
}

bool readBMP(const HeaderBytes &bytes, VKImageInfo *info) {
  if (!bytes.has(0, 26) || bytes.byte(0) != 'B' || bytes.byte(1) != 'M') return false;
  const uint32_t headerSize = bytes.little32(14);
  int64_t width = 0;
  int64_t height = 0;
  if (headerSize == 12) {
    width = bytes.little16(18);
    height = bytes.little16(20);
  } else {
    width = static_cast<int32_t>(bytes.little32(18));
    height = static_cast<int32_t>(bytes.little32(22));
  }
  if (height < 0) height = -height;
  if (width <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  info->pixelWidth = static_cast<int32_t>(width);
  info->pixelHeight = static_cast<int32_t>(height);
  info->colorMode = kVKTIFFModeRGB;
  info->horizontalResolution = kDefaultResolution;
  info->verticalResolution = kDefaultResolution;
  if (headerSize >= 40 && bytes.has(38, 8)) {
    const double x = static_cast<int32_t>(bytes.little32(38));
    const double y = static_cast<int32_t>(bytes.little32(42));
    if (x > 0 && y > 0) {
      info->horizontalResolution = x * kMetresPerInch;
      info->verticalResolution = y * kMetresPerInch;
    }
  }
  return true;
}

// The size from the first start-of-frame marker; the resolution from a JFIF
// segment before it (72 without one, or when it gives only an aspect ratio).
bool readJPEG(const HeaderBytes &bytes, VKImageInfo *info) {
  if (bytes.byte(0) != 0xFF || bytes.byte(1) != 0xD8) return false;
  info->horizontalResolution = kDefaultResolution;
  info->verticalResolution = kDefaultResolution;
  int64_t offset = 2;
  while (bytes.has(offset, 4)) {
    if (bytes.byte(offset) != 0xFF) return false;
    const uint8_t marker = bytes.byte(offset + 1);
    if (marker == 0xFF) {
      ++offset;
      continue;
    }
    const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
    if (standalone) {
      offset += 2;
      continue;
    }
    const int64_t segmentLength = bytes.big16(offset + 2);
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (!bytes.has(offset + 4, 6)) return false;
      info->bitsPerChannel = bytes.byte(offset + 4);
      info->pixelHeight = static_cast<int32_t>(bytes.big16(offset + 5));
      info->pixelWidth = static_cast<int32_t>(bytes.big16(offset + 7));
      const uint8_t components = bytes.byte(offset + 9);
      info->channelCount = components;
      info->colorMode = components == 1 ? kVKTIFFModeGray
                        : components == 4 ? kVKTIFFModeCMYK
                                          : kVKTIFFModeRGB;
      return true;
    }
    if (marker == 0xE0 && segmentLength >= 16 && bytes.has(offset + 4, 12) &&
        bytes.big32(offset + 4) == 0x4A464946 && bytes.byte(offset + 8) == 0) {  // "JFIF"
      const uint8_t units = bytes.byte(offset + 11);
      const double x = bytes.big16(offset + 12), y = bytes.big16(offset + 14);
      if ((units == 1 || units == 2) && x > 0 && y > 0) {
        const double scale = units == 2 ? kCentimetresPerInch : 1.0;
        info->horizontalResolution = x * scale;
        info->verticalResolution = y * scale;
      }
    }
    if (segmentLength < 2) return false;
    offset += 2 + segmentLength;
  }
  return false;
}

}  // namespace

int32_t VKReadTIFFHeaderInfo(const VKData *data, VKImageInfo *info) {
  if (info == nullptr || data == nullptr) return -1;
  VKTIFFDirectory tiff;
  if (!tiff.read(data->bytes(), data->length()) || tiff.magic() != 42 || !tiff.hasDirectory()) return -1;
  // A directory that is too long or runs past the data is no readable one.
  const int64_t count = tiff.declaredCount();
  if (count > kMaxDirectoryEntries || static_cast<int64_t>(tiff.entries().size()) != count) return -1;
  // The first value: a SHORT or a LONG in the value field.
  const auto value = [&tiff](const VKTIFFEntry &entry) {
    return entry.type == 3 ? tiff.u16(entry.value) : tiff.u32(entry.value);
  };
  // A RATIONAL entry's value, kept at the offset the entry gives.
  const auto rational = [&tiff](const VKTIFFEntry &entry) {
    const int64_t at = tiff.offset(entry);
    if (!tiff.fits(at, 8)) return 0.0;
    const uint32_t denominator = tiff.u32At(at + 4);
    return denominator == 0 ? 0.0 : static_cast<double>(tiff.u32At(at)) / denominator;
  };

  uint32_t width = 0, height = 0, bits = 1, photometric = 1, samples = 1, unit = 2;
  double xResolution = 0, yResolution = 0;
  for (const VKTIFFEntry &entry : tiff.entries()) {
    switch (entry.tag) {
      case 256: width = value(entry); break;
      case 257: height = value(entry); break;
      case 258:
        // Several samples keep their sizes elsewhere; all are alike here.
        bits = entry.count == 1 ? value(entry) : 8;
        break;
      case 262: photometric = value(entry); break;
      case 277: samples = value(entry); break;
      case 282: xResolution = rational(entry); break;
      case 283: yResolution = rational(entry); break;
      case 296: unit = value(entry); break;
      default: break;
    }
  }
  // Every value must fit the record's 32-bit fields; one that does not makes
  // the header unreadable rather than a negative size or count.
  const std::optional<int32_t> pixelWidth = VKNarrow<int32_t>(width);
  const std::optional<int32_t> pixelHeight = VKNarrow<int32_t>(height);
  const std::optional<int32_t> bitsPerChannel = VKNarrow<int32_t>(bits);
  const std::optional<int32_t> channelCount = VKNarrow<int32_t>(samples);
  if (width == 0 || height == 0 || !pixelWidth || !pixelHeight || !bitsPerChannel || !channelCount)
    return -1;
  const double scale = unit == 3 ? kCentimetresPerInch : 1.0;
  info->pixelWidth = *pixelWidth;
  info->pixelHeight = *pixelHeight;
  info->bitsPerChannel = *bitsPerChannel;
  info->channelCount = *channelCount;
  info->colorMode = colorModeForPhotometric(photometric, bits);
  info->horizontalResolution =
      unit != 1 && xResolution > 0 ? xResolution * scale : kDefaultResolution;
  info->verticalResolution =
      unit != 1 && yResolution > 0 ? yResolution * scale : kDefaultResolution;
  return 0;
}

bool VKReadRasterHeaderInfo(const VKData *data, VKImageInfo *info, uint32_t format) {
  if (info == nullptr) return false;
  const HeaderBytes bytes(data);
  switch (format) {
    case kVKImageTypeTIFF: return VKReadTIFFHeaderInfo(data, info) == 0;
    case kVKImageTypeJPEG: return readJPEG(bytes, info);
    case kVKImageTypePNG: return readPNG(bytes, info);
    case kVKImageTypeGIF: return readGIF(bytes, info);
    case kVKImageTypeBMP: return readBMP(bytes, info);
    default: return false;
  }
}
