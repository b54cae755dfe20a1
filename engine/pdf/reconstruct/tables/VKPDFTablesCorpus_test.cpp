// Tables of sample PDFs against independent tools: the grid the page's
// ruling lines give in `mutool trace` (Word draws them as thin filled
// rectangles) and the words `pdftotext -bbox` finds inside each cell; and
// right-to-left tables built here as their producers draw them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniData.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::OpenedDocument;

// The character attribute "Underline".
constexpr int32_t kUnderlineAttribute = 6954;

// Binary mode matters because a PDF finds its objects by byte offset. A file that can't be opened
// gives an empty string, not an error, so the tests check that it exists first.
std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The number in the attribute name="..." of the line from position on;
// false without one.
bool attributeNumber(const std::string &line, const std::string &name, double *value,
                     size_t from = 0) {
  // The leading space and the closing `="` make the name match as a whole: "x" looks for ` x="`,
  // which "xMin" doesn't satisfy. The number starts name.size() + 3 characters further on, past
  // the space, the equals sign and the quote, and strtod stops at the closing quote. Without a
  // match, value keeps what it had.
  const size_t at = line.find(" " + name + "=\"", from);
  if (at == std::string::npos) return false;
  *value = std::strtod(line.c_str() + at + name.size() + 3, nullptr);
  return true;
}

// `command -v` prints where the shell finds a program and prints nothing when it finds none, so
// empty output counts as missing.
bool haveTool(const char *name) {
  return !ardix::testing::toolOutput(std::string("command -v ") + name).empty();
}

// The result is copied out as a C string before the data is released, so it ends at the first zero
// byte. A count of zero or less, or a failed conversion, gives an empty string.
std::string utf8Of(const char16_t *units, int64_t count) {
  if (count <= 0) return {};
  VKData *bytes = VKUniToUTF8Data(units, count);
  if (bytes == nullptr) return {};
  std::string text(reinterpret_cast<const char *>(bytes->bytes()));
  bytes->release();
  return text;
}

// Words separated by single spaces.
std::string normalised(const std::string &text) {
  // Extraction splits at any white space, so line and paragraph ends inside a cell compare equal
  // to the plain spaces between the words of the expected text.
  std::istringstream words(text);
  std::string word;
  std::string result;
  while (words >> word) result += (result.empty() ? "" : " ") + word;
  return result;
}

// Both lists cover the whole page in the order the rules were drawn, unsorted. Rules of different
// tables at the same position therefore share one entry, which the expected counts have to allow
// for.
struct Grid {
  std::vector<double> rows;     // distinct tops of horizontal rules, PDF space
  std::vector<double> columns;  // distinct lefts of vertical rules
};

// The first value of a cluster stays as its representative, so the cluster can't drift. With a
// tolerance of 0.6 and 100.0 stored, 100.5 is dropped and 100.7 is added.
void addDistinct(std::vector<double> &list, double value, double tolerance) {
  for (double known : list) {
    if (std::fabs(known - value) <= tolerance) return;
  }
  list.push_back(value);
}

// The thin filled rectangles of the page in `mutool trace`, as row and
// column positions merged within 0.1 pt plus their thickness.
Grid traceGrid(const std::filesystem::path &file) {
  // The quotes keep a path with spaces as one shell argument.
  const std::string trace = ardix::testing::toolOutput("mutool trace '" + file.string() + "'");
  Grid grid;
  std::istringstream lines(trace);
  std::string line;
  // Gathers the corners of the current path over several lines of the trace, until its closing tag
  // is met.
  std::vector<std::pair<double, double>> points;
  while (std::getline(lines, line)) {
    double x = 0;
    double y = 0;
    if ((line.find("<moveto") != std::string::npos || line.find("<lineto") != std::string::npos) &&
        attributeNumber(line, "x", &x) && attributeNumber(line, "y", &y)) {
      points.emplace_back(x, y);
    }
    if (line.find("</fill_path>") == std::string::npos) continue;
    if (!points.empty()) {
      // The box starts inside out, so the first point sets all four sides.
      double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
      for (auto [x, y] : points) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
      const double w = x1 - x0;
      const double h = y1 - y0;
      // A rule is thin one way and long the other. A box 468 wide and 0.5 high is a row rule at
      // its smallest y, and merges with a known one up to 0.6 away. A small square where two rules
      // meet is under 2.25 both ways and adds to neither list, and a large filled area is over it
      // both ways.
      if (h < 2.25 && w > 2.25) addDistinct(grid.rows, y0, 0.1 + h);
      if (w < 2.25 && h > 2.25) addDistinct(grid.columns, x0, 0.1 + w);
    }
    // Reached at the end of a filled path, so that the next one is measured from its own points.
    points.clear();
  }
  return grid;
}

