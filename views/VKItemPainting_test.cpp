/*
 * Checks the painting and geometry functions of page items by calling them on small hand-made
 * items and comparing the result with numbers worked out by hand. The geometry tests read the
 * returned rectangles, paths, dash patterns or gradient runs directly. The drawing tests paint on
 * an in-memory canvas, take its image after the last drawing call, and probe single pixels at
 * places where coverage is either full or none, so that edge smoothing does not enter the result.
 * The helpers at the top build the canvases, items and colours. The tests share no state, so they
 * can run in any order.
 */
#include "views/VKItemPainting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/colours/VKGradientData.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "platform/canvas/ImageCanvas.h"
#include "views/VKItemDrawing.h"

namespace {

using ardix::platform::BitmapImage;
using ardix::platform::CanvasPath;
using ardix::platform::CanvasPoint;
using ardix::platform::CanvasRect;
using ardix::platform::ImageCanvas;

using Pixel = std::array<int, 4>;

// Reads four bytes per pixel, in the order red, green, blue, alpha. There is no range check, so x
// and y must lie inside the image.
Pixel pixelAt(const BitmapImage &image, int x, int y) {
  const uint8_t *p = image.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// No background colour is passed, and the tests count on that: a pixel nothing was drawn on has
// alpha 0, which is how they tell clear from painted.
std::unique_ptr<ImageCanvas> blankCanvas(int width = 100, int height = 100) {
  return ImageCanvas::Create(width, height);
}

// The matrix is set to the identity, so canvas coordinates equal the rectangle's own and pixel
// positions can be worked out straight from it. Stroke and fill keep their defaults until a test
// changes them.
VKItemAppearance rectAppearance(const CanvasRect &rect) {
  VKItemAppearance look;
  CanvasPath path;
  path.addRect(rect);
  look.framePath = path;
  look.rotationMatrix = {1, 0, 0, 1, 0, 0};
  return look;
}

VKRef<VKColor> rgb(double r, double g, double b) {
  return VKRef<VKColor>::adopt(VKColor::createRGB(r, g, b, 1, 0));
}

// The local reference to each stop ends with its loop pass and the one to the array ends on
// return, so the array and the colour have to keep what they are given. The callers keep the stop
// colours in locals while the gradient is in use.
VKRef<VKColor> gradientOf(const std::vector<std::pair<VKColor *, double>> &stops) {
  auto array = VKRef<VKArray>::adopt(new VKArray(4, 4));
  for (const auto &[color, location] : stops) {
    auto stop = VKRef<VKGradientData>::adopt(VKGradientData::create(color, location));
    array->addObject(stop.get());
  }
  return VKRef<VKColor>::adopt(VKColor::createGradient(array.get(), 0, 1.0));
}

TEST(ItemPaintingGeometry, SnapsToPixelCentresAndConvertsRects) {
  const VKCGRect snapped = VKSnapRect({1.2, -3.7, 10.9, 3.2});
  EXPECT_DOUBLE_EQ(snapped.x, 1.5);
  EXPECT_DOUBLE_EQ(snapped.y, -3.5);
  EXPECT_DOUBLE_EQ(snapped.width, 10);
  EXPECT_DOUBLE_EQ(snapped.height, 3);
  const CanvasPoint point = VKSnapPoint({-0.2, 7.99});
  EXPECT_DOUBLE_EQ(point.x, -0.5);
  EXPECT_DOUBLE_EQ(point.y, 7.5);
  // VKRect lists top, left, bottom, right, while the inset takes dx first. So 3 goes to top and
  // bottom (10 + 3, 50 - 3) and 2 to left and right (20 + 2, 80 - 2).
  const VKRect inset = VKRectInset({10, 20, 50, 80}, 2, 3);
  EXPECT_DOUBLE_EQ(inset.top, 13);
  EXPECT_DOUBLE_EQ(inset.left, 22);
  EXPECT_DOUBLE_EQ(inset.bottom, 47);
  EXPECT_DOUBLE_EQ(inset.right, 78);
}

TEST(ItemPaintingRects, NullColoursFillWhiteAndFrameBlack) {
  // A red background makes both defaults visible, since neither white nor black could be mistaken
  // for it.
  auto canvas = ImageCanvas::Create(20, 20, ardix::platform::CanvasColor{1, 0, 0, 1});
  ASSERT_TRUE(canvas);
  VKFillRectColor(*canvas, {2, 2, 10, 10}, nullptr);
  // Snapping moves the frame's left edge from 14 to 14.5, so a line of width 1 covers exactly the
  // pixel column 14. The right edge lies at 18.5, which leaves column 16 as untouched interior.
  VKStrokeRectFrame(*canvas, {14, 2, 4, 10}, nullptr, 1);
  const BitmapImage image = canvas->image();
  EXPECT_EQ(pixelAt(image, 6, 6), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(image, 14, 6), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 16, 6), (Pixel{255, 0, 0, 255}));
}

// Each corner's kind takes three bits of the flags, so corner 2 sits six bits above corner 0. The
// state starts fresh, so the other three corners stay square with their default radii.
VKStrokeState cornerState(int32_t kind, int corner, double radius) {
  VKStrokeState stroke;
  stroke.flags |= static_cast<uint32_t>(kind) << (kVKStrokeCornerShift + 3 * corner);
  stroke.cornerRadii[corner] = radius;
  return stroke;
}

// The radius is limited separately along each side: min(30, 100 / 2) = 30 across and min(30, 40 /
// 2) = 20 down. The arc then takes the smaller of the two, 20.
TEST(ItemPaintingCorners, RoundedCornerIsHeldToHalfTheSides) {
  // Top-left rounded by 30 on a 100 x 40 rectangle: 30 along the top, 20
  // down the side, an arc of radius 20.
  const CanvasPath path = VKCornerPath({0, 0, 100, 40}, cornerState(1, 0, 30));
  const auto &elements = path.elements();
  ASSERT_GE(elements.size(), 3u);
  EXPECT_EQ(elements.front().kind, CanvasPath::Kind::moveTo);
  EXPECT_DOUBLE_EQ(elements.front().points[0].x, 30);
  EXPECT_DOUBLE_EQ(elements.front().points[0].y, 0);
  // The arc closes the outline: from (10, 20) to (30, 0) about (30, 20).
  const auto &arc = elements[elements.size() - 2];
  ASSERT_EQ(arc.kind, CanvasPath::Kind::curveTo);
  EXPECT_NEAR(arc.points[2].x, 30, 1e-9);
  EXPECT_NEAR(arc.points[2].y, 0, 1e-9);
  // A curve element holds only its control points and its end, so the arc's start is read from the
  // element before it. Its x is 30 - 20 = 10 rather than 0, because the cut along the top is
  // longer than the arc's radius.
  const auto &before = elements[elements.size() - 3];
  EXPECT_NEAR(before.points[0].x, 10, 1e-9);
  EXPECT_NEAR(before.points[0].y, 20, 1e-9);
  EXPECT_EQ(elements.back().kind, CanvasPath::Kind::close);
}

TEST(ItemPaintingCorners, SquareCornersAndNegativeRadiiGiveThePlainOutline) {
  const CanvasPath path = VKCornerPath({5, 6, 50, 30}, VKStrokeState{});
  const auto &elements = path.elements();
  // A move, a line along each side and a zero-length line at each corner,
  // then the close.
  ASSERT_EQ(elements.size(), 10u);
  // The far corner is (5 + 50, 6 + 30) = (55, 36). Each side's end appears twice, once for the
  // side and once for the corner's zero-length line, so the order of the points is checked as well
  // as their positions.
  const double expected[9][2] = {{5, 6},  {55, 6}, {55, 6}, {55, 36}, {55, 36},
                                 {5, 36}, {5, 36}, {5, 6},  {5, 6}};
  for (int index = 0; index < 9; ++index) {
    EXPECT_EQ(elements[index].kind,
              index == 0 ? CanvasPath::Kind::moveTo : CanvasPath::Kind::lineTo);
    EXPECT_DOUBLE_EQ(elements[index].points[0].x, expected[index][0]) << index;
    EXPECT_DOUBLE_EQ(elements[index].points[0].y, expected[index][1]) << index;
  }
  EXPECT_EQ(elements[9].kind, CanvasPath::Kind::close);
  // Negative radii count as 0: every point stays on a corner of the
  // rectangle.
  for (const VKStrokeState &stroke :
       {cornerState(1, 2, -8), cornerState(2, 0, -3), cornerState(5, 1, -1)}) {
    const CanvasPath corners = VKCornerPath({5, 6, 50, 30}, stroke);
    for (const CanvasPath::Element &element : corners.elements()) {
      // Only the points that the element's kind uses are compared: three for a curve, none for a
      // close, one for a move or line.
      const int count = element.kind == CanvasPath::Kind::curveTo ? 3
                        : element.kind == CanvasPath::Kind::close ? 0
                                                                  : 1;
      for (int index = 0; index < count; ++index) {
        const CanvasPoint &p = element.points[index];
        // Exact comparison is sound here because these whole numbers have exact double values. A
        // radius of -3 used as it stands would put a point at x = 5 - 3 = 2, which fails.
        EXPECT_TRUE((p.x == 5 || p.x == 55) && (p.y == 6 || p.y == 36)) << p.x << ", " << p.y;
      }
    }
  }
}

// Kind 4 stands for the bevel, which the corner code uses for kinds it does not list. A radius of
// 9 is below half of the 40 unit side, so no limiting takes place and the edges' middles are out
// of reach of the corners.
TEST(ItemPaintingCorners, InverseInsetAndFancyCornersStayInsideTheRectangle) {
  for (int32_t kind : {2, 3, 4, 5}) {
    VKStrokeState stroke;
    for (int corner = 0; corner < 4; ++corner) {
      stroke.flags |= static_cast<uint32_t>(kind) << (kVKStrokeCornerShift + 3 * corner);
      stroke.cornerRadii[corner] = 9;
    }
    auto canvas = blankCanvas(60, 60);
    canvas->setFillColor({0, 0, 0, 1});
    canvas->fillPath(VKCornerPath({10, 10, 40, 40}, stroke));
    const BitmapImage image = canvas->image();
    // The corners are cut away, the middle and the edges' middles are kept.
    EXPECT_EQ(pixelAt(image, 10, 10)[3], 0) << kind;
    // This pixel lies about 1.5 units in from the corner at (50, 50) on both axes, well within the
    // cut of 9, so it checks the corner opposite the first probe.
    EXPECT_EQ(pixelAt(image, 48, 48)[3], 0) << kind;
    EXPECT_EQ(pixelAt(image, 30, 30)[3], 255) << kind;
    EXPECT_EQ(pixelAt(image, 30, 10)[3], 255) << kind;
    EXPECT_EQ(pixelAt(image, 5, 5)[3], 0) << kind;
  }
}

// Only the left edge at x = 20 is probed. With weight 2 a centred stroke covers 19 to 21, an
// inside one 20 to 22 and an outside one 18 to 20, so alignment 1 paints pixels 20 and 21. Row 50
// is far from the corners, so joins play no part.
TEST(ItemPaintingStroke, AlignmentKeepsTheStrokeOnItsSide) {
  struct Case {
    int32_t alignment;
    std::vector<int> painted;  // x of pixels in row 50 that are painted
    std::vector<int> clear;
  };
  // Rectangle from x 20 to 80, weight 2.
  const Case cases[] = {{0, {19, 20}, {17, 22}}, {1, {20, 21}, {19, 22}}, {2, {18, 19}, {17, 20}}};
  for (const Case &c : cases) {
    VKItemAppearance look = rectAppearance({20, 20, 60, 60});
    look.stroke.alignment = c.alignment;
    auto canvas = blankCanvas();
    auto black = rgb(0, 0, 0);
    VKStrokeItemPath(*canvas, &look, black.get(), false, 0, 0, 2);
    const BitmapImage image = canvas->image();
    for (int x : c.painted) EXPECT_EQ(pixelAt(image, x, 50)[3], 255) << c.alignment << " x " << x;
    for (int x : c.clear) EXPECT_EQ(pixelAt(image, x, 50)[3], 0) << c.alignment << " x " << x;
  }
}

// The null colour would paint black and arrowheads are asked for, so neither argument can be the
// reason that nothing appears. The weight of 0 and the missing frame path each have to stop the
// drawing.
TEST(ItemPaintingStroke, ZeroWeightAndMissingPathDrawNothing) {
  VKItemAppearance look = rectAppearance({20, 20, 60, 60});
  auto canvas = blankCanvas();
  VKStrokeItemPath(*canvas, &look, nullptr, true, 0, 0, 0);
  VKItemAppearance empty;
  VKStrokeItemPath(*canvas, &empty, nullptr, true, 0, 0, 2);
  VKFillItemPath(*canvas, &empty, nullptr, 0, 0);
  const BitmapImage image = canvas->image();
  // Steps of 5 land on x and y of 20 and 80, where the first item's outline lies, so a stroke
  // drawn there would be seen.
  for (int y = 0; y < 100; y += 5)
    for (int x = 0; x < 100; x += 5) ASSERT_EQ(pixelAt(image, x, y)[3], 0);
}

// Stores the lengths as raw doubles, with their count kept beside them in the record. The mode
// goes into the extra field, which decides whether the pattern is used as stored, laid out twice
// or fitted. An empty list gives a count of 0 and no bytes.
VKRef<VKDashes> customDashes(std::vector<double> lengths, int32_t mode) {
  auto dashes = VKRef<VKDashes>::adopt(new VKDashes());
  dashes->record.count = static_cast<int32_t>(lengths.size());
  auto data = VKRef<VKData>::adopt(
      new VKData(lengths.data(), static_cast<int64_t>(lengths.size() * sizeof(double))));
  dashes->record.lengths = data;
  dashes->record.extra = mode;
  return dashes;
}

TEST(ItemPaintingDashes, PatternsFitTheItem) {
  struct Case {
    std::string name;
    double length;
    int32_t type;
    double weight;
    VKRef<VKDashes> dashes;
    std::vector<double> expected;
    double phase;
  };
  // At weight 1, type 8 has dashes of 3 and gaps of 2. Twenty dashes with nineteen gaps between
  // them take 60 + 38 = 98 of the 100 units, and the 2 left over are shared among the 39 pieces,
  // so the item begins and ends with a full dash.
  const double extra = 2.0 / 39;
  // Fitting can also shrink the pieces. For type 9 at weight 2, seven dashes and six gaps of 8
  // need 104 units, so each of the 13 pieces gives up 4/13. An empty expected list stands for a
  // solid line, which is also the result for all-zero or empty custom lengths and for weight 0.
  const Case cases[] = {
      {"type 8 over 100", 100, 8, 1, {}, {3 + extra, 2 + extra}, 0},
      {"type 8 shorter than a dash", 3, 8, 1, {}, {}, 0},
      {"type 9 over 100 at 2", 100, 9, 2, {}, {8 - 4.0 / 13, 8 - 4.0 / 13}, 0},
      {"type 13", 60, 13, 1, {}, {0, 3.0 * 60 / 61}, 0},
      {"solid type", 100, 0, 1, {}, {}, 0},
      {"custom as stored", 100, 17, 1, customDashes({4, 2, 1}, 0), {4, 2, 1}, 0},
      {"custom repeated", 100, 17, 1, customDashes({4, 2, 1}, 1), {4, 2, 1, 4, 2, 1}, 0},
      {"custom all zero", 100, 17, 1, customDashes({0, 0}, 3), {}, 0},
      {"custom empty", 100, 17, 1, customDashes({}, 3), {}, 0},
      {"weight 0", 100, 8, 0, {}, {}, 0},
  };
  for (const Case &c : cases) {
    // The height is a quarter of the width, so the width is the larger side and c.length is the
    // length the pattern is fitted to.
    VKItemAppearance look = rectAppearance({0, 0, c.length, c.length / 4});
    look.stroke.strokeType = c.type;
    look.stroke.dashes = c.dashes.get();
    const VKDashPattern pattern = VKDashPatternForStroke(&look, c.weight);
    ASSERT_EQ(pattern.lengths.size(), c.expected.size()) << c.name;
    for (size_t index = 0; index < c.expected.size(); ++index)
      EXPECT_NEAR(pattern.lengths[index], c.expected[index], 1e-9) << c.name << " " << index;
    EXPECT_DOUBLE_EQ(pattern.phase, c.phase) << c.name;
  }
  // Mode 3 fits whole periods to the length and starts after the first pair.
  VKItemAppearance look = rectAppearance({0, 0, 100, 10});
  look.stroke.strokeType = 17;
  auto dashes = customDashes({6, 2, 2}, 3);
  look.stroke.dashes = dashes.get();
  // The three lengths are laid out twice, which makes a period of 2 * (6 + 2 + 2) = 20. Five
  // periods and a closing dash of 6 need 106 units in 5 * 6 + 1 = 31 pieces, so each piece gives
  // up 6/31 to come down to 100.
  const VKDashPattern fitted = VKDashPatternForStroke(&look, 1);
  ASSERT_EQ(fitted.lengths.size(), 6u);
  // s = 20, n = 5, extra = (100 - 106) / 31.
  EXPECT_NEAR(fitted.lengths[0], 6 - 6.0 / 31, 1e-9);
  // The phase is taken from the fitted lengths, not from the stored 6 + 2 = 8; otherwise the start
  // would drift off the boundary between pairs.
  EXPECT_NEAR(fitted.phase, fitted.lengths[0] + fitted.lengths[1], 1e-9);
}

// The centre is (110, 70) and y grows downward, so an angle of 90 ends at the smaller y. At 45
// degrees half the run is 100 * cos 45 + 50 * sin 45, about 106.07, and its share on each axis is
// 75. The case -135 is the same line with its ends swapped.
TEST(ItemPaintingGradients, GeometryFollowsTheAngle) {
  const CanvasRect rect{10, 20, 200, 100};
  // Counter-clockwise as the page shows it: -90 runs down, 90 up, 180 from
  // right to left, and any other angle crosses the rectangle along itself.
  const struct {
    double angle;
    CanvasPoint start, end;
  } cases[] = {{0, {10, 70}, {210, 70}},
               {-90, {110, 20}, {110, 120}},
               {90, {110, 120}, {110, 20}},
               {180, {210, 70}, {10, 70}},
               {45, {110 - 75, 70 + 75}, {110 + 75, 70 - 75}},
               {-135, {110 + 75, 70 - 75}, {110 - 75, 70 + 75}}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.angle);
    const VKGradientGeometry run = VKGradientGeometryForRect(rect, false, test.angle);
    EXPECT_NEAR(run.start.x, test.start.x, 1e-9);
    EXPECT_NEAR(run.start.y, test.start.y, 1e-9);
    EXPECT_NEAR(run.end.x, test.end.x, 1e-9);
    EXPECT_NEAR(run.end.y, test.end.y, 1e-9);
  }
  const VKGradientGeometry radial = VKGradientGeometryForRect(rect, true, 0);
  EXPECT_TRUE(radial.radial);
  // The radius is half of the larger side, 200 / 2, so the rectangle's corners, about 111.8 from
  // the centre, lie beyond it.
  EXPECT_DOUBLE_EQ(radial.endRadius, 100);
  EXPECT_DOUBLE_EQ(radial.start.x, 110);
  EXPECT_DOUBLE_EQ(radial.start.y, 70);
}

