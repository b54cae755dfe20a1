#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

struct ObjectStreamDictionary {
  int64_t first = 0;
  int64_t count = 0;
  int64_t length = 0;
};

// Reads the dictionary up to "stream": true when the data follows.
bool readDictionary(VKPDFContext *context, VKPDFStream *stream,
                    ObjectStreamDictionary *dictionary) {
  bool atData = false;
  auto leave = [context, &atData](int32_t *depth) {
    if (--*depth < 0) return true;
    if (*depth > 0) return false;
    VKPDFNextToken(context);
    atData = VKPDFTokenIs(context, "stream");
    return true;
  };
  VKPDFWalkTokens(context, VKPDFWalkShape{}, leave, [&](VKPDFContext *, int32_t *) {
    if (VKPDFTokenIs(context, "stream")) {
      atData = true;
      return false;
    }
    if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
      VKPDFReadValueToken(context);
    } else if (VKPDFTokenIs(context, "/First")) {
      dictionary->first = VKPDFReadInteger(context);
    } else if (VKPDFTokenIs(context, "/N")) {
      dictionary->count = VKPDFReadInteger(context);
    } else if (VKPDFTokenIs(context, "/Length")) {
      dictionary->length = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/Filter")) {
      VKPDFReadFilterNames(context, stream);
    } else if (VKPDFTokenIs(context, "/DecodeParms")) {
      VKPDFReadDecodeParms(context, stream);
    } else if (VKPDFTokenIs(context, "/Extends")) {
      // Objects of an extended stream are found through their own
      // cross-reference rows; the key is only noted.
      context->extendsSeen = 1;
      VKPDFNextToken(context);
      VKPDFObjectRef extended;
      VKPDFReadObjectRef(context, &extended);
    } else {
      VKPDFReadDecodeParm(context, stream);
    }
    return true;
  });
  return atData;
}

// Where an object listed at offset starts in the decoded data; -1 for a
// negative offset (which lists the object nowhere).
int64_t objectStart(const ObjectStreamDictionary &dictionary, int64_t offset) {
  if (offset < 0) return -1;
  return offset > INT64_MAX - dictionary.first ? INT64_MAX : dictionary.first + offset;
}

// Decoded bytes of the current stream taken so far.
int64_t decodedPosition(const VKPDFContext *context, const VKPDFStream *stream) {
  return stream->decoded - (context->windowCount - context->windowPosition);
}

// Opens the object stream's data in the file, through its filters and its
// decryption, as the lexer's input.
VKPDFStream *openFiltered(VKPDFContext *context, const VKPDFObjectRef *ref,
                          const VKPDFDecodeParameters &parameters, int64_t length,
                          int64_t dataOffset) {
  auto *stream = new (std::nothrow) VKPDFStream();
  if (stream == nullptr) return nullptr;
  VKPDFStreamInit(stream);
  stream->parameters = parameters;
  stream->decryptionNumber = ref->objectStreamNumber;
  stream->decryptionGeneration = ref->objectStreamGeneration;
  stream->flags |= kVKPDFStreamObjectStream;
  if (VKPDFOpenStream(context, stream, length, dataOffset, 1) != 0) {
    delete stream;
    return nullptr;
  }
  return stream;
}

// Opens the decoded bytes of an object stream from start on as the lexer's
// input.
VKPDFStream *openDecodedBytes(VKPDFContext *context, const VKRef<VKData> &bytes, int64_t start,
                              int64_t dataOffset, const VKPDFObjectRef *ref) {
  auto *stream = new (std::nothrow) VKPDFStream();
  if (stream == nullptr) return nullptr;
  VKPDFStreamInit(stream);
  stream->flags |= kVKPDFStreamObjectStream;
  stream->decryptedCopy = bytes;
  stream->decryptedPosition = start;
  if (VKPDFOpenStream(context, stream, bytes->length() - start, dataOffset, 1) != 0) {
    delete stream;
    return nullptr;
  }
  // Set once the stream is open, its bytes being decrypted already: the
  // strings of its objects are not decrypted on their own.
  stream->decryptionNumber = ref->objectStreamNumber;
  stream->decryptionGeneration = ref->objectStreamGeneration;
  return stream;
}

