// The image header fields against tiffinfo over the corpus TIFF files, the
// JPEG segment walk and density rules, BMP and GIF headers, and every cut of
// the corpus headers read without leaving the bytes.

#include "engine/foundation/images/VKImageHeader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using HeaderBytes = std::vector<uint8_t>;

HeaderBytes headerFileBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return HeaderBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first number after label in text, or -1.
long tiffinfoNumber(const std::string &text, const std::string &label) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(label + ":\\s*([0-9]+)"))) return -1;
  return std::stol(match[1]);
}

TEST(VKImageHeader, TIFFFieldsAgreeWithTiffinfo) {
  const std::filesystem::path folder = ardix::testing::corpusDirectory() / "tiff";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no shared corpus";
  if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "tiffinfo missing";
  int checked = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    std::string text = ardix::testing::toolOutput("tiffinfo '" + path + "' 2>/dev/null");
    // The first directory only.
    if (const size_t second = text.find("TIFF Directory at", text.find("TIFF Directory at") + 1);
        second != std::string::npos)
      text.resize(second);
    const HeaderBytes bytes = headerFileBytes(entry.path());
    VKTIFFDirectory tiff;
    ASSERT_TRUE(tiff.read(bytes.data(), static_cast<int64_t>(bytes.size()))) << path;
    const VKTIFFHeaderFields fields = VKReadTIFFHeaderFields(tiff);
    SCOPED_TRACE(path);
    EXPECT_TRUE(fields.wellFormed);
    EXPECT_EQ(static_cast<long>(fields.width.value_or(0)), tiffinfoNumber(text, "Image Width"));
    EXPECT_EQ(static_cast<long>(fields.height.value_or(0)), tiffinfoNumber(text, "Image Length"));
    EXPECT_EQ(static_cast<long>(fields.bitsPerSample.value_or(1)),
              tiffinfoNumber(text, "Bits/Sample"));
    EXPECT_EQ(static_cast<long>(fields.samplesPerPixel.value_or(1)),
              tiffinfoNumber(text, "Samples/Pixel"));
    const long xResolution = tiffinfoNumber(text, "Resolution");
    if (xResolution > 0) EXPECT_EQ(static_cast<long>(fields.xResolution), xResolution);
    ++checked;
  }
  EXPECT_GT(checked, 3);
}

TEST(VKImageHeader, PhotometricColourModes) {
  const struct {
    uint32_t photometric, bits;
    int32_t mode;
  } cases[] = {{0, 1, 1},   {1, 8, 2},   {2, 8, 3},    {3, 1, 255}, {3, 8, 255}, {5, 8, 4},
               {8, 8, 311}, {9, 8, 311}, {10, 8, 311}, {6, 8, 3},   {4, 1, 0},   {32844, 16, 0}};
  for (const auto &test : cases)
    EXPECT_EQ(VKTIFFPhotometricColourMode(test.photometric, test.bits), test.mode)
        << test.photometric;
}

TEST(VKImageHeader, MalformedTIFFDirectoriesAreNotWellFormed) {
  // "II", 42, the directory at 8 declaring 2 entries of which one is there.
  HeaderBytes bytes = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0, 0, 1, 3, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  VKTIFFDirectory tiff;
  ASSERT_TRUE(tiff.read(bytes.data(), static_cast<int64_t>(bytes.size())));
  VKTIFFHeaderFields fields = VKReadTIFFHeaderFields(tiff);
  EXPECT_FALSE(fields.wellFormed);
  EXPECT_EQ(fields.width, 7u);  // what is there is still read
  bytes[2] = 43;                // not a TIFF's number
  bytes[8] = 1;
  ASSERT_TRUE(tiff.read(bytes.data(), static_cast<int64_t>(bytes.size())));
  EXPECT_FALSE(VKReadTIFFHeaderFields(tiff).wellFormed);
  bytes[2] = 42;
  ASSERT_TRUE(tiff.read(bytes.data(), static_cast<int64_t>(bytes.size())));
  fields = VKReadTIFFHeaderFields(tiff);
  EXPECT_TRUE(fields.wellFormed);
  EXPECT_FALSE(fields.height.has_value());
  EXPECT_EQ(fields.xResolution, 0);
}

// SOI, an APP0 JFIF segment of the given density, a SOF0 of 40 x 30 with
// three components, SOS and EOI.
HeaderBytes jpegWithDensity(uint8_t units, uint16_t x, uint16_t y) {
  return {0xFF,
          0xD8,
          0xFF,
          0xE0,
          0,
          16,
          'J',
          'F',
          'I',
          'F',
          0,
          1,
          2,
          units,
          static_cast<uint8_t>(x >> 8),
          static_cast<uint8_t>(x),
          static_cast<uint8_t>(y >> 8),
          static_cast<uint8_t>(y),
          0,
          0,
          0xFF,
          0xC0,
          0,
          17,
          8,
          0,
          30,
          0,
          40,
          3,
          1,
          0x22,
          0,
          2,
          0x11,
          1,
          3,
          0x11,
          1,
          0xFF,
          0xDA,
          0,
          2,
          0xFF,
          0xD9};
}

