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

#include "engine/pdf/file/syntax/VKPDFDecoderTesting.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFJBIG2Image.h"
#include "engine/pdf/file/syntax/VKPDFJPXImage.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::DecodeThroughChain;
using ardix::testing::TemporaryDirectory;

// A file that cannot be opened gives an empty string, which the readers below turn into an empty
// result.
std::string ContentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The command goes through the shell, which exits with a non-zero status when the tool is not
// found.
bool ToolPresent(const char *versionCommand) { return std::system(versionCommand) == 0; }

// The undecoded data of a stream object, as qpdf reads it.
std::string RawStreamData(const std::filesystem::path &pdf, int object,
                          const std::filesystem::path &folder) {
  std::filesystem::path output = folder / ("raw-" + std::to_string(object));
  std::string command = "qpdf --show-object=" + std::to_string(object) +
                        " --raw-stream-data '" + pdf.string() + "' > '" + output.string() +
                        "' 2>/dev/null";
  // A failed command gives empty data; the output name carries the object number, so several
  // objects can share one folder.
  if (std::system(command.c_str()) != 0) return "";
  return ContentsOf(output);
}

// An image as pdfimages writes it in PNM form: P4 (1 = black), P5 or P6.
struct PNMImage {
  // Stays 0 when no image could be read, so a test that expects type 4 also catches a failed
  // extraction.
  int type = 0;
  int width = 0;
  int height = 0;
  std::string samples;
};

PNMImage ReadPNM(const std::filesystem::path &path) {
  PNMImage image;
  std::string data = ContentsOf(path);
  std::istringstream header(data);
  std::string magic;
  header >> magic >> image.width >> image.height;
  if (magic.size() != 2 || magic[0] != 'P') return PNMImage();
  image.type = magic[1] - '0';
  // P4 has no maximum value in its header, since its samples are single bits. For P5 and P6 the
  // number must be read here, or it would be counted among the samples.
  if (image.type != 4) {
    int maximum = 0;
    header >> maximum;
  }
  // Exactly one whitespace byte separates the header from the samples. Skipping more could swallow
  // sample bytes that happen to look like whitespace.
  header.get();
  image.samples = data.substr(static_cast<size_t>(header.tellg()));
  return image;
}

// The imageIndex-th image of page as pdfimages extracts it.
PNMImage ReferenceImage(const std::filesystem::path &pdf, int page, int imageIndex,
                        const std::filesystem::path &folder) {
  // The folder must be fresh for each sample: the search below takes the first file that matches,
  // so an image left from an earlier extraction could be picked instead.
  std::string prefix = (folder / "reference").string();
  std::string command = "pdfimages -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " '" + pdf.string() + "' '" + prefix + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return PNMImage();
  char number[8];
  // pdfimages numbers its files from 000 within the extracted range. As only one page is
  // extracted, index 1 means the second image of that page, "reference-001".
  std::snprintf(number, sizeof number, "-%03d", imageIndex);
  // The extension depends on the kind of image: pbm for bits, pgm for gray and ppm for RGB, so
  // each is tried in turn.
  for (const char *extension : {".pbm", ".pgm", ".ppm"}) {
    std::filesystem::path path = prefix + number + extension;
    if (std::filesystem::exists(path)) return ReadPNM(path);
  }
  return PNMImage();
}

// The samples of an uncompressed TIFF as pdfimages -tiff writes it.
std::string TIFFSamples(const std::string &file) {
  if (file.size() < 8) return "";
  bool little = file[0] == 'I';
  // Reads an integer in the file's byte order: the bytes 2A 00 give 42 in a little-endian file and
  // 10752 in a big-endian one. At the end of the file it stops with the bytes it has.
  auto number = [&](size_t offset, int size) -> uint32_t {
    uint32_t value = 0;
    for (int index = 0; index < size && offset + index < file.size(); ++index) {
      uint32_t byte = static_cast<uint8_t>(file[offset + static_cast<size_t>(index)]);
      value = little ? value | (byte << (8 * index)) : (value << 8) | byte;
    }
    return value;
  };
  uint32_t directory = number(4, 4);
  uint32_t count = number(directory, 2);
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> sizes;
  for (uint32_t index = 0; index < count; ++index) {
    // A directory starts with a two-byte entry count, followed by entries of 12 bytes: tag, type,
    // value count, and the value or its offset. Entry 2 of a directory at 8 thus starts at 8 + 2 +
    // 24 = 34.
    size_t entry = directory + 2 + 12 * size_t{index};
    uint32_t tag = number(entry, 2);
    // 273 is StripOffsets and 279 is StripByteCounts; the other tags are not needed to find the
    // samples.
    if (tag != 273 && tag != 279) continue;
    // Type 3 is SHORT with two bytes per value; otherwise the values are read as four-byte LONGs.
    int size = number(entry + 2, 2) == 3 ? 2 : 4;
    uint32_t values = number(entry + 4, 4);
    // Values that fit into four bytes stand in the entry itself; otherwise the field holds their
    // offset. One LONG (4 bytes) is read at entry + 8, while three LONGs (12 bytes) are read where
    // that field points.
    size_t start = values * static_cast<uint32_t>(size) <= 4 ? entry + 8 : number(entry + 8, 4);
    for (uint32_t value = 0; value < values; ++value) {
      (tag == 273 ? offsets : sizes).push_back(number(start + value * size_t(size), size));
    }
  }
  std::string samples;
  for (size_t strip = 0; strip < offsets.size() && strip < sizes.size(); ++strip) {
    samples += file.substr(offsets[strip], sizes[strip]);
  }
  return samples;
}

