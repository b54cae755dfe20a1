#include "engine/pdf/file/syntax/VKPDFLexer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFProgress.h"
#include "engine/pdf/file/security/VKPDFStringDecryption.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kTab = 9;
constexpr uint32_t kTokenLimit = kVKUniStrMaxLength;

constexpr bool isLineEnd(int32_t byte) { return byte == kCR || byte == kLF; }

constexpr bool isWhiteSpace(int32_t byte, bool withSpaces) {
  return byte == kCR || byte == kLF || byte == kTab || (withSpaces && byte == ' ');
}

constexpr bool isDelimiter(int32_t byte) {
  switch (byte) {
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// Bytes at which a token cut by the join of two content streams ends anyway.
bool isBoundary(uint8_t byte) {
  return byte == kTab || byte == kLF || byte == kCR || byte == ' ' || byte == '#' || byte == '\\' ||
         isDelimiter(byte);
}

bool isOctalDigit(int32_t byte) { return byte >= '0' && byte <= '7'; }

constexpr int32_t hexValue(int32_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// A digit's value, or the byte's own code when it is no hex digit.
int32_t hexValueOrCode(int32_t byte) {
  const int32_t value = hexValue(byte);
  return value < 0 ? byte : value;
}

void clearToken(VKPDFContext *context) {
  context->token.count = 0;
  context->token.units[0] = 0;
}

void appendToken(VKPDFContext *context, uint32_t unit) {
  VKUniStr1024 &token = context->token;
  if (token.count >= kTokenLimit) return;
  token.units[token.count++] = static_cast<char16_t>(unit);
  token.units[token.count] = 0;
}

void setToken(VKPDFContext *context, const char *text) {
  clearToken(context);
  while (*text) appendToken(context, static_cast<uint8_t>(*text++));
}

// VKPDFStreamEnded, spelled out here: it is asked for every byte read.
bool currentStreamEnded(const VKPDFContext *context) {
  const VKPDFStream *stream = context->currentStream;
  return stream != nullptr && (stream->flags & kVKPDFStreamEndOfData) != 0;
}

// After an octal escape's first digit: up to two more digits, with "\" and
// the white space after it taken as a line continuation. The value modulo 256.
uint8_t readOctalEscape(VKPDFContext *context, uint8_t first, bool continuationSkipsSpaces) {
  int32_t value = first - '0';
  int digits = 1;
  while (digits < 3 && !VKPDFInputExhausted(context)) {
    const int32_t next = VKPDFPeekChar(context);
    if (isOctalDigit(next)) {
      VKPDFNextChar(context);
      value = value * 8 + (next - '0');
      ++digits;
    } else if (next == '\\') {
      VKPDFNextChar(context);
      VKPDFSkipWhiteSpace(context, continuationSkipsSpaces);
    } else {
      break;
    }
  }
  return static_cast<uint8_t>(value & 0xFF);
}

// The byte an escape stands for; -1 for an escape that stores nothing.
int32_t simpleEscape(uint8_t byte) {
  switch (byte) {
    case '(':
    case ')':
    case '\\':
      return byte;
    case 'b':
      return 8;
    case 'f':
      return 12;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    default:
      return -1;
  }
}

// What readEscape answers for an escape that stores nothing, and for an
// octal escape followed by a line end, which ends the string there.
constexpr int32_t kEscapeStoresNothing = -1;
constexpr int32_t kEscapeEndsString = -2;

// After a "\" of a string: the byte the escape stands for.
int32_t readEscape(VKPDFContext *context, bool continuationSkipsSpaces) {
  const uint8_t escaped = VKPDFNextChar(context);
  if (!isOctalDigit(escaped)) {
    const int32_t value = simpleEscape(escaped);
    return value >= 0 ? value : kEscapeStoresNothing;
  }
  const uint8_t value = readOctalEscape(context, escaped, continuationSkipsSpaces);
  if (isLineEnd(VKPDFPeekChar(context))) {
    VKPDFNextChar(context);
    return kEscapeEndsString;
  }
  return value;
}

// With "(" taken: the literal string into the token buffer.
void VKPDFScanLiteralString(VKPDFContext *context) {
  clearToken(context);
  int32_t depth = 0;
  VKUniStr1024 &token = context->token;
  while (token.count < kTokenLimit && !VKPDFInputExhausted(context)) {
    // Short of the window's last byte (taking that one may refill the
    // window) the bytes are taken as they stand: those that stand for
    // themselves at once, then the one after them.
    uint8_t byte = 0;
    if (!currentStreamEnded(context)) {
      const uint8_t *window = context->window;
      const int64_t end = context->windowCount - 1;
      int64_t position = context->windowPosition;
      uint32_t count = token.count;
      while (position < end && count < kTokenLimit) {
        const uint8_t unit = window[position];
        if (unit == '(' || unit == ')' || unit == '\\') break;
        token.units[count++] = unit;
        ++position;
      }
      token.units[count] = 0;
      token.count = count;
      context->windowPosition = position;
      if (count >= kTokenLimit) return;
      if (position < end) {
        byte = window[position];
        context->windowPosition = position + 1;
      } else {
        if (VKPDFInputExhausted(context)) return;
        byte = VKPDFNextChar(context);
      }
    } else {
      byte = VKPDFNextChar(context);
    }
    if (byte == '(') {
      ++depth;
      appendToken(context, byte);
    } else if (byte == ')') {
      if (depth == 0) return;
      --depth;
      appendToken(context, byte);
    } else if (byte == '\\') {
      const int32_t value = readEscape(context, true);
      if (value == kEscapeEndsString) return;
      if (value >= 0) appendToken(context, static_cast<uint32_t>(value));
    } else {
      appendToken(context, byte);
    }
  }
}

}  // namespace

namespace {

// The value of each byte as a hex digit, -1 for no digit.
struct HexDigits {
  int8_t value[256] = {};
  constexpr HexDigits() {
    for (int byte = 0; byte < 256; ++byte) value[byte] = static_cast<int8_t>(hexValue(byte));
  }
};
constexpr HexDigits kHexDigits;

// The common hex string whole in the window: hex digits only, then ">", all
// short of the window's last byte, so that no refill can come between.
// Takes it as the byte loop below would; false, taking nothing, for any
// other string (white space or other bytes inside, "<", or an end beyond
// the window). Text strings are mostly written this way, and the byte loop
// costs several calls for every digit.
bool takeWholeHexString(VKPDFContext *context) {
  if (currentStreamEnded(context)) return false;
  const uint8_t *window = context->window;
  const int64_t start = context->windowPosition;
  const int64_t last = context->windowCount - 1;
  int64_t stop = start;
  while (stop < last && kHexDigits.value[window[stop]] >= 0) ++stop;
  if (stop >= last || window[stop] != '>') return false;
  const int64_t digits = stop - start;
  // The loop takes the closing ">" only within its step limit.
  if ((digits + 1) / 2 >= static_cast<int64_t>(kTokenLimit)) return false;
  // The token was cleared, and the string fits it.
  char16_t *units = context->token.units;
  uint32_t count = 0;
  for (int64_t at = start; at + 1 < stop; at += 2) {
    units[count++] =
        static_cast<char16_t>(kHexDigits.value[window[at]] * 16 + kHexDigits.value[window[at + 1]]);
  }
  // An odd last digit stands for its high half.
  if (digits % 2 != 0)
    units[count++] = static_cast<char16_t>(kHexDigits.value[window[stop - 1]] * 16);
  units[count] = 0;
  context->token.count = count;
  context->windowPosition = stop + 1;
  return true;
}

}  // namespace

void VKPDFScanHexString(VKPDFContext *context) {
  clearToken(context);
  if (takeWholeHexString(context)) return;
  for (uint32_t step = 0; step < kTokenLimit; ++step) {
    VKPDFSkipWhiteSpace(context, 1);
    if (VKPDFInputExhausted(context) || VKPDFPeekChar(context) == '<') return;
    const uint8_t first = VKPDFNextChar(context);
    if (first == '>') return;
    const int32_t high = hexValue(first);
    if (high < 0) continue;
    VKPDFSkipWhiteSpace(context, 1);
    const int32_t next = VKPDFPeekChar(context);
    if (next < 0 || next == '<' || next == '>') {
      if (next == '>') VKPDFNextChar(context);
      appendToken(context, static_cast<uint32_t>(high * 16));
      return;
    }
    const uint8_t second = VKPDFNextChar(context);
    appendToken(context, static_cast<uint32_t>((high * 16 + hexValueOrCode(second)) & 0xFF));
  }
}

namespace {

// A hex string whose groups of four digits make one 16-bit unit. A non-digit
// in any place after the first drops the whole group, not only one in the
// third place: a unit with a stray byte in it is no character code.
void VKPDFScanHexUnits(VKPDFContext *context) {
  clearToken(context);
  VKPDFSkipWhiteSpace(context, 1);
  if (VKPDFPeekChar(context) == '<') VKPDFNextChar(context);
  for (uint32_t step = 0; step < kTokenLimit; ++step) {
    VKPDFSkipWhiteSpace(context, 1);
    if (VKPDFInputExhausted(context) || VKPDFPeekChar(context) == '<') return;
    const uint8_t first = VKPDFNextChar(context);
    if (first == '>') return;
    if (hexValue(first) < 0) continue;
    uint32_t value = static_cast<uint32_t>(hexValue(first));
    bool dropped = false;
    for (int digits = 1; digits < 4; ++digits) {
      VKPDFSkipWhiteSpace(context, 1);
      const int32_t next = VKPDFPeekChar(context);
      if (next < 0 || next == '<' || next == '>') {
        if (next == '>') VKPDFNextChar(context);
        appendToken(context, value);
        return;
      }
      const int32_t digit = hexValue(VKPDFNextChar(context));
      if (digit < 0) {
        dropped = true;
        break;
      }
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    if (!dropped) appendToken(context, value);
  }
}

// The body of a text string, "(" taken.
void scanTextBody(VKPDFContext *context, bool inside, bool raw) {
  int32_t depth = 0;
  while (context->token.count < kTokenLimit && VKPDFAtEnd(context) == 0) {
    uint8_t byte = VKPDFNextChar(context);
    if (!raw && byte == kCR && VKPDFPeekChar(context) == kLF) VKPDFNextChar(context);
    if (byte == '(') {
      ++depth;
      appendToken(context, byte);
    } else if (byte == ')') {
      if (depth == 0) return;
      --depth;
      appendToken(context, byte);
    } else if (byte == '\\') {
      const int32_t value = readEscape(context, raw);
      if (value == kEscapeEndsString) return;
      if (value >= 0) appendToken(context, static_cast<uint32_t>(value));
    } else if (isLineEnd(byte)) {
      if (raw) {
        appendToken(context, byte);
      } else if (!inside || currentStreamEnded(context)) {
        return;
      }
    } else {
      appendToken(context, byte);
    }
  }
}

// Reads a text string value into the token buffer. True when the bytes still
// need decryption and conversion (a hex string is finished by its reader).
bool VKPDFScanTextString(VKPDFContext *context, bool inside, bool raw) {
  if (inside) {
    clearToken(context);
    scanTextBody(context, inside, raw);
    return true;
  }
  VKPDFSkipWhiteSpace(context, 1);
  clearToken(context);
  const int32_t next = VKPDFPeekChar(context);
  if (next == '(') {
    VKPDFNextChar(context);
    scanTextBody(context, inside, raw);
    return true;
  }
  if (next == '<') {
    VKPDFNextChar(context);
    VKPDFReadHexString(context);
    return false;
  }
  if (next == '/') {
    VKPDFNextToken(context);
    VKPDFStripNameSlash(&context->token);
    return false;
  }
  if (next < '0' || next > '9') return false;
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context)) {
    clearToken(context);
    return false;
  }
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  VKPDFObjectRef followed;
  followed.number = ref.number;
  followed.generation = ref.generation;
  clearToken(context);
  bool convert = false;
  VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) {
    convert = VKPDFScanTextString(visiting, false, raw);
  });
  // Decryption takes the referenced object's numbers.
  context->currentObject = followed;
  return convert;
}

