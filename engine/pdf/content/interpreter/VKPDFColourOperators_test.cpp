/*
 * Interprets one-page files built from short content strings and checks which colours the
 * operators leave behind. The page is read in full first; fills then turns its drawings, in
 * painting order, into the colour-list entry and tint of each, and the tests compare names,
 * entries and tints. Colours that no drawing shows, such as the stroke colour or a pattern mark,
 * are read from the graphics state as the end of the content left it.
 */
#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

std::string nameOf(const VKPDFColorEntry &color) {
  char text[kVKCStringBufferSize];
  VKPDFColorEntryNameUTF8(&color, text);
  return text;
}

// The colour-list entry and tint each drawing was filled with.
struct Fill {
  std::string name;
  // Points into the colour list of the page's context, so the InterpretedPage must outlive it.
  // Equal pointers show that two drawings share one entry.
  const VKPDFColorEntry *entry;
  double tint;
};

// Gives one element per recorded drawing, stroked ones included, so indexes follow the painting
// operators. A colour id without a list entry gives an empty name and a null pointer.
std::vector<Fill> fills(const InterpretedPage &page) {
  std::vector<Fill> result;
  for (const VKPDFPageObject &record : page.drawings()) {
    const VKPDFColorEntry *entry = VKPDFColorListEntry(page.context, record.paint.fillColorId);
    result.push_back({entry == nullptr ? "" : nameOf(*entry), entry, record.paint.fillTint});
  }
  return result;
}

const std::string kSpaces =
    "/Resources << /ColorSpace << /Spot 10 0 R /Inks 11 0 R /All 12 0 R /ICC 14 0 R >> >>";
// The objects are numbered from 10 in this order, and the references rely on it: the DeviceN space
// at 11 finds its function at 13, the ICC space at 14 its stream at 15. The function's /Length
// counts the 15 bytes of its text and must change with it.
const std::vector<std::string> kSpaceObjects = {
    "[/Separation /Spot#20Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 "
    "0.5 1 0] /N 1 >>]",
    "[/DeviceN [/Cyan /Spot#20Green] /DeviceCMYK 13 0 R]",
    "[/Separation /All /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 1 1 1] /N "
    "1 >>]",
    "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length 15 >>\nstream\n{ 0.8 "
    "mul 0 0 }\nendstream",
    "[/ICCBased 15 0 R]",
    "<< /N 3 /Length 0 >>\nstream\n\nendstream"};

TEST(VKPDFColourOperators, SetsDeviceColoursAndClampsOperands) {
  InterpretedPage page(
      onePageFile("0.5 g 0 0 10 10 re f 1 0 0 rg 0 0 10 10 re f 0.5 0 0 0 k 0 0 10 10 re f 1 0 0 0 "
                  "k 0 0 10 10 re f "
                  "2 -1 0.25 rg 0 0 10 10 re f 0.2 0.4 0 0 k 0 0 10 10 re f"));
  const std::vector<Fill> drawn = fills(page);
  // Stops the test here on a wrong count, since the lines below index the vector unchecked.
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[0].name, "Black");
  // Grey is kept as an amount of black: 0.5 g gives a tint of 1 - 0.5.
  EXPECT_DOUBLE_EQ(drawn[0].tint, 0.5);
  EXPECT_EQ(drawn[1].name, "Red");
  EXPECT_EQ(drawn[2].name, "Cyan");
  EXPECT_DOUBLE_EQ(drawn[2].tint, 0.5);
  // 0.5 0 0 0 k and 1 0 0 0 k differ in tint alone and must not list Cyan twice.
  EXPECT_EQ(drawn[3].entry, drawn[2].entry);
  EXPECT_DOUBLE_EQ(drawn[3].tint, 1);
  // Out-of-range operands are limited to 0 ... 1.
  EXPECT_EQ(drawn[4].name, "R=255 G=0 B=64");
  EXPECT_EQ(drawn[5].name, "C=20 M=40 Y=0 K=0");
  const VKPDFColourState &colour = page.page->reading->graphicsState.colour;
  // The last k is still in force when the page ends: 0.2 * 65535 = 13107.
  EXPECT_EQ(colour.fillColor.cmyk[0], 13107);
}

