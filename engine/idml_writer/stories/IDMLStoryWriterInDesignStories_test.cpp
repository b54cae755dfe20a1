// Tables and footnotes of an InDesign story written as IDML: the texts of
// cells and footnotes are ranges of the story's own text after the story
// proper, so each is written once, inside its Cell or Footnote, and never
// as running text of the story.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/readers/indesign/IDHyperlinkReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ardix::testing::addRootObjects;
using ardix::testing::CapturingOutputStream;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::OpenedInDesign;
using ardix::testing::openInDesign;

// The texts of the Content elements between two offsets of the part.
std::vector<std::string> contents(const std::string &part, size_t from, size_t to) {
  std::vector<std::string> texts;
  const std::string open = "<Content>";
  for (size_t at = part.find(open, from); at != std::string::npos && at < to;
       at = part.find(open, at + 1)) {
    const size_t start = at + open.size();
    texts.push_back(part.substr(start, part.find("</Content>", start) - start));
  }
  return texts;
}

// The texts of the Content elements before one offset and after another.
std::vector<std::string> contentsOutside(const std::string &part, size_t start, size_t end) {
  std::vector<std::string> texts = contents(part, 0, start);
  const std::vector<std::string> after = contents(part, end, part.size());
  texts.insert(texts.end(), after.begin(), after.end());
  return texts;
}

struct StrandRun {
  uint32_t characters;
  std::vector<uint8_t> payload;
};

struct StrandDocument {
  IDContainerWriter writer{true, 8, 0};

  IDBytes bytes() const { return writer.bytesInOrder(); }
  void object(int32_t id, const IDPackets &packets) {
    writer.addObjectInPages(id, 77, objectData(writer, packets), {});
  }
  // A strand object with one piece object (id + 1) holding the runs.
  void strand(int32_t id, const std::vector<StrandRun> &runs) {
    uint32_t total = 0;
    IDBytes piece = bytes();
    piece.u32(0).u32(0).u16(static_cast<uint16_t>(runs.size()));
    for (const StrandRun &run : runs) {
      total += run.characters;
      piece.u32(static_cast<uint32_t>(4 + run.payload.size())).u32(run.characters).raw(run.payload);
    }
    object(id, {{609, bytes().u16(1).u32(total).u32(static_cast<uint32_t>(id + 1)).bytes()}});
    object(id + 1, {{610, piece.bytes()}});
  }
  // A text cell entry with its size.
  void textCell(IDBytes *run, double width) const {
    const std::vector<uint8_t> size =
        bytes().u32(0).u32(0).u32(0).real(0).real(0).real(width).real(12).bytes();
    run->u32(1)
        .u16(static_cast<uint16_t>(2 + 6 + size.size()))
        .u16(1)
        .u32(46741)
        .u16(static_cast<uint16_t>(size.size()))
        .raw(size);
  }
  // Story 10 of the text in 8-bit units (strand 20), naming anchor strand 22
  // and owner strand 24, which the test writes, and empty attribute runs
  // (strands 26 and 28).
  void story(const std::string &text) {
    std::vector<uint8_t> units = {static_cast<uint8_t>(text.size()), 0};
    units.insert(units.end(), text.begin(), text.end());
    storyOfUnits(static_cast<uint32_t>(text.size()), units);
  }

  // Story 10 of length characters whose text strand holds units.
  void storyOfUnits(uint32_t length, const std::vector<uint8_t> &units) {
    strand(20, {{length, units}});
    strand(26, {{length, bytes().u32(0).u16(0).bytes()}});
    strand(28, {{length, bytes().u32(0).u16(0).bytes()}});
    object(10, {{547, bytes()
                          .u32(0)
                          .u16(0)
                          .u32(28)
                          .u32(7)
                          .u32(26)
                          .u32(20)
                          .u32(22)
                          .u32(24)
                          .u32(0)
                          .u32(0)
                          .u32(0)
                          .u32(0)
                          .bytes()}});
  }
};

