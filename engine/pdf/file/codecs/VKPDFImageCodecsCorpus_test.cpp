// Decodes the image streams of sample PDF files with the image decoders and
// compares the samples with the images pdfimages extracts from the same
// files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"
#include "engine/pdf/file/codecs/VKPDFImageLimits.h"
#include "engine/pdf/file/codecs/VKPDFImageReferenceTesting.h"
#include "engine/pdf/file/codecs/VKPDFJBIG2Image.h"
#include "engine/pdf/file/codecs/VKPDFJBIG2Testing.h"
#include "engine/pdf/file/codecs/VKPDFJPXImage.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::ContentsOf;
using ardix::testing::DecodeThroughChain;
using ardix::testing::PNMImage;
using ardix::testing::PSNR;
using ardix::testing::RawStreamData;
using ardix::testing::ReferenceImage;
using ardix::testing::SplitSymbolDictionaries;
using ardix::testing::TemporaryDirectory;
using ardix::testing::TIFFSamples;
using ardix::testing::ToolPresent;

// Rows of packed bits with the bits after the last column cleared, inverted
// when invert is set.
std::string MaskedRows(const std::string &rows, int width, bool invert) {
  // Padding bits carry no pixels and may differ between two decoders, so both sides of a
  // comparison pass through here first. The rows must be packed without gaps, since the position
  // in a row is taken from the index alone.
  std::string result = rows;
  size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  // Width 646 leaves 6 pixels in the last byte, so the shift is 2 and the mask 0xFC. The outer % 8
  // is for widths that fill their last byte: width 16 would otherwise shift by 8 and clear that
  // byte instead of keeping it with 0xFF.
  uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
  for (size_t index = 0; index < result.size(); ++index) {
    uint8_t byte = static_cast<uint8_t>(result[index]);
    // Inverting comes before masking, so that the padding ends as 0 whether or not the row was
    // inverted.
    if (invert) byte = static_cast<uint8_t>(~byte);
    if (index % rowBytes == rowBytes - 1) byte &= lastMask;
    result[index] = static_cast<char>(byte);
  }
  return result;
}

struct CCITTSample {
  const char *file;
  int object;
  int page;
  int imageIndex;
  // The K parameter of the PDF filter: negative for pure two-dimensional coding (Group 4), 0 for
  // one-dimensional and positive for mixed Group 3 lines.
  int32_t k;
  int32_t columns;
  // 0 where the row count is not given in advance; the number of rows then follows from the data.
  int32_t rows;
  // pdfimages writes 1 = black; the decoder gives 1 = white. Image masks
  // are written as their raw bits.
  bool invert;
};

// For each sample, the undecoded stream goes through a filter chain with a single CCITT stage, set
// up by hand from the table, and the result is compared bit for bit with the picture pdfimages
// writes for the same image.
TEST(VKPDFImageCodecsCorpus, CCITTFaxImagesDecodeLikePdfimages) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!ToolPresent("qpdf --version >/dev/null 2>&1") ||
      !ToolPresent("pdfimages -v >/dev/null 2>&1")) {
    GTEST_SKIP() << "qpdf or pdfimages is not installed";
  }
  const CCITTSample samples[] = {
      {"pdf/sample-files-imagemagick-CCITTFaxDecode.pdf", 8, 1, 0, -1, 16, 16, true},
      {"pdf/pdfjs-issue13372.pdf", 14, 1, 0, -1, 646, 0, false},
      {"pdf/pdfjs-issue1985.pdf", 14, 1, 0, -1, 861, 0, false},
  };
  for (const CCITTSample &sample : samples) {
    std::filesystem::path pdf = ardix::testing::corpusFile(sample.file);
    // A sample that is absent from the corpus is passed over, so the test can succeed with fewer
    // comparisons than the table has rows.
    if (!std::filesystem::exists(pdf)) continue;
    TemporaryDirectory folder;
    std::string raw = RawStreamData(pdf, sample.object, folder.path());
    PNMImage reference = ReferenceImage(pdf, sample.page, sample.imageIndex, folder.path());
    // Type 4 is the packed bitmap of the Netpbm formats: one bit a pixel, rows padded to whole
    // bytes. The size computation and MaskedRows below depend on that layout.
    ASSERT_EQ(reference.type, 4) << sample.file;
    VKPDFStream stream;
    VKPDFStreamInit(&stream);
    VKPDFStreamAddFilter(&stream, kVKPDFFilterCCITTFax);
    stream.parameters.k = sample.k;
    stream.parameters.columns = sample.columns;
    stream.parameters.rows = sample.rows;
    std::string decoded = DecodeThroughChain(&stream, raw);
    size_t expectedSize =
        (static_cast<size_t>(reference.width) + 7) / 8 * static_cast<size_t>(reference.height);
    // The decoder may give more rows than the picture has, above all where rows is 0, so the
    // surplus is cut off. Fewer bytes are a failure, and stopping here keeps resize from filling
    // the gap with zeros.
    ASSERT_GE(decoded.size(), expectedSize) << sample.file;
    decoded.resize(expectedSize);
    EXPECT_TRUE(MaskedRows(decoded, reference.width, sample.invert) ==
                MaskedRows(reference.samples, reference.width, false))
        << sample.file;
  }
}

