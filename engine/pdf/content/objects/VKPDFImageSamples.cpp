#include "engine/pdf/content/objects/VKPDFImageSamples.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/containers/VKDataBlocks.h"
#include "engine/pdf/content/colour/VKPDFCalculatorFunction.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/content/objects/VKPDFImageRows.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFKeptStreams.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStreamSource.h"

namespace {

constexpr uint8_t kOpaque = 255;
constexpr uint8_t kTransparent = 0;
constexpr int32_t kBitmapMode = 1;
constexpr int32_t kGrayMode = 2;
constexpr int32_t kRGBMode = 3;
constexpr int32_t kCMYKMode = 4;
constexpr int32_t kPaletteMode = 255;
// Colourants of a DeviceN pixel whose converted colours are remembered.
constexpr int32_t kMaxCachedColorants = 8;

// For each byte of one-bit samples, the eight levels its bits give (0xFF
// for a set bit, the first pixel in the high bit), in memory order.
constexpr std::array<uint64_t, 256> kByteLevels = [] {
  std::array<uint64_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint64_t levels = 0;
    for (uint32_t pixel = 0; pixel < 8; ++pixel) {
      if (((byte >> (7 - pixel)) & 1) == 0) continue;
      const uint32_t place = std::endian::native == std::endian::little ? pixel : 7 - pixel;
      levels |= uint64_t{0xFF} << (8 * place);
    }
    table[byte] = levels;
  }
  return table;
}();

uint8_t to8(uint16_t value) { return static_cast<uint8_t>(value / 257); }

// A shading ramp's step for a position of 0 ... kVKPDFStencilShadeSteps - 1,
// rounded half away from zero as std::lround rounds it (the fraction left
// by the whole part is exact), without a call for every pixel.
int32_t RoundedStep(double position) {
  auto step = static_cast<int32_t>(position);
  if (position - step >= 0.5) ++step;
  return step;
}

// A colour of 8-bit components and its alpha.
struct Pixel {
  uint8_t components[4] = {};
  uint8_t alpha = kOpaque;
};

// What converting rows reads of the image and its output, copied from their
// records. The lookup and the indexed inks point into the records' data,
// or into copies a deferred conversion owns.
struct PixelSettings {
  int32_t kind = 0;
  uint32_t objectFlags = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 8;
  int32_t components = 1;
  uint16_t paletteGrays[2] = {};
  // The Lab space's ranges and white point.
  int32_t rangeCount = 0;
  double range[2][2] = {};
  double whitePoint[3] = {};
  // The output's mode, window and colours.
  int32_t colorMode = 0;
  int32_t bitsPerSample = 0;
  uint16_t outputFlags = 0;
  int32_t windowLeft = 0;
  int32_t windowRight = 0;
  int32_t rowBytes = 0;
  uint16_t separationColor[4] = {};
  uint16_t stencilColor[3] = {};
  VKPDFStencilShade stencilShade;
  int32_t lookupBase = 0;
  const uint16_t *lookup = nullptr;
  int64_t lookupCount = 0;  // values
  // An indexed space's ink samples (their count) and the highest index of
  // its function.
  const VKPDFSample *inks = nullptr;
  int64_t inkCount = 0;
  int64_t inkSize = 0;
  // A DeviceN space converted through its tint transform, and the context
  // its colours are computed in; only read on the reader's thread.
  VKPDFContext *context = nullptr;
  VKPDFColorSpace *tintSpace = nullptr;
};

PixelSettings settingsOf(VKPDFContext *context, VKPDFXObject *xobject) {
  const VKPDFImageOutput &output = xobject->output;
  const VKPDFColorSpace &space = xobject->colorSpace;
  PixelSettings settings;
  settings.kind = xobject->imageKind;
  settings.objectFlags = xobject->flags;
  settings.width = xobject->width;
  settings.height = xobject->height;
  settings.bits = xobject->bitsPerComponent;
  settings.components = std::max(1, VKPDFImageSourceComponents(xobject));
  std::copy_n(xobject->paletteGrays, 2, settings.paletteGrays);
  settings.rangeCount = space.rangeCount;
  for (int32_t axis = 0; axis < 2; ++axis) std::copy_n(space.range[axis], 2, settings.range[axis]);
  std::copy_n(space.whitePoint, 3, settings.whitePoint);
  settings.colorMode = output.colorMode;
  settings.bitsPerSample = output.bitsPerSample;
  settings.outputFlags = output.flags;
  settings.windowLeft = output.windowLeft;
  settings.windowRight = output.windowRight;
  settings.rowBytes = output.rowBytes;
  std::copy_n(output.separationColor, 4, settings.separationColor);
  std::copy_n(output.stencilColor, 3, settings.stencilColor);
  settings.stencilShade = output.stencilShade;
  settings.lookupBase = output.lookupBase;
  if (output.lookup != nullptr) {
    settings.lookup = reinterpret_cast<const uint16_t *>(output.lookup->bytes());
    settings.lookupCount = output.lookup->length() / static_cast<int64_t>(sizeof(uint16_t));
  }
  if (const VKData *samples = space.function.samples; samples != nullptr && samples->count() > 0) {
    settings.inks = reinterpret_cast<const VKPDFSample *>(samples->bytes());
    settings.inkCount = samples->count();
  }
  settings.inkSize = space.function.size;
  settings.context = context;
  settings.tintSpace = &xobject->colorSpace;
  return settings;
}

// Reads the pixels of one row and converts them for the output.
class PixelConverter {
 public:
  explicit PixelConverter(const PixelSettings &settings) : settings_(settings) {
    bits_ = settings.bits;
    components_ = settings.components;
    maximum_ = bits_ == 16 ? 0xFFFF : (1u << bits_) - 1;
    rowSamples_ = int64_t{std::max(0, settings.rowBytes)} * 8 / bits_;
    invert_ = (settings.objectFlags & kVKPDFXObjectInverted) != 0;
    mask_ = (settings.objectFlags & kVKPDFXObjectImageMask) != 0;
    lookup_ = settings.lookup;
  }

  // The row's bytes and its number in the image (0 the top row).
  void setRow(const uint8_t *row, int64_t y) {
    row_ = row;
    y_ = y;
  }

