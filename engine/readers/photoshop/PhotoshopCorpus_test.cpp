// The reader on the shared Photoshop samples and on files ImageMagick
// writes, checked against identify, exiftool, convert and tiffinfo.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "engine/images/PhotoshopText.h"
#include "engine/images/VKImageBytes.h"
#include "engine/readers/photoshop/PhotoshopDump.h"
#include "engine/readers/photoshop/testing/PhotoshopTestSupport.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::photoshopCorpus;
using ardix::testing::readFileBytes;
using ardix::testing::readPhotoshopBytes;
using ardix::testing::toolOutput;

// The shell's command -v prints something only for a command it can find, so empty output means
// the tool is absent.
bool haveTool(const char *name) { return !toolOutput(std::string("command -v ") + name).empty(); }

// The single quotes also cover the image index callers append, such as [0], which the shell would
// otherwise treat as a file pattern.
std::string quotedPath(const std::filesystem::path &path) { return "'" + path.string() + "'"; }

// Tools end their output with a newline, so an absent tag comes out as an empty string, which the
// callers test for. Leading spaces stay.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The image bytes of one of the reader's TIFF files (one strip).
std::vector<uint8_t> tiffSamples(const VKData *tiff) {
  using vk_image_bytes::big16;
  using vk_image_bytes::big32;
  const uint8_t *bytes = tiff->bytes();
  const int64_t length = tiff->length();
  // A TIFF header takes 8 bytes; anything shorter has no directory offset to read and gives no
  // samples.
  if (length < 8) return {};
  // Both this offset and the fields below are read as big-endian, so the function fits only TIFF
  // files in that byte order.
  const uint32_t directory = big32(bytes + 4);
  const uint32_t entries = big16(bytes + directory);
  uint32_t offset = 0;
  uint32_t count = 0;
  for (uint32_t index = 0; index < entries; ++index) {
    // Entries are 12 bytes each and follow the 2-byte entry count, so entry 3 starts 38 bytes into
    // the directory.
    const uint8_t *entry = bytes + directory + 2 + 12 * index;
    const uint32_t tag = big16(entry);
    const uint32_t type = big16(entry + 2);
    // Type 3 is a 16-bit value held in the first two bytes of the 4-byte value field. Read as 32
    // bits, a big-endian 378 would come out as 378 x 65536.
    const uint32_t value = type == 3 ? big16(entry + 8) : big32(entry + 8);
    // Tag 273 is the strip's offset and 279 its byte count. Each is taken as a direct value, which
    // holds only while the image is a single strip. If both are missing they stay 0 and the result
    // is empty.
    if (tag == 273) offset = value;
    if (tag == 279) count = value;
  }
  // The sum is made in 64 bits because two large 32-bit values could wrap around and pass the
  // check.
  if (int64_t{offset} + count > length) return {};
  return std::vector<uint8_t>(bytes + offset, bytes + offset + count);
}

// Samples that differ by more than 1.
int64_t differences(const std::vector<uint8_t> &ours, const std::vector<uint8_t> &theirs) {
  // A size mismatch gives -1, so callers that expect 0 fail instead of comparing a shorter range.
  if (ours.size() != theirs.size()) return -1;
  int64_t count = 0;
  for (size_t index = 0; index < ours.size(); ++index) {
    // Widening to int keeps the difference signed: 100 against 101 is accepted, 100 against 102 is
    // counted.
    if (std::abs(int{ours[index]} - int{theirs[index]}) > 1) ++count;
  }
  return count;
}

// Index 0 selects the composite and higher indexes the layers. The output is raw interleaved
// samples without a header, and -depth 8 brings 16-bit files down to one byte per sample, so sizes
// can be compared directly.
std::vector<uint8_t> convertSamples(const std::filesystem::path &file, int index,
                                    const char *format) {
  const std::string output =
      toolOutput("convert " + quotedPath(file.string() + "[" + std::to_string(index) + "]") +
                 " -depth 8 " + format + ":-");
  return std::vector<uint8_t>(output.begin(), output.end());
}

