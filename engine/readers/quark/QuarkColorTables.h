#pragma once

// The built-in colours every QuarkXPress colour table gives fixed values,
// the four-character codes of colour libraries and models, and the two text
// helpers of library-name completion.

#include <cstddef>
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
// How a colour table's value or library code sets a colour: the codes a row
// covers, the space of the values (0 RGB, 1 CMYK, 2 Lab), the library kind
// (-1: left as it is), the swatch creator id (0: unchanged) and marks.
enum : int32_t {
  kVKQuarkColorSpot = 1,
  kVKQuarkColorProcess = 2,
  kVKQuarkColorLibrary = 4,
};
struct QuarkColorCodeRow {
  std::initializer_list<const char *> codes;
  int32_t space;
  int32_t library;
  int32_t libraryId;
  int32_t marks;
};
// A generation's code table: its rows, what a code no row covers gives, and
// whether "QHSB" values keep the mark that they were HSB.
struct QuarkColorCodeTable {
  const QuarkColorCodeRow *rows;
  size_t rowCount;
  QuarkColorCodeRow unknown;
  bool marksHSB;
};
// Sets the colour's space, library, creator id and marks by the row of code,
// and brings Lab, RGB and HSB values (percentages) into the model's ranges.
void VKQuarkApplyColorCode(VKColorDataRec *rec, uint32_t code, const QuarkColorCodeTable &table);
// The flag word of a colour entry (both colour tables from 1024): visible,
// the mode bit 23, spot or process by bit 30 (when setsModel), locked by bit
// 29, else editable and removable.
void VKQuarkApplyColorFlags(VKColorDataRec *rec, uint32_t flags, bool setsModel);
// The part of text from its last blank on; "" without a blank.
std::string VKQuarkLastWord(const std::string &text);
// True when text begins with prefix, ASCII case ignored.
bool VKQuarkHasPrefix(const std::string &text, const char *prefix);

}  // namespace vkReader
