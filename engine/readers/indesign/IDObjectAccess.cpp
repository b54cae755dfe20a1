// Object access of the InDesign reader: the root objects, objects and id
// lists by id or class, and the string and bounds fields of packet data.

#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/model/VKFormatCodes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/bytes/VKByteCursor.h"

namespace vkReader {

using namespace vkInDesignVersion;

namespace {

// Counts UTF-16 units, so a surrogate pair takes two. Characters beyond the limit are still read
// and only dropped, which keeps the data's position right for the next field.
constexpr int32_t kMaxStringCharacters = 1024;

}  // namespace

IDMarkerPacket *IDObjectAccess::rootObject(VKRef<IDMarkerPacket> *cache, int32_t classCode) {
  if (*cache) return cache->get();
  if (!context_.fileMgr) return nullptr;
  // The true argument asks for an object by class code; loadObject passes false for an object id.
  auto object = VKRef<IDMarkerPacket>::adopt(context_.fileMgr->readObject(classCode, true));
  if (!object || object->count() == 0) return nullptr;
  *cache = object;
  return cache->get();
}

IDMarkerPacket *IDObjectAccess::documentObject() {
  return rootObject(&documentObject_, vkInDesignClass::kDocument);
}

IDMarkerPacket *IDObjectAccess::resourcesObject() {
  return rootObject(&resourcesObject_, vkInDesignClass::kResources);
}

int32_t IDObjectAccess::hasPacketData(IDPacket *packet) {
  if (packet == nullptr || !packet->data || packet->data->length() == 0) return 0;
  // Packets of the cached root objects are read more than once, so the position left by an earlier
  // reader has to be reset here.
  packet->data->seek(0);
  return 1;
}

void IDObjectAccess::readBounds(VKData *data, VKRect *rect) {
  if (data == nullptr || rect == nullptr) return;
  rect->left = data->readDouble();
  rect->top = data->readDouble();
  rect->right = data->readDouble();
  rect->bottom = data->readDouble();
}

VKString *IDObjectAccess::readString(VKData *data) {
  if (data == nullptr || data->bytes() == nullptr) return new VKString("");
  const uint8_t *bytes = data->bytes();
  const int64_t length = data->length();
  const int64_t start = data->position();
  const bool little = data->byteOrder() == kVKByteOrderLittleEndian;
  const VKByteCursor fields(bytes, length, VKByteOrderLittleIf(little));
  // Bytes past the data read as 0, also inside a word.
  const auto byteAt = [&](int64_t offset) -> uint32_t { return fields.byteAt(start + offset); };
  // Offsets count from the start of the field, and these reads leave the data's own position
  // alone, so several layouts can be tried before the final seek.
  const auto u16 = [&](int64_t offset) -> uint32_t {
    return little ? byteAt(offset) | byteAt(offset + 1) << 8
                  : byteAt(offset) << 8 | byteAt(offset + 1);
  };
  const auto u32 = [&](int64_t offset) -> uint32_t {
    return little ? u16(offset) | u16(offset + 2) << 16 : u16(offset) << 16 | u16(offset + 2);
  };

  const auto w0 = static_cast<int16_t>(u16(0));
  int32_t count = 0;
  int64_t position = 0;
  bool wide = false;
  bool singleRun = false;
  bool layoutFound = false;
  if (w0 == 0) {
    count = static_cast<int32_t>(u16(2));
    position = 4;
    layoutFound = true;
  } else if (w0 < 256) {
    // A nonzero second word is already text: little-endian 05 00 48 65 gives 5 one-byte characters
    // from offset 2, with no run head.
    if (u16(2) != 0) {
      singleRun = true;
      count = w0;
      position = 2;
      layoutFound = true;
    } else if (u32(0) < 65536) {
      // With a zero second word only little-endian data gets here: 05 00 00 00 is 5, while
      // big-endian 00 05 00 00 is 327680 and goes on to the layouts below.
      count = w0;
      position = 4;
      layoutFound = true;
    }
  }
  if (!layoutFound) {
    // The bit tested is the top bit of byte 2 in little-endian data and of byte 3 in big-endian
    // data.
    if (u32(1) & 0x8000) {
      wide = true;
      count = static_cast<int16_t>(u32(5) & 0xFFFF);
      position = 9;
    } else if (context_.versionCode >= kVersion4 && (w0 < 512 || w0 >= 768)) {
      // Built high byte first whatever the byte order, to spot a run head after two zero bytes.
      // Little-endian 2C 01 00 00 2C 41 gives 0x2C41, so the count is 300 and the head 0x412C at
      // offset 4 starts a run of 300.
      const uint32_t x = byteAt(2) << 24 | byteAt(3) << 16 | byteAt(4) << 8 | byteAt(5);
      if (x < 65536 && ((x & 0xF0) == 0x40 || (x & 0xF0) == 0x80)) {
        count = w0;
        position = 4;
      } else if (u16(0) & 0x8000) {
        wide = true;
        count = static_cast<int16_t>(u32(2) & 0xFFFF);
        position = 6;
      } else {
        count = static_cast<int32_t>(u16(0));
        position = 2;
      }
    } else if (u16(3) & 0x8000) {
      wide = true;
      count = static_cast<int16_t>(u32(5) & 0xFFFF);
      position = 9;
    } else {
      // Reached before version 4, or in later versions when the first word is 512 to 767; run
      // heads start at offset 5.
      count = static_cast<int32_t>(u16(3));
      position = 5;
    }
  }
  // Counts taken as signed 16-bit values turn negative from 0x8000 on and give an empty string.
  if (count < 0) count = 0;

  std::u16string kept;
  bool ended = false;
  const auto take = [&](uint32_t character) {
    --count;
    if (character == 0) {
      ended = true;
      return;
    }
    if (static_cast<int32_t>(kept.size()) < kMaxStringCharacters)
      kept.push_back(static_cast<char16_t>(character));
  };
  const auto inData = [&](int64_t width) { return start + position + width <= length; };
  while (!ended && count > 0 && start + position < length) {
    if (wide) {
      if (!inData(2)) break;
      take(u16(position));
      position += 2;
      continue;
    }
    int32_t runLength = count;
    bool wideRun = false;
    if (!singleRun) {
      if (!inData(2)) break;
      const uint32_t head = u16(position);
      position += 2;
      wideRun = (head >> 12) == 8;
      // Head 0x8005 means five two-byte characters, 0x4005 five one-byte ones.
      runLength = static_cast<int32_t>(head & 0x1FFF);
    }
    const int64_t width = wideRun ? 2 : 1;
    // The total count also limits a run, so a run length larger than what remains cannot read into
    // the next field.
    while (!ended && count > 0 && runLength > 0 && inData(width)) {
      take(wideRun ? u16(position) : byteAt(position));
      position += width;
      --runLength;
    }
    if (singleRun) break;
  }
  // A terminating zero is passed over, but counted characters after it are not.
  data->seek(start + position);
  auto *text = new VKString(kept.data(), static_cast<int64_t>(kept.size()));
  text->setTag(w0);
  return text;
}

// Reads up to n id words (bounded by the bytes left) into a new id list.
VKData *IDObjectAccess::readIDList(VKData *data, int64_t count) {
  // A count of 1000 with 10 bytes left becomes 2, so a damaged count cannot size the list.
  count = std::clamp<int64_t>(count, 0, (data->length() - data->position()) / 4);
  auto *ids = new VKData(4, 0, count, 16, false);
  for (int64_t index = 0; index < count; ++index) {
    const auto id = static_cast<int32_t>(data->readUInt32());
    if (void *slot = ids->appendElements(1, false)) std::memcpy(slot, &id, 4);
  }
  return ids;
}

// The id list of a resources-object packet (32-bit n, n ids), else of every
// object of the class (0 for none); null when neither gives an id.
VKData *IDObjectAccess::listedObjectIDs(int32_t tag, int32_t classCode, bool *fromPacket) {
  if (fromPacket != nullptr) *fromPacket = false;
  IDPacket *packet = InDesignFileMgr::packetOfObject(resourcesObject(), tag);
  if (hasPacketData(packet)) {
    VKData *data = packet->data.get();
    const int64_t count = data->readUInt32();
    if (fromPacket != nullptr) *fromPacket = true;
    // A packet whose count is 0 gives an empty list, not null, and the class is not searched.
    return readIDList(data, count);
  }
  if (classCode == 0 || !context_.fileMgr) return nullptr;
  return context_.fileMgr->objectIdsOfClass(classCode, nullptr);
}

IDMarkerPacket *IDObjectAccess::loadObject(int32_t objectId) {
  // Id 0 means no object. Nothing is cached here, so each call reads the object again.
  if (!context_.fileMgr || objectId == 0) return nullptr;
  return context_.fileMgr->readObject(objectId, false);
}

}  // namespace vkReader
