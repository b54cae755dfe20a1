#pragma once

// Builds small Publisher "Contents" streams for the tests: a header, a
// chunk index and chunks of tagged fields, little-endian; a compound file
// holding such a stream; and a reader that has read one.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/OLETestFile.h"

namespace ardix::testing {

struct Bytes {
  std::vector<uint8_t> data;

  Bytes &u16(uint16_t value) {
    data.push_back(static_cast<uint8_t>(value & 0xFF));
    data.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
  }
  Bytes &u32(uint32_t value) {
    u16(static_cast<uint16_t>(value & 0xFFFF));
    return u16(static_cast<uint16_t>(value >> 16));
  }
  Bytes &tag(int type, int id) { return u16(static_cast<uint16_t>(type << 11 | id)); }
  Bytes &int32Field(int id, int32_t value) { return tag(4, id).u32(static_cast<uint32_t>(value)); }
  Bytes &int16Field(int id, int16_t value) { return tag(3, id).u16(static_cast<uint16_t>(value)); }
  Bytes &append(const Bytes &other) {
    data.insert(data.end(), other.data.begin(), other.data.end());
    return *this;
  }
  // A block: its length (counting its own 4 bytes), then the fields.
  Bytes &block(const Bytes &fields) {
    u32(static_cast<uint32_t>(fields.data.size() + 4));
    return append(fields);
  }
  size_t size() const { return data.size(); }
};

// A Quill contents stream: the directory (one block) at 24 naming each
// chunk's type, index, offset and length, then the chunks.
struct QuillChunkSpec {
  const char *type;
  int16_t index;
  Bytes bytes;
};

inline std::vector<uint8_t> quillBytes(const std::vector<QuillChunkSpec> &chunks) {
  const size_t directory = 24 + 8 + 24 * chunks.size();
  Bytes out;
  out.data.resize(24, 0);
  out.u16(0).u16(static_cast<uint16_t>(chunks.size())).u32(0xFFFFFFFFu);
  size_t offset = directory;
  for (const QuillChunkSpec &chunk : chunks) {
    out.u16(0);
    for (int i = 0; i < 4; ++i) out.data.push_back(static_cast<uint8_t>(chunk.type[i]));
    out.u16(static_cast<uint16_t>(chunk.index)).u16(0).u16(0).u32(0);
    out.u32(static_cast<uint32_t>(offset)).u32(static_cast<uint32_t>(chunk.bytes.size()));
    offset += chunk.bytes.size();
  }
  for (const QuillChunkSpec &chunk : chunks) out.append(chunk.bytes);
  const auto total = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out.data[20 + i] = static_cast<uint8_t>(total >> (8 * i));
  return out.data;
}

// The bytes as data (count 1, owned by the caller).
inline VKData *memoryData(const std::vector<uint8_t> &bytes) {
  return new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// A little-endian cursor over the bytes, which must outlive it.
inline VKByteCursor cursorOver(const std::vector<uint8_t> &bytes) {
  return VKByteCursor(bytes.data(), static_cast<int64_t>(bytes.size()), VKByteOrder::littleEndian);
}

// A Contents stream: header (magic, format number, version id, record chunk
// 1), then the chunks, then the index, whose entry k gives chunk k's offset
// (chunk 0 has none).
struct ContentsSpec {
  uint16_t magic = 0xACE8;
  int16_t formatNumber = 1000;
  int16_t versionId = 24;
  std::vector<Bytes> chunks;  // chunk 1, 2, ... each a whole block
};

inline std::vector<uint8_t> buildContents(const ContentsSpec &spec) {
  Bytes stream;
  stream.u16(spec.magic).u16(0).u16(static_cast<uint16_t>(spec.formatNumber)).u16(0).u32(0);
  stream.u16(static_cast<uint16_t>(spec.versionId)).u32(1).u32(0).u32(0);
  const size_t indexOffsetAt = stream.size();
  stream.u32(0).u32(0);
  std::vector<uint32_t> offsets{0};
  for (const Bytes &chunk : spec.chunks) {
    offsets.push_back(static_cast<uint32_t>(stream.size()));
    stream.append(chunk);
  }
  const auto indexOffset = static_cast<uint32_t>(stream.size());
  for (int i = 0; i < 4; ++i)
    stream.data[indexOffsetAt + i] = static_cast<uint8_t>(indexOffset >> (8 * i));
  const auto count = static_cast<int32_t>(offsets.size());
  Bytes entries;
  for (uint32_t offset : offsets) {
    if (offset == 0) {
      entries.tag(0, 0);
    } else {
      entries.tag(17, 0).block(Bytes().tag(23, 1).u32(offset));
    }
  }
  Bytes index;
  index.int32Field(1, count).int32Field(2, count - 1).tag(18, 3).block(entries);
  stream.block(index);
  return stream.data;
}

// A compound file whose root holds one stream with that name.
inline std::vector<uint8_t> compoundFileWith(const std::u16string &name,
                                             const std::vector<uint8_t> &data) {
  std::vector<OLETestEntry> entries(2);
  entries[0].name = u"Root Entry";
  entries[0].type = 5;
  entries[0].child = 1;
  entries[1].name = name;
  entries[1].type = 2;
  entries[1].data = data;
  return buildOLETestFile(entries).bytes;
}

// A reader of a compound file with that Contents stream, opened, prepared
// and read as a conversion does; the bytes and the stream live with it.
struct ReadPublisherFile {
  std::vector<uint8_t> bytes;
  VKRef<VKInputStream> stream;
  VKRef<vkReader::VK_MSPubReader> reader;
  int32_t opened = -1;  // the open's status
  int32_t read = -1;    // the read's status, -1 when the open failed
};

inline ReadPublisherFile readPublisherContents(const std::vector<uint8_t> &contents) {
  ReadPublisherFile file;
  file.bytes = compoundFileWith(u"Contents", contents);
  file.stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(file.bytes.data(), static_cast<int64_t>(file.bytes.size()), 0x4949));
  file.reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(nullptr, nullptr));
  file.opened = file.reader->openFile(file.stream.get());
  if (file.opened != 0) return file;
  file.reader->prepareToRead();
  file.read = file.reader->read();
  return file;
}

}  // namespace ardix::testing
