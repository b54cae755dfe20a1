#include "engine/pdf/file/codecs/VKPDFFlateFilter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKBytes.h"

voidpf VKPDFFlateZAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }

void VKPDFFlateZFree(voidpf, voidpf address) { std::free(address); }

namespace {

// Inflate states at most kept spare per thread (filters open at once nest
// a few deep: an object stream inside a content stream ...).
constexpr size_t kSpareStates = 4;

struct EndInflate {
  void operator()(z_stream *zlib) const {
    inflateEnd(zlib);
    delete zlib;
  }
};
using InflateState = std::unique_ptr<z_stream, EndInflate>;

// Set once the thread's spare states are gone (a filter that ends while
// the thread's own objects are torn down frees its state instead).
thread_local bool sparesGone = false;

struct SpareStates {
  std::vector<InflateState> states;
  ~SpareStates() { sparesGone = true; }
};

// Null once the thread's spare states are gone.
std::vector<InflateState> *spareStates() {
  if (sparesGone) return nullptr;
  thread_local SpareStates spare;
  return &spare.states;
}

// An inflate state set up for data with or without a zlib header: a spare
// one reset (keeping its window, as both kinds use the largest window), or
// a new one; null when zlib cannot set one up.
z_stream *takeInflateState(bool zlibHeader) {
  // Negative window bits select raw deflate data without a header.
  const int windowBits = zlibHeader ? MAX_WBITS : -MAX_WBITS;
  std::vector<InflateState> *spare = spareStates();
  while (spare != nullptr && !spare->empty()) {
    InflateState state = std::move(spare->back());
    spare->pop_back();
    if (inflateReset2(state.get(), windowBits) == Z_OK) return state.release();
  }
  auto *zlib = new (std::nothrow) z_stream();
  if (zlib == nullptr) return nullptr;
  zlib->zalloc = VKPDFFlateZAlloc;
  zlib->zfree = VKPDFFlateZFree;
  if (inflateInit2(zlib, windowBits) != Z_OK) {
    delete zlib;
    return nullptr;
  }
  return zlib;
}

void giveBackInflateState(z_stream *zlib) {
  InflateState state(zlib);
  std::vector<InflateState> *spare = spareStates();
  if (spare == nullptr || spare->size() >= kSpareStates) return;
  // Called from a destructor: a state that cannot be kept is freed instead.
  try {
    spare->push_back(std::move(state));
  } catch (const std::bad_alloc &) {
  }
}

}  // namespace

VKPDFFlateFilter::VKPDFFlateFilter(VKPDFByteSource *source) : VKPDFDecoder(source) {}

VKPDFFlateFilter::~VKPDFFlateFilter() {
  if (zlib_ != nullptr) giveBackInflateState(zlib_);
}

bool VKPDFFlateFilter::open(bool zlibHeader) {
  if (zlib_ != nullptr) giveBackInflateState(zlib_);
  zlib_ = takeInflateState(zlibHeader);
  if (zlib_ == nullptr) return false;
  zlib_->next_in = input_;
  zlib_->avail_in = 0;
  return true;
}

void VKPDFFlateFilter::topUpInput() {
  if (sourceEnded_ || zlib_->avail_in >= kInputSize) return;
  int64_t held = zlib_->avail_in;
  VKMoveBytes(zlib_->next_in, input_, held);
  while (held < kInputSize) {
    int64_t count = readSource(input_ + held, std::min(kInputSize - held, kVKPDFBlockSize));
    if (count <= 0) {
      sourceEnded_ = true;
      break;
    }
    held += count;
  }
  zlib_->next_in = input_;
  zlib_->avail_in = static_cast<uInt>(held);
}

int64_t VKPDFFlateFilter::decode(uint8_t *buffer, int64_t capacity) {
  if (zlib_ == nullptr) {
    markFailed();
    return 0;
  }
  uInt room = static_cast<uInt>(std::min<int64_t>(capacity, UINT_MAX));
  zlib_->next_out = buffer;
  zlib_->avail_out = room;
  while (zlib_->avail_out == room && !hasEnded()) {
    topUpInput();
    int result = inflate(zlib_, Z_SYNC_FLUSH);
    if (result == Z_STREAM_END) {
      markEnded();
    } else if (result != Z_OK) {
      // Damaged or truncated data: what was inflated before the damage is
      // still delivered, then the decoder reports the error.
      markFailed();
    }
  }
  return room - zlib_->avail_out;
}

std::unique_ptr<VKPDFDecoder> VKPDFFlateFilterCreate(VKPDFByteSource *source, bool drain,
                                                     bool zlibHeader) {
  std::unique_ptr<VKPDFFlateFilter> decoder(new (std::nothrow) VKPDFFlateFilter(source));
  if (decoder == nullptr || !decoder->open(zlibHeader)) return nullptr;
  return VKPDFFinishDecoder(std::move(decoder), drain);
}