// The format named here must yield as many samples per pixel as samplesOf gives for the same mode,
// since expectCompositeMatches uses both to work out the expected size.
const char *convertFormat(uint16_t colorMode) {
  switch (colorMode) {
    case kPhotoshopModeCMYK:
      return "cmyk";
    case kPhotoshopModeGray:
      return "gray";
    default:
      return "rgb";
  }
}

// Modes other than CMYK and gray count as three samples, matching the rgb fallback of
// convertFormat.
int samplesOf(uint16_t colorMode) {
  return colorMode == kPhotoshopModeCMYK ? 4 : colorMode == kPhotoshopModeGray ? 1 : 3;
}

// Our composite's colour samples, or those of pixels with alpha 255 only
// (and theirs filtered alike) when the composite has alpha.
void expectCompositeMatches(const std::filesystem::path &file, const PhotoshopDocInfo &info) {
  // A failed ASSERT returns from this helper only; the calling test carries on with its next file.
  ASSERT_TRUE(info.compositeImage);
  const std::vector<uint8_t> ours = tiffSamples(info.compositeImage.get());
  const std::vector<uint8_t> theirs = convertSamples(file, 0, convertFormat(info.colorMode));
  const int samples = samplesOf(info.colorMode);
  // The alpha flag is added as a number, so an RGB composite has a stride of 3 without alpha and 4
  // with it.
  const int stride = samples + info.compositeHasAlpha;
  const int64_t pixels = int64_t{info.width} * info.height;
  // One byte per sample is expected whatever the file's depth: a 41 x 27 RGB composite without
  // alpha must hold 1107 x 3 = 3321 bytes, from a 16-bit file too.
  ASSERT_EQ(static_cast<int64_t>(ours.size()), pixels * stride);
  ASSERT_EQ(static_cast<int64_t>(theirs.size()), pixels * samples);
  std::vector<uint8_t> kept;
  std::vector<uint8_t> reference;
  for (int64_t pixel = 0; pixel < pixels; ++pixel) {
    // Alpha follows the colour samples. Skipping the pixel here leaves it out of both lists, so
    // they stay aligned.
    if (info.compositeHasAlpha != 0 && ours[pixel * stride + samples] != 255) continue;
    for (int sample = 0; sample < samples; ++sample) {
      kept.push_back(ours[pixel * stride + sample]);
      reference.push_back(theirs[pixel * samples + sample]);
    }
  }
  // If every pixel were filtered out, the comparison below would find no differences between two
  // empty lists and pass without checking anything.
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(differences(kept, reference), 0);
}

// Tests on this fixture need the samples and the three command-line tools; a skip raised in SetUp
// keeps the test body from running.
class PhotoshopCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(photoshopCorpus())) GTEST_SKIP() << "no Photoshop samples";
    if (!haveTool("identify") || !haveTool("exiftool") || !haveTool("convert")) {
      GTEST_SKIP() << "ImageMagick or exiftool missing";
    }
  }
};

