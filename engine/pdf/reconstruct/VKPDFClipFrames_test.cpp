// Clip frames: paths drawn under a rectangular clip go into a frame of the
// clip's outline, on pages made in code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"

namespace {

using ardix::testing::documentSpreads;
using ardix::testing::OpenedDocument;
using ardix::testing::testPagesPDF;

// The items of the first spread's first layer after reading one page.
struct ConvertedPage {
  // When the spread, layer or item list is missing, items stays empty, and the size assertion in
  // each test stops it before it indexes the list. The checks in here are EXPECT because a
  // constructor cannot use ASSERT.
  explicit ConvertedPage(const std::string &content)
      : opened(testPagesPDF({{"[0 0 400 300]", "", content}})) {
    opened.document->prepareToRead();
    EXPECT_EQ(opened.document->read(), 0);
    const std::vector<VKSpread *> spreads = documentSpreads(opened.document->dataRec);
    if (spreads.empty() || !spreads[0]->record.itemLayers) return;
    auto *layer = static_cast<VKSpreadLayer *>(spreads[0]->record.itemLayers->objectAtIndex(0));
    if (layer == nullptr || !layer->record.items) return;
    for (int64_t index = 0; index < layer->record.items->count(); ++index)
      items.push_back(static_cast<VKPageItem *>(layer->record.items->objectAtIndex(index)));
  }
  static int64_t held(const VKPageItem *item) {
    return item->record.childItems ? item->record.childItems->count() : 0;
  }
  // Kept beside the items because those are plain pointers into this document's layer.
  OpenedDocument opened;
  std::vector<VKPageItem *> items;
};

TEST(VKPDFClipFrames, PathsUnderOneRectangularClipGoIntoOneFrameOfItsOutline) {
  // Two shapes under a 100 x 50 clip (the first runs past it), then one
  // shape after the clip ends.
  ConvertedPage page(
      "q 10 10 100 50 re W n 0 0 1 rg 20 20 200 30 re f 1 0 0 rg 30 52 20 5 re f Q "
      "0 1 0 rg 300 200 10 10 re f");
  // The holder takes the place of the run it wraps, so it comes first and the green shape drawn
  // after the clip stays second.
  ASSERT_EQ(page.items.size(), 2u);
  const VKPageItem *holder = page.items[0];
  // The second path lies wholly inside the clip (x 30 to 50, y 52 to 57) and is held too: a clip
  // needs only to meet a shape's bounds without matching them.
  ASSERT_EQ(ConvertedPage::held(holder), 2);
  EXPECT_EQ(holder->record.itemKind, kVKPageItemFrame);
  // Without fill and stroke the holder adds no paint of its own to the page.
  EXPECT_EQ(holder->record.FillColor, page.opened.document->dataRec->noneSwatchID);
  EXPECT_EQ(holder->record.StrokeColor, page.opened.document->dataRec->noneSwatchID);
  // The holder's outline is the clip's, in spread coordinates with the
  // identity transform, so the held frames keep their own transforms.
  const VKRect &bounds = holder->record.geometricBounds;
  EXPECT_NEAR(bounds.right - bounds.left, 100, 1e-6);
  EXPECT_NEAR(bounds.bottom - bounds.top, 50, 1e-6);
  EXPECT_EQ(holder->record.ItemTransform.tx, 0);
  const auto *first = static_cast<VKPageItem *>(holder->record.childItems->objectAtIndex(0));
  EXPECT_EQ(first->record.parentItem, holder);
  // The held frame keeps its full width of 200, though the clip ends at x = 110 and the path runs
  // on to 220; wrapping does not trim the path.
  EXPECT_NEAR(first->record.geometricBounds.right - first->record.geometricBounds.left, 200, 1e-6);
  // The clip starts at x = 10 and the path at 20, hence the 10. The frame's own tx must be added
  // to its bounds, while the holder's bounds are already in spread coordinates.
  EXPECT_NEAR(bounds.left + 10, first->record.geometricBounds.left + first->record.ItemTransform.tx,
              1e-6);
  EXPECT_EQ(ConvertedPage::held(page.items[1]), 0);
}

TEST(VKPDFClipFrames, ClipsThatChangeNothingMakeNoFrame) {
  // The first three clips are turned down by separate tests in noteClippedFrame: covering the
  // page, matching the object's bounds, and not meeting them. The shape itself must still be there
  // each time, even where the clip misses it.
  const struct {
    const char *content;
    const char *why;
  } cases[] = {
      {"q 0 0 400 300 re W n 0 0 1 rg 20 20 200 30 re f Q", "the clip covers the page"},
      {"q 20 20 200 30 re W n 0 0 1 rg 20 20 200 30 re f Q", "the clip is the shape's own outline"},
      {"q 300 250 20 20 re W n 0 0 1 rg 20 20 200 30 re f Q", "the clip misses the shape"},
      {"q 10 10 m 110 10 l 60 60 l h W n 0 0 1 rg 20 20 200 30 re f Q", "the clip is no rectangle"},
      {"0 0 1 rg 20 20 200 30 re f", "no clip"},
  };
  for (const auto &test : cases) {
    ConvertedPage page(test.content);
    // A single item shows that no empty holder was left behind. It is an ASSERT because the next
    // line reads items[0].
    ASSERT_EQ(page.items.size(), 1u) << test.why;
    EXPECT_EQ(ConvertedPage::held(page.items[0]), 0) << test.why;
  }
}

// The clips are equal in size but lie at y = 10 and y = 100, so the run begun by the first frame
// ends before the second, and the second starts a run of its own.
TEST(VKPDFClipFrames, EachClipGetsItsOwnFrame) {
  ConvertedPage page(
      "q 10 10 100 50 re W n 0 0 1 rg 20 20 200 30 re f Q "
      "q 10 100 100 50 re W n 1 0 0 rg 20 110 200 30 re f Q");
  ASSERT_EQ(page.items.size(), 2u);
  // Two items would also be the count with no wrapping at all, so the held counts are what prove
  // that each shape got a holder. A run of one frame is enough for that.
  EXPECT_EQ(ConvertedPage::held(page.items[0]), 1);
  EXPECT_EQ(ConvertedPage::held(page.items[1]), 1);
}

}  // namespace
