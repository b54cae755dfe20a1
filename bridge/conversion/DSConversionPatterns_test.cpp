// Tiling patterns of small PDFs made here, drawn as pages (PNG at 72 dpi,
// one pixel a point) and written as IDML packages: the filled area shows
// the pattern's cell in every place the lattice puts one, in the cell's own
// colours or, for an uncoloured pattern, in the colour given with scn; a
// pattern used inside a form lies in the form's space; the package holds
// the cells and passes the whole-package checks.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::platform::BitmapImage;
using ardix::testing::quoted;
using ardix::testing::RecordingConversionDelegate;
using ardix::testing::TemporaryDirectory;
using ardix::testing::TerminalCallback;
using ardix::testing::toolOutput;
using Pixel = std::array<int, 3>;

constexpr Pixel kWhite{255, 255, 255};
constexpr Pixel kRed{255, 0, 0};
constexpr Pixel kBlue{0, 0, 255};
constexpr Pixel kGreen{0, 153, 0};

// A 140 x 100 page whose content is given, with pattern P0 (a 10 x 10 cell
// of the given paint type and content) and form Fm0 (the form's content).
std::string patternFile(const std::string &content, int paintType, const std::string &cell,
                        double step = 10, const std::string &form = "q Q") {
  ardix::testing::PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.addObject(3,
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 140 100] /Contents 4 0 R /Resources "
                "<< /Pattern << /P0 5 0 R >> /XObject << /Fm0 6 0 R >> /ColorSpace << /Cs0 "
                "[/Pattern /DeviceRGB] >> >> >>");
  pdf.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                       "\nendstream");
  char steps[64];
  snprintf(steps, sizeof steps, "/XStep %g /YStep %g", step, step);
  pdf.addObject(5, "<< /PatternType 1 /PaintType " + std::to_string(paintType) +
                       " /TilingType 1 /BBox [0 0 10 10] " + steps + " /Resources << >> /Length " +
                       std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream");
  pdf.addObject(6,
                "<< /Type /XObject /Subtype /Form /BBox [0 0 140 100] /Resources << /Pattern "
                "<< /P0 5 0 R >> >> /Length " +
                    std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream");
  pdf.endRevision();
  return pdf.text();
}

// Two squares of the cell: the lower left one and the upper right one.
const std::string kTwoColourCell = "1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f";
const std::string kUncolouredCell = "0 0 5 5 re f 5 5 5 5 re f";

struct Converted {
  TemporaryDirectory folder;
  RecordingConversionDelegate delegate;
  fs::path destination;

  Converted(const std::string &file, ConversionType type) {
    const fs::path source = folder.path() / "Patterns.pdf";
    std::ofstream(source, std::ios::binary) << file;
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(source.string(), folder.path().string(), type, {}, &delegate));
    controller->prepareConversion();
    controller->dispose();
    if (delegate.terminals.size() == 1 && delegate.terminals[0].kind == TerminalCallback::Finished)
      destination = delegate.terminals[0].destination;
  }
};