TEST_F(PhotoshopCorpusTest, HeaderResourcesAndCountsAgreeWithTheTools) {
  // The counts are signed as stored. In the Photoshop format a negative count still means that
  // many layers, its sign marking the first alpha channel as the transparency of the merged image,
  // so -1 is one layer.
  const std::map<std::string, int32_t> storedCounts = {
      {"psd-tools-2layers.psd", 2},     {"pillow-hopper.psd", 2},
      {"psd-tools-group.psb", 4},       {"psd-tools-smartobject-layer.psd", -1},
      {"psd-tools-type-layer.psd", -1}, {"psd-tools-4x4_8bit_cmyk.psd", 2},
      {"file-type-fixture.psd", 0},
  };
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(photoshopCorpus())) {
    const std::filesystem::path &file = entry.path();
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    const auto read = readPhotoshopBytes(readFileBytes(file));
    ASSERT_EQ(read.status, 0);
    const PhotoshopDocInfo &info = read.info();
    ++files;

    // The [0] limits identify to the composite; without it each layer would add its own values to
    // the output.
    std::istringstream header(toolOutput("identify -format '%w %h %z %[colorspace]' " +
                                         quotedPath(file.string() + "[0]")));
    uint32_t width = 0, height = 0, depth = 0;
    std::string space;
    header >> width >> height >> depth >> space;
    EXPECT_EQ(info.width, width);
    EXPECT_EQ(info.height, height);
    EXPECT_EQ(info.depth, depth);
    // Every mode but CMYK is expected to be reported as sRGB, so a grayscale sample added to the
    // folder would need a case of its own.
    EXPECT_EQ(space, info.colorMode == kPhotoshopModeCMYK ? "CMYK" : "sRGB");

    // With -n and -s3 exiftool prints the bare number. Empty output becomes 0 through atof, so for
    // a file without a resolution the reader must report 0 as well.
    const double dpi =
        std::atof(toolOutput("exiftool -n -s3 -Photoshop:XResolution " + quotedPath(file)).c_str());
    EXPECT_NEAR(info.dpi, dpi, 1e-6);
    const std::string readerName =
        trimmed(toolOutput("exiftool -s3 -Photoshop:ReaderName " + quotedPath(file)));
    // The tag is optional: the reader's name is compared only where exiftool finds one.
    if (!readerName.empty()) {
      EXPECT_EQ(info.versionName, readerName);
    }
    const std::string created =
        trimmed(toolOutput("exiftool -s3 -d %s -XMP:CreateDate " + quotedPath(file)));
    if (!created.empty()) {
      // The reader's times count 100-nanosecond ticks from 1601, while exiftool's %s gives seconds
      // from 1970. Subtracting this offset and dividing by 10,000,000 converts them:
      // 116444736010000000 ticks become 1 second.
      constexpr uint64_t kTicksTo1970 = 116444736000000000ull;
      EXPECT_EQ(static_cast<int64_t>((info.xmpCreated - kTicksTo1970) / 10000000),
                std::atoll(created.c_str()));
      // The document record must carry the same time, in the same ticks, as the Photoshop info.
      EXPECT_EQ(read.reader->dataRec->creationTime, info.xmpCreated);
    }
    if (name == "pillow-hopper.psd") {
      EXPECT_EQ(
          info.iccProfileName,
          trimmed(toolOutput("exiftool -s3 -ICC_Profile:ProfileDescription " + quotedPath(file))));
    }
    // This has to come before the at() below, which throws for a name it does not hold. A new
    // sample needs an entry in the table and a higher total at the end of the test.
    ASSERT_TRUE(storedCounts.count(name)) << "a sample the table does not know";
    EXPECT_EQ(info.storedLayerCount, storedCounts.at(name));
    if (name == "file-type-fixture.psd") {
      EXPECT_TRUE(info.layers.empty());
    }
  }
  // Seven matches the table's entries; without this check an empty or incomplete folder would pass
  // the loop unnoticed.
  EXPECT_EQ(files, 7);
}

// Only the merged image is compared here; the layers' own pixels are covered by the next test.
TEST_F(PhotoshopCorpusTest, CompositeSamplesEqualImageMagicks) {
  for (const auto &entry : std::filesystem::directory_iterator(photoshopCorpus())) {
    SCOPED_TRACE(entry.path().filename().string());
    const auto read = readPhotoshopBytes(readFileBytes(entry.path()));
    ASSERT_EQ(read.status, 0);
    expectCompositeMatches(entry.path(), read.info());
  }
}

