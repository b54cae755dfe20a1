// Tables drawn on PDF pages, read through the reader: the table frame, its
// model table and the cells' texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

using ardix::testing::attributeId;
using ardix::testing::OpenedDocument;
using ardix::testing::spreadItems;
using ardix::testing::testPagesPDF;

constexpr const char *kHelvetica =
    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
constexpr const char *kWord = "/Creator (Microsoft Word) /Producer (Microsoft Word)";

// Stroked grid lines of the given width at the xs (from the first y to the
// last) and the ys, in PDF space.
std::string grid(const std::vector<double> &xs, const std::vector<double> &ys, double width = 0.5) {
  std::string content = "q " + std::to_string(width) + " w 0 G ";
  for (double y : ys) {
    content += std::to_string(xs.front()) + " " + std::to_string(y) + " m " +
               std::to_string(xs.back()) + " " + std::to_string(y) + " l S ";
  }
  for (double x : xs) {
    content += std::to_string(x) + " " + std::to_string(ys.front()) + " m " + std::to_string(x) +
               " " + std::to_string(ys.back()) + " l S ";
  }
  return content + "Q ";
}

std::string text(double x, double y, const std::string &words) {
  return "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + words +
         ") Tj ET ";
}

struct ConvertedTable {
  ConvertedTable(const std::string &content, const std::string &info,
                 const std::string &resources = kHelvetica)
      : opened(testPagesPDF({{"[0 0 612 792]", resources, content}}, info)) {
    opened.document->prepareToRead();
    status = opened.document->read();
    for (VKPageItem *item : spreadItems(opened.document->dataRec)) {
      const VKStoryRec *story = item->record.storyLink->story;
      if (story != nullptr && story->tables && story->tables->count() > 0) {
        frames.push_back(item);
        tables.push_back(static_cast<VKTable *>(story->tables->objectAtIndex(0)));
      } else {
        others.push_back(item);
      }
    }
  }
  // The text of the cell of row and column; "?" without one.
  std::u16string cellText(const VKTable *table, int32_t row, int32_t column) const {
    const VKTableRec &record = table->record;
    const VKTableCellRec *cell = table->cellAt(row * record.ColumnCount + column);
    const VKStory *story = record.cellStory;
    if (cell == nullptr || story == nullptr || !story->record.text) return u"?";
    const auto *units = reinterpret_cast<const char16_t *>(story->record.text->bytes());
    return std::u16string(units + cell->textStart, units + cell->textStart + cell->textLength);
  }

  OpenedDocument opened;
  int32_t status = -1;
  std::vector<VKPageItem *> frames;
  std::vector<VKTable *> tables;
  std::vector<VKPageItem *> others;
};

// Rows at 700, 680, 660, 640 and columns at 100, 200, 300, 400: a 3 x 3
// grid with a word in every cell.
std::string threeByThree() {
  std::string content = grid({100, 200, 300, 400}, {700, 680, 660, 640});
  const char *words[3][3] = {
      {"Name", "Kind", "Size"}, {"Alpha", "one", "10"}, {"Beta", "two", "20"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) content += text(105 + 100 * c, 686 - 20 * r, words[r][c]);
  }
  return content;
}

TEST(VKPDFTableConversion, AGridBecomesATableWithItsCellTexts) {
  ConvertedTable converted(threeByThree(), kWord);
  ASSERT_EQ(converted.status, 0);
  ASSERT_EQ(converted.tables.size(), 1u);
  const VKTableRec &table = converted.tables[0]->record;
  EXPECT_EQ(table.BodyRowCount, 3);
  EXPECT_EQ(table.ColumnCount, 3);
  EXPECT_EQ(table.HeaderRowCount, 0);
  EXPECT_EQ(table.cellCount, 9);
  EXPECT_EQ(converted.cellText(converted.tables[0], 0, 0), u"Name");
  EXPECT_EQ(converted.cellText(converted.tables[0], 1, 2), u"10");
  EXPECT_EQ(converted.cellText(converted.tables[0], 2, 1), u"two");
  // The rules and words are the table's: nothing else is on the spread.
  EXPECT_TRUE(converted.others.empty());
  // The frame's story holds the table's anchor.
  const VKStoryRec *story = converted.frames[0]->record.storyLink->story;
  ASSERT_TRUE(story->text);
  EXPECT_EQ(reinterpret_cast<const char16_t *>(story->text->bytes())[0], kVKTableMarker);
  // The frame is the table and 4 x 8 points more.
  const VKRect &bounds = converted.frames[0]->record.geometricBounds;
  EXPECT_NEAR(bounds.right - bounds.left, 300 + 4, 1);
  EXPECT_NEAR(bounds.bottom - bounds.top, 60 + 8, 1);
  // Edges are the half-point black strokes.
  const VKTableCellRec *cell = converted.tables[0]->cellAt(4);
  ASSERT_NE(cell, nullptr);
  EXPECT_DOUBLE_EQ(cell->attributes.topEdgeStroke.weight, 0.5);
  EXPECT_DOUBLE_EQ(cell->attributes.leftEdgeStroke.tint, 100);
  // The first baseline lies 14 pt below the cell's top (inside its half-point
  // border): 14 less three quarters of the 10-pt type.
  EXPECT_NEAR(converted.tables[0]->cellAt(0)->attributes.TopInset, 14 - 7.5, 0.01);
}

