#pragma once

// Small fixtures of the image reader tests: a reader of a chosen document
// type with its defaults, encoded images made in memory, streams over
// bytes and files, and a temporary folder.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"

namespace ardix::testing {

class ImageTestDocument : public vkReader::VKDocument {
 public:
  ImageTestDocument(VKFilePath *path, uint32_t type) : VKDocument(path, nullptr, type) {
    VKInitDocumentDefaults(dataRec);
    VKCreateDefaultStylesAndSwatches(dataRec, 0);
  }

 protected:
  ~ImageTestDocument() override = default;
};

class ImageTemporaryFolder {
 public:
  ImageTemporaryFolder() {
    char name[] = "/tmp/ardix-images-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~ImageTemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

inline void writeFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline VKRef<VKInputStream> memoryStream(const std::vector<uint8_t> &bytes) {
  return VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949));
}

inline VKRef<VKInputStream> fileStream(const std::filesystem::path &path) {
  auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
  return VKRef<VKInputStream>::adopt(file->openInputStream());
}

// An 8-bit grey TIFF of width x height pixels at the resolution (0: none
// recorded, which readers take for 72), every pixel value.
inline std::vector<uint8_t> grayTIFF(int32_t width, int32_t height, double resolution,
                                     uint8_t value = 0x80) {
  VKTIFFWriterState state;
  state.width = width;
  state.height = height;
  state.colorMode = kVKTIFFModeGray;
  state.bitsPerSample = 8;
  state.xResolution = resolution;
  state.yResolution = resolution;
  VKTIFFSetUpDirectory(&state, 0);
  VKTIFFWriteHeader(&state);
  VKTIFFReserveImageData(&state);
  for (int64_t index = 0; index < int64_t{width} * height; ++index) VKTIFFPutByte(&state, value);
  const uint8_t *bytes = state.output->bytes();
  return std::vector<uint8_t>(bytes, bytes + state.output->length());
}

}  // namespace ardix::testing