  // The sample as stored, and as read (inverted when the flag says so).
  // The colour space may name more components than the data has (a JBIG2
  // image under an RGB space): samples past the row read as 0.
  uint32_t raw(int64_t index) const {
    return index < rowSamples_ ? VKPDFImageSampleAt(row_, index, bits_) : 0;
  }
  uint32_t value(int64_t index) const {
    const uint32_t sample = raw(index);
    return invert_ ? maximum_ - sample : sample;
  }
  // The sample as read, spread over 0 ... 255.
  uint8_t value8(int64_t index) const {
    const uint32_t sample = value(index);
    if (bits_ == 8) return static_cast<uint8_t>(sample);
    if (bits_ == 16) return static_cast<uint8_t>((sample * 255 + 32767) / 65535);
    return static_cast<uint8_t>(sample * 255 / maximum_);
  }
  // True where a one-component pixel puts ink: black, a tint's full ink or
  // a mask's paint (a value below half).
  bool inked(int64_t x) const { return value8(x * components_) < 128; }

  uint8_t gray(int64_t x) const {
    if (settings_.kind == kVKPDFImageBitmap || settings_.kind == kVKPDFImageGray) {
      return value8(x * components_);
    }
    const Pixel color = rgb(x);
    return static_cast<uint8_t>((color.components[0] + color.components[1] + color.components[2]) /
                                3);
  }

  Pixel rgb(int64_t x) const {
    Pixel pixel;
    const int64_t first = x * components_;
    const int32_t kind = settings_.kind;
    if ((settings_.objectFlags & kVKPDFXObjectPaletteMask) != 0 && bits_ == 1) {
      // A two-colour image drawn through its mask: its gray levels for the
      // mask's 1 and 0 bits.
      const bool set = raw(first) != 0;
      const uint8_t level = static_cast<uint8_t>(settings_.paletteGrays[set ? 0 : 1] & 0xFF);
      std::fill_n(pixel.components, 3, level);
      pixel.alpha = set ? kOpaque : kTransparent;
    } else if (separation()) {
      const double tint = 1 - value8(first) / 255.0;
      for (int32_t index = 0; index < 3; ++index) {
        pixel.components[index] = static_cast<uint8_t>(
            255 - std::lround((255 - settings_.separationColor[index]) * tint));
      }
    } else if (kind == kVKPDFImageBitmap && mask_ && settings_.stencilShade.set) {
      shaded(x, &pixel);
    } else if (kind == kVKPDFImageBitmap) {
      const bool ink = inked(x);
      const uint16_t *color = settings_.stencilColor;
      for (int32_t index = 0; index < 3; ++index) {
        pixel.components[index] = ink ? static_cast<uint8_t>(color[index]) : 255;
      }
      if (mask_) pixel.alpha = ink ? kOpaque : kTransparent;
    } else if (kind == kVKPDFImageGray) {
      std::fill_n(pixel.components, 3, value8(first));
    } else if (kind == kVKPDFImageIndexed) {
      const uint32_t index = std::min<uint32_t>(value(first), kVKPDFImageLookupEntries - 1);
      for (int32_t table = 0; table < 3; ++table) {
        pixel.components[table] = lookup_ != nullptr
                                      ? to8(lookup_[table * kVKPDFImageLookupEntries + index])
                                      : value8(first);
      }
    } else if (kind == kVKPDFImageRGB) {
      for (int32_t index = 0; index < 3; ++index) pixel.components[index] = value8(first + index);
    } else if (kind == kVKPDFImageLab) {
      uint16_t rgb16[3];
      labToRGB(first, rgb16);
      for (int32_t index = 0; index < 3; ++index) pixel.components[index] = to8(rgb16[index]);
    } else {
      const Pixel inks = cmyk(x);
      uint16_t cmyk16[4];
      for (int32_t index = 0; index < 4; ++index)
        cmyk16[index] = static_cast<uint16_t>(257 * inks.components[index]);
      uint16_t rgb16[3];
      VKCMYK16ToRGB16(cmyk16, rgb16);
      for (int32_t index = 0; index < 3; ++index) pixel.components[index] = to8(rgb16[index]);
    }
    return pixel;
  }

  Pixel cmyk(int64_t x) const {
    Pixel pixel;
    const int64_t first = x * components_;
    const int32_t kind = settings_.kind;
    if ((settings_.objectFlags & kVKPDFXObjectTintTransformed) != 0) {
      pixel = tintTransformed(first);
    } else if (separation()) {
      const double tint = 1 - value8(first) / 255.0;
      for (int32_t index = 0; index < 4; ++index) {
        pixel.components[index] =
            static_cast<uint8_t>(std::lround(settings_.separationColor[index] * tint));
      }
    } else if (kind == kVKPDFImageBitmap) {
      // A one-bit image of one component: its ink is black alone. Split
      // into four-bit groups of C, M, Y and K, as four-ink bitmaps are, its
      // eight pixels a byte would become two pixels of mixed inks.
      if (inked(x)) pixel.components[3] = 255;
      if (mask_) pixel.alpha = inked(x) ? kOpaque : kTransparent;
    } else if (kind == kVKPDFImageGray) {
      // A grey is black ink alone: four equal inks would print each grey as
      // a four-colour black, and white at full ink wherever the samples are
      // not inverted.
      pixel.components[3] = static_cast<uint8_t>(255 - value8(first));
    } else if (kind == kVKPDFImageIndexed) {
      pixel = indexedInks(first);
    } else if (kind == kVKPDFImageRGB || kind == kVKPDFImageLab) {
      // Three components, not four raw bytes: read as four a pixel, the row
      // would run out of step. Each colour's ink is its complement.
      const Pixel color = rgb(x);
      for (int32_t index = 0; index < 3; ++index) {
        pixel.components[index] = static_cast<uint8_t>(255 - color.components[index]);
      }
    } else {
      for (int32_t index = 0; index < 4 && index < components_; ++index) {
        pixel.components[index] = value8(first + index);
      }
    }
    return pixel;
  }

  uint8_t paletteIndex(int64_t x) const {
    const int64_t first = x * components_;
    const int32_t kind = settings_.kind;
    if (kind == kVKPDFImageIndexed)
      return static_cast<uint8_t>(std::min<uint32_t>(value(first), 255));
    if (kind == kVKPDFImageBitmap) {
      // Masks and spot-painted bitmaps map ink to entry 1; other bitmaps
      // have black at 0 and white at 1.
      if (mask_ || (settings_.objectFlags & kVKPDFXObjectSpotPainted) != 0) return inked(x) ? 1 : 0;
      return inked(x) ? 0 : 1;
    }
    return gray(x);
  }

  bool separation() const { return (settings_.outputFlags & kVKPDFImageOutputSeparation) != 0; }
  bool mask() const { return mask_; }

