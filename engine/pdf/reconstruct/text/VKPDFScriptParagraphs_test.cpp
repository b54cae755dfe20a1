// Paragraphs of lines in different scripts and directions, on pages drawn
// here by the PDF canvas through the text layout and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/VKDocumentData.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/FontFallback.h"
#include "platform/text/LayoutManager.h"
#include "platform/text/TextContainer.h"
#include "platform/text/TextShaping.h"

namespace {

using ardix::platform::AttributedString;
using ardix::platform::Font;

// The page's text laid out in a column of the width and drawn into a PDF.
std::string drawnPage(const std::u16string &text, double width) {
  std::shared_ptr<const Font> base(Font::WithFamily("Liberation Serif", false, false, 14));
  if (!base) base = Font::FallbackFont(14);
  if (!base) return {};
  ardix::platform::LayoutManager page;
  page.textStorage().replaceCharacters(
      {}, AttributedString(text, {{std::string(ardix::platform::NSFontAttributeName), base}}));
  page.addTextContainer(std::make_unique<ardix::platform::TextContainer>(width, 600));
  auto pdf = ardix::platform::PDFCanvas::CreateInMemory();
  if (!pdf || !pdf->beginPage(460, 660)) return {};
  page.drawGlyphsForGlyphRange({0, page.numberOfGlyphs()}, {30, 30}, *pdf);
  if (!pdf->finish()) return {};
  return std::string(pdf->data().begin(), pdf->data().end());
}

// The stories' texts in reading order of the document's list.
std::vector<std::u16string> storyTexts(const VKDocumentDataRec *data) {
  std::vector<std::u16string> texts;
  for (int64_t index = 0; data->stories != nullptr && index < data->stories->count(); ++index) {
    const auto *story = static_cast<const VKStory *>(data->stories->objectAtIndex(index));
    const VKData *text = story != nullptr ? story->record.text.get() : nullptr;
    if (text == nullptr) continue;
    const auto *units = reinterpret_cast<const char16_t *>(text->bytes());
    texts.emplace_back(units, units + text->count());
  }
  return texts;
}

// The paragraphs of the document's stories, without their returns.
std::vector<std::u16string> paragraphsOf(const std::string &pdf) {
  ardix::testing::OpenedDocument opened(pdf);
  opened.document->prepareToRead();
  if (opened.document->read() != 0) return {};
  std::vector<std::u16string> paragraphs;
  for (const std::u16string &text : storyTexts(opened.document->dataRec)) {
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = std::min(text.find(u'\r', start), text.size());
      if (end > start) paragraphs.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  return paragraphs;
}

// How many of the units lie in [from, to].
size_t countIn(const std::u16string &text, char16_t from, char16_t to) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [&](char16_t c) { return c >= from && c <= to; }));
}

const std::u16string kHebrew =
    u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D8\u05D5\u05D1";
const std::u16string kArabic =
    u"\u0645\u0642\u0627\u0644\u0629 \u0639\u0631\u0628\u064A\u0629 \u062C\u062F\u064A\u062F\u0629";
const std::u16string kLao = u"\u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7 \u0E9E\u0EB2\u0EAA\u0EB2";

// Lines of three scripts, each its own paragraph one leading apart or more,
// stay three paragraphs; running text with a word of another script stays
// one paragraph.
TEST(VKPDFScriptParagraphs, LinesOfAnotherScriptStartParagraphs) {
  struct Case {
    const char *name;
    std::u16string text;
    double width;
    std::vector<std::pair<char16_t, char16_t>> paragraphs;  // the block of each
  };
  const std::pair<char16_t, char16_t> hebrew{0x05D0, 0x05EA};
  const std::pair<char16_t, char16_t> arabic{0x0620, 0x064A};
  const std::pair<char16_t, char16_t> lao{0x0E80, 0x0EFF};
  const std::pair<char16_t, char16_t> latin{u'a', u'z'};
  const std::u16string latinWords = u"the rain in the plain falls mainly on the hills ";
  const Case cases[] = {
      {"one leading apart",
       u"Hebrew " + kHebrew + u"\nArabic " + kArabic + u"\nLao " + kLao,
       400,
       {hebrew, arabic, lao}},
      {"two leadings apart",
       u"Hebrew " + kHebrew + u"\n\nArabic " + kArabic + u"\n\nLao " + kLao,
       400,
       {hebrew, arabic, lao}},
      {"without Latin labels",
       kLao + u"\n" + kHebrew + u"\n" + kArabic,
       400,
       {lao, hebrew, arabic}},
      {"Latin with a Hebrew word",
       latinWords + kHebrew.substr(0, 4) + u" " + latinWords + latinWords,
       200,
       {latin}},
  };
  const std::shared_ptr<const Font> anyFace = ardix::platform::DefaultTextFont();
  for (char16_t letter : {u'\u05E9', u'\u0645', u'\u0E9E'}) {
    const std::shared_ptr<const Font> face =
        anyFace ? ardix::platform::FontForCharacter(anyFace, letter) : nullptr;
    if (!face || !face->glyphForCharacter(letter))
      GTEST_SKIP() << "no installed face has U+" << std::hex << int(letter);
  }
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const std::string pdf = drawnPage(test.text, test.width);
    ASSERT_FALSE(pdf.empty());
    const std::vector<std::u16string> paragraphs = paragraphsOf(pdf);
    EXPECT_EQ(paragraphs.size(), test.paragraphs.size());
    for (const std::u16string &paragraph : paragraphs)
      EXPECT_EQ(paragraph.find(u"  "), std::u16string::npos) << "a line joined with two spaces";
    // Exactly one paragraph holds letters of each script.
    for (const std::pair<char16_t, char16_t> &script : test.paragraphs) {
      const auto holds = [&script](const std::u16string &text) {
        return countIn(text, script.first, script.second) > 0;
      };
      EXPECT_EQ(std::count_if(paragraphs.begin(), paragraphs.end(), holds), 1) << int(script.first);
    }
  }
}

}  // namespace
