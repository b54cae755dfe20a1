/*
 * Checks the blend recognizers at the limits where a run of shapes starts to count as a series,
 * and checks what a rewrite leaves behind. Helpers fill an object list with nested outlines,
 * strips or lines whose tint fades from 1 to 0; list.end() must close the list before the
 * recognizer is called on position 1. The tests then compare the returned count, the emptied
 * records and the page items made.
 */
#include "engine/pdf/reconstruct/VKPDFBlendRecognition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"

namespace {

using ardix::testing::addFilledRect;
using ardix::testing::ConverterDocument;
using ardix::testing::ObjectList;
using ardix::testing::polygonPaths;

// A tint fading from 1 to 0 over count shapes.
double fade(int index, int count) { return 1.0 - static_cast<double>(index) / (count - 1); }

// Five-point outlines (a closed pentagon-like ring) inset by step per side.
void addNestedShapes(ObjectList &list, int count, double step, double size = 400) {
  for (int index = 0; index < count; ++index) {
    const double inset = step * index;
    const double left = 50 + inset, top = 50 + inset;
    const double right = 50 + size - inset, bottom = 50 + size - inset;
    VKPDFPageObject &shape = list.add(kVKPDFObjectPath, VKRect{top, left, bottom, right});
    // The fifth point lies in the middle of the bottom edge, so the outline has five points while
    // its bounds stay a plain square.
    shape.paths = polygonPaths(
        {{left, top}, {right, top}, {right, bottom}, {(left + right) / 2, bottom}, {left, bottom}});
    shape.paint.flags |= kVKPDFPaintFill;
    shape.paint.fillTint = fade(index, count);
  }
}

void addStrips(ObjectList &list, int count) {
  for (int index = 0; index < count; ++index) {
    VKPDFPageObject &strip = addFilledRect(list, VKRect{100, 10.0 + index, 200, 11.0 + index});
    strip.paint.fillTint = fade(index, count);
  }
}

void addLines(ObjectList &list, int count, bool fading) {
  for (int index = 0; index < count; ++index) {
    const double y = 100 + index;
    VKPDFPageObject &line = list.add(kVKPDFObjectPath, VKRect{y, 50, y + 1, 300});
    line.paths = polygonPaths({{50, y}, {300, y}}, true);
    line.paint.flags |= kVKPDFPaintStroke;
    line.lineWidth = 1;
    line.paint.strokeTint = fading ? fade(index, count) : 1;
  }
}

int consumedCount(ObjectList &list) {
  int count = 0;
  // Leaves out the first and last positions, because the shapes start at position 1 and the list
  // is closed after them.
  for (int64_t position = 1; position + 1 < list.count(); ++position) {
    if (list.at(position).kind == kVKPDFObjectEmpty) ++count;
  }
  return count;
}

TEST(VKPDFBlendRecognition, NestedShapesNeedEnoughMembersAndInset) {
  struct Case {
    int count;
    double step;
    int32_t series;
  };
  const Case cases[] = {
      {8, 5, 0},     // 7 members
      {9, 5, 8},     // the last lies 40 points inside
      {12, -2, 0},   // growing: the last reaches 22 points outside
      {31, -2, 30},  // long enough for any inset
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    ConverterDocument fixture;
    ObjectList list;
    // A negative step makes the shapes grow, so those cases start from a smaller square. Twelve
    // shapes at -2 end 11 * 2 = 22 points outside.
    addNestedShapes(list, c.count, c.step, c.step < 0 ? 100 : 400);
    list.end();
    EXPECT_EQ(VKPDFRecognizeBlend(&fixture.context(), &list.at(1), 0), c.series);
    // A counting call must leave the records alone even when it finds a series.
    EXPECT_EQ(consumedCount(list), 0);
  }
}

TEST(VKPDFBlendRecognition, NestedSeriesBecomesOneGradientFrame) {
  ConverterDocument fixture;
  ObjectList list;
  addNestedShapes(list, 9, 5);
  list.end();
  EXPECT_EQ(VKPDFRecognizeBlend(&fixture.context(), &list.at(1), 1), 8);
  // The object itself is emptied along with its 8 members.
  EXPECT_EQ(consumedCount(list), 9);
  const VKPDFPaint &paint = list.at(1).paint;
  EXPECT_EQ(paint.blendKind, 27675);
  // The outlines have five points from the start, so no edge direction is taken.
  EXPECT_EQ(paint.blendAngle, 0);
  VKPDFGradient *gradient = VKPDFGradientOf(paint.gradientList);
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->stopCount, 2);
  EXPECT_EQ(fixture.itemCount(), 1);
}

TEST(VKPDFBlendRecognition, AdjoiningStripsFromAHundredAndOne) {
  // The first strip is not a member: 100 strips give 99 members, one too few, and 101 give exactly
  // 100.
  for (int count : {100, 101}) {
    SCOPED_TRACE(count);
    ConverterDocument fixture;
    ObjectList list;
    addStrips(list, count);
    list.end();
    const int32_t series = VKPDFRecognizeBlend(&fixture.context(), &list.at(1), 1);
    if (count == 100) {
      EXPECT_EQ(series, 0);
      EXPECT_EQ(consumedCount(list), 0);
      continue;
    }
    EXPECT_EQ(series, 100);
    EXPECT_EQ(consumedCount(list), 101);
    EXPECT_EQ(list.at(1).paint.blendAngle, 0);
    // The bounds have grown from the first strip to the last, whose right edge is 11 + 100.
    EXPECT_EQ(list.at(1).bounds.right, 111);
    EXPECT_EQ(fixture.itemCount(), 1);
  }
}

TEST(VKPDFBlendRecognition, ParallelLinesFadingFromFiftyOne) {
  struct Case {
    int count;
    bool fading;
    int32_t series;
  };
  // Sixty lines are enough in number but have equal end colours; fifty fading lines give 49
  // members, one below the minimum.
  for (const Case &c : {Case{60, false, 0}, Case{50, true, 0}, Case{51, true, 50}}) {
    SCOPED_TRACE(c.count);
    ConverterDocument fixture;
    ObjectList list;
    addLines(list, c.count, c.fading);
    list.end();
    EXPECT_EQ(VKPDFRecognizeBlend(&fixture.context(), &list.at(1), 1), c.series);
    if (c.series == 0) {
      EXPECT_EQ(consumedCount(list), 0);
      EXPECT_EQ(fixture.itemCount(), 0);
      continue;
    }
    const VKPDFPaint &paint = list.at(1).paint;
    EXPECT_EQ(paint.blendKind, 10000);
    EXPECT_EQ(paint.blendAngle, 90);
    EXPECT_EQ(fixture.itemCount(), 1);
  }
}

TEST(VKPDFBlendRecognition, EqualEndColoursStayOrdinaryObjects) {
  ConverterDocument fixture;
  ObjectList list;
  addNestedShapes(list, 9, 5);
  // With equal tints the shapes still form a long enough series, so the refusal comes from the
  // colour check during the rewrite, which has to put the object back.
  for (int64_t position = 1; position <= 9; ++position) list.at(position).paint.fillTint = 1;
  list.end();
  const VKRect before = list.at(1).bounds;
  EXPECT_EQ(VKPDFRecognizeBlend(&fixture.context(), &list.at(1), 1), 0);
  EXPECT_EQ(consumedCount(list), 0);
  EXPECT_EQ(list.at(1).paint.flags & kVKPDFPaintShading, 0);
  EXPECT_EQ(list.at(1).bounds.right, before.right);
  EXPECT_EQ(list.at(1).paint.gradientList, nullptr);
}

}  // namespace
