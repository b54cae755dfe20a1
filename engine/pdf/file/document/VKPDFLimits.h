#pragma once

// Limits of the PDF reader against hostile files, in one place.

#include <cstdint>

#include "engine/pdf/file/codecs/VKPDFImageLimits.h"

struct VKPDFContext;

// Nested visits of referenced objects (references to references, object
// streams inside object streams, /Extends chains); a deeper visit fails.
constexpr int64_t kVKPDFMaxReferenceDepth = 32;
// Cross-reference sections followed through /Prev and /XRefStm.
constexpr int32_t kVKPDFMaxCrossReferenceSections = 4096;
// Object numbers accepted from cross-reference data.
constexpr int64_t kVKPDFMaxObjectNumber = 8388607;
// Bytes of one field of a cross-reference stream row.
constexpr int32_t kVKPDFMaxXRefFieldWidth = 8;
// Decoded bytes one stream may deliver. Decoding stops there and the document
// receives a warning, so that a small compressed stream cannot expand into
// gigabytes (a decompression bomb).
constexpr int64_t kVKPDFMaxDecodedStreamLength = int64_t{1} << 30;
// Decoded bytes of one cross-reference stream.
constexpr int64_t kVKPDFMaxXRefStreamLength = int64_t{1} << 26;
// Decoded object streams kept in memory at once, offset tables included, so
// that the objects of one stream are found without decoding it again. A
// stream larger than this is decoded anew for each of its objects.
constexpr int64_t kVKPDFMaxObjectStreamCacheBytes = int64_t{64} << 20;
// Decoded content kept in memory at once between two readings of a page or
// form (VKPDFKeptStreams); a stream that does not fit is decoded again.
constexpr int64_t kVKPDFMaxKeptContentBytes = int64_t{16} << 20;
// Levels of the page tree below its root; deeper nodes are not read.
constexpr int32_t kVKPDFMaxPageTreeDepth = 256;
// Page records made for a /Count that the page tree does not fill: a larger
// /Count is cut to the pages found, or to this many.
constexpr int32_t kVKPDFMaxCountedPages = 100000;
// The fewest bytes a page takes in a file: its reference in a /Kids array
// ("1 0 R "). A /Count is never taken for more pages than the file's length
// allows, so that a few bytes cannot ask for thousands of page records.
constexpr int64_t kVKPDFMinPageReferenceBytes = 6;
// Pages converted into the model; later pages are interpreted only.
constexpr int32_t kVKPDFMaxConvertedPages = 10000;
// Levels of a page-label number tree.
constexpr int32_t kVKPDFMaxNumberTreeDepth = 64;
// Bytes of one embedded font program kept in memory; a longer program is
// treated as none.
constexpr int64_t kVKPDFMaxFontProgramLength = int64_t{64} << 20;

// Content operators run for one page, its forms included; the rest of the
// page is not interpreted.
constexpr int64_t kVKPDFMaxOperatorsPerPage = int64_t{1} << 27;
// The deepest q nesting kept; a q beyond it saves nothing.
constexpr int32_t kVKPDFMaxSavedStates = 4096;

// The limits one reading works with, as settings: each context starts with
// the process's defaults (see VKPDFDefaultResourceLimits), which begin at the
// constants of this file. Each default is above what any sound file needs;
// going past one records a document warning and skips that object (the
// rest of the stream, image or page), never the whole document.
struct VKPDFResourceLimits {
  // Decoded bytes one stream may deliver.
  int64_t decodedStreamBytes = kVKPDFMaxDecodedStreamLength;
  // Samples (width x height x components) of one decoded image.
  int64_t imageSamples = kVKPDFMaxImageSamples;
  // The highest object number accepted from cross-reference data, which
  // bounds the objects of one file.
  int64_t objectNumbers = kVKPDFMaxObjectNumber;
  // Content operators of one page, its forms included.
  int64_t operatorsPerPage = kVKPDFMaxOperatorsPerPage;
  // Nested saved graphics states (q) of one page.
  int32_t savedGraphicsStates = kVKPDFMaxSavedStates;
  // Bytes of decoded object streams kept for later lookups.
  int64_t objectStreamCacheBytes = kVKPDFMaxObjectStreamCacheBytes;
  // Bytes of decoded page and form content kept for their next reading.
  int64_t keptContentBytes = kVKPDFMaxKeptContentBytes;
};

// The defaults every new context copies. Setting them affects readings
// started afterwards; both calls are safe across threads.
VKPDFResourceLimits VKPDFDefaultResourceLimits();
void VKPDFSetDefaultResourceLimits(const VKPDFResourceLimits &limits);

// Records that the reading went past a limit: a warning with the corrupt
// data id whose text names the limit ("operators per page"). Reading does
// not look at it: it is a change of the model as VKPDFChangeModel makes one.
void VKPDFReportLimitReached(VKPDFContext *context, const char *limitName);
