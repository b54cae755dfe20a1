#pragma once

// A project of format 1536 or later made in the test for the picture
// readers: objects in chains of 1024-byte blocks, the slot tables and the
// stream directory filled by hand, in either byte order. Object ids equal
// their slots.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/testing/QuarkTestProject.h"

namespace quarktest {

class PictureFile {
 public:
  PictureFile(int32_t version, bool little)
      : version_(version), little_(little), file_(1024, little) {
    file_.ensureBlocks(1);
    std::memcpy(file_.bytes.data(), "\0\0IIXPR3?\0?\0\0\0", 14);
    blockTable_.push_back(0);  // slot 0 is not a content slot
    kinds_.push_back(0);
  }

  bool little() const { return little_; }
  int32_t version() const { return version_; }

  // Numbers in the file's byte order.
  std::vector<uint8_t> u32(uint32_t value) const { return file_.word32(value); }
  std::vector<uint8_t> u16(uint16_t value) const {
    return little_
               ? std::vector<uint8_t>{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}
               : std::vector<uint8_t>{static_cast<uint8_t>(value >> 8),
                                      static_cast<uint8_t>(value)};
  }
  void put32(std::vector<uint8_t> *bytes, size_t at, uint32_t value) const {
    if (bytes->size() < at + 4) bytes->resize(at + 4);
    const std::vector<uint8_t> word = u32(value);
    std::memcpy(bytes->data() + at, word.data(), 4);
  }
  void put16(std::vector<uint8_t> *bytes, size_t at, uint16_t value) const {
    if (bytes->size() < at + 2) bytes->resize(at + 2);
    const std::vector<uint8_t> word = u16(value);
    std::memcpy(bytes->data() + at, word.data(), 2);
  }
  static void putLE32(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
    if (bytes->size() < at + 4) bytes->resize(at + 4);
    for (int k = 0; k < 4; ++k) (*bytes)[at + k] = static_cast<uint8_t>(value >> (8 * k));
  }
  static void appendUTF16LE(std::vector<uint8_t> *bytes, const std::string &text) {
    for (char c : text) {
      bytes->push_back(static_cast<uint8_t>(c));
      bytes->push_back(0);
    }
  }

  // A chain of records (each its length and bytes); its first block.
  int32_t chain(const std::vector<std::vector<uint8_t>> &records) {
    std::vector<uint8_t> payload;
    for (const auto &data : records) FileBuilder::append(&payload, file_.plainRecord(data));
    payload.resize(payload.size() + 64, 0);
    return file_.newChain(payload);
  }
  // An object slot of the given kind holding a chain of records; its slot.
  int32_t object(const std::vector<std::vector<uint8_t>> &records, uint8_t kind = 0) {
    blockTable_.push_back(chain(records));
    kinds_.push_back(kind);
    return static_cast<int32_t>(blockTable_.size() - 1);
  }
  // An object slot whose records lie in a one-block run, which a
  // little-endian file's slot table names by the negative block number.
  int32_t runObject(const std::vector<std::vector<uint8_t>> &records) {
    std::vector<uint8_t> payload;
    for (const auto &data : records) FileBuilder::append(&payload, file_.plainRecord(data));
    const int32_t block = file_.addBlock();
    file_.put16(file_.offsetOf(block), 1);  // the run's width in blocks
    std::memcpy(file_.bytes.data() + file_.offsetOf(block) + 2, payload.data(),
                std::min<size_t>(payload.size(), 1024 - 6));
    blockTable_.push_back(-block);
    kinds_.push_back(0);
    return static_cast<int32_t>(blockTable_.size() - 1);
  }
  // A stream of raw bytes (the link table starts with its count).
  int32_t stream(const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> payload = bytes;
    payload.resize(payload.size() + 64, 0);
    return file_.newChain(payload);
  }
  void setStream(int id, int32_t block) { directory_.emplace_back(id, block - 1); }

