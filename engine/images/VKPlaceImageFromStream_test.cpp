/*
 * Checks placing against three kinds of evidence: images built in memory whose numbers are known,
 * byte strings that must be refused, and files that outside tools read independently. The
 * tool-based tests write the kept TIFF into a temporary folder, have ImageMagick, tiffinfo or
 * pdfinfo report on the source or the kept copy, and compare that with the picture record. They
 * skip when a tool they look for is not installed, so a run without failures may have compared
 * less than the whole.
 */
#include "engine/images/VKPlaceImageFromStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/images/VKImageKind.h"
#include "engine/images/VKImageSettings.h"
#include "engine/images/VKTIFFRendition.h"
#include "engine/images/testing/ImageTestSupport.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace fs = std::filesystem;
using ardix::testing::ImageTestDocument;

namespace {

class PlaceImageTest : public ::testing::Test {
 protected:
  PlaceImageTest()
      : document_(
            VKRef<ImageTestDocument>::adopt(new ImageTestDocument(nullptr, kVKDocumentTypePDF))),
        item_(VKRef<VKPageItem>::adopt(new VKPageItem(document_->dataRec))) {}

  // Places into the fixture's own item without making the stream the source document, so repeated
  // calls in one test work on the same item.
  int32_t place(const std::vector<uint8_t> &bytes) {
    VKRef<VKInputStream> stream = ardix::testing::memoryStream(bytes);
    return VKPlaceImageFromStream(document_->dataRec, item_.get(), stream.get(), false);
  }
  // Valid only after a successful placing: a new item has no graphic content, and this goes
  // through the reference unchecked.
  VKPicBoxRec &picture() { return item_->record.graphicContent->record; }

  // Declared before the item because members are built in this order and the item's constructor
  // takes the document's record.
  VKRef<ImageTestDocument> document_;
  VKRef<VKPageItem> item_;
};

// A PNG header of the given size whose data is missing.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // PNG numbers are big-endian, so the highest byte goes first: 100000 is 0x000186A0 and is pushed
  // as 00 01 86 A0.
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
  // Bit depth 8, colour type 6 (RGB with alpha), three zero method bytes, then four zero bytes
  // where the chunk's checksum goes.
  for (uint8_t byte : {8, 6, 0, 0, 0, 0, 0, 0, 0}) bytes.push_back(byte);
  return bytes;
}

TEST_F(PlaceImageTest, ResolutionFollowsFromPixelsAndPoints) {
  ardix::platform::BitmapImage image;
  ASSERT_TRUE(ardix::platform::AllocateImage(&image, 300, 150));
  // Every fourth byte from index 3 is a pixel's alpha; setting it to 255 makes the image opaque.
  for (size_t index = 3; index < image.pixels.size(); index += 4) image.pixels[index] = 255;
  image.horizontalResolution = 216;
  image.verticalResolution = 216;
  auto tiff = VKRef<VKData>::adopt(VKMakeTIFFRendition(image, false));
  ASSERT_TRUE(tiff);
  const std::vector<uint8_t> bytes(tiff->bytes(), tiff->bytes() + tiff->length());
  ASSERT_EQ(place(bytes), 0);
  VKPicBoxRec &box = picture();
  // Points are pixels x 72 / resolution: 300 x 72 / 216 = 100 across and 150 x 72 / 216 = 50 down.
  // The record's pixelWidth and pixelHeight hold these point sizes, not the bitmap's 300 x 150.
  EXPECT_NEAR(box.contentBounds.right, 100, 1e-9);
  EXPECT_NEAR(box.contentBounds.bottom, 50, 1e-9);
  EXPECT_EQ(box.imageInfo.pixelWidth, 100);
  EXPECT_EQ(box.imageInfo.pixelHeight, 50);
  EXPECT_NEAR(box.imageInfo.horizontalResolution, 216, 1e-9);
  EXPECT_NEAR(box.imageInfo.verticalResolution, 216, 1e-9);
  EXPECT_EQ(box.imageType, kVKImageKindTIFF);
  EXPECT_EQ(box.imageInfo.colorMode, 3);
  EXPECT_EQ(box.values[0], -1);
  EXPECT_NE(box.Self, 0);
  EXPECT_NE(box.flags & 1u, 0u);
  EXPECT_NE(item_->record.itemFlags & kVKPageItemPictureContainer, 0u);
}

