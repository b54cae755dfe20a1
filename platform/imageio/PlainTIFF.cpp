#include "platform/imageio/PlainTIFF.h"

#include <tiff.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

namespace {

// Reads the fields of a classic TIFF directory, every offset and count
// checked against the file's length.
class Reader {
 public:
  Reader(const uint8_t *bytes, size_t length, bool bigEndian)
      : bytes_(bytes), length_(length), bigEndian_(bigEndian) {}

  bool has(uint64_t offset, uint64_t count) const {
    return offset <= length_ && count <= length_ - offset;
  }
  uint16_t u16(size_t at) const {
    return bigEndian_ ? static_cast<uint16_t>(bytes_[at] << 8 | bytes_[at + 1])
                      : static_cast<uint16_t>(bytes_[at + 1] << 8 | bytes_[at]);
  }
  uint32_t u32(size_t at) const {
    return bigEndian_ ? uint32_t{u16(at)} << 16 | u16(at + 2)
                      : uint32_t{u16(at + 2)} << 16 | u16(at);
  }

  // The values of the entry at `at` (SHORT, or LONG when allowLong), inline
  // or at their offset; false when they do not lie within the file.
  bool values(size_t at, std::vector<uint32_t> *out, uint32_t most, bool allowLong = true) const {
    const uint16_t type = u16(at + 2);
    const uint32_t count = u32(at + 4);
    const uint32_t size = type == TIFF_SHORT ? 2 : type == TIFF_LONG && allowLong ? 4 : 0;
    if (size == 0 || count == 0 || count > most) return false;
    const uint64_t total = uint64_t{count} * size;
    const uint64_t start = total <= 4 ? at + 8 : u32(at + 8);
    if (!has(start, total)) return false;
    out->resize(count);
    for (uint32_t index = 0; index < count; ++index) {
      const size_t place = static_cast<size_t>(start + uint64_t{index} * size);
      (*out)[index] = size == 2 ? u16(place) : u32(place);
    }
    return true;
  }

 private:
  const uint8_t *bytes_;
  size_t length_;
  bool bigEndian_;
};

constexpr uint32_t kMostStrips = 1u << 20;

uint8_t CMYKToRGB(uint32_t ink, uint32_t black) {
  return static_cast<uint8_t>((255 - black) * (255 - ink) / 255);
}

// Hands store(x, red, green, blue, alpha) the straight samples of each
// pixel of row y as DecodeImage gives them: libtiff premultiplies
// unassociated alpha, and the decoder straightens every alpha back. One
// loop per kind of image, with the stores inlined: this runs for every
// pixel of every file.
template <typename Store>
void ForEachPixel(const PlainTIFF &tiff, int32_t y, Store store) {
  const int32_t width = tiff.width;
  const uint8_t *source = tiff.samples + static_cast<size_t>(y) * tiff.rowBytes;
  const bool gray =
      tiff.kind == PlainTIFF::Kind::Gray || tiff.kind == PlainTIFF::Kind::InvertedGray;
  const uint32_t flip = tiff.kind == PlainTIFF::Kind::InvertedGray ? 255u : 0u;
  if (gray && tiff.bitsPerSample == 1) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t level = (source[x >> 3] >> (7 - (x & 7)) & 1u ? 255u : 0u) ^ flip;
      store(x, level, level, level, 255u);
    }
    return;
  }
  if (gray && tiff.alpha != PlainTIFF::Alpha::None) {
    // libtiff gives grey with alpha as it stands, whichever alpha it is;
    // the decoder straightens it.
    for (int32_t x = 0; x < width; ++x, source += 2) {
      const uint32_t alpha = source[1];
      const uint32_t level = source[0] ^ flip;
      const uint32_t sample = alpha == 255 ? level : StraightenSample(level, alpha);
      store(x, sample, sample, sample, alpha);
    }
    return;
  }
  switch (tiff.kind) {
    case PlainTIFF::Kind::Gray:
      for (int32_t x = 0; x < width; ++x) store(x, source[x], source[x], source[x], 255u);
      return;
    case PlainTIFF::Kind::InvertedGray:
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t gray = 255u - source[x];
        store(x, gray, gray, gray, 255u);
      }
      return;
    case PlainTIFF::Kind::Palette:
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t colour = tiff.palette[source[x]];
        store(x, colour & 0xFF, colour >> 8 & 0xFF, colour >> 16, 255u);
      }
      return;
    case PlainTIFF::Kind::CMYK:
      for (int32_t x = 0; x < width; ++x, source += 4)
        store(x, CMYKToRGB(source[0], source[3]), CMYKToRGB(source[1], source[3]),
              CMYKToRGB(source[2], source[3]), 255u);
      return;
    case PlainTIFF::Kind::RGB:
      break;
  }
  if (tiff.alpha == PlainTIFF::Alpha::None) {
    for (int32_t x = 0; x < width; ++x, source += 3)
      store(x, source[0], source[1], source[2], 255u);
    return;
  }
  const bool unassociated = tiff.alpha == PlainTIFF::Alpha::Unassociated;
  for (int32_t x = 0; x < width; ++x, source += 4) {
    const uint32_t alpha = source[3];
    uint32_t samples[3];
    for (int c = 0; c < 3; ++c) {
      const uint32_t sample = unassociated ? PremultiplySample(source[c], alpha) : source[c];
      samples[c] = alpha == 255 ? sample : StraightenSample(sample, alpha);
    }
    store(x, samples[0], samples[1], samples[2], alpha);
  }
}

}  // namespace

