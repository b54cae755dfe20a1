/*
 * Checks the story export from single characters up to whole files: cleaning, Mac OS Roman codes,
 * the order of position keys, which stories are collected, and what the conversion controller
 * writes. The fixture StoryTexts builds a document in memory with one spread; its tests add frames
 * with stories, then either read a page back through DSCollectStoryTexts or run a
 * DSConversionController with a delegate that records its callbacks. Other tests read PDFs, one
 * drawn here and some from the shared corpus, the latter compared with the output of pdftotext and
 * iconv. Output files go into temporary folders.
 */
#include "bridge/conversion/DSStoryText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/text/LayoutManager.h"
#include "platform/text/TextContainer.h"
#include "platform/text/TextShaping.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "testing/WordOrder.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/CoveredLetterGlyphs.h"
#include "views/testing/ViewTestDocument.h"

namespace {

namespace fs = std::filesystem;
using ardix::platform::AttributedString;
using ardix::testing::RecordingConversionDelegate;
using ardix::testing::TemporaryDirectory;
using ardix::testing::TerminalCallback;

// Binary mode brings CR, LF and byte order marks back untouched. A file that cannot be opened
// reads as empty, so the comparison fails.
std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "A" and a return give "41 0D", without a space at the end. The loop variable has to be unsigned:
// a signed 0x9A would be widened to a negative number and print as FFFFFF9A.
std::string hex(const std::string &bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char byte : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", byte);
    out += buffer;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Each test gets a fresh document with one spread. The fixture releases the document in TearDown;
// the spread, frames and stories are plain pointers that are not released here and must not be
// used after that.
class StoryTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new view_test::Document();
    spread_ = document_->addSpread();
  }
  void TearDown() override { document_->release(); }

  // A text frame at (x, y) of a new story holding the units.
  VKStory *addStory(const std::u16string &units, double x, double y,
                    VKPageItem **frameOut = nullptr) {
    VKPageItem *frame = document_->addRect(spread_, x, y, 100, 50);
    frame->record.itemKind = kVKPageItemTextFrame;
    // The closing return is added here, which is why a story made from "kept" is expected back as
    // "kept" with a return.
    std::u16string text = units + u"\r";
    // The length is in bytes, two for each unit: "left" and its return are 5 units and 10 bytes.
    auto *data = new VKData(text.data(), static_cast<int64_t>(text.size() * 2));
    if (frameOut != nullptr) *frameOut = frame;
    return VKAddFrameStory(document_->dataRec, frame, data);
  }
  // Gives the slot a display text of its own.
  static void setSlotText(VKTextLinkRec *slot, VKStoryRec *story, const std::u16string &units) {
    // The slot must name the story too, because the export picks an item's path slot by comparing
    // this pointer with the story it is exporting.
    slot->story = story;
    auto *object = new DVDisplayTextObject();
    object->text = std::make_shared<AttributedString>(units);
    slot->platformText.reset(object);
  }
  // Collects anew on each call, so a test can change a story between two calls. A page without
  // stories gives an empty list, and the strings are copied so that they outlive the collected
  // texts.
  std::vector<std::u16string> exported(int32_t page) {
    std::vector<std::u16string> texts;
    const DSStoryTexts stories = DSCollectStoryTexts(document_);
    auto found = stories.find(page);
    if (found == stories.end()) return texts;
    for (const auto &text : found->second) texts.push_back(text->string());
    return texts;
  }

  view_test::Document *document_ = nullptr;
  VKSpread *spread_ = nullptr;
};

