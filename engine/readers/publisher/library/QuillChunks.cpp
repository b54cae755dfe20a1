/*
 * Finds chunks by walking the stream's directory and handing its entries to a callback that can
 * stop the walk. findQuillChunk stops at the first match, while quillChunks lets the walk run on
 * and gathers matches. Both cut the bytes out through chunkOf, after walkDirectory has brought the
 * entry's range inside the stream.
 */
#include "engine/readers/publisher/library/QuillChunks.h"

#include <cstring>
#include <functional>
#include <unordered_set>

#include "engine/foundation/bytes/VKByteOrder.h"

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

// Only ever clears ok, so several reads can share one flag that is tested once.
int32_t readInt32At(const VKByteCursor &stream, int64_t position, bool *ok) {
  uint32_t value = 0;
  if (!stream.load32At(position, &value)) *ok = false;
  return static_cast<int32_t>(value);
}

// Calls visit for each directory entry in order until it answers false. The
// directory is read little-endian, as Publisher writes it.
void walkDirectory(const VKByteCursor *quill,
                   const std::function<bool(const QuillEntry &)> &visit) {
  if (quill == nullptr) return;
  // Works on a copy, so neither the caller's position nor its byte order changes.
  VKByteCursor parent = *quill;
  parent.setOrder(VKByteOrder::littleEndian);
  const int64_t length = parent.length();
  bool ok = true;
  if (readInt32At(parent, 20, &ok) != length || !ok) return;
  // Every entry takes 24 bytes of the stream, so no directory holds more.
  const int64_t entryLimit = length / kEntryBytes + 1;
  // Counts over all blocks together, not for each block.
  int64_t entriesRead = 0;
  std::unordered_set<int64_t> visitedBlocks;
  int64_t next = kDirectoryStart;
  while (next >= 0 && next + kBlockHeaderBytes <= length && visitedBlocks.insert(next).second) {
    ok = true;
    const int32_t countWord = readInt32At(parent, next, &ok);
    const int32_t following = readInt32At(parent, next + 4, &ok);
    if (!ok) return;
    // The count is the upper half of the little-endian word: 0x00030000 gives 3. A negative count
    // runs the loop zero times.
    const int64_t entries = static_cast<int16_t>(static_cast<uint32_t>(countWord) >> 16);
    for (int64_t i = 0; i < entries; ++i) {
      if (++entriesRead > entryLimit) return;
      const int64_t at = next + kBlockHeaderBytes + i * kEntryBytes;
      const uint8_t *raw = nullptr;
      if (!parent.seek(at) || !parent.take(kEntryBytes, &raw)) return;
      QuillEntry entry{};
      std::memcpy(entry.type, raw + 2, 4);
      entry.index = static_cast<int16_t>(VKLoadLE16(raw + 6));
      const auto offset = static_cast<int32_t>(VKLoadLE32(raw + 16));
      const auto size = static_cast<int32_t>(VKLoadLE32(raw + 20));
      // The range is brought within 0 and length. In a 100-byte stream, offset 90 with size 20
      // gives 90 to 100, and offset -8 with size 20 gives 0 to 12.
      entry.start = offset < 0 ? 0 : (offset > length ? length : offset);
      const int64_t end = static_cast<int64_t>(offset) + (size < 0 ? 0 : size);
      entry.end = end > length ? length : (end < entry.start ? entry.start : end);
      if (!visit(entry)) return;
    }
    next = following == -1 ? -1 : following;
  }
}

QuillChunk chunkOf(const VKByteCursor &quill, const QuillEntry &entry) {
  QuillChunk chunk;
  // Copied from the caller's cursor, so the chunk does not take on the order forced for the
  // directory.
  VKByteCursor whole = quill;
  whole.moveTo(entry.start);
  whole.takeCursor(entry.end - entry.start, &chunk.bytes);
  chunk.start = entry.start;
  return chunk;
}

// Compares just the first four characters; a shorter type matches nothing.
bool typeMatches(const QuillEntry &entry, const char *type) {
  return type != nullptr && std::strlen(type) >= 4 && std::memcmp(entry.type, type, 4) == 0;
}

}  // namespace

QuillChunk findQuillChunk(const VKByteCursor *quill, const char *type, int index, int *lastIndex) {
  bool found = false;
  QuillEntry winner{};
  walkDirectory(quill, [&](const QuillEntry &entry) {
    if (!typeMatches(entry, type)) return true;
    // Takes the first higher index in directory order, not the lowest: with entries 3 and 1 and a
    // start of -1, index 3 is found and 1 is passed over afterwards.
    if (lastIndex != nullptr ? entry.index > *lastIndex : entry.index == index) {
      winner = entry;
      found = true;
      return false;
    }
    return true;
  });
  if (!found) return {};
  if (lastIndex != nullptr) *lastIndex = winner.index;
  return chunkOf(*quill, winner);
}

std::vector<QuillChunk> quillChunks(const VKByteCursor *quill, const char *type) {
  std::vector<QuillChunk> chunks;
  walkDirectory(quill, [&](const QuillEntry &entry) {
    if (typeMatches(entry, type)) chunks.push_back(chunkOf(*quill, entry));
    return true;
  });
  return chunks;
}