// The written story part of story 10 of a document read from the writer's
// bytes, its hyperlinks read from the further document packets first.
std::string writtenStory(StrandDocument &f, VKRef<vkReader::InDesignDocument> *keep,
                         IDPackets documentPackets = {}) {
  documentPackets.insert(documentPackets.begin(), {546, f.bytes().u32(1).u32(10).bytes()});
  addRootObjects(f.writer, documentPackets, {});
  OpenedInDesign opened = openInDesign(f.writer.build());
  VKInitDocumentDefaults(opened->dataRec);
  VKCreateDefaultStylesAndSwatches(opened->dataRec, 0);
  opened->hyperlinks().readHyperlinks();
  opened->stories().readStories();
  auto *story = static_cast<VKStory *>(opened->dataRec->stories->objectForKey(10));
  if (story == nullptr) return {};
  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(opened.document.get(), 0, nullptr));
  auto *stream = new CapturingOutputStream();
  writer->output.open(VKRef<VKOutputStream>::adopt(stream));
  VKFinishStory(opened->dataRec, story);
  writer->storyWriter->writeStory(story);
  writer->flush();
  *keep = opened.document;
  return stream->captured;
}

// Story 10: "ab", the table marker, "c" and the story's return, then the
// texts of the table's two cells, each an owner range of table 500.
TEST(InDesignStoryIDML, EachCellTextIsWrittenOnceInItsCell) {
  StrandDocument f;
  f.story(std::string("ab") + '\x16' + "c\r" + "Left" + "Right");
  f.strand(22, {{3, f.bytes().u16(1).u32(46673).u32(400).bytes()}});
  auto owner = [&f](uint32_t characters, uint32_t id, uint16_t kind) {
    return StrandRun{characters, f.bytes().u32(id).u16(kind).bytes()};
  };
  f.strand(24, {owner(5, 10, 0), owner(4, 500, 11), owner(5, 500, 12)});
  // A table of one row and two columns, its sizes from its cells.
  f.object(400, {{46717, f.bytes().u32(500).bytes()}});
  f.object(500, {{46600, f.bytes().u32(1).u32(2).u32(0).u32(0).bytes()},
                 {46843, f.bytes().u32(0).u32(0).u32(0).u32(600).bytes()},
                 {46614, f.bytes().u32(0).bytes()},
                 {46615, f.bytes().u32(0).bytes()}});
  IDBytes cells = f.bytes();
  cells.u32(0).u32(0).u32(0).u32(1).u16(2);
  f.textCell(&cells, 40);
  f.textCell(&cells, 60);
  f.object(600, {{609, f.bytes().u16(1).u32(0).u32(601).bytes()}});
  f.object(601, {{610, f.bytes()
                           .u32(0)
                           .u32(0)
                           .u16(1)
                           .u32(static_cast<uint32_t>(cells.bytes().size()))
                           .raw(cells.bytes())
                           .bytes()}});
  VKRef<vkReader::InDesignDocument> document;
  const std::string part = writtenStory(f, &document);
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
  auto *story = static_cast<VKStory *>(document->dataRec->stories->objectForKey(10));
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->record.tables);
  ASSERT_EQ(story->record.tables->count(), 1);
  const auto *table = static_cast<const VKTable *>(story->record.tables->objectAtIndex(0));
  ASSERT_EQ(table->record.cellCount, 2);
  EXPECT_EQ(table->cellAt(0)->textStart, 5);
  EXPECT_EQ(table->cellAt(1)->textStart, 9);

  const size_t tableStart = part.find("<Table ");
  const size_t tableEnd = part.find("</Table>");
  ASSERT_NE(tableStart, std::string::npos) << part;
  ASSERT_NE(tableEnd, std::string::npos) << part;
  // The cells hold their texts; the story around the table holds its own
  // and nothing of the cells.
  EXPECT_EQ(contents(part, tableStart, tableEnd), (std::vector<std::string>{"Left", "Right"}))
      << part;
  EXPECT_EQ(contentsOutside(part, tableStart, tableEnd), (std::vector<std::string>{"ab", "c"}))
      << part;
}

// Story 10: "a", a footnote anchor, "b" and the story's return, then the
// footnote's text (its number character and "Note") in its owner range;
// the number character is written as the footnote number.
TEST(InDesignStoryIDML, AFootnoteTextIsWrittenInItsFootnote) {
  StrandDocument f;
  f.story(std::string("a") + '\x04' + "b\r" + '\x04' + "Note");
  f.strand(22, {{2, f.bytes().u16(1).u32(591).u32(300).bytes()}});
  f.strand(24, {{4, f.bytes().u32(10).u16(0).bytes()}, {5, f.bytes().u32(300).u16(0).bytes()}});
  f.object(300, {{10265, f.bytes().u32(1).bytes()}});
  VKRef<vkReader::InDesignDocument> document;
  const std::string part = writtenStory(f, &document);
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
  const size_t footnoteStart = part.find("<Footnote>");
  const size_t footnoteEnd = part.find("</Footnote>");
  ASSERT_NE(footnoteStart, std::string::npos) << part;
  ASSERT_NE(footnoteEnd, std::string::npos) << part;
  EXPECT_EQ(contents(part, footnoteStart, footnoteEnd), (std::vector<std::string>{"<?ACE 4?>Note"}))
      << part;
  EXPECT_EQ(contentsOutside(part, footnoteStart, footnoteEnd), (std::vector<std::string>{"a", "b"}))
      << part;
}

