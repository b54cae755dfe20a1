/*
 * Collects a JPEG's size, depth, resolution, dates and profile description from its marker
 * segments, and scans XMP packets for dates and an embedded thumbnail. A segment walk hands each
 * body to a small reader that writes into the caller's image info, and defaults are filled in once
 * the walk is over. The XMP side is a forward-only token scanner, not a full XML parser. Its
 * functions share one cursor and one token buffer, so a token must be used before the next is
 * read.
 */
#include "engine/images/VKJPEGHeader.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/images/VKImageHeader.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKBase64.h"
#include "engine/images/VKImageBytes.h"
#include "engine/images/VKImageHeaderInfo.h"

namespace {

constexpr int32_t kStatusNotJPEG = -8;
constexpr int32_t kStatusNoData = -43;
constexpr double kDefaultResolution = 72.0;
// The identifier of XMP in JPEG segments, compared on its first 23 bytes.
constexpr char kXMPIdentifier[] = "http://ns.adobe.com/xap/1.0/";
// The compared part ends after "xap", so the version that follows it in the identifier does not
// have to match.
constexpr size_t kXMPIdentifierCompared = 23;

using vk_image_bytes::big16;
using vk_image_bytes::big32;
using vk_image_bytes::fits;

bool tokenIs(const VKXMPMetadata *parser, const char *text) {
  return std::strcmp(parser->token, text) == 0;
}

bool isSpace(uint8_t c, bool spaces) {
  return c == '\t' || c == '\n' || c == '\r' || (spaces && c == ' ');
}

// Gives 0 at the end of the packet, so a zero byte inside it also looks like the end to the
// scanner.
uint8_t peek(const VKXMPMetadata *parser) {
  return parser->cursor < parser->length ? parser->bytes[parser->cursor] : 0;
}

// Packs the first four characters with the first one highest: "JPEG" gives 0x4A504547. Anything
// after the fourth is ignored, and an empty text gives 0.
uint32_t fourCharacters(const char *text) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = (code << 8) | static_cast<uint8_t>(text[i] != 0 ? text[i] : 0);
  // Shorter texts keep their characters at the high end.
  const size_t count = strnlen(text, 4);
  return count == 0 ? 0 : code;
}

// Leading digits are enough: "256px" gives 256, and text without a number gives 0.
int32_t tokenNumber(const VKXMPMetadata *parser) { return std::atoi(parser->token); }

// The first token read is the "=" or ">" after the name, the second is the date. Outside line mode
// the attribute kind strips quotes, yet also reads element text, stopping before "<". The first
// date that converts to non-zero is kept; later ones are read but dropped.
void readDate(VKXMPMetadata *parser, bool lineMode, uint64_t *date) {
  VKXMPNextToken(parser, kVKXMPPlain);
  VKXMPNextToken(parser, lineMode ? kVKXMPPlain : kVKXMPAttributeValue);
  if (*date == 0) *date = VKFileTimeFromISO8601(parser->token, false);
}

void readFormat(VKXMPMetadata *parser) {
  if (VKXMPReadValue(parser) == 0) parser->format = fourCharacters(parser->token);
}

// Handles properties written as elements, so names are tested only after "<". Width and height
// have to come before the image, because reading the thumbnail copies them. Returning after the
// image means only the first thumbnail is taken.
void currentThumbnailBlock(VKXMPMetadata *parser, bool lineMode) {
  VKXMPNextToken(parser, kVKXMPPlain);
  for (;;) {
    VKXMPNextToken(parser, kVKXMPPlain);
    if (parser->token[0] == 0) return;
    if (tokenIs(parser, "<")) {
      VKXMPNextToken(parser, kVKXMPPlain);
      if (tokenIs(parser, "/xmp:PageInfo") || tokenIs(parser, "/xmp:Thumbnails")) return;
      if (tokenIs(parser, "xmpTPg:PageNumber")) {
        if (VKXMPReadValue(parser) == 0) parser->pageNumber = tokenNumber(parser);
      } else if (tokenIs(parser, "xmpGImg:format")) {
        readFormat(parser);
      } else if (tokenIs(parser, "xmpGImg:width")) {
        if (VKXMPReadValue(parser) == 0) parser->width = tokenNumber(parser);
      } else if (tokenIs(parser, "xmpGImg:height")) {
        if (VKXMPReadValue(parser) == 0) parser->height = tokenNumber(parser);
      } else if (tokenIs(parser, "xmpGImg:image")) {
        VKXMPNextToken(parser, kVKXMPPlain);
        VKXMPReadThumbnail(parser);
        return;
      }
    }
    if (lineMode && !tokenIs(parser, ">")) VKXMPSkipLine(parser);
  }
}

