#include "platform/imageio/CairoImageSurface.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#include "platform/imageio/ProcessorFeatures.h"
#endif

namespace ardix::platform {

namespace {

// Row y of an image surface's words.
const uint32_t *rowWords(cairo_surface_t *surface, int32_t y) {
  const uint8_t *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const uint32_t *>(data + static_cast<int64_t>(y) * stride);
}

// The colour samples of a row's pixels that are not opaque, written straight
// (not premultiplied) over the pixels copied as opaque ones, each pixel
// taking pixelBytes bytes of destination.
void straightenTranslucent(const uint32_t *source, int32_t width, uint8_t *destination,
                           size_t pixelBytes) {
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t pixel = source[x];
    const uint32_t alpha = pixel >> 24;
    if (alpha == 255) continue;
    uint8_t *straight = destination + static_cast<size_t>(x) * pixelBytes;
    for (int c = 0; c < 3; ++c)
      straight[c] = StraightenSample((pixel >> (16 - 8 * c)) & 0xFF, alpha);
  }
}

// The bytes R, G, B, A of memory read as one native word, and back: cairo's
// ARGB32 word (alpha in the top byte) of the same four samples.
constexpr bool kLittle = std::endian::native == std::endian::little;

constexpr uint32_t RGBAWordAlpha(uint32_t word) { return kLittle ? word >> 24 : word & 0xFF; }

constexpr uint32_t RGBAWordToARGB(uint32_t word) {
  return kLittle ? (word & 0xFF00FF00u) | (word >> 16 & 0xFF) | (word & 0xFF) << 16
                 : word >> 8 | word << 24;
}

constexpr uint32_t ARGBToRGBAWord(uint32_t pixel) {
  return kLittle ? (pixel & 0xFF00FF00u) | (pixel >> 16 & 0xFF) | (pixel & 0xFF) << 16
                 : pixel << 8 | pixel >> 24;
}

static_assert(RGBAWordToARGB(ARGBToRGBAWord(0x80112233u)) == 0x80112233u);

#if defined(__x86_64__)
// The first pixels of a row as CopyRowRGB's opaque pass writes them, four
// words shuffled to their twelve bytes R, G, B at a time. Each group is
// stored as sixteen bytes, the last four written again after it, so it
// stops where that store would pass the row's end. Gives the pixels
// written, their alphas ANDed into *alphas.
__attribute__((target("ssse3"))) int32_t shuffleRowRGB(const uint32_t *__restrict source,
                                                       uint8_t *__restrict destination,
                                                       int32_t width, uint32_t *alphas) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  __m128i all = _mm_set1_epi32(-1);
  int32_t x = 0;
  for (; x + 6 <= width; x += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + x));
    all = _mm_and_si128(all, four);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(destination + static_cast<size_t>(x) * 3),
                     _mm_shuffle_epi8(four, order));
  }
  uint32_t words[4];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(words), all);
  *alphas &= (words[0] & words[1] & words[2] & words[3]) >> 24;
  return x;
}
#endif

}  // namespace

CairoImageSurface::CairoImageSurface(const BitmapImage &image)
    // An image whose pixels do not match its size makes no surface.
    : CairoImageSurface(
          image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4 ? image.width
                                                                                     : 0,
          image.height, [&image](int32_t y, uint32_t *__restrict destination) {
            const uint8_t *__restrict row = image.row(y);
            // Every pixel first as an opaque one, whose samples premultiply
            // to themselves (a loop without branches); a row with any other
            // alpha is walked again for those pixels.
            uint32_t opaque = 255;
            for (int32_t x = 0; x < image.width; ++x) {
              uint32_t word = 0;
              std::memcpy(&word, row + static_cast<size_t>(x) * 4, sizeof word);
              opaque &= RGBAWordAlpha(word);
              destination[x] = RGBAWordToARGB(word) | 0xFF000000u;
            }
            if (opaque == 255) return;
            const uint8_t *source = row;
            for (int32_t x = 0; x < image.width; ++x, source += 4) {
              const uint32_t alpha = source[3];
              if (alpha == 255) continue;
              destination[x] = (alpha << 24) | (PremultiplySample(source[0], alpha) << 16) |
                               (PremultiplySample(source[1], alpha) << 8) |
                               PremultiplySample(source[2], alpha);
            }
          }) {}

