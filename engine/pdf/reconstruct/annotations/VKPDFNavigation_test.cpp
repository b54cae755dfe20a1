/*
 * Builds small PDFs in memory, reads them whole or for a range of pages, and checks the sections,
 * bookmarks, hyperlinks and comments left in the document data. navigationPDF writes the file,
 * ReadDocument opens and reads it, and helpers flatten the resulting objects into structs or
 * strings that can be compared at once. Page ids are handed out during the read, so the helpers
 * translate them into positions among the pages read. The last test needs no file and calls the
 * comment type function directly.
 */
#include "engine/pdf/reconstruct/annotations/VKPDFNavigation.h"
#include "engine/pdf/reconstruct/annotations/VKPDFComments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

using ardix::testing::documentSpreads;
using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;
using ardix::testing::spreadPages;

// Courier is one of the standard PDF fonts, so the page needs neither an embedded font nor a width
// table. Its fixed width lets the tests work out by hand which characters a rectangle covers.
constexpr const char *kCourier =
    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>";

// Pages 1 ... n are objects 4 + 2(n - 1) with their content in the next
// object; further objects are numbered from 100.
std::string navigationPDF(int32_t pageCount, const std::string &catalogExtra,
                          const std::vector<std::string> &pageExtras = {},
                          const std::vector<std::string> &contents = {},
                          const std::vector<std::string> &extraObjects = {}) {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  std::string kids;
  // Page 3, for example, is object 4 + 2 * 2 = 8 and its content is object 9.
  for (int32_t index = 0; index < pageCount; ++index)
    kids += std::to_string(4 + 2 * index) + " 0 R ";
  builder.addObject(
      2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
  for (int32_t index = 0; index < pageCount; ++index) {
    const auto at = static_cast<size_t>(index);
    // Both lists may be shorter than the page count: pages beyond their end get no extra entries
    // and an empty content stream.
    const std::string extra = at < pageExtras.size() ? pageExtras[at] : "";
    const std::string content = at < contents.size() ? contents[at] : "";
    builder.addObject(4 + 2 * index, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] " +
                                         extra + " /Contents " + std::to_string(5 + 2 * index) +
                                         " 0 R >>");
    // The length counts the content alone; the line break before endstream is not part of it.
    builder.addObject(5 + 2 * index, "<< /Length " + std::to_string(content.size()) +
                                         " >>\nstream\n" + content + "\nendstream");
  }
  // The first extra object is 100, the next 101 and so on, and the tests refer to them by these
  // numbers. Page objects stay below that up to 48 pages, whose last content is object 99.
  for (size_t index = 0; index < extraObjects.size(); ++index)
    builder.addObject(100 + static_cast<int>(index), extraObjects[index]);
  builder.endRevision();
  return builder.text();
}

// Reference to a page by its 1-based number: pageRef(4) is "10 0 R".
std::string pageRef(int32_t number) { return std::to_string(4 + 2 * (number - 1)) + " 0 R"; }

// Opens a PDF from bytes and reads it on construction; the tests look at status before they use
// the result. It holds the opened document, so pointers taken from data() are used only while it
// is in scope.
struct ReadDocument {
  explicit ReadDocument(const std::string &bytes, int32_t first = 0, int32_t last = 0)
      : opened(bytes) {
    // The page range goes into the context before prepareToRead and read, which work from it. With
    // the default 0 and 0 there is no limit and the whole file is read.
    VKPDFContext *context = opened.document->context();
    context->firstPage = first;
    context->lastPage = last;
    opened.document->prepareToRead();
    status = opened.document->read();
  }
  VKDocumentDataRec *data() const { return opened.document->dataRec; }
  VKPDFContext *context() const { return opened.document->context(); }
  // The ids of the pages read, in order.
  std::vector<int32_t> pageIDs() const {
    std::vector<int32_t> ids;
    for (VKSpread *spread : documentSpreads(data())) {
      for (VKPageItem *page : spreadPages(spread)) ids.push_back(page->record.Self);
    }
    return ids;
  }
  OpenedDocument opened;
  int32_t status = 0;
};

// What a section amounts to, without ids, so that an expected list can be written out literally.
// The comparison operator is what lets EXPECT_EQ compare whole vectors of these.
struct SectionSeen {
  int32_t pageIndex;  // 0-based among the pages read
  int32_t style;
  int32_t start;
  std::string prefix;
  bool operator==(const SectionSeen &other) const {
    return pageIndex == other.pageIndex && style == other.style && start == other.start &&
           prefix == other.prefix;
  }
};

