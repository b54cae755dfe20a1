#pragma once

// Small conversions between files, byte vectors and the engine's data and
// path objects that many tests need.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKFilePath.h"

namespace ardix::testing {

// The whole file's bytes (none when it cannot be read).
inline std::vector<uint8_t> FileBytes(const std::filesystem::path &path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// A new data object holding a copy of bytes.
inline VKRef<VKData> DataOf(const std::vector<uint8_t> &bytes) {
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// A file path object for a path of the file system.
inline VKRef<VKFilePath> PathOf(const std::filesystem::path &path) {
  return VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
}

}  // namespace ardix::testing