  // Writes the RGB pixels of columns left ... right - 1 (each followed by an
  // opaque alpha byte when alpha is set) as rgb does, for 8-bit gray, RGB
  // and indexed samples read as stored; false, writing nothing, for every
  // other image. These are most images, and skipping the per-pixel choice
  // of rgb makes their rows several times faster.
  bool directRGB(int64_t left, int64_t right, bool alpha, uint8_t *out, size_t room) {
    const int32_t kind = settings_.kind;
    if (bits_ != 8 || invert_ || separation() ||
        (kind != kVKPDFImageGray && kind != kVKPDFImageRGB && kind != kVKPDFImageIndexed)) {
      return false;
    }
    const size_t pixelBytes = alpha ? 4 : 3;
    if (right <= left || static_cast<size_t>(right - left) > room / pixelBytes) return false;
    if (kind == kVKPDFImageIndexed) fillIndexedColors();
    // An 8-bit sample is its byte (raw), and 0 past the row. The pixels
    // whose samples all lie in the row are read without that test, each
    // kind in its own loop.
    const int64_t used = kind == kVKPDFImageRGB ? 3 : 1;
    const int64_t inside = std::clamp<int64_t>(
        rowSamples_ >= used ? (rowSamples_ - used) / components_ + 1 : 0, left, right);
    const uint8_t *row = row_;
    const int64_t step = components_;
    if (kind == kVKPDFImageRGB && !alpha && step == 3) {
      // The samples are the output's bytes already: one copy.
      if (inside > left) {
        const auto bytes = static_cast<size_t>(inside - left) * 3;
        std::memcpy(out, row + left * 3, bytes);
        out += bytes;
      }
    } else if (kind == kVKPDFImageRGB) {
      for (int64_t x = left; x < inside; ++x, out += pixelBytes) {
        const uint8_t *pixel = row + x * step;
        out[0] = pixel[0];
        out[1] = pixel[1];
        out[2] = pixel[2];
        if (alpha) out[3] = kOpaque;
      }
    } else if (kind == kVKPDFImageGray) {
      for (int64_t x = left; x < inside; ++x, out += pixelBytes) {
        std::fill_n(out, 3, row[x * step]);
        if (alpha) out[3] = kOpaque;
      }
    } else {
      // Each entry is four bytes, its colour and an opaque alpha, copied at
      // once; without alpha the fourth lands where the next pixel's first
      // is written after, so the last pixel of the row copies three.
      const int64_t wide = alpha ? inside : std::min(inside, right - 1);
      int64_t x = left;
      for (; x < wide; ++x, out += pixelBytes) std::memcpy(out, indexedColors_[row[x * step]], 4);
      for (; x < inside; ++x, out += pixelBytes) std::memcpy(out, indexedColors_[row[x * step]], 3);
    }
    auto sample = [this](int64_t index) -> uint8_t {
      return index < rowSamples_ ? row_[index] : 0;
    };
    for (int64_t x = inside; x < right; ++x, out += pixelBytes) {
      const int64_t first = x * components_;
      if (kind == kVKPDFImageRGB) {
        for (int32_t index = 0; index < 3; ++index) out[index] = sample(first + index);
      } else if (kind == kVKPDFImageGray) {
        std::fill_n(out, 3, sample(first));
      } else {
        std::copy_n(indexedColors_[sample(first)], 3, out);
      }
      if (alpha) out[3] = kOpaque;
    }
    return true;
  }

