#pragma once

// Limits of the image decoders against hostile data, in one place.

#include <cstdint>

// Samples (width x height x components, counted in 64 bits) one decoded
// image may hold; larger images are not decoded.
constexpr int64_t kVKPDFMaxImageSamples = int64_t{1} << 28;
// Memory libjpeg may use for one image.
constexpr int64_t kVKPDFMaxJPEGMemory = int64_t{1} << 30;