TEST_F(PlaceImageTest, FilesWithoutADecoderOrDamagedOnesLeaveThePictureBoxUntouched) {
  ardix::platform::BitmapImage image;
  ASSERT_TRUE(ardix::platform::AllocateImage(&image, 8, 8));
  std::vector<uint8_t> png;
  ASSERT_TRUE(ardix::platform::EncodePNG(image, std::nullopt, &png));
  const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"EPS", std::vector<uint8_t>(eps.begin(), eps.end())},
      {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
      {"PNG header of 100,000 x 100,000 pixels", pngHeader(100000, 100000)},
      {"PCX", {'P', 'C', 5, 1, 1, 0, 0, 0}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
  };
  // All rows share one item, so content left behind by one refused file would also show in the
  // rows after it.
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(place(row.bytes), -8);
    EXPECT_FALSE(item_->record.graphicContent);
    EXPECT_EQ(item_->record.itemFlags & kVKPageItemPictureContainer, 0u);
  }
  EXPECT_EQ(VKPlaceImageFromStream(nullptr, item_.get(), nullptr, false), -8);
}

// What ImageMagick says about the first frame of a file.
struct IdentifiedImage {
  // The zeros stay when the tool prints nothing for a field; the corpus test reads a resolution of
  // zero as 72.
  int width = 0, height = 0;
  double xResolution = 0, yResolution = 0;
  std::string colorspace;
};

// The suffix [0] picks the first frame, since identify would otherwise print one result for each
// frame of an animation. The output is read by position, so the format string and the order of the
// reads must change together.
IdentifiedImage identify(const fs::path &file) {
  IdentifiedImage image;
  std::istringstream fields(ardix::testing::toolOutput(
      "identify -units PixelsPerInch -format '%w %h %x %y %[colorspace]' '" + file.string() +
      "[0]'"));
  fields >> image.width >> image.height >> image.xResolution >> image.yResolution >>
      image.colorspace;
  return image;
}

int colorModeOf(const std::string &colorspace) {
  if (colorspace == "Gray") return 2;
  if (colorspace == "CMYK") return 4;
  // Any other name, sRGB among them, counts as RGB, which is mode 3.
  return 3;
}

double psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  double sum = 0;
  for (size_t index = 0; index < a.size(); ++index) {
    const double difference = static_cast<double>(a[index]) - b[index];
    sum += difference * difference;
  }
  const double mean = sum / static_cast<double>(a.size());
  // Equal data would divide by zero, so it gets 1000, above any limit asked for here.
  return mean == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 / mean);
}

// The kept TIFF of a CMYK file: separated, four 8-bit samples a pixel,
// holding the inks ImageMagick reads from the source (exactly, but for
// JPEG data, which decoders may round differently).
void ExpectKeptInks(const VKPicBoxRec &box, const fs::path &source, const fs::path &folder,
                    bool jpegData) {
  // A failed ASSERT in this helper leaves only the helper; the calling test goes on with its next
  // file.
  ASSERT_TRUE(box.imageData);
  EXPECT_EQ(box.imageInfo.colorMode, 4);
  // The source's extension stays in the name, so cmyk.jpg and cmyk.tif do not share a kept file.
  const fs::path kept = folder / (source.filename().string() + ".kept.tif");
  ardix::testing::writeFile(kept,
                            std::vector<uint8_t>(box.imageData->bytes(),
                                                 box.imageData->bytes() + box.imageData->length()));
  const std::string info = ardix::testing::toolOutput("tiffinfo '" + kept.string() + "'");
  EXPECT_NE(info.find("Photometric Interpretation: separated"), std::string::npos) << info;
  EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  const fs::path expected = folder / "expected.cmyk";
  const fs::path actual = folder / "actual.cmyk";
  // The cmyk: prefix writes bare samples without a header, four bytes a pixel at depth 8, so the
  // two outputs can be compared byte by byte.
  ardix::testing::toolOutput("convert '" + source.string() +
                             "[0]' -depth 8 'cmyk:" + expected.string() + "'");
  ardix::testing::toolOutput("convert '" + kept.string() + "' -depth 8 'cmyk:" + actual.string() +
                             "'");
  const std::vector<uint8_t> reference = ardix::testing::fileBytes(expected);
  const std::vector<uint8_t> samples = ardix::testing::fileBytes(actual);
  // Two missing outputs would compare as equal, so the reference must hold something first.
  ASSERT_FALSE(reference.empty());
  ASSERT_EQ(reference.size(), samples.size());
  if (jpegData) {
    EXPECT_GE(psnr(reference, samples), 40.0);
  } else {
    EXPECT_EQ(reference, samples);
  }
}

