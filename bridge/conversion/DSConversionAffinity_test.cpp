// Affinity Publisher files through the conversion controller: a document of
// facing pages with one master and two spreads holding a rectangle, an oval,
// a curve, text frames and a linked picture converts to a sound package with
// the values the reader gives them, which Scribus opens with its two pages.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/affinity/testing/AFPTestDocuments.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace ardix::testing;

// A 4 x 2 red PNG.
const unsigned char kPNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xF0,
    0xCA, 0xEA, 0x34, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
    0xCF, 0xC0, 0x00, 0x47, 0x0C, 0xC8, 0x1C, 0x00, 0x6F, 0xAA, 0x07, 0xF9, 0x80, 0xDC, 0x00,
    0x28, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Sections divide the items: none follow the master, the shapes, the first text and the picture
// follow the first spread, and one text frame follows the second. Coordinates are pixels at 300
// dpi, so one is worth 72 / 300 = 0.24 points, the factor behind the sizes expected in the test.
Bytes fixture(const fs::path &picture) {
  AFPData data = AFPDocumentStart(1, 2, true);
  AFPSection(data);  // the master
  AFPSection(data);
  data.empty("ShpN").reals("ShpB", {0, 0, 1000, 500});
  AFPFill(data, 0x1100, 1, 0, 0);
  // A width of 4 pixels is 4 * 0.24 = 0.96 points, the stroke weight looked for in the spreads.
  AFPLine(data, 0x2200, 0, 0, 0, 4);
  AFPStyleOfLine(data, 0x3300, 7, 1, 1);
  data.empty("ShpN").empty("ShpE").reals("ShpB", {0, 600, 300, 900});
  AFPFill(data, 0x1100, 1, 0, 0);
  data.empty("PCrv").reals("CvsB", {400, 600, 800, 900});
  data.empty("PCvD").tag("Data").raw({1, 1, 1, 1, 1}).raw({1, 1, 2, 2, 1}).i32(4);
  // The number of points must agree with the count of 4 written just before. The first and last,
  // (400, 600) and (800, 900), are the corners of the CvsB box.
  for (const auto &[x, y] :
       {std::pair{400.0, 600.0}, {500.0, 600.0}, {800.0, 800.0}, {800.0, 900.0}})
    data.raw({4, 4}).f64(x).f64(y);
  AFPFill(data, 0x4400, 0, 0, 1);
  // The last two values are larger than the output takes: 55 is expected back as 40 columns, and
  // 50000 pixels, which would be 12000 points, as a gutter of 8640.
  AFPTextFrame(data, {0, 1000, 1500, 1500}, "Hello", 55, 50000);
  data.empty("ImgN").reals("ShpB", {0, 1600, 400, 1800}).text("Filn", picture.string());
  // The type takes four bytes, so a space fills up the three letters.
  data.tag("FTyN").i32(0).raw({'P', 'N', 'G', 0x20});
  AFPFill(data, 0x5500, 1, 1, 1);
  AFPSection(data);
  // U+2029 is the Unicode paragraph separator, so this one frame holds two paragraphs.
  AFPTextFrame(data, {0, 0, 1500, 1500}, "First\u2029Second", 0, 0);
  return AFPContainer(data.bytes());
}

// Prints all package members that match the pattern, one after the other, as one string. The
// single quotes keep the shell from expanding the asterisk, so that unzip matches it against the
// names in the archive.
std::string part(const fs::path &package, const std::string &pattern) {
  return toolOutput("unzip -p " + quoted(package) + " '" + pattern + "'");
}

TEST(DSConversionAffinity, FixtureConvertsWithItsPagesItemsColoursAndText) {
  for (const char *tool : {"unzip"}) {
    if (toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  const fs::path picture = output.path() / "red.png";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // picture before anything reads it.
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char *>(kPNG), sizeof kPNG);
  const fs::path file = output.path() / "Book.afpub";
  const Bytes bytes = fixture(picture);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));

  const auto candidates = DSDocumentHelper::recognizeDoc(file.string());
  // Ends the test here on failure, because the checks below call front() on the list.
  ASSERT_TRUE(candidates.has_value() && !candidates->empty());
  EXPECT_EQ(candidates->front().documentType,
            static_cast<uint32_t>(kVKDocumentTypeAffinityPublisher));
  EXPECT_EQ(candidates->front().fileVersion.major, 2);
  EXPECT_EQ(candidates->front().fileVersion.minor, 1);

  double seconds = 0;
  const Outcome outcome = convertInChild(file, output.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  const fs::path package = outcome.package;
  ASSERT_TRUE(fs::exists(package)) << package;
  // Each problem is a failure of its own that does not stop the test, so one run lists them all.
  for (const std::string &problem : packageProblems(package)) ADD_FAILURE() << problem;

  const std::string masters = part(package, "MasterSpreads/*");
  EXPECT_NE(masters.find("PageCount=\"2\""), std::string::npos);
  // The pattern is matched from the start of the member name, so the master spreads are not
  // included.
  const std::string spreads = part(package, "Spreads/*");
  // The rectangle of 1000 x 500 pixels at 300 dpi: 240 x 120 points from
  // the corner of the first spread's right-hand page (0 -396).
  EXPECT_NE(spreads.find("Anchor=\"0 -396\""), std::string::npos) << spreads.substr(0, 6000);
  // The opposite corner: 0 + 240 across and -396 + 120 = -276 down.
  EXPECT_NE(spreads.find("Anchor=\"240 -276\""), std::string::npos);
  EXPECT_NE(spreads.find("<Oval "), std::string::npos);
  EXPECT_NE(spreads.find("<GraphicLine "), std::string::npos);
  EXPECT_NE(spreads.find("StrokeWeight=\"0.96\""), std::string::npos);
  EXPECT_NE(spreads.find("TextColumnCount=\"40\""), std::string::npos);
  EXPECT_NE(spreads.find("TextColumnGutter=\"8640\""), std::string::npos);
  EXPECT_NE(spreads.find("<Link "), std::string::npos);
  EXPECT_NE(spreads.find("red.png"), std::string::npos);
  const std::string graphic = part(package, "Resources/Graphic.xml");
  // The fill of 1, 0, 0 given to the rectangle and the oval, scaled to 0..255.
  EXPECT_NE(graphic.find("Name=\"R=255 G=0 B=0\""), std::string::npos);
  const std::string stories = packageStoryText(package);
  EXPECT_NE(stories.find("Hello"), std::string::npos);
  EXPECT_NE(stories.find("First"), std::string::npos);

  // Each tool found adds one line to the count, so only 3 means that all are there.
  if (toolOutput("for tool in scribus xvfb-run xdotool; do command -v $tool; done | wc -l") !=
      "3\n") {
    std::fprintf(stderr,
                 "Scribus, xvfb-run or xdotool is missing: the package is not opened in Scribus\n");
    // A plain return keeps the results of the checks above, where a skip would mark the whole test
    // as skipped.
    return;
  }
  const std::string opened = toolOutput("testing/scribus/open-idml.sh " + quoted(package));
  // rfind with position 0 tests the start of the output only, and the space after the 2 keeps a
  // count such as 20 from matching.
  EXPECT_EQ(opened.rfind("pages 2 ", 0), 0u) << opened;
}

}  // namespace
