// The colours of hand-made files and of the sample files with Separation
// spaces, compared with what mutool trace reports: every Separation or
// DeviceN colourant the trace fills or strokes with has a colour-list entry
// of its name, and device colours agree within 1/255.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;
using ardix::testing::toolOutput;

// The shell gives a non-zero status when the command cannot be found, which lets the tests skip
// instead of fail.
bool mutoolMissing() { return std::system("mutool -v >/dev/null 2>&1") != 0; }

// One filled or stroked element of the trace.
struct Painted {
  std::string element;  // fill_path, stroke_path, fill_text ...
  std::string space;
  std::vector<double> values;
};

// The text of attribute key="..." in the element, or "".
std::string attribute(const std::string &element, const std::string &key) {
  // The leading space and the =" after the key make the match exact: looking for "color" does not
  // stop at "colorspace". Those three extra characters are the 3 added to the key's length below.
  const size_t start = element.find(" " + key + "=\"");
  if (start == std::string::npos) return "";
  const size_t valueStart = start + key.size() + 3;
  const size_t valueEnd = element.find('"', valueStart);
  return valueEnd == std::string::npos ? "" : element.substr(valueStart, valueEnd - valueStart);
}

// Scans the output for <...> elements without parsing it as XML, and keeps the paint elements in
// the order they were drawn. Callers rely on that order to pair them with the page's drawings.
std::vector<Painted> trace(const std::filesystem::path &file, const std::string &pages) {
  const std::string text = toolOutput("mutool trace '" + file.string() + "' " + pages);
  std::vector<Painted> result;
  size_t position = 0;
  while ((position = text.find('<', position)) != std::string::npos) {
    const size_t end = text.find('>', position);
    if (end == std::string::npos) break;
    const std::string element = text.substr(position + 1, end - position - 1);
    position = end;
    const std::string kind = element.substr(0, element.find(' '));
    // Closing tags drop out here too, since their kind starts with a slash.
    if (kind != "fill_path" && kind != "stroke_path" && kind != "fill_text" &&
        kind != "stroke_text")
      continue;
    Painted painted{kind, attribute(element, "colorspace"), {}};
    std::istringstream values(attribute(element, "color"));
    double value = 0;
    while (values >> value) painted.values.push_back(value);
    result.push_back(painted);
  }
  return result;
}

// The comma-separated parts of the parentheses after the first occurrence
// of prefix, nested parentheses kept whole.
std::vector<std::string> arguments(const std::string &space, const std::string &prefix) {
  // For "DeviceN(2,DeviceCMYK,A,B)" and the prefix "DeviceN" the parts are "2", "DeviceCMYK", "A"
  // and "B". An alternate such as "ICCBased(4,x)" stays one part, because its comma is met at
  // depth 1.
  std::vector<std::string> parts;
  size_t position = space.find(prefix + "(");
  if (position == std::string::npos) return parts;
  position += prefix.size() + 1;
  int depth = 0;
  std::string part;
  for (; position < space.size(); ++position) {
    const char character = space[position];
    // Tested before the depth is lowered, so only the parenthesis that closes the prefix's own
    // list ends the scan.
    if (character == ')' && depth == 0) break;
    if (character == '(') ++depth;
    if (character == ')') --depth;
    if (character == ',' && depth == 0) {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(character);
    }
  }
  // No comma follows the last part, so it is added here; empty parentheses therefore give one
  // empty part, not none.
  parts.push_back(part);
  return parts;
}

// The colourant names of a Separation(alternate,name) or
// DeviceN(n,alternate,names...) space, also inside an Indexed space.
std::vector<std::string> colourantNames(const std::string &space) {
  std::vector<std::string> names;
  const std::vector<std::string> separation = arguments(space, "Separation");
  if (separation.size() == 2) names.push_back(separation[1]);
  const std::vector<std::string> deviceN = arguments(space, "DeviceN");
  // Parts 0 and 1 are the count and the alternate space, so names start at 2. With no DeviceN in
  // the text the list is empty and the loop does not run.
  for (size_t index = 2; index < deviceN.size(); ++index) names.push_back(deviceN[index]);
  return names;
}

