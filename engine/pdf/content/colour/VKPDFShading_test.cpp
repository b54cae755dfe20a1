// Shading and pattern records read from small files made here, their
// gradients (kind, stops, locations, midpoints, colours), and the sh and
// pattern fills of the interpreter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/model/VKModelCodes.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFShading.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/content/objects/VKPDFImageExtraction.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

const std::string kShadingResources = "/Resources << /Shading << /Sh0 10 0 R >> >>";
const std::string kPatternResources = "/Resources << /Pattern << /P0 10 0 R >> >>";

std::string redToBlue(const std::string &exponent) {
  return "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N " + exponent + " >>";
}

std::string axial(const std::string &extra) {
  return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function 11 0 R " + extra +
         " >>";
}

// A stream shading of the type with length bytes of data.
std::string streamShading(int type, int length) {
  return "<< /ShadingType " + std::to_string(type) +
         " /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
         " /Decode [0 1 0 1 0 1 0 1 0 1] /Length " +
         std::to_string(length) + " >>\nstream\n" + std::string(static_cast<size_t>(length), 'x') +
         "\nendstream";
}

// The last drawing of the page that places an image.
std::optional<VKPDFPageObject> lastImage(const InterpretedPage &page) {
  std::optional<VKPDFPageObject> found;
  for (const VKPDFPageObject &drawing : page.drawings()) {
    if (drawing.image != nullptr) found = drawing;
  }
  return found;
}

const VKPDFShading *cachedShading(const InterpretedPage &page, int32_t number) {
  return static_cast<const VKPDFShading *>(
      VKPDFCachedResource(page.context, kVKPDFResourceShading, number));
}

const VKPDFPattern *cachedPattern(const InterpretedPage &page, int32_t number) {
  return static_cast<const VKPDFPattern *>(
      VKPDFCachedResource(page.context, kVKPDFResourcePattern, number));
}

std::vector<VKPDFGradientStop> stopsOf(VKData *list) {
  int64_t count = 0;
  VKPDFGradientStop *stops = VKPDFGradientStops(VKPDFGradientOf(list), &count);
  return std::vector<VKPDFGradientStop>(stops, stops + count);
}

// The RGB of a stop's colour, as 8-bit values.
std::vector<int> rgbOf(const InterpretedPage &page, const VKPDFGradientStop &stop) {
  const VKPDFColorEntry *entry = VKPDFColorListEntry(page.context, stop.colorIndex);
  if (entry == nullptr) return {};
  return {entry->rgb[0] / 257, entry->rgb[1] / 257, entry->rgb[2] / 257};
}

struct GradientCase {
  const char *what;
  std::vector<std::string> objects;  // objects 10, 11 ...; 10 is the shading
  int32_t kind;
  std::vector<double> locations;
  std::vector<double> midpoints;
  std::vector<std::vector<int>> colours;  // RGB of each stop; empty: not compared
};

