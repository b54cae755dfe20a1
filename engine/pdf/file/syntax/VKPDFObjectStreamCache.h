#pragma once

// Object streams already decoded in one reading: their decoded bytes and
// their offset tables, so that looking up many objects of one stream
// decodes it once rather than once per object. Bounded by a byte budget;
// the oldest streams are dropped first.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

// One pair of an object stream's offset table.
struct VKPDFObjectStreamEntry {
  int32_t number = 0;
  // Where the object starts in the decoded data (/First plus its offset).
  int64_t start = 0;
  // Decoded bytes the table had taken when this pair was read: an object
  // that starts before it would start inside the table.
  int64_t tableTaken = 0;
};

struct VKPDFDecodedObjectStream {
  // Where the stream's data starts in the file and its generation: a
  // stream of the same number elsewhere is another stream.
  int64_t dataOffset = 0;
  int32_t generation = 0;
  VKRef<VKData> bytes;
  // The table's pairs ordered by number; pairs of one number stay in table
  // order.
  std::vector<VKPDFObjectStreamEntry> entries;

  // The first pair listing the number; null when the table has none.
  const VKPDFObjectStreamEntry *find(int32_t number) const;
  // Bytes of memory the record holds.
  int64_t footprint() const;
};

class VKPDFObjectStreamCache {
 public:
  // The stream kept for the object number, when its data starts at
  // dataOffset with that generation; null otherwise.
  const VKPDFDecodedObjectStream *find(int32_t number, int64_t dataOffset,
                                       int32_t generation) const;
  // Keeps the stream under number, replacing what was kept for it, and
  // drops the oldest streams until the cache fits budget bytes (a stream
  // larger than the whole budget is not kept).
  void keep(int32_t number, VKPDFDecodedObjectStream stream, int64_t budget);
  void clear();

  // Object streams decoded in this reading, kept or not.
  void countDecoding() { ++decodedStreams_; }
  int64_t decodedStreams() const { return decodedStreams_; }
  int64_t keptBytes() const { return keptBytes_; }

 private:
  void drop(int32_t number);

  std::unordered_map<int32_t, VKPDFDecodedObjectStream> streams_;
  std::deque<int32_t> order_;  // oldest first
  int64_t keptBytes_ = 0;
  int64_t decodedStreams_ = 0;
};
