#pragma once

// The CCITT fax decoder of the filter chain: bilevel image data coded as
// ITU-T T.4 (Group 3, one-dimensional Modified Huffman or two-dimensional
// Modified READ with a tag bit per line) or T.6 (Group 4), as /K selects.
// Each finished line is (Columns + 7) / 8 bytes, most significant bit first,
// 1 = white and 0 = black whatever /BlackIs1 says (the image reader applies
// it). The bits after the last column of a line are 1.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/pdf/file/codecs/VKPDFDecoder.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

// Pixels per line the decoder accepts; wider data cannot be made.
constexpr int32_t kVKPDFMaxCCITTColumns = 1 << 20;

// The decoder is one VKPDFDecoder of the filter chain: the chain pulls
// decoded lines in blocks through read() rather than one byte per call, the
// decoder's end and error states tell a finished decoding from data cut
// short, and the chain frees the decoder with its object, so there is no
// separate read or free function.
// The steps of the decoding are its members: decode (the decoding of the
// input bytes, VKPDFCCITTDecodeBytes), readCode (VKPDFCCITTReadCode), putRun
// (VKPDFCCITTPutRun), findB1B2 (VKPDFCCITTFindB1B2, which walks the
// reference line's colour changes, so runs of one colour need no scan of
// their own, VKPDFCCITTSameColorRun), finishLine (the end of a line and its
// appending to the output, VKPDFCCITTEndLine and VKPDFCCITTAppendLine) and
// decodeLine (one pass over the input).
class VKPDFCCITTFaxFilter final : public VKPDFDecoder {
 public:
  VKPDFCCITTFaxFilter(VKPDFByteSource *source, const VKPDFDecodeParameters &parameters);

 protected:
  int64_t decode(uint8_t *buffer, int64_t capacity) override;

 private:
  enum class Mode { EndOfLineSearch, TagBit, TwoDimensional, OneDimensional, Uncompressed };
  enum class LineResult { Finished, Done, SourceEnded };

  // The next bit of the data, or -1 once the source has ended.
  int readBit();
  // Puts count bits (at most 32), value's low bits, back in front of the data.
  void giveBack(uint32_t value, int count);
  void alignToByte();
  // Reads one code of the given table; kCodeInvalid, kCodeEndOfLine, or
  // kCodeSourceEnded when the data ends inside the code.
  int32_t readCode(int table);
  // Reads a whole run (make-up codes and their terminating code) of colour.
  int32_t readRun(int colour);

  // Decodes one line into output_, starting in mode_. The step functions
  // below each take one code; Finished means the step went through.
  LineResult decodeLine();
  // Counts an EOL; false (and done) when the EOLs in a row end the data.
  bool countEndOfLine();
  // Looks for an EOL and picks the mode of the line after it.
  LineResult searchEndOfLine();
  Mode codingMode() const;
  LineResult decodeOneDimensional();
  LineResult decodeTwoDimensional();
  LineResult decodeUncompressed();
  // Writes pixels of colour (0 white, 1 black) from a0 to end.
  void putRun(int colour, int32_t end);
  void findB1B2(int32_t *b1, int32_t *b2);
  void finishLine();

  int32_t k_;
  bool endOfLine_;
  bool encodedByteAlign_;
  int32_t columns_;
  int32_t rows_;

  Mode mode_;
  // The coding mode uncompressed mode returns to.
  Mode uncompressedFrom_ = Mode::TwoDimensional;
  // Bits waiting to be read, right-aligned: the next bit is the highest.
  uint64_t bits_ = 0;
  int bitCount_ = 0;
  int64_t bitsConsumed_ = 0;

  int32_t endOfLineCount_ = 0;
  int32_t rowsDone_ = 0;
  bool done_ = false;

  // The line being decoded: positions where the colour changes, starting
  // white; a0 and the colour of the pixels being written.
  std::vector<int32_t> changes_;
  std::vector<int32_t> referenceChanges_;
  // Where the last search for b1 stopped in referenceChanges_.
  size_t referenceSearch_ = 0;
  int32_t a0_ = 0;
  bool lineStart_ = true;
  int colour_ = 0;
  int lineColour_ = 0;

  // The finished line handed out by decode, and how much of it is left.
  std::vector<uint8_t> output_;
  size_t outputPosition_ = 0;
};

// A CCITT fax decoder with K, Columns, Rows, EndOfLine, EndOfBlock and
// EncodedByteAlign from parameters, or null when Columns is out of range or
// memory is missing. With drain set the whole output is decoded at once.
std::unique_ptr<VKPDFDecoder> VKPDFCCITTFaxFilterCreate(VKPDFByteSource *source, bool drain,
                                                        const VKPDFDecodeParameters &parameters);
