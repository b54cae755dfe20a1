/*
 * Looks a whole text up in a constant table by linear search, where the first match wins.
 */
#include "engine/foundation/strings/VKSpecialCharCode.h"

#include "engine/foundation/strings/VKCString.h"

namespace {

struct SpecialCharCode {
  int index;
  const char *code;
};

// Index 12 has two spellings, so a row's position is not its index: {15, "^x"} is the 17th row.
constexpr SpecialCharCode kSpecialCharCodes[] = {
    {0, "^S"},  {1, "^w"},     {2, "^?"},  {3, "^$"},  {4, "^9"},  {5, "^t"},
    {6, "^g"},  {7, "^c"},     {8, "^n"},  {9, "^p"},  {10, "^i"}, {11, "^m"},
    {12, "^>"}, {12, "^&gt;"}, {13, "^s"}, {14, "^#"}, {15, "^x"},
};

}  // namespace

int VKSpecialCharCode(const char *text) {
  if (text == nullptr) return -1;
  for (const SpecialCharCode &entry : kSpecialCharCodes) {
    if (VKStrEqual(text, entry.code, false)) return entry.index;
  }
  return -1;
}
