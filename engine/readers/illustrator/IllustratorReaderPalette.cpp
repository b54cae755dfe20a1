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

bool isColorOperator(const char *token) {
  for (const char *name : {"k", "Xa", "Xs", "x", "Xk", "g", "Xz", "Xx", "Bg", "p", "Pg"}) {
    if (vkReader::sameToken(token, name)) return true;
  }
  return false;
}

}  // namespace

namespace vkReader {

int32_t IllustratorReader::readPalette() {
  VKAIColorRec pending;
  tokens.valueCount = 0;
  while (tokens.currentText != nullptr && !tokens.currentText->isAtEnd()) {
    if (tokens.skipWhitespace() == '(') {
      tokens.readParenString(stringBuffer);
      continue;
    }
    tokens.readToken(false);
    if (tokens.tokenBuffer[0] == 0) {
      // A byte the tokenizer cannot take (a lone parenthesis): step over it,
      // or the loop would read the same empty token for ever.
      if (!tokens.currentText->isAtEnd()) tokens.currentText->skip(1);
      continue;
    }
    if (sameToken(tokens.tokenBuffer, "%AI5_EndPalette")) break;
    if (VKIsNumberString(tokens.tokenBuffer) || sameToken(tokens.tokenBuffer, "[") ||
        sameToken(tokens.tokenBuffer, "]")) {
      tokens.pushValue();
    } else if (isColorOperator(tokens.tokenBuffer)) {
      copyColorOperator(&pending, tokens.tokenBuffer);
    } else if (sameToken(tokens.tokenBuffer, "Pc")) {
      applyColorOperator(&pending);
      std::strncpy(pending.name, stringBuffer, kTextLimit);
      pending.name[kTextLimit] = 0;
      if (colorList == nullptr)
        colorList =
            new VKData(sizeof(VKAIColorRec), 0, kColorListCapacity, kColorListGrowStep, true);
      auto *slot = static_cast<VKAIColorRec *>(colorList->appendElements(1, false));
      if (slot != nullptr) *slot = pending;
      pending = VKAIColorRec();
      tokens.valueCount = 0;
    } else if (sameToken(tokens.tokenBuffer, "Pb") || sameToken(tokens.tokenBuffer, "PB") ||
               sameToken(tokens.tokenBuffer, "Bb") || sameToken(tokens.tokenBuffer, "Bh")) {
      pending = VKAIColorRec();
      tokens.valueCount = 0;
    }
  }
  return 0;
}

int32_t IllustratorReader::readGradient() {
  tokens.valueCount = 0;
  while (tokens.currentText != nullptr && !tokens.currentText->isAtEnd()) {
    if (tokens.skipWhitespace() == '(') {
      tokens.readParenString(stringBuffer);
      tokens.valueCount = 0;
      tokens.readToken(false);
      continue;
    }
    tokens.readToken(false);
    if (tokens.tokenBuffer[0] == 0) {
      // As in the palette: a byte no token takes is stepped over.
      if (!tokens.currentText->isAtEnd()) tokens.currentText->skip(1);
      continue;
    }
    if (sameToken(tokens.tokenBuffer, "%AI5_EndGradient")) break;
    if (VKIsNumberString(tokens.tokenBuffer)) {
      tokens.pushValue();
    } else if (!sameToken(tokens.tokenBuffer, "Bd") && !sameToken(tokens.tokenBuffer, "BS")) {
      tokens.valueCount = 0;
    }
  }
  return 0;
}

}  // namespace vkReader