TEST_F(PhotoshopCorpusTest, LayerNamesGroupsBoundsAndPixels) {
  // Unlike the fixture's tools, tiffinfo is optional: without it only the TIFF header checks are
  // left out.
  const bool tiffinfo = haveTool("tiffinfo");
  for (const auto &entry : std::filesystem::directory_iterator(photoshopCorpus())) {
    const std::filesystem::path &file = entry.path();
    SCOPED_TRACE(file.filename().string());
    const auto read = readPhotoshopBytes(readFileBytes(file));
    ASSERT_EQ(read.status, 0);
    const PhotoshopDocInfo &info = read.info();
    // ImageMagick numbers only the layers with pixels, after the composite.
    std::istringstream geometry(
        toolOutput("identify -format '%w %h %X %Y\\n' " + quotedPath(file)));
    // Each page holds width, height, left and top, and entry 0 is the composite. Extraction into
    // int accepts the sign identify puts before offsets, as in +3, and the loop ends at the first
    // incomplete group of four.
    std::vector<std::array<int, 4>> pages;
    for (std::array<int, 4> page{}; geometry >> page[0] >> page[1] >> page[2] >> page[3];)
      pages.push_back(page);
    int imageIndex = 0;
    for (const auto &layer : info.layers) {
      if (!layer->image) continue;
      // Counting before use makes the first layer with pixels page 1. The same number later
      // selects that layer for convert, so layers without an image must not advance it.
      ++imageIndex;
      SCOPED_TRACE(layer->name);
      // Guards the index into pages below, in case the reader finds more layer images than
      // ImageMagick does.
      ASSERT_LT(imageIndex, static_cast<int>(pages.size()));
      const auto &page = pages[static_cast<size_t>(imageIndex)];
      EXPECT_EQ(layer->right - layer->left, page[0]);
      EXPECT_EQ(layer->bottom - layer->top, page[1]);
      EXPECT_EQ(layer->left, page[2]);
      EXPECT_EQ(layer->top, page[3]);
      // Layers in other modes have already been counted and had their bounds checked, so the total
      // after the loop still holds.
      if (info.colorMode != kPhotoshopModeRGB) continue;
      // Channel id -1 is the layer's transparency; when it is present the TIFF carries a fourth
      // sample per pixel.
      const bool alpha =
          std::any_of(layer->channels.begin(), layer->channels.end(),
                      [](const PhotoshopChannelInfo &channel) { return channel.id == -1; });
      const std::vector<uint8_t> samples = tiffSamples(layer->image.get());
      std::vector<uint8_t> rgba;
      for (size_t at = 0; at < samples.size(); at += alpha ? 4 : 3) {
        rgba.insert(rgba.end(), samples.begin() + static_cast<std::ptrdiff_t>(at),
                    samples.begin() + static_cast<std::ptrdiff_t>(at + (alpha ? 4 : 3)));
        // An opaque alpha is added so that a pixel 10 20 30 becomes 10 20 30 255, the form convert
        // writes for rgba even when the layer has no transparency.
        if (!alpha) rgba.push_back(255);
      }
      EXPECT_EQ(differences(rgba, convertSamples(file, imageIndex, "rgba")), 0);
      if (tiffinfo) {
        // mkstemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/ardix-psd-layer-XXXXXX";
        const int descriptor = mkstemp(name);
        ASSERT_GE(descriptor, 0);
        close(descriptor);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before tiffinfo opens the file.
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char *>(layer->image->bytes()), layer->image->length());
        const std::string description = toolOutput(std::string("tiffinfo ") + name);
        // Removed before the expectations, since the description is all they need.
        std::remove(name);
        EXPECT_NE(description.find("Image Width: " + std::to_string(page[0]) +
                                   " Image Length: " + std::to_string(page[1])),
                  std::string::npos);
        EXPECT_NE(description.find("Samples/Pixel: " + std::to_string(alpha ? 4 : 3)),
                  std::string::npos);
      }
    }
    // Every page must have been matched: two layers with pixels plus the composite make three
    // pages. A layer image the reader missed shows up here.
    EXPECT_EQ(imageIndex + 1, static_cast<int>(pages.size()));
  }
}

