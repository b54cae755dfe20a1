#include <algorithm>
#include <new>

#include "engine/pdf/content/objects/VKPDFReadPosition.h"
#include "engine/pdf/content/objects/VKPDFValueReaders.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"

namespace {

struct ObjectStreamDictionary {
  int64_t first = 0;
  int64_t count = 0;
  int64_t length = 0;
};

// Reads the dictionary up to "stream": true when the data follows.
bool readDictionary(VKPDFContext *context, VKPDFStream *stream, ObjectStreamDictionary *dictionary) {
  int32_t depth = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIs(context, "stream")) return true;
    if (VKPDFTokenIs(context, "endobj")) return false;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, "<<")) {
      ++depth;
    } else if (VKPDFTokenIs(context, ">>")) {
      if (--depth < 0) return false;
      if (depth == 0) {
        VKPDFNextToken(context);
        return VKPDFTokenIs(context, "stream");
      }
    } else if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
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
  }
  return false;
}

// Decoded bytes of the current stream taken so far.
int64_t decodedPosition(const VKPDFContext *context, const VKPDFStream *stream) {
  return stream->decoded - (context->windowCount - context->windowPosition);
}

}  // namespace

int32_t VKPDFReadObjectStream(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFStream dictionaryStream;
  VKPDFStreamInit(&dictionaryStream);
  ObjectStreamDictionary dictionary;
  if (!readDictionary(context, &dictionaryStream, &dictionary)) return 0;
  if (dictionary.first < 0 || dictionary.count <= 0) return 0;

  const int64_t position = VKPDFTell(context);
  // The view of the file that reached the header is no longer needed.
  VKPDFObjectRefClose(context, ref);
  auto *stream = new (std::nothrow) VKPDFStream();
  if (stream == nullptr) return 0;
  VKPDFStreamInit(stream);
  stream->parameters = dictionaryStream.parameters;
  stream->decryptionNumber = ref->objectStreamNumber;
  stream->decryptionGeneration = ref->objectStreamGeneration;
  stream->flags |= kVKPDFStreamObjectStream;
  const int64_t length =
      std::clamp<int64_t>(dictionary.length, 0, std::max<int64_t>(context->fileLength - position, 0));
  if (VKPDFOpenStream(context, stream, length, position, 1) != 0) {
    delete stream;
    return 0;
  }
  ref->stream = stream;
  if (VKPDFStreamEnded(stream)) {
    VKPDFObjectRefClose(context, ref);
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
  const int64_t target = dictionary.first + offset;
  if (offset < 0 || target < decodedPosition(context, stream)) {
    VKPDFObjectRefClose(context, ref);
    return 0;
  }
  for (int64_t skip = target - decodedPosition(context, stream); skip > 0 && !VKPDFInputExhausted(context);
       --skip) {
    VKPDFNextChar(context);
  }
  if (VKPDFInputExhausted(context)) {
    VKPDFObjectRefClose(context, ref);
    return 0;
  }
  return 1;
}
