#pragma once

// Test support for JBIG2 data: splitting embedded data into the segments a
// /JBIG2Globals stream would hold and the rest.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ardix::testing {

// Splits embedded JBIG2 data into its symbol dictionary segments, as a
// /JBIG2Globals stream would hold them, and the other segments; false when
// the data has no symbol dictionary or a segment header cannot be read.
inline bool SplitSymbolDictionaries(const std::string &data, std::string *globals,
                                    std::string *page) {
  auto number = [&](size_t offset, int size) -> uint32_t {
    uint32_t value = 0;
    for (int index = 0; index < size; ++index) {
      value = (value << 8) | static_cast<uint8_t>(data[offset + static_cast<size_t>(index)]);
    }
    return value;
  };
  size_t position = 0;
  while (position < data.size()) {
    if (position + 11 > data.size()) return false;
    uint32_t segment = number(position, 4);
    uint8_t flags = static_cast<uint8_t>(data[position + 4]);
    size_t cursor = position + 5;
    uint32_t referred = static_cast<uint8_t>(data[cursor]) >> 5;
    if (referred == 7) {
      referred = number(cursor, 4) & 0x1FFFFFFF;
      cursor += 4 + (referred + 8) / 8;
    } else {
      cursor += 1;
    }
    int referenceSize = segment <= 256 ? 1 : segment <= 65536 ? 2 : 4;
    cursor += referred * static_cast<size_t>(referenceSize);
    cursor += (flags & 0x40) != 0 ? 4 : 1;
    if (cursor + 4 > data.size()) return false;
    uint32_t length = number(cursor, 4);
    cursor += 4;
    if (length == 0xFFFFFFFF || cursor + length > data.size()) return false;
    std::string bytes = data.substr(position, cursor + length - position);
    ((flags & 0x3F) == 0 ? globals : page)->append(bytes);
    position = cursor + length;
  }
  return !globals->empty();
}

}  // namespace ardix::testing