TEST(VKPDFShadingGradient, KindsStopsAndColoursFollowTheShading) {
  const std::vector<int> red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
  const GradientCase cases[] = {
      {"axial, exponent 1",
       {axial(""), redToBlue("1")},
       kLinearKind,
       {0, 1},
       {0.5, 0.5},
       {red, blue}},
      {"axial, exponent 2",
       {axial(""), redToBlue("2")},
       kLinearKind,
       {0, 1},
       {std::sqrt(0.5), 0.5},
       {red, blue}},
      {"axial along the unit axis",
       {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function 11 0 R >>",
        "<< /FunctionType 2 /Domain [0 1] /Encode [0 1 0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"},
       kReversedKind,
       {0, 1},
       {0.5, 0.5},
       {red, blue}},
      {"/Encode 1 0 exchanges the stops",
       {axial(""),
        "<< /FunctionType 2 /Domain [0 1] /Encode [1 0] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"},
       kLinearKind,
       {0, 1},
       {0.5, 0.5},
       {blue, red}},
      {"three stitched sub-functions",
       {axial(""),
        "<< /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.6] /Encode [0 1 0 1 0 1]"
        " /Functions [12 0 R 13 0 R 14 0 R] >>",
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >>",
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >>",
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 0 0] /N 1 >>"},
       kReversedKind,
       {0, 0.3, 0.6, 1},
       {0.15, 0.45, 0.8, 0.5},
       {red, green, blue, red}},
      {"radial shrinking to a point",
       {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 181 40 30 0] /Function 11 0 R >>",
        redToBlue("1")},
       kOutsideKind,
       {0, 1},
       {0.6667, 0.5},
       {red, blue}},
      // A radial gradient's stop 0 lies at its centre: the smaller circle.
      {"radial growing from a point",
       {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] /Function 11 0 R >>",
        redToBlue("1")},
       kFivePointKind,
       {0, 1},
       {0.5, 0.5},
       {red, blue}},
      {"radial shrinking to a point",
       {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 40 50 50 0] /Function 11 0 R >>",
        redToBlue("1")},
       kFivePointKind,
       {0, 1},
       {0.5, 0.5},
       {blue, red}},
      {"radial between two rings",
       {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 10 50 50 40] /Function 11 0 R >>",
        redToBlue("1")},
       kFivePointKind,
       {0, 1},
       {0.5, 0.5},
       {red, blue}},
      {"free-form, /Length 28",
       {streamShading(4, 28)},
       kFourPointKind,
       {0, 1},
       {0.5, 0.5},
       {{255, 255, 255}, {0, 0, 0}}},
      {"free-form, /Length 29", {streamShading(4, 29)}, kRectangleEndKind, {0, 1}, {0.5, 0.5}, {}},
      {"mesh (type 6)", {streamShading(6, 40)}, kLinearKind, {0, 1}, {0.5, 0.5}, {}},
  };
  for (const GradientCase &c : cases) {
    InterpretedPage page(onePageFile("q Q", kShadingResources, c.objects));
    const VKPDFShading *shading = cachedShading(page, 10);
    ASSERT_NE(shading, nullptr) << c.what;
    const VKPDFGradient *gradient = VKPDFGradientOf(shading->gradient);
    ASSERT_NE(gradient, nullptr) << c.what;
    EXPECT_EQ(gradient->kind, c.kind) << c.what;
    const std::vector<VKPDFGradientStop> stops = stopsOf(shading->gradient);
    ASSERT_EQ(stops.size(), c.locations.size()) << c.what;
    EXPECT_EQ(gradient->stopCount, static_cast<int32_t>(stops.size())) << c.what;
    for (size_t index = 0; index < stops.size(); ++index) {
      EXPECT_NEAR(stops[index].location, c.locations[index], 1e-9) << c.what << " stop " << index;
      EXPECT_NEAR(stops[index].midpoint, c.midpoints[index], 1e-4) << c.what << " stop " << index;
      EXPECT_EQ(stops[index].opacity, 1.0) << c.what;
      if (!c.colours.empty()) {
        EXPECT_EQ(rgbOf(page, stops[index]), c.colours[index]) << c.what << " stop " << index;
      }
    }
  }
}

// A grey shading's end colours are grey levels: black ink at 1 - the level
// (paper at level 1), whether given directly, through a stitching function
// or in a CalGray space.
TEST(VKPDFShadingGradient, GreyEndColoursAreBlackInkAtTheirLevel) {
  const std::string greyToWhite = "<< /FunctionType 2 /Domain [0 1] /C0 [0.25] /C1 [1] /N 1 >>";
  const std::vector<std::vector<std::string>> files = {
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function 11 0 R >>",
       greyToWhite},
      {"<< /ShadingType 2 /ColorSpace [/CalGray << /WhitePoint [1 1 1] >>] /Coords [0 0 100 0] "
       "/Function 11 0 R >>",
       greyToWhite},
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function 11 0 R >>",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [12 0 R 12 0 "
       "R] >>",
       greyToWhite},
  };
  for (const std::vector<std::string> &objects : files) {
    SCOPED_TRACE(objects[0]);
    InterpretedPage page(onePageFile("q Q", kShadingResources, objects));
    const VKPDFShading *shading = cachedShading(page, 10);
    ASSERT_NE(shading, nullptr);
    const std::vector<VKPDFGradientStop> stops = stopsOf(shading->gradient);
    ASSERT_GE(stops.size(), 2u);
    const VKPDFColorEntry *black = VKPDFColorListEntry(page.context, stops[0].colorIndex);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->swatchId, kVKPDFSwatchBlack);
    EXPECT_NEAR(stops[0].tint, 0.75, 1e-3);
    const VKPDFColorEntry *paper = VKPDFColorListEntry(page.context, stops.back().colorIndex);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->swatchId, kVKPDFSwatchPaper);
  }
}

