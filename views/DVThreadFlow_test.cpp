#include "views/DVThreadFlow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/VKViewBuilder.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

// Three frames of 200 x 60 threading one story of 300 words, and the
// shares the reader gave them: text lengths of the story's units, -1 for
// the whole story.
struct Thread {
  VKRef<Document> document;
  std::vector<VKPageItem *> frames;
  VKStory *story = nullptr;
  std::u16string text;
  VKRef<DVDocumentView> view;

  explicit Thread(const std::vector<int32_t> &shares) {
    document = VKRef<Document>::adopt(new Document());
    VKSpread *spread = document->addSpread();
    for (int index = 0; index < 300; ++index)
      text += u"word" + std::u16string(1, u'a' + index % 26) + u" ";
    text += u"\r";
    for (size_t index = 0; index < shares.size(); ++index) {
      VKPageItem *frame =
          document->addRect(spread, 10, 10 + 100 * static_cast<double>(index), 200, 60);
      frame->record.itemKind = kVKPageItemTextFrame;
      frames.push_back(frame);
    }
    auto *data = new VKData(text.data(), static_cast<int64_t>(text.size() * 2));
    story = VKAddFrameStory(document->dataRec, frames[0], data);
    story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    story->record.firstChainID = frames[0]->record.Self;
    int32_t start = 0;
    for (size_t index = 0; index < frames.size(); ++index) {
      VKPageItem *frame = frames[index];
      auto *chain = new VKTextChain();
      chain->record.Self = frame->record.Self;
      chain->record.pageItem = VKRef<VKPageItem>::retain(frame);
      chain->record.PreviousTextFrame = index > 0 ? frames[index - 1]->record.Self : 0;
      chain->record.NextTextFrame = index + 1 < frames.size() ? frames[index + 1]->record.Self : 0;
      story->record.frameChain->setObjectForKey(chain, frame->record.Self, kVKValueTypeObject, 0);
      chain->release();
      VKTextLinkRec &slot = frame->record.storyLink.get();
      slot.story = frames[0]->record.storyLink->story;
      slot.ParentStory = frames[0]->record.storyLink->ParentStory;
      slot.PreviousTextFrame = chain->record.PreviousTextFrame;
      slot.NextTextFrame = chain->record.NextTextFrame;
      slot.textStart = start;
      slot.textLength =
          shares[index] < 0 ? static_cast<int32_t>(text.size()) - start : shares[index];
      start += slot.textLength;
    }
    view = VKRef<DVDocumentView>::adopt(
        VKBuildDocumentViews(document.get(), document->dataRec->spreads, false));
  }

  DVLayoutManager *layout(size_t index) const {
    auto *box = static_cast<DVBoxView *>(frames[index]->drawCache().boxView.get());
    return box != nullptr ? dynamic_cast<DVLayoutManager *>(box->mDVLayoutMgr.get()) : nullptr;
  }
  std::u16string shown(size_t index) const { return layout(index)->textStorage().string(); }
  // The characters of the frame its columns do not hold.
  size_t overset(size_t index) const {
    const DVLayoutManager &frame = *layout(index);
    size_t count = 0;
    for (size_t at = 0; at < frame.textStorage().length(); ++at) {
      const size_t glyph = frame.glyphIndexForCharacterAtIndex(at);
      if (glyph >= frame.numberOfGlyphs() || frame.textContainerForGlyphAtIndex(glyph) == nullptr)
        ++count;
    }
    return count;
  }
};

}  // namespace

TEST(ThreadFlow, TextTheFirstFrameCannotHoldGoesOnInTheNext) {
  Thread thread({-1, 0, 0});
  ASSERT_TRUE(thread.layout(0) && thread.layout(1) && thread.layout(2));
  const std::u16string one = thread.shown(0), two = thread.shown(1), three = thread.shown(2);
  // Each frame shows what it holds, in story order, nothing twice.
  EXPECT_FALSE(one.empty());
  EXPECT_GT(two.size(), 10u);
  EXPECT_EQ(one + two + three, thread.text);
  EXPECT_EQ(thread.overset(0), 0u);
  EXPECT_EQ(thread.overset(1), 0u);
  // The story is longer than the three frames: the last keeps the rest.
  EXPECT_GT(thread.overset(2), 0u);
  // The slots remember their shares, so frames made again keep them.
  const VKSlotRange second = VKSlotDisplayRange(&thread.frames[1]->record.storyLink.get());
  EXPECT_EQ(second.start, static_cast<int32_t>(one.size()));
  EXPECT_EQ(second.length, static_cast<int32_t>(two.size()));
  ASSERT_TRUE(VKSlotDisplayText(&thread.frames[1]->record.storyLink.get()));
  EXPECT_EQ(VKSlotDisplayText(&thread.frames[1]->record.storyLink.get())->string(), two);

  // Flowing again moves nothing more.
  DVFlowThreadedText(thread.document.get(),
                     static_cast<VKSpread *>(thread.document->dataRec->spreads->objectAtIndex(0)));
  EXPECT_EQ(thread.shown(0) + thread.shown(1) + thread.shown(2), thread.text);
  EXPECT_EQ(thread.shown(1), two);
}

TEST(ThreadFlow, SharesAReaderGaveStay) {
  // The reader put 40 units in the first frame and the rest in the second:
  // nothing moves, the second frame's overset stays its own.
  Thread thread({40, -1});
  ASSERT_TRUE(thread.layout(0) && thread.layout(1));
  EXPECT_EQ(thread.shown(0), thread.text.substr(0, 40));
  EXPECT_EQ(thread.shown(1), thread.text.substr(40));
}
