/*
 * Runs the image writers, the converter and the placeholder maker end to end on small pictures
 * built in memory. A synthetic colour ramp is encoded to bytes, passed through the function under
 * test, and the result is either decoded again for pixel checks or described by command-line tools
 * whose printed text is matched. Those tools (identify, tiffinfo, qpdf, pdfimages, pdfinfo) must
 * therefore be installed, and their column spacing is part of the expectations. Tests share no
 * data beyond the helpers, because each one works in a scratch folder of its own.
 */
#include "engine/export/VKImageFileWriters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "engine/foundation/images/VKPlaceholderImage.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/ImageDestination.h"
#include "testing/ToolOutput.h"

using ardix::platform::BitmapImage;
using ardix::testing::toolOutput;

namespace {

class ImageFileWritersTest : public ::testing::Test {
 protected:
  // The process id and the test name both go into the folder name, so test processes running side
  // by side do not write into or delete each other's files.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("ardix-image-writers-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string pathOf(const std::string &name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

// An opaque image of width x height with red rising to the right and one
// half-transparent pixel at the top left.
BitmapImage RedRampImage(int32_t width, int32_t height) {
  BitmapImage image;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void; a failed
  // allocation is reported but does not stop the helper here.
  EXPECT_TRUE(ardix::platform::AllocateImage(&image, width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *pixel = image.row(y) + x * 4;
      // Integer arithmetic keeps the ramp just below full red: with width 40 the last column is 39
      // * 255 / 40 = 248, with width 600 it is 599 * 255 / 600 = 254.
      pixel[0] = static_cast<uint8_t>(x * 255 / width);
      pixel[1] = 40;
      pixel[2] = 200;
      pixel[3] = 255;
    }
  }
  return image;
}

// Makes the input bytes for the tests with the platform encoder, so the writers under test get
// real encoded files. An encoding failure is recorded without stopping the test.
VKRef<VKData> Encode(const BitmapImage &image, ardix::platform::ImageFileFormat format,
                     std::optional<ardix::platform::ImageResolution> resolution = std::nullopt) {
  ardix::platform::ImageEncodeOptions options;
  options.format = format;
  options.resolution = resolution;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodeImage(image, options, &bytes));
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// A file that cannot be opened gives an empty vector, so the decoder sees zero bytes; callers
// assert on the returned optional before using it.
std::optional<BitmapImage> DecodeFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
  return ardix::platform::DecodeImage(bytes.data(), bytes.size());
}

std::optional<BitmapImage> DecodeData(const VKData *data) {
  return ardix::platform::DecodeImage(data->bytes(), static_cast<size_t>(data->length()));
}

VKRef<VKFilePath> MakePath(const std::string &path) {
  return VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
}

// One row of the format table. An empty identifyResolution means the file should carry no
// resolution: it skips the identify check and makes the tiffinfo check demand that no Resolution
// line is printed.
struct WriteCase {
  const char *name;
  uint32_t typeCode;
  std::optional<VKImageResolution> resolution;
  const char *identifyFormat;
  // identify's "%x" for the file, as printed.
  const char *identifyResolution;
  const char *tiffCompression;  // tiffinfo's scheme; null for other formats
  bool lossless;
};

TEST_F(ImageFileWritersTest, WritesEveryTypeWithItsPropertiesAndPixels) {
  // The rows pin down the choices that are easy to break: 72 x 72 counts as nothing to record, and
  // a code matching no type constant still gives a TIFF, but an uncompressed one without the 300
  // it was given. The PNG row has unequal values, vertical 150 and horizontal 200; identify's %x
  // prints the horizontal one, so swapped axes would show up as 150.
  const WriteCase cases[] = {
      {"gif", kVKImageTypeGIF, VKImageResolution{300, 300}, "GIF", "", nullptr, true},
      {"lzw300", kVKImageTypeTIFF, VKImageResolution{300, 300}, "TIFF", "300", "LZW", true},
      {"lzw72", kVKImageTypeTIFF, VKImageResolution{72, 72}, "TIFF", "", "LZW", true},
      {"unknown", 0x41424344, VKImageResolution{300, 300}, "TIFF", "", "None", true},
      {"png", kVKImageTypePNG, VKImageResolution{150, 200}, "PNG", "200", nullptr, true},
      {"bmp", kVKImageTypeBMP, std::nullopt, "BMP3", "", nullptr, true},
      {"jpeg", kVKImageTypeJPEG, VKImageResolution{300, 300}, "JPEG", "300", nullptr, false},
  };
  BitmapImage image = RedRampImage(40, 30);
  VKRef<VKData> png = Encode(image, ardix::platform::ImageFileFormat::PNG);
  for (const WriteCase &test : cases) {
    SCOPED_TRACE(test.name);
    std::string path = pathOf(std::string(test.name) + ".out");
    VKRef<VKFilePath> destination = MakePath(path);
    // The writer takes null for "no resolution", as in the BMP row; otherwise the pointer refers
    // into the table row, which outlives the call.
    const VKImageResolution *resolution = test.resolution ? &*test.resolution : nullptr;
    // A failure here ends the whole test, not just this row, since the checks below need the file.
    ASSERT_EQ(VKWriteImageDataFile(destination.get(), png.get(), test.typeCode, resolution),
              kVKImageWritten);
    std::string identified =
        toolOutput("identify -units PixelsPerInch -format '%m %w %h %x' '" + path + "'");
    EXPECT_EQ(identified.substr(0, identified.find(' ')), test.identifyFormat) << identified;
    EXPECT_NE(identified.find(" 40 30"), std::string::npos) << identified;
    // Only the start of the number is matched, so digits printed after it do not fail the row.
    // That leaves room for formats such as PNG that store density per metre and cannot hold every
    // dpi value exactly.
    if (*test.identifyResolution != 0) {
      EXPECT_NE(identified.find(std::string(" 40 30 ") + test.identifyResolution),
                std::string::npos)
          << identified;
    }
    if (test.tiffCompression != nullptr) {
      std::string info = toolOutput("tiffinfo '" + path + "'");
      EXPECT_NE(info.find(std::string("Compression Scheme: ") + test.tiffCompression),
                std::string::npos)
          << info;
      // Comparing two booleans tests both directions: a Resolution line must be there when one is
      // expected and must be absent when not.
      EXPECT_EQ(info.find("Resolution:") != std::string::npos, *test.identifyResolution != 0)
          << info;
    }
    std::optional<BitmapImage> decoded = DecodeFile(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 40);
    // Exact equality is possible for GIF too, because the ramp varies only by column: 40 columns
    // give at most 40 colours, well within a 256-entry palette. JPEG changes sample values, so for
    // it only decoding and the width are checked.
    if (test.lossless) {
      EXPECT_EQ(decoded->pixels, image.pixels);
    }
  }
}

// A Photoshop file, which the image decoders do not read back: ImageMagick
// tells its format, size and resolution.
TEST_F(ImageFileWritersTest, WritesPhotoshopFilesWithTheirResolution) {
  VKRef<VKData> png = Encode(RedRampImage(40, 30), ardix::platform::ImageFileFormat::PNG);
  for (const auto &[name, resolution, dpi] :
       {std::tuple{"psd144", VKImageResolution{144, 144}, " 144"},
        std::tuple{"psd72", VKImageResolution{72, 72}, " 72"}}) {
    SCOPED_TRACE(name);
    const std::string path = pathOf(std::string(name) + ".psd");
    VKRef<VKFilePath> destination = MakePath(path);
    ASSERT_EQ(
        VKWriteImageDataFile(destination.get(), png.get(), kVKImageTypePhotoshop, &resolution),
        kVKImageWritten);
    std::ifstream file(path, std::ios::binary);
    std::string signature(4, '\0');
    file.read(signature.data(), 4);
    EXPECT_EQ(signature, "8BPS");
    // The [0] picks the first image ImageMagick finds in the file, so one line is printed even if
    // it would list more.
    const std::string identified =
        toolOutput("identify -units PixelsPerInch -format '%m %w %h %x' '" + path + "[0]'");
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // test; digits after the resolution are accepted.
    EXPECT_EQ(identified.rfind(std::string("PSD 40 30") + dpi, 0), 0u) << identified;
  }
  // The in-memory route with a null resolution must also produce a Photoshop file, not just the
  // route through a destination.
  std::vector<uint8_t> encoded;
  EXPECT_EQ(VKEncodeImageData(png.get(), kVKImageTypePhotoshop, nullptr, &encoded),
            kVKImageWritten);
  EXPECT_EQ(std::string(encoded.begin(), encoded.begin() + 4), "8BPS");
}

TEST_F(ImageFileWritersTest, ReportsMissingImagesAndFailingDestinations) {
  VKRef<VKData> png = Encode(RedRampImage(8, 8), ardix::platform::ImageFileFormat::PNG);
  // The length 12 covers the text without its terminating zero.
  VKRef<VKData> garbage = VKRef<VKData>::adopt(new VKData("not an image", 12));
  VKRef<VKFilePath> writable = MakePath(pathOf("image.tif"));
  // SetUp does not create this subfolder, so opening a file in it fails while the path itself is
  // well formed.
  VKRef<VKFilePath> unwritable = MakePath(pathOf("missing-folder/image.tif"));
  EXPECT_EQ(VKWriteImageDataFile(writable.get(), garbage.get(), kVKImageTypeTIFF, nullptr),
            kVKImageNoImage);
  EXPECT_EQ(VKWriteImageDataFile(writable.get(), nullptr, kVKImageTypeTIFF, nullptr),
            kVKImageNoImage);
  EXPECT_EQ(VKWriteImageDataFile(nullptr, png.get(), kVKImageTypeTIFF, nullptr), kVKImageNoImage);
  EXPECT_EQ(VKWriteCGImageFile(writable.get(), nullptr, kVKImageTypeTIFF, nullptr),
            kVKImageNoImage);
  // No encoder for SVG files: no destination.
  EXPECT_EQ(VKWriteImageDataFile(writable.get(), png.get(), kVKImageTypeSVG, nullptr),
            kVKImageNoImage);
  // With a good image and a type that has an encoder, only the destination can fail, which is
  // reported as 1 rather than -3.
  EXPECT_EQ(VKWriteImageDataFile(unwritable.get(), png.get(), kVKImageTypePhotoshop, nullptr),
            kVKImageNotFinalised);
  EXPECT_EQ(VKWriteImageDataFile(unwritable.get(), png.get(), kVKImageTypeTIFF, nullptr),
            kVKImageNotFinalised);
  // The PDF writer reports the same unwritable path differently: a file that cannot be created is
  // -3 here, and 1 is kept for a document that cannot be completed.
  EXPECT_EQ(VKWriteImageAsPDF(unwritable.get(), png.get()), kVKImageNoImage);
  EXPECT_EQ(VKWriteImageAsPDF(writable.get(), garbage.get()), kVKImageNoImage);
}

TEST_F(ImageFileWritersTest, WrapsAnImageInAOnePagePDF) {
  VKRef<VKData> jpeg = Encode(RedRampImage(100, 50), ardix::platform::ImageFileFormat::JPEG);
  // The space in the name checks that the title keeps the whole file name; it is also why the
  // shell commands below quote the path.
  std::string path = pathOf("wrapped image.pdf");
  VKRef<VKFilePath> destination = MakePath(path);
  ASSERT_EQ(VKWriteImageAsPDF(destination.get(), jpeg.get()), kVKImageWritten);
  EXPECT_EQ(toolOutput("qpdf --show-npages '" + path + "'"), "1\n");
  std::string images = toolOutput("pdfimages -list '" + path + "'");
  EXPECT_NE(images.find("   100    50  rgb"), std::string::npos) << images;
  std::string info = toolOutput("pdfinfo '" + path + "'");
  // One point per pixel: 100 x 50 pixels must give a page of 100 x 50 points, whatever resolution
  // the image might carry.
  EXPECT_NE(info.find("Page size:       100 x 50 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           wrapped image.pdf"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Norvane"), std::string::npos) << info;
}

TEST_F(ImageFileWritersTest, DecodesIntoAnRGBATIFFOfTheSizeInPointsOverWhite) {
  // 600 x 300 pixels at 300 dpi are 144 x 72 points.
  BitmapImage image = RedRampImage(600, 300);
  image.pixels[3] = 0;  // one transparent pixel at the top left
  VKRef<VKData> png = Encode(image, ardix::platform::ImageFileFormat::PNG,
                             ardix::platform::ImageResolution{300, 300});
  VKTIFFWriterState state;
  // A stale value, to show that the call replaces what the state held before instead of building
  // on it.
  state.width = 99;
  ASSERT_EQ(VKDecodeImageToBitmap(png.get(), &state), 1);
  EXPECT_EQ(state.width, 144);
  EXPECT_EQ(state.height, 72);
  ASSERT_TRUE(state.output);
  std::string path = pathOf("bitmap.tif");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(state.output->bytes()), state.output->length());
  std::string info = toolOutput("tiffinfo '" + path + "'");
  EXPECT_NE(info.find("Image Width: 144 Image Length: 72"), std::string::npos) << info;
  EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 72, 72 pixels/inch"), std::string::npos) << info;
  std::optional<BitmapImage> decoded = DecodeData(state.output.get());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 144);
  // Opaque everywhere; the right edge stays saturated red, blue is kept.
  for (size_t i = 3; i < decoded->pixels.size(); i += 4) ASSERT_EQ(decoded->pixels[i], 255);
  // The last pixel (column 143 of 144) of the middle row. The source red there is about 254, and
  // the bound of 240 leaves room for the scaling from 600 to 144 columns; blue is constant in the
  // source, so its tolerance is tight.
  const uint8_t *middleRight = decoded->row(36) + 143 * 4;
  EXPECT_GE(middleRight[0], 240);
  EXPECT_NEAR(middleRight[2], 200, 2);

  VKRef<VKData> garbage = VKRef<VKData>::adopt(new VKData("garbage", 7));
  // The state still holds the finished TIFF from above, so this also proves that a failed decode
  // clears the old size and drops the old output.
  EXPECT_EQ(VKDecodeImageToBitmap(garbage.get(), &state), 0);
  EXPECT_EQ(state.width, 0);
  EXPECT_FALSE(state.output);
}

TEST_F(ImageFileWritersTest, TransparentAreasBecomeWhite) {
  BitmapImage image = RedRampImage(8, 8);
  // Only alpha is cleared; the ramp's colours stay in the samples handed to the encoder. If the
  // drawing ignored alpha, they would show up instead of white.
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0;
  VKRef<VKData> png = Encode(image, ardix::platform::ImageFileFormat::PNG);
  VKTIFFWriterState state;
  ASSERT_EQ(VKDecodeImageToBitmap(png.get(), &state), 1);
  std::optional<BitmapImage> decoded = DecodeData(state.output.get());
  ASSERT_TRUE(decoded);
  // The loop covers alpha as well as the colours, so the result must be both white and opaque.
  for (uint8_t sample : decoded->pixels) ASSERT_EQ(sample, 255);
}

TEST_F(ImageFileWritersTest, RefusesAHugeDeclaredSize) {
  // A PNG header declaring 100000 x 100000 pixels.
  const uint8_t header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,    0,
                            13,   'I',  'H', 'D', 'R',  0,    1,    0x86, 0xA0, 0,    1,
                            0x86, 0xA0, 8,   6,   0,    0,    0,    0x1C, 0x6E, 0x63, 0x22};
  // The 33 bytes end after the header chunk. The declared size is 0x000186A0 = 100000 each way,
  // which at four bytes per pixel would need 40,000,000,000 bytes, so the call must fail without
  // trying to hold such an image.
  VKRef<VKData> huge = VKRef<VKData>::adopt(new VKData(header, sizeof header));
  VKTIFFWriterState state;
  EXPECT_EQ(VKDecodeImageToBitmap(huge.get(), &state), 0);
  EXPECT_FALSE(state.output);
  EXPECT_EQ(VKConvertImageData(huge.get(), kVKImageSignaturePNG), nullptr);
  // The same size asked for directly, with no file involved: the placeholder maker has to refuse
  // it by itself.
  EXPECT_EQ(VKMakePlaceholderImage(100000, 100000, nullptr), nullptr);
}

