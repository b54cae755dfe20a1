/*
 * Runs the decoders of the filter chain: read() hands out what a derived class's decode() makes,
 * and the input comes through nextSourceByte() or readSource(). Draining calls read() until it
 * ends and stores the bytes in drained_; after that read() gives only an end code.
 */
#include "engine/pdf/file/codecs/VKPDFDecoder.h"

#include <algorithm>

#include "engine/foundation/containers/VKBytes.h"
#include "engine/pdf/file/document/VKPDFLimits.h"

namespace {

// Initial room and growth of drained output.
constexpr int64_t kDrainedGrowStep = 65536;

}  // namespace

int64_t VKPDFDecoder::read(uint8_t *buffer, int64_t capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  if (!ended_) {
    int64_t count = decode(buffer, capacity);
    if (count > 0) return count;
    // A decoder that gives nothing has reached its end.
    ended_ = true;
  }
  return failed_ ? kVKPDFDecoderError : kVKPDFEndOfData;
}

int VKPDFDecoder::nextSourceByte() {
  if (inputPosition_ < inputCount_) return input_[inputPosition_++];
  if (sourceResult_ < 0) return static_cast<int>(sourceResult_);
  int64_t count = readSource(input_, kVKPDFBlockSize);
  if (count <= 0) {
    // A count of 0 is stored as end of data, since a kept 0 would look like a byte of value 0 and
    // let the source be read again.
    sourceResult_ = count < 0 ? count : kVKPDFEndOfData;
    return static_cast<int>(sourceResult_);
  }
  inputPosition_ = 1;
  inputCount_ = count;
  return input_[0];
}

// Goes past input_, so bytes that nextSourceByte() has buffered are not returned here.
int64_t VKPDFDecoder::readSource(uint8_t *buffer, int64_t capacity) {
  if (source_ == nullptr) return kVKPDFEndOfData;
  return source_->read(buffer, capacity);
}

int VKPDFDrainFilter(VKPDFDecoder *decoder, int64_t limit) {
  if (decoder == nullptr) return 0;
  VKRef<VKData> output =
      VKRef<VKData>::adopt(new VKData(1, 0, kDrainedGrowStep, kDrainedGrowStep, false));
  int status = output->bytes() == nullptr ? kVKStatusMemoryFull : 0;
  uint8_t block[kVKPDFBlockSize];
  while (status == 0) {
    // Asks for one byte past the limit to tell full from too long: at limit 10 with 10 bytes held
    // it asks for 1, and a byte that comes is dropped and sets status 1.
    int64_t count =
        decoder->read(block, std::min<int64_t>(kVKPDFBlockSize, limit - output->length() + 1));
    if (count <= 0) break;
    if (output->length() + count > limit) {
      count = limit - output->length();
      status = 1;
    }
    if (count == 0) break;
    void *destination = output->appendElements(count, false);
    if (destination == nullptr) {
      status = kVKStatusMemoryFull;
      break;
    }
    VKCopyBytes(block, destination, count);
  }
  decoder->drained_ = output;
  decoder->ended_ = true;
  return status;
}

// The drain status is not passed on, so output cut at the limit still comes back as a decoder.
std::unique_ptr<VKPDFDecoder> VKPDFFinishDecoder(std::unique_ptr<VKPDFDecoder> decoder,
                                                 bool drain) {
  if (decoder != nullptr && drain) VKPDFDrainFilter(decoder.get(), kVKPDFMaxDecodedStreamLength);
  return decoder;
}
