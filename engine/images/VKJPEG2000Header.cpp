/*
 * Recognises JPEG 2000 data, reads its properties without decoding, and expands decoded samples
 * into RGBA. The header reader sends a bare codestream straight to its size segment, but walks a
 * boxed file recursively, with one shared record carrying findings from box to box. Default
 * resolution, bit depth and colour are settled only after that. The pixel decoder calls the header
 * reader last, just for the resolution.
 */
#include "engine/images/VKJPEG2000Header.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/pdf/file/codecs/VKPDFJPXImage.h"

namespace {

constexpr int32_t kStatusNotJPEG2000 = -8;
constexpr int32_t kStatusNoData = -43;
constexpr double kDefaultResolution = 72.0;
constexpr double kInchesPerMetre = 0.0254;
// Boxes are nested only this deep (the header box and its resolution box).
constexpr int kDeepestBox = 4;

uint32_t big16(const uint8_t *at) { return uint32_t{at[0]} << 8 | at[1]; }
uint32_t big32(const uint8_t *at) { return big16(at) << 16 | big16(at + 2); }

// Compares count with length - at instead of adding, so a huge count cannot overflow. With length
// 10 and at 8, a count of 4 is refused because 2 bytes remain.
bool fits(int64_t length, int64_t at, int64_t count) {
  return at >= 0 && count >= 0 && at <= length && count <= length - at;
}

// The size segment of a codestream: the image area and its components.
bool readCodestream(const uint8_t *bytes, int64_t length, VKImageInfo *info) {
  if (!fits(length, 0, 4) || big16(bytes) != 0xFF4F || big16(bytes + 2) != 0xFF51) return false;
  const uint8_t *size = bytes + 4;
  if (!fits(length, 4, 40)) return false;
  const int64_t segment = big16(size);
  // The image area is the grid extent minus its offset: 1000 with an offset of 200 gives 800. In
  // 64 bits an offset beyond the extent comes out negative and is refused below.
  const int64_t width = int64_t{big32(size + 4)} - big32(size + 12);
  const int64_t height = int64_t{big32(size + 8)} - big32(size + 16);
  const uint32_t components = big16(size + 36);
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || components == 0)
    return false;
  info->pixelWidth = static_cast<int32_t>(width);
  info->pixelHeight = static_cast<int32_t>(height);
  info->channelCount = static_cast<int32_t>(components);
  // The low seven bits hold the depth minus one and the top bit marks signed samples, so 0x07 and
  // 0x87 both give 8. A segment describing one component takes 41 bytes.
  if (segment >= 41 && fits(length, 4, 41)) info->bitsPerChannel = (size[38] & 0x7F) + 1;
  return true;
}

// Shared by all levels of the recursion. A resolution axis stays at zero until a box supplies it,
// and zero means not given.
struct Walk {
  const uint8_t *bytes;
  int64_t length;
  VKImageInfo *info;
  bool header = false;      // an "ihdr" box was read
  bool codestream = false;  // a "jp2c" box's size segment was read
  double captured[2] = {};  // vertical, horizontal; "resc"
  double display[2] = {};   // "resd"
};

// Reads sibling boxes up to end, which in a nested call is the parent's end, so a child cannot
// reach past its parent. A malformed box ends this level but keeps earlier findings.
void walkBoxes(Walk *walk, int64_t at, int64_t end, int depth) {
  while (at < end && fits(end, at, 8)) {
    int64_t size = big32(walk->bytes + at);
    const uint32_t type = big32(walk->bytes + at + 4);
    int64_t body = at + 8;
    // Size 1 means the real size follows in 64 bits, making the header 16 bytes. It is compared
    // while unsigned, since a value above INT64_MAX would turn negative in the cast.
    if (size == 1) {
      if (!fits(end, at, 16)) return;
      const uint64_t large =
          uint64_t{big32(walk->bytes + at + 8)} << 32 | big32(walk->bytes + at + 12);
      if (large > static_cast<uint64_t>(end - at)) return;
      size = static_cast<int64_t>(large);
      body = at + 16;
    } else if (size == 0) {
      size = end - at;  // the last box runs to the end
    }
    // A box smaller than its own header is refused, which also makes each round advance by at
    // least 8 bytes, so the loop ends.
    if (size < body - at || !fits(end, at, size)) return;
    const int64_t bodyLength = at + size - body;
    const uint8_t *b = walk->bytes + body;
    switch (type) {
      case VKFileTypeCode("jp2h"):
      case VKFileTypeCode("res "):
        if (depth < kDeepestBox) walkBoxes(walk, body, at + size, depth + 1);
        break;
      case VKFileTypeCode("ihdr"):
        if (bodyLength >= 14) {
          const uint32_t height = big32(b), width = big32(b + 4);
          if (width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX) {
            walk->info->pixelHeight = static_cast<int32_t>(height);
            walk->info->pixelWidth = static_cast<int32_t>(width);
            walk->info->channelCount = static_cast<int32_t>(big16(b + 8));
            if (b[10] != 0xFF) walk->info->bitsPerChannel = (b[10] & 0x7F) + 1;
            walk->header = true;
          }
        }
        break;
      case VKFileTypeCode("resc"):
      case VKFileTypeCode("resd"):
        if (bodyLength >= 10) {
          // Grid points per metre: numerator / denominator x 10^exponent.
          double *into = type == VKFileTypeCode("resc") ? walk->captured : walk->display;
          for (int axis = 0; axis < 2; ++axis) {
            // Vertical comes first, then horizontal, with both exponents after the two fractions.
            // For 30000 / 254 and exponent 2, 118.11 x 100 x 0.0254 gives 300 dpi. A zero
            // denominator leaves the axis not given.
            const uint32_t numerator = big16(b + 4 * axis), denominator = big16(b + 4 * axis + 2);
            const auto exponent = static_cast<int8_t>(b[8 + axis]);
            if (denominator != 0)
              into[axis] = numerator / static_cast<double>(denominator) * std::pow(10.0, exponent) *
                           kInchesPerMetre;
          }
        }
        break;
      case VKFileTypeCode("jp2c"):
        // The header box takes precedence: the codestream is consulted only if no ihdr was read
        // before it.
        if (!walk->header) walk->codestream = readCodestream(b, bodyLength, walk->info);
        break;
      default:
        break;
    }
    at += size;
  }
}

}  // namespace

