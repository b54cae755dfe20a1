// Converts images of sample files, and images made here from a sample
// bitmap with every lossless filter, and compares the record as read and
// the converted samples with what pdfimages gives for the same images.

#include <gtest/gtest.h>

#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/content/objects/VKPDFImageSamplesTesting.h"
#include "engine/pdf/file/codecs/VKPDFImageReferenceTesting.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::ContentsOf;
using ardix::testing::ImageConversion;
using ardix::testing::PNMImage;
using ardix::testing::TemporaryDirectory;

// Checks converted image samples against an outside reference. Each test gets a PDF, runs
// ConvertImageObject on one image object and compares the resulting rows with what pdfimages
// extracts. ListedImageOf finds the image by object number, its page and index there lead
// ReferenceSamples to the right extracted image, and BitsToGray widens one-bit references to a
// byte per pixel. Files made here carry the image as object 5 and go through
// ExpectMadeImageLikePdfimages, which has to write the PDF to disk before pdfimages can list it.
// Tests skip themselves when the command-line tools are missing.
bool ToolsPresent() {
  return ardix::testing::ToolPresent("pdfimages -v >/dev/null 2>&1") &&
         ardix::testing::ToolPresent("convert -version >/dev/null 2>&1");
}

// One line of pdfimages -list.
struct ListedImage {
  int page = 0;
  // Counted from 0 over the rows listed for the page, masks included, because the files pdfimages
  // extracts from that page are numbered the same way.
  int indexOnPage = 0;
  std::string type;
  int width = 0;
  int height = 0;
  std::string color;
  int bits = 0;
};

// The listed image of the object, or one with page 0.
ListedImage ListedImageOf(const std::filesystem::path &pdf, int object) {
  std::istringstream lines(ardix::testing::toolOutput("pdfimages -list '" + pdf.string() + "'"));
  std::string line;
  int previousPage = 0;
  int indexOnPage = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ListedImage listed;
    int number = 0;
    std::string encoding, interpolate, objectText;
    int components = 0;
    // The heading and the dashed rule under it fail at the first number, so they are passed over
    // without counting as images.
    if (!(fields >> listed.page >> number >> listed.type >> listed.width >> listed.height >>
          listed.color >> components >> listed.bits >> encoding >> interpolate >> objectText)) {
      continue;
    }
    // Rows on pages 1, 1, 2 get the indexes 0, 1, 0. This has to happen before the match below, so
    // that rows of other objects and of masks still move the count on.
    indexOnPage = listed.page == previousPage ? indexOnPage + 1 : 0;
    previousPage = listed.page;
    listed.indexOnPage = indexOnPage;
    // Compared as text, since the column need not hold a number (inline images have none). An
    // image drawn on several pages gives its first row.
    if (objectText == std::to_string(object) && listed.type == "image") return listed;
  }
  return ListedImage();
}

// The samples pdfimages writes for the image with the given option ("" for
// PNM, "-tiff" for TIFF samples).
std::string ReferenceSamples(const std::filesystem::path &pdf, const ListedImage &listed,
                             const std::string &option, const std::filesystem::path &folder) {
  if (option != "-tiff") {
    PNMImage image = ardix::testing::ReferenceImage(pdf, listed.page, listed.indexOnPage, folder);
    // pdfimages writes gray images of 8 bits as RGB: one of the three.
    if (image.type == 6 && listed.color == "gray") {
      std::string gray;
      for (size_t index = 0; index < image.samples.size(); index += 3) {
        gray.push_back(image.samples[index]);
      }
      return gray;
    }
    return image.samples;
  }
  const std::string prefix = (folder / "reference").string();
  const std::string page = std::to_string(listed.page);
  // Extracting just this page makes the output numbers start at 0 with its first image, which is
  // what indexOnPage counts.
  const std::string command = "pdfimages -tiff -f " + page + " -l " + page + " '" + pdf.string() +
                              "' '" + prefix + "' >/dev/null 2>&1";
  // An empty result stands for failure; it then differs in size from any rows that were converted.
  if (std::system(command.c_str()) != 0) return "";
  char number[8];
  // Index 2 gives "-002", so the file read is reference-002.tif.
  std::snprintf(number, sizeof number, "-%03d", listed.indexOnPage);
  return ardix::testing::TIFFSamples(ContentsOf(prefix + number + ".tif"));
}

// The pixels pdfimages writes with 1 = black (P4), as 8-bit gray.
std::string BitsToGray(const std::string &bits, int width, int height) {
  std::string gray;
  // Rows are padded to whole bytes: 127 pixels take 16 bytes, and the last bit of each row is
  // never read.
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t byte = static_cast<uint8_t>(bits[y * rowBytes + static_cast<size_t>(x / 8)]);
      // The leftmost pixel is the highest bit: x = 9 is in byte 1 under the mask 0x40. A set bit
      // is black and becomes 0, a clear one becomes 255.
      gray.push_back((byte & (0x80 >> (x % 8))) != 0 ? 0 : static_cast<char>(255));
    }
  }
  return gray;
}

