#pragma once

// Image kind codes: four characters read as one 32-bit value, high byte
// first. The same codes serve as link file types.

#include <cstdint>

constexpr uint32_t kVKImageKindTIFF = 0x54494646;       // 'TIFF'
constexpr uint32_t kVKImageKindJPEG = 0x4A504547;       // 'JPEG'
constexpr uint32_t kVKImageKindPDF = 0x50444620;        // 'PDF '
constexpr uint32_t kVKImageKindEPS = 0x45505346;        // 'EPSF'
constexpr uint32_t kVKImageKindPhotoshop = 0x38425053;  // '8BPS'
constexpr uint32_t kVKImageKindPNG = 0x504E4766;        // 'PNGf'
constexpr uint32_t kVKImageKindGIF = 0x47494666;        // 'GIFf'
constexpr uint32_t kVKImageKindBMP = 0x424D5000;        // "BMP" and a zero byte
constexpr uint32_t kVKImageKindPCX = 0x50435800;        // "PCX" and a zero byte
constexpr uint32_t kVKImageKindPICT = 0x50494354;       // 'PICT'

// The kind that the first four bytes announce (fewer bytes count as zeros);
// 0 when none. The tests run in a fixed order and a later match wins.
uint32_t VKImageKindFromSignature(const uint8_t *bytes, int64_t length);
