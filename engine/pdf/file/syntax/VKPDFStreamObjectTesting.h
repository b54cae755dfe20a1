#pragma once

// Test support: reading a whole stream object as the stream readers do,
// from its dictionary through its decryption and filter chain. Used by the
// tests only.

#include <string>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

namespace ardix::testing {

// With the lexer in the object ref names (after "obj"): the stream's decoded
// bytes into *decoded and its filters and parameters into *parameters (when
// given); false when the object is no stream.
inline bool ReadStreamObject(VKPDFContext *context, const VKPDFObjectRef &ref, std::string *decoded,
                             VKPDFDecodeParameters *parameters = nullptr) {
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "<<")) return false;
  int64_t length = 0;
  int32_t depth = 1;
  while (depth > 0 && VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, ">>")) {
      --depth;
    } else if (VKPDFTokenIs(context, "/Filter")) {
      VKPDFReadFilterNames(context, &stream);
    } else if (VKPDFTokenIs(context, "/DecodeParms")) {
      VKPDFReadDecodeParms(context, &stream);
    } else if (VKPDFTokenIs(context, "/Length")) {
      length = VKPDFReadIntegerValue(context);
    } else {
      VKPDFSkipValue(context);
    }
  }
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "stream")) return false;
  if (parameters != nullptr) *parameters = stream.parameters;
  stream.decryptionNumber = ref.number;
  stream.decryptionGeneration = ref.generation;
  VKPDFOpenStream(context, &stream, length, VKPDFTell(context), 1);
  while (!VKPDFInputExhausted(context))
    decoded->push_back(static_cast<char>(VKPDFNextChar(context)));
  VKPDFCloseStream(context, &stream);
  return true;
}

}  // namespace ardix::testing
