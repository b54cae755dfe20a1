/*
 * Checks the joins on small page object lists built in code. Each test adds strokes in drawing
 * order, ends the list, runs the join on a record and then reads kinds, styles and points back by
 * position. Position 0 is the page start record, so the first stroke is at 1.
 */
#include "engine/pdf/reconstruct/VKPDFDashedStrokes.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"

namespace {

using ardix::testing::ConverterDocument;
using ardix::testing::ObjectList;
using ardix::testing::polygonPaths;

// The lengths must fit the pattern's array, as they are copied without a limit.
void setDash(VKPDFPageObject &object, std::vector<double> lengths) {
  object.dashPattern = new VKData(sizeof(VKPDFDashPattern), 1, 0, 1, true);
  auto *pattern = reinterpret_cast<VKPDFDashPattern *>(object.dashPattern->bytes());
  pattern->count = static_cast<int32_t>(lengths.size());
  for (size_t index = 0; index < lengths.size(); ++index) pattern->lengths[index] = lengths[index];
}

// The box is given as top, left, bottom, right, so a must not lie right of b: (10, 10) to (200,
// 10) gives 10, 10, 10.5, 200. The path is left open because the join passes over closed ones.
VKPDFPageObject &addStroke(ObjectList &list, VKPoint a, VKPoint b) {
  VKPDFPageObject &object = list.add(kVKPDFObjectPath, VKRect{a.y, a.x, b.y + 0.5, b.x});
  object.paths = polygonPaths({a, b}, true);
  object.paint.flags |= kVKPDFPaintStroke;
  object.lineWidth = 1;
  return object;
}

TEST(VKPDFDashedStrokes, DashKindsOfPatterns) {
  struct Case {
    std::vector<double> pattern;
    int32_t kind;
  };
  // With no other piece in the list, only the style can change. The last two patterns reach the
  // dotted style through different joins, as 0.001 equals the dot length and 0 lies below it.
  const Case cases[] = {{{3, 2}, 1},       {{4, 2}, 2}, {{3, 2, 1, 2}, 3},
                        {{2, 2, 2, 2}, 1}, {{0, 3}, 4}, {{0.001, 3}, 4}};
  for (const Case &c : cases) {
    ConverterDocument fixture;
    ObjectList list;
    VKPDFPageObject &line = addStroke(list, {10, 10}, {200, 10});
    setDash(line, c.pattern);
    list.end();
    EXPECT_EQ(VKPDFJoinDashedStrokes(&fixture.context(), &list.at(1)), 0);
    EXPECT_EQ(list.at(1).lineStyle, c.kind) << c.pattern[0] << " " << c.pattern[1];
    EXPECT_EQ(list.at(1).kind, kVKPDFObjectPath);
  }
}

TEST(VKPDFDashedStrokes, ClosedFilledOrSolidObjectsAreLeftAlone) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &closed = list.add(kVKPDFObjectPath, VKRect{0, 0, 10, 10});
  closed.paths = polygonPaths({{0, 0}, {10, 0}, {10, 10}});
  closed.paint.flags |= kVKPDFPaintStroke;
  closed.lineWidth = 1;
  // The pattern alone would make this dashed; the closed path is what stops it.
  setDash(closed, {3, 2});
  VKPDFPageObject &solid = addStroke(list, {0, 20}, {50, 20});
  list.end();
  VKPDFJoinDashedStrokes(&fixture.context(), &closed);
  VKPDFJoinDashedStrokes(&fixture.context(), &solid);
  EXPECT_EQ(list.at(1).lineStyle, kVKPDFLineSolid);
  EXPECT_EQ(list.at(2).lineStyle, kVKPDFLineSolid);
}

TEST(VKPDFDashedStrokes, DottedLinesJoinTheSolidStrokeAfterThem) {
  ConverterDocument fixture;
  ObjectList list;
  // The two lines lie 10 apart, which is no hindrance: dotted lines are matched by stroke and
  // pattern, not by touching.
  for (double y : {10.0, 20.0}) setDash(addStroke(list, {10, y}, {100, y}), {0, 3});
  VKPDFPageObject &solid = list.add(kVKPDFObjectPath, VKRect{10, 100, 20, 110});
  solid.paths = polygonPaths({{100, 10}, {110, 10}}, true);
  VKArray *second = polygonPaths({{100, 20}, {110, 20}}, true);
  solid.paths->addObject(second->objectAtIndex(0));
  second->release();
  solid.paint.flags |= kVKPDFPaintStroke;
  solid.lineWidth = 1;
  // This matches the stroke too, but the dotted join takes one solid object only, so it must
  // survive.
  VKPDFPageObject &after = addStroke(list, {0, 300}, {50, 300});
  list.end();

  VKPDFJoinDashedStrokes(&fixture.context(), &list.at(1));
  EXPECT_EQ(list.at(1).kind, kVKPDFObjectPath);
  EXPECT_EQ(list.at(1).lineStyle, kVKPDFLineDotted);
  EXPECT_EQ(list.at(2).kind, kVKPDFObjectEmpty);
  EXPECT_EQ(list.at(3).kind, kVKPDFObjectEmpty);
  EXPECT_EQ(after.kind, kVKPDFObjectPath);
  ASSERT_EQ(list.at(1).paths->count(), 1);
  auto *path = static_cast<VKPath *>(list.at(1).paths->objectAtIndex(0));
  // Line, connector, line, connector; shared end points appear once.
  EXPECT_EQ(path->record.points->count(), 6);
}

TEST(VKPDFDashedStrokes, DashedPieceAndTheSolidPiecesAroundIt) {
  ConverterDocument fixture;
  ObjectList list;
  // The dashed middle comes first in the list although it is not the leftmost piece; two solids to
  // one dash make the join start with a solid.
  setDash(addStroke(list, {50, 10}, {100, 10}), {3, 2});
  addStroke(list, {0, 10}, {50, 10});
  addStroke(list, {100, 10}, {150, 10});
  list.end();
  VKPDFJoinDashedStrokes(&fixture.context(), &list.at(1));
  EXPECT_EQ(list.at(1).lineStyle, kVKPDFLineDashed);
  EXPECT_EQ(list.at(2).kind, kVKPDFObjectEmpty);
  EXPECT_EQ(list.at(3).kind, kVKPDFObjectEmpty);
  auto *path = static_cast<VKPath *>(list.at(1).paths->objectAtIndex(0));
  // Solid, dashed, solid: 0 -> 50 -> 100 -> 150 without repeated points.
  EXPECT_EQ(path->record.points->count(), 4);
  // The object's own box stays that of the dashed piece, while the path's box spans all three.
  EXPECT_EQ(list.at(1).bounds.left, 50);
  EXPECT_EQ(path->record.bounds.left, 0);
  EXPECT_EQ(path->record.bounds.right, 150);
}

}  // namespace
