#pragma once

// A version-3 project made in the test: a little-endian header of 256-byte
// blocks and, from offset 512, one chain holding the given records, so that
// the record readers of the passes can be run on chosen bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/testing/QuarkTestProject.h"

namespace quarktest {

// Adds more at the end of bytes.
inline void append(std::vector<uint8_t> *bytes, const std::vector<uint8_t> &more) {
  bytes->insert(bytes->end(), more.begin(), more.end());
}

// A four-character code as the big-endian number the records store.
constexpr int32_t tag(char a, char b, char c, char d) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
                              static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 |
                              static_cast<uint8_t>(d));
}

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
  // the header at their offsets before it is opened; chains: further chains
  // of 2-byte links (a story's text, say), each from the block given, which
  // must lie past the records' chain.
  explicit RecordProject(const std::vector<uint8_t> &records, int32_t version = 816,
                         const std::vector<std::pair<size_t, uint8_t>> &header = {},
                         vkReader::QuarkDocument *made = nullptr,
                         const std::vector<std::pair<int32_t, std::vector<uint8_t>>> &chains = {}) {
    // 256-byte blocks below format 1536, 1024-byte ones from it.
    const bool large = version >= 1536;
    FileBuilder file(large ? 1024 : 256, true);
    file.ensureBlocks(large ? 1 : 2);
    std::memcpy(file.bytes.data(), "\0\0IIXPR3?\0?\0\0\0", 14);
    for (const auto &[offset, value] : header) file.bytes[offset] = value;
    std::vector<uint8_t> payload = records;
    payload.resize(payload.size() + 2048, 0);
    file.writeChain(large ? 2 : 3, payload, large ? 4 : 2);
    for (const auto &[first, chain] : chains) file.writeChain(first, chain, 2);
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

// The bytes of the empty records a version-3 project's pass reads after its
// version record and before its first spread record: one more (the font
// names) from format 816.
inline size_t recordsBeforeSpreads(uint16_t version) { return version >= 816 ? 52 : 48; }

// One spread record as the version-3 pass reads it: 2 skipped bytes, the
// page list (a 16-bit page count, two bytes, 60-byte page entries), the
// empty guide and page records of each page and of the spread, the master
// name, the item count and the items' bytes.
struct SpreadBytes {
  std::vector<uint8_t> pageList;
  int32_t pages = 1;
  std::string name;
  int32_t itemCount = 0;
  std::vector<uint8_t> items;
};

// A page list of pages entries (or exactly length bytes when given) whose
// pages are width x height points at the origin.
// section: the first page's number in its section; format its numbering.
inline std::vector<uint8_t> pageList(int16_t pages, double width = 612, double height = 792,
                                     size_t length = 0, int16_t section = 0, uint8_t format = 0) {
  std::vector<uint8_t> list(length != 0 ? length : 4 + 60 * static_cast<size_t>(pages), 0);
  put16(&list, 0, static_cast<uint16_t>(pages));
  for (int16_t page = 0; page < pages && 4 + 60 * static_cast<size_t>(page + 1) <= list.size();
       ++page) {
    const size_t at = 4 + 60 * static_cast<size_t>(page);
    put32(&list, at + 8, static_cast<uint32_t>(height * 65536));
    put32(&list, at + 12, static_cast<uint32_t>(width * 65536 * (page + 1)));
    put32(&list, at + 4, static_cast<uint32_t>(width * 65536 * page));
    put16(&list, at + 32, static_cast<uint16_t>(section != 0 ? section + page : 0));
    list[at + 34] = format;
  }
  return list;
}

inline SpreadBytes templateSpread() { return SpreadBytes{pageList(1), 1, "", 0, {}}; }

// The records of a project of the format version (its version record
// first) up to and with the spreads.
inline std::vector<uint8_t> spreadRecords(const std::vector<SpreadBytes> &spreads,
                                          uint16_t version = 816) {
  std::vector<uint8_t> bytes =
      record({static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(version), 0, 0});
  bytes.resize(recordsBeforeSpreads(version) + 8, 0);
  for (const SpreadBytes &spread : spreads) {
    bytes.push_back(0);
    bytes.push_back(0);
    const auto list = record(spread.pageList);
    bytes.insert(bytes.end(), list.begin(), list.end());
    // Guides and page records of each page, then of the spread, a skipped
    // record and the page extras of "II" files.
    bytes.resize(bytes.size() + 8 * static_cast<size_t>(std::max(spread.pages, 0)) + 12, 0);
    std::vector<uint8_t> name(spread.name.begin(), spread.name.end());
    if (!name.empty()) name.push_back(0);
    const auto nameRecord = record(name);
    bytes.insert(bytes.end(), nameRecord.begin(), nameRecord.end());
    put32(&bytes, bytes.size(), static_cast<uint32_t>(spread.itemCount));
    bytes.insert(bytes.end(), spread.items.begin(), spread.items.end());
  }
  return bytes;
}

}  // namespace quarktest
