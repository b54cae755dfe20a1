/*
 * Builds small PDF files in memory, extracts their image XObjects and compares the resulting TIFF
 * files with names, sizes and pixel bytes worked out by hand. The usual path is object text to an
 * opened context, `read` to an image record inside a page object, `extract` to `image->output`,
 * then `pixels` or `decoded` on that output. The name counter and the names already taken live on
 * in the context between extractions, so within a test the order of extractions decides the
 * expected names. Tests that need a fresh state open a new file for each case. The last tests, and
 * one in the middle, take their images from sample PDFs instead.
 */
#include "engine/pdf/content/objects/VKPDFImageExtraction.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/codecs/VKPDFImageReferenceTesting.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// The buffer must have the size the header prescribes, as `VKPDFMakeImageFileName` is given no
// length. Returning a `std::string` copies the name out before the buffer goes out of scope.
std::string makeName(VKPDFContext *context, const char *extension, bool jbig2, bool ocr) {
  char buffer[kVKPDFImageFileNameBytes];
  VKPDFMakeImageFileName(context, buffer, extension, jbig2, ocr);
  return buffer;
}

std::string utf8(const VKUniStr1024 &text) {
  // Sized for 1026 characters of four bytes, the longest sequence UTF-8 has.
  char buffer[4 * 1026];
  VKUniStrToUTF8(&text, buffer);
  return buffer;
}