// Opens the object stream with its filters and takes all its decoded bytes;
// false when they would exceed budget.
bool decodeWhole(VKPDFContext *context, const VKPDFObjectRef *ref,
                 const VKPDFDecodeParameters &parameters, int64_t length, int64_t dataOffset,
                 int64_t budget, std::vector<uint8_t> *bytes) {
  VKPDFStream *stream = openFiltered(context, ref, parameters, length, dataOffset);
  if (stream == nullptr) return false;
  context->objectStreams.countDecoding();
  bool fits = true;
  while (!VKPDFStreamEnded(stream)) {
    const int64_t count = context->windowCount - context->windowPosition;
    if (count > budget - static_cast<int64_t>(bytes->size())) {
      fits = false;
      break;
    }
    bytes->insert(bytes->end(), context->window + context->windowPosition,
                  context->window + context->windowCount);
    VKPDFReadStreamBlock(context, stream);
  }
  VKPDFCloseAndFreeStream(context, stream);
  return fits;
}

// Reads the offset table from the decoded bytes the way a lookup reads it:
// pairs of object number and offset, at most /N of them, as long as the
// data lasts. False when the table would exceed budget with the bytes.
bool readOffsetTable(VKPDFContext *context, const VKPDFObjectRef *ref,
                     const ObjectStreamDictionary &dictionary, int64_t budget,
                     VKPDFDecodedObjectStream *decoded) {
  VKPDFStream *table = openDecodedBytes(context, decoded->bytes, 0, decoded->dataOffset, ref);
  if (table == nullptr) return false;
  const int64_t byteCount = decoded->bytes->length();
  const int64_t pairs = std::min(dictionary.count, byteCount);
  bool fits = true;
  for (int64_t pair = 0; pair < pairs && VKPDFReadStopped(context) == 0; ++pair) {
    VKPDFNextToken(context);
    const int64_t number = VKPDFTokenIsNumber(context) ? VKPDFTokenToInt64(context) : -1;
    VKPDFNextToken(context);
    if (number <= 0 || number > INT32_MAX || !VKPDFTokenIsNumber(context)) continue;
    const int64_t offset = VKPDFTokenToInt64(context);
    VKPDFObjectStreamEntry entry;
    entry.number = static_cast<int32_t>(number);
    entry.start = objectStart(dictionary, offset);
    entry.tableTaken = decodedPosition(context, table);
    const int64_t entryBytes =
        static_cast<int64_t>((decoded->entries.size() + 1) * sizeof(VKPDFObjectStreamEntry));
    if (entryBytes > budget - byteCount) {
      fits = false;
      break;
    }
    decoded->entries.push_back(entry);
  }
  VKPDFCloseAndFreeStream(context, table);
  // Ordered by number for the lookups; the first listing of a number wins.
  std::stable_sort(decoded->entries.begin(), decoded->entries.end(),
                   [](const VKPDFObjectStreamEntry &left, const VKPDFObjectStreamEntry &right) {
                     return left.number < right.number;
                   });
  decoded->entries.shrink_to_fit();
  return fits;
}

// Decodes the object stream whose data starts at dataOffset and reads its
// offset table; false when the stream does not fit the cache's budget.
bool decodeObjectStream(VKPDFContext *context, const VKPDFObjectRef *ref,
                        const VKPDFDecodeParameters &parameters,
                        const ObjectStreamDictionary &dictionary, int64_t length,
                        int64_t dataOffset, VKPDFDecodedObjectStream *decoded) {
  const int64_t budget = context->limits.objectStreamCacheBytes;
  std::vector<uint8_t> bytes;
  if (!decodeWhole(context, ref, parameters, length, dataOffset, budget, &bytes)) return false;
  decoded->dataOffset = dataOffset;
  decoded->generation = ref->objectStreamGeneration;
  decoded->bytes =
      VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
  if (decoded->bytes->bytes() == nullptr) return false;
  return readOffsetTable(context, ref, dictionary, budget, decoded);
}