// A literal string body without a length limit into data.
void scanLiteralData(VKPDFContext *context, VKData *data) {
  int32_t depth = 0;
  while (VKPDFAtEnd(context) == 0) {
    const uint8_t byte = VKPDFNextChar(context);
    if (isLineEnd(byte)) continue;
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (depth == 0) return;
      --depth;
    } else if (byte == '\\') {
      const int32_t value = readEscape(context, true);
      if (value == kEscapeEndsString) return;
      if (value >= 0) data->appendByte(static_cast<uint8_t>(value));
      continue;
    }
    data->appendByte(byte);
  }
}

// A hex string of byte data. White space of every kind between the digits
// is passed over, spaces and tabs as well as line ends: PDF allows it
// anywhere in a hex string, and a space taken as a digit would shift every
// byte after it. A ">" in place of a pair's second digit ends the string
// like "]", its odd digit counting as followed by 0, as the other hex
// readers end it.
void scanHexData(VKPDFContext *context, VKData *data) {
  while (VKPDFAtEnd(context) == 0) {
    VKPDFSkipWhiteSpace(context, 1);
    const uint8_t first = VKPDFNextChar(context);
    if (first == '>') return;
    VKPDFSkipWhiteSpace(context, 1);
    const uint8_t second = VKPDFNextChar(context);
    // An odd final digit counts as followed by 0.
    if (second == ']' || second == '>') {
      data->appendByte(static_cast<uint8_t>(hexValueOrCode(first) * 16));
      return;
    }
    data->appendByte(static_cast<uint8_t>(hexValueOrCode(first) * 16 + hexValueOrCode(second)));
  }
}

