/*
 * Cuts Illustrator text into tokens, parenthesised strings, numbers and hex bytes. The tokenizer
 * methods share one read position in currentText, so the order of calls decides what each of them
 * sees. They look at a byte through peek before taking it where a delimiter has to stay for the
 * next call. readToken overwrites tokenBuffer each time, so an operand is kept by calling
 * pushValue before the next token is read.
 */
#include <cstdint>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/readers/illustrator/IllustratorTokenizer.h"

namespace {

// The -1 that peek gives at the end is not white, which is what ends the loop in skipWhitespace
// there.
bool isWhite(int32_t byte) { return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' '; }

uint8_t asciiLower(uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

// The next byte without taking it; -1 at the end (or without text).
int32_t peek(const VKData *text) {
  if (text == nullptr || text->isAtEnd()) return -1;
  // Widened to int32_t so that a byte 0xFF reads as 255 and stays distinct from the -1 of the end.
  return *text->currentBytes();
}

bool isOctal(int32_t byte) { return byte >= '0' && byte <= '7'; }

int32_t hexValue(uint8_t byte) {
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= '0' && byte <= '9') return byte - '0';
  return byte;
}

}  // namespace

int32_t VKIllustratorWholeNumber(double value) {
  // Only NaN differs from itself. It has to go first, since it would pass both range tests below
  // and converting it to an integer is undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace vkReader {

int32_t IllustratorTokenizer::skipWhitespace() {
  while (isWhite(peek(currentText))) currentText->skip(1);
  return peek(currentText);
}

// Without keepSpaces a token ends at white space, a bracket or a colon; with it the token runs to
// a tab, a line end or the size limit, spaces and brackets included. An empty tokenBuffer means
// that the text has ended.
void IllustratorTokenizer::readToken(bool keepSpaces) {
  skipWhitespace();
  int32_t length = 0;
  tokenBuffer[0] = 0;
  // Counts the bytes taken, not those stored, so one call takes at most kTextLimit bytes. An
  // unbroken run of 1500 bytes comes out as 1024 bytes and then 476 from the next call.
  for (int32_t count = 0; count < kTextLimit; ++count) {
    const int32_t next = peek(currentText);
    if (next < 0 || next == '\t' || next == '\n' || next == '\r') break;
    if (next == ' ' && !keepSpaces) break;
    // A bracket ends a token already begun and stays unread; as the first byte it becomes a token
    // of its own below. "12]" therefore gives "12" and then "]".
    if ((next == '[' || next == ']') && !keepSpaces && length > 0) break;
    currentText->skip(1);
    tokenBuffer[length++] = static_cast<char>(next);
    tokenBuffer[length] = 0;
    if (!keepSpaces && (next == ':' || next == '[' || next == ']')) break;
    // Folds a leading "%_%" into "%" and goes on, so "%_%X" gives the token "%X".
    if (length == 3 && std::memcmp(tokenBuffer, "%_%", 3) == 0) {
      length = 1;
      tokenBuffer[1] = 0;
    }
  }
}

// Unescaped parentheses may nest and are kept: "(a(b)c)" gives "a(b)c". The buffer needs
// kTextLimit + 1 bytes, and it is left empty when the next non-white byte is not an opening
// parenthesis.
void IllustratorTokenizer::readParenString(char *buffer) {
  int32_t length = 0;
  buffer[0] = 0;
  auto store = [&](int32_t byte) {
    // Bytes over the limit are dropped while parsing goes on, so the read position still ends up
    // behind the whole string.
    if (length < kTextLimit) {
      buffer[length++] = static_cast<char>(byte);
      buffer[length] = 0;
    }
  };
  if (skipWhitespace() != '(') return;
  currentText->skip(1);
  int32_t depth = 0;
  while (!currentText->isAtEnd()) {
    const uint8_t byte = currentText->readByte();
    // A raw line end closes the string, so a missing parenthesis cannot swallow the lines that
    // follow.
    if (byte == '\t' || byte == '\n' || byte == '\r') return;
    if (byte == '(') {
      ++depth;
      store(byte);
    } else if (byte == ')') {
      if (depth == 0) {
        // The byte after the closing parenthesis is passed over, but never a
        // line end: a caller that then skips the rest of the line would lose
        // the next line with it ("%%Creator: (name)" before the thumbnail).
        const int32_t next = peek(currentText);
        if (next >= 0 && next != '\n' && next != '\r') currentText->skip(1);
        return;
      }
      --depth;
      store(byte);
    } else if (byte == '\\') {
      if (currentText->isAtEnd()) return;
      const uint8_t escaped = currentText->readByte();
      switch (escaped) {
        case '(':
        case ')':
        case '\\':
          store(escaped);
          break;
        case 'n':
          store('\n');
          break;
        case 'r':
          store('\r');
          break;
        case 't':
          store('\t');
          break;
        case 'b':
          store('\b');
          break;
        case 'f':
          store('\f');
          break;
        default:
          // Takes one to three octal digits: "\101" gives (1 * 8 + 0) * 8 + 1 = 65, the letter A.
          if (isOctal(escaped)) {
            int32_t value = escaped - '0';
            int32_t digits = 1;
            while (digits < 3) {
              int32_t next = peek(currentText);
              if (next == '\\') {
                // A line continuation inside the escape.
                currentText->skip(1);
                skipWhitespace();
                next = peek(currentText);
              }
              if (!isOctal(next)) break;
              currentText->skip(1);
              value = value * 8 + (next - '0');
              ++digits;
            }
            const int32_t after = peek(currentText);
            if (after == '\r' || after == '\n') {
              currentText->skip(1);
              return;
            }
            // Three digits reach 511, so only the low eight bits are kept: "\777" stores 255.
            store(value & 0xFF);
          }
          // Any other escaped byte is dropped with its backslash.
          break;
      }
    } else {
      store(byte);
    }
  }
}

// Brackets and parentheses end the number and stay unread, so "12]" gives 12 and leaves "]". With
// no bytes before a delimiter or the end the result is 0, and the delimiter is not consumed.
double IllustratorTokenizer::readNumber() {
  skipWhitespace();
  char number[kTextLimit + 1];
  int32_t length = 0;
  while (true) {
    const int32_t next = peek(currentText);
    if (next < 0 || isWhite(next) || next == '[' || next == ']' || next == '(' || next == ')')
      break;
    currentText->skip(1);
    // Further bytes of an overlong number are still taken, so the next read does not start in the
    // middle of it.
    if (length < kTextLimit) number[length++] = static_cast<char>(next);
  }
  number[length] = 0;
  return length == 0 ? 0.0 : VKParseDouble(number);
}

// Takes the four numbers in the order left, top, right, bottom; those missing at the end of the
// text become 0.
void IllustratorTokenizer::readBoundingBox(VKRect *rect) {
  rect->left = readNumber();
  rect->top = readNumber();
  rect->right = readNumber();
  rect->bottom = readNumber();
}

void IllustratorTokenizer::readPoint(double *x, double *y) {
  *x = readNumber();
  *y = readNumber();
}

void IllustratorTokenizer::readMatrix(VKMatrix *matrix) {
  VKMatrixSetIdentity(matrix);
  matrix->a = readNumber();
  matrix->b = readNumber();
  matrix->c = readNumber();
  matrix->d = readNumber();
  matrix->tx = readNumber();
  matrix->ty = readNumber();
}

// Also passes blank lines and the indentation after the line end, so reading goes on at the next
// non-white byte.
void IllustratorTokenizer::skipLine() {
  while (true) {
    const int32_t next = peek(currentText);
    if (next < 0 || next == '\r' || next == '\n') break;
    currentText->skip(1);
  }
  skipWhitespace();
}

// Moves by the literal's length without comparing anything; textContinuesWith is what establishes
// the match.
void IllustratorTokenizer::skipLiteral(const char *text) {
  currentText->skip(static_cast<int64_t>(std::strlen(text)));
}

void IllustratorTokenizer::skipPrefixMark() {
  skipWhitespace();
  if (textContinuesWith("%_", false)) currentText->skip(2);
}

// Passes white space and one "%" before the pair, so hex data can continue over lines that begin
// with that mark. "4F" gives 4 * 16 + 15 = 79.
uint8_t IllustratorTokenizer::readHexByte() {
  if (skipWhitespace() == '%') currentText->skip(1);
  const uint8_t high = currentText->readByte();
  const uint8_t low = currentText->readByte();
  return static_cast<uint8_t>(hexValue(high) * 16 + hexValue(low));
}

bool IllustratorTokenizer::textContinuesWith(const char *literal, bool ignoreCase) {
  if (currentText == nullptr || currentText->currentBytes() == nullptr) return false;
  const auto length = static_cast<int64_t>(std::strlen(literal));
  // Comparing the remaining length first keeps the loop below from reading past the end of the
  // text.
  if (currentText->length() - currentText->position() < length) return false;
  const uint8_t *at = currentText->currentBytes();
  for (int64_t index = 0; index < length; ++index) {
    const auto expected = static_cast<uint8_t>(literal[index]);
    const bool same =
        ignoreCase ? asciiLower(at[index]) == asciiLower(expected) : at[index] == expected;
    if (!same) return false;
  }
  return true;
}

void IllustratorTokenizer::pushValue() {
  if (valueCount >= kValueSlots) return;
  std::strncpy(valueBuffers[valueCount], tokenBuffer, kTextLimit);
  // strncpy writes no terminator when the token fills all kTextLimit bytes.
  valueBuffers[valueCount][kTextLimit] = 0;
  ++valueCount;
}

}  // namespace vkReader
