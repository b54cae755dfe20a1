/*
 * Checks the XML that the story writer makes from stories built by hand. In most cases a test
 * fills a document record through StoryFixture, adds text, runs, tables, notes or anchors to a
 * story, and compares the written part with literal pieces of markup. The fixture finishes a story
 * before writing it and empties the captured stream afterwards, so one fixture can give several
 * separate parts. Other tests call the writer's own methods: single hyperlink elements, a story
 * that was not finished, and whole runs into a temporary folder with their status codes. Expected
 * strings are compared byte for byte, line ends and tabs included. Schema checks run on top of
 * that where the machine can do them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/StyleTestSupport.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentTypes.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::contains;
using ardix::testing::WriterWithStream;

// Counts matches, overlapping ones too, because the search resumes one character after the last
// hit: "aa" in "aaa" gives 2. The pieces counted in these tests cannot overlap themselves, so
// there the result is the plain number of occurrences.
size_t countOf(const std::string &text, const std::string &piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// Appends one run over the text units from start up to, but not including, end. It takes a pointer
// to the reference because it makes the array itself when there is none yet. Nothing here checks
// for gaps or overlaps, so callers pass each run's start as the end of the one before. Attributes
// are set later by fetching the run back by its index.
void addRun(VKRef<VKArray> *runs, int32_t start, int32_t end, int32_t style) {
  if (!*runs) *runs = VKRef<VKArray>::adopt(new VKArray());
  auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
  run->record.start = start;
  run->record.end = end;
  run->record.appliedStyle = style;
  (*runs)->addObject(run.get());
}

// A story of one paragraph and character run over the text and the closing
// return, in the given styles.
VKRef<VKStory> makeStory(int32_t id, const std::u16string &text, int32_t paragraphStyle = 0) {
  // The length is counted in UTF-16 units, so a character outside the basic plane adds two. The
  // story is not put into a document here: StoryFixture::add does that for main stories, while
  // cell, footnote and note stories are handed to the object that owns their text.
  auto story = VKRef<VKStory>::adopt(new VKStory());
  story->record.Self = id;
  VKAppendStoryText(story.get(), text.data(), static_cast<int32_t>(text.size()));
  VKCloseStoryText(story.get());
  // One more than the text, for the return that VKCloseStoryText puts at the end: "ab" gives runs
  // over 0 to 3. Runs ending at the text's own size would leave that return without a style.
  const auto end = static_cast<int32_t>(text.size()) + 1;
  addRun(&story->record.paragraphRuns, 0, end, paragraphStyle);
  addRun(&story->record.characterRuns, 0, end, 0);
  return story;
}

// A table of the rows and columns, with Self 0x60, anchored in the story at
// the position; its cells' text is in the cell story.
VKTable *addTable(VKStory *story, VKStory *cellStory, int32_t anchor, int32_t rows,
                  int32_t columns) {
  // The row and column counts must be set before VKMakeTableGrid, which makes the cells from them:
  // one row of two columns gives two cells, as the tests assert. Spans, text ranges and positions
  // of the cells are left for the caller to fill in through cellAt.
  auto table = VKRef<VKTable>::adopt(new VKTable());
  table->record.Self = 0x60;
  table->record.anchorPosition = anchor;
  table->record.BodyRowCount = rows;
  table->record.ColumnCount = columns;
  EXPECT_EQ(VKMakeTableGrid(table.get()), 0);
  table->record.cellStory = cellStory;
  if (!story->record.tables) story->record.tables = VKRef<VKArray>::adopt(new VKArray());
  story->record.tables->addObject(table.get());
  // The pointer outlives the local reference because the story's table array holds the table. It
  // is good for as long as the story is.
  return table.get();
}

// A document record with default styles and an empty story dictionary, joined to a writer whose
// output is captured in memory. Tests build stories with makeStory, hand them over with add and
// get their XML from write.
struct StoryFixture {
  // The target is the format version with the major number above the low byte, so 14.0 is 14 * 256
  // = 3584 and 5120 is 20.0. Tests pass pairs of targets that lie on either side of a version
  // limit; the others mostly leave it at 0.
  explicit StoryFixture(int32_t target = 0) : subject(target) {
    VKInitDocumentDefaults(subject.record());
    VKCreateDefaultStylesAndSwatches(subject.record(), 0);
    subject.record()->stories = new VKBinaryDict();
  }
  // Files the story under its own Self, so that must be set before the call. The reference passed
  // in ends with the call, and the returned pointer relies on the dictionary keeping the story
  // alive.
  VKStory *add(VKRef<VKStory> story) {
    subject.record()->stories->setObjectForKey(story.get(), story->record.Self, 0, 0);
    return story.get();
  }
  // Finishes the story on each call, so a story written twice is also finished twice, and tests
  // that compare two writes rely on the second pass changing nothing in the output.
  std::string write(VKStory *story) {
    VKFinishStory(subject.record(), story);
    subject.writer->storyWriter->writeStory(story);
    // The text is taken before the captured bytes are cleared. Without the clearing, a second
    // write would return the first part as well, and the tests that compare or count within one
    // part would fail.
    std::string part = subject.output();
    subject.stream->captured.clear();
    return part;
  }
  // The id of the document's normal paragraph style, for makeStory. Tests that look at the
  // paragraph style in the output pass it; others leave the style at 0.
  int32_t normalParagraphStyle() {
    return static_cast<VKStylesGroup *>(subject.record()->paragraphStyleGroup)
        ->record.normalStyleID;
  }
  WriterWithStream subject;
};

// Covers escaping, breaks and characters that XML cannot carry. The story's id 0x1a2 shows up as
// "u1a2", that is a "u" and the id in lower-case hexadecimal, and the same form is expected for
// other ids in these tests.
TEST(StoriesTest, WritesTextBreaksAndSpecialCharacters) {
  StoryFixture fixture;
  // The first two surrogates are a pair: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, written as one
  // numeric reference. The next 0xD83D stands alone before the F, which is no character, and comes
  // out as a zero-width space (E2 80 8B). Units 7 and 24 become processing instructions with the
  // number in hexadecimal, so 24 reads 18, while 0xFFFD passes through as its three UTF-8 bytes.
  const std::u16string text = std::u16string(u"A<B & \"C\"\rD") + char16_t{11} + u"E" +
                              char16_t{0xD83D} + char16_t{0xDE00} + char16_t{0xD83D} + u"F" +
                              char16_t{7} + char16_t{0xFFFD} + char16_t{24} + u"'>";
  VKStory *story = fixture.add(makeStory(0x1a2, text, fixture.normalParagraphStyle()));
  const std::string part = fixture.write(story);
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
  EXPECT_TRUE(contains(part,
                       "<Story Self=\"u1a2\" AppliedTOCStyle=\"n\" UserText=\"true\" "
                       "IsEndnoteStory=\"false\" TrackChanges=\"false\" StoryTitle=\"$ID/\" "
                       "AppliedNamedGrid=\"n\">"));
  EXPECT_TRUE(contains(part, "AppliedParagraphStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\""));
  // The return inside the text becomes a Br element between two Content elements and is not
  // written as a character.
  EXPECT_TRUE(contains(part,
                       "<Content>A&lt;B &amp; &quot;C&quot;</Content>\n\t\t\t\t<Br />\n"
                       "\t\t\t\t<Content>D</Content>\n"));
  // The start tag of a range ends in a carriage return, while the lines after Content and Br end
  // in a line feed. The mix is part of the expected bytes, so an editor that evens out line ends
  // in these literals would break the test.
  EXPECT_TRUE(contains(part,
                       "\t\t\t<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/"
                       "[No character style]\" ParagraphBreakType=\"NextColumn\">\r"));
  EXPECT_TRUE(contains(part,
                       "E&#x1f600;\xE2\x80\x8B"
                       "F<?ACE 7?>\xEF\xBF\xBD<?ACE 18?>&apos;&gt;"));
  EXPECT_TRUE(contains(
      part, "<InCopyExportOption IncludeGraphicProxies=\"true\" IncludeAllResources=\"false\" />"));
  EXPECT_EQ(part.back(), '\n');
  // Validation is skipped where the schemas cannot be checked, so the string checks above have to
  // hold the behaviour on their own.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "");
  }
}

// A long text mixing ASCII with entities, control and non-ASCII characters
// comes out whole in one Content, whatever falls where the gathered bytes
// are handed on: runs of every length between the others.
TEST(StoriesTest, LongMixedTextKeepsEveryCharacter) {
  struct Sample {
    char16_t unit;
    const char *bytes;
  };
  // Each unit with the bytes it must become. The control character 0x1F turns into a space, while
  // 0x7F and the tab are kept as they are. A return or a column break must not be added here,
  // because it would split the text and the check looks for one single Content.
  const Sample samples[] = {{u'a', "a"},      {u'Z', "Z"},        {u' ', " "},
                            {u'~', "~"},      {0x7F, "\x7F"},     {u'<', "&lt;"},
                            {u'&', "&amp;"},  {0xE9, "\xC3\xA9"}, {0x4E2D, "\xE4\xB8\xAD"},
                            {u'\t', "\t"},    {0x1F, " "},        {u'\'', "&apos;"},
                            {u'"', "&quot;"}, {u'>', "&gt;"},     {u'0', "0"}};
  std::u16string text;
  std::string expected;
  // The letters before a sample number run % 23, so 0 to 22, and the samples repeat after 15. As
  // 23 and 15 share no factor, no pairing of length and sample comes twice in 60 runs, which moves
  // the multi-byte and entity outputs across many different offsets.
  for (size_t run = 0; run < 60; ++run) {
    for (size_t count = 0; count < run % 23; ++count) {
      text += static_cast<char16_t>(u'a' + count % 26);
      expected += static_cast<char>('a' + count % 26);
    }
    const Sample &sample = samples[run % std::size(samples)];
    text += sample.unit;
    expected += sample.bytes;
  }
  // Guards against the sample becoming too short to be worth testing. The letters come to 253 +
  // 253 + 91 = 597 and four rounds of samples to 4 * 38 = 152, so the expected text has 749 bytes.
  ASSERT_GT(expected.size(), 600u);
  StoryFixture fixture;
  VKStory *story = fixture.add(makeStory(0x1b1, text, fixture.normalParagraphStyle()));
  const std::string part = fixture.write(story);
  EXPECT_TRUE(contains(part, "<Content>" + expected + "</Content>")) << part;
}

// A tab owed by the story comes before its next ordinary character, once,
// and not before a tab that pays it.
TEST(StoriesTest, AnOwedTabPrecedesTheNextCharacterOnce) {
  StoryFixture fixture;
  for (const auto &[text, content] :
       {std::pair<std::u16string, std::string>{u"ab", "<Content>\tab</Content>"},
        {u"\tb", "<Content>\tb</Content>"}}) {
    // Both passes use one fixture and the same id, so the second story is filed under the key of
    // the first. The first story's pointer is not used again after that.
    VKStory *story = fixture.add(makeStory(0x1b0, text));
    // The story is finished before the flag is set, and then again inside write. The test
    // therefore also relies on the second finishing leaving the flag as it is.
    VKFinishStory(fixture.subject.record(), story);
    story->record.storyFlags |= kVKStoryPendingTab;
    const std::string part = fixture.write(story);
    EXPECT_TRUE(contains(part, content)) << part;
    // The writer clears the flag once the tab is settled, whether it wrote one itself for "ab" or
    // the text's own tab counted for "\tb". Were the flag to stay, the next character written
    // would get a second tab.
    EXPECT_EQ(story->record.storyFlags & kVKStoryPendingTab, 0u);
  }
}

// While the stories are written, character ranges that share attributes,
// style and leading take the bytes made for the first of them; the story
// reads as written one range at a time, properties and leading included.
TEST(StoriesTest, RangesSharingAttributesWriteAsWrittenOneByOne) {
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kCharacterStyleRange);
  // Builds a dictionary with a value of each sort: PointSize is written as an attribute of the
  // range and AppliedFont as an element among its properties. Values are passed by address, so the
  // variable's type has to be the attribute's own, here a double and an int32. A null result would
  // mean that the attribute was not set.
  auto dictionary = [&](double pointSize) {
    auto attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    const int32_t font = 1;
    EXPECT_NE(VKSetAttributeByName(attributes.get(), schema, "PointSize", &pointSize), nullptr);
    EXPECT_NE(VKSetAttributeByName(attributes.get(), schema, "AppliedFont", &font), nullptr);
    return attributes;
  };
  const VKRef<VKBinaryDict> shared[] = {dictionary(9), dictionary(12)};
  StoryFixture fixture;
  const std::u16string text = u"one two three four five six";
  VKStory *story = fixture.add(makeStory(0x1b0, text, fixture.normalParagraphStyle()));
  // Drops the run over the whole text that makeStory added. If it stayed, it would be number 0 in
  // the array and the lookups by index below would change the wrong runs.
  story->record.characterRuns = VKRef<VKArray>();
  // Ends of the words with the space that follows them: "one " stops at 4, "two " at 8. The last
  // is 27 units of text plus the closing return, 28.
  const int32_t ends[] = {4, 8, 14, 19, 24, static_cast<int32_t>(text.size()) + 1};
  int32_t start = 0;
  for (size_t index = 0; index < std::size(ends); ++index) {
    addRun(&story->record.characterRuns, start, ends[index], 0);
    auto *run = static_cast<VKAttributesRun *>(
        story->record.characterRuns->objectAtIndex(static_cast<int64_t>(index)));
    // The ranges alternate between the two dictionaries, so neighbours differ and a match is found
    // two ranges back. Ranges 1, 3 and 5 have 12 points, which is the count of three checked
    // below.
    run->record.attributes = shared[index % 2];
    // The last two share a dictionary but not their leading.
    if (index >= 4) {
      // The flag marks the leading as set, and the value is 10 plus the index: 14 for range 4 and
      // 15 for range 5. Range 4 has the dictionary of ranges 0 and 2, and range 5 that of 1 and 3,
      // so bytes reused by dictionary alone would lose the leading.
      run->record.lastValue = kVKLeadingSet;
      run->record.native->leading = 10 + static_cast<double>(index);
    }
    start = ends[index];
  }
  // The first write is done with reuse off and serves as the reference. The second is done with it
  // on, and the two must be equal to the byte, so this order of switching matters.
  fixture.subject.writer->storyWriter->keepRangeBytes(false);
  const std::string fresh = fixture.write(story);
  fixture.subject.writer->storyWriter->keepRangeBytes(true);
  // The same story again, as into a package of its own.
  fixture.subject.writer->context.writtenSelves.clear();
  const std::string kept = fixture.write(story);
  // Reuse is switched off again once the comparison text is made, as it was for the first write.
  fixture.subject.writer->storyWriter->keepRangeBytes(false);
  EXPECT_EQ(kept, fresh);
  // Equal texts alone would also pass if both were wrong in the same way, so the counts check the
  // reference itself: six ranges, with the font written out in each of them.
  EXPECT_EQ(countOf(fresh, "<CharacterStyleRange"), 6u) << fresh;
  EXPECT_EQ(countOf(fresh, "PointSize=\"12\""), 3u);
  EXPECT_EQ(countOf(fresh, "\t\t\t\t\t<AppliedFont type=\"string\">"), 6u) << fresh;
  EXPECT_TRUE(contains(fresh, "<Leading type=\"unit\">14</Leading>"));
  EXPECT_TRUE(contains(fresh, "<Leading type=\"unit\">15</Leading>"));
}

// Ranges holding dictionaries of their own share bytes only where the
// values and their order are equal: each range reads as written alone.
TEST(StoriesTest, RangesOfTheirOwnDictionariesWriteAsWrittenOneByOne) {
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kCharacterStyleRange);
  struct Setting {
    const char *name;
    double value;
  };
  // The settings go in one by one in the order of the list, and the output keeps that order, so
  // two lists with the same values in another order are different dictionaries for this test.
  auto dictionary = [&](std::initializer_list<Setting> settings) {
    auto attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    for (const Setting &setting : settings)
      EXPECT_NE(VKSetAttributeByName(attributes.get(), schema, setting.name, &setting.value),
                nullptr);
    return attributes;
  };
  // Every entry is a separate object, so nothing can be matched by its address. Entries 0, 1 and 7
  // are equal in values and order, 2 has the order reversed, 3 differs in one value, 4 has one
  // value more, 5 one fewer, and 6 is empty.
  const VKRef<VKBinaryDict> dictionaries[] = {
      dictionary({{"PointSize", 9}, {"Tracking", 0.02}}),
      dictionary({{"PointSize", 9}, {"Tracking", 0.02}}),  // equal values
      dictionary({{"Tracking", 0.02}, {"PointSize", 9}}),  // in another order
      dictionary({{"PointSize", 9.5}, {"Tracking", 0.02}}),
      dictionary({{"PointSize", 9}, {"Tracking", 0.02}, {"HorizontalScale", 0.9}}),
      dictionary({{"PointSize", 9}}),
      dictionary({}),
      dictionary({{"PointSize", 9}, {"Tracking", 0.02}}),
  };
  StoryFixture fixture;
  const std::u16string text = u"aa bb cc dd ee ff gg hh";
  VKStory *story = fixture.add(makeStory(0x1b4, text, fixture.normalParagraphStyle()));
  story->record.characterRuns = VKRef<VKArray>();
  const int32_t count = static_cast<int32_t>(std::size(dictionaries));
  for (int32_t index = 0; index < count; ++index) {
    // Ranges are three units long, two letters and a space. The last one runs from 21 to 24 and
    // takes in "hh" and the closing return.
    const int32_t end = index + 1 < count ? 3 * (index + 1) : static_cast<int32_t>(text.size()) + 1;
    addRun(&story->record.characterRuns, 3 * index, end, 0);
    static_cast<VKAttributesRun *>(story->record.characterRuns->objectAtIndex(index))
        ->record.attributes = dictionaries[index];
  }
  // Three writes of one story: without reuse, with reuse starting from nothing kept by this test,
  // and with the bytes of the second write already there. The list of written ids is emptied
  // before each repeat so that it starts like a new package.
  fixture.subject.writer->storyWriter->keepRangeBytes(false);
  const std::string fresh = fixture.write(story);
  fixture.subject.writer->storyWriter->keepRangeBytes(true);
  fixture.subject.writer->context.writtenSelves.clear();
  const std::string kept = fixture.write(story);
  // Kept across stories as well: the story written again with all its
  // ranges' bytes already kept.
  fixture.subject.writer->context.writtenSelves.clear();
  const std::string keptAgain = fixture.write(story);
  fixture.subject.writer->storyWriter->keepRangeBytes(false);
  EXPECT_EQ(kept, fresh);
  EXPECT_EQ(keptAgain, fresh);
  EXPECT_EQ(countOf(fresh, "<CharacterStyleRange"), 8u) << fresh;
  // Entries 0, 1, 4 and 7 begin with these two attributes, and the reversed entry 2 is counted on
  // the next line. Tracking is held as a fraction and written in thousandths, so 0.02 reads 20;
  // HorizontalScale 0.9 is written as the percentage 90.
  EXPECT_EQ(countOf(fresh, "PointSize=\"9\" Tracking=\"20\""), 4u) << fresh;
  EXPECT_EQ(countOf(fresh, "Tracking=\"20\" PointSize=\"9\""), 1u) << fresh;
  EXPECT_EQ(countOf(fresh, "PointSize=\"9.5\""), 1u);
  EXPECT_EQ(countOf(fresh, "HorizontalScale=\"90\""), 1u);
}

// Passes the story straight to writeStory without finishing it, as it has neither text nor runs.
// The writer must still give one paragraph range and one character range around an empty Content,
// in the default styles.
TEST(StoriesTest, AStoryWithoutSegmentsWritesTheDefaultRanges) {
  // Target 8.0 lies below both limits checked at the end and 20.0 above them: UserText is written
  // from 2816 (11.0) and IsEndnoteStory from 3328 (13.0).
  for (int32_t target : {2048, 5120}) {
    StoryFixture fixture(target);
    auto story = VKRef<VKStory>::adopt(new VKStory());
    story->record.Self = 0x20;
    story->record.StoryTitle = VKRef<VKString>::adopt(new VKString("Title <1>"));
    fixture.subject.writer->storyWriter->writeStory(story.get());
    const std::string part = fixture.subject.output();
    // Within the default ranges the lines end in carriage returns, unlike the line feed after the
    // export option just before them.
    EXPECT_TRUE(contains(
        part,
        "<InCopyExportOption IncludeGraphicProxies=\"true\" IncludeAllResources=\"false\" />\n"
        "\t\t<ParagraphStyleRange "
        "AppliedParagraphStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\">\r"
        "\t\t\t<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character "
        "style]\">\r"
        "\t\t\t\t<Content></Content>\r\t\t\t</CharacterStyleRange>\r\t\t</ParagraphStyleRange>\r"
        "\t</Story>"));
    EXPECT_TRUE(contains(part, "StoryTitle=\"Title &lt;1&gt;\""));
    EXPECT_EQ(contains(part, "UserText="), target >= 2816);
    EXPECT_EQ(contains(part, "IsEndnoteStory="), target >= 3328);
  }
}

// The zero-width characters at the ends of a comment's text range stay in
// the text from target version 14.0 on (the comment's indices count them);
// other zero-width markers, and all of them for older targets, are left out.
TEST(StoriesTest, CommentDestinationMarkersStayInTheText) {
  // One target below 14.0 (3584) and one above it, with the same story and comment for both.
  for (int32_t target : {3328, 5120}) {
    StoryFixture fixture(target);
    VKDocumentDataRec *data = fixture.subject.record();
    data->pdfCommentTextDestinations = new VKBinaryDict();
    auto destination = VKRef<VKPDFCommentTextDestination>::adopt(new VKPDFCommentTextDestination());
    destination->record.destinationID = 0x50;
    // The storyID ties the range to the story made below with Self 0x30. Its indices are text
    // positions of the first two markers: in "a", marker, "b", marker, "c", marker, "d" the
    // markers stand at 1, 3 and 5, so the one at 5 belongs to no comment.
    destination->record.storyID = 0x30;
    destination->record.startIndex = 1;
    destination->record.endIndex = 3;
    data->pdfCommentTextDestinations->setObjectForKey(destination.get(), 0x50, 0, 0);
    VKStory *story = fixture.add(makeStory(0x30, u"a\uef11b\uef11c\uef11d"));
    const std::string part = fixture.write(story);
    ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
    if (target >= 3584) {
      // A marker that is kept becomes U+FEFF and leaves the Content whole. The literal is cut
      // before "b" and "c" because a \x escape would otherwise take them in as further digits.
      EXPECT_TRUE(contains(part,
                           "<Content>a\xEF\xBB\xBF"
                           "b\xEF\xBB\xBF"
                           "c</Content>\n"))
          << part;
    } else {
      // A marker left out still ends the Content, so for the older target the "a" stands alone.
      // The "d" after the third marker has its own Content for both targets.
      EXPECT_TRUE(contains(part, "<Content>a</Content>\n")) << part;
    }
    EXPECT_EQ(countOf(part, "\xEF\xBB\xBF"), target >= 3584 ? 2u : 0u) << part;
    EXPECT_TRUE(contains(part, "<Content>d</Content>")) << part;
  }
}

TEST(StoriesTest, WritesFootnotesNotesAndTextVariables) {
  StoryFixture fixture;
  VKDocumentDataRec *record = fixture.subject.record();
  // Anchors refer to positions in this text: "Main" fills 0 to 3, the footnote marker is at 4,
  // "more" fills 5 to 8, the note marker is at 9 and the variable at 10. A change of the words
  // means changing the anchorPosition values below as well.
  std::u16string text = u"Main";
  text += char16_t{0xEF13};
  text += u"more";
  text += char16_t{0xEF15};
  text += char16_t{24};
  VKStory *story = fixture.add(makeStory(0x30, text));

  auto footnote = VKRef<VKFootnote>::adopt(new VKFootnote());
  footnote->record.anchorPosition = 4;
  // The footnote's own text starts with the same marker unit as its anchor in the main story.
  // There it stands for the footnote's number and is written as a processing instruction, not as
  // another Footnote.
  footnote->record.story = makeStory(0x31, std::u16string(1, char16_t{0xEF13}) + u" Note text");
  story->record.footnotes = VKRef<VKArray>::adopt(new VKArray());
  story->record.footnotes->addObject(footnote.get());

  auto note = VKRef<VKNote>::adopt(new VKNote());
  note->record.anchorPosition = 9;
  note->record.Collapsed = 1;
  note->record.CreationDate = 133000000000000000ULL;
  note->record.story = makeStory(0x32, u"Remark");
  story->record.notes = VKRef<VKArray>::adopt(new VKArray());
  story->record.notes->addObject(note.get());

  record->textVariables = new VKBinaryDict();
  auto variable = VKRef<VKTextVariable>::adopt(new VKTextVariable());
  // The colon matters: the instance shows the name unchanged, while the reference to the variable
  // has a hyphen in its place, "Run- A".
  variable->record.Name = VKRef<VKString>::adopt(new VKString("Run: A"));
  variable->record.VariableType = 51875;
  // The tab in the contents is written as the two characters ^t in ResultText.
  variable->record.formatOrContents = VKRef<VKString>::adopt(new VKString("x\ty"));
  record->textVariables->setObjectForKey(variable.get(), 1, 0, 0);
  auto instance = VKRef<VKCalcTextVariable>::adopt(new VKCalcTextVariable());
  instance->record.Self = 0x40;
  instance->record.textPosition = 10;
  story->record.textVariableInstances = VKRef<VKArray>::adopt(new VKArray());
  story->record.textVariableInstances->addObject(instance.get());

  const std::string part = fixture.write(story);
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
  EXPECT_TRUE(contains(part, "<Content>Main</Content>\n\t\t\t\t<Footnote>\n"));
  EXPECT_TRUE(contains(part, "<Content><?ACE 4?> Note text</Content>"));
  EXPECT_TRUE(contains(part, "</Footnote>\n\t\t\t\t<Content>more</Content>\n"));
  // The marker must still be in the footnote's text after writing. It is replaced in the output
  // alone, so the story can be written again with the same result.
  EXPECT_EQ(reinterpret_cast<const char16_t *>(footnote->record.story->record.text->bytes())[0],
            0xEF13);
  // Only the first two digits of the year are compared, which leaves the rest of the date and its
  // time open.
  EXPECT_TRUE(contains(part, "<Note Collapsed=\"true\" CreationDate=\"20"));
  EXPECT_TRUE(
      contains(part, "UserName=\"Unknown User Name\" AppliedDocumentUser=\"dDocumentUser0\">"));
  EXPECT_TRUE(contains(part, "<Content>Remark</Content>"));
  EXPECT_TRUE(contains(part,
                       "<TextVariableInstance Self=\"u40\" Name=\"Run: A\" ResultText=\"x^ty\" "
                       "AssociatedTextVariable=\"dTextVariablenRun- A\" />"));
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "");
  }
}

TEST(StoriesTest, HyperlinkSourcesAndDestinationsTakeTheirKindsElement) {
  StoryFixture fixture;
  VKDocumentDataRec *record = fixture.subject.record();
  // The writer's methods are called directly here, without fixture.write, so the pieces gather in
  // one output that is read once at the end. They do not form a complete document, and the test
  // does not check for one.
  IDMLStoryWriter *writer = fixture.subject.writer->storyWriter.get();
  VKStory *story = fixture.add(makeStory(0x30, u"Text"));

  // Destinations: a paragraph flag makes a ParagraphDestination whatever
  // the type; type 2 escapes the spaces of the Name only.
  record->hyperlinkDestinations = new VKArray();
  story->record.hyperlinkTextAnchors = VKRef<VKArray>::adopt(new VKArray());
  struct Destination {
    int32_t kind, paragraph, key, position;
    const char *name;
  };
  // The first two share a plan of key and position but not of type: keys 7 to 9 link an anchor to
  // its destination, positions 1 to 3 are where the writer is asked for them.
  for (const Destination &made :
       {Destination{1, 1, 7, 1, "Chapter: One"}, Destination{2, 0, 8, 2, "Two words"},
        Destination{1, 0, 9, 3, "Plain"}}) {
    auto destination = VKRef<VKHyperlinkDestination>::adopt(new VKHyperlinkDestination());
    destination->record.kind = made.kind;
    destination->record.paragraphFlag = made.paragraph;
    destination->record.DestinationUniqueKey = made.key;
    destination->record.Name = VKRef<VKString>::adopt(new VKString(made.name));
    record->hyperlinkDestinations->addObject(destination.get());
    auto anchor = VKRef<VKHyperlinkAnchor>::adopt(new VKHyperlinkAnchor());
    // The anchor's own marker key is not the destination's.
    anchor->record.key = 0x484C0000 + made.position;
    // This key leads from the anchor in the text to the destination in the document, matching
    // DestinationUniqueKey. The lookup goes from position to anchor and from there to the
    // destination.
    anchor->record.destinationKey = made.key;
    anchor->record.anchorPosition = made.position;
    story->record.hyperlinkTextAnchors->addObject(anchor.get());
  }
  // A return of 1 means that an element was written. Position 4 has no anchor, so the call gives
  // 0.
  for (int32_t position = 1; position <= 3; ++position)
    EXPECT_EQ(writer->writeHyperlinkTextDestination(story, position), 1);
  EXPECT_EQ(writer->writeHyperlinkTextDestination(story, 4), 0);

  // Sources: one with a cross-reference format is a CrossReferenceSource
  // naming the format, and its end tag matches.
  auto link = VKRef<VKHyperlinkSource>::adopt(new VKHyperlinkSource());
  link->record.Source = 0x51;
  link->record.Name = VKRef<VKString>::adopt(new VKString("Link"));
  auto reference = VKRef<VKHyperlinkSource>::adopt(new VKHyperlinkSource());
  reference->record.Source = 0x52;
  reference->record.AppliedFormat = 0x60;
  reference->record.Name = VKRef<VKString>::adopt(new VKString("Ref"));
  // The start and end tags come from separate calls, with the test raising the depth in between.
  // Both calls have to pick the same element name from the source, or the end tag would not match.
  for (const VKHyperlinkSource *source : {link.get(), reference.get()}) {
    EXPECT_EQ(writer->writeHyperlinkTextSource(source, true), 1);
    ++writer->depth;
    EXPECT_EQ(writer->writeHyperlinkTextSource(source, false), 1);
  }
  // A null source is accepted and reported as nothing written.
  EXPECT_EQ(writer->writeHyperlinkTextSource(nullptr, true), 0);

  const std::string part = fixture.subject.output();
  // The paragraph flag decides the element, although the type is the same as that of "Plain". The
  // colon is escaped as %3a in both Self and Name, and the space stays in both.
  EXPECT_TRUE(contains(part,
                       "<ParagraphDestination Self=\"ParagraphDestination/Chapter%3a One\" "
                       "Name=\"Chapter%3a One\" Hidden=\"false\" "
                       "DestinationUniqueKey=\"7\" />"))
      << part;
  // For type 2 the two attributes differ: Self keeps the space, while Name has it as %20.
  EXPECT_TRUE(contains(part,
                       "<HyperlinkTextDestination Self=\"HyperlinkTextDestination/Two words\" "
                       "Name=\"Two%20words\" "))
      << part;
  EXPECT_TRUE(contains(part,
                       "<HyperlinkTextDestination Self=\"HyperlinkTextDestination/Plain\" "
                       "Name=\"Plain\" "))
      << part;
  EXPECT_TRUE(contains(part,
                       "<HyperlinkTextSource Self=\"u51\" Name=\"Link\" Hidden=\"false\" "
                       "AppliedCharacterStyle=\"n\">\n"))
      << part;
  EXPECT_TRUE(contains(part, "</HyperlinkTextSource>\n"));
  EXPECT_TRUE(contains(part,
                       "<CrossReferenceSource Self=\"u52\" AppliedFormat=\"u60\" "
                       "Name=\"Ref\" Hidden=\"false\" AppliedCharacterStyle=\"n\">\n"))
      << part;
  EXPECT_TRUE(contains(part, "</CrossReferenceSource>\n"));
}

// Checks rows, columns, spans and cell text, for one target that is older than the CellType
// attribute and one that has it.
TEST(StoriesTest, WritesTablesWithMergedCellsOnce) {
  for (int32_t target : {2048, 5120}) {
    SCOPED_TRACE(target);
    StoryFixture fixture(target);
    // The table stands at 0xEF16, position 6 after "Before", which is the anchor passed to
    // addTable. The 0xEF17 after it leaves nothing in the output: "After" follows directly on the
    // end of the table.
    std::u16string text = u"Before";
    text += char16_t{0xEF16};
    text += char16_t{0xEF17};
    text += u"After";
    VKStory *story = fixture.add(makeStory(0x50, text));
    // One story holds the text of the whole table, and cells take parts of it by start and length.
    // Cell 0 has 0 and 2, "ab"; cell 2 has 3 and 1, "c"; the tab at 2 belongs to neither.
    VKRef<VKStory> cells = makeStory(0x51, u"ab\tc");
    VKTable *table = addTable(story, cells.get(), 6, 11, 2);
    // Cells lie row by row, so with two columns index 5 is row 2, column 1. Eleven rows give 22
    // cells. Cell 0 spans both columns and so covers cell 1, which is not marked as covered here:
    // the span alone has to keep it out.
    for (int32_t index = 0; index < table->record.cellCount; ++index) {
      VKTableCellRec *cell = table->cellAt(index);
      cell->Self = index;
      cell->row = index / 2;
      cell->column = index % 2;
      cell->RowSpan = 1;
      cell->ColumnSpan = index == 0 ? 2 : 1;
      cell->textStart = index == 2 ? 3 : 0;
      cell->textLength = index == 2 ? 1 : (index == 0 ? 2 : 0);
      cell->AppliedCellStylePriority = index == 2 ? 3 : 0;
    }
    // Rows beyond the row array are not read.
    table->record.rows->setCount(10);

    const std::string part = fixture.write(story);
    ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
    EXPECT_TRUE(contains(
        part, "<Content>Before</Content>\n\t\t\t\t<Table Self=\"u50i60\" HeaderRowCount=\"0\""));
    EXPECT_TRUE(contains(part, "AppliedTableStyle=\"TableStyle/$ID/[No table style]\""));
    EXPECT_EQ(countOf(part, "<Row "), 10u);
    EXPECT_TRUE(contains(part, "<Row Self=\"u50i60Row9\" Name=\"9\""));
    EXPECT_EQ(countOf(part, "<Column "), 2u);
    EXPECT_EQ(countOf(part, "<Cell "), 21u);
    EXPECT_TRUE(
        contains(part, "<Cell Self=\"u50i60i0\" Name=\"0:0\" RowSpan=\"1\" ColumnSpan=\"2\""));
    // The closing quote belongs to the search: without it the text would also match the longer ids
    // that begin with the same digits.
    EXPECT_FALSE(contains(part, "u50i60i1\""));
    EXPECT_TRUE(
        contains(part, "AppliedCellStyle=\"CellStyle/$ID/[None]\" AppliedCellStylePriority=\"0\""));
    // Each cell writes its own priority.
    EXPECT_EQ(countOf(part, "AppliedCellStylePriority=\"3\""), 1u);
    // Cuts out the start tag of cell 2, from its id to the next ">", to show that the one priority
    // of 3 sits on the right cell and not just somewhere in the table.
    const size_t third = part.find("<Cell Self=\"u50i60i2\"");
    ASSERT_NE(third, std::string::npos);
    EXPECT_TRUE(contains(part.substr(third, part.find('>', third) - third),
                         "AppliedCellStylePriority=\"3\""));
    EXPECT_EQ(contains(part, "CellType=\"TextTypeCell\""), target >= 2816);
    EXPECT_TRUE(contains(part, "<Content>ab</Content>"));
    EXPECT_TRUE(contains(part, "<Content>c</Content>"));
    EXPECT_TRUE(contains(part, "</Table>\n\t\t\t\t<Content>After"));
    // The schema check is made for the newer target alone; the older one relies on the string
    // checks.
    if (target == 5120 && ardix::testing::canValidateSchemas()) {
      EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "");
    }
  }
}

// A cell that holds page items is a graphic cell: its items are written in
// it, where a text cell holds its text.
TEST(StoriesTest, GraphicCellsHoldTheirPageItems) {
  StoryFixture fixture(5120);
  VKDocumentDataRec *record = fixture.subject.record();
  // Creates the document's default object styles before a page item is made and written. The tests
  // without page items go without this step.
  VKCreateDefaultObjectStyles(record, 0);
  std::u16string text = u"a";
  text += char16_t{0xEF16};
  VKStory *story = fixture.add(makeStory(0x50, text));
  VKRef<VKStory> cells = makeStory(0x51, u"x");
  VKTable *table = addTable(story, cells.get(), 1, 1, 2);
  // The grid must have both cells before they are reached by index below.
  ASSERT_EQ(table->record.cellCount, 2);
  for (int32_t index = 0; index < 2; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    cell->Self = index;
    cell->column = index;
    cell->RowSpan = cell->ColumnSpan = 1;
    cell->textLength = index == 0 ? 1 : 0;
  }
  auto item = VKRef<VKPageItem>::adopt(new VKPageItem(record));
  // The defaults are filled in first and the item's own fields after them, so that the initialiser
  // does not overwrite the id, kind and bounds.
  VKInitPageItemRecord(record, &item->record);
  item->record.Self = 0x70;
  item->record.classCode = kVKPageItemClassFrame;
  item->record.itemKind = kVKPageItemFrame;
  item->record.geometricBounds = VKRect{0, 0, 20, 30};
  // Holding page items is what makes cell 1 a graphic cell. No cell type is set by the test; the
  // writer has to derive it.
  table->cellAt(1)->pageItems = new VKArray();
  table->cellAt(1)->pageItems->addObject(item.get());

  const std::string part = fixture.write(story);
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
  const size_t textCell = part.find("<Cell Self=\"u50i60i0\"");
  const size_t graphicCell = part.find("<Cell Self=\"u50i60i1\"");
  ASSERT_NE(graphicCell, std::string::npos) << part;
  EXPECT_NE(part.find("CellType=\"TextTypeCell\"", textCell), std::string::npos);
  // Searches on from the text cell, so the first graphic type found must lie before the end of the
  // second cell.
  EXPECT_LT(part.find("CellType=\"GraphicTypeCell\"", textCell), part.find("</Cell>", graphicCell));
  // A missing Rectangle gives npos, the largest value, which passes this check but fails the next
  // one. The two are needed together to show that the item lies inside the cell.
  EXPECT_GT(part.find("<Rectangle Self=\"u70\""), graphicCell);
  EXPECT_LT(part.find("<Rectangle Self=\"u70\""), part.find("</Cell>", graphicCell));
  EXPECT_EQ(countOf(part, "<Rectangle "), 1u);
  EXPECT_TRUE(contains(part, "<Content>x</Content>"));
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "");
  }
}

// Sets one number (a double, or an int32 when whole is set) under the id.
void putCellValue(VKBinaryDict *dictionary, int32_t id, double value, bool whole = false) {
  // The id goes in twice, as the dictionary key and inside the attribute, and the two must agree.
  // The type says which member of the value is filled, so it has to be set along with that member;
  // whole numbers arrive as a double and are cast.
  auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = whole ? kVKAttributeTypeInt32 : kVKAttributeTypeDouble;
  if (whole)
    attribute->attributeValue.value.int32 = static_cast<int32_t>(value);
  else
    attribute->attributeValue.value.real = value;
  dictionary->setObjectForKey(attribute.get(), id, 0, 0);
}

// A cell writes its own dictionary (or the one it repeats from another
// cell) as its attributes; the values of its region and cell styles stay
// with the styles and reach only the resolved insets. A cell marked covered
// is not written.
TEST(StoriesTest, CellsWriteTheirOwnAttributesOnly) {
  StoryFixture fixture(5120);
  VKDocumentDataRec *record = fixture.subject.record();
  VKObject *family = record->cellStyleGroup;
  const int32_t root = static_cast<VKStylesGroup *>(family)->record.rootGroupID;
  // The id 0x600 is what BodyRegionCellStyle refers to further down. Its two values have different
  // fates: the top inset reaches the cells as a resolved inset, and the edge stroke weight must
  // not appear in any cell tag.
  VKStyle *body = ardix::testing::addStyle(family, 0x600, "Body", root);
  body->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  putCellValue(body->record.attributes.get(), 46636, 5);  // TopInset
  putCellValue(body->record.attributes.get(), 46661, 3);  // LeftEdgeStrokeWeight
  std::u16string text = u"a";
  text += char16_t{0xEF16};
  VKStory *story = fixture.add(makeStory(0x50, text));
  VKRef<VKStory> cells = makeStory(0x51, u"x");
  VKTable *table = addTable(story, cells.get(), 1, 2, 2);
  ASSERT_EQ(table->record.cellCount, 4);
  // The order counts: first the defaults are filled, then the body style is named, then the whole
  // set is copied to each cell in the loop. A copy made before the style was named would leave the
  // cells without it.
  VKInitCellAttribs(record, &table->record.defaults);
  table->record.defaults.BodyRegionCellStyle = 0x600;
  for (int32_t index = 0; index < 4; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    cell->Self = index;
    cell->row = index / 2;
    cell->column = index % 2;
    cell->RowSpan = cell->ColumnSpan = 1;
    cell->attributes = table->record.defaults;
  }
  // The four cells take one case each: 0 has a dictionary of its own, 1 repeats one through
  // inheritedAttributes, 2 is marked covered, and 3 sets its own top inset. In the output
  // justification 1 reads CenterAlign and 2 reads BottomAlign.
  table->cellAt(0)->cellAttributes = new VKBinaryDict();
  putCellValue(table->cellAt(0)->cellAttributes, 46711, 1, true);  // VerticalJustification
  table->cellAt(1)->inheritedAttributes = new VKBinaryDict();
  putCellValue(table->cellAt(1)->inheritedAttributes, 46711, 2, true);
  table->cellAt(2)->state |= kVKCellCoveredBySpan;
  table->cellAt(3)->cellAttributes = new VKBinaryDict();
  putCellValue(table->cellAt(3)->cellAttributes, 46636, 7);

  const std::string part = fixture.write(story);
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
  // For each written cell, a piece its start tag must hold and one it must not. Cell 0 must not
  // name the region's style, cell 1 must not show the value of cell 0, and cell 3 has no
  // justification at all.
  struct Case {
    const char *self;
    const char *present;
    const char *absent;
  } cases[] = {
      {"u50i60i0\"", "VerticalJustification=\"CenterAlign\"", "CellStyle/Body"},
      {"u50i60i1\"", "VerticalJustification=\"BottomAlign\"", "CenterAlign"},
      {"u50i60i3\"", "TopInset=\"7\"", "VerticalJustification"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.self);
    const std::string tag = ardix::testing::startTag(part, std::string("Self=\"") + test.self);
    ASSERT_FALSE(tag.empty()) << part;
    EXPECT_TRUE(contains(tag, test.present)) << tag;
    EXPECT_FALSE(contains(tag, test.absent)) << tag;
    EXPECT_FALSE(contains(tag, "LeftEdgeStroke")) << tag;
    // The resolved insets take the region style's top inset, unless the
    // cell's dictionary holds its own, which is written from there alone.
    const bool ownInset = std::string(test.self) == "u50i60i3\"";
    EXPECT_EQ(contains(tag, "TextTopInset=\"5\""), !ownInset) << tag;
    // Looks for the attribute with no value because "TopInset=\"7\"" is also the tail of
    // "TextTopInset=\"7\"". For cell 3 this makes sure that the match above was the plain
    // TopInset.
    EXPECT_EQ(contains(tag, "TextTopInset="), !ownInset) << tag;
  }
  EXPECT_FALSE(contains(part, "u50i60i2\"")) << part;
  EXPECT_EQ(countOf(part, "<Cell "), 3u);
}

// A linked story's Excel and Word/RTF import options as Properties lists,
// and its linked-story options, which need a link to be written.
// A table's style name as each reader keeps it: the IDML reader the text
// after "TableStyle/" with "$ID/" as the built-in tag and groups joined by
// "%3a", the InDesign reader the style's own name.
TEST(StoriesTest, TablesNameTheirStyleAsAStyleOfTheDocument) {
  // A name is looked for as a path, with a colon or %3a between group and style, and then by the
  // style's own name. So "Inner" gets its group added, and "Gone%3aMine", whose group does not
  // exist, falls back to "Mine". A name that fits nothing becomes "[No table style]", as does
  // "[Basic Table]" without the built-in tag.
  struct Case {
    const char *name;
    bool builtIn;
    const char *written;
  } cases[] = {
      {"[Basic Table]", true, "TableStyle/$ID/[Basic Table]"},
      {"TableStyle/$ID/[Basic Table]", false, "TableStyle/$ID/[Basic Table]"},
      {"[No table style]", true, "TableStyle/$ID/[No table style]"},
      {"Mine", false, "TableStyle/Mine"},
      {"Group%3aInner", false, "TableStyle/Group%3aInner"},
      {"Group:Inner", false, "TableStyle/Group%3aInner"},
      {"Inner", false, "TableStyle/Group%3aInner"},
      {"Gone%3aMine", false, "TableStyle/Mine"},
      {"Missing", false, "TableStyle/$ID/[No table style]"},
      {"[Basic Table]", false, "TableStyle/$ID/[No table style]"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // A new fixture for each name, so that the added styles and the table's id start afresh.
    StoryFixture fixture(5120);
    VKObject *family = fixture.subject.record()->tableStyleGroup;
    const int32_t root = static_cast<VKStylesGroup *>(family)->record.rootGroupID;
    ardix::testing::addStyle(family, 0x900, "Mine", root);
    // The last argument makes this entry a group, and the next line puts "Inner" in it through the
    // id 0x901. "Mine" sits directly under the root.
    ardix::testing::addStyle(family, 0x901, "Group", root, true);
    ardix::testing::addStyle(family, 0x902, "Inner", 0x901);
    std::u16string text = u"a";
    text += char16_t{0xEF16};
    VKStory *story = fixture.add(makeStory(0x50, text));
    VKRef<VKStory> cells = makeStory(0x51, u"x");
    VKTable *table = addTable(story, cells.get(), 1, 1, 1);
    ASSERT_GT(table->record.cellCount, 0);
    table->cellAt(0)->textLength = 1;
    auto name = VKRef<VKString>::adopt(new VKString(test.name));
    // The tag, not the brackets, marks a name as built in. The first and the last case have the
    // same text and differ in this alone.
    if (test.builtIn) name->setTag(kVKStringTagBuiltInName);
    table->record.AppliedTableStyle = name;
    const std::string part = fixture.write(story);
    EXPECT_TRUE(contains(part, std::string("AppliedTableStyle=\"") + test.written + "\"")) << part;
  }
}

// Writes one story three times while its link grows: none, an empty record, then a named file.
// Each step checks what the link adds to the part.
TEST(StoriesTest, WritesTheImportOptionsOfLinkedStories) {
  StoryFixture fixture;
  VKStory *story = fixture.add(makeStory(0x20, u"x", fixture.normalParagraphStyle()));
  auto excel = VKRef<VKExcelImportPrefs>::adopt(new VKExcelImportPrefs());
  // The written list has an order of its own: the 7 at index 2 here is the second item. The
  // strings change places too, with member 2, "Book", before member 0, the sheet, and member 1,
  // the cell range, last and without the "$ID/" prefix.
  const int32_t excelValues[7] = {1, 0, 7, 2, 3, 9, 1};
  std::copy(std::begin(excelValues), std::end(excelValues), excel->record.values);
  excel->record.members[0] = VKRef<VKObject>::adopt(new VKString("Sheet<1>"));
  excel->record.members[1] = VKRef<VKObject>::adopt(new VKString("A1:B2"));
  excel->record.members[2] = VKRef<VKObject>::adopt(new VKString("Book"));
  // The local variable keeps its reference, so the story has to take one of its own. Adopting the
  // same pointer a second time would release a single reference twice.
  story->record.excelImportPreferences = VKRef<VKObject>::retain(excel.get());
  auto word = VKRef<VKMSWordRTFImportPrefs>::adopt(new VKMSWordRTFImportPrefs());
  // Flags alternate; number 12, page break 1, table conversion 1, clash
  // resolutions 2 and 5 (unknown: the first name).
  const int32_t wordValues[16] = {1, 0, 12, 1, 1, 1, 0, 1, 2, 5, 1, 0, 1, 0, 1, 99};
  std::copy(std::begin(wordValues), std::end(wordValues), word->record.values);
  auto maps = VKRef<VKArray>::adopt(new VKArray());
  auto map = VKRef<VKMSWordRTFStyleMap>::adopt(new VKMSWordRTFStyleMap());
  map->record.importedStyle = VKRef<VKString>::adopt(new VKString("Heading 1"));
  map->record.documentStyle = VKRef<VKString>::adopt(new VKString("Title & Co"));
  maps->addObject(map.get());
  word->record.styleMaps = VKRef<VKObject>::retain(maps.get());
  story->record.wordRTFImportPreferences = VKRef<VKObject>::retain(word.get());
  story->record.linkedStoryOptions = 0x1 | 0x2 | 0x10;

  std::string part = fixture.write(story);
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
  // The expected text is built as one unbroken string, from the end of the Story tag to the start
  // of StoryPreference, so an extra, missing or misplaced item fails the comparison.
  std::string expected =
      "AppliedNamedGrid=\"n\">\n\t\t<Properties>\n\t\t\t<ExcelImportPreferences type=\"list\">\n";
  const std::vector<std::pair<const char *, const char *>> excelItems = {
      {"enumeration", "RightAlign"}, {"long", "7"},
      {"boolean", "false"},          {"enumeration", "ExcelFormatOnlyOnce"},
      {"boolean", "true"},           {"boolean", "true"},
      {"string", "$ID/Book"},        {"string", "$ID/Sheet&lt;1&gt;"},
      {"string", "A1:B2"},           {"long", "0"}};
  for (const auto &[type, value] : excelItems) {
    expected += std::string("\t\t\t\t<ListItem type=\"") + type + "\">" + value + "</ListItem>\n";
  }
  expected += "\t\t\t</ExcelImportPreferences>\n\t\t\t<WordRTFImportPreferences type=\"list\">\n";
  const std::vector<std::pair<const char *, const char *>> wordItems = {
      {"boolean", "true"},
      {"boolean", "false"},
      {"enumeration", "ColumnBreak"},
      {"boolean", "true"},
      {"enumeration", "UnformattedTabbedText"},
      {"boolean", "false"},
      {"boolean", "false"},
      {"boolean", "true"},
      {"enumeration", "ResolveClashAutoRename"},
      {"enumeration", "ResolveClashUseExisting"},
      {"boolean", "true"},
      {"boolean", "false"},
      {"boolean", "true"},
      {"boolean", "false"},
      {"boolean", "true"},
      {"boolean", "true"},
      {"long", "12"},
      {"boolean", "false"},
      {"boolean", "true"}};
  for (const auto &[type, value] : wordItems) {
    expected += std::string("\t\t\t\t<ListItem type=\"") + type + "\">" + value + "</ListItem>\n";
  }
  // The one style map becomes a list of two names, the imported style and then the document's. An
  // empty list follows it and is part of the expected output.
  expected +=
      "\t\t\t</WordRTFImportPreferences>\n\t\t\t<StyleMappingPreferences type=\"list\">\n"
      "\t\t\t\t<ListItem type=\"list\">\n"
      "\t\t\t\t\t<ListItem type=\"string\">Heading 1</ListItem>\n"
      "\t\t\t\t\t<ListItem type=\"string\">Title &amp; Co</ListItem>\n"
      "\t\t\t\t</ListItem>\n\t\t\t\t<ListItem type=\"list\">\n\t\t\t\t</ListItem>\n"
      "\t\t\t</StyleMappingPreferences>\n\t\t</Properties>\n\t\t<StoryPreference ";
  EXPECT_TRUE(contains(part, expected)) << part;
  // Without a link the options are not written; with one they follow the
  // story preference.
  EXPECT_FALSE(contains(part, "<LinkedStoryOption")) << part;
  // The link's presence is enough for the options to appear; the record is still empty at this
  // point.
  story->record.link = VKRef<VKObject>::adopt(new VKLinkFileInfo());
  part = fixture.write(story);
  EXPECT_TRUE(contains(
      part,
      "\t\t<LinkedStoryOption UpdateWhileSaving=\"true\" WarnOnUpdateOfEditedStory=\"false\" "
      "RemoveForcedLineBreaks=\"false\" ApplyStyleMappings=\"true\" />\n"))
      << part;
  // An empty link record names no file: no Link element.
  EXPECT_FALSE(contains(part, "<Link ")) << part;
  // The file the story was placed from is named after the export option.
  auto *link = static_cast<VKLinkFileInfo *>(story->record.link.get());
  link->record.Self = 0x2a1;
  link->record.LinkResourceURI = VKRef<VKString>::adopt(new VKString("file:/Texts/Chapter 1.docx"));
  link->record.StoredState = 4;  // Normal, as the readers give a placed text file
  part = fixture.write(story);
  const size_t option = part.find("<InCopyExportOption ");
  // The match starts at the two tabs, so element is the position of the first tab and not of the
  // tag.
  const size_t element = part.find("\t\t<Link Self=\"u2a1\" ");
  ASSERT_NE(element, std::string::npos) << part;
  // The Link must follow the export option and come before the first paragraph range.
  EXPECT_LT(option, element) << part;
  EXPECT_LT(element, part.find("<ParagraphStyleRange")) << part;
  // The space in the file name is escaped in the written address, while the record holds it plain.
  EXPECT_TRUE(contains(part, "LinkResourceURI=\"file:/Texts/Chapter%201.docx\"")) << part;
  // The "<" of the Link found stands at element + 2, after the two tabs. Starting at + 3 steps
  // past it, so a hit would be a second Link.
  EXPECT_EQ(part.find("<Link ", element + 3), std::string::npos) << part;
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "") << part;
  }
}

// Follows the status of writeStories through one run: nothing to write, nowhere to write, written,
// and a folder that cannot be made.
TEST(StoriesTest, WritesOnePartPerWrittenStoryIntoAFolder) {
  ardix::testing::TemporaryDirectory folder;
  StoryFixture fixture;
  IDMLWriter &writer = *fixture.subject.writer;
  // With no stories there is nothing to write, so the result is 0 although no output folder is
  // set. With a story present the same call gives kIDMLStatusNoOutput.
  EXPECT_EQ(writer.storyWriter->writeStories(), 0);
  fixture.add(makeStory(0x1a2, u"One"));
  VKStory *excluded = fixture.add(makeStory(0x1a3, u"Two"));
  // The flagged story stays in the dictionary and is passed over when the parts are written, so no
  // file may appear for it.
  excluded->record.storyFlags |= kVKStoryNotWritten;
  EXPECT_EQ(writer.storyWriter->writeStories(), kIDMLStatusNoOutput);
  writer.context.outputFolder =
      VKRef<VKFilePath>::adopt(new VKFilePath(folder.path().string(), true, false));
  writer.output.release();
  EXPECT_EQ(writer.storyWriter->writeStories(), 0);
  const auto stories = folder.path() / "Stories";
  EXPECT_TRUE(std::filesystem::exists(stories / "Story_u1a2.xml"));
  EXPECT_FALSE(std::filesystem::exists(stories / "Story_u1a3.xml"));
  std::stringstream content;
  content << std::ifstream(stories / "Story_u1a2.xml").rdbuf();
  EXPECT_TRUE(contains(content.str(), "<Content>One</Content>"));

  // A part that cannot be made fails the run.
  std::filesystem::remove_all(stories);
  // The stream is a temporary that closes at the end of the statement, so the file is in place
  // before the writer runs.
  std::ofstream(stories.string()) << "a file in the way";
  EXPECT_NE(writer.storyWriter->writeStories(), 0);
}

// A document that asks to stop at the given cancellation check.
class StoppingDocument : public vkReader::VKDocument {
 public:
  StoppingDocument() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {}
  // The answer is true for a single call and false again afterwards, so a writer that overlooked
  // it would go on to write the remaining stories and fail the test.
  bool isCancelled() override { return ++checks == stopAtCheck; }
  int checks = 0;
  int stopAtCheck = 0;

 protected:
  // Protected, so the object cannot be deleted or put on the stack from outside; the test holds it
  // through VKRef.
  ~StoppingDocument() override = default;
};

TEST(StoriesTest, ACancellationBetweenStoriesKeepsTheStoriesWritten) {
  ardix::testing::TemporaryDirectory folder;
  auto document = VKRef<StoppingDocument>::adopt(new StoppingDocument());
  VKInitDocumentDefaults(document->dataRec);
  VKCreateDefaultStylesAndSwatches(document->dataRec, 0);
  document->dataRec->stories = new VKBinaryDict();
  for (int32_t id : {0x1a1, 0x1a2, 0x1a3}) {
    VKRef<VKStory> story = makeStory(id, u"Text");
    document->dataRec->stories->setObjectForKey(story.get(), id, 0, 0);
  }
  VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  writer->context.outputFolder =
      VKRef<VKFilePath>::adopt(new VKFilePath(folder.path().string(), true, false));
  // The writer is expected to check once before each story, in the order of their ids. The third
  // check therefore falls before 0x1a3, with two parts already on disk. Counting starts with the
  // document, so another check earlier in the run would shift the stop to an earlier story.
  document->stopAtCheck = 3;
  // Cancelling has its own status, but the parts already written stay in the folder.
  EXPECT_EQ(writer->storyWriter->writeStories(), kIDMLStatusCancelled);
  const auto stories = folder.path() / "Stories";
  EXPECT_TRUE(std::filesystem::exists(stories / "Story_u1a1.xml"));
  EXPECT_TRUE(std::filesystem::exists(stories / "Story_u1a2.xml"));
  EXPECT_FALSE(std::filesystem::exists(stories / "Story_u1a3.xml"));
}

// A page-number marker shows the number of the page its frame stands on,
// not the document's page count; a frame on no page still shows the count.
// The items anchored at a marker are written in its place, whether their
// box is keyed by the text position or named by an anchored-items marker
// there (as the IDML reader keys its boxes).
TEST(StoriesTest, AnchoredItemsAreWrittenAtTheirMarker) {
  for (const bool keyedApart : {false, true}) {
    SCOPED_TRACE(keyedApart ? "box named by a marker" : "box keyed by its position");
    StoryFixture fixture;
    VKDocumentDataRec *record = fixture.subject.record();
    VKCreateDefaultObjectStyles(record, 0);
    // The marker 0xEF12 stands at position 1, between "A" and "B", which is the value of kPosition
    // below.
    VKStory *story = fixture.add(makeStory(0x50, std::u16string(u"A") + char16_t{0xEF12} + u"B"));
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(record));
    VKInitPageItemRecord(record, &item->record);
    item->record.Self = 0x51;
    item->record.classCode = kVKPageItemClassFrame;
    item->record.itemKind = kVKPageItemFrame;
    item->record.geometricBounds = VKRect{0, 0, 20, 30};
    auto box = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
    constexpr int32_t kPosition = 1;
    // In the first form the box holds the text position itself. In the second it holds an id that
    // is no position in this text, and the text marker with the same Self supplies position 1. The
    // two constants must stay equal or the box has no place.
    box->record.anchorID = keyedApart ? 0x414d0000 : kPosition;
    box->record.item = VKRef<VKObject>::retain(item.get());
    story->record.inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
    story->record.inlineBoxes->addObject(box.get());
    if (keyedApart) {
      auto marker = VKRef<VKTextMarker>::adopt(new VKTextMarker());
      marker->record.kind = 1;
      marker->record.position = kPosition;
      marker->record.Self = 0x414d0000;
      story->record.textMarkers = VKRef<VKArray>::adopt(new VKArray());
      story->record.textMarkers->addObject(marker.get());
    }
    const std::string part = fixture.write(story);
    ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
    // Exactly one copy is expected, so an item found by both routes must not be written twice. The
    // two checks after it place the item between the letters.
    EXPECT_EQ(countOf(part, "<Rectangle Self=\"u51\""), 1u) << part;
    EXPECT_LT(part.find("<Content>A</Content>"), part.find("<Rectangle"));
    EXPECT_LT(part.find("<Rectangle"), part.find("<Content>B</Content>"));
  }
}

TEST(StoriesTest, PageNumberMarkersShowTheirOwnPage) {
  // A frame on a page shows that page's number in its section's style; a
  // frame on no page shows the page count, or "<?>" without pages.
  struct Case {
    int32_t pageNumber;  // 0: the frame is on no page
    int32_t style;       // the section's numbering style; 0: no section
    int32_t pageCount;
    const char *shown;
  };
  const Case cases[] = {
      {1, 0, 5, "1"}, {3, 0, 5, "3"},         {3, kVKPageNumberLowerRoman, 5, "iii"},
      {0, 0, 5, "5"}, {0, 0, 0, "&lt;?&gt;"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.shown);
    StoryFixture fixture;
    fixture.subject.record()->pageCount = test.pageCount;
    // The page refers to this section by its address, so it must live until the story is written.
    // It is declared inside the loop and outlasts the write.
    VKSectionRec section;
    // With both first numbers at 1, page 3 is shown as the third number of the section, "iii" in
    // lower-case roman.
    section.firstPageNumber = 1;
    section.firstDisplayedNumber = 1;
    section.PageNumberStyle = test.style;
    auto page = VKRef<VKPageItem>::adopt(new VKPageItem(nullptr));
    page->record.pageNumber = test.pageNumber;
    // A page with no section shows its number in plain digits, as in the first two cases.
    if (test.style != 0) page->record.section = &section;
    auto frame = VKRef<VKPageItem>::adopt(new VKPageItem(nullptr));
    frame->record.itemKind = kVKPageItemTextFrame;
    frame->record.pageNumber = test.pageNumber;
    // For number 0 the frame gets no page, which leads to the page count: 5 pages show "5", and 0
    // pages show the escaped placeholder.
    if (test.pageNumber != 0) frame->record.page = page.get();
    VKStory *story = fixture.add(makeStory(0x300, std::u16string(u"Page ") + char16_t{24}));
    // The writer gets from the story to the page through its first frame. Without this link the
    // cases with a page number would show the page count.
    story->record.firstFrame = frame.get();
    auto *run = static_cast<VKAttributesRun *>(story->record.characterRuns->objectAtIndex(0));
    // Added to the run's other flags. Without it the marker is written as the processing
    // instruction seen in the first test, not as a number.
    run->record.lastValue |= 0x10;  // literal page numbers
    const std::string part = fixture.write(story);
    EXPECT_TRUE(contains(part, std::string("<Content>Page ") + test.shown + "</Content>")) << part;
  }
}

}  // namespace