std::vector<SectionSeen> sectionsOf(const ReadDocument &read) {
  std::vector<SectionSeen> seen;
  const std::vector<int32_t> pages = read.pageIDs();
  const VKBinaryDict *sections = read.data()->sections;
  // A missing dictionary and an empty one both give an empty list. Sections come in the
  // dictionary's own order, which the expected lists take to be page order.
  for (int64_t index = 0; sections != nullptr && index < sections->count(); ++index) {
    const auto *section = static_cast<const VKSection *>(sections->objectAtIndex(index));
    // A PageStart that is not among the pages read gives an index equal to the number of pages,
    // which no expected value matches.
    const auto page = std::find(pages.begin(), pages.end(), section->record.PageStart);
    seen.push_back({static_cast<int32_t>(page - pages.begin()), section->record.PageNumberStyle,
                    section->record.PageNumberStart,
                    section->record.SectionPrefix ? section->record.SectionPrefix->cString() : ""});
  }
  return seen;
}

TEST(VKPDFSections, PageLabelRangesBecomeSections) {
  // The keys in /Nums are 0-based page indexes, so they compare directly with pageIndex. In the
  // third case the label at key 1 is on page 2 with start 2, just what follows page 1 numbered
  // from 1, so it adds no section; the same holds for the two after it. In the last case key 9
  // means page 10, beyond the six pages.
  const struct {
    const char *nums;
    std::vector<SectionSeen> expected;
  } cases[] = {
      {"0 << /S /D >>", {}},
      {"0 << /S /r >> 3 << /S /D >>",
       {{0, kVKPageNumberLowerRoman, 1, ""}, {3, kVKPageNumberArabic, 1, ""}}},
      // One label per page, each carrying the numbering on.
      {"0 << /S /R >> 1 << /S /R /St 2 >> 2 << /S /R /St 3 >> 3 << /S /R /St 4 >>",
       {{0, kVKPageNumberUpperRoman, 1, ""}}},
      {"0 << /S /A /P (App-) /St 3 >> 5 << /S /a >>",
       {{0, kVKPageNumberUpperLetters, 3, "App-"}, {5, kVKPageNumberLowerLetters, 1, ""}}},
      // Prefixes alone are numbered in decimal: the first is the default.
      {"0 << /P () /St 1 >> 2 << /S /r >> 4 << /P () >>",
       {{2, kVKPageNumberLowerRoman, 1, ""}, {4, kVKPageNumberArabic, 1, ""}}},
      // A range past the last page is left out.
      {"0 << /S /r >> 9 << /S /D >>", {{0, kVKPageNumberLowerRoman, 1, ""}}},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.nums);
    ReadDocument read(navigationPDF(6, std::string("/PageLabels << /Nums [") + test.nums + "] >>"));
    ASSERT_EQ(read.status, 0);
    EXPECT_EQ(sectionsOf(read), test.expected);
    // Made once: a second call changes nothing.
    VKPDFMakeSections(read.context());
    EXPECT_EQ(sectionsOf(read).size(), test.expected.size());
  }
}

TEST(VKPDFSections, APartialReadShiftsTheRanges) {
  ReadDocument read(navigationPDF(10, "/PageLabels << /Nums [0 << /S /D >>] >>"), 5, 10);
  ASSERT_EQ(read.status, 0);
  // Pages 5 to 10 are 10 - 5 + 1 = 6 pages.
  ASSERT_EQ(read.pageIDs().size(), 6u);
  // The only label starts on page 1, before the read. It moves to the first page read and its
  // start becomes 1 + (5 - 1) = 5, so it is no longer the default numbering and needs a section.
  EXPECT_EQ(sectionsOf(read), (std::vector<SectionSeen>{{0, kVKPageNumberArabic, 5, ""}}));

  // A range that starts inside the pages read moves with them.
  ReadDocument later(navigationPDF(10, "/PageLabels << /Nums [0 << /S /r >> 6 << /S /D >>] >>"), 5,
                     10);
  // The Roman range is carried to page 5 in the same way. Key 6 is page 7, which becomes position
  // 7 - 5 + 1 = 3, index 2, and keeps its start of 1.
  EXPECT_EQ(sectionsOf(later), (std::vector<SectionSeen>{{0, kVKPageNumberLowerRoman, 5, ""},
                                                         {2, kVKPageNumberArabic, 1, ""}}));
}

