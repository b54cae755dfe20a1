/*
 * Builds one-page files whose content holds an inline image, interprets them, and checks the
 * drawing records that come out rather than calling the reader directly. Images go through a
 * helper struct that appends a path to the content and collects the image records, so a test can
 * check both the samples and where reading resumed. The cases move from plain data to filtered
 * data, then to images that must be dropped or cut short, and end with pseudo-random content
 * checked only for general rules.
 */
#include "engine/pdf/content/objects/VKPDFInlineImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

// Drawn after every image: its record shows that the content after EI was
// read as operators again.
const std::string kPathAfter = " 0 0 m 10 10 l S";

// compressBound gives the worst-case size for the buffer; compress then overwrites size with the
// bytes really written, and the string is cut to that.
std::string zlibCompressed(const std::string &text) {
  uLongf size = compressBound(text.size());
  std::string output(size, '\0');
  compress(reinterpret_cast<Bytef *>(output.data()), &size,
           reinterpret_cast<const Bytef *>(text.data()), text.size());
  output.resize(size);
  return output;
}

// Null samples come back as an empty string. The length is passed explicitly, so zero bytes in the
// samples survive the comparison.
std::string samplesOf(const VKPDFXObject &image) {
  if (image.inlineSamples == nullptr) return "";
  return std::string(reinterpret_cast<const char *>(image.inlineSamples->bytes()),
                     static_cast<size_t>(image.inlineSamples->length()));
}

// The content's images, and whether the path drawn after them came last.
struct ReadImages {
  // The appended path begins with a space, which is what lets an EI at the end of the content
  // count as an operator.
  explicit ReadImages(const std::string &content, const std::string &pageExtra = "",
                      const std::vector<std::string> &objects = {})
      : page(onePageFile(content + kPathAfter, pageExtra, objects)) {
    // This list ends with the constructor, while the image pointers taken from it are used later;
    // page is kept as a member beside them.
    const std::vector<VKPDFPageObject> drawn = page.drawings();
    for (const VKPDFPageObject &record : drawn) {
      if (record.kind == kVKPDFObjectImage && record.image != nullptr)
        images.push_back(record.image);
    }
    pathLast = !drawn.empty() && drawn.back().kind == kVKPDFObjectPath;
  }

  InterpretedPage page;
  std::vector<const VKPDFXObject *> images;
  bool pathLast = false;
};

TEST(VKPDFInlineImage, DictionaryAndUnfilteredDataByComputedLength) {
  struct Case {
    std::string content;
    int32_t kind;
    int32_t components;
    std::string samples;
  };
  // Sizes follow from rows padded to whole bytes: nine one-bit samples take (9 + 7) / 8 = 2 bytes,
  // so two rows need 4. Three two-bit RGB pixels are 18 bits, hence 3 bytes. In the "EI x" case
  // two bytes remain after the I, and a real EI stands right behind them, so reading goes on.
  const Case cases[] = {
      {"BI /W 4 /H 2 /BPC 8 /CS /G ID abcdefgh\nEI", kVKPDFImageGray, 1, "abcdefgh"},
      {"BI /W 2 /H 1 /BPC 8 /CS /RGB ID abcdef EI", kVKPDFImageRGB, 3, "abcdef"},
      {"BI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceCMYK ID abcdefgh EI",
       kVKPDFImageCMYK, 4, "abcdefgh"},
      {"BI /W 9 /H 2 /BPC 1 /CS /G ID abcd EI", kVKPDFImageBitmap, 1, "abcd"},
      // Two bytes a row of four-bit samples; "EI " inside the data is data.
      {"BI /W 3 /H 2 /BPC 4 /CS /G ID EI x\nEI", kVKPDFImageGray, 1, "EI x"},
      {"BI /W 3 /H 1 /BPC 2 /CS /RGB ID abc EI", kVKPDFImageRGB, 3, "abc"},
      {"BI /W 1 /H 2 /BPC 16 /CS /G ID abcd EI", kVKPDFImageGray, 1, "abcd"},
      // Without a colour space the /Decode pairs count the components.
      {"BI /W 1 /H 1 /BPC 8 /D [0 1 0 1 0 1] ID abc EI", kVKPDFImageRGB, 3, "abc"},
      {"BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <FF000000FF00>] ID ab EI", kVKPDFImageIndexed, 1, "ab"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.content);
    ReadImages read(test.content);
    ASSERT_EQ(read.images.size(), 1u);
    const VKPDFXObject &image = *read.images[0];
    EXPECT_EQ(image.imageKind, test.kind);
    EXPECT_EQ(image.components, test.components);
    EXPECT_EQ(samplesOf(image), test.samples);
    EXPECT_EQ(image.decodedLength, static_cast<int32_t>(test.samples.size()));
    EXPECT_TRUE(read.pathLast);
  }
}

