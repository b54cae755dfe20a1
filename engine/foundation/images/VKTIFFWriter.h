#pragma once

// A small writer of baseline TIFF files (one image, one uncompressed strip)
// in memory. Callers zero a VKTIFFWriterState, fill its image fields, then
// call VKTIFFSetUpDirectory, VKTIFFWriteHeader and VKTIFFReserveImageData,
// and then put exactly the image bytes, row by row from the top, samples in
// the order of the photometric interpretation followed by the alpha sample.
// Nothing else may be appended between the header and the reservation: the
// strip offset in the directory is computed in advance.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

// Colour modes of the state.
constexpr int32_t kVKTIFFModeBitmap = 1;  // 1 bit, white is zero
constexpr int32_t kVKTIFFModeGray = 2;
constexpr int32_t kVKTIFFModeRGB = 3;
constexpr int32_t kVKTIFFModeCMYK = 4;
constexpr int32_t kVKTIFFModeIndexed = 255;
constexpr int32_t kVKTIFFModeLab = 311;

// Bytes of image data one TIFF may hold (its strip byte count is a LONG and
// the state counts in int32); larger images are not set up.
constexpr int64_t kVKTIFFMaxImageBytes = INT32_MAX;

constexpr uint16_t kVKTIFFBigEndian = 0x4D4D;     // "MM"
constexpr uint16_t kVKTIFFLittleEndian = 0x4949;  // "II"

// One 12-byte directory entry. The value field holds a LONG, a SHORT (in
// its first two bytes) or two SHORTs, as valueShorts says.
struct VKTIFFDirectoryEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;
  // 0: value is one 32-bit value or one SHORT as the type says; 2: value
  // holds two SHORTs, the first in its upper half.
  int32_t valueShorts = 0;
};

constexpr int32_t kVKTIFFMaxEntries = 20;

struct VKTIFFWriterState {
  int32_t width = 0;
  int32_t height = 0;
  int32_t colorMode = 0;
  // 1, 8 or 16.
  int32_t bitsPerSample = 0;
  // Kept by callers for their own use; the writer ignores them.
  int32_t bytesPerPixel = 0;
  int32_t rowBytes = 0;
  // Pixels per inch; 0 means 72.
  double xResolution = 0;
  double yResolution = 0;
  // Alpha samples per pixel (0 or 1).
  int32_t extraSamples = 0;
  // Photoshop image resources (tag 34377) and colour profile (tag 34675),
  // borrowed; the lengths say how many bytes are written.
  VKData *imageResources = nullptr;
  int32_t imageResourcesLength = 0;
  VKData *iccProfile = nullptr;
  int32_t iccProfileLength = 0;

  uint16_t byteOrder = 0;
  uint16_t magic = 0;
  uint32_t firstDirectoryOffset = 0;
  int16_t entryCount = 0;
  VKTIFFDirectoryEntry entries[kVKTIFFMaxEntries] = {};
  // Red, green and blue tables of 256 values each (indexed mode).
  uint16_t palette[768] = {};

  // The file being built; created by VKTIFFSetUpDirectory.
  VKRef<VKData> output;
  // Next byte of the reserved image area; null outside it.
  uint8_t *writePosition = nullptr;
  int32_t imageOffset = 0;
  int32_t remaining = 0;
  // Kept by callers (height x row bytes); the writer ignores it.
  int32_t imageByteCount = 0;
};

// Creates the output and fills the header and the directory entries; the
// Lab flag makes mode 311 a CIELab image instead of RGB. Leaves no output
// when the image is larger than kVKTIFFMaxImageBytes or its sizes are
// negative.
void VKTIFFSetUpDirectory(VKTIFFWriterState *state, int labFlag);
// Appends the header, the entries, a zero next-directory offset and the
// value blocks.
void VKTIFFWriteHeader(VKTIFFWriterState *state);
// Appends the image area (not cleared) and points the write position at it.
void VKTIFFReserveImageData(VKTIFFWriterState *state);
// Stores byte in the image area while room is left; after that it is
// appended at the end of the output.
void VKTIFFPutByte(VKTIFFWriterState *state, uint8_t byte);
// The same for count bytes at once.
void VKTIFFPutBytes(VKTIFFWriterState *state, const uint8_t *bytes, int64_t count);
// The next count bytes of the reserved image area, to be filled by the
// caller as VKTIFFPutBytes would put them; null (nothing taken) when the
// area has fewer left.
uint8_t *VKTIFFTakeImageArea(VKTIFFWriterState *state, int64_t count);
void VKTIFFAppendBytes(VKTIFFWriterState *state, const void *bytes, int64_t count);
// Appends the entry's 12 bytes in the state's byte order, its value field
// written as typeOverride says (or as its own type when 0). Each field is put
// in that order as it is appended, so no entry is byte-swapped in place
// first (no separate VKTIFFSwapEntry step) and the caller's entry stays as
// it was.
void VKTIFFWriteEntry(VKTIFFWriterState *state, const VKTIFFDirectoryEntry &entry,
                      uint16_t typeOverride);

// An 8-bit grey TIFF of width x height pixels at 72 pixels per inch, every
// pixel 0xCC; null when width or height is below 1. Owned by the caller.
VKData *VKMakeGrayTIFF(int32_t width, int32_t height);