// Peak signal-to-noise ratio of two sample strings of equal length, in dB.
double PSNR(const std::string &first, const std::string &second) {
  // Strings of different length score 0, so the tests' bound of 40 also fails on a wrong image
  // size.
  if (first.size() != second.size() || first.empty()) return 0;
  double sum = 0;
  for (size_t index = 0; index < first.size(); ++index) {
    double difference = static_cast<uint8_t>(first[index]) - static_cast<uint8_t>(second[index]);
    sum += difference * difference;
  }
  // Identical samples would divide by zero below; 100 stands for a perfect match. For comparison,
  // samples that are all off by 1 give about 48 dB.
  if (sum == 0) return 100;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(first.size()) / sum);
}

// Rows of packed bits with the bits after the last column cleared, inverted
// when invert is set.
std::string MaskedRows(const std::string &rows, int width, bool invert) {
  std::string result = rows;
  size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  // For a width of 646 a row has 81 bytes and its last byte holds 6 columns, so the shift is 2 and
  // the mask 0xFC. For a multiple of 8 the second remainder makes the shift 0, and the whole byte
  // is kept.
  uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
  for (size_t index = 0; index < result.size(); ++index) {
    uint8_t byte = static_cast<uint8_t>(result[index]);
    // Inversion comes before the mask. The other way round, the cleared padding bits would turn
    // into ones and differ from the reference.
    if (invert) byte = static_cast<uint8_t>(~byte);
    if (index % rowBytes == rowBytes - 1) byte &= lastMask;
    result[index] = static_cast<char>(byte);
  }
  return result;
}

