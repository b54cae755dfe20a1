// PNG through libpng: read through its simplified interface, written
// through its row interface (one compression into a growing buffer, no
// sizing pass); the pHYs chunk is handled here. Rows written quickly have
// their image data compressed here into the bytes libpng's row interface
// would write, with a quicker checksum than zlib's.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ProcessorFeatures.h"

namespace ardix::platform {

namespace {

constexpr double kInchesPerMeter = 0.0254;

uint32_t ReadBigEndian32(const uint8_t *bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         bytes[3];
}

void AppendBigEndian32(std::vector<uint8_t> *output, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    output->push_back(static_cast<uint8_t>(value >> shift));
}

// Reads the resolution from a pHYs chunk in metres before the image data.
void ReadPhysicalResolution(const uint8_t *bytes, size_t length, BitmapImage *image) {
  size_t offset = 8;
  while (offset + 12 <= length) {
    uint32_t chunkLength = ReadBigEndian32(bytes + offset);
    const uint8_t *type = bytes + offset + 4;
    if (chunkLength > length - offset - 12) return;
    if (std::memcmp(type, "IDAT", 4) == 0) return;
    if (std::memcmp(type, "pHYs", 4) == 0 && chunkLength == 9 && bytes[offset + 16] == 1) {
      uint32_t x = ReadBigEndian32(bytes + offset + 8);
      uint32_t y = ReadBigEndian32(bytes + offset + 12);
      if (x > 0 && y > 0) {
        image->horizontalResolution = x * kInchesPerMeter;
        image->verticalResolution = y * kInchesPerMeter;
      }
      return;
    }
    offset += 12 + chunkLength;
  }
}

void AppendToOutput(png_structp png, png_bytep data, size_t length) {
  auto *output = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  output->insert(output->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Errors end the write through the jump buffer; warnings are dropped, as
// the simplified interface drops them.
[[noreturn]] void EndOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

bool IsOpaque(const BitmapImage &image) {
  const uint8_t *pixel = image.pixels.data();
  const uint8_t *end = pixel + static_cast<size_t>(image.width) * image.height * 4;
  for (pixel += 3; pixel < end; pixel += 4)
    if (*pixel != 255) return false;
  return true;
}

// How the image data is compressed: libpng's defaults (every row filter
// tried, zlib level 6), as png_image_write_to_memory compresses, or quickly.
enum class Compression { kDefault, kQuick };

// The quick setting's zlib level.
constexpr int kQuickLevel = 3;
// libpng writes its compressed image data an IDAT chunk of this many bytes
// at a time, the last chunk holding what is left.
constexpr size_t kIDATBytes = 8192;
// Image data of at most this many bytes is compressed by libpng with a
// smaller window than zlib's default, its stream header changed to match.
constexpr uint64_t kLibpngSmallImageData = uint64_t{16} << 10;

#if defined(__x86_64__)
// zlib's adler32 for bytes, 32 at a time: the byte sums by sums of absolute
// differences, the weighted sums by multiply-adds, folded modulo 65521 after
// every block zlib's own loop folds after.
__attribute__((target("ssse3"))) uint32_t vectorAdler32(uint32_t adler, const uint8_t *bytes,
                                                        size_t length) {
  constexpr uint32_t kBase = (1u << 16) - 15;  // the largest prime below 2^16
  constexpr size_t kBlock = 5536;              // 32-byte groups within zlib's 5552
  uint64_t sum = adler & 0xFFFF;
  uint64_t weighted = adler >> 16;
  const __m128i firstWeights =
      _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i secondWeights =
      _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  while (length >= 32) {
    const size_t groups = std::min(length, kBlock) / 32;
    __m128i sums = zero;     // the byte sums
    __m128i before = zero;   // the byte sums before each group, added up
    __m128i weights = zero;  // the weighted sums within each group
    for (size_t group = 0; group < groups; ++group, bytes += 32) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16));
      before = _mm_add_epi32(before, sums);
      sums =
          _mm_add_epi32(sums, _mm_add_epi32(_mm_sad_epu8(first, zero), _mm_sad_epu8(second, zero)));
      weights =
          _mm_add_epi32(weights, _mm_madd_epi16(_mm_maddubs_epi16(first, firstWeights), ones));
      weights =
          _mm_add_epi32(weights, _mm_madd_epi16(_mm_maddubs_epi16(second, secondWeights), ones));
    }
    uint32_t lanes[3][4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes[0]), sums);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes[1]), before);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes[2]), weights);
    uint64_t total[3] = {};
    for (int kind = 0; kind < 3; ++kind)
      for (int lane = 0; lane < 4; ++lane) total[kind] += lanes[kind][lane];
    weighted += 32 * groups * sum + 32 * total[1] + total[2];
    sum += total[0];
    sum %= kBase;
    weighted %= kBase;
    length -= groups * 32;
  }
  for (; length > 0; --length) {
    sum += *bytes++;
    weighted += sum;
  }
  return static_cast<uint32_t>((weighted % kBase) << 16 | (sum % kBase));
}
#endif

