/*
 * Probes that tell a file's format from its opening bytes. The plain ones hand their signature to
 * startsWith and turn the result into 0 or -1 through answer, while the PDF and Photoshop probes
 * go on to work out a version code. Each probe seeks for itself before reading, so they can run in
 * turn on one stream and in whatever order. A match need not be exclusive: a file starting with
 * "%PDF" satisfies both the PDF and the Illustrator probe.
 */
#include "bridge/facade/VKDocumentRecognizers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"

namespace {

// True when the stream's first bytes equal signature.
bool startsWith(VKInputStream *stream, const void *signature, int64_t length) {
  uint8_t bytes[16] = {};
  // The length check keeps the read inside the 16-byte buffer; a longer signature would need a
  // larger one.
  if (length > static_cast<int64_t>(sizeof bytes) || stream->seek(0) != 0) return false;
  int64_t count = 0;
  stream->read(bytes, length, &count);
  // Comparing count first makes a file shorter than the signature fail, even where the zeros left
  // in the buffer would match.
  return count == length && std::memcmp(bytes, signature, static_cast<size_t>(length)) == 0;
}

int32_t answer(bool matches) { return matches ? 0 : -1; }

}  // namespace

// Looks for "%PDF" anywhere in the first 1024 bytes, so leading junk is tolerated, and lets the
// first occurrence decide. "%PDF-1.7" gives 170.
int32_t VKRecognizePDF(VKInputStream *stream, int32_t) {
  uint8_t bytes[1024];
  if (stream->seek(0) != 0) return -1;
  int64_t count = 0;
  stream->read(bytes, sizeof bytes, &count);
  stream->seek(0);
  // The signature must be followed by at least one byte that was read.
  for (int64_t offset = 0; offset + 5 <= count; ++offset) {
    if (std::memcmp(bytes + offset, "%PDF", 4) != 0) continue;
    // Without the dash there is no version to parse, yet the file still counts as a PDF, with code
    // 1.
    if (bytes[offset + 4] != '-') return 1;
    std::string digits;
    // Stops at the first byte that is neither digit nor dot, or after 32 characters.
    for (int64_t index = offset + 5; index < count && digits.size() < 32; ++index) {
      const uint8_t byte = bytes[index];
      if (!std::isdigit(byte) && byte != '.') break;
      digits.push_back(static_cast<char>(byte));
    }
    // strtod reads the longest valid number: "1.7.2" gives 1.7, and no digits at all give 0, which
    // is still a match.
    const double version = std::strtod(digits.c_str(), nullptr);
    // A version written with absurd digits cannot name a real header.
    if (!(version >= 0 && version < 1.0e7)) return -1;
    // The small addend makes up for binary rounding before truncation: 100 * 1.15 comes out just
    // under 115 and would become 114. The bound above keeps the product under 1.0e9, within
    // int32_t.
    return static_cast<int32_t>(100.0 * version + 1.0e-9);
  }
  return -1;
}

int32_t VKRecognizeIllustrator(VKInputStream *stream, int32_t) {
  return answer(startsWith(stream, "%PDF", 4));
}

int32_t VKRecognizeTIFF(VKInputStream *stream, int32_t) {
  // The byte-order mark is followed by the number 42 in that same order, hence the swapped last
  // two bytes.
  static const uint8_t kIntel[] = {0x49, 0x49, 0x2A, 0x00};
  static const uint8_t kMotorola[] = {0x4D, 0x4D, 0x00, 0x2A};
  return answer(startsWith(stream, kIntel, 4) || startsWith(stream, kMotorola, 4));
}

int32_t VKRecognizePNG(VKInputStream *stream, int32_t) {
  static const uint8_t kSignature[] = {0x89, 0x50, 0x4E, 0x47};
  return answer(startsWith(stream, kSignature, 4));
}

