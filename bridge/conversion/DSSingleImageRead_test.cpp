/*
 * Checks the finishing read of one-image sources twice over: a table of small in-memory inputs
 * pins the status for good, unusable and cancelled reads, and samples from the corpus are read
 * from disk, written as IDML and measured against the sizes identify reports. Both tests call the
 * finishing read directly on an ImageDocument, with no reader's own read before it. In the corpus
 * test the finishing read has to come before the writer, which writes the page that read built in
 * the document.
 */
#include "bridge/conversion/DSSingleImageRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/model/VKDocument.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace fs = std::filesystem;

namespace {

// Fills the record with the document defaults and then the default styles and swatches, because
// the tests run no reader's read that could prepare it.
class ImageDocument : public vkReader::VKDocument {
 public:
  ImageDocument(VKFilePath *path, uint32_t type) : VKDocument(path, nullptr, type) {
    VKInitDocumentDefaults(dataRec);
    VKCreateDefaultStylesAndSwatches(dataRec, 0);
  }
  // True asks the running read to stop. With stop set the first poll already says so; otherwise
  // the base class decides.
  bool stepProgress() override { return stop || VKDocument::stepProgress(); }
  bool stop = false;

 protected:
  ~ImageDocument() override = default;
};

// The stream is given only an address and a length, so the callers keep the bytes alive for as
// long as they use the stream.
VKRef<VKInputStream> streamOf(const std::vector<uint8_t> &bytes) {
  return VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949));
}

// A failed EXPECT does not leave this helper, so the bytes are returned even then and the table's
// rows run with whatever was encoded.
std::vector<uint8_t> smallPNG() {
  ardix::platform::BitmapImage image;
  EXPECT_TRUE(ardix::platform::AllocateImage(&image, 6, 4));
  std::vector<uint8_t> png;
  EXPECT_TRUE(ardix::platform::EncodePNG(image, std::nullopt, &png));
  return png;
}

TEST(SingleImageRead, AFailedBuildIsAFailedRead) {
  const std::vector<uint8_t> png = smallPNG();
  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  // The text bytes fail as a PNG with -22 yet give 0 as a PDF: for a type without a finishing step
  // the content plays no part.
  const struct {
    uint32_t type;
    const std::vector<uint8_t> *bytes;
    bool stop;
    int64_t status;
  } cases[] = {
      {kVKDocumentTypePNG, &png, false, 0},
      {kVKDocumentTypePNG, &text, false, -22},
      {kVKDocumentTypeJPEG2000, &png, false, -22},  // no one-image form
      {kVKDocumentTypePNG, &png, true, -2},
      {kVKDocumentTypePDF, &text, false, 0},  // not a one-image type: nothing to do
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.type);
    // The test creates no file under this path; the image bytes come from the stream.
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath("/tmp/picture.png", false, false));
    auto document = VKRef<ImageDocument>::adopt(new ImageDocument(path.get(), row.type));
    document->stop = row.stop;
    VKRef<VKInputStream> stream = streamOf(*row.bytes);
    EXPECT_EQ(DSFinishSingleImageRead(row.type, document.get(), stream.get()), row.status);
    // The cancelled row expects 1 here as well, although its status is -2: the flag alone does not
    // tell that the read succeeded.
    EXPECT_EQ(document->dataRec->singleImage,
              row.type == kVKDocumentTypePNG && row.bytes == &png ? 1 : 0);
  }
  // Photoshop documents have a finishing step of their own but do not count as one-image types.
  EXPECT_TRUE(DSIsSingleImageType(kVKDocumentTypeTIFF));
  EXPECT_TRUE(DSIsSingleImageType(kVKDocumentTypeBMP));
  EXPECT_FALSE(DSIsSingleImageType(kVKDocumentTypeEPS));
  EXPECT_FALSE(DSIsSingleImageType(kVKDocumentTypePhotoshop));
}

// Both names stand in single quotes for the shell, so neither may contain one. With -p unzip
// prints the entry's bare content.
std::string entryText(const fs::path &package, const std::string &entry) {
  return ardix::testing::toolOutput("unzip -p '" + package.string() + "' '" + entry + "'");
}