void olderThumbnailBlock(VKXMPMetadata *parser, bool lineMode) {
  VKXMPNextToken(parser, kVKXMPPlain);
  for (;;) {
    VKXMPNextToken(parser, kVKXMPPlain);
    if (parser->token[0] == 0) return;
    if (tokenIs(parser, "<")) {
      VKXMPNextToken(parser, kVKXMPPlain);
      if (tokenIs(parser, "/xap:Thumbnails")) return;
    }
    // Tested outside the "<" branch, so a property is found both as an element name and as an
    // attribute name.
    if (tokenIs(parser, "xapGImg:format")) {
      readFormat(parser);
    } else if (tokenIs(parser, "xapGImg:width")) {
      if (VKXMPReadValue(parser) == 0) parser->width = tokenNumber(parser);
    } else if (tokenIs(parser, "xapGImg:height")) {
      if (VKXMPReadValue(parser) == 0) parser->height = tokenNumber(parser);
    } else if (tokenIs(parser, "xapGImg:image")) {
      VKXMPNextToken(parser, kVKXMPPlain);
      // The opening quote has to be stepped over first, since the thumbnail reader takes a quote
      // as the end of the data.
      if (tokenIs(parser, "=") && peek(parser) == '"') VKXMPNextChar(parser);
      VKXMPReadThumbnail(parser);
      return;
    }
    if (lineMode && !tokenIs(parser, ">")) VKXMPSkipLine(parser);
  }
}

// The thumbnail's own frame header gives its true size.
void readThumbnailFrame(VKXMPMetadata *parser) {
  // Replaces the size declared in the XMP with the one in the FF C0 segment. If the walk ends
  // before reaching one, the declared size remains.
  const uint8_t *bytes = parser->thumbnail->bytes();
  const int64_t length = parser->thumbnail->length();
  if (length < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return;
  int64_t at = 2;
  while (fits(length, at, 4)) {
    const uint32_t marker = big16(bytes + at);
    if (marker == 0xFFD9) return;
    const uint32_t segment = big16(bytes + at + 2);
    if (marker == 0xFFC0) {
      if (!fits(length, at + 4, 5)) return;
      parser->bitsPerComponent = bytes[at + 4];
      parser->pixelHeight = big16(bytes + at + 5);
      parser->pixelWidth = big16(bytes + at + 7);
      return;
    }
    if (segment < 2) return;
    // The segment length counts its own two bytes but not the marker, so a marker at 2 with length
    // 16 puts the next one at 20.
    at += 2 + segment;
  }
}

}  // namespace

uint8_t VKXMPNextChar(VKXMPMetadata *parser) {
  if (parser->cursor >= parser->length) return 0;
  return parser->bytes[parser->cursor++];
}

void VKXMPSkipSpace(VKXMPMetadata *parser, bool spaces) {
  while (parser->cursor < parser->length && isSpace(parser->bytes[parser->cursor], spaces))
    ++parser->cursor;
}

