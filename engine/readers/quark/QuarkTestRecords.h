#pragma once

// A version-3 project made in the test: a little-endian header of 256-byte
// blocks and, from offset 512, one chain holding the given records, so that
// the record readers of the passes can be run on chosen bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkTestProject.h"

namespace quarktest {

// Bytes in little-endian order.
inline void put16(std::vector<uint8_t> *bytes, size_t offset, uint32_t value) {
  if (bytes->size() < offset + 2) bytes->resize(offset + 2);
  for (int k = 0; k < 2; ++k) (*bytes)[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}
inline void put32(std::vector<uint8_t> *bytes, size_t offset, uint32_t value) {
  if (bytes->size() < offset + 4) bytes->resize(offset + 4);
  for (int k = 0; k < 4; ++k) (*bytes)[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}
inline void putText(std::vector<uint8_t> *bytes, const std::string &text) {
  bytes->insert(bytes->end(), text.begin(), text.end());
  bytes->push_back(0);
}
// A data record: its 32-bit length and its bytes.
inline std::vector<uint8_t> record(const std::vector<uint8_t> &data) {
  std::vector<uint8_t> out;
  put32(&out, 0, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

struct RecordProject {
  VKRef<VKInputStream> stream;
  VKRef<vkReader::QuarkDocument> document;
  vkReader::QuarkFileMgr *manager = nullptr;
  std::vector<uint8_t> bytes;

  // records: the chain's bytes after the header; header: bytes to put into
  // the header at their offsets before it is opened.
  explicit RecordProject(const std::vector<uint8_t> &records, int32_t version = 816,
                         const std::vector<std::pair<size_t, uint8_t>> &header = {},
                         vkReader::QuarkDocument *made = nullptr) {
    // 256-byte blocks below format 1536, 1024-byte ones from it.
    const bool large = version >= 1536;
    FileBuilder file(large ? 1024 : 256, true);
    file.ensureBlocks(large ? 1 : 2);
    std::memcpy(file.bytes.data(), "\0\0IIXPR3?\0?\0\0\0", 14);
    for (const auto &[offset, value] : header) file.bytes[offset] = value;
    std::vector<uint8_t> payload = records;
    payload.resize(payload.size() + 2048, 0);
    file.writeChain(large ? 2 : 3, payload, large ? 4 : 2);
    bytes = file.bytes;
    stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
    document = VKRef<vkReader::QuarkDocument>::adopt(
        made != nullptr ? made : vkReader::QuarkDocument::create(nullptr, nullptr));
    document->openFile(stream.get());
    manager = document->quarkFileManager();
    manager->formatVersion = version;
    manager->linkWidth = large ? 4 : 2;
    manager->blockCount =
        static_cast<int32_t>(bytes.size() / static_cast<size_t>(file.blockSize()));
    manager->startBlockChain(large ? 1 : 2);
  }
  ~RecordProject() { document->releaseDocumentData(); }
  int64_t errorCount() const {
    return document->dataRec->errors != nullptr ? document->dataRec->errors->count() : 0;
  }
};

}  // namespace quarktest
