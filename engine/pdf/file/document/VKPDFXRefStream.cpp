/*
 * Follows a chain of cross-reference streams and decodes each into its own section of the context.
 * VKPDFReadXRefStream starts with the lexer after the first stream's object header; readOneStream
 * gathers the dictionary, and readRows decodes the data at "stream", when the widths, ranges and
 * predictor are known. Keys shared with trailers go through VKPDFReadTrailerKey, whose /Prev
 * offset leads to the next stream. Each step along the chain raises the current revision, so
 * sections reached later carry higher numbers.
 */
#include "engine/pdf/file/document/VKPDFXRefStream.h"

#include <algorithm>
#include <unordered_set>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFTrailer.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// PNG predictors are 10 and above; their rows carry a filter-type byte.
constexpr int32_t kFirstPNGPredictor = 10;

struct XRefStreamDictionary {
  int64_t size = 0;
  int64_t length = 0;
  // -1 marks a width not given, so readRows decodes nothing when /W is missing.
  int32_t widths[3] = {-1, -1, -1};
  std::vector<int64_t> index;
};

void readIndexPairs(VKPDFContext *context, std::vector<int64_t> *index) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    // The first token that is no number ends the list, normally the "]". From [0 5 10 3 20] the
    // pairs 0 5 and 10 3 remain.
    if (!VKPDFTokenIsNumber(context)) break;
    index->push_back(VKPDFTokenToInt64(context));
  }
  // An odd count leaves a pair without its count.
  if (index->size() % 2 != 0) index->pop_back();
}

void readWidths(VKPDFContext *context, int32_t widths[3]) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  for (int field = 0; field < 3; ++field) widths[field] = VKPDFReadInteger(context);
  // Takes the closing "]".
  VKPDFNextToken(context);
}

// The rows that the dictionary announces, which bound the decoded data.
int64_t announcedRows(const XRefStreamDictionary &dictionary) {
  // Without /Index the rows are one range of /Size objects.
  if (dictionary.index.empty()) return dictionary.size;
  int64_t rows = 0;
  for (size_t pair = 0; pair + 1 < dictionary.index.size(); pair += 2) {
    const int64_t count = dictionary.index[pair + 1];
    // A pair with a negative start or count announces no rows. For [0 5 10 3] the sum is 5 + 3 =
    // 8.
    if (count < 0 || dictionary.index[pair] < 0) continue;
    rows = std::min(rows + count, kVKPDFMaxObjectNumber + 1);
  }
  return rows;
}

// At "stream": decodes the rows into the section.
void readRows(VKPDFContext *context, VKPDFStream *stream, const XRefStreamDictionary &dictionary,
              size_t sectionIndex) {
  for (int32_t width : dictionary.widths) {
    // A missing or too large width leaves the section without rows.
    if (width < 0 || width > kVKPDFMaxXRefFieldWidth) return;
  }
  const int64_t start = VKPDFTell(context);
  const int64_t available = context->fileLength - start;
  // The length is held to what the file still has: a /Length of 5000 with 1200 bytes left becomes
  // 1200.
  const int64_t length = std::clamp<int64_t>(dictionary.length, 0, std::max<int64_t>(available, 0));
  const int32_t rowWidth = dictionary.widths[0] + dictionary.widths[1] + dictionary.widths[2];
  if (rowWidth == 0) return;
  const bool withFilterByte = stream->parameters.predictor >= kFirstPNGPredictor;
  const int64_t stride = rowWidth + (withFilterByte ? 1 : 0);
  const int64_t rows = std::clamp<int64_t>(announcedRows(dictionary), 0, kVKPDFMaxObjectNumber + 1);
  // Leaves room for one row more than announced. Widths 1, 2 and 1 with a PNG predictor make a
  // stride of 5, so 8 rows give a limit of 9 * 5 = 45 bytes.
  stream->decodedLimit = std::min((rows + 1) * stride, kVKPDFMaxXRefStreamLength);

  std::vector<uint8_t> data;
  if (VKPDFOpenStream(context, stream, length, start, 0) != 0) return;
  // The size is checked here as well, so data never grows past the limit even if the stream has
  // more to give.
  while (!VKPDFInputExhausted(context) &&
         static_cast<int64_t>(data.size()) < stream->decodedLimit) {
    data.push_back(VKPDFNextChar(context));
  }
  VKPDFCloseStream(context, stream);
  // Must come before the rows are decoded, since filtered bytes are not yet field values. The row
  // width is given without the filter byte.
  if (withFilterByte) VKPDFUndoPNGRowFilters(&data, rowWidth);

  VKPDFXRefStreamSection &section = context->xrefStreams[sectionIndex];
  // Clamped while still 64 bits wide, before it is narrowed.
  section.size =
      static_cast<int32_t>(std::clamp<int64_t>(dictionary.size, 0, kVKPDFMaxObjectNumber + 1));
  std::copy(dictionary.widths, dictionary.widths + 3, section.widths);
  section.rowWidth = rowWidth;
  section.predictor = stream->parameters.predictor;
  VKPDFDecodeXRefStreamRows(&section, data, withFilterByte, dictionary.index);
}

