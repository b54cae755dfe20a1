#pragma once

// Memory for the bytes and map entries a writer keeps while parts are
// written and drops all at once: each piece is carved from large blocks
// instead of being a heap allocation of its own, and dropping them lets go
// of the blocks instead of freeing every piece. A map kept here must be
// emptied (made anew on this memory) before the memory is released.

#include <cstring>
#include <memory_resource>
#include <string_view>

class IDMLKeptMemory : public std::pmr::monotonic_buffer_resource {
 public:
  // Blocks start at 64 KB, about what a page's kept ranges take.
  IDMLKeptMemory() : std::pmr::monotonic_buffer_resource(64 << 10) {}

  // A copy of the bytes that lasts until the memory is released.
  std::string_view keep(std::string_view bytes) {
    if (bytes.empty()) return {};
    auto *copy = static_cast<char *>(allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return {copy, bytes.size()};
  }

  // Makes the maps empty, with no node or bucket left in this memory, then
  // lets go of the memory.
  template <typename... Maps>
  void dropAll(Maps &...maps) {
    ((maps = Maps(this)), ...);
    release();
  }
};
