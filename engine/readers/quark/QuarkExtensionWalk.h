#pragma once

// The walk over the tagged entries of an item's extension data: per entry a
// 32-bit length L, a 4-byte tag, a 32-bit type word and L bytes of data;
// before 10.0 an entry that would leave the next one at an odd offset is
// followed by a pad byte. Every length is checked against the bytes left.

#include <cstdint>
#include <cstring>

#include "engine/readers/quark/QuarkFileMgr.h"

namespace vkReader {

constexpr uint32_t VKQuarkTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint8_t>(d);
}

inline uint32_t VKQuarkReversedTag(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

struct QuarkExtensionEntry {
  uint32_t tag = 0;
  uint8_t *data = nullptr;
  int64_t length = 0;
  // Tags are accepted in both spellings.
  bool is(uint32_t name) const { return tag == name || tag == VKQuarkReversedTag(name); }
};

// How a walk ended.
enum class QuarkExtensionWalkEnd {
  finished,     // the entries ran out
  badLength,    // a length outside 0 .. 0x10000000: the record is to be dropped
  overrun,      // a length beyond the bytes left
  stoppedType,  // (10.0 and later) a type word other than 3
  stopped,      // the visitor asked to stop
};

// Calls visit(entry) for each entry; visit returns false to stop. *end
// receives the offset after the last entry walked.
template <typename Visit>
QuarkExtensionWalkEnd VKQuarkWalkExtension(const QuarkFileMgr *manager, uint8_t *bytes,
                                           int64_t length, int64_t *end, Visit visit) {
  const int32_t version = manager->formatVersion;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const auto load32 = [bytes](int64_t at) {
    int32_t v;
    std::memcpy(&v, bytes + at, 4);
    return v;
  };
  const auto accepted = [](int32_t word) { return word == 3 || word == 0x03000000; };
  int64_t position = 0;
  int64_t remaining = length;
  QuarkExtensionWalkEnd result = QuarkExtensionWalkEnd::finished;
  while (bytes != nullptr && remaining > 12 && position + 12 <= length) {
    int32_t entryLength = load32(position);
    manager->swaps.swap32(&entryLength);
    if (entryLength < 0 || entryLength > QuarkFileMgr::kMaxRecordSize) {
      result = QuarkExtensionWalkEnd::badLength;
      break;
    }
    if (entryLength > length - position - 12) {
      result = QuarkExtensionWalkEnd::overrun;
      break;
    }
    const auto stored = static_cast<uint32_t>(load32(position + 4));
    uint32_t tag = VKQuarkReversedTag(stored);
    if (version >= 2560 && !little) {
      tag = stored;
      manager->swaps.swap32BySecondOrder(&tag);
    }
    if (version >= 2560 && !accepted(load32(position + 8))) {
      result = QuarkExtensionWalkEnd::stoppedType;
      break;
    }
    QuarkExtensionEntry entry;
    entry.tag = tag;
    entry.data = bytes + position + 12;
    entry.length = entryLength;
    if (!visit(entry)) {
      result = QuarkExtensionWalkEnd::stopped;
      break;
    }
    position += 12 + entryLength;
    // Odd-length "ATBS" and "FABT" entries of newer files have no pad byte.
    const bool noPad =
        version >= 2560 && (entryLength & 1) != 0 &&
        (entry.is(VKQuarkTag('A', 'T', 'B', 'S')) || entry.is(VKQuarkTag('F', 'A', 'B', 'T')) ||
         entry.is(VKQuarkTag('T', 'B', 'A', 'F')));
    if (noPad) {
      remaining -= entryLength + 14;
      continue;
    }
    remaining -= entryLength + 12;
    if ((position & 1) != 0) {
      const bool nextAccepted =
          version >= 2560 && position + 12 <= length && accepted(load32(position + 8));
      if (version < 2560 || !nextAccepted) {
        remaining -= 1;
        if (remaining > 12) position += 1;
      }
    }
  }
  *end = position;
  return result;
}

}  // namespace vkReader