bool VKIsJPEG2000Data(const uint8_t *bytes, int64_t length) {
  static const uint8_t kSignatureBox[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
  static const uint8_t kCodestream[] = {0xFF, 0x4F, 0xFF, 0x51};
  if (bytes == nullptr) return false;
  return (length >= 8 && std::memcmp(bytes, kSignatureBox, 8) == 0) ||
         (length >= 4 && std::memcmp(bytes, kCodestream, 4) == 0);
}

int32_t VKReadJPEG2000HeaderInfo(const VKData *data, VKImageInfo *info) {
  if (data == nullptr || info == nullptr || data->bytes() == nullptr) return kStatusNoData;
  const uint8_t *bytes = data->bytes();
  const int64_t length = data->length();
  if (!VKIsJPEG2000Data(bytes, length)) return kStatusNotJPEG2000;
  bool read = false;
  if (bytes[0] == 0xFF) {
    read = readCodestream(bytes, length, info);
  } else {
    Walk walk{bytes, length, info};
    walkBoxes(&walk, 0, length, 0);
    read = walk.header || walk.codestream;
    // The display resolution is the one meant for showing the image.
    const double *chosen =
        walk.display[0] > 0 && walk.display[1] > 0 ? walk.display : walk.captured;
    if (chosen[0] > 0 && chosen[1] > 0) {
      info->verticalResolution = chosen[0];
      info->horizontalResolution = chosen[1];
    }
  }
  if (!read) return kStatusNotJPEG2000;
  // Both axes fall back together, so one given value is not paired with a default. The negated
  // comparison also catches NaN.
  if (!(info->horizontalResolution > 0) || !(info->verticalResolution > 0)) {
    info->horizontalResolution = kDefaultResolution;
    info->verticalResolution = kDefaultResolution;
  }
  if (info->bitsPerChannel <= 0) info->bitsPerChannel = 8;
  VKDeriveColourFromChannels(info);
  return 0;
}

bool VKDecodeJPEG2000(const uint8_t *bytes, size_t length, ardix::platform::BitmapImage *image) {
  if (bytes == nullptr || image == nullptr ||
      !VKIsJPEG2000Data(bytes, static_cast<int64_t>(length)))
    return false;
  VKPDFJPXImage decoded;
  const int64_t mostSamples = ardix::platform::kMaxImageBytes / 4;
  if (VKPDFDecodeJPXData(bytes, static_cast<int64_t>(length), mostSamples, &decoded) == 0)
    return false;
  const int64_t components = decoded.components;
  if (components < 1 || !decoded.samples) return false;
  if (!ardix::platform::ImageSizeFits(decoded.width, decoded.height, 4)) return false;
  // The decoder's samples must cover every pixel the loop below reads.
  if (decoded.samples->length() / components < int64_t{decoded.width} * decoded.height)
    return false;
  image->width = decoded.width;
  image->height = decoded.height;
  // Every pixel starts opaque, so the loop writes alpha only where the samples include one.
  image->pixels.assign(static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height) * 4,
                       255);
  const uint8_t *from = decoded.samples->bytes();
  uint8_t *to = image->pixels.data();
  const int64_t count = int64_t{decoded.width} * decoded.height;
  for (int64_t pixel = 0; pixel < count; ++pixel, from += components, to += 4) {
    if (components < 3) {
      to[0] = to[1] = to[2] = from[0];
      if (components == 2) to[3] = from[1];
    } else {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      if (components >= 4) to[3] = from[3];
    }
  }
  auto data = VKRef<VKData>::adopt(new VKData(bytes, static_cast<int64_t>(length)));
  VKImageInfo info;
  // Failing to read the header does not undo the decoding: the pixels stand and the image keeps
  // its earlier resolution.
  if (VKReadJPEG2000HeaderInfo(data.get(), &info) == 0) {
    image->horizontalResolution = info.horizontalResolution;
    image->verticalResolution = info.verticalResolution;
  }
  return true;
}