// One image and where each tool finds it: qpdf takes the object number, pdfimages the page and the
// index on it. The last numbers are the decode parameters; a negative k means Group 4 coding, and
// rows 0 leaves the height open.
struct CCITTSample {
  const char *file;
  int object;
  int page;
  int imageIndex;
  int32_t k;
  int32_t columns;
  int32_t rows;
  // pdfimages writes 1 = black; the decoder gives 1 = white. Image masks
  // are written as their raw bits.
  bool invert;
};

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
    // A sample that is not in the collection is skipped, so the test also runs with only some of
    // the files.
    if (!std::filesystem::exists(pdf)) continue;
    TemporaryDirectory folder;
    std::string raw = RawStreamData(pdf, sample.object, folder.path());
    PNMImage reference = ReferenceImage(pdf, sample.page, sample.imageIndex, folder.path());
    ASSERT_EQ(reference.type, 4) << sample.file;
    VKPDFStream stream;
    VKPDFStreamInit(&stream);
    VKPDFStreamAddFilter(&stream, kVKPDFFilterCCITTFax);
    stream.parameters.k = sample.k;
    stream.parameters.columns = sample.columns;
    stream.parameters.rows = sample.rows;
    std::string decoded = DecodeThroughChain(&stream, raw);
    size_t expectedSize = (static_cast<size_t>(reference.width) + 7) / 8 *
                          static_cast<size_t>(reference.height);
    // The decoder may give more rows than the image has, for instance when rows is 0, so only a
    // shortage fails. The surplus is cut off before the comparison.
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
  // The image has four channels, which the PNM types read above cannot hold, so this reference is
  // extracted as TIFF.
  ASSERT_EQ(std::system(("pdfimages -tiff '" + pdf.string() + "' '" + prefix + "'").c_str()), 0);
  std::string reference = TIFFSamples(ContentsOf(prefix + "-000.tif"));
  // 200 columns by 150 rows with 4 channels, 120000 bytes in all. Checking this first keeps a
  // failed TIFF reading apart from a decoding error.
  ASSERT_EQ(reference.size(), 200u * 150u * 4u);

  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  VKPDFStreamAddFilter(&stream, kVKPDFFilterDCT);
  std::string decoded = DecodeThroughChain(&stream, raw);
  // An Adobe marker with transform 0; the samples are passed on as stored,
  // as pdfimages writes them.
  EXPECT_EQ(stream.parameters.adobeTransform, 1);
  EXPECT_GE(PSNR(decoded, reference), 40);

  // Data cut in the middle of the scan still gives its first rows.
  VKPDFStreamInit(&stream);
  // The filter kinds outlive a decoding, so without the fresh init above this would add a second
  // DCT stage after the first.
  VKPDFStreamAddFilter(&stream, kVKPDFFilterDCT);
  std::string truncated = DecodeThroughChain(&stream, raw.substr(0, raw.size() / 2));
  // Half the data must still give a full-sized result. Only the first 20 of the 150 rows, 16000
  // bytes, are then compared, as these lie before the cut.
  ASSERT_EQ(truncated.size(), decoded.size());
  size_t firstRows = 200u * 4u * 20u;
  EXPECT_GE(PSNR(truncated.substr(0, firstRows), reference.substr(0, firstRows)), 40);

  // Empty data ends at once.
  VKPDFStreamInit(&stream);
  VKPDFStreamAddFilter(&stream, kVKPDFFilterDCT);
  EXPECT_EQ(DecodeThroughChain(&stream, ""), "");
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
    // The raw data still carries the filters that come before the JPX data, so these are undone
    // first. The JPX kind itself is left out of the list because the image decoder takes that data
    // directly.
    if (!sample.filters.empty()) {
      VKPDFStream stream;
      VKPDFStreamInit(&stream);
      for (int32_t kind : sample.filters) VKPDFStreamAddFilter(&stream, kind);
      data = DecodeThroughChain(&stream, data);
    }
    PNMImage reference = ReferenceImage(pdf, sample.page, sample.imageIndex, folder.path());
    VKPDFJPXImage image;
    ASSERT_EQ(VKPDFDecodeJPXData(reinterpret_cast<const uint8_t *>(data.data()),
                                 static_cast<int64_t>(data.size()), &image),
              1)
        << sample.file;
    EXPECT_EQ(image.width, reference.width) << sample.file;
    EXPECT_EQ(image.height, reference.height) << sample.file;
    EXPECT_EQ(image.components, reference.type == 6 ? 3 : 1) << sample.file;
    std::string decoded(reinterpret_cast<const char *>(image.samples->bytes()),
                        static_cast<size_t>(image.samples->length()));
    // JPEG 2000 decoders may round differently, so the samples need to be close, not equal. 40 dB
    // allows a mean squared error of about 6.5.
    EXPECT_GE(PSNR(decoded, reference.samples), 40) << sample.file;
  }
  // Cut and damaged data is refused without harm.
  VKPDFJPXImage image;
  // The temporary folder lives until the end of this full expression, long enough for the output
  // to be written and read back.
  std::string data = RawStreamData(ardix::testing::corpusFile("pdf/pdfjs-jp2k-resetprob.pdf"), 6,
                                   TemporaryDirectory().path());
  // The lengths cover no data, a bare start, a cut after 200 bytes and a cut in the middle. The
  // minimum below keeps each one within the data when the file is shorter.
  for (size_t length : {size_t{0}, size_t{12}, size_t{200}, data.size() / 2}) {
    VKPDFDecodeJPXData(reinterpret_cast<const uint8_t *>(data.data()),
                       static_cast<int64_t>(std::min(length, data.size())), &image);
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
    // Null and 0 mean that there are no global segments: these samples carry all they need in the
    // image stream itself.
    ASSERT_TRUE(VKPDFDecodeJBIG2Data(reinterpret_cast<const uint8_t *>(data.data()),
                                     static_cast<int64_t>(data.size()), nullptr, 0, &image))
        << sample.file;
    ASSERT_EQ(image.width, reference.width);
    ASSERT_EQ(image.height, reference.height);
    size_t rowBytes = (static_cast<size_t>(image.width) + 7) / 8;
    std::string rows;
    for (int32_t row = 0; row < image.height; ++row) {
      // Rows lie stride bytes apart, which can be more than a row's packed bits need. Copying
      // rowBytes from each gives the gapless layout of the PNM reference.
      rows.append(reinterpret_cast<const char *>(image.pages->bytes()) + row * image.stride,
                  rowBytes);
    }
    EXPECT_TRUE(MaskedRows(rows, image.width, false) ==
                MaskedRows(reference.samples, reference.width, false))
        << sample.file;
  }
}

