/*
 * Checks the XML text produced for pages: names, attribute order, colours, margins with column
 * positions, numbering descriptors and guides. Each case builds a small document in memory,
 * changes fields of the page record directly, has the spread writer write a page or a spread, and
 * searches the captured text. Nothing is read from disk. Exact strings are compared, so a change
 * in spacing or attribute order can fail a case even where the XML means the same.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"

namespace {

using ardix::testing::attributeOf;
using ardix::testing::countOf;
using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

// A writer on a document with one spread of one page (612 by 792 points,
// margins 36) whose page is at hand.
struct PageFixture {
  // The document defaults are filled in before the spread is added, so the builder finds them in
  // place.
  explicit PageFixture(int32_t target = 0) : subject(target) {
    VKDocumentDataRec *record = subject.record();
    record->documentPreference.PageWidth = 612;
    record->documentPreference.PageHeight = 792;
    record->marginPreference.ColumnCount = 1;
    record->marginPreference.ColumnGutter = 12;
    spread = VKAddSpread(subject.document.get());
    page = static_cast<VKPageItem *>(spread->record.pageLayer->record.items->objectAtIndex(0));
  }

  // The text is copied before the stream is cleared, so a case can write the page twice and judge
  // each result alone.
  std::string writePage() {
    subject.writer->spreadWriter->writePage(spread, page);
    std::string part = subject.output();
    subject.stream->captured.clear();
    return part;
  }

  // Declared first, so it exists when the constructor body runs. The two pointers below are
  // borrowed from its document and are not released here.
  WriterWithStream subject;
  VKSpread *spread;
  VKPageItem *page;
};

// The section begins at page 5 with number 1, so absolute page 7 is number 7 - 5 + 1 = 3, shown as
// iii, 0003, III, 03 or 3 by style, and page 8 is number 4, shown as d. Page 3 lies before the
// section and would give -1; the expected name is that of number 1.
TEST(PagesTest, NamesPagesBySectionStyle) {
  const struct {
    int32_t style;
    int32_t absolute;
    const char *name;
  } cases[] = {
      {19479, 7, "iii"}, {19476, 7, "0003"}, {19478, 7, "III"}, {19481, 8, "d"},
      {19482, 7, "03"},  {19474, 7, "3"},    {19479, 3, "i"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.name);
    PageFixture fixture;
    // The page record points at this local, so it must live until the page has been written.
    VKSectionRec section;
    section.firstPageNumber = 5;
    section.PageNumberStart = 1;
    section.PageNumberStyle = test.style;
    fixture.page->record.section = &section;
    fixture.page->record.pageNumber = test.absolute;
    const std::string part = fixture.writePage();
    EXPECT_EQ(attributeOf(part, "Name"), test.name);
  }
}

// Without a section the page number itself becomes the name and the numbering style falls back to
// Arabic.
TEST(PagesTest, WritesADescriptorDefaultsAndTrapPresetWithoutSection) {
  PageFixture fixture;
  fixture.page->record.pageNumber = 4;
  const std::string part = fixture.writePage();
  EXPECT_NE(part.find("<Descriptor type=\"list\">\n"
                      "\t\t\t\t\t<ListItem type=\"string\"></ListItem>\n"
                      "\t\t\t\t\t<ListItem type=\"enumeration\">Arabic</ListItem>\n"
                      "\t\t\t\t\t<ListItem type=\"boolean\">true</ListItem>\n"
                      "\t\t\t\t\t<ListItem type=\"boolean\">false</ListItem>\n"
                      "\t\t\t\t\t<ListItem type=\"long\">4</ListItem>\n"
                      "\t\t\t\t\t<ListItem type=\"string\"></ListItem>\n"
                      "\t\t\t\t</Descriptor>"),
            std::string::npos);
  EXPECT_EQ(attributeOf(part, "AppliedTrapPreset"), "TrapPreset/$ID/kDefaultTrapStyleName");
  EXPECT_EQ(attributeOf(part, "Name"), "4");
  EXPECT_EQ(attributeOf(part, "AppliedMaster"), "n");
  // xmlFreeDoc accepts null, so a failed parse is reported by the expectation and does not crash
  // the test.
  xmlDocPtr parsed = parseXML(part);
  EXPECT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);
}

// The second attribute is enough to tell the orders apart, as it differs with the target version
// and between pages and master pages.
TEST(PagesTest, OrdersPageAttributesByTargetAndPageKind) {
  const struct {
    int32_t target;
    bool master;
    const char *second;
  } cases[] = {
      {3328, false, "TabOrder"},
      {3088, false, "LayoutRule"},  // no section and no alternate layout
      {3328, true, "AppliedAlternateLayout"},
      {3344, true, "TabOrder"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.target);
    PageFixture fixture(test.target);
    if (test.master) {
      fixture.subject.writer->spreadWriter->writeMasterPage(fixture.spread, fixture.page);
    } else {
      fixture.subject.writer->spreadWriter->writePage(fixture.spread, fixture.page);
    }
    const std::string &part = fixture.subject.output();
    // The match starts at the space before Self, and 7 is the length of that space, the name, the
    // equals sign and the opening quote. The search therefore goes on inside the value, finds its
    // closing quote, and the next space starts the second attribute, whose name ends at the equals
    // sign.
    const size_t self = part.find(" Self=\"");
    const size_t next = part.find(' ', part.find('"', self + 7));
    EXPECT_EQ(part.substr(next + 1, part.find('=', next) - next - 1), test.second);
  }
}

TEST(PagesTest, NamesPageColours) {
  const struct {
    int32_t index;
    const char *name;
  } cases[] = {{-1, "UseMasterColor"}, {0, "Nothing"}, {24, "LightBlue"}, {25, "Red"}, {5, ""}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.index);
    PageFixture fixture;
    // Colour indexes count from this base: 24 is the first colour, LightBlue, and 25 the next,
    // Red. Index 5 is neither special nor at or above the base, so its element is written with
    // empty text.
    fixture.subject.record()->uiColorBase = 24;
    fixture.page->record.secondID = test.index;
    const std::string part = fixture.writePage();
    EXPECT_NE(
        part.find(std::string("<PageColor type=\"enumeration\">") + test.name + "</PageColor>"),
        std::string::npos);
  }
}

// The page is 612 wide with margins of 36, which leaves 540. Two gutters of 12 leave 516, so each
// of three columns is 172 wide: 0 to 172, 184 to 356 and 368 to 540.
TEST(PagesTest, ComputesOrCopiesColumnPositions) {
  PageFixture fixture;
  // This reference points into the column data that is replaced by an empty reference further
  // down, so it must not be used after that.
  VKColumnDataRec &columns = fixture.page->record.rare->columnData->record;
  columns.ColumnCount = 3;
  columns.positionsValid = 0;
  std::string part = fixture.writePage();
  EXPECT_NE(part.find("<MarginPreference ColumnCount=\"3\" ColumnGutter=\"12\" Top=\"36\" "
                      "Bottom=\"36\" Left=\"36\" Right=\"36\" ColumnDirection=\"Horizontal\" "
                      "ColumnsPositions=\"0 172 184 356 368 540\" />"),
            std::string::npos);

  // Custom positions are copied, never read past the stored pairs.
  columns.positionsValid = 1;
  part = fixture.writePage();
  EXPECT_EQ(attributeOf(part, "ColumnsPositions"), "0 540");

  // With no column data the document's margin preference applies: one column over the whole 540
  // points.
  fixture.page->record.rare->columnData = VKRef<VKColumnData>();
  part = fixture.writePage();
  EXPECT_EQ(attributeOf(part, "ColumnsPositions"), "0 540");
  EXPECT_EQ(attributeOf(part, "ColumnCount"), "1");
}

TEST(PagesTest, WritesSpreadGuidesOnceAndPageGuidesUnderTheirPage) {
  PageFixture fixture;
  VKPageItem *second = VKAddPageToSpread(fixture.subject.document.get(), fixture.spread, 0);
  // Neither page is a left page: the spread's guides still go under the
  // first one only.
  second->record.indexInSpread = 0;
  auto *layer = static_cast<VKSpreadLayer *>(fixture.spread->record.guideLayers->objectAtIndex(0));
  // Stores the guide record as the bytes of the item's buffer. The owner decides where the guide
  // is written: the spread's id or the id of one page. The reference from new is dropped once the
  // layer's array has the item.
  auto addGuide = [&](int32_t self, int32_t owner, double location) {
    auto *guide = new VKPageItem(fixture.subject.record());
    guide->record.classCode = kVKPageItemClassGuide;
    VKGuideRec record;
    record.Self = self;
    record.ownerID = owner;
    record.Location = location;
    record.Orientation = kVKGuideVertical;
    record.ViewThreshold = 0.5;
    guide->record.rare->buffer = VKRef<VKData>::adopt(new VKData(&record, sizeof record));
    layer->record.items->addObject(guide);
    guide->release();
  };
  addGuide(0x101, fixture.spread->record.Self, 10);
  addGuide(0x102, fixture.spread->record.Self, 20);
  addGuide(0x103, second->record.Self, 30);

  fixture.subject.writer->spreadWriter->writeSpread(fixture.spread);
  const std::string &part = fixture.subject.output();
  EXPECT_EQ(countOf(part, "<Guide Self=\"u101\""), 1u);
  EXPECT_EQ(countOf(part, "<Guide Self=\"u103\""), 1u);
  // Reverse of the stored order, under the first page.
  EXPECT_LT(part.find("u102"), part.find("u101"));
  // The inner search starts one character past the first page tag and so finds the second. The
  // space in the pattern keeps PageColor elements from matching.
  EXPECT_LT(part.find("u101"), part.find("<Page ", part.find("<Page ") + 1));
  EXPECT_GT(part.find("u103"), part.find("<Page ", part.find("<Page ") + 1));
  // The threshold is stored as a fraction and written as a percentage: 0.5 becomes 50.
  EXPECT_NE(part.find("<Guide Self=\"u101\" OverriddenPageItemProps=\"\" Orientation=\"Vertical\" "
                      "Location=\"10\" FitToPage=\"false\" ViewThreshold=\"50\""),
            std::string::npos);
  xmlDocPtr parsed = parseXML(part);
  EXPECT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);
}

}  // namespace
