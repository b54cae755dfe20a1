/*
 * Turns engine strings, stored link paths and file URLs into usable text, and counts the spot
 * channels in an image's display-info bytes. Engine text is taken by its stored length and then
 * repaired to valid UTF-8. Paths and URLs are told apart by their prefixes alone, without a look
 * at the disk. Decoding a URL reuses the plain-path stripping for forms without a host; the way
 * back escapes byte by byte.
 */
#include "bridge/facade/DSFacadeText.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKImageInfo.h"
#include "platform/UTF8.h"

namespace {

bool isUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
         byte == '/';
}

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// Display-info records: 14 bytes each; the channel kind is the high byte of
// the 16-bit word at offset 12 (kept in native order).
constexpr int64_t kDisplayInfoRecord = 14;
constexpr int kSpotChannelKind = 2;

}  // namespace

std::string DSValidUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t index = 0; index < text.size();) {
    const size_t length = ardix::platform::UTF8SequenceLength(text, index);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Advancing a single byte gives each bad byte its own three-byte U+FFFD, so "a\xFFb" grows
      // from 3 bytes to 5.
      ++index;
    } else {
      out.append(text.substr(index, length));
      index += length;
    }
  }
  return out;
}

std::string DSText(const VKString *text) {
  if (text == nullptr || text->length() <= 0) return std::string();
  return DSValidUTF8(std::string_view(text->cString(), static_cast<size_t>(text->length())));
}

std::string DSPlainPath(const std::string &path) {
  if (path.rfind("file://localhost/", 0) == 0) return path.substr(16);
  if (path.rfind("file:///", 0) == 0) return path.substr(7);
  if (path.rfind("file:/", 0) == 0) return path.substr(5);
  return path;
}

std::string DSLastPathComponent(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DSFileNameWithoutExtension(const std::string &path) {
  std::string text = path.rfind("file:", 0) == 0 ? path.substr(5) : path;
  text = DSLastPathComponent(text);
  // The extension is the part after a "." among the last nine characters,
  // never the name's first.
  const size_t dot = text.find_last_of('.');
  // The count includes the dot: "x.template" gives 10 - 1 = 9 and loses its ending, while one more
  // letter would keep it. ".hidden" stays whole.
  if (dot != std::string::npos && dot > 0 && text.size() - dot <= 9) text.erase(dot);
  return text;
}

std::string DSFileURLFromPath(const std::string &path) {
  std::string text = "file://";
  // The byte must be unsigned: a negative char would be widened and print as more than two hex
  // digits, overflowing what the four-byte buffer can hold.
  for (unsigned char byte : path) {
    if (isUnreserved(byte)) {
      text.push_back(static_cast<char>(byte));
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      text += escape;
    }
  }
  return text;
}

std::string DSPathFromFileURL(const std::string &url) {
  if (url.rfind("file:", 0) != 0) {
    // Empty text has no colon, so it is returned before front() could be called on it.
    return url.find(':') == std::string::npos || url.front() == '/' ? url : std::string();
  }
  std::string path;
  if (url.rfind("file://", 0) == 0 && url.rfind("file:///", 0) != 0) {
    if (url.rfind("file://localhost/", 0) != 0) return std::string();
    path = url.substr(16);
  } else {
    path = DSPlainPath(url);
  }
  std::string decoded;
  for (size_t index = 0; index < path.size(); ++index) {
    // One pass only: "%2541" becomes "%41" and is not decoded again. A "%" without two hex digits
    // after it is kept literally.
    if (path[index] == '%' && index + 2 < path.size()) {
      const int high = hexValue(path[index + 1]);
      const int low = hexValue(path[index + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        index += 2;
        continue;
      }
    }
    decoded.push_back(path[index]);
  }
  return decoded;
}

int32_t DSSpotChannelCount(const VKImageInfo &info) {
  const VKData *records = VKImageInfoData(&info, kVKImageInfoDisplayInfo);
  if (records == nullptr || records->bytes() == nullptr) return 0;
  int32_t count = 0;
  // A trailing partial record is ignored: 30 bytes hold two records, since 28 + 14 exceeds 30.
  for (int64_t at = 0; at + kDisplayInfoRecord <= records->length(); at += kDisplayInfoRecord) {
    uint16_t word = 0;
    std::memcpy(&word, records->bytes() + at + 12, sizeof word);
    if ((word >> 8) == kSpotChannelKind) ++count;
  }
  return count;
}
