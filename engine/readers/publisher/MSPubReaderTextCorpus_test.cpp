// The text side of the shared Publisher samples: stories, table cell texts
// and character formatting as pub2raw gives them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubTextBox.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/OLEReader.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// The text's units as ASCII, "?" for any other.
std::string asciiOf(const PubText *text) {
  std::string out;
  for (int64_t i = 0; text != nullptr && i < text->length(); ++i)
    out.push_back(text->units()[i] < 128 ? static_cast<char>(text->units()[i]) : '?');
  return out;
}

// The document opened and parsed (not read).
VKRef<vkReader::VK_MSPubReader> openSample(const char *name) {
  const fs::path path = ardix::testing::corpusFile("pub") / name;
  auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(file->openInputStream());
  auto reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(nullptr, nullptr));
  if (!stream || reader->openFile(stream.get()) != 0) return {};
  return reader;
}

TEST(MSPubReaderTextCorpus, TableCellsTakeTheirTexts) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("pub"));
  auto reader = openSample("libmspub-11.0-table-merged.pub");
  ASSERT_TRUE(reader);
  MSPubReader *parser = reader->parser();
  std::vector<std::string> texts;
  for (int64_t i = 0; i < parser->shapeList()->count(); ++i) {
    auto *box = dynamic_cast<MSP_VKBox *>(parser->shapeList()->objectAtIndex(i));
    if (box == nullptr || box->table() == nullptr) continue;
    // The table's page object names its story by its text key: a text-box
    // link of that key leads to the table's box.
    int links = 0;
    for (int64_t l = 0; parser->textBoxes() != nullptr && l < parser->textBoxes()->count(); ++l) {
      auto *link = dynamic_cast<PubTextBox *>(parser->textBoxes()->objectAtIndex(l));
      if (link != nullptr && link->component() == box && link->storyKey() != 0) ++links;
    }
    EXPECT_EQ(links, 1);
    MSP_VKTable *table = box->table();
    for (int32_t r = 0; r < table->rows(); ++r)
      for (int32_t c = 0; c < table->columns(); ++c)
        if (MSP_VKTableCell *cell = table->cellAt(c, r);
            cell != nullptr && cell->text()->length() > 0)
          texts.push_back(asciiOf(cell->text()));
  }
  // pub2raw's cells, row by row.
  const std::vector<std::string> expected = {"a b c", "d",   "e f k l q r", "g m", "h",   "i o u",
                                             "j",     "n t", "p",           "s",   "v w", "x"};
  EXPECT_EQ(texts, expected);
}

// A table cell's rectangle is as wide as the box inside its insets, over
// all the columns it spans: with its insets it is as wide as those columns,
// so the views draw the cells in their columns and a title merged over a
// row on one line. Before, each cell's rectangle was its first column's
// whole width: the cells stood wider than their columns and the merged
// title was one column wide.
TEST(MSPubReaderTextCorpus, TableCellsFillTheColumnsTheySpan) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("pub"));
  auto reader = openSample("libmspub-12.0-REG-TST2-pub97-to-pub2007.pub");
  ASSERT_TRUE(reader);
  reader->prepareToRead();
  ASSERT_EQ(reader->read(), 0);
  VKBinaryDict *stories = reader->dataRec->stories;
  ASSERT_NE(stories, nullptr);
  int spanning = 0;
  int cells = 0;
  for (int64_t index = 0; index < stories->count(); ++index) {
    auto *story = dynamic_cast<VKStory *>(stories->objectAtIndex(index));
    if (story == nullptr || !story->record.tables) continue;
    for (int64_t t = 0; t < story->record.tables->count(); ++t) {
      auto *table = dynamic_cast<VKTable *>(story->record.tables->objectAtIndex(t));
      ASSERT_NE(table, nullptr);
      const VKTableRec &record = table->record;
      const auto *columns = reinterpret_cast<const VKTableColumnRec *>(record.columns->bytes());
      const auto *rows = reinterpret_cast<const VKTableRowRec *>(record.rows->bytes());
      for (int32_t at = 0; at < record.cellCount; ++at) {
        const VKTableCellRec *cell = table->cellAt(at);
        if (cell == nullptr || (cell->state & kVKCellCoveredBySpan) != 0) continue;
        double width = 0;
        for (int32_t c = cell->column; c < cell->column + cell->ColumnSpan; ++c)
          width += columns[c].SingleColumnWidth;
        SCOPED_TRACE(std::to_string(cell->row) + ":" + std::to_string(cell->column));
        EXPECT_NEAR(VKCellOuterWidth(cell), width, 1e-6);
        EXPECT_NEAR(cell->bounds.bottom - cell->bounds.top, rows[cell->row].SingleRowHeight, 1e-6);
        EXPECT_LT(cell->bounds.right - cell->bounds.left, width);
        ++cells;
        if (cell->ColumnSpan > 1) ++spanning;
      }
    }
  }
  EXPECT_GE(cells, 10);
  EXPECT_GE(spanning, 1) << "the title merged over its row";
}