// /Length comes from the string's own size, so zero bytes within the data are counted, while the
// newline before endstream is not. Data containing a zero byte must be passed as a `std::string`
// with an explicit length; a bare literal would end at that byte.
std::string stream(const std::string &dictionary, const std::string &data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Reads image objects of a file (given as numbered objects) into image
// page-object records and extracts them.
class Extraction {
 public:
  // The numbered objects are added after a catalog that takes number 1, so callers start at
  // another number.
  explicit Extraction(std::initializer_list<std::pair<int, std::string>> objects)
      : opened_(make(objects)) {
    EXPECT_EQ(opened_.status, 0);
    // The page number goes into generated names, which is why the expected names of tests using
    // this class end in -p01.
    context().currentPageNumber = 1;
  }
  // The objects of a whole file.
  explicit Extraction(const std::string &file) : opened_(file) {
    EXPECT_EQ(opened_.status, 0);
    context().currentPageNumber = 1;
  }
  // `objects_` points into `images_`, and the destructor releases the image records. A copy would
  // point into the first object's list and release the same records a second time.
  Extraction(const Extraction &) = delete;
  Extraction &operator=(const Extraction &) = delete;
  // The destructor body runs before the members are destroyed, so the context is still open while
  // the records are released.
  ~Extraction() {
    for (VKPDFXObject &xobject : images_) VKPDFXObjectRelease(&xobject);
  }

  VKPDFContext &context() { return opened_.context; }

  // The record of image object number, ready for extraction.
  VKPDFPageObject &read(int number, double resolution = 72) {
    // Reading the same number twice gives two independent records. They are kept in `std::list`,
    // whose elements do not move when more are added, so both the returned reference and the
    // pointer stored in the page object stay valid across later calls.
    images_.emplace_back();
    objects_.emplace_back();
    VKPDFXObject &xobject = images_.back();
    VKPDFObjectRef ref;
    ref.number = number;
    VKPDFReadXObject(&context(), &ref, &xobject);
    // Set once the XObject has been read, since a placeholder's size follows from it: pixels times
    // 72 divided by this resolution. At the default of 72 one pixel is one point.
    xobject.output.xResolution = xobject.output.yResolution = resolution;
    VKPDFPageObject &object = objects_.back();
    object = VKPDFPageObject{};
    object.kind = 2048;
    object.image = &xobject;
    object.paint.fillColorId = -1;
    object.paint.fillTint = 1;
    return object;
  }

  // Passes neither a deferral nor a JPEG vector, so the rows are complete in the file when this
  // returns and may be read at once.
  int32_t extract(VKPDFPageObject &object) { return VKPDFExtractImage(&context(), &object); }

 private:
  // Static because the constructor calls it to initialise `opened_`, before any member exists.
  static std::string make(std::initializer_list<std::pair<int, std::string>> objects) {
    PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    for (const auto &[number, text] : objects) builder.addObject(number, text);
    builder.endRevision();
    return builder.text();
  }

  // Declared first and therefore destroyed last, after both lists of records.
  OpenedContext opened_;
  std::list<VKPDFXObject> images_;
  std::list<VKPDFPageObject> objects_;
};

// The pixel bytes of the extracted file.
std::vector<uint8_t> pixels(const VKPDFImageOutput &output) {
  // Takes everything from the image data's offset to the end of the file. A comparison with
  // expected bytes therefore also fails when something follows the pixels or a row is padded.
  const uint8_t *start = output.data->bytes() + output.dataOffset;
  const uint8_t *end = output.data->bytes() + output.data->length();
  return std::vector<uint8_t>(start, end);
}

// Reads the whole file back through the platform's decoder, so header and tags have to be right as
// well as the pixel bytes. An undecodable file gives an empty optional.
std::optional<ardix::platform::BitmapImage> decoded(const VKPDFImageOutput &output) {
  return ardix::platform::DecodeImage(output.data->bytes(),
                                      static_cast<size_t>(output.data->length()));
}

const char *kImage = "/Type /XObject /Subtype /Image";

// The counter belongs to the context's content and not to a page, so page 2 goes on with 03. JBIG2
// and OCR names have their own stems but draw from the same counter.
TEST(VKPDFImageFileName, CountsOnAcrossPagesWithTwoDigitNumbers) {
  VKPDFContentContext context;
  context.currentPageNumber = 1;
  std::vector<std::string> names;
  for (int index = 0; index < 2; ++index) names.push_back(makeName(&context, ".tif", false, false));
  context.currentPageNumber = 2;
  for (int index = 0; index < 3; ++index) names.push_back(makeName(&context, ".tif", false, false));
  context.currentPageNumber = 12;
  names.push_back(makeName(&context, ".tif", true, false));
  context.currentPageNumber = 3;
  // The counter is raised before it is written into a name: from 9 the next name gets 10 and the
  // one after it 11.
  context.content->imageNameCounter = 9;
  names.push_back(makeName(&context, ".tif", false, true));
  // Without an extension the name ends after the page number.
  names.push_back(makeName(&context, nullptr, false, false));
  const std::vector<std::string> expected = {
      "Image01-p01.tif", "Image02-p01.tif", "Image03-p02.tif",     "Image04-p02.tif",
      "Image05-p02.tif", "JBIG06-p12.tif",  "_OCRImage10-p03.tif", "Image11-p03",
  };
  EXPECT_EQ(names, expected);
}

TEST(VKPDFImageFileName, UsesTheWordOfTheCurrentLanguage) {
  // The language is a setting outside the context, so it is put back at the end; otherwise later
  // tests would get "Bild" where they expect "Image". The check in between is an EXPECT, which
  // lets the restoring call run even when it fails.
  const int32_t saved = VKLanguageType();
  VKSetLanguageType(3);
  VKPDFContentContext context;
  context.currentPageNumber = 4;
  EXPECT_EQ(makeName(&context, ".tif", false, false), "Bild01-p04.tif");
  VKSetLanguageType(saved);
}

TEST(VKPDFImageExtraction, NamesFromTheDocumentAreSanitisedUniqueTIFFNames) {
  const std::string gray =
      std::string(kImage) + " /Width 1 /Height 1 /BitsPerComponent 8 " + "/ColorSpace /DeviceGray";
  Extraction file({
      {10, stream(gray + " /ImageName (Photo.jpg)", "A")},
      {11, stream(gray + " /ImageName (photo.png)", "B")},
      {12, stream(gray + " /ImageName (../../etc/pass*wd)", "C")},
      {13, stream(gray + " /ImageName (..)", "D")},
      {14, stream(gray, "E")},
  });
  std::vector<std::string> names;
  for (int number : {10, 11, 12, 13, 14}) {
    VKPDFPageObject &object = file.read(number);
    ASSERT_EQ(file.extract(object), 0);
    ASSERT_NE(object.image->output.data, nullptr);
    names.push_back(utf8(object.image->output.file.path));
  }
  // The extension is replaced by .tif before names are compared, and case is ignored, so photo.png
  // collides with Photo.tif and becomes photo-2. Of a path just the last part stays, with the
  // asterisk turned into an underscore. Two dots leave no usable name, so that image gets a
  // generated one. The first generated name is 01, as names from the document do not advance the
  // counter.
  const std::vector<std::string> expected = {"Photo.tif", "photo-2.tif", "pass_wd.tif",
                                             "Image01-p01.tif", "Image02-p01.tif"};
  EXPECT_EQ(names, expected);

  // A linked file names the image only when original names are wanted.
  file.context().content->importSettings.useOriginalImageNames = 1;
  file.context().content->importSettings.generateImageNames = 0;
  // Object 14 has no /ImageName, so the name can come from the linked file: the folder is dropped
  // and .eps becomes .tif.
  VKPDFPageObject &linked = file.read(14);
  VKUniStrSetCString(&linked.image->linkedFile.path, "/Volumes/Art/pic.eps");
  ASSERT_EQ(file.extract(linked), 0);
  EXPECT_EQ(utf8(linked.image->output.file.path), "pic.tif");
  // Asked twice, the image is made twice under a new name.
  ASSERT_EQ(file.extract(linked), 0);
  EXPECT_EQ(utf8(linked.image->output.file.path), "pic-2.tif");
}

// Numbered names go on from the lowest free number, whatever the case of
// the stem and whichever numbers names from the document took.
TEST(VKPDFImageExtraction, RepeatedNamesTakeTheLowestFreeNumber) {
  const std::string gray =
      std::string(kImage) + " /Width 1 /Height 1 /BitsPerComponent 8 " + "/ColorSpace /DeviceGray";
  const std::vector<std::pair<int, std::string>> given = {
      {10, "Photo.jpg"}, {11, "photo-3.png"}, {12, "photo.png"},
      {13, "PHOTO.gif"}, {14, "Photo-5"},     {15, "Photo.jpg"},
      {16, "Other"},     {17, "photo-2.tif"}, {18, "photo.png"}};
  // Builds the numbered object for one entry of `given`, so the file and the later loop share one
  // table and cannot drift apart.
  auto object = [&](size_t index) {
    return std::make_pair(given[index].first,
                          stream(gray + " /ImageName (" + given[index].second + ")", "A"));
  };
  Extraction file({object(0), object(1), object(2), object(3), object(4), object(5), object(6),
                   object(7), object(8)});
  std::vector<std::string> names;
  for (const auto &entry : given) {
    VKPDFPageObject &record = file.read(entry.first);
    ASSERT_EQ(file.extract(record), 0);
    names.push_back(utf8(record.image->output.file.path));
  }
  // Traced in order: photo.png finds "photo" taken and gets 2; PHOTO.gif finds 2 and 3 taken and
  // gets 4, keeping its own capitals; Photo-5 is free as given; the second Photo.jpg passes 2 to 5
  // and gets 6. The given name photo-2.tif is a stem of its own, so its repeat is photo-2-2 and
  // not photo-8.
  const std::vector<std::string> expected = {"Photo.tif",   "photo-3.tif",   "photo-2.tif",
                                             "PHOTO-4.tif", "Photo-5.tif",   "Photo-6.tif",
                                             "Other.tif",   "photo-2-2.tif", "photo-7.tif"};
  EXPECT_EQ(names, expected);
}

TEST(VKPDFImageExtraction, PlaceholdersKeepThePlacedSize) {
  Extraction file(
      {{10, stream(std::string(kImage) + " /Width 100 /Height 50 /BitsPerComponent 8 /ColorSpace "
                                         "/DeviceRGB /Filter /JPXDecode",
                   "not a JPEG 2000 codestream")}});
  // At 200 pixels an inch, 100 x 50 pixels cover 100 * 72 / 200 = 36 by 50 * 72 / 200 = 18 points,
  // the placeholder's size checked below.
  VKPDFPageObject &broken = file.read(10, 200);
  // An image that cannot be decoded is no error to the caller: the result is still 0 and the
  // output holds a placeholder.
  ASSERT_EQ(file.extract(broken), 0);
  const VKPDFImageOutput &output = broken.image->output;
  ASSERT_NE(output.data, nullptr);
  // The placeholder renames the image, so the counter has run on.
  EXPECT_EQ(utf8(output.file.path), "Image02-p01.tif");
  auto image = decoded(output);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 36);
  EXPECT_EQ(image->height, 18);

  // A placeholder for an external file keeps the file's name, as TIFF data.
  VKPDFPageObject &external = file.read(10, 72);
  // With the external-file flag set, the placeholder takes the linked file's name although the
  // import settings are left as they were. The placeholder is made directly here, without an
  // extraction first.
  VKPDFXObjectSetFlag(external.image, kVKPDFXObjectExternalFile, true);
  VKUniStrSetCString(&external.image->linkedFile.path, "/Volumes/Art/pic.eps");
  EXPECT_EQ(VKPDFMakeImagePlaceholder(&file.context(), &external), 1);
  EXPECT_EQ(utf8(external.image->output.file.path), "pic.tif");
  image = decoded(external.image->output);
  ASSERT_TRUE(image.has_value());
  // At 72 pixels an inch the size in points equals the size in pixels, so the width stays 100.
  EXPECT_EQ(image->width, 100);
}

