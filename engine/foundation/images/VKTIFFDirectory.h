#pragma once

// The one walk over a TIFF file's first image directory (IFD), shared by the
// header readers of the image services and the export and by the reader of
// the Photoshop layers a TIFF may carry. Every read stays inside the bytes.

#include <cstdint>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"

// One 12-byte directory entry, its numbers in host order.
struct VKTIFFEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint8_t value[4] = {};  // as stored: a value that fits, or the offset
};

// The size of one value of the TIFF 6.0 field types 1 ... 12; 0 for any
// other type.
int64_t VKTIFFTypeSize(uint16_t type);

// True when the entry's values (count x the size of its type) do not fit in
// its 4 value bytes, which then hold their offset.
bool VKTIFFValueIsOffset(const VKTIFFEntry &entry);

// A TIFF held in memory (borrowed) and the entries of its first directory.
class VKTIFFDirectory {
 public:
  // Reads the byte order ("II" or "MM"; false for any other mark or fewer
  // than 8 bytes) and the entries of the first directory that lie inside
  // the bytes.
  bool read(const uint8_t *bytes, int64_t length);

  const uint8_t *bytes() const { return bytes_; }
  int64_t length() const { return length_; }
  bool littleEndian() const { return order_ == VKByteOrder::littleEndian; }
  VKByteOrder byteOrder() const { return order_; }
  // The number after the byte order (42 in a TIFF file).
  uint32_t magic() const { return u16At(2); }
  // True when the directory's entry count lies inside the bytes.
  bool hasDirectory() const { return hasDirectory_; }
  // The count the directory gives; entries() holds those inside the bytes.
  uint32_t declaredCount() const { return declaredCount_; }
  const std::vector<VKTIFFEntry> &entries() const { return entries_; }

  // True when count bytes from offset lie within the bytes.
  bool fits(int64_t offset, int64_t count) const {
    return offset >= 0 && count >= 0 && offset <= length_ && count <= length_ - offset;
  }
  // Numbers in the file's byte order: at a pointer the caller checked, or
  // at an offset (0 outside the bytes).
  uint32_t u16(const uint8_t *at) const { return VKLoad16(at, order_); }
  uint32_t u32(const uint8_t *at) const { return VKLoad32(at, order_); }
  uint32_t u16At(int64_t at) const { return fits(at, 2) ? u16(bytes_ + at) : 0; }
  uint32_t u32At(int64_t at) const { return fits(at, 4) ? u32(bytes_ + at) : 0; }

  // The first value of an entry, by its type's size: from its value bytes
  // when it fits there, else at its offset (0 outside the bytes).
  uint32_t number(const VKTIFFEntry &entry) const;
  // The value bytes read as an offset.
  uint32_t offset(const VKTIFFEntry &entry) const { return u32(entry.value); }
  // The entry's values as bytes, their size in *size; null when they do not
  // lie inside the bytes.
  const uint8_t *valueBytes(const VKTIFFEntry &entry, int64_t *size) const;
  // The first entry with the tag; null without one.
  const VKTIFFEntry *find(uint16_t tag) const;

 private:
  const uint8_t *bytes_ = nullptr;
  int64_t length_ = 0;
  VKByteOrder order_ = VKByteOrder::bigEndian;
  bool hasDirectory_ = false;
  uint32_t declaredCount_ = 0;
  std::vector<VKTIFFEntry> entries_;
};
