#pragma once

// Small helpers of the document settings readers: flags, bits, strings and
// counts read from packet data.

#include <algorithm>
#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/foundation/strings/VKString.h"

namespace vkReader::parts {

// The error number of a record whose data does not hold what it should.
inline constexpr int32_t kCorruptData = 17;

// A flag: a 16-bit value of which only bit 0 counts.
inline bool readFlag(VKData *data) { return (data->readUInt16() & 1) != 0; }
// A flag of which any non-zero 16-bit value counts.
inline bool readNonZeroFlag(VKData *data) { return data->readUInt16() != 0; }
// A 16-bit value sign-extended.
inline int32_t readShort(VKData *data) { return data->readUInt16(); }
inline int32_t readLong(VKData *data) { return static_cast<int32_t>(data->readUInt32()); }
// A count or length stored in 32 bits; -1 for one no int32 holds, which
// every caller takes as damage and reads nothing for.
inline int32_t readCount(VKData *data) {
  return VKNarrow<int32_t>(data->readUInt32()).value_or(-1);
}

template <typename Flags>
void setBit(Flags *flags, uint32_t bit, bool on) {
  if (on)
    *flags = static_cast<Flags>(*flags | bit);
  else
    *flags = static_cast<Flags>(*flags & ~bit);
}

// Stores a new string (the slot takes it over) in a slot that owns its
// string, releasing the one it held.
inline void replaceString(VKString **slot, VKString *text) {
  if (*slot != nullptr) (*slot)->release();
  *slot = text;
}

inline int64_t bytesLeft(const VKData *data) {
  return std::max<int64_t>(0, data->length() - data->position());
}

// A count read from the file cut to the entries of at least size bytes the
// data still holds, so that a list is never made larger than its data.
inline int64_t fittingCount(const VKData *data, int64_t count, int64_t size) {
  return std::clamp<int64_t>(count, 0, bytesLeft(data) / std::max<int64_t>(size, 1));
}

}  // namespace vkReader::parts

#include "engine/readers/indesign/IDPacket.h"

namespace vkReader::parts {

// The data of a packet that exists, even when empty, rewound to 0; null
// when there is no packet.
inline VKData *existingData(IDPacket *packet) {
  if (packet == nullptr || !packet->data) return nullptr;
  packet->data->seek(0);
  return packet->data.get();
}

// The data of a packet that holds data, rewound to 0; null otherwise.
inline VKData *packetData(IDPacket *packet) {
  if (packet == nullptr || !packet->data || packet->data->length() == 0) return nullptr;
  packet->data->seek(0);
  return packet->data.get();
}

}  // namespace vkReader::parts