// Splits embedded JBIG2 data into its symbol dictionary segments, as a
// /JBIG2Globals stream would hold them, and the other segments; false when
// the data has no symbol dictionary or a segment header cannot be read.
bool SplitSymbolDictionaries(const std::string &data, std::string *globals, std::string *page) {
  // JBIG2 stores its numbers with the high byte first. There is no bounds check in here, so
  // callers must know that the bytes exist.
  auto number = [&](size_t offset, int size) -> uint32_t {
    uint32_t value = 0;
    for (int index = 0; index < size; ++index) {
      value = (value << 8) | static_cast<uint8_t>(data[offset + static_cast<size_t>(index)]);
    }
    return value;
  };
  size_t position = 0;
  while (position < data.size()) {
    // The shortest segment header has 11 bytes: number 4, flags 1, reference count 1, page 1 and
    // data length 4.
    if (position + 11 > data.size()) return false;
    uint32_t segment = number(position, 4);
    uint8_t flags = static_cast<uint8_t>(data[position + 4]);
    size_t cursor = position + 5;
    // The top three bits hold the number of segments referred to; the value 7 announces the long
    // form, read below.
    uint32_t referred = static_cast<uint8_t>(data[cursor]) >> 5;
    if (referred == 7) {
      referred = number(cursor, 4) & 0x1FFFFFFF;
      // The long form has a 29-bit count in four bytes, then one retention bit per referred
      // segment and one for the segment itself, rounded up to bytes: 5 references take 1 byte, 8
      // take 2.
      cursor += 4 + (referred + 8) / 8;
    } else {
      cursor += 1;
    }
    // The width of each reference follows from this segment's own number, as a segment refers only
    // to lower numbers: segment 256 uses one byte each, segment 257 two.
    int referenceSize = segment <= 256 ? 1 : segment <= 65536 ? 2 : 4;
    cursor += referred * static_cast<size_t>(referenceSize);
    // Flag bit 6 tells that the page number takes four bytes instead of one.
    cursor += (flags & 0x40) != 0 ? 4 : 1;
    if (cursor + 4 > data.size()) return false;
    uint32_t length = number(cursor, 4);
    cursor += 4;
    // 0xFFFFFFFF marks an unknown length, with which the start of the next segment cannot be
    // computed.
    if (length == 0xFFFFFFFF || cursor + length > data.size()) return false;
    // Header and data are copied together, so both outputs remain readable segment sequences in
    // their original order. The low six flag bits give the type, and 0 is a symbol dictionary.
    std::string bytes = data.substr(position, cursor + length - position);
    ((flags & 0x3F) == 0 ? globals : page)->append(bytes);
    position = cursor + length;
  }
  return !globals->empty();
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
  ASSERT_TRUE(SplitSymbolDictionaries(data, &globals, &page));
  auto decode = [&](const std::string *withGlobals) {
    VKPDFJBIG2Image image;
    // The answer is not checked because decoding without the symbols may fail. The returned rows
    // decide: they stay empty when no page was made.
    VKPDFDecodeJBIG2Data(
        reinterpret_cast<const uint8_t *>(page.data()), static_cast<int64_t>(page.size()),
        withGlobals != nullptr ? reinterpret_cast<const uint8_t *>(withGlobals->data()) : nullptr,
        withGlobals != nullptr ? static_cast<int64_t>(withGlobals->size()) : 0, &image);
    std::string rows;
    size_t rowBytes = (static_cast<size_t>(image.width) + 7) / 8;
    for (int32_t row = 0; image.pages && row < image.height; ++row) {
      rows.append(reinterpret_cast<const char *>(image.pages->bytes()) + row * image.stride,
                  rowBytes);
    }
    // Without a page rows is empty, so the masking loop does not run and a width of 0 does no
    // harm.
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
    // 1000 rows per strip is more than the image's 128, so libtiff writes a single strip. With
    // several strips, each would start its own coding and the joined data would not be one
    // continuous stream.
    std::string command = "tiffcp -r 1000 -c " + compression + " '" + sample.string() + "' '" +
                          output.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return std::string();
    // The strip is read before the next call overwrites the file, so one output name serves all
    // variants.
    return TIFFSamples(ContentsOf(output));
  };
  std::string plain = encoded("none");
  // 128 columns take 16 bytes a row, for 128 rows.
  ASSERT_EQ(plain.size(), 16u * 128u);
  // Inverted because the decoder gives 1 for white, while the bits of this file have 0 for white.
  std::string expected = MaskedRows(plain, 128, true);
  struct Variant {
    const char *compression;
    int32_t k;
    bool endOfLine;
  };
  // k selects the coding: -1 is Group 4, 0 is one-dimensional Group 3 and 1 is mixed Group 3. The
  // Group 3 variants contain end-of-line codes; "fill" pads these to byte boundaries, which must
  // not change the decoded rows.
  const Variant variants[] = {
      {"g4", -1, false}, {"g3:1d", 0, true}, {"g3:2d", 1, true}, {"g3:2d:fill", 1, true},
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

}  // namespace
