#include "engine/idml_writer/output/VKIDMLURL.h"

#include <cstring>

#include "engine/foundation/strings/VKString.h"

namespace {

bool isKeptInURL(uint8_t byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
    return true;
  return byte != 0 && std::strchr("-./:\\_~", byte) != nullptr;
}

}  // namespace

std::string VKPercentEncodeURL(VKString *string) {
  if (string == nullptr) return {};
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char *cursor = string->cString(); *cursor != 0; ++cursor) {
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