  // Writes the bits of columns left ... right - 1 as one-bit output, eight
  // pixels a byte as putBit packs them, for one-bit samples of one
  // component whose window starts on a byte: a set bit where the pixel is
  // inked (inkIsSet) or where it is not. False, writing nothing, for every
  // other image.
  bool directBits(int64_t left, int64_t right, bool inkIsSet, uint8_t *out, size_t room) const {
    if (bits_ != 1 || components_ != 1 || left % 8 != 0 || right <= left || right > rowSamples_)
      return false;
    const auto count = static_cast<size_t>(right - left);
    const size_t bytes = (count + 7) / 8;
    if (bytes > room) return false;
    // A pixel is inked where its value (the sample, inverted or not) is 0.
    const uint8_t flip = inkIsSet != invert_ ? 0xFF : 0x00;
    const uint8_t *source = row_ + left / 8;
    for (size_t index = 0; index < bytes; ++index) out[index] = source[index] ^ flip;
    // The bits past the last column stay clear, as putBit leaves them.
    if (count % 8 != 0) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - count % 8));
    std::fill(out + bytes, out + room, uint8_t{0});
    return true;
  }

  // Writes the gray levels of columns left ... right - 1 (each followed by
  // its alpha byte when alpha is set) as gray gives them, for 8-bit gray
  // samples read as stored; false, writing nothing, for every other image.
  bool directGray(int64_t left, int64_t right, bool alpha, uint8_t *out, size_t room) const {
    if (bits_ == 1) return directGrayFromBits(left, right, alpha, out, room);
    if (bits_ != 8 || invert_ || settings_.kind != kVKPDFImageGray) return false;
    const size_t pixelBytes = alpha ? 2 : 1;
    if (right <= left || static_cast<size_t>(right - left) > room / pixelBytes) return false;
    // The columns whose sample lies in the row are read without testing it
    // against the row's end (one copy for a plain row); the rest are 0.
    const int64_t inside = std::clamp<int64_t>(
        rowSamples_ >= 1 ? (rowSamples_ - 1) / components_ + 1 : 0, left, right);
    const uint8_t *row = row_;
    const int64_t step = components_;
    if (!alpha && step == 1) {
      std::copy(row + left, row + inside, out);
      std::fill(out + (inside - left), out + (right - left), uint8_t{0});
      return true;
    }
    for (int64_t x = left; x < right; ++x, out += pixelBytes) {
      const uint8_t level = x < inside ? row[x * step] : 0;
      out[0] = level;
      if (alpha) out[1] = mask_ ? static_cast<uint8_t>(255 - level) : kOpaque;
    }
    return true;
  }

  // The same for one-bit samples of one component (bitmaps and masks, two-
  // level gray): 0 or 255 each, inverted when the flag says so; samples
  // past the row read as 0 before that, as value8 reads them.
  bool directGrayFromBits(int64_t left, int64_t right, bool alpha, uint8_t *out,
                          size_t room) const {
    const int32_t kind = settings_.kind;
    if (components_ != 1 || (kind != kVKPDFImageGray && kind != kVKPDFImageBitmap)) return false;
    const size_t pixelBytes = alpha ? 2 : 1;
    if (right <= left || static_cast<size_t>(right - left) > room / pixelBytes) return false;
    const uint8_t flip = invert_ ? 0xFF : 0x00;
    const int64_t inside = std::clamp<int64_t>(rowSamples_, left, right);
    const uint8_t *row = row_;
    int64_t x = left;
    if (!alpha && (x & 7) == 0) {
      // Whole bytes of samples inside the row: eight levels at a time.
      const uint64_t flipped = 0x0101010101010101u * flip;
      for (; x + 8 <= inside; x += 8, out += 8) {
        const uint64_t levels = kByteLevels[row[x >> 3]] ^ flipped;
        std::memcpy(out, &levels, sizeof levels);
      }
    }
    for (; x < right; ++x, out += pixelBytes) {
      const bool set = x < inside && ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
      const auto level = static_cast<uint8_t>((set ? 0xFF : 0x00) ^ flip);
      out[0] = level;
      if (alpha) out[1] = mask_ ? static_cast<uint8_t>(255 - level) : kOpaque;
    }
    return true;
  }

  // Writes the CMYK pixels of columns left ... right - 1 (each followed by
  // its alpha byte when alpha is set) as cmyk gives them, for 8-bit gray,
  // RGB, CMYK and indexed samples read as stored; false, writing nothing,
  // for every other image. Each pixel is one table lookup or a few bytes
  // copied instead of cmyk's per-pixel choice of the image's kind.
  bool directCMYK(int64_t left, int64_t right, bool alpha, uint8_t *out, size_t room) {
    const int32_t kind = settings_.kind;
    if (bits_ != 8 || invert_ || separation() ||
        (settings_.objectFlags & kVKPDFXObjectTintTransformed) != 0) {
      return false;
    }
    int64_t used = 0;  // the samples a pixel reads
    if (kind == kVKPDFImageGray || kind == kVKPDFImageIndexed) {
      used = 1;
    } else if (kind == kVKPDFImageRGB) {
      used = 3;
    } else if (kind == kVKPDFImageCMYK && components_ >= 4) {
      used = 4;
    } else {
      return false;
    }
    const size_t pixelBytes = alpha ? 5 : 4;
    if (right <= left || static_cast<size_t>(right - left) > room / pixelBytes) return false;
    if (kind == kVKPDFImageIndexed) fillIndexedInks();
    // The pixels whose samples all lie in the row are read without testing
    // them against its end; the others go through cmyk.
    const int64_t inside = std::clamp<int64_t>(
        rowSamples_ >= used ? (rowSamples_ - used) / components_ + 1 : 0, left, right);
    const uint8_t *row = row_;
    const int64_t step = components_;
    uint8_t *start = out;
    if (kind == kVKPDFImageCMYK && !alpha && step == 4) {
      // The samples are the output's bytes already: one copy.
      const auto bytes = static_cast<size_t>(inside - left) * 4;
      if (bytes > 0) std::memcpy(out, row + left * 4, bytes);
      out += bytes;
    } else if (kind == kVKPDFImageCMYK) {
      for (int64_t x = left; x < inside; ++x, out += pixelBytes) {
        std::memcpy(out, row + x * step, 4);
        if (alpha) out[4] = kOpaque;
      }
    } else if (kind == kVKPDFImageRGB) {
      for (int64_t x = left; x < inside; ++x, out += pixelBytes) {
        const uint8_t *pixel = row + x * step;
        out[0] = static_cast<uint8_t>(255 - pixel[0]);
        out[1] = static_cast<uint8_t>(255 - pixel[1]);
        out[2] = static_cast<uint8_t>(255 - pixel[2]);
        out[3] = 0;
        if (alpha) out[4] = kOpaque;
      }
    } else if (kind == kVKPDFImageGray) {
      for (int64_t x = left; x < inside; ++x, out += pixelBytes) {
        out[0] = 0;
        out[1] = 0;
        out[2] = 0;
        out[3] = static_cast<uint8_t>(255 - row[x * step]);
        if (alpha) out[4] = kOpaque;
      }
    } else {
      for (int64_t x = left; x < inside; ++x, out += pixelBytes) {
        std::memcpy(out, indexedInks_[row[x * step]], 4);
        if (alpha) out[4] = kOpaque;
      }
    }
    for (int64_t x = inside; x < right; ++x, out += pixelBytes) {
      const Pixel pixel = cmyk(x);
      std::copy_n(pixel.components, 4, out);
      if (alpha) out[4] = pixel.alpha;
    }
    std::fill(out, start + room, uint8_t{0});
    return true;
  }

  // Writes the RGB pixels of columns left ... right - 1 (each followed by
  // its alpha byte when alpha is set) as rgb gives them, for one-bit
  // bitmaps and stencil masks of one component (painted in a colour or a
  // shading); false, writing nothing, for every other image. A pixel's ink
  // is read from its bit directly, and only inked pixels of a shaded
  // stencil compute a colour.
  bool directStencil(int64_t left, int64_t right, bool alpha, uint8_t *out, size_t room) const {
    if (settings_.kind != kVKPDFImageBitmap || bits_ != 1 || components_ != 1 || separation() ||
        (settings_.objectFlags & kVKPDFXObjectPaletteMask) != 0) {
      return false;
    }
    const size_t pixelBytes = alpha ? 4 : 3;
    if (right <= left || static_cast<size_t>(right - left) > room / pixelBytes) return false;
    const bool shade = mask_ && settings_.stencilShade.set;
    uint8_t inkColor[3];
    for (int32_t index = 0; index < 3; ++index)
      inkColor[index] = static_cast<uint8_t>(settings_.stencilColor[index]);
    // A pixel is inked where its value (the bit, inverted or not) is 0; a
    // bit past the row reads as 0.
    const uint32_t inkBit = invert_ ? 1 : 0;
    static constexpr uint8_t kWhite[3] = {255, 255, 255};
    const int64_t inside = std::min(rowSamples_, right);
    const uint8_t *row = row_;
    uint8_t *start = out;
    // The row's place in the image's unit square, as shadeAt finds it.
    const double width = std::max(1, settings_.width);
    const double v = rowV();
    // Each pixel's three bytes are written one by one: a call per pixel
    // costs more.
    for (int64_t x = left; x < right; ++x, out += pixelBytes) {
      const uint32_t bit = x < inside ? (row[x >> 3] >> (7 - (x & 7))) & 1u : 0u;
      const bool ink = bit == inkBit;
      const uint8_t *color = ink ? inkColor : kWhite;
      uint8_t pixelAlpha = !mask_ || ink ? kOpaque : kTransparent;
      Pixel pixel;
      if (shade) {
        pixelAlpha = kTransparent;
        color = kWhite;
        if (ink) {
          shadeColor((static_cast<double>(x) + 0.5) / width, v, &pixel);
          color = pixel.components;
          pixelAlpha = pixel.alpha;
        }
      }
      out[0] = color[0];
      out[1] = color[1];
      out[2] = color[2];
      if (alpha) out[3] = pixelAlpha;
    }
    std::fill(out, start + room, uint8_t{0});
    return true;
  }

 private:
  // A stencil pixel painted with a shading: the shading's colour at the
  // pixel's centre where the mask paints and the shading reaches,
  // transparent elsewhere.
  void shaded(int64_t x, Pixel *pixel) const { shadeAt(x, inked(x), pixel); }
  // The same for a pixel whose ink is known.
  void shadeAt(int64_t x, bool inkedPixel, Pixel *pixel) const {
    if (!inkedPixel) {
      std::fill_n(pixel->components, 3, 255);
      pixel->alpha = kTransparent;
      return;
    }
    const double width = std::max(1, settings_.width);
    shadeColor((static_cast<double>(x) + 0.5) / width, rowV(), pixel);
  }
  // The unit square's v of the current row's centre (1 at the top).
  double rowV() const {
    const double height = std::max(1, settings_.height);
    return 1 - (static_cast<double>(y_) + 0.5) / height;
  }
  // An inked pixel at (u, v): the shading's colour, or transparent white
  // where the shading does not reach.
  void shadeColor(double u, double v, Pixel *pixel) const {
    const VKPDFStencilShade &shade = settings_.stencilShade;
    double t = 0;
    if (!VKPDFStencilShadeAt(shade, u, v, &t)) {
      std::fill_n(pixel->components, 3, 255);
      pixel->alpha = kTransparent;
      return;
    }
    pixel->alpha = kOpaque;
    const int32_t step = RoundedStep(t * (kVKPDFStencilShadeSteps - 1));
    const uint8_t *color = shade.ramp[step];
    pixel->components[0] = color[0];
    pixel->components[1] = color[1];
    pixel->components[2] = color[2];
  }

  void labToRGB(int64_t first, uint16_t rgb16[3]) const {
    const PixelSettings &space = settings_;
    double lab[3] = {value8(first) / 255.0 * 100, 0, 0};
    for (int32_t axis = 0; axis < 2; ++axis) {
      // The a and b ranges of the space; [-128 127] when none is given. A
      // sample spans its range as a Lab image's default decoding maps 0 ...
      // 255 onto [min max]: the byte added to the minimum would leave most of
      // a narrow range unreached and run past a wide one, and a range that
      // starts at 0 is that range, not the default.
      double low = -128;
      double high = 127;
      if (space.rangeCount > axis && space.range[axis][0] < space.range[axis][1]) {
        low = space.range[axis][0];
        high = space.range[axis][1];
      }
      lab[axis + 1] = low + value8(first + axis + 1) / 255.0 * (high - low);
    }
    VKLabToRGB16(lab, space.whitePoint, rgb16);
  }

  Pixel indexedInks(int64_t first) const { return indexedInksOf(value(first)); }
  // The inks of an index as read.
  Pixel indexedInksOf(uint32_t sample) const {
    Pixel pixel;
    const uint32_t index = std::min<uint32_t>(sample, kVKPDFImageLookupEntries - 1);
    const int32_t base = settings_.lookupBase;
    if (settings_.inks != nullptr && settings_.inkCount > 0 &&
        (base == kVKPDFModelCMYK || base == kVKPDFModelDeviceN)) {
      const int64_t highest = std::min<int64_t>(settings_.inkSize, settings_.inkCount - 1);
      const VKPDFSample &entry = settings_.inks[std::min<int64_t>(index, highest)];
      for (int32_t slot = 0; slot < 4; ++slot) pixel.components[slot] = to8(entry.slots[slot]);
      return pixel;
    }
    for (int32_t table = 0; table < 3; ++table) {
      const uint16_t level = lookup_ != nullptr ? lookup_[table * kVKPDFImageLookupEntries + index]
                                                : static_cast<uint16_t>(257 * index);
      pixel.components[table] = to8(static_cast<uint16_t>(65535 - level));
    }
    return pixel;
  }

  // A DeviceN pixel through the space's tint transform; colours already
  // computed for the same samples are reused.
  Pixel tintTransformed(int64_t first) const {
    VKPDFColorSpace &space = *settings_.tintSpace;
    const int32_t count = std::max(1, space.colorantCount);
    uint64_t key = 0;
    for (int32_t index = 0; index < count && index < kMaxCachedColorants; ++index) {
      key = (key << 8) | value8(first + index);
    }
    const bool cacheable = count <= kMaxCachedColorants;
    if (cacheable) {
      if (auto found = cache_.find(key); found != cache_.end()) return found->second;
    }
    std::vector<double> operands(static_cast<size_t>(count));
    for (int32_t index = 0; index < count; ++index) operands[index] = value8(first + index) / 255.0;
    uint16_t inks[4] = {0, 0, 0, 0};
    if (space.function.program != nullptr) {
      VKPDFEvaluateCalculatorFunction(&space, operands.data(), count, inks);
    } else {
      VKPDFColorEntry color = space.color;
      VKPDFComputeMultiInkColor(settings_.context, &space, &color, operands.data(), count, 0);
      for (int32_t index = 0; index < 4; ++index) {
        inks[index] = color.cmyk[index];
        if (space.colorantCount == 1 && color.tint != 1) {
          inks[index] = static_cast<uint16_t>(inks[index] * std::clamp(color.tint, 0.0, 1.0));
        }
      }
    }
    Pixel pixel;
    for (int32_t index = 0; index < 4; ++index) pixel.components[index] = to8(inks[index]);
    if (cacheable) cache_[key] = pixel;
    return pixel;
  }

  const PixelSettings &settings_;
  const uint8_t *row_ = nullptr;
  int64_t y_ = 0;
  const uint16_t *lookup_ = nullptr;
  int32_t bits_ = 8;
  int32_t components_ = 1;
  int64_t rowSamples_ = 0;  // the samples one row holds
  uint32_t maximum_ = 255;
  bool invert_ = false;
  bool mask_ = false;
  mutable std::unordered_map<uint64_t, Pixel> cache_;
  // The RGB colour of each 8-bit index, as rgb gives it, and an opaque
  // alpha byte; filled on first use.
  uint8_t indexedColors_[256][4] = {};
  bool indexedColorsFilled_ = false;

  void fillIndexedColors() {
    if (indexedColorsFilled_) return;
    for (uint32_t sample = 0; sample < 256; ++sample) {
      const uint32_t index = std::min<uint32_t>(sample, kVKPDFImageLookupEntries - 1);
      for (int32_t table = 0; table < 3; ++table) {
        indexedColors_[sample][table] = lookup_ != nullptr
                                            ? to8(lookup_[table * kVKPDFImageLookupEntries + index])
                                            : static_cast<uint8_t>(sample);
      }
      indexedColors_[sample][3] = kOpaque;
    }
    indexedColorsFilled_ = true;
  }

  // The CMYK inks of each 8-bit index, as cmyk gives them; filled on first
  // use.
  uint8_t indexedInks_[256][4] = {};
  bool indexedInksFilled_ = false;

  void fillIndexedInks() {
    if (indexedInksFilled_) return;
    for (uint32_t sample = 0; sample < 256; ++sample)
      std::copy_n(indexedInksOf(sample).components, 4, indexedInks_[sample]);
    indexedInksFilled_ = true;
  }
};

