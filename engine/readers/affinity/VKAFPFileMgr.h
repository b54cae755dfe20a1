#pragma once

// The container of an Affinity Publisher file: an 80-byte header (file mark,
// kind tag at 8, "#Inf" at 12, the file-table position at 16, "#Fil" at 72),
// one "#Fil" block holding the document data (a Zstandard frame, or the data
// mark followed by the data stored plain) and a file table. All numbers are
// little-endian.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKInputStream.h"

namespace vkReader {
class VKDocument;
}

// Largest document data a block may decode to, in bytes (1 GiB by default);
// a process may change it before it reads. The data is also held to
// kVKAFPMaxExpansion times the bytes the block can hold.
extern int64_t gAffinityMaxDataBytes;
constexpr int64_t kVKAFPMaxExpansion = 1024;

constexpr int64_t kVKAFPHeaderLength = 80;
constexpr int64_t kVKAFPFilPosition = 72;
constexpr int64_t kVKAFPTableHeaderLength = 64;

// One entry of the file table, kept as read.
struct VKAFPFileTableEntry {
  uint32_t values[7] = {};
  uint8_t byteValue = 0;
  uint32_t value = 0;
  uint32_t extra = 0;  // "#FT4" tables only
  uint16_t nameLength = 0;
  char name[32] = {};  // the first 31 bytes of the name
  uint32_t lastValue = 0;
  uint8_t lastByte = 0;
};

namespace vkReader {

class AFPFileMgr final : public VKObject {
 public:
  // Reads the header, the file table and the document data; the stream is
  // at 0 afterwards. owner (not retained) receives a document error when the
  // data was cut at the size limits; it may be null.
  static AFPFileMgr *create(VKDocument *owner, VKInputStream *stream);

  // The document data, or null when the block was not readable.
  VKData *documentData() const { return data_.get(); }
  // The first 80 bytes of the file (zero where the file is shorter).
  const uint8_t *header() const { return header_; }
  const uint8_t *tableHeader() const { return tableHeader_; }
  const std::vector<VKAFPFileTableEntry> &fileTable() const { return entries_; }
  std::vector<VKAFPFileTableEntry> &fileTable() { return entries_; }
  VKInputStream *stream() const { return stream_.get(); }
  int64_t streamLength() const { return streamLength_; }
  // The kind tag at offset 8 and the signed file-table position at 16.
  uint32_t kind() const;
  int32_t tablePosition() const;
  // True when the data was cut at the size limits.
  bool dataCutShort() const { return cutShort_; }

  AFPFileMgr(VKDocument *owner, VKInputStream *stream);

 protected:
  ~AFPFileMgr() override = default;

 private:
  friend int32_t VKAFPReadFileTable(AFPFileMgr *manager);

  VKDocument *owner_ = nullptr;  // not retained
  VKRef<VKInputStream> stream_;
  int64_t streamLength_ = 0;
  VKRef<VKData> data_;
  uint8_t header_[kVKAFPHeaderLength] = {};
  uint8_t tableHeader_[kVKAFPTableHeaderLength] = {};
  int64_t filPosition_ = kVKAFPFilPosition;
  std::vector<VKAFPFileTableEntry> entries_;
  bool cutShort_ = false;
};

// Reads the file table at the header's position (following a non-zero
// redirect once) into the manager: entries up to the table's count, its
// byte size or the end of the stream. 0.
int32_t VKAFPReadFileTable(AFPFileMgr *manager);

}  // namespace vkReader

// The file entry reader (VKAFPReadFileEntry).
// The data of the "#Fil" block at position: after "#Fil", a Zstandard frame
// (first byte 0x28) decoded from the stream's bytes, or the data mark and
// sizeHint bytes stored plain (512 with firstPartOnly); null for anything
// else. With firstPartOnly only the first decoded part is kept. Decoding
// stops at the size limits (cutShort set); a Zstandard error keeps what was
// decoded so far. The stream is at 0 afterwards.
VKData *VKAFPReadFilBlock(VKInputStream *stream, int64_t position, int64_t sizeHint,
                          bool firstPartOnly, bool *cutShort = nullptr);
