#pragma once

// The common part of every decoder of a stream's filter chain: the stage it
// reads from, its end and error state, and the output collected when the
// decoder is drained. Each decoder reads its source in blocks and keeps only
// bounded state of its own.
//
// A decoder is an object: its read is decode() behind read(), its free is
// its destructor, and its create function (VKPDF...FilterCreate) builds it
// over the stage below. So the read and free routines of the decoders
// (VKPDFFlateFilterRead and VKPDFFlateFilterFree, VKPDFASCII85FilterRead and
// VKPDFASCII85FilterFree, VKPDFASCIIHexFilterRead and
// VKPDFASCIIHexFilterFree, VKPDFRunLengthFilterRead and
// VKPDFRunLengthFilterFree, VKPDFCCITTFaxFilterRead and
// VKPDFCCITTFaxFilterFree, VKPDFDCTFilterRead and VKPDFDCTFilterFree) are
// each decoder's decode() and destructor. The chain pulls blocks rather than
// single bytes;
// read() answers the decoded bytes, then kVKPDFEndOfData (-1), or
// kVKPDFDecoderError (-5) after damage, as a byte callback would.

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/pdf/file/codecs/VKPDFByteSource.h"

class VKPDFDecoder : public VKPDFByteSource {
 public:
  // Decoded bytes; after an error the bytes decoded before it come first,
  // then kVKPDFDecoderError.
  int64_t read(uint8_t *buffer, int64_t capacity) final;

  bool hasEnded() const { return ended_; }
  bool hasFailed() const { return failed_; }
  // The whole output, once VKPDFDrainFilter has collected it; null before.
  VKData *drainedData() const { return drained_.get(); }

 protected:
  // source is borrowed: the stage below, which outlives this decoder.
  explicit VKPDFDecoder(VKPDFByteSource *source) : source_(source) {}

  // Decodes at most capacity bytes into buffer and answers their count. It
  // answers 0 only after setting the end (markEnded) or an error
  // (markFailed); bytes decoded before either still count.
  virtual int64_t decode(uint8_t *buffer, int64_t capacity) = 0;

  // The next byte of the source (0 to 255), or its negative result once it
  // has ended or failed.
  int nextSourceByte();
  // Reads source bytes straight into buffer, for decoders with an input
  // buffer of their own; the source's result as from read.
  int64_t readSource(uint8_t *buffer, int64_t capacity);

  void markEnded() { ended_ = true; }
  void markFailed() {
    failed_ = true;
    ended_ = true;
  }

 private:
  friend int VKPDFDrainFilter(VKPDFDecoder *decoder, int64_t limit);

  VKPDFByteSource *source_;  // borrowed
  uint8_t input_[kVKPDFBlockSize] = {};
  int64_t inputPosition_ = 0;
  int64_t inputCount_ = 0;
  // The source's negative result once it has given one; 0 before.
  int64_t sourceResult_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  VKRef<VKData> drained_;
};

// Hands a newly made decoder back, first draining it when drain is set (the
// data of inline images is decoded at once); null stays null.
std::unique_ptr<VKPDFDecoder> VKPDFFinishDecoder(std::unique_ptr<VKPDFDecoder> decoder, bool drain);

// Pulls the decoder's whole output, at most limit bytes, into its drained
// data; the decoder then reports the end of its data. 0; 1 when the limit cut
// the output short; kVKStatusMemoryFull when the data could not grow (the
// bytes collected until then are kept).
int VKPDFDrainFilter(VKPDFDecoder *decoder, int64_t limit);
