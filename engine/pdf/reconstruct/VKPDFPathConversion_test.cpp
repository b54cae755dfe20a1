// Path objects to graphic frames with shapes.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"

namespace {

using ardix::testing::addFilledRect;
using ardix::testing::ConverterDocument;
using ardix::testing::kTestPaperId;
using ardix::testing::ObjectList;
using ardix::testing::polygonPaths;

// The colour is marked as resolved along with its ID, so the converters meet a fill whose swatch
// is already settled. Tests keep the returned reference while they add further objects, so
// ObjectList must not move its elements when it grows.
VKPDFPageObject &paperRect(ObjectList &list, VKRect rect) {
  VKPDFPageObject &object = addFilledRect(list, rect);
  object.paint.flags |= kVKPDFPaintColorsResolved;
  object.paint.fillColorSecondId = kTestPaperId;
  return object;
}

// Both calls return 0, so the return value does not tell whether an item was made; the item count
// does. The dot is 0.4 by 0.4 and vanishes, while the second box is just as narrow but 30 high
// (100 to 130) and is kept.
TEST(VKPDFPathConversion, SizeDecidesWhetherASquareIsKept) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &dot = addFilledRect(list, VKRect{100, 100, 100.4, 100.4});
  VKPDFPageObject &hairline = addFilledRect(list, VKRect{100, 200, 130, 200.4});
  hairline.kind = kVKPDFObjectPath;
  list.end();
  EXPECT_EQ(fixture.document()->convertPathObject(&dot), 0);
  EXPECT_EQ(fixture.itemCount(), 0);
  EXPECT_EQ(fixture.document()->convertMultiPathObject(&hairline), 0);
  EXPECT_EQ(fixture.itemCount(), 1);
}

// Rectangles are given as top, left, bottom, right. Conversion moves y up by half the page height
// of 800, so top 100 becomes -300 and bottom 150 becomes -250, while x stays as it was: right is
// still 250. The points are shifted together with the bounds, which is why both are checked.
TEST(VKPDFPathConversion, RectangleBecomesAFrameWithItsShape) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &rect = addFilledRect(list, VKRect{100, 50, 150, 250});
  list.end();
  fixture.document()->convertPathObject(&rect);
  ASSERT_EQ(fixture.itemCount(), 1);
  auto *frame = static_cast<VKPageItem *>(rect.modelObject);
  ASSERT_TRUE(frame->record.pathShape);
  const VKShapeRec &shape = frame->record.pathShape->record;
  EXPECT_EQ(shape.pathCount, 1);
  EXPECT_EQ(shape.bounds.top, 100 - 400);
  EXPECT_EQ(shape.bounds.right, 250);
  EXPECT_EQ(frame->record.geometricBounds.bottom, 150 - 400);
  EXPECT_EQ(frame->record.itemFlags & kVKPageItemPolygonOrOval, 0u);
  // The outline list moves into the shape, and the page object must not keep a pointer to it, or
  // two owners would hold one list.
  EXPECT_EQ(rect.paths, nullptr);
  auto *path = static_cast<VKPath *>(shape.paths->objectAtIndex(0));
  const auto *points = reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
  EXPECT_EQ(points[0].anchor.y, 100 - 400);
  // A rectangle's first point ends with kind 2 and the next with kind 0, whatever kinds the path
  // had before.
  EXPECT_EQ(points[0].kind, 2);
  EXPECT_EQ(points[1].kind, 0);
}

// A Paper box is dropped when nothing lies under it, as with the first one. The last box covers
// 520 to 570 by 220 to 300 of the filled rectangle converted before it, so removing it would
// uncover that rectangle; it stays and the count becomes 2.
TEST(VKPDFPathConversion, WhiteBoxesOverPaperDisappear) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &alone = paperRect(list, VKRect{300, 200, 350, 300});
  VKPDFPageObject &image = addFilledRect(list, VKRect{500, 200, 600, 300});
  VKPDFPageObject &over = paperRect(list, VKRect{520, 220, 570, 320});
  list.end();
  fixture.document()->convertPathObject(&alone);
  EXPECT_EQ(fixture.itemCount(), 0);
  fixture.document()->convertPathObject(&image);
  fixture.document()->convertPathObject(&over);
  EXPECT_EQ(fixture.itemCount(), 2);
  EXPECT_NE(over.modelObject, nullptr);

  // A Paper box over the whole art box is the page's background.
  fixture.context().boxUnions[4] = VKRect{0, 0, 800, 600};
  // The Paper box overlaps a filled rectangle again, which by the rule above would keep it. It
  // reaches one unit past each page edge, and covering the page is what decides here.
  ObjectList page;
  addFilledRect(page, VKRect{500, 200, 600, 300});
  VKPDFPageObject &background = paperRect(page, VKRect{-1, -1, 801, 601});
  page.end();
  fixture.document()->convertPathObject(&page.at(1));
  fixture.document()->convertPathObject(&background);
  EXPECT_EQ(background.modelObject, nullptr);
}