TEST(VKPDFImageCodecsCorpus, DCTImagesDecodeLikePdfimages) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("pdf/pdfjs-cmykjpeg.pdf"));
  if (!ToolPresent("qpdf --version >/dev/null 2>&1") ||
      !ToolPresent("pdfimages -v >/dev/null 2>&1")) {
    GTEST_SKIP() << "qpdf or pdfimages is not installed";
  }
  std::filesystem::path pdf = ardix::testing::corpusFile("pdf/pdfjs-cmykjpeg.pdf");
  TemporaryDirectory folder;
  std::string raw = RawStreamData(pdf, 37, folder.path());
  std::string prefix = (folder.path() / "reference").string();
  ASSERT_EQ(std::system(("pdfimages -tiff '" + pdf.string() + "' '" + prefix + "'").c_str()), 0);
  std::string reference = TIFFSamples(ContentsOf(prefix + "-000.tif"));
  // 200 by 150 pixels with four components of one byte each, 120000 bytes. The row offsets and
  // sample limits further down rest on these numbers.
  ASSERT_EQ(reference.size(), 200u * 150u * 4u);

  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  VKPDFStreamAddFilter(&stream, kVKPDFFilterDCT);
  std::string decoded = DecodeThroughChain(&stream, raw);
  // An Adobe marker with transform 0; the samples are passed on as stored,
  // as pdfimages writes them.
  EXPECT_EQ(stream.parameters.adobeTransform, 1);
  // JPEG decoders may round differently, so the samples are compared by signal to noise ratio
  // instead of byte by byte.
  EXPECT_GE(PSNR(decoded, reference), 40);

  // Data cut in the middle of the scan still gives its first rows.
  VKPDFStreamInit(&stream);
  VKPDFStreamAddFilter(&stream, kVKPDFFilterDCT);
  std::string truncated = DecodeThroughChain(&stream, raw.substr(0, raw.size() / 2));
  // A cut image still comes out at its full size, so the size says nothing about how much was
  // decoded. Only the first 20 rows, 16000 bytes, are therefore held against the reference.
  ASSERT_EQ(truncated.size(), decoded.size());
  size_t firstRows = 200u * 4u * 20u;
  EXPECT_GE(PSNR(truncated.substr(0, firstRows), reference.substr(0, firstRows)), 40);

  // Empty data ends at once.
  VKPDFStreamInit(&stream);
  VKPDFStreamAddFilter(&stream, kVKPDFFilterDCT);
  EXPECT_EQ(DecodeThroughChain(&stream, ""), "");

  // The stream's sample limit: the whole image at its size, nothing above.
  for (const int64_t limit : {int64_t{200 * 150 * 4}, int64_t{200 * 150 * 4 - 1}}) {
    VKPDFStreamInit(&stream);
    VKPDFStreamAddFilter(&stream, kVKPDFFilterDCT);
    stream.imageSampleLimit = limit;
    EXPECT_EQ(DecodeThroughChain(&stream, raw).size(), limit == 200 * 150 * 4 ? decoded.size() : 0u)
        << limit;
  }
}