TEST(VKPDFShadingGradient, AColourAtTintZeroIsPaperAtFullTint) {
  InterpretedPage page(
      onePageFile("q Q", kShadingResources,
                  {"<< /ShadingType 2 /ColorSpace 12 0 R /Coords [0 0 100 0] /Function 11 0 R >>",
                   "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>",
                   "[/Separation /Gold /DeviceCMYK 13 0 R]",
                   "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>"}));
  const VKPDFShading *shading = cachedShading(page, 10);
  ASSERT_NE(shading, nullptr);
  const std::vector<VKPDFGradientStop> stops = stopsOf(shading->gradient);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].tint, 1.0);
  const VKPDFColorEntry *paper = VKPDFColorListEntry(page.context, stops[0].colorIndex);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->swatchId, kVKPDFSwatchPaper);
  EXPECT_EQ(stops[1].tint, 1.0);
  const VKPDFColorEntry *gold = VKPDFColorListEntry(page.context, stops[1].colorIndex);
  ASSERT_NE(gold, nullptr);
  EXPECT_NE(gold->swatchId, kVKPDFSwatchPaper);
}

TEST(VKPDFShadingRecords, PatternsKeepTheirCellAndShadingValues) {
  {
    InterpretedPage page(
        onePageFile("q Q", kPatternResources,
                    {"<< /PatternType 1 /PaintType 2 /TilingType 3 /BBox [0 0 10 10] /XStep 12.75"
                     " /YStep 10 /Matrix [2 0 0 2 5 6] /Resources << >> /Length 9 >>\nstream\n0 0 "
                     "1 1 re\nendstream"}));
    const VKPDFPattern *pattern = cachedPattern(page, 10);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->xStep, 12.75);
    EXPECT_EQ(pattern->yStep, 10);
    EXPECT_EQ(VKPDFPatternType(pattern), 1);
    EXPECT_EQ(VKPDFPatternPaintType(pattern), 2);
    EXPECT_EQ(VKPDFPatternTilingType(pattern), 3);
    EXPECT_EQ(pattern->matrix.a, 2);
    EXPECT_EQ(pattern->matrix.ty, 6);
    EXPECT_EQ(pattern->streamLength, 9);
    EXPECT_GT(pattern->streamOffset, 0);
  }
  {
    InterpretedPage page(
        onePageFile("q Q", kPatternResources,
                    {"<< /PatternType 1 /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream"}));
    const VKPDFPattern *pattern = cachedPattern(page, 10);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(VKPDFPatternPaintType(pattern), 1);
    EXPECT_EQ(VKPDFPatternTilingType(pattern), 1);
  }
  // A referenced and an inline /Shading: each read into the pattern, the
  // reading going on after it.
  const std::string shadingKeys =
      "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 181 10 10 0] /Function 12 0 R";
  const std::string patterns[] = {
      "<< /PatternType 2 /Shading 11 0 R /Matrix [2 0 0 2 0 0] >>",
      "<< /PatternType 2 /Shading << " + shadingKeys + " >> /Matrix [2 0 0 2 0 0] >>",
  };
  for (const std::string &text : patterns) {
    InterpretedPage page(
        onePageFile("q Q", kPatternResources, {text, "<< " + shadingKeys + " >>", redToBlue("1")}));
    const VKPDFPattern *pattern = cachedPattern(page, 10);
    ASSERT_NE(pattern, nullptr) << text;
    EXPECT_EQ(VKPDFPatternType(pattern), 2) << text;
    EXPECT_EQ(pattern->matrix.a, 2) << text;
    EXPECT_EQ(VKPDFShadingType(&pattern->shading), 3) << text;
    EXPECT_EQ(pattern->shading.colorSpace.function.coords[1][0], 181) << text;
    const VKPDFGradient *gradient = VKPDFGradientOf(pattern->shading.gradient);
    ASSERT_NE(gradient, nullptr) << text;
    EXPECT_EQ(gradient->kind, kOutsideKind) << text;
  }
}

