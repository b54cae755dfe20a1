/*
 * Builds small documents straight in the model, writes each through IDMLWriter into a temporary
 * folder and runs the package checks on the .idml that comes out. Both tests keep one order:
 * document defaults, default styles and swatches, page size, spread, then a story entered in the
 * document's dictionary, and the writer last. The second test adds hyperlinks, bookmarks and
 * comments that refer to each other by numeric ID, and then counts their elements in the unzipped
 * parts. The tests put no PDF at the source path; its base name gives the package its name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/model/VKDocument.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"

namespace {

namespace fs = std::filesystem;

// The protected destructor keeps the tests from deleting a document directly or placing it on the
// stack, so each test holds it through a VKRef that adopts the new object.
class OnePageDocument : public vkReader::VKDocument {
 public:
  explicit OnePageDocument(VKFilePath *path) : VKDocument(path, nullptr, kVKDocumentTypePDF) {}

 protected:
  ~OnePageDocument() override = default;
};

// Takes the address of the reference, not the array, because a story's run list may still be null
// and is then created here. Runs are appended in call order and nothing is checked for overlap or
// gaps, so the caller must pass a range that covers the story.
void addRun(VKRef<VKArray> *runs, int32_t start, int32_t end, int32_t style) {
  if (!*runs) *runs = VKRef<VKArray>::adopt(new VKArray());
  auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
  run->record.start = start;
  run->record.end = end;
  run->record.appliedStyle = style;
  (*runs)->addObject(run.get());
}

TEST(WholePackageTest, AOnePageDocumentPassesThePackageChecks) {
  ardix::testing::TemporaryDirectory folder;
  auto source = VKRef<VKFilePath>::adopt(
      new VKFilePath((folder.path() / "in" / "Page.pdf").string(), false, false));
  auto document = VKRef<OnePageDocument>::adopt(new OnePageDocument(source.get()));
  VKDocumentDataRec *record = document->dataRec;
  VKInitDocumentDefaults(record);
  VKCreateDefaultStylesAndSwatches(record, 0);
  record->documentPreference.PageWidth = 612;
  record->documentPreference.PageHeight = 792;
  VKAddSpread(document.get());

  record->stories = new VKBinaryDict();
  auto story = VKRef<VKStory>::adopt(new VKStory());
  story->record.Self = 0x3001;
  // The angle brackets and the ampersand are deliberate input for the story part: written
  // unescaped, they would make its XML malformed.
  const std::u16string text = u"Hello <world> & more";
  VKAppendStoryText(story.get(), text.data(), static_cast<int32_t>(text.size()));
  VKCloseStoryText(story.get());
  // Can be read only after VKCreateDefaultStylesAndSwatches, as the ID comes from the paragraph
  // style group.
  const int32_t normal =
      static_cast<VKStylesGroup *>(record->paragraphStyleGroup)->record.normalStyleID;
  // Each run ends one position beyond the appended text: the 20 units here give a run from 0 to
  // 21.
  addRun(&story->record.paragraphRuns, 0, static_cast<int32_t>(text.size()) + 1, normal);
  addRun(&story->record.characterRuns, 0, static_cast<int32_t>(text.size()) + 1, 0);
  // The key is the story's own Self, the same number by which hyperlink sources and comment
  // destinations name a story in the next test.
  record->stories->setObjectForKey(story.get(), story->record.Self, 0, 0);

  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  auto destination =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder.path() / "out").string(), true, false));
  // A failed write ends the test here, before the checks look for a package that may not exist.
  ASSERT_EQ(writer->write(source.get(), destination.get(), nullptr), 0);
  // The package lands in the destination folder under the base name of the source, so Page.pdf
  // becomes Page.idml.
  const fs::path package = folder.path() / "out" / "Page.idml";
  ASSERT_TRUE(fs::exists(package));
  const std::vector<std::string> problems = ardix::testing::packageProblems(package);
  std::string report;
  // Joins the problems into one message, so that a single failing run shows the whole list.
  for (const std::string &problem : problems) report += problem + "\n";
  EXPECT_TRUE(problems.empty()) << report;
}

TEST(WholePackageTest, HyperlinksBookmarksAndCommentsResolveInThePackage) {
  ardix::testing::TemporaryDirectory folder;
  auto source = VKRef<VKFilePath>::adopt(
      new VKFilePath((folder.path() / "in" / "Links.pdf").string(), false, false));
  auto document = VKRef<OnePageDocument>::adopt(new OnePageDocument(source.get()));
  VKDocumentDataRec *record = document->dataRec;
  VKInitDocumentDefaults(record);
  VKCreateDefaultStylesAndSwatches(record, 0);
  record->documentPreference.PageWidth = 612;
  record->documentPreference.PageHeight = 792;
  VKAddSpread(document.get());
  // Has to follow VKAddSpread, since page 1 must exist to have an ID. The link's page destination
  // and the page comment both use this ID.
  const int32_t pageID = VKPageIDForNumber(record, 1);

  record->stories = new VKBinaryDict();
  auto story = VKRef<VKStory>::adopt(new VKStory());
  story->record.Self = 0x3001;
  // The link ranges below count from 0 in this text: example.com is 6 to 17, page is 21 to 25 and
  // one is 26 to 29, each end being exclusive. A change to the wording means new ranges.
  const std::u16string text = u"Visit example.com or page one & more";
  VKAppendStoryText(story.get(), text.data(), static_cast<int32_t>(text.size()));
  VKCloseStoryText(story.get());
  const int32_t normal =
      static_cast<VKStylesGroup *>(record->paragraphStyleGroup)->record.normalStyleID;
  addRun(&story->record.paragraphRuns, 0, static_cast<int32_t>(text.size()) + 1, normal);
  addRun(&story->record.characterRuns, 0, static_cast<int32_t>(text.size()) + 1, 0);
  record->stories->setObjectForKey(story.get(), story->record.Self, 0, 0);

  // Two hyperlinks to the same URL and one to the page, on the story's text.
  auto addLink = [&](int32_t kind, const char *name, const char *target, int32_t start,
                     int32_t end) {
    VKUniStr1024 nameText;
    VKUniStr1024 targetText;
    VKUniStrSetCString(&nameText, name);
    VKUniStrSetCString(&targetText, target);
    VKHyperlinkSource *link =
        VKAddHyperlink(record, kind, 0, kind, 0, &nameText, &targetText, 0, 0);
    link->record.sourceStory = story->record.Self;
    link->record.start = start;
    link->record.end = end;
    // The length repeats what start and end already say and must agree with them: 17 - 6 = 11 for
    // example.com.
    link->record.length = end - start;
    // The story keeps its links as a list of 4-byte indexes into hyperlinkSources, created with
    // the first link.
    if (!story->record.hyperlinkSourceRanges)
      story->record.hyperlinkSourceRanges =
          VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 4, 4, false));
    // Takes the source just added to be the last one in hyperlinkSources, so the index has to be
    // read before another link is added.
    const auto index = static_cast<int32_t>(record->hyperlinkSources->count() - 1);
    std::memcpy(story->record.hyperlinkSourceRanges->appendElements(1, false), &index,
                sizeof index);
    return link;
  };
  addLink(kVKDestinationURL, "http://example.com", "http://example.com", 6, 17);
  addLink(kVKDestinationURL, "http://example.com", "http://example.com", 21, 25);
  addLink(kVKDestinationPage, "Hyperlink03", ".3", 26, 29);
  // The page link was added last, so its destination is taken from the end of the list. This has
  // to happen before anything else appends a destination.
  auto *pageDestination = static_cast<VKHyperlinkDestination *>(
      record->hyperlinkDestinations->objectAtIndex(record->hyperlinkDestinations->count() - 1));
  pageDestination->record.DestinationPage = pageID;
  // The flag is set and the story finished only after all three links have stored their ranges.
  story->record.storyFlags |= kVKStoryNeedsFinishing;
  VKFinishStory(record, story.get());

  // A bookmark on the page destination, with a child without destination.
  record->bookmarks = new VKBinaryDict();
  for (int32_t id : {0x4001, 0x4002}) {
    auto bookmark = VKRef<VKBookmark>::adopt(new VKBookmark());
    bookmark->record.Self = id;
    bookmark->record.Name =
        VKRef<VKString>::adopt(new VKString(id == 0x4001 ? "Start & end" : "Child"));
    bookmark->record.topLevel = id == 0x4001 ? 1 : 0;
    // Only the parent has a destination, the ID of the page destination made for the third link;
    // the child gets 0.
    bookmark->record.destinationID = id == 0x4001 ? pageDestination->record.ownID : 0;
    record->bookmarks->setObjectForKey(bookmark.get(), id, 0, 0);
  }
  // Runs after the loop because the parent is looked up in the dictionary, while the child is
  // named by ID alone.
  VKAddBookmarkChild(static_cast<VKBookmark *>(record->bookmarks->objectForKey(0x4001)), 0x4002);

  // A comment on the story's text and one on the page.
  record->pdfComments = new VKBinaryDict();
  record->pdfCommentTextDestinations = new VKBinaryDict();
  record->pdfCommentPageDestinations = new VKBinaryDict();
  for (int32_t id : {0x5001, 0x5003}) {
    auto comment = VKRef<VKPDFComment>::adopt(new VKPDFComment());
    comment->record.commentID = id;
    // Pairs each comment with the next ID: 0x5001 goes with 0x5002 and 0x5003 with 0x5004. The
    // destinations below must use the same pairs, or the references do not resolve.
    comment->record.destinationID = id + 1;
    comment->record.content = VKRef<VKString>::adopt(new VKString("Look <here>"));
    record->pdfComments->setObjectForKey(comment.get(), id, 0, 0);
  }
  auto textDestination =
      VKRef<VKPDFCommentTextDestination>::adopt(new VKPDFCommentTextDestination());
  // The values follow the field order of the record. The last two, 0 and 5, mark the word Visit at
  // the start of the story.
  textDestination->record = {0x5002, 0x5001, story->record.Self, 0, 5};
  record->pdfCommentTextDestinations->setObjectForKey(textDestination.get(), 0x5002, 0, 0);
  auto pageComment = VKRef<VKPDFCommentPageDestination>::adopt(new VKPDFCommentPageDestination());
  pageComment->record.destinationID = 0x5004;
  pageComment->record.commentID = 0x5003;
  pageComment->record.pageID = pageID;
  record->pdfCommentPageDestinations->setObjectForKey(pageComment.get(), 0x5004, 0, 0);

  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  auto destination =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder.path() / "out").string(), true, false));
  ASSERT_EQ(writer->write(source.get(), destination.get(), nullptr), 0);
  const fs::path package = folder.path() / "out" / "Links.idml";
  const std::vector<std::string> problems = ardix::testing::packageProblems(package);
  std::string report;
  for (const std::string &problem : problems) report += problem + "\n";
  EXPECT_TRUE(problems.empty()) << report;
  // With -p, unzip prints the part to standard output, so nothing is extracted to disk.
  const std::string designmap =
      ardix::testing::toolOutput("unzip -p '" + package.string() + "' designmap.xml");
  // Two links share one URL, so a single URL destination is expected. The space that ends each
  // search text matters: without it, the count for Hyperlink would also take in
  // HyperlinkURLDestination.
  EXPECT_EQ(ardix::testing::countOf(designmap, "<HyperlinkURLDestination "), 1u);
  EXPECT_EQ(ardix::testing::countOf(designmap, "<Hyperlink "), 3u);
  EXPECT_EQ(ardix::testing::countOf(designmap, "<Bookmark "), 2u);
  EXPECT_EQ(ardix::testing::countOf(designmap, "<PDFComment "), 2u);
  // The quotes leave the pattern for unzip to expand inside the archive, and the matching story
  // parts arrive as one text. One source is expected for each of the three links.
  const std::string stories =
      ardix::testing::toolOutput("unzip -p '" + package.string() + "' 'Stories/*'");
  EXPECT_EQ(ardix::testing::countOf(stories, "<HyperlinkTextSource "), 3u);
}

}  // namespace
