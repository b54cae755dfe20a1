#include "engine/pdf/file/syntax/VKPDFSkippers.h"

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

bool isOctalDigit(int32_t byte) { return byte >= '0' && byte <= '7'; }

bool isLineEnd(int32_t byte) { return byte == '\r' || byte == '\n'; }

}  // namespace

void VKPDFSkipDictionary(VKPDFContext *context, int32_t readNext) {
  if (readNext) VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "<<")) {
    if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef ref;
      VKPDFReadObjectRef(context, &ref);
    }
    return;
  }
  // Strings are read whole, so that a ">>" inside one ends nothing.
  VKPDFWalkShape shape;
  shape.depth = 1;
  VKPDFWalkTokens(context, shape, VKPDFLeaveFirstLevel, [](VKPDFContext *reading, int32_t *) {
    if (VKPDFTokenIs(reading, "(")) {
      VKPDFReadLiteralString(reading);
    } else if (VKPDFTokenIs(reading, "<")) {
      VKPDFReadHexString(reading);
    }
    return true;
  });
}

void VKPDFSkipArray(VKPDFContext *context, int32_t readNext) {
  if (readNext) VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  int32_t depth = 1;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "endobj")) return;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, "[")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "]")) {
      if (--depth <= 0) return;
    }
  }
}

void VKPDFSkipString(VKPDFContext *context) {
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next == '<') {
    VKPDFNextChar(context);
    VKPDFReadHexString(context);
    return;
  }
  if (next != '(') return;
  VKPDFNextChar(context);
  int32_t depth = 0;
  while (!VKPDFInputExhausted(context)) {
    const uint8_t byte = VKPDFNextChar(context);
    if (byte == '\r' && VKPDFPeekChar(context) == '\n') {
      VKPDFNextChar(context);
    } else if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (depth-- == 0) return;
    } else if (byte == '\\') {
      const uint8_t escaped = VKPDFNextChar(context);
      if (!isOctalDigit(escaped)) continue;
      int digits = 1;
      while (digits < 3 && !VKPDFInputExhausted(context)) {
        const int32_t following = VKPDFPeekChar(context);
        if (isOctalDigit(following)) {
          VKPDFNextChar(context);
          ++digits;
        } else if (following == '\\') {
          VKPDFNextChar(context);
          VKPDFSkipWhiteSpace(context, 1);
        } else {
          break;
        }
      }
      if (isLineEnd(VKPDFPeekChar(context))) {
        VKPDFNextChar(context);
        return;
      }
    }
  }
}

void VKPDFSkipToEndStream(VKPDFContext *context, int64_t byteCount) {
  const int32_t savedError = context->errorCode;
  for (int64_t taken = 0; taken < byteCount && !VKPDFInputExhausted(context); ++taken) {
    VKPDFNextChar(context);
  }
  while (VKPDFReadStopped(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "endstream")) break;
  }
  context->errorCode = savedError;
}
