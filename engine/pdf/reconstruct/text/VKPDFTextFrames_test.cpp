/*
 * Checks how a text frame and its text block are opened for a run, and what happens when there is
 * nothing to open. Each test builds a fresh converter document and object list, makes runs with
 * addRun, then reads the results from the run, the page item and the shared reconstruction state.
 * The frame has to come before the block, since the block is given the frame it belongs to.
 */
#include "engine/pdf/reconstruct/text/VKPDFTextFrames.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

using ardix::testing::ConverterDocument;
using ardix::testing::ObjectList;

// A text run of the given characters at the point.
VKPDFPageObject &addRun(ObjectList &list, const char16_t *text, VKPoint origin, double size = 12) {
  // The rectangle lists y before x: size 12 at (72, 100) gives 88, 72, 100, 84. Its width is one
  // font size, whatever the length of the text.
  VKPDFPageObject &run =
      list.add(kVKPDFObjectText, VKRect{origin.y - size, origin.x, origin.y, origin.x + size});
  run.text.state.fontSize = size;
  run.text.placementMode = kVKPDFRunAbsolute;
  run.text.origin = origin;
  run.paint.flags |= kVKPDFPaintFill;
  run.text.characters = new VKData(sizeof(VKPDFTextChar), 0, 8, 8, true);
  for (const char16_t *unit = text; *unit != 0; ++unit) {
    auto *character = static_cast<VKPDFTextChar *>(run.text.characters->appendElements(1, true));
    character->code = *unit;
    // Half the size per character, so "Hi" at size 12 advances 12 points in all.
    character->advance = size / 2;
  }
  return run;
}

TEST(VKPDFTextFrames, NewTextFrameIsAnUnpaintedTextFrameOnTheSpread) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &run = addRun(list, u"Hi", VKPoint{72, 100});
  VKPageItem *frame = VKPDFNewTextFrame(&fixture.context(), &run);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(fixture.itemCount(), 1);
  // The new frame must be reachable in three ways: as an item of the document, from the run, and
  // as the current frame.
  EXPECT_EQ(run.modelObject, frame);
  EXPECT_EQ(fixture.context().reconstruction->currentTextFrame, frame);
  const VKPageItemRec &item = frame->record;
  EXPECT_EQ(item.itemKind, kVKPageItemTextFrame);
  EXPECT_EQ(item.classCode, kVKPageItemClassFrame);
  EXPECT_EQ(item.shapeCode, kVKPageItemShapeRectangle);
  EXPECT_EQ(item.ContentType, 2);
  EXPECT_EQ(item.self, frame);
  // The run's black belongs to its characters, not to the frame.
  EXPECT_EQ(item.FillColor, fixture.data()->noneSwatchID);
  EXPECT_EQ(item.StrokeColor, fixture.data()->noneSwatchID);
}

TEST(VKPDFTextFrames, NewTextBlockOpensAtAnAbsoluteOrigin) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &run = addRun(list, u"Hi", VKPoint{72, 100});
  // Starts from nonzero values so that the zeros expected below prove a reset.
  run.text.offsetValue = -4;
  run.text.relativeMove = VKPoint{3, 4};
  VKPageItem *frame = VKPDFNewTextFrame(&fixture.context(), &run);
  VKPDFTextBlock *block = VKPDFNewTextBlock(&fixture.context(), frame, &run);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(fixture.context().reconstruction->currentTextBlock, block);
  EXPECT_EQ(block->frame, frame);
  EXPECT_EQ(block->firstObject, &run);
  // The bounds start inverted, with opposite signs on opposite sides, which marks them as holding
  // nothing yet.
  EXPECT_EQ(block->bounds.top, kVKPDFUnsetBound);
  EXPECT_EQ(block->bounds.right, -kVKPDFUnsetBound);
  EXPECT_EQ(block->penX, 72);
  EXPECT_EQ(block->penY, 100);
  EXPECT_EQ(run.text.lineStartPoint.x, 72);
  EXPECT_EQ(run.text.relativeMove.x, 0);
  EXPECT_EQ(run.text.offsetValue, 0);
  // A second block is appended; the first keeps its address.
  VKPDFTextBlock *second = VKPDFNewTextBlock(&fixture.context(), frame, &run);
  EXPECT_NE(second, block);
  EXPECT_EQ(fixture.context().reconstruction->textBlocks.size(), 2u);
  EXPECT_EQ(block->firstObject, &run);
  // Comes last because the checks above still read through the block pointers.
  VKPDFReleaseTextBlocks(&fixture.context());
}

TEST(VKPDFTextFrames, ObjectsWithoutGlyphsOrContextAreLeftAlone) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &empty = list.add(kVKPDFObjectText);
  EXPECT_EQ(VKPDFConvertTextObjects(&fixture.context(), &empty), 0);
  EXPECT_EQ(VKPDFConvertTextObjects(nullptr, &empty), 0);
  EXPECT_EQ(VKPDFNewTextFrame(nullptr, &empty), nullptr);
  EXPECT_EQ(VKPDFNewTextBlock(&fixture.context(), nullptr, nullptr), nullptr);
  // Covers all the calls above: none may leave a page item behind, even when refused.
  EXPECT_EQ(fixture.itemCount(), 0);
}

}  // namespace
