#pragma once

// The byte order of a QuarkXPress project's values: a value is swapped
// unless its order mark is "II". Most values follow the file's byte order;
// from format 2560 some follow a second order mark. It reads the file
// manager's marks and format version at each swap.

#include <cstdint>

namespace vkReader {

class QuarkByteSwapper {
 public:
  QuarkByteSwapper(const int32_t &byteOrder, const int16_t &secondByteOrder,
                   const int32_t &formatVersion)
      : byteOrder_(byteOrder), secondByteOrder_(secondByteOrder), formatVersion_(formatVersion) {}
  QuarkByteSwapper(const QuarkByteSwapper &) = delete;
  QuarkByteSwapper &operator=(const QuarkByteSwapper &) = delete;

  void swap16(void *value) const;
  void swap32(void *value) const;
  void swapDouble(void *value) const;
  void swap16BySecondOrder(void *value) const;
  void swap32BySecondOrder(void *value) const;
  // By the file's order below format 2560, by the second order from it.
  void swap16ForVersion(void *value) const;
  void swap32ForVersion(void *value) const;

 private:
  const int32_t &byteOrder_;
  const int16_t &secondByteOrder_;
  const int32_t &formatVersion_;
};

}  // namespace vkReader
