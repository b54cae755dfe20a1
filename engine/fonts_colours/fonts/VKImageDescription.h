#pragma once

// The description of a placed image that the image-header readers fill
// without decoding its pixels: size, depth, colour mode, resolution and
// profile name.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

// colorMode values.
constexpr int32_t kVKImageModeOneBit = 1;
constexpr int32_t kVKImageModeGray = 2;
constexpr int32_t kVKImageModeRGB = 3;
constexpr int32_t kVKImageModeFourComponent = 4;
constexpr int32_t kVKImageModeIndexed = 255;

// imageKind values, shared by every header reader.
constexpr int32_t kVKImageKindOneBit = 83;
constexpr int32_t kVKImageKindGray = 84;
constexpr int32_t kVKImageKindIndexed = 85;
constexpr int32_t kVKImageKindRGB = 86;
constexpr int32_t kVKImageKindOther = 88;

// flags bits.
constexpr uint32_t kVKImageFlagProfileName = 0x8;
constexpr uint32_t kVKImageFlagCaBXChunk = 0x200;

struct VKImageDescription {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerComponent = 0;
  int32_t colorMode = 0;
  int32_t samplesPerPixel = 0;
  int32_t hasAlpha = 0;
  // Pixels per inch.
  double xResolution = 0;
  double yResolution = 0;
  int32_t imageKind = 0;
  uint32_t flags = 0;
  VKRef<VKString> profileName;
};