TEST(ItemPaintingGradients, AnItemsStartAndLengthPlaceItsGradient) {
  const CanvasRect rect{10, 20, 200, 100};
  VKGradientPaint paint;
  paint.angle = -90;
  paint.start[0] = 50;
  paint.start[1] = 30;
  paint.length = 40;
  // The run goes 40 units down from (50, 30) to (50, 70). Neither end touches the rectangle's
  // edges, which shows that the item's own placement is used.
  const VKGradientGeometry down = VKGradientGeometryForPaint(paint, rect, false);
  EXPECT_NEAR(down.start.x, 50, 1e-9);
  EXPECT_NEAR(down.start.y, 30, 1e-9);
  EXPECT_NEAR(down.end.x, 50, 1e-9);
  EXPECT_NEAR(down.end.y, 70, 1e-9);
  // For a radial gradient the length serves as the radius, in place of half the larger side.
  const VKGradientGeometry radial = VKGradientGeometryForPaint(paint, rect, true);
  EXPECT_TRUE(radial.radial);
  EXPECT_DOUBLE_EQ(radial.endRadius, 40);
  // Without a length the gradient crosses the rectangle.
  paint.length = 0;
  // The start point is still set to (50, 30), but with a length of 0 it is ignored and the run
  // spans the rectangle's full height, 20 to 120.
  const VKGradientGeometry across = VKGradientGeometryForPaint(paint, rect, false);
  EXPECT_NEAR(across.start.y, 20, 1e-9);
  EXPECT_NEAR(across.end.y, 120, 1e-9);
}