bool ReadPlainTIFF(const uint8_t *bytes, size_t length, PlainTIFF *tiff) {
  if (bytes == nullptr || length < 8) return false;
  bool bigEndian = false;
  if (std::memcmp(bytes, "MM\0*", 4) == 0) {
    bigEndian = true;
  } else if (std::memcmp(bytes, "II*\0", 4) != 0) {
    return false;
  }
  const Reader file(bytes, length, bigEndian);
  const uint32_t directory = file.u32(4);
  if (!file.has(directory, 2)) return false;
  const uint16_t entries = file.u16(directory);
  if (!file.has(uint64_t{directory} + 2, uint64_t{entries} * 12)) return false;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samplesPerPixel = 1;
  uint32_t rowsPerStrip = UINT32_MAX;
  int photometric = -1;
  std::vector<uint32_t> bits;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> counts;
  std::vector<uint32_t> colorMap;
  std::vector<uint32_t> extra;
  std::vector<uint32_t> value;
  uint32_t seen = 0;
  for (uint16_t index = 0; index < entries; ++index) {
    const size_t at = directory + 2 + size_t{index} * 12;
    const uint16_t tag = file.u16(at);
    // Each tag that matters once at most: libtiff's choice between
    // repeated fields is not worth following.
    const auto once = [&seen](int bit) {
      const bool first = (seen & (1u << bit)) == 0;
      seen |= 1u << bit;
      return first;
    };
    // A single SHORT or LONG field.
    const auto single = [&](uint32_t *out) {
      if (!file.values(at, &value, 1)) return false;
      *out = value[0];
      return true;
    };
    uint32_t number = 0;
    bool ok = true;
    switch (tag) {
      case TIFFTAG_IMAGEWIDTH:
        ok = once(0) && single(&width);
        break;
      case TIFFTAG_IMAGELENGTH:
        ok = once(1) && single(&height);
        break;
      case TIFFTAG_BITSPERSAMPLE:
        // libtiff takes BitsPerSample and ColorMap as SHORT only.
        ok = once(2) && file.values(at, &bits, 8, false);
        break;
      case TIFFTAG_COMPRESSION:
        ok = once(3) && single(&number) && number == 1;
        break;
      case TIFFTAG_PHOTOMETRIC:
        ok = once(4) && single(&number);
        photometric = static_cast<int>(number);
        break;
      case TIFFTAG_STRIPOFFSETS:
        ok = once(5) && file.values(at, &offsets, kMostStrips);
        break;
      case TIFFTAG_ORIENTATION:
        ok = once(6) && single(&number) && number == 1;
        break;
      case TIFFTAG_SAMPLESPERPIXEL:
        ok = once(7) && single(&samplesPerPixel);
        break;
      case TIFFTAG_ROWSPERSTRIP:
        ok = once(8) && single(&rowsPerStrip) && rowsPerStrip > 0;
        break;
      case TIFFTAG_STRIPBYTECOUNTS:
        ok = once(9) && file.values(at, &counts, kMostStrips);
        break;
      case TIFFTAG_PLANARCONFIG:
        ok = once(10) && single(&number) && number == 1;
        break;
      case TIFFTAG_COLORMAP:
        ok = once(11) && file.values(at, &colorMap, 768, false);
        break;
      case TIFFTAG_INKSET:
        ok = once(12) && single(&number) && number == 1;
        break;
      case TIFFTAG_EXTRASAMPLES:
        ok = once(13) && file.values(at, &extra, 1);
        break;
      case TIFFTAG_SAMPLEFORMAT:
        ok = once(14) && file.values(at, &value, 8) &&
             std::all_of(value.begin(), value.end(), [](uint32_t format) { return format == 1; });
        break;
      case TIFFTAG_FILLORDER:
        // libtiff reverses the bits of each byte of other fill orders.
        ok = once(15) && single(&number) && number == 1;
        break;
      // Fields that leave libtiff's RGBA reading as it is.
      case TIFFTAG_SUBFILETYPE:
      case TIFFTAG_DOCUMENTNAME:
      case TIFFTAG_IMAGEDESCRIPTION:
      case TIFFTAG_MAKE:
      case TIFFTAG_MODEL:
      case TIFFTAG_XRESOLUTION:
      case TIFFTAG_YRESOLUTION:
      case TIFFTAG_PAGENAME:
      case TIFFTAG_RESOLUTIONUNIT:
      case TIFFTAG_PAGENUMBER:
      case TIFFTAG_SOFTWARE:
      case TIFFTAG_DATETIME:
      case TIFFTAG_ARTIST:
      case TIFFTAG_HOSTCOMPUTER:
      case TIFFTAG_XMLPACKET:
      case TIFFTAG_COPYRIGHT:
      case TIFFTAG_PHOTOSHOP:
      case TIFFTAG_ICCPROFILE:
        break;
      // Any other field (tiles, transfer functions, predictors, sample
      // ranges, private fields) may change what libtiff reads: the file is
      // left to it.
      default:
        ok = false;
        break;
    }
    if (!ok) return false;
  }

  // The kind of image and the samples it takes.
  uint32_t base = 0;
  switch (photometric) {
    case 0:
      tiff->kind = PlainTIFF::Kind::InvertedGray;
      base = 1;
      break;
    case 1:
      tiff->kind = PlainTIFF::Kind::Gray;
      base = 1;
      break;
    case 2:
      tiff->kind = PlainTIFF::Kind::RGB;
      base = 3;
      break;
    case 3:
      tiff->kind = PlainTIFF::Kind::Palette;
      base = 1;
      break;
    case 5:
      tiff->kind = PlainTIFF::Kind::CMYK;
      base = 4;
      break;
    default:
      return false;
  }
  const bool gray =
      tiff->kind == PlainTIFF::Kind::Gray || tiff->kind == PlainTIFF::Kind::InvertedGray;
  tiff->alpha = PlainTIFF::Alpha::None;
  if (!extra.empty()) {
    // Only RGB or grey with one alpha sample that says which alpha it is.
    if ((tiff->kind != PlainTIFF::Kind::RGB && !gray) || (extra[0] != 1 && extra[0] != 2))
      return false;
    tiff->alpha = extra[0] == 1 ? PlainTIFF::Alpha::Associated : PlainTIFF::Alpha::Unassociated;
    ++base;
  }
  if (samplesPerPixel != base || bits.empty() ||
      (bits.size() != 1 && bits.size() != samplesPerPixel) ||
      !std::all_of(bits.begin(), bits.end(),
                   [&bits](uint32_t sampleBits) { return sampleBits == bits[0]; }))
    return false;
  // 8 bits a sample, or 1 for a bilevel image without alpha.
  if (bits[0] != 8 && !(bits[0] == 1 && gray && samplesPerPixel == 1)) return false;
  const uint32_t bitsPerSample = bits[0];
  if (tiff->kind == PlainTIFF::Kind::Palette) {
    if (colorMap.size() != 768) return false;
    // libtiff takes a map whose values all fit 8 bits as an 8-bit map, and
    // keeps the high byte of a 16-bit one.
    const bool wide =
        std::any_of(colorMap.begin(), colorMap.end(), [](uint32_t entry) { return entry >= 256; });
    for (int entry = 0; entry < 256; ++entry) {
      uint32_t packed = 0;
      for (int c = 0; c < 3; ++c) {
        const uint32_t component = colorMap[static_cast<size_t>(c * 256 + entry)];
        packed |= (wide ? component >> 8 : component) << (8 * c);
      }
      tiff->palette[entry] = packed;
    }
  }
  if (!ImageSizeFits(width, height, 4)) return false;

  // The strips must follow one another, each exactly its rows' bytes.
  const uint64_t rowBytes =
      bitsPerSample == 1 ? (uint64_t{width} + 7) / 8 : uint64_t{width} * samplesPerPixel;
  const uint64_t stripRows = std::min<uint64_t>(rowsPerStrip, height);
  const uint64_t strips = (height + stripRows - 1) / stripRows;
  if (offsets.size() != strips || counts.size() != strips) return false;
  uint64_t next = offsets[0];
  for (uint64_t strip = 0; strip < strips; ++strip) {
    const uint64_t rows = std::min<uint64_t>(stripRows, height - strip * stripRows);
    if (offsets[strip] != next || counts[strip] != rows * rowBytes) return false;
    next += rows * rowBytes;
  }
  if (!file.has(offsets[0], rowBytes * height)) return false;

  tiff->width = static_cast<int32_t>(width);
  tiff->height = static_cast<int32_t>(height);
  tiff->samplesPerPixel = static_cast<int32_t>(samplesPerPixel);
  tiff->bitsPerSample = static_cast<int32_t>(bitsPerSample);
  tiff->samples = bytes + offsets[0];
  tiff->rowBytes = static_cast<size_t>(rowBytes);
  return true;
}

