#pragma once

// What the spread and item record readers share: a data record read whole
// (null when empty), values of the file's byte order read from a record's
// bytes, and a 16-bit bit-field word brought into host bit order.

#include <cstdint>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

// A buffer of a data record read through the file manager (null when
// empty).
inline VKRef<VKData> readQuarkRecord(QuarkFileMgr *manager, bool raw = false) {
  VKData *data = nullptr;
  if (raw) {
    manager->readRawDataRecord(&data);
  } else {
    manager->readDataRecord(&data);
  }
  auto record = VKRef<VKData>::adopt(data);
  if (record && record.get()->length() <= 0) return VKRef<VKData>();
  return record;
}

// Reads values of the file's byte order from a fixed buffer.
struct QuarkRecordFields {
  const uint8_t *bytes;
  int64_t length;
  bool little;
  VKByteCursor cursor() const { return VKByteCursor(bytes, length, VKByteOrderLittleIf(little)); }
  uint16_t u16(int64_t at) const { return cursor().value16At(at); }
  int16_t s16(int64_t at) const { return static_cast<int16_t>(u16(at)); }
  int32_t s32(int64_t at) const { return static_cast<int32_t>(cursor().value32At(at)); }
  uint8_t u8(int64_t at) const { return cursor().byteAt(at); }
  double fixed(int64_t at) const { return VKQuarkFixedToDouble(s32(at)); }
};

// Walks the XTension list of a version-3 item: entries of a 16-bit length
// in the file's order, a four-byte tag and the data, each entry at an even
// offset. visit(tag, dataAt, size) sees each entry whose data the list
// holds and answers whether to go on; an entry whose length is negative or
// passes the list's end ends the walk.
template <typename Byte, typename Visit>
void walkVersion3XTensions(Byte *bytes, int64_t length, bool little, Visit visit) {
  if (bytes == nullptr) return;
  const QuarkRecordFields fields{bytes, length, little};
  int64_t at = 0;
  while (length - at > 6) {
    const int64_t size = fields.s16(at);
    const int64_t dataAt = at + 6;
    if (size < 0 || size > length - dataAt) return;
    if (!visit(bytes + at + 2, dataAt, size)) return;
    at = (dataAt + size + 1) / 2 * 2;
  }
}

// A 16-bit bit-field word in host bit order (first field in bit 0).
inline uint16_t quarkBitFields(const QuarkRecordFields &fields, int64_t at, const char *layout) {
  const uint16_t stored = fields.u16(at);
  if (fields.little) return stored;
  const uint8_t source[2] = {static_cast<uint8_t>(stored >> 8), static_cast<uint8_t>(stored)};
  uint8_t converted[2] = {};
  VKConvertRecordLayout(source, converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                        layout);
  return VKLoadLE16(converted);
}

}  // namespace vkReader
