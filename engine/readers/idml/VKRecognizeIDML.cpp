#include "engine/readers/idml/VKRecognizeIDML.h"

#include <minizip/unzip.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/VKZipOverStream.h"

namespace {

constexpr int kProbeBytes = 256;
// Longer entry names are none of the two entries looked for.
constexpr uLong kNameCapacity = 1040;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The version code of a "product" value found in text; -1 when none.
int32_t productVersion(const char *text, int count) {
  static constexpr char kWord[] = "product";
  constexpr int kWordLength = 7;
  for (int position = 0; count - position > kWordLength + 2; ++position) {
    bool match = true;
    for (int index = 0; index < kWordLength && match; ++index) {
      match = lower(text[position + index]) == kWord[index];
    }
    if (!match) continue;
    std::string value;
    for (int index = position + kWordLength + 2; index < count && text[index] != '"'; ++index) {
      value.push_back(text[index]);
    }
    const double version = VKParseDouble(value.c_str());
    if (!std::isfinite(version)) return -1;
    const double whole = std::trunc(version);
    int32_t code = static_cast<int32_t>(
        static_cast<uint16_t>((static_cast<int64_t>(whole) % 256 + 256) % 256 * 256));
    if (version >= 7.5 && version < 8) code += 80;
    return code;
  }
  return -1;
}

// Whether the stream's last bytes hold the signature of a ZIP end record
// ("PK\5\6") or of a ZIP64 end locator ("PK\6\7"): minizip looks for
// them within the last 64 KiB and opens no file without one. One read of
// the tail spares most inputs (PDFs, pictures) minizip's many small reads.
// True when the stream cannot tell, so that minizip decides.
bool mayBeZipFile(VKInputStream *stream) {
  constexpr int64_t kTailBytes = 0x10000 + 1024;
  const int64_t length = stream->length();
  if (length <= 0) return true;
  const int64_t start = length > kTailBytes ? length - kTailBytes : 0;
  std::vector<char> tail(static_cast<size_t>(length - start));
  int64_t count = 0;
  if (stream->seek(start) != 0 ||
      stream->read(tail.data(), static_cast<int64_t>(tail.size()), &count) != 0 ||
      count != static_cast<int64_t>(tail.size())) {
    return true;
  }
  for (size_t index = 0; index + 4 <= tail.size(); ++index) {
    if (tail[index] != 'P' || tail[index + 1] != 'K') continue;
    if ((tail[index + 2] == 5 && tail[index + 3] == 6) ||
        (tail[index + 2] == 6 && tail[index + 3] == 7)) {
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t VKRecognizeIDML(VKInputStream *stream, int32_t) {
  if (stream == nullptr || stream->filePath() == nullptr ||
      stream->filePath()->UTF8String() == nullptr)
    return -1;
  if (!mayBeZipFile(stream)) return -1;
  // Through the stream being probed: the file is not opened a second time.
  unzFile package = static_cast<unzFile>(vkReader::VKOpenZipOverStream(stream));
  if (package == nullptr) return -1;
  int32_t result = -1;
  unz_global_info64 global{};
  unzGetGlobalInfo64(package, &global);
  if (unzGoToFirstFile(package) != UNZ_OK) {
    unzClose(package);
    return -1;
  }
  bool mimetypeOK = false;
  bool designmapSeen = false;
  const size_t mimeLength = std::strlen(kVKIDMLMimeType);
  for (;;) {
    int status = 0;
    unz_file_info64 info{};
    char name[kNameCapacity + 1] = {};
    if (unzGetCurrentFileInfo64(package, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      break;
    const bool nameFits = info.size_filename <= kNameCapacity;
    if (nameFits && unzGetCurrentFileInfo64(package, &info, name, kNameCapacity + 1, nullptr, 0,
                                            nullptr, 0) != UNZ_OK) {
      break;
    }
    const bool isMimetype = nameFits && std::strcmp(name, "mimetype") == 0;
    const bool isDesignmap = nameFits && std::strcmp(name, "designmap.xml") == 0;
    if (isMimetype || isDesignmap) {
      if (unzOpenCurrentFile(package) != UNZ_OK) break;
      char bytes[kProbeBytes] = {};
      const int count = unzReadCurrentFile(package, bytes, kProbeBytes);
      if (count < 0) {
        status = -1;
      } else if (isMimetype) {
        if (count > 0 && static_cast<size_t>(count) >= mimeLength &&
            std::memcmp(bytes, kVKIDMLMimeType, mimeLength) == 0) {
          mimetypeOK = true;
          if (result == -1) result = 0;
        }
      } else {
        designmapSeen = true;
        status = 1;
        const int32_t version = productVersion(bytes, count);
        if (version != -1) result = version;
      }
      unzCloseCurrentFile(package);
    }
    if (mimetypeOK && designmapSeen) status = 1;
    if (status != 0 || unzGoToNextFile(package) != UNZ_OK) break;
  }
  unzClose(package);
  return result;
}
