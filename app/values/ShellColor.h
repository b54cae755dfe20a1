#pragma once

// Colours of the shell: an RGB colour with alpha (components 0 to 1), its
// "#RRGGBB" text, the "#RRGGBBAA" form the settings store keeps, and the
// stock colours.

#include <optional>
#include <string>

struct ShellColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  bool operator==(const ShellColor &) const = default;

  static const ShellColor &white();
  // White component 1/3.
  static const ShellColor &darkGray();
  static const ShellColor &yellow();
  static const ShellColor &errorRed();
  static const ShellColor &warningOrange();
  static const ShellColor &successGreen();
};

// "#RRGGBB", each component times 255 rounded half away from zero; "ERROR"
// when a component is not a number between 0 and 1.
std::string hexString(const ShellColor &color);

// The stored form "#RRGGBBAA" (alpha included).
std::string storedColorText(const ShellColor &color);
// The colour of a stored "#RRGGBBAA" text (hexadecimal digits of either
// case); none for any other text.
std::optional<ShellColor> colorFromStoredText(const std::string &text);
