#include "engine/pdf/content/objects/VKPDFImageSamples.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/pdf/content/colour/VKPDFCalculatorFunction.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/content/objects/VKPDFImageRows.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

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

uint8_t to8(uint16_t value) { return static_cast<uint8_t>(value / 257); }

// A colour of 8-bit components and its alpha.
struct Pixel {
  uint8_t components[4] = {};
  uint8_t alpha = kOpaque;
};

// Reads the pixels of one row and converts them for the output.
class PixelConverter {
 public:
  PixelConverter(VKPDFContext *context, VKPDFXObject *xobject)
      : context_(context), xobject_(xobject), output_(xobject->output) {
    bits_ = xobject->bitsPerComponent;
    components_ = std::max(1, VKPDFImageSourceComponents(xobject));
    maximum_ = bits_ == 16 ? 0xFFFF : (1u << bits_) - 1;
    rowSamples_ = int64_t{std::max(0, output_.rowBytes)} * 8 / bits_;
    invert_ = (xobject->flags & kVKPDFXObjectInverted) != 0;
    mask_ = (xobject->flags & kVKPDFXObjectImageMask) != 0;
    if (output_.lookup != nullptr)
      lookup_ = reinterpret_cast<const uint16_t *>(output_.lookup->bytes());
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
    if (xobject_->imageKind == kVKPDFImageBitmap || xobject_->imageKind == kVKPDFImageGray) {
      return value8(x * components_);
    }
    const Pixel color = rgb(x);
    return static_cast<uint8_t>((color.components[0] + color.components[1] + color.components[2]) /
                                3);
  }