TEST(VKPDFImageExtraction, UndecodableImagesAreNamedAsPlaceholders) {
  // Two ways to fail: a JBIG2 stream of garbage, and a JPX stream that is a single zero byte once
  // the hex filter in front of it has been undone.
  const std::string rgb =
      std::string(kImage) + " /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB";
  Extraction file({
      {10, stream(rgb + " /Filter /JBIG2Decode", "not JBIG2 data")},
      {11, stream(rgb + " /Filter [/ASCIIHexDecode /JPXDecode]", "00>")},
  });
  struct Case {
    int number;
    const char *linkedFile;
    const char *name;
  };
  // Each extraction names the image first, so every generated placeholder
  // name takes the next number but one.
  const Case cases[] = {
      {10, nullptr, "JBIG02-p01.tif"},
      {11, nullptr, "Image04-p01.tif"},
      // The linked file's name, not a second one after the name first given.
      {10, "/Volumes/Art/pic.eps", "pic.tif"},
      {11, "/Volumes/Art/pic.eps", "pic-2.tif"},
  };
  // The cases share one context, so the numbers run on: object 10 is first named JBIG01 and its
  // placeholder JBIG02, then object 11 takes 03 and its placeholder 04.
  for (const Case &test : cases) {
    VKPDFPageObject &object = file.read(test.number);
    if (test.linkedFile != nullptr) {
      // These settings stay in the shared context for the cases that follow, so the cases
      // expecting generated names have to come first.
      file.context().content->importSettings.useOriginalImageNames = 1;
      file.context().content->importSettings.generateImageNames = 0;
      VKUniStrSetCString(&object.image->linkedFile.path, test.linkedFile);
    }
    ASSERT_EQ(file.extract(object), 0) << test.name;
    EXPECT_EQ(utf8(object.image->output.file.path), test.name);
    ASSERT_NE(object.image->output.data, nullptr) << test.name;
    auto image = decoded(object.image->output);
    ASSERT_TRUE(image.has_value()) << test.name;
    // Four pixels at 72 an inch are four points, so the placeholder is as wide as the image.
    EXPECT_EQ(image->width, 4) << test.name;
  }
}

