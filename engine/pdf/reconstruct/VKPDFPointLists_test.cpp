// Equal point lists are kept once; a shared list is copied before a path
// changes it; lists no shape holds any more leave the table as it grows.

#include "engine/pdf/reconstruct/VKPDFPointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/foundation/geometry/VKPathPoint.h"

namespace {

// The path ends up with the only reference to its list, so after share() the count tells whether
// anyone but the table holds it.
VKRef<VKPath> pathOf(std::initializer_list<VKPathPoint> points) {
  auto path = VKRef<VKPath>::adopt(new VKPath());
  auto list = VKRef<VKData>::adopt(new VKData(sizeof(VKPathPoint), 0, 8, 8, true));
  for (const VKPathPoint &point : points) {
    *static_cast<VKPathPoint *>(list->appendElements(1, true)) = point;
  }
  path->record.points = list;
  return path;
}

// Both handles sit on the anchor, so moving a single one is enough to make a different point.
VKPathPoint corner(double x, double y, int16_t kind = 0) {
  VKPathPoint point;
  point.kind = kind;
  point.anchor = point.leftDirection = point.rightDirection = {x, y};
  return point;
}

const VKPathPoint *pointsOf(const VKPath *path) {
  return reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
}

TEST(VKPDFPointListTable, EqualListsAreKeptOnce) {
  VKPDFPointListTable table;
  VKPathPoint handle = corner(10, 20);
  handle.rightDirection.x = 11;
  const std::vector<VKRef<VKPath>> paths = {
      pathOf({corner(0, 0, 2), corner(10, 20)}),
      pathOf({corner(0, 0, 2), corner(10, 20)}),     // equal to the first
      pathOf({corner(0, 0, 2), corner(10, 20, 1)}),  // another kind
      pathOf({corner(0, -0.0, 2), corner(10, 20)}),  // -0 is not 0
      pathOf({corner(0, 0, 2), handle}),             // another handle
      pathOf({corner(0, 0, 2)}),                     // fewer points
      pathOf({corner(0, 0, 2), corner(10, 20)}),     // equal to the first
  };
  for (const VKRef<VKPath> &path : paths) table.share(path.get());
  EXPECT_EQ(paths[1]->record.points.get(), paths[0]->record.points.get());
  EXPECT_EQ(paths[6]->record.points.get(), paths[0]->record.points.get());
  // These four are compared with the first list only; the count of 5 below shows that they also
  // differ from one another.
  for (size_t index = 2; index < 6; ++index) {
    SCOPED_TRACE(index);
    EXPECT_NE(paths[index]->record.points.get(), paths[0]->record.points.get());
  }
  EXPECT_EQ(table.count(), 5);
  // Sharing a path again changes nothing.
  table.share(paths[0].get());
  EXPECT_EQ(table.count(), 5);
}

TEST(VKPDFPointListTable, APathOwnsItsPointsBeforeTheyChange) {
  VKPDFPointListTable table;
  VKRef<VKPath> first = pathOf({corner(1, 2), corner(3, 4)});
  VKRef<VKPath> second = pathOf({corner(1, 2), corner(3, 4)});
  table.share(first.get());
  table.share(second.get());
  // The list now has three holders: the table and both paths. The copy made next must leave the
  // other two on it.
  ASSERT_EQ(first->record.points.get(), second->record.points.get());
  ASSERT_TRUE(VKPDFOwnPathPoints(second.get()));
  ASSERT_NE(first->record.points.get(), second->record.points.get());
  ASSERT_EQ(second->record.points->count(), 2);
  auto *points = reinterpret_cast<VKPathPoint *>(second->record.points->bytes());
  EXPECT_EQ(points[1].anchor.y, 4);
  points[1].anchor.y = 5;
  // The write went to the copy, so the first path still reads 4.
  EXPECT_EQ(pointsOf(first.get())[1].anchor.y, 4);
  // A list held by one path alone stays where it is.
  const VKData *own = second->record.points.get();
  // The copy was never listed and has one holder, so the call succeeds without making another.
  ASSERT_TRUE(VKPDFOwnPathPoints(second.get()));
  EXPECT_EQ(second->record.points.get(), own);
}

TEST(VKPDFPointListTable, ListsNoPathHoldsLeaveAsTheTableGrows) {
  VKPDFPointListTable table;
  VKRef<VKPath> kept = pathOf({corner(-1, -1)});
  table.share(kept.get());
  // Each passing path dies at the end of its turn and leaves its list to the table alone. When 512
  // lists are held, the next share() grows the table, which keeps just the list of the living path
  // and then adds the new one, so the count drops to 2 and never passes 512. Without that removal
  // it would reach 5001.
  for (int32_t index = 0; index < 5000; ++index) {
    VKRef<VKPath> passing = pathOf({corner(index, 0)});
    table.share(passing.get());
  }
  EXPECT_LT(table.count(), 2000);
  // The kept list was moved through several rebuilds with its stored hash, and an equal list must
  // still find it.
  VKRef<VKPath> again = pathOf({corner(-1, -1)});
  table.share(again.get());
  EXPECT_EQ(again->record.points.get(), kept->record.points.get());
}

}  // namespace
