#pragma once

// Image kind codes: four characters read as one 32-bit value, high byte
// first. The same codes serve as link file types.

#include <cstdint>

#include "engine/foundation/strings/VKFourCharCode.h"

constexpr uint32_t kVKImageKindTIFF = VKFileTypeCode("TIFF");
constexpr uint32_t kVKImageKindJPEG = VKFileTypeCode("JPEG");
constexpr uint32_t kVKImageKindPDF = VKFileTypeCode("PDF ");
constexpr uint32_t kVKImageKindEPS = VKFileTypeCode("EPSF");
constexpr uint32_t kVKImageKindPhotoshop = VKFileTypeCode("8BPS");
constexpr uint32_t kVKImageKindPNG = VKFileTypeCode("PNGf");
constexpr uint32_t kVKImageKindGIF = VKFileTypeCode("GIFf");
constexpr uint32_t kVKImageKindBMP = VKFileTypeCode("BMP\0");
constexpr uint32_t kVKImageKindPCX = VKFileTypeCode("PCX\0");
constexpr uint32_t kVKImageKindPICT = VKFileTypeCode("PICT");

// The kind that the first four bytes announce (fewer bytes count as zeros),
// by the foundation's signature test, or PCX for "PC"; 0 when none.
uint32_t VKImageKindFromSignature(const uint8_t *bytes, int64_t length);