// Moves to the object inside the decoded stream: 1 when the table lists it
// at an offset past the table and inside the data.
int32_t openObject(VKPDFContext *context, VKPDFObjectRef *ref,
                   const VKPDFDecodedObjectStream &decoded) {
  const VKPDFObjectStreamEntry *entry = decoded.find(ref->number);
  // An object the stream does not list is not in it: never another object.
  if (entry == nullptr || entry->start < entry->tableTaken ||
      entry->start >= decoded.bytes->length()) {
    return 0;
  }
  ref->stream = openDecodedBytes(context, decoded.bytes, entry->start, decoded.dataOffset, ref);
  return ref->stream != nullptr ? 1 : 0;
}

// Without the cache: decodes the stream from its start up to the object.
int32_t readStreamed(VKPDFContext *context, VKPDFObjectRef *ref,
                     const VKPDFDecodeParameters &parameters,
                     const ObjectStreamDictionary &dictionary, int64_t length, int64_t dataOffset,
                     bool inFile) {
  VKPDFStream *stream = openFiltered(context, ref, parameters, length, dataOffset);
  if (stream == nullptr) return 0;
  ref->stream = stream;
  if (VKPDFStreamEnded(stream)) {
    // Nothing decoded: a stream read from the file leaves the reader after
    // its "endstream". One read inside another stream gives the reader back
    // where that stream's own reading stood, which a skip would eat into.
    VKPDFObjectRefClose(context, ref);
    if (inFile) VKPDFSkipToEndStream(context, length);
    return 0;
  }

  int64_t offset = -1;
  for (int64_t pair = 0; pair < dictionary.count && VKPDFReadStopped(context) == 0; ++pair) {
    VKPDFNextToken(context);
    const int64_t number = VKPDFTokenIsNumber(context) ? VKPDFTokenToInt64(context) : -1;
    VKPDFNextToken(context);
    if (number == ref->number && VKPDFTokenIsNumber(context)) {
      offset = VKPDFTokenToInt64(context);
      break;
    }
  }
  // An object the stream does not list is not in it: never another object.
  const int64_t target = objectStart(dictionary, offset);
  if (target < 0 || target < decodedPosition(context, stream)) {
    VKPDFObjectRefClose(context, ref);
    return 0;
  }
  for (int64_t skip = target - decodedPosition(context, stream);
       skip > 0 && !VKPDFInputExhausted(context); --skip) {
    VKPDFNextChar(context);
  }
  if (VKPDFInputExhausted(context)) {
    VKPDFObjectRefClose(context, ref);
    return 0;
  }
  return 1;
}

}  // namespace

int32_t VKPDFReadObjectStream(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFStream dictionaryStream;
  VKPDFStreamInit(&dictionaryStream);
  ObjectStreamDictionary dictionary;
  if (!readDictionary(context, &dictionaryStream, &dictionary)) return 0;
  if (dictionary.first < 0 || dictionary.count <= 0) return 0;

  const int64_t dataOffset = VKPDFTell(context);
  // A stream read from the file itself is known by where its data starts; one
  // inside another stream is not kept.
  const bool inFile = ref->objectStreamNumber > 0 &&
                      (ref->stream == nullptr || (ref->stream->flags & kVKPDFStreamFileView) != 0);
  // The view of the file that reached the header is no longer needed.
  VKPDFObjectRefClose(context, ref);
  const int64_t length = std::clamp<int64_t>(
      dictionary.length, 0, std::max<int64_t>(context->fileLength - dataOffset, 0));
  if (inFile) {
    const VKPDFDecodedObjectStream *kept = context->objectStreams.find(
        ref->objectStreamNumber, dataOffset, ref->objectStreamGeneration);
    if (kept != nullptr) return openObject(context, ref, *kept);
    VKPDFDecodedObjectStream decoded;
    if (decodeObjectStream(context, ref, dictionaryStream.parameters, dictionary, length,
                           dataOffset, &decoded)) {
      const int32_t found = openObject(context, ref, decoded);
      context->objectStreams.keep(ref->objectStreamNumber, std::move(decoded),
                                  context->limits.objectStreamCacheBytes);
      return found;
    }
  }
  return readStreamed(context, ref, dictionaryStream.parameters, dictionary, length, dataOffset,
                      inFile);
}