TEST(DSStoryTextTest, CleaningTheExportText) {
  // In the first row U+000B becomes a return while U+FEFF and U+0001 vanish, so six units become
  // four. U+F8FF tests the edge of the private-use range, whose dropping ends at U+F8FE, and the
  // last row that a surrogate pair stays whole.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"A\u000BB\uFEFF\u0001C", u"A\rBC"},
      {u"x\uE123y", u"xy"},
      {u"x\uEF16y\uEF17", u"x\ry\r"},
      {u"\uFFFD\uF8FF", u"?\uF8FF"},
      {u"a\u0007b\u0008\t\n\r\u000C", u"a\tb\t\t\n\r\r"},
      {u"\u00FF\u0100\U0001F600", u"\u00FF\u0100\U0001F600"},
  };
  for (const auto &[input, expected] : cases) {
    AttributedString text(input);
    EXPECT_EQ(VKCleanExportText(&text)->string(), expected);
  }
  EXPECT_EQ(VKCleanExportText(nullptr)->length(), 0u);

  // A replaced character keeps its attributes; a removal shifts the rest.
  AttributedString styled(u"a\u0001b\u000Bc");
  // The underline covers units 3 and 4, U+000B and "c". Once U+0001 is dropped they stand at 2 and
  // 3, and "b" at 1 must still have none.
  styled.addAttribute(ardix::platform::NSUnderlineStyleAttributeName, int64_t{1}, {3, 2});
  auto cleaned = VKCleanExportText(&styled);
  ASSERT_EQ(cleaned->string(), u"ab\rc");
  EXPECT_EQ(cleaned->attribute(ardix::platform::NSUnderlineStyleAttributeName, 1), nullptr);
  EXPECT_NE(cleaned->attribute(ardix::platform::NSUnderlineStyleAttributeName, 2), nullptr);
  EXPECT_NE(cleaned->attribute(ardix::platform::NSUnderlineStyleAttributeName, 3), nullptr);
}

TEST(DSStoryTextTest, MacRomanCodes) {
  // The rows cover characters with a code of their own (ö is 0x9A, ß is 0xA7), some with neither
  // code nor look-alike (U+2192, U+00D7), a surrogate pair that gives two question marks, and
  // characters that the substitute table replaces or, like U+202E, removes.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"Größe", "\x47\x72\x9A\xA7\x65"},
      {u"\u20AC", "\xDB"},
      {u"\uF8FF", "\xF0"},
      {u"\u2192", "?"},
      {u"\U0001F600", "??"},
      {u"a\u2028b", "a\rb"},
      {u"a\u202Eb", "ab"},
      {u"\u2013", "\xD0"},
      {u"\u00D7", "?"},
      {u"\u2010\u2033\u2266\u2023\u3009", "-\"\xB2\x95>"},
  };
  for (const auto &[input, expected] : cases) {
    // Going through the file bytes also shows that the ASCII type writes Mac OS Roman, one byte
    // for each unit.
    auto bytes = DSStoryFileBytes(AttributedString(input), ConversionTypeTextASCII);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(hex(*bytes), hex(expected));
  }
}

TEST(DSStoryTextTest, PlainTextBytesOfTwoStories) {
  DSStoryTexts stories;
  stories[1].push_back(std::make_shared<AttributedString>(u"A"));
  stories[1].push_back(std::make_shared<AttributedString>(u"B"));
  // Each story is followed by CR LF CR LF, the last one too, so two letters make 10 units: 13
  // bytes in UTF-8 with its mark of three, and 22 in UTF-16 with its mark of two.
  const AttributedString joined = DSJoinStoryTexts(stories);
  EXPECT_EQ(hex(*DSStoryFileBytes(joined, ConversionTypeTextUTF8)),
            "EF BB BF 41 0D 0A 0D 0A 42 0D 0A 0D 0A");
  EXPECT_EQ(hex(*DSStoryFileBytes(joined, ConversionTypeTextUTF16)),
            "FF FE 41 00 0D 00 0A 00 0D 00 0A 00 42 00 0D 00 0A 00 0D 00 0A 00");
  EXPECT_EQ(hex(*DSStoryFileBytes(joined, ConversionTypeTextASCII)),
            "41 0D 0A 0D 0A 42 0D 0A 0D 0A");

  // A document without stories still makes a file: an empty one in Mac OS Roman, the byte order
  // mark alone in the Unicode types.
  const AttributedString none = DSJoinStoryTexts({});
  EXPECT_EQ(hex(*DSStoryFileBytes(none, ConversionTypeTextASCII)), "");
  EXPECT_EQ(hex(*DSStoryFileBytes(none, ConversionTypeTextUTF8)), "EF BB BF");
  EXPECT_EQ(hex(*DSStoryFileBytes(none, ConversionTypeTextUTF16)), "FF FE");
  // No value at all, unlike the empty bytes above: this type is not a story text type.
  EXPECT_FALSE(DSStoryFileBytes(joined, ConversionTypeJSON));
  // rfind from position 0 can match only at the very start, so this tests the prefix.
  EXPECT_EQ(DSStoryFileBytes(joined, ConversionTypeRTF)->rfind("{\\rtf", 0), 0u);
}