// Leaves the rest of the line in token and consumes one line-end character. Text beyond the token
// limit is dropped, but the cursor still passes over it.
void VKXMPSkipLine(VKXMPMetadata *parser) {
  while (parser->cursor < parser->length &&
         (parser->bytes[parser->cursor] == ' ' || parser->bytes[parser->cursor] == '\t'))
    ++parser->cursor;
  int count = 0;
  for (;;) {
    const uint8_t c = VKXMPNextChar(parser);
    if (c == 0 || c == '\n' || c == '\r') break;
    if (count < kVKXMPTokenLimit) parser->token[count++] = static_cast<char>(c);
  }
  parser->token[count] = 0;
}

// In the plain kind an empty token means the end of the packet or a zero byte, and the callers'
// loops stop on that. The attribute kind can also give an empty token for "", so an empty value is
// not always the end.
void VKXMPNextToken(VKXMPMetadata *parser, int32_t kind) {
  VKXMPSkipSpace(parser, true);
  int count = 0;
  parser->token[0] = 0;
  const uint8_t first = peek(parser);
  if (first == 0) return;
  if (first == '<' || first == '>') {
    VKXMPNextChar(parser);
    parser->token[count++] = static_cast<char>(first);
    // A doubled bracket becomes one token, so "<<" does not equal "<" in the callers' tests.
    if (peek(parser) == first) parser->token[count++] = static_cast<char>(VKXMPNextChar(parser));
    parser->token[count] = 0;
    return;
  }
  if (first == '=' || first == '?') {
    VKXMPNextChar(parser);
    parser->token[0] = static_cast<char>(first);
    parser->token[1] = 0;
    return;
  }
  bool quoted = false;
  while (count < kVKXMPTokenLimit) {
    const uint8_t c = peek(parser);
    if (c == 0) break;
    // The first quote opens the value and the second closes it; neither is stored. Between them,
    // spaces, brackets and line breaks are ordinary characters.
    if (kind == kVKXMPAttributeValue && c == '"') {
      VKXMPNextChar(parser);
      if (quoted) break;
      quoted = true;
      continue;
    }
    if (!quoted) {
      if (c == '<') {
        // Element text consumes the "<" that ends it. After the value in
        // <xmpGImg:width>256</xmpGImg:width>, the next token is therefore "/xmpGImg:width", with
        // no "<" before it.
        if (kind == kVKXMPElementText) VKXMPNextChar(parser);
        break;
      }
      if (c == '=' || c == '>' || c == '\n' || c == '\r') break;
      if (c == ' ' && kind != kVKXMPElementText) break;
    }
    parser->token[count++] = static_cast<char>(VKXMPNextChar(parser));
  }
  // The terminator may land at index kVKXMPTokenLimit, so the buffer needs one more place than the
  // limit. The rest of a longer text comes out as the next token.
  parser->token[count] = 0;
}

// Call it right after a property name: ">" leads to element text and "=" to an attribute value. On
// -1 that next token has already been consumed.
int32_t VKXMPReadValue(VKXMPMetadata *parser) {
  VKXMPNextToken(parser, kVKXMPPlain);
  if (tokenIs(parser, ">")) {
    VKXMPNextToken(parser, kVKXMPElementText);
    return 0;
  }
  if (tokenIs(parser, "=")) {
    VKXMPNextToken(parser, kVKXMPAttributeValue);
    return 0;
  }
  return -1;
}

void VKXMPReadThumbnail(VKXMPMetadata *parser) {
  std::string text;
  text.reserve(1024);
  for (;;) {
    const uint8_t c = VKXMPNextChar(parser);
    if (c == 0 || c == '"' || c == '<' || c == ']') break;
    // Skipping only the "&" would let letters of the entity, such as the "xA" of "&#xA;", into the
    // Base64 text.
    if (c == '&') {
      // An entity (a numeric line break) is left out whole.
      for (uint8_t e = VKXMPNextChar(parser); e != 0 && e != ';'; e = VKXMPNextChar(parser)) {
      }
      continue;
    }
    if (c == '+' || c == '/' || c == '=' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
        (c >= 'a' && c <= 'z'))
      text += static_cast<char>(c);
  }
  auto decoded =
      VKRef<VKData>::adopt(VKBase64Decode(text.data(), static_cast<int64_t>(text.size())));
  if (!decoded) return;
  parser->thumbnail = decoded;
  parser->thumbnailLength = static_cast<int32_t>(decoded->length());
  // The declared size is stored first as a fallback, then the thumbnail's own frame header may
  // overwrite it below.
  parser->pixelWidth = parser->width;
  parser->pixelHeight = parser->height;
  if (parser->width > parser->largestWidth) parser->largestWidth = parser->width;
  if (parser->height > parser->largestHeight) parser->largestHeight = parser->height;
  parser->bitsPerComponent = 8;
  readThumbnailFrame(parser);
}

