/*
 * Checks page number texts, spread labels, section markers and frame lookup against small records
 * built by hand. SectionedPage ties a page to a section, and ThreadedStory ties a story to its
 * frames, both through plain pointers between records, so the objects have to outlive the calls
 * that follow them. Text results are written to C buffers of kVKCStringBufferSize bytes and
 * compared as strings.
 */
#include "engine/model/labels/VKPageLabels.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// The page's record points straight into the section's record. Members are destroyed in reverse
// order, so section stays declared before page to outlive it.
struct SectionedPage {
  VKRef<VKSection> section = VKRef<VKSection>::adopt(new VKSection());
  VKRef<VKPageItem> page = VKRef<VKPageItem>::adopt(new VKPageItem(nullptr));
  SectionedPage(const char *prefix, int32_t style, int32_t displayed, int32_t absolute) {
    section->record.SectionPrefix = VKRef<VKString>::adopt(new VKString(prefix));
    section->record.PageNumberStyle = style;
    section->record.firstDisplayedNumber = displayed;
    section->record.firstPageNumber = absolute;
    page->record.section = &section->record;
  }
};

// Returning std::string copies the text out before the local buffer goes away.
std::string formatted(int32_t n, const VKPageItem *page, int32_t forcePrefix) {
  char out[kVKCStringBufferSize];
  VKFormatPageNumber(n, page, out, forcePrefix);
  return out;
}

TEST(PageLabels, FormatsPageNumbersBySection) {
  EXPECT_EQ(formatted(0, nullptr, 0), "1");
  EXPECT_EQ(formatted(12, nullptr, 0), "12");
  // The section starts at absolute page 5 and displays 1 there, so page 7 displays 7 - 5 + 1 = 3,
  // which is "iii" in lower roman.
  SectionedPage roman("Intro-", kVKPageNumberLowerRoman, 1, 5);
  EXPECT_EQ(formatted(7, roman.page.get(), 0), "iii");
  EXPECT_EQ(formatted(7, roman.page.get(), 1), "Intro-iii");
  // With the section's own flag set, the prefix appears even though forcePrefix is 0.
  roman.section->record.flags |= kVKSectionIncludeSectionPrefix;
  EXPECT_EQ(formatted(7, roman.page.get(), 0), "Intro-iii");

  // Each row is the number 7 in one style. The leading zero styles count the zeros put before a
  // single digit, so the double one gives "007". The last row is a style without a name and falls
  // back to decimal.
  struct Case {
    int32_t style;
    const char *text;
  } cases[] = {{kVKPageNumberDoubleLeadingZeros, "007"},
               {kVKPageNumberSingleLeadingZeros, "07"},
               {kVKPageNumberTripleLeadingZeros, "0007"},
               {kVKPageNumberUpperRoman, "VII"},
               {kVKPageNumberUpperLetters, "G"},
               {kVKPageNumberLowerLetters, "g"},
               {kVKPageNumberArabic, "7"},
               {12345, "7"}};
  for (const Case &c : cases) {
    // Absolute page 1 is the section's first page and displays 7, so the loop can ask for page 1
    // throughout.
    SectionedPage page("", c.style, 7, 1);
    EXPECT_EQ(formatted(1, page.page.get(), 1), c.text) << c.style;
  }
}

TEST(PageLabels, AppendsSpreadLabels) {
  char text[kVKCStringBufferSize] = "";
  // The spread index counts from zero and the label from one, so index 2 reads #3.
  VKAppendSpreadLabel(2, 1, text);
  EXPECT_STREQ(text, "Master Spread #3");
  VKStrCopy(text, "Missing font");
  VKAppendSpreadLabel(0, 0, text);
  EXPECT_STREQ(text, "Missing font on Spread #1");
}