// One cross-reference stream, the lexer after its header.
void readOneStream(VKPDFContext *context, VKPDFTrailerState *state) {
  const size_t sectionIndex = context->xrefStreams.size();
  // The section is added before anything is read, so a stream that fails still counts towards the
  // limit on sections in VKPDFReadXRefStream.
  context->xrefStreams.emplace_back();
  context->xrefStreams.back().revision = context->currentRevision;
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  XRefStreamDictionary dictionary;
  // "%%EOF" ends the reading, so comments are looked at here.
  VKPDFWalkShape shape;
  shape.skipsComments = false;
  VKPDFWalkTokens(context, shape, VKPDFLeaveBelowStart, [&](VKPDFContext *, int32_t *) {
    if (VKPDFTokenIs(context, "%%EOF")) return false;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype") ||
               VKPDFTokenIs(context, "/DL")) {
      VKPDFNextToken(context);
    } else if (VKPDFTokenIs(context, "/Size")) {
      dictionary.size = VKPDFReadInteger(context);
    } else if (VKPDFTokenIs(context, "/Index")) {
      readIndexPairs(context, &dictionary.index);
    } else if (VKPDFTokenIs(context, "/W")) {
      readWidths(context, dictionary.widths);
    } else if (VKPDFTokenIs(context, "/Length")) {
      dictionary.length = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/Filter")) {
      VKPDFReadFilterNames(context, &stream);
    } else if (VKPDFTokenIs(context, "/DecodeParms")) {
      VKPDFReadDecodeParms(context, &stream);
    } else if (VKPDFTokenIs(context, "stream")) {
      readRows(context, &stream, dictionary, sectionIndex);
    } else if (!VKPDFReadTrailerKey(context, state) && VKPDFReadDecodeParm(context, &stream) == 0) {
      VKPDFSkipObjectValue(context);
    }
    return true;
  });
}

}  // namespace

void VKPDFReadXRefStream(VKPDFContext *context) {
  std::unordered_set<int64_t> visited;
  while (context->xrefStreams.size() < kVKPDFMaxCrossReferenceSections) {
    // A fresh state for each stream, so prev is -1 unless this stream gives a /Prev, and the chain
    // then ends.
    VKPDFTrailerState state;
    readOneStream(context, &state);
    if (state.prev < 0) return;
    // A /Prev chain that comes back to a stream already read ends there.
    const int64_t position = state.prev + context->headerOffset;
    if (!visited.insert(position).second) return;
    // The position already includes the header offset: a /Prev of 1000 with the header at 20 seeks
    // to 1020.
    VKPDFFileSeek(context, position);
    VKPDFFillWindow(context);
    // Three tokens make up an object header such as "12 0 obj". Anything else at that place, such
    // as an "xref" table, ends the chain.
    VKPDFNextToken(context);
    VKPDFNextToken(context);
    VKPDFNextToken(context);
    if (!VKPDFTokenIs(context, "obj")) return;
    ++context->currentRevision;
  }
}
