// Converts the shared Photoshop documents and single images to IDML: one
// spread with one page of the image's size in points, one frame per layer
// (the writer leaves out frames without size, such as a group's opening
// layer), a single image's frame linking its source, and packages that
// pass the whole-package checks and the spread schema.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::attribute;
using ardix::testing::fileText;
using ardix::testing::toolOutput;

int countOf(const std::string &text, const std::string &tag) {
  int count = 0;
  for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) ++count;
  return count;
}

TEST(DSConversionImageDocumentsCorpus, PagesFramesAndLinks) {
  const struct {
    const char *file;
    double width, height;  // points; 0: not given
    int rectangles;
  } cases[] = {
      {"psd/pillow-hopper.psd", 96, 96, 2},
      {"psd/psd-tools-2layers.psd", 101, 55, 2},
      {"psd/psd-tools-group.psb", 100, 200, 2},
      {"psd/psd-tools-smartobject-layer.psd", 32, 32, 1},
      {"psd/psd-tools-type-layer.psd", 32, 32, 1},
      {"psd/file-type-fixture.psd", 200, 133, 1},
      {"jpeg/pillow-flower.jpg", 480, 360, 1},
      {"tiff/pillow-hopper_lzw.tif", 96, 96, 1},
      {"tiff/pillow-multipage.tiff", 10, 10, 1},
      {"bmp/bmpsuite-rgb24.bmp", 127, 64, 1},
      {"gif/pillow-iss634.gif", 245, 245, 1},
      {"mpo/pillow-sugarshack.mpo", 640, 480, 1},
      {"tiff/pillow-tiff_strip_cmyk_jpeg.tif", 100, 100, 1},
      {"mpo/exiftool-ExifTool.jps", 0, 0, 1},
      // JPEG 2000: a JP2 file, a JPX file and a bare codestream.
      {"jp2/pillow-test-card-lossy-tiled.jp2", 640, 480, 1},
      {"jp2/pillow-balloon.jpf", 0, 0, 1},
      {"jp2/pillow-16bit.cropped.j2k", 64, 64, 1},
  };
  std::vector<std::string> allSpreads;  // checked against the schema in one run
  for (const auto &row : cases) {
    SCOPED_TRACE(row.file);
    const fs::path source = ardix::testing::corpusFile(row.file);
    ARDIX_REQUIRE_SHARED(source);
    ardix::testing::TemporaryDirectory folder;
    double seconds = 0;
    const ardix::testing::Outcome outcome =
        ardix::testing::convertInChild(source, folder.path(), &seconds);
    ASSERT_EQ(outcome.status, "finished");
    EXPECT_EQ(outcome.pages, 1);
    EXPECT_EQ(ardix::testing::packageProblems(outcome.package), std::vector<std::string>());
    const fs::path unpacked = folder.path() / "unpacked";
    toolOutput("unzip -q -o " + ardix::testing::quoted(outcome.package) + " -d " +
               ardix::testing::quoted(unpacked));
    std::vector<std::string> spreads;
    for (const auto &entry : fs::directory_iterator(unpacked / "Spreads"))
      spreads.push_back(fileText(entry.path()));
    ASSERT_EQ(spreads.size(), 1u);
    const std::string &spread = spreads[0];
    const size_t page = spread.find("<Page ");
    ASSERT_NE(page, std::string::npos);
    std::istringstream bounds(
        attribute(spread.substr(page, spread.find('>', page) - page), "GeometricBounds"));
    double top = 0, left = 0, bottom = 0, right = 0;
    bounds >> top >> left >> bottom >> right;
    if (row.width != 0) {
      EXPECT_NEAR(right - left, row.width, 0.001);
      EXPECT_NEAR(bottom - top, row.height, 0.001);
    }
    const bool photoshop = std::string(row.file).rfind("psd/", 0) == 0;
    if (!photoshop) {
      // Whole points, and the frame links the source.
      EXPECT_EQ(right - left, std::trunc(right - left));
      EXPECT_EQ(bottom - top, std::trunc(bottom - top));
      EXPECT_NE(spread.find("LinkResourceURI=\"file:" + source.string()), std::string::npos);
    }
    EXPECT_EQ(countOf(spread, "<Rectangle "), row.rectangles);
    allSpreads.push_back(spread);
  }
  if (ardix::testing::canValidateSchemas())
    EXPECT_EQ(ardix::testing::schemaErrors(allSpreads, "Spreads/Spread.rnc"), "");
}

}  // namespace