// Every sample image of the shared corpus, placed, against ImageMagick's
// and libtiff's reading of the same file and of the kept TIFF.
TEST_F(PlaceImageTest, CorpusImagesAgreeWithImageMagick) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusDirectory());
  for (const char *tool : {"identify", "convert", "tiffinfo"}) {
    // The shell prints a path or name for a command it finds and nothing for one it does not, so
    // empty output means the tool is absent.
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ImageTemporaryFolder folder;
  const struct {
    const char *folderName;
    uint32_t kind;
  } kinds[] = {{"png", kVKImageKindPNG},
               {"jpeg", kVKImageKindJPEG},
               {"gif", kVKImageKindGIF},
               {"bmp", kVKImageKindBMP},
               {"tiff", kVKImageKindTIFF}};
  int placed = 0;
  for (const auto &kind : kinds) {
    const fs::path directory = ardix::testing::corpusFile(kind.folderName);
    if (!fs::exists(directory)) continue;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory)) {
      const fs::path file = entry.path();
      SCOPED_TRACE(file.string());
      // A fresh item for each file, because placing keeps an existing box and its link and would
      // carry them from one file to the next.
      auto item = VKRef<VKPageItem>::adopt(new VKPageItem(document_->dataRec));
      VKRef<VKInputStream> stream = ardix::testing::fileStream(file);
      ASSERT_TRUE(stream);
      ASSERT_EQ(VKPlaceImageFromStream(document_->dataRec, item.get(), stream.get(), false), 0);
      ++placed;
      const VKPicBoxRec &box = item->record.graphicContent->record;
      EXPECT_EQ(box.imageType, kind.kind);

      IdentifiedImage expected = identify(file);
      // The JFIF segment's resolution counts; ImageMagick takes EXIF's where
      // both are there (180 for the flower, 72 for the 8 x 8 sample).
      if (file.filename() == "pillow-flower.jpg") expected.xResolution = expected.yResolution = 72;
      if (file.filename() == "exiftool-ExifTool.jpg")
        expected.xResolution = expected.yResolution = 144;
      // A file that declares no resolution is expected to be placed at 72, one point a pixel.
      if (expected.xResolution <= 0) expected.xResolution = expected.yResolution = 72;
      // Half a unit leaves room for metric storage: PNG and BMP hold whole pixels per metre, so 72
      // per inch is kept as 2835 and comes back as 72.009.
      EXPECT_NEAR(box.imageInfo.horizontalResolution, expected.xResolution, 0.5);
      EXPECT_NEAR(box.imageInfo.verticalResolution, expected.yResolution, 0.5);
      // Uses the resolution found in the record rather than ImageMagick's, so the tolerance above
      // does not leak into the size and the bounds can be held to a millionth of a point.
      const double width = expected.width * 72.0 / box.imageInfo.horizontalResolution;
      const double height = expected.height * 72.0 / box.imageInfo.verticalResolution;
      EXPECT_NEAR(box.contentBounds.right, width, 1e-6);
      EXPECT_NEAR(box.contentBounds.bottom, height, 1e-6);
      // The cast cuts the fraction off: 101 pixels at 144 per inch are 50.5 points and are
      // recorded as 50.
      EXPECT_EQ(box.imageInfo.pixelWidth, static_cast<int32_t>(box.contentBounds.right));
      EXPECT_EQ(box.imageInfo.pixelHeight, static_cast<int32_t>(box.contentBounds.bottom));
      if (!expected.colorspace.empty()) {
        EXPECT_EQ(box.imageInfo.colorMode, colorModeOf(expected.colorspace));
      }

      // The kept TIFF: uncompressed, and the pixels ImageMagick decodes
      // from the source.
      ASSERT_TRUE(box.imageData);
      const fs::path kept = folder.path() / (file.filename().string() + ".tif");
      ardix::testing::writeFile(
          kept, std::vector<uint8_t>(box.imageData->bytes(),
                                     box.imageData->bytes() + box.imageData->length()));
      const std::string info = ardix::testing::toolOutput("tiffinfo '" + kept.string() + "'");
      EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << info;
      // Inks cannot be compared with the RGBA samples below, so these files take the ink check and
      // leave the loop body. Passing true asks 40 decibels of them whatever their format;
      // CMYKFilesKeepTheirInks asks equality of its TIFF files.
      if (expected.colorspace == "CMYK") {
        ExpectKeptInks(box, file, folder.path(), true);
        continue;
      }
      // ImageMagick drops this file's tRNS chunk, whose grey value its bit
      // depth cannot hold; libpng applies it.
      if (file.filename() == "pillow-1_trns.png") continue;
      // Reads the kept TIFF back, not the source, so the comparison covers both the decoding and
      // the rewriting.
      auto decoded = ardix::platform::DecodeImage(box.imageData->bytes(),
                                                  static_cast<size_t>(box.imageData->length()));
      ASSERT_TRUE(decoded);
      ASSERT_EQ(decoded->width, expected.width);
      ASSERT_EQ(decoded->height, expected.height);
      const fs::path raw = folder.path() / (file.filename().string() + ".rgba");
      ardix::testing::toolOutput("convert '" + file.string() +
                                 "[0]' -depth 8 'rgba:" + raw.string() + "'");
      const std::vector<uint8_t> reference = ardix::testing::fileBytes(raw);
      // Equal sizes make the indexing below valid for both vectors; a convert that wrote no output
      // also stops here.
      ASSERT_EQ(reference.size(), decoded->pixels.size());
      if (kind.kind == kVKImageKindJPEG) {
        EXPECT_GE(psnr(reference, decoded->pixels), 40.0);
      } else {
        int worst = 0;
        for (size_t index = 0; index < reference.size(); ++index) {
          // A transparent pixel's colour is no part of the image.
          if (reference[index | 3] == 0 && decoded->pixels[index | 3] == 0) continue;
          worst = std::max(worst,
                           std::abs(static_cast<int>(reference[index]) - decoded->pixels[index]));
        }
        // One level of difference is allowed, as two decoders may round a sample differently when
        // they reduce it to 8 bits.
        EXPECT_LE(worst, 1);
      }
    }
  }
  // Missing folders are passed over above, so without this the test would succeed with no file
  // placed at all.
  EXPECT_GT(placed, 0);
}