// The bookmark tree as "name(page index: children)" texts.
std::string bookmarkTree(const ReadDocument &read, const VKBookmark *bookmark) {
  const VKDocumentDataRec *data = read.data();
  std::string text = bookmark->record.Name->cString();
  const std::vector<int32_t> pages = read.pageIDs();
  for (int64_t index = 0;
       data->hyperlinkDestinations && index < data->hyperlinkDestinations->count(); ++index) {
    const auto *destination = static_cast<const VKHyperlinkDestination *>(
        data->hyperlinkDestinations->objectAtIndex(index));
    // The destination belongs to the bookmark when its ownID equals the bookmark's destinationID;
    // the array may hold other destinations too.
    if (destination->record.ownID != bookmark->record.destinationID) continue;
    // A page id that was not found prints as the number of pages read, so a wrong page shows up in
    // the text.
    const auto page = std::find(pages.begin(), pages.end(), destination->record.DestinationPage);
    text += "@" + std::to_string(page - pages.begin());
  }
  const VKData *children = bookmark->record.children.get();
  if (children != nullptr) {
    text += "(";
    for (int64_t index = 0; index < children->count(); ++index) {
      // The children are stored as a packed array of 32-bit ids, and count() is the number of ids,
      // not of bytes.
      const int32_t id = reinterpret_cast<const int32_t *>(children->bytes())[index];
      // Each id has to be present in the bookmarks dictionary, since the recursion reads the
      // result at once. The blank after every child explains the one before the closing bracket in
      // the expected texts.
      text +=
          bookmarkTree(read, static_cast<const VKBookmark *>(data->bookmarks->objectForKey(id))) +
          " ";
    }
    text += ")";
  }
  return text;
}

std::string topBookmarks(const ReadDocument &read) {
  std::string text;
  const VKBinaryDict *bookmarks = read.data()->bookmarks;
  for (int64_t index = 0; bookmarks != nullptr && index < bookmarks->count(); ++index) {
    const auto *bookmark = static_cast<const VKBookmark *>(bookmarks->objectAtIndex(index));
    // The dictionary holds nested bookmarks beside the top-level ones. Without this test a child
    // would be printed twice, under its parent and on its own.
    if (bookmark->record.topLevel == 1) text += bookmarkTree(read, bookmark) + "; ";
  }
  return text;
}

// Outline 100: A (page 1) with A1 (page 4, open) and A2 (no destination), then
// B (page 6) with B1 (page 2) and B2 (page 5).
std::string outlinePDF() {
  // Writes one outline item. An empty page leaves out /Dest altogether, which is how A2 comes to
  // have no destination.
  auto item = [](const std::string &title, const std::string &links, const std::string &page) {
    return "<< /Title (" + title + ") " + links +
           (page.empty() ? "" : " /Dest [" + page + " /Fit]") + " >>";
  };
  // The list below starts at object 100, so the items are 101 for A, 102 and 103 for its children,
  // 104 for B, and 105 and 106 for B's children. The links between them depend on this order.
  return navigationPDF(
      6, "/Outlines 100 0 R", {}, {},
      {"<< /Type /Outlines /First 101 0 R /Last 104 0 R >>",
       item("A", "/Parent 100 0 R /Next 104 0 R /First 102 0 R /Last 103 0 R", pageRef(1)),
       item("A1", "/Parent 101 0 R /Next 103 0 R /Count 1", pageRef(4)),
       item("A2", "/Parent 101 0 R /Count -1", ""),
       item("B", "/Parent 100 0 R /First 105 0 R /Last 106 0 R", pageRef(6)),
       item("B1", "/Parent 104 0 R /Next 106 0 R", pageRef(2)),
       item("B2", "/Parent 104 0 R", pageRef(5))});
}