struct Word {
  double x0, y0, x1, y1;  // top-down
  std::string text;
};

// Works line by line, as the tool writes one word element to a line. Lines without a complete
// element and all four numbers, such as the page's own tags, are skipped.
std::vector<Word> bboxWords(const std::filesystem::path &file) {
  const std::string html = ardix::testing::toolOutput("pdftotext -bbox '" + file.string() + "' -");
  std::vector<Word> words;
  std::istringstream lines(html);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t open = line.find("<word ");
    // The search starts at the tag, so the '>' found is the one that closes it. Without a tag,
    // open is npos, the search finds nothing and the line is rejected below.
    const size_t textStart = line.find('>', open);
    const size_t textEnd = line.find("</word>");
    Word word{};
    if (open == std::string::npos || textStart == std::string::npos ||
        textEnd == std::string::npos || !attributeNumber(line, "xMin", &word.x0) ||
        !attributeNumber(line, "yMin", &word.y0) || !attributeNumber(line, "xMax", &word.x1) ||
        !attributeNumber(line, "yMax", &word.y1)) {
      continue;
    }
    word.text = line.substr(textStart + 1, textEnd - textStart - 1);
    words.push_back(word);
  }
  return words;
}

// Walks spreads, layers, items and the stories linked to the items. The pointers aren't retained,
// so they must not outlive the opened document. A story linked from two items would have its
// tables listed twice, and the tests that count tables rely on that not happening. Each item needs
// a storyLink, though its story may be null.
std::vector<VKTable *> documentTables(const VKDocumentDataRec *document) {
  std::vector<VKTable *> tables;
  for (VKSpread *spread : ardix::testing::documentSpreads(document)) {
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
      const VKArray *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get();
      for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
        const VKStoryRec *story =
            static_cast<VKPageItem *>(items->objectAtIndex(index))->record.storyLink->story;
        for (int64_t t = 0; story != nullptr && story->tables && t < story->tables->count(); ++t) {
          tables.push_back(static_cast<VKTable *>(story->tables->objectAtIndex(t)));
        }
      }
    }
  }
  return tables;
}