TEST(PageLabels, SectionMarkers) {
  VKDocumentDataRec rec;
  rec.sections = new VKBinaryDict();
  auto *section = new VKSection();
  section->record.Self = 300;
  section->record.Marker = VKRef<VKString>::adopt(new VKString("Appendix"));
  // First page 4 and length 3 make the section cover pages 4 to 6: page 5 gets the marker and page
  // 7 a blank.
  section->record.firstPageNumber = 4;
  section->record.Length = 3;
  rec.sections->setObjectForKey(section, 300, 0, 0);
  // The dictionary's reference keeps the section alive from here on, so section stays usable until
  // rec.sections is released at the end.
  section->release();
  auto page = VKRef<VKPageItem>::adopt(new VKPageItem(&rec));
  char out[kVKCStringBufferSize];
  VKSectionPageLabel(&rec, 5, page.get(), out);
  EXPECT_STREQ(out, "Appendix");
  VKSectionPageLabel(&rec, 7, page.get(), out);
  EXPECT_STREQ(out, " ");
  // Page 5 lies inside the section, yet without a page item the result is still a blank.
  VKSectionPageLabel(&rec, 5, nullptr, out);
  EXPECT_STREQ(out, " ");
  // A section set on the page itself wins over the page range: page 40 is far outside 4 to 6 and
  // still gets the marker.
  page->record.section = &section->record;
  VKSectionPageLabel(&rec, 40, page.get(), out);
  EXPECT_STREQ(out, "Appendix");
  VKReleaseAndNull(&rec.sections);
}

// A story threaded through frames showing [0, 5), [5, 9) and [9, 12).
struct ThreadedStory {
  VKRef<VKStory> story = VKRef<VKStory>::adopt(new VKStory());
  VKRef<VKPageItem> frames[3];
  ThreadedStory() {
    story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // The fourth value is the end of the text, not a frame start. It lets each length be the next
    // start minus this one: 5, 4 and 3.
    const int32_t starts[] = {0, 5, 9, 12};
    for (int index = 0; index < 3; ++index) {
      frames[index] = VKRef<VKPageItem>::adopt(new VKPageItem(nullptr));
      frames[index]->record.pageNumber = index + 1;
      // The range is stored twice, in the frame's story link and in the chain entry, and both have
      // to agree.
      frames[index]->record.storyLink->story = &story->record;
      frames[index]->record.storyLink->textStart = starts[index];
      frames[index]->record.storyLink->textLength = starts[index + 1] - starts[index];
      auto *entry = new VKTextChain();
      entry->record.Self = 500 + index;
      entry->record.pageItem = frames[index];
      entry->record.textStart = starts[index];
      entry->record.textLength = starts[index + 1] - starts[index];
      // Entries have the ids 500, 501 and 502, each naming the next one; 0 ends the chain.
      entry->record.NextTextFrame = index < 2 ? 501 + index : 0;
      story->record.frameChain->setObjectForKey(entry, entry->record.Self, 0, 0);
      entry->release();
    }
    story->record.firstChainID = 500;
    story->record.firstFrame = frames[0].get();
  }
};

TEST(PageLabels, FindsTheFrameOfATextPosition) {
  ThreadedStory thread;
  // Ranges include their start but not their end, so 4 is the last position of the first frame and
  // 5 already belongs to the second.
  EXPECT_EQ(VKStoryFrameForPosition(thread.story.get(), 4), thread.frames[0].get());
  EXPECT_EQ(VKStoryFrameForPosition(thread.story.get(), 5), thread.frames[1].get());
  EXPECT_EQ(VKStoryFrameForPosition(thread.story.get(), 11), thread.frames[2].get());
  // Position 40 is past the text's end at 12, so the first frame is the fallback.
  EXPECT_EQ(VKStoryFrameForPosition(thread.story.get(), 40), thread.frames[0].get());
  EXPECT_EQ(VKStoryFrameForPosition(nullptr, 0), nullptr);
}

TEST(PageLabels, FrameChainCycleEnds) {
  ThreadedStory thread;
  auto *last = static_cast<VKTextChain *>(thread.story->record.frameChain->objectForKey(502));
  // The last entry now leads back to the first. Position 40 matches no range, so nothing but a
  // limit on the walk itself can end the search, and the fallback is still the first frame.
  last->record.NextTextFrame = 500;
  EXPECT_EQ(VKStoryFrameForPosition(thread.story.get(), 40), thread.frames[0].get());
}

}  // namespace