TEST_F(PhotoshopCorpusTest, NamesGroupsPlacedFilesAndText) {
  const auto twoLayers =
      readPhotoshopBytes(readFileBytes(photoshopCorpus() / "psd-tools-2layers.psd"));
  ASSERT_EQ(twoLayers.info().layers.size(), 2u);
  // These names come from the Unicode field, which can hold Cyrillic; the layer tests elsewhere
  // use the plain name.
  EXPECT_EQ(PhotoshopUTF8(twoLayers.info().layers[0]->unicodeName), "Фон");
  EXPECT_EQ(PhotoshopUTF8(twoLayers.info().layers[1]->unicodeName), "Слой");

  const auto group = readPhotoshopBytes(readFileBytes(photoshopCorpus() / "psd-tools-group.psb"));
  std::map<std::string, std::vector<std::string>> paths;
  // Paths are keyed by layer name, so the names checked here must be unique within the file.
  for (const auto &layer : group.info().layers) paths[layer->name] = layer->groupPath;
  EXPECT_EQ(paths["Shape 1"], std::vector<std::string>{"Group 1"});
  EXPECT_TRUE(paths["Background"].empty());

  const std::filesystem::path smartPath = photoshopCorpus() / "psd-tools-smartobject-layer.psd";
  const std::vector<uint8_t> smartBytes = readFileBytes(smartPath);
  const auto smart = readPhotoshopBytes(smartBytes);
  ASSERT_EQ(smart.info().layers.size(), 1u);
  const PhotoshopLayerRec &placed = *smart.info().layers[0];
  // The two codes differ only in case: the key is SoLd and the type soLD.
  EXPECT_EQ(placed.placedKey, PhotoshopKey("SoLd"));
  EXPECT_EQ(placed.placedType, PhotoshopKey("soLD"));
  EXPECT_EQ(placed.placedID, "903957cc-082d-464a-b13e-d55023442674");
  // The descriptor's values after the warp's enumerations: the size and the
  // resolution.
  EXPECT_EQ(placed.pageNumber, 1);
  // The fifth of the eight numbers in the descriptor's Trnf list; the reader stores them by their
  // position in the list.
  EXPECT_EQ(placed.transform[4], 32);
  EXPECT_EQ(placed.Wdth, 32);
  EXPECT_EQ(placed.Hght, 32);
  EXPECT_EQ(placed.textResolution, 72);
  EXPECT_EQ(PhotoshopUTF8(placed.linkedFile.fileName), "A.png");
  // The reader turns the code "png " into PNGf, so this holds whichever of the two the file
  // stores.
  EXPECT_EQ(placed.linkedFile.fileType, PhotoshopKey("PNGf"));
  EXPECT_EQ(placed.linkedFile.kind, PhotoshopKey("liFD"));
  ASSERT_EQ(placed.linkedFile.dataLength, 378);
  // The position counts from the start of the whole file. This bound keeps the pointer range
  // written below inside smartBytes, with 378 fixed by the assertion above.
  ASSERT_LE(placed.linkedFile.dataPosition + 378, static_cast<int64_t>(smartBytes.size()));
  char name[] = "/tmp/ardix-psd-placed-XXXXXX";
  const int descriptor = mkstemp(name);
  ASSERT_GE(descriptor, 0);
  close(descriptor);
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char *>(smartBytes.data() + placed.linkedFile.dataPosition),
             378);
  // identify recognises the PNG by its leading signature, so a position off by even one byte would
  // fail here.
  EXPECT_EQ(toolOutput(std::string("identify -format '%m' ") + name), "PNG");
  std::remove(name);

  const auto type =
      readPhotoshopBytes(readFileBytes(photoshopCorpus() / "psd-tools-type-layer.psd"));
  ASSERT_EQ(type.info().layers.size(), 1u);
  const PhotoshopTextRec &text = type.info().layers[0]->textRec;
  ASSERT_TRUE(text.engineText);
  // The text includes the carriage return that ends the paragraph, which is why the single style
  // run below has length 2 for one visible letter.
  EXPECT_EQ(*text.engineText, u"A\r");
  ASSERT_EQ(text.paragraphRuns.size(), 1u);
  ASSERT_EQ(text.styleRuns.size(), 1u);
  EXPECT_EQ(text.styleRuns[0].runLength, 2);
  std::vector<std::string> fonts;
  for (const PhotoshopFontEntry &font : text.fontSet)
    fonts.push_back(PhotoshopUTF8(font.postScriptName));
  // The whole list is compared in order, so a missing, extra or moved font fails.
  EXPECT_EQ(fonts, (std::vector<std::string>{"ArialMT", "AdobeInvisFont", "MyriadPro-Regular",
                                             "KozGoPr6N-Regular"}));
}