TEST(VKPDFColourOperators, ColoursSpotAndMultiInkSpaces) {
  InterpretedPage page(
      onePageFile("/Spot cs 0.4 sc 0 0 10 10 re f /Spot cs 1 scn 0 0 10 10 re f /Inks cs 0.5 1 scn "
                  "0 0 10 10 re f "
                  "/All cs 1 sc 0 0 10 10 re f /DeviceRGB cs 0 0 1 sc 0 0 10 10 re f /ICC cs 0 1 0 "
                  "sc 0 0 10 10 re f "
                  "/DeviceGray CS 0.5 SC 0 0 10 10 re S",
                  kSpaces, kSpaceObjects));
  const std::vector<Fill> drawn = fills(page);
  ASSERT_EQ(drawn.size(), 7u);
  EXPECT_EQ(drawn[0].name, "Spot Orange");
  EXPECT_DOUBLE_EQ(drawn[0].tint, 0.4);
  // The entry holds the ink at full strength, so yellow is the 1 of /C1 although this square is
  // painted at 0.4.
  EXPECT_EQ(drawn[0].entry->cmyk[2], 65535);
  EXPECT_EQ(drawn[1].entry, drawn[0].entry);
  EXPECT_DOUBLE_EQ(drawn[1].tint, 1);
  // The DeviceN colour through its tint transform: C 0.5, M 0.8.
  EXPECT_EQ(drawn[2].entry->cmyk[0], 32767);
  // The function multiplies its top operand, turning 0.5 1 into 0.5 0.8, then pushes two zeros for
  // yellow and black. 0.8 * 65535 is 52428, while 0.5 * 65535 is 32767.5 and is stored without its
  // fraction.
  EXPECT_EQ(drawn[2].entry->cmyk[1], 52428);
  EXPECT_EQ(drawn[3].name, "[Registration]");
  EXPECT_EQ(drawn[4].name, "Blue");
  EXPECT_EQ(drawn[5].name, "Green");
  const VKPDFColourState &colour = page.page->reading->graphicsState.colour;
  EXPECT_EQ(nameOf(colour.strokeColor), "Black");
  EXPECT_DOUBLE_EQ(colour.strokeColor.tint, 0.5);
  // Each ink of the DeviceN space has its own entry.
  bool spotGreen = false;
  // No drawing is filled with the single ink, so the whole list is searched for it.
  for (int64_t index = 0; index < VKPDFColorListCount(page.context); ++index) {
    spotGreen = spotGreen || nameOf(*VKPDFColorListEntry(page.context, index)) == "Spot Green";
  }
  EXPECT_TRUE(spotGreen);
}

TEST(VKPDFColourOperators, AppliesTheCountRuleNamedOperandsAndPatternMarks) {
  InterpretedPage page(
      onePageFile("/DeviceRGB cs 0.2 0.4 0.6 0.8 sc 0 0 10 10 re f /DeviceRGB cs 0.2 0.4 0.6 "
                  "/Named scn 0 0 10 10 re f "
                  "/Pattern cs /P0 scn /DeviceGray CS 0.5 0.25 SC",
                  "/Resources << /Pattern << /P0 10 0 R >> >>",
                  {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                   "/YStep 10 /Length 0 >>\n"
                   "stream\n\nendstream"}));
  const std::vector<Fill> drawn = fills(page);
  // The pattern and the grey stroke are set after the last f, so they add no drawing and show in
  // the final state alone.
  ASSERT_EQ(drawn.size(), 2u);
  // Four operands on an RGB space: the count rule sets CMYK from them.
  const uint16_t cmyk[4] = {13107, 26214, 39321, 52428};
  for (int index = 0; index < 4; ++index) EXPECT_EQ(drawn[0].entry->cmyk[index], cmyk[index]);
  // Numbers before a name operand still colour scn; the name names the colour.
  EXPECT_EQ(drawn[1].name, "Named");
  const uint16_t rgb[3] = {13107, 26214, 39321};
  for (int index = 0; index < 3; ++index) EXPECT_EQ(drawn[1].entry->rgb[index], rgb[index]);
  const VKPDFColourState &colour = page.page->reading->graphicsState.colour;
  // The mark must outlast the scn that selected /P0, as running the pattern's cell depends on it.
  EXPECT_NE(colour.fillColor.flags & kVKPDFColorPattern, 0);
  // Two operands on a grey space: the count rule finds no RGB or CMYK, so
  // the stroke is the grey of the first: Black at half tint.
  EXPECT_EQ(nameOf(colour.strokeColor), "Black");
  EXPECT_DOUBLE_EQ(colour.strokeColor.tint, 0.5);
}

TEST(VKPDFColourOperators, QRestoresTheColourOfEachSavedLevel) {
  // Levels that leave the colour alone share its saved copy; each Q must
  // still give back the colour of its own q.
  InterpretedPage page(onePageFile(
      "1 0 0 rg q 0 1 0 rg q q 0 0 1 rg 0 0 10 10 re f Q 0 0 10 10 re f Q 0 0 10 10 re f Q "
      "0 0 10 10 re f q Q 0 0 10 10 re f q 0 0 1 RG Q q 0 g 1 g Q 0 0 10 10 re f"));
  const std::vector<Fill> drawn = fills(page);
  ASSERT_EQ(drawn.size(), 6u);
  // Blue is painted two levels inside green. The first Q returns to green, the second ends a level
  // that set no colour and stays green, and the third reaches red. The last two squares show that
  // an empty q Q, and a level that changes the fill twice, both give red back.
  const char *expected[] = {"Blue", "Green", "Green", "Red", "Red", "Red"};
  for (size_t index = 0; index < drawn.size(); ++index)
    EXPECT_EQ(drawn[index].name, expected[index]) << index;
  const VKPDFColourState &colour = page.page->reading->graphicsState.colour;
  // The blue set by RG lies between q and Q, so the stroke is back at its start colour.
  EXPECT_EQ(nameOf(colour.strokeColor), "Black");
}

}  // namespace
