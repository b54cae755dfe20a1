/*
 * Recognises an EPS file and scans its header comments line by line to fill in an image
 * description. VKReadEPSHeaderInfo first has the signature checked, which places the reader after
 * it; each turn of its loop then takes a line's first token, matches it and lets a helper read the
 * remaining values. The helpers share the reader's position and endedLine, and endedLine must be
 * checked before more of the same line is read. Boxes are collected as they come and used at the
 * image data line, which ends the scan, so a box after it has no effect.
 */
#include "engine/images/VKEPSHeader.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKNumberParse.h"

namespace {

constexpr int32_t kStatusNotEPS = -43;
// Leaves one byte of the buffer for the terminating zero.
constexpr int kTokenLimit = kVKEPSTokenSize - 1;
constexpr double kDefaultResolution = 72.0;
constexpr uint8_t kDOSHeader[4] = {0xC5, 0xD0, 0xD3, 0xC6};

// Ignores case, and a token shorter than the prefix fails because its terminating zero differs.
bool startsWith(const char *token, const char *prefix) {
  return strncasecmp(token, prefix, std::strlen(prefix)) == 0;
}

bool isLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

// A box with swapped corners counts as having area; the negative resolution it leads to is
// replaced by the default at the end of the scan.
bool hasArea(const VKRect &box) { return box.right - box.left != 0 && box.bottom - box.top != 0; }

// The rest of the current line (after a token that did not end it).
std::string restOfLine(VKEPSReader *reader) {
  // VKEPSReadToken skips leading line ends, so reading on after an ended line would return the
  // next line's text as this one's.
  if (reader->endedLine) return {};
  char buffer[kVKEPSTokenSize];
  VKEPSReadToken(reader, buffer, true);
  return buffer;
}

// Numbers of a text, at most count, as VKParseDouble reads them.
int parseNumbers(const std::string &text, double *numbers, int count) {
  int found = 0;
  size_t at = 0;
  while (found < count && at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // Trailing blanks would otherwise count as one more, empty, number.
    if (at >= text.size()) break;
    const size_t end = text.find_first_of(" \t", at);
    const std::string word =
        text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    numbers[found++] = VKParseDouble(word.c_str());
    at = end == std::string::npos ? text.size() : end;
  }
  return found;
}

// The four box numbers of a text into left, top, right and bottom.
void boxFromText(const std::string &values, VKRect *box) {
  // Zeroed first, so a short line gives 0 for what is missing and overwrites all four sides.
  double numbers[4] = {};
  parseNumbers(values, numbers, 4);
  box->left = numbers[0];
  box->top = numbers[1];
  box->right = numbers[2];
  box->bottom = numbers[3];
}

// The values after a box comment. A value glued to the colon counts too:
// the comment's token then holds it, and the rest of the line the others.
void readBox(VKEPSReader *reader, const char *token, size_t prefixLength, VKRect *box) {
  if (token[prefixLength] == 0) {
    VKEPSReadBoundingBox(reader, box);
    return;
  }
  boxFromText(std::string(token + prefixLength) + ' ' + restOfLine(reader), box);
}

void readImageData(VKEPSReader *reader, const char *token, size_t prefixLength, const VKRect &box,
                   const VKRect &hiResBox, VKImageInfo *info) {
  // Joining with a space serves both spellings: a value glued to the colon stays apart from the
  // next, and with none glued the leading space is skipped.
  std::string values = token + prefixLength;
  values += ' ';
  values += restOfLine(reader);
  double numbers[7] = {};
  parseNumbers(values, numbers, 7);

  // Image data outranks an Illustrator creator line read earlier; the scan stops after this, so
  // the flag stays cleared.
  info->flags &= ~kVKImageInfoIllustratorEPS;
  info->pixelWidth = static_cast<int32_t>(numbers[0] + 0.5);
  info->pixelHeight = static_cast<int32_t>(numbers[1] + 0.5);
  if (info->horizontalResolution == 0) info->horizontalResolution = kDefaultResolution;
  if (info->verticalResolution == 0) info->verticalResolution = kDefaultResolution;
  // The later box with area wins, so the plain box decides and the high-resolution one counts when
  // the plain one is empty. 600 pixels across a box 144 points wide give 600 / 144 * 72 = 300.
  for (const VKRect *source : {&hiResBox, &box}) {
    if (!hasArea(*source)) continue;
    info->horizontalResolution = info->pixelWidth / (source->right - source->left) * 72.0;
    info->verticalResolution = info->pixelHeight / (source->bottom - source->top) * 72.0;
  }
  info->bitsPerChannel = static_cast<int32_t>(numbers[2]);
  // The fourth number picks the colour layout. A one-channel image keeps a depth of 1, and any
  // other depth becomes 8; a missing number reads as 0 and takes the four-channel default.
  switch (static_cast<int32_t>(numbers[3])) {
    case 1:
      info->channelCount = 1;
      if (info->bitsPerChannel != 1) info->bitsPerChannel = 8;
      info->colorMode = info->bitsPerChannel == 1 ? 1 : 2;
      info->colorType = info->bitsPerChannel == 1 ? 83 : 84;
      break;
    case 2:
      info->channelCount = 3;
      info->bitsPerChannel = 8;
      info->colorMode = 311;
      info->colorType = 87;
      break;
    case 3:
      info->channelCount = 3;
      info->bitsPerChannel = 8;
      info->colorMode = 3;
      info->colorType = 86;
      break;
    default:
      info->channelCount = 4;
      info->bitsPerChannel = 8;
      info->colorMode = 4;
      info->colorType = 88;
      break;
  }
  switch (static_cast<int32_t>(numbers[6])) {
    case 1:
      info->imageDataEncoding = 0;
      break;
    case 2:
      info->imageDataEncoding = 1;
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      info->imageDataEncoding = 3;
      // Values 3 to 6 become qualities 1 to 4; the other encodings leave the quality as it was.
      info->imageDataQuality = static_cast<int32_t>(numbers[6]) - 2;
      break;
    case 7:
      info->imageDataEncoding = 2;
      break;
    default:
      info->imageDataEncoding = -1;
      break;
  }
}

bool recognise(VKEPSReader *reader) {
  const uint8_t *bytes = reader->bytes;
  int64_t start = 0;
  if (reader->length >= 8 && std::memcmp(bytes, kDOSHeader, 4) == 0) {
    // The offset of the PostScript part, least significant byte first. Widening to 64 bits before
    // shifting keeps a high top byte from making it negative.
    start = static_cast<int64_t>(bytes[4]) | (static_cast<int64_t>(bytes[5]) << 8) |
            (static_cast<int64_t>(bytes[6]) << 16) | (static_cast<int64_t>(bytes[7]) << 24);
  }
  // Comparing with length - 4 also rejects data under four bytes, as the start of 0 then exceeds a
  // negative limit.
  if (start > reader->length - 4 || std::memcmp(bytes + start, "%!PS", 4) != 0) return false;
  // Skips "%!PS" and ten more bytes, the length of "-Adobe-3.0", without checking what those ten
  // hold.
  const int64_t after = start + 4 + 10;
  if (after >= reader->length) return false;
  const uint8_t next = bytes[after];
  if (isLineEnd(next)) {
    reader->position = after + 1;
    return true;
  }
  if (next != ' ' || after + 5 > reader->length || std::memcmp(bytes + after + 1, "EPSF", 4) != 0)
    return false;
  // What follows "EPSF", such as "-3.0", is read as the first token, matches nothing and is
  // skipped with its line.
  reader->position = after + 5;
  return true;
}

// A line starting with one of these ends the scan, before binary data or program text could be
// taken for header comments. They are not looked for inside embedded documents.
constexpr const char *kStopTokens[] = {
    "%BeginPhotoshop:", "%EndPhotoshop", "%%BeginBinary:", "beginimage",  "%%EndBinary",
    "%%BeginData:",     "%%EndData",     "userdict",       "/CorelIsEPS",
};

}  // namespace

