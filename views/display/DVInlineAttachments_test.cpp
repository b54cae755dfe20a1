/*
 * Checks how anchored items are measured, how their markers become attachments, and what drawing
 * an attachment records on the item. The fixture sets up one spread with one text frame; the tests
 * add items and a story whose text has U+EF12 where an item is anchored. Where a test calls the
 * insertion itself, the display text has to be built first, because the insertion replaces markers
 * in that text. The last test goes through the document views instead, since the frame an item
 * belongs to is settled while drawing.
 */
#include "views/display/DVInlineAttachments.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "platform/canvas/ImageCanvas.h"
#include "views/VKViewBuilder.h"
#include "views/display/DVStoryMarkers.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::AttributedString;
using view_test::Document;

class InlineAttachments : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new Document();
    spread_ = document_->addSpread();
    frame_ = document_->addRect(spread_, 10, 10, 300, 200);
    frame_->record.itemKind = kVKPageItemTextFrame;
    anchored_ = VKRef<VKArray>::adopt(new VKArray());
  }
  void TearDown() override { document_->release(); }

  // An item kept only by its anchor, not on a layer.
  VKPageItem *anchoredItem(double width, double height) {
    VKPageItem *item = document_->addRect(spread_, 0, 0, width, height, anchored_.get());
    // The order is top, left, bottom, right, so the width comes last. The empty visible bounds
    // make the measuring fall back on these.
    item->record.geometricBounds = {0, 0, height, width};
    item->record.visibleBounds = {};
    return item;
  }
  VKStory *storyWithAnchor(const std::u16string &units, int32_t position,
                           VKObject *anchoredObject) {
    // The closing return is part of the story, so the expected texts end in it too.
    const std::u16string text = units + u"\r";
    // The data is counted in bytes, two for each UTF-16 unit.
    VKStory *story = VKAddFrameStory(
        document_->dataRec, frame_, new VKData(text.data(), static_cast<int64_t>(text.size() * 2)));
    auto *anchor = new VKAnchorBox();
    // Usually the place of the marker in the text; a test may pass a key that is no place at all.
    anchor->record.anchorID = position;
    // Retained, because the caller keeps its own reference to the item or group.
    anchor->record.item = VKRef<VKObject>::retain(anchoredObject);
    story->record.inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
    story->record.inlineBoxes->addObject(anchor);
    // The array holds the anchor from here on, so the reference from new is given up.
    anchor->release();
    return story;
  }
  static std::shared_ptr<const ardix::platform::TextAttachment> attachmentAt(
      const AttributedString &text, size_t index) {
    return ardix::platform::AttachmentAttribute(text.attributes(index));
  }

  Document *document_ = nullptr;
  VKSpread *spread_ = nullptr;
  VKPageItem *frame_ = nullptr;
  VKRef<VKArray> anchored_;
};

TEST_F(InlineAttachments, SizeGrowsByStrokeAndWrap) {
  VKPageItem *item = anchoredItem(100, 50);
  item->record.StrokeWeight = 2;
  DVAttachmentExtent size = DVAttachmentSize(item, frame_);
  // The stroke counts on both sides: 100 + 2 * 2 and 50 + 2 * 2.
  EXPECT_EQ(size.width, 104);
  EXPECT_EQ(size.height, 54);
  item->record.textWrap->TextWrapMode = 3;
  item->record.textWrap->TextWrapOffset = {6, 6, 6, 6};
  size = DVAttachmentSize(item, frame_);
  // The wrap adds 6 on each side to the stroke's result: 104 + 12 and 54 + 12.
  EXPECT_EQ(size.width, 116);
  EXPECT_EQ(size.height, 66);
  item->record.visibleBounds = {0, 0, 10, 20};
  item->record.textWrap->TextWrapMode = 0;
  // The visible bounds are 20 wide and the wrap is off again, so only the stroke is added: 20 + 4.
  size = DVAttachmentSize(item, frame_);
  EXPECT_EQ(size.width, 24) << "visible bounds first";

  const VKCGRect narrow = DVScaleImageSizeToWidth(300, 150, 200);
  // The scale is 0.9 * 200 / 300 = 0.6; against a fit width of 400 below, the image already fits
  // and is kept.
  EXPECT_DOUBLE_EQ(narrow.width, 180);
  EXPECT_DOUBLE_EQ(narrow.height, 90);
  const VKCGRect wide = DVScaleImageSizeToWidth(300, 150, 400);
  EXPECT_EQ(wide.width, 300);
  EXPECT_EQ(wide.height, 150);
}