struct JPXSample {
  const char *file;
  int object;
  int page;
  int imageIndex;
  // Filters before the JPX data.
  std::vector<int32_t> filters;
};

TEST(VKPDFImageCodecsCorpus, JPXImagesDecodeLikePdfimages) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!ToolPresent("qpdf --version >/dev/null 2>&1") ||
      !ToolPresent("pdfimages -v >/dev/null 2>&1")) {
    GTEST_SKIP() << "qpdf or pdfimages is not installed";
  }
  const JPXSample samples[] = {
      {"pdf/pdfjs-jp2k-resetprob.pdf", 6, 1, 0, {}},
      {"pdf/pdfium-jpx_lzw.pdf", 5, 1, 0, {kVKPDFFilterASCIIHex, kVKPDFFilterLZW}},
      {"pdf/pypdf-Seige_of_Vicksburg_Sample_OCR.pdf", 48, 1, 1, {}},
  };
  for (const JPXSample &sample : samples) {
    std::filesystem::path pdf = ardix::testing::corpusFile(sample.file);
    if (!std::filesystem::exists(pdf)) continue;
    TemporaryDirectory folder;
    std::string data = RawStreamData(pdf, sample.object, folder.path());
    // The JPX decoder is called with the whole data in memory and not as a stage of the chain, so
    // the filters around it have to be undone first.
    if (!sample.filters.empty()) {
      VKPDFStream stream;
      VKPDFStreamInit(&stream);
      for (int32_t kind : sample.filters) VKPDFStreamAddFilter(&stream, kind);
      data = DecodeThroughChain(&stream, data);
    }
    PNMImage reference = ReferenceImage(pdf, sample.page, sample.imageIndex, folder.path());
    VKPDFJPXImage image;
    ASSERT_EQ(VKPDFDecodeJPXData(reinterpret_cast<const uint8_t *>(data.data()),
                                 static_cast<int64_t>(data.size()), kVKPDFMaxImageSamples, &image),
              1)
        << sample.file;
    EXPECT_EQ(image.width, reference.width) << sample.file;
    EXPECT_EQ(image.height, reference.height) << sample.file;
    // Type 6 is the colour format of Netpbm with three samples a pixel; the other references are
    // taken as grey with one.
    EXPECT_EQ(image.components, reference.type == 6 ? 3 : 1) << sample.file;
    std::string decoded(reinterpret_cast<const char *>(image.samples->bytes()),
                        static_cast<size_t>(image.samples->length()));
    EXPECT_GE(PSNR(decoded, reference.samples), 40) << sample.file;
  }
  // Cut and damaged data is refused without harm.
  VKPDFJPXImage image;
  std::string data = RawStreamData(ardix::testing::corpusFile("pdf/pdfjs-jp2k-resetprob.pdf"), 6,
                                   TemporaryDirectory().path());
  // The results are not checked, since the point is that each call returns. The lengths run from
  // no data to half the stream, and std::min keeps the fixed ones within data that is shorter.
  for (size_t length : {size_t{0}, size_t{12}, size_t{200}, data.size() / 2}) {
    VKPDFDecodeJPXData(reinterpret_cast<const uint8_t *>(data.data()),
                       static_cast<int64_t>(std::min(length, data.size())), kVKPDFMaxImageSamples,
                       &image);
  }
}

struct JBIG2Sample {
  const char *file;
  int object;
  int page;
  int imageIndex;
};