// Neither outline is one plain rectangle: the first has a second square inside it, the other is a
// single open curve with a stroke and no fill.
TEST(VKPDFPathConversion, CompoundAndCurvedOutlinesArePolygons) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &compound = addFilledRect(list, VKRect{100, 100, 200, 200});
  VKArray *inner = ardix::testing::rectanglePaths(VKRect{120, 120, 180, 180});
  // The compound list holds the inner path from here on, so the list that brought it can be
  // released at once.
  compound.paths->addObject(inner->objectAtIndex(0));
  inner->release();
  VKPDFPageObject &curve = list.add(kVKPDFObjectPath, VKRect{300, 100, 400, 200});
  curve.paint.flags |= kVKPDFPaintStroke;
  curve.lineWidth = 1;
  VKArray *paths = nullptr;
  // A null list pointer makes this call create the list; the calls that follow add points to the
  // same one.
  VKPDFBeginPath(nullptr, nullptr, &paths);
  VKPathPoint start;
  start.anchor = start.leftDirection = start.rightDirection = VKPoint{100, 300};
  VKPDFAddPathPoint(nullptr, nullptr, &paths, &start, 0);
  VKPathPoint bend;
  // For a curve the three fields carry the segment's two control points and, in rightDirection,
  // its end point (200, 400). They are not the handles of one finished anchor, so a caller must
  // not fill them as such.
  bend.kind = 1;
  bend.anchor = VKPoint{150, 300};         // second control point
  bend.leftDirection = VKPoint{100, 350};  // first control point
  bend.rightDirection = VKPoint{200, 400};
  VKPDFAddPathPoint(nullptr, nullptr, &paths, &bend, 1);
  // The points were added one by one, so the bounds are worked out once the last is in. A point
  // added later would need this call again.
  VKPDFUpdatePathListBounds(paths);
  curve.paths = paths;
  list.end();

  fixture.document()->convertPathObject(&compound);
  auto *frame = static_cast<VKPageItem *>(compound.modelObject);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(compound.kind, kVKPDFObjectPath);  // converted as several paths
  EXPECT_EQ(frame->record.pathShape->record.pathCount, 2);
  // Both squares have straight sides only, yet the flag is set: more than one path is enough for
  // it, so it cannot be read as proof of a curve.
  EXPECT_NE(frame->record.pathShape->record.flags & kVKShapeHasDirectionHandles, 0);

  fixture.document()->convertMultiPathObject(&curve);
  auto *curved = static_cast<VKPageItem *>(curve.modelObject);
  ASSERT_NE(curved, nullptr);
  EXPECT_NE(curved->record.itemFlags & kVKPageItemPolygonOrOval, 0u);
  const VKShapeRec &shape = curved->record.pathShape->record;
  EXPECT_NE(shape.flags & kVKShapeHasOpenPath, 0);
  EXPECT_NE(shape.flags & kVKShapeHasDirectionHandles, 0);
  // An open path without a fill becomes a line item even when it is curved.
  EXPECT_EQ(curved->record.itemKind, kVKPageItemGraphicLine);
}

