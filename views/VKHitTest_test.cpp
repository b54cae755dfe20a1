/*
 * Checks which page item a click selects, first by calling the hit test directly and then by
 * sending mouse events through built views. The fixture makes a document with one spread, and its
 * helper gives each item a kind and a hit rectangle by hand, so the direct tests need no views.
 * Ids are compared with the items' own, with 0 for nothing. The last test follows a click from a
 * text view through its box view to the spread-layer view, which reports to the receiver held by
 * the document view.
 */
#include "views/VKHitTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/model/classes/VKPicBox.h"
#include "views/DVClickReceiver.h"
#include "views/DVTextView.h"
#include "views/VKViewBuilder.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

class Clicks : public DVClickReceiver {
 public:
  // Keeps 0 as well, so a click on nothing leaves an entry while an ignored click leaves none.
  void didClickObject(uint32_t id) override { ids.push_back(id); }
  std::vector<uint32_t> ids;
};

// A spread with items whose hit rectangles are set by hand (document-view
// coordinates), front-most last.
class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = VKRef<Document>::adopt(new Document());
    spread_ = document_->addSpread();
    layer_ = static_cast<VKSpreadLayer *>(spread_->record.itemLayers->objectAtIndex(0));
  }
  // The later an item is added to a list, the further in front it is, because the hit test walks
  // lists from the end. Passing a list nests the item in another one's children, members or
  // anchored items.
  VKPageItem *add(int32_t kind, VKCGRect box, VKArray *list = nullptr) {
    VKPageItem *item = document_->addRect(spread_, box.x, box.y, box.width, box.height, list);
    item->record.itemKind = kind;
    item->drawCache().boxRect = box;
    return item;
  }
  static VKArray *listOf(VKRef<VKArray> *slot) {
    if (!*slot) *slot = VKRef<VKArray>::adopt(new VKArray());
    return slot->get();
  }
  // The hit test needs both the container flag and the picture record; with either one absent it
  // looks at the frame's nested items instead.
  static void givePicture(VKPageItem *item, int32_t pictureID, uint32_t pictureFlags = 0) {
    item->record.itemFlags |= kVKPageItemPictureContainer;
    item->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    item->record.graphicContent->record.Self = pictureID;
    item->record.graphicContent->record.flags = pictureFlags;
  }
  uint32_t hit(double x, double y, bool command = false) {
    // The layer need only be non-null: the search goes through all of the spread's item layers by
    // itself.
    return VKHitTestSpreadLayer(document_.get(), spread_, layer_, command, {x, y});
  }
  uint32_t idOf(const VKPageItem *item) const { return static_cast<uint32_t>(item->record.Self); }

  VKRef<Document> document_;
  VKSpread *spread_ = nullptr;
  // Like spread_, a bare pointer into document_, valid while that is held.
  VKSpreadLayer *layer_ = nullptr;
};

TEST_F(HitTest, WhatAClickSelects) {
  VKPageItem *text = add(kVKPageItemTextFrame, {100, 100, 200, 100});
  add(kVKPageItemGraphicLine, {100, 300, 200, 2});
  add(kVKPageItemOval, {100, 400, 100, 100});
  add(kVKPageItemFrame, {400, 400, 50, 50});  // an empty graphic frame
  // A frame without a picture of its own holding an image.
  VKPageItem *frame = add(kVKPageItemFrame, {300, 100, 100, 100});
  // The outer frame has no picture, so its own area selects nothing and hits come from this child:
  // (350, 150) is inside it, (305, 105) is not.
  VKPageItem *image = add(kVKPageItemFrame, {310, 110, 80, 80}, listOf(&frame->record.childItems));
  // The id must not be 0, since a picture with Self 0 cannot be selected.
  givePicture(image, 900);
  // The picture of a one-image document is not selected by clicks.
  VKPageItem *single = add(kVKPageItemFrame, {100, 600, 50, 50});
  // Bit 22 is enough to refuse the frame; bit 23 counts only for a picture that has no source
  // either.
  givePicture(single, 901, 1u << 22 | 1u << 23);
  // An anchored graphic inside the text frame.
  VKPageItem *anchored =
      add(kVKPageItemFrame, {120, 120, 20, 20}, listOf(&text->record.anchoredItems));

  struct Case {
    const char *name;
    double x, y;
    uint32_t expected;
  };
  // The text frame spans x 100 to 300 with the right edge excluded, so 300 misses. At (130, 130)
  // both it and the anchored graphic lie under the point, and the anchored one is tried first.
  const Case cases[] = {
      {"text frame centre", 200, 150, idOf(text)},
      {"anchored graphic", 130, 130, idOf(anchored)},
      {"pasteboard", 10, 10, 0},
      {"line", 150, 301, 0},
      {"oval", 150, 450, 0},
      {"empty graphic frame", 420, 420, 0},
      {"image in a frame", 350, 150, idOf(image)},
      {"frame around the image", 305, 105, 0},
      {"one-image picture", 120, 620, 0},
      {"right edge is outside", 300, 150, 0},
  };
  for (const Case &test : cases) EXPECT_EQ(hit(test.x, test.y), test.expected) << test.name;

  // Invisible items and hidden layers are not hit.
  text->record.itemFlags &= ~kVKPageItemVisible;
  EXPECT_EQ(hit(200, 150), 0u);
  // Restored so that the next miss can come only from the hidden layer.
  text->record.itemFlags |= kVKPageItemVisible;
  auto *layer = static_cast<VKDocLayer *>(document_->dataRec->layers->objectAtIndex(0));
  layer->record.flags &= ~kVKDocLayerVisible;
  EXPECT_EQ(hit(200, 150), 0u);
}