// An RGB JPEG of width x height pixels, as a string.
std::string jpegOf(int32_t width, int32_t height) {
  std::vector<uint8_t> bytes;
  // Red rises along x and green along y, so shifted or swapped rows and columns would change the
  // pixels. At the 24 x 16 used here the largest values are 23 * 9 = 207 and 15 * 7 = 105; a size
  // with products above 255 would wrap round in the cast.
  const ardix::platform::RGBARows rows{width, height, [width](int32_t y, uint8_t *out) {
                                         for (int32_t x = 0; x < width; ++x, out += 4) {
                                           out[0] = static_cast<uint8_t>(x * 9);
                                           out[1] = static_cast<uint8_t>(y * 7);
                                           out[2] = 200;
                                           out[3] = 255;
                                         }
                                       }};
  EXPECT_TRUE(ardix::platform::EncodeJPEGRows(rows, 90, std::nullopt, &bytes));
  return std::string(bytes.begin(), bytes.end());
}

std::string deflated(const std::string &text) {
  // `compressBound` gives the room needed in the worst case. `compress` then stores the real
  // length in `size`, and the string is cut to it so that no unused bytes end up in the stream.
  uLongf size = compressBound(text.size());
  std::string output(size, '\0');
  compress(reinterpret_cast<Bytef *>(output.data()), &size,
           reinterpret_cast<const Bytef *>(text.data()), text.size());
  output.resize(size);
  return output;
}

// An image whose file holds just its JPEG stream's pixels gives that JPEG
// (behind byte filters too), whose full decode is the file's pixels; one
// whose samples the file changes, or that is not one JPEG, gives none.
TEST(VKPDFImageExtraction, PlainJPEGImagesGiveTheirJPEGBytes) {
  const std::string jpeg = jpegOf(24, 16);
  const std::string rgb =
      std::string(kImage) + " /Width 24 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB";
  const std::string iccImage =
      std::string(kImage) + " /Width 24 /Height 16 /BitsPerComponent 8 /ColorSpace [/ICCBased ";
  // Writes the JPEG as ASCIIHex data, two digits a byte and ">" as end mark. The loop variable is
  // unsigned because a negative char would be widened: 0xD8 would print as FFFFFFD8 and be cut to
  // FF by the three-byte buffer.
  const std::string hex = [&jpeg] {
    std::string text;
    char digits[3];
    for (unsigned char byte : jpeg) {
      std::snprintf(digits, sizeof digits, "%02X", byte);
      text += digits;
    }
    return text + ">";
  }();
  struct Case {
    const char *what;
    std::string object;
    bool given;
  };
  // The JPEG counts as plain when DCT is the last filter and nothing alters its samples
  // afterwards. The inverting /Decode array changes the values and the soft mask adds alpha, so
  // the file's pixels would no longer be those of the JPEG. With DCT before Flate, the stream's
  // bytes are not one JPEG behind byte filters.
  const Case cases[] = {
      {"one DCT filter", stream(rgb + " /Filter /DCTDecode", jpeg), true},
      {"behind Flate", stream(rgb + " /Filter [/FlateDecode /DCTDecode]", deflated(jpeg)), true},
      {"behind hex", stream(rgb + " /Filter [/AHx /DCT]", hex), true},
      {"a Decode array", stream(rgb + " /Filter /DCTDecode /Decode [1 0 1 0 1 0]", jpeg), false},
      {"a soft mask", stream(rgb + " /Filter /DCTDecode /SMask 11 0 R", jpeg), false},
      {"not DCT", stream(rgb, std::string(24 * 16 * 3, '\x40')), false},
      {"DCT first", stream(rgb + " /Filter [/DCTDecode /FlateDecode]", jpeg), false},
      // An ICC-based space of three components keeps its samples as
      // DeviceRGB does; one of four makes them CMYK.
      {"ICC RGB", stream(iccImage + "12 0 R] /Filter /DCTDecode", jpeg), true},
      {"ICC CMYK", stream(iccImage + "13 0 R] /Filter /DCTDecode", jpeg), false},
  };
  const std::string mask = stream(std::string(kImage) +
                                      " /Width 24 /Height 16 /BitsPerComponent 8"
                                      " /ColorSpace /DeviceGray",
                                  std::string(24 * 16, '\x80'));
  // Both profile streams hold the same bytes, so the component count /N is what separates the two
  // ICC cases.
  const std::string profile(128, '\0');
  for (const Case &test : cases) {
    // Every file gets the mask and both profiles, whether its image refers to them or not, which
    // keeps the object numbers in the table fixed.
    Extraction file({{10, test.object},
                     {11, mask},
                     {12, stream("/N 3", profile)},
                     {13, stream("/N 4", profile)}});
    VKPDFPageObject &object = file.read(10);
    // Filled beforehand so that an empty vector afterwards shows it was cleared, not just left
    // untouched.
    std::vector<uint8_t> given = {1, 2, 3};
    ASSERT_EQ(VKPDFExtractImage(&file.context(), &object, nullptr, &given), 0) << test.what;
    if (!test.given) {
      EXPECT_TRUE(given.empty()) << test.what;
      continue;
    }
    // Byte for byte the original JPEG: the filters in front of DCT have been undone and the JPEG
    // has not been encoded again.
    EXPECT_EQ(std::string(given.begin(), given.end()), jpeg) << test.what;
    std::optional<ardix::platform::BitmapImage> fromJPEG =
        ardix::platform::DecodeImage(given.data(), given.size());
    std::optional<ardix::platform::BitmapImage> fromFile = decoded(object.image->output);
    ASSERT_TRUE(fromJPEG.has_value() && fromFile.has_value()) << test.what;
    // Both sides go through the same decoder, so drawing from the JPEG gives exactly the pixels
    // that drawing from the TIFF would.
    EXPECT_EQ(fromJPEG->pixels, fromFile->pixels) << test.what;
  }
}

