#pragma once

// Indexed colour-space lookup streams as read once per document. The images
// of a page often name their indexed space inline, each with a reference to
// one lookup stream that every image would open and inflate again; the
// bytes the stream gave are kept by object number and generation and given
// again.

#include <cstdint>
#include <vector>

#include "engine/pdf/content/colour/VKPDFKnownStreams.h"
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
  int64_t keptBytes() const { return static_cast<int64_t>(bytes.size()); }
};

using VKPDFKnownIndexedLookups =
    VKPDFKnownStreams<VKPDFKnownIndexedLookup, int64_t{4 * 1024 * 1024}>;