struct SampleImage {
  const char *file;
  int object;
  // What the record holds as read, as pdfimages -list names it.
  int32_t kind;
  // In the tables here 2 goes with gray, 3 with RGB and 4 with CMYK images. The reference has to
  // have the same number of samples per pixel, or the size check fails.
  int32_t colorMode;
  // The CMYK rows need "-tiff", as PNM has no four-component format.
  const char *option;  // of pdfimages
  bool lossless;
};

TEST(VKPDFImageSamplesCorpus, SampleFileImagesConvertLikePdfimages) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!ToolsPresent()) GTEST_SKIP() << "pdfimages or ImageMagick is not installed";
  const SampleImage images[] = {
      {"sample-files-imagemagick-CCITTFaxDecode.pdf", 8, kVKPDFImageGray, 2, "", true},
      {"pdfjs-bitmap-halftone.pdf", 5, kVKPDFImageGray, 2, "", true},
      {"pdfjs-tracemonkey.pdf", 53, kVKPDFImageRGB, 3, "", true},
      {"pdfjs-TAMReview.pdf", 40, kVKPDFImageRGB, 3, "", true},
      {"pdfjs-TAMReview.pdf", 88, kVKPDFImageIndexed, 3, "", true},
      {"pdfjs-cmykjpeg.pdf", 37, kVKPDFImageCMYK, 4, "-tiff", false},
      {"pdfjs-pdkids.pdf", 38, kVKPDFImageRGB, 3, "", false},
      {"pdfjs-issue5475.pdf", 8, kVKPDFImageGray, 2, "", false},
  };
  for (const SampleImage &image : images) {
    SCOPED_TRACE(image.file);
    const std::filesystem::path pdf = ardix::testing::corpusFile(std::string("pdf/") + image.file);
    // Only the manifest is required, so a sample that is absent is passed over and the others are
    // still compared.
    if (!std::filesystem::exists(pdf)) continue;
    const ListedImage listed = ListedImageOf(pdf, image.object);
    // Page 0 means the object was not in the listing, which leaves no image to extract for the
    // comparison.
    ASSERT_GT(listed.page, 0);
    ImageConversion conversion;
    conversion.colorMode = image.colorMode;
    VKPDFXObject read;
    ardix::testing::ConvertImageObject(ContentsOf(pdf), image.object, &conversion, &read);
    ASSERT_EQ(conversion.status, 0);
    EXPECT_EQ(read.width, listed.width);
    EXPECT_EQ(read.height, listed.height);
    EXPECT_EQ(read.bitsPerComponent, listed.bits);
    EXPECT_EQ(read.imageKind, image.kind);
    TemporaryDirectory folder;
    std::string expected = ReferenceSamples(pdf, listed, image.option, folder.path());
    // Must come before the size check: a 127 x 64 one-bit reference has 16 * 64 = 1024 bytes, its
    // conversion to gray 8128.
    if (listed.bits == 1) expected = BitsToGray(expected, listed.width, listed.height);
    ASSERT_EQ(conversion.rows.size(), expected.size());
    if (image.lossless) {
      // EXPECT_TRUE on the comparison, unlike EXPECT_EQ, keeps thousands of binary bytes out of
      // the failure message.
      EXPECT_TRUE(conversion.rows == expected);
    } else {
      // With a peak of 255, 40 dB allows a root mean square error of about 2.55 levels.
      EXPECT_GE(ardix::testing::PSNR(conversion.rows, expected), 40);
    }
  }
}

// Filters applied to image data in the files made below.
std::string Deflated(const std::string &data) {
  // Holds the worst case on the way in; compress sets it to the bytes really written, and the
  // resize below drops the rest.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string output(size, '\0');
  compress(reinterpret_cast<Bytef *>(output.data()), &size,
           reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size()));
  output.resize(size);
  return output;
}

std::string HexEncoded(const std::string &data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string output;
  // Read as unsigned char so that bytes from 0x80 up do not turn negative and index outside the
  // digits. 0x4F becomes "4F".
  for (unsigned char byte : data) {
    output.push_back(kDigits[byte >> 4]);
    output.push_back(kDigits[byte & 15]);
  }
  // The ">" is the end-of-data mark of ASCIIHexDecode.
  return output + ">";
}