TEST(DSStoryTextTest, PositionOrder) {
  // Page first (numerically), then top, left, bottom, right, then the counter.
  const std::pair<std::string, std::string> before[] = {
      {DSStoryPositionKey(2, 0, 0, 0, 0, 1), DSStoryPositionKey(10, 0, 0, 0, 0, 1)},
      {DSStoryPositionKey(3, 50, 0, 0, 0, 1), DSStoryPositionKey(3, 100, 0, 0, 0, 1)},
      {DSStoryPositionKey(3, 100, 36, 0, 0, 1), DSStoryPositionKey(3, 100, 300, 0, 0, 1)},
      {DSStoryPositionKey(3, 100, 36, 10, 0, 2), DSStoryPositionKey(3, 100, 36, 10, 0, 10)},
      // Tops equal at two decimals: the left decides.
      {DSStoryPositionKey(1, 1.004, 2, 0, 0, 2), DSStoryPositionKey(1, 1.001, 9, 0, 0, 1)},
  };
  for (const auto &[first, second] : before) {
    // Both directions are checked, as a comparison that is true both ways would pass the first
    // line and still break the sort.
    EXPECT_TRUE(DSStoryPositionBefore(first, second)) << first << " " << second;
    EXPECT_FALSE(DSStoryPositionBefore(second, first)) << first << " " << second;
  }
  // The comparison reads the fields by their place, so this layout has to stay as it is.
  EXPECT_EQ(DSStoryPositionKey(3, 100, 36, 150, 136.5, 1), "3&100.00&36.00&150.00&136.50&1");
}

TEST_F(StoryTexts, StoriesInReadingOrder) {
  // Added out of reading order on purpose. "left" and "right" share the top 50, so their left
  // edges 36 and 300 decide; "lower" follows at 100. The twins share a whole rectangle, and only
  // the counter keeps both, in the order they were added.
  addStory(u"lower", 36, 100);
  addStory(u"right", 300, 50);
  addStory(u"left", 36, 50);
  addStory(u"twin one", 36, 200);
  addStory(u"twin two", 36, 200);
  EXPECT_EQ(exported(1), (std::vector<std::u16string>{u"left\r", u"right\r", u"lower\r",
                                                      u"twin one\r", u"twin two\r"}));
}

TEST_F(StoryTexts, StoriesWithoutIdOrFrameAreLeftOut) {
  addStory(u"kept", 0, 0);
  // Each story is made complete and then loses one field, so only the missing id or frame can be
  // why it is left out.
  VKStory *noID = addStory(u"no id", 0, 10);
  noID->record.Self = 0;
  VKStory *noFrame = addStory(u"no frame", 0, 20);
  noFrame->record.firstFrame = nullptr;
  EXPECT_EQ(exported(1), (std::vector<std::u16string>{u"kept\r"}));
}

