/*
 * Reads a PNG's size, colour layout, resolution and profile name by walking its chunks, without
 * decoding pixels. VKReadPNGHeader steps from chunk to chunk, hands the ones it knows to small
 * readers that fill the description, and then settles defaults and the final mode, depth and kind
 * once the walk is over. It passes over the signature without comparing it; VKReadPNGHeaderInfo
 * compares it first, then copies the finished description into the caller's image info. Chunk data
 * is clipped to the file, so a truncated file yields what its bytes still hold.
 */
#include "engine/fonts_colours/fonts/VKPNGHeader.h"

#include "engine/foundation/bytes/VKByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int64_t kSignatureLength = 8;
// Four bytes of data length, then four of chunk type.
constexpr int64_t kChunkHeaderLength = 8;
constexpr int64_t kChunkCRCLength = 4;
constexpr int64_t kHeaderChunkLength = 13;
constexpr int64_t kMaxProfileNameLength = 1024;
constexpr double kDefaultResolution = 72;
constexpr double kInchesPerMetre = 39.37005388888889;
constexpr uint8_t kUnitMetre = 1;

// The bytes of one chunk that lie inside the file.
struct Chunk {
  const uint8_t *data;
  int64_t length;
};

// Copies count bytes of the chunk, zeros where the chunk is shorter.
void ChunkBytes(const Chunk &chunk, uint8_t *destination, int64_t count) {
  // Zeroing first gives the fields of a cut-off chunk a defined value: an IHDR that ends after the
  // width reads as height 0 and bit depth 0.
  std::memset(destination, 0, static_cast<size_t>(count));
  std::memcpy(destination, chunk.data, static_cast<size_t>(std::min(count, chunk.length)));
}

void ReadHeaderChunk(const Chunk &chunk, VKImageDescription *description) {
  uint8_t header[kHeaderChunkLength];
  ChunkBytes(chunk, header, kHeaderChunkLength);
  description->width = static_cast<int32_t>(VKLoadBE32(header));
  description->height = static_cast<int32_t>(VKLoadBE32(header + 4));
  uint8_t bitDepth = header[8];
  uint8_t colourType = header[9];
  description->bitsPerComponent = bitDepth;
  // Comes before the colour type, so a 1-bit palette image is described as one-bit with one
  // sample, not as indexed.
  if (bitDepth == 1) {
    description->samplesPerPixel = 1;
    description->colorMode = kVKImageModeOneBit;
    return;
  }
  switch (colourType) {
    case 0:
      description->samplesPerPixel = 1;
      description->colorMode = kVKImageModeGray;
      break;
    case 3:
      // Counts the components of a palette entry, not the single index stored per pixel; the
      // colour mode tells indexed from RGB later.
      description->samplesPerPixel = 3;
      description->colorMode = kVKImageModeIndexed;
      break;
    case 4:
      // Alpha is reported by hasAlpha alone and is not counted as a sample.
      description->samplesPerPixel = 1;
      description->colorMode = kVKImageModeGray;
      description->hasAlpha = 1;
      break;
    case 6:
      description->samplesPerPixel = 3;
      description->colorMode = kVKImageModeRGB;
      description->hasAlpha = 1;
      break;
    default:
      description->samplesPerPixel = 3;
      description->colorMode = kVKImageModeRGB;
      break;
  }
}

void ReadProfileName(const Chunk &chunk, VKImageDescription *description) {
  int64_t limit = std::min(chunk.length, kMaxProfileNameLength);
  // An iCCP chunk starts with the zero-terminated profile name; the compressed profile behind it
  // is not read. Without a zero the name is the first 1024 bytes, or the whole chunk if shorter.
  // An empty name leaves the flag clear.
  const void *zero = std::memchr(chunk.data, 0, static_cast<size_t>(limit));
  int64_t length = zero != nullptr ? static_cast<const uint8_t *>(zero) - chunk.data : limit;
  if (length == 0) return;
  description->profileName =
      VKRef<VKString>::adopt(new VKString(reinterpret_cast<const char *>(chunk.data), length));
  description->flags |= kVKImageFlagProfileName;
}

// Pixels per metre to pixels per inch, snapped to a whole number when
// within 0.05 of one.
double InchResolution(int32_t pixelsPerMetre) {
  double resolution = pixelsPerMetre / kInchesPerMetre;
  double fraction = resolution - std::floor(resolution);
  if ((fraction >= 0.95 && fraction < 1) || (fraction > 0 && fraction < 0.05)) {
    // Adding 0.1 lifts a value just below a whole number over it and leaves one just above in
    // place: 11811 per metre is about 299.9996 and gives 300, 2835 is about 72.009 and gives 72.
    resolution = std::trunc(resolution + 0.1);
  }
  return resolution;
}

