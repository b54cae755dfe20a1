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

// sectionsOnly skips the new-document set-up of read, which costs more than
// reading a small file.
inline PhotoshopRead readPhotoshopBytes(const uint8_t *bytes, size_t size,
                                        bool sectionsOnly = false) {
  PhotoshopRead result;
  result.reader =
      VKRef<vkReader::PhotoshopReader>::adopt(vkReader::PhotoshopReader::create(nullptr, nullptr));
  auto stream =
      VKRef<VKInputStream>::adopt(new VKInputStream(bytes, static_cast<int64_t>(size), 0x4D4D));
  result.reader->openFile(stream.get());
  result.reader->prepareToRead();
  result.status = sectionsOnly ? result.reader->readSections() : result.reader->read();
  return result;
}

inline PhotoshopRead readPhotoshopBytes(const std::vector<uint8_t> &bytes,
                                        bool sectionsOnly = false) {
  return readPhotoshopBytes(bytes.data(), bytes.size(), sectionsOnly);
}

inline std::vector<uint8_t> readFileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

inline std::filesystem::path photoshopCorpus() {
  return std::filesystem::path(ARDIX_CORPUS_DIR) / "psd";
}

}  // namespace ardix::testing