  Pixel rgb(int64_t x) const {
    Pixel pixel;
    const int64_t first = x * components_;
    const int32_t kind = xobject_->imageKind;
    if ((xobject_->flags & kVKPDFXObjectPaletteMask) != 0 && bits_ == 1) {
      // A two-colour image drawn through its mask: its gray levels for the
      // mask's 1 and 0 bits.
      const bool set = raw(first) != 0;
      const uint8_t level = static_cast<uint8_t>(xobject_->paletteGrays[set ? 0 : 1] & 0xFF);
      std::fill_n(pixel.components, 3, level);
      pixel.alpha = set ? kOpaque : kTransparent;
    } else if (separation()) {
      const double tint = 1 - value8(first) / 255.0;
      for (int32_t index = 0; index < 3; ++index) {
        pixel.components[index] =
            static_cast<uint8_t>(255 - std::lround((255 - output_.separationColor[index]) * tint));
      }
    } else if (kind == kVKPDFImageBitmap && mask_ && output_.stencilShade.set) {
      shaded(x, &pixel);
    } else if (kind == kVKPDFImageBitmap) {
      const bool ink = inked(x);
      const uint16_t *color = output_.stencilColor;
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
    const int32_t kind = xobject_->imageKind;
    if ((xobject_->flags & kVKPDFXObjectTintTransformed) != 0) {
      pixel = tintTransformed(first);
    } else if (separation()) {
      const double tint = 1 - value8(first) / 255.0;
      for (int32_t index = 0; index < 4; ++index) {
        pixel.components[index] =
            static_cast<uint8_t>(std::lround(output_.separationColor[index] * tint));
      }
    } else if (kind == kVKPDFImageBitmap) {
      if (inked(x)) pixel.components[3] = 255;
      if (mask_) pixel.alpha = inked(x) ? kOpaque : kTransparent;
    } else if (kind == kVKPDFImageGray) {
      pixel.components[3] = static_cast<uint8_t>(255 - value8(first));
    } else if (kind == kVKPDFImageIndexed) {
      pixel = indexedInks(first);
    } else if (kind == kVKPDFImageRGB || kind == kVKPDFImageLab) {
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
    const int32_t kind = xobject_->imageKind;
    if (kind == kVKPDFImageIndexed)
      return static_cast<uint8_t>(std::min<uint32_t>(value(first), 255));
    if (kind == kVKPDFImageBitmap) {
      // Masks and spot-painted bitmaps map ink to entry 1; other bitmaps
      // have black at 0 and white at 1.
      if (mask_ || (xobject_->flags & kVKPDFXObjectSpotPainted) != 0) return inked(x) ? 1 : 0;
      return inked(x) ? 0 : 1;
    }
    return gray(x);
  }

  bool separation() const { return (output_.flags & kVKPDFImageOutputSeparation) != 0; }
  bool mask() const { return mask_; }

  // Writes the RGB pixels of columns left ... right - 1 (each followed by an
  // opaque alpha byte when alpha is set) as rgb does, for 8-bit gray, RGB
  // and indexed samples read as stored; false, writing nothing, for every
  // other image. These are most images, and skipping the per-pixel choice
  // of rgb makes their rows several times faster.
  bool directRGB(int64_t left, int64_t right, bool alpha, uint8_t *out, size_t room) {
    const int32_t kind = xobject_->imageKind;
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
    if (kind == kVKPDFImageRGB) {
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
      for (int64_t x = left; x < inside; ++x, out += pixelBytes) {
        // Three bytes copied one by one: a call per pixel costs more.
        const uint8_t *color = indexedColors_[row[x * step]];
        out[0] = color[0];
        out[1] = color[1];
        out[2] = color[2];
        if (alpha) out[3] = kOpaque;
      }
    }
    auto sample = [this](int64_t index) -> uint8_t { return index < rowSamples_ ? row_[index] : 0; };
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

  // Writes the gray levels of columns left ... right - 1 (each followed by
  // its alpha byte when alpha is set) as gray gives them, for 8-bit gray
  // samples read as stored; false, writing nothing, for every other image.
  bool directGray(int64_t left, int64_t right, bool alpha, uint8_t *out, size_t room) const {
    if (bits_ != 8 || invert_ || xobject_->imageKind != kVKPDFImageGray) return false;
    const size_t pixelBytes = alpha ? 2 : 1;
    if (right <= left || static_cast<size_t>(right - left) > room / pixelBytes) return false;
    // The columns whose sample lies in the row are read without testing it
    // against the row's end (one copy for a plain row); the rest are 0.
    const int64_t inside =
        std::clamp<int64_t>(rowSamples_ >= 1 ? (rowSamples_ - 1) / components_ + 1 : 0, left, right);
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

 private:
  // A stencil pixel painted with a shading: the shading's colour at the
  // pixel's centre where the mask paints, transparent elsewhere.
  void shaded(int64_t x, Pixel *pixel) const {
    const VKPDFStencilShade &shade = output_.stencilShade;
    const bool ink = inked(x);
    pixel->alpha = ink ? kOpaque : kTransparent;
    if (!ink) {
      std::fill_n(pixel->components, 3, 255);
      return;
    }
    const double width = std::max(1, xobject_->width);
    const double height = std::max(1, xobject_->height);
    const double u = (static_cast<double>(x) + 0.5) / width;
    const double v = 1 - (static_cast<double>(y_) + 0.5) / height;
    const double t = std::clamp(shade.t0 + u * shade.tu + v * shade.tv, 0.0, 1.0);
    const auto step = static_cast<int32_t>(std::lround(t * (kVKPDFStencilShadeSteps - 1)));
    std::copy(shade.ramp[step], shade.ramp[step] + 3, pixel->components);
  }

  void labToRGB(int64_t first, uint16_t rgb16[3]) const {
    const VKPDFColorSpace &space = xobject_->colorSpace;
    double lab[3] = {value8(first) / 255.0 * 100, 0, 0};
    for (int32_t axis = 0; axis < 2; ++axis) {
      // The a and b ranges of the space; [-128 127] when none is given.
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

  Pixel indexedInks(int64_t first) const {
    Pixel pixel;
    const uint32_t index = std::min<uint32_t>(value(first), kVKPDFImageLookupEntries - 1);
    const VKPDFColorSpace &space = xobject_->colorSpace;
    const int32_t base = output_.lookupBase;
    const VKData *samples = space.function.samples;
    if (samples != nullptr && samples->count() > 0 &&
        (base == kVKPDFModelCMYK || base == kVKPDFModelDeviceN)) {
      const int64_t highest = std::min<int64_t>(space.function.size, samples->count() - 1);
      const auto *entries = reinterpret_cast<const VKPDFSample *>(samples->bytes());
      const VKPDFSample &entry = entries[std::min<int64_t>(index, highest)];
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
    VKPDFColorSpace &space = xobject_->colorSpace;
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
      VKPDFComputeMultiInkColor(context_, &space, &color, operands.data(), count, 0);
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

  VKPDFContext *context_;
  VKPDFXObject *xobject_;
  const VKPDFImageOutput &output_;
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
  // The RGB colour of each 8-bit index, as rgb gives it; filled on first use.
  uint8_t indexedColors_[256][3] = {};
  bool indexedColorsFilled_ = false;

  void fillIndexedColors() {
    if (indexedColorsFilled_) return;
    for (uint32_t sample = 0; sample < 256; ++sample) {
      const uint32_t index = std::min<uint32_t>(sample, kVKPDFImageLookupEntries - 1);
      for (int32_t table = 0; table < 3; ++table) {
        indexedColors_[sample][table] =
            lookup_ != nullptr ? to8(lookup_[table * kVKPDFImageLookupEntries + index])
                               : static_cast<uint8_t>(sample);
      }
    }
    indexedColorsFilled_ = true;
  }
};

// The colour a one-ink image is painted in at full ink, set up when the
// output is RGB or CMYK and the image's colour (or its OPI colour) is a
// spot colour. Only one-component images are painted this way.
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
    ink = space.function.c1;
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
void convertRow(PixelConverter *converter, const VKPDFImageOutput &output, uint8_t *out,
                size_t size) {
  // The direct conversions write every byte of the row or none.
  const bool alpha = (output.flags & kVKPDFImageOutputAlpha) != 0;
  if (output.colorMode == kRGBMode &&
      converter->directRGB(output.windowLeft, output.windowRight, alpha, out, size)) {
    return;
  }
  if (output.colorMode == kGrayMode && output.bitsPerSample != 1 &&
      converter->directGray(output.windowLeft, output.windowRight, alpha, out, size)) {
    return;
  }
  std::fill_n(out, size, 0);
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

int32_t VKPDFWriteImageSamples(VKPDFContext *context, VKPDFXObject *xobject,
                               const VKPDFImageSink *sink) {
  VKPDFImageOutput &output = xobject->output;
  output.windowLeft = std::clamp(output.windowLeft, 0, std::max(0, output.width));
  output.windowRight = std::clamp(output.windowRight, output.windowLeft, std::max(0, output.width));
  output.windowTop = std::clamp(output.windowTop, 0, std::max(0, output.height));
  output.windowBottom =
      std::clamp(output.windowBottom, output.windowTop, std::max(0, output.height));
  setUpSeparationColor(xobject);
  const int32_t status = VKPDFStartImageRows(context, xobject);
  if (status != 0) return status;
  PixelConverter converter(context, xobject);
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
      convertRow(&converter, output, area, bytes.size());
      continue;
    }
    convertRow(&converter, output, bytes.data(), bytes.size());
    if (sink != nullptr && sink->putBytes != nullptr) sink->putBytes(sink->target, bytes.data(), size);
  }
  VKPDFEndImageRows(xobject);
  return context->cancelFlag != 0 ? kVKPDFStatusCancelled : 0;
}
