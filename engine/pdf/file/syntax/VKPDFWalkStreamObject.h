#pragma once

// The walk over a function, lookup or profile object that may be a stream:
// its dictionary keys go to onKey (which reads the value and answers false
// for a key it does not know, whose value is then skipped), the stream's
// length and filters are gathered here, and at "stream" the data is opened
// and handed to onData, which reads it through the lexer. A null reference
// walks an inline dictionary whose "<<" is the current token; a "stream"
// right after its closing ">>" is read too.

#include <algorithm>
#include <cstdint>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

template <typename OnKey, typename OnData>
void VKPDFWalkStreamObject(VKPDFContext *context, VKPDFObjectRef *ref, OnKey &&onKey,
                           OnData &&onData) {
  if (!VKPDFPushReference(context, ref)) {
    VKPDFPopReference(context, ref);
    return;
  }
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  int64_t length = 0;
  const bool fromFile = ref != nullptr && ref->number > 0;
  auto readData = [&] {
    const int64_t start = VKPDFTell(context);
    length = std::clamp<int64_t>(length, 0, std::max<int64_t>(context->fileLength - start, 0));
    if (fromFile) {
      stream.decryptionNumber = ref->number;
      stream.decryptionGeneration = ref->generation;
    }
    if (VKPDFOpenStream(context, &stream, length, start, 0) != 0) return;
    onData(context);
    VKPDFCloseStream(context, &stream);
  };
  VKPDFWalkShape shape;
  shape.readFirst = ref != nullptr;
  VKPDFWalkTokens(
      context, shape,
      [&](int32_t *depth) {
        if (--*depth <= 0 && !fromFile) {
          VKPDFSkipWhiteSpace(context, 1);
          if (VKPDFPeekChar(context) == 's') {
            VKPDFNextToken(context);
            if (VKPDFTokenIs(context, "stream")) readData();
          }
          return true;
        }
        return *depth < 0;
      },
      [&](VKPDFContext *, int32_t *) {
        if (VKPDFTokenIs(context, "endstream")) return true;
        if (VKPDFTokenIs(context, "stream")) {
          if (fromFile) readData();
          return false;
        }
        if (VKPDFTokenIs(context, "/Length")) {
          length = VKPDFReadIntegerValue(context);
        } else if (VKPDFTokenIs(context, "/Filter")) {
          VKPDFReadFilterNames(context, &stream);
        } else if (VKPDFTokenIs(context, "/DecodeParms")) {
          VKPDFReadDecodeParms(context, &stream);
        } else if (VKPDFReadDecodeParm(context, &stream) == 0 && !onKey(context)) {
          VKPDFSkipValue(context);
        }
        return true;
      });
  VKPDFPopReference(context, ref);
}