TEST(ItemPaintingGradients, FillRunsAcrossThePathAndCMYKStopsMatchTheirRGB) {
  auto red = rgb(1, 0, 0);
  auto blue = rgb(0, 0, 1);
  auto linear = gradientOf({{red.get(), 0}, {blue.get(), 1}});
  VKItemAppearance look = rectAppearance({20, 20, 60, 60});
  look.fill.gradient.color = linear.get();
  auto canvas = blankCanvas();
  VKDrawItemGradient(*canvas, &look, false, 0, 0);
  BitmapImage image = canvas->image();
  // The centre of pixel 21 is 1.5 units into a run of 60, so 2.5 percent of the way: red is still
  // about 248. The limit of 240 leaves room for rounding, and the same holds for blue at the other
  // end.
  EXPECT_GT(pixelAt(image, 21, 50)[0], 240);
  EXPECT_GT(pixelAt(image, 78, 50)[2], 240);
  EXPECT_EQ(pixelAt(image, 10, 50)[3], 0);  // nothing outside the path

  auto cyan = VKRef<VKColor>::adopt(VKColor::createCMYK(0.8, 0.3, 0.1, 0.2, 1, 0));
  // Both stops have the same colour, so blending between them cannot change it and any pixel
  // inside shows the converted colour. The probe may differ by 1 for rounding to bytes.
  auto cmyk = gradientOf({{cyan.get(), 0}, {cyan.get(), 1}});
  look.fill.gradient.color = cmyk.get();
  canvas = blankCanvas();
  VKDrawItemGradient(*canvas, &look, false, 0, 0);
  image = canvas->image();
  ardix::platform::CanvasColor expected;
  ASSERT_TRUE(VKCanvasColorOf(cyan.get(), &expected));
  const Pixel probe = pixelAt(image, 50, 50);
  EXPECT_NEAR(probe[0], expected.red * 255, 1);
  EXPECT_NEAR(probe[1], expected.green * 255, 1);
  EXPECT_NEAR(probe[2], expected.blue * 255, 1);

  // A stroke gradient paints the stroke only.
  VKItemAppearance stroked = rectAppearance({20, 20, 60, 60});
  stroked.stroke.gradient.color = linear.get();
  stroked.strokeWidth = 4;
  canvas = blankCanvas();
  // No colour is passed, so the paint has to come from the stroke gradient. The stroke covers 18
  // to 22, which leaves the middle of the item clear.
  VKStrokeItemPath(*canvas, &stroked, nullptr, false, 0, 0, 4);
  image = canvas->image();
  EXPECT_EQ(pixelAt(image, 20, 50)[3], 255);
  EXPECT_EQ(pixelAt(image, 50, 50)[3], 0);
}

