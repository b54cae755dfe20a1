#pragma once

// The built-in colours every QuarkXPress colour table gives fixed values,
// the four-character codes of colour libraries and models, and the two text
// helpers of library-name completion.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/foundation/strings/VKFourCharCode.h"

struct VKColorDataRec;

namespace vkReader {

// The four-character code spelt by code's first four characters.
constexpr uint32_t VKQuarkColorCode(const char *code) { return VKFileTypeCodeAt(code); }
// True when code is one of codes.
inline bool VKQuarkCodeIn(uint32_t code, std::initializer_list<const char *> codes) {
  for (const char *candidate : codes) {
    if (code == VKQuarkColorCode(candidate)) return true;
  }
  return false;
}

// True for the numbers of Paper (0), Black (1), the three process colours
// (5, 6, 7) and Registration (8).
bool VKQuarkIsBuiltInColorNumber(int32_t number);
// Gives the built-in colour of the record's colorID its fixed name, model,
// values, kind and flags (the marks of format 1792 and later by version).
void VKQuarkSetBuiltInColor(VKColorDataRec *color, int32_t version);
// The values of an encoded value text ("QCMK" and the values from its fifth
// character on) as percentages, rounded to one decimal from format 1792; the
// number of values read (at most four).
int VKQuarkDecodeColorValues(const std::string &text, int32_t version, double values[4]);
// The part of text from its last blank on; "" without a blank.
std::string VKQuarkLastWord(const std::string &text);
// True when text begins with prefix, ASCII case ignored.
bool VKQuarkHasPrefix(const std::string &text, const char *prefix);

}  // namespace vkReader