// CMYK JPEG (ImageMagick's, with an Adobe marker and inverted inks) and
// CMYK TIFF files keep their inks; a CMYK TIFF with an alpha sample is
// kept as the RGBA decoder gives it.
TEST_F(PlaceImageTest, CMYKFilesKeepTheirInks) {
  // An RGB bitmap serves as the source; the CMYK files are made from it during the test.
  const fs::path bitmap = ardix::testing::corpusFile("bmp/bmpsuite-rgb24.bmp");
  ARDIX_REQUIRE_SHARED(bitmap);
  for (const char *tool : {"convert", "tiffinfo"}) {
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ImageTemporaryFolder folder;
  // The last member chooses the comparison: decibels for JPEG data, equality for the TIFF files,
  // whose compression loses nothing.
  const struct {
    const char *name;
    const char *options;
    bool jpegData;
  } files[] = {
      {"cmyk.jpg", "-colorspace CMYK -quality 95", true},
      {"cmyk.tif", "-colorspace CMYK -compress none", false},
      {"cmyk-lzw.tif", "-colorspace CMYK -compress lzw", false},
  };
  for (const auto &made : files) {
    SCOPED_TRACE(made.name);
    const fs::path file = folder.path() / made.name;
    ardix::testing::toolOutput("convert '" + bitmap.string() + "' " + made.options + " '" +
                               file.string() + "'");
    ASSERT_TRUE(fs::exists(file));
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(document_->dataRec));
    VKRef<VKInputStream> stream = ardix::testing::fileStream(file);
    ASSERT_EQ(VKPlaceImageFromStream(document_->dataRec, item.get(), stream.get(), false), 0);
    ExpectKeptInks(item->record.graphicContent->record, file, folder.path(), made.jpegData);
  }
  // With an alpha sample the file is no plain CMYK: kept as RGB.
  const fs::path withAlpha = folder.path() / "cmyka.tif";
  // ImageMagick applies the options in order: an alpha channel is added and set to half, then the
  // colours are converted.
  ardix::testing::toolOutput(
      "convert '" + bitmap.string() +
      "' -alpha set -channel A -evaluate set 50% +channel -colorspace CMYK '" + withAlpha.string() +
      "'");
  ASSERT_TRUE(fs::exists(withAlpha));
  VKRef<VKInputStream> stream = ardix::testing::fileStream(withAlpha);
  ASSERT_EQ(VKPlaceImageFromStream(document_->dataRec, item_.get(), stream.get(), false), 0);
  ASSERT_TRUE(picture().imageData);
  const fs::path kept = folder.path() / "cmyka.kept.tif";
  ardix::testing::writeFile(
      kept, std::vector<uint8_t>(picture().imageData->bytes(),
                                 picture().imageData->bytes() + picture().imageData->length()));
  const std::string info = ardix::testing::toolOutput("tiffinfo '" + kept.string() + "'");
  // RGB here shows that the decoder delivered no ink samples, since placing writes a separated
  // TIFF whenever it has them.
  EXPECT_NE(info.find("Photometric Interpretation: RGB"), std::string::npos) << info;
}