// Three stroked outlines of which one leaves an item. All are measured by the item count, so the
// order of the calls matters: the count must still be 0 before the Paper line is converted.
TEST(VKPDFPathConversion, UnpaintedAndCoincidingOutlines) {
  ConverterDocument fixture;
  ObjectList list;
  // The bounds are 10 by 10 although both points lie at (100, 100), so it is the points and not
  // the object's size that decide.
  VKPDFPageObject &point = list.add(kVKPDFObjectPath, VKRect{100, 100, 110, 110});
  point.paths = polygonPaths({{100, 100}, {100, 100}}, true);
  point.paint.flags |= kVKPDFPaintStroke;
  point.lineWidth = 1;
  // This line and the next differ in stroke colour and place alone, and neither sets a line width.
  // The Black one leaves no item, the Paper one does.
  VKPDFPageObject &blackHairline = list.add(kVKPDFObjectPath, VKRect{200, 100, 210, 300});
  blackHairline.paths = polygonPaths({{100, 200}, {300, 210}}, true);
  blackHairline.paint.flags |= kVKPDFPaintStroke | kVKPDFPaintColorsResolved;
  blackHairline.paint.strokeColorSecondId = ardix::testing::kTestBlackId;
  VKPDFPageObject &paperHairline = list.add(kVKPDFObjectPath, VKRect{300, 100, 310, 300});
  paperHairline.paths = polygonPaths({{100, 300}, {300, 310}}, true);
  paperHairline.paint.flags |= kVKPDFPaintStroke | kVKPDFPaintColorsResolved;
  paperHairline.paint.strokeColorSecondId = kTestPaperId;
  list.end();

  // The second point is dropped as a repeat, so only one point is left.
  fixture.document()->convertMultiPathObject(&point);
  fixture.document()->convertMultiPathObject(&blackHairline);
  EXPECT_EQ(fixture.itemCount(), 0);
  fixture.document()->convertMultiPathObject(&paperHairline);
  EXPECT_EQ(fixture.itemCount(), 1);
}

// The second argument picks one path of the list, and the fourth and fifth shift it in x and y.
// Path 2 starts at top 20, left 0, so the shape's bounds begin at 22 and 1. The path count is 1
// although the shape holds all five paths, so code that walks the list must not take its length
// for the path count.
TEST(VKPDFPathConversion, ShapeOfOnePathHoldsTheWholeList) {
  ConverterDocument fixture;
  VKArray *list = nullptr;
  for (int index = 0; index < 5; ++index) {
    VKArray *one = ardix::testing::rectanglePaths(VKRect{10.0 * index, 0, 10.0 * index + 5, 5});
    // The first rectangle's list becomes the common one; later lists hand over their single path
    // and are released.
    if (list == nullptr) {
      list = one;
    } else {
      list->addObject(one->objectAtIndex(0));
      one->release();
    }
  }
  auto *third = static_cast<VKPath *>(list->objectAtIndex(2));
  auto *points = reinterpret_cast<VKPathPoint *>(third->record.points->bytes());
  // Kinds that no rectangle ends with, so the check below shows that building the shape sets them
  // anew.
  points[0].kind = 5;
  points[1].kind = 5;
  VKShape *shape = fixture.document()->buildShapeFromPaths(list, 2, 0, 1, 2, 0, 0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->record.pathCount, 1);
  EXPECT_EQ(shape->record.paths->count(), 5);
  EXPECT_EQ(shape->record.bounds.top, 22);
  EXPECT_EQ(shape->record.bounds.left, 1);
  // The shape keeps the point lists trimmed to their points.
  EXPECT_EQ(third->record.points->capacity(), 4);
  // Trimming may move the point buffer, so the pointer taken before the call must be fetched
  // again.
  points = reinterpret_cast<VKPathPoint *>(third->record.points->bytes());
  EXPECT_EQ(points[0].kind, 2);
  EXPECT_EQ(points[1].kind, 0);
  shape->release();
  EXPECT_EQ(fixture.document()->buildShapeFromPaths(nullptr, -1, 0, 0, 0, 0, 0), nullptr);
  // The test's own reference outlives the shape, so the list needs its own release.
  list->release();
}

// The page is 800 by 600. A rectangle may stop a little short of the edges and still cover it:
// gaps of 10 to 12 pass, gaps of 20 do not.
TEST(VKPDFPathConversion, PageObjectTests) {
  ConverterDocument fixture;
  VKPDFContext &context = fixture.context();
  const VKRect around{-5, -5, 800 + 11, 600 + 3};
  EXPECT_TRUE(VKPDFRectCoversPage(&context, &around));
  const VKRect inside{20, 20, 780, 580};
  EXPECT_FALSE(VKPDFRectCoversPage(&context, &inside));
  const VKRect near{11, 12, 790, 588};
  EXPECT_TRUE(VKPDFRectCoversPage(&context, &near));

  ObjectList list;
  // Only 0.001 high, this object counts as off the page although it lies well inside it. The
  // keepOffPageObjects setting switches that result off.
  VKPDFPageObject &thin = addFilledRect(list, VKRect{100, 100, 100.001, 300});
  VKPDFPageObject &white = addFilledRect(list, VKRect{100, 100, 200, 300});
  white.paint.flags |= kVKPDFPaintColorsResolved;
  white.paint.fillColorSecondId = kTestPaperId;
  list.end();
  EXPECT_TRUE(VKPDFIsObjectOffPage(&context, &thin));
  context.content->importSettings.keepOffPageObjects = 1;
  EXPECT_FALSE(VKPDFIsObjectOffPage(&context, &thin));
  EXPECT_TRUE(VKPDFIsPlainBackgroundRect(&context, &white));
  // The annotation flag alone turns the answer round, since colour and rectangle stay the same. It
  // does not affect the overlap test, which still finds the thin object added earlier at the same
  // top edge.
  white.objectFlags |= kVKPDFObjectFlagAnnotation;
  EXPECT_FALSE(VKPDFIsPlainBackgroundRect(&context, &white));
  EXPECT_TRUE(VKPDFOverlapsEarlierObject(&context, &white));
  EXPECT_FALSE(VKPDFObjectHasImage(&white));
}