int32_t VKRecognizePublisher(VKInputStream *stream, int32_t) {
  // Other formats, such as older Office files, use this container too, so the path's extension has
  // to settle it; a stream without a path is refused.
  static const uint8_t kCompoundDocument[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (!startsWith(stream, kCompoundDocument, 8) || stream->filePath() == nullptr) return -1;
  const char *text = stream->filePath()->UTF8String();
  if (text == nullptr) return -1;
  // The extension counts only when its dot lies within the last nine
  // characters and is not the path's first character.
  const std::string path(text);
  const size_t dot = path.rfind('.');
  // A dot in a folder name can pass this test, as in "/x.pub/file", but the text from it on,
  // ".pub/file", then fails the comparison.
  if (dot == std::string::npos || dot == 0 || path.size() - dot > 9) return -1;
  std::string extension = path.substr(dot);
  for (char &character : extension) {
    // tolower is undefined for negative values, which a plain char may hold for non-ASCII bytes.
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return answer(extension == ".pub");
}

int32_t VKRecognizeJPEG(VKInputStream *stream, int32_t) {
  static const uint8_t kSignature[] = {0xFF, 0xD8};
  return answer(startsWith(stream, kSignature, 2));
}

int32_t VKRecognizeJPEG2000(VKInputStream *stream, int32_t) {
  // The first form is a 12-byte box of type "jP  " opening the file format, the second the start
  // of a bare codestream.
  static const uint8_t kSignatureBox[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
  static const uint8_t kCodestream[] = {0xFF, 0x4F, 0xFF, 0x51};
  return answer(startsWith(stream, kSignatureBox, 8) || startsWith(stream, kCodestream, 4));
}

int32_t VKRecognizeGIF(VKInputStream *stream, int32_t) { return answer(startsWith(stream, "GIF", 3)); }

int32_t VKRecognizeBMP(VKInputStream *stream, int32_t) { return answer(startsWith(stream, "BM", 2)); }

namespace {

constexpr uint16_t kBigEndian = 0x4D4D;
constexpr uint32_t kPhotoshopSignature = 0x38425053;  // "8BPS"
constexpr uint32_t kResourceSignature = 0x3842494D;   // "8BIM"
constexpr int16_t kVersionInfoResource = 1057;
constexpr uint32_t kLongestName = 63;

// A counted UTF-16 name of the version resource, as UTF-8 for the ASCII
// texts it holds; absent when the count is outside 1 ... 63.
std::optional<std::string> readCountedName(VKInputStream *stream) {
  const uint32_t count = stream->readUInt32WithOrder(kBigEndian);
  if (count < 1 || count > kLongestName) return std::nullopt;
  std::string name;
  for (uint32_t index = 0; index < count; ++index) {
    const auto unit = static_cast<uint16_t>(stream->readUInt16WithOrder(kBigEndian));
    // Replacing each non-ASCII unit by one '?' keeps the name at one byte per unit.
    name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return name;
}

}  // namespace

int32_t VKRecognizePhotoshop(VKInputStream *stream, int32_t) {
  if (stream->seek(0) != 0) return -1;
  if (stream->readUInt32WithOrder(kBigEndian) != kPhotoshopSignature) return -1;
  return VKPhotoshopFileVersion(stream);
}

// Walks the image resources after the 26-byte header and the colour mode data. A recognised name
// in the version resource ends the walk at once; otherwise the estimate drawn from the resource
// IDs is returned, 1 at the least informed. The file signature is not checked here.
int32_t VKPhotoshopFileVersion(VKInputStream *stream) {
  int32_t estimate = 1;
  if (stream->seek(26) != 0) return estimate;
  const uint32_t colourModeLength = stream->readUInt32WithOrder(kBigEndian);
  if (colourModeLength > 0 && stream->skip(colourModeLength) != 0) return estimate;
  int64_t remaining = stream->readUInt32WithOrder(kBigEndian);
  // remaining is signed and 64 bits wide, so a resource claiming more than the section holds takes
  // it below zero and ends the loop.
  while (remaining > 0 && !stream->atEnd()) {
    const uint32_t signature = stream->readUInt32WithOrder(kBigEndian);
    remaining -= 4;
    if (signature != kResourceSignature && signature != kPhotoshopSignature) break;
    const int16_t resourceID = stream->readUInt16WithOrder(kBigEndian);
    remaining -= 2;
    // The name and its length byte fill an even number of bytes.
    const uint8_t nameLength = stream->readByte();
    // An empty name skips 1 byte (2 with the length byte), length 3 skips 3 (4 in all), length 4
    // skips 5 (6 in all).
    const int64_t nameSkip = (nameLength % 2 == 1) ? nameLength : nameLength + 1;
    if (stream->skip(nameSkip) != 0) break;
    remaining -= nameSkip + 1;
    const int64_t size = stream->readUInt32WithOrder(kBigEndian);
    const int64_t paddedSize = size + (size % 2);
    remaining -= 4 + paddedSize;
    const int64_t dataStart = stream->position();
    if (resourceID == kVersionInfoResource) {
      stream->skip(5);
      const std::optional<std::string> writer = readCountedName(stream);
      std::optional<std::string> reader;
      if (writer) reader = readCountedName(stream);
      if (writer && reader) {
        // The second of the two names is the one examined. Its text from the last dot on is
        // dropped, so a name ending in "21.1" is looked up ending in "21"; a result of 0 means not
        // recognised and the walk continues.
        std::string name = *reader;
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot >= 1) name.resize(dot);
        if (const int32_t version = VKPhotoshopVersionFromWriterName(name); version != 0) return version;
      }
    }
    // Seeking from dataStart finds the next resource however far the name parsing above moved the
    // stream.
    if (stream->seek(dataStart + paddedSize) != 0) break;
    estimate = VKPhotoshopVersionFromResourceID(resourceID, estimate);
  }
  return estimate;
}