TEST_F(PlaceImageTest, FirstPageOfAPDFPlacesAtItsPageSize) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/sample-files-minimal-document.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  if (ardix::testing::toolOutput("command -v pdfinfo").empty())
    GTEST_SKIP() << "pdfinfo is not installed";
  const std::string info = ardix::testing::toolOutput("pdfinfo -f 1 -l 1 '" + pdf.string() + "'");
  const size_t at = info.find("Page    1 size:");
  ASSERT_NE(at, std::string::npos) << info;
  // The label found above is 15 characters long, with four spaces before the page number, so
  // reading starts right after its colon.
  std::istringstream fields(info.substr(at + 15));
  double width = 0, height = 0;
  std::string by;
  // The text has the form "595 x 842 pts"; the string takes up the x between the two numbers.
  fields >> width >> by >> height;
  VKRef<VKInputStream> stream = ardix::testing::fileStream(pdf);
  // The one placing here made as the source document, which is why the file location can be
  // checked below.
  ASSERT_EQ(VKPlaceImageFromStream(document_->dataRec, item_.get(), stream.get(), true), 0);
  EXPECT_EQ(picture().imageType, kVKImageKindPDF);
  // pdfinfo prints rounded sizes, so a hundredth of a point is allowed.
  EXPECT_NEAR(picture().contentBounds.right, width, 0.01);
  EXPECT_NEAR(picture().contentBounds.bottom, height, 0.01);
  ASSERT_TRUE(picture().file.location);
  EXPECT_STREQ(picture().file.location->cString(), pdf.string().c_str());
}

}  // namespace
