#pragma once

// Text conversions of Photoshop data, in Photoshop files and in the
// resources TIFF files carry: Mac Roman names and UTF-16 strings to UTF-8.

#include <cstdint>
#include <string>

#include "engine/foundation/strings/VKUniStr.h"

std::string PhotoshopMacRomanToUTF8(const uint8_t *bytes, int64_t count);
// Lone surrogates become U+FFFD.
std::string PhotoshopUTF16ToUTF8(const char16_t *units, int64_t count);
inline std::string PhotoshopUTF16ToUTF8(const std::u16string &text) {
  return PhotoshopUTF16ToUTF8(text.data(), static_cast<int64_t>(text.size()));
}
inline std::string PhotoshopUTF8(const VKUniStr1024 &record) {
  return PhotoshopUTF16ToUTF8(record.units, record.count > 1024 ? 1024 : record.count);
}
