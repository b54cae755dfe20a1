#include "engine/foundation/bytes/VKInflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"

struct VKInflater::State {
  z_stream zlib{};
};

namespace {

// zlib's allocation callbacks (the Flate filter's VKPDFFlateZAlloc and
// VKPDFFlateZFree): zeroed memory, so that no byte of a window is ever read
// before zlib wrote it.
voidpf zeroedAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void zeroedFree(voidpf, voidpf address) { std::free(address); }

// zlib counts input and output in 32 bits.
constexpr int64_t kLargestPiece = UINT_MAX;

// Inflate states at most kept spare per thread (inflaters alive at once
// nest a few deep: an object stream inside a content stream ...).
constexpr size_t kSpareStates = 4;

struct EndState {
  void operator()(VKInflater::State *state) const {
    inflateEnd(&state->zlib);
    delete state;
  }
};
using OwnedState = std::unique_ptr<VKInflater::State, EndState>;

// Set once the thread's spare states are gone (an inflater destroyed while
// the thread's own objects are torn down frees its state instead).
thread_local bool sparesGone = false;

struct SpareStates {
  std::vector<OwnedState> states;
  ~SpareStates() { sparesGone = true; }
};

std::vector<OwnedState> *spareStates() {
  if (sparesGone) return nullptr;
  thread_local SpareStates spare;
  return &spare.states;
}

int windowBitsFor(VKInflateFormat format) {
  // Negative window bits select deflate data without the zlib wrapper.
  return format == VKInflateFormat::raw ? -MAX_WBITS : MAX_WBITS;
}

// A spare state reset (keeping its window: every format uses the largest),
// or a new one; null when zlib cannot set one up.
VKInflater::State *takeState(VKInflateFormat format) {
  const int windowBits = windowBitsFor(format);
  std::vector<OwnedState> *spare = spareStates();
  while (spare != nullptr && !spare->empty()) {
    OwnedState state = std::move(spare->back());
    spare->pop_back();
    if (inflateReset2(&state->zlib, windowBits) == Z_OK) return state.release();
  }
  auto *state = new (std::nothrow) VKInflater::State();
  if (state == nullptr) return nullptr;
  state->zlib.zalloc = zeroedAlloc;
  state->zlib.zfree = zeroedFree;
  if (inflateInit2(&state->zlib, windowBits) != Z_OK) {
    delete state;
    return nullptr;
  }
  return state;
}

void giveBackState(VKInflater::State *given) {
  OwnedState state(given);
  std::vector<OwnedState> *spare = spareStates();
  if (spare == nullptr || spare->size() >= kSpareStates) return;
  // Called from a destructor: a state that cannot be kept is freed instead.
  try {
    spare->push_back(std::move(state));
  } catch (const std::bad_alloc &) {
  }
}

// The status of whole-buffer inflation after a step that was not progress.
VKInflateStatus statusAfter(VKInflateStep step) {
  switch (step) {
    case VKInflateStep::ended:
      return VKInflateStatus::ended;
    case VKInflateStep::damaged:
      return VKInflateStatus::damaged;
    default:
      return VKInflateStatus::truncated;
  }
}

}  // namespace

VKInflater::VKInflater(VKInflateFormat format) : state_(takeState(format)) {}

VKInflater::~VKInflater() {
  if (state_ != nullptr) giveBackState(state_);
}

void VKInflater::setInput(const uint8_t *bytes, int64_t count) {
  pending_ = bytes;
  pendingCount_ = bytes != nullptr && count > 0 ? count : 0;
  if (state_ == nullptr) return;
  state_->zlib.next_in = nullptr;
  state_->zlib.avail_in = 0;
  feed();
}

int64_t VKInflater::inputLeft() const {
  return pendingCount_ + (state_ != nullptr ? static_cast<int64_t>(state_->zlib.avail_in) : 0);
}

const uint8_t *VKInflater::nextInput() const {
  if (state_ != nullptr && state_->zlib.avail_in > 0) return state_->zlib.next_in;
  return pending_;
}

void VKInflater::feed() {
  if (state_->zlib.avail_in > 0 || pendingCount_ == 0) return;
  const int64_t piece = std::min(pendingCount_, kLargestPiece);
  state_->zlib.next_in = const_cast<Bytef *>(pending_);
  state_->zlib.avail_in = static_cast<uInt>(piece);
  pending_ += piece;
  pendingCount_ -= piece;
}

VKInflateStep VKInflater::inflate(uint8_t *output, int64_t capacity, int64_t *produced) {
  *produced = 0;
  if (state_ == nullptr) return VKInflateStep::stalled;
  feed();
  const auto room = static_cast<uInt>(std::clamp<int64_t>(capacity, 0, kLargestPiece));
  z_stream &zlib = state_->zlib;
  zlib.next_out = output;
  zlib.avail_out = room;
  const int code = ::inflate(&zlib, Z_SYNC_FLUSH);
  *produced = room - zlib.avail_out;
  switch (code) {
    case Z_OK:
      return VKInflateStep::progress;
    case Z_STREAM_END:
      return VKInflateStep::ended;
    case Z_BUF_ERROR:
      return VKInflateStep::stalled;
    default:
      return VKInflateStep::damaged;
  }
}

VKInflateStatus VKInflateToBuffer(const uint8_t *input, int64_t inputLength, VKInflateFormat format,
                                  uint8_t *output, int64_t outputLength, int64_t *produced) {
  if (produced != nullptr) *produced = 0;
  VKInflater inflater(format);
  if (!inflater.isReady()) return VKInflateStatus::noMemory;
  inflater.setInput(input, inputLength);
  int64_t written = 0;
  VKInflateStatus status = VKInflateStatus::full;
  while (output != nullptr && written < outputLength) {
    int64_t made = 0;
    const VKInflateStep step = inflater.inflate(output + written, outputLength - written, &made);
    written += made;
    if (step != VKInflateStep::progress) {
      status = statusAfter(step);
      break;
    }
  }
  if (produced != nullptr) *produced = written;
  return status;
}

VKInflateStatus VKInflateAppend(const uint8_t *input, int64_t inputLength, VKInflateFormat format,
                                int64_t limit, VKData *output, int64_t *produced) {
  constexpr int64_t kWindow = 16 * 1024;
  if (produced != nullptr) *produced = 0;
  if (output == nullptr) return VKInflateStatus::noMemory;
  VKInflater inflater(format);
  if (!inflater.isReady()) return VKInflateStatus::noMemory;
  inflater.setInput(input, inputLength);
  if (limit <= 0) limit = INT64_MAX;
  int64_t appended = 0;
  VKInflateStatus status = VKInflateStatus::full;
  uint8_t window[kWindow];
  while (appended < limit) {
    int64_t made = 0;
    const VKInflateStep step = inflater.inflate(window, kWindow, &made);
    const int64_t kept = std::min(made, limit - appended);
    if (kept > 0) {
      auto *target = static_cast<uint8_t *>(output->appendElements(kept, false));
      if (target == nullptr) {
        status = VKInflateStatus::noMemory;
        break;
      }
      std::copy(window, window + kept, target);
      appended += kept;
    }
    if (step != VKInflateStep::progress) {
      status = statusAfter(step);
      break;
    }
  }
  if (produced != nullptr) *produced = appended;
  return status;
}
