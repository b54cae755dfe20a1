// BI until the inline-image land: the dictionary is
// read for the data's size and filters, and the data from ID to EI is
// skipped, so that image bytes are never interpreted as operators. Nothing
// is emitted.

#include <cstdint>

#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/objects/VKPDFSkippers.h"
#include "engine/pdf/content/objects/VKPDFValueReaders.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

// What the skip needs of the image dictionary.
struct InlineImageSize {
  int64_t width = 0;
  int64_t height = 0;
  int64_t bitsPerComponent = 0;
  int64_t components = 0;  // 0: not known from the colour space
  int32_t decodeCount = 0;
  bool filtered = false;
};

bool isWhiteSpace(int32_t byte) {
  return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\f' || byte == 0;
}

bool isDelimiter(int32_t byte) {
  return byte == '(' || byte == ')' || byte == '<' || byte == '>' || byte == '[' || byte == ']' ||
         byte == '{' || byte == '}' || byte == '/' || byte == '%';
}

int64_t clampedInteger(VKPDFContext *context) {
  const int32_t value = VKPDFReadIntegerValue(context);
  return value < 0 ? 0 : value;
}

void readColourSpace(VKPDFContext *context, InlineImageSize *size) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "[")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "/I") || VKPDFTokenIs(context, "/Indexed")) size->components = 1;
    VKPDFSkipArray(context, 0);
    return;
  }
  if (VKPDFTokenIs(context, "/G") || VKPDFTokenIs(context, "/DeviceGray") ||
      VKPDFTokenIs(context, "/CalGray") || VKPDFTokenIs(context, "/I") ||
      VKPDFTokenIs(context, "/Indexed")) {
    size->components = 1;
  } else if (VKPDFTokenIs(context, "/RGB") || VKPDFTokenIs(context, "/DeviceRGB") ||
             VKPDFTokenIs(context, "/CalRGB") || VKPDFTokenIs(context, "/Lab")) {
    size->components = 3;
  } else if (VKPDFTokenIs(context, "/CMYK") || VKPDFTokenIs(context, "/DeviceCMYK")) {
    size->components = 4;
  }
}

void readDecode(VKPDFContext *context, InlineImageSize *size) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) break;
    if (VKPDFTokenIsNumber(context)) ++size->decodeCount;
  }
}

void readFilter(VKPDFContext *context, InlineImageSize *size) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "[")) {
    while (VKPDFAtEnd(context) == 0) {
      VKPDFNextToken(context);
      if (VKPDFTokenIs(context, "]")) break;
      if (!VKPDFTokenIsEmpty(context)) size->filtered = true;
    }
    return;
  }
  if (!VKPDFTokenIs(context, "null")) size->filtered = true;
}

// Bytes up to "EI" between white space (or the end of data); true when EI
// was met.
bool skipToEndMarker(VKPDFContext *context, int32_t before) {
  int32_t previous = before;
  while (!VKPDFInputExhausted(context) && context->errorCode == 0) {
    const int32_t byte = VKPDFNextChar(context);
    if (byte == 'E' && isWhiteSpace(previous) && VKPDFPeekChar(context) == 'I') {
      VKPDFNextChar(context);
      const int32_t after = VKPDFPeekChar(context);
      if (after < 0 || isWhiteSpace(after) || isDelimiter(after)) return true;
      previous = 'I';
      continue;
    }
    previous = byte;
  }
  return false;
}

// The data after ID: unfiltered data of a known size is taken whole (ending
// early at "EI" followed by white space); then, and for filtered data at
// once, the bytes up to the end marker.
void skipImageData(VKPDFContext *context, const InlineImageSize &size) {
  int32_t previous = ' ';
  if (!size.filtered) {
    int64_t components = size.components;
    if (components == 0) components = size.decodeCount >= 6 ? size.decodeCount / 2 : 1;
    const int64_t bits = size.bitsPerComponent > 0 ? size.bitsPerComponent : 1;
    const int64_t rowBytes = (size.width * components * bits + 7) / 8;
    int64_t expected = rowBytes * size.height;
    int32_t last = 0;
    while (expected > 0 && !VKPDFInputExhausted(context) && context->errorCode == 0) {
      const int32_t byte = VKPDFNextChar(context);
      --expected;
      if (last == 'E' && byte == 'I') {
        const int32_t after = VKPDFPeekChar(context);
        if (after == ' ' || after == '\n' || after == '\r') return;
      }
      last = byte;
    }
    previous = last;
    // Normally white space and EI follow at once.
    while (!VKPDFInputExhausted(context)) {
      const int32_t next = VKPDFPeekChar(context);
      if (!isWhiteSpace(next)) break;
      previous = VKPDFNextChar(context);
    }
    if (VKPDFPeekChar(context) == 'E') previous = ' ';
  }
  skipToEndMarker(context, previous);
}

void inlineImage(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFClearOperands(context);
  VKPDFClearLastName(context);
  page->loopFlags |= kVKPDFMarkInlineImage;
  InlineImageSize size;
  int32_t depth = 0;
  while (VKPDFAtEnd(context) == 0 && context->errorCode == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, "endstream") || VKPDFTokenIs(context, "EI")) {
      break;
    } else if (VKPDFTokenIs(context, "<<")) {
      ++depth;
    } else if (VKPDFTokenIs(context, ">>")) {
      if (--depth < 0) break;
    } else if (VKPDFTokenIs(context, "/W") || VKPDFTokenIs(context, "/Width")) {
      size.width = clampedInteger(context);
    } else if (VKPDFTokenIs(context, "/H") || VKPDFTokenIs(context, "/Height")) {
      size.height = clampedInteger(context);
    } else if (VKPDFTokenIs(context, "/BPC") || VKPDFTokenIs(context, "/BitsPerComponent")) {
      size.bitsPerComponent = clampedInteger(context);
    } else if (VKPDFTokenIs(context, "/CS") || VKPDFTokenIs(context, "/ColorSpace")) {
      readColourSpace(context, &size);
    } else if (VKPDFTokenIs(context, "/D") || VKPDFTokenIs(context, "/Decode")) {
      readDecode(context, &size);
    } else if (VKPDFTokenIs(context, "/F") || VKPDFTokenIs(context, "/Filter")) {
      readFilter(context, &size);
    } else if (VKPDFTokenIs(context, "/IM") || VKPDFTokenIs(context, "/ImageMask")) {
      if (VKPDFReadBoolean(context) != 0) size.components = 1;
    } else if (VKPDFTokenIs(context, "/DP") || VKPDFTokenIs(context, "/DecodeParms")) {
      VKPDFSkipValue(context);
    } else if (VKPDFTokenIs(context, "ID")) {
      skipImageData(context, size);
      break;
    }
  }
  page->loopFlags &= static_cast<uint8_t>(~kVKPDFMarkInlineImage);
  VKPDFResetCurrentObject(&page->currentObject);
  VKPDFClearOperands(context);
}

constexpr VKPDFOperator kOperators[] = {{"BI", 0, inlineImage}};

}  // namespace

VKPDFOperatorFamily VKPDFInlineImageOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}