uint32_t Adler32(uint32_t adler, const uint8_t *bytes, size_t length) {
#if defined(__x86_64__)
  if (ProcessorHasSSSE3()) return vectorAdler32(adler, bytes, length);
#endif
  return static_cast<uint32_t>(adler32_z(adler, bytes, length));
}

void AppendChunk(std::vector<uint8_t> *output, const char *type, const uint8_t *data,
                 size_t length) {
  AppendBigEndian32(output, static_cast<uint32_t>(length));
  const size_t typeAt = output->size();
  output->insert(output->end(), type, type + 4);
  output->insert(output->end(), data, data + length);
  const uLong crc =
      crc32_z(0, output->data() + typeAt, static_cast<z_size_t>(output->size() - typeAt));
  AppendBigEndian32(output, static_cast<uint32_t>(crc));
}

// The image data and end of the PNG libpng's row interface writes for the
// quick setting: each row after its filter byte (0, none) into one zlib
// stream of level 3 with zlib's default window, memory and strategy, in
// IDAT chunks as libpng's buffer fills, then IEND. The stream is deflated
// raw and its header and checksum added here: zlib computes the checksum a
// byte at a time. Rows are channels x width bytes from fill.
bool AppendQuickImageData(const RGBARows &rows, int channels,
                          const std::function<void(int32_t, uint8_t *)> &fill,
                          std::vector<uint8_t> *output) {
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (deflateInit2(&stream, kQuickLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  // The stream's bytes not yet in a chunk, from the header zlib writes for
  // its default window at levels 2 to 5; each full chunk goes out at once.
  std::vector<uint8_t> pending{0x78, 0x5E};
  const auto appendChunks = [&](bool last) {
    size_t at = 0;
    for (; pending.size() - at >= kIDATBytes || (last && at < pending.size());
         at += std::min(kIDATBytes, pending.size() - at)) {
      AppendChunk(output, "IDAT", pending.data() + at, std::min(kIDATBytes, pending.size() - at));
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
  };
  std::vector<uint8_t> row(1 + static_cast<size_t>(rows.width) * channels);
  uint32_t adler = 1;
  bool failed = false;
  // Output goes through one buffer, appended as deflate fills it.
  std::vector<uint8_t> buffer(65536);
  const auto deflateRow = [&](const uint8_t *bytes, size_t length, int flush) {
    stream.next_in = const_cast<uint8_t *>(bytes);
    stream.avail_in = static_cast<uInt>(length);
    for (;;) {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      const int status = deflate(&stream, flush);
      pending.insert(pending.end(), buffer.data(),
                     buffer.data() + (buffer.size() - stream.avail_out));
      appendChunks(false);
      if (status == Z_STREAM_END) return;
      // Short of its end, a stream being finished stops only for want of
      // room; a row stops once taken whole with room to spare.
      const bool stalled = stream.avail_out != 0;
      if ((status != Z_OK && status != Z_BUF_ERROR) || (flush == Z_FINISH && stalled)) {
        failed = true;
        return;
      }
      if (stream.avail_in == 0 && stalled) return;
    }
  };
  for (int32_t y = 0; y < rows.height && !failed; ++y) {
    fill(y, row.data() + 1);
    adler = Adler32(adler, row.data(), row.size());
    deflateRow(row.data(), row.size(), Z_NO_FLUSH);
  }
  if (!failed) deflateRow(nullptr, 0, Z_FINISH);
  deflateEnd(&stream);
  if (failed) return false;
  AppendBigEndian32(&pending, adler);
  appendChunks(true);
  AppendChunk(output, "IEND", nullptr, 0);
  return true;
}

// The rows as an 8-bit sRGB PNG, as png_image_write_to_memory writes it:
// RGBA, or RGB (the alpha bytes dropped) when opaque.
bool WritePNGRows(const RGBARows &rows, bool opaque, Compression compression,
                  std::vector<uint8_t> *encoded) {
  // Made before libpng may jump out of this frame.
  std::vector<uint8_t> row(static_cast<size_t>(rows.width) * 4);
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, EndOnError, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, encoded, AppendToOutput, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
               static_cast<png_uint_32>(rows.height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (compression == Compression::kQuick) {
    // Rendered pages are mostly flat colour and text, where unfiltered rows
    // compress better than the filter libpng picks per row (which costs a
    // pass over the row for every filter). With zlib's level 3, its quickest
    // that still weighs several matches, pages of text and pictures take
    // about a quarter of the default's time, for output of about the same
    // size.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kQuickLevel);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  }
  png_write_info(png, info);
  // Opaque rows given without their alphas go to libpng as they are;
  // otherwise libpng drops the alphas of RGBA rows (its filler), the same
  // bytes.
  const bool rgbRows = opaque && rows.fillRGB;
  const auto &fill = rgbRows ? rows.fillRGB : rows.fill;
  // Rows libpng would take as they come, of an image larger than those it
  // compresses with a smaller window, are compressed here into the bytes
  // libpng would write.
  const int channels = opaque ? 3 : 4;
  const uint64_t imageData =
      static_cast<uint64_t>(rows.height) * (1 + static_cast<uint64_t>(rows.width) * channels);
  if (compression == Compression::kQuick && (rgbRows || !opaque) &&
      imageData > kLibpngSmallImageData) {
    const bool written = AppendQuickImageData(rows, channels, fill, encoded);
    png_destroy_write_struct(&png, &info);
    return written;
  }
  if (opaque && !rgbRows) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int32_t y = 0; y < rows.height; ++y) {
    fill(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodeRows(const RGBARows &rows, bool opaque, const std::optional<ImageResolution> &resolution,
                Compression compression, std::vector<uint8_t> *output) {
  if (rows.width <= 0 || rows.height <= 0 || !rows.fill) return false;
  std::vector<uint8_t> encoded;
  if (!WritePNGRows(rows, opaque, compression, &encoded)) return false;
  if (!resolution) {
    *output = std::move(encoded);
    return true;
  }
  // pHYs goes right after IHDR (signature 8 bytes, IHDR chunk 25 bytes).
  constexpr size_t kAfterHeader = 8 + 25;
  std::vector<uint8_t> chunk;
  AppendBigEndian32(&chunk, 9);
  for (char c : {'p', 'H', 'Y', 's'}) chunk.push_back(static_cast<uint8_t>(c));
  AppendBigEndian32(&chunk, static_cast<uint32_t>(resolution->horizontal / kInchesPerMeter + 0.5));
  AppendBigEndian32(&chunk, static_cast<uint32_t>(resolution->vertical / kInchesPerMeter + 0.5));
  chunk.push_back(1);  // unit: metre
  uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  AppendBigEndian32(&chunk, static_cast<uint32_t>(crc));
  encoded.insert(encoded.begin() + kAfterHeader, chunk.begin(), chunk.end());
  *output = std::move(encoded);
  return true;
}

}  // namespace

bool DecodePNG(const uint8_t *bytes, size_t length, BitmapImage *image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, length)) return false;
  if (!AllocateImage(image, png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  ReadPhysicalResolution(bytes, length, image);
  return true;
}

bool EncodePNG(const BitmapImage &image, const std::optional<ImageResolution> &resolution,
               std::vector<uint8_t> *output) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) {
    return false;
  }
  const RGBARows rows{image.width, image.height, [&image](int32_t y, uint8_t *destination) {
                        std::memcpy(destination, image.row(y),
                                    static_cast<size_t>(image.width) * 4);
                      }};
  // An opaque image (a page, most often) loses nothing as RGB.
  return EncodeRows(rows, IsOpaque(image), resolution, Compression::kDefault, output);
}

bool EncodePNGRows(const RGBARows &rows, bool opaque,
                   const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output) {
  return EncodeRows(rows, opaque, resolution, Compression::kQuick, output);
}

}  // namespace ardix::platform
