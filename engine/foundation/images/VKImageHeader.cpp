/*
 * Recognises image formats by their first bytes and pulls size, depth and resolution out of TIFF,
 * JPEG, GIF and BMP headers. The functions keep no state and work on bytes or a parsed directory
 * supplied by the caller. Short input is either padded with zeros in a fixed local buffer
 * (signature, GIF, BMP) or refused by a length check (the JPEG segments), so later reads at fixed
 * offsets stay in bounds. TIFF takes two steps: the fields are collected as stored, then
 * VKTIFFResolutionPerInch turns them into pixels per inch.
 */
#include "engine/foundation/images/VKImageHeader.h"

#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"

namespace {

constexpr uint32_t kMostDirectoryEntries = 4096;
constexpr double kCentimetresPerInch = 2.54;
// Densities without a unit often state only a pixel aspect ratio, such as 1 by 1; below this value
// they are not believed as a resolution.
constexpr double kLeastAspectDensity = 36;

// A RATIONAL entry's value at the offset it gives; any other type's first
// value. 0 when it lies outside the bytes or divides by zero.
double resolutionValue(const VKTIFFDirectory &tiff, const VKTIFFEntry &entry) {
  if (!VKTIFFValueIsOffset(entry)) return tiff.number(entry);
  const int64_t at = tiff.offset(entry);
  // A RATIONAL is two 32-bit numbers, numerator first, so all 8 bytes must be there. 720000 over
  // 10000 gives 72.
  if (!tiff.fits(at, 8)) return 0;
  const uint32_t denominator = tiff.u32At(at + 4);
  return denominator == 0 ? 0 : static_cast<double>(tiff.u32At(at)) / denominator;
}

// The first length bytes of a header, zeros where the bytes are shorter.
template <size_t N>
void headerBytes(const uint8_t *bytes, int64_t length, uint8_t (&out)[N]) {
  // Cleared first, so bytes past a short input read as zeros instead of leftover stack contents. N
  // comes from the array itself, which keeps the copy within it.
  std::memset(out, 0, N);
  if (bytes != nullptr && length > 0)
    std::memcpy(out, bytes, static_cast<size_t>(length < static_cast<int64_t>(N) ? length : N));
}

}  // namespace

VKImageSignature VKImageSignatureOf(const uint8_t *bytes, int64_t length) {
  uint8_t header[4];
  headerBytes(bytes, length, header);
  // Loaded big-endian so the constants below read in file order. Shorter marks are compared after
  // shifting the other bytes away, so a two-byte "BM" is still recognised.
  const uint32_t first = VKLoadBE32(header);
  if (first == 0x4D4D002A || first == 0x49492A00) return VKImageSignature::tiff;
  if (first >> 16 == 0xFFD8) return VKImageSignature::jpeg;
  if (first == 0x89504E47) return VKImageSignature::png;                         // 0x89 "PNG"
  if (first >> 8 == 0x474946) return VKImageSignature::gif;                      // "GIF"
  if (first >> 16 == 0x424D) return VKImageSignature::bmp;                       // "BM"
  if (first == 0x25504446) return VKImageSignature::pdf;                         // "%PDF"
  if (first == 0x25215053 || first == 0xC5D0D3C6) return VKImageSignature::eps;  // "%!PS"
  if (first == 0x38425053) return VKImageSignature::photoshop;                   // "8BPS"
  return VKImageSignature::none;
}

VKTIFFHeaderFields VKReadTIFFHeaderFields(const VKTIFFDirectory &tiff) {
  VKTIFFHeaderFields fields;
  // Fewer entries than declared means that the directory was cut short. The fields are filled in
  // all the same, so callers that need a sound directory must check wellFormed themselves.
  fields.wellFormed = tiff.magic() == 42 && tiff.hasDirectory() &&
                      tiff.declaredCount() <= kMostDirectoryEntries &&
                      tiff.entries().size() == tiff.declaredCount();
  // Each match overwrites the field, which is why the last entry of a repeated tag wins.
  for (const VKTIFFEntry &entry : tiff.entries()) {
    switch (entry.tag) {
      case 256:
        fields.width = tiff.number(entry);
        break;
      case 257:
        fields.height = tiff.number(entry);
        break;
      case 258:
        fields.bitsPerSample = tiff.number(entry);
        // The count is kept beside the first value because a file may give one depth per sample:
        // an RGB image with 8, 8, 8 yields 8 and a count of 3.
        fields.bitsPerSampleCount = entry.count;
        break;
      case 262:
        fields.photometric = tiff.number(entry);
        break;
      case 277:
        fields.samplesPerPixel = tiff.number(entry);
        break;
      case 282:
        fields.xResolution = resolutionValue(tiff, entry);
        break;
      case 283:
        fields.yResolution = resolutionValue(tiff, entry);
        break;
      case 284:
        fields.planarConfiguration = tiff.number(entry);
        break;
      case 296:
        fields.resolutionUnit = tiff.number(entry);
        break;
      case 338:
        // Only the number of extra samples is kept, not what they mean.
        fields.extraSamples = entry.count;
        break;
      default:
        break;
    }
  }
  return fields;
}