// Literal runs of up to 128 bytes and repeats of 3 or more.
std::string RunLengthEncoded(const std::string &data) {
  std::string output;
  size_t position = 0;
  while (position < data.size()) {
    size_t repeat = 1;
    while (position + repeat < data.size() && repeat < 128 &&
           data[position + repeat] == data[position]) {
      ++repeat;
    }
    if (repeat >= 3) {
      // A length byte above 128 means "repeat the next byte 257 - length times": 3 repeats are
      // written as 254, 128 repeats as 129. So AAAAB becomes 253, A, 0, B and then the end mark.
      output.push_back(static_cast<char>(257 - repeat));
      output.push_back(data[position]);
      position += repeat;
      continue;
    }
    const size_t literal = std::min<size_t>(128, data.size() - position);
    size_t end = position;
    // The literal run stops where three equal bytes begin, leaving them for the repeat branch of
    // the next round. The last two bytes of the data cannot begin such a run, so they stay
    // literal.
    while (end < position + literal &&
           !(end + 2 < data.size() && data[end] == data[end + 1] && data[end] == data[end + 2])) {
      ++end;
    }
    if (end == position) end = position + 1;
    // Literal lengths are stored less one: 5 bytes give 4, and the longest run of 128 gives 127,
    // just below the end mark.
    output.push_back(static_cast<char>(end - position - 1));
    output.append(data, position, end - position);
    position = end;
  }
  // 128 is neither a literal nor a repeat length but the end-of-data mark.
  return output + static_cast<char>(128);
}

// A one-page file drawing image object 5 made of the dictionary entries and
// the stream data.
std::string ImageFile(const std::string &entries, const std::string &data) {
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources "
                    "<< /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>");
  // Scales the unit square an image is drawn in to the whole page. The page has to use the image,
  // because pdfimages finds images by going through pages.
  const std::string content = "q 100 0 0 100 0 0 cm /Im1 Do Q";
  builder.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                           "\nendstream");
  // The data may hold zero bytes, so it is joined as a std::string. /Length counts the data alone,
  // not the line break before endstream.
  builder.addObject(5, "<< /Type /XObject /Subtype /Image " + entries + " /Length " +
                           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  builder.endRevision();
  return builder.text();
}

// Writes the file made by ImageFile to pdf, converts its image into mode and
// expects the samples pdfimages extracts (with option) of it: equal, or
// within 40 dB for lossy data. One-bit images are compared as 8-bit gray.
void ExpectMadeImageLikePdfimages(const std::string &file, const std::filesystem::path &pdf,
                                  int32_t mode, const std::string &option, bool lossless) {
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before pdfimages opens it.
  std::ofstream(pdf, std::ios::binary) << file;
  ImageConversion conversion;
  conversion.colorMode = mode;
  ardix::testing::ConvertImageObject(file, 5, &conversion);
  // A failed assertion leaves only this function; the loops of the calling tests go on with their
  // next case.
  ASSERT_EQ(conversion.status, 0);
  const ListedImage listed = ListedImageOf(pdf, 5);
  // A new folder for each call, so a reference extracted for an earlier case cannot be taken for
  // this one.
  TemporaryDirectory references;
  std::string expected = ReferenceSamples(pdf, listed, option, references.path());
  if (listed.bits == 1) expected = BitsToGray(expected, listed.width, listed.height);
  ASSERT_EQ(conversion.rows.size(), expected.size());
  if (lossless) {
    EXPECT_TRUE(conversion.rows == expected);
  } else {
    EXPECT_GE(ardix::testing::PSNR(conversion.rows, expected), 40);
  }
}

TEST(VKPDFImageSamplesCorpus, EveryLosslessFilterGivesTheSamplesPdfimagesGives) {
  const std::filesystem::path bitmap = ardix::testing::corpusFile("bmp/bmpsuite-rgb24.bmp");
  ARDIX_REQUIRE_SHARED(bitmap);
  if (!ToolsPresent()) GTEST_SKIP() << "pdfimages or ImageMagick is not installed";
  TemporaryDirectory folder;
  // Headerless samples of the bitmap, 8 bits each: at 127 x 64 that is 8128 bytes for gray, 24384
  // for RGB and 32512 for CMYK.
  auto raw = [&](const std::string &format) {
    return ardix::testing::toolOutput("convert '" + bitmap.string() + "' -depth 8 " + format +
                                      ":-");
  };
  struct Space {
    const char *name;
    const char *format;
    int32_t mode;
    const char *option;
  };
  const Space spaces[] = {{"/DeviceGray", "gray", 2, ""},
                          {"/DeviceRGB", "rgb", 3, ""},
                          {"/DeviceCMYK", "cmyk", 4, "-tiff"}};
  struct Filter {
    const char *names;
    // A plain function pointer takes both the named encoders and the lambdas, as long as the
    // lambdas capture nothing. A list of filters is decoded from its first name on, so the encoder
    // has to apply them in reverse: deflate, then hex.
    std::string (*encode)(const std::string &);
  };
  const Filter filters[] = {
      {"", [](const std::string &data) { return data; }},
      {"/Filter /FlateDecode", Deflated},
      {"/Filter /ASCIIHexDecode", HexEncoded},
      {"/Filter /RunLengthDecode", RunLengthEncoded},
      {"/Filter [/ASCIIHexDecode /FlateDecode]",
       [](const std::string &data) { return HexEncoded(Deflated(data)); }},
  };
  const std::filesystem::path pdf = folder.path() / "image.pdf";
  for (const Space &space : spaces) {
    const std::string samples = raw(space.format);
    ASSERT_FALSE(samples.empty());
    for (const Filter &filter : filters) {
      // /Decode inverts the same whatever the filter: two filters show it.
      const bool withDecode = &filter < filters + 2;
      // Four pairs are enough for CMYK; gray and RGB have fewer components than there are pairs.
      for (const char *decode : {"", "/Decode [1 0 1 0 1 0 1 0]"}) {
        if (*decode != 0 && !withDecode) continue;
        SCOPED_TRACE(std::string(space.name) + " " + filter.names + " " + decode);
        const std::string file =
            ImageFile(std::string("/Width 127 /Height 64 /BitsPerComponent 8 /ColorSpace ") +
                          space.name + " " + filter.names + " " + decode,
                      filter.encode(samples));
        ExpectMadeImageLikePdfimages(file, pdf, space.mode, space.option, true);
      }
    }
  }
}