// The bytes of a string value into data: a hex string after "<", else a
// literal string body after its first byte.
void VKPDFScanStringData(VKPDFContext *context, VKData *data) {
  VKPDFSkipWhiteSpace(context, 1);
  if (VKPDFAtEnd(context) != 0) return;
  if (VKPDFNextChar(context) == '<') {
    scanHexData(context, data);
  } else {
    scanLiteralData(context, data);
  }
}

}  // namespace

bool VKPDFInputExhausted(VKPDFContext *context) {
  if (currentStreamEnded(context)) return true;
  if (context->windowPosition < context->windowCount) return false;
  VKPDFFillWindow(context);
  return context->windowPosition >= context->windowCount;
}

int32_t VKPDFPeekChar(VKPDFContext *context) {
  if (VKPDFInputExhausted(context)) return currentStreamEnded(context) ? kCR : -1;
  return context->window[context->windowPosition];
}

uint8_t VKPDFNextChar(VKPDFContext *context) {
  if (VKPDFInputExhausted(context) && context->windowPosition >= context->windowCount) return kCR;
  const uint8_t byte = context->window[context->windowPosition++];
  if (context->windowPosition >= context->windowCount && VKPDFFillWindow(context) == 1) {
    // The page's next content stream follows: the join separates tokens.
    if (isBoundary(byte)) return byte;
    appendToken(context, byte);
    return kCR;
  }
  return byte;
}