TEST(VKPDFImageCodecsCorpus, JBIG2ImagesDecodeLikePdfimages) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!ToolPresent("qpdf --version >/dev/null 2>&1") ||
      !ToolPresent("pdfimages -v >/dev/null 2>&1")) {
    GTEST_SKIP() << "qpdf or pdfimages is not installed";
  }
  const JBIG2Sample samples[] = {
      {"pdf/pdfjs-bitmap-halftone.pdf", 5, 1, 0},
      {"pdf/pdfjs-bitmap-symbol.pdf", 5, 1, 0},
  };
  for (const JBIG2Sample &sample : samples) {
    std::filesystem::path pdf = ardix::testing::corpusFile(sample.file);
    if (!std::filesystem::exists(pdf)) continue;
    TemporaryDirectory folder;
    std::string data = RawStreamData(pdf, sample.object, folder.path());
    PNMImage reference = ReferenceImage(pdf, sample.page, sample.imageIndex, folder.path());
    ASSERT_EQ(reference.type, 4) << sample.file;
    VKPDFJBIG2Image image;
    // The null pointer and 0 stand for no global segments: these streams carry all their segments
    // themselves.
    ASSERT_TRUE(VKPDFDecodeJBIG2Data(reinterpret_cast<const uint8_t *>(data.data()),
                                     static_cast<int64_t>(data.size()), nullptr, 0,
                                     kVKPDFMaxImageSamples, &image))
        << sample.file;
    ASSERT_EQ(image.width, reference.width);
    ASSERT_EQ(image.height, reference.height);
    size_t rowBytes = (static_cast<size_t>(image.width) + 7) / 8;
    std::string rows;
    // Rows in the decoded page are stride bytes apart, which can be more than the packed row
    // needs. Copying rowBytes from each start gives the gapless layout that MaskedRows expects.
    for (int32_t row = 0; row < image.height; ++row) {
      rows.append(reinterpret_cast<const char *>(image.pages->bytes()) + row * image.stride,
                  rowBytes);
    }
    // Neither side is inverted, because JBIG2 and the Netpbm bitmap both use 1 for black.
    EXPECT_TRUE(MaskedRows(rows, image.width, false) ==
                MaskedRows(reference.samples, reference.width, false))
        << sample.file;
  }
}

TEST(VKPDFImageCodecsCorpus, JBIG2ImagesUseTheirGlobalSegments) {
  std::filesystem::path pdf = ardix::testing::corpusFile("pdf/pdfjs-bitmap-symbol.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  if (!ToolPresent("qpdf --version >/dev/null 2>&1") ||
      !ToolPresent("pdfimages -v >/dev/null 2>&1")) {
    GTEST_SKIP() << "qpdf or pdfimages is not installed";
  }
  TemporaryDirectory folder;
  std::string data = RawStreamData(pdf, 5, folder.path());
  PNMImage reference = ReferenceImage(pdf, 1, 0, folder.path());
  std::string globals;
  std::string page;
  // Takes a self-contained stream apart into its symbol dictionaries and the rest, which gives a
  // globals case with a known picture without needing a second sample file.
  ASSERT_TRUE(SplitSymbolDictionaries(data, &globals, &page));
  // The decoder's result is left unchecked here because one of the two calls is meant to go wrong.
  // A page that was never made gives no rows, and the empty string then differs from the expected
  // picture.
  auto decode = [&](const std::string *withGlobals) {
    VKPDFJBIG2Image image;
    VKPDFDecodeJBIG2Data(
        reinterpret_cast<const uint8_t *>(page.data()), static_cast<int64_t>(page.size()),
        withGlobals != nullptr ? reinterpret_cast<const uint8_t *>(withGlobals->data()) : nullptr,
        withGlobals != nullptr ? static_cast<int64_t>(withGlobals->size()) : 0,
        kVKPDFMaxImageSamples, &image);
    std::string rows;
    size_t rowBytes = (static_cast<size_t>(image.width) + 7) / 8;
    for (int32_t row = 0; image.pages && row < image.height; ++row) {
      rows.append(reinterpret_cast<const char *>(image.pages->bytes()) + row * image.stride,
                  rowBytes);
    }
    return MaskedRows(rows, image.width, false);
  };
  std::string expected = MaskedRows(reference.samples, reference.width, false);
  EXPECT_TRUE(decode(&globals) == expected);
  // Without them the symbols are missing.
  EXPECT_FALSE(decode(nullptr) == expected);
}