TEST_F(PhotoshopCorpusTest, CMYKGradientFillHoldsTheCompositeSamples) {
  const auto read =
      readPhotoshopBytes(readFileBytes(photoshopCorpus() / "psd-tools-4x4_8bit_cmyk.psd"));
  ASSERT_EQ(read.status, 0);
  // Stays null when no layer has the name, which the assertion after the loop catches before the
  // pointer is used.
  const PhotoshopLayerRec *fill = nullptr;
  for (const auto &layer : read.info().layers) {
    if (layer->name == "Gradient Fill 1") fill = layer.get();
  }
  ASSERT_NE(fill, nullptr);
  ASSERT_TRUE(fill->image);
  const std::vector<uint8_t> layer = tiffSamples(fill->image.get());
  const std::vector<uint8_t> composite = tiffSamples(read.info().compositeImage.get());
  // The image is 4 x 4, so 16 pixels: the layer has five samples for each, 80 bytes, and the
  // composite four, 64 bytes. The loop steps through each with its own stride and leaves out the
  // layer's fifth sample.
  ASSERT_EQ(layer.size(), 16u * 5);
  ASSERT_EQ(composite.size(), 16u * 4);
  for (size_t pixel = 0; pixel < 16; ++pixel) {
    for (size_t sample = 0; sample < 4; ++sample) {
      EXPECT_LE(std::abs(layer[pixel * 5 + sample] - composite[pixel * 4 + sample]), 1) << pixel;
    }
  }
}

// Truncations and single byte flips end with a status. Truncations fall
// every 64 bytes near the start and near each section start, every 2,048
// bytes inside the long stretches between them (pixel data and large
// resources, where a cut means the same thing wherever it falls).
TEST_F(PhotoshopCorpusTest, TruncatedAndFlippedSamplesEndWithAStatus) {
  constexpr size_t kNear = 1024;
  for (const auto &entry : std::filesystem::directory_iterator(photoshopCorpus())) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<uint8_t> bytes = readFileBytes(entry.path());
    // The section offsets are taken from the intact file, before any cut is made.
    const PhotoshopSectionOffsets offsets = readPhotoshopBytes(bytes, true).info().offsets;
    const size_t sections[] = {0,
                               static_cast<size_t>(offsets.imageResources),
                               static_cast<size_t>(offsets.layerAndMask),
                               static_cast<size_t>(offsets.layerChannelData),
                               static_cast<size_t>(offsets.imageData),
                               bytes.size()};
    const auto near = [&](size_t at) {
      for (size_t start : sections) {
        // Both sides add instead of subtracting because size_t cannot go below zero: for at 100
        // and start 2000, at - start would wrap to a huge number.
        if (at + kNear >= start && at <= start + kNear) return true;
      }
      return false;
    };
    // The step is chosen anew from the current size, and the first pass cuts the file to nothing,
    // so empty input is covered too.
    for (size_t size = 0; size < bytes.size(); size += near(size) ? 64 : 2048) {
      const auto read = readPhotoshopBytes(bytes.data(), size, true);
      // Damaged input may still read successfully; the only failure accepted is status -8.
      EXPECT_TRUE(read.status == 0 || read.status == -8) << size;
      // The text is discarded. The call makes the dump walk whatever a partly read file left in
      // the records.
      PhotoshopRecordJSON(*read.reader);
    }
    std::vector<uint8_t> flipped = bytes;
    // At least 1, since a file shorter than 100 bytes would otherwise give a step of 0 and an
    // endless loop. A file of 50,000 bytes is flipped every 500.
    const size_t step = std::max<size_t>(1, bytes.size() / 100);
    for (size_t at = 0; at < bytes.size(); at += (at < 1024 ? 11 : step)) {
      flipped[at] ^= 0xFF;
      const auto read = readPhotoshopBytes(flipped, true);
      // Inverting the same byte again restores it, so each read sees exactly one changed byte
      // without copying the file every time.
      flipped[at] ^= 0xFF;
      EXPECT_TRUE(read.status == 0 || read.status == -8) << at;
      PhotoshopRecordJSON(*read.reader);
    }
  }
}