TEST(VKPDFTablesCorpus, WordTablesHaveTheGridOfTheirRulesAndTheWordsInTheirCells) {
  const std::filesystem::path file = ardix::testing::corpusFile("pdf/camelot-multiple_tables.pdf");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared corpus";
  if (!haveTool("mutool") || !haveTool("pdftotext")) GTEST_SKIP() << "mutool or pdftotext missing";
  OpenedDocument opened(fileBytes(file));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::vector<VKTable *> tables = documentTables(opened.document->dataRec);

  // The page's rules give two grids: positions below the gap between them
  // belong to the second.
  const Grid grid = traceGrid(file);
  // Asserted before the sums below, which hold for exactly two tables.
  ASSERT_EQ(tables.size(), 2u);
  // A table of n rows has n + 1 horizontal lines. Tables of 7 and 3 rows give 8 + 4 = 12 lines,
  // and 12 - 2 = 10 rows.
  int32_t rowsExpected =
      static_cast<int32_t>(grid.rows.size()) - 2;  // two tables: two more lines than rows
  int32_t rowsFound = 0;
  for (VKTable *table : tables) rowsFound += table->record.BodyRowCount;
  EXPECT_EQ(rowsFound, rowsExpected);
  std::vector<int32_t> columnCounts;
  for (VKTable *table : tables) columnCounts.push_back(table->record.ColumnCount);
  // Sorted so that the check doesn't depend on the order in which the tables are found.
  std::sort(columnCounts.begin(), columnCounts.end());
  // Column lines shared by both tables (the outer ones) count once in the
  // trace.
  EXPECT_EQ(columnCounts, (std::vector<int32_t>{3, 4}));
  // Three columns have 4 lines and four columns have 5. The two outer lines coincide, so 9 - 2 = 7
  // positions remain.
  EXPECT_EQ(static_cast<int32_t>(grid.columns.size()), 3 + 4 + 2 - 2);

  const std::vector<Word> words = bboxWords(file);
  int32_t cells = 0;
  for (VKTable *table : tables) {
    const VKTableRec &record = table->record;
    const VKStory *story = record.cellStory;
    ASSERT_NE(story, nullptr);
    // All cells of a table keep their text in one story, and textStart and textLength count UTF-16
    // units in it.
    const auto *units = reinterpret_cast<const char16_t *>(story->record.text->bytes());
    for (int32_t index = 0; index < record.cellCount; ++index) {
      const VKTableCellRec *cell = table->cellAt(index);
      // A cell hidden under another's span is neither compared nor counted in the total below.
      if (cell == nullptr || (cell->state & kVKCellCoveredBySpan) != 0) continue;
      std::string expected;
      for (const Word &word : words) {
        // The centre decides, so a word whose box reaches over a rule still belongs to one cell.
        // The comparison works because both sides measure y downwards from the top of the page.
        const double cx = (word.x0 + word.x1) / 2;
        const double cy = (word.y0 + word.y1) / 2;
        if (cx > cell->bounds.left && cx < cell->bounds.right && cy > cell->bounds.top &&
            cy < cell->bounds.bottom)
          expected += " " + word.text;
      }
      // The expected words are joined in the order the tool lists them, so this checks their order
      // as well as their presence.
      EXPECT_EQ(normalised(utf8Of(units + cell->textStart, cell->textLength)), normalised(expected))
          << "row " << cell->row << " column " << cell->column;
      ++cells;
    }
  }
  // Guards against the loop passing because cells were missing or skipped: 28 + 9 = 37 must have
  // been compared.
  EXPECT_EQ(cells, 7 * 4 + 3 * 3);
}

