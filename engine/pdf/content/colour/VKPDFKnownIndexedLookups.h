#pragma once

// Indexed colour-space lookup streams as read once per document. The images
// of a page often name their indexed space inline, each with a reference to
// one lookup stream that every image would open and inflate again; the
// bytes the stream gave are kept by object number and generation and given
// again.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFKnownIndexedLookup {
  // The stream's first bytes, as many as the read took, and whether the
  // stream had no more to give after them.
  std::vector<uint8_t> bytes;
  bool ended = false;
  // The references the reading followed (the stream, its /Length ...).
  VKPDFReferenceWatch references;

  // True when a read taking up to wanted bytes would take the same ones.
  bool covers(uint64_t wanted) const { return ended || wanted <= bytes.size(); }
};

struct VKPDFKnownIndexedLookups {
  // Lookups beyond this many bytes in all are read each time.
  static constexpr int64_t kByteBudget = 4 * 1024 * 1024;

  std::unordered_map<uint64_t, VKPDFKnownIndexedLookup> byObject;
  int64_t bytes = 0;

  static uint64_t key(int32_t number, int32_t generation) {
    return static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32 |
           static_cast<uint32_t>(generation);
  }
  void clear() {
    byObject.clear();
    bytes = 0;
  }
};
