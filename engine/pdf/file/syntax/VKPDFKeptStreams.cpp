/*
 * Copies a stream's decoded output as it is read, stores it under a key built from the stream's
 * place and decoding settings, and plays it back in chunks. Two separate counts bound the memory:
 * one for finished streams in the store, one shared through a pointer by recorders still copying.
 */
#include "engine/pdf/file/syntax/VKPDFKeptStreams.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/pdf/file/syntax/VKPDFStream.h"

// VKPDFKeptStreamKeyOf copies every filter slot into the key's array, which a larger count would
// overrun.
static_assert(kVKPDFKeptStreamFilterSlots == kVKPDFMaxFilterKinds);

size_t VKPDFKeptStreamKeyHash::operator()(const VKPDFKeptStreamKey &key) const {
  size_t hash = std::hash<int64_t>()(key.offset);
  const auto mix = [&hash](uint64_t value) {
    hash ^= std::hash<uint64_t>()(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  };
  mix(static_cast<uint64_t>(key.length));
  mix(static_cast<uint64_t>(key.decryptionNumber));
  uint64_t kinds = 0;
  // Hashes just the first eight of the fifteen slots; keys differing only in later ones collide
  // and operator== separates them.
  std::memcpy(&kinds, key.filterKinds.data(), sizeof kinds);
  mix(kinds);
  return hash;
}

VKPDFKeptBytes VKPDFKeptStreams::find(const VKPDFKeptStreamKey &key) const {
  const auto found = streams_.find(key);
  return found != streams_.end() ? found->second : nullptr;
}

bool VKPDFKeptStreams::keep(const VKPDFKeptStreamKey &key, std::vector<uint8_t> bytes) {
  const auto size = static_cast<int64_t>(bytes.size());
  // With a budget of 100 and 70 kept, 30 bytes fit and 31 do not. A key already present is
  // refused, so its size is not counted twice.
  if (streams_.count(key) != 0 || size > budget_ - keptBytes_) return false;
  bytes.shrink_to_fit();
  streams_.emplace(key, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
  keptBytes_ += size;
  return true;
}

void VKPDFKeptStreams::drop(const VKPDFKeptStreamKey &key) {
  const auto found = streams_.find(key);
  if (found == streams_.end()) return;
  // Read before the erase, which may free the bytes; a source still holding them keeps them alive,
  // uncounted.
  keptBytes_ -= static_cast<int64_t>(found->second->size());
  streams_.erase(found);
}

int64_t VKPDFKeptBytesSource::read(uint8_t *buffer, int64_t capacity) {
  if (bytes_ == nullptr || position_ >= bytes_->size() || capacity <= 0 || largestRead_ <= 0) {
    return kVKPDFEndOfData;
  }
  const size_t count =
      std::min(bytes_->size() - position_, static_cast<size_t>(std::min(capacity, largestRead_)));
  std::memcpy(buffer, bytes_->data() + position_, count);
  position_ += count;
  return static_cast<int64_t>(count);
}

int64_t VKPDFRecordingSource::read(uint8_t *buffer, int64_t capacity) {
  const int64_t result = source_->read(buffer, capacity);
  if (result <= 0) {
    ended_ = true;
    return result;
  }
  if (!overflowed_) {
    // With limit 100, 90 recorded and 30 of those here, a chunk of 20 ends this copy and the count
    // falls to 60. The caller still gets the chunk.
    if (result > limit_ - *recording_) {
      overflowed_ = true;
      release();
    } else {
      bytes_.insert(bytes_.end(), buffer, buffer + result);
      *recording_ += result;
    }
  }
  return result;
}

void VKPDFRecordingSource::release() {
  *recording_ -= static_cast<int64_t>(bytes_.size());
  // Swapping frees the memory, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(bytes_);
}

VKPDFKeptStreamKey VKPDFKeptStreamKeyOf(const VKPDFStream *stream, int64_t length, int64_t offset) {
  VKPDFKeptStreamKey key;
  key.offset = offset;
  key.length = length;
  key.decodedLimit = stream->decodedLimit;
  key.decryptionNumber = stream->decryptionNumber;
  key.decryptionGeneration = stream->decryptionGeneration;
  key.earlyChange = stream->parameters.earlyChange;
  std::copy(std::begin(stream->parameters.filterKinds), std::end(stream->parameters.filterKinds),
            key.filterKinds.begin());
  return key;
}

bool VKPDFKeptStreamFiltersAllowed(const VKPDFStream *stream) {
  for (uint8_t kind : stream->parameters.filterKinds) {
    // One disallowed filter in any slot refuses the whole stream.
    if (kind != kVKPDFFilterNone && kind != kVKPDFFilterZip && kind != kVKPDFFilterZipRaw &&
        !VKPDFFilterUndoesByteEncoding(kind))
      return false;
  }
  return true;
}