TEST_F(HitTest, CommandReachesThroughTheSelectedObject) {
  VKPageItem *below = add(kVKPageItemTextFrame, {100, 100, 200, 200});
  VKPageItem *above = add(kVKPageItemTextFrame, {150, 150, 100, 100});
  VKPageItem *group = add(kVKPageItemGroup, {400, 100, 200, 200});
  VKPageItem *first =
      add(kVKPageItemTextFrame, {400, 100, 150, 150}, listOf(&group->record.groupMembers));
  VKPageItem *second =
      add(kVKPageItemTextFrame, {450, 150, 150, 150}, listOf(&group->record.groupMembers));

  // With a selected id of 0, command changes nothing and the front-most item answers.
  EXPECT_EQ(hit(200, 200, true), idOf(above)) << "nothing selected";
  document_->dataRec->selectedObjectID = static_cast<int32_t>(idOf(above));
  EXPECT_EQ(hit(200, 200, false), idOf(above));
  // The item whose hit equals the selection is found first, then the search goes on behind it and
  // meets below.
  EXPECT_EQ(hit(200, 200, true), idOf(below));
  // No item at this point yields the selected id, so reaching through gives 0 and the ordinary
  // search decides.
  EXPECT_EQ(hit(120, 120, true), idOf(below)) << "the selected object is not under the point";

  document_->dataRec->selectedObjectID = static_cast<int32_t>(idOf(second));
  EXPECT_EQ(hit(500, 200, false), idOf(second));
  // The group's own hit is its front member, second, which is the selection. The group's members
  // are then tried again from the front, passing over second, and first also covers (500, 200).
  EXPECT_EQ(hit(500, 200, true), idOf(first)) << "the next member of the group";
}

TEST_F(HitTest, ViewsPassClicksToTheTreesReceiver) {
  VKPageItem *text = add(kVKPageItemTextFrame, {100, 100, 200, 100});
  auto view = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document_.get(), document_->dataRec->spreads, false));
  ASSERT_TRUE(view);
  auto clicks = std::make_shared<Clicks>();
  // The view keeps a weak reference, so clicks must stay held here for as long as clicks are to be
  // heard.
  view->mClickReceiver = clicks;
  auto *box = static_cast<DVBoxView *>(text->drawCache().boxView.get());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->superview(), nullptr);
  auto *layerView = static_cast<DVSpreadLayerView *>(box->superview());
  EXPECT_TRUE(layerView->acceptsFirstMouse(nullptr));
  EXPECT_TRUE(box->acceptsFirstMouse(nullptr));

  // The frame's centre, in the window (the document view's superview space).
  const VKCGRect &rect = text->drawCache().boxRect;
  // Box rectangles are in document-view coordinates, while events carry window ones.
  const VKPoint centre =
      view->convertPointToView({rect.x + rect.width / 2, rect.y + rect.height / 2}, nullptr);
  DVEvent event;
  event.locationInWindow = centre;

  // A text view of the frame's text passes the click on; so does the box.
  auto textView = VKRef<DVTextView>::adopt(new DVTextView({0, 0, 10, 10}));
  // Both fields are needed: a text view lacking either drops the click instead of passing it on.
  textView->mVKDocumentPtr = document_.get();
  textView->mPageItem = text;
  box->addSubview(textView.get());
  textView->mouseDown(event);
  box->mouseDown(event);
  // 50 units left of and above the frame's corner there is no item, yet the receiver is still
  // told, with 0.
  event.locationInWindow = view->convertPointToView({rect.x - 50, rect.y - 50}, nullptr);
  layerView->mouseDown(event);
  EXPECT_EQ(clicks->ids, (std::vector<uint32_t>{idOf(text), idOf(text), 0}));

  document_->dataRec->viewFlags |= kDVViewFlagClicksDisabled;
  layerView->mouseDown(event);
  EXPECT_EQ(clicks->ids.size(), 3u);
  // Cleared so that the silence after the next click is due to the missing receiver and not to
  // this flag.
  document_->dataRec->viewFlags &= ~kDVViewFlagClicksDisabled;
  // A receiver that has gone hears nothing, and the click reaches nothing.
  std::weak_ptr<Clicks> gone = clicks;
  // Releases the last strong reference; the view's weak one does not keep the receiver alive.
  clicks.reset();
  EXPECT_TRUE(gone.expired());
  layerView->mouseDown(event);
  textView->removeFromSuperview();
}

}  // namespace
