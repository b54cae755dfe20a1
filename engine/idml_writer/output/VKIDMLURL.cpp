/*
 * Percent-encodes link URLs and turns data source paths into colon-separated IDML text. The two
 * public functions work apart from each other: one goes through the bytes against a short list of
 * kept characters, the other rebuilds the path around a volume name and leaves the escaping to
 * VKEscapeIDMLString.
 */
#include "engine/idml_writer/output/VKIDMLURL.h"

#include <cctype>
#include <cstring>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKForeignPaths.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"

namespace {

bool isKeptInURL(uint8_t byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
    return true;
  // strchr also finds the terminating zero of its string, so a zero byte would count as kept
  // without the first test.
  return byte != 0 && std::strchr("-./:\\_~", byte) != nullptr;
}

}  // namespace

std::string VKPercentEncodeURL(VKString *string) {
  if (string == nullptr) return {};
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char *cursor = string->cString(); *cursor != 0; ++cursor) {
    // Unsigned, so that byte >> 4 stays within 0 to 15 for bytes above 127: the UTF-8 pair C3 A9
    // becomes "%C3%A9".
    uint8_t byte = static_cast<uint8_t>(*cursor);
    if (isKeptInURL(byte)) {
      out.push_back(static_cast<char>(byte));
    } else {
      out.push_back('%');
      out.push_back(kHexDigits[byte >> 4]);
      out.push_back(kHexDigits[byte & 0xF]);
    }
  }
  return out;
}

std::string VKDataSourceFilePath(const VKString *path) {
  if (path == nullptr) return {};
  char buffer[1025] = {};
  VKCopyPathWithoutFileScheme(path, buffer);
  std::string text = buffer;
  std::string volume;
  static const char kVolumes[] = "/Volumes/";
  const size_t volumesLength = sizeof(kVolumes) - 1;
  bool inVolumes = text.size() >= volumesLength;
  for (size_t index = 0; inVolumes && index < volumesLength; ++index) {
    inVolumes = std::tolower(static_cast<unsigned char>(text[index])) ==
                std::tolower(static_cast<unsigned char>(kVolumes[index]));
  }
  if (inVolumes) {
    text.erase(0, volumesLength);
  } else {
    char name[1025] = {};
    VKGetStartupVolumeName(name);
    volume = name;
  }
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const bool windows =
      (text.size() >= 4 && isLetter(text[0]) && text[1] == ':' && text[2] == '\\') ||
      (text.size() >= 3 && text[0] == '\\' && text[1] == '\\');
  // Slash and colon change places in a single pass, so no character is converted twice. With a
  // startup volume named "Disk", "/Users/list.csv" becomes ":Users:list.csv" and then
  // "Disk:Users:list.csv".
  for (char &c : text) {
    if (windows && c == '\\') {
      c = '/';
    } else if (c == '/') {
      c = ':';
    } else if (c == ':') {
      c = '/';
    }
  }
  std::string output = volume;
  if (text.empty() || text[0] != ':') output += ':';
  output += text;
  auto string =
      VKRef<VKString>::adopt(new VKString(output.data(), static_cast<int64_t>(output.size())));
  return VKEscapeIDMLString(string.get(), kVKEscapeSet523);
}