// Files ImageMagick writes: every colour mode it writes at 8 and 16 bits,
// RLE and uncompressed, psd and psb, at 300 pixels per inch.
TEST_F(PhotoshopCorpusTest, ImageMagickFilesMatchTheirComposites) {
  char folderName[] = "/tmp/ardix-psd-XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::filesystem::path folder(folderName);
  const std::string source = (folder / "source.png").string();
  // The fixed seed makes the plasma repeatable. Appending the gradient below it doubles the height
  // to 54, and the ! forces the result back to 41 x 27 regardless of proportions.
  toolOutput(
      "convert -size 41x27 -seed 7 plasma:fractal \\( -size 41x27 gradient:red-blue \\) -append "
      "-resize 41x27! " +
      source);
  struct Case {
    const char *name;
    const char *options;
  };
  const Case cases[] = {
      {"rgb8.psd", "-depth 8 -compress RLE"},
      {"rgb16.psd", "-depth 16 -compress none"},
      {"cmyk8.psb", "-colorspace CMYK -depth 8 -compress RLE"},
      {"cmyk16.psd", "-colorspace CMYK -depth 16 -compress RLE"},
      {"gray8.psd", "-colorspace Gray -depth 8 -compress none"},
      {"gray16.psb", "-colorspace Gray -depth 16 -compress RLE"},
      {"layered.psd", "\\( +clone -crop 20x10+3+4 \\) -depth 8 -compress RLE"},
      {"layered16.psb", "\\( +clone -crop 20x10+3+4 \\) -depth 16 -compress none"},
  };
  for (const Case &item : cases) {
    SCOPED_TRACE(item.name);
    const std::filesystem::path file = folder / item.name;
    // The prefix names the format explicitly and stands outside the quotes; the shell joins it to
    // the path.
    const std::string format = file.extension() == ".psb" ? "PSB:" : "PSD:";
    toolOutput("convert " + source + " " + item.options + " -density 300 -units PixelsPerInch " +
               format + quotedPath(file));
    // The converter's output is ignored above, so a failed conversion first shows up as a missing
    // file.
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto read = readPhotoshopBytes(readFileBytes(file));
    ASSERT_EQ(read.status, 0);
    EXPECT_NEAR(read.info().dpi, 300, 1e-3);
    expectCompositeMatches(file, read.info());
  }
  // Indexed files: ImageMagick does not read its own, so the composite is
  // checked against the image it was written from.
  const std::filesystem::path indexed = folder / "indexed.psd";
  // The same palette options are applied to the same source twice, once as PSD and once as PNG, so
  // the PNG can stand as the reference.
  toolOutput("convert " + source + " -colors 16 -type Palette -depth 8 " + quotedPath(indexed));
  toolOutput("convert " + source + " -colors 16 -type Palette " +
             (folder / "indexed.png").string());
  const auto read = readPhotoshopBytes(readFileBytes(indexed));
  ASSERT_EQ(read.status, 0);
  ASSERT_EQ(read.info().colorMode, kPhotoshopModeIndexed);
  ASSERT_TRUE(read.info().compositeImage);
  std::vector<uint8_t> rgb;
  // Here the composite holds one palette index per pixel. The table stores 256 reds, then 256
  // greens, then 256 blues, so index 5 takes its colour from entries 5, 261 and 517.
  for (uint8_t index : tiffSamples(read.info().compositeImage.get())) {
    for (int channel = 0; channel < 3; ++channel)
      rgb.push_back(read.info().colorTable[channel * 256 + index]);
  }
  const std::string reference =
      toolOutput("convert " + (folder / "indexed.png").string() + " -depth 8 rgb:-");
  EXPECT_EQ(differences(rgb, std::vector<uint8_t>(reference.begin(), reference.end())), 0);
  std::filesystem::remove_all(folder);
}

// A plain TEST, so the fixture's tool checks do not apply. It runs only when PSD_DUMP is set, to
// any value, and prints records without checking them.
TEST(PhotoshopCorpusDump, DumpForDevelopment) {
  if (std::getenv("PSD_DUMP") == nullptr) GTEST_SKIP() << "set PSD_DUMP to print the records";
  for (const auto &entry : std::filesystem::directory_iterator(photoshopCorpus())) {
    auto read = readPhotoshopBytes(readFileBytes(entry.path()));
    std::cout << entry.path().filename() << " status " << read.status << "\n"
              << PhotoshopRecordJSON(*read.reader) << "\n";
  }
}

}  // namespace
