// Link-path rewrites of QuarkXPress picture and hyperlink paths.

#include "engine/readers/quark/VKQuarkLinkPath.h"

#include <algorithm>
#include <cstring>

namespace {

bool startsWith(const VKUniStr1024 *path, const char *prefix) {
  const size_t length = std::strlen(prefix);
  if (path->count < length) return false;
  for (size_t index = 0; index < length; ++index) {
    if (path->units[index] != static_cast<char16_t>(static_cast<unsigned char>(prefix[index])))
      return false;
  }
  return true;
}

void removeFront(VKUniStr1024 *path, uint32_t count) {
  // Clamping first keeps the unsigned subtraction below from wrapping; a count beyond the path
  // simply empties it. Source and target overlap, hence memmove.
  count = std::min(count, path->count);
  std::memmove(path->units, path->units + count, (path->count - count) * sizeof(char16_t));
  path->count -= count;
  path->units[path->count] = 0;
}

// The count must not exceed the current one: no units are filled in, so a larger value would
// expose stale ones.
void cutAt(VKUniStr1024 *path, uint32_t count) {
  path->count = count;
  path->units[count] = 0;
}

bool isAsciiLetter(char16_t unit) {
  return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

// Characters of the path's extension, dot included: from the last "."
// within the last 9 units; 0 without one.
uint32_t extensionLength(const VKUniStr1024 *path) {
  const uint32_t n = path->count;
  for (uint32_t back = 1; back <= std::min<uint32_t>(n, 9); ++back) {
    if (path->units[n - back] == '.') return back;
  }
  return 0;
}

}  // namespace

void VKQuarkCleanLinkPath(VKUniStr1024 *path) {
  if (path == nullptr) return;
  path->count = std::min(path->count, kVKUniStrMaxLength);
  if (path->count == 0) return;
  if (path->units[0] != '/') {
    if (startsWith(path, "file://")) removeFront(path, 7);
    if (path->count > 3 && path->units[0] == '/' && isAsciiLetter(path->units[1]) &&
        path->units[2] == ':')
      removeFront(path, 1);
  }
  // A cache-busting query the path ends with: "?1000=" and digits. A lone
  // trailing "?" is left to the extension rule below, so that "a.b?" keeps
  // it.
  for (uint32_t index = path->count; index-- > 1;) {
    const char16_t unit = path->units[index];
    if ((unit >= '0' && unit <= '9') || unit == '=' || unit == '&') continue;
    if (unit != '?') break;
    // A "?" without the marker does not end the search, so "a?1000=5?" is still cut to "a". The
    // length test keeps the five reads inside the path.
    bool marker = index + 6 <= path->count;
    for (uint32_t k = 0; marker && k < 5; ++k) marker = path->units[index + 1 + k] == u"1000="[k];
    if (marker) {
      cutAt(path, index);
      break;
    }
  }
  if (extensionLength(path) >= 4) {
    while (path->count > 1 && path->units[path->count - 1] == '?') cutAt(path, path->count - 1);
  }
}

void VKQuarkLocalhostPathToVolumesURL(VKUniStr1024 *path) {
  if (path == nullptr) return;
  path->count = std::min(path->count, kVKUniStrMaxLength);
  if (path->count == 0 || path->units[0] == '/') return;
  if (!startsWith(path, "file://localhost/")) return;
  VKUniStr1024 rest;
  VKUniStrClear(&rest);
  // The prefix has 17 units. What follows is copied out first because the next call overwrites the
  // path.
  VKUniStrSetChars(&rest, path->units + 17, path->count - 17);
  VKUniStrSetCString(path, "file:/Volumes/");
  VKUniStrAppend(path, &rest);
}
