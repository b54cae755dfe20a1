// End to end: a story with a numbered list, a footnote and a table, drawn
// by the page views into a PDF and read back with pdftotext.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/model/VKAttribute.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "views/VKHitTest.h"
#include "views/VKViewBuilder.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

// Puts a string attribute into the dictionary under its own id. The new string passes to the
// attribute value without a release here, while the local reference to the attribute is given up
// once the dictionary has it.
void setString(VKBinaryDict *dictionary, int32_t id, const char *text) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeString;
  attribute->attributeValue.value.object = new VKString(text);
  dictionary->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  attribute->release();
}

// Makes a story that stands in no frame, for the note and the table cells. The caller owns the
// returned reference; both uses adopt it.
VKStory *newStory(const std::u16string &units) {
  auto *story = new VKStory();
  VKAppendStoryText(story, units.data(), static_cast<int32_t>(units.size()));
  return story;
}

// Returns what the command writes to its standard output. The exit status is not looked at, and a
// pipe that cannot be opened gives an empty string, so a failed command shows up as text missing
// in the checks of the caller.
std::string run(const std::string &command) {
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// Takes the whole way from the model to a PDF page. The story must be complete before the views
// are built, and the checks then compare where the words stand in the extracted text, not their
// coordinates.
TEST(StoryDisplay, NumberedListFootnoteAndTableReachThePage) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext is not installed";
  VKRef<Document> document = VKRef<Document>::adopt(new Document());
  document->dataRec->blackSwatchID = Document::kBlack;
  document->dataRec->footnoteOption.FootnoteNumberingStyle = 4;  // Arabic
  VKSpread *spread = document->addSpread();
  VKPageItem *frame = document->addRect(spread, 36, 36, 400, 500);
  frame->record.itemKind = kVKPageItemTextFrame;

  // Alpha, Beta, Gamma with a footnote, then a table.
  const std::u16string units = u"Alpha\rBeta\rGamma\uEF13\r\uEF16\r";
  // Alpha starts at 0, Beta at 6 and Gamma at 11, which puts the footnote marker at 16, its return
  // at 17 and the table marker at 18. The run and the anchors below use these numbers and have to
  // follow any change of the text.
  VKStory *story = VKAddFrameStory(
      document->dataRec, frame, new VKData(units.data(), static_cast<int64_t>(units.size() * 2)));
  auto *list = new VKBinaryDict();
  Document::setNumber(list, kListType, 2, false);
  Document::setNumber(list, kNumberingFormat, 107 * 1000 + 639, false);
  Document::setNumber(list, kNumberingStartAt, 1, false);
  Document::setNumber(list, kNumberingContinue, 1, false);
  Document::setNumber(list, kNumberingLevel, 1, false);
  setString(list, kNumberingExpression, "^#.^t");
  story->record.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  auto *paragraphs = new VKAttributesRun();
  paragraphs->record.start = 0;
  // The run stops behind the return at 17, so the list has three paragraphs and the table's
  // paragraph at 18 gets no number.
  paragraphs->record.end = 18;
  paragraphs->record.attributes = VKRef<VKBinaryDict>::adopt(list);
  story->record.paragraphRuns->addObject(paragraphs);
  paragraphs->release();

  auto note = VKRef<VKStory>::adopt(newStory(u"\uEF13Footnote text\r"));
  auto *footnote = new VKFootnote();
  footnote->record.anchorPosition = 16;
  footnote->record.story = note;
  story->record.footnotes = VKRef<VKArray>::adopt(new VKArray());
  story->record.footnotes->addObject(footnote);
  footnote->release();

  // The cells share one story, each with a stretch of it that includes its return: "North" and its
  // return take 6 units, so "East" starts at 6, "South" at 11 and "West" at 17.
  auto cells = VKRef<VKStory>::adopt(newStory(u"North\rEast\rSouth\rWest\r"));
  auto *table = new VKTable();
  table->record.anchorPosition = 18;
  table->record.BodyRowCount = 2;
  table->record.ColumnCount = 2;
  // Needs the row and column counts set above, and has to come before the cells are asked for by
  // index.
  ASSERT_EQ(VKMakeTableGrid(table), 0);
  VKInitCellAttribs(document->dataRec, &table->record.defaults);
  const int32_t starts[4] = {0, 6, 11, 17};
  const int32_t lengths[4] = {6, 5, 6, 5};
  for (int32_t index = 0; index < 4; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    // The cells are stored row by row: index 2 is row 1, column 0.
    cell->row = index / 2;
    cell->column = index % 2;
    cell->RowSpan = cell->ColumnSpan = 1;
    cell->bounds = {0, 0, 20, 150};
    cell->textStart = starts[index];
    cell->textLength = lengths[index];
    VKInitCellAttribs(document->dataRec, &cell->attributes);
  }
  table->record.cellStory = cells.get();
  story->record.tables = VKRef<VKArray>::adopt(new VKArray());
  story->record.tables->addObject(table);
  table->release();

  VKRef<DVDocumentView> views = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document.get(), document->dataRec->spreads, false));
  ASSERT_TRUE(views);
  const std::vector<uint8_t> pdf =
      views->dataWithPDFInsideRect(VKPageRectOfPage(Document::page(spread, 0)));
  ASSERT_FALSE(pdf.empty());
  // mkstemp writes the chosen name over the six X, so this has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/ardix-story-display-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  {
    // The block ends the stream's life, which flushes and closes it, so the file is complete when
    // pdftotext opens it.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(pdf.data()),
               static_cast<std::streamsize>(pdf.size()));
  }
  // The layout option keeps words of one line together in reading order, which the comparisons of
  // numbers and cells rely on. The lone dash sends the text to standard output.
  const std::string text = run(std::string("pdftotext -layout ") + path + " - 2>/dev/null");
  // Removed before the checks, so a failing one leaves no file behind.
  std::remove(path);
  ::close(descriptor);

  auto at = [&](const char *needle) { return text.find(needle); };
  ASSERT_NE(at("1."), std::string::npos) << text;
  EXPECT_LT(at("1."), at("Alpha")) << text;
  EXPECT_LT(at("Alpha"), at("2.")) << text;
  EXPECT_LT(at("2."), at("Beta")) << text;
  EXPECT_LT(at("Beta"), at("3.")) << text;
  EXPECT_LT(at("3."), at("Gamma")) << text;
  // The number follows the word directly, without a space, because it took the place of the marker
  // at 16.
  EXPECT_NE(at("Gamma1"), std::string::npos) << "the footnote number in the text: " << text;
  // The cells row by row, then the note after the frame's text.
  EXPECT_LT(at("Gamma"), at("North")) << text;
  EXPECT_LT(at("North"), at("East")) << text;
  EXPECT_LT(at("East"), at("South")) << text;
  EXPECT_LT(at("South"), at("West")) << text;
  EXPECT_LT(at("West"), at("1Footnote text")) << text;
}