TEST_F(StoryTexts, ThreadedStoryTakesFrameTextsOnceAndPathSlots) {
  VKPageItem *first = nullptr;
  // The story's own text must not show up in the result, as the texts of the frames' slots come
  // before it.
  VKStory *story = addStory(u"ignored", 10, 10, &first);
  VKPageItem *second = document_->addRect(spread_, 10, 300, 100, 50);
  // With the second frame on another page, the test also shows that the whole story is filed under
  // the page of its first frame.
  second->record.pageNumber = 2;
  story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // The chain names the first frame twice, then the second frame.
  const int32_t ids[] = {first->record.Self, 900, second->record.Self};
  // The first two links share a frame but have ids of their own, so the walk passes three links
  // and two frames and must add the first frame's text once.
  VKPageItem *items[] = {first, first, second};
  for (int index = 0; index < 3; ++index) {
    auto *chain = new VKTextChain();
    chain->record.Self = ids[index];
    chain->record.pageItem = VKRef<VKPageItem>::retain(items[index]);
    // 0 after the last link ends the thread.
    chain->record.NextTextFrame = index < 2 ? ids[index + 1] : 0;
    story->record.frameChain->setObjectForKey(chain, ids[index], kVKValueTypeObject, 0);
    chain->release();
  }
  setSlotText(&first->record.storyLink.get(), &story->record, u"One ");
  // The second frame carries the story on its path; its own slot holds another.
  VKStoryRec other;
  setSlotText(&second->record.storyLink.get(), &other, u"other");
  // U+000B is expected back as a return, which shows that the joined text of the thread is
  // cleaned.
  setSlotText(&second->record.secondTextLink.get(), &story->record, u"two\u000B");
  EXPECT_EQ(exported(1), (std::vector<std::u16string>{u"One two\r"}));
  EXPECT_TRUE(exported(2).empty());

  // A chain that comes back to itself ends.
  auto *loop =
      dynamic_cast<VKTextChain *>(story->record.frameChain->objectForKey(second->record.Self));
  // The thread now runs first, 900, second and then first again. The walk stops at the link it has
  // seen, and the text is the same as before.
  loop->record.NextTextFrame = first->record.Self;
  EXPECT_EQ(exported(1), (std::vector<std::u16string>{u"One two\r"}));
}

TEST_F(StoryTexts, ControllerWritesEachTypeAndReportsOnce) {
  addStory(u"Hello", 10, 10);
  addStory(u"Größe \u2013 end", 10, 100);
  TemporaryDirectory folder;
  const std::pair<ConversionType, const char *> cases[] = {
      {ConversionTypeTextASCII, "txt"}, {ConversionTypeTextUTF8, "txt"},
      {ConversionTypeTextUTF16, "txt"}, {ConversionTypeRTF, "rtf"},
      {ConversionTypeWord, "docx"},     {ConversionTypeHTML, "html"},
  };
  for (const auto &[type, extension] : cases) {
    RecordingConversionDelegate delegate;
    // Each into a folder of its own: a file of the name would be kept.
    const fs::path out = folder.path() / std::to_string(type);
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(document_, out.string(), type, {}, &delegate));
    // The document was made in memory, so the output gets its name from this path: Brochure.indd
    // gives Brochure.txt, Brochure.rtf and so on.
    controller->setDocumentPath("/in/Brochure.indd");
    controller->prepareConversion();
    const fs::path expected = out / (std::string("Brochure.") + extension);
    // Exactly one closing callback may come for each run; later checks read the first entry and
    // need it to exist.
    ASSERT_EQ(delegate.terminals.size(), 1u) << type;
    EXPECT_EQ(delegate.terminals[0].kind, TerminalCallback::Finished) << type;
    EXPECT_EQ(delegate.terminals[0].destination, expected.string());
    ASSERT_TRUE(fs::exists(expected)) << expected;
    // Each story ends with its own return and is followed by the separator, hence CR, CR LF, CR LF
    // in the bytes.
    if (type == ConversionTypeTextUTF8) {
      EXPECT_EQ(readFile(expected), "\xEF\xBB\xBFHello\r\r\n\r\nGröße – end\r\r\n\r\n");
    }
    if (type == ConversionTypeTextASCII) {
      // The literal is split after \xA7 because a hex escape takes in all hex digits that follow,
      // and the "e" of "Größe" would become part of it.
      EXPECT_EQ(readFile(expected),
                "Hello\r\r\n\r\nGr\x9A\xA7"
                "e \xD0 end\r\r\n\r\n");
    }
    struct stat info {};
    ASSERT_EQ(stat(expected.c_str(), &info), 0);
    // umask gives the old mask only while setting a new one, so it is 0 for a moment until the
    // next line puts it back. With a mask of 022 the file must have mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "the usual permissions of a new file";
    // Nothing but the output is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  }
}

