#pragma once

// Decoded bytes of content streams kept between two readings of a page: the
// glyph analysis interprets every page before the page loop interprets it
// again, and forms are drawn again wherever they are placed. A stream marked
// for it records what its filter chain delivers; a later opening of the same
// stream is served those bytes without decoding. Bounded by a byte budget:
// a stream that does not fit is decoded again.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/pdf/file/codecs/VKPDFByteSource.h"

struct VKPDFStream;

// Filter slots of a stream record (kVKPDFMaxFilterKinds).
constexpr size_t kVKPDFKeptStreamFilterSlots = 15;

// What makes two openings the same stream: where its data is, how long it
// is, its filters and what else decides their output.
struct VKPDFKeptStreamKey {
  int64_t offset = 0;
  int64_t length = 0;
  int64_t decodedLimit = 0;
  int32_t decryptionNumber = 0;
  int32_t decryptionGeneration = 0;
  int32_t earlyChange = 0;
  std::array<uint8_t, kVKPDFKeptStreamFilterSlots> filterKinds = {};

  bool operator==(const VKPDFKeptStreamKey &other) const = default;
};

struct VKPDFKeptStreamKeyHash {
  size_t operator()(const VKPDFKeptStreamKey &key) const;
};

using VKPDFKeptBytes = std::shared_ptr<const std::vector<uint8_t>>;

class VKPDFKeptStreams {
 public:
  explicit VKPDFKeptStreams(int64_t budget) : budget_(budget) {}

  // The bytes kept for the key; null when none are.
  VKPDFKeptBytes find(const VKPDFKeptStreamKey &key) const;
  // Keeps the bytes when they fit the budget beside what is kept; false
  // when they do not (nothing is dropped to make room).
  bool keep(const VKPDFKeptStreamKey &key, std::vector<uint8_t> bytes);
  void drop(const VKPDFKeptStreamKey &key);

  int64_t keptBytes() const { return keptBytes_; }

 private:
  std::unordered_map<VKPDFKeptStreamKey, VKPDFKeptBytes, VKPDFKeptStreamKeyHash> streams_;
  int64_t keptBytes_ = 0;
  int64_t budget_ = 0;
};

// Serves kept bytes in place of a stream's filter chain.
class VKPDFKeptBytesSource final : public VKPDFByteSource {
 public:
  // largestRead caps each read, so that decoders over the bytes see the
  // chunks a stream's own source would hand them.
  explicit VKPDFKeptBytesSource(VKPDFKeptBytes bytes, int64_t largestRead = INT64_MAX)
      : bytes_(std::move(bytes)), largestRead_(largestRead) {}
  int64_t read(uint8_t *buffer, int64_t capacity) override;

 private:
  VKPDFKeptBytes bytes_;
  size_t position_ = 0;
  int64_t largestRead_;
};

// Passes the stage below through, copying what it delivers, until the data
// ends or more than limit bytes have come.
class VKPDFRecordingSource final : public VKPDFByteSource {
 public:
  // source is borrowed: the stage below, which outlives this one. recording
  // counts the bytes of every open recorder (this one's included); a
  // recorder gives up once that count would pass limit.
  VKPDFRecordingSource(VKPDFByteSource *source, int64_t limit, int64_t *recording)
      : source_(source), limit_(limit), recording_(recording) {}
  ~VKPDFRecordingSource() override { release(); }
  int64_t read(uint8_t *buffer, int64_t capacity) override;

  // True when the whole data came through (its end was reached) within the
  // limit; the bytes are then the stream's whole output.
  bool complete() const { return ended_ && !overflowed_; }
  std::vector<uint8_t> takeBytes() {
    *recording_ -= static_cast<int64_t>(bytes_.size());
    return std::move(bytes_);
  }

 private:
  void release();

  VKPDFByteSource *source_;
  int64_t limit_;
  int64_t *recording_;
  std::vector<uint8_t> bytes_;
  bool ended_ = false;
  bool overflowed_ = false;
};

// The key of a stream about to be opened with its length and offset.
VKPDFKeptStreamKey VKPDFKeptStreamKeyOf(const VKPDFStream *stream, int64_t length, int64_t offset);
// True when the stream's filters decode from the data alone (no image
// decoders, whose output depends on more than the bytes).
bool VKPDFKeptStreamFiltersAllowed(const VKPDFStream *stream);