// Collects both the entry's name and its source name, so a colourant counts as listed when the
// trace's spelling matches either of them.
std::set<std::string> listedNames(VKPDFContext *context) {
  std::set<std::string> names;
  for (int64_t index = 0; index < VKPDFColorListCount(context); ++index) {
    const VKPDFColorEntry &entry = *VKPDFColorListEntry(context, index);
    char text[kVKCStringBufferSize];
    VKPDFColorEntryNameUTF8(&entry, text);
    names.insert(text);
    VKUniStrToUTF8Chars(entry.sourceName.units, entry.sourceName.count, text);
    if (text[0] != 0) names.insert(text);
  }
  return names;
}

// The name a colourant is listed under: "All" is the registration colour,
// "None" is never listed. Gives the number of colourants checked.
int expectColourantsListed(const std::vector<Painted> &painted,
                           const std::set<std::string> &listed) {
  // Counted so that callers can tell a real pass from one where the trace held no colourants and
  // nothing was compared.
  int checked = 0;
  for (const Painted &each : painted) {
    for (const std::string &name : colourantNames(each.space)) {
      if (name == "None") continue;
      const std::string expected = name == "All" ? "[Registration]" : name;
      EXPECT_TRUE(listed.count(expected) != 0) << each.space << " lacks " << expected;
      ++checked;
    }
  }
  return checked;
}

// The device colour of a record's paint: the listed colour at the tint.
void expectDeviceColour(const Painted &painted, const VKPDFColorEntry &entry, double tint) {
  // One step of an 8-bit component, plus a sliver so that a difference of exactly 1/255 is not
  // lost to rounding.
  constexpr double kTolerance = 1.0 / 255 + 1e-9;
  if (painted.space == "DeviceRGB" && painted.values.size() == 3) {
    // Tinting changes the array in place, so it works on a copy and leaves the list entry as it
    // was.
    uint16_t rgb[3] = {entry.rgb[0], entry.rgb[1], entry.rgb[2]};
    VKTintRGB16(rgb, tint);
    for (int index = 0; index < 3; ++index)
      EXPECT_NEAR(rgb[index] / 65535.0, painted.values[index], kTolerance);
  } else if (painted.space == "DeviceCMYK" && painted.values.size() == 4) {
    uint16_t cmyk[4] = {entry.cmyk[0], entry.cmyk[1], entry.cmyk[2], entry.cmyk[3]};
    VKTintCMYK16(cmyk, tint);
    for (int index = 0; index < 4; ++index)
      EXPECT_NEAR(cmyk[index] / 65535.0, painted.values[index], kTolerance);
  } else if (painted.space == "DeviceGray" && painted.values.size() == 1) {
    // Grey is compared through the black ink, its complement: "0.25 g" should give a black near
    // 0.75 * 65535, and 1 - 0.75 is the 0.25 traced. A paint in a space other than the three
    // device ones is not compared here.
    uint16_t cmyk[4] = {entry.cmyk[0], entry.cmyk[1], entry.cmyk[2], entry.cmyk[3]};
    VKTintCMYK16(cmyk, tint);
    EXPECT_NEAR(1 - cmyk[3] / 65535.0, painted.values[0], kTolerance);
  }
}

