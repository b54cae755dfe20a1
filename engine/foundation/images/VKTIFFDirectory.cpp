#include "engine/foundation/images/VKTIFFDirectory.h"

#include <cstring>

namespace {

constexpr int64_t kEntrySize = 12;

}  // namespace

int64_t VKTIFFTypeSize(uint16_t type) {
  static const int64_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type <= 12 ? kSizes[type] : 0;
}

bool VKTIFFValueIsOffset(const VKTIFFEntry &entry) {
  return static_cast<uint64_t>(entry.count) * static_cast<uint64_t>(VKTIFFTypeSize(entry.type)) > 4;
}

bool VKTIFFDirectory::read(const uint8_t *bytes, int64_t length) {
  *this = VKTIFFDirectory();
  if (bytes == nullptr || length < 8) return false;
  if (std::memcmp(bytes, "II", 2) == 0)
    order_ = VKByteOrder::littleEndian;
  else if (std::memcmp(bytes, "MM", 2) == 0)
    order_ = VKByteOrder::bigEndian;
  else
    return false;
  bytes_ = bytes;
  length_ = length;
  const int64_t directory = u32(bytes + 4);
  hasDirectory_ = fits(directory, 2);
  if (!hasDirectory_) return true;
  declaredCount_ = u16(bytes + directory);
  // Only the entries inside the bytes are read.
  const int64_t available = (length - directory - 2) / kEntrySize;
  const int64_t kept = declaredCount_ < available ? declaredCount_ : available;
  entries_.reserve(static_cast<size_t>(kept));
  for (int64_t index = 0; index < kept; ++index) {
    const uint8_t *at = bytes + directory + 2 + index * kEntrySize;
    VKTIFFEntry entry;
    entry.tag = static_cast<uint16_t>(u16(at));
    entry.type = static_cast<uint16_t>(u16(at + 2));
    entry.count = u32(at + 4);
    std::memcpy(entry.value, at + 8, 4);
    entries_.push_back(entry);
  }
  return true;
}

uint32_t VKTIFFDirectory::number(const VKTIFFEntry &entry) const {
  if (!VKTIFFValueIsOffset(entry)) {
    switch (VKTIFFTypeSize(entry.type)) {
      case 1:
        return entry.value[0];
      case 2:
        return u16(entry.value);
      default:
        return u32(entry.value);
    }
  }
  const int64_t at = offset(entry);
  switch (VKTIFFTypeSize(entry.type)) {
    case 1:
      return fits(at, 1) ? bytes_[at] : 0;
    case 2:
      return u16At(at);
    default:
      return u32At(at);
  }
}

const uint8_t *VKTIFFDirectory::valueBytes(const VKTIFFEntry &entry, int64_t *size) const {
  const int64_t count = static_cast<int64_t>(entry.count) * VKTIFFTypeSize(entry.type);
  *size = count;
  if (!VKTIFFValueIsOffset(entry)) return entry.value;
  const int64_t at = offset(entry);
  return fits(at, count) ? bytes_ + at : nullptr;
}

const VKTIFFEntry *VKTIFFDirectory::find(uint16_t tag) const {
  for (const VKTIFFEntry &entry : entries_) {
    if (entry.tag == tag) return &entry;
  }
  return nullptr;
}
