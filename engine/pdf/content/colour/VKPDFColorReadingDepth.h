#pragma once

// Colour-space and function values nest through inline arrays and
// dictionaries as well as through references; the readers count the levels
// they are inside and pass over values nested deeper than the limit.

#include <cstdint>

class VKPDFColorReadingDepth {
 public:
  static constexpr int32_t kLimit = 32;

  VKPDFColorReadingDepth() { ++level(); }
  ~VKPDFColorReadingDepth() { --level(); }
  VKPDFColorReadingDepth(const VKPDFColorReadingDepth &) = delete;
  VKPDFColorReadingDepth &operator=(const VKPDFColorReadingDepth &) = delete;

  bool tooDeep() const { return level() > kLimit; }

 private:
  // One document is read per thread.
  static int32_t &level() {
    thread_local int32_t value = 0;
    return value;
  }
};
