#pragma once

// The tokenizer of the Illustrator text: every operation reads and advances
// currentText directly, byte by byte, with no look-ahead buffer; results go
// to tokenBuffer, a string buffer of the caller or the operand slots. At the
// end of the text every operation stops and leaves what it has.

#include <cstdint>

class VKData;
struct VKMatrix;
struct VKRect;

namespace vkReader {

class IllustratorTokenizer {
 public:
  // Bytes of a token, a string or an operand, without the terminating 0.
  static constexpr int32_t kTextLimit = 1024;
  static constexpr int32_t kValueSlots = 32;

  int32_t skipWhitespace();
  void readToken(bool keepSpaces);
  void readParenString(char *buffer);
  double readNumber();
  void readBoundingBox(VKRect *rect);
  void readPoint(double *x, double *y);
  void readMatrix(VKMatrix *matrix);
  void skipLine();
  void skipLiteral(const char *text);
  void skipPrefixMark();
  uint8_t readHexByte();
  // Whether the text at the read position begins with literal (ASCII case
  // ignored when asked); nothing is consumed.
  bool textContinuesWith(const char *literal, bool ignoreCase);
  // Copies the token into the next operand slot (dropped when all 32 are
  // filled).
  void pushValue();

  // The text being read: the reader's header text or body text; not owned.
  VKData *currentText = nullptr;
  char tokenBuffer[kTextLimit + 4] = {};
  char valueBuffers[kValueSlots][kTextLimit + 2] = {};
  int32_t valueCount = 0;
};

}  // namespace vkReader

// A number of the text cut toward zero into the int32 range; 0 for a value
// that is no number.
int32_t VKIllustratorWholeNumber(double value);