// The search moves on by one character after each match, so overlapping matches count: "aa" is
// found twice in "aaa".
size_t countOf(const std::string &text, const std::string &needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// One sample of each image kind becomes a one-page document that the IDML
// writer writes as a package of one spread, one page of the image's size and
// one rectangle whose image links the source file; the PNG's package passes
// the whole-package checks.
TEST(SingleImageRead, CorpusImagesBecomeOnePagePackages) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusDirectory());
  ardix::testing::ScopedConfigurationHome configuration;
  for (const char *tool : {"unzip", "zipinfo", "identify"}) {
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  const struct {
    const char *folder;
    uint32_t type;
  } kinds[] = {{"jpeg", kVKDocumentTypeJPEG},
               {"png", kVKDocumentTypePNG},
               {"gif", kVKDocumentTypeGIF},
               {"bmp", kVKDocumentTypeBMP},
               {"tiff", kVKDocumentTypeTIFF}};
  for (const auto &kind : kinds) {
    const fs::path directory = ardix::testing::corpusFile(kind.folder);
    // A kind whose folder is absent is passed over; a folder that exists must hold at least one
    // file, since back() below needs one.
    if (!fs::exists(directory)) continue;
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory))
      files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // The last in name order: one sample per kind keeps the test quick.
    const fs::path file = files.back();
    SCOPED_TRACE(file.string());
    ardix::testing::TemporaryDirectory folder;
    // The copy has the same stem for each kind, which fixes the package name expected below as
    // Image.idml.
    const fs::path source = folder.path() / ("Image" + file.extension().string());
    fs::copy_file(file, source);
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(source.string(), false, false));
    auto document = VKRef<ImageDocument>::adopt(new ImageDocument(path.get(), kind.type));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream);
    ASSERT_EQ(DSFinishSingleImageRead(kind.type, document.get(), stream.get()), 0);

    auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
    auto destination =
        VKRef<VKFilePath>::adopt(new VKFilePath((folder.path() / "out").string(), true, false));
    ASSERT_EQ(writer->write(path.get(), destination.get(), nullptr), 0);
    const fs::path package = folder.path() / "out" / "Image.idml";
    ASSERT_TRUE(fs::exists(package));
    // The whole-package checks start jing once per schema: one kind's
    // package carries them, the others are checked for their content.
    if (kind.type == kVKDocumentTypePNG) {
      const std::vector<std::string> problems = ardix::testing::packageProblems(package);
      std::string report;
      for (const std::string &problem : problems) report += problem + "\n";
      EXPECT_TRUE(problems.empty()) << report;
    }

    // -Z1 lists the bare entry names, one to a line, so a prefix test is enough to pick out the
    // spreads.
    const std::string listing = ardix::testing::toolOutput("unzip -Z1 '" + package.string() + "'");
    std::vector<std::string> spreads;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Spreads/", 0) == 0) spreads.push_back(line);
    }
    // Fatal rather than an EXPECT, because spreads[0] is read next.
    ASSERT_EQ(spreads.size(), 1u);
    const std::string spread = entryText(package, spreads[0]);
    // The space that ends each needle keeps longer element names with the same beginning from
    // being counted.
    EXPECT_EQ(countOf(spread, "<Page "), 1u);
    EXPECT_EQ(countOf(spread, "<Rectangle "), 1u);
    EXPECT_EQ(countOf(spread, "<Image "), 1u);
    EXPECT_NE(spread.find("LinkResourceURI=\"file:" + source.string() + "\""), std::string::npos)
        << spread;

    // The page is the image's size: pixels x 72 / resolution, cut.
    const VKDocumentDataRec *rec = document->dataRec;
    // [0] limits identify to the first frame; an animated GIF or a TIFF of several pages would
    // otherwise print a size for each.
    std::istringstream size(
        ardix::testing::toolOutput("identify -format '%w %h' '" + file.string() + "[0]'"));
    int width = 0, height = 0;
    size >> width >> height;
    // For example, 1001 pixels at a resolution of 300 give 240.24, cut to 240.
    const double pageWidth = std::trunc(width * 72.0 / rec->imageInfo.horizontalResolution);
    const double pageHeight = std::trunc(height * 72.0 / rec->imageInfo.verticalResolution);
    EXPECT_EQ(rec->documentPreference.PageWidth, pageWidth);
    EXPECT_EQ(rec->documentPreference.PageHeight, pageHeight);
    const std::string preferences = entryText(package, "Resources/Preferences.xml");
    const size_t widthAt = preferences.find("PageWidth=\"");
    const size_t heightAt = preferences.find("PageHeight=\"");
    ASSERT_NE(widthAt, std::string::npos);
    ASSERT_NE(heightAt, std::string::npos);
    // 11 and 12 are the lengths of PageWidth=" and PageHeight=" with the opening quote; stod then
    // stops at the closing one.
    EXPECT_EQ(std::stod(preferences.substr(widthAt + 11)), pageWidth);
    EXPECT_EQ(std::stod(preferences.substr(heightAt + 12)), pageHeight);
  }
}

}  // namespace