  // The picture list.
  void pictureList(const std::vector<int32_t> &slots) {
    std::vector<uint8_t> data;
    for (int32_t slot : slots) FileBuilder::append(&data, u32(static_cast<uint32_t>(slot)));
    setStream(17, chain({data}));
  }

  // A picture record of 108 bytes, or 164 and extra from format 2560.
  std::vector<uint8_t> pictureRecord(int32_t aux, int32_t preview, int32_t id, size_t size,
                                     const std::vector<uint8_t> &extra = {}) const {
    std::vector<uint8_t> bytes(size, 0);
    put32(&bytes, 0, static_cast<uint32_t>(aux));
    put32(&bytes, 4, static_cast<uint32_t>(preview));
    put32(&bytes, 8, static_cast<uint32_t>(id));
    put32(&bytes, 12, 0x01020304);
    bytes[24] = 0xAB;  // kept as stored
    if (size >= 164) put32(&bytes, 160, static_cast<uint32_t>(extra.size()));
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
  }
  // A description: the type code, bounds 10, 20, 30, 40 and, before 2560,
  // the path (from 2560 the four bounds of the picture).
  std::vector<uint8_t> description(const char *type, const std::string &path) const {
    std::vector<uint8_t> bytes(50, 0);
    std::memcpy(bytes.data(), type, 4);
    for (int k = 0; k < 4; ++k) put32(&bytes, 10 + 4 * k, static_cast<uint32_t>(10 * (k + 1)));
    put32(&bytes, 30, 77);
    put16(&bytes, 44, 3);
    if (version_ >= 2560) {
      for (int k = 0; k < 4; ++k) put32(&bytes, 50 + 4 * k, static_cast<uint32_t>((k + 1) << 16));
      return bytes;
    }
    put32(&bytes, 49, 0);  // nothing skipped
    if (version_ >= 2048) {
      // A length, a byte-order mark and UTF-16 units in the file's order,
      // with the padding bytes of the version.
      if (version_ >= 2304) bytes.push_back(0);
      const std::vector<uint8_t> length = u32(static_cast<uint32_t>(6 + 2 * path.size()));
      bytes.insert(bytes.end(), length.begin(), length.end());
      bytes.push_back(0);
      bytes.push_back(little_ ? 'I' : 'M');
      bytes.push_back(little_ ? 'I' : 'M');
      for (char c : path) {
        const std::vector<uint8_t> unit = u16(static_cast<uint8_t>(c));
        bytes.insert(bytes.end(), unit.begin(), unit.end());
      }
      return bytes;
    }
    if (little_) {
      bytes.insert(bytes.end(), path.begin(), path.end());
      bytes.push_back(0);
    } else {
      bytes.push_back(static_cast<uint8_t>(path.size()));
      bytes.insert(bytes.end(), path.begin(), path.end());
    }
    return bytes;
  }
  // A chunk list with one 'QPDF' chunk naming page (0-based).
  std::vector<uint8_t> qpdfChunks(uint16_t page) const {
    std::vector<uint8_t> bytes = u32(6);
    const char *tag = little_ ? "FDPQ" : "QPDF";
    bytes.insert(bytes.end(), tag, tag + 4);
    bytes.resize(bytes.size() + 4, 0);
    const std::vector<uint8_t> payload = {
        0, 0, 0, static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page), 0};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  }
  // The path record of format 2560 and later.
  static std::vector<uint8_t> pathRecord(const std::string &path) {
    std::vector<uint8_t> bytes(25, 0);
    bytes[0] = 1;
    putLE32(&bytes, 21, 0);
    putLE32(&bytes, 25, static_cast<uint32_t>(2 * path.size()));
    appendUTF16LE(&bytes, path);
    return bytes;
  }
  // A preview record naming object id.
  std::vector<uint8_t> previewRecord(int32_t objectId,
                                     const std::vector<uint8_t> &data = {}) const {
    std::vector<uint8_t> bytes(1, 0x11);
    FileBuilder::append(&bytes, u32(static_cast<uint32_t>(objectId)));
    FileBuilder::append(&bytes, data);
    return bytes;
  }
  // A link table of (path, object index, link value) entries.
  void linkTable(const std::vector<std::tuple<std::string, int32_t, int32_t>> &entries) {
    std::vector<uint8_t> data;
    for (const auto &[path, objectIndex, linkValue] : entries) {
      const uint8_t marker[4] = {0x9E, 0xB4, 0x17, 0x25};
      data.insert(data.end(), marker, marker + 4);
      data.resize(data.size() + 16, 0);
      putLE32(&data, data.size(), 0);
      putLE32(&data, data.size(), static_cast<uint32_t>(2 * path.size()));
      appendUTF16LE(&data, path);
      putLE32(&data, data.size(), 0);
      putLE32(&data, data.size(), static_cast<uint32_t>(objectIndex));
      putLE32(&data, data.size(), static_cast<uint32_t>(linkValue));
      putLE32(&data, data.size(), 0);
    }
    std::vector<uint8_t> bytes = u32(static_cast<uint32_t>(entries.size()));
    FileBuilder::append(&bytes, file_.plainRecord(data));
    setStream(31, stream(bytes));
  }

