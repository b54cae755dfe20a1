#pragma once

// Builds Affinity Publisher files for the tests: the document data as a run
// of tagged values (tags stored little-endian, so "Auth" is the bytes
// h, t, u, A; counted values with a 32-bit byte count), and the container
// around it: file mark, kind at 8, "#Inf", the file-table position, "#Fil" at
// 72, the body at 76 (a Zstandard frame or the data stored plain) and a
// 64-byte file-table header with its entries.
//
// The data writer refuses payload bytes that would read as a known tag:
// such a file would be cut differently from what the test means.

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/readers/affinity/VKAFPTagTable.h"

namespace ardix::testing {

using Bytes = std::vector<uint8_t>;

inline void putLittle32(Bytes *out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void setLittle32(Bytes *out, size_t offset, uint32_t value) {
  VKStoreLE32(out->data() + offset, value);
}

inline uint32_t tagWord(const std::string &name) { return VKFileTypeCodeAt(name.c_str()); }

class AFPData {
 public:
  // The data mark, two bytes, then "Pers" with the format number at its
  // offset 2 (data offset 12), so that the tags after it start at 17.
  explicit AFPData(int16_t format = 9) {
    tag(std::string("SK\xFF\0", 4));
    raw({0, 0});
    tag("Pers");
    raw({0, 0, static_cast<uint8_t>(format & 0xFF), static_cast<uint8_t>((format >> 8) & 0xFF), 0,
         0, 0});
  }
  // Without the mark and the format: raw data.
  struct Empty {};
  explicit AFPData(Empty) {}

  AFPData &tag(const std::string &name) {
    tags_.insert(bytes_.size());
    putLittle32(&bytes_, tagWord(name));
    return *this;
  }
  AFPData &raw(const Bytes &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  AFPData &i32(int32_t value) {
    putLittle32(&bytes_, static_cast<uint32_t>(value));
    return *this;
  }
  AFPData &f64(double value) {
    uint8_t b[8];
    std::memcpy(b, &value, 8);
    bytes_.insert(bytes_.end(), b, b + 8);
    return *this;
  }
  AFPData &f32(float value) {
    uint8_t b[4];
    std::memcpy(b, &value, 4);
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
  }
  AFPData &u16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
  }
  AFPData &byte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  // Tagged values.
  AFPData &empty(const std::string &name) { return tag(name); }
  AFPData &int32(const std::string &name, int32_t value) { return tag(name).i32(value); }
  AFPData &int8(const std::string &name, uint8_t value) { return tag(name).byte(value); }
  AFPData &real(const std::string &name, double value) { return tag(name).f64(value); }
  AFPData &reals(const std::string &name, std::initializer_list<double> values) {
    tag(name);
    for (double value : values) f64(value);
    return *this;
  }
  // A counted text with a trailing zero inside its count.
  AFPData &text(const std::string &name, const std::string &value) {
    tag(name).i32(static_cast<int32_t>(value.size() + 1));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    bytes_.push_back(0);
    return *this;
  }
  // A value given as a 32-bit word and a double ("ColW", "GutW").
  AFPData &wordAndReal(const std::string &name, int32_t word, double value) {
    return tag(name).i32(word).f64(value);
  }
  // A colour: "_col" with the given floats, padded to 20 bytes.
  AFPData &colour(std::initializer_list<float> values) {
    tag("_col");
    size_t count = 0;
    for (float value : values) {
      f32(value);
      ++count;
    }
    for (; count < 5; ++count) f32(0);
    return *this;
  }

  // The data, after checking that no known tag starts where none was written.
  Bytes bytes() const {
    // Only where the reader scans: from a value's start to the next tag.
    size_t lastTag = 0;
    for (size_t position = 0; position + 4 <= bytes_.size(); ++position) {
      if (tags_.count(position) != 0) {
        lastTag = position;
        continue;
      }
      if (position < lastTag + 4) continue;
      const uint32_t word = VKLoadLE32(bytes_.data() + position);
      if (VKAFPFindTag(word) != nullptr) {
        ADD_FAILURE() << "payload bytes at " << position << " read as the known tag "
                      << VKFileTypeCodeText(word).data();
      }
    }
    return bytes_;
  }
  // The data without the check (for the tests of the resynchronising rule).
  const Bytes &unchecked() const { return bytes_; }

 private:
  Bytes bytes_;
  std::set<size_t> tags_;
};

struct AFPContainerOptions {
  std::string kind = "Prsn";
  std::string table = "#FT4";
  bool compressed = true;
  // Plain data: its size in the table header (0: the data's size).
  uint32_t tableDataSize = 0;
  std::vector<std::string> entryNames = {"doc.dat"};
  uint32_t redirect = 0;  // written at 4 of the table header
};

inline Bytes AFPContainer(const Bytes &data, const AFPContainerOptions &options = {}) {
  Bytes file(76, 0);
  setLittle32(&file, 0, kVKAFPFileMark);
  setLittle32(&file, 8, tagWord(options.kind));
  std::memcpy(file.data() + 12, "#Inf", 4);
  std::memcpy(file.data() + 72, "#Fil", 4);
  if (options.compressed) {
    Bytes frame(ZSTD_compressBound(data.size()));
    const size_t size = ZSTD_compress(frame.data(), frame.size(), data.data(), data.size(), 3);
    EXPECT_FALSE(ZSTD_isError(size));
    frame.resize(size);
    file.insert(file.end(), frame.begin(), frame.end());
  } else {
    file.insert(file.end(), data.begin(), data.end());
  }
  const auto table = static_cast<uint32_t>(file.size());
  setLittle32(&file, 16, table);
  Bytes header(64, 0);
  std::memcpy(header.data(), options.table.data(), 4);
  setLittle32(&header, 4, options.redirect);
  setLittle32(
      &header, 28,
      options.tableDataSize != 0 ? options.tableDataSize : static_cast<uint32_t>(data.size()));
  Bytes entries;
  for (const std::string &name : options.entryNames) {
    for (int i = 0; i < 7; ++i) putLittle32(&entries, static_cast<uint32_t>(i + 1));
    entries.push_back(8);
    putLittle32(&entries, 9);
    if (options.table == "#FT4") putLittle32(&entries, 10);
    entries.push_back(static_cast<uint8_t>(name.size()));
    entries.push_back(static_cast<uint8_t>(name.size() >> 8));
    entries.insert(entries.end(), name.begin(), name.end());
    putLittle32(&entries, 11);
    entries.push_back(12);
  }
  setLittle32(&header, 44, static_cast<uint32_t>(options.entryNames.size()));
  setLittle32(&header, 52, static_cast<uint32_t>(entries.size()));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), entries.begin(), entries.end());
  return file;
}

}  // namespace ardix::testing
