/*
 * Checks the image codecs, the file destination and the bitmap context with small images built in
 * code and, where present, sample files. Images pass through an encoder and back through
 * DecodeImage, and the pixels are compared exactly or within a tolerance. For PNG the reference is
 * what libpng itself writes, so equality of bytes is the test. Paths that skip the intermediate
 * image, such as TIFF rows into JPEG or JPEG into a cairo surface, must give what the longer path
 * gives. The helpers at the top supply the images, the reference files and the row callbacks.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/ImageDestination.h"
#include "testing/JPEGTesting.h"
#include "testing/SharedFiles.h"

namespace ardix::platform {
namespace {

// Bands of at most 128 colours with a few transparent pixels in its first
// row.
BitmapImage MakeTestImage(int32_t width, int32_t height, bool withAlpha) {
  BitmapImage image;
  EXPECT_TRUE(AllocateImage(&image, width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *pixel = image.row(y) + x * 4;
      // Red has 8 levels, green 4 and blue 4, hence 8 * 4 * 4 = 128 colours. The pixel at x 12, y
      // 7 gets red 12 / 5 = 2, so 64, green 7 / 5 = 1, so 64, and blue 19 / 8 = 2, so 160.
      pixel[0] = static_cast<uint8_t>(x / 5 % 8 * 32);
      pixel[1] = static_cast<uint8_t>(y / 5 % 4 * 64);
      pixel[2] = static_cast<uint8_t>((x + y) / 8 % 4 * 80);
      pixel[3] = withAlpha && y == 0 && x < 4 ? 0 : 255;
      // Colour is zero under zero alpha, so a format that cannot keep the colour of a transparent
      // pixel can still give back identical bytes.
      if (pixel[3] == 0) pixel[0] = pixel[1] = pixel[2] = 0;
    }
  }
  return image;
}

// Binary mode keeps every byte as stored. A file that does not open gives an empty vector, not an
// error.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The PNG libpng's simplified interface writes for an RGBA image.
std::vector<uint8_t> SimplifiedPNG(const BitmapImage &image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call only measures: it sets size without storing the file. The second writes into a
  // buffer of that size, and the resize then cuts it to what was written. A row stride of 0 tells
  // libpng the rows are tightly packed.
  EXPECT_TRUE(png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(
      png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr));
  bytes.resize(size);
  return bytes;
}

// One compression a file: an image with alpha gives the simplified
// interface's bytes; an opaque one is written as RGB with the same pixels.
TEST(ImageCodecs, PNGIsCompressedOnceRGBWhenOpaque) {
  const BitmapImage withAlpha = MakeTestImage(301, 257, true);
  std::vector<uint8_t> encoded;
  ASSERT_TRUE(EncodePNG(withAlpha, std::nullopt, &encoded));
  EXPECT_TRUE(encoded == SimplifiedPNG(withAlpha));

  const BitmapImage opaque = MakeTestImage(301, 257, false);
  ASSERT_TRUE(EncodePNG(opaque, ImageResolution{144, 144}, &encoded));
  ASSERT_GT(encoded.size(), 33u);
  // The signature takes 8 bytes and IHDR's length and type 4 each, so its data begins at 16.
  // Width, height and bit depth take 9 more, which puts the colour type at 25; 2 is RGB without
  // alpha.
  EXPECT_EQ(encoded[25], 2) << "colour type";
  // IHDR is 4 + 4 + 13 + 4 = 25 bytes long, so the next chunk starts at 8 + 25 = 33 and its name
  // at 37. The resolution must be the first chunk after the header.
  EXPECT_EQ(std::string(encoded.begin() + 37, encoded.begin() + 41), "pHYs");
  EXPECT_LT(encoded.size(), SimplifiedPNG(opaque).size());
  std::optional<BitmapImage> decoded = DecodeImage(encoded.data(), encoded.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, opaque.pixels);
  // pHYs holds whole pixels per metre: 144 per inch is 5669.29 per metre, stored as 5669, which
  // reads back as about 143.99.
  EXPECT_NEAR(decoded->horizontalResolution, 144, 0.1);
}

// The PNG libpng's row interface writes for rows at the quick setting
// (rows unfiltered, zlib level 3): RGB (alphas dropped by its filler) when
// opaque, else RGBA.
std::vector<uint8_t> LibpngQuickPNG(const BitmapImage &image, bool opaque) {
  // Declared before setjmp, so that a jump back from libpng does not pass over its construction.
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports a fatal error by jumping here. Both structs are
  // released and the empty result cannot equal an encoded file, so the comparison fails too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng failed";
    return {};
  }
  // Output is appended to bytes as libpng produces it; there is nothing to flush for memory.
  png_set_write_fn(
      png, &bytes,
      [](png_structp written, png_bytep data, size_t length) {
        auto *output = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(written));
        output->insert(output->end(), data, data + length);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  // The compressed bytes depend on filter, level and strategy together, so all three are fixed
  // here instead of being left to libpng's own choice. Changing one of them changes what the
  // encoder under test must produce.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 3);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_write_info(png, info);
  // The filler makes libpng take 4-byte pixels although the header says RGB, so the image's rows
  // can be passed unconverted. It describes the rows and not the file, and is set after the header
  // chunks are written.
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int32_t y = 0; y < image.height; ++y) png_write_row(png, image.row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// Rows of the image's pixels, with their RGB form where asked.
RGBARows RowsOf(const BitmapImage &image, bool withRGB) {
  // The callbacks refer to the image and do not copy it, so it must outlive the returned rows.
  RGBARows rows{image.width, image.height, [&image](int32_t y, uint8_t *destination) {
                  std::memcpy(destination, image.row(y), static_cast<size_t>(image.width) * 4);
                }};
  if (withRGB) {
    // Left unset when RGB is not asked for, which makes the encoder drop the alphas of opaque RGBA
    // rows by itself.
    rows.fillRGB = [&image](int32_t y, uint8_t *destination) {
      for (int32_t x = 0; x < image.width; ++x)
        std::memcpy(destination + x * 3, image.row(y) + x * 4, 3);
    };
  }
  return rows;
}

// Rows encoded quickly are the bytes libpng's row interface writes for them
// at every size: images libpng compresses with a smaller window, images of
// one IDAT chunk and of many, rows of noise (whose stream is longer than
// the pixels), rows all 255 (the checksum's largest sums, in rows longer
// than the checksum's folding interval many times over) and rows of bands,
// opaque given as RGB or as RGBA, and translucent.
TEST(ImageCodecs, QuickPNGRowsHaveTheBytesLibpngWrites) {
  enum class Fill { kBands, kNoise, kWhite };
  struct Case {
    int32_t width;
    int32_t height;
    Fill fill;
  };
  // Each row carries a filter byte, so 60 x 60 is 60 * 241 = 14460 bytes as RGBA and 64 x 64 is 64
  // * 257 = 16448. These fall on either side of 16 KiB, around which libpng stops choosing a
  // window below 32 KiB. A white row 12000 wide is 36000 bytes of 255 as RGB, over six of zlib's
  // 5552-byte checksum intervals.
  const Case cases[] = {
      {7, 5, Fill::kNoise},     {60, 60, Fill::kNoise},   {61, 90, Fill::kBands},
      {64, 64, Fill::kNoise},   {301, 257, Fill::kBands}, {333, 97, Fill::kNoise},
      {612, 792, Fill::kWhite}, {1, 5000, Fill::kNoise},  {2000, 3, Fill::kNoise},
      {250, 250, Fill::kBands}, {12000, 2, Fill::kWhite},
  };
  uint32_t seed = 12345;
  const auto next = [&seed] {
    // Unsigned arithmetic wraps at 2^32, so the noise is the same on each run and a failure can be
    // repeated. Bits 16 to 23 are used because the lowest bits of such a generator repeat in short
    // cycles.
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (const Case &c : cases) {
    for (const bool translucent : {false, true}) {
      BitmapImage image =
          c.fill == Fill::kBands ? MakeTestImage(c.width, c.height, translucent) : BitmapImage{};
      if (c.fill != Fill::kBands) {
        ASSERT_TRUE(AllocateImage(&image, c.width, c.height));
        for (size_t at = 0; at < image.pixels.size(); ++at)
          image.pixels[at] = c.fill == Fill::kWhite ? 255 : next();
        // Replaces the alphas the loop above filled in. The index runs 3, 7, 11 and so on, and
        // leaves 3 when divided by 7 at 3, 31, 59, so every seventh pixel of a translucent image
        // gets a random alpha and the rest stay 255.
        for (size_t at = 3; at < image.pixels.size(); at += 4)
          image.pixels[at] = translucent && at % 7 == 3 ? next() : 255;
      }
      for (const bool withRGB : {true, false}) {
        // RGB rows have no place for alpha, so that pairing does not exist.
        if (translucent && withRGB) continue;
        SCOPED_TRACE(::testing::Message()
                     << c.width << " x " << c.height << " fill " << static_cast<int>(c.fill)
                     << " translucent " << translucent << " RGB rows " << withRGB);
        std::vector<uint8_t> encoded;
        // The caller states whether the image is opaque, and the reference is built from the same
        // flag.
        ASSERT_TRUE(EncodePNGRows(RowsOf(image, withRGB), !translucent, std::nullopt, &encoded));
        EXPECT_TRUE(encoded == LibpngQuickPNG(image, !translucent));
      }
    }
  }
}

// One format's expectations. keepsAlpha decides whether the input has transparent pixels at all,
// and lossless whether the pixels must match exactly or only on average.
struct RoundTripCase {
  const char *name;
  ImageFileFormat format;
  bool keepsAlpha;
  bool lossless;
};

TEST(ImageCodecs, EncodedImagesDecodeToTheirSizeResolutionAndPixels) {
  const RoundTripCase cases[] = {
      {"PNG", ImageFileFormat::PNG, true, true},     {"TIFF", ImageFileFormat::TIFF, true, true},
      {"GIF", ImageFileFormat::GIF, true, true},     {"BMP", ImageFileFormat::BMP, false, true},
      {"JPEG", ImageFileFormat::JPEG, false, false},
  };
  for (const RoundTripCase &test : cases) {
    SCOPED_TRACE(test.name);
    BitmapImage original = MakeTestImage(37, 21, test.keepsAlpha);
    ImageEncodeOptions options;
    options.format = test.format;
    options.lzwCompression = true;
    // The two directions differ, so an encoder or decoder that swaps them is caught.
    options.resolution = ImageResolution{300, 150};
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(EncodeImage(original, options, &encoded));
    std::optional<BitmapImage> decoded = DecodeImage(encoded.data(), encoded.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 37);
    EXPECT_EQ(decoded->height, 21);
    if (test.format != ImageFileFormat::GIF) {
      EXPECT_NEAR(decoded->horizontalResolution, 300, 0.1);
      EXPECT_NEAR(decoded->verticalResolution, 150, 0.1);
    }
    if (test.lossless) {
      // GIF can be held to this as well: the input has at most 128 colours and one transparent
      // entry, which fit a palette of 256.
      EXPECT_EQ(decoded->pixels, original.pixels);
    } else {
      // The mean error over all samples, alphas included. The division drops the fraction, so a
      // mean just under 5 still passes: 37 * 21 * 4 = 3108 samples may differ by less than 15540
      // in total.
      int64_t difference = 0;
      for (size_t i = 0; i < original.pixels.size(); ++i) {
        difference += std::abs(decoded->pixels[i] - original.pixels[i]);
      }
      EXPECT_LE(difference / static_cast<int64_t>(original.pixels.size()), 4);
    }
  }
}

TEST(ImageCodecs, GIFOfManyColoursUsesTheFixedPalette) {
  BitmapImage original;
  // 256 reds times 64 greens are 16384 different colours, far more than the 256 a GIF palette
  // holds, so the colours cannot all be kept.
  ASSERT_TRUE(AllocateImage(&original, 256, 64));
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      uint8_t *pixel = original.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x);
      pixel[1] = static_cast<uint8_t>(y * 4);
      pixel[3] = 255;
    }
  }
  std::vector<uint8_t> encoded;
  ASSERT_TRUE(EncodeImage(original, {ImageFileFormat::GIF, false, 100, std::nullopt}, &encoded));
  std::optional<BitmapImage> decoded = DecodeImage(encoded.data(), encoded.size());
  ASSERT_TRUE(decoded);
  for (size_t i = 0; i < original.pixels.size(); ++i) {
    // Checked for each sample, alpha included, and stopped at the first that is too far off. The
    // printed index divided by 4 is the pixel and its remainder the channel.
    ASSERT_LE(std::abs(decoded->pixels[i] - original.pixels[i]), 26) << i;
  }
}

TEST(ImageCodecs, DecodesSampleFilesOfEveryFormat) {
  const char *files[] = {"png/pillow-hopper.png",      "png/pillow-1_trns.png",
                         "jpeg/pillow-hopper.jpg",     "gif/pillow-hopper.gif",
                         "tiff/pillow-hopper_lzw.tif", "tiff/pillow-tiff_strip_cmyk_jpeg.tif",
                         "bmp/bmpsuite-rgb24.bmp",     "bmp/bmpsuite-pal4.bmp",
                         "bmp/bmpsuite-rgba32.bmp"};
  for (const char *name : files) {
    SCOPED_TRACE(name);
    std::filesystem::path path = ardix::testing::corpusFile(name);
    // The skip leaves the whole test, not just this file, so one absent file also leaves those
    // after it unchecked.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "sample files absent";
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::optional<BitmapImage> image = DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(image);
    EXPECT_GT(image->width, 0);
    // The decoded buffer is RGBA whatever the file held: grey, palette or CMYK data also comes out
    // as 4 bytes a pixel.
    EXPECT_EQ(image->pixels.size(), static_cast<size_t>(image->width) * image->height * 4);
  }
}

TEST(ImageCodecs, TIFFGoesToJPEGAStripAtATimeWithTheBytesOfTheDecodedImage) {
  // The JPEG of the decoded image, the reference.
  const auto decodedJPEG = [](const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> encoded;
    std::optional<BitmapImage> image = DecodeImage(bytes.data(), bytes.size());
    // An image that fails to decode or encode gives an empty reference, which a successful stream
    // of bytes cannot match.
    if (!image || !EncodeJPEG(*image, 100, ImageResolution{300, 300}, &encoded)) encoded.clear();
    return encoded;
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const bool lzw : {true, false}) {
    for (const bool alpha : {true, false}) {
      std::vector<uint8_t> bytes;
      // Wide enough for one row a strip, and narrow for several.
      for (const int32_t width : {2100, 37}) {
        ASSERT_TRUE(EncodeTIFF(MakeTestImage(width, 150, alpha), lzw, std::nullopt, &bytes));
        files.emplace_back(
            std::string(lzw ? "lzw" : "plain") + (alpha ? " alpha " : " ") + std::to_string(width),
            bytes);
      }
    }
  }
  // Files before this index were made above and must be streamed; those after it may be declined.
  const size_t made = files.size();
  for (const char *name : {"tiff/pillow-hopper_lzw.tif", "tiff/pillow-tiff_strip_cmyk_jpeg.tif",
                           "tiff/pillow-hopper_g4.tif", "tiff/file-type-fixture-bali.tif",
                           "tiff/pillow-16bit.MM.deflate.tif"}) {
    const std::filesystem::path path = ardix::testing::corpusFile(name);
    // An absent sample is left out, so the files made above are tested either way.
    if (std::filesystem::exists(path)) files.emplace_back(name, ReadFileBytes(path));
  }
  // A file cut short: its strips do not all read.
  std::vector<uint8_t> cut = files[0].second;
  // Half of the first file made, the LZW one with alpha and 2100 pixels wide.
  cut.resize(cut.size() / 2);
  files.emplace_back("cut", cut);
  for (size_t index = 0; index < files.size(); ++index) {
    const auto &[name, bytes] = files[index];
    SCOPED_TRACE(name);
    std::vector<uint8_t> encoded;
    // Three outcomes: no value when the data is not taken for streaming, else whether the encoding
    // succeeded. The quality and resolution must equal those in decodedJPEG for the bytes to
    // match.
    const std::optional<bool> streamed =
        EncodeTIFFAsJPEG(bytes.data(), bytes.size(), 100, ImageResolution{300, 300}, &encoded);
    // Tests that there is a value, not what it is; the value is checked below.
    if (index < made) ASSERT_TRUE(streamed);
    if (!streamed) continue;
    ASSERT_TRUE(*streamed);
    EXPECT_EQ(encoded, decodedJPEG(bytes));
  }
  std::vector<uint8_t> encoded;
  const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A PNG signature must give no value at all; a contained false would fail this check.
  EXPECT_FALSE(EncodeTIFFAsJPEG(png, sizeof png, 100, std::nullopt, &encoded));
}

// A CMYK JPEG of the samples, with Adobe's marker or without.
std::vector<uint8_t> CMYKJPEG(int32_t width, int32_t height, const std::vector<uint8_t> &samples,
                              bool adobeMarker) {
  const std::string data =
      ardix::testing::JPEGOfSamples(width, height, 4, samples.data(), 100, false, adobeMarker);
  return std::vector<uint8_t>(data.begin(), data.end());
}

// A CMYK JPEG decodes to the same colours as an image and as a surface:
// each ink and black taken away from white, the samples read as stored
// inverted where Adobe's marker says so.
TEST(ImageCodecs, CMYKJPEGGivesOneColourAsAnImageAndAsASurface) {
  constexpr int32_t kWidth = 16;
  constexpr int32_t kHeight = 8;
  std::vector<uint8_t> samples(static_cast<size_t>(kWidth) * kHeight * 4);
  for (size_t pixel = 0; pixel < samples.size() / 4; ++pixel) {
    // Flat blocks of 8 x 8, which JPEG keeps nearly exactly.
    const size_t block = pixel % kWidth / 8;
    const uint8_t inks[2][4] = {{0, 64, 192, 32}, {255, 0, 128, 0}};
    std::copy(inks[block], inks[block] + 4, samples.begin() + pixel * 4);
  }
  for (const bool adobeMarker : {true, false}) {
    SCOPED_TRACE(adobeMarker ? "Adobe marker" : "no marker");
    const std::vector<uint8_t> jpeg = CMYKJPEG(kWidth, kHeight, samples, adobeMarker);
    BitmapImage image;
    ASSERT_TRUE(DecodeJPEG(jpeg.data(), jpeg.size(), &image));
    ASSERT_EQ(image.width, kWidth);
    // Asking for the image's own size rules out reduction, so both results have the same pixels to
    // compare.
    std::unique_ptr<CairoImageSurface> surface =
        DecodeJPEGSurfaceAtLeast(jpeg.data(), jpeg.size(), kWidth, kHeight);
    ASSERT_TRUE(surface && surface->surface());
    const BitmapImage drawn = CairoImageSurface::ToImage(surface->surface());
    // Exact although JPEG is lossy: both paths decode the same samples, and opaque pixels lose
    // nothing when premultiplied and turned back.
    EXPECT_EQ(drawn.pixels, image.pixels);
    for (int32_t x : {0, 8}) {
      const uint8_t *ink = samples.data() + static_cast<size_t>(x) * 4;
      const uint8_t *pixel = image.row(4) + static_cast<size_t>(x) * 4;
      const int flip = adobeMarker ? 0 : 255;
      for (int c = 0; c < 3; ++c) {
        // XOR with 255 is 255 minus the sample. For inks 0, 64, 192 and black 32 the marker gives
        // 0, 8, 24. Without it the factors are 255, 191, 63 and 223, which give 223, 167, 55.
        const int expected = (ink[c] ^ flip) * (ink[3] ^ flip) / 255;
        EXPECT_NEAR(pixel[c], expected, 3) << "x " << x << ", component " << c;
      }
      EXPECT_EQ(pixel[3], 255);
    }
  }
}

TEST(ImageCodecs, RefusesDamagedAndHugeImages) {
  // Valid headers that declare 100000 x 100000 pixels.
  std::vector<uint8_t> png = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,
                              13,   'I',  'H', 'D', 'R',  0,    1,    0x86, 0xA0, 0, 1,
                              0x86, 0xA0, 8,   6,   0,    0,    0,    0,    0,    0, 0};
  // GIF stores its sides in 16 bits, so this one declares 65535 x 65535, still about 17 GB as
  // RGBA.
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  std::vector<uint8_t> bmp(64, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[14] = 40;
  // BMP numbers are little-endian: 100000 is 0x000186A0, stored as A0 86 01 00. The PNG above has
  // the same number in big-endian order.
  bmp[18] = 0xA0, bmp[19] = 0x86, bmp[20] = 1;  // width 100000
  bmp[22] = 0xA0, bmp[23] = 0x86, bmp[24] = 1;  // height 100000
  bmp[28] = 24;
  // Begins with a JPEG's signature, so DecodeImage picks the JPEG decoder and the failure has to
  // come from there. The text below it matches no signature.
  std::vector<uint8_t> truncatedJPEG = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'};
  std::vector<uint8_t> notAnImage = {'h', 'e', 'l', 'l', 'o'};
  for (const auto *bytes : {&png, &gif, &bmp, &truncatedJPEG, &notAnImage}) {
    EXPECT_FALSE(DecodeImage(bytes->data(), bytes->size()));
  }
  EXPECT_FALSE(DecodeImage(nullptr, 0));
  EXPECT_FALSE(ImageSizeFits(100000, 100000, 4));
  // The product would overflow 64 bits, so this holds only if the check avoids a plain
  // multiplication. The 8000 x 8000 image below needs 256000000 bytes and is accepted.
  EXPECT_FALSE(ImageSizeFits(INT64_MAX, 2, 4));
  EXPECT_TRUE(ImageSizeFits(8000, 8000, 4));
}

TEST(ImageCodecs, FailingDestinationReportsFailure) {
  BitmapImage image = MakeTestImage(4, 4, false);
  // The image encodes, and it is opening the file in a missing folder that fails.
  EXPECT_FALSE(WriteImageFile("/nonexistent-folder/image.png", image, {}));
  // The empty image is refused by EncodeImage's size check before the null output reaches an
  // encoder.
  EXPECT_FALSE(EncodeImage(BitmapImage{}, {}, nullptr));
}

TEST(BitmapContext, DrawsInPageCoordinates) {
  auto context = BitmapContext::Create(10, 10);
  ASSERT_TRUE(context);
  context->fillRect(0, 0, 10, 10, {1, 1, 1});
  // The lower-left quarter in page coordinates is the lower-left in the image.
  context->fillRect(0, 0, 5, 5, {1, 0, 0});
  BitmapImage image = context->image();
  // Page y grows upwards while row 0 is the top of the image, so the square from 0 to 5 fills rows
  // 5 to 9. Green tells red from white: 0 in the bottom row, 255 in the top one.
  const uint8_t *bottomLeft = image.row(9);
  const uint8_t *topLeft = image.row(0);
  EXPECT_EQ(bottomLeft[0], 255);
  EXPECT_EQ(bottomLeft[1], 0);
  EXPECT_EQ(topLeft[1], 255);
  EXPECT_FALSE(BitmapContext::Create(0, 10));
  EXPECT_FALSE(BitmapContext::Create(100000, 100000));
}

// Drawn in memory of the caller's, covered whole whatever it held, the
// pixels are those of a context of its own, and turn into image()'s in
// place.
TEST(BitmapContext, DrawsInTheCallersPixels) {
  // Both contexts run the same drawing, with fractional edges and a scaled image with transparent
  // pixels, so blending over what is already there is compared as well.
  auto draw = [](BitmapContext *context) {
    context->fillRect(0, 0, 23, 11, {1, 1, 1});
    context->fillRect(2.5, 1, 9, 4.25, {0.2, 0.6, 1});
    std::vector<uint8_t> file;
    ASSERT_TRUE(
        EncodeImage(MakeTestImage(7, 5, true), ImageEncodeOptions{ImageFileFormat::TIFF}, &file));
    context->drawImageFile(file.data(), file.size(), 12, 3, 9.5, 6);
  };
  auto own = BitmapContext::Create(23, 11);
  ASSERT_TRUE(own);
  draw(own.get());
  const BitmapImage expected = own->image();
  // Filled with a value other than zero, so old contents that survived the drawing would show as a
  // difference.
  std::vector<uint8_t> pixels(23 * 11 * 4, 0x5A);
  // The context draws in this vector's memory, so the vector must keep its size and outlive the
  // drawing.
  auto context = BitmapContext::CreateIn(23, 11, pixels.data());
  ASSERT_TRUE(context);
  draw(context.get());
  // Source and target are the same memory here; until this call the buffer is in the context's own
  // layout, and afterwards in that of image().
  context->copyImageRows(pixels.data());
  EXPECT_TRUE(pixels == expected.pixels);
  EXPECT_FALSE(BitmapContext::CreateIn(0, 11, pixels.data()));
}

}  // namespace
}  // namespace ardix::platform