// A destination folder that does not exist yet is made, as the image
// exports make theirs; one that cannot be made fails with the system's words.
TEST_F(StoryTexts, AMissingFolderIsMade) {
  addStory(u"Hello", 10, 10);
  TemporaryDirectory folder;
  RecordingConversionDelegate delegate;
  // Neither "new" nor the folder inside it exists, so two levels have to be made.
  auto controller = VKRef<DSConversionController>::adopt(
      new DSConversionController(document_, (folder.path() / "new" / "folder").string(),
                                 ConversionTypeTextUTF8, {}, &delegate));
  controller->setDocumentPath("/in/Brochure.indd");
  controller->prepareConversion();
  ASSERT_EQ(delegate.terminals.size(), 1u);
  EXPECT_EQ(delegate.terminals[0].kind, TerminalCallback::Finished);
  const fs::path written = folder.path() / "new" / "folder" / "Brochure.txt";
  EXPECT_EQ(delegate.terminals[0].destination, written.string());
  EXPECT_TRUE(fs::is_regular_file(written));

  // A plain file now stands where a folder is needed, so "file/sub" cannot be made.
  std::ofstream(folder.path() / "file") << "x";
  RecordingConversionDelegate blocked;
  // The same controller runs a second time. With a delegate of its own for this run, the count of
  // closing callbacks starts again from none.
  controller->setConversionDelegate(&blocked);
  controller->setDestinationPath((folder.path() / "file" / "sub").string());
  controller->prepareConversion();
  ASSERT_EQ(blocked.terminals.size(), 1u);
  EXPECT_EQ(blocked.terminals[0].kind, TerminalCallback::FinishedWithError);
  EXPECT_EQ(blocked.terminals[0].status, kDSStatusCannotCreate);
  // This is the system's message for ENOTDIR, so the error number has come through from the
  // folder's creation to the text shown.
  EXPECT_EQ(controller->failureText().value_or(""), "Not a directory");
}

