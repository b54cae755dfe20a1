// Bitmap pictures of QuarkXPress previews to TIFF: an image header, an
// optional colour description with a palette, and up to six planes of
// samples (alpha first, then the colour channels). Every read is checked
// against the picture data; a missing plane gives the documented defaults.

#include <algorithm>
#include <cstring>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/readers/quark/VKQuarkPicture.h"

namespace vkReader {

namespace {

// Turns one picture entry into an 8-bit TIFF: header fields and palette go into the converter,
// plane records become cursors, the number of filled planes picks the layout, and the rows are
// then written in order. Bytes bounds the parsing, and its end is narrowed once the entry's size
// is known. Plane keeps its position from pixel to pixel, so rows can be read only once, top to
// bottom. The layout must be settled before the TIFF directory is set up, because it decides the
// bytes put per pixel. Codes hold their first character in the top byte, so little-endian reads
// match them when stored reversed.
constexpr uint32_t code(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint8_t>(text[3]);
}

constexpr int kMaxPlanes = 6;
constexpr int64_t kPlaneHeaderSize = 144;
constexpr int32_t kMaxSide = 10000000;

// Little-endian reads that answer 0 outside [start, end).
struct Bytes {
  const uint8_t *start;
  const uint8_t *end;
  // Compares the count with the bytes left instead of forming p + count, so a huge count cannot
  // overflow. A pointer past the end leaves a negative remainder and fails even for a count of 0.
  bool has(const uint8_t *p, int64_t count) const {
    return p != nullptr && p >= start && count >= 0 && count <= end - p;
  }
  // A failed read looks the same as a stored 0, so callers that must tell them apart call has()
  // first.
  uint32_t u32(const uint8_t *p) const {
    if (!has(p, 4)) return 0;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  int32_t i32(const uint8_t *p) const { return static_cast<int32_t>(u32(p)); }
  uint16_t u16(const uint8_t *p) const {
    return has(p, 2) ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
  }
  // p + offset when that stays within the data (end included), else null.
  const uint8_t *at(const uint8_t *p, int64_t offset) const {
    // The offset is tested before it is added, and may be negative. With 100 bytes and p at 40,
    // offsets from -40 to 60 pass; 60 gives the end itself, which still needs has() before a read.
    if (p == nullptr || p < start || p > end) return nullptr;
    if (offset < start - p || offset > end - p) return nullptr;
    return p + offset;
  }
};

// Accepts a tag in either byte order: for 0x11223344 the reversed form is 0x44332211.
bool isEither(uint32_t value, uint32_t wanted) {
  const uint32_t reversed =
      (wanted >> 24) | (wanted >> 8 & 0xFF00) | (wanted << 8 & 0xFF0000) | (wanted << 24);
  return value == wanted || value == reversed;
}

// A read cursor over one plane. The default state is an absent plane, whose reads report no sample
// and whose advances do nothing.
struct Plane {
  bool present = false;
  const uint8_t *samples = nullptr;
  const uint8_t *end = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  int32_t bits = 8;
  // A constant plane never advances, so every pixel of the image reads its first sample.
  bool constant = false;
  uint32_t tag = 0;
  int64_t padding = 0;

