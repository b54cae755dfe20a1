#include "engine/pdf/file/syntax/VKPDFObjectStreamCache.h"

#include <algorithm>
#include <utility>

const VKPDFObjectStreamEntry *VKPDFDecodedObjectStream::find(int32_t number) const {
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), number,
      [](const VKPDFObjectStreamEntry &entry, int32_t wanted) { return entry.number < wanted; });
  return found != entries.end() && found->number == number ? &*found : nullptr;
}

int64_t VKPDFDecodedObjectStream::footprint() const {
  const int64_t byteCount = bytes ? bytes->allocatedLength() : 0;
  return byteCount + static_cast<int64_t>(entries.capacity() * sizeof(VKPDFObjectStreamEntry));
}

const VKPDFDecodedObjectStream *VKPDFObjectStreamCache::find(int32_t number, int64_t dataOffset,
                                                             int32_t generation) const {
  const auto found = streams_.find(number);
  if (found == streams_.end()) return nullptr;
  const VKPDFDecodedObjectStream &stream = found->second;
  return stream.dataOffset == dataOffset && stream.generation == generation ? &stream : nullptr;
}

void VKPDFObjectStreamCache::keep(int32_t number, VKPDFDecodedObjectStream stream, int64_t budget) {
  drop(number);
  const int64_t footprint = stream.footprint();
  if (footprint > budget) return;
  while (keptBytes_ + footprint > budget && !order_.empty()) drop(order_.front());
  keptBytes_ += footprint;
  order_.push_back(number);
  streams_.emplace(number, std::move(stream));
}

void VKPDFObjectStreamCache::clear() {
  streams_.clear();
  order_.clear();
  keptBytes_ = 0;
}

void VKPDFObjectStreamCache::drop(int32_t number) {
  const auto found = streams_.find(number);
  if (found == streams_.end()) return;
  keptBytes_ -= found->second.footprint();
  streams_.erase(found);
  order_.erase(std::find(order_.begin(), order_.end(), number));
}
