#include "engine/model/text/VKSegmentPacking.h"

#include <bit>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little,
              "groups are read with their first byte lowest");

// How many records back a record may take its base from.
constexpr int64_t kBaseReach = 4;
// The largest record size packed: a mask byte covers eight record bytes.
constexpr int64_t kMaxRecordSize = 1024;

bool getCount(const uint8_t *bytes, int64_t length, int64_t *position, uint64_t *value) {
  uint64_t result = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (*position >= length) return false;
    const uint8_t byte = bytes[(*position)++];
    result |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) {
      *value = result;
      return true;
    }
  }
  return false;
}

// Records are compared eight bytes at a time, byte i of a group being its
// bits 8i to 8i + 7; a group past the record's end is read as zeros on both
// sides, so its extra bytes never differ.
uint64_t loadGroup(const uint8_t *bytes, int64_t first, int64_t size) {
  uint64_t group = 0;
  if (first + 8 <= size) {
    memcpy(&group, bytes + first, 8);
  } else {
    memcpy(&group, bytes + first, static_cast<size_t>(size - first));
  }
  return group;
}

// Bit 8i set for each byte i of x that is not zero.
uint64_t nonZeroBytes(uint64_t x) {
  constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7full;
  return ((((x & kLowBits) + kLowBits) | x) & ~kLowBits) >> 7;
}

// How many bytes nonZeroBytes marked.
int64_t markedCount(uint64_t marks) {
  return static_cast<int64_t>((marks * 0x0101010101010101ull) >> 56);
}

// Bit i set for each byte i of a group that differs: the marks gathered
// into the top byte by one multiplication (no two products meet there).
uint8_t differingByteMask(uint64_t record, uint64_t base) {
  return static_cast<uint8_t>((nonZeroBytes(record ^ base) * 0x0102040810204080ull) >> 56);
}

// How many bytes of record differ from base, counted up to limit: the
// count stops once it reaches limit.
inline int64_t differingBytes(const uint8_t *record, const uint8_t *base, int64_t size,
                              int64_t limit) {
  int64_t count = 0;
  int64_t first = 0;
  for (; first + 8 <= size; first += 8) {
    uint64_t a = 0;
    uint64_t b = 0;
    memcpy(&a, record + first, 8);
    memcpy(&b, base + first, 8);
    count += markedCount(nonZeroBytes(a ^ b));
    if (count >= limit) return count;
  }
  if (first < size)
    count +=
        markedCount(nonZeroBytes(loadGroup(record, first, size) ^ loadGroup(base, first, size)));
  return count;
}

}  // namespace

