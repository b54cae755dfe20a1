#pragma once

// Windows metafiles (WMF, with or without the placeable header, and EMF):
// which kind the first bytes announce, and the picture's frame the header
// declares. Nothing outside the bytes is read.

#include <cstdint>

enum class VKMetafileKind : uint8_t { none, wmf, emf };

// WMF: the placeable key (D7 CD C6 9A), or a memory or disk metafile header
// of 9 words and version 1 or 3; EMF: a header record (type 1) with " EMF"
// at offset 40. None for anything else or too few bytes.
VKMetafileKind VKMetafileKindOf(const uint8_t *bytes, int64_t length);

// The frame of a metafile's picture: the logical rectangle the picture
// covers (WMF: the placeable header's box in its own units, EMF: the frame
// in hundredths of a millimetre) and its size in points. A WMF without a
// placeable header declares no frame (hasFrame false); its size is taken
// from the records by the player.
struct VKMetafileFrame {
  VKMetafileKind kind = VKMetafileKind::none;
  bool hasFrame = false;
  double left = 0, top = 0, right = 0, bottom = 0;
  double widthPoints = 0;
  double heightPoints = 0;
};
bool VKReadMetafileFrame(const uint8_t *bytes, int64_t length, VKMetafileFrame *frame);