TEST(VKPDFInlineImage, DecodeArraysAndResourceColourSpaces) {
  ReadImages inverted("BI /W 2 /H 1 /BPC 8 /CS /G /D [1 0] ID ab EI");
  ASSERT_EQ(inverted.images.size(), 1u);
  EXPECT_EQ(inverted.images[0]->decodeCount, 2);
  EXPECT_EQ(inverted.images[0]->decode[0], 1);
  EXPECT_EQ(inverted.images[0]->decode[1], 0);
  // Decode values are expected as whole numbers, so 0.5 arrives as 0.
  ReadImages truncated("BI /W 2 /H 1 /BPC 8 /CS /G /Decode [0.5 1] ID ab EI");
  ASSERT_EQ(truncated.images.size(), 1u);
  EXPECT_EQ(truncated.images[0]->decode[0], 0);
  EXPECT_EQ(truncated.images[0]->decode[1], 1);

  ReadImages named("BI /W 2 /H 1 /BPC 8 /CS /CS0 ID ab EI",
                   "/Resources << /ColorSpace << /CS0 10 0 R >> >>",
                   {"[/Indexed /DeviceRGB 1 <FF000000FF00>]"});
  // CS0 is no device name, so the space is looked up in the page's resources and borrowed: the
  // ownership flag must stay clear, or the record would claim a space that belongs to the cache.
  ASSERT_EQ(named.images.size(), 1u);
  EXPECT_EQ(named.images[0]->imageKind, kVKPDFImageIndexed);
  EXPECT_EQ(named.images[0]->flags & kVKPDFXObjectOwnsColorSpace, 0u);
  EXPECT_NE(named.images[0]->colorSpace.function.samples, nullptr);
}

TEST(VKPDFInlineImage, FilteredDataIsDecodedThroughTheChain) {
  struct Case {
    std::string filter;
    std::string data;
    std::string size;  // /W and /H
    std::string samples;
  };
  // The explicit length is needed because the first byte is zero and would end a C string. Two
  // rows of 2 samples plus one filter-type byte each make the 6 bytes expected.
  const std::string predicted("\0ab\2cd", 6);
  // The run-length string is split in two because a hex escape would otherwise swallow the letters
  // abc after it.
  const Case cases[] = {
      {"/AHx", "616263>", "3 /H 1", "abc"},
      {"/A85", "@:E^~>", "3 /H 1", "abc"},
      {"/RL",
       std::string("\x02"
                   "abc\x80",
                   5),
       "3 /H 1", "abc"},
      {"/LZW", std::string("\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01", 9), "10 /H 1", "-----A---B"},
      {"/Fl", zlibCompressed("abcdefgh"), "8 /H 1", "abcdefgh"},
      {"[/A85 /Fl]", "GaqE#8koBe\"5!X4~>", "4 /H 1", "abcd"},
      // A PNG predictor's filter-type bytes are kept for the row reader.
      {"/Fl /DP << /Predictor 12 /Columns 2 >>", zlibCompressed(predicted), "2 /H 2", predicted},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.filter);
    // The newline before EI matters: when decoding stops ahead of the marker, the scan accepts an
    // E only after white space.
    ReadImages read("BI /W " + test.size + " /BPC 8 /CS /G /F " + test.filter + " ID " + test.data +
                    "\nEI");
    ASSERT_EQ(read.images.size(), 1u);
    EXPECT_EQ(samplesOf(*read.images[0]), test.samples);
    EXPECT_TRUE(read.pathLast);
  }
}

