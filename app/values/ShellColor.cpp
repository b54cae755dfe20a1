/*
 * Converts colours between components from 0 to 1 and "#RRGGBBAA" text. hexString() writes red,
 * green and blue, storedColorText() adds the alpha, and colorFromStoredText() reads that form
 * back. A component outside the range makes the text "ERROR", which is not nine characters long
 * and so reads back as no colour.
 */
#include "app/values/ShellColor.h"

#include <cmath>
#include <cstdio>

namespace {

std::optional<int> byteOf(double component) {
  // Written as a negation so that NaN, for which both comparisons are false, is refused too.
  if (!(component >= 0 && component <= 1)) return std::nullopt;
  // Rounds to the nearest byte: 0.5 * 255 is 127.5 and gives 128.
  return static_cast<int>(std::round(component * 255));
}

int hexDigit(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

}  // namespace

const ShellColor &ShellColor::white() {
  static const ShellColor color{1, 1, 1, 1};
  return color;
}

const ShellColor &ShellColor::darkGray() {
  // One third of 255 is 85, so this is written as "#555555".
  static const ShellColor color{1.0 / 3, 1.0 / 3, 1.0 / 3, 1};
  return color;
}

const ShellColor &ShellColor::yellow() {
  static const ShellColor color{1, 1, 0, 1};
  return color;
}

const ShellColor &ShellColor::errorRed() {
  static const ShellColor color{1.0, 68.0 / 255, 68.0 / 255, 1};
  return color;
}

const ShellColor &ShellColor::warningOrange() {
  static const ShellColor color{1.0, 187.0 / 255, 51.0 / 255, 1};
  return color;
}

const ShellColor &ShellColor::successGreen() {
  static const ShellColor color{0.0, 200.0 / 255, 81.0 / 255, 1};
  return color;
}

std::string hexString(const ShellColor &color) {
  const std::optional<int> red = byteOf(color.red);
  const std::optional<int> green = byteOf(color.green);
  const std::optional<int> blue = byteOf(color.blue);
  if (!red || !green || !blue) return "ERROR";
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", *red, *green, *blue);
  return text;
}

std::string storedColorText(const ShellColor &color) {
  const std::optional<int> alpha = byteOf(color.alpha);
  const std::string rgb = hexString(color);
  // hexString() does not look at the alpha, so its range is checked here.
  if (rgb == "ERROR" || !alpha) return "ERROR";
  char text[4];
  std::snprintf(text, sizeof text, "%02X", *alpha);
  return rgb + text;
}

std::optional<ShellColor> colorFromStoredText(const std::string &text) {
  if (text.size() != 9 || text[0] != '#') return std::nullopt;
  double components[4];
  for (size_t index = 0; index < 4; ++index) {
    // For index 1 these are characters 3 and 4, the green pair.
    const int high = hexDigit(text[1 + index * 2]);
    const int low = hexDigit(text[2 + index * 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // The division undoes byteOf(): "80" is 128, kept as 128/255, which rounds back to 128 when
    // written again.
    components[index] = (high * 16 + low) / 255.0;
  }
  return ShellColor{components[0], components[1], components[2], components[3]};
}