// Rows of cells, each cell's lines in reading order; the first cell of a row
// is the rightmost.
std::vector<std::vector<std::vector<std::string>>> hebrewTableLayout() {
  // No two cells hold the same text, so a swapped row, column or word shows as a mismatch. The
  // cells of two lines lie on the diagonal, which tests the order of lines once in each row and
  // column.
  return {{{"ABC DE", "FG"}, {"HIJ"}, {"KL MNO"}},
          {{"PQ RS"}, {"TU AB", "CD EF"}, {"GH"}},
          {{"IJ KL MN"}, {"OP"}, {"QR ST", "UA"}}};
}
// A ruled 3 x 3 table of Hebrew text as producers draw it: every line in
// visual order from its cell's right edge, either as one run (Word) or a
// word at a time, each word a run further left. Letters A to V of the
// layout stand for the Hebrew letters the font's encoding gives them.
std::string hebrewTablePdf(bool wordAtATime) {
  // The names stand in the order of the codes 65 to 86, A to V. hebrewOf lists the same letters in
  // the same order, and the two must be changed together.
  static const char *const kGlyphNames[] = {
      "uni05D0", "uni05D1", "uni05D2", "uni05D3", "uni05D4", "uni05D5", "uni05D6", "uni05D7",
      "uni05D8", "uni05D9", "uni05DB", "uni05DC", "uni05DE", "uni05E0", "uni05E1", "uni05E2",
      "uni05E4", "uni05E6", "uni05E7", "uni05E8", "uni05E9", "uni05EA"};
  const std::vector<double> xs{100, 220, 340, 460};
  // PDF's y axis points up, so the rows run from the largest y to the smallest. Four lines bound
  // three rows, each 30 pt high.
  const std::vector<double> ys{700, 670, 640, 610};
  constexpr double kLetterWidth = 5.5;  // 550 units at 10 pt
  // Nearly the width of the font's space, 278 units or 2.78 pt at 10 pt, so separately drawn words
  // are spaced much like those of a single run.
  constexpr double kWordGap = 2.8;
  std::ostringstream content;
  content << "q 0.5 w 0 G\n";
  for (double y : ys)
    content << xs.front() << ' ' << y << " m " << xs.back() << ' ' << y << " l S\n";
  for (double x : xs)
    content << x << ' ' << ys.front() << " m " << x << ' ' << ys.back() << " l S\n";
  content << "Q\n";
  const std::vector<std::vector<std::vector<std::string>>> rows = hebrewTableLayout();
  for (size_t row = 0; row < rows.size(); ++row) {
    // Column 0 ends at xs[3] - 4 = 456 and column 2 at xs[1] - 4 = 216, 4 pt inside the cell's
    // right rule.
    for (size_t column = 0; column < rows[row].size(); ++column) {
      // The first column of reading is the rightmost.
      const double right = xs[3 - column] - 4;
      const std::vector<std::string> &lines = rows[row][column];
      for (size_t index = 0; index < lines.size(); ++index) {
        // In the first row the baselines are 689 and 678, both above the row's lower rule at 670.
        // A third line at 667 would fall into the next row.
        const double y = ys[row] - 11 - 11 * static_cast<double>(index);
        // Glyphs advance to the right, so the line is stored backwards: "ABC DE" becomes "ED CBA".
        const std::string visual(lines[index].rbegin(), lines[index].rend());
        if (!wordAtATime) {
          std::string drawn = visual;
          // The space glyph sits at code 64, which is '@', because the font's widths and changed
          // codes start there.
          std::replace(drawn.begin(), drawn.end(), ' ', '@');
          // The start is set back by 5.5 pt a character, spaces included: "ABC DE" has six, so it
          // starts at 456 - 33 = 423.
          content << "BT /F1 10 Tf " << right - kLetterWidth * static_cast<double>(visual.size())
                  << ' ' << y << " Td (" << drawn << ") Tj ET\n";
          continue;
        }
        // Words are taken in reading order and placed leftwards. "ABC" starts at 456 - 16.5 =
        // 439.5, and after the gap "DE" starts at 436.7 - 11 = 425.7. The letters of each word are
        // still reversed.
        std::istringstream words(lines[index]);
        double x = right;
        for (std::string word; words >> word;) {
          x -= kLetterWidth * static_cast<double>(word.size());
          content << "BT /F1 10 Tf " << x << ' ' << y << " Td ("
                  << std::string(word.rbegin(), word.rend()) << ") Tj ET\n";
          x -= kWordGap;
        }
      }
    }
  }
  // Numbering starts at 64 with the space, and each name that follows takes the next code, so the
  // first letter lands on 'A'.
  std::string differences = "[64 /space";
  for (const char *name : kGlyphNames) differences += std::string(" /") + name;
  differences += "]";
  // One width for each code from FirstChar 64 to LastChar 86: the space and 22 letters.
  std::string widths = "[278";
  for (size_t index = 0; index < std::size(kGlyphNames); ++index) widths += " 550";
  widths += "]";
  const std::string stream = content.str();
  // An object's number is its index plus one, and references such as "5 0 R" rely on it, so a new
  // object belongs at the end.
  const std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
      ">> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 64 /LastChar 86 /Widths " +
          widths + " /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences " +
          differences + " >> >>",
      "<< /Creator (Microsoft Word) /Producer (Microsoft Word) >>"};
  ardix::testing::PDFBuilder builder;
  for (size_t index = 0; index < objects.size(); ++index) {
    builder.addObject(static_cast<int>(index + 1), objects[index]);
  }
  // Ties object 6, with its creator and producer, to the file. Table detection depends on the
  // producer, so the test needs this entry.
  builder.endRevision(" /Info 6 0 R");
  return builder.text();
}

