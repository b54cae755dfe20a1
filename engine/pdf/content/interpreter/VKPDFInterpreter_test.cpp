#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/content/interpreter/VKPDFInterpreterTesting.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

const std::vector<int32_t> kStartEnd = {kVKPDFObjectPageStart, kVKPDFObjectPageEnd};

TEST(VKPDFInterpreter, AnEmptyPageYieldsTheStartAndEndRecords) {
  InterpretedPage read(onePageFile(""));
  EXPECT_EQ(read.kinds(), kStartEnd);
  EXPECT_EQ(read.records()[0].index, 0);
  EXPECT_EQ(read.records()[1].index, 1);
}

TEST(VKPDFInterpreter, OperatorsWithoutTheirOperandsAreDropped) {
  // "l" after one number has too few; the stroke then paints the moveto
  // alone, which is nothing.
  InterpretedPage read(onePageFile("10 20 m 30 l S"));
  EXPECT_EQ(read.kinds(), kStartEnd);
}

TEST(VKPDFInterpreter, QAndQNestingRestoresTheState) {
  InterpretedPage read(onePageFile("5 w q 7 w q 9 w Q Q 0 0 m 50 50 l S"));
  const std::vector<VKPDFPageObject> drawings = read.drawings();
  ASSERT_EQ(drawings.size(), 1u);
  EXPECT_EQ(drawings[0].lineWidth, 5.0);
  // Each q ... Q raises the save counter by one.
  EXPECT_EQ(drawings[0].graphicsStateNumber, 1);
  EXPECT_EQ(read.page->stateStack, nullptr);
}

TEST(VKPDFInterpreter, AnUnrotatedRectangleFilledIsOneRectangleRecord) {
  InterpretedPage read(onePageFile("10 20 30 40 re f"));
  const std::vector<VKPDFPageObject> drawings = read.drawings();
  ASSERT_EQ(drawings.size(), 1u);
  EXPECT_EQ(drawings[0].kind, kVKPDFObjectRectangle);
  EXPECT_NE(drawings[0].objectFlags & kVKPDFObjectFlagRectangle, 0u);
  EXPECT_NE(drawings[0].paint.flags & kVKPDFPaintFill, 0);
  // Page space: y grows downwards from the page's top (height 100).
  EXPECT_DOUBLE_EQ(drawings[0].bounds.left, 10);
  EXPECT_DOUBLE_EQ(drawings[0].bounds.right, 40);
  EXPECT_DOUBLE_EQ(drawings[0].bounds.top, 40);
  EXPECT_DOUBLE_EQ(drawings[0].bounds.bottom, 80);
}

}  // namespace