TEST(VKPDFBookmarks, TheOutlineBecomesNestedBookmarksOfThePagesRead) {
  ReadDocument whole(outlinePDF());
  ASSERT_EQ(whole.status, 0);
  // A2 has no destination and takes the page of its parent A, hence the 0. The other numbers are
  // the PDF pages less one, because the whole file was read.
  EXPECT_EQ(topBookmarks(whole), "A@0(A1@3 A2@0 ); B@5(B1@1 B2@4 ); ");
  // Top-level bookmarks are open; a nested one is open when its /Count is
  // positive.
  std::string open;
  const VKBinaryDict *bookmarks = whole.data()->bookmarks;
  for (int64_t index = 0; index < bookmarks->count(); ++index) {
    const auto *bookmark = static_cast<const VKBookmark *>(bookmarks->objectAtIndex(index));
    if (bookmark->record.open != 0) open += std::string(bookmark->record.Name->cString()) + " ";
  }
  // A2 has a negative count and B1 and B2 have none, so these three stay closed.
  EXPECT_EQ(open, "A A1 B ");

  // Pages 3 to 5: A and B lie outside, and so does B1, which ends B's
  // children before B2.
  ReadDocument part(outlinePDF(), 3, 5);
  ASSERT_EQ(part.status, 0);
  // A is on page 1 and is refused before its children are looked at, so A1 is left out with it
  // although page 4 was read. B on page 6 goes the same way, together with B2 on page 5.
  EXPECT_EQ(topBookmarks(part), "");
  // Three pages were read, so position 3 is the last that has an id. Positions count the pages
  // read: PDF page 4 is position 2 here.
  EXPECT_EQ(VKPDFPageIDAtIndex(part.context(), 4), 0);
  EXPECT_NE(VKPDFPageIDAtIndex(part.context(), 3), 0);
}

TEST(VKPDFLinks, LinkAnnotationsBecomeHyperlinksOfTheTextUnderThem) {
  // Courier 10: every character is 6 pt wide. "abc def" from x 100 on the
  // first line, "go there" from x 100 on the second, "no code" on the third.
  const std::string content =
      "BT /F1 10 Tf 100 250 Td (abc def) Tj 0 -40 Td (go there) Tj 0 -40 Td (no code) Tj ET";
  // The numbers follow the order of the four link objects given below.
  const std::string annots = "/Annots [100 0 R 101 0 R 102 0 R 103 0 R]";
  ReadDocument read(navigationPDF(
      2, "", {std::string(kCourier) + " " + annots}, {content},
      {// 2 pt left of "a" to 2 pt past the start of "d".
       "<< /Subtype /Link /Rect [98 245 126 260] /A << /S /URI /URI (http://example.com/a) >> >>",
       "<< /Subtype /Link /Rect [99 205 148 220] /Dest [" + pageRef(2) + " /Fit] >>",
       "<< /Subtype /Link /Rect [99 165 142 180] /A << /S /URI /URI (JavaScript:alert(1)) >> >>",
       "<< /Subtype /Link /Rect [99 165 142 180] /A << /S /Launch /F (x.sh) >> >>"}));
  ASSERT_EQ(read.status, 0);
  const VKDocumentDataRec *data = read.data();
  ASSERT_NE(data->hyperlinkSources, nullptr);
  // Four links but two sources: the one with a script as its URI and the one with a launch action
  // leave none.
  ASSERT_EQ(data->hyperlinkSources->count(), 2);
  auto sourceAt = [&](int64_t index) {
    return static_cast<const VKHyperlinkSource *>(data->hyperlinkSources->objectAtIndex(index));
  };
  // Reads the source's range back from its story. The range is half-open, end being the first unit
  // after it, and narrowing to char loses nothing because the text is ASCII.
  auto storyText = [&](const VKHyperlinkSource *source) {
    const auto *story =
        static_cast<const VKStory *>(data->stories->objectForKey(source->record.sourceStory));
    const auto *units = reinterpret_cast<const char16_t *>(story->record.text->bytes());
    std::string text;
    for (int32_t index = source->record.start; index < source->record.end; ++index)
      text.push_back(static_cast<char>(units[index]));
    return text;
  };
  const VKHyperlinkSource *url = sourceAt(0);
  // From x 100 at 6 pt a character, "abc " ends at 124. The rectangle ends at 126 and covers only
  // 2 of the 6 pt of "d", which is therefore not taken.
  EXPECT_EQ(storyText(url), "abc ");
  EXPECT_EQ(url->record.kindValue, kVKDestinationURL);
  const VKHyperlinkSource *page = sourceAt(1);
  // Eight characters from x 100 end at 100 + 8 * 6 = 148, exactly the right edge of the rectangle.
  EXPECT_EQ(storyText(page), "go there");
  EXPECT_EQ(page->record.kindValue, kVKDestinationPage);
  // The PDF page number of the target, from which VKPDFResolveLinkPages finds the page id that is
  // checked below.
  EXPECT_EQ(page->record.origin, 2);
  EXPECT_EQ(page->record.useCount, 1);

  const std::vector<int32_t> pages = read.pageIDs();
  ASSERT_EQ(pages.size(), 2u);
  // The checks in the loop run only on a match, so without these flags a missing destination would
  // pass unnoticed.
  bool urlFound = false;
  bool pageFound = false;
  for (int64_t index = 0; index < data->hyperlinkDestinations->count(); ++index) {
    const auto *destination = static_cast<const VKHyperlinkDestination *>(
        data->hyperlinkDestinations->objectAtIndex(index));
    if (destination->record.source == url->record.Source) {
      urlFound = true;
      EXPECT_STREQ(destination->record.DestinationURL->cString(), "http://example.com/a");
    }
    if (destination->record.source == page->record.Source) {
      pageFound = true;
      EXPECT_EQ(destination->record.DestinationPage, pages[1]);
      EXPECT_STREQ(destination->record.Name->cString(), ".2");
    }
  }
  EXPECT_TRUE(urlFound);
  EXPECT_TRUE(pageFound);
  const auto *look = static_cast<const VKHyperlinkAppearance *>(data->hyperlinks->objectAtIndex(1));
  EXPECT_STREQ(look->record.nameCopy->cString(), "Hyperlink02");
}