// Kind 3 fills the head and kind 9 only strokes its outline. The line lies at y = 50.5 with weight
// 1, so it fills pixel row 50 exactly and cannot colour the probe in row 44. At x = 18.5 the
// triangle's upper edge is at about y = 35.7, so that probe is well inside.
TEST(ItemPaintingArrowheads, OpenKindsAreStrokedOthersFilled) {
  for (int32_t kind : {3, 9}) {
    VKItemAppearance look;
    CanvasPath line;
    line.moveTo(10, 50.5);
    line.lineTo(90, 50.5);
    look.framePath = line;
    look.rotationMatrix = {1, 0, 0, 1, 0, 0};
    CanvasPath head;
    head.moveTo(10, 30);
    head.lineTo(40, 50);
    head.lineTo(10, 70);
    head.close();
    look.stroke.leftArrowHeadPath = head;
    look.stroke.flags = static_cast<uint32_t>(kind) << kVKStrokeLeftLineEndShift;
    auto canvas = blankCanvas();
    auto black = rgb(0, 0, 0);
    VKStrokeItemPath(*canvas, &look, black.get(), true, 0, 0, 1);
    const BitmapImage image = canvas->image();
    // Inside the triangle, off the line.
    EXPECT_EQ(pixelAt(image, 18, 44)[3], kind == 3 ? 255 : 0) << kind;
    EXPECT_EQ(pixelAt(image, 60, 50)[3], 255) << kind;
  }
}

