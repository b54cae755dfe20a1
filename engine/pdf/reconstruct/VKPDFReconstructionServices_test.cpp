// The small services of page reconstruction: page-item tests, the current
// layer and the discarding of page items.

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::TestPage;
using ardix::testing::testPagesPDF;

// A document with a spread layer holding a text frame whose story is in
// the document's story dictionary.
struct FrameDocument {
  // The layer stands alone, in no spread: discarding an item needs only the item's parentList and
  // the layer's items. The frame and the story record are borrowed pointers, good while the
  // layer's list and the story dictionary hold their objects.
  FrameDocument() : opened(testPagesPDF({TestPage()})) {
    VKDocumentDataRec *data = document()->dataRec;
    VKInitDocumentDefaults(data);
    layer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    layer->record.items = VKRef<VKArray>::adopt(new VKArray());
    frame = addItem(kVKPageItemTextFrame);
    auto story = VKRef<VKStory>::adopt(new VKStory());
    story->record.Self = 5000;
    story->record.firstChainID = 6000;
    story->record.firstFrame = frame;
    // Linked both ways, as a story made for a frame is.
    frame->record.storyLink->story = &story->record;
    // Either half of the link is enough for detachStory to search the stories; with neither it
    // returns at once.
    frame->record.storyLink->ParentStory = 5000;
    data->stories = new VKBinaryDict();
    data->stories->setObjectForKey(story.get(), 5000, 0, 0);
    storyRecord = &story->record;
  }
  // The item must both name the layer as its holder and stand in the layer's list, or a discard
  // refuses it. Once the local reference goes, the list holds the only one.
  VKPageItem *addItem(int32_t kind) {
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(document()->dataRec));
    item->record.itemKind = kind;
    item->record.parentList = layer.get();
    layer->record.items->addObject(item.get());
    return item.get();
  }
  vkReader::VKPDFDocument *document() const { return opened.document; }
  VKPDFContext *context() const { return opened.document->context(); }

  // Declared first and so destroyed last: the items of the layer were made with this document's
  // data.
  OpenedDocument opened;
  VKRef<VKSpreadLayer> layer;
  VKPageItem *frame = nullptr;
  VKStoryRec *storyRecord = nullptr;
};

TEST(VKPDFReconstructionServices, PageItemTests) {
  FrameDocument document;
  VKPageItem *picture = document.addItem(kVKPageItemFrame);
  EXPECT_EQ(VKPDFIsTextFrame(nullptr, document.frame), 1);
  EXPECT_EQ(VKPDFIsTextFrame(nullptr, picture), 0);
  EXPECT_EQ(VKPDFIsTextFrame(nullptr, nullptr), 0);
  EXPECT_EQ(VKPDFHasPageItem(document.context(), picture), 1);
  EXPECT_EQ(VKPDFHasPageItem(document.context(), nullptr), 0);
  EXPECT_EQ(VKPDFDocumentHook(), 0);
  VKPDFSetCurrentTextFrame(document.context(), document.frame);
  EXPECT_EQ(document.context()->reconstruction->currentTextFrame, document.frame);
  // Without a context the call must return before it reaches for the reconstruction state.
  VKPDFSetCurrentTextFrame(nullptr, picture);
  VKPDFSetCurrentTextFrame(document.context(), nullptr);
  EXPECT_EQ(document.context()->reconstruction->currentTextFrame, nullptr);
}

TEST(VKPDFReconstructionServices, TheCurrentLayerFallsBackOnTheActiveLayer) {
  FrameDocument document;
  // No layer has been added yet, so the active layer's id finds nothing.
  EXPECT_EQ(VKPDFCurrentLayer(document.context()), nullptr);
  VKDocLayer *first = VKAddDefaultLayer(document.document());
  VKDocLayer *second = VKAddDefaultLayer(document.document());
  // The current layer id is still 0, so the document's active layer answers, and adding a second
  // layer did not change which one that is.
  EXPECT_EQ(VKPDFCurrentLayer(document.context()), first);
  document.context()->reconstruction->currentLayerId = second->record.Self;
  EXPECT_EQ(VKPDFCurrentLayer(document.context()), second);
  // An id that is not 0 but belongs to no layer gives null; it does not fall back on the active
  // layer.
  document.context()->reconstruction->currentLayerId = 99;
  EXPECT_EQ(VKPDFCurrentLayer(document.context()), nullptr);
}