void PlainTIFFRowRGBA(const PlainTIFF &tiff, int32_t y, uint8_t *destination) {
  // Opaque 8-bit RGB, most files: each pixel is its three samples and an
  // opaque alpha, made a word at a time (four bytes read, the fourth
  // replaced), all but the last pixel, whose fourth byte may lie past the
  // samples.
  if (tiff.kind == PlainTIFF::Kind::RGB && tiff.alpha == PlainTIFF::Alpha::None &&
      tiff.bitsPerSample == 8 && tiff.width > 0) {
    constexpr bool little = std::endian::native == std::endian::little;
    constexpr uint32_t kSamples = little ? 0x00FFFFFFu : 0xFFFFFF00u;
    constexpr uint32_t kOpaque = ~kSamples;
    const uint8_t *source = tiff.samples + static_cast<size_t>(y) * tiff.rowBytes;
    const int32_t last = tiff.width - 1;
    for (int32_t x = 0; x < last; ++x, source += 3, destination += 4) {
      uint32_t word = 0;
      std::memcpy(&word, source, sizeof word);
      word = (word & kSamples) | kOpaque;
      std::memcpy(destination, &word, sizeof word);
    }
    destination[0] = source[0];
    destination[1] = source[1];
    destination[2] = source[2];
    destination[3] = 255;
    return;
  }
  // 8-bit RGB with alpha: a fully opaque pixel is its own four samples and
  // a fully transparent one is transparent black, whichever alpha it is
  // (premultiplied and straightened, each sample stays or goes to 0); only
  // the pixels between take the arithmetic.
  if (tiff.kind == PlainTIFF::Kind::RGB && tiff.alpha != PlainTIFF::Alpha::None &&
      tiff.bitsPerSample == 8) {
    const uint8_t *source = tiff.samples + static_cast<size_t>(y) * tiff.rowBytes;
    const bool unassociated = tiff.alpha == PlainTIFF::Alpha::Unassociated;
    for (int32_t x = 0; x < tiff.width; ++x, source += 4, destination += 4) {
      const uint32_t alpha = source[3];
      if (alpha == 255) {
        std::memcpy(destination, source, 4);
        continue;
      }
      if (alpha == 0) {
        std::memset(destination, 0, 4);
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        const uint32_t sample = unassociated ? PremultiplySample(source[c], alpha) : source[c];
        destination[c] = StraightenSample(sample, alpha);
      }
      destination[3] = static_cast<uint8_t>(alpha);
    }
    return;
  }
  ForEachPixel(
      tiff, y,
      [destination](int32_t x, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
        uint8_t *pixel = destination + static_cast<size_t>(x) * 4;
        pixel[0] = static_cast<uint8_t>(red);
        pixel[1] = static_cast<uint8_t>(green);
        pixel[2] = static_cast<uint8_t>(blue);
        pixel[3] = static_cast<uint8_t>(alpha);
      });
}

