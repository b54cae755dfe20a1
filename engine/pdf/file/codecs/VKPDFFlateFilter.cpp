#include "engine/pdf/file/codecs/VKPDFFlateFilter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

#include "engine/foundation/containers/VKBytes.h"

voidpf VKPDFFlateZAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }

void VKPDFFlateZFree(voidpf, voidpf address) { std::free(address); }

VKPDFFlateFilter::VKPDFFlateFilter(VKPDFByteSource *source) : VKPDFDecoder(source) {
  zlib_.zalloc = VKPDFFlateZAlloc;
  zlib_.zfree = VKPDFFlateZFree;
}

VKPDFFlateFilter::~VKPDFFlateFilter() {
  if (open_) inflateEnd(&zlib_);
}

bool VKPDFFlateFilter::open(bool zlibHeader) {
  zlib_.next_in = input_;
  zlib_.avail_in = 0;
  // Negative window bits select raw deflate data without a header.
  int result = zlibHeader ? inflateInit(&zlib_) : inflateInit2(&zlib_, -MAX_WBITS);
  open_ = result == Z_OK;
  return open_;
}

void VKPDFFlateFilter::topUpInput() {
  if (sourceEnded_ || zlib_.avail_in >= kInputSize) return;
  int64_t held = zlib_.avail_in;
  VKMoveBytes(zlib_.next_in, input_, held);
  while (held < kInputSize) {
    int64_t count = readSource(input_ + held, std::min(kInputSize - held, kVKPDFBlockSize));
    if (count <= 0) {
      sourceEnded_ = true;
      break;
    }
    held += count;
  }
  zlib_.next_in = input_;
  zlib_.avail_in = static_cast<uInt>(held);
}

int64_t VKPDFFlateFilter::decode(uint8_t *buffer, int64_t capacity) {
  if (!open_) {
    markFailed();
    return 0;
  }
  uInt room = static_cast<uInt>(std::min<int64_t>(capacity, UINT_MAX));
  zlib_.next_out = buffer;
  zlib_.avail_out = room;
  while (zlib_.avail_out == room && !hasEnded()) {
    topUpInput();
    int result = inflate(&zlib_, Z_SYNC_FLUSH);
    if (result == Z_STREAM_END) {
      markEnded();
    } else if (result != Z_OK) {
      // Damaged or truncated data: what was inflated before the damage is
      // still delivered, then the decoder reports the error.
      markFailed();
    }
  }
  return room - zlib_.avail_out;
}

std::unique_ptr<VKPDFDecoder> VKPDFFlateFilterCreate(VKPDFByteSource *source, bool drain,
                                                     bool zlibHeader) {
  std::unique_ptr<VKPDFFlateFilter> decoder(new (std::nothrow) VKPDFFlateFilter(source));
  if (decoder == nullptr || !decoder->open(zlibHeader)) return nullptr;
  return VKPDFFinishDecoder(std::move(decoder), drain);
}
