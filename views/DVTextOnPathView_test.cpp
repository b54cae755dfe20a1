/*
 * Checks path measuring and text placement along paths, then the drawing of turned and sheared
 * text frames. The path tests build a record by hand and call the free functions, so no view or
 * page item is involved; the frame tests draw through the box view. Placement is judged from the
 * ink's edges, centre of mass and principal axis, with tolerances that allow for the shapes of
 * glyphs. Pixel results have to be divided by the drawing scale to compare with points.
 */
#include "views/DVTextOnPathView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/LayoutManager.h"
#include "views/testing/ViewTextFrame.h"

namespace {

using ardix::platform::CanvasPath;
using ardix::platform::CanvasPoint;
using view_test::DrawInk;
using view_test::Ink;
using view_test::StyledText;
using view_test::TextFrame;

constexpr double kScale = 8;

CanvasPath line(double x0, double y0, double x1, double y1) {
  CanvasPath path;
  path.moveTo(x0, y0);
  path.lineTo(x1, y1);
  return path;
}

// Draws the text along the path (moved down by 50) and answers the ink.
Ink drawAlong(const CanvasPath &path, const std::u16string &text, double size,
              DVTextOnPathOptions options, DVTextOnPathRec *out = nullptr) {
  DVTextOnPathRec record;
  record.dvTextOnPathStr = StyledText(text, size);
  record.cgPathData = VKPathToPointData(path);
  // Text on a path at y = 0 partly rises above it, so the shift keeps that ink on the canvas. The
  // downward path starting at -40 begins at 10.
  record.pathOffsetY = 50;
  record.textOnPathOptionsRec = options;
  const Ink ink = DrawInk(
      120, 140, kScale, [&](ardix::platform::Canvas &canvas) { VKDrawTextOnPath(canvas, record); });
  // The record is copied after drawing, so the caller sees the path length and overflow that the
  // loop wrote.
  if (out != nullptr) *out = record;
  return ink;
}

TEST(TextOnPath, LengthsAndPoints) {
  DVTextOnPathRec record;
  CanvasPath arc;
  // A quarter circle of radius 100 as one cubic curve, then a line back.
  arc.moveTo(100, 0);
  // Control points at 0.55228475 of the radius are the usual cubic approximation of a quarter
  // circle.
  arc.curveTo(100, 55.228475, 55.228475, 100, 0, 100);
  arc.lineTo(0, 0);
  record.cgPathData = VKPathToPointData(arc);
  EXPECT_NEAR(VKPathLength(record), M_PI * 50 + 100, 0.05);
  // The 7s are marks that show whether a call wrote the tangent.
  CanvasPoint tangent{7, 7};
  CanvasPoint point = VKPathPointAtDistance(record, &tangent, 0);
  EXPECT_EQ(point.x, 100);
  EXPECT_EQ(tangent.x, 7) << "the start keeps the tangent";
  // The last 100 points are the line from (0, 100) to (0, 0), so 50 before the end is its middle,
  // heading towards smaller y.
  point = VKPathPointAtDistance(record, &tangent, record.pathLen - 50);
  EXPECT_NEAR(point.x, 0, 1e-6);
  EXPECT_NEAR(point.y, 50, 1e-6);
  EXPECT_NEAR(std::atan2(tangent.y, tangent.x), -M_PI / 2, 1e-9);
  // Quadratic and cubic coordinates at their ends and middle.
  EXPECT_DOUBLE_EQ(VKQuadBezierCoordinate(0.5, 0, 10, 0), 5);
  EXPECT_DOUBLE_EQ(VKCubicBezierCoordinate(1, 0, 10, 20, 30), 30);
  // All three points lie on one line with the control point halfway, so the chords add up to the
  // exact length.
  EXPECT_NEAR(VKQuadCurveLength({0, 0}, {50, 0}, {100, 0}), 100, 1e-9);
}

TEST(TextOnPath, FirstCharacterIsCentredAfterTheStartBracket) {
  // A size at which "o" is 6 points wide.
  const double size = 60 / ardix::platform::SizeOfAttributedString(StyledText(u"o", 10)).width;
  DVTextOnPathOptions options;
  options.StartBracket = 10;
  options.TextAlignment = kDVCenterTextAlignment;
  const Ink::Moments m = drawAlong(line(0, 0, 100, 0), u"o", size, options).moments();
  ASSERT_GT(m.count, 0);
  // The bracket of 10 plus half the width of 6 puts the middle at 13.
  EXPECT_NEAR(m.cx / kScale, 13, 0.5);
  // Upright: as high as it is wide (an "o" on its side would be too).
  EXPECT_NEAR(m.cy / kScale, 50, 2);
}

TEST(TextOnPath, DirectionTurnsCharacters) {
  // The ink of "T" leans towards its bar: up when upright.
  struct Case {
    const char *name;
    CanvasPath path;
    int32_t effect;
    int expected;  // 0 upright, 1 upside down, 2 turned a quarter (bar right)
  };
  const Case cases[] = {
      {"left to right", line(0, 0, 100, 0), 0, 0},
      {"right to left", line(100, 0, 0, 0), 0, 1},
      {"downwards", line(50, -40, 50, 60), 0, 2},
      {"stair step right to left", line(100, 0, 0, 0), kDVStairStepPathEffect, 0},
  };
  for (const Case &c : cases) {
    DVTextOnPathOptions options;
    // Starting 30 along the path keeps the letter well away from both ends.
    options.StartBracket = 30;
    options.PathEffect = c.effect;
    options.TextAlignment = kDVCenterTextAlignment;
    const Ink::Moments m = drawAlong(c.path, u"T", 24, options).moments();
    ASSERT_GT(m.count, 0) << c.name;
    // right and bottom are the last dark pixels, so 1 is added to reach their far edges before
    // halving.
    const double midX = (m.left + m.right + 1) / 2.0;
    const double midY = (m.top + m.bottom + 1) / 2.0;
    switch (c.expected) {
      case 0:
        // The centre of mass must lie at least one point from the middle of the ink's box, so an
        // evenly spread shape would not pass.
        EXPECT_LT(m.cy, midY - kScale) << c.name;
        break;
      case 1:
        EXPECT_GT(m.cy, midY + kScale) << c.name;
        break;
      default:
        // A quarter turn along the downward path carries the letter's upper side to the right.
        EXPECT_GT(m.cx, midX + kScale) << c.name;
        break;
    }
  }
}

TEST(TextOnPath, AlignmentPutsTheBoxOnThePath) {
  DVTextOnPathOptions options;
  options.StartBracket = 10;
  // The text has a tall letter and one with a descender, so ink comes near both the top and the
  // bottom of the box.
  options.TextAlignment = kDVAscenderTextAlignment;
  Ink::Moments m = drawAlong(line(0, 0, 100, 0), u"Hxg", 20, options).moments();
  ASSERT_GT(m.count, 0);
  EXPECT_GE(m.top, 50 * kScale - 1) << "box top on the path: ink below it";
  options.TextAlignment = kDVDescenderTextAlignment;
  m = drawAlong(line(0, 0, 100, 0), u"Hxg", 20, options).moments();
  ASSERT_GT(m.count, 0);
  EXPECT_LE(m.bottom, 50 * kScale + 1) << "box bottom on the path: ink above it";
}

TEST(TextOnPath, TextPastTheEndIsNotDrawn) {
  DVTextOnPathOptions options;
  options.StartBracket = 2;
  options.TextAlignment = kDVCenterTextAlignment;
  DVTextOnPathRec record;
  const Ink::Moments m = drawAlong(line(0, 0, 20, 0), u"oooooooo", 10, options, &record).moments();
  ASSERT_GT(m.count, 0);
  // Characters are kept by their middle, so ink may pass the path's end a little; one point is
  // allowed here.
  EXPECT_LE(m.right / kScale, 21);
  // A lookup past the end answers the origin, so a character drawn there would leave ink left of
  // the start bracket at 2.
  EXPECT_GT(m.left / kScale, 1) << "nothing piles up at the path's origin";
  EXPECT_GT(record.overflowPathLen, 0);
  // Fewer than two elements draw nothing.
  CanvasPath single;
  // A lone move is one element, which gives no line to follow.
  single.moveTo(0, 0);
  EXPECT_EQ(drawAlong(single, u"o", 10, options).moments().count, 0);
}

// A one-line frame drawn through its box view: the principal axis of the
// ink follows the frame's angle.
TEST(RotatedTextFrames, InkFollowsTheFramesAngle) {
  for (const double degrees : {30.0, 90.0}) {
    const double r = degrees * M_PI / 180;
    TextFrame frame(100, 100, 260, 24, StyledText(u"HHHHHHHHHHHHHHHHHHHHHHHH\r"),
                    [&](TextFrame &f) {
                      f.item->record.ItemTransform =
                          VKMatrix{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
                    });
    // The width is the same at both angles: turning the frame must not change the width its lines
    // are laid out in.
    for (DVTextView *view : frame.views()) EXPECT_EQ(view->frame().width, 271) << degrees;
    const VKCGRect bounds = frame.box->bounds();
    // One is added because the cast cuts off the fraction and would lose a partly covered last row
    // or column.
    const Ink ink =
        DrawInk(static_cast<int32_t>(bounds.width) + 1, static_cast<int32_t>(bounds.height) + 1, 2,
                [&](ardix::platform::Canvas &canvas) { frame.box->displayRect(canvas, bounds); });
    const Ink::Moments m = ink.moments();
    ASSERT_GT(m.count, 200) << degrees;
    // An axis has no front or back, so angles half a turn apart are equal: 90 against -89 differs
    // by 179, which counts as 1.
    double difference = std::fmod(std::fabs(m.axisDegrees - degrees), 180.0);
    difference = std::min(difference, 180 - difference);
    EXPECT_LT(difference, 2.0) << degrees << " drawn at " << m.axisDegrees;
    // The ink stays inside the frame's box.
    EXPECT_NEAR(m.cx / 2, bounds.width / 2, bounds.width / 4) << degrees;
  }
  // A sheared frame draws too.
  TextFrame sheared(100, 100, 200, 24, StyledText(u"HHHHHHHH\r"), [](TextFrame &f) {
    // The shear moves x by tan 10°, about 0.18, for each unit of y and leaves y as it is.
    f.item->record.ItemTransform = VKMatrix{1, 0, std::tan(10 * M_PI / 180), 1, 0, 0};
  });
  const VKCGRect bounds = sheared.box->bounds();
  const Ink ink =
      DrawInk(static_cast<int32_t>(bounds.width) + 1, static_cast<int32_t>(bounds.height) + 1, 2,
              [&](ardix::platform::Canvas &canvas) { sheared.box->displayRect(canvas, bounds); });
  // Only the presence of ink is checked here, not its slant.
  EXPECT_GT(ink.moments().count, 100);
}

}  // namespace
