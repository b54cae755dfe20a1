#include "platform/imageio/PSDEncoder.h"

#include <cmath>

namespace ardix::platform {

namespace {

// The largest side a version 1 file holds.
constexpr int32_t kMaxSide = 30 * 1000;

void put16(std::vector<uint8_t> *out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value >> 8));
  out->push_back(static_cast<uint8_t>(value));
}

void put32(std::vector<uint8_t> *out, uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xFFFF);
}

// Dots per inch as 16.16 fixed point.
uint32_t fixed(double value) { return static_cast<uint32_t>(std::lround(value * 65536)); }

}  // namespace

bool EncodePSD(const BitmapImage &image, const std::optional<ImageResolution> &resolution,
               std::vector<uint8_t> *output) {
  if (output == nullptr || image.width < 1 || image.height < 1 || image.width > kMaxSide ||
      image.height > kMaxSide ||
      image.pixels.size() !=
          static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return false;
  std::vector<uint8_t> out;
  const char signature[] = "8BPS";
  out.insert(out.end(), signature, signature + 4);
  put16(&out, 1);               // version
  out.insert(out.end(), 6, 0);  // reserved
  put16(&out, 4);               // channels: R, G, B, A
  put32(&out, static_cast<uint32_t>(image.height));
  put32(&out, static_cast<uint32_t>(image.width));
  put16(&out, 8);  // bits per channel
  put16(&out, 3);  // RGB
  put32(&out, 0);  // colour mode data
  if (resolution) {
    // Image resource 0x03ED, ResolutionInfo: pixels per inch, both axes.
    std::vector<uint8_t> info;
    put32(&info, fixed(resolution->horizontal));
    put16(&info, 1);
    put16(&info, 1);
    put32(&info, fixed(resolution->vertical));
    put16(&info, 1);
    put16(&info, 1);
    std::vector<uint8_t> block = {'8', 'B', 'I', 'M'};
    put16(&block, 0x03ED);
    put16(&block, 0);  // empty name, padded to even
    put32(&block, static_cast<uint32_t>(info.size()));
    block.insert(block.end(), info.begin(), info.end());
    put32(&out, static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
  } else {
    put32(&out, 0);
  }
  put32(&out, 0);  // layer and mask information
  put16(&out, 0);  // raw image data
  const size_t plane = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  const size_t start = out.size();
  out.resize(start + plane * 4);
  for (size_t index = 0; index < plane; ++index) {
    for (size_t channel = 0; channel < 4; ++channel) {
      out[start + channel * plane + index] = image.pixels[index * 4 + channel];
    }
  }
  *output = std::move(out);
  return true;
}

}  // namespace ardix::platform
