#include "engine/images/VKImage.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/images/VKImageSettings.h"
#include "platform/Beep.h"
#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"

namespace {

std::vector<uint8_t> pngOf(const ardix::platform::BitmapImage &image) {
  std::vector<uint8_t> png;
  EXPECT_TRUE(ardix::platform::EncodePNG(image, std::nullopt, &png));
  return png;
}

TEST(ColorizeGray, WhiteIsTransparentAndBlackTakesTheFullColour) {
  const uint16_t red[3] = {65535, 0, 0};
  const uint16_t blue[3] = {0, 0, 65535};
  const struct {
    uint8_t gray;
    const uint16_t *color;
    uint8_t rgba[4];
  } cases[] = {
      {255, red, {255, 255, 255, 0}},
      {0, red, {255, 0, 0, 255}},
      {0, blue, {0, 0, 255, 255}},
      // k = 127 / 255: 65535 x k / 257 = 127.
      {128, red, {127, 0, 0, 255}},
      {254, blue, {0, 0, 1, 255}},
  };
  for (const auto &row : cases) {
    uint8_t rgba[4] = {};
    VKColorizeGray(row.gray, row.color, rgba);
    for (int index = 0; index < 4; ++index)
      EXPECT_EQ(rgba[index], row.rgba[index]) << int(row.gray);
  }
}

TEST(Image, PlainAndColourisedImagesOfAPNG) {
  ardix::platform::BitmapImage source;
  ASSERT_TRUE(ardix::platform::AllocateImage(&source, 4, 2));
  for (int32_t x = 0; x < 4; ++x) {
    // Left half black, right half white, all opaque.
    const uint8_t value = x < 2 ? 0 : 255;
    for (int32_t y = 0; y < 2; ++y) {
      uint8_t *pixel = source.row(y) + x * 4;
      pixel[0] = pixel[1] = pixel[2] = value;
      pixel[3] = 255;
    }
  }
  const std::vector<uint8_t> png = pngOf(source);

  auto plain = VKRef<VKImage>::adopt(new VKImage(png.data(), static_cast<int64_t>(png.size())));
  ASSERT_NE(plain->image(), nullptr);
  EXPECT_EQ(plain->status(), -2);
  EXPECT_EQ(plain->image()->pixels, source.pixels);

  const uint16_t red[3] = {65535, 0, 0};
  auto colored =
      VKRef<VKImage>::adopt(new VKImage(png.data(), static_cast<int64_t>(png.size()), red));
  const ardix::platform::BitmapImage *image = colored->image();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, 4);
  ASSERT_EQ(image->height, 2);
  const uint8_t *black = image->row(0);
  const uint8_t *white = image->row(1) + 3 * 4;
  EXPECT_EQ(std::vector<uint8_t>(black, black + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(white[3], 0);

  auto none = VKRef<VKImage>::adopt(new VKImage(png.data(), 10, red));
  EXPECT_EQ(none->image(), nullptr);
}

// A 1-bit TIFF of width x height (white is zero) at 144 dpi, written by
// the TIFF writer of image extraction: dark where (x + y) % 3 == 0.
std::vector<uint8_t> bilevelTIFF(int32_t width, int32_t height) {
  VKTIFFWriterState state;
  state.width = width;
  state.height = height;
  state.colorMode = kVKTIFFModeBitmap;
  state.bitsPerSample = 1;
  state.xResolution = 144;
  state.yResolution = 144;
  VKTIFFSetUpDirectory(&state, 0);
  VKTIFFWriteHeader(&state);
  VKTIFFReserveImageData(&state);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; x += 8) {
      uint8_t byte = 0;
      for (int32_t bit = 0; bit < 8 && x + bit < width; ++bit) {
        if ((x + bit + y) % 3 == 0) byte |= static_cast<uint8_t>(0x80 >> bit);
      }
      VKTIFFPutByte(&state, byte);
    }
  }
  const uint8_t *bytes = state.output->bytes();
  return std::vector<uint8_t>(bytes, bytes + state.output->length());
}