TEST(VKPDFShadingRecords, HostileValuesGiveCleanResults) {
  {
    // A stitching function that lists itself.
    InterpretedPage page(
        onePageFile("/Sh0 sh", kShadingResources,
                    {axial(""),
                     "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1]"
                     " /Functions [11 0 R 11 0 R 11 0 R] >>"}));
    const VKPDFShading *shading = cachedShading(page, 10);
    ASSERT_NE(shading, nullptr);
    EXPECT_NE(VKPDFGradientOf(shading->gradient), nullptr);
  }
  {
    // Functions that each list the next twice, deeply: read once each.
    std::vector<std::string> objects = {axial("")};
    for (int level = 0; level < 30; ++level) {
      const std::string next = std::to_string(12 + level) + " 0 R";
      objects.push_back(
          "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" + next +
          " " + next + "] >>");
    }
    objects.push_back(redToBlue("1"));
    InterpretedPage page(onePageFile("/Sh0 sh", kShadingResources, objects));
    const VKPDFShading *shading = cachedShading(page, 10);
    ASSERT_NE(shading, nullptr);
    ASSERT_NE(shading->colorSpace.function.subFunctions, nullptr);
    EXPECT_LE(shading->colorSpace.function.subFunctions->count(), kVKPDFMaxShadingSubFunctions);
  }
  {
    std::string bounds, coords;
    for (int index = 0; index < 1000; ++index) bounds += std::to_string(index / 1000.0) + " ";
    for (int index = 0; index < 18; ++index) coords += std::to_string(index) + " ";
    InterpretedPage page(onePageFile(
        "/Sh0 sh", kShadingResources,
        {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + coords + "] /Function 11 0 R >>",
         "<< /FunctionType 3 /Domain [0 1] /Bounds [" + bounds +
             "] /Encode [0 1 0 1] /Functions [12 0 R 12 0 R] >>",
         redToBlue("1")}));
    const VKPDFShading *shading = cachedShading(page, 10);
    ASSERT_NE(shading, nullptr);
    EXPECT_EQ(shading->colorSpace.function.coordsCount, kVKPDFMaxShadingCoordPairs);
    EXPECT_EQ(shading->colorSpace.function.boundsCount, kVKPDFMaxShadingBounds);
  }
  {
    // A stream shading whose /Length runs past the end of the file.
    InterpretedPage page(onePageFile("/Sh0 sh", kShadingResources,
                                     {"<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate "
                                      "8 /Length 99999999 >>\nstream\nxx\nendstream"}));
    const VKPDFShading *shading = cachedShading(page, 10);
    ASSERT_NE(shading, nullptr);
    const VKPDFGradient *gradient = VKPDFGradientOf(shading->gradient);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->kind, kRectangleEndKind);
  }
  {
    // A pattern cell that fills with its own pattern starts no further
    // cells: each of the 10 x 10 cells over the area holds one ordinary
    // fill.
    const std::string cell = "/Pattern cs /P0 scn 0 0 5 5 re f";
    InterpretedPage page(onePageFile(
        "/Pattern cs /P0 scn 0 0 50 50 re f", kPatternResources,
        {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5"
         " /Resources << /Pattern << /P0 10 0 R >> >> /Length " +
         std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream"}));
    const std::vector<VKPDFPageObject> drawings = page.drawings();
    ASSERT_EQ(drawings.size(), 100u);
    for (const VKPDFPageObject &record : drawings)
      EXPECT_NE(record.objectFlags & kVKPDFObjectFlagPatternFill, 0u);
  }
}

// An uncoloured tiling pattern's cell paints in the colour given with the
// pattern (scn and SCN operands before the name, in the base space).
TEST(VKPDFShadingFills, UncolouredPatternCellsPaintInTheGivenColour) {
  const std::string resources =
      "/Resources << /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> /Pattern << /P0 10 0 R >> >>";
  const std::string cell = "0 0 1 1 re f 0 0 m 1 1 l S";
  const std::string pattern =
      "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1"
      " /Matrix [10 0 0 10 20 30] /Resources << >> /Length " +
      std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream";
  // A fill repeats the cell (a square and a line) over its 5 x 4 cells; a
  // stroke runs it once.
  struct Case {
    const char *content;
    std::vector<int> rgb;
    size_t drawings;
  } cases[] = {
      {"/CS0 cs 0 0 1 /P0 scn 10 10 50 40 re f", {0, 0, 255}, 40},
      {"/CS0 CS 0 1 0 /P0 SCN 10 10 50 40 re S", {0, 255, 0}, 2},
      // The colour applies to this pattern use only: a later use takes its own.
      {"/CS0 cs 0 0 1 /P0 scn /CS0 cs 1 0 0 /P0 scn 10 10 50 40 re f", {255, 0, 0}, 40},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.content);
    InterpretedPage page(onePageFile(test.content, resources, {pattern}));
    const std::vector<VKPDFPageObject> drawings = page.drawings();
    ASSERT_EQ(drawings.size(), test.drawings);
    for (const VKPDFPageObject &record : drawings) {
      const bool filled = (record.paint.flags & kVKPDFPaintFill) != 0;
      const VKPDFColorEntry *entry = VKPDFColorListEntry(
          page.context, filled ? record.paint.fillColorId : record.paint.strokeColorId);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ((std::vector<int>{entry->rgb[0] / 257, entry->rgb[1] / 257, entry->rgb[2] / 257}),
                test.rgb);
      EXPECT_EQ(entry->flags & kVKPDFColorPattern, 0);
    }
  }
}

TEST(VKPDFShadingFills, ShAndPatternFillsCarryTheShadingsGradient) {
  const std::vector<std::string> shading = {
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0 100] /Function 11 0 R >>",
      redToBlue("1")};
  {
    // sh under a clip: one object of the clip's bounds; sh again shares
    // the one gradient.
    InterpretedPage page(
        onePageFile("q 10 10 50 40 re W n /Sh0 sh Q q 10 10 50 40 re W n /Sh0 sh Q",
                    kShadingResources, shading));
    const std::vector<VKPDFPageObject> drawings = page.drawings();
    ASSERT_EQ(drawings.size(), 2u);
    const VKPDFShading *cached = cachedShading(page, 10);
    ASSERT_NE(cached, nullptr);
    for (const VKPDFPageObject &record : drawings) {
      EXPECT_NE(record.paint.flags & kVKPDFPaintShading, 0);
      EXPECT_NE(record.paint.flags & kVKPDFPaintFill, 0);
      EXPECT_EQ(record.paint.gradientList, cached->gradient);
      // The axis points up the page.
      EXPECT_NEAR(record.paint.blendAngle, 90, 1e-6);
      EXPECT_NEAR(record.bounds.left, 10, 1e-6);
      EXPECT_NEAR(record.bounds.right, 60, 1e-6);
    }
    EXPECT_EQ(cached->gradient->retainCount(), 3);
  }
  {
    // Under a CTM turned by 90 degrees an axis along x points up too.
    InterpretedPage page(onePageFile("q 0 1 -1 0 100 0 cm 0 0 50 40 re W n /Sh0 sh Q",
                                     kShadingResources, {axial(""), redToBlue("1")}));
    const std::vector<VKPDFPageObject> drawings = page.drawings();
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_NEAR(drawings[0].paint.blendAngle, 90, 1e-6);
  }
  {
    // A shading pattern: the filled path takes the pattern's gradient.
    InterpretedPage page(
        onePageFile("/Pattern cs /P0 scn 10 10 50 40 re f 70 10 20 20 re f", kPatternResources,
                    {"<< /PatternType 2 /Shading 11 0 R >>", shading[0], shading[1]}));
    const std::vector<VKPDFPageObject> drawings = page.drawings();
    ASSERT_EQ(drawings.size(), 2u);
    const VKPDFPattern *pattern = cachedPattern(page, 10);
    ASSERT_NE(pattern, nullptr);
    for (const VKPDFPageObject &record : drawings) {
      EXPECT_NE(record.paint.flags & kVKPDFPaintShading, 0);
      EXPECT_EQ(record.paint.gradientList, pattern->shading.gradient);
    }
  }
  {
    // A tiling pattern's cell runs in place of the fill, in the pattern's
    // space, once for every cell of the lattice over the filled area: the
    // 10-point cells from (20, 30) on cover 10 ... 60 by 10 ... 50 in 5 x 4.
    const std::string cell = "1 0 0 rg 0 0 1 1 re f";
    InterpretedPage page(onePageFile(
        "/Pattern cs /P0 scn 10 10 50 40 re f", kPatternResources,
        {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1"
         " /Matrix [10 0 0 10 20 30] /Resources << >> /Length " +
         std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream"}));
    const std::vector<VKPDFPageObject> drawings = page.drawings();
    ASSERT_EQ(drawings.size(), 20u);
    VKRect covered = drawings[0].bounds;
    for (const VKPDFPageObject &record : drawings) {
      EXPECT_NE(record.objectFlags & kVKPDFObjectFlagPatternFill, 0u);
      EXPECT_NEAR(record.bounds.right - record.bounds.left, 10, 1e-6);
      covered = {std::min(covered.top, record.bounds.top),
                 std::min(covered.left, record.bounds.left),
                 std::max(covered.bottom, record.bounds.bottom),
                 std::max(covered.right, record.bounds.right)};
      // A coloured cell paints in its own colour.
      const VKPDFColorEntry *fill = VKPDFColorListEntry(page.context, record.paint.fillColorId);
      ASSERT_NE(fill, nullptr);
      EXPECT_EQ(fill->rgb[0] / 257, 255);
      EXPECT_EQ(fill->rgb[2] / 257, 0);
    }
    EXPECT_NEAR(covered.left, 10, 1e-6);
    EXPECT_NEAR(covered.right, 60, 1e-6);
    EXPECT_NEAR(covered.bottom - covered.top, 40, 1e-6);
  }
}

// The tiling patterns of tracemonkey.pdf: each bar filled with a pattern
// repeats the pattern's cell (one image) along the bar. qpdf's uncompressed
// copy of the file gives each fill's rectangle and its pattern's matrix and
// step: every bar is one cell high and starts where its pattern's lattice
// does, so it needs as many cells as its width holds cells, the last one
// cut.
TEST(VKPDFShadingRecords, TracemonkeyPatternFillsRepeatTheirCellAlongTheBar) {
  const std::filesystem::path pdf = ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  const std::string expanded = ardix::testing::toolOutput("qpdf --qdf --object-streams=disable '" +
                                                          pdf.string() + "' - 2>/dev/null");
  // Object number of each tiling pattern to its cell size and origin.
  struct Cell {
    double size;
    double x;
    double y;
  };
  std::map<std::string, Cell> cells;
  for (size_t at = expanded.find("/PatternType 1"); at != std::string::npos;
       at = expanded.find("/PatternType 1", at + 1)) {
    const size_t object = expanded.rfind(" 0 obj", at);
    const size_t line = expanded.rfind('\n', object);
    const size_t matrix = expanded.find("/Matrix [", object);
    const size_t step = expanded.find("/XStep", object);
    ASSERT_TRUE(object != std::string::npos && matrix < at && step != std::string::npos);
    std::istringstream numbers(expanded.substr(matrix + 9, 200));
    double a = 0, b = 0, c = 0, d = 0, x = 0, y = 0, xStep = 0;
    numbers >> a >> b >> c >> d >> x >> y;
    std::istringstream(expanded.substr(step + 6, 40)) >> xStep;
    cells[expanded.substr(line + 1, object - line - 1)] = {a * xStep, x, y};
  }
  // Pattern names to object numbers, then each fill "/Pn scn x y w h re".
  std::map<std::string, std::string> named;
  for (size_t at = expanded.find("/P"); at != std::string::npos; at = expanded.find("/P", at + 1)) {
    std::istringstream entry(expanded.substr(at + 1, 40));
    std::string name, number, generation, reference;
    entry >> name >> number >> generation >> reference;
    if (name.size() > 1 && std::isdigit(static_cast<unsigned char>(name[1])) != 0 &&
        reference == "R" && cells.count(number) != 0)
      named[name] = number;
  }
  int64_t fills = 0;
  int64_t needed = 0;
  for (size_t at = expanded.find(" scn"); at != std::string::npos;
       at = expanded.find(" scn", at + 1)) {
    const size_t slash = expanded.rfind('/', at);
    const auto found = named.find(expanded.substr(slash + 1, at - slash - 1));
    if (found == named.end()) continue;
    std::istringstream operands(expanded.substr(at + 4, 120));
    double x = 0, y = 0, width = 0, height = 0;
    std::string op;
    operands >> x >> y >> width >> height >> op;
    ASSERT_EQ(op, "re");
    const Cell &cell = cells[found->second];
    ASSERT_NEAR(cell.x, x, 1e-3);
    ASSERT_NEAR(cell.y, y, 1e-3);
    ASSERT_LT(height, cell.size);
    ++fills;
    needed += static_cast<int64_t>(std::ceil(width / cell.size - 1e-6));
  }
  ASSERT_EQ(fills, 50);
  std::ifstream file(pdf, std::ios::binary);
  ardix::testing::OpenedDocument document(
      std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
  VKPDFContext *context = document.document->context();
  VKPDFBuildPageRecords(context);
  VKPDFMeasurePages(context);
  int64_t cellImages = 0;
  for (VKPDFPage &page : context->pages) {
    VKPDFReadPage(context, &page);
    const VKPDFPageObject *records = VKPDFPageObjects(page.objects);
    for (int64_t index = 0; index < VKPDFPageObjectCount(page.objects); ++index) {
      if (records[index].kind == kVKPDFObjectImage &&
          (records[index].objectFlags & kVKPDFObjectFlagPatternFill) != 0)
        ++cellImages;
    }
    VKPDFReleasePageObjectList(&page.objects);
  }
  EXPECT_GT(needed, fills);
  EXPECT_EQ(cellImages, needed);
}

}  // namespace

namespace {

// An image mask painted with an axial shading takes the shading's colours
// along its axis, where it paints; a mask painted in a plain colour and an
// image that is not a mask do not.
TEST(VKPDFShadingFills, StencilMasksPaintedWithAShadingTakeItsColours) {
  const std::string resources =
      "/Resources << /Pattern << /P0 10 0 R >> /XObject << /Im0 13 0 R /Im1 14 0 R >> >>";
  const std::string mask = std::string(1, '\x0F');  // 0 bits paint: the left half
  const std::vector<std::string> objects = {
      "<< /PatternType 2 /Shading 11 0 R >>",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function 12 0 R >>",
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>",
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true /Length 1 "
      ">>\nstream\n" +
          mask + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray"
      " /BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream"};
  InterpretedPage page(onePageFile(
      "/Pattern cs /P0 scn q 100 0 0 50 0 0 cm /Im0 Do Q q 0 50 -50 0 150 0 cm /Im0 Do Q "
      "q 10 0 0 10 0 0 cm /Im1 Do Q 0 g q 100 0 0 50 0 50 cm /Im0 Do Q",
      resources, {objects[0], objects[1], objects[2], objects[3], objects[4]}));
  std::vector<VKPDFPageObject> images;
  for (const VKPDFPageObject &record : page.drawings())
    if (record.image != nullptr) images.push_back(record);
  ASSERT_EQ(images.size(), 4u);
  const VKPDFStencilShade &along = images[0].image->output.stencilShade;
  ASSERT_TRUE(along.set);
  EXPECT_NEAR(along.t0, 0, 1e-9);
  EXPECT_NEAR(along.tu, 1, 1e-9);
  EXPECT_NEAR(along.tv, 0, 1e-9);
  EXPECT_EQ((std::vector<int>{along.ramp[0][0], along.ramp[0][1], along.ramp[0][2]}),
            (std::vector<int>{255, 0, 0}));
  EXPECT_EQ((std::vector<int>{along.ramp[255][0], along.ramp[255][1], along.ramp[255][2]}),
            (std::vector<int>{0, 0, 255}));
  // Turned by 90 degrees and placed at x 100 ... 150: the image's v runs
  // along the page's x, from t 1.5 down to 1.
  const VKPDFStencilShade &turned = images[1].image->output.stencilShade;
  ASSERT_TRUE(turned.set);
  EXPECT_NEAR(turned.t0, 1.5, 1e-9);
  EXPECT_NEAR(turned.tu, 0, 1e-9);
  EXPECT_NEAR(turned.tv, -0.5, 1e-9);
  EXPECT_FALSE(images[2].image->output.stencilShade.set);
  EXPECT_FALSE(images[3].image->output.stencilShade.set);

  // Extracted: RGB with alpha; the painted half goes from red towards
  // blue along x, the rest is transparent.
  VKPDFPageObject record = images[0];
  ASSERT_EQ(VKPDFExtractImage(page.context, &record), 0);
  const VKPDFImageOutput &output = record.image->output;
  ASSERT_NE(output.data, nullptr);
  EXPECT_EQ(output.colorMode, kVKTIFFModeRGB);
  const uint8_t *pixels = output.data->bytes() + output.dataOffset;
  ASSERT_GE(output.data->length() - output.dataOffset, 32);
  for (int x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    const uint8_t *pixel = pixels + 4 * x;
    EXPECT_EQ(pixel[3], x < 4 ? 255 : 0);
    if (x >= 4) continue;
    const double t = (x + 0.5) / 8;
    EXPECT_NEAR(pixel[0], 255 * (1 - t), 2);
    EXPECT_NEAR(pixel[2], 255 * t, 2);
  }
}

}  // namespace

namespace {

// An image mask painted with a radial shading takes, at each pixel's
// centre, the colour of the largest circle through it; where no circle of
// the (extended) shading passes, nothing is painted.
TEST(VKPDFShadingFills, StencilMasksPaintedWithARadialShadingTakeItsCircles) {
  struct RadialCase {
    const char *what;
    const char *coords;
    // The shading's t at a page point, or -1 where no circle passes.
    double (*t)(double x, double y);
  };
  const RadialCase cases[] = {
      {"growing from the centre", "50 50 0 50 50 50",
       [](double x, double y) { return std::min(std::hypot(x - 50, y - 50) / 50, 1.0); }},
      {"shrinking to the centre", "50 50 50 50 50 0",
       [](double x, double y) { return std::max(1 - std::hypot(x - 50, y - 50) / 50, 0.0); }},
      {"a circle of radius 10 moving right", "20 50 10 80 50 10",
       [](double x, double y) {
         const double across = 100 - (y - 50) * (y - 50);
         if (across < 0) return -1.0;
         return std::clamp((x - 20 + std::sqrt(across)) / 60, 0.0, 1.0);
       }},
  };
  for (const RadialCase &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> objects = {
        "<< /PatternType 2 /Shading 11 0 R >>",
        std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [") + c.coords +
            "] /Function 12 0 R >>",
        redToBlue("1"),
        "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /Length 8 >>\n"
        "stream\n" +
            std::string(8, '\0') + "\nendstream"};
    InterpretedPage page(onePageFile(
        "/Pattern cs /P0 scn q 100 0 0 100 0 0 cm /Im0 Do Q",
        "/Resources << /Pattern << /P0 10 0 R >> /XObject << /Im0 13 0 R >> >>", objects));
    const std::optional<VKPDFPageObject> image = lastImage(page);
    ASSERT_TRUE(image.has_value());
    VKPDFPageObject record = *image;
    ASSERT_EQ(VKPDFExtractImage(page.context, &record), 0);
    const VKPDFImageOutput &output = record.image->output;
    ASSERT_NE(output.data, nullptr);
    ASSERT_EQ(output.colorMode, kVKTIFFModeRGB);
    ASSERT_GE(output.data->length() - output.dataOffset, 4 * 64);
    const uint8_t *pixels = output.data->bytes() + output.dataOffset;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        const uint8_t *pixel = pixels + 4 * (8 * y + x);
        const double t = c.t(100 * (x + 0.5) / 8, 100 * (1 - (y + 0.5) / 8));
        EXPECT_EQ(pixel[3], t < 0 ? 0 : 255);
        if (t < 0) continue;
        EXPECT_NEAR(pixel[0], 255 * (1 - t), 3);
        EXPECT_NEAR(pixel[1], 0, 1);
        EXPECT_NEAR(pixel[2], 255 * t, 3);
      }
    }
  }
}

}  // namespace

namespace {

// pdfjs-issue13372.pdf paints a dithered photograph, an image mask, with an
// axial shading. Where a 3 by 3 block of the mask paints, the extracted
// image's colour is the one pdftoppm draws at the block's centre.
TEST(VKPDFShadingFills, AShadedStencilOfASampleMatchesItsRendering) {
  const std::filesystem::path file = ardix::testing::corpusFile("pdf/pdfjs-issue13372.pdf");
  ARDIX_REQUIRE_SHARED(file);
  if (std::system("pdftoppm -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  constexpr int kDpi = 144;
  const std::string ppm = ardix::testing::toolOutput("pdftoppm -r " + std::to_string(kDpi) +
                                                     " -f 1 -l 1 '" + file.string() + "'");
  std::istringstream header(ppm);
  std::string magic;
  int pageWidth = 0, pageHeight = 0, maximum = 0;
  header >> magic >> pageWidth >> pageHeight >> maximum;
  ASSERT_EQ(magic, "P6");
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  ASSERT_EQ(ppm.size(), start + size_t(3) * pageWidth * pageHeight);

  std::ifstream input(file, std::ios::binary);
  InterpretedPage page(std::string(std::istreambuf_iterator<char>(input), {}));
  const std::optional<VKPDFPageObject> image = lastImage(page);
  ASSERT_TRUE(image.has_value());
  VKPDFPageObject record = *image;
  ASSERT_TRUE(record.image->output.stencilShade.set);
  ASSERT_EQ(VKPDFExtractImage(page.context, &record), 0);
  const VKPDFImageOutput &output = record.image->output;
  ASSERT_EQ(output.colorMode, kVKTIFFModeRGB);
  const int width = record.image->width;
  const int height = record.image->height;
  ASSERT_GE(output.data->length() - output.dataOffset, int64_t{4} * width * height);
  const uint8_t *pixels = output.data->bytes() + output.dataOffset;
  auto painted = [&](int x, int y) { return pixels[4 * (size_t(y) * width + x) + 3] == 255; };

  // Where a sample lies on the rendered page: mutool trace gives the
  // image's matrix as 432 0 0 -576 90 734 from its first row and column,
  // y down from the top of the page (the image is drawn upside down).
  int compared = 0, close = 0;
  for (int y = 8; y < height - 8; y += 16) {
    for (int x = 8; x < width - 8; x += 16) {
      bool block = true;
      for (int dy = -1; dy <= 1 && block; ++dy)
        for (int dx = -1; dx <= 1 && block; ++dx) block = painted(x + dx, y + dy);
      if (!block) continue;
      const int px = static_cast<int>((90 + 432 * (x + 0.5) / width) * kDpi / 72);
      const int py = static_cast<int>((734 - 576 * (y + 0.5) / height) * kDpi / 72);
      if (px < 0 || py < 0 || px >= pageWidth || py >= pageHeight) continue;
      const uint8_t *drawn =
          reinterpret_cast<const uint8_t *>(ppm.data()) + start + 3 * (size_t(py) * pageWidth + px);
      const uint8_t *ours = pixels + 4 * (size_t(y) * width + x);
      ++compared;
      bool near = true;
      for (int channel = 0; channel < 3; ++channel)
        near = near && std::abs(int(drawn[channel]) - int(ours[channel])) <= 24;
      if (near) ++close;
    }
  }
  ASSERT_GT(compared, 100);
  // Block centres of a dither still meet an unpainted neighbour in the
  // rendering now and then; nearly all agree.
  EXPECT_GE(close, compared * 9 / 10) << close << " of " << compared;
}

}  // namespace
