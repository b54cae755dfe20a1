// Photoshop pixel planes (raw, PackBits or zip, 1 to 32 bits per channel)
// to whole TIFF files in memory with interleaved 8-bit samples: the
// composite image and each layer's image.

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/bytes/VKInflate.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace vkReader {

namespace {

enum Compression : uint16_t { kRaw = 0, kPackBits = 1, kZip = 2, kZipPredicted = 3 };

// The largest expansion of compressed data (zlib's), so that a small file
// cannot make the reader set aside more than its data can fill.
constexpr int64_t kLargestExpansion = 1032;

struct TIFFLayout {
  int32_t code;
  int32_t samples;
};

TIFFLayout layoutFor(uint16_t colorMode) {
  switch (colorMode) {
    case kPhotoshopModeBitmap:
      return {kVKTIFFModeBitmap, 1};
    case kPhotoshopModeGray:
      return {kVKTIFFModeGray, 1};
    case kPhotoshopModeIndexed:
      return {kVKTIFFModeIndexed, 1};
    case kPhotoshopModeRGB:
      return {kVKTIFFModeRGB, 3};
    case kPhotoshopModeDuotone:
      return {kVKTIFFModeGray, 1};
    case kPhotoshopModeLab:
      return {kVKTIFFModeLab, 3};
    default:
      return {kVKTIFFModeCMYK, 4};
  }
}

// An 8-bit sample as the TIFF holds it: ink samples inverted (Photoshop
// stores 0 for full ink), Lab a and b made signed.
uint8_t convertSample(uint8_t value, int32_t code, int32_t sample) {
  if (code == kVKTIFFModeCMYK && sample < 4) return static_cast<uint8_t>(255 - value);
  if (code == kVKTIFFModeLab && (sample == 1 || sample == 2))
    return static_cast<uint8_t>(value - 128);
  return value;
}

uint8_t eightBits(const uint8_t *plane, int64_t index, int32_t depth) {
  if (depth == 16) {
    const uint32_t value = VKLoadBE16(plane + 2 * index);
    return static_cast<uint8_t>(value / 257);
  }
  if (depth == 32) {
    const uint8_t *at = plane + 4 * index;
    const uint32_t bits = VKLoadBE32(at);
    const float value = std::bit_cast<float>(bits);
    if (!(value > 0)) return 0;  // NaN too
    if (value >= 1) return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
  }
  return plane[index];
}

// A sample of a plane as the TIFF holds it. A 16-bit Lab a or b value is made
// signed at its own depth and then cut to 8 bits, so that the neutral 32768
// gives 0 and the range -128 to 127 is kept whole; cutting it to 8 bits
// first would turn every neutral grey one step green and blue.
uint8_t tiffSample(const uint8_t *plane, int64_t index, int32_t depth, int32_t code,
                   int32_t sample) {
  if (depth == 16 && code == kVKTIFFModeLab && (sample == 1 || sample == 2)) {
    const int32_t value = static_cast<int32_t>(VKLoadBE16(plane + 2 * index)) - 32768;
    return static_cast<uint8_t>(value >> 8);
  }
  return convertSample(eightBits(plane, index, depth), code, sample);
}

// Undoes the per-row prediction of zip data with prediction.
void unpredict(uint8_t *plane, int64_t width, int64_t height, int32_t depth) {
  if (depth == 8) {
    for (int64_t row = 0; row < height; ++row) {
      uint8_t *line = plane + row * width;
      for (int64_t x = 1; x < width; ++x) line[x] = static_cast<uint8_t>(line[x] + line[x - 1]);
    }
  } else if (depth == 16) {
    for (int64_t row = 0; row < height; ++row) {
      uint8_t *line = plane + row * width * 2;
      for (int64_t x = 1; x < width; ++x) {
        const uint32_t previous = VKLoadBE16(line + 2 * x - 2);
        const uint32_t delta = VKLoadBE16(line + 2 * x);
        VKStoreBE16(line + 2 * x, static_cast<uint16_t>(previous + delta));
      }
    }
  } else if (depth == 32) {
    // Byte deltas over the row, whose bytes are grouped by significance.
    std::vector<uint8_t> row(static_cast<size_t>(width * 4));
    for (int64_t y = 0; y < height; ++y) {
      uint8_t *line = plane + y * width * 4;
      for (int64_t x = 1; x < width * 4; ++x) line[x] = static_cast<uint8_t>(line[x] + line[x - 1]);
      for (int64_t x = 0; x < width; ++x) {
        for (int64_t byte = 0; byte < 4; ++byte) row[x * 4 + byte] = line[byte * width + x];
      }
      std::memcpy(line, row.data(), row.size());
    }
  }
}

}  // namespace

int64_t PhotoshopReader::unpackBits(uint8_t *destination, int64_t count, int64_t planeSize,
                                    int32_t code, int32_t stride, int32_t sample) {
  if (fileMgr_ == nullptr || destination == nullptr || planeSize < 1 || stride < 1) return 0;
  uint8_t *at = destination + sample;
  int64_t inPlane = 0;
  int64_t written = 0;
  const auto put = [&](uint8_t value) {
    *at = value;
    ++written;
    --count;
    if (inPlane + 1 >= planeSize) {
      inPlane = 0;
      ++sample;
      at = destination + sample;
    } else {
      ++inPlane;
      at += stride;
    }
  };
  while (count > 0 && !fileMgr_->atEnd()) {
    const uint8_t control = fileMgr_->readByte();
    if (control == 128) continue;
    if (control > 128) {
      if (fileMgr_->atEnd()) break;
      const uint8_t value = convertSample(fileMgr_->readByte(), code, sample);
      for (int repeat = 257 - control; repeat > 0 && count > 0; --repeat) put(value);
    } else {
      for (int copy = control + 1; copy > 0 && count > 0 && !fileMgr_->atEnd(); --copy) {
        put(convertSample(fileMgr_->readByte(), code, sample));
      }
    }
  }
  return written;
}

// Every plane is decoded to 8-bit samples by its depth, so the TIFF's 8 bits
// per sample hold: raw single-sample planes of 16 or 32 bits are converted
// too, 32-bit samples are the floats (0 to 1) Photoshop stores, and a depth
// the planes cannot have (bitmap but not 1 bit, or other than 1, 8, 16 and
// 32) gives no image. Ink samples are inverted by the TIFF's CMYK code at
// every depth, so multichannel planes read as the CMYK they are written as.
// Raw composite planes have no row byte counts, so none are skipped. A
// layer's channels go to their samples by channel id (-1 the transparency,
// the last sample), not by their order: writers order them freely, and a
// user mask (-2) must not take a colour sample. The composite has an extra
// (alpha) sample only when it has more channels than colour samples: a file
// with fewer has no transparency to give it.
VKData *PhotoshopReader::readImageData(int32_t width, int32_t height, PhotoshopLayerRec *layer) {
  if (fileMgr_ == nullptr || fileMgr_->atEnd() || width < 1 || height < 1) return nullptr;
  PhotoshopFileMgr *file = fileMgr_;
  const int32_t depth = info_.depth;
  const bool bitmap = info_.colorMode == kPhotoshopModeBitmap;
  if (bitmap != (depth == 1) || (depth != 1 && depth != 8 && depth != 16 && depth != 32))
    return nullptr;
  const int64_t pixels = int64_t{width} * height;
  if (pixels > gPhotoshopMaxPixels) return nullptr;

  const TIFFLayout layout = layoutFor(info_.colorMode);
  int32_t extra = 0;
  if (layer != nullptr) {
    layer->colorMode = info_.colorMode;
    for (const PhotoshopChannelInfo &channel : layer->channels) {
      if (channel.id == -1) extra = 1;
    }
  } else {
    extra = info_.channels > layout.samples ? 1 : 0;
  }
  if (bitmap) extra = 0;
  const int32_t channels = layout.samples + extra;
  if (layer == nullptr) info_.compositeHasAlpha = static_cast<uint16_t>(extra);

  const int64_t rowBytes = bitmap ? (int64_t{width} + 7) / 8 : int64_t{width} * channels;
  const int64_t dataSize = rowBytes * height;
  if (dataSize > (file->remaining() + 64) * kLargestExpansion) return nullptr;

  VKTIFFWriterState state;
  state.width = width;
  state.height = height;
  state.xResolution = info_.dpi;
  state.yResolution = info_.dpi;
  state.colorMode = layout.code;
  state.bitsPerSample = bitmap ? 1 : 8;
  state.extraSamples = extra;
  if (layout.code == kVKTIFFModeIndexed) {
    for (int index = 0; index < 768; ++index)
      state.palette[index] = static_cast<uint16_t>(info_.colorTable[index] * 257);
  }
  VKTIFFSetUpDirectory(&state, layout.code == kVKTIFFModeLab ? 1 : 0);
  if (!state.output) return nullptr;
  VKTIFFWriteHeader(&state);
  VKTIFFReserveImageData(&state);
  if (state.writePosition == nullptr || state.remaining < dataSize) return nullptr;
  uint8_t *destination = state.writePosition;
  std::memset(destination, 0, static_cast<size_t>(dataSize));

  // One plane of one channel as stored, then converted into its sample.
  const int64_t planeBytes = bitmap ? dataSize : pixels * (depth / 8);
  const int64_t countBytes = isLarge() ? 4 : 2;
  std::vector<uint8_t> plane;
  const auto place = [&](const uint8_t *source, int32_t sample) {
    if (bitmap) {
      std::memcpy(destination, source, static_cast<size_t>(dataSize));
      return;
    }
    uint8_t *out = destination + sample;
    for (int64_t index = 0; index < pixels; ++index, out += channels) {
      *out = tiffSample(source, index, depth, layout.code, sample);
    }
  };
  // Reads one plane at the stream's position; available bounds zip data.
  const auto readPlane = [&](uint16_t compression, int64_t available, bool skipCounts) -> bool {
    plane.assign(static_cast<size_t>(planeBytes), 0);
    switch (compression) {
      case kRaw: {
        int64_t count = 0;
        file->stream()->read(plane.data(), std::min(planeBytes, available), &count);
        return true;
      }
      case kPackBits:
        if (skipCounts) file->skip(countBytes * height);
        unpackBits(plane.data(), planeBytes, planeBytes, 0, 1, 0);
        return true;
      case kZip:
      case kZipPredicted: {
        const int64_t length = std::min(available, file->remaining());
        VKRef<VKData> packed = VKRef<VKData>::adopt(file->stream()->readData(length));
        if (!packed) return false;
        VKInflateToBuffer(packed->bytes(), length, VKInflateFormat::zlib, plane.data(), planeBytes,
                          nullptr);
        if (compression == kZipPredicted && !bitmap) unpredict(plane.data(), width, height, depth);
        return true;
      }
      default:
        return false;
    }
  };

  if (layer == nullptr) {
    const uint16_t compression = file->readUInt16();
    if (compression > kZipPredicted) return nullptr;
    const int32_t stored = info_.channels;
    if (compression == kPackBits) file->skip(countBytes * height * stored);
    if (compression == kZip || compression == kZipPredicted) {
      // One zlib stream holds every plane.
      const int64_t length = file->remaining();
      VKRef<VKData> packed = VKRef<VKData>::adopt(file->stream()->readData(length));
      if (!packed) return nullptr;
      const int64_t planes = std::min<int64_t>(stored, channels);
      std::vector<uint8_t> all(static_cast<size_t>(planeBytes * planes), 0);
      VKInflateToBuffer(packed->bytes(), length, VKInflateFormat::zlib, all.data(),
                        static_cast<int64_t>(all.size()), nullptr);
      for (int32_t channel = 0; channel < planes; ++channel) {
        uint8_t *source = all.data() + channel * planeBytes;
        if (compression == kZipPredicted && !bitmap) unpredict(source, width, height, depth);
        place(source, channel);
      }
    } else {
      for (int32_t channel = 0; channel < stored && channel < channels && !file->atEnd();
           ++channel) {
        readPlane(compression, planeBytes, false);
        place(plane.data(), channel);
      }
    }
  } else {
    for (const PhotoshopChannelInfo &channel : layer->channels) {
      const int64_t start = file->position();
      const int64_t next = start + channel.dataLength;
      int32_t sample = -1;
      if (channel.id >= 0 && channel.id < layout.samples) sample = channel.id;
      if (channel.id == -1 && extra == 1) sample = layout.samples;
      if (sample >= 0 && channel.dataLength >= 2 && !file->atEnd()) {
        const uint16_t compression = file->readUInt16();
        if (readPlane(compression, channel.dataLength - 2, true)) place(plane.data(), sample);
      }
      file->seek(next);
    }
  }
  return state.output.detach();
}

}  // namespace vkReader