TEST_F(ImageFileWritersTest, MakesGreyPlaceholdersWithTheLinkedFileName) {
  VKRef<VKData> plain = VKRef<VKData>::adopt(VKMakePlaceholderImage(200, 100, nullptr));
  ASSERT_TRUE(plain);
  std::optional<BitmapImage> decoded = DecodeData(plain.get());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 200);
  EXPECT_EQ(decoded->height, 100);
  for (size_t i = 0; i < decoded->pixels.size(); i += 4) {
    ASSERT_EQ(decoded->pixels[i], 153);
    ASSERT_EQ(decoded->pixels[i + 3], 255);
  }
  std::string path = pathOf("placeholder.tif");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(plain->bytes()), plain->length());
  // The decoder accepts several formats, so the pixel checks above do not show which one was made;
  // tiffinfo confirms an LZW TIFF.
  EXPECT_NE(toolOutput("tiffinfo '" + path + "'").find("Compression Scheme: LZW"),
            std::string::npos);

  VKUniStr1024 label;
  VKUniStrSetCString(&label, "/Volumes/Work/Links/logo.eps");
  VKRef<VKData> labelled = VKRef<VKData>::adopt(VKMakePlaceholderImage(200, 100, &label));
  ASSERT_TRUE(labelled);
  decoded = DecodeData(labelled.get());
  ASSERT_TRUE(decoded);
  // Red text inside a white box around the centre; grey corners.
  int redPixels = 0;
  int whitePixels = 0;
  // Only the central 120 x 40 pixels are searched. The minimum counts below are low on purpose,
  // since the exact number of text pixels depends on the font and its smoothing.
  for (int32_t y = 30; y < 70; ++y) {
    for (int32_t x = 40; x < 160; ++x) {
      const uint8_t *pixel = decoded->row(y) + x * 4;
      // The background grey passes the red limit (153 > 150) but fails the green and blue ones
      // (153 is not below 80), so it is not counted as text.
      if (pixel[0] > 150 && pixel[1] < 80 && pixel[2] < 80) ++redPixels;
      if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255) ++whitePixels;
    }
  }
  EXPECT_GT(redPixels, 20);
  EXPECT_GT(whitePixels, 200);
  EXPECT_EQ(decoded->row(0)[0], 153);
  // Column 199 of row 99 is the last pixel of the 200 x 100 image; with the first pixel it shows
  // that the label box does not reach these corners.
  EXPECT_EQ(decoded->row(99)[199 * 4], 153);

  // A zero or negative side gives null, with or without a label, so there is nothing to adopt or
  // release.
  EXPECT_EQ(VKMakePlaceholderImage(200, 0, nullptr), nullptr);
  EXPECT_EQ(VKMakePlaceholderImage(-1, 10, &label), nullptr);
}

