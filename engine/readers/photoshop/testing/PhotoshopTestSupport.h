#pragma once

// Reading Photoshop bytes or files in the tests, as the bridge reads them:
// openFile over a stream in memory, prepareToRead, read.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace ardix::testing {

struct PhotoshopRead {
  VKRef<vkReader::PhotoshopReader> reader;
  int32_t status = 0;
  const PhotoshopDocInfo &info() const { return reader->docInfo(); }
};

inline PhotoshopRead readPhotoshopBytes(const std::vector<uint8_t> &bytes) {
  PhotoshopRead result;
  result.reader = VKRef<vkReader::PhotoshopReader>::adopt(vkReader::PhotoshopReader::create(nullptr, nullptr));
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
  result.reader->openFile(stream.get());
  result.reader->prepareToRead();
  result.status = result.reader->read();
  return result;
}

inline std::vector<uint8_t> readFileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

inline std::filesystem::path photoshopCorpus() { return std::filesystem::path(ARDIX_CORPUS_DIR) / "psd"; }

}  // namespace ardix::testing