// The colour a one-ink image is painted in at full ink, set up when the
// output is RGB or CMYK and the image's colour (or its OPI colour) is a
// spot colour. Only one-component images are painted this way: an image of
// several components in such a space (a DeviceN image) keeps its own
// samples, since read as one component per pixel its rows would be read
// out of step.
//
// In RGB the colour is kept as the ink itself, painted as white less the
// ink's share (255 - (255 - ink) x tint); with end colours the ink is what
// white less the space's difference c0 - c1 gives, so a tint transform
// whose no-ink colour is not white paints its difference as its text says.
// In CMYK the ink is c1 - c0.
void setUpSeparationColor(VKPDFXObject *xobject) {
  VKPDFImageOutput &output = xobject->output;
  output.flags &= static_cast<uint16_t>(~kVKPDFImageOutputSeparation);
  const VKPDFColorSpace &space = xobject->colorSpace;
  const bool fromOPI = (xobject->opi.flags & kVKPDFOPIKnownColor) != 0;
  const bool spot = (space.color.flags & kVKPDFColorSpotColorant) != 0 || fromOPI;
  if (xobject->imageKind == kVKPDFImageIndexed ||
      (output.colorMode != kRGBMode && output.colorMode != kCMYKMode) || !spot ||
      VKPDFImageSourceComponents(xobject) != 1) {
    return;
  }
  output.flags |= kVKPDFImageOutputSeparation;
  // The ink: the OPI colour, the tint transform's full-ink colour, or the
  // space's colour.
  VKPDFColorEntry ink = space.color;
  if (fromOPI) {
    ink = xobject->spotColor;
  } else if (space.function.hasEndpoints != 0 && xobject->bitsPerComponent != 1) {
    const VKPDFColorEntry &none = space.function.c0;
    const VKPDFColorEntry &full = space.function.c1;
    if (output.colorMode == kRGBMode) {
      uint16_t from[3] = {none.rgb[0], none.rgb[1], none.rgb[2]};
      uint16_t to[3] = {full.rgb[0], full.rgb[1], full.rgb[2]};
      VKTintRGB16(from, none.tint);
      VKTintRGB16(to, full.tint);
      for (int32_t index = 0; index < 3; ++index) {
        const int32_t difference = std::max(0, from[index] - to[index]);
        output.separationColor[index] = to8(static_cast<uint16_t>(65535 - difference));
      }
      output.separationColor[3] = 0;
    } else {
      uint16_t from[4] = {none.cmyk[0], none.cmyk[1], none.cmyk[2], none.cmyk[3]};
      uint16_t to[4] = {full.cmyk[0], full.cmyk[1], full.cmyk[2], full.cmyk[3]};
      VKTintCMYK16(from, none.tint);
      VKTintCMYK16(to, full.tint);
      for (int32_t index = 0; index < 4; ++index)
        output.separationColor[index] =
            to8(static_cast<uint16_t>(std::max(0, to[index] - from[index])));
    }
    return;
  }
  if (output.colorMode == kRGBMode) {
    uint16_t rgb[3] = {ink.rgb[0], ink.rgb[1], ink.rgb[2]};
    VKTintRGB16(rgb, ink.tint);
    for (int32_t index = 0; index < 3; ++index) output.separationColor[index] = to8(rgb[index]);
    output.separationColor[3] = 0;
  } else {
    uint16_t cmyk[4] = {ink.cmyk[0], ink.cmyk[1], ink.cmyk[2], ink.cmyk[3]};
    VKTintCMYK16(cmyk, ink.tint);
    for (int32_t index = 0; index < 4; ++index) output.separationColor[index] = to8(cmyk[index]);
  }
}