TEST_F(ImageFileWritersTest, ConvertsToPNGOrJPEG) {
  VKRef<VKData> tiff = Encode(RedRampImage(16, 16), ardix::platform::ImageFileFormat::TIFF);
  // The converter hands ownership to its caller; adopt takes it over so the data is released with
  // the reference.
  VKRef<VKData> png = VKRef<VKData>::adopt(VKConvertImageData(tiff.get(), kVKImageSignaturePNG));
  ASSERT_TRUE(png);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(png->bytes()), 4), "\x89PNG");
  std::optional<BitmapImage> decoded = DecodeData(png.get());
  ASSERT_TRUE(decoded);
  // The ramp is computed the same way each time, so a freshly built one serves as the expected
  // pixels. PNG is lossless and must match exactly; for the JPEG below only the start-of-image
  // bytes are compared.
  EXPECT_EQ(decoded->pixels, RedRampImage(16, 16).pixels);
  VKRef<VKData> jpeg = VKRef<VKData>::adopt(VKConvertImageData(tiff.get(), kVKImageSignatureJPEG));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->bytes()[0], 0xFF);
  EXPECT_EQ(jpeg->bytes()[1], 0xD8);
  VKRef<VKData> garbage = VKRef<VKData>::adopt(new VKData("garbage", 7));
  EXPECT_EQ(VKConvertImageData(garbage.get(), kVKImageSignaturePNG), nullptr);
}

}  // namespace