// The Hebrew text of a line of the layout, in reading order.
std::string hebrewOf(const std::string &layout) {
  static const char16_t kLetters[] =
      u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8"
      u"\u05D9\u05DB\u05DC\u05DE\u05E0\u05E1\u05E2\u05E4\u05E6"
      u"\u05E7\u05E8\u05E9\u05EA";
  std::u16string units;
  // 'C' gives index 2, the third letter. The layout may hold nothing but A to V and spaces, as
  // other characters would index outside the array.
  for (char letter : layout) units += letter == ' ' ? u' ' : kLetters[letter - 'A'];
  return utf8Of(units.data(), static_cast<int64_t>(units.size()));
}

TEST(VKPDFRightToLeftTables, RowsColumnsAndWordsKeepTheirOrderWhicheverWayTheLinesAreDrawn) {
  const std::vector<std::vector<std::vector<std::string>>> rows = hebrewTableLayout();
  // Both ways of drawing must lead to the same text, as the expected value doesn't depend on
  // wordAtATime.
  for (const bool wordAtATime : {false, true}) {
    SCOPED_TRACE(wordAtATime ? "a run per word" : "a run per line");
    OpenedDocument opened(hebrewTablePdf(wordAtATime));
    opened.document->prepareToRead();
    ASSERT_EQ(opened.document->read(), 0);
    const std::vector<VKTable *> tables = documentTables(opened.document->dataRec);
    ASSERT_EQ(tables.size(), 1u);
    const VKTableRec &record = tables[0]->record;
    // These counts are asserted because the loop uses each cell's row and column as indexes into
    // the 3 x 3 layout.
    ASSERT_EQ(record.BodyRowCount, 3);
    ASSERT_EQ(record.ColumnCount, 3);
    ASSERT_NE(record.cellStory, nullptr);
    const auto *units = reinterpret_cast<const char16_t *>(record.cellStory->record.text->bytes());
    for (int32_t index = 0; index < record.cellCount; ++index) {
      const VKTableCellRec *cell = tables[0]->cellAt(index);
      ASSERT_NE(cell, nullptr);
      // The table's columns run from left to right: its first is the
      // layout's last.
      std::string expected;
      // The leftmost cell of the first row has column 0 and so takes layout entry 2, "KL MNO". Its
      // lines are joined in reading order, not in the reversed order they were drawn in.
      for (const std::string &line : rows[cell->row][2 - cell->column])
        expected += " " + hebrewOf(line);
      EXPECT_EQ(normalised(utf8Of(units + cell->textStart, cell->textLength)), normalised(expected))
          << "row " << cell->row << " column " << cell->column;
    }
  }
}

// Tables of producers outside the gate stay graphics: the same page items
// as without table detection.
TEST(VKPDFTablesCorpus, FilesOfOtherProducersConvertAsBefore) {
  for (const char *name :
       {"pdf/camelot-foo.pdf", "pdf/pdfplumber-nics-background-checks-2015-11.pdf"}) {
    const std::filesystem::path file = ardix::testing::corpusFile(name);
    // Skipping leaves the whole test, so one missing file also passes over those after it.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared corpus";
    OpenedDocument opened(fileBytes(file));
    opened.document->prepareToRead();
    ASSERT_EQ(opened.document->read(), 0) << name;
    EXPECT_TRUE(documentTables(opened.document->dataRec).empty()) << name;
  }
}