// Packs one bit per pixel, most significant first.
void putBit(uint8_t *bytes, int64_t pixel, bool set) {
  if (set) bytes[static_cast<size_t>(pixel / 8)] |= static_cast<uint8_t>(0x80 >> (pixel % 8));
}

// Converts the current row into the size bytes at out.
void convertRow(PixelConverter *converter, const PixelSettings &output, uint8_t *out, size_t size) {
  // The direct conversions write every byte of the row or none.
  const bool alpha = (output.outputFlags & kVKPDFImageOutputAlpha) != 0;
  if (output.colorMode == kRGBMode &&
      (converter->directRGB(output.windowLeft, output.windowRight, alpha, out, size) ||
       converter->directStencil(output.windowLeft, output.windowRight, alpha, out, size))) {
    return;
  }
  if (output.colorMode == kCMYKMode &&
      converter->directCMYK(output.windowLeft, output.windowRight, alpha, out, size)) {
    return;
  }
  if (output.colorMode == kGrayMode && output.bitsPerSample != 1 &&
      converter->directGray(output.windowLeft, output.windowRight, alpha, out, size)) {
    return;
  }
  const bool bilevel = output.colorMode == kBitmapMode ||
                       (output.colorMode == kGrayMode && output.bitsPerSample == 1);
  if (bilevel && converter->directBits(output.windowLeft, output.windowRight,
                                       output.colorMode == kBitmapMode, out, size)) {
    return;
  }
  // Bits are set into cleared bytes; whole-byte samples are written in turn
  // and only the bytes past them cleared.
  if (bilevel) std::fill_n(out, size, 0);
  size_t position = 0;
  auto put = [&](uint8_t byte) {
    if (position < size) out[position++] = byte;
  };
  for (int64_t x = output.windowLeft; x < output.windowRight; ++x) {
    const int64_t column = x - output.windowLeft;
    switch (output.colorMode) {
      case kBitmapMode:
        putBit(out, column, converter->inked(x));
        break;
      case kGrayMode: {
        if (output.bitsPerSample == 1) {
          putBit(out, column, !converter->inked(x));
          break;
        }
        const uint8_t gray = converter->gray(x);
        put(gray);
        if (alpha) put(converter->mask() ? static_cast<uint8_t>(255 - gray) : kOpaque);
        break;
      }
      case kRGBMode:
      case kCMYKMode: {
        const Pixel pixel = output.colorMode == kRGBMode ? converter->rgb(x) : converter->cmyk(x);
        for (int32_t index = 0; index < output.colorMode; ++index) put(pixel.components[index]);
        if (alpha) put(pixel.alpha);
        break;
      }
      case kPaletteMode:
        put(converter->paletteIndex(x));
        if (alpha) put(kOpaque);
        break;
      default:
        break;
    }
  }
  if (!bilevel) std::fill(out + position, out + size, 0);
}

}  // namespace