void ReadPhysicalChunk(const Chunk &chunk, VKImageDescription *description) {
  uint8_t physical[9];
  ChunkBytes(chunk, physical, sizeof physical);
  // Without the metre unit the two numbers give only a pixel aspect ratio, so both resolutions
  // become 72. A chunk too short to hold the unit byte reads as 0 and ends here too.
  if (physical[8] != kUnitMetre) {
    description->xResolution = kDefaultResolution;
    description->yResolution = kDefaultResolution;
    return;
  }
  description->xResolution = InchResolution(static_cast<int32_t>(VKLoadBE32(physical)));
  description->yResolution = InchResolution(static_cast<int32_t>(VKLoadBE32(physical + 4)));
}

}  // namespace

int VKReadPNGHeader(VKData *data, VKImageDescription *description) {
  if (data == nullptr || description == nullptr || data->bytes() == nullptr) {
    return kVKStatusNoImageData;
  }
  const uint8_t *bytes = data->bytes();
  int64_t end = data->length();
  // Every step moves forward by at least a chunk header and its CRC.
  for (int64_t position = kSignatureLength; position + kChunkHeaderLength <= end;) {
    int64_t length = VKLoadBE32(bytes + position);
    const uint8_t *type = bytes + position + 4;
    int64_t dataStart = position + kChunkHeaderLength;
    // Clips the data to the file, while the step below uses the declared length, so a chunk
    // running past the end finishes the walk. A 13-byte IHDR at 8 has its data at 16 and the next
    // chunk at 33. The 64-bit positions hold any 32-bit length without overflow.
    Chunk chunk = {bytes + dataStart, std::min(length, end - dataStart)};
    if (std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      ReadHeaderChunk(chunk, description);
    } else if (std::memcmp(type, "caBX", 4) == 0) {
      description->flags |= kVKImageFlagCaBXChunk;
    } else if (std::memcmp(type, "iCCP", 4) == 0) {
      ReadProfileName(chunk, description);
    } else if (std::memcmp(type, "pHYs", 4) == 0) {
      ReadPhysicalChunk(chunk, description);
    }
    position = dataStart + length + kChunkCRCLength;
  }
  // Covers a missing pHYs chunk as well as zero and negative results, the latter from stored
  // values above the signed 32-bit range.
  if (!(description->xResolution > 0)) description->xResolution = kDefaultResolution;
  if (!(description->yResolution > 0)) description->yResolution = kDefaultResolution;
  // Runs after the walk because it needs the final sample count and mode. Apart from one-bit
  // images the depth is set to 8, so a 16-bit or 4-bit file is also reported as 8.
  if (description->samplesPerPixel == 1) {
    if (description->bitsPerComponent == 1) {
      description->colorMode = kVKImageModeOneBit;
      description->imageKind = kVKImageKindOneBit;
    } else {
      description->bitsPerComponent = 8;
      description->colorMode = kVKImageModeGray;
      description->imageKind = kVKImageKindGray;
    }
  } else if (description->samplesPerPixel == 3) {
    description->bitsPerComponent = 8;
    description->imageKind =
        description->colorMode == kVKImageModeIndexed ? kVKImageKindIndexed : kVKImageKindRGB;
  } else {
    description->bitsPerComponent = 8;
    description->colorMode = kVKImageModeFourComponent;
    description->imageKind = kVKImageKindOther;
  }
  return 0;
}

int VKReadPNGHeaderInfo(const VKData *data, VKImageInfo *info) {
  if (data == nullptr || info == nullptr || data->bytes() == nullptr) return kVKStatusNoImageData;
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length test comes first so that the comparison stays within the data.
  if (data->length() < 8 || std::memcmp(data->bytes(), kSignature, sizeof kSignature) != 0)
    return kVKStatusNotPNG;
  VKImageDescription description;
  // The cast only fits the reader's parameter type; the reader takes the bytes and the length and
  // writes nothing to them. The info is written only after it succeeds.
  const int status = VKReadPNGHeader(const_cast<VKData *>(data), &description);
  if (status != 0) return status;
  info->pixelWidth = description.width;
  info->pixelHeight = description.height;
  info->bitsPerChannel = description.bitsPerComponent;
  info->colorMode = description.colorMode;
  info->channelCount = description.samplesPerPixel;
  info->hasAlpha = description.hasAlpha;
  info->horizontalResolution = description.xResolution;
  info->verticalResolution = description.yResolution;
  info->colorType = description.imageKind;
  // Adds to flags the info already has. The bits are copied without translation, so the two sets
  // of flag constants must agree in value.
  info->flags |=
      description.flags & (kVKImageInfoProfileDescription | kVKImageInfoContentCredentials);
  if (description.profileName) {
    VKSetImageInfoText(info, kVKImageInfoProfileDescriptionText,
                       description.profileName->cString());
  }
  return 0;
}