TEST(VKImageHeader, JPEGWalkReadsFrameAndDensity) {
  const struct {
    uint8_t units;
    uint16_t x, y;
    double dpiX, dpiY;
  } cases[] = {
      {1, 300, 150, 300, 150},  // dots per inch
      {2, 100, 100, 254, 254},  // dots per centimetre
      {0, 1, 1, 72, 72},        // an aspect ratio only
      {0, 96, 96, 96, 96},      // no unit, but a density a writer meant as dpi
  };
  for (const auto &test : cases) {
    const HeaderBytes bytes = jpegWithDensity(test.units, test.x, test.y);
    std::vector<uint32_t> markers;
    VKJPEGFrame frame;
    VKJFIFDensity density;
    ASSERT_TRUE(VKWalkJPEGSegments(bytes.data(), static_cast<int64_t>(bytes.size()),
                                   [&](uint32_t marker, const uint8_t *body, int64_t length) {
                                     markers.push_back(marker);
                                     if (VKIsJPEGFrameMarker(marker))
                                       VKReadJPEGFrame(body, length, &frame);
                                     if (marker == 0xFFE0)
                                       VKReadJFIFDensity(body, length, &density);
                                     return true;
                                   }));
    EXPECT_EQ(markers, (std::vector<uint32_t>{0xFFE0, 0xFFC0}));  // not past the scan
    EXPECT_EQ(frame.width, 40);
    EXPECT_EQ(frame.height, 30);
    EXPECT_EQ(frame.components, 3);
    EXPECT_EQ(density.version, 0x0102);
    EXPECT_DOUBLE_EQ(density.x, test.dpiX);
    EXPECT_DOUBLE_EQ(density.y, test.dpiY);
  }
  // A segment that runs past the bytes ends the walk before it is visited.
  HeaderBytes cut = jpegWithDensity(1, 72, 72);
  cut.resize(26);
  int visited = 0;
  EXPECT_TRUE(VKWalkJPEGSegments(cut.data(), static_cast<int64_t>(cut.size()),
                                 [&](uint32_t, const uint8_t *, int64_t) {
                                   ++visited;
                                   return true;
                                 }));
  EXPECT_EQ(visited, 1);
  EXPECT_FALSE(VKWalkJPEGSegments(cut.data() + 1, 10,
                                  [](uint32_t, const uint8_t *, int64_t) { return true; }));
}

TEST(VKImageHeader, BMPAndGIFHeaders) {
  // A BITMAPINFOHEADER of 5 x -3 (rows top-down), 24 bits, 2835 pixels per
  // metre (72 dpi) across and 11811 (300 dpi) down.
  HeaderBytes bmp(54, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[14] = 40;
  bmp[18] = 5;
  for (int i = 22; i < 26; ++i) bmp[i] = 0xFF;
  bmp[22] = 0xFD;
  bmp[28] = 24;
  bmp[38] = 0x13, bmp[39] = 0x0B;  // 2835
  bmp[42] = 0x23, bmp[43] = 0x2E;  // 11811
  VKRasterHeaderFields fields = VKReadBMPHeaderFields(bmp.data(), static_cast<int64_t>(bmp.size()));
  EXPECT_EQ(fields.width, 5);
  EXPECT_EQ(fields.height, 3);
  EXPECT_EQ(fields.bitsPerPixel, 24);
  EXPECT_DOUBLE_EQ(fields.xResolution, 72);
  EXPECT_DOUBLE_EQ(fields.yResolution, 300);
  // The core header: 16-bit sizes at 72 dpi.
  const HeaderBytes core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0,
                            0,   12,  0, 0, 0, 7, 1, 9, 0, 1, 0,  8, 0};
  fields = VKReadBMPHeaderFields(core.data(), static_cast<int64_t>(core.size()));
  EXPECT_EQ(fields.width, 263);
  EXPECT_EQ(fields.height, 9);
  EXPECT_EQ(fields.bitsPerPixel, 8);
  EXPECT_DOUBLE_EQ(fields.xResolution, 72);

  const HeaderBytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0x10};
  fields = VKReadGIFHeaderFields(gif.data(), static_cast<int64_t>(gif.size()));
  EXPECT_EQ(fields.width, 300);
  EXPECT_EQ(fields.height, 16);  // the missing byte reads as zero
  EXPECT_EQ(fields.bitsPerPixel, 8);
}

TEST(VKImageHeader, EveryCutOfCorpusHeadersStaysInsideTheBytes) {
  const std::filesystem::path corpus = ardix::testing::corpusDirectory();
  if (!std::filesystem::exists(corpus / "tiff")) GTEST_SKIP() << "no shared corpus";
  for (const char *folder : {"tiff", "jpeg"}) {
    for (const auto &entry : std::filesystem::directory_iterator(corpus / folder)) {
      const HeaderBytes whole = headerFileBytes(entry.path());
      const size_t longest = whole.size() < 4096 ? whole.size() : 4096;
      for (size_t length = 0; length <= longest; ++length) {
        // A copy of exactly that length, so the sanitizer sees any read past it.
        const HeaderBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        VKTIFFDirectory tiff;
        if (tiff.read(cut.data(), static_cast<int64_t>(cut.size()))) VKReadTIFFHeaderFields(tiff);
        VKWalkJPEGSegments(cut.data(), static_cast<int64_t>(cut.size()),
                           [](uint32_t marker, const uint8_t *body, int64_t bodyLength) {
                             VKJPEGFrame frame;
                             VKJFIFDensity density;
                             if (VKIsJPEGFrameMarker(marker))
                               VKReadJPEGFrame(body, bodyLength, &frame);
                             VKReadJFIFDensity(body, bodyLength, &density);
                             return true;
                           });
        VKReadBMPHeaderFields(cut.data(), static_cast<int64_t>(cut.size()));
        VKReadGIFHeaderFields(cut.data(), static_cast<int64_t>(cut.size()));
      }
    }
  }
}

}  // namespace