int64_t VKPDFImageOutputRowBytes(const VKPDFImageOutput *output) {
  const int64_t width = std::max<int64_t>(0, int64_t{output->windowRight} - output->windowLeft);
  const int64_t alpha = (output->flags & kVKPDFImageOutputAlpha) != 0 ? 1 : 0;
  switch (output->colorMode) {
    case kBitmapMode:
      return (width + 7) / 8;
    case kGrayMode:
      return output->bitsPerSample == 1 ? (width + 7) / 8 : width * (1 + alpha);
    case kRGBMode:
      return width * (3 + alpha);
    case kCMYKMode:
      return width * (4 + alpha);
    case kPaletteMode:
      return width * (1 + alpha);
    default:
      return 0;
  }
}

namespace {

// The decoded bytes of a chain, block by block as the lexer window takes
// them; 0 once the data has ended.
struct ChainReader {
  VKPDFStream *stream;
  uint8_t *window;
  int64_t position = kVKPDFBlockSize;
  bool ended = false;
};

void readFromChain(void *source, uint8_t *destination, int64_t count) {
  auto *reader = static_cast<ChainReader *>(source);
  while (count > 0) {
    if (reader->position >= kVKPDFBlockSize &&
        (reader->ended || VKPDFReadFilteredBlock(reader->stream) != 0)) {
      reader->ended = true;
      memset(destination, 0, static_cast<size_t>(count));
      return;
    }
    const int64_t taken = std::min(count, kVKPDFBlockSize - reader->position);
    memcpy(destination, reader->window + reader->position, static_cast<size_t>(taken));
    reader->position += taken;
    destination += taken;
    count -= taken;
  }
}

// An image's rows, decoded from its stream's raw bytes and converted into
// the file's image area when run: the same rows VKPDFWriteImageSamples
// converts through the context. It owns copies of all it reads.
class DeferredRows final : public VKImageBytesFill {
 public:
  DeferredRows(const PixelSettings &settings, const VKPDFImageRowLayout &layout,
               const VKPDFDecodeParameters &parameters, const VKPDFStream &open,
               std::vector<uint8_t> raw, int32_t top, int32_t bottom, int64_t rowBytes)
      : settings_(settings),
        layout_(layout),
        parameters_(parameters),
        decodedLimit_(open.decodedLimit),
        imageSampleLimit_(open.imageSampleLimit),
        rawLength_(static_cast<int64_t>(raw.size())),
        raw_(std::make_shared<const std::vector<uint8_t>>(std::move(raw))),
        top_(top),
        bottom_(bottom),
        rowBytes_(rowBytes),
        areaBytes_(rowBytes * (bottom - top)) {
    if (settings.lookup != nullptr) {
      lookup_.assign(settings.lookup, settings.lookup + settings.lookupCount);
      settings_.lookup = lookup_.data();
    }
    if (settings.inks != nullptr) {
      inks_.assign(settings.inks, settings.inks + settings.inkCount);
      settings_.inks = inks_.data();
    }
    // Tint transforms need the context: such images are not deferred.
    settings_.context = nullptr;
    settings_.tintSpace = nullptr;
  }
  // Rows let go undecoded are decoded first: the area is never left with
  // whatever memory it was given.
  ~DeferredRows() override { run(); }

  // The area the rows are converted into: rowBytes for each row of the
  // window.
  void setArea(uint8_t *area) { area_ = area; }

  // Nothing reads the area: the rows are never decoded.
  void discard() noexcept override {
    ran_ = true;
    raw_.reset();
  }

  int64_t heldBytes() const override { return rawLength_; }
  // An area of a mapped block is untouched until the rows are decoded into
  // it; a smaller one may be memory the allocator had in use already.
  int64_t pendingBytes() const override {
    if (ran_ || area_ == nullptr || static_cast<uint64_t>(areaBytes_) < kVKDataMappedBlockSize) {
      return 0;
    }
    return areaBytes_;
  }

  void run() noexcept override {
    if (ran_) return;
    ran_ = true;
    try {
      convertRows();
    } catch (...) {
      // Memory ran out: the rows read as a stream that delivers nothing,
      // zeros, rather than whatever the area held.
      if (area_ != nullptr) memset(area_, 0, static_cast<size_t>(areaBytes_));
    }
    raw_.reset();
  }

 private:
  void convertRows() {
    VKPDFStream stream;
    stream.parameters = parameters_;
    stream.decodedLimit = decodedLimit_;
    stream.imageSampleLimit = imageSampleLimit_;
    // No context: whatever the decoders report was reported when the
    // stream was opened for the image.
    uint8_t window[kVKPDFBlockSize + 2];
    ChainReader reader{&stream, window};
    // Each read is capped at a block, as the stream's own source reads, so
    // the decoders take the same chunks.
    // A decoder that cannot be made leaves the chain as far as it got, as
    // it left the reader's own: the rows read the same either way.
    VKPDFOpenFilterChain(&stream, std::make_unique<VKPDFKeptBytesSource>(raw_, kVKPDFBlockSize),
                         window, kVKPDFBlockSize, &reader.position, rawLength_);
    raw_.reset();
    const auto bufferBytes = static_cast<size_t>(VKPDFImageRowBufferBytes(layout_));
    std::vector<uint8_t> row(bufferBytes);
    std::vector<uint8_t> previous(layout_.predictor != 0 ? bufferBytes : 0);
    PixelConverter converter(settings_);
    const int64_t rowBytes = rowBytes_;
    uint8_t *out = area_;
    // Every byte of the area is written below: a mapped area's pages are
    // made at once rather than a fault at a time.
    if (static_cast<uint64_t>(areaBytes_) >= kVKDataMappedBlockSize)
      VKPrepareDataBlockForWriting(area_, static_cast<size_t>(areaBytes_));
    for (int32_t y = 0; y < bottom_; ++y) {
      VKPDFReadLaidOutRow(layout_, row.data(), previous.empty() ? nullptr : previous.data(),
                          readFromChain, &reader);
      if (y < top_) continue;
      converter.setRow(row.data(), y);
      convertRow(&converter, settings_, out, static_cast<size_t>(rowBytes));
      out += rowBytes;
    }
    VKPDFFreeFilterChain(&stream);
  }

