#pragma once

// A PDF stream being read: its filter kinds and decode parameters from the
// stream dictionary, and, once opened, its raw source, its filter chain and
// the lexer window its decoded blocks go to.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/pdf/file/codecs/VKPDFByteSource.h"
#include "engine/pdf/file/codecs/VKPDFDecoder.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/syntax/VKPDFKeptStreams.h"

struct VKPDFContext;

// Filter kinds, in the numbering the stream record stores.
enum VKPDFFilterKind : uint8_t {
  kVKPDFFilterNone = 0,
  kVKPDFFilterFlate = 1,      // /FlateDecode, /Fl
  kVKPDFFilterFlateRaw = 2,   // raw deflate data (no name)
  kVKPDFFilterASCII85 = 3,    // /ASCII85Decode, /A85
  kVKPDFFilterASCIIHex = 4,   // /ASCIIHexDecode, /AHx
  kVKPDFFilterLZW = 5,        // /LZWDecode, /LZW
  kVKPDFFilterLZWDetect = 6,  // LZW with bit-order detection (no name)
  kVKPDFFilterRunLength = 7,  // /RunLengthDecode, /RL
  kVKPDFFilterDCT = 8,        // /DCTDecode, /DCT
  kVKPDFFilterCCITTFax = 9,   // /CCITTFaxDecode, /CCF
  kVKPDFFilterZip = 10,       // /Zip
  kVKPDFFilterZipRaw = 11,    // raw deflate data (no name)
  kVKPDFFilterJBIG2 = 12,     // /JBIG2Decode: read undecoded by the image adapter
  kVKPDFFilterJPX = 13,       // /JPXDecode: read undecoded by the image adapter
  kVKPDFFilterZStandard = 14  // Illustrator data passed on undecoded
};

// Whether the filter only undoes a byte encoding (compression or a text
// form) of the PDF's own, so that what it gives is the data as it was before
// it was applied: Flate, LZW, ASCII85, ASCIIHex and RunLength.
constexpr bool VKPDFFilterUndoesByteEncoding(uint8_t kind) {
  switch (kind) {
    case kVKPDFFilterFlate:
    case kVKPDFFilterFlateRaw:
    case kVKPDFFilterASCII85:
    case kVKPDFFilterASCIIHex:
    case kVKPDFFilterLZW:
    case kVKPDFFilterLZWDetect:
    case kVKPDFFilterRunLength:
      return true;
    default:
      return false;
  }
}

// Filters one stream can name; further names are dropped.
constexpr int32_t kVKPDFMaxFilterKinds = 15;

// Bits of the stream's flags.
constexpr uint8_t kVKPDFStreamEndOfData = 1 << 0;
// The raw bytes come through the lexer window (inline image data).
constexpr uint8_t kVKPDFStreamInlineImage = 1 << 1;
constexpr uint8_t kVKPDFStreamEISeen = 1 << 2;
constexpr uint8_t kVKPDFStreamJPEGEndSeen = 1 << 3;
// An unfiltered view of the file, opened to reach an object from inside a
// filtered stream.
constexpr uint8_t kVKPDFStreamFileView = 1 << 4;
// Decoding stopped at the decoded-size limit.
constexpr uint8_t kVKPDFStreamLimitReached = 1 << 5;
// The document has been warned about the cut.
constexpr uint8_t kVKPDFStreamLimitReported = 1 << 6;
// An object stream, whose objects are read from its decoded data.
constexpr uint8_t kVKPDFStreamObjectStream = 1 << 7;

// The filters of a stream and their parameters. One set of parameters
// serves the whole chain; later values replace earlier ones.
struct VKPDFDecodeParameters {
  // In the order of /Filter; 0 marks a free slot.
  uint8_t filterKinds[kVKPDFMaxFilterKinds] = {};
  int32_t columns = 1728;
  int32_t rows = 0;
  int32_t bitsPerComponent = 0;
  int32_t colors = 0;
  int32_t k = -1;
  int32_t damagedRowsBeforeError = 0;
  // 0 to 15; the image reader undoes predictors, the chain does not.
  uint8_t predictor = 0;
  bool endOfLine = false;
  bool endOfBlock = false;
  bool encodedByteAlign = false;
  bool blackIs1 = false;
  uint8_t colorTransform = 0;
  // Set by the DCT decoder.
  uint8_t adobeTransform = 0;
  int32_t blend = 0;
  // /EarlyChange of LZW data: 1 unless the dictionary says 0. It is kept for
  // the LZW decoder, since data written with 0 widens its codes one code
  // later and would decode wrongly with the default.
  int32_t earlyChange = 1;
  // The /JBIG2Globals stream object; number 0 when none is given.
  int32_t jbig2GlobalsNumber = 0;
  int32_t jbig2GlobalsGeneration = 0;
};

// One filter of an open stream's chain.
struct SPDFFilterEntry {
  int32_t type = kVKPDFFilterNone;
  // Null for a kind without decoder.
  std::unique_ptr<VKPDFDecoder> decoder;
};

struct VKPDFStream {
  VKPDFContext *context = nullptr;  // borrowed

  VKPDFDecodeParameters parameters;

  // The filter chain, in filter order; the raw source reads first.
  std::vector<SPDFFilterEntry> filters;
  std::unique_ptr<VKPDFByteSource> source;
  // The stage whose output the window receives: the last decoder, or the raw
  // source; null while no chain is built.
  VKPDFByteSource *top = nullptr;

  // Where decoded blocks go (borrowed: the lexer's window and position).
  uint8_t *window = nullptr;
  int64_t *windowPosition = nullptr;
  int64_t blockSize = kVKPDFBlockSize;

  // Raw data: its logical file offset, bytes handed out so far and bytes
  // still to read.
  int64_t offset = 0;
  int64_t delivered = 0;
  int64_t remaining = 0;

  // Decoded bytes delivered so far, and how many the stream may deliver.
  int64_t decoded = 0;
  int64_t decodedLimit = kVKPDFMaxDecodedStreamLength;
  // Samples (width x height x components) an image decoder of the chain
  // may decode; a larger image delivers no data.
  int64_t imageSampleLimit = kVKPDFMaxImageSamples;

  // Object number and generation for decrypting the stream as a whole; 0
  // when it is not decrypted that way.
  int32_t decryptionNumber = 0;
  int32_t decryptionGeneration = 0;
  // The whole decrypted stream, read in place of the file.
  VKRef<VKData> decryptedCopy;
  int64_t decryptedPosition = 0;

  // Kept decoded bytes (VKPDFKeptStreams), asked for before the stream is
  // opened: an opening may be served what an earlier reading of the stream
  // kept (reuseKept), and letting go of it then (dropKeptAfterUse) when no
  // later reading needs it; or it records what it delivers to keep it when
  // it closes (keepDecoded).
  bool reuseKept = false;
  bool keepDecoded = false;
  bool dropKeptAfterUse = false;
  VKPDFKeptStreamKey keptKey;
  std::unique_ptr<VKPDFRecordingSource> recorder;

  // The two bytes before the current one of inline image data.
  uint8_t previousByte = 0;
  uint8_t lastByte = 0;
  uint8_t flags = 0;
};

// The filter kind a /Filter name (with its slash) stands for; 0 for a name
// that names no filter.
int32_t VKPDFFilterKindNamed(const char *name);

// Resets the record: no filters, K -1, Columns 1728, all else 0.
void VKPDFStreamInit(VKPDFStream *stream);
// Stores kind in the first free filter slot; nothing when all are used.
void VKPDFStreamAddFilter(VKPDFStream *stream, int32_t kind);
