#include "engine/images/VKImageKind.h"

uint32_t VKImageKindFromSignature(const uint8_t *bytes, int64_t length) {
  uint32_t first = 0;
  for (int index = 0; index < 4; ++index) {
    first = (first << 8) | (bytes != nullptr && index < length ? bytes[index] : 0);
  }
  const uint32_t firstTwo = first >> 16;
  const uint32_t firstThree = first >> 8;
  uint32_t kind = 0;
  if (first == 0x4D4D002A || first == 0x49492A00) kind = kVKImageKindTIFF;
  if (firstTwo == 0xFFD8) kind = kVKImageKindJPEG;
  if (first == VKFileTypeCode("%PDF")) kind = kVKImageKindPDF;
  if (first == VKFileTypeCode("%!PS") || first == 0xC5D0D3C6) kind = kVKImageKindEPS;  // text or DOS binary
  if (first == VKFileTypeCode("8BPS")) kind = kVKImageKindPhotoshop;
  if (first == 0x89504E47) kind = kVKImageKindPNG;
  if (firstThree == 0x474946) kind = kVKImageKindGIF;  // "GIF"
  if (firstTwo == 0x424D) kind = kVKImageKindBMP;      // "BM"
  if (firstTwo == 0x5043) kind = kVKImageKindPCX;      // "PC"
  return kind;
}
