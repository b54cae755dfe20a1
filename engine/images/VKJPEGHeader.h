#pragma once

// JPEG marker segments read without decoding (size, resolution, profile
// name, content credentials, XMP dates, the "Adobe" segment) and the small
// XMP packet parser that finds a packet's first thumbnail and its dates.

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKImageInfo.h"

// Size of the XMP token buffer, its terminating zero not counted.
constexpr int kVKXMPTokenLimit = 1024;

// What the XMP parser keeps while it walks a packet, and what it found: the
// packet's metadata record, named VKXMPMetadata because the model already
// has a VKMetadata class of its own (a document's metadata object).
struct VKXMPMetadata {
  int64_t length = 0;
  const uint8_t *bytes = nullptr;  // the packet, not owned
  int32_t cursor = 0;
  char token[kVKXMPTokenLimit + 1] = {};
  double largestWidth = 0;
  double largestHeight = 0;
  int32_t pageNumber = 0;
  uint32_t format = 0;  // first four characters of the thumbnail format, high byte first
  int32_t width = 256;  // the thumbnail's size as the packet gives it
  int32_t height = 256;
  int32_t thumbnailLength = 0;
  VKRef<VKData> thumbnail;  // the decoded thumbnail
  int32_t bitsPerComponent = 8;
  double pixelWidth = 256.0;  // the packet's size, then the thumbnail frame's
  double pixelHeight = 256.0;
  uint64_t created = 0;  // "xmp:CreateDate", 100-ns ticks since 1601
  uint64_t modified = 0;
};

// Token kinds of VKXMPNextToken.
enum VKXMPTokenKind : int32_t { kVKXMPPlain = 0, kVKXMPAttributeValue = 1, kVKXMPElementText = 2 };

// Walks an XMP packet; lineMode (the Photoshop XMP resource) skips the rest
// of each line after a token. Null for null data. The result refers to the
// packet's bytes, which must outlive it.
std::unique_ptr<VKXMPMetadata> VKParseXMPPacket(const VKData *packet, bool lineMode);

// The tokenizer's steps, on a parser made by VKParseXMPPacket's rules.
void VKXMPNextToken(VKXMPMetadata *parser, int32_t kind);
int32_t VKXMPReadValue(VKXMPMetadata *parser);
void VKXMPReadThumbnail(VKXMPMetadata *parser);
void VKXMPSkipLine(VKXMPMetadata *parser);
uint8_t VKXMPNextChar(VKXMPMetadata *parser);
void VKXMPSkipSpace(VKXMPMetadata *parser, bool spaces);

// Walks the marker segments up to the first scan. 0 (also for a truncated
// file, with what was found); -8 without the start-of-image marker; -43
// for null data. The size and depth come from any start-of-frame segment,
// not only the baseline and progressive ones: extended, lossless and
// arithmetic-coded frames hold the same header, and passing them over
// would leave such a file without a size.
int32_t VKReadJPEGHeaderInfo(const VKData *data, VKImageInfo *info);
// The same, from length bytes at bytes.
int32_t VKReadJPEGHeaderInfo(const uint8_t *bytes, int64_t length, VKImageInfo *info);