CairoImageSurface::CairoImageSurface(int32_t width, int32_t height,
                                     const std::function<void(int32_t, uint32_t *)> &fill) {
  if (!ImageSizeFits(width, height, 4) || !fill) return;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return;
  }
  cairo_surface_flush(surface_);
  uint8_t *data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int32_t y = 0; y < height; ++y)
    fill(y, reinterpret_cast<uint32_t *>(data + static_cast<int64_t>(y) * stride));
  cairo_surface_mark_dirty(surface_);
}

CairoImageSurface::~CairoImageSurface() {
  if (surface_) cairo_surface_destroy(surface_);
}

BitmapImage CairoImageSurface::ToImage(cairo_surface_t *surface) {
  BitmapImage image;
  if (!AllocateImage(&image, cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface)))
    return image;
  CopyRows(surface, image.pixels.data());
  return image;
}

void CairoImageSurface::CopyRows(cairo_surface_t *surface, uint8_t *rows) {
  cairo_surface_flush(surface);
  const int32_t width = cairo_image_surface_get_width(surface);
  const int32_t height = cairo_image_surface_get_height(surface);
  for (int32_t y = 0; y < height; ++y)
    CopyRow(surface, y, rows + static_cast<int64_t>(y) * width * 4);
}

void CairoImageSurface::CopyRow(cairo_surface_t *surface, int32_t y,
                                uint8_t *__restrict destination) {
  const int32_t width = cairo_image_surface_get_width(surface);
  const uint32_t *__restrict source = rowWords(surface, y);
  // Every pixel first as an opaque one, already straight (a loop without
  // branches); a row with any other alpha is walked again for those pixels.
  uint32_t opaque = 255;
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t pixel = source[x];
    opaque &= pixel >> 24;
    const uint32_t word = ARGBToRGBAWord(pixel);
    std::memcpy(destination + static_cast<size_t>(x) * 4, &word, sizeof word);
  }
  if (opaque != 255) straightenTranslucent(source, width, destination, 4);
}

void CairoImageSurface::CopyRowRGB(cairo_surface_t *surface, int32_t y,
                                   uint8_t *__restrict destination) {
  const int32_t width = cairo_image_surface_get_width(surface);
  const uint32_t *__restrict source = rowWords(surface, y);
  // As CopyRow: every pixel first as an opaque one, then the others again.
  uint32_t opaque = 255;
  int32_t x = 0;
#if defined(__x86_64__)
  if (ProcessorHasSSSE3()) x = shuffleRowRGB(source, destination, width, &opaque);
#endif
  if constexpr (kLittle) {
    // Four pixels make twelve bytes, stored as two words: a pixel's word
    // byte-swapped and shifted holds R, G, B in memory order.
    for (; x + 4 <= width; x += 4) {
      const uint32_t *four = source + x;
      opaque &= (four[0] & four[1] & four[2] & four[3]) >> 24;
      const uint64_t first = __builtin_bswap32(four[0]) >> 8;
      const uint64_t second = __builtin_bswap32(four[1]) >> 8;
      const uint64_t third = __builtin_bswap32(four[2]) >> 8;
      const uint64_t fourth = __builtin_bswap32(four[3]) >> 8;
      const uint64_t low = first | second << 24 | third << 48;
      const auto high = static_cast<uint32_t>(third >> 16 | fourth << 8);
      uint8_t *rgb = destination + static_cast<size_t>(x) * 3;
      std::memcpy(rgb, &low, sizeof low);
      std::memcpy(rgb + sizeof low, &high, sizeof high);
    }
  }
  for (; x < width; ++x) {
    const uint32_t pixel = source[x];
    opaque &= pixel >> 24;
    uint8_t *rgb = destination + static_cast<size_t>(x) * 3;
    rgb[0] = static_cast<uint8_t>(pixel >> 16);
    rgb[1] = static_cast<uint8_t>(pixel >> 8);
    rgb[2] = static_cast<uint8_t>(pixel);
  }
  if (opaque != 255) straightenTranslucent(source, width, destination, 3);
}

bool CairoImageSurface::IsOpaque(cairo_surface_t *surface) {
  cairo_surface_flush(surface);
  const int32_t width = cairo_image_surface_get_width(surface);
  const int32_t height = cairo_image_surface_get_height(surface);
  const uint8_t *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // A row's alphas are gathered whole (a loop without branches) and tested
  // once for the row.
  for (int32_t y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<int64_t>(y) * stride);
    uint32_t opaque = 255;
    for (int32_t x = 0; x < width; ++x) opaque &= row[x] >> 24;
    if (opaque != 255) return false;
  }
  return true;
}

}  // namespace ardix::platform