// A 1-bit picture is kept at one bit a pixel for the views; its RGBA pixels,
// plain or colourised, are those the picture decoded to before.
TEST(Image, BilevelPicturesStayAtOneBit) {
  const std::vector<uint8_t> tiff = bilevelTIFF(30, 20);
  ASSERT_FALSE(tiff.empty());
  auto plain = VKRef<VKImage>::adopt(new VKImage(tiff.data(), static_cast<int64_t>(tiff.size())));
  ASSERT_NE(plain->bilevel(), nullptr);
  EXPECT_FALSE(plain->colorized());
  EXPECT_TRUE(plain->bilevel()->ink(0, 0));
  EXPECT_FALSE(plain->bilevel()->ink(1, 0));
  EXPECT_EQ(plain->inkColor()[0], 0);
  std::optional<ardix::platform::BitmapImage> decoded =
      ardix::platform::DecodeImage(tiff.data(), tiff.size());
  ASSERT_TRUE(decoded);
  ASSERT_NE(plain->image(), nullptr);
  EXPECT_EQ(plain->image()->pixels, decoded->pixels);

  // The same pixels as an 8-bit picture take the colour as they did.
  const uint16_t red[3] = {65535, 0, 0};
  auto colored =
      VKRef<VKImage>::adopt(new VKImage(tiff.data(), static_cast<int64_t>(tiff.size()), red));
  ASSERT_NE(colored->bilevel(), nullptr);
  EXPECT_TRUE(colored->colorized());
  EXPECT_EQ(colored->inkColor()[0], 1);
  std::vector<uint8_t> gray;
  ASSERT_TRUE(ardix::platform::EncodeTIFF(*decoded, true,
                                          ardix::platform::ImageResolution{144, 144}, &gray));
  auto reference =
      VKRef<VKImage>::adopt(new VKImage(gray.data(), static_cast<int64_t>(gray.size()), red));
  EXPECT_EQ(reference->bilevel(), nullptr);
  ASSERT_NE(colored->image(), nullptr);
  ASSERT_NE(reference->image(), nullptr);
  EXPECT_EQ(colored->image()->pixels, reference->image()->pixels);
}

TEST(Image, DeclaredSizesPastThePixelLimitAreNotDecoded) {
  ardix::platform::BitmapImage source;
  ASSERT_TRUE(ardix::platform::AllocateImage(&source, 40, 40));
  const std::vector<uint8_t> png = pngOf(source);
  const int64_t saved = VKImagePixelLimit();
  VKSetImagePixelLimit(1599);
  auto image = VKRef<VKImage>::adopt(new VKImage(png.data(), static_cast<int64_t>(png.size())));
  VKSetImagePixelLimit(saved);
  EXPECT_EQ(image->image(), nullptr);
}

VKRef<VKData> dataOf(const std::vector<uint8_t> &bytes) {
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// Kept bytes of a JPEG or plain TIFF are read at the size a drawing asks
// for, that smaller surface serving drawings of about its size, the whole
// one any size; once the whole image is asked for, it is the one the bytes
// give and is what is drawn.
TEST(Image, KeptPicturesAreReadAtTheSizeDrawn) {
  ardix::platform::BitmapImage source;
  ASSERT_TRUE(ardix::platform::AllocateImage(&source, 64, 40));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t *pixel = source.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x * 4);
      pixel[1] = static_cast<uint8_t>(y * 6);
      pixel[3] = x == 0 ? 100 : 255;
    }
  std::vector<uint8_t> tiff, jpeg;
  ASSERT_TRUE(ardix::platform::EncodeTIFF(source, false, std::nullopt, &tiff));
  ASSERT_TRUE(ardix::platform::EncodeJPEG(source, 90, std::nullopt, &jpeg));
  const auto size = [](cairo_surface_t *surface) {
    return std::pair(cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface));
  };

  auto image = VKRef<VKImage>::adopt(new VKImage(dataOf(tiff)));
  ASSERT_TRUE(image->hasImage());
  cairo_surface_t *small = image->surfaceAtLeast(16, 10);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(size(small), std::pair(16, 10));
  EXPECT_EQ(image->surfaceAtLeast(12, 8), small);
  cairo_surface_t *smaller = image->surfaceAtLeast(5, 5);
  ASSERT_NE(smaller, nullptr);
  EXPECT_EQ(size(smaller), std::pair(6, 5));  // blocks of 12 columns, 8 rows
  // At its own size the file's samples go straight into the surface, the
  // pixels an RGBA decode of it makes.
  cairo_surface_t *whole = image->surfaceAtLeast(64, 40);
  ASSERT_NE(whole, nullptr);
  auto eager = VKRef<VKImage>::adopt(new VKImage(tiff.data(), static_cast<int64_t>(tiff.size())));
  ASSERT_NE(eager->image(), nullptr);
  const ardix::platform::CairoImageSurface drawn(*eager->image());
  EXPECT_EQ(ardix::platform::CairoImageSurface::ToImage(whole).pixels,
            ardix::platform::CairoImageSurface::ToImage(drawn.surface()).pixels);
  EXPECT_EQ(image->surfaceAtLeast(5, 5), whole);
  ASSERT_NE(image->image(), nullptr);
  EXPECT_EQ(image->image()->pixels, eager->image()->pixels);
  EXPECT_EQ(image->surfaceAtLeast(16, 10), nullptr);
  EXPECT_EQ(eager->surfaceAtLeast(16, 10), nullptr);

  auto fromJPEG = VKRef<VKImage>::adopt(new VKImage(dataOf(jpeg)));
  cairo_surface_t *quarter = fromJPEG->surfaceAtLeast(16, 10);
  ASSERT_NE(quarter, nullptr);
  EXPECT_EQ(size(quarter), std::pair(16, 10));

  // What does not decode gives no image, kept or not.
  std::vector<uint8_t> junk(tiff.begin(), tiff.begin() + 8);
  auto damaged = VKRef<VKImage>::adopt(new VKImage(dataOf(junk)));
  EXPECT_FALSE(damaged->hasImage());
  EXPECT_EQ(damaged->surfaceAtLeast(4, 4), nullptr);
  auto none = VKRef<VKImage>::adopt(new VKImage(VKRef<VKData>()));
  EXPECT_FALSE(none->hasImage());
  // Nor does a size past the pixel limit, however small the drawing.
  const int64_t saved = VKImagePixelLimit();
  VKSetImagePixelLimit(64 * 40 - 1);
  auto huge = VKRef<VKImage>::adopt(new VKImage(dataOf(tiff)));
  VKSetImagePixelLimit(saved);
  EXPECT_FALSE(huge->hasImage());
  EXPECT_EQ(huge->surfaceAtLeast(4, 4), nullptr);
  // A 1-bit TIFF stays at one bit a pixel.
  auto bilevel = VKRef<VKImage>::adopt(new VKImage(dataOf(bilevelTIFF(30, 20))));
  EXPECT_NE(bilevel->bilevel(), nullptr);
}