TEST(VKPDFReconstructionServices, DiscardingATextFrameClearsEveryReferenceToIt) {
  FrameDocument document;
  VKPDFContext *context = document.context();
  VKPDFPage page;
  // The frame goes into the second of two objects, so the search has to go past the first.
  page.objects = new VKData(sizeof(VKPDFPageObject), 2, 0, 1, true);
  VKPDFPageObjects(page.objects)[1].modelObject = document.frame;
  // Only the objects of the context's current page are searched, so the local page has to be made
  // current.
  context->currentPage = &page;
  VKPDFSetCurrentTextFrame(context, document.frame);

  // This releases the frame's last reference. From here document.frame may not be dereferenced,
  // and the checks read only what used to point at it.
  EXPECT_EQ(VKPDFDiscardPageItem(context, document.frame), 1);
  EXPECT_EQ(document.layer->record.items->count(), 0);
  EXPECT_EQ(context->reconstruction->currentTextFrame, nullptr);
  EXPECT_EQ(VKPDFPageObjects(page.objects)[1].modelObject, nullptr);
  // The story stays, without id and frame.
  EXPECT_EQ(document.document()->dataRec->stories->count(), 1);
  EXPECT_EQ(document.storyRecord->Self, 0);
  EXPECT_EQ(document.storyRecord->firstChainID, 0);
  EXPECT_EQ(document.storyRecord->firstFrame, nullptr);
  // The page is a local variable and the context outlives it, so the pointer is taken back before
  // the page goes.
  context->currentPage = nullptr;
  VKPDFPageReleaseObjects(&page);
}

TEST(VKPDFReconstructionServices, DiscardingAFrameWithoutAStoryLeavesTheStoriesAlone) {
  FrameDocument document;
  // This frame has no story link, so the search through the stories is skipped.
  VKPageItem *unlinked = document.addItem(kVKPageItemTextFrame);
  EXPECT_EQ(VKPDFDiscardPageItem(document.context(), unlinked), 1);
  // Of the two items in the layer, the linked frame is the one left.
  EXPECT_EQ(document.layer->record.items->count(), 1);
  EXPECT_EQ(document.storyRecord->Self, 5000);
  EXPECT_EQ(document.storyRecord->firstFrame, document.frame);
}

TEST(VKPDFReconstructionServices, AnItemMissingFromItsHoldersListIsLeftAlone) {
  FrameDocument document;
  auto stray = VKRef<VKPageItem>::adopt(new VKPageItem(document.document()->dataRec));
  // The item names the layer as its holder but was never added to its list, so its position is -1
  // and the discard stops before it changes or releases anything.
  stray->record.parentList = document.layer.get();
  EXPECT_EQ(VKPDFDiscardPageItem(document.context(), stray.get()), 0);
  EXPECT_EQ(stray->retainCount(), 1);
  EXPECT_EQ(VKPDFDiscardPageItem(document.context(), nullptr), 0);
  // An item without a holder belongs to its maker, whose reference goes.
  VKPageItem *loose = new VKPageItem(document.document()->dataRec);
  // The second reference keeps the item alive through the discard, so that its count can be read:
  // 2 before, 1 after.
  loose->retain();
  // With neither a group nor a layer as holder there is no list to take it from; the discard goes
  // straight to the release and still answers 1.
  EXPECT_EQ(VKPDFDiscardPageItem(document.context(), loose), 1);
  EXPECT_EQ(loose->retainCount(), 1);
  loose->release();
}

}  // namespace