TEST(VKPDFComments, MarkupAnnotationsBecomeCommentsWithRepliesAndDestinations) {
  const std::string content = "BT /F1 10 Tf 100 250 Td (abc def) Tj ET";
  ReadDocument read(navigationPDF(
      2, "",
      {std::string(kCourier) + " /Annots [100 0 R]",
       "/Annots [101 0 R 102 0 R 103 0 R 104 0 R 105 0 R 106 0 R 107 0 R]"},
      {content},
      {// Over "def" of page 1.
       "<< /Subtype /Highlight /Rect [123 245 143 260] /QuadPoints [124 260 142 260 124 245 142 "
       "245] "
       "/T (Ann) /Contents (Check) /M (D:20240102030405Z) >>",
       // Page 2: a note, a reply to it, and a reply that comes before its
       // note (object 104).
       "<< /Subtype /Text /Rect [10 10 30 30] /T (Ann) /Contents (Why?) >>",
       "<< /Subtype /Text /Rect [10 10 30 30] /T (Bob) /Contents (Because) /IRT 101 0 R >>",
       "<< /Subtype /Text /Rect [40 10 60 30] /T (Cy) /Contents (Early) /IRT 104 0 R >>",
       "<< /Subtype /Text /Rect [40 40 60 60] /Contents (Late) >>",
       "<< /Subtype /Circle /Rect [100 140 200 200] /BS << /W 1 >> >>",
       "<< /Subtype /Stamp /Rect [10 200 60 230] /Subj (Approved) >>",
       "<< /Subtype /Line /Rect [0 0 100 100] /L [10 20 90 80] /IT /LineArrow >>"}));
  ASSERT_EQ(read.status, 0);
  const VKDocumentDataRec *data = read.data();
  ASSERT_NE(data->pdfComments, nullptr);
  std::vector<const VKPDFComment *> comments;
  // Eight annotations give seven comments. The reply to the first note is stored within that note,
  // while the reply that precedes its note in the list becomes a comment of its own.
  for (int64_t index = 0; index < data->pdfComments->count(); ++index)
    comments.push_back(static_cast<const VKPDFComment *>(data->pdfComments->objectAtIndex(index)));
  // Highlight, note with its reply, early reply, late note, circle, stamp,
  // line.
  ASSERT_EQ(comments.size(), 7u);
  const VKPDFCommentRec &highlight = comments[0]->record;
  EXPECT_EQ(highlight.type, 1);
  EXPECT_STREQ(highlight.reviewer->cString(), "Ann");
  EXPECT_STREQ(highlight.content->cString(), "Check");
  EXPECT_NE(highlight.date, 0);
  ASSERT_NE(data->pdfCommentTextDestinations, nullptr);
  const auto *text = static_cast<const VKPDFCommentTextDestination *>(
      data->pdfCommentTextDestinations->objectForKey(highlight.destinationID));
  ASSERT_NE(text, nullptr);
  // The highlight runs from x 124 to 142. With text from x 100 and 6 pt a character that is (124 -
  // 100) / 6 = 4 and (142 - 100) / 6 = 7, the end being exclusive.
  EXPECT_EQ(text->record.startIndex, 4);
  EXPECT_EQ(text->record.endIndex, 7);

  const VKPDFCommentRec &note = comments[1]->record;
  EXPECT_EQ(note.type, 0);
  // The replies are held through a more general type, so the cast also checks that they are a
  // dictionary.
  const auto *replies = dynamic_cast<const VKBinaryDict *>(note.replies.get());
  ASSERT_NE(replies, nullptr);
  ASSERT_EQ(replies->count(), 1);
  const auto *reply = static_cast<const VKPDFCommentReply *>(replies->objectAtIndex(0));
  EXPECT_STREQ(reply->record.reviewer->cString(), "Bob");
  EXPECT_STREQ(reply->record.content->cString(), "Because");
  EXPECT_STREQ(comments[2]->record.content->cString(), "Early");
  EXPECT_STREQ(comments[3]->record.content->cString(), "Late");
  ASSERT_NE(data->pdfCommentPageDestinations, nullptr);
  const auto *page = static_cast<const VKPDFCommentPageDestination *>(
      data->pdfCommentPageDestinations->objectForKey(note.destinationID));
  ASSERT_NE(page, nullptr);
  // The note lies on the second page, where there is no text, and its destination names the page
  // itself.
  EXPECT_EQ(page->record.pageID, read.pageIDs()[1]);

  const VKPDFCommentRec &circle = comments[4]->record;
  EXPECT_EQ(circle.type, 11);
  const auto *shape = dynamic_cast<const VKShape *>(circle.pathGeometry.get());
  ASSERT_NE(shape, nullptr);
  EXPECT_NE(shape->record.flags & kVKShapeEllipse, 0);
  const auto *path = static_cast<const VKPath *>(shape->record.paths->objectAtIndex(0));
  const auto *points = reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
  ASSERT_EQ(path->record.points->count(), 5);
  // The x is the middle of the rectangle, (100 + 200) / 2. The y counts down from the top of the
  // 300 pt page: the upper edge at 200 becomes 100, and the outline begins 1 pt further in.
  EXPECT_DOUBLE_EQ(points[0].anchor.x, 150);
  EXPECT_DOUBLE_EQ(points[0].anchor.y, 101);
  EXPECT_NEAR(points[0].rightDirection.x - 150, 27.44, 1e-9);
  EXPECT_NEAR(points[1].rightDirection.y - points[1].anchor.y, 16.25, 1e-9);

  const VKPDFCommentRec &stamp = comments[5]->record;
  EXPECT_EQ(stamp.type, 16);
  // The stamp has no /Contents, so its text comes from the subject.
  EXPECT_STREQ(stamp.content->cString(), "Approved");
  EXPECT_EQ(stamp.content->tag(), kVKStringTagBuiltInName);

  const VKPDFCommentRec &line = comments[6]->record;
  EXPECT_EQ(line.type, 14);
  const auto *lineShape = dynamic_cast<const VKShape *>(line.pathGeometry.get());
  ASSERT_NE(lineShape, nullptr);
  const auto *linePath = static_cast<const VKPath *>(lineShape->record.paths->objectAtIndex(0));
  const auto *ends = reinterpret_cast<const VKPathPoint *>(linePath->record.points->bytes());
  // The ends keep their x, and y is turned over against the page height: 300 - 20 = 280 and 300 -
  // 80 = 220.
  EXPECT_DOUBLE_EQ(ends[0].anchor.x, 10);
  EXPECT_DOUBLE_EQ(ends[0].anchor.y, 280);
  EXPECT_DOUBLE_EQ(ends[1].anchor.x, 90);
  EXPECT_DOUBLE_EQ(ends[1].anchor.y, 220);
}