bool VKPDFTakeDataByte(VKPDFContext *context, uint8_t *byte) {
  // Short of the window's last byte no refill can come between: the byte is
  // taken as it stands.
  if (context->cancelFlag == 0 && context->errorCode == 0 && !currentStreamEnded(context) &&
      context->windowPosition + 1 < context->windowCount) {
    *byte = context->window[context->windowPosition++];
    return true;
  }
  if (VKPDFInputExhausted(context) || VKPDFReadStopped(context) != 0) return false;
  *byte = VKPDFNextChar(context);
  return true;
}

int64_t VKPDFTakeWindowBytes(VKPDFContext *context, uint8_t *destination, int64_t count) {
  if (context == nullptr || destination == nullptr || count <= 0 || currentStreamEnded(context))
    return 0;
  const int64_t available = context->windowCount - context->windowPosition - 1;
  const int64_t taken = std::min(count, available);
  if (taken <= 0) return 0;
  memcpy(destination, context->window + context->windowPosition, static_cast<size_t>(taken));
  context->windowPosition += taken;
  return taken;
}

int64_t VKPDFReadWindowBytes(VKPDFContext *context, uint8_t *destination, int64_t count) {
  if (count <= 0 || VKPDFInputExhausted(context)) return 0;
  const int64_t taken = VKPDFTakeWindowBytes(context, destination, count);
  if (taken > 0) return taken;
  destination[0] = VKPDFNextChar(context);
  return 1;
}

int32_t VKPDFSkipLine(VKPDFContext *context) {
  while (!VKPDFInputExhausted(context)) {
    const uint8_t byte = VKPDFNextChar(context);
    if (byte == 0) return 0;
    if (byte == kCR) {
      if (VKPDFPeekChar(context) == kLF) VKPDFNextChar(context);
      return kCR;
    }
    if (byte == kLF) return kCR;
  }
  return kCR;
}

