/*
 * Reads trailer keys into the context and a VKPDFTrailerState. VKPDFReadTrailer walks a trailer
 * and passes its keys to VKPDFReadTrailerKey, which cross-reference streams use for their
 * dictionaries too. References and file identifiers go to the context, while the /Prev and
 * /XRefStm offsets go to the state for the caller to follow.
 */
#include "engine/pdf/file/document/VKPDFTrailer.h"

#include <algorithm>
#include <cstring>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

int64_t readOffset(VKPDFContext *context) {
  VKPDFNextToken(context);
  // -1 stands for a value that is no number: /XRefStm then adds nothing, and /Prev reads as no
  // earlier section.
  return VKPDFTokenIsNumber(context) ? VKPDFTokenToInt64(context) : -1;
}

void storeFileID(VKPDFContext *context, int32_t index) {
  // Only the first two strings are kept. readFileIDs goes on counting, so further ones are read
  // and dropped here.
  if (index > 1) return;
  VKPDFEncryption &security = context->encryption;
  // Cuts a longer identifier to the size of its array; the stored length is the cut one.
  const uint32_t length = std::min<uint32_t>(context->token.count, sizeof security.fileIDs[0]);
  for (uint32_t byte = 0; byte < length; ++byte) {
    security.fileIDs[index][byte] = static_cast<uint8_t>(context->token.units[byte]);
  }
  security.fileIDLengths[index] = static_cast<int32_t>(length);
}

// /ID: an array of two strings, or a reference that is read and dropped.
void readFileIDs(VKPDFContext *context) {
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  // A digit begins a reference. It is read to its end so that the trailer walk goes on at the next
  // key.
  if (next >= '0' && next <= '9') {
    VKPDFNextToken(context);
    VKPDFObjectRef ref;
    VKPDFReadObjectRef(context, &ref);
    return;
  }
  if (next != '[') return;
  VKPDFNextChar(context);
  int32_t index = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFSkipWhiteSpace(context, 1);
    const int32_t first = VKPDFPeekChar(context);
    if (first == ']') {
      VKPDFNextChar(context);
      return;
    }
    if (first == '(') {
      VKPDFNextChar(context);
      VKPDFReadLiteralString(context);
      storeFileID(context, index++);
    } else if (first == '<') {
      VKPDFNextChar(context);
      VKPDFScanHexString(context);
      storeFileID(context, index++);
    } else {
      VKPDFNextToken(context);
      // Ends an array without its "]" at the end of the dictionary.
      if (VKPDFTokenIs(context, ">>")) return;
    }
  }
}

}  // namespace

bool VKPDFReadTrailerKey(VKPDFContext *context, VKPDFTrailerState *state) {
  if (VKPDFTokenIs(context, "/XRefStm")) {
    const int64_t offset = readOffset(context);
    if (offset >= 0) state->xrefStreams.emplace_back(offset, context->currentRevision);
  } else if (VKPDFTokenIs(context, "/Prev")) {
    state->prev = readOffset(context);
  } else if (VKPDFTokenIs(context, "/Root")) {
    VKPDFReadObjectRefList(context, &context->catalogRefs, 0);
  } else if (VKPDFTokenIs(context, "/Info")) {
    VKPDFReadObjectRefList(context, &context->infoRefs, 0);
  } else if (VKPDFTokenIs(context, "/ID")) {
    readFileIDs(context);
  } else if (VKPDFTokenIs(context, "/Encrypt")) {
    // An unlocked document no longer needs its encryption dictionary, so the references are only
    // passed over.
    if (context->documentFlags & kVKPDFDocumentUnlocked) {
      VKPDFSkipObjectRefList(context);
    } else {
      // Released first, so that references from another trailer do not remain beside those of this
      // one.
      VKReleaseAndNull(&context->encryption.encryptRefs);
      VKPDFReadObjectRefList(context, &context->encryption.encryptRefs, 0);
    }
  } else if (VKPDFTokenIs(context, "/PDFpenVersion")) {
    VKPDFNextToken(context);
  } else {
    return false;
  }
  return true;
}

void VKPDFReadTrailer(VKPDFContext *context, VKPDFTrailerState *state) {
  // The trailer is no object: "endobj" and comments go to the keys, and
  // "%%EOF" ends the reading.
  VKPDFWalkShape shape;
  shape.skipsComments = false;
  shape.endsAtEndobj = false;
  VKPDFWalkTokens(context, shape, VKPDFLeaveFirstLevel, [state](VKPDFContext *reading, int32_t *) {
    if (VKPDFTokenIs(reading, "%%EOF")) return false;
    if (VKPDFTokenIs(reading, "/Size")) {
      // Takes the value here, because VKPDFReadTrailerKey does not know /Size.
      VKPDFNextToken(reading);
    } else {
      VKPDFReadTrailerKey(reading, state);
    }
    return true;
  });
}