// Story 10: "See ", a text anchor, "here", a second anchor and the story's
// return. The first anchor's object is the text destination 700, whose
// unique key (55) differs from its id and which the hyperlink names; the
// second names an object no destination list holds.
TEST(InDesignStoryIDML, ATextAnchorIsWrittenAsTheDestinationItsHyperlinkNames) {
  StrandDocument f;
  // The anchor characters are 16-bit U+FEFF units between 8-bit runs.
  IDBytes text = f.bytes();
  text.u16(4).raw({'S', 'e', 'e', ' '}).u16(0x8001).u16(0xFEFF);
  text.u16(4).raw({'h', 'e', 'r', 'e'}).u16(0x8001).u16(0xFEFF).u16(1).raw({'\r'});
  f.storyOfUnits(11, text.bytes());
  f.strand(22, {{5, f.bytes().u16(1).u32(79112).u32(700).bytes()},
                {5, f.bytes().u16(1).u32(79164).u32(710).bytes()},
                {1, f.bytes().u16(0).bytes()}});
  f.strand(24, {{11, f.bytes().u32(10).u16(0).bytes()}});
  // Source 800 of hyperlink 820, which leads to unique key 55.
  f.object(800, {{79108, f.bytes().u16(0).u32(820).string8("source").u32(0).bytes()}});
  f.object(
      820,
      {{79106,
        f.bytes().u32(800).u32(0).u32(55).u32(0).u32(0).u32(0).string8("To the anchor").bytes()}});
  f.object(700, {{79112, f.bytes().u16(0).string8("Anchor <1>").u32(55).bytes()}});
  // Sources, appearances, bookmarks, formats, then destinations (each after
  // a passed-over word).
  IDBytes lists = f.bytes();
  lists.raw({0, 0, 0, 0, 0, 0}).u32(1).u32(800).u32(1).u32(820).u32(0).u32(0);
  lists.u32(1).u32(0).u32(700);
  VKRef<vkReader::InDesignDocument> document;
  const std::string part = writtenStory(f, &document, {{79105, lists.bytes()}});
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;

  auto *story = static_cast<VKStory *>(document->dataRec->stories->objectForKey(10));
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->record.hyperlinkTextAnchors);
  ASSERT_EQ(story->record.hyperlinkTextAnchors->count(), 2);
  auto anchorAt = [&](int64_t index) {
    return static_cast<const VKHyperlinkAnchor *>(
               story->record.hyperlinkTextAnchors->objectAtIndex(index))
        ->record;
  };
  EXPECT_EQ(anchorAt(0).destinationKey, 55);
  EXPECT_EQ(anchorAt(0).Self, 700);
  EXPECT_EQ(anchorAt(0).anchorPosition, 4);
  EXPECT_EQ(anchorAt(1).destinationKey, 0);

  EXPECT_NE(part.find("<HyperlinkTextDestination Self=\"HyperlinkTextDestination/Anchor "
                      "&lt;1&gt;\" Name=\"Anchor &lt;1&gt;\" Hidden=\"false\" "
                      "DestinationUniqueKey=\"55\" />"),
            std::string::npos)
      << part;
  // Only the anchor with a destination is written, between the texts it
  // separates.
  EXPECT_EQ(ardix::testing::countOf(part, "<HyperlinkTextDestination "), 1u) << part;
  EXPECT_LT(part.find("See "), part.find("<HyperlinkTextDestination "));
  EXPECT_LT(part.find("<HyperlinkTextDestination "), part.find("here"));
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "");
  }

  // The hyperlink names the destination the story holds.
  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  auto *stream = new CapturingOutputStream();
  writer->output.open(VKRef<VKOutputStream>::adopt(stream));
  writer->navigationWriter->writeHyperlinks();
  writer->flush();
  EXPECT_NE(stream->captured.find("<Destination type=\"object\">HyperlinkTextDestination/"
                                  "Anchor &lt;1&gt;</Destination>"),
            std::string::npos)
      << stream->captured;
}

}  // namespace
