#pragma once

// A range of UTF-16 positions in a text: a location and a length.

#include <algorithm>
#include <cstddef>

namespace ardix::platform {

struct TextRange {
  size_t location = 0;
  size_t length = 0;

  size_t end() const { return location + length; }
  bool contains(size_t index) const { return index >= location && index < end(); }
  bool operator==(const TextRange &) const = default;

  // The part of the range that lies within a text of the given length.
  TextRange clampedTo(size_t textLength) const {
    const size_t start = std::min(location, textLength);
    const size_t stop = std::min(length, textLength - start) + start;
    return {start, stop - start};
  }
};

}  // namespace ardix::platform
