/*
 * Rewrites Windows and HFS paths as POSIX paths in the caller's record, and reports an empty
 * startup volume name. The Windows conversion keeps the length, so it edits the units directly;
 * the HFS one can lengthen the path, so it builds the result apart and stores it at the end.
 */
#include "engine/foundation/io/VKForeignPaths.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char16_t kVolumesFolder[] = u"/Volumes";

bool isASCIILetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

}  // namespace

bool VKUniStrWindowsToPOSIXPath(VKUniStr1024 *path) {
  if (path == nullptr) return false;
  // Capped so that an oversized count cannot carry the replacement past the maximum length.
  const uint32_t count = std::min(path->count, kVKUniStrMaxLength);
  char16_t *units = path->units;
  const bool isDrivePath =
      count >= 4 && isASCIILetter(units[0]) && units[1] == u':' && units[2] == u'\\';
  const bool isNetworkPath = count > 2 && units[0] == u'\\' && units[1] == u'\\';
  if (!isDrivePath && !isNetworkPath) return false;
  if (isDrivePath) {
    // The letter moves over the colon to make room for the leading slash: "C:\a" becomes "/C\a",
    // then "/C/a".
    units[1] = units[0];
    units[0] = u'/';
  }
  std::replace(units, units + count, u'\\', u'/');
  return true;
}

bool VKUniStrHFSToPOSIXPath(VKUniStr1024 *path) {
  if (path == nullptr || path->count == 0 || path->units[0] == u'/') return false;
  const uint32_t count = std::min(path->count, kVKUniStrMaxLength);
  const char16_t *units = path->units;
  const bool isFullPath =
      units[0] != u':' && std::find(units, units + count, u':') != units + count;

  std::vector<char16_t> result;
  // The array ends in a zero unit, which must not enter the path.
  if (isFullPath) result.assign(std::begin(kVolumesFolder), std::end(kVolumesFolder) - 1);
  uint32_t start = 0;
  while (start <= count) {
    uint32_t end = start;
    while (end < count && units[end] != u':') ++end;
    if (end > start) {
      // A partial path starts with an empty result, so it gets no leading slash and stays
      // relative.
      if (!result.empty()) result.push_back(u'/');
      for (uint32_t index = start; index < end; ++index) {
        result.push_back(units[index] == u'/' ? u':' : units[index]);
      }
    }
    start = end + 1;
  }
  VKUniStrSetChars(path, result.data(), static_cast<int64_t>(result.size()));
  return true;
}

void VKGetStartupVolumeName(char *name) {
  if (name != nullptr) name[0] = 0;
}
