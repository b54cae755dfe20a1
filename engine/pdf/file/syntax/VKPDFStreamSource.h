#pragma once

// The raw sources of a stream's filter chain: the stream's bytes in the
// file (or in its decrypted copy), and the data of an inline image, which
// comes through the lexer window up to its "EI".

#include <cstdint>
#include <vector>

#include "engine/pdf/file/codecs/VKPDFByteSource.h"

struct VKPDFContext;
struct VKPDFStream;

class VKPDFStreamSource final : public VKPDFByteSource {
 public:
  // Both borrowed; the stream owns this source.
  VKPDFStreamSource(VKPDFContext *context, VKPDFStream *stream)
      : context_(context), stream_(stream) {}

  // The next raw bytes, at most the stream's remaining length. The file is
  // positioned for every read, so other reads between two blocks do no harm.
  int64_t read(uint8_t *buffer, int64_t capacity) override;

 private:
  VKPDFContext *context_;
  VKPDFStream *stream_;
};

// Bytes a stream's source reads in all, from its first: its length, cut
// where its decrypted copy or the file ends.
int64_t VKPDFRawStreamLength(const VKPDFContext *context, const VKPDFStream *stream);
// Those bytes, as VKPDFStreamSource delivers them (the decrypted copy or
// the file), read at once. The file's position is left where the reading
// ends; the stream's source positions it again for each read. Throws
// std::bad_alloc when the bytes do not fit in memory.
std::vector<uint8_t> VKPDFReadRawStreamBytes(VKPDFContext *context, const VKPDFStream *stream);

class VKPDFInlineImageSource final : public VKPDFByteSource {
 public:
  VKPDFInlineImageSource(VKPDFContext *context, VKPDFStream *stream)
      : context_(context), stream_(stream) {}

  // Bytes of the lexer up to "EI" followed by white space (the E and the I
  // are delivered as data), or, for DCT data, up to the JPEG end marker
  // followed by white space.
  int64_t read(uint8_t *buffer, int64_t capacity) override;

 private:
  VKPDFContext *context_;
  VKPDFStream *stream_;
};