  std::vector<uint8_t> &bytes() { return file_.bytes; }

  // Opens the file as made so far and fills the file manager's tables.
  // made: the document to open it with (adopted), else a new one.
  void open(std::vector<uint8_t> bytes = {}, vkReader::QuarkDocument *made = nullptr) {
    if (bytes.empty()) bytes = file_.bytes;
    opened_ = bytes;
    stream_ = VKRef<VKInputStream>::adopt(
        new VKInputStream(opened_.data(), static_cast<int64_t>(opened_.size()), 0x4D4D));
    if (document_) document_->releaseDocumentData();
    document_ = VKRef<vkReader::QuarkDocument>::adopt(
        made != nullptr ? made : vkReader::QuarkDocument::create(nullptr, nullptr));
    document_->openFile(stream_.get());
    vkReader::QuarkFileMgr *m = manager();
    m->formatVersion = version_;
    m->byteOrder = little_ ? kVKQuarkLittleEndian : kVKQuarkBigEndian;
    m->linkWidth = 4;
    m->recordsEnciphered = 0;
    m->blockCount = static_cast<int32_t>(opened_.size() / 1024);
    m->fileLength = static_cast<int64_t>(opened_.size());
    m->blockTable = blockTable_;
    m->slotKinds = kinds_;
    m->firstContentSlot = 1;
    m->indexHeader[2] = static_cast<int32_t>(blockTable_.size() - 1);
    m->objectSlots.clear();
    for (size_t slot = 1; slot < blockTable_.size(); ++slot)
      m->objectSlots[static_cast<int32_t>(slot)] = static_cast<int32_t>(slot);
    m->maxObjectId = static_cast<int32_t>(blockTable_.size() - 1);
    for (const auto &[id, block] : directory_) m->streamDirectory[id] = block;
  }
  ~PictureFile() {
    if (document_) document_->releaseDocumentData();
  }

  vkReader::QuarkDocument *document() const { return document_.get(); }
  vkReader::QuarkFileMgr *manager() const { return document_->quarkFileManager(); }
  int64_t errorCount() const {
    return document_->dataRec->errors != nullptr ? document_->dataRec->errors->count() : 0;
  }

 private:
  int32_t version_;
  bool little_;
  FileBuilder file_;
  std::vector<int32_t> blockTable_;
  std::vector<uint8_t> kinds_;
  std::vector<std::pair<int, int32_t>> directory_;
  std::vector<uint8_t> opened_;
  VKRef<VKInputStream> stream_;
  VKRef<vkReader::QuarkDocument> document_;
};

}  // namespace quarktest