// Drawn into device pixels, a picture is read at twice them or more; a JPEG
// drawn at half its pixel size or less both ways at the DCT scale nearest
// them, whether the JPEG is the kept bytes or kept beside the TIFF.
TEST(Image, PicturesForDevicePixelsAreReadAtTheirSize) {
  ardix::platform::BitmapImage source;
  ASSERT_TRUE(ardix::platform::AllocateImage(&source, 64, 40));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t *pixel = source.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x * 4);
      pixel[2] = static_cast<uint8_t>(y * 6);
      pixel[3] = 255;
    }
  std::vector<uint8_t> tiff, jpeg;
  ASSERT_TRUE(ardix::platform::EncodeTIFF(source, false, std::nullopt, &tiff));
  ASSERT_TRUE(ardix::platform::EncodeJPEG(source, 90, std::nullopt, &jpeg));
  struct Case {
    bool jpeg;
    bool beside;  // the JPEG kept beside the TIFF it decodes to
    int32_t device[2];
    int32_t read[2];
  };
  const Case cases[] = {
      {true, false, {16, 10}, {16, 10}},  // a quarter both ways: 2/8
      {true, false, {30, 20}, {32, 20}},  // half both ways: 4/8
      {true, true, {9, 5}, {16, 10}},     // 2/8 the smallest reaching 9 x 5
      {true, true, {31, 20}, {32, 20}},
      {true, false, {33, 20}, {64, 40}},   // over half one way: twice, whole
      {true, true, {16, 21}, {32, 40}},    // twice, from the TIFF
      {false, false, {16, 10}, {32, 20}},  // a TIFF is read at twice
      {false, false, {8, 5}, {16, 10}},
  };
  for (const Case &test : cases) {
    auto image = VKRef<VKImage>::adopt(
        test.beside ? new VKImage([&tiff] { return dataOf(tiff); }, dataOf(jpeg), 64, 40, 3)
                    : new VKImage(dataOf(test.jpeg ? jpeg : tiff)));
    cairo_surface_t *surface = image->surfaceForDevice(test.device[0], test.device[1]);
    ASSERT_NE(surface, nullptr) << test.device[0] << " x " << test.device[1];
    EXPECT_EQ(
        std::pair(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)),
        std::pair(test.read[0], test.read[1]))
        << (test.jpeg ? "JPEG " : "TIFF ") << test.device[0] << " x " << test.device[1];
  }
  auto image = VKRef<VKImage>::adopt(new VKImage(dataOf(jpeg)));
  EXPECT_EQ(image->surfaceForDevice(0, 10), nullptr);
}