TEST(VKPDFColourTrace, HandMadeSpotColoursAndDeviceColours) {
  if (mutoolMissing()) GTEST_SKIP() << "mutool is not installed";
  // The strings at the end are objects 10 to 14 in order, which the resources and the spaces refer
  // to by number; inserting one means renumbering those references. #20 is a space within a PDF
  // name.
  const std::string file = onePageFile(
      "/CS0 cs 0.5 scn 10 10 20 20 re f /CS0 CS 1 SCN 40 10 20 20 re S /CS1 cs 0.2 0.7 scn 70 10 "
      "20 20 re f "
      "/CS2 cs 1 sc 100 10 20 20 re f 0.25 g 120 10 10 10 re f 1 0 0.5 rg 130 10 10 10 re f "
      "0.1 0.2 0.3 0.4 k 150 10 10 10 re f 0.3 G 160 10 10 10 re S 0 0.5 1 RG 170 10 10 10 re S "
      "0.7 0.2 0.1 0 k 180 10 10 10 re f",
      "/Resources << /ColorSpace << /CS0 10 0 R /CS1 11 0 R /CS2 12 0 R >> >>",
      {"[/Separation /PANTONE#20185#20C /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
       "/C1 [0 0.91 0.76 0] /N 1 >>]",
       "[/DeviceN [/Spot#20One /Spot#20Two] /DeviceCMYK 13 0 R]",
       "[/Separation /All /DeviceCMYK 14 0 R]",
       "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length 52 >>\nstream\n"
       "{ 2 copy add 2 div 3 1 roll 0.3 mul exch 0.6 mul 0 }\nendstream",
       "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Length 15 >>\nstream\n{ dup dup "
       "dup }\nendstream"});
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("ardix-colour-trace-" + std::to_string(getpid()) + ".pdf");
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // mutool opens the file.
  std::ofstream(path, std::ios::binary) << file;
  const std::vector<Painted> painted = trace(path, "1");
  std::filesystem::remove(path);
  InterpretedPage page(file);
  const std::vector<VKPDFPageObject> drawings = page.drawings();
  // Fatal, because the loop below pairs the two lists by index and would run past the shorter one.
  ASSERT_EQ(painted.size(), drawings.size());
  ASSERT_EQ(painted.size(), 10u);
  // Five colourants: the /CS0 fill and stroke give one each, the /CS1 fill gives two, and /All
  // gives one.
  EXPECT_EQ(expectColourantsListed(painted, listedNames(page.context)), 5);
  for (size_t index = 0; index < painted.size(); ++index) {
    SCOPED_TRACE(painted[index].space);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    const bool stroke = painted[index].element.rfind("stroke", 0) == 0;
    const VKPDFPaint &paint = drawings[index].paint;
    const VKPDFColorEntry *entry =
        VKPDFColorListEntry(page.context, stroke ? paint.strokeColorId : paint.fillColorId);
    ASSERT_NE(entry, nullptr);
    expectDeviceColour(painted[index], *entry, stroke ? paint.strokeTint : paint.fillTint);
  }
}

TEST(VKPDFColourTrace, SampleFilesWithSeparations) {
  if (mutoolMissing()) GTEST_SKIP() << "mutool is not installed";
  for (const char *name : {"pdf/pdfplumber-issue-71-duplicate-chars-2.pdf",
                           "pdf/pdfjs-TAMReview.pdf", "pdf/pdfjs-issue1985.pdf"}) {
    const std::filesystem::path path = ardix::testing::corpusFile(name);
    ARDIX_REQUIRE_SHARED(path);
    SCOPED_TRACE(name);
    std::ifstream input(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(input)),
                            std::istreambuf_iterator<char>());
    InterpretedPage document(bytes);
    // The first three pages at most.
    const size_t pages = std::min<size_t>(document.context->pages.size(), 3);
    // Starts at the second page; with three pages it reads indices 1 and 2, while the trace below
    // covers pages 1 to 3.
    for (size_t index = 1; index < pages; ++index)
      VKPDFReadPage(document.context, &document.context->pages[index]);
    // At least one colourant must have been checked, or a sample whose trace came back empty would
    // pass unnoticed.
    EXPECT_GT(expectColourantsListed(trace(path, "1-" + std::to_string(pages)),
                                     listedNames(document.context)),
              0);
  }
}

}  // namespace
