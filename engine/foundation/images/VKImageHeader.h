#pragma once

// The one reader of raster image headers (TIFF, JPEG, GIF, BMP) below the
// image services and the image export: the fields each header gives, read
// without decoding pixels and without reading outside the bytes, and the
// rules that turn them into pixels per inch and a colour mode. The callers
// copy them into their own image records and add what else they read.

#include <cstdint>
#include <optional>

#include "engine/foundation/images/VKTIFFDirectory.h"

// Pixels per inch when a header gives no usable resolution.
constexpr double kVKImageHeaderDefaultResolution = 72.0;

// ----- Formats

// The file formats the first bytes of an image announce.
enum class VKImageSignature : uint8_t { none, tiff, jpeg, png, gif, bmp, pdf, eps, photoshop };

// The format of the first four bytes (fewer bytes count as zeros): TIFF
// ("II*\0", "MM\0*"), JPEG (FF D8), PNG, "GIF", "BM", "%PDF", EPS ("%!PS" or
// the mark of a DOS EPS file) or Photoshop ("8BPS"); none for another start.
VKImageSignature VKImageSignatureOf(const uint8_t *bytes, int64_t length);

// ----- TIFF

// The fields of a TIFF's first directory that describe its image, as the
// file gives them (the first value of each; the last entry of a repeated
// tag).
struct VKTIFFHeaderFields {
  // "42" after the byte order, and a directory of at most 4096 entries that
  // lies wholly inside the bytes.
  bool wellFormed = false;
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
  std::optional<uint32_t> bitsPerSample;
  uint32_t bitsPerSampleCount = 0;  // how many values the bits entry holds
  std::optional<uint32_t> samplesPerPixel;
  std::optional<uint32_t> photometric;
  std::optional<uint32_t> planarConfiguration;
  std::optional<uint32_t> resolutionUnit;
  std::optional<uint32_t> extraSamples;  // the count of the extra-samples entry
  double xResolution = 0;                // as given, in its unit; 0 when absent or unreadable
  double yResolution = 0;
};

// The fields of a directory already read.
VKTIFFHeaderFields VKReadTIFFHeaderFields(const VKTIFFDirectory &tiff);

// Pixels per inch of the fields: values in dots per centimetre scaled, 72
// where the file gives none or no absolute unit (1); both 72 when either is
// below 1 (a writer's 1/65536 for none, which would make a page of millions
// of points).
void VKTIFFResolutionPerInch(const VKTIFFHeaderFields &fields, double *x, double *y);

// The colour mode of a photometric interpretation (1 bitmap, 2 grey, 3 RGB,
// 4 CMYK, 255 indexed, 311 Lab, the codes of the image records); 0 for one
// the reader does not know.
int32_t VKTIFFPhotometricColourMode(uint32_t photometric, uint32_t bitsPerSample);

// ----- JPEG

// A JPEG marker (0xFFxx) that starts a frame (SOF0 ... SOF15 but DHT, JPG
// and DAC).
bool VKIsJPEGFrameMarker(uint32_t marker);

// Walks the marker segments of JPEG data from its start-of-image marker up
// to the first scan or the end-of-image marker, calling
// visit(marker, body, bodyLength) for each segment with a body (fill bytes
// and the markers without one are passed over); visit answers false to
// stop. The walk also ends at a byte that starts no marker, a length under
// 2 or a segment that runs past the bytes. False without the start-of-image
// marker.
template <typename Visit>
bool VKWalkJPEGSegments(const uint8_t *bytes, int64_t length, Visit visit) {
  if (bytes == nullptr || length < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  int64_t at = 2;
  while (at <= length - 2 && bytes[at] == 0xFF) {
    if (bytes[at + 1] == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const uint32_t marker = VKLoadBE16(bytes + at);
    if (marker == 0xFFD9 || marker == 0xFFDA) break;
    if (marker == 0xFF01 || (marker >= 0xFFD0 && marker <= 0xFFD7)) {  // no segment
      at += 2;
      continue;
    }
    if (at + 4 > length) break;
    const int64_t segment = VKLoadBE16(bytes + at + 2);
    if (segment < 2 || segment > length - at - 2) break;
    if (!visit(marker, bytes + at + 4, segment - 2)) break;
    at += 2 + segment;
  }
  return true;
}

// The frame header of a start-of-frame segment's body.
struct VKJPEGFrame {
  int32_t bitsPerSample = 0;
  int32_t height = 0;
  int32_t width = 0;
  int32_t components = 0;
};
bool VKReadJPEGFrame(const uint8_t *body, int64_t length, VKJPEGFrame *frame);

// A JFIF segment's body: its version (major x 256 + minor) and density in
// pixels per inch (dots per centimetre scaled; a density without unit is
// taken as pixels per inch from 36 up, else 72). False for another APP0
// segment.
struct VKJFIFDensity {
  int32_t version = 0;
  double x = 0;
  double y = 0;
};
bool VKReadJFIFDensity(const uint8_t *body, int64_t length, VKJFIFDensity *density);

// ----- GIF and BMP

// The size, depth and resolution a GIF or BMP header gives. Missing bytes of
// a short header read as zeros; the signature is the caller's concern.
struct VKRasterHeaderFields {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  double xResolution = kVKImageHeaderDefaultResolution;  // pixels per inch
  double yResolution = kVKImageHeaderDefaultResolution;
};

// GIF: the logical screen's size at 72 dpi and 8 bits.
VKRasterHeaderFields VKReadGIFHeaderFields(const uint8_t *bytes, int64_t length);

// BMP: the core header (12 bytes) gives 16-bit sizes at 72 dpi; any other
// 32-bit sizes (a negative height counts by its size) and the resolution
// from pixels per metre, rounded to whole pixels per inch (72 for none).
VKRasterHeaderFields VKReadBMPHeaderFields(const uint8_t *bytes, int64_t length);