// A record's form: the distance of its base (0: a record of zeros), a mask
// of the eight-byte groups that differ from the base, for each of those a
// mask of its differing bytes, then those bytes.
//
// The form is written straight into the packed list, made once with room
// for the most the records can take before the list is known not to be
// smaller, and then cut to what was written.
VKData *VKPackSegmentList(const VKData *list) {
  if (list == nullptr || list->bytes() == nullptr) return nullptr;
  const int64_t size = list->elementSize();
  const int64_t count = list->count();
  if (size <= 0 || size > kMaxRecordSize || count <= 0) return nullptr;
  const int64_t groups = (size + 7) / 8;
  const int64_t groupMaskSize = (groups + 7) / 8;
  const int64_t length = list->length();
  const uint8_t *records = list->bytes();
  static const uint8_t kZeroRecord[kMaxRecordSize] = {};
  // Packing stops once the bytes reach the list's length, so they never
  // pass it by more than the count and one record's largest form.
  constexpr int64_t kMostCountBytes = 10;
  const int64_t mostRecordBytes = 1 + groupMaskSize + groups + size;
  auto *packed = new VKData(1, 0, length + kMostCountBytes + mostRecordBytes, 0, false);
  uint8_t *const start = packed->bytes();
  if (start == nullptr) {
    packed->release();
    return nullptr;
  }
  uint8_t *out = start;
  for (uint64_t value = static_cast<uint64_t>(count);; value >>= 7) {
    if (value < 0x80) {
      *out++ = static_cast<uint8_t>(value);
      break;
    }
    *out++ = static_cast<uint8_t>(value | 0x80);
  }
  int64_t previousDistance = 0;
  for (int64_t index = 0; index < count; ++index) {
    const uint8_t *record = records + index * size;
    const auto baseAt = [&](int64_t distance) {
      return distance == 0 ? kZeroRecord : record - distance * size;
    };
    // The base is the first, in the order zero record, one back, ... four
    // back, of those that differ from the record in the fewest bytes. The
    // distance the record before took is tried first: its count bounds the
    // counting of the others.
    const int64_t reach = index < kBaseReach ? index : kBaseReach;
    const int64_t firstTried = previousDistance <= reach ? previousDistance : 0;
    int64_t bestDistance = firstTried;
    int64_t bestCount = differingBytes(record, baseAt(firstTried), size, size);
    for (int64_t distance = 0; distance <= reach; ++distance) {
      if (bestCount == 0 && distance > bestDistance) break;
      if (distance == firstTried) continue;
      // One earlier in the order takes the place on a tie too.
      const bool earlier = distance < bestDistance;
      const int64_t differing =
          differingBytes(record, baseAt(distance), size, earlier ? bestCount + 1 : bestCount);
      if (differing < bestCount || (earlier && differing == bestCount)) {
        bestCount = differing;
        bestDistance = distance;
      }
    }
    previousDistance = bestDistance;
    const uint8_t *base = baseAt(bestDistance);
    *out++ = static_cast<uint8_t>(bestDistance);
    uint8_t *groupMask = out;
    std::memset(groupMask, 0, static_cast<size_t>(groupMaskSize));
    out += groupMaskSize;
    if (bestCount > 0) {
      for (int64_t group = 0; group < groups; ++group) {
        const int64_t first = group * 8;
        const uint8_t byteMask =
            differingByteMask(loadGroup(record, first, size), loadGroup(base, first, size));
        if (byteMask == 0) continue;
        groupMask[group / 8] |= static_cast<uint8_t>(1u << (group % 8));
        *out++ = byteMask;
        for (unsigned bits = byteMask; bits != 0; bits &= bits - 1)
          *out++ = record[first + std::countr_zero(bits)];
      }
    }
    if (out - start >= length) {
      packed->release();
      return nullptr;
    }
  }
  packed->setCount(out - start);
  packed->shrinkToFit();
  return packed;
}

VKData *VKUnpackSegmentList(const VKData *packed, int64_t elementSize, int64_t growStep) {
  if (packed == nullptr || packed->bytes() == nullptr || elementSize <= 0 ||
      elementSize > kMaxRecordSize) {
    return nullptr;
  }
  const uint8_t *bytes = packed->bytes();
  const int64_t length = packed->length();
  const int64_t groups = (elementSize + 7) / 8;
  const int64_t groupMaskSize = (groups + 7) / 8;
  int64_t position = 0;
  uint64_t count = 0;
  // Every record takes at least its distance byte and its group mask.
  if (!getCount(bytes, length, &position, &count) || count == 0 ||
      count > static_cast<uint64_t>((length - position) / (groupMaskSize + 1))) {
    return nullptr;
  }
  const auto records = static_cast<int64_t>(count);
  auto *list = new VKData(elementSize, 0, records, growStep, false);
  auto *out = static_cast<uint8_t *>(list->appendElements(records, true));
  bool complete = out != nullptr;
  for (int64_t index = 0; index < records && complete; ++index) {
    uint8_t *record = out + index * elementSize;
    if (length - position < groupMaskSize + 1) {
      complete = false;
      break;
    }
    const int64_t distance = bytes[position++];
    if (distance > index || distance > kBaseReach) {
      complete = false;
      break;
    }
    if (distance > 0)
      memcpy(record, record - distance * elementSize, static_cast<size_t>(elementSize));
    const uint8_t *groupMask = bytes + position;
    position += groupMaskSize;
    for (int64_t group = 0; group < groups && complete; ++group) {
      if ((groupMask[group / 8] & (1u << (group % 8))) == 0) continue;
      if (position >= length) {
        complete = false;
        break;
      }
      const uint8_t byteMask = bytes[position++];
      const int64_t first = group * 8;
      for (int64_t bit = 0; bit < 8 && complete; ++bit) {
        if ((byteMask & (1u << bit)) == 0) continue;
        if (first + bit >= elementSize || position >= length) {
          complete = false;
        } else {
          record[first + bit] = bytes[position++];
        }
      }
    }
  }
  if (complete && position == length) return list;
  list->release();
  return nullptr;
}
