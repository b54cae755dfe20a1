/*
 * Checks the bytes of the clipping-path block made for an image placed on a page. Each test hands
 * a path list to ClippedImage, calls make(), then reads big-endian fields back out of the block at
 * fixed offsets. The block is a path resource with 26-byte records from offset 18, followed by a
 * 26-byte resource that selects the path. The cases cover paths that give no block, a full layout,
 * mirroring and clamping.
 */
#include "engine/pdf/content/objects/VKPDFClippingPathResource.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"

namespace {

using ardix::testing::polygonPaths;
using ardix::testing::rectanglePaths;

// An image of 100 x 50 pixels at 72 pixels per inch placed on the frame
// (10, 20) - (110, 70), with the given clipping paths (owned).
struct ClippedImage {
  // The object points at the fixture's own xobject member, so a copied or moved fixture would
  // leave object.image pointing at the old one.
  explicit ClippedImage(VKArray *paths) {
    xobject.width = 100;
    xobject.height = 50;
    xobject.output.width = 100;
    xobject.output.height = 50;
    xobject.output.xResolution = xobject.output.yResolution = 72;
    object.image = &xobject;
    object.paths = paths;
    object.placement.frame = VKRect{20, 10, 70, 110};
  }
  ~ClippedImage() {
    VKReleaseAndNull(&object.paths);
    VKReleaseAndNull(&block);
  }
  // Call this once per fixture: it overwrites block without releasing it, and the destructor
  // releases just the last one.
  void make() { block = VKPDFMakeClippingPathResource(&object); }

  uint32_t number(int64_t offset, int size) const {
    uint32_t value = 0;
    for (int index = 0; index < size; ++index)
      value = (value << 8) | block->bytes()[offset + index];
    return value;
  }
  // A coordinate of a knot record: field 0 ... 5 (vertical and horizontal
  // of the incoming point, the anchor and the outgoing point).
  int32_t knotValue(int record, int field) const {
    // Each knot record opens with a two-byte selector, then six four-byte values. Record 3, field
    // 2 is at 18 + 78 + 2 + 8 = 106.
    return static_cast<int32_t>(number(18 + 26 * record + 2 + 4 * field, 4));
  }

  VKPDFXObject xobject;
  VKPDFPageObject object{};
  VKData *block = nullptr;
};

TEST(VKPDFClippingPathResource, NoBlockForTheImagesOwnFrame) {
  // One unit inside the frame on each side still counts as the frame itself.
  ClippedImage frame(rectanglePaths(VKRect{21, 11, 69, 109}));
  frame.make();
  EXPECT_EQ(frame.block, nullptr);
  ClippedImage none(nullptr);
  none.make();
  EXPECT_EQ(none.block, nullptr);
}

TEST(VKPDFClippingPathResource, WritesThePathRelativeToTheImage) {
  // A triangle whose last point repeats the first: three knots.
  ClippedImage triangle(polygonPaths({{10, 20}, {110, 20}, {60, 70}, {10, 20}}));
  triangle.object.image->output.flatness = 0;
  triangle.make();
  ASSERT_NE(triangle.block, nullptr);
  // Three leading records (selectors 6, 8 and 0) and three knots make six records, so the block is
  // 44 + 156 = 200 bytes.
  const int n = 2 + 1 + 3;
  ASSERT_EQ(triangle.block->length(), 44 + 26 * n);
  const std::string head(reinterpret_cast<const char *>(triangle.block->bytes()), 14);
  EXPECT_EQ(head, std::string("8BIM\x07\xD0\x06Path 1\0", 14));
  EXPECT_EQ(triangle.number(14, 4), 26u * n);
  EXPECT_EQ(triangle.number(18, 2), 6u);
  EXPECT_EQ(triangle.number(18 + 26, 2), 8u);
  EXPECT_EQ(triangle.number(18 + 52, 2), 0u);
  EXPECT_EQ(triangle.number(18 + 52 + 2, 2), 3u);
  EXPECT_EQ(triangle.number(18 + 52 + 6, 2), 1u);
  // Knots: the anchors at the top-left, the top-right and the bottom middle.
  EXPECT_EQ(triangle.number(18 + 78, 2), 1u);
  EXPECT_EQ(triangle.knotValue(3, 2), 0);
  EXPECT_EQ(triangle.knotValue(3, 3), 0);
  EXPECT_EQ(triangle.knotValue(4, 3), 1 << 24);
  EXPECT_EQ(triangle.knotValue(5, 2), 1 << 24);
  EXPECT_EQ(triangle.knotValue(5, 3), 1 << 23);
  const int64_t tail = 18 + 26 * n;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(triangle.block->bytes()) + tail, 4), "8BIM");
  EXPECT_EQ(triangle.number(tail + 4, 2), 2999u);
  EXPECT_EQ(triangle.number(tail + 8, 4), 13u);
  // The output flatness was set to 0 before make(), yet the field holds 13107: zero is not written
  // as it stands.
  EXPECT_EQ(triangle.number(tail + 19, 4), 13107u);
  EXPECT_EQ(triangle.number(tail + 23, 2), 1u);
}

TEST(VKPDFClippingPathResource, FlipsMirrorAndFarPointsClamp) {
  ClippedImage flipped(polygonPaths({{10, 20}, {2110, 20}, {60, 70}}));
  flipped.object.placement.flipBits = kVKPDFImageFlipHorizontal;
  flipped.make();
  ASSERT_NE(flipped.block, nullptr);
  // Mirroring turns a horizontal fraction x into 1 - x: the left edge 0 becomes 1, and the middle
  // 0.5 stays 0.5.
  EXPECT_EQ(flipped.knotValue(3, 3), 1 << 24);
  // 20 widths to the right, mirrored: -19 widths, clamped to -16.
  EXPECT_EQ(flipped.knotValue(4, 3), -268435456);
  EXPECT_EQ(flipped.knotValue(5, 3), 1 << 23);

  ClippedImage far(polygonPaths({{10, 20}, {2110, 20}, {60, 70}}));
  far.make();
  // The positive limit is one step below 16 * 2^24, while the negative limit above is exactly -16
  // * 2^24.
  EXPECT_EQ(far.knotValue(4, 3), 268435455);
}

}  // namespace
