/*
 * Builds picture bytes for tests through chained calls that append to one vector and return the
 * same object, so the order of the calls is the order in the data. colourSpaceEntry uses the same
 * calls to wrap finished content in a table entry header.
 */
#pragma once

// Building picture data for the vector-picture tests: little-endian values,
// four-character codes, big-endian opcodes and float32 operands.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"

namespace vkReader::testing {

struct PictBytes {
  std::vector<uint8_t> bytes;

  PictBytes &i32(int32_t value) {
    // Low byte first: 0x01020304 is stored as 04 03 02 01. The unsigned cast keeps the sign bit
    // from spreading in the shift.
    for (int k = 0; k < 4; ++k)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k)));
    return *this;
  }
  PictBytes &i16(int16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    return *this;
  }
  PictBytes &f32(float value) {
    uint32_t raw = 0;
    std::memcpy(&raw, &value, 4);
    return i32(static_cast<int32_t>(raw));
  }
  // The array of five takes four letters and the terminating null, so a literal of another length
  // does not compile.
  PictBytes &code(const char (&letters)[5]) { return i32(VKQuarkPictCode(letters)); }
  // A big-endian four-character code ("CS" operands).
  PictBytes &codeBigEndian(const char (&letters)[5]) { return text(std::string(letters, 4)); }
  PictBytes &op(const char (&letters)[3]) { return text(std::string(letters, 2)); }
  PictBytes &text(const std::string &value) {
    bytes.insert(bytes.end(), value.begin(), value.end());
    return *this;
  }
  PictBytes &u8(uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  PictBytes &zeros(size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return *this;
  }
  PictBytes &append(const PictBytes &other) {
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    return *this;
  }
  int64_t size() const { return static_cast<int64_t>(bytes.size()); }
};

// A colour-space table entry: the 32-byte header and the content.
inline PictBytes colourSpaceEntry(int32_t id, int32_t key, char kindLetter,
                                  const PictBytes &content) {
  // The offsets must match those VKQuarkReadPictColorSpaces reads: id at 0, key at 5, letter at
  // 15, content length at 24, content at 32.
  PictBytes entry;
  entry.i32(id).u8(0).i32(key).zeros(3).zeros(3).u8(static_cast<uint8_t>(kindLetter)).zeros(8);
  entry.i32(static_cast<int32_t>(content.size())).zeros(4).append(content);
  return entry;
}

}  // namespace vkReader::testing