// A new file never replaces what has its name (a symbolic link included):
// it takes the next free numbered name; nothing is left behind on failure.
// A page made here with a line of every script, each letter in the installed
// face the text fallback picks for it and written by the PDF canvas as the
// subsets of those faces with their ToUnicode maps, read back: the page
// views' text of the rebuilt stories draws every letter or mark an installed
// face has with a glyph of ink, never the missing glyph (the empty box).
TEST(DSStoryTextTest, NoScriptOfARebuiltPageDrawsAnEmptyBox) {
  using ardix::platform::Font;
  std::shared_ptr<const Font> base(Font::WithFamily("Liberation Serif", false, false, 14));
  if (!base) base = Font::FallbackFont(14);
  ASSERT_TRUE(base);
  const std::u16string lines =
      u"Latin \u00C6r\u00F8sk\u00F8bing fa\u00E7ade \u0152UVRE \u0110\u00F0\n"
      u"Greek \u1F08\u03B8\u1FC6\u03BD\u03B1\u03B9 \u03A3\u039F\u03A6\u038A\u0391\n"
      u"Cyrillic \u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451\n"
      u"Armenian \u0540\u0561\u0575\u0561\u057D\u057F\u0561\u0576\n"
      u"Georgian \u10E1\u10D0\u10E5\u10D0\u10E0\u10D7\u10D5\u10D4\u10DA\u10DD\n"
      u"Hebrew \u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD \u05E2\u05D5\u05B9\u05DC\u05B8\u05DD\n"
      u"Arabic \u0645\u064E\u0642\u064E\u0627\u0644\u064E\u0629\u064C "
      u"\u0639\u064E\u0631\u064E\u0628\u0650\u064A\u0651\u064E\u0629\n"
      u"Devanagari \u0928\u092E\u0938\u094D\u0924\u0947 Thai \u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\n"
      u"Lao \u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7 Tifinagh \u2D5C\u2D30\u2D4E\u2D30\u2D63\n"
      u"Syllabics \u1403\u14C4\u1483\u144E\u1450\u1466 Ogham \u1691\u168C\u1690\u168B\n"
      u"Hangul \uD55C\uAD6D\uC5B4 Kana \u3072\u3089\u304C\u306A \u30AB\u30BF\u30AB\u30CA\n"
      u"Han \u6F22\u5B57\u7E26\u66F8\u304D";
  ardix::platform::LayoutManager page;
  // The whole text is given one font, so letters which that font lacks must come from the text
  // fallback.
  page.textStorage().replaceCharacters(
      {}, AttributedString(lines, {{std::string(ardix::platform::NSFontAttributeName), base}}));
  page.addTextContainer(std::make_unique<ardix::platform::TextContainer>(500, 700));
  auto pdf = ardix::platform::PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf && pdf->beginPage(560, 760));
  // Drawn at an offset of 30, the container of 500 by 700 leaves a margin of 30 on all sides of
  // the page of 560 by 760.
  page.drawGlyphsForGlyphRange({0, page.numberOfGlyphs()}, {30, 30}, *pdf);
  ASSERT_TRUE(pdf->finish());

  // Only the bytes of the finished PDF are passed on, so the reader has no other knowledge of the
  // fonts used above.
  ardix::testing::OpenedDocument opened(std::string(pdf->data().begin(), pdf->data().end()));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  // Has to come after the reading, which makes the spreads, and before the collection, which takes
  // the stories' display texts.
  VKBuildStoriesDisplayText(opened.document, opened.document->dataRec->spreads);
  int64_t checked = 0;
  for (const auto &[number, texts] : DSCollectStoryTexts(opened.document)) {
    for (const std::shared_ptr<AttributedString> &text : texts) {
      view_test::ForEachCoveredLetterGlyph(
          *text, 2000, [&](const ardix::platform::ShapedGlyph &glyph, char32_t character) {
            ++checked;
            // Glyph 0 is the missing glyph, so it gets no size and fails the check below. A glyph
            // without width or height fails too, since a covered letter must leave ink.
            const auto size = glyph.glyph != 0 ? glyph.font->glyphBoundsSize(glyph.glyph)
                                               : std::optional<std::pair<int32_t, int32_t>>();
            EXPECT_TRUE(size && size->first > 0 && size->second > 0)
                << "U+" << std::hex << uint32_t(character) << " glyph " << std::dec << glyph.glyph
                << " of " << glyph.font->familyName();
          });
    }
  }
  // Without this the test would also pass if no story, or no covered letter, had been found.
  EXPECT_GT(checked, 100);
}

TEST(DSStoryTextTest, ANewFileNeverReplacesAnother) {
  TemporaryDirectory folder;
  const fs::path target = folder.path() / "out.txt";
  EXPECT_EQ(DSWriteNewFile(target.string(), "first"), target.string());
  // The link points to nothing, so a test for existence that follows links would call out_1.txt
  // free. The next write has to step over it to out_2.txt.
  fs::create_symlink(folder.path() / "nowhere", folder.path() / "out_1.txt");
  EXPECT_EQ(DSWriteNewFile(target.string(), "second"), (folder.path() / "out_2.txt").string());
  EXPECT_EQ(readFile(target), "first");
  EXPECT_EQ(readFile(folder.path() / "out_2.txt"), "second");
  EXPECT_TRUE(fs::is_symlink(folder.path() / "out_1.txt"));
  std::ofstream(folder.path() / "file") << "x";
  int error = 0;
  // The parent in this path is a plain file, so the write fails before any file is made and the
  // error number tells why.
  EXPECT_FALSE(DSWriteNewFile((folder.path() / "file" / "x.txt").string(), "x", &error));
  EXPECT_EQ(error, ENOTDIR);
  // The four entries are out.txt, the link out_1.txt, out_2.txt and "file"; a scratch file left
  // behind would be a fifth.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 4);
}

}  // namespace