// A picture with the JPEG its TIFF was decoded from is read from the JPEG
// at sizes its DCT scaling reaches and where the TIFF would be read whole,
// without reading the TIFF; where the TIFF would be reduced by block
// averages, for image(), and where the JPEG does not match or decode, from
// the TIFF.
TEST(Image, PicturesWithTheirJPEGAreReadFromItWhenSmaller) {
  ardix::platform::BitmapImage source;
  ASSERT_TRUE(ardix::platform::AllocateImage(&source, 64, 40));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t *pixel = source.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x * 4);
      pixel[1] = static_cast<uint8_t>(y * 6);
      pixel[3] = 255;
    }
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(ardix::platform::EncodeJPEG(source, 90, std::nullopt, &jpeg));
  // The TIFF holds the JPEG's full-size pixels, as the PDF reader's does.
  std::optional<ardix::platform::BitmapImage> full =
      ardix::platform::DecodeImage(jpeg.data(), jpeg.size());
  ASSERT_TRUE(full.has_value());
  std::vector<uint8_t> tiff;
  ASSERT_TRUE(ardix::platform::EncodeTIFF(*full, false, std::nullopt, &tiff));
  int reads = 0;
  const auto reload = [&reads, &tiff] {
    ++reads;
    return dataOf(tiff);
  };
  const auto pixelsOf = [](cairo_surface_t *surface) {
    return ardix::platform::CairoImageSurface::ToImage(surface);
  };

  auto image = VKRef<VKImage>::adopt(new VKImage(reload, dataOf(jpeg), 64, 40, 3));
  ASSERT_TRUE(image->hasImage());
  EXPECT_EQ(reads, 0);
  cairo_surface_t *quarter = image->surfaceAtLeast(16, 10);
  ASSERT_NE(quarter, nullptr);
  EXPECT_EQ(reads, 0) << "read from the JPEG alone";
  const ardix::platform::BitmapImage drawn = pixelsOf(quarter);
  EXPECT_EQ(std::pair(drawn.width, drawn.height), std::pair(16, 10));
  auto plainJPEG = VKRef<VKImage>::adopt(new VKImage(dataOf(jpeg)));
  EXPECT_EQ(drawn.pixels, pixelsOf(plainJPEG->surfaceAtLeast(16, 10)).pixels);
  // 60 x 38 needs the whole 64 x 40, which the JPEG gives as the TIFF
  // would: still not read.
  auto plainTIFF = VKRef<VKImage>::adopt(new VKImage(dataOf(tiff)));
  cairo_surface_t *whole = image->surfaceAtLeast(60, 38);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(pixelsOf(whole).pixels, pixelsOf(plainTIFF->surfaceAtLeast(60, 38)).pixels);
  // 30 x 38 halves the TIFF's rows by block averages, which no DCT scale
  // gives with its full height: read from the TIFF, as without a JPEG.
  auto another = VKRef<VKImage>::adopt(new VKImage(reload, dataOf(jpeg), 64, 40, 3));
  cairo_surface_t *halved = another->surfaceAtLeast(30, 38);
  ASSERT_NE(halved, nullptr);
  EXPECT_EQ(reads, 1);
  const ardix::platform::BitmapImage halvedPixels = pixelsOf(halved);
  EXPECT_EQ(std::pair(halvedPixels.width, halvedPixels.height), std::pair(32, 40));
  auto halvedTIFF = VKRef<VKImage>::adopt(new VKImage(dataOf(tiff)));
  EXPECT_EQ(halvedPixels.pixels, pixelsOf(halvedTIFF->surfaceAtLeast(30, 38)).pixels);
  ASSERT_NE(image->image(), nullptr);
  EXPECT_EQ(image->image()->pixels, full->pixels);

  // A JPEG of another size or channel count, or none, leaves the TIFF.
  for (const auto &[width, channels] : {std::pair(63, 3), std::pair(64, 1)}) {
    reads = 0;
    auto other = VKRef<VKImage>::adopt(new VKImage(reload, dataOf(jpeg), width, 40, channels));
    ASSERT_NE(other->surfaceAtLeast(16, 10), nullptr);
    EXPECT_EQ(reads, 1) << width << " x 40 x " << channels;
  }
  // A JPEG that stops before its scan (its size still readable) does not
  // decode: it is drawn from the TIFF.
  std::vector<uint8_t> cut;
  for (size_t at = 2; at + 1 < jpeg.size() && cut.empty(); ++at)
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)
      cut.assign(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  ASSERT_FALSE(cut.empty());
  reads = 0;
  auto damaged = VKRef<VKImage>::adopt(new VKImage(reload, dataOf(cut), 64, 40, 3));
  cairo_surface_t *fallback = damaged->surfaceAtLeast(16, 10);
  ASSERT_NE(fallback, nullptr);
  auto smallTIFF = VKRef<VKImage>::adopt(new VKImage(dataOf(tiff)));
  EXPECT_EQ(pixelsOf(fallback).pixels, pixelsOf(smallTIFF->surfaceAtLeast(16, 10)).pixels);
  EXPECT_EQ(reads, 1);
}