void VKPDFSkipComment(VKPDFContext *context) {
  if (!context->tokenEndedLine) VKPDFSkipLine(context);
}

void VKPDFSkipWhiteSpace(VKPDFContext *context, int32_t withSpaces) {
  while (!VKPDFInputExhausted(context) &&
         isWhiteSpace(context->window[context->windowPosition], withSpaces != 0)) {
    VKPDFNextChar(context);
  }
}

void VKPDFSkipSpaces(VKPDFContext *context, int32_t flag) {
  if (flag == 0) return;
  while (!VKPDFInputExhausted(context) && context->window[context->windowPosition] == ' ') {
    VKPDFNextChar(context);
  }
}

namespace {

// The token loop's forms of VKPDFInputExhausted, VKPDFPeekChar and
// VKPDFNextChar: while the stream goes on and the window holds the byte (and,
// to take it, the one after it), no refill can happen and the calls would
// do just this; otherwise they are made.
bool inputExhausted(VKPDFContext *context) {
  if (currentStreamEnded(context)) return true;
  return context->windowPosition >= context->windowCount && VKPDFInputExhausted(context);
}

int32_t peekChar(VKPDFContext *context) {
  if (!currentStreamEnded(context) && context->windowPosition < context->windowCount)
    return context->window[context->windowPosition];
  return VKPDFPeekChar(context);
}

uint8_t nextChar(VKPDFContext *context) {
  if (!currentStreamEnded(context) && context->windowPosition + 1 < context->windowCount)
    return context->window[context->windowPosition++];
  return VKPDFNextChar(context);
}

// Bytes that continue a token as they stand: no delimiter, white space,
// backslash or "#" (which a name decodes).
struct RegularBytes {
  bool table[256] = {};
  constexpr RegularBytes() {
    for (int byte = 0; byte < 256; ++byte) {
      table[byte] = !isDelimiter(byte) && !isWhiteSpace(byte, true) && byte != '\\' && byte != '#';
    }
  }
};
constexpr RegularBytes kRegularBytes;

// Appends the regular bytes that follow in the window, stopping before the
// window's last byte (taking that one refills the window).
void appendRegularBytes(VKPDFContext *context) {
  if (currentStreamEnded(context)) return;
  VKUniStr1024 &token = context->token;
  const uint8_t *window = context->window;
  int64_t position = context->windowPosition;
  const int64_t end = context->windowCount - 1;
  uint32_t count = token.count;
  while (position < end && count < kTokenLimit && kRegularBytes.table[window[position]]) {
    token.units[count++] = window[position++];
  }
  token.units[count] = 0;
  token.count = count;
  context->windowPosition = position;
}

}  // namespace

namespace {

// The common token whole in the window: a number, operator or name of
// regular bytes (a name without "#"), ended by a delimiter, white space or
// a backslash short of the window's last byte, so that no refill can come
// between. Takes it as the byte loop would; false, taking nothing, for any
// other token.
bool takeWholeToken(VKPDFContext *context) {
  if (currentStreamEnded(context)) return false;
  const uint8_t *window = context->window;
  const int64_t start = context->windowPosition;
  const int64_t count = context->windowCount;
  // The bytes are copied as they are scanned; a token not taken here gets
  // its first unit cleared again, leaving the token as cleared.
  char16_t *units = context->token.units;
  const auto refuse = [units] {
    units[0] = 0;
    return false;
  };
  int64_t stop = start;
  if (stop < count && window[stop] == '/') units[stop++ - start] = '/';
  const int64_t scanEnd = std::min<int64_t>(count, start + kTokenLimit);
  while (stop < scanEnd) {
    const uint8_t byte = window[stop];
    if (!kRegularBytes.table[byte]) break;
    units[stop - start] = byte;
    ++stop;
  }
  const int64_t length = stop - start;
  if (length == 0 || (length == 1 && window[start] == '/') || length >= kTokenLimit)
    return refuse();
  // The byte after the token, and for CR the one after it, must be there
  // with one more behind them.
  if (stop + 1 >= count) return refuse();
  const uint8_t after = window[stop];
  int64_t next = stop;
  bool endedLine = false;
  if (isDelimiter(after)) {
  } else if (after == ' ' || after == kTab || after == '\\') {
    next = stop + 1;
  } else if (after == kLF) {
    next = stop + 1;
    endedLine = true;
  } else if (after == kCR) {
    if (stop + 2 >= count) return refuse();
    next = window[stop + 1] == kLF ? stop + 2 : stop + 1;
    endedLine = true;
  } else {
    return refuse();
  }
  VKUniStr1024 &token = context->token;
  token.units[length] = 0;
  token.count = static_cast<uint32_t>(length);
  context->tokenEndedLine = endedLine;
  context->windowPosition = next;
  return true;
}

}  // namespace