TEST(VKPDFComments, TheAppearanceGivesTheOutlineAndTheCallout) {
  const std::string content = "BT /F1 10 Tf 100 250 Td (abc def) Tj ET";
  // The form's box is 50 by 40, the size of the square's rectangle, so the drawing is moved by
  // (100, 100) without scaling. Its tip at (25, 40) lands on (125, 140).
  const std::string triangle = "0 0 m 50 0 l 25 40 l h S";
  // Here too the box, 110 by 25, has the size of the annotation's rectangle, and the shift is (90,
  // 240). The start at (5, 5) lands on (95, 245).
  const std::string callout = "5 5 m 100 20 l S";
  ReadDocument read(navigationPDF(
      1, "", {std::string(kCourier) + " /Annots [100 0 R 101 0 R]"}, {content},
      {// A square whose appearance draws a triangle.
       "<< /Subtype /Square /Rect [100 100 150 140] /AP << /N 102 0 R >> >>",
       // A free text over the text, its callout drawn first.
       "<< /Subtype /FreeText /Rect [90 240 200 265] /Contents (Note) /AP << /N 103 0 R >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 50 40] /Length " +
           std::to_string(triangle.size()) + " >>\nstream\n" + triangle + "\nendstream",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 110 25] /Length " +
           std::to_string(callout.size()) + " >>\nstream\n" + callout + "\nendstream"}));
  ASSERT_EQ(read.status, 0);
  const VKDocumentDataRec *data = read.data();
  ASSERT_NE(data->pdfComments, nullptr);
  ASSERT_EQ(data->pdfComments->count(), 2);
  const VKPDFCommentRec &square =
      static_cast<const VKPDFComment *>(data->pdfComments->objectAtIndex(0))->record;
  const auto *shape = dynamic_cast<const VKShape *>(square.pathGeometry.get());
  ASSERT_NE(shape, nullptr);
  const auto *path = static_cast<const VKPath *>(shape->record.paths->objectAtIndex(0));
  const auto *points = reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
  // Three corners, as drawn, where the annotation's own data would give four.
  ASSERT_EQ(path->record.points->count(), 3);
  EXPECT_NEAR(points[2].anchor.x, 125, 1e-6);
  // Comment geometry measures y downwards from the top of the page, so the tip at 140 is expected
  // at 160.
  EXPECT_NEAR(points[2].anchor.y, 300 - 140, 1e-6);

  const VKPDFCommentRec &note =
      static_cast<const VKPDFComment *>(data->pdfComments->objectAtIndex(1))->record;
  // The line drawn in the appearance is not kept as an outline of the comment; it shows only in
  // the target point of the destination.
  EXPECT_EQ(note.pathGeometry.get(), nullptr);
  ASSERT_NE(data->pdfCommentPageItemDestinations, nullptr);
  const auto *target = static_cast<const VKPDFCommentPageItemDestination *>(
      data->pdfCommentPageItemDestinations->objectForKey(note.destinationID));
  ASSERT_NE(target, nullptr);
  // The callout's start, in spread coordinates (the page's half height up).
  EXPECT_NEAR(target->record.targetPoint[0], 95, 1e-6);
  // From the top of the page the point is at 300 - 245 = 55, and less half the page height that is
  // -95.
  EXPECT_NEAR(target->record.targetPoint[1], 300 - 245 - 150, 1e-6);
}