TEST(MSPubReaderTextCorpus, StoryRunsCarryTheirFormatting) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("pub"));
  auto reader = openSample("libmspub-14.0-REG-TXT1-pub2010.pub");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->delegate()->textStoryCount(), 1);
  auto *story = dynamic_cast<MSP_VKTextStory *>(reader->delegate()->textStoryAt(0));
  ASSERT_NE(story, nullptr);
  const std::string text = asciiOf(story->text16());
  // Sizes and switches of pub2raw's spans, found by their text.
  struct Span {
    const char *text;
    double size;
    int32_t flag;  // 208 bold, 207 italic, 0 none
  };
  const Span spans[] = {{"Donec a diam lectus", 14, 0},
                        {"Sed sit amet ipsum mauris.", 8, 0},
                        {"Maecenas congue ligula", 10, 208},
                        {"Donec et mollis dolor.", 10, 207}};
  for (const Span &span : spans) {
    SCOPED_TRACE(span.text);
    const size_t at = text.find(span.text);
    ASSERT_NE(at, std::string::npos);
    const MSP_VKStyle *found = nullptr;
    for (int64_t i = 0; i < story->characterRuns()->count(); ++i) {
      auto *run = dynamic_cast<MSP_VKStyle *>(story->characterRuns()->objectAtIndex(i));
      const MSP_Range range = run->range();
      if (range.start <= static_cast<int64_t>(at) &&
          static_cast<int64_t>(at) < range.start + range.length)
        found = run;
    }
    ASSERT_NE(found, nullptr);
    // Runs without a size of their own take the style sheet's 10 points.
    EXPECT_DOUBLE_EQ(found->numberAttribute(202, 10), span.size);
    if (span.flag != 0) EXPECT_TRUE(found->flagAttribute(span.flag, false));
  }
}

// A collector that asks for plain story texts gets one a story from the
// parse, each the text of the story built with its runs.
TEST(MSPubReaderTextCorpus, PlainStoryTextsMatchTheStories) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("pub"));
  for (const char *name :
       {"libmspub-11.0-table-merged.pub", "libmspub-12.0-REG-TST2-pub97-to-pub2007.pub",
        "libmspub-14.0-REG-TXT1-pub2010.pub"}) {
    SCOPED_TRACE(name);
    const fs::path path = ardix::testing::corpusFile("pub") / name;
    auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(file->openInputStream());
    ASSERT_TRUE(stream);
    auto bytes = VKRef<VKData>::adopt(stream->readData(stream->length()));
    ASSERT_TRUE(bytes);
    auto compoundFile = VKRef<OLEReader>::adopt(new OLEReader());
    ASSERT_EQ(compoundFile->openContainer(bytes.get()), 0);
    auto contents = VKRef<VKData>::adopt(compoundFile->readStream("Contents"));
    ASSERT_TRUE(contents);
    for (bool collects : {false, true}) {
      auto parser = VKRef<MSPubReader>::adopt(new MSPubReader());
      auto delegate = VKRef<MSP_ReaderDelegate>::adopt(new MSP_ReaderDelegate(nullptr));
      delegate->setCollectsPlainStories(collects);
      parser->setCompoundFile(compoundFile.get());
      ASSERT_NE(parser->open(contents.get(), compoundFile->byteOrder()), 0);
      ASSERT_EQ(parser->parse(delegate.get()), 0);
      ASSERT_GT(delegate->textStoryCount(), 0);
      if (!collects) {
        EXPECT_EQ(delegate->plainStoryCount(), 0);
        continue;
      }
      ASSERT_EQ(delegate->plainStoryCount(), delegate->textStoryCount());
      for (int32_t i = 0; i < delegate->textStoryCount(); ++i) {
        auto *story = dynamic_cast<MSP_VKTextStory *>(delegate->textStoryAt(i));
        auto *plain = dynamic_cast<PubText *>(delegate->plainStoryAt(i));
        ASSERT_NE(story, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->isEqual(story->text16())) << i;
      }
    }
  }
}

}  // namespace