void VKPDFNextToken(VKPDFContext *context) {
  // Runs for every token of every content stream: the bytes are taken from
  // the window directly where no refill can come between.
  bool skipped = false;
  if (!currentStreamEnded(context)) {
    const uint8_t *window = context->window;
    const int64_t last = context->windowCount - 1;
    int64_t position = context->windowPosition;
    while (position < last && isWhiteSpace(window[position], true)) ++position;
    context->windowPosition = position;
    // Stopped short of the window's last byte, at a byte other than white
    // space: the loop below would stop there at once.
    skipped = position < last;
  }
  while (!skipped && !inputExhausted(context) &&
         isWhiteSpace(context->window[context->windowPosition], true))
    nextChar(context);
  clearToken(context);
  context->tokenEndedLine = false;
  if (takeWholeToken(context)) return;
  VKUniStr1024 &token = context->token;
  bool isName = false;
  while (token.count < kTokenLimit) {
    if (inputExhausted(context)) return;
    const int32_t next = peekChar(context);
    if (token.count == 0) {
      if (next == '(' || next == ')' || next == '{' || next == '}') {
        appendToken(context, nextChar(context));
        return;
      }
      if (next == '<' || next == '>') {
        appendToken(context, nextChar(context));
        if (peekChar(context) == next) appendToken(context, nextChar(context));
        return;
      }
      isName = next == '/';
    } else if (isDelimiter(next)) {
      return;
    }
    uint8_t byte = nextChar(context);
    if (byte == kCR && peekChar(context) == kLF) nextChar(context);
    if (isWhiteSpace(byte, true) || byte == '\\') {
      context->tokenEndedLine = isLineEnd(byte);
      return;
    }
    if (isName && byte == '#') {
      const int32_t high = hexValueOrCode(nextChar(context));
      const int32_t low = hexValueOrCode(nextChar(context));
      byte = static_cast<uint8_t>(high * 16 + low);
    }
    appendToken(context, byte);
    if (token.count == 1 && !isName && (byte == '[' || byte == ']')) return;
    appendRegularBytes(context);
  }
}

void VKPDFSkipValue(VKPDFContext *context) {
  if (VKPDFTokenIsComment(context)) {
    VKPDFSkipComment(context);
    return;
  }
  VKPDFSkipObjectValue(context);
}

void VKPDFSkipObjectValue(VKPDFContext *context) {
  VKPDFSkipWhiteSpace(context, 1);
  if (currentStreamEnded(context) || VKPDFInputExhausted(context)) return;
  const int32_t next = VKPDFPeekChar(context);
  switch (next) {
    case '(':
      VKPDFNextChar(context);
      VKPDFReadLiteralString(context);
      return;
    case ')':
    case ']':
      VKPDFNextChar(context);
      return;
    case '<':
      VKPDFNextChar(context);
      if (VKPDFPeekChar(context) == '<') {
        VKPDFNextChar(context);
        setToken(context, "<<");
        VKPDFSkipDictionary(context, 0);
      } else {
        VKPDFReadHexString(context);
      }
      return;
    case '>': {
      // A ">>" is the end of the enclosing dictionary: left for the caller.
      const int64_t following = context->windowPosition + 1;
      if (following < context->windowCount && context->window[following] == '>') return;
      VKPDFNextChar(context);
      return;
    }
    case '[':
      VKPDFSkipArray(context, 1);
      return;
    default:
      break;
  }
  auto startsNumber = [](int32_t byte) {
    return (byte >= '0' && byte <= '9') || byte == '.' || byte == '-';
  };
  if (startsNumber(next)) {
    do {
      VKPDFNextToken(context);
      VKPDFSkipWhiteSpace(context, 1);
    } while (!currentStreamEnded(context) && !VKPDFInputExhausted(context) &&
             startsNumber(VKPDFPeekChar(context)));
    if (VKPDFPeekChar(context) == 'R') VKPDFNextToken(context);
    return;
  }
  VKPDFNextToken(context);
}