// The rectangle spans 10 to 90 by 10 to 50. A centred stroke of 4 adds 2 on each side, giving 8,
// 8, 84, 44; an outside one adds the full 4; an inside one adds nothing. The weight comes from the
// stroke state here, not from an argument as in the drawing functions.
TEST(ItemPaintingBounds, DrawnBoundsFollowTheStrokedOutline) {
  struct Case {
    int32_t alignment;
    double weight;
    uint32_t join;  // 0 miter, 1 round
    CanvasRect expected;
  };
  const Case cases[] = {
      {0, 4, 0, {8, 8, 84, 44}},
      {2, 4, 0, {6, 6, 88, 48}},
      {0, 0, 0, {10, 10, 80, 40}},
      {1, 4, 0, {10, 10, 80, 40}},
  };
  for (const Case &c : cases) {
    VKItemAppearance look = rectAppearance({10, 10, 80, 40});
    look.stroke.weight = c.weight;
    look.stroke.alignment = c.alignment;
    look.stroke.flags = c.join << kVKStrokeEndJoinShift;
    VKComputeItemDrawBounds(&look);
    EXPECT_NEAR(look.drawBounds.x, c.expected.x, 1) << c.alignment << " " << c.weight;
    EXPECT_NEAR(look.drawBounds.y, c.expected.y, 1) << c.alignment << " " << c.weight;
    EXPECT_NEAR(look.drawBounds.width, c.expected.width, 1) << c.alignment << " " << c.weight;
    EXPECT_NEAR(look.drawBounds.height, c.expected.height, 1) << c.alignment << " " << c.weight;
    // The path bounds leave the stroke out, so their width is 80 for each weight and alignment.
    EXPECT_DOUBLE_EQ(look.pathBounds.width, 80);
  }
  // A rotated item's bounds cover the rotated outline.
  VKItemAppearance rotated = rectAppearance({0, 0, 40, 40});
  // This quarter turn maps (x, y) to (-y, x), so the square moves to x from -40 to 0. The stroke
  // of 2 adds 1 on each side, which gives -41 and a width of 42.
  rotated.rotationMatrix = {0, 1, -1, 0, 0, 0};
  rotated.stroke.weight = 2;
  VKComputeItemDrawBounds(&rotated);
  EXPECT_NEAR(rotated.drawBounds.x, -41, 1);
  EXPECT_NEAR(rotated.drawBounds.width, 42, 1);
}

