#include "engine/model/text/VKSegmentPacking.h"

#include <cstring>
#include <vector>

namespace {

// How many records back a record may take its base from.
constexpr int64_t kBaseReach = 4;
// The largest record size packed: a mask byte covers eight record bytes.
constexpr int64_t kMaxRecordSize = 1024;

void putCount(std::vector<uint8_t> *out, uint64_t value) {
  while (value >= 0x80) {
    out->push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<uint8_t>(value));
}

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

int64_t differingBytes(const uint8_t *record, const uint8_t *base, int64_t size) {
  int64_t count = 0;
  for (int64_t index = 0; index < size; ++index) count += record[index] != base[index];
  return count;
}

}  // namespace

// A record's form: the distance of its base (0: a record of zeros), a mask
// of the eight-byte groups that differ from the base, for each of those a
// mask of its differing bytes, then those bytes.
VKData *VKPackSegmentList(const VKData *list) {
  if (list == nullptr || list->bytes() == nullptr) return nullptr;
  const int64_t size = list->elementSize();
  const int64_t count = list->count();
  if (size <= 0 || size > kMaxRecordSize || count <= 0) return nullptr;
  const int64_t groups = (size + 7) / 8;
  const int64_t groupMaskSize = (groups + 7) / 8;
  const uint8_t *records = list->bytes();
  static const uint8_t kZeroRecord[kMaxRecordSize] = {};
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(list->length() / 4));
  putCount(&out, static_cast<uint64_t>(count));
  for (int64_t index = 0; index < count; ++index) {
    const uint8_t *record = records + index * size;
    int64_t bestDistance = 0;
    int64_t bestCount = differingBytes(record, kZeroRecord, size);
    for (int64_t distance = 1; distance <= kBaseReach && distance <= index && bestCount > 0; ++distance) {
      const int64_t differing = differingBytes(record, record - distance * size, size);
      if (differing < bestCount) {
        bestCount = differing;
        bestDistance = distance;
      }
    }
    const uint8_t *base = bestDistance == 0 ? kZeroRecord : record - bestDistance * size;
    out.push_back(static_cast<uint8_t>(bestDistance));
    const size_t groupMaskAt = out.size();
    out.resize(groupMaskAt + static_cast<size_t>(groupMaskSize), 0);
    for (int64_t group = 0; group < groups; ++group) {
      const int64_t first = group * 8;
      const int64_t end = first + 8 < size ? first + 8 : size;
      uint8_t byteMask = 0;
      for (int64_t byte = first; byte < end; ++byte) {
        if (record[byte] != base[byte]) byteMask |= static_cast<uint8_t>(1u << (byte - first));
      }
      if (byteMask == 0) continue;
      out[groupMaskAt + static_cast<size_t>(group / 8)] |= static_cast<uint8_t>(1u << (group % 8));
      out.push_back(byteMask);
      for (int64_t byte = first; byte < end; ++byte) {
        if (record[byte] != base[byte]) out.push_back(record[byte]);
      }
    }
    if (static_cast<int64_t>(out.size()) >= list->length()) return nullptr;
  }
  return new VKData(out.data(), static_cast<int64_t>(out.size()));
}

VKData *VKUnpackSegmentList(const VKData *packed, int64_t elementSize, int64_t growStep) {
  if (packed == nullptr || packed->bytes() == nullptr || elementSize <= 0 || elementSize > kMaxRecordSize) {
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
    if (distance > 0) memcpy(record, record - distance * elementSize, static_cast<size_t>(elementSize));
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