// The stroke LibreOffice draws under a link underlines the link's words,
// not the full stop after them, and leaves the spread.
TEST(VKPDFTablesCorpus, AnUnderlineOfALinkDecoratesItsWords) {
  const std::filesystem::path file =
      ardix::testing::corpusFile("pdf/sample-files-libre-office-link.pdf");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared corpus";
  OpenedDocument opened(fileBytes(file));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  std::vector<std::string> underlined;
  int32_t lines = 0;
  for (VKSpread *spread : ardix::testing::documentSpreads(opened.document->dataRec)) {
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
      const VKArray *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get();
      for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
        const VKPageItemRec &item = static_cast<VKPageItem *>(items->objectAtIndex(index))->record;
        // Counts the line items left on the spreads, to show below that the stroke became an
        // attribute and wasn't kept as a drawing too.
        if (item.itemKind == kVKPageItemGraphicLine) ++lines;
        const VKStoryRec *story = item.storyLink->story;
        if (story == nullptr || !story->characterRuns || !story->text) continue;
        const auto *units = reinterpret_cast<const char16_t *>(story->text->bytes());
        for (int64_t r = 0; r < story->characterRuns->count(); ++r) {
          const auto *run =
              static_cast<const VKAttributesRun *>(story->characterRuns->objectAtIndex(r));
          double value = 0;
          // A run counts as underlined when it has the attribute with a value other than zero. An
          // explicit zero means no underline.
          if (VKGetAttribute(run->record.attributes.get(), kUnderlineAttribute, &value) !=
                  nullptr &&
              value != 0)
            underlined.push_back(
                utf8Of(units + run->record.start, run->record.end - run->record.start));
        }
      }
    }
  }
  // Exactly one run is expected, so this also fails if the underline takes in the full stop or is
  // split over several runs.
  EXPECT_EQ(underlined, std::vector<std::string>{"a link to an awesome blog"});
  EXPECT_EQ(lines, 0);
}

// The benchmark (bench/table_detection_benchmark.sh): ARDIX_TABLE_BENCHMARK
// rounds of reading the large ruled table of pdfplumber with the producer
// gate open and closed.
TEST(VKPDFTablesCorpus, Benchmark) {
  const char *rounds = std::getenv("ARDIX_TABLE_BENCHMARK");
  if (rounds == nullptr) GTEST_SKIP() << "ARDIX_TABLE_BENCHMARK not set";
  const std::filesystem::path file =
      ardix::testing::corpusFile("pdf/pdfplumber-nics-background-checks-2015-11.pdf");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared corpus";
  const std::string bytes = fileBytes(file);
  // Text that isn't a number reads as 0 and is raised to one round, which also keeps the averages
  // from dividing by zero.
  const int count = std::max(1, std::atoi(rounds));
  double seconds[2] = {};
  size_t tables = 0;
  for (int round = 0; round < count; ++round) {
    // Closed and open readings alternate within a round, so a slow change in the machine's speed
    // affects both sums alike.
    for (int open = 0; open < 2; ++open) {
      OpenedDocument opened(bytes);
      // Set on a fresh document before reading starts, since each reading needs its own gate
      // setting.
      opened.document->context()->reconstruction->tableDetectionGateOpen = open;
      opened.document->prepareToRead();
      // The clock starts after the preparation and stops before the tables are counted, so only
      // read() is timed.
      const auto start = std::chrono::steady_clock::now();
      opened.document->read();
      seconds[open] +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (open == 1) tables = documentTables(opened.document->dataRec).size();
    }
  }
  // The last figure is the difference of the two averages. It can come out negative when noise
  // exceeds the cost of detection.
  std::printf(
      "table detection: %d rounds, %.3f s a read with the gate open (%zu tables), %.3f s closed, "
      "%.3f s for detection and tables\n",
      count, seconds[1] / count, tables, seconds[0] / count, (seconds[1] - seconds[0]) / count);
}

}  // namespace