// The result keeps pointing into the packet's bytes, so the packet must outlive further scanning
// with it. Dates are matched as elements or attributes. Scanning ends with the first thumbnail
// block, so dates after that block are not looked at.
std::unique_ptr<VKXMPMetadata> VKParseXMPPacket(const VKData *packet, bool lineMode) {
  if (packet == nullptr) return nullptr;
  auto parser = std::make_unique<VKXMPMetadata>();
  parser->bytes = packet->bytes();
  parser->length = parser->bytes != nullptr ? packet->length() : 0;
  if (parser->length > INT32_MAX) parser->length = INT32_MAX;
  VKXMPMetadata *p = parser.get();
  for (;;) {
    VKXMPNextToken(p, kVKXMPPlain);
    if (p->token[0] == 0) break;
    if (tokenIs(p, "<")) {
      VKXMPNextToken(p, kVKXMPPlain);
      if (tokenIs(p, "xmp:PageInfo") || tokenIs(p, "xmp:Thumbnails")) {
        currentThumbnailBlock(p, lineMode);
        break;
      }
      if (tokenIs(p, "xap:Thumbnails")) {
        olderThumbnailBlock(p, lineMode);
        break;
      }
    }
    if (tokenIs(p, "xmp:CreateDate")) {
      readDate(p, lineMode, &p->created);
    } else if (tokenIs(p, "xmp:ModifyDate")) {
      readDate(p, lineMode, &p->modified);
    }
    if (lineMode && !tokenIs(p, ">")) VKXMPSkipLine(p);
  }
  return parser;
}

namespace {

void readXMPSegment(const uint8_t *data, int64_t length, VKImageInfo *info) {
  if (length < static_cast<int64_t>(kXMPIdentifierCompared) ||
      strncasecmp(reinterpret_cast<const char *>(data), kXMPIdentifier, kXMPIdentifierCompared) !=
          0)
    return;
  const void *zero = std::memchr(data, 0, static_cast<size_t>(length));
  if (zero == nullptr) return;
  // The packet starts after the zero byte that ends the identifier. If that is the last byte, the
  // packet is empty and yields no dates.
  const int64_t start = static_cast<const uint8_t *>(zero) - data + 1;
  auto packet = VKRef<VKData>::adopt(new VKData(data + start, length - start));
  std::unique_ptr<VKXMPMetadata> metadata = VKParseXMPPacket(packet.get(), false);
  if (!metadata) return;
  if (metadata->created != 0) info->xmpCreated = metadata->created;
  if (metadata->modified != 0) info->xmpModified = metadata->modified;
}

void readICCSegment(const uint8_t *data, int64_t length, VKImageInfo *info) {
  // The identifier takes 11 letters and a zero, then come one byte for the chunk number and one
  // for the chunk count: 14 in all.
  constexpr int64_t kProfileStart = 14;
  if (length < kProfileStart ||
      strncasecmp(reinterpret_cast<const char *>(data), "ICC_PROFILE", 11) != 0)
    return;
  std::string description;
  VKICCProfileDescription(data + kProfileStart, length - kProfileStart, &description);
  if (description.empty()) return;
  info->flags |= kVKImageInfoProfileDescription;
  VKSetImageInfoText(info, kVKImageInfoProfileDescriptionText, description.c_str());
}

void readPhotoshopSegment(const uint8_t *data, int64_t length, VKImageInfo *info) {
  const void *zero = std::memchr(data, 0, static_cast<size_t>(length));
  if (zero == nullptr) return;
  const int64_t at = static_cast<const uint8_t *>(zero) - data + 1;
  vk_image_bytes::forEachPhotoshopResource(
      data, length, at, [info](uint32_t id, const uint8_t *block, int64_t size) {
        if (id == 1005 && size >= 16) {
          // Resolutions are 16.16 fixed point, so 0x00480000 / 65536 gives 72. The vertical one
          // sits 8 bytes in, after the horizontal value and its two unit fields.
          info->horizontalResolution = big32(block) / 65536.0;
          info->verticalResolution = big32(block + 8) / 65536.0;
        }
      });
}

}  // namespace

