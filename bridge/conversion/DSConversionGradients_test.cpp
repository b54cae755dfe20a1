// Shadings of a small PDF made here converted to an IDML package: one
// Gradient per distinct gradient in Graphic.xml ("Gradient 01", "Gradient
// 02" ...), equal gradients sharing one, each GradientStop naming a colour
// the package writes and its Location the stop's location x 100; the
// package passes the whole-package checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::attribute;
using ardix::testing::quoted;
using ardix::testing::RecordingConversionDelegate;
using ardix::testing::TemporaryDirectory;
using ardix::testing::TerminalCallback;
using ardix::testing::toolOutput;

// A page with five shaded areas: a red-to-blue axial shading twice (sh and
// a shading pattern), a three-stop stitched one, a radial one and one
// shrinking to a point.
std::string gradientFile() {
  // W n between q and Q clips each sh area, and Q drops that clip before the next area is painted.
  // The second area needs no clip: it is a plain rectangle fill with /P0 as its colour.
  const std::string content =
      "q 10 10 60 40 re W n /Sh0 sh Q "
      "/Pattern cs /P0 scn 80 10 60 40 re f "
      "q 150 10 60 40 re W n /Sh1 sh Q "
      "q 10 60 60 40 re W n /Sh2 sh Q "
      "q 80 60 60 40 re W n /Sh3 sh Q";
  ardix::testing::PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.addObject(
      3,
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 220 110] /Contents 4 0 R /Resources << "
      "/Shading << /Sh0 10 0 R /Sh1 12 0 R /Sh2 16 0 R /Sh3 17 0 R >> /Pattern << /P0 18 0 R >> >> "
      ">>");
  // /Length comes from the finished string, so the content can be edited without counting bytes by
  // hand.
  pdf.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                       "\nendstream");
  pdf.addObject(10,
                "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 70 0] /Function 11 0 R >>");
  pdf.addObject(11, "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>");
  pdf.addObject(
      12, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [150 0 210 0] /Function 13 0 R >>");
  // Bounds [0.4] splits the domain between functions 14 and 15, and Encode stretches each part to
  // 0..1. Function 14 ends in the green that function 15 starts with, so there are three stops:
  // yellow at 0, green at 0.4 and black at 1.
  pdf.addObject(13,
                "<< /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] /Functions [14 0 "
                "R 15 0 R] >>");
  pdf.addObject(14, "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 0] /N 1 >>");
  pdf.addObject(15, "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 0] /N 1 >>");
  pdf.addObject(
      16,
      "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [40 80 0 40 80 30] /Function 11 0 R >>");
  // The circle shrinks from radius 181 about the origin to a point at (110, 80), the middle of the
  // last rectangle. That rectangle's farthest corner, (140, 100), is about 172 from the origin, so
  // the whole area lies within the large circle.
  pdf.addObject(
      17,
      "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 181 110 80 0] /Function 11 0 R >>");
  // The pattern's shading equals Sh0 in space: the same gradient.
  pdf.addObject(18,
                "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                "/Coords [80 0 140 0] /Function 11 0 R >> >>");
  pdf.endRevision();
  return pdf.text();
}

// Returns the start tags of the named elements in document order, nested ones included, each
// without its closing '>'. The space in the search string keeps "Gradient" from matching
// "GradientStop"; it also means a tag without attributes is not found.
std::vector<std::string> elements(const std::string &part, const std::string &name) {
  std::vector<std::string> found;
  for (size_t at = part.find("<" + name + " "); at != std::string::npos;
       at = part.find("<" + name + " ", at + 1)) {
    found.push_back(part.substr(at, part.find('>', at) - at));
  }
  return found;
}

TEST(DSConversionGradients, ShadingsBecomeSharedGradientsWithWrittenStopColours) {
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  TemporaryDirectory folder;
  const fs::path source = folder.path() / "Gradients.pdf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the controller opens it.
  std::ofstream(source, std::ios::binary) << gradientFile();
  // Declared before the controller, which is given its address, so that it is destroyed after the
  // controller.
  RecordingConversionDelegate delegate;
  auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
      source.string(), folder.path().string(), ConversionTypeIDML, {}, &delegate));
  controller->prepareConversion();
  controller->dispose();
  // The callbacks are read without further waiting, so they must have arrived by the time dispose
  // returns. A fatal check, because the next line indexes the list.
  ASSERT_EQ(delegate.terminals.size(), 1u);
  ASSERT_EQ(delegate.terminals[0].kind, TerminalCallback::Finished);
  const fs::path package = delegate.terminals[0].destination;
  const std::vector<std::string> problems = ardix::testing::packageProblems(package);
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());

  const fs::path unpacked = folder.path() / "unpacked";
  toolOutput("unzip -q -o " + quoted(package) + " -d " + quoted(unpacked));
  const std::string graphic = ardix::testing::fileText(unpacked / "Resources" / "Graphic.xml");
  const std::vector<std::string> gradients = elements(graphic, "Gradient");
  // Red to blue (sh and pattern alike), the stitched one, and two radial.
  ASSERT_EQ(gradients.size(), 4u);
  // The order matters beyond the names: the stop indexes further down count on the red-to-blue
  // gradient coming first and the stitched one second.
  EXPECT_EQ(attribute(gradients[0], "Name"), "Gradient 01");
  EXPECT_EQ(attribute(gradients[1], "Name"), "Gradient 02");
  EXPECT_EQ(attribute(gradients[0], "Type"), "Linear");
  EXPECT_EQ(attribute(gradients[2], "Type"), "Radial");
  EXPECT_EQ(attribute(gradients[3], "Type"), "Radial");

  std::set<std::string> colours;
  for (const std::string &element : elements(graphic, "Color"))
    colours.insert(attribute(element, "Self"));
  for (const std::string &element : elements(graphic, "Swatch"))
    colours.insert(attribute(element, "Self"));
  const std::vector<std::string> stops = elements(graphic, "GradientStop");
  // Stops are listed gradient by gradient, so indexes 0 and 1 belong to the first and 2 to 4 to
  // the stitched one.
  ASSERT_EQ(stops.size(), 2u + 3u + 2u + 2u);
  for (const std::string &stop : stops) {
    EXPECT_EQ(colours.count(attribute(stop, "StopColor")), 1u) << stop;
  }
  // The stitched gradient's stops lie at 0, 40 and 100.
  EXPECT_EQ(attribute(stops[2], "Location"), "0");
  // The bound 0.4 of function 13, times 100.
  EXPECT_EQ(attribute(stops[3], "Location"), "40");
  EXPECT_EQ(attribute(stops[4], "Location"), "100");

  // Five gradient-filled frames, two of them in the first gradient.
  int32_t inFirst = 0;
  int32_t filled = 0;
  std::set<std::string> gradientSelves;
  for (const std::string &gradient : gradients) gradientSelves.insert(attribute(gradient, "Self"));
  for (const auto &entry : fs::directory_iterator(unpacked / "Spreads")) {
    const std::string spread = ardix::testing::fileText(entry.path());
    // The search covers several item kinds because the test does not fix which one a shaded area
    // becomes.
    for (const char *name : {"Rectangle", "Polygon", "GraphicLine", "Oval"}) {
      for (const std::string &item : elements(spread, name)) {
        const std::string fill = attribute(item, "FillColor");
        // Items filled with anything but one of the four gradients are not counted.
        if (gradientSelves.count(fill) == 0) continue;
        ++filled;
        if (fill == attribute(gradients[0], "Self")) ++inFirst;
      }
    }
  }
  EXPECT_EQ(filled, 5);
  EXPECT_EQ(inFirst, 2);
}

}  // namespace
