#include "engine/pdf/file/codecs/VKPDFFlateFilter.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/foundation/containers/VKBytes.h"

VKPDFFlateFilter::VKPDFFlateFilter(VKPDFByteSource *source) : VKPDFDecoder(source) {}

VKPDFFlateFilter::~VKPDFFlateFilter() = default;

bool VKPDFFlateFilter::open(bool zlibHeader) {
  inflater_.reset();
  inflater_.emplace(zlibHeader ? VKInflateFormat::zlib : VKInflateFormat::raw);
  if (!inflater_->isReady()) {
    inflater_.reset();
    return false;
  }
  inflater_->setInput(input_, 0);
  return true;
}

void VKPDFFlateFilter::topUpInput() {
  if (sourceEnded_ || inflater_->inputLeft() >= kInputSize) return;
  int64_t held = inflater_->inputLeft();
  VKMoveBytes(inflater_->nextInput(), input_, held);
  while (held < kInputSize) {
    int64_t count = readSource(input_ + held, std::min(kInputSize - held, kVKPDFBlockSize));
    if (count <= 0) {
      sourceEnded_ = true;
      break;
    }
    held += count;
  }
  inflater_->setInput(input_, held);
}

int64_t VKPDFFlateFilter::decode(uint8_t *buffer, int64_t capacity) {
  if (!inflater_) {
    markFailed();
    return 0;
  }
  int64_t produced = 0;
  while (produced == 0 && !hasEnded()) {
    topUpInput();
    const VKInflateStep step = inflater_->inflate(buffer, capacity, &produced);
    if (step == VKInflateStep::ended) {
      markEnded();
    } else if (step != VKInflateStep::progress) {
      // Damaged or truncated data: what was inflated before the damage is
      // still delivered, then the decoder reports the error. All of it is
      // delivered, its first byte included: that byte was inflated from
      // sound data like the rest, and dropping it would shift every byte
      // after it (an image's rows, a content stream's first token).
      markFailed();
    }
  }
  return produced;
}

std::unique_ptr<VKPDFDecoder> VKPDFFlateFilterCreate(VKPDFByteSource *source, bool drain,
                                                     bool zlibHeader) {
  std::unique_ptr<VKPDFFlateFilter> decoder(new (std::nothrow) VKPDFFlateFilter(source));
  if (decoder == nullptr || !decoder->open(zlibHeader)) return nullptr;
  return VKPDFFinishDecoder(std::move(decoder), drain);
}