// The items of the first spread's layers, in drawing order.
std::vector<VKPageItem *> firstSpreadItems(const VKDocumentDataRec *document) {
  // The pointers are borrowed from the document and are valid only while it lives. A document
  // without spreads, or a layer without items, adds nothing instead of failing.
  std::vector<VKPageItem *> result;
  const std::vector<VKSpread *> spreads = ardix::testing::documentSpreads(document);
  if (spreads.empty()) return result;
  const VKArray *layers = spreads[0]->record.itemLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index)
      result.push_back(static_cast<VKPageItem *>(items->objectAtIndex(index)));
  }
  return result;
}

// The item must have a shape with at least one path. The result points into the shape's own
// buffer, so it must not be used after the shape changes or goes.
const VKPathPoint *firstPathPoints(const VKPageItem *item, int64_t *count) {
  auto *path = static_cast<VKPath *>(item->record.pathShape->record.paths->objectAtIndex(0));
  *count = path->record.points->count();
  return reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
}

// Filled or closed outlines stay shapes (rectangle, oval, polygon, one item
// for a compound path); only open unfilled paths become lines.
TEST(VKPDFPathConversion, OutlinesBecomeShapesAndOpenStrokesLines) {
  // The page is 612 by 792 with y counted upwards, while the model counts downwards from the
  // middle, so each expected y is 792 - y - 396.
  ardix::testing::OpenedDocument opened(ardix::testing::testPagesPDF(
      {{"[0 0 612 792]", "",
        // a filled triangle
        "1 0 0 rg 100 100 m 200 100 l 150 200 l h f\n"
        // a clipped ellipse around (350, 150) with half axes 50 and 30, not closed by h
        "q 50 50 500 500 re W n 0 1 0 rg 400 150 m 400 166.569 377.614 180 350 180 c "
        "322.386 180 300 166.569 300 150 c 300 133.431 322.386 120 350 120 c "
        "377.614 120 400 133.431 400 150 c f Q\n"
        // an open stroked polyline
        "0 0 1 RG 2 w 100 400 m 200 450 l 300 400 l S\n"
        // a compound path of two filled triangles
        "0 g 100 600 m 150 650 l 100 650 l h 300 600 m 350 650 l 300 650 l h f\n"
        // a closed stroked pentagon
        "1 0 0 RG 400 600 m 450 640 l 430 700 l 370 700 l 350 640 l h S\n"}}));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  std::map<std::string, int> kinds;
  const VKPageItem *oval = nullptr;
  // The clipped ellipse stands in a frame of its clip's outline.
  std::vector<const VKPageItem *> items;
  // Children are gathered one level deep, which reaches the ellipse inside its clip frame; items
  // nested deeper would be missed.
  for (const VKPageItem *item : firstSpreadItems(opened.document->dataRec)) {
    items.push_back(item);
    if (const VKArray *held = item->record.childItems.get()) {
      for (int64_t index = 0; index < held->count(); ++index)
        items.push_back(static_cast<const VKPageItem *>(held->objectAtIndex(index)));
    }
  }
  for (const VKPageItem *item : items) {
    const VKPageItemRec &record = item->record;
    if (!record.pathShape) continue;
    const int paths = record.pathShape->record.pathCount;
    // Later checks override earlier ones, so an oval or rectangle code wins over the line kind,
    // and polygon is what remains.
    std::string name = "polygon";
    if (record.itemKind == kVKPageItemGraphicLine) name = "line";
    if (record.shapeCode == kVKPageItemShapeOval) name = "oval";
    if (record.shapeCode == kVKPageItemShapeRectangle) name = "rectangle";
    if (name == "oval") oval = item;
    ++kinds[name + "/" + std::to_string(paths)];
  }
  // The two single polygons are the triangle and the pentagon, which is closed and so no line
  // despite having no fill. The rectangle is the clip's frame, and the two compound triangles
  // count as one item with two paths.
  const std::map<std::string, int> expected = {
      {"polygon/1", 2}, {"polygon/2", 1}, {"oval/1", 1}, {"line/1", 1}, {"rectangle/1", 1}};
  EXPECT_EQ(kinds, expected);
  ASSERT_NE(oval, nullptr);
  EXPECT_NE(oval->record.itemFlags & kVKPageItemPolygonOrOval, 0u);
  int64_t count = 0;
  const VKPathPoint *points = firstPathPoints(oval, &count);
  ASSERT_EQ(count, 4);  // the repeated end point is gone
  // Page y 150 lies 792 - 150 from the top, moved up by half the page height.
  EXPECT_NEAR(points[0].anchor.x, 400, 1e-6);
  EXPECT_NEAR(points[0].anchor.y, 792 - 150 - 396, 1e-6);
  // The dropped end point passes its incoming handle on to the first point. The last curve's
  // control point at page y 133.431 becomes 262.569, which is 16.569 below the anchor at 246;
  // without this the oval would not close smoothly.
  EXPECT_NEAR(points[0].leftDirection.y, points[0].anchor.y + 16.569, 1e-6);
  // The outgoing handle is the first curve's control point at page y 166.569, which becomes
  // 229.431.
  EXPECT_NEAR(points[0].rightDirection.y, points[0].anchor.y - 16.569, 1e-6);
}