void VKEPSReadToken(VKEPSReader *reader, char *buffer, bool restOfLineMode) {
  int count = 0;
  buffer[0] = 0;
  reader->endedLine = false;
  const uint8_t *bytes = reader->bytes;
  while (!reader->atEnd() && (bytes[reader->position] == ' ' || isLineEnd(bytes[reader->position])))
    ++reader->position;
  if (reader->atEnd()) {
    reader->endedLine = true;
    return;
  }
  const uint8_t first = bytes[reader->position++];
  const bool parenthesised = first == '(';
  // Starts at 1 for plain tokens too, so an unmatched ")" ends them while balanced pairs are kept:
  // the rest of a line "Foo (R) 8" comes back whole, and "(a(b)c)" gives "a(b)c".
  int depth = 1;
  if (!parenthesised) {
    if (first == ')') {
      buffer[0] = 0;
      return;
    }
    if (first == '\\') {
      if (!reader->atEnd()) buffer[count++] = static_cast<char>(bytes[reader->position++]);
    } else {
      buffer[count++] = static_cast<char>(first);
    }
  }
  // A token that fills the buffer stops with endedLine false, and its remaining bytes are left for
  // the next read.
  while (!reader->atEnd() && count < kTokenLimit) {
    uint8_t c = bytes[reader->position++];
    if (isLineEnd(c)) {
      reader->endedLine = true;
      break;
    }
    if (c == ' ' && !restOfLineMode && !parenthesised) break;
    if (c == '\\') {
      if (reader->atEnd()) break;
      c = bytes[reader->position++];
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) break;
    }
    buffer[count++] = static_cast<char>(c);
  }
  buffer[count] = 0;
}