namespace {

// Exported story text of real files against pdftotext, and the three plain
// encodings against each other.
TEST(DSStoryTextCorpusTest, PlainTextExportsHoldTheWordsInEveryEncoding) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (ardix::testing::toolOutput("command -v pdftotext; command -v iconv").empty())
    GTEST_SKIP() << "pdftotext or iconv is not installed";
  TemporaryDirectory folder;
  for (const char *name : {"pdf/pdfjs-french_diacritics.pdf", "pdf/sample-files-annotated_pdf.pdf",
                           "pdf/pdfjs-noembed-identity.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path source = ardix::testing::corpusFile(name);
    if (!fs::exists(source)) continue;
    std::map<ConversionType, std::string> files;
    for (ConversionType type :
         {ConversionTypeTextASCII, ConversionTypeTextUTF8, ConversionTypeTextUTF16}) {
      // All three types write a .txt file named after the source, so in one shared folder the
      // second and third would get numbered names.
      const fs::path out = folder.path() / std::to_string(type);
      fs::create_directories(out);
      RecordingConversionDelegate delegate;
      auto controller = VKRef<DSConversionController>::adopt(
          new DSConversionController(source.string(), out.string(), type, {}, &delegate));
      controller->prepareConversion();
      controller->dispose();
      ASSERT_EQ(delegate.terminals.size(), 1u);
      ASSERT_EQ(delegate.terminals[0].kind, TerminalCallback::Finished);
      files[type] = delegate.terminals[0].destination;
    }
    const std::string utf8 = readFile(files[ConversionTypeTextUTF8]);
    ASSERT_EQ(utf8.rfind("\xEF\xBB\xBF", 0), 0u);
    // The byte order mark is cut off, since it is not part of the words and the output of iconv
    // below comes without one.
    const std::string text = utf8.substr(3);
    const std::string reference =
        ardix::testing::toolOutput("pdftotext -raw -enc UTF-8 '" + source.string() + "' -");
    // 0.98 leaves room for small differences between two separate PDF readers; the comparisons
    // among the exported files below allow no such share.
    EXPECT_GE(ardix::testing::wordsInOrder(ardix::testing::comparisonWords(text),
                                           ardix::testing::comparisonWords(reference)),
              0.98);
    // iconv takes the byte order from the mark at the start of the file and does not pass the mark
    // on.
    EXPECT_EQ(ardix::testing::toolOutput("iconv -f UTF-16 -t UTF-8 '" +
                                         files[ConversionTypeTextUTF16] + "'"),
              text);
    // The Mac OS Roman file reads back as the text, with "?" where the code
    // page has no character.
    const std::u16string roman =
        AttributedString::FromUTF8(ardix::testing::toolOutput("iconv -f MACINTOSH -t UTF-8 '" +
                                                              files[ConversionTypeTextASCII] + "'"))
            .string();
    const std::u16string units = AttributedString::FromUTF8(text).string();
    // The loop reads both texts by the same index, so it needs equal lengths. That holds as long
    // as no character is removed by the mapping, as U+202E would be.
    ASSERT_EQ(roman.size(), units.size());
    for (size_t index = 0; index < units.size(); ++index) {
      // A difference is accepted only as a question mark for a unit from U+0100 up, so a
      // look-alike from the substitute table would fail here.
      if (roman[index] == units[index]) continue;
      EXPECT_EQ(roman[index], u'?') << index;
      EXPECT_GE(units[index], 0x100) << index;
    }
  }
}

}  // namespace