TEST(VKPDFTableConversion, SpansShadingsHeavyBordersAndSplitRuns) {
  // 2-pt rules; the rule between the first two columns misses the middle
  // row, whose first cell spans two columns; the last cell is shaded; the
  // first row's run crosses into the second column.
  std::string content = "0.8 g 300 640 100 20 re f 0 g q 2 w 0 G ";
  for (double y : {700.0, 680.0, 660.0, 640.0})
    content += "100 " + std::to_string(y) + " m 400 " + std::to_string(y) + " l S ";
  for (double x : {100.0, 300.0, 400.0})
    content += std::to_string(x) + " 700 m " + std::to_string(x) + " 640 l S ";
  content += "200 700 m 200 680 l S 200 660 m 200 640 l S Q ";
  content += text(105, 686, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") + text(105, 666, "Wide") +
             text(305, 646, "Shaded");
  ConvertedTable converted(content, kWord);
  ASSERT_EQ(converted.status, 0);
  ASSERT_EQ(converted.tables.size(), 1u);
  const VKTable *table = converted.tables[0];
  ASSERT_EQ(table->record.cellCount, 9);
  // The run is split after the glyph that crossed the rule (O ends at 203.9).
  EXPECT_EQ(converted.cellText(table, 0, 0), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(converted.cellText(table, 0, 1), u"PQRSTUVWXYZ");
  const VKTableCellRec *wide = table->cellAt(3);
  const VKTableCellRec *covered = table->cellAt(4);
  EXPECT_EQ(wide->ColumnSpan, 2);
  EXPECT_EQ(wide->RowSpan, 1);
  EXPECT_NE(covered->state & kVKCellCoveredBySpan, 0);
  EXPECT_EQ(converted.cellText(table, 1, 0), u"Wide");
  EXPECT_DOUBLE_EQ(wide->attributes.topEdgeStroke.weight, 2);
  // The first rule, whose record became the table object, still draws the
  // first row's top edges.
  EXPECT_DOUBLE_EQ(table->cellAt(0)->attributes.topEdgeStroke.weight, 2);
  EXPECT_DOUBLE_EQ(table->cellAt(0)->attributes.topEdgeStroke.tint, 100);
  const VKTableCellRec *shaded = table->cellAt(8);
  EXPECT_EQ(converted.cellText(table, 2, 2), u"Shaded");
  EXPECT_NE(shaded->attributes.fill.color, converted.opened.document->dataRec->noneSwatchID);
  EXPECT_DOUBLE_EQ(shaded->attributes.fill.tint, 20);  // grey 0.8 is black at 20 %
  EXPECT_NE(table->cellAt(7)->attributes.fill.color, shaded->attributes.fill.color);
  EXPECT_TRUE(converted.others.empty());
}

// An underline drawn under a word of a cell underlines that word in the
// cell story and leaves the page; an underlined web address in another cell
// becomes a hyperlink of the cell story instead.
TEST(VKPDFTableConversion, StrokesUnderCellTextDecorateTheCellStory) {
  // At 10 pt "Alpha" runs from 105 to 130.57, "www.example.com" from 205 to
  // 288.9.
  std::string content = grid({100, 200, 300, 400}, {700, 680, 660, 640});
  content += text(105, 686, "Name") + text(205, 686, "Kind") + text(305, 686, "Size");
  content += text(105, 666, "Alpha") + text(205, 666, "www.example.com") + text(305, 666, "10");
  content += text(105, 646, "Beta") + text(205, 646, "two") + text(305, 646, "20");
  content += "q 0.5 w 0 G 105 665 m 130.5 665 l S 205 665 m 288.5 665 l S Q ";
  ConvertedTable converted(content, kWord);
  ASSERT_EQ(converted.status, 0);
  ASSERT_EQ(converted.tables.size(), 1u);
  const VKTable *table = converted.tables[0];
  EXPECT_EQ(converted.cellText(table, 1, 0), u"Alpha");
  const VKStoryRec &cells = table->record.cellStory->record;
  const VKTableCellRec *alpha = table->cellAt(3);
  const int32_t underline = attributeId(vkIDMLKind::kCharacterStyleRange, "Underline");
  std::vector<std::pair<int32_t, int32_t>> underlined;
  for (int64_t index = 0; index < cells.characterRuns->count(); ++index) {
    const auto *run =
        static_cast<const VKAttributesRun *>(cells.characterRuns->objectAtIndex(index));
    double value = 0;
    if (VKGetAttribute(run->record.attributes.get(), underline, &value) != nullptr && value != 0)
      underlined.emplace_back(run->record.start, run->record.end);
  }
  ASSERT_EQ(underlined.size(), 1u);
  EXPECT_EQ(underlined[0].first, alpha->textStart);
  EXPECT_EQ(underlined[0].second, alpha->textStart + alpha->textLength);
  // The address is a hyperlink over the second cell's text.
  const VKTableCellRec *address = table->cellAt(4);
  ASSERT_TRUE(cells.hyperlinkSourceRanges);
  const VKArray *sources = converted.opened.document->dataRec->hyperlinkSources;
  ASSERT_NE(sources, nullptr);
  const auto *source = static_cast<const VKHyperlinkSource *>(sources->objectAtIndex(
      *reinterpret_cast<const int32_t *>(cells.hyperlinkSourceRanges->bytes())));
  EXPECT_EQ(source->record.start, address->textStart);
  EXPECT_EQ(source->record.end, address->textStart + address->textLength);
  // Both strokes became text attributes: nothing is left beside the table.
  EXPECT_TRUE(converted.others.empty());
}

// A cell's lines are measured against the cell: a word set 5 points from the
// cell's left edge keeps that indent, and a word centred in its cell is
// centred; neither reads as a line alone in its own bounds.
TEST(VKPDFTableConversion, CellLinesKeepTheirPlaceInTheCell) {
  std::string content = grid({100, 200, 300, 400}, {700, 680, 660, 640});
  content += text(105, 686, "Name") + text(205, 686, "Kind") + text(305, 686, "Size");
  content += text(105, 666, "Alpha") + text(205, 666, "one") + text(305, 666, "10");
  // "Mid" is 17.78 points wide at 10 pt: centred in the cell from 300 to 400.
  content += text(105, 646, "Beta") + text(205, 646, "two") + text(341.11, 646, "Mid");
  ConvertedTable converted(content, kWord);
  ASSERT_EQ(converted.status, 0);
  ASSERT_EQ(converted.tables.size(), 1u);
  const VKTable *table = converted.tables[0];
  const VKStoryRec &cells = table->record.cellStory->record;
  const int32_t indent = attributeId(vkIDMLKind::kParagraphStyleRange, "LeftIndent");
  const int32_t justification = attributeId(vkIDMLKind::kParagraphStyleRange, "Justification");
  // The left indent and justification of the paragraph run over a cell's text.
  auto paragraphOf = [&](int32_t cellIndex, double *left, double *justified) {
    const VKTableCellRec *cell = table->cellAt(cellIndex);
    *left = 0;
    *justified = 0;
    for (int64_t index = 0; index < cells.paragraphRuns->count(); ++index) {
      const auto *run =
          static_cast<const VKAttributesRun *>(cells.paragraphRuns->objectAtIndex(index));
      if (run->record.start > cell->textStart || run->record.end <= cell->textStart) continue;
      const auto *styles =
          dynamic_cast<VKStylesGroup *>(converted.opened.document->dataRec->paragraphStyleGroup);
      const VKStyle *style =
          styles != nullptr ? VKStyleByID(styles->record.styles.get(), run->record.appliedStyle)
                            : nullptr;
      for (const VKBinaryDict *attributes :
           {style != nullptr ? style->record.attributes.get() : nullptr,
            run->record.attributes.get()}) {
        if (attributes == nullptr) continue;
        VKGetAttribute(attributes, indent, left);
        VKGetAttribute(attributes, justification, justified);
      }
    }
  };
  double left = 0;
  double justified = 0;
  paragraphOf(0, &left, &justified);  // "Name": 5 points in (the rule's half at most less)
  EXPECT_NEAR(left, 5, 0.3);
  EXPECT_EQ(justified, 0);
  paragraphOf(8, &left, &justified);  // "Mid"
  EXPECT_NE(justified, 0);
  EXPECT_EQ(left, 0);
}

// A shading drawn before the rules, as wide as two columns and as high as
// the table, borders cells along its long sides: it is no line as thick as
// the shading is high, which would cover the cells and their text.
TEST(VKPDFTableConversion, AShadingThatBordersCellsIsNoThickEdge) {
  ConvertedTable converted("0.8 g 200 640 200 60 re f 0 g " + threeByThree(), kWord);
  ASSERT_EQ(converted.status, 0);
  ASSERT_EQ(converted.tables.size(), 1u);
  const VKTable *table = converted.tables[0];
  ASSERT_EQ(table->record.cellCount, 9);
  const int32_t none = converted.opened.document->dataRec->noneSwatchID;
  bool shadingIsAnEdge = false;
  for (int32_t index = 0; index < 9; ++index) {
    const VKCellAttributes &cell = table->cellAt(index)->attributes;
    for (const VKCellStroke *edge : {&cell.topEdgeStroke, &cell.leftEdgeStroke,
                                     &cell.bottomEdgeStroke, &cell.rightEdgeStroke}) {
      EXPECT_LE(edge->weight, 0.5) << "cell " << index;
      if (edge->weight == 0 && edge->color == none) shadingIsAnEdge = true;
    }
    // The first baseline keeps its place in every cell of the row: 14 pt
    // below the top, inside the half-point rule where there is one.
    if (index < 3) {
      const bool rule = cell.topEdgeStroke.weight > 0;
      EXPECT_NEAR(cell.TopInset, 14 - 7.5 + (rule ? 0 : 0.25), 0.01) << "cell " << index;
    }
  }
  EXPECT_TRUE(shadingIsAnEdge) << "the fixture no longer gives the shading as an edge";
  EXPECT_EQ(converted.cellText(table, 0, 1), u"Kind");
  EXPECT_EQ(converted.cellText(table, 2, 2), u"20");
}

// A shading painted with overprint on overprints its cell; a plain one
// beside it does not, and says nothing of overprint.
TEST(VKPDFTableConversion, AnOverprintingShadeOverprintsItsCell) {
  const std::string resources =
      "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
      "/ExtGState << /OP1 << /Type /ExtGState /op true /OP true >> >> >>";
  ConvertedTable converted(
      "q /OP1 gs 0.8 g 300 640 100 20 re f Q 0.8 g 200 640 100 20 re f 0 g " + threeByThree(),
      kWord, resources);
  ASSERT_EQ(converted.status, 0);
  ASSERT_EQ(converted.tables.size(), 1u);
  const VKTable *table = converted.tables[0];
  ASSERT_EQ(table->record.cellCount, 9);
  const int32_t none = converted.opened.document->dataRec->noneSwatchID;
  const VKTableCellRec *overprinting = table->cellAt(8);
  const VKTableCellRec *plain = table->cellAt(7);
  ASSERT_NE(overprinting->attributes.fill.color, none);
  ASSERT_NE(plain->attributes.fill.color, none);
  // What the cell's attribute dictionary says, as the IDML writer reads it.
  VKCellAttributes written;
  VKReadCellAttributes(overprinting->cellAttributes, &written);
  EXPECT_EQ(written.OverprintFill, 1);
  VKCellAttributes plainWritten;
  VKReadCellAttributes(plain->cellAttributes, &plainWritten);
  EXPECT_EQ(plainWritten.OverprintFill, 0);
  EXPECT_EQ(converted.cellText(table, 2, 2), u"20");
}

TEST(VKPDFTableConversion, OtherProducersKeepTheirRules) {
  ConvertedTable converted(threeByThree(),
                           "/Creator (Ghostscript) /Producer (GPL Ghostscript 9.5)");
  ASSERT_EQ(converted.status, 0);
  EXPECT_TRUE(converted.tables.empty());
  EXPECT_FALSE(converted.others.empty());
}

}  // namespace
