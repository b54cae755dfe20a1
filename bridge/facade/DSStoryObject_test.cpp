// The story and text frame facades over documents built in the test: texts
// and counts, ranges cut to the story, neighbours, and the text export to
// files and the clipboard.

#include "bridge/facade/DSStoryObject.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bridge/facade/DSPageObject.h"
#include "bridge/facade/DSTextBoxObject.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"
#include "platform/text/Clipboard.h"
#include "testing/ToolOutput.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

// Exit status 0 from which counts as found. The export checks that need an outside program run
// only then, so a machine without it skips them.
bool haveTool(const char *name) {
  return std::system((std::string("which ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Binary mode keeps carriage returns and zero bytes as written. A file that cannot be opened reads
// as an empty string, so the tests assert the save first.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Holds a fresh document with one spread, whose first page carries number 1, and a temporary
// directory named by process id. Frames and links are set up before facade() is asked, since text
// frame facades keep what they find on first use.
class StoryFacades : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = VKRef<Document>::adopt(new Document());
    spread_ = document_->addSpread();
    VKPageItem *page = Document::page(spread_, 0);
    page->record.pageNumber = 1;
    document_->dataRec->pageCount = 1;
    directory_ = ::testing::TempDir() + "stories_" + std::to_string(getpid()) + "/";
    std::system(("mkdir -p '" + directory_ + "'").c_str());
  }
  void TearDown() override {
    // The facade was made over the bare document pointer, so it is let go while document_ still
    // holds the document.
    facade_ = {};
    std::system(("rm -rf '" + directory_ + "'").c_str());
  }

  // Builds a text frame on page 1 with a story of its own and hands the story back through the
  // pointer. The closing carriage return is added here, so callers pass the text without it. The
  // data length is in bytes, two per UTF-16 unit: 22 units and the return make 46.
  VKPageItem *addFrame(const std::u16string &units, VKStory **story) {
    VKPageItem *frame = document_->addRect(spread_, 10, 10, 200, 100);
    frame->record.itemKind = kVKPageItemTextFrame;
    frame->record.pageNumber = 1;
    std::u16string text = units + u"\r";
    *story = VKAddFrameStory(document_->dataRec, frame,
                             new VKData(text.data(), static_cast<int64_t>(text.size() * 2)));
    VKFinishStory(document_->dataRec, *story);
    registerFrame(frame);
    return frame;
  }
  // vkPageItem() finds frames in this dictionary by Self, so a frame that is not registered has no
  // item behind its facade.
  void registerFrame(VKPageItem *frame) {
    if (document_->dataRec->textBoxes == nullptr)
      document_->dataRec->textBoxes = new VKBinaryDict();
    document_->dataRec->textBoxes->setObjectForKey(frame, frame->record.Self, kVKValueTypeObject,
                                                   0);
  }
  DSDocumentObject *facade() {
    // Made once per test: the pointer comparisons in the tests need story and frame facades to
    // come from the same document facade.
    if (!facade_) facade_ = DSDocumentObject::create(document_.get());
    return facade_.get();
  }

  VKRef<Document> document_;
  VKSpread *spread_ = nullptr;
  VKRef<DSDocumentObject> facade_;
  std::string directory_;
};

TEST_F(StoryFacades, StoryAndSingleFrameAnswerTheirText) {
  VKStory *story = nullptr;
  VKPageItem *frame = addFrame(u"Hello w\u00f6rld, two words", &story);
  auto *storyFacade = dynamic_cast<DSStoryObject *>(facade()->story(0));
  ASSERT_NE(storyFacade, nullptr);
  EXPECT_EQ(storyFacade->type(), DSObjectTypeStory);
  EXPECT_EQ(storyFacade->title(), "Story: " + std::to_string(story->record.Self));
  EXPECT_EQ(storyFacade->text(), "Hello w\u00f6rld, two words");
  // The story leaves out the closing return and counts 22 units, with ö as one. The frame's text
  // keeps the return, hence its range of 23.
  EXPECT_EQ(storyFacade->length(), 22);
  EXPECT_EQ(storyFacade->wordCount(), 4);
  EXPECT_EQ(storyFacade->textBoxCount(), -1) << "no frame list";

  auto *box = dynamic_cast<DSTextBoxObject *>(facade()->textBox(0));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->type(), DSObjectTypeTextBox);
  EXPECT_EQ(box->story(), storyFacade);
  EXPECT_EQ(box->text(), "Hello w\u00f6rld, two words\r");
  EXPECT_EQ(box->wordCount(), 4);
  ASSERT_NE(box->page(), nullptr);
  EXPECT_EQ(box->page(), static_cast<DSObject *>(facade()->page(0)));
  EXPECT_EQ(box->boxTagId(), -1);
  EXPECT_EQ(box->previousInStory(), nullptr);
  // The frame took the story's display text over: the story answers its
  // plain text without attributes.
  EXPECT_FALSE(VKStoryDisplayText(&story->record));
  ASSERT_TRUE(storyFacade->attributedText());
  EXPECT_TRUE(storyFacade->attributedText()->attributes(0).empty());
  EXPECT_FALSE(box->attributedText()->attributes(0).empty());
  EXPECT_EQ(box->storyRange(), (DSTextRange{0, 23}));
  (void)frame;
}

// One story of 18 units, "first part second" and its return, runs through three frames: the first
// takes 11, the second starts at 11 and claims too many, the third starts beyond the end.
TEST_F(StoryFacades, FrameRangesAreCutToTheStory) {
  VKStory *story = nullptr;
  VKPageItem *first = addFrame(u"first part second", &story);
  VKPageItem *second = document_->addRect(spread_, 10, 300, 200, 100);
  second->record.itemKind = kVKPageItemTextFrame;
  second->record.pageNumber = 0;
  registerFrame(second);
  VKPageItem *third = document_->addRect(spread_, 10, 500, 200, 100);
  third->record.itemKind = kVKPageItemTextFrame;
  registerFrame(third);
  story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  for (VKPageItem *frame : {first, second, third}) {
    auto *chain = new VKTextChain();
    story->record.frameChain->setObjectForKey(chain, frame->record.Self, kVKValueTypeObject, 0);
    chain->release();
  }
  first->record.storyLink->textLength = 11;
  first->record.storyLink->NextTextFrame = second->record.Self;
  // Only the first frame was linked by addFrame(), so the other two get the story record and its
  // id by hand.
  for (VKPageItem *frame : {second, third}) {
    frame->record.storyLink->story = &story->record;
    frame->record.storyLink->ParentStory = story->record.Self;
  }
  second->record.storyLink->textStart = 11;
  // 11 + 40 = 51 passes the total of 18, so the length is cut to 18 - 11 = 7, which is "second"
  // and the return.
  second->record.storyLink->textLength = 40;  // past the end
  second->record.storyLink->PreviousTextFrame = first->record.Self;
  // 18 - 30 is negative, so the length becomes 0 and the frame answers empty text.
  third->record.storyLink->textStart = 30;  // after the end
  third->record.storyLink->textLength = 5;

  auto *one = dynamic_cast<DSTextBoxObject *>(
      facade()->elementWithID(DSElementKind::textBox, first->record.Self));
  auto *two = dynamic_cast<DSTextBoxObject *>(
      facade()->elementWithID(DSElementKind::textBox, second->record.Self));
  auto *three = dynamic_cast<DSTextBoxObject *>(
      facade()->elementWithID(DSElementKind::textBox, third->record.Self));
  ASSERT_TRUE(one && two && three);
  EXPECT_EQ(one->text(), "first part ");
  EXPECT_EQ(two->text(), "second\r");
  EXPECT_EQ(two->storyRange(), (DSTextRange{11, 7}));
  EXPECT_EQ(three->text(), "");
  EXPECT_EQ(three->length(), 0);
  EXPECT_EQ(three->wordCount(), 0);
  EXPECT_EQ(one->nextInStory(), two);
  EXPECT_EQ(two->previousInStory(), one);
  EXPECT_EQ(two->page(), static_cast<DSObject *>(facade()->page(0)))
      << "page number 0 answers page 0";
  auto *storyFacade = one->story();
  ASSERT_NE(storyFacade, nullptr);
  EXPECT_EQ(storyFacade->textBoxCount(), 3);
  EXPECT_EQ(storyFacade->textBox(1), two);
  EXPECT_EQ(storyFacade->textBox(3), nullptr);
}

// The ü and ß take two bytes each in UTF-8 and do not fit ASCII, so one word tells the encodings
// apart and makes the ASCII export fail.
TEST_F(StoryFacades, ExportWritesEveryTypeAndTheClipboard) {
  VKStory *story = nullptr;
  addFrame(u"Gr\u00fc\u00dfe", &story);
  auto *storyFacade = dynamic_cast<DSStoryObject *>(facade()->story(0));
  ASSERT_NE(storyFacade, nullptr);
  const std::string base = directory_ + "story";
  ASSERT_TRUE(storyFacade->saveToURL(base + ".txt", ConversionTypeTextUTF8));
  EXPECT_EQ(readFile(base + ".txt"), "Gr\u00fc\u00dfe");
  ASSERT_TRUE(storyFacade->saveToURL("file://" + base + "16.txt", ConversionTypeTextUTF16));
  const std::string utf16 = readFile(base + "16.txt");
  ASSERT_GE(utf16.size(), 4u);
  // FF FE is the byte-order mark of little-endian UTF-16, followed by G as 47 00. The length 4 is
  // passed because a string built from the literal alone would stop at the zero byte.
  EXPECT_EQ(utf16.substr(0, 4), std::string("\xFF\xFEG\0", 4));
  EXPECT_FALSE(storyFacade->saveToURL(base + ".ascii", ConversionTypeTextASCII));
  EXPECT_FALSE(std::ifstream(base + ".ascii").good()) << "no file when ASCII cannot hold the text";
  // PDF is not among the types save() writes, an empty URL names no file, and the directory of the
  // last path does not exist.
  EXPECT_FALSE(storyFacade->saveToURL(base + ".pdf", ConversionTypePDF));
  EXPECT_FALSE(storyFacade->saveToURL("", ConversionTypeTextUTF8));
  EXPECT_FALSE(storyFacade->saveToURL(directory_ + "missing/x.txt", ConversionTypeTextUTF8));
  // A failed write leaves an earlier file as it was.
  ASSERT_TRUE(storyFacade->saveToURL(base + ".rtf", ConversionTypeRTF));
  // A search limited to position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(readFile(base + ".rtf").rfind("{\\rtf", 0), 0u);
  ASSERT_TRUE(storyFacade->saveToURL(base + ".html", ConversionTypeHTML));
  EXPECT_NE(readFile(base + ".html").find("#E6E6E6"), std::string::npos);
  ASSERT_TRUE(storyFacade->saveToURL(base + ".docx", ConversionTypeWord));
  if (haveTool("unzip"))
    EXPECT_EQ(std::system(("unzip -tq '" + base + ".docx' >/dev/null 2>&1").c_str()), 0);
  if (haveTool("xmllint"))
    EXPECT_EQ(std::system(("xmllint --html --noout '" + base + ".html' 2>/dev/null").c_str()), 0);
  if (haveTool("pandoc")) {
    // Each name serves as pandoc's input format and as the extension of a file saved above. The
    // word has to survive the way back to plain text.
    for (const char *format : {"rtf", "html", "docx"}) {
      const std::string plain = ardix::testing::toolOutput(
          std::string("pandoc -f ") + format + " -t plain '" + base + "." + format + "'");
      EXPECT_NE(plain.find("Gr\u00fc\u00dfe"), std::string::npos) << format;
    }
  }

  ASSERT_TRUE(storyFacade->copyToClipboard());
  auto &clipboard = ardix::platform::Clipboard::general();
  auto plain = clipboard.data(ardix::platform::kClipboardTypeText);
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "Gr\u00fc\u00dfe");
  auto rtf = clipboard.data(ardix::platform::kClipboardTypeRTF);
  ASSERT_TRUE(rtf);
  EXPECT_EQ(std::string(rtf->begin(), rtf->end()), storyFacade->rtfData());
  // The general clipboard is shared, so it is emptied for whatever runs next.
  clipboard.clearContents();
}

}  // namespace