// Expects the box comment's own token to have just been read; if that ended the line, all four
// sides become 0.
void VKEPSReadBoundingBox(VKEPSReader *reader, VKRect *rect) {
  boxFromText(restOfLine(reader), rect);
}

// Does not look at endedLine, so at the end of a line it takes the number from a following one.
double VKEPSReadNumber(VKEPSReader *reader) {
  char buffer[kVKEPSTokenSize];
  VKEPSReadToken(reader, buffer, false);
  return VKParseDouble(buffer);
}

void VKEPSSkipLine(VKEPSReader *reader) {
  while (!reader->atEnd() && !isLineEnd(reader->bytes[reader->position])) ++reader->position;
}

int32_t VKReadEPSHeaderInfo(const VKData *data, VKImageInfo *info) {
  if (data == nullptr || info == nullptr || data->bytes() == nullptr) return kStatusNotEPS;
  VKEPSReader reader;
  reader.bytes = data->bytes();
  reader.length = data->length();
  // Nothing in info is written before this check passes, which keeps it untouched for other data.
  if (!recognise(&reader)) return kStatusNotEPS;

  VKRect box;
  VKRect hiResBox;
  int embeddedDepth = 0;  // inside "%%BeginDocument:" ... "%%EndDocument"
  char token[kVKEPSTokenSize];
  while (!reader.atEnd()) {
    VKEPSReadToken(&reader, token, false);
    if (startsWith(token, "%%BeginDocument:")) {
      ++embeddedDepth;
    } else if (startsWith(token, "%%EndDocument")) {
      if (embeddedDepth > 0) --embeddedDepth;
    } else if (embeddedDepth > 0) {
      // An embedded file's comments describe that file, not this one.
    } else if (startsWith(token, "%%Creator:")) {
      // The space put back after a glued word matters: "%%Creator:Adobe Illustrator" would
      // otherwise become "AdobeIllustrator" and fail the test below.
      const std::string creator =
          std::string(token + 10) + (token[10] != 0 ? " " : "") + restOfLine(&reader);
      if (creator.rfind("Adobe Illustrator", 0) == 0) info->flags |= kVKImageInfoIllustratorEPS;
      // The helper has already read the rest of the line, so continuing avoids the skip at the
      // loop's end, which would drop the following line.
      continue;
    } else if (startsWith(token, "%%CreationDate:")) {
      restOfLine(&reader);
      continue;
    } else if (startsWith(token, "%%BoundingBox:")) {
      readBox(&reader, token, std::strlen("%%BoundingBox:"), &box);
      continue;
    } else if (startsWith(token, "%%HiResBoundingBox:")) {
      readBox(&reader, token, std::strlen("%%HiResBoundingBox:"), &hiResBox);
      continue;
    } else if (startsWith(token, "%ImageData:")) {
      readImageData(&reader, token, std::strlen("%ImageData:"), box, hiResBox, info);
      break;
    } else {
      bool stop = false;
      for (const char *word : kStopTokens) stop = stop || startsWith(token, word);
      if (stop) break;
    }
    // After an ended line the position is already on the next one, and skipping would lose it.
    if (!reader.endedLine) VKEPSSkipLine(&reader);
  }
  // Covers files without image data and results of zero or less; a positive resolution the caller
  // had set survives when no box replaced it.
  if (info->horizontalResolution <= 0) info->horizontalResolution = kDefaultResolution;
  if (info->verticalResolution <= 0) info->verticalResolution = kDefaultResolution;
  info->formatVersion = 3;
  return 0;
}
