#pragma once

// Item records of newer projects made in the test: the header of one item in
// the layouts before 7.0, of 7.0 and of 10.0 (in either byte order), type
// records and extension entries, each followed in the project by a sentinel
// word so that a test can see how many bytes a reader took.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace quarktest {

constexpr uint32_t kSentinel = 0x5EA7C0DE;

// Bytes in one byte order.
struct Bytes {
  bool big = false;
  std::vector<uint8_t> v;
  Bytes &u8(uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  Bytes &u16(uint32_t x) {
    for (int k = 0; k < 2; ++k) v.push_back(static_cast<uint8_t>(x >> (8 * (big ? 1 - k : k))));
    return *this;
  }
  Bytes &u32(uint32_t x) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<uint8_t>(x >> (8 * (big ? 3 - k : k))));
    return *this;
  }
  Bytes &zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  Bytes &raw(const std::vector<uint8_t> &bytes) {
    v.insert(v.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes &text(const std::string &s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  // A data record: its length and its bytes.
  Bytes &record(const std::vector<uint8_t> &bytes) {
    u32(static_cast<uint32_t>(bytes.size()));
    return raw(bytes);
  }
  size_t size() const { return v.size(); }
};

// What an item header holds, in host values.
struct HeaderFields {
  int16_t fillColor = 3;
  int32_t fillShade = 0x8000;
  int32_t linkId = 0x1234;
  int32_t contentId = 7;
  int32_t rotation = 0;
  int32_t skew = 0;
  int32_t extensionMarker = 0;
  uint8_t boxKind = 3;
  uint8_t shapeCode = 5;
  int32_t frameWidth = 0x20000;
  int32_t frameShade = 0x10000;
  int16_t frameColor = 2;
  uint8_t runaroundType = 1;
  int32_t bounds[4] = {10 << 16, 20 << 16, 110 << 16, 220 << 16};
};

// The layout before 7.0 (148 bytes).
inline std::vector<uint8_t> header148(const HeaderFields &f, bool big) {
  Bytes b{big};
  b.u16(0).u16(static_cast<uint16_t>(f.fillColor)).u32(static_cast<uint32_t>(f.fillShade));
  b.u32(static_cast<uint32_t>(f.linkId)).u32(static_cast<uint32_t>(f.contentId));
  b.u32(static_cast<uint32_t>(f.rotation)).u32(static_cast<uint32_t>(f.skew)).u32(0).u32(0);
  b.u32(static_cast<uint32_t>(f.extensionMarker))
      .u16(0)
      .u16(0)
      .u16(0)
      .u8(f.boxKind)
      .u8(f.shapeCode);
  b.u32(static_cast<uint32_t>(f.frameWidth)).u32(static_cast<uint32_t>(f.frameShade));
  b.u16(static_cast<uint16_t>(f.frameColor)).u16(0).u32(0).u8(0).u8(0).u16(0);
  b.u32(0).u8(f.runaroundType).zeros(43);
  for (int32_t value : f.bounds) b.u32(static_cast<uint32_t>(value));
  b.zeros(20);
  return b.v;
}

// A stroke record (56 bytes).
inline void strokeRecord(Bytes *b, const HeaderFields &f) {
  b->u32(static_cast<uint32_t>(f.frameWidth))
      .u8(0)
      .u8(0)
      .u16(0)
      .u32(static_cast<uint32_t>(f.frameShade));
  b->u32(0x10000).u16(static_cast<uint16_t>(f.frameColor)).u16(0).zeros(12);
  b->u32(0x10000).u32(0x10000).u16(0).u16(0).zeros(12);
}

// The 7.0 layout (202 bytes).
inline std::vector<uint8_t> header202(const HeaderFields &f, bool big) {
  Bytes b{big};
  b.u16(0).u32(static_cast<uint32_t>(f.linkId)).u32(static_cast<uint32_t>(f.contentId));
  b.u32(static_cast<uint32_t>(f.rotation)).u32(static_cast<uint32_t>(f.skew)).u32(0).u32(0);
  b.u32(static_cast<uint32_t>(f.extensionMarker))
      .u16(0)
      .u16(0)
      .u16(0)
      .u8(f.boxKind)
      .u8(f.shapeCode);
  strokeRecord(&b, f);
  b.u32(0).u8(f.runaroundType).zeros(43);
  for (int32_t value : f.bounds) b.u32(static_cast<uint32_t>(value));
  b.u32(0).u32(0).u32(0).u16(0).u16(0).u32(0);
  b.u32(static_cast<uint32_t>(f.fillShade))
      .u32(0x10000)
      .u16(static_cast<uint16_t>(f.fillColor))
      .u16(0)
      .zeros(12);
  return b.v;
}

// The 10.0 pieces, with the 4 bytes read before them.
inline std::vector<uint8_t> header2560(const HeaderFields &f, bool big, int32_t version) {
  Bytes b{big};
  b.zeros(4);
  b.u16(0).u32(static_cast<uint32_t>(f.linkId)).u32(static_cast<uint32_t>(f.contentId));
  b.u32(static_cast<uint32_t>(f.rotation)).u32(static_cast<uint32_t>(f.skew));
  b.u16(0).u16(0).u16(0).u8(f.boxKind).u8(f.shapeCode);
  if (version >= 3584) {
    for (int side = 0; side < 4; ++side) strokeRecord(&b, f);
    b.zeros(2);
    if (version >= 3840) b.zeros(1);
  } else {
    strokeRecord(&b, f);
  }
  // The runaround block without its path flag (44 bytes).
  b.u32(0).u8(f.runaroundType).zeros(39);
  for (int32_t value : f.bounds) b.u32(static_cast<uint32_t>(value));
  b.u32(0).u32(0).u32(0).u16(0).u16(0).u32(0);
  b.u32(static_cast<uint32_t>(f.fillShade))
      .u32(0x10000)
      .u16(static_cast<uint16_t>(f.fillColor))
      .u16(0)
      .zeros(12);
  return b.v;
}

// The header as the reader of the version takes it from the file.
inline std::vector<uint8_t> storedHeader(const HeaderFields &f, bool big, int32_t version) {
  Bytes b{big};
  if (version < 1280) return header148(f, big);
  if (version < 1792) return b.record(header148(f, big)).v;
  if (version < 2048) return b.record(header202(f, big)).v;
  if (version < 2560) {
    b.record({});  // read raw and dropped
    return b.record(header202(f, big)).v;
  }
  return header2560(f, big, version);
}

// One extension entry: length, tag (its four letters), type word and data.
inline void entry(Bytes *b, const std::string &tag, const std::vector<uint8_t> &data,
                  uint32_t type = 3) {
  b->u32(static_cast<uint32_t>(data.size()));
  b->text(tag).u32(type).raw(data);
}

// A project of the version and byte order whose chain holds bytes and then
// the sentinel, with any further chains (from the blocks given).
struct ItemProject {
  RecordProject project;
  vkReader::QuarkFileMgr *manager;
  vkReader::QuarkDocument *document;
  ItemProject(const std::vector<uint8_t> &bytes, int32_t version, bool big,
              const std::vector<std::pair<int32_t, std::vector<uint8_t>>> &chains = {})
      : project(withSentinel(bytes, big), version, {}, nullptr, chains),
        manager(project.manager),
        document(project.document.get()) {
    manager->byteOrder = big ? kVKQuarkBigEndian : kVKQuarkLittleEndian;
    manager->secondByteOrder = manager->byteOrder;
    manager->recordsEnciphered = 0;
    // The first block's link, read in the chosen byte order. Records stay
    // within that block: the project's later links are little-endian.
    manager->startBlockChain(version >= 1536 ? 1 : 2);
  }
  static std::vector<uint8_t> withSentinel(const std::vector<uint8_t> &bytes, bool big) {
    Bytes b{big};
    b.raw(bytes).u32(kSentinel);
    return b.v;
  }
  // True when the next four bytes are the sentinel.
  bool atSentinel() {
    uint32_t value = 0;
    manager->readBytes(&value, 4);
    manager->swaps.swap32(&value);
    return value == kSentinel;
  }
  VKRef<vkReader::QuarkPageItem> newItem() {
    auto item =
        VKRef<vkReader::QuarkPageItem>::adopt(new vkReader::QuarkPageItem(document->dataRec));
    VKInitPageItemRecord(document->dataRec, &item.get()->record);
    return item;
  }
};

}  // namespace quarktest