void VKPDFReadLiteralString(VKPDFContext *context) {
  VKPDFScanLiteralString(context);
  VKPDFDecryptTokenString(context);
}

void VKPDFReadHexString(VKPDFContext *context) {
  VKPDFScanHexString(context);
  VKPDFDecryptTokenString(context);
  VKPDFConvertTokenText(context);
}

void VKPDFReadStringOperand(VKPDFContext *context) {
  VKPDFScanHexUnits(context);
  VKPDFDecryptTokenString(context);
}

void VKPDFReadTextString(VKPDFContext *context, int32_t inside, int32_t raw) {
  const VKPDFObjectRef saved = context->currentObject;
  if (VKPDFScanTextString(context, inside != 0, raw != 0)) {
    VKPDFDecryptTokenString(context);
    VKPDFConvertTokenText(context);
  }
  context->currentObject = saved;
}

void VKPDFReadStringData(VKPDFContext *context, VKData **slot) {
  VKReleaseAndNull(slot);
  VKData *data = new VKData(1, 0, 1024, 64, false);
  data->setCount(0);
  *slot = data;
  VKPDFScanStringData(context, data);
  VKPDFDecryptStringData(context, data);
}

void VKPDFTakeTokenString(VKPDFContext *context, VKRef<VKString> *slot) {
  if (context->token.count == 0) return;
  *slot = VKRef<VKString>::adopt(new VKString(&context->token));
}

void VKPDFTokenToCodes(VKPDFContext *context, uint16_t *codes, int32_t count) {
  for (int32_t index = 0; index < count; ++index) {
    const auto at = static_cast<uint32_t>(index);
    codes[index] = at < context->token.count ? context->token.units[at] : 0;
  }
}

int32_t VKPDFAtEnd(VKPDFContext *context) {
  // VKPDFPortalAsksToCancel and VKPDFProgressTick spelled out: this is asked
  // for every token of every content stream.
  if (context->owner != nullptr && context->owner->progressPortal != nullptr &&
      context->owner->progressPortal->cancelRequested()) {
    context->cancelFlag = 1;
    return 1;
  }
  if (--context->progressCountdown <= 0) context->progressCountdown = context->progressReload;
  if (context->cancelFlag != 0) return 1;
  return VKPDFReadStopped(context);
}

int32_t VKPDFReadStopped(VKPDFContext *context) {
  if (context->cancelFlag != 0 || context->errorCode != 0) return 1;
  return currentStreamEnded(context) ? 1 : 0;
}

bool VKPDFTokenIs(const VKPDFContext *context, const char *text) {
  // Equality as VKUniStrCompareCString sees it, stopping at the first
  // difference: the interpreter asks this several times per token.
  if (text == nullptr) return context->token.count == 0;
  const int64_t count = std::min<int64_t>(context->token.count, kVKUniStrMaxLength);
  int64_t index = 0;
  for (; text[index] != 0; ++index) {
    if (index >= count || context->token.units[index] != static_cast<uint8_t>(text[index]))
      return false;
  }
  return index == count;
}

bool VKPDFTokenIsAnyOf(const VKPDFContext *context, std::initializer_list<const char *> texts) {
  for (const char *text : texts) {
    if (VKPDFTokenIs(context, text)) return true;
  }
  return false;
}

bool VKPDFTokenIsEmpty(const VKPDFContext *context) { return context->token.count == 0; }

bool VKPDFTokenIsNumber(const VKPDFContext *context) { return VKUniStrIsNumber(&context->token); }

bool VKPDFTokenIsComment(const VKPDFContext *context) {
  return context->token.count > 0 && context->token.units[0] == '%';
}

int64_t VKPDFTokenToInt64(const VKPDFContext *context) {
  const double value = VKUniStrToDouble(&context->token);
  if (!std::isfinite(value)) return 0;
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}