void VKTIFFResolutionPerInch(const VKTIFFHeaderFields &fields, double *x, double *y) {
  // TIFF defines inches (2) as the unit when the entry is absent. Units other than 1 and 3 are
  // treated as inches too.
  const uint32_t unit = fields.resolutionUnit.value_or(2);
  const double scale = unit == 3 ? kCentimetresPerInch : 1.0;
  const auto perInch = [unit, scale](double value) {
    // A value of 0, which resolutionValue gives for unreadable entries, falls back on its own
    // axis: 300 and 0 become 300 and 72. In centimetres, 100 becomes 254.
    return unit != 1 && value > 0 ? value * scale : kVKImageHeaderDefaultResolution;
  };
  *x = perInch(fields.xResolution);
  *y = perInch(fields.yResolution);
  // Tested after scaling, and it resets both axes: 300 by 1/65536 becomes 72 by 72, not a badly
  // stretched 300 by 72.
  if (*x < 1 || *y < 1) *x = *y = kVKImageHeaderDefaultResolution;
}

int32_t VKTIFFPhotometricColourMode(uint32_t photometric, uint32_t bitsPerSample) {
  switch (photometric) {
    case 0:
    case 1:
      // The two grey interpretations differ in whether 0 is white or black, which the mode does
      // not carry; only a depth of 1 makes a bitmap.
      return bitsPerSample == 1 ? 1 : 2;
    case 2:
    case 6:  // YCbCr: RGB stored as luminance and chrominance
      return 3;
    case 3:
      return 255;
    case 5:
      return 4;
    case 8:
    case 9:
    case 10:
      return 311;
    default:
      return 0;
  }
}

bool VKIsJPEGFrameMarker(uint32_t marker) {
  return marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 &&
         marker != 0xFFCC;
}

bool VKReadJPEGFrame(const uint8_t *body, int64_t length, VKJPEGFrame *frame) {
  // The body starts after the segment's length field: one byte of depth, two each of height and
  // width, one of component count. On false the frame is left as it was. The sizes are passed on
  // unchecked, so a height of 0 reaches the caller.
  if (body == nullptr || length < 6) return false;
  frame->bitsPerSample = body[0];
  frame->height = VKLoadBE16(body + 1);
  frame->width = VKLoadBE16(body + 3);
  frame->components = body[5];
  return true;
}

bool VKReadJFIFDensity(const uint8_t *body, int64_t length, VKJFIFDensity *density) {
  // Twelve bytes cover the identifier with its closing zero (5), the version (2), the units (1)
  // and the two densities (4).
  if (body == nullptr || length < 12 || std::memcmp(body, "JFIF", 4) != 0) return false;
  // Version 1.02 becomes 258.
  density->version = body[5] * 256 + body[6];
  const uint8_t units = body[7];
  double x = VKLoadBE16(body + 8);
  double y = VKLoadBE16(body + 10);
  if (units == 0) {
    // One low axis resets both, so 1 by 1 becomes 72 by 72, while 300 by 300 without a unit is
    // kept.
    if (x < kLeastAspectDensity || y < kLeastAspectDensity) x = y = kVKImageHeaderDefaultResolution;
  } else if (units == 2) {
    // Dots per centimetre: 118 becomes 299.72, which is not rounded. Units other than 0 and 2
    // leave the numbers as they are.
    x *= kCentimetresPerInch;
    y *= kCentimetresPerInch;
  }
  density->x = x;
  density->y = y;
  return true;
}

VKRasterHeaderFields VKReadGIFHeaderFields(const uint8_t *bytes, int64_t length) {
  uint8_t header[10];
  headerBytes(bytes, length, header);
  VKRasterHeaderFields fields;
  // The first six bytes hold the signature and version; the logical screen's width and height
  // follow, low byte first.
  fields.width = VKLoadLE16(header + 6);
  fields.height = VKLoadLE16(header + 8);
  fields.bitsPerPixel = 8;
  return fields;
}

VKRasterHeaderFields VKReadBMPHeaderFields(const uint8_t *bytes, int64_t length) {
  // Pixels per metre to whole pixels per inch, as BMP writers round them.
  constexpr double kPixelsPerMetrePerDPI = 39.361111111;
  // Holds the 14-byte file header and the 40 bytes of the common information header, which reach
  // past the resolution fields read below.
  uint8_t header[54];
  headerBytes(bytes, length, header);
  VKRasterHeaderFields fields;
  // The size of the second header tells the two layouts apart. The core one packs its sizes into
  // 16 bits, which moves the depth from offset 28 to 24, and it has no resolution, so the default
  // of 72 stands.
  if (VKLoadLE32(header + 14) == 12) {
    fields.width = VKLoadLE16(header + 18);
    fields.height = VKLoadLE16(header + 20);
    fields.bitsPerPixel = static_cast<int16_t>(VKLoadLE16(header + 24));
    return fields;
  }
  fields.width = static_cast<int32_t>(VKLoadLE32(header + 18));
  // A negative height marks rows stored top row first; the image is as
  // many rows high, and taken as it stands it would give no size at all.
  const auto height = static_cast<int32_t>(VKLoadLE32(header + 22));
  // INT32_MIN has no positive counterpart in 32 bits and negating it would overflow, so it counts
  // as no height.
  fields.height = height == INT32_MIN ? 0 : height < 0 ? -height : height;
  fields.bitsPerPixel = static_cast<int16_t>(VKLoadLE16(header + 28));
  const auto perInch = [](uint32_t perMetre) {
    const auto dpi =
        static_cast<int32_t>(static_cast<int32_t>(perMetre) / kPixelsPerMetrePerDPI + 0.5);
    return dpi > 0 ? static_cast<double>(dpi) : kVKImageHeaderDefaultResolution;
  };
  fields.xResolution = perInch(VKLoadLE32(header + 38));
  fields.yResolution = perInch(VKLoadLE32(header + 42));
  return fields;
}
