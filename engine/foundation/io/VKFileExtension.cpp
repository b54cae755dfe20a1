/*
 * Finds a path's extension by scanning back from its end; both public functions share one
 * template, so byte and UTF-16 paths follow the same rules.
 */
#include "engine/foundation/io/VKFileExtension.h"

#include <algorithm>

namespace {

constexpr int64_t kLongestExtension = kVKFileExtensionBufferSize - 1;

template <typename Unit>
void copyLowercaseExtension(const Unit *path, char *destination) {
  destination[0] = 0;
  if (path == nullptr) return;
  int64_t length = 0;
  while (path[length] != 0) ++length;

  // "name.abcdefghi" has length 14, so earliest is 5 and the dot at 4 is out of reach. The floor
  // of 1 rules out the dot of ".profile".
  int64_t earliest = std::max<int64_t>(1, length - kLongestExtension);
  for (int64_t dot = length - 1; dot >= earliest; --dot) {
    if (path[dot] != '.') continue;
    int64_t extensionLength = length - dot;
    for (int64_t index = 0; index < extensionLength; ++index) {
      auto byte = static_cast<char>(path[dot + index] & 0xFF);
      destination[index] = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
    }
    destination[extensionLength] = 0;
    return;
  }
}

}  // namespace

void VKGetLowercaseExtension(const char *path, char *destination) {
  copyLowercaseExtension(path, destination);
}

void VKGetLowercaseExtensionUni(const char16_t *path, char *destination) {
  copyLowercaseExtension(path, destination);
}