// The path bounds of an item with and without a rotation matrix of no
// turn are alike to the bit: control points count, points off the plane
// do not, and a negative zero comes out positive as the turned points do.
TEST(ItemPaintingBounds, UnturnedPathBoundsMatchTurnedOnes) {
  CanvasPath path;
  path.moveTo(-0.0, -0.0);
  path.lineTo(30, -0.0);
  path.curveTo(40, -10, 50, 20, 30, 20);
  path.lineTo(INFINITY, 5);
  path.close();
  // The second matrix equals the identity when compared by value, but its negative zeros differ in
  // their bits. Both must give the same bounds, whichever way the code tells a turned item from an
  // unturned one.
  for (const VKMatrix &rotation : {VKMatrix{1, 0, 0, 1, 0, 0}, VKMatrix{1, -0.0, -0.0, 1, 0, 0}}) {
    VKItemAppearance look;
    look.framePath = path;
    look.rotationMatrix = rotation;
    VKComputeItemDrawBounds(&look);
    EXPECT_EQ(look.pathBounds.x, 0);
    // Needed beside the comparison above, because -0.0 == 0 holds and would let a negative zero
    // pass.
    EXPECT_FALSE(std::signbit(look.pathBounds.x));
    EXPECT_EQ(look.pathBounds.y, -10);
    // The 50 comes from the curve's second control point and the top of -10 from its first; the
    // curve itself reaches neither. The infinite point has to be left out, or the width would be
    // infinite.
    EXPECT_EQ(look.pathBounds.width, 50);
    EXPECT_EQ(look.pathBounds.height, 30);
  }
  // Turned a little, the same path is measured through its turned points.
  VKItemAppearance turned;
  turned.framePath = path;
  // The tiny term feeds x into y only, so the x range stays 0 to 50 while y shifts by at most 50 *
  // 1e-9. That is enough for the matrix to differ from the identity by value.
  turned.rotationMatrix = {1, 1e-9, 0, 1, 0, 0};
  VKComputeItemDrawBounds(&turned);
  EXPECT_EQ(turned.pathBounds.x, 0);
  EXPECT_FALSE(std::signbit(turned.pathBounds.x));
  EXPECT_NEAR(turned.pathBounds.width, 50, 1e-6);
}

}  // namespace