TEST(VKPDFComments, CommentTypesFollowSubjectAndIntent) {
  // The first two rows show that the subject is compared with regard to case: "Callout" and
  // "callout" give different types. The two caret rows differ only in their intent.
  const struct {
    int32_t kind;
    const char16_t *subject;
    const char16_t *intent;
    int32_t type;
  } cases[] = {{kVKPDFAnnotFreeText, u"Callout", u"", 15},
               {kVKPDFAnnotFreeText, u"callout", u"", 8},
               {kVKPDFAnnotFreeText, u"Typewritten Text", u"", 7},
               {kVKPDFAnnotCaret, u"", u"Replace", 5},
               {kVKPDFAnnotCaret, u"", u"", 6},
               {kVKPDFAnnotPolygon, u"", u"PolygonCloud", 18},
               {kVKPDFAnnotPolyLine, u"", u"", 17},
               {kVKPDFAnnotSquiggly, u"", u"", 3},
               {kVKPDFAnnotWidget, u"", u"", 19}};
  for (const auto &test : cases) {
    // A new annotation for each row, so no subject or intent carries over from the one before.
    VKPDFAnnotation annotation;
    annotation.kind = test.kind;
    annotation.subject = test.subject;
    annotation.intent = test.intent;
    EXPECT_EQ(VKPDFCommentTypeOf(&annotation), test.type) << test.kind;
  }
}

}  // namespace
