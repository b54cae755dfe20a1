#pragma once

// The keys of a trailer dictionary (or of a cross-reference stream's
// dictionary) that opening keeps.

#include <cstdint>

struct VKPDFContext;

#include <utility>
#include <vector>

struct VKPDFTrailerState {
  int64_t prev = -1;  // the kept /Prev offset
  // Every /XRefStm offset with the revision of the trailer that gave it.
  std::vector<std::pair<int64_t, int32_t>> xrefStreams;
};

// With a key as the current token: reads /XRefStm, /Prev, /Root, /Info,
// /ID, /Encrypt or /PDFpenVersion; false for any other key.
bool VKPDFReadTrailerKey(VKPDFContext *context, VKPDFTrailerState *state);
// With "trailer" just read: the trailer dictionary up to its end.
void VKPDFReadTrailer(VKPDFContext *context, VKPDFTrailerState *state);