namespace {

TEST(ItemPaintingPaths, PointRecordsRoundTrip) {
  CanvasPath circle;
  circle.addEllipse({0, 0, 20, 20});
  const std::vector<VKPathElement> records = VKPathToPointData(circle);
  std::vector<int> kinds;
  for (const VKPathElement &record : records) kinds.push_back(record.type);
  // The ellipse is a move, four cubic quarter arcs and a close.
  EXPECT_EQ(kinds, (std::vector<int>{0, 3, 3, 3, 3, 4}));
  EXPECT_EQ(records[0].curve, 0);
  EXPECT_EQ(records[1].curve, 1);
  EXPECT_TRUE(VKPathToPointData(CanvasPath()).empty());
  // Built back from the records, the path is the same.
  CanvasPath rebuilt = VKPathCreate();
  for (const VKPathElement &record : records) {
    // Type 2 has no case because an ellipse yields no quadratic curves. A record of an unlisted
    // type would add nothing and show up as a difference in the element counts below.
    switch (record.type) {
      case 0:
        VKPathMoveTo(rebuilt, record);
        break;
      case 1:
        VKPathLineTo(rebuilt, record);
        break;
      case 3:
        VKPathCurveTo(rebuilt, record);
        break;
      case 4:
        VKPathClose(rebuilt);
        break;
    }
  }
  // This must stop the test on failure, since the loop below reads both lists by the same index.
  ASSERT_EQ(rebuilt.elements().size(), circle.elements().size());
  for (size_t index = 0; index < records.size(); ++index) {
    const auto &a = rebuilt.elements()[index];
    const auto &b = circle.elements()[index];
    EXPECT_EQ(a.kind, b.kind);
    const int count = a.kind == CanvasPath::Kind::curveTo ? 3
                      : a.kind == CanvasPath::Kind::close ? 0
                                                          : 1;
    for (int point = 0; point < count; ++point) {
      EXPECT_DOUBLE_EQ(a.points[point].x, b.points[point].x);
      EXPECT_DOUBLE_EQ(a.points[point].y, b.points[point].y);
    }
  }
}

}  // namespace