// Checks that an item anchored in the text is drawn where its marker stands in the line, and that
// a click on the drawn place finds the same item.
TEST(StoryDisplay, AnchoredItemsDrawInTheLineAndAnswerClicks) {
  VKRef<Document> document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *frame = document->addRect(spread, 36, 36, 300, 200);
  frame->record.itemKind = kVKPageItemTextFrame;
  const std::u16string units = u"ab\uEF12c\r";
  VKStory *story = VKAddFrameStory(
      document->dataRec, frame, new VKData(units.data(), static_cast<int64_t>(units.size() * 2)));
  // A red rectangle anchored at 2, kept by its anchor only.
  auto holder = VKRef<VKArray>::adopt(new VKArray());
  // The item goes into this separate array and not into the spread's own list, so the red found
  // below comes from the anchor.
  VKPageItem *item = document->addRect(spread, 0, 0, 40, 20, holder.get());
  // The order is top, left, bottom, right: 20 high and 40 wide.
  item->record.geometricBounds = {0, 0, 20, 40};
  Document::setColor(item, kFillColorID, Document::kRed);
  auto *anchor = new VKAnchorBox();
  anchor->record.anchorID = 2;
  anchor->record.item = VKRef<VKObject>::retain(item);
  story->record.inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
  story->record.inlineBoxes->addObject(anchor);
  anchor->release();

  VKRef<DVDocumentView> views = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document.get(), document->dataRec->spreads, false));
  ASSERT_TRUE(views);
  const VKCGRect page = VKPageRectOfPage(Document::page(spread, 0));
  auto image = views->cacheDisplayInRect(page, 1);
  ASSERT_TRUE(image.has_value());
  // The red pixels lie in the frame's first line.
  int32_t redX = -1, redY = -1;
  // Goes down row by row and stops at the first hit, so the result is the leftmost red pixel of
  // the topmost row that has one.
  for (int32_t y = 0; y < image->height && redX < 0; ++y) {
    for (int32_t x = 0; x < image->width; ++x) {
      const uint8_t *pixel = image->row(y) + 4 * x;
      // The limits accept a range of reds, so a small change of the colour in drawing does not
      // hide the item.
      if (pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60) {
        redX = x;
        redY = y;
        break;
      }
    }
  }
  ASSERT_GE(redX, 0) << "the anchored item is drawn";
  // The frame begins at 36 and "ab" stands before the item, so its left edge must lie further
  // right.
  EXPECT_GT(redX, 36);
  EXPECT_LT(redY, 36 + 60);
  // Pixels count as points here. Five in from the corner is well inside the 40 by 20 item, clear
  // of its edges.
  const VKPoint click{page.x + redX + 5, page.y + redY + 5};
  EXPECT_EQ(VKHitTestTextFrame(frame, kVKHitTestAnchoredObjects, click),
            static_cast<uint32_t>(item->record.Self));
  // This point lies outside the frame, which starts at 36, so there is no item to report and the
  // answer is 0.
  EXPECT_EQ(VKHitTestTextFrame(frame, kVKHitTestAnchoredObjects, {page.x + 5, page.y + 5}), 0u);
}

}  // namespace