// The page drawn at 72 dpi.
BitmapImage drawnPage(const std::string &file) {
  ardix::testing::ScopedConfigurationHome home;
  Converted converted(file, ConversionTypePNG);
  const fs::path png = converted.folder.path() / "Patterns_pg1.png";
  std::ifstream in(png, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  BitmapImage image;
  EXPECT_TRUE(ardix::platform::DecodePNG(bytes.data(), bytes.size(), &image)) << png;
  return image;
}

// The pixel of the page drawn around PDF point (x, y) of the 100 point high
// page.
Pixel at(const BitmapImage &image, double x, double y) {
  const int32_t column = static_cast<int32_t>(std::floor(x));
  const int32_t row = static_cast<int32_t>(std::floor(100 - y));
  if (column < 0 || row < 0 || column >= image.width || row >= image.height) return {-1, -1, -1};
  const uint8_t *pixel = image.row(row) + 4 * column;
  return {pixel[0], pixel[1], pixel[2]};
}

TEST(DSConversionPatterns, FillsShowTheCellWhereverTheLatticePutsOne) {
  struct Case {
    const char *name;
    std::string file;
    // The lattice's origin and step in page points, and the colours of the
    // cell's lower left and upper right squares.
    double origin;
    double step;
    Pixel lower;
    Pixel upper;
  };
  const std::vector<Case> cases = {
      {"coloured", patternFile("/Pattern cs /P0 scn 20 20 100 60 re f", 1, kTwoColourCell), 20, 10,
       kRed, kBlue},
      {"uncoloured", patternFile("/Cs0 cs 0 0.6 0 /P0 scn 20 20 100 60 re f", 2, kUncolouredCell),
       20, 10, kGreen, kGreen},
      // The form doubles its space: the pattern lies in it, not in the
      // page's.
      {"in a scaled form",
       patternFile("q 2 0 0 2 0 0 cm /Fm0 Do Q", 1, kTwoColourCell, 10,
                   "/Pattern cs /P0 scn 10 10 50 30 re f"),
       20, 20, kRed, kBlue},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const BitmapImage image = drawnPage(test.file);
    ASSERT_GT(image.width, 0);
    const double quarter = test.step / 4;
    for (int32_t column = 0; column < 10; ++column) {
      for (int32_t row = 0; row < 6; ++row) {
        const double x = test.origin + column * test.step;
        const double y = test.origin + row * test.step;
        if (x + test.step > 120.5 || y + test.step > 80.5) continue;
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        EXPECT_EQ(at(image, x + quarter, y + quarter), test.lower);
        EXPECT_EQ(at(image, x + 3 * quarter, y + 3 * quarter), test.upper);
        EXPECT_EQ(at(image, x + 3 * quarter, y + quarter), kWhite);
      }
    }
    // Nothing of the pattern outside the filled area.
    for (const double y : {5.0, 90.0}) EXPECT_EQ(at(image, 70, y), kWhite);
    for (const double x : {5.0, 130.0}) EXPECT_EQ(at(image, x, 50), kWhite);
  }
}

TEST(DSConversionPatterns, CellsCutByTheAreaEndAtItsEdge) {
  // The area starts and ends inside cells: squares reaching past its edges
  // are cut there, those wholly outside it are not drawn.
  const BitmapImage image =
      drawnPage(patternFile("/Pattern cs /P0 scn 27 27 86 46 re f", 1, kTwoColourCell));
  ASSERT_GT(image.width, 0);
  EXPECT_EQ(at(image, 22.5, 22.5), kWhite);
  EXPECT_EQ(at(image, 27.5, 27.5), kBlue);
  EXPECT_EQ(at(image, 26.5, 26.5), kWhite);
  EXPECT_EQ(at(image, 112.5, 72.5), kRed);
  EXPECT_EQ(at(image, 113.5, 73.5), kWhite);
  EXPECT_EQ(at(image, 117.5, 77.5), kWhite);
  EXPECT_EQ(at(image, 52.5, 52.5), kRed);
}

TEST(DSConversionPatterns, PatternsTooFineOrWithoutStepStillPaintTheArea) {
  // A step of 0 places no lattice and one of 0.01 would place millions of
  // cells: the cell is then drawn once, over the area, and the page ends.
  for (const double step : {0.0, 0.01}) {
    SCOPED_TRACE(step);
    const BitmapImage image =
        drawnPage(patternFile("/Pattern cs /P0 scn 20 20 100 60 re f", 1, kTwoColourCell, step));
    ASSERT_GT(image.width, 0);
    EXPECT_EQ(at(image, 70, 50), kRed);
    EXPECT_EQ(at(image, 70, 90), kWhite);
  }
}

TEST(DSConversionPatterns, PackagesHoldTheCellsInTheFilledFrame) {
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  ardix::testing::ScopedConfigurationHome home;
  Converted converted(patternFile("/Pattern cs /P0 scn 20 20 100 60 re f", 1, kTwoColourCell),
                      ConversionTypeIDML);
  ASSERT_FALSE(converted.destination.empty());
  const std::vector<std::string> problems = ardix::testing::packageProblems(converted.destination);
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  const fs::path unpacked = converted.folder.path() / "unpacked";
  toolOutput("unzip -q -o " + quoted(converted.destination) + " -d " + quoted(unpacked));
  int32_t rectangles = 0;
  for (const auto &entry : fs::directory_iterator(unpacked / "Spreads")) {
    const std::string spread = ardix::testing::fileText(entry.path());
    for (size_t at = spread.find("<Rectangle "); at != std::string::npos;
         at = spread.find("<Rectangle ", at + 1))
      ++rectangles;
  }
  // Two squares in each of the 60 cells.
  EXPECT_GE(rectangles, 120);
}

}  // namespace