namespace {

// The edge at 20.5 puts the stroke's borders on whole pixels: weight 9 covers 16 to 25, and the
// gap line of 3 covers 19 to 22. Pixel 20 is therefore wholly gap, while 16 and 24 are wholly
// outer line. Without a gap colour the middle stays black rather than being left open.
TEST(ItemPaintingStroke, MultiLineStrokesLayTheGapInside) {
  // Type 1 at weight 9: the full stroke, then a gap line of 3 in its middle.
  auto black = rgb(0, 0, 0);
  auto red = rgb(1, 0, 0);
  for (bool withGap : {true, false}) {
    VKItemAppearance look = rectAppearance({20.5, 20.5, 60, 60});
    look.stroke.strokeType = 1;
    if (withGap) look.stroke.gapColor = red.get();
    auto canvas = blankCanvas();
    VKStrokeItemPath(*canvas, &look, black.get(), false, 0, 0, 9);
    const BitmapImage image = canvas->image();
    EXPECT_EQ(pixelAt(image, 20, 50), withGap ? (Pixel{255, 0, 0, 255}) : (Pixel{0, 0, 0, 255}))
        << withGap;
    EXPECT_EQ(pixelAt(image, 16, 50), (Pixel{0, 0, 0, 255})) << withGap;
    EXPECT_EQ(pixelAt(image, 24, 50), (Pixel{0, 0, 0, 255})) << withGap;
    EXPECT_EQ(pixelAt(image, 14, 50)[3], 0) << withGap;
  }
}

// A rule of weight 4 centred on x = 50 covers 48 to 52. The item's inside alignment is set to show
// that it does not shift the rule.
TEST(ItemPaintingStroke, ColumnRuleTakesTheRulesWeightAndColour) {
  VKItemAppearance look = rectAppearance({0, 0, 10, 10});
  look.rotationMatrix = {2, 0, 0, 2, 0, 0};  // the item's own matrix is not used
  look.stroke.alignment = 1;
  VKColumnRuleRec rule;
  rule.ColumnRuleStrokeWidth = 4;
  auto red = rgb(1, 0, 0);
  auto canvas = blankCanvas();
  VKDrawColumnRule(*canvas, look, rule, {50, 10}, {50, 90}, red.get());
  const BitmapImage image = canvas->image();
  EXPECT_EQ(pixelAt(image, 48, 50), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 51, 50), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 46, 50)[3], 0);
  // If the item's doubling matrix were applied, the rule would run at x = 100 from y = 20 to 180
  // with a width of 8 and cover this corner pixel.
  EXPECT_EQ(pixelAt(image, 100 - 1, 99)[3], 0);
  rule.ColumnRuleStrokeWidth = 0;
  auto empty = blankCanvas();
  VKDrawColumnRule(*empty, look, rule, {50, 10}, {50, 90}, red.get());
  EXPECT_EQ(pixelAt(empty->image(), 50, 50)[3], 0);
}

}  // namespace