int32_t VKReadJPEGHeaderInfo(const VKData *data, VKImageInfo *info) {
  if (data == nullptr) return kStatusNoData;
  return VKReadJPEGHeaderInfo(data->bytes(), data->length(), info);
}

int32_t VKReadJPEGHeaderInfo(const uint8_t *bytes, int64_t length, VKImageInfo *info) {
  if (info == nullptr) return kStatusNoData;
  int32_t version = 0;
  const bool jpeg = VKWalkJPEGSegments(
      bytes, length, [info, &version](uint32_t marker, const uint8_t *body, int64_t bodyLength) {
        // Every frame marker gives the size, not only baseline and
        // progressive ones (FF C0, FF C2): an extended sequential or
        // lossless JPEG (FF C1, FF C3 ...) would otherwise report no size
        // and be placed as an empty picture.
        if (VKIsJPEGFrameMarker(marker)) {
          VKJPEGFrame frame;
          if (VKReadJPEGFrame(body, bodyLength, &frame)) {
            info->bitsPerChannel = frame.bitsPerSample;
            info->pixelHeight = frame.height;
            info->pixelWidth = frame.width;
            info->channelCount = frame.components;
          }
          return true;
        }
        switch (marker) {
          case 0xFFE0: {
            VKJFIFDensity density;
            if (VKReadJFIFDensity(body, bodyLength, &density)) {
              version = density.version;
              // The Photoshop segment writes the same two fields, so whichever segment is visited
              // later decides the resolution.
              info->horizontalResolution = density.x;
              info->verticalResolution = density.y;
            }
            break;
          }
          case 0xFFE1:
            readXMPSegment(body, bodyLength, info);
            break;
          case 0xFFE2:
            readICCSegment(body, bodyLength, info);
            break;
          case 0xFFEB:
            if ((info->flags & kVKImageInfoContentCredentials) == 0 && bodyLength >= 28 &&
                std::memcmp(body + 24, "c2pa", 4) == 0)
              info->flags |= kVKImageInfoContentCredentials;
            break;
          case 0xFFED:
            readPhotoshopSegment(body, bodyLength, info);
            break;
          case 0xFFEE:
            // Twelve bytes are needed because the last field read is body[11].
            if (bodyLength >= 12) {
              info->app14Version = static_cast<uint16_t>(big16(body + 5));
              info->app14Flags0 = static_cast<uint16_t>(big16(body + 7));
              info->app14Flags1 = static_cast<uint16_t>(big16(body + 9));
              info->app14Transform = body[11];
            }
            break;
          default:
            break;
        }
        return true;
      });
  if (!jpeg) return kStatusNotJPEG;
  // Done after the walk because a density or Photoshop segment may supply either axis. Each axis
  // falls back on its own, so one given value is kept beside a default of 72.
  if (info->horizontalResolution <= 0) info->horizontalResolution = kDefaultResolution;
  if (info->verticalResolution <= 0) info->verticalResolution = kDefaultResolution;
  info->formatVersion = version;
  VKDeriveColourFromChannels(info);
  return 0;
}