TEST_F(InlineAttachments, MarkersBecomeAttachmentsOnce) {
  VKPageItem *item = anchoredItem(40, 20);
  // The red fill tells the drawn item from the white canvas further down.
  Document::setColor(item, kFillColorID, Document::kRed);
  VKStory *story = storyWithAnchor(u"a\uEF12b", 1, item);
  auto text = VKBuildStoryRunsText(document_, &story->record);
  ASSERT_EQ(text->string(), u"a\uEF12b\r");
  EXPECT_EQ(DVInsertAnchoredAttachments(document_, frame_, &story->record, *text), 1);
  // One character for one: the marker U+EF12 gives way to U+FFFC and "b" stays at index 2.
  EXPECT_EQ(text->string(), u"a\uFFFCb\r");
  auto attachment = attachmentAt(*text, 1);
  ASSERT_TRUE(attachment);
  EXPECT_EQ(attachment->width, 40);
  EXPECT_EQ(attachment->height, 20);
  EXPECT_NE(item->record.itemFlags & kVKPageItemAnchored, 0u);
  EXPECT_TRUE(item->drawCache().boxView) << "the item has its view";
  // The entry is done: a second pass makes nothing.
  EXPECT_EQ(DVInsertAnchoredAttachments(document_, frame_, &story->record, *text), 0);

  // The attachment draws the item where the line puts it.
  auto canvas =
      ardix::platform::ImageCanvas::Create(100, 60, ardix::platform::CanvasColor{1, 1, 1, 1});
  ASSERT_TRUE(canvas);
  // Covers x 30 to 70 and y 20 to 40 of the canvas.
  attachment->draw(*canvas, {30, 20, 40, 20});
  const auto image = canvas->image();
  // Four bytes a pixel: this is x 50, y 30, inside the rectangle; the next sample, at y 10, lies
  // above it.
  const uint8_t *inside = image.row(30) + 4 * 50;
  const uint8_t *outside = image.row(10) + 4 * 50;
  EXPECT_EQ(inside[0], 255);
  // Red and white both have a full first byte, so the second one tells them apart.
  EXPECT_EQ(inside[1], 0) << "red inside the attachment";
  EXPECT_EQ(outside[1], 255) << "white outside";
  // The callback was called without a text view, so the parent falls back on the frame the
  // attachment was made for.
  EXPECT_EQ(item->drawCache().anchorParent, frame_);
  EXPECT_EQ(item->drawCache().anchorOffsets[0], 30);
}

TEST_F(InlineAttachments, BoxesKeyedApartAreFoundThroughTheirTextMarker) {
  // Far beyond the three units of the text, so it cannot be a place in it.
  constexpr int32_t kBoxKey = 0x414d0000;
  VKStory *story = storyWithAnchor(u"ab\uEF12", kBoxKey, anchoredItem(30, 10));
  auto *marker = new VKTextMarker();
  marker->record.kind = 1;
  marker->record.position = 2;
  // Equal to the key of the box: this links the marker at position 2 with the anchor.
  marker->record.Self = kBoxKey;
  story->record.textMarkers = VKRef<VKArray>::adopt(new VKArray());
  story->record.textMarkers->addObject(marker);
  marker->release();
  auto text = VKBuildStoryRunsText(document_, &story->record);
  EXPECT_EQ(DVInsertAnchoredAttachments(document_, frame_, &story->record, *text), 1);
  EXPECT_EQ(text->string(), u"ab\uFFFC\r");
}

TEST_F(InlineAttachments, EachItemOfAGroupTakesItsOwnMarker) {
  auto group = VKRef<VKArray>::adopt(new VKArray());
  // The widths 10, 11 and 12 show later that the items kept their order.
  for (int index = 0; index < 3; ++index) group->addObject(anchoredItem(10 + index, 10));
  VKStory *story = storyWithAnchor(u"x\uEF12y", 1, group.get());
  auto text = VKBuildStoryRunsText(document_, &story->record);
  // The story has one marker, but the display text has one for each of the three items.
  ASSERT_EQ(text->string(), u"x\uEF12\uEF12\uEF12y\r");
  // The result only says that something was made; it is not the number of attachments.
  EXPECT_EQ(DVInsertAnchoredAttachments(document_, frame_, &story->record, *text), 1);
  EXPECT_EQ(text->string(), u"x\uFFFC\uFFFC\uFFFCy\r");
  for (size_t index = 0; index < 3; ++index) {
    auto attachment = attachmentAt(*text, 1 + index);
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->width, 10 + static_cast<double>(index));
  }
  // Without a frame or anchors nothing happens.
  EXPECT_EQ(DVInsertAnchoredAttachments(document_, nullptr, &story->record, *text), 0);
  AttributedString plain(u"ab");
  EXPECT_EQ(DVInsertItemAttachment(document_, frame_, nullptr, plain, nullptr, 0), 0);
  // Position 9 lies outside the two units of the text, so the item is refused before anything is
  // replaced.
  EXPECT_EQ(DVInsertItemAttachment(document_, frame_, nullptr, plain, anchoredItem(5, 5), 9), 0);
}

TEST_F(InlineAttachments, TheFrameThatDrawsTheAttachmentIsItsParent) {
  // "ab" in the first frame, the anchored item and "c" in the second.
  VKPageItem *item = anchoredItem(20, 10);
  Document::setColor(item, kFillColorID, Document::kRed);
  VKStory *story = storyWithAnchor(u"ab\uEF12c", 2, item);
  VKPageItem *second = document_->addRect(spread_, 10, 300, 300, 200);
  second->record.itemKind = kVKPageItemTextFrame;
  // The chain is keyed by the Self of each frame and puts both frames on the one story.
  story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  for (VKPageItem *frame : {frame_, second}) {
    auto *chain = new VKTextChain();
    story->record.frameChain->setObjectForKey(chain, frame->record.Self, kVKValueTypeObject, 0);
    chain->release();
  }
  // The story has five units with its closing return: this frame shows units 0 and 1, the second
  // one the marker, "c" and the return.
  frame_->record.storyLink->textLength = 2;
  // Both frames must point to the same story, or the second would have no text to show.
  second->record.storyLink->story = frame_->record.storyLink->story;
  second->record.storyLink->ParentStory = frame_->record.storyLink->ParentStory;
  second->record.storyLink->textStart = 2;
  second->record.storyLink->textLength = 3;

  auto view = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document_, document_->dataRec->spreads, false));
  ASSERT_TRUE(view);
  auto canvas = ardix::platform::ImageCanvas::Create(static_cast<int32_t>(view->bounds().width),
                                                     static_cast<int32_t>(view->bounds().height));
  ASSERT_TRUE(canvas);
  // The parent is written while the attachment draws, so the views have to be displayed before it
  // is checked.
  view->displayRect(*canvas, view->bounds());
  EXPECT_EQ(item->drawCache().anchorParent, second);
}

}  // namespace