// Pictures of the same bytes (the one logo of every page, each page's
// picture made anew) share one decode at one size, kept once the picture
// that made it is gone; other bytes of the same length, another size, or a
// decode pushed out by later ones are decoded on their own.
TEST(Image, PicturesOfTheSameBytesShareTheirDecode) {
  const auto jpegOf = [](uint8_t shade) {
    ardix::platform::BitmapImage source;
    EXPECT_TRUE(ardix::platform::AllocateImage(&source, 64, 40));
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        uint8_t *pixel = source.row(y) + x * 4;
        pixel[0] = static_cast<uint8_t>(x * 4);
        pixel[1] = shade;
        pixel[3] = 255;
      }
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(ardix::platform::EncodeJPEG(source, 90, std::nullopt, &jpeg));
    return jpeg;
  };
  const auto pixelsOf = [](cairo_surface_t *surface) {
    return ardix::platform::CairoImageSurface::ToImage(surface).pixels;
  };
  const std::vector<uint8_t> logo = jpegOf(10);
  std::vector<uint8_t> expected;
  {
    const auto decoded =
        ardix::platform::DecodeImageSurfaceAtLeast(logo.data(), logo.size(), 16, 10);
    ASSERT_NE(decoded, nullptr);
    expected = pixelsOf(decoded->surface());
  }
  auto first = VKRef<VKImage>::adopt(new VKImage(dataOf(logo)));
  cairo_surface_t *shared = first->surfaceForDevice(16, 10);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(pixelsOf(shared), expected);
  first = VKRef<VKImage>();
  auto again = VKRef<VKImage>::adopt(new VKImage(dataOf(logo)));
  EXPECT_EQ(again->surfaceForDevice(16, 10), shared) << "the decode outlives its first picture";
  EXPECT_EQ(pixelsOf(shared), expected);

  // One byte of the scan changed: the same length, other pixels.
  std::vector<uint8_t> changed = logo;
  changed[changed.size() - 10] ^= 0x5A;
  auto other = VKRef<VKImage>::adopt(new VKImage(dataOf(changed)));
  cairo_surface_t *otherSurface = other->surfaceForDevice(16, 10);
  ASSERT_NE(otherSurface, nullptr);
  EXPECT_NE(otherSurface, shared);
  const auto changedDecode =
      ardix::platform::DecodeImageSurfaceAtLeast(changed.data(), changed.size(), 16, 10);
  ASSERT_NE(changedDecode, nullptr);
  EXPECT_EQ(pixelsOf(otherSurface), pixelsOf(changedDecode->surface()));
  auto larger = VKRef<VKImage>::adopt(new VKImage(dataOf(logo)));
  cairo_surface_t *largerSurface = larger->surfaceForDevice(30, 20);
  ASSERT_NE(largerSurface, nullptr);
  EXPECT_NE(largerSurface, shared);
  EXPECT_EQ(cairo_image_surface_get_width(largerSurface), 32);

  // As many other pictures as are kept push the logo's decode out; the
  // picture still holding it keeps it alive, so a new decode lies elsewhere.
  std::vector<VKRef<VKImage>> pictures;
  for (size_t index = 0; index < VKImage::kKeptDecodes; ++index) {
    pictures.push_back(
        VKRef<VKImage>::adopt(new VKImage(dataOf(jpegOf(static_cast<uint8_t>(100 + 10 * index))))));
    ASSERT_NE(pictures.back()->surfaceForDevice(16, 10), nullptr);
  }
  auto late = VKRef<VKImage>::adopt(new VKImage(dataOf(logo)));
  cairo_surface_t *decodedAgain = late->surfaceForDevice(16, 10);
  ASSERT_NE(decodedAgain, nullptr);
  EXPECT_NE(decodedAgain, shared);
  EXPECT_EQ(pixelsOf(decodedAgain), expected);
  auto last = VKRef<VKImage>::adopt(
      new VKImage(dataOf(jpegOf(static_cast<uint8_t>(100 + 10 * (VKImage::kKeptDecodes - 1))))));
  EXPECT_EQ(last->surfaceForDevice(16, 10), pictures.back()->surfaceForDevice(16, 10));
}

TEST(Beep, TheEngineAlertReachesThePlatform) {
  const int64_t before = ardix::platform::BeepCount();
  VKBeep();
  EXPECT_EQ(ardix::platform::BeepCount(), before + 1);
}

}  // namespace