// The ICC-based JPEG images of a sample file give their JPEG, whose decode
// is the file's pixels (sizes from pdfimages -list); an ICC-based image
// stored with Flate gives none.
TEST(VKPDFImageExtraction, ICCBasedJPEGImagesOfASampleFileGiveTheirJPEG) {
  const std::filesystem::path pdf = ardix::testing::corpusFile("pdf/pdfplumber-chelsea_pdta.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  Extraction file(ardix::testing::ContentsOf(pdf));
  struct Case {
    int number;
    int32_t width;
    int32_t height;
    bool given;
  };
  const Case cases[] = {
      {3651, 900, 578, true},
      {23, 1046, 790, true},
      {1112, 99, 86, true},
      {42, 2, 2, false},
  };
  for (const Case &test : cases) {
    // The images come from one document and one context; the records differ by object number.
    VKPDFPageObject &object = file.read(test.number);
    std::vector<uint8_t> given;
    ASSERT_EQ(VKPDFExtractImage(&file.context(), &object, nullptr, &given), 0) << test.number;
    const VKPDFImageOutput &output = object.image->output;
    // The size is checked for the Flate image too, before the cases without a JPEG leave the loop.
    EXPECT_EQ(std::pair(output.width, output.height), std::pair(test.width, test.height))
        << test.number;
    if (!test.given) {
      EXPECT_TRUE(given.empty()) << test.number;
      continue;
    }
    std::optional<ardix::platform::BitmapImage> fromJPEG =
        ardix::platform::DecodeImage(given.data(), given.size());
    std::optional<ardix::platform::BitmapImage> fromFile = decoded(output);
    ASSERT_TRUE(fromJPEG.has_value() && fromFile.has_value()) << test.number;
    EXPECT_TRUE(fromJPEG->pixels == fromFile->pixels) << test.number;
  }
}

TEST(VKPDFImageExtraction, SoftMasksBecomePremultipliedAlpha) {
  // 2 x 2 RGB pixels of one colour under a mask of four opacities.
  const std::string rgb =
      std::string(kImage) + " /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB";
  std::string samples;
  for (int index = 0; index < 4; ++index) samples += "\xC8\x64\x32";
  // The mask's length of 4 is given explicitly because its second byte is zero, which would
  // otherwise end the string.
  Extraction file({
      {10, stream(rgb + " /SMask 11 0 R", samples)},
      {11, stream(std::string(kImage) +
                      " /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                  std::string("\xFF\x00\x80\x40", 4))},
  });
  VKPDFPageObject &object = file.read(10);
  ASSERT_EQ(file.extract(object), 0);
  const VKPDFImageOutput &output = object.image->output;
  EXPECT_EQ(output.colorMode, kVKTIFFModeRGB);
  // The alpha sample is noted on the page object as well as in the file, so later steps can tell
  // from the object alone.
  EXPECT_NE(object.objectFlags & kVKPDFObjectFlagImageAlpha, 0u);
  // Colours are multiplied by mask / 255 and rounded down: 200 under 0x80 gives 200 * 128 / 255 =
  // 100, and 50 under 0x40 gives 12.5 and so 12, not 13. Under a mask of 0 the colour is lost
  // altogether.
  const std::vector<uint8_t> expected = {200, 100, 50, 255, 0,  0,  0,  0,
                                         100, 50,  25, 128, 50, 25, 12, 64};
  EXPECT_EQ(pixels(output), expected);
  auto image = decoded(output);
  ASSERT_TRUE(image.has_value());
  // Bytes 3 and 7 are the alpha of the first two pixels, one opaque and one clear.
  EXPECT_EQ(image->pixels[3], 255);
  EXPECT_EQ(image->pixels[7], 0);
}

TEST(VKPDFImageExtraction, ColourMasksAreMergedIntoTheColours) {
  // RGB components become c AND (255 - mask), inks c AND mask; an alpha
  // sample stays opaque.
  auto image = [](int width, int height, const std::string &space, const std::string &samples) {
    return stream(std::string(kImage) + " /Width " + std::to_string(width) + " /Height " +
                      std::to_string(height) + " /BitsPerComponent 8 /ColorSpace " + space +
                      " /SMask 99 0 R",
                  samples);
  };
  // Masks are a single row high, so in the two-row image the same mask row has to serve both rows.
  auto mask = [](int width, const std::string &space, const std::string &samples) {
    return stream(std::string(kImage) + " /Width " + std::to_string(width) +
                      " /Height 1 /BitsPerComponent 8 /ColorSpace " + space,
                  samples);
  };
  const std::string lab = "[/Lab << /WhitePoint [0.9505 1 1.089] >>]";
  struct Case {
    const char *name;
    std::string image;
    std::string mask;
    int32_t mode;
    bool alpha;
    std::vector<uint8_t> pixels;
  };
  // In "rgb" the second mask pixel is 0F F0 FF, whose complement is F0 0F 00: C8 AND F0 = C0, 64
  // AND 0F = 04, 32 AND 00 = 00. In "cmyk" the mask is used as it is: C8 AND 0F = 08, 64 AND F0 =
  // 60. In "gray" the mask FF 7F 00 hits the three equal components differently, so the gray pixel
  // comes out coloured as 00 80 80.
  const Case cases[] = {
      {"rgb",
       image(2, 1, "/DeviceRGB", "\xC8\x64\x32\xC8\x64\x32"),
       mask(2, "/DeviceRGB", std::string("\0\0\0\x0F\xF0\xFF", 6)),
       kVKTIFFModeRGB,
       false,
       {0xC8, 0x64, 0x32, 0xC0, 0x04, 0x00}},
      // One mask pixel serves the whole image.
      {"scaled",
       image(2, 2, "/DeviceRGB", std::string("\x20\x20\x20\x20\x20\x20\xC8\x64\x32\0\xFF\x0F", 12)),
       mask(1, "/DeviceRGB", std::string("\x0F\xF0\0", 3)),
       kVKTIFFModeRGB,
       false,
       {0x20, 0x00, 0x20, 0x20, 0x00, 0x20, 0xC0, 0x04, 0x32, 0x00, 0x0F, 0x0F}},
      {"cmyk",
       image(2, 1, "/DeviceCMYK", "\xC8\x64\x32\x10\xC8\x64\x32\x10"),
       mask(2, "/DeviceCMYK", std::string("\xFF\xFF\xFF\xFF\x0F\xF0\x00\xFF", 8)),
       kVKTIFFModeCMYK,
       false,
       {0xC8, 0x64, 0x32, 0x10, 0x08, 0x60, 0x00, 0x10}},
      // A gray image with a mask is written as RGB with alpha.
      {"gray",
       image(2, 1, "/DeviceGray", "\x80\x80"),
       mask(2, "/DeviceRGB", std::string("\0\0\0\xFF\x7F\0", 6)),
       kVKTIFFModeRGB,
       true,
       {0x80, 0x80, 0x80, 0xFF, 0x00, 0x80, 0x80, 0xFF}},
      // Lab black lets the colour through, Lab white takes it away.
      {"lab",
       image(2, 1, "/DeviceRGB", "\xC8\x64\x32\xC8\x64\x32"),
       mask(2, lab, std::string("\0\x80\x80\xFF\x80\x80", 6)),
       kVKTIFFModeRGB,
       false,
       {0xC8, 0x64, 0x32, 0x00, 0x00, 0x00}},
  };
  for (const Case &test : cases) {
    // A new file for each case, as the image and its mask have the same numbers, 10 and 99,
    // throughout.
    Extraction file({{10, test.image}, {99, test.mask}});
    VKPDFPageObject &object = file.read(10);
    ASSERT_EQ(file.extract(object), 0) << test.name;
    const VKPDFImageOutput &output = object.image->output;
    EXPECT_EQ(output.colorMode, test.mode) << test.name;
    EXPECT_EQ((output.flags & kVKPDFImageOutputAlpha) != 0, test.alpha) << test.name;
    EXPECT_EQ(pixels(output), test.pixels) << test.name;
  }
}

TEST(VKPDFImageExtraction, SmallerMasksScaleInBothDirections) {
  // A 4 x 4 CMYK image under a 2 x 2 mask: each mask pixel covers one
  // quadrant; the CMYK image is written as RGB with alpha.
  Extraction file({
      {10, stream(std::string(kImage) +
                      " /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceCMYK "
                      "/SMask 11 0 R",
                  std::string(64, '\0'))},
      {11, stream(std::string(kImage) +
                      " /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                  std::string("\x10\x20\x30\x40", 4))},
  });
  VKPDFPageObject &object = file.read(10);
  ASSERT_EQ(file.extract(object), 0);
  const VKPDFImageOutput &output = object.image->output;
  ASSERT_EQ(output.colorMode, kVKTIFFModeRGB);
  const std::vector<uint8_t> bytes = pixels(output);
  // 16 pixels of four bytes, red, green, blue and alpha. The CMYK input happens to be 64 bytes
  // long too.
  ASSERT_EQ(bytes.size(), 64u);
  std::vector<int> alpha;
  for (size_t index = 3; index < bytes.size(); index += 4) alpha.push_back(bytes[index]);
  // Mask values are repeated, not blended: 10 20 widens to 10 10 20 20 and that row appears twice
  // before 30 30 40 40 does. Interpolation would put values between them at the borders.
  const std::vector<int> expected = {0x10, 0x10, 0x20, 0x20, 0x10, 0x10, 0x20, 0x20,
                                     0x30, 0x30, 0x40, 0x40, 0x30, 0x30, 0x40, 0x40};
  EXPECT_EQ(alpha, expected);
}

TEST(VKPDFImageExtraction, AMaskOfNoSizeLeavesTheImageAndANegativeOneIsReported) {
  const std::string rgb =
      std::string(kImage) + " /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB";
  const std::string gray = std::string(kImage) + " /BitsPerComponent 8 /ColorSpace /DeviceGray";
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog >>");
  builder.addObject(10, stream(rgb + " /SMask 11 0 R", std::string(12, '\x40')));
  builder.addObject(11, stream(gray + " /Width 0 /Height 2", std::string(2, '\0')));
  builder.addObject(12, stream(rgb + " /SMask 13 0 R", std::string(12, '\x40')));
  builder.addObject(13, stream(gray + " /Width -2 /Height 2", std::string(4, '\0')));
  builder.endRevision();
  struct Case {
    int32_t image;
    bool native;
    bool reported;
  };
  // The width of 0 passes in silence. The negative width is reported as error 19, except when
  // native pages are being read, where the same image 12 gives no report.
  for (const Case &test : {Case{10, false, false}, Case{12, false, true}, Case{12, true, false}}) {
    // Each case opens the document anew, because both the collected errors and the reading option
    // would otherwise carry over to the next.
    ardix::testing::OpenedDocument opened(builder.text());
    VKPDFContext *context = opened.document->context();
    // Set before the XObject is read, so that the option holds for reading and extraction alike.
    if (test.native) context->readingOptions |= kVKPDFReadingNativePages;
    VKPDFXObject xobject;
    VKPDFObjectRef ref;
    ref.number = test.image;
    VKPDFReadXObject(context, &ref, &xobject);
    xobject.output.xResolution = xobject.output.yResolution = 72;
    VKPDFPageObject object{};
    object.image = &xobject;
    object.paint.fillColorId = -1;
    // A bad mask does not stop the image: the call succeeds and a file is made in each of the
    // cases. EXPECT is used so that the record is released even after a failure.
    EXPECT_EQ(VKPDFExtractImage(context, &object), 0) << test.image;
    EXPECT_NE(xobject.output.data, nullptr) << test.image;
    bool reported = false;
    // Searches the whole list for the one number, so other messages do not disturb the result.
    for (const auto &[level, id] : opened.errors()) reported = reported || id == 19;
    EXPECT_EQ(reported, test.reported) << test.image << " " << test.native;
    VKPDFXObjectRelease(&xobject);
  }
}

TEST(VKPDFImageExtraction, StencilMasksStayBilevel) {
  // Image masks paint where their bit is 0; a /Mask stream lets the image
  // show where its bit is 0.
  const std::string stencil = std::string(kImage) + " /Width 8 /Height 1 /ImageMask true";
  Extraction file({
      {10, stream(stencil, "\xF0")},
      {11, stream(std::string(kImage) +
                      " /Width 8 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                      "/Mask 12 0 R",
                  std::string(8, '\x80'))},
      {12, stream(stencil, "\x0F")},
  });
  VKPDFPageObject &mask = file.read(10);
  ASSERT_EQ(file.extract(mask), 0);
  // One bit a pixel, set (black) where the mask paints, white elsewhere;
  // no alpha.
  EXPECT_EQ(mask.image->output.colorMode, kVKTIFFModeBitmap);
  EXPECT_EQ(mask.image->output.bitsPerSample, 1);
  EXPECT_EQ(mask.image->output.flags & kVKPDFImageOutputAlpha, 0);
  EXPECT_EQ(mask.objectFlags & kVKPDFObjectFlagImageAlpha, 0u);
  std::vector<uint8_t> bytes = pixels(mask.image->output);
  ASSERT_EQ(bytes.size(), 1u);
  // The stencil F0 has zeros in its last four bits. Those pixels paint and are set in the file, so
  // the byte comes out inverted as 0F.
  EXPECT_EQ(bytes[0], 0x0F);
  auto image = decoded(mask.image->output);
  ASSERT_TRUE(image.has_value());
  // A set bit reads back as black, so the four unpainted pixels on the left are 255 and the
  // painted ones 0. The decoder returns four bytes a pixel, and the first of them is looked at.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(image->row(0)[4 * x], x < 4 ? 255 : 0) << x;

  // A masked gray image is written as RGB with alpha.
  VKPDFPageObject &masked = file.read(11);
  ASSERT_EQ(file.extract(masked), 0);
  EXPECT_EQ(masked.image->output.colorMode, kVKTIFFModeRGB);
  bytes = pixels(masked.image->output);
  ASSERT_EQ(bytes.size(), 32u);
  // The mask 0F has zeros in its first four bits, so the image shows there with alpha 255 and is
  // clear in the other four pixels.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(bytes[4 * x + 3], x < 4 ? 255 : 0) << x;
}

// One row of pdfimages -list for an object.
struct ListedSize {
  int width = 0;
  int height = 0;
  std::string color;
};

// Runs the tool and finds the object's row in its table. Gives a record of size 0 x 0 when no row
// matches, so callers must check the width before relying on it.
ListedSize listedSize(const std::filesystem::path &pdf, int object) {
  std::istringstream lines(ardix::testing::toolOutput("pdfimages -list '" + pdf.string() + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int page = 0, number = 0, components = 0, bits = 0;
    std::string type, encoding, interpolate, objectText;
    ListedSize listed;
    // The heading and the ruled line do not start with a number, so reading fails on them and they
    // are passed over. The object column is kept as text and compared as such.
    if (!(fields >> page >> number >> type >> listed.width >> listed.height >> listed.color >>
          components >> bits >> encoding >> interpolate >> objectText)) {
      continue;
    }
    // Rows of another type, such as masks, are left out. When an object is listed more than once,
    // its first row counts.
    if (objectText == std::to_string(object) && type == "image") return listed;
  }
  return ListedSize();
}

TEST(VKPDFImageExtractionCorpus, AJPXImageBehindOtherFiltersIsDecoded) {
  // A 612 x 792 red JPX image written through ASCIIHex and LZW first.
  const std::filesystem::path pdf = ardix::testing::corpusFile("pdf/pdfium-jpx_lzw.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  OpenedContext opened(ardix::testing::ContentsOf(pdf));
  ASSERT_EQ(opened.status, 0);
  VKPDFXObject xobject;
  VKPDFObjectRef ref;
  ref.number = 5;
  VKPDFReadXObject(&opened.context, &ref, &xobject);
  xobject.output.xResolution = xobject.output.yResolution = 72;
  VKPDFPageObject object{};
  object.image = &xobject;
  object.paint.fillColorId = -1;
  ASSERT_EQ(VKPDFExtractImage(&opened.context, &object), 0);
  auto image = decoded(xobject.output);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 612);
  ASSERT_EQ(image->height, 792);
  // Derived from the buffer's size, so the check works for three or four bytes a pixel.
  const size_t channels = image->pixels.size() / (612u * 792u);
  ASSERT_GE(channels, 3u);
  // The first pixel, one inside at row 400 and column 300, and the last, so that a decode that
  // stops early is noticed.
  for (const size_t pixel : {size_t{0}, size_t{612 * 400 + 300}, size_t{612 * 792 - 1}}) {
    // Limits rather than exact values leave room for small colour differences from decoding.
    EXPECT_GT(image->pixels[pixel * channels], 240) << pixel;
    EXPECT_LT(image->pixels[pixel * channels + 1], 16) << pixel;
    EXPECT_LT(image->pixels[pixel * channels + 2], 16) << pixel;
  }
  VKPDFXObjectRelease(&xobject);
}

TEST(VKPDFImageExtractionCorpus, SampleImagesBecomeTIFFFilesOfPdfimagesSize) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  // The expected sizes come from pdfimages, so without the tool there is nothing to compare with.
  if (!ardix::testing::ToolPresent("pdfimages -v >/dev/null 2>&1")) GTEST_SKIP();
  struct Sample {
    const char *file;
    int object;
    int32_t mode;
  };
  const Sample samples[] = {
      // A one-bit gray CCITT image stays bilevel.
      {"sample-files-imagemagick-CCITTFaxDecode.pdf", 8, kVKTIFFModeBitmap},
      {"pdfjs-TAMReview.pdf", 88, kVKTIFFModeRGB},
      {"pdfjs-cmykjpeg.pdf", 37, kVKTIFFModeCMYK},
      {"pdfjs-pdkids.pdf", 38, kVKTIFFModeRGB},
  };
  // The trace puts the sample's file name on any failure inside the loop.
  for (const Sample &sample : samples) {
    SCOPED_TRACE(sample.file);
    const std::filesystem::path pdf = ardix::testing::corpusFile(std::string("pdf/") + sample.file);
    // A sample absent from the collection is passed over and the others are still checked.
    if (!std::filesystem::exists(pdf)) continue;
    const ListedSize listed = listedSize(pdf, sample.object);
    // A width of 0 would mean that the tool does not list the object, and the comparisons below
    // would be pointless.
    ASSERT_GT(listed.width, 0);
    OpenedContext opened(ardix::testing::ContentsOf(pdf));
    ASSERT_EQ(opened.status, 0);
    VKPDFXObject xobject;
    VKPDFObjectRef ref;
    ref.number = sample.object;
    VKPDFReadXObject(&opened.context, &ref, &xobject);
    // A resolution other than 72 shows that the extracted image keeps its pixel size: a
    // placeholder at 150 would be 72 / 150 of it in each direction.
    xobject.output.xResolution = xobject.output.yResolution = 150;
    VKPDFPageObject object{};
    object.image = &xobject;
    object.paint.fillColorId = -1;
    ASSERT_EQ(VKPDFExtractImage(&opened.context, &object), 0);
    const VKPDFImageOutput &output = xobject.output;
    EXPECT_EQ(output.width, listed.width);
    EXPECT_EQ(output.height, listed.height);
    EXPECT_EQ(output.colorMode, sample.mode);
    ASSERT_NE(output.data, nullptr);
    const std::string name = utf8(output.file.path);
    EXPECT_EQ(name.substr(name.size() - 4), ".tif");
    // For the CMYK sample, the mode, size and name in the output record are checked, without
    // reading its TIFF back.
    if (sample.mode != kVKTIFFModeCMYK) {
      auto image = decoded(output);
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(image->width, listed.width);
      EXPECT_EQ(image->height, listed.height);
    }
    VKPDFXObjectRelease(&xobject);
  }
}

}  // namespace