TEST(VKPDFImageCodecsCorpus, CCITTFaxDataOfLibtiffDecodes) {
  std::filesystem::path sample = ardix::testing::corpusFile("tiff/pillow-hopper_g4.tif");
  ARDIX_REQUIRE_SHARED(sample);
  if (std::system("command -v tiffcp >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "tiffcp is not installed";
  }
  TemporaryDirectory folder;
  // Re-encodes the sample as one strip with libtiff; its bits, 0 = white.
  auto encoded = [&](const std::string &compression) {
    std::filesystem::path output = folder.path() / "strip.tif";
    // 1000 rows a strip is more than the 128 rows of the image, so all coded data lies in one
    // strip and can be decoded as one stream.
    std::string command = "tiffcp -r 1000 -c " + compression + " '" + sample.string() + "' '" +
                          output.string() + "' 2>/dev/null";
    // A failed conversion gives an empty string. The size check below catches that for the plain
    // rows, and for a coded variant the comparison with the expected picture fails.
    if (std::system(command.c_str()) != 0) return std::string();
    return TIFFSamples(ContentsOf(output));
  };
  std::string plain = encoded("none");
  ASSERT_EQ(plain.size(), 16u * 128u);
  // The TIFF bits have 0 for white and the decoder gives 1 for white, so the plain rows are
  // inverted once here and the decoded ones are only masked.
  std::string expected = MaskedRows(plain, 128, true);
  struct Variant {
    const char *compression;
    int32_t k;
    bool endOfLine;
  };
  // Each compression needs the matching parameters, since the chain is told the coding and does
  // not get it from the TIFF tags. The Group 3 variants have end-of-line codes, and fill adds zero
  // bits before them so that they end on a byte boundary.
  const Variant variants[] = {
      {"g4", -1, false},
      {"g3:1d", 0, true},
      {"g3:2d", 1, true},
      {"g3:2d:fill", 1, true},
  };
  for (const Variant &variant : variants) {
    VKPDFStream stream;
    VKPDFStreamInit(&stream);
    VKPDFStreamAddFilter(&stream, kVKPDFFilterCCITTFax);
    stream.parameters.k = variant.k;
    stream.parameters.columns = 128;
    stream.parameters.rows = 128;
    stream.parameters.endOfLine = variant.endOfLine;
    std::string decoded = DecodeThroughChain(&stream, encoded(variant.compression));
    EXPECT_TRUE(MaskedRows(decoded, 128, false) == expected) << variant.compression;
  }
}

// An uncompressed one-strip bilevel TIFF (0 = white) of rows packed most
// significant bit first.
std::string BilevelTIFF(uint32_t width, uint32_t height, const std::string &rows) {
  // The explicit length keeps the zero byte, which would otherwise end the string after three
  // characters. II marks little-endian order, which put follows by writing the lowest byte first.
  std::string file = std::string("II*\0", 4);
  auto put = [&file](uint32_t value, int bytes) {
    for (int index = 0; index < bytes; ++index)
      file.push_back(static_cast<char>(value >> (8 * index)));
  };
  put(8, 4);
  // Each entry is a tag, a type (3 for 16 bits, 4 for 32 bits) and a value, in the ascending tag
  // order TIFF requires. Tag 273 is the offset of the pixels: 8 bytes of header, 2 for the entry
  // count, 9 entries of 12 and 4 for the next directory's offset, 122 in all. A further entry
  // changes this sum and the count written below.
  const uint32_t entries[][3] = {
      {256, 4, width}, {257, 4, height}, {258, 3, 1},
      {259, 3, 1},     {262, 3, 0},      {273, 4, 8 + 2 + 9 * 12 + 4},
      {277, 3, 1},     {278, 4, height}, {279, 4, static_cast<uint32_t>(rows.size())}};
  put(9, 2);
  for (const auto &entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(1, 4);
    // A 16-bit value is also written as four bytes. In little-endian order its low half comes
    // first, which is where a reader looks for it.
    put(entry[2], 4);
  }
  put(0, 4);
  return file + rows;
}

// Lines with a change every pixel or few (halftone scans) as libtiff codes
// them: every mode, and many codes a line, against the rows themselves.
TEST(VKPDFImageCodecsCorpus, BusyCCITTFaxLinesOfLibtiffDecode) {
  if (std::system("command -v tiffcp >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "tiffcp is not installed";
  }
  // 1001 is 125 whole bytes and one pixel, so rows take 126 bytes and the mask for the last one is
  // 0x80. This also tests a line that ends just past a byte boundary.
  constexpr uint32_t kWidth = 1001;
  constexpr uint32_t kHeight = 48;
  const size_t rowBytes = (kWidth + 7) / 8;
  std::string rows(rowBytes * kHeight, '\0');
  // The start of a xorshift sequence, which gives the same picture on each run. It must not be 0,
  // as shifts and exclusive ors would then give 0 for ever.
  uint32_t noise = 1;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      bool black = false;
      switch (y % 4) {
        case 0:  // noise: runs of one or two pixels
          black = (noise >> 16 & 1) != 0;
          break;
        case 1:  // the line above shifted: vertical codes
          // Reads the row above one pixel to the left, so each change moves right by one. Row y -
          // 1 exists because y % 4 is 1 here, and x > 0 keeps x - 1 from wrapping around.
          black = x > 0 && (rows[(y - 1) * rowBytes + (x - 1) / 8] >> (7 - (x - 1) % 8) & 1) != 0;
          break;
        case 2:  // alternating pixels, then runs that grow
          // Past x = 300 the divisor x / 50 + 1 is the run length: 7 pixels from 300 to 349, 8
          // from 350, and 20 just before 1000.
          black = x < 300 ? x % 2 == 0 : (x / (x / 50 + 1)) % 2 == 0;
          break;
        default:  // sparse dots: pass codes
          black = (noise >> 16) % 97 == 0;
          break;
      }
      // The leftmost pixel is the highest bit: x = 9 sets 0x40 in the second byte. Black is 1
      // here, as in the TIFF built from these rows.
      if (black) rows[y * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  }
  TemporaryDirectory folder;
  const std::filesystem::path plain = folder.path() / "plain.tif";
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before tiffcp opens it.
  std::ofstream(plain, std::ios::binary) << BilevelTIFF(kWidth, kHeight, rows);
  const std::string expected = MaskedRows(rows, kWidth, true);
  struct Variant {
    const char *compression;
    int32_t k;
    bool endOfLine;
  };
  const Variant variants[] = {{"g4", -1, false}, {"g3:2d", 1, true}};
  for (const Variant &variant : variants) {
    const std::filesystem::path output = folder.path() / "coded.tif";
    const std::string command = std::string("tiffcp -r 1000 -c ") + variant.compression + " '" +
                                plain.string() + "' '" + output.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << variant.compression;
    VKPDFStream stream;
    VKPDFStreamInit(&stream);
    VKPDFStreamAddFilter(&stream, kVKPDFFilterCCITTFax);
    stream.parameters.k = variant.k;
    stream.parameters.columns = kWidth;
    stream.parameters.rows = kHeight;
    stream.parameters.endOfLine = variant.endOfLine;
    const std::string decoded = DecodeThroughChain(&stream, TIFFSamples(ContentsOf(output)));
    EXPECT_TRUE(MaskedRows(decoded, kWidth, false) == expected) << variant.compression;
  }
}

}  // namespace
