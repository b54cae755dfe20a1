/*
 * Builds small document models in memory, runs the navigation and designmap writers over them, and
 * compares the XML they emit with expected tags and attributes. Each test fills the data record
 * behind a WriterWithStream, calls one or more writers, then reads the collected text through
 * output(). Nothing is written until a writer is called, so the model must be complete first. The
 * stream keeps adding to the same text, so a test that checks calls separately clears it in
 * between. The helpers at the top create the model objects and the lists that hold them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKPreflight.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"

namespace {

using ardix::testing::attributeAfter;
using ardix::testing::countOf;
using ardix::testing::isWellFormed;
using ardix::testing::WriterWithStream;

// Adopts the new string, so the returned reference is its owner and callers can assign it straight
// to a record field.
VKRef<VKString> text(const char *value) { return VKRef<VKString>::adopt(new VKString(value)); }

// Creates the list on first use, because the record's lists may still be null. The returned
// pointer is borrowed: the local reference ends on return, and the object lives on through the
// list.
template <typename T>
T *appendTo(VKArray **list) {
  if (*list == nullptr) *list = new VKArray();
  VKRef<T> object = VKRef<T>::adopt(new T());
  (*list)->addObject(object.get());
  return object.get();
}

// The dictionary counterpart of appendTo. The key goes into the dictionary and not into the
// object's record, so callers set Self, commentID or the like themselves when the writer needs the
// id.
template <typename T>
T *addTo(VKBinaryDict **dictionary, int32_t key) {
  if (*dictionary == nullptr) *dictionary = new VKBinaryDict();
  VKRef<T> object = VKRef<T>::adopt(new T());
  (*dictionary)->setObjectForKey(object.get(), key, 0, 0);
  return object.get();
}

// Stores key both as the unique key and as the destination's own id, so a lookup by either finds
// it. A test that must tell the two lookups apart overwrites ownID afterwards.
VKHyperlinkDestination *addDestination(VKDocumentDataRec *data, int32_t kind, const char *name,
                                       int32_t key) {
  VKHyperlinkDestination *destination =
      appendTo<VKHyperlinkDestination>(&data->hyperlinkDestinations);
  destination->record.kind = kind;
  destination->record.Name = text(name);
  destination->record.DestinationUniqueKey = key;
  destination->record.ownID = key;
  return destination;
}

// Mixes four kinds in one list to show that each pass picks out its own: keys 11 and 12 belong to
// pass 0, 15 and 16 to pass 1, and 14 to the external page writer. The text destination, 13, must
// not turn up among the pages.
TEST(NavigationWriterTest, PageAndURLDestinationsTakeTheirOwnPassesAndNames) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  VKHyperlinkDestination *generated = addDestination(data, kVKDestinationPage, "Chapter", 11);
  generated->record.NameManually = 1;  // a generated name
  VKHyperlinkDestination *zoomed = addDestination(data, kVKDestinationPage, "Zoomed", 12);
  // The record holds a fraction, the XML a percentage: 1.5 is expected back as "150".
  zoomed->record.ViewPercentage = 1.5;
  zoomed->record.ViewSetting = 2;
  // Object ids are written as "u" and lowercase hex, so 0x1a becomes "u1a". The destination named
  // Chapter sets no page and is expected to give "n".
  zoomed->record.DestinationPage = 0x1a;
  addDestination(data, 1, "Text", 13);
  addDestination(data, kVKDestinationExternalPage, "Other", 14);
  VKHyperlinkDestination *url = addDestination(data, kVKDestinationURL, "a\tb", 15);
  url->record.DestinationURL = text("http://example.com/?a=1&b=2");
  // The same URL made twice is written once.
  addDestination(data, kVKDestinationURL, "a\tb", 16)->record.DestinationURL =
      text("http://example.com/?a=1&b=2");

  subject.writer->navigationWriter->writeHyperlinkDestinations(0);
  const std::string pages = subject.output();
  EXPECT_EQ(countOf(pages, "<HyperlinkPageDestination "), 2u);
  EXPECT_EQ(countOf(pages, "Text"), 0u);
  // With NameManually set to 1, the Self value gains the view setting in brackets after the name.
  // The zoomed destination below leaves the flag alone.
  EXPECT_EQ(attributeAfter(pages, "<HyperlinkPageDestination", "Self"),
            "HyperlinkPageDestination/Chapter [InheritZoom]");
  // The sense is inverted between model and XML: 1 in the record is written as "false", and the
  // untouched field of the zoomed destination as "true".
  EXPECT_EQ(attributeAfter(pages, "Chapter", "NameManually"), "false");
  EXPECT_EQ(attributeAfter(pages, "Chapter", "ViewSetting"), "InheritZoom");
  EXPECT_EQ(attributeAfter(pages, "Chapter", "DestinationPage"), "n");
  EXPECT_EQ(attributeAfter(pages, "/Zoomed", "ViewPercentage"), "150");
  EXPECT_EQ(attributeAfter(pages, "/Zoomed", "ViewSetting"), "FitWidth");
  EXPECT_EQ(attributeAfter(pages, "/Zoomed", "NameManually"), "true");
  EXPECT_EQ(attributeAfter(pages, "/Zoomed", "DestinationPage"), "u1a");
  EXPECT_EQ(countOf(pages, "<ViewBounds "), 2u);

  // Drops the page output, so that the counts and attributes below come from the URL pass alone.
  subject.stream->captured.clear();
  subject.writer->navigationWriter->writeHyperlinkDestinations(1);
  const std::string urls = subject.output();
  EXPECT_EQ(countOf(urls, "<HyperlinkURLDestination "), 1u);
  // The tab in the name is encoded in two ways: percent-encoded as %09 inside Self, and as the
  // character reference &#x9; in the Name attribute. Other elements refer to a destination by its
  // Self text, so the two forms must not be mixed up.
  EXPECT_EQ(attributeAfter(urls, "<HyperlinkURLDestination", "Self"),
            "HyperlinkURLDestination/a%09b");
  EXPECT_EQ(attributeAfter(urls, "<HyperlinkURLDestination", "Name"), "a&#x9;b");
  // Expected values are the raw XML text, still escaped, which is why the & of the URL appears as
  // &amp; here.
  EXPECT_EQ(attributeAfter(urls, "<HyperlinkURLDestination", "DestinationURL"),
            "http://example.com/?a=1&amp;b=2");

  subject.stream->captured.clear();
  subject.writer->navigationWriter->writeExternalPageDestinations();
  const std::string external = subject.output();
  // The destination made above sets neither an index nor a path; the expected defaults are page
  // index 1 and an empty path.
  EXPECT_EQ(attributeAfter(external, "<HyperlinkExternalPageDestination", "DestinationPageIndex"),
            "1");
  EXPECT_EQ(attributeAfter(external, "<HyperlinkExternalPageDestination", "DocumentPath"), "");
}

// A source and its appearance belong together when their Self values are equal. Of the four
// sources here, two share 0x40, one has no appearance and one has an appearance without a name,
// which leaves two hyperlinks to write.
TEST(NavigationWriterTest, HyperlinksPairSourcesWithTheirAppearance) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  addDestination(data, kVKDestinationPage, "Target", 0x50);
  // Two sources share the key: only the one stored last is written.
  for (int32_t sourceID : {0x10, 0x11}) {
    VKHyperlinkSource *source = appendTo<VKHyperlinkSource>(&data->hyperlinkSources);
    source->record.Self = 0x40;
    source->record.Source = sourceID;
  }
  VKHyperlinkAppearance *look = appendTo<VKHyperlinkAppearance>(&data->hyperlinks);
  look->record.Self = 0x40;
  // Equals the key given to the page destination above, so the hyperlink must resolve it and name
  // the destination by its Self text, HyperlinkPageDestination/Target.
  look->record.DestinationUniqueKey = 0x50;
  look->record.nameCopy = text("Go <there>");
  // A source without appearance gets the default one.
  VKHyperlinkSource *lone = appendTo<VKHyperlinkSource>(&data->hyperlinkSources);
  lone->record.Self = 0x41;
  lone->record.Source = 0x12;
  // An appearance without name writes nothing.
  VKHyperlinkSource *unnamed = appendTo<VKHyperlinkSource>(&data->hyperlinkSources);
  unnamed->record.Self = 0x42;
  unnamed->record.Source = 0x13;
  appendTo<VKHyperlinkAppearance>(&data->hyperlinks)->record.Self = 0x42;

  subject.writer->navigationWriter->writeHyperlinks();
  const std::string written = subject.output();
  // The output is a run of sibling elements without a common parent, so a root element is put
  // around it before checking that it is well formed.
  EXPECT_TRUE(isWellFormed("<r>" + written + "</r>")) << written;
  EXPECT_EQ(countOf(written, "<Hyperlink "), 2u);
  // Source 0x11 was appended after 0x10 under the same key, so u11 is the one expected.
  EXPECT_EQ(attributeAfter(written, "Self=\"u40\"", "Source"), "u11");
  EXPECT_EQ(attributeAfter(written, "Self=\"u40\"", "Name"), "Go &lt;there&gt;");
  EXPECT_NE(
      written.find("<Destination type=\"object\">HyperlinkPageDestination/Target</Destination>"),
      std::string::npos);
  EXPECT_EQ(attributeAfter(written, "Self=\"u41\"", "Name"), "Hyperlink_3");
  EXPECT_EQ(attributeAfter(written, "Self=\"u41\"", "Visible"), "false");
  EXPECT_EQ(attributeAfter(written, "Self=\"u41\"", "Width"), "Thin");
  EXPECT_EQ(attributeAfter(written, "Self=\"u41\"", "Highlight"), "None");
  EXPECT_EQ(attributeAfter(written, "Self=\"u41\"", "BorderStyle"), "Solid");
  // Cuts the text at u41, so that a border colour or destination written earlier for another
  // hyperlink cannot satisfy the searches below.
  const std::string lonePart = written.substr(written.find("Self=\"u41\""));
  EXPECT_NE(lonePart.find("<BorderColor type=\"enumeration\">LightBlue</BorderColor>"),
            std::string::npos);
  // Without an appearance there is no destination key to resolve, and the reference is written as
  // "n".
  EXPECT_NE(lonePart.find("<Destination type=\"object\">n</Destination>"), std::string::npos);
  EXPECT_EQ(countOf(written, "u42"), 0u);
}

// A path string in the appearance's readerObject turns the destination into a typed list instead
// of a single object reference.
TEST(NavigationWriterTest, AFileDestinationListsItsNameVolumeAndFolder) {
  // The volume is the folder after /Volumes/ only if something follows it: the first path gives
  // Archive, while /Volumes/Archive itself is taken as a file named Archive on Macintosh HD. The
  // third path shows that a file: prefix is accepted and that the name is escaped inside the list
  // item.
  const struct {
    const char *path;
    const char *fileName;
    const char *volume;
  } cases[] = {{"/Volumes/Archive/Jobs/a.pdf", "a.pdf", "Archive"},
               {"/Volumes/Archive", "Archive", "Macintosh HD"},
               {"file:/tmp/b & c.indd", "b &amp; c.indd", "Macintosh HD"}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.path);
    // A new writer for each path keeps the model and the captured output of one case out of the
    // next.
    WriterWithStream subject;
    VKDocumentDataRec *data = subject.record();
    VKHyperlinkSource *source = appendTo<VKHyperlinkSource>(&data->hyperlinkSources);
    source->record.Self = 0x40;
    VKHyperlinkAppearance *look = appendTo<VKHyperlinkAppearance>(&data->hyperlinks);
    look->record.Self = 0x40;
    look->record.nameCopy = text("File");
    look->record.readerObject = VKRef<VKObject>::adopt(new VKString(test.path));
    subject.writer->navigationWriter->writeHyperlinks();
    const std::string written = subject.output();
    EXPECT_NE(written.find("<Destination type=\"list\">\n"), std::string::npos);
    EXPECT_NE(
        written.find(std::string("<ListItem type=\"string\">") + test.fileName + "</ListItem>"),
        std::string::npos);
    EXPECT_NE(written.find(std::string("<ListItem type=\"string\">") + test.volume + "</ListItem>"),
              std::string::npos);
    // This number and the 0 below are expected for all three paths alike.
    EXPECT_NE(written.find("<ListItem type=\"long\">35841</ListItem>"), std::string::npos);
    EXPECT_NE(written.find("<ListItem type=\"long\">0</ListItem>"), std::string::npos);
  }
}

TEST(NavigationWriterTest, BookmarksNestUnderTheirParents) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  // Sets the own id to 0x700 while the unique key stays 7. The bookmark below refers to 0x700, so
  // its destination is found only if the lookup goes by id.
  addDestination(data, kVKDestinationPage, "Page 2", 7)->record.ownID = 0x700;
  // Uses id both as the dictionary key and as Self, since children are listed by id and looked up
  // in the dictionary.
  auto addBookmark = [&](int32_t id, const char *name, int32_t topLevel, int32_t destination) {
    VKBookmark *bookmark = addTo<VKBookmark>(&data->bookmarks, id);
    bookmark->record.Self = id;
    bookmark->record.Name = text(name);
    bookmark->record.topLevel = topLevel;
    bookmark->record.destinationID = destination;
    return bookmark;
  };
  VKBookmark *chapter = addBookmark(0x100, "Chapter & 1", 1, 0x700);
  // Not a top-level bookmark, so it must appear once, under its parent, and not again at the root.
  // Destination 0 means none and is written as an empty attribute.
  addBookmark(0x101, "Section", 0, 0);
  VKAddBookmarkChild(chapter, 0x101);
  VKAddBookmarkChild(chapter, 0x999);  // not in the dictionary
  // Neither this child nor the missing 0x999 may produce output. Following a bookmark that lists
  // itself would recurse without end.
  VKAddBookmarkChild(chapter, 0x100);  // itself
  subject.writer->designmapWriter->writeBookmarks();
  // Compares the whole text, so indentation counts: one tab for the chapter and two for its
  // section. The leaf closes itself, while the parent gets a separate end tag.
  const std::string written = subject.output();
  EXPECT_EQ(written,
            "\t<Bookmark Self=\"u100\" Name=\"Chapter &amp; 1\" "
            "Destination=\"HyperlinkPageDestination/Page 2\">\n"
            "\t\t<Bookmark Self=\"u101\" Name=\"Section\" Destination=\"\" />\n"
            "\t</Bookmark>\n");
}

// Sets a fully filled comment against one that has nothing but its id, to show which attributes
// are left out and which fall back to a default.
TEST(NavigationWriterTest, CommentsCarryTheirDestinationsAndReplies) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  VKPDFComment *replace = addTo<VKPDFComment>(&data->pdfComments, 0x20);
  replace->record.commentID = 0x20;
  replace->record.type = 5;
  // The id of the text destination added further down; the comment is expected to refer to it as
  // u21.
  replace->record.destinationID = 0x21;
  replace->record.reviewer = text("Ann \"A\"");
  replace->record.content = text("Stamp.Approved");
  // The tag marks the text as a built-in name, which adds the $ID/ prefix on output. The reply's
  // untagged content is written without it, whereas the file path gets the prefix although it has
  // no tag.
  replace->record.content->setTag(kVKStringTagBuiltInName);
  replace->record.filePath = text("x.pdf");
  auto reply = VKRef<VKPDFCommentReply>::adopt(new VKPDFCommentReply());
  reply->record.replyID = 0x22;
  reply->record.reviewer = text("Bob");
  reply->record.content = text("Yes <no>");
  auto replies = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  replies->setObjectForKey(reply.get(), 0x22, 0, 0);
  // Retains rather than adopts, because the local reference still owns the dictionary and gives up
  // its own share at the end of the test.
  replace->record.replies = VKRef<VKObject>::retain(replies.get());
  VKPDFComment *note = addTo<VKPDFComment>(&data->pdfComments, 0x30);
  note->record.commentID = 0x30;
  VKPDFCommentTextDestination *textDestination =
      addTo<VKPDFCommentTextDestination>(&data->pdfCommentTextDestinations, 0x21);
  // Filled by position, so the order of the record's fields matters: 0x3001 must come out as the
  // story, u3001, and the last value, 9, as the end index.
  textDestination->record = {0x21, 0x20, 0x3001, 4, 9};
  VKPDFCommentPageDestination *page =
      addTo<VKPDFCommentPageDestination>(&data->pdfCommentPageDestinations, 0x31);
  page->record.destinationID = 0x31;
  page->record.pageID = 0x1a;
  // Index 2 of the rectangle is its right edge, as the check on Right below shows.
  page->record.highlightRect[2] = 12.5;

  // The three writers add to one stream, so the single output() below holds the destinations
  // followed by the comments.
  subject.writer->navigationWriter->writePDFCommentPageDestinations();
  subject.writer->navigationWriter->writePDFCommentTextDestinations();
  subject.writer->navigationWriter->writePDFComments();
  const std::string written = subject.output();
  EXPECT_TRUE(isWellFormed("<r>" + written + "</r>")) << written;
  EXPECT_EQ(attributeAfter(written, "<PDFCommentPageDestination", "CommentPageDestinationPage"),
            "u1a");
  EXPECT_EQ(attributeAfter(written, "<CommentPageDestinationHighlightRect", "Right"), "12.5");
  EXPECT_EQ(attributeAfter(written, "<PDFCommentTextDestination", "CommentTextDestinationStory"),
            "u3001");
  EXPECT_EQ(attributeAfter(written, "<PDFCommentTextDestination", "CommentTextDestinationEndIndex"),
            "9");
  EXPECT_EQ(attributeAfter(written, "Self=\"u20\"", "CommentReviewer"), "Ann &quot;A&quot;");
  EXPECT_EQ(attributeAfter(written, "Self=\"u20\"", "CommentContent"), "$ID/Stamp.Approved");
  EXPECT_EQ(attributeAfter(written, "Self=\"u20\"", "CommentType"), "ReplaceTextType");
  EXPECT_EQ(attributeAfter(written, "Self=\"u20\"", "CommentFilePath"), "$ID/x.pdf");
  EXPECT_EQ(attributeAfter(written, "Self=\"u20\"", "CommentIsApplied"), "false");
  EXPECT_EQ(attributeAfter(written, "Self=\"u20\"", "CommentDestination"), "u21");
  EXPECT_EQ(attributeAfter(written, "<Reply", "ReplyContent"), "Yes &lt;no&gt;");
  // Takes everything from the note to the end of the text. This relies on 0x30 being written after
  // 0x20; in the other order the first comment's CommentDestination would be in this part and the
  // absence checks would fail.
  const std::string note30 = written.substr(written.find("Self=\"u30\""));
  EXPECT_EQ(note30.find("CommentIsApplied"), std::string::npos);
  EXPECT_EQ(note30.find("CommentDestination"), std::string::npos);
  // The empty marker starts the search at the beginning of the cut text. An unset reviewer still
  // gives the bare $ID/ prefix, and an unset type gives StickyNoteType.
  EXPECT_EQ(attributeAfter(note30, "", "CommentReviewer"), "$ID/");
  EXPECT_EQ(attributeAfter(note30, "", "CommentType"), "StickyNoteType");
}

// Fills five unrelated lists and writes them into one stream. The checks therefore pick out their
// element by its Self value or tag name.
TEST(DesignmapListsTest, ExceptionsBulletsAssignmentsArticlesAndProfiles) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  // Runs up to 10 on purpose: the number in Self is hexadecimal, so the last entry ends in "a",
  // which a decimal suffix would not.
  for (int32_t index = 0; index <= 10; ++index) {
    VKHyphenationException *exception =
        addTo<VKHyphenationException>(&data->hyphenationExceptions, index);
    exception->record.Name = text(index == 10 ? "German" : "English");
  }
  auto *last = static_cast<VKHyphenationException *>(data->hyphenationExceptions->objectForKey(10));
  // The two spaces test the splitting into words. Each word gets its own $ID/ prefix and they are
  // joined by one space, giving "$ID/Bei~spiel $ID/Wort" with no empty word between.
  last->record.AddedExceptions = text("Bei~spiel  Wort");
  // Two of these stay nameless. The first, 0x60, is written under the built-in name, the second,
  // 0x61, is left out, and 0x62 has its display name replaced by the same built-in name, so two
  // elements remain.
  for (int32_t id : {0x60, 0x61, 0x62}) {
    VKAssignment *assignment = addTo<VKAssignment>(&data->assignments, id);
    assignment->record.Self = id;
  }
  static_cast<VKAssignment *>(data->assignments->objectForKey(0x62))->record.Name =
      text("Unassigned InCopy Content");
  VKArticle *article = addTo<VKArticle>(&data->articles, 0x70);
  article->record.Self = 0x70;
  auto members = VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 4, 4, false));
  // Members are stored as raw 32-bit ids, copied into each newly appended element. In the XML they
  // are numbered by position, so three ids give ArticleMember0 to ArticleMember2 behind the
  // article's own id.
  for (int32_t item : {0x81, 0x82, 0x83})
    std::memcpy(members->appendElements(1, false), &item, sizeof item);
  article->record.members = VKRef<VKObject>::retain(members.get());
  VKHyperlinkSource *placeholder = appendTo<VKHyperlinkSource>(&data->hyperlinkSources);
  appendTo<VKHyperlinkSource>(&data->hyperlinkSources);
  placeholder = appendTo<VKHyperlinkSource>(&data->hyperlinkSources);
  // This source is third in the list but the first with the flag, and it is expected as number 0:
  // the numbering counts placeholders, not list positions.
  placeholder->record.flags = kVKHyperlinkDataMergePlaceholder;
  placeholder->record.placeholderPageItem = 0x90;
  placeholder->record.dataMergeField = text("Photo");
  VKPreflightProfile *profile = addTo<VKPreflightProfile>(&data->preflightProfiles, 0xa0);
  profile->record.Self = 0xa0;
  auto rules = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto rule = VKRef<VKPreflightRuleInstance>::adopt(new VKPreflightRuleInstance());
  rule->record.Self = 0xa1;
  rule->record.Name = text("ADBE_Rule");
  rule->record.Flag = 3;
  auto object = VKRef<VKPreflightRuleDataObject>::adopt(new VKPreflightRuleDataObject());
  object->record.Name = text("count");
  // Data type 5 is written as RealDataType, yet the value set in integerValue comes out as a
  // longlong, so the type attribute of DataValue does not follow DataType.
  object->record.DataType = 5;
  object->record.integerValue = 3;
  rule->record.dataObjects = VKRef<VKArray>::adopt(new VKArray());
  rule->record.dataObjects->addObject(object.get());
  rules->setObjectForKey(rule.get(), 0xa1, 0, 0);
  // A rule without name, flag or data objects is still written: it closes itself and has the flag
  // RuleIsDisabled.
  auto empty = VKRef<VKPreflightRuleInstance>::adopt(new VKPreflightRuleInstance());
  empty->record.Self = 0xa2;
  rules->setObjectForKey(empty.get(), 0xa2, 0, 0);
  profile->record.rules = VKRef<VKObject>::retain(rules.get());

  subject.writer->designmapWriter->writeHyphenationExceptions();
  subject.writer->designmapWriter->writeAssignments();
  subject.writer->designmapWriter->writeArticles();
  subject.writer->designmapWriter->writeDataMergeImagePlaceholders();
  subject.writer->designmapWriter->writePreflightProfiles();
  const std::string written = subject.output();
  EXPECT_TRUE(isWellFormed("<r>" + written + "</r>")) << written;
  EXPECT_EQ(attributeAfter(written, "dHyphenationExceptiona\"", "Name"), "$ID/German");
  EXPECT_EQ(attributeAfter(written, "dHyphenationExceptiona\"", "AddedExceptions"),
            "$ID/Bei~spiel $ID/Wort");
  EXPECT_EQ(attributeAfter(written, "dHyphenationExceptiona\"", "RemovedExceptions"), "");
  EXPECT_EQ(countOf(written, "<Assignment "), 2u);
  EXPECT_EQ(attributeAfter(written, "Self=\"u60\"", "Name"), "$ID/UnassignedInCopy");
  EXPECT_EQ(countOf(written, "u61"), 0u);
  EXPECT_EQ(attributeAfter(written, "Self=\"u62\"", "Name"), "$ID/UnassignedInCopy");
  EXPECT_NE(written.find("<FrameColor type=\"enumeration\">Nothing</FrameColor>"),
            std::string::npos);
  for (const char *member : {"u70ArticleMember0", "u70ArticleMember1", "u70ArticleMember2"})
    EXPECT_EQ(countOf(written, member), 1u) << member;
  EXPECT_EQ(attributeAfter(written, "<DataMergeImagePlaceholder", "Self"),
            "dDataMergeImagePlaceholder0");
  EXPECT_EQ(attributeAfter(written, "<DataMergeImagePlaceholder", "PlaceholderPageItem"), "u90");
  EXPECT_NE(written.find("<DataValue type=\"longlong\">3</DataValue>"), std::string::npos);
  // A data object's Self is built from the rule's id, a fixed middle part and the object's name:
  // ua1, RuleDataObjectn and count.
  EXPECT_EQ(attributeAfter(written, "Self=\"ua1RuleDataObjectncount\"", "DataType"),
            "RealDataType");
  EXPECT_EQ(attributeAfter(written, "Self=\"ua1\"", "Flag"), "ReturnAsError");
  EXPECT_NE(written.find("Flag=\"RuleIsDisabled\" />"), std::string::npos);
}

// With nothing in the model, the writers must supply their own entries: five bullets and one
// assignment.
TEST(DesignmapListsTest, DefaultsWhenTheModelHasNoBulletsOrAssignments) {
  WriterWithStream subject;
  subject.writer->designmapWriter->writeABullets();
  subject.writer->designmapWriter->writeAssignments();
  const std::string written = subject.output();
  EXPECT_EQ(countOf(written, "<ABullet "), 5u);
  EXPECT_EQ(attributeAfter(written, "dABullet4", "CharacterType"), "GlyphWithFont");
  EXPECT_EQ(attributeAfter(written, "dABullet4", "CharacterValue"), "503");
  EXPECT_NE(written.find("<BulletsFont type=\"string\">Minion Pro</BulletsFont>"),
            std::string::npos);
  EXPECT_EQ(attributeAfter(written, "<Assignment", "Name"), "$ID/UnassignedInCopy");
  EXPECT_EQ(attributeAfter(written, "<Assignment", "ExportOptions"), "AssignedSpreads");
  // The default assignment needs an id, and the record must hold a nonzero one afterwards, so
  // writing can change the model.
  EXPECT_NE(subject.record()->builtInAssignmentID, 0);

  // A bullet's font name is escaped; one without a name or family is "$ID/".
  WriterWithStream own;
  auto numbering = VKRef<VKBulletsNumbering>::adopt(new VKBulletsNumbering());
  numbering->record.bullets = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  for (int32_t index : {0, 1}) {
    auto bullet = VKRef<VKABullet>::adopt(new VKABullet());
    bullet->record.CharacterValue = 8226;
    // Only bullet 0 gets a font name, so bullet 1 shows the fallback, the bare $ID/ prefix.
    if (index == 0) bullet->record.BulletsFont = text("A&B <Sans>");
    numbering->record.bullets->setObjectForKey(bullet.get(), index, 0, 0);
  }
  // The record is handed a plain pointer, so the retain() below adds a reference for it. The local
  // one is destroyed before the writer declared above it, which would otherwise be left with a
  // dangling pointer.
  own.record()->bulletsNumbering = numbering.get();
  numbering->retain();
  own.writer->designmapWriter->writeABullets();
  const std::string bullets = own.output();
  EXPECT_TRUE(isWellFormed("<r>" + bullets + "</r>")) << bullets;
  EXPECT_NE(bullets.find("<BulletsFont type=\"string\">A&amp;B &lt;Sans&gt;</BulletsFont>"),
            std::string::npos);
  EXPECT_NE(bullets.find("<BulletsFont type=\"string\">$ID/</BulletsFont>"), std::string::npos);
}

// Makes the stream fail and expects the error to reach the caller as a nonzero status instead of
// being lost inside the element writer.
TEST(NavigationWriterTest, AFailedWriteFailsTheElementWriter) {
  WriterWithStream subject;
  subject.stream->failingWrite = 1;
  VKDocumentDataRec *data = subject.record();
  // Names run from "0" to "1999" and keys from 1 to 2000; starting at 1 avoids key 0, which the
  // lookups treat as no destination.
  for (int32_t index = 0; index < 2000; ++index)
    addDestination(data, kVKDestinationURL, std::to_string(index).c_str(), index + 1);
  EXPECT_NE(subject.writer->navigationWriter->writeHyperlinkDestinations(1), 0);
}

}  // namespace
