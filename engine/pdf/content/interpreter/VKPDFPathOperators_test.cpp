// Painting without a usable path, and the graphics-state number around
// unbalanced Q operators.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

TEST(VKPDFPathOperators, PaintingWithoutAPathOrWithASinglePointRecordsNothing) {
  const struct {
    const char *content;
    size_t records;
  } cases[] = {
      {"S", 0},
      {"f", 0},
      {"10 10 m S", 0},
      {"10 10 m f", 0},
      {"10 10 m B", 0},
      {"0 0 m 10 10 l S S", 1},
      {"0 0 m 10 10 l S s", 1},
      {"0 0 m 10 10 l S 10 10 m f", 1},
      {"0 0 m 10 10 l S 10 10 m S", 1},
  };
  for (const auto &test : cases) {
    InterpretedPage read(onePageFile(test.content));
    EXPECT_EQ(read.drawings().size(), test.records) << test.content;
  }
}

TEST(VKPDFPathOperators, AStrokeThenAFillOfTheSameUnusableOutlineFillsTheStroke) {
  // The fill's outline is a line: it cannot be filled alone, so the stroke
  // of the same line is also filled.
  InterpretedPage read(onePageFile("0 0 m 10 0 l S 0 0 m 10 0 l f"));
  const std::vector<VKPDFPageObject> drawn = read.drawings();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NE(drawn[0].paint.flags & kVKPDFPaintStroke, 0);
  EXPECT_NE(drawn[0].paint.flags & kVKPDFPaintFill, 0);
}

TEST(VKPDFPathOperators, ExtraQOperatorsLeaveTheGraphicsStateNumber) {
  InterpretedPage read(
      onePageFile("q 0 0 m 1 1 l S Q Q Q 0 0 m 2 2 l S q q Q Q Q Q 0 0 m 3 3 l S"));
  const std::vector<VKPDFPageObject> drawn = read.drawings();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].graphicsStateNumber, 0);
  EXPECT_EQ(drawn[1].graphicsStateNumber, 1);
  // The second q saved a copy numbered 2; the Q that restores the first
  // copy brings back its number.
  EXPECT_EQ(drawn[2].graphicsStateNumber, 2);
  // No state is left saved; an emptied stack stays for the next q.
  const VKData *saved = read.page->reading->stateStack;
  EXPECT_TRUE(saved == nullptr || saved->count() == 0);
}

}  // namespace