  PixelSettings settings_;
  VKPDFImageRowLayout layout_;
  VKPDFDecodeParameters parameters_;
  int64_t decodedLimit_;
  int64_t imageSampleLimit_;
  int64_t rawLength_;
  VKPDFKeptBytes raw_;
  int32_t top_;
  int32_t bottom_;
  uint8_t *area_ = nullptr;
  int64_t rowBytes_;
  int64_t areaBytes_;  // the rows of the window
  std::vector<uint16_t> lookup_;
  std::vector<VKPDFSample> inks_;
  bool ran_ = false;
};

// Raw bytes a deferred image may hold beyond twice the decoded bytes its
// rows read: room for headers and poorly compressing data. A stream whose
// length runs far past that (a wrong length tolerated by the reader) is
// read through the context, which stops where the rows end, rather than
// copied whole.
constexpr int64_t kRawBytesSlack = 16 * kVKPDFBlockSize;

// True when the rows can be read away from the context with the same
// result and the same effect on it: samples from an ordinary stream, read
// within its decoded-size limit, without a tint transform or a soft mask
// (unless the caller merges it after the job), and nothing that stops
// reading (an error, a cancel) already set.
bool canDefer(const VKPDFContext *context, const VKPDFXObject *xobject,
              const VKPDFImageRowsDeferral &deferral, const VKPDFImageRowLayout &layout) {
  const VKPDFStream *stream = deferral.stream;
  // The stream is the one read, and not the page's content, whose end the
  // context's callback continues into the next content stream.
  if (stream == nullptr || stream->top == nullptr || context->currentStream != stream ||
      stream == &context->contentStream) {
    return false;
  }
  if ((stream->flags & (kVKPDFStreamInlineImage | kVKPDFStreamFileView | kVKPDFStreamObjectStream |
                        kVKPDFStreamLimitReached)) != 0 ||
      stream->reuseKept || stream->keepDecoded || stream->recorder != nullptr) {
    return false;
  }
  for (uint8_t kind : stream->parameters.filterKinds) {
    if (kind == kVKPDFFilterJPX || kind == kVKPDFFilterJBIG2) return false;
  }
  if (VKPDFImageHasSampleBuffer(xobject) || context->errorCode != 0 || context->cancelFlag != 0) {
    return false;
  }
  if ((xobject->flags & kVKPDFXObjectTintTransformed) != 0 ||
      (VKPDFXObjectSoftMask(xobject) != nullptr && !deferral.softMaskMergedAfter)) {
    return false;
  }
  const int64_t read = VKPDFImageRowsSourceBytes(layout, xobject->output.windowBottom);
  // Reading runs at most a block past the rows: the limit is never met.
  if (read < 0 || stream->decodedLimit - read <= 2 * kVKPDFBlockSize + 1) return false;
  return VKPDFRawStreamLength(context, stream) <= 2 * read + kRawBytesSlack;
}

// Leaves the rows of the image, set up for reading, to a job when they can
// be; false, with nothing changed, when they cannot.
bool deferRows(VKPDFContext *context, VKPDFXObject *xobject, const VKPDFImageSink *sink,
               VKPDFImageRowsDeferral *deferral) {
  const VKPDFImageOutput &output = xobject->output;
  const VKPDFImageRowLayout layout = VKPDFImageRowLayoutOf(xobject);
  const int64_t rowBytes = VKPDFImageOutputRowBytes(&output);
  const int64_t rows = int64_t{output.windowBottom} - output.windowTop;
  if (sink == nullptr || sink->takeArea == nullptr || rowBytes <= 0 || rows <= 0 ||
      !canDefer(context, xobject, *deferral, layout)) {
    return false;
  }
  // The job and its raw bytes come first, while the rows can still be read
  // through the context should memory run out.
  std::unique_ptr<DeferredRows> job;
  try {
    job = std::make_unique<DeferredRows>(settingsOf(context, xobject), layout, deferral->parameters,
                                         *deferral->stream,
                                         VKPDFReadRawStreamBytes(context, deferral->stream),
                                         output.windowTop, output.windowBottom, rowBytes);
  } catch (const std::bad_alloc &) {
    return false;
  }
  uint8_t *area = sink->takeArea(sink->target, rowBytes * rows);
  if (area == nullptr) return false;
  job->setArea(area);
  deferral->job = std::move(job);
  return true;
}

}  // namespace

int32_t VKPDFWriteImageSamples(VKPDFContext *context, VKPDFXObject *xobject,
                               const VKPDFImageSink *sink, VKPDFImageRowsDeferral *deferral) {
  VKPDFImageOutput &output = xobject->output;
  output.windowLeft = std::clamp(output.windowLeft, 0, std::max(0, output.width));
  output.windowRight = std::clamp(output.windowRight, output.windowLeft, std::max(0, output.width));
  output.windowTop = std::clamp(output.windowTop, 0, std::max(0, output.height));
  output.windowBottom =
      std::clamp(output.windowBottom, output.windowTop, std::max(0, output.height));
  setUpSeparationColor(xobject);
  const int32_t status = VKPDFStartImageRows(context, xobject);
  if (status != 0) return status;
  if (deferral != nullptr && deferRows(context, xobject, sink, deferral)) {
    VKPDFEndImageRows(xobject);
    // The job reads the rows; the progress check of their reading stays
    // here, and a cancel asked for by now ends the image as it would between
    // rows (the job still fills the whole area). Once is enough: nothing
    // happens here between the rows, so a check per row would only ask the
    // same question again within the same moment.
    VKPDFAtEnd(context);
    return context->cancelFlag != 0 ? kVKPDFStatusCancelled : 0;
  }
  const PixelSettings settings = settingsOf(context, xobject);
  PixelConverter converter(settings);
  std::vector<uint8_t> bytes(static_cast<size_t>(VKPDFImageOutputRowBytes(&output)));
  for (int32_t y = 0; y < output.windowBottom; ++y) {
    VKPDFAtEnd(context);
    if (context->cancelFlag != 0) break;
    VKPDFReadImageRow(context, xobject);
    if (y < output.windowTop) continue;
    converter.setRow(output.row->bytes(), y);
    // Converted in the file's own image area where the sink offers it,
    // else through a row of its own.
    const auto size = static_cast<int64_t>(bytes.size());
    uint8_t *area = sink != nullptr && sink->takeArea != nullptr && size > 0
                        ? sink->takeArea(sink->target, size)
                        : nullptr;
    if (area != nullptr) {
      convertRow(&converter, settings, area, bytes.size());
      continue;
    }
    convertRow(&converter, settings, bytes.data(), bytes.size());
    if (sink != nullptr && sink->putBytes != nullptr)
      sink->putBytes(sink->target, bytes.data(), size);
  }
  VKPDFEndImageRows(xobject);
  return context->cancelFlag != 0 ? kVKPDFStatusCancelled : 0;
}
