#pragma once

// Test-only writer of InDesign container files: header pages, a page map
// under a root page, record pages (tag and data records) and the object data
// in page pieces, blocks and continued blocks, in either byte order.
//
// Layout of the file built: page 0 and 1 the headers, pages 2 to 5 empty,
// page 6 the page-map root, page 7 the only map page, content from page 8.
// Every record page and block page gets a page-map slot (1, 2, ...) and names
// it in its trailer; page pieces are addressed physically and need none.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ardix::testing {

// Writes numbers in one byte order into a growing byte string.
class IDBytes {
 public:
  explicit IDBytes(bool littleEndian = true) : little_(littleEndian) {}

  IDBytes &u8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  IDBytes &u16(uint16_t value) {
    if (little_) {
      u8(static_cast<uint8_t>(value)).u8(static_cast<uint8_t>(value >> 8));
    } else {
      u8(static_cast<uint8_t>(value >> 8)).u8(static_cast<uint8_t>(value));
    }
    return *this;
  }
  IDBytes &u32(uint32_t value) {
    if (little_) {
      u16(static_cast<uint16_t>(value)).u16(static_cast<uint16_t>(value >> 16));
    } else {
      u16(static_cast<uint16_t>(value >> 16)).u16(static_cast<uint16_t>(value));
    }
    return *this;
  }
  // Two 32-bit words: the low word first in little-endian data, the high
  // word first in big-endian data, as the readers take doubles.
  IDBytes &real(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (little_) return u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
    return u32(static_cast<uint32_t>(bits >> 32)).u32(static_cast<uint32_t>(bits));
  }
  IDBytes &text(const std::string &value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  IDBytes &raw(const std::vector<uint8_t> &value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  // A string field: count 0, the count, one run of 8-bit characters.
  IDBytes &string8(const std::string &value) {
    u16(0).u16(static_cast<uint16_t>(value.size()));
    u16(static_cast<uint16_t>(0x4000 | value.size()));
    return text(value);
  }
  // A packet: tag, length, payload.
  IDBytes &packet(uint32_t tag, const std::vector<uint8_t> &payload) {
    u32(tag).u32(static_cast<uint32_t>(payload.size()));
    return raw(payload);
  }

  bool littleEndian() const { return little_; }
  const std::vector<uint8_t> &bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  bool little_;
  std::vector<uint8_t> bytes_;
};

class IDContainerWriter {
 public:
  static constexpr int64_t kPage = 4096;
  static constexpr int32_t kRootPage = 6;
  static constexpr int32_t kMapPage = 7;
  static constexpr int32_t kFirstContentPage = 8;

  explicit IDContainerWriter(bool littleEndian = true, uint32_t major = 8, uint32_t minor = 0)
      : little_(littleEndian), major_(major), minor_(minor) {}

  IDBytes bytesInOrder() const { return IDBytes(little_); }

  void setKind(const std::string &kind) { kind_ = kind; }
  void setSequences(uint64_t first, uint64_t second) { sequences_ = {first, second}; }
  void setMetadataPages(uint32_t first, uint32_t second) { metadataPages_ = {first, second}; }
  void setRootPage(uint32_t root) { rootField_ = root; }
  void setReversedSignature(bool reversed) { reversedSignature_ = reversed; }

  void addTag(int32_t objectId, int32_t classCode) {
    tags_.push_back(record(0, objectId, classCode, 0));
  }

  // One piece at byte 0 of its own physical page.
  void addPagePiece(int32_t objectId, int32_t sequence, const std::vector<uint8_t> &bytes) {
    const int32_t page = newPage();
    pages_[static_cast<size_t>(page)].content = bytes;
    data_.push_back(record(sequence, objectId,
                           static_cast<int32_t>(static_cast<uint16_t>(bytes.size())), page, true));
  }

  // One piece in a block whose payload goes on in continuation blocks: one
  // chunk per block, each block on a block page of its own after a filler
  // block. The first block is named by the data record.
  void addBlockPiece(int32_t objectId, int32_t sequence,
                     const std::vector<std::vector<uint8_t>> &chunks) {
    std::vector<std::pair<int32_t, int32_t>> placed;  // (slot, block id)
    for (size_t index = 0; index < chunks.size(); ++index) placed.push_back(newBlockPage());
    for (size_t index = 0; index < chunks.size(); ++index) {
      const bool continued = index + 1 < chunks.size();
      IDBytes block(true);
      const auto size = static_cast<uint16_t>(chunks[index].size() + (continued ? 12 : 4));
      block.u16(size).u16(static_cast<uint16_t>(placed[index].second | (continued ? 0x8000 : 0)));
      if (continued) {
        block.u16(0)
            .u16(static_cast<uint16_t>(placed[index + 1].second))
            .u32(static_cast<uint32_t>(placed[index + 1].first));
      }
      block.raw(chunks[index]);
      Page &page =
          pages_[static_cast<size_t>(slotPages_[static_cast<size_t>(placed[index].first)])];
      page.content.insert(page.content.end(), block.bytes().begin(), block.bytes().end());
    }
    data_.push_back(record(sequence, objectId, 0, placed[0].first, false, placed[0].second));
  }

  // An object of one tag record whose data is split at the given sizes into
  // page pieces with sequence numbers 1, 2, ...
  void addObjectInPages(int32_t objectId, int32_t classCode, const std::vector<uint8_t> &data,
                        const std::vector<size_t> &sizes) {
    addTag(objectId, classCode);
    size_t at = 0;
    int32_t sequence = 1;
    for (size_t size : sizes) {
      addPagePiece(objectId, sequence++,
                   std::vector<uint8_t>(data.begin() + at, data.begin() + at + size));
      at += size;
    }
    if (at < data.size())
      addPagePiece(objectId, sequence, std::vector<uint8_t>(data.begin() + at, data.end()));
  }

  // A record page with a record-count field of countField and the given
  // records (at most 254 fit).
  void addRawRecordPage(uint32_t countField, const std::vector<std::array<uint8_t, 16>> &records) {
    rawRecordPages_.push_back({countField, records});
  }
  void addRawDataRecord(int32_t sequence, int32_t objectId, int16_t length, int16_t blockId,
                        int32_t location) {
    data_.push_back(rawData(sequence, objectId, length, blockId, location));
  }

  // The page-map slot of the n-th block page made (0-based).
  int32_t blockPageSlot(size_t n) const { return blockSlots_.at(n); }
  int32_t physicalPageOfSlot(int32_t slot) const {
    return slotPages_.at(static_cast<size_t>(slot));
  }

  std::vector<uint8_t> build() {
    std::vector<Page> pages = pages_;
    if (pages.size() < static_cast<size_t>(kFirstContentPage)) pages.resize(kFirstContentPage);
    std::vector<int32_t> slots = slotPages_;
    if (slots.empty()) slots.push_back(0);
    auto addRecordPage = [&](uint32_t countField,
                             const std::vector<std::array<uint8_t, 16>> &records) {
      const auto page = static_cast<int32_t>(pages.size());
      pages.push_back({});
      const auto slot = static_cast<int32_t>(slots.size());
      slots.push_back(page);
      IDBytes content(true);
      content.u32(countField);
      for (const auto &entry : records)
        content.raw(std::vector<uint8_t>(entry.begin(), entry.end()));
      pages.back().content = content.bytes();
      pages.back().type = 6;
      pages.back().slot = slot;
    };
    for (size_t at = 0; at < tags_.size(); at += 254) {
      std::vector<std::array<uint8_t, 16>> chunk(
          tags_.begin() + static_cast<long>(at),
          tags_.begin() + static_cast<long>(std::min(at + 254, tags_.size())));
      addRecordPage(static_cast<uint32_t>(chunk.size()), chunk);
    }
    for (size_t at = 0; at < data_.size(); at += 254) {
      std::vector<std::array<uint8_t, 16>> chunk(
          data_.begin() + static_cast<long>(at),
          data_.begin() + static_cast<long>(std::min(at + 254, data_.size())));
      addRecordPage(static_cast<uint32_t>(chunk.size()), chunk);
    }
    for (const auto &raw : rawRecordPages_) addRecordPage(raw.first, raw.second);

    std::vector<uint8_t> file(pages.size() * kPage, 0);
    writeHeader(file.data(), sequences_.first, metadataPages_.first);
    writeHeader(file.data() + kPage, sequences_.second, metadataPages_.second);
    put32le(file.data() + kRootPage * kPage + 128, kMapPage);
    for (size_t slot = 0; slot < slots.size(); ++slot) {
      put32le(file.data() + kMapPage * kPage + 128 + 4 * slot, static_cast<uint32_t>(slots[slot]));
    }
    for (size_t index = kFirstContentPage; index < pages.size(); ++index) {
      uint8_t *page = file.data() + index * kPage;
      const Page &source = pages[index];
      if (!source.content.empty())
        std::memcpy(page, source.content.data(), std::min<size_t>(source.content.size(), kPage));
      if (source.type != 0) {
        put32le(page + 4084, static_cast<uint32_t>(source.type));
        put32le(page + 4088, static_cast<uint32_t>(source.slot));
      }
    }
    return file;
  }

 private:
  struct Page {
    std::vector<uint8_t> content;
    int32_t type = 0;
    int32_t slot = 0;
  };

  static void put32le(uint8_t *at, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<uint8_t>(value >> shift);
  }

  void put32(uint8_t *at, uint32_t value) const {
    if (little_) {
      put32le(at, value);
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) *at++ = static_cast<uint8_t>(value >> shift);
    }
  }

  void writeHeader(uint8_t *page, uint64_t sequence, uint32_t metadataPage) const {
    const uint8_t signature[4] = {0x06, 0x06, 0xED, 0xF5};
    for (int index = 0; index < 4; ++index)
      page[index] = signature[reversedSignature_ ? 3 - index : index];
    std::memcpy(page + 16, kind_.data(), std::min<size_t>(kind_.size(), 8));
    page[24] = little_ ? 1 : 2;
    put32(page + 29, major_);
    put32(page + 33, minor_);
    put32le(page + 264, static_cast<uint32_t>(sequence));
    put32le(page + 268, static_cast<uint32_t>(sequence >> 32));
    put32le(page + 280, metadataPage);
    put32le(page + 936, rootField_);
  }

  int32_t newPage() {
    if (pages_.empty()) pages_.resize(kFirstContentPage);
    pages_.push_back({});
    return static_cast<int32_t>(pages_.size() - 1);
  }

  // A new block page holding a filler block; answers (slot, id of the next
  // block to put there).
  std::pair<int32_t, int32_t> newBlockPage() {
    const int32_t page = newPage();
    if (slotPages_.empty()) slotPages_.push_back(0);
    const auto slot = static_cast<int32_t>(slotPages_.size());
    slotPages_.push_back(page);
    blockSlots_.push_back(slot);
    Page &entry = pages_[static_cast<size_t>(page)];
    entry.type = 9;
    entry.slot = slot;
    IDBytes filler(true);
    filler.u16(8).u16(0x7FFE).u32(0);
    entry.content = filler.bytes();
    return {slot, 3};
  }

  static std::array<uint8_t, 16> record(int32_t first, int32_t objectId, int32_t classCode,
                                        int32_t last) {
    std::array<uint8_t, 16> bytes{};
    put32le(bytes.data(), static_cast<uint32_t>(first));
    put32le(bytes.data() + 4, static_cast<uint32_t>(objectId));
    put32le(bytes.data() + 8, static_cast<uint32_t>(classCode));
    put32le(bytes.data() + 12, static_cast<uint32_t>(last));
    return bytes;
  }

  static std::array<uint8_t, 16> rawData(int32_t sequence, int32_t objectId, int16_t length,
                                         int16_t blockId, int32_t location) {
    std::array<uint8_t, 16> bytes{};
    put32le(bytes.data(), static_cast<uint32_t>(sequence));
    put32le(bytes.data() + 4, static_cast<uint32_t>(objectId));
    bytes[8] = static_cast<uint8_t>(length);
    bytes[9] = static_cast<uint8_t>(static_cast<uint16_t>(length) >> 8);
    bytes[10] = static_cast<uint8_t>(blockId);
    bytes[11] = static_cast<uint8_t>(static_cast<uint16_t>(blockId) >> 8);
    put32le(bytes.data() + 12, static_cast<uint32_t>(location));
    return bytes;
  }

  static std::array<uint8_t, 16> record(int32_t sequence, int32_t objectId, int32_t length,
                                        int32_t location, bool page, int32_t blockId = 0) {
    return rawData(sequence, objectId, page ? static_cast<int16_t>(length) : 0,
                   static_cast<int16_t>(page ? 0 : blockId), location);
  }

  bool little_;
  uint32_t major_;
  uint32_t minor_;
  std::string kind_ = "DOCUMENT";
  std::pair<uint64_t, uint64_t> sequences_ = {5, 4};
  std::pair<uint32_t, uint32_t> metadataPages_ = {0, 0};
  uint32_t rootField_ = kRootPage;
  bool reversedSignature_ = false;
  std::vector<Page> pages_;
  std::vector<int32_t> slotPages_;
  std::vector<int32_t> blockSlots_;
  std::vector<std::array<uint8_t, 16>> tags_;
  std::vector<std::array<uint8_t, 16>> data_;
  std::vector<std::pair<uint32_t, std::vector<std::array<uint8_t, 16>>>> rawRecordPages_;
};

}  // namespace ardix::testing