// Pages that draw the same outlines give shapes that hold one copy of each
// point list; what one page's conversion changes in place (the repeated end
// of an ellipse, the page offset) reaches no other page's shapes.
TEST(VKPDFPathConversion, PagesDrawingTheSameOutlinesShareTheirPoints) {
  // The ellipse has no clip here, so it stands directly in the layer and the loops below need not
  // look into child items.
  const ardix::testing::TestPage page{
      "[0 0 612 792]", "",
      "1 0 0 rg 100 100 m 200 100 l 150 200 l h f\n"
      "0 1 0 rg 400 150 m 400 166.569 377.614 180 350 180 c "
      "322.386 180 300 166.569 300 150 c 300 133.431 322.386 120 350 120 c "
      "377.614 120 400 133.431 400 150 c f\n"
      "0 0 1 RG 2 w 100 400 m 200 450 l 300 400 l S\n"
      "0 g 100 600 m 150 650 l 100 650 l h 300 600 m 350 650 l 300 650 l h f\n"};
  ardix::testing::OpenedDocument opened(ardix::testing::testPagesPDF({page, page}));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::vector<VKSpread *> spreads = ardix::testing::documentSpreads(opened.document->dataRec);
  ASSERT_EQ(spreads.size(), 2u);
  // Addresses of the point lists for each spread, in drawing order. Sharing is a matter of
  // identity, so equal contents would not be enough.
  std::vector<std::vector<const VKData *>> lists(2);
  for (size_t spread = 0; spread < 2; ++spread) {
    const VKArray *layers = spreads[spread]->record.itemLayers.get();
    for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
      const VKArray *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex))->record.items.get();
      for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
        const auto *item = static_cast<const VKPageItem *>(items->objectAtIndex(index));
        if (!item->record.pathShape) continue;
        const VKArray *paths = item->record.pathShape->record.paths.get();
        for (int64_t path = 0; path < paths->count(); ++path)
          lists[spread].push_back(
              static_cast<VKPath *>(paths->objectAtIndex(path))->record.points.get());
      }
    }
  }
  // One list each for the triangle, the ellipse and the polyline, and two for the compound path.
  ASSERT_EQ(lists[0].size(), 5u);
  ASSERT_EQ(lists[1].size(), lists[0].size());
  for (size_t index = 0; index < lists[0].size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(lists[0][index], lists[1][index]);
    // Neighbouring outlines differ, so equal addresses here would mean that one list had been
    // handed to every path.
    if (index > 0) EXPECT_NE(lists[0][index], lists[0][index - 1]);
  }
  // The ellipse: four points once its repeated end is gone, where the page
  // draws it.
  const VKData *ellipse = lists[1][1];
  ASSERT_EQ(ellipse->count(), 4);
  const auto *points = reinterpret_cast<const VKPathPoint *>(ellipse->bytes());
  EXPECT_NEAR(points[0].anchor.x, 400, 1e-6);
  EXPECT_NEAR(points[0].anchor.y, 792 - 150 - 396, 1e-6);
  EXPECT_NEAR(points[0].leftDirection.y, points[0].anchor.y + 16.569, 1e-6);
}

}  // namespace
