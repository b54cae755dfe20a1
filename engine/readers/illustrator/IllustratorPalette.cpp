// The palette section (its swatches become colour records of colorList) and
// the gradient sections (read to their end; gradients are not entered into
// the document).

#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace {

constexpr int64_t kColorListCapacity = 80;
constexpr int64_t kColorListGrowStep = 64;

// Tells whether a token ends a colour's operands; readPalette then copies the operator with them
// into the pending swatch.
bool isColorOperator(const char *token) {
  for (const char *name : {"k", "Xa", "Xs", "x", "Xk", "g", "Xz", "Xx", "Bg", "p", "Pg"}) {
    if (vkReader::sameToken(token, name)) return true;
  }
  return false;
}

}  // namespace

namespace vkReader {

// Gathers a swatch from several tokens: values are pushed, a colour operator is copied into
// pending, and a string is kept in stringBuffer. Only "Pc" applies the operator, adds the name and
// appends the record, so a colour without "Pc" never enters colorList.
int32_t IllustratorReader::readPalette() {
  VKAIColorRec pending;
  valueCount = 0;
  while (currentText != nullptr && !currentText->isAtEnd()) {
    if (skipWhitespace() == '(') {
      readParenString(stringBuffer);
      continue;
    }
    readToken(false);
    if (tokenBuffer[0] == 0) {
      // A byte the tokenizer cannot take (a lone parenthesis): step over it.
      if (!currentText->isAtEnd()) currentText->skip(1);
      continue;
    }
    if (sameToken(tokenBuffer, "%AI5_EndPalette")) break;
    // Brackets are pushed like numbers, so they take up places among the operator's values.
    if (VKIsNumberString(tokenBuffer) || sameToken(tokenBuffer, "[") ||
        sameToken(tokenBuffer, "]")) {
      pushValue();
    } else if (isColorOperator(tokenBuffer)) {
      copyColorOperator(&pending, tokenBuffer);
    } else if (sameToken(tokenBuffer, "Pc")) {
      applyColorOperator(&pending);
      std::strncpy(pending.name, stringBuffer, kTextLimit);
      // strncpy writes no terminator when the name fills the whole limit.
      pending.name[kTextLimit] = 0;
      if (colorList == nullptr)
        colorList =
            new VKData(sizeof(VKAIColorRec), 0, kColorListCapacity, kColorListGrowStep, true);
      auto *slot = static_cast<VKAIColorRec *>(colorList->appendElements(1, false));
      if (slot != nullptr) *slot = pending;
      // The next swatch must not inherit this one's colour, name or values.
      pending = VKAIColorRec();
      valueCount = 0;
    } else if (sameToken(tokenBuffer, "Pb") || sameToken(tokenBuffer, "PB") ||
               sameToken(tokenBuffer, "Bb") || sameToken(tokenBuffer, "Bh")) {
      // These operators discard whatever has been gathered and append nothing.
      pending = VKAIColorRec();
      valueCount = 0;
    }
  }
  return 0;
}

// Follows the tokens only to find the end marker. Strings are read whole, so a marker inside
// parentheses does not end the section.
int32_t IllustratorReader::readGradient() {
  valueCount = 0;
  while (currentText != nullptr && !currentText->isAtEnd()) {
    if (skipWhitespace() == '(') {
      readParenString(stringBuffer);
      valueCount = 0;
      readToken(false);
      continue;
    }
    readToken(false);
    if (tokenBuffer[0] == 0) {
      // An empty token consumes nothing here, so without this step the loop would stay on the same
      // byte.
      if (!currentText->isAtEnd()) currentText->skip(1);
      continue;
    }
    if (sameToken(tokenBuffer, "%AI5_EndGradient")) break;
    if (VKIsNumberString(tokenBuffer)) {
      pushValue();
    } else if (!sameToken(tokenBuffer, "Bd") && !sameToken(tokenBuffer, "BS")) {
      valueCount = 0;
    }
  }
  return 0;
}

}  // namespace vkReader