void PlainTIFFRowPremultiplied(const PlainTIFF &tiff, int32_t y, uint32_t *destination) {
  // Opaque 8-bit RGB, most files: each word from four bytes read at once
  // (the fourth dropped), all but the last pixel, whose fourth byte may lie
  // past the samples, as PlainTIFFRowRGBA does.
  if (tiff.kind == PlainTIFF::Kind::RGB && tiff.alpha == PlainTIFF::Alpha::None &&
      tiff.bitsPerSample == 8 && tiff.width > 0) {
    const uint8_t *__restrict source = tiff.samples + static_cast<size_t>(y) * tiff.rowBytes;
    uint32_t *__restrict target = destination;
    const auto word = [](uint32_t red, uint32_t green, uint32_t blue) {
      return 0xFF000000u | red << 16 | green << 8 | blue;
    };
    const int32_t last = tiff.width - 1;
    for (int32_t x = 0; x < last; ++x) {
      uint32_t samples = 0;
      std::memcpy(&samples, source + static_cast<size_t>(x) * 3, sizeof samples);
      target[x] = std::endian::native == std::endian::little
                      ? word(samples & 0xFF, samples >> 8 & 0xFF, samples >> 16 & 0xFF)
                      : word(samples >> 24, samples >> 16 & 0xFF, samples >> 8 & 0xFF);
    }
    const uint8_t *pixel = source + static_cast<size_t>(last) * 3;
    target[last] = word(pixel[0], pixel[1], pixel[2]);
    return;
  }
  ForEachPixel(
      tiff, y,
      [destination](int32_t x, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
        // Opaque samples premultiply to themselves.
        if (alpha != 255) {
          red = PremultiplySample(red, alpha);
          green = PremultiplySample(green, alpha);
          blue = PremultiplySample(blue, alpha);
        }
        destination[x] = alpha << 24 | red << 16 | green << 8 | blue;
      });
}

}  // namespace ardix::platform