TEST(VKPDFImageSamplesCorpus, AdobeCMYKJPEGsKeepTheirStoredInks) {
  const std::filesystem::path bitmap = ardix::testing::corpusFile("bmp/bmpsuite-rgb24.bmp");
  ARDIX_REQUIRE_SHARED(bitmap);
  if (!ToolsPresent()) GTEST_SKIP() << "pdfimages or ImageMagick is not installed";
  TemporaryDirectory folder;
  // ImageMagick writes CMYK JPEG data with an Adobe marker.
  const std::filesystem::path jpeg = folder.path() / "cmyk.jpg";
  ASSERT_EQ(std::system(("convert '" + bitmap.string() + "' -colorspace CMYK -quality 95 '" +
                         jpeg.string() + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string data = ContentsOf(jpeg);
  // Without the marker the file would not test what it is made for, so this stops the test if
  // convert leaves it out.
  ASSERT_NE(data.find("Adobe"), std::string::npos);
  const std::filesystem::path pdf = folder.path() / "image.pdf";
  const std::string file = ImageFile(
      "/Width 127 /Height 64 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode", data);
  // Both sides decode the same JPEG data, so the 40 dB leave room for differences between
  // decoders, not for the loss of compression.
  ExpectMadeImageLikePdfimages(file, pdf, 4, "-tiff", false);
}

TEST(VKPDFImageSamplesCorpus, ImagesImageMagickCompressesDecodeLikePdfimages) {
  const std::filesystem::path bitmap = ardix::testing::corpusFile("bmp/bmpsuite-rgb24.bmp");
  ARDIX_REQUIRE_SHARED(bitmap);
  if (!ToolsPresent()) GTEST_SKIP() << "pdfimages or ImageMagick is not installed";
  TemporaryDirectory folder;
  struct Made {
    const char *options;  // of convert, before the output
    const char *output;
    // The .j2k row names no /ColorSpace: PDF lets JPXDecode images leave it out, the data
    // describing its own colours.
    const char *entries;  // of the image dictionary
    int32_t mode;
    bool lossless;
  };
  const Made images[] = {
      {"-monochrome", "GROUP4:image.g4",
       "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 127 /Rows 64 >>",
       2, true},
      {"-colorspace Gray -quality 90", "image.jpg",
       "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", 2, false},
      {"-quality 90", "image.jpg", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
       3, false},
      {"-quality 50", "image.jp2", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode",
       3, false},
      {"-colorspace Gray", "image.j2k", "/BitsPerComponent 8 /Filter /JPXDecode", 2, false},
  };
  const std::filesystem::path pdf = folder.path() / "image.pdf";
  for (const Made &made : images) {
    SCOPED_TRACE(made.output);
    // The output names are relative, so convert runs inside the temporary folder. The bitmap's
    // path has to be absolute to be found from there.
    const std::string command = "cd '" + folder.path().string() + "' && convert '" +
                                bitmap.string() + "' " + made.options + " " + made.output +
                                " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string output = made.output;
    // Drops a format prefix: "GROUP4:image.g4" is read as image.g4. With no colon, find gives
    // npos, and npos + 1 wraps to 0, which keeps the whole name.
    const std::string data = ContentsOf(folder.path() / output.substr(output.find(':') + 1));
    const std::string file = ImageFile(std::string("/Width 127 /Height 64 ") + made.entries, data);
    ExpectMadeImageLikePdfimages(file, pdf, made.mode, "", made.lossless);
  }
}

}  // namespace
