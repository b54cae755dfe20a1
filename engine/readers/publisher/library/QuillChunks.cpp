#include "engine/readers/publisher/library/QuillStream.h"

#include <cstring>
#include <functional>
#include <unordered_set>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"

namespace {

constexpr int64_t kDirectoryStart = 24;
constexpr int64_t kEntryBytes = 24;
constexpr int64_t kBlockHeaderBytes = 8;

struct QuillEntry {
  char type[4];
  int index;
  int64_t start;
  int64_t end;
};

int32_t readInt32At(MSP_VKInputStream *stream, int64_t position, bool *ok) {
  stream->setPosition(position);
  uint8_t bytes[4] = {};
  int64_t got = 0;
  if (stream->read(bytes, 4, &got) != 0 || got != 4) *ok = false;
  return static_cast<int32_t>(VKLoadLE32(bytes));
}

// Calls visit for each directory entry in order until it answers false. The
// directory is read little-endian, as Publisher writes it.
void walkDirectory(MSP_VKInputStream *parent,
                   const std::function<bool(const QuillEntry &)> &visit) {
  if (parent == nullptr) return;
  const int64_t length = parent->length();
  bool ok = true;
  if (readInt32At(parent, 20, &ok) != length || !ok) return;
  // Every entry takes 24 bytes of the stream, so no directory holds more.
  const int64_t entryLimit = length / kEntryBytes + 1;
  int64_t entriesRead = 0;
  std::unordered_set<int64_t> visitedBlocks;
  int64_t next = kDirectoryStart;
  while (next >= 0 && next + kBlockHeaderBytes <= length && visitedBlocks.insert(next).second) {
    ok = true;
    const int32_t countWord = readInt32At(parent, next, &ok);
    const int32_t following = readInt32At(parent, next + 4, &ok);
    if (!ok) return;
    const int64_t entries = static_cast<int16_t>(static_cast<uint32_t>(countWord) >> 16);
    for (int64_t i = 0; i < entries; ++i) {
      if (++entriesRead > entryLimit) return;
      const int64_t at = next + kBlockHeaderBytes + i * kEntryBytes;
      if (at + kEntryBytes > length) return;
      uint8_t raw[kEntryBytes] = {};
      parent->setPosition(at);
      int64_t got = 0;
      if (parent->read(raw, kEntryBytes, &got) != 0 || got != kEntryBytes) return;
      QuillEntry entry{};
      std::memcpy(entry.type, raw + 2, 4);
      entry.index = static_cast<int16_t>(VKLoadLE16(raw + 6));
      int32_t offset = 0;
      int32_t size = 0;
      std::memcpy(&offset, raw + 16, 4);
      std::memcpy(&size, raw + 20, 4);
      entry.start = offset < 0 ? 0 : (offset > length ? length : offset);
      const int64_t end = static_cast<int64_t>(offset) + (size < 0 ? 0 : size);
      entry.end = end > length ? length : (end < entry.start ? entry.start : end);
      if (!visit(entry)) return;
    }
    next = following == -1 ? -1 : following;
  }
}

bool typeMatches(const QuillEntry &entry, const char *type) {
  return type != nullptr && std::strlen(type) >= 4 && std::memcmp(entry.type, type, 4) == 0;
}

}  // namespace

QuillStream::QuillStream(MSP_VKInputStream *parent, const char *type, int index, int *lastIndex) {
  bool found = false;
  QuillEntry winner{};
  walkDirectory(parent, [&](const QuillEntry &entry) {
    if (!typeMatches(entry, type)) return true;
    if (lastIndex != nullptr ? entry.index > *lastIndex : entry.index == index) {
      winner = entry;
      found = true;
      return false;
    }
    return true;
  });
  if (!found) return;
  if (lastIndex != nullptr) *lastIndex = winner.index;
  setWindow(parent, winner.start, winner.end);
}

QuillStream::QuillStream(MSP_VKInputStream *parent, int64_t start, int64_t end) {
  setWindow(parent, start, end);
}

QuillStreamArray::QuillStreamArray(MSP_VKInputStream *parent, const char *type)
    : streams_(new VKArray()) {
  walkDirectory(parent, [&](const QuillEntry &entry) {
    if (typeMatches(entry, type)) {
      auto *stream = new QuillStream(parent, entry.start, entry.end);
      streams_->addObject(stream);
      stream->release();
    }
    return true;
  });
}

QuillStreamArray::~QuillStreamArray() { VKReleaseAndNull(&streams_); }

int64_t QuillStreamArray::count() const { return streams_->count(); }

QuillStream *QuillStreamArray::streamAt(int64_t i) const {
  return static_cast<QuillStream *>(streams_->objectAtIndex(i));
}