TEST(VKPDFInlineImage, BadImagesEndCleanly) {
  // Each of these fails the length computation, except the last, whose size is valid but whose
  // filter is not decoded inline. The data is then scanned past up to EI, and no image is drawn.
  const std::string withoutSamples[] = {
      "BI /H 2 /BPC 8 /CS /G ID ab EI",
      "BI /W 100000 /H 100000 /BPC 8 /CS /G ID ab EI",
      "BI /W 2 /H 1 /BPC 3 /CS /G ID ab EI",
      "BI /W -5 /H 1 /BPC 8 /CS /G ID ab EI",
      "BI /W 2 /H 1 /BPC 99999999999 /CS /G ID ab EI",
      "BI /W 3 /H 1 /BPC 8 /CS /G /F /JPXDecode ID xyz EI",
  };
  for (const std::string &content : withoutSamples) {
    ReadImages read(content);
    EXPECT_TRUE(read.images.empty()) << content;
    EXPECT_TRUE(read.pathLast) << content;
  }

  // Data shorter than its size ends at the EI after it when no EI stands
  // where the data should end; the E stays as data.
  ReadImages truncated("BI /W 20 /H 1 /BPC 8 /CS /G ID 5 5 re f EI");
  // At the I, 10 of 20 bytes are stored, so 9 should remain after it; that spot falls inside the
  // appended path, not on an EI, and the data ends here.
  ASSERT_EQ(truncated.images.size(), 1u);
  EXPECT_EQ(samplesOf(*truncated.images[0]), "5 5 re f E");
  EXPECT_TRUE(truncated.pathLast);

  // Without EI the content ends with the data read.
  InterpretedPage unended(onePageFile("BI /W 4 /H 4 /BPC 8 /CS /G ID abc"));
  // These contents bypass the helper, since an appended path would be taken as image data.
  ASSERT_EQ(unended.drawings().size(), 1u);
  EXPECT_EQ(samplesOf(*unended.drawings()[0].image), "abc");
  InterpretedPage unendedFiltered(onePageFile("BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID 6162"));
  ASSERT_EQ(unendedFiltered.drawings().size(), 1u);
  EXPECT_EQ(samplesOf(*unendedFiltered.drawings()[0].image), "ab");
  // The dictionary never reaches ID, so no data is read.
  EXPECT_TRUE(InterpretedPage(onePageFile("BI /W 4 /H 4 /BPC")).drawings().empty());
}

// Dictionaries and data made of pieces of images, in any order: reading
// stays within the content and leaves no state behind.
TEST(VKPDFInlineImage, ShuffledDictionariesAndDataEndCleanly) {
  const char *const pieces[] = {
      "/W 7 ",
      "/H 5 ",
      "/W 40000 ",
      "/BPC 4 ",
      "/BPC 16 ",
      "/CS /RGB ",
      "/CS /CMYK ",
      "/CS [/I /G 3 <00FF>] ",
      "/CS /Missing ",
      "/F /Fl ",
      "/F [/AHx /RL] ",
      "/F /DCT ",
      "/F /CCF /DP << /K -1 /Columns 7 >> ",
      "/F /LZW ",
      "/D [1 0 ",
      "/IM true ",
      "ID ",
      "EI ",
      "<< ",
      ">> ",
      "(",
      "\xFF\xD8",
      "E",
      "I\n",
      "~>",
      "%c\n",
  };
  // A fixed seed makes every run produce the same contents; the unsigned arithmetic wraps by
  // definition.
  uint32_t seed = 11;
  for (int32_t round = 0; round < 60; ++round) {
    std::string content = "BI ";
    for (int32_t piece = 0; piece < 12; ++piece) {
      seed = seed * 1664525 + 1013904223;
      // The upper bits choose the piece, as the low bits of such a generator repeat after short
      // periods.
      content += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    for (int32_t byte = 0; byte < 40; ++byte) {
      seed = seed * 1664525 + 1013904223;
      content += static_cast<char>(seed >> 24);
    }
    InterpretedPage read(onePageFile(content + "\nEI" + kPathAfter));
    EXPECT_EQ(read.page->loopFlags & kVKPDFMarkInlineImage, 0);
    for (const VKPDFPageObject &record : read.drawings()) {
      if (record.kind != kVKPDFObjectImage) continue;
      ASSERT_NE(record.image, nullptr);
      // A record with an unusable size would give -1 here and fail, so each drawn image must also
      // have valid dimensions. No piece sets a predictor, so no filter-type bytes add to the
      // length.
      EXPECT_LE(record.image->decodedLength,
                VKPDFInlineImageDataLength(read.context, record.image));
    }
  }
}

}  // namespace