  bool hasSample(int64_t count = 1) const {
    return present && samples != nullptr && count <= end - samples;
  }
  // Gives -1 for a missing sample so that the caller can choose its own default; word() cannot
  // signal this and gives 0.
  int byte() const { return hasSample() ? *samples : -1; }
  uint16_t word() const {
    return hasSample(2) ? static_cast<uint16_t>(samples[0] | samples[1] << 8) : 0;
  }
  // Stops at the end of the data, so a truncated plane simply runs out and later reads report no
  // sample.
  void advance(int64_t count) {
    if (!present || constant || samples == nullptr) return;
    samples += std::min<int64_t>(count, end - samples);
  }
  void endRow() { advance(padding); }
};

// Rounds partial bytes up: 10 pixels take 2 bytes at 1 bit, and 5 pixels take 3 bytes at 4 bits.
// Other depths count one byte a pixel; the caller doubles this for 16-bit images.
int64_t bytesPerRow(int32_t width, int32_t bits) {
  if (bits == 1) return (static_cast<int64_t>(width) + 7) / 8;
  if (bits == 4) return (static_cast<int64_t>(width) + 1) / 2;
  return width;
}

// Reads one sample and steps past it. Dividing by 257 maps 0..65535 onto 0..255 exactly at both
// ends, for example 32896 to 128. A missing sample becomes 0.
uint8_t sample8(Plane &plane, bool wide) {
  if (wide) {
    const uint16_t value = plane.word();
    plane.advance(2);
    return static_cast<uint8_t>(value / 257);
  }
  const int value = plane.byte();
  plane.advance(1);
  return static_cast<uint8_t>(std::max(value, 0));
}

}  // namespace

// Blends the three colour bytes with white and leaves the alpha byte as it was, so a second call
// on a partly transparent pixel would lighten it again. Black at alpha 128 becomes (0 + 127 * 255)
// / 255 = 127.
void VKCompositeOverWhite(uint8_t *pixel) {
  if (pixel == nullptr) return;
  const int alpha = pixel[3];
  if (alpha == 255) return;
  for (int index = 0; index < 3; ++index) {
    pixel[index] =
        alpha == 0 ? 255 : static_cast<uint8_t>((pixel[index] * alpha + (255 - alpha) * 255) / 255);
  }
}

// Returns 0 once all rows are written and -1 when the entry is refused. Converter fields are
// filled in along the way, so after a -1 they may hold values from the refused entry.
int32_t VKQuarkBitmapToTIFF(VKQuarkPictureConverter *converter, const uint8_t *entry) {
  if (converter == nullptr || converter->dataStart == nullptr) return -1;
  Bytes data{converter->dataStart, converter->dataEnd};
  if (!data.has(entry, 32)) return -1;
  // Without a request the version is 0, which selects the description layout used below 2816.
  const int32_t version = converter->request != nullptr ? converter->request->formatVersion : 0;

  // 1. The header.
  const int32_t size = data.i32(entry + 16);
  if (size < 1) return -1;
  // The size counts from byte 16 of the entry, so a size of 100 ends at entry + 116.
  const uint8_t *end = data.at(entry, 16 + static_cast<int64_t>(size));
  if (end == nullptr) end = data.end;  // the data stops before the stated end
  // From here on the palette and plane reads stop at the end of this entry, not at the end of the
  // whole picture data. The start is unchanged, so backward offsets may still reach earlier data.
  data.end = end;
  converter->imageDataSize = size;
  const uint32_t tag = data.u32(entry + 28);
  const uint8_t *header = isEither(tag, code("GSIM"))  ? entry + 86
                          : isEither(tag, 0x00004D49u) ? entry + 82
                                                       : entry + 24;
  if (!data.has(header, 44)) return -1;
  converter->width = data.i32(header);
  converter->height = data.i32(header + 4);
  converter->bitsPerSample = data.i32(header + 8);
  const int32_t headerLength = data.i32(header + 36);
  if (headerLength < 1 || headerLength > size) return -1;
  if (converter->width < 1 || converter->width > kMaxSide || converter->height < 1 ||
      converter->height > kMaxSide || converter->bitsPerSample < 1 || converter->bitsPerSample > 16)
    return -1;
  // Computed in 64 bits, as two sides of 10000000 give 10^14. A stated size of 1000 allows 8 *
  // 1000 + 65536 = 73536 pixels. The factor 5 is the widest output, CMYK with alpha at one byte
  // each.
  const int64_t pixels = static_cast<int64_t>(converter->width) * converter->height;
  // Planes take at least one bit a pixel unless constant: an image far
  // larger than its data is refused rather than allocated.
  if (pixels > 8 * static_cast<int64_t>(size) + 65536 || pixels * 5 > kVKTIFFMaxImageBytes)
    return -1;

  // 2. The colour description and the palette.
  const uint8_t *description = header + 44;
  // The header length counts from the colour description, not from the start of the header.
  const uint8_t *firstPlane = data.at(description, headerLength);
  if (firstPlane == nullptr) return -1;
  // Bit 0 permits a palette in the two-plane layout, bit 1 marks Lab samples, and bit 2 says that
  // zero is black, which is the starting assumption.
  converter->imageFlags = 1u << 2;
  const uint32_t word = data.u32(description);
  uint32_t spaceCode = 0;
  // This must be tested before the low bit: the code ends in the character '1', 0x31, which is odd
  // and would pass the next test too.
  if (word == code("ccs1")) {
    converter->imageFlags |= 1u << 1;
  } else if ((word & 1) != 0) {
    converter->imageFlags |= 1u << 0;
    const uint8_t *q = description + 4;
    // Newer versions may put one or two words of value 1 before the space code. With both present
    // the code is read at description + 12.
    if (version >= 2816 && data.u32(q) == 1) {
      q = description + 8;
      if (data.u32(q) == 1) q = description + 12;
    }
    spaceCode = data.u32(q);
    const uint8_t *countAt = nullptr;
    // These three spaces carry no palette, so the count pointer stays null and the palette fields
    // are not touched.
    if (spaceCode != code("DNCS") && spaceCode != code("gray") && spaceCode != code("rgb ")) {
      // The table's length is at byte 20 and counts from byte 32. Its end must fall strictly
      // between the description and the first plane, or the palette is ignored.
      const uint8_t *tableEnd = data.at(q, 32 + static_cast<int64_t>(data.i32(q + 20)));
      if (tableEnd != nullptr && tableEnd > description && tableEnd < firstPlane &&
          tableEnd < data.end) {
        if (version < 2816) {
          countAt = tableEnd;
        } else {
          const uint8_t *secondAt = q + 32;
          if (data.u32(secondAt) == 1) secondAt = q + 40;
          const uint32_t second = data.u32(secondAt);
          // The second code replaces the first, and the entry count below depends on it. For "rgb
          // " the byte count follows the table; for other palette spaces it directly follows this
          // code.
          spaceCode = second;
          if (second != code("DNCS")) countAt = second == code("rgb ") ? tableEnd : secondAt + 4;
        }
      }
    }
    if (countAt != nullptr && data.has(countAt, 4)) {
      const int32_t b = data.i32(countAt);
      converter->paletteBytes = b;
      converter->palette = countAt + 4;
      int32_t entries = 0;
      // The byte count decides the entry format: 768 bytes make 256 entries of three, while 64
      // bytes in a 4-bit image make 16 entries of four.
      if (b > 256) {
        converter->paletteKind = 0;
        entries = b / 3;
      } else if (b == 256) {
        converter->paletteKind = 1;
        entries = 256;
      } else if (converter->bitsPerSample == 4) {
        converter->paletteKind = 2;
        entries = b / 4;
      } else {
        converter->paletteKind = 1;
        if (spaceCode == code("rgb ")) {
          entries = b / 3;
        } else if (b < 255) {
          // Short palettes outside "rgb " are not used as colour tables, so bit 0 is cleared. A
          // two-byte palette of a 1-bit image only sets the polarity: a first byte of 0 means zero
          // is black.
          converter->imageFlags &= static_cast<uint8_t>(~1u);
          if (b == 2 && converter->bitsPerSample == 1) {
            const bool firstZero = data.has(converter->palette, 1) && converter->palette[0] == 0;
            converter->imageFlags = static_cast<uint8_t>((converter->imageFlags & ~(1u << 2)) |
                                                         (firstZero ? 1u << 2 : 0u));
          }
        } else {
          entries = 255;
        }
      }
      // A count outside 1..256 becomes 256, for example 1000 bytes giving 333 entries. Entries
      // that then lie beyond the data are caught by has() when the table is copied.
      if (entries < 1 || entries > 256) entries = 256;
      converter->paletteEntries = static_cast<int16_t>(entries);
    }
  }

  // 3. The planes.
  Plane planes[kMaxPlanes];
  int filled = 0;
  // At most six slots are filled; the count is capped so that a damaged
  // count cannot walk thousands of 'mask' records.
  int records = static_cast<int>(std::clamp<int32_t>(data.i32(firstPlane), 0, 64));
  // The count shares its position with the first word of the first record. Zero or less is taken
  // as two records.
  if (data.i32(firstPlane) <= 0) records = 2;
  const uint8_t *record = firstPlane;
  int slot = 0;
  for (int index = 0; index < records && slot < kMaxPlanes; ++index) {
    if (!data.has(record, kPlaneHeaderSize)) break;
    if (index > 0) {
      // Records after the first must begin with 0, and their second word may not exceed the number
      // of planes filled so far; anything else ends the list.
      if (data.i32(record) != 0 || data.i32(record + 4) > filled) break;
    }
    uint8_t head[kPlaneHeaderSize];
    std::memcpy(head, record, kPlaneHeaderSize);
    // A nonzero value is half the signed distance to another record, whose last 20 bytes replace
    // this one's. They hold the constant mark and the bit depth; the size and row length remain
    // the record's own. The change is made in a copy, so the picture data stays untouched.
    const int32_t substitute = data.i32(record + 76);
    if (substitute != 0) {
      const uint8_t *from = data.at(record, 2 * static_cast<int64_t>(substitute));
      if (from != nullptr && data.has(from, kPlaneHeaderSize))
        std::memcpy(head + 124, from + 124, 20);
    }
    Bytes local{head, head + kPlaneHeaderSize};
    Plane plane;
    plane.present = true;
    plane.tag = local.u32(head + 36);
    plane.width = local.i32(head + 48);
    plane.height = local.i32(head + 52);
    plane.rowBytes = local.i32(head + 56);
    plane.constant = local.u16(head + 138) == 2;
    plane.bits = local.i32(head + 140);
    plane.samples = record + kPlaneHeaderSize;
    plane.end = data.end;
    if (plane.width > converter->width) return -1;
    // A later plane smaller than the image ends the list and keeps the planes before it, whereas a
    // plane wider than the image refuses the whole picture.
    if (index > 0 && (plane.width < converter->width || plane.height < converter->height)) break;
    int64_t row = bytesPerRow(plane.width, plane.bits);
    if (converter->bitsPerSample == 16) row *= 2;
    // Bytes to skip after each row: 10 pixels at 8 bits with 12 bytes a row leave 2. A row length
    // that is too short gives 0, never a step back.
    plane.padding = std::max<int64_t>(0, plane.rowBytes - row);
    planes[slot] = plane;
    if (plane.tag == code("SPOT")) {
      filled = index + 1;
      break;
    }
    // A 'mask' record does not use up its slot, so the next record overwrites it.
    if (plane.tag != code("mask")) ++slot;
    filled = std::max(filled, slot);
    // The next record must lie further on in the data, so the walk cannot loop or go back.
    const uint8_t *next = data.at(record, 28 + static_cast<int64_t>(data.i32(record + 24)));
    if (next == nullptr || next <= record || next >= data.end) break;
    record = next;
  }
  filled = std::min(filled, kMaxPlanes);
  // No plane header lies within the data: there are no samples to write.
  for (int index = filled; index < kMaxPlanes; ++index) planes[index].present = false;
  if (filled == 0) return -1;

  // 4. Resolution.
  const VKQuarkPreviewRequest *request = converter->request;
  const double *bounds = request != nullptr ? request->bounds : nullptr;
  // Bounds of zero width or height would divide by zero: 72 is kept.
  if (bounds != nullptr && (bounds[0] != 0 || bounds[1] != 0 || bounds[2] != 0 || bounds[3] != 0) &&
      bounds[3] != bounds[1] && bounds[2] != bounds[0]) {
    // Bounds are in units of 1/72 inch here: 300 pixels across a width of 144 give 300 / 144 * 72
    // = 150.
    converter->xResolution = converter->width / (bounds[3] - bounds[1]) * 72;
    converter->yResolution = converter->height / (bounds[2] - bounds[0]) * 72;
  } else {
    converter->xResolution = converter->yResolution = 72;
  }

  // 5. The layout.
  int32_t mode = kVKTIFFModeRGB;
  bool alpha = true;
  switch (filled) {
    // The only plane sits in slot 0, the usual place for alpha, so the pixel loop takes its grey
    // values from there and no alpha is written.
    case 1:
      converter->sourceKind = 255;
      mode = kVKTIFFModeGray;
      alpha = false;
      break;
    case 2: {
      bool usePalette = converter->bitsPerSample > 1 && (converter->imageFlags & 1) != 0 &&
                        converter->palette != nullptr && converter->paletteEntries > 0 &&
                        planes[0].tag != code("LPHA") && !planes[0].constant;
      if (usePalette) {
        // Kind 1 is compared as one-byte entries.
        const int stride = converter->paletteKind == 2 ? 4 : (converter->paletteKind == 1 ? 1 : 3);
        const int checked = converter->paletteKind == 1 ? 1 : 3;
        // A palette that maps each index to itself, such as entry 7 holding 7, 7, 7, is plain
        // grey, so the image is written as grey without a table. Running out of data ends the
        // comparison with the result so far.
        bool identity = true;
        for (int index = 0; identity && index < converter->paletteEntries; ++index) {
          const uint8_t *entryBytes = converter->palette + static_cast<int64_t>(index) * stride;
          if (!data.has(entryBytes, checked)) break;
          for (int k = 0; k < checked; ++k) identity = identity && entryBytes[k] == index;
        }
        usePalette = !identity;
      }
      if (usePalette) {
        converter->sourceKind = 4;
        mode = kVKTIFFModeIndexed;
        const int stride = converter->paletteKind == 2 ? 4 : 3;
        for (int index = 0; index < 256; ++index) {
          const uint8_t *entryBytes = converter->palette + static_cast<int64_t>(index) * stride;
          const bool inPalette = index < converter->paletteEntries && data.has(entryBytes, 3);
          for (int k = 0; k < 3; ++k) {
            // The table holds 256 reds, then 256 greens, then 256 blues, so green of index 5 is at
            // 261. The factor 257 widens 255 to 65535. Indexes without an entry get a grey ramp.
            converter->tiff.palette[256 * k + index] =
                static_cast<uint16_t>((inPalette ? entryBytes[k] : index) * 257);
          }
        }
      } else {
        converter->sourceKind = 256;
        mode = kVKTIFFModeGray;
      }
      break;
    }
    case 3:
      // RGB from planes 1 to 3, of which plane 3 is never filled here: such
      // bitmaps come out white, as their content is not known.
      converter->sourceKind = 2;
      mode = kVKTIFFModeRGB;
      alpha = false;
      break;
    case 5:
      converter->sourceKind = 6;
      mode = kVKTIFFModeCMYK;
      break;
    // Four planes, alpha and three colours, arrive here, and so do six; the sixth and fifth are
    // not written.
    default:
      converter->sourceKind = 0;
      mode = kVKTIFFModeRGB;
      break;
  }
  if (request != nullptr && (request->flags & kQuarkPreviewNoAlpha) != 0) alpha = false;

  // 6. The TIFF.
  VKTIFFWriterState &tiff = converter->tiff;
  // Cleared first so that the test after set-up does not accept output left from an earlier
  // conversion.
  tiff.output = VKRef<VKData>();
  tiff.width = converter->width;
  tiff.height = converter->height;
  tiff.colorMode = mode;
  tiff.bitsPerSample = 8;
  tiff.xResolution = converter->xResolution;
  tiff.yResolution = converter->yResolution;
  // Must agree with the alpha flag used in the pixel loop, or the bytes put per pixel would not
  // match the directory.
  tiff.extraSamples = alpha ? 1 : 0;
  VKTIFFSetUpDirectory(&tiff, 0);
  if (!tiff.output) return -1;
  VKTIFFWriteHeader(&tiff);
  VKTIFFReserveImageData(&tiff);

  // 7. The pixels.
  const bool wide = converter->bitsPerSample == 16;
  const bool zeroIsBlack = (converter->imageFlags & (1u << 2)) != 0;
  const bool lab = (converter->imageFlags & (1u << 1)) != 0;
  Plane &alphaPlane = planes[0];
  auto put = [&tiff](int value) { VKTIFFPutByte(&tiff, static_cast<uint8_t>(value)); };
  for (int32_t y = 0; y < converter->height; ++y) {
    switch (converter->sourceKind) {
      case 0:
      case 2:
        for (int32_t x = 0; x < converter->width; ++x) {
          // Colour needs all three planes; if one is absent the pixel stays white and none of them
          // is read.
          const bool all = planes[1].present && planes[2].present && planes[3].present;
          uint8_t rgb[3] = {255, 255, 255};
          if (all) {
            for (int k = 0; k < 3; ++k) rgb[k] = sample8(planes[k + 1], wide);
            if (lab) {
              // The first sample scales to 0..100, and the other two are signed bytes, so 200
              // stands for -56.
              const double values[3] = {rgb[0] / 255.0 * 100,
                                        static_cast<double>(static_cast<int8_t>(rgb[1])),
                                        static_cast<double>(static_cast<int8_t>(rgb[2]))};
              uint16_t out[3];
              VKLabToRGB16(values, nullptr, out);
              for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(out[k] / 257);
            }
          }
          for (int k = 0; k < 3; ++k) put(rgb[k]);
          if (alpha) {
            const int value = alphaPlane.byte();
            put(value < 0 ? 255 : value);
          }
          if (converter->sourceKind == 0) alphaPlane.advance(1);
        }
        break;
      case 6:
        for (int32_t x = 0; x < converter->width; ++x) {
          const bool all =
              planes[1].present && planes[2].present && planes[3].present && planes[4].present;
          for (int k = 1; k <= 4; ++k) {
            // Stored values are inverted, so 200 is written as 55. If one of the four planes is
            // absent, all inks are written as 0.
            int value = 0;
            if (all) {
              if (wide) {
                value = (65535 - planes[k].word()) / 257;
                planes[k].advance(2);
              } else {
                value = 255 - std::max(planes[k].byte(), 0);
                planes[k].advance(1);
              }
            }
            put(value);
          }
          if (alpha) {
            const int value = alphaPlane.byte();
            put(value < 0 ? 255 : value);
          }
          alphaPlane.advance(1);
        }
        break;
      default: {
        // Grey (255, 256) and palette (4): plane 1 holds the grey values or
        // indexes, plane 0 the alpha. At 1 and 4 bits the alpha plane moves
        // on with each index byte in the palette layout too, so that every
        // pixel takes its own alpha rather than the row's first byte.
        const bool palette = converter->sourceKind == 4;
        const bool withAlphaPlane = converter->sourceKind != 255;
        Plane &values = planes[1];
        // The depth of plane 0 governs how plane 1 is unpacked as well.
        const int bits = alphaPlane.bits;
        if (bits == 1) {
          int source = 0;
          int alphaSource = 255;
          uint8_t mask = 0x80;
          for (int32_t x = 0; x < converter->width; ++x) {
            // A new byte is fetched every eight pixels. The mask starts afresh on each row, so a
            // 10-pixel row reads two bytes and ignores the last six bits.
            if (mask == 0x80) {
              source = values.byte();
              if (source < 0) source = palette ? 255 : 0;
              if (!palette && !zeroIsBlack) source = 255 - source;
              values.advance(1);
              alphaSource = alphaPlane.byte();
              if (alphaSource < 0) alphaSource = 255;
              if (withAlphaPlane) alphaPlane.advance(1);
            }
            put((source & mask) != 0 ? 255 : 0);
            if (alpha) put((alphaSource & mask) != 0 ? 255 : 0);
            mask = mask == 1 ? 0x80 : static_cast<uint8_t>(mask >> 1);
          }
        } else if (bits == 4) {
          for (int32_t x = 0; x < converter->width; x += 2) {
            int source = values.byte();
            if (palette) {
              if (source < 0) source = 255;
            } else {
              source = 255 - (source < 0 ? 0 : source);
              if (!zeroIsBlack) source = 255 - source;
            }
            values.advance(1);
            int alphaSource = alphaPlane.byte();
            if (alphaSource < 0) alphaSource = 255;
            if (withAlphaPlane) alphaPlane.advance(1);
            // An odd width leaves the low half of the last byte unwritten.
            for (int half = 0; half < 2 && x + half < converter->width; ++half) {
              const int shift = half == 0 ? 4 : 0;
              put(source >> shift & 0x0F);
              if (alpha) put((palette ? 0xF0 : 0) + (alphaSource >> shift & 0x0F));
            }
          }
        } else {
          for (int32_t x = 0; x < converter->width; ++x) {
            int value = 0;
            // With a single plane, plane 1 has no samples and the grey value comes from plane 0.
            if (palette || values.hasSample()) {
              value = sample8(values, wide && values.bits == 16);
            } else {
              value = sample8(alphaPlane, wide && alphaPlane.bits == 16);
            }
            put(value);
            if (alpha) {
              const int alphaValue = alphaPlane.byte();
              put(alphaValue < 0 ? 255 : alphaValue);
            }
            // For a single plane, sample8 has already moved plane 0 on; a second step would skip
            // every other pixel.
            if (withAlphaPlane) alphaPlane.advance(1);
          }
        }
        break;
      }
    }
    // Moves each plane over its row padding, so that the next row starts at its own first sample.
    for (Plane &plane : planes) {
      if (plane.present) plane.endRow();
    }
  }
  return 0;
}

}  // namespace vkReader
