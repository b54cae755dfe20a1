// QuarkXPress bookmarks and hyperlink anchors converted by the story reader
// and written as IDML: each anchor becomes a text destination in its story,
// which the document's bookmarks and hyperlinks name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/readers/quark/QuarkTestRecords.h"
#include "engine/readers/quark/testing/QuarkInsertDocument.h"

namespace {

using ardix::testing::CapturingOutputStream;
using quarktest::tag;

void addHyperlink(VKDocumentDataRec *rec, int32_t id, int32_t target, const char *name,
                  const char *text) {
  VKUniStr1024 nameText, targetText;
  VKUniStrSetCString(&nameText, name);
  VKUniStrSetCString(&targetText, text);
  VKAddHyperlink(rec, 0, id, 0, target, &nameText, &targetText, 0, 0);
}

// What the writer makes of one call, on its own stream.
template <typename Write>
std::string written(IDMLWriter *writer, Write write) {
  auto *stream = new CapturingOutputStream();
  writer->output.open(VKRef<VKOutputStream>::adopt(stream));
  write();
  writer->flush();
  return stream->captured;
}

TEST(QuarkStoriesTest, BookmarksAndAnchorsBecomeTextDestinationsTheyResolveTo) {
  constexpr int32_t kBookmark = tag('Q', 'M', 'B', '\x02');
  constexpr int32_t kAnchor = tag('H', 'Y', 'P', 'c');
  quarktest::InsertDocument document({kBookmark, kAnchor});
  VKDocumentDataRec *rec = document.doc->dataRec;
  VKInitDocumentDefaults(rec);
  VKCreateDefaultStylesAndSwatches(rec, 0);

  // The bookmark as the navigation data files it, under its marker value.
  rec->bookmarks = new VKBinaryDict();
  auto bookmark = VKRef<VKBookmark>::adopt(new VKBookmark());
  bookmark->record.Self = VKNextObjectID(rec);
  bookmark->record.destinationID = VKNextObjectID(rec);
  bookmark->record.Name = VKRef<VKString>::adopt(new VKString("Chapter <1>"));
  bookmark->record.topLevel = 1;
  rec->bookmarks->setObjectForKey(bookmark.get(), 0x0203, 0, 0);
  // A hyperlink to the anchor, made from the hyperlink data before the
  // stories are read.
  addHyperlink(rec, 0x40, 0x0305, "Hyperlink01", ".1");

  VKStory *story = document.convert({{u"Intro "},
                                     {u"", kBookmark, 0x0203, 4},
                                     {u"chapter one, see "},
                                     {u"", kAnchor, 0x0305},
                                     {u"here"}});
  ASSERT_NE(story, nullptr);
  // A hyperlink made afterwards to the bookmark's place finds its text
  // destination first.
  addHyperlink(rec, 0x41, 0x0203, "Hyperlink02", "Back to chapter");

  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.doc, 0, nullptr));
  const std::string part = written(writer.get(), [&] { writer->storyWriter->writeStory(story); });
  EXPECT_NE(part.find("<Content>Intro </Content>\n"), std::string::npos) << part;
  EXPECT_NE(part.find("<HyperlinkTextDestination "
                      "Self=\"HyperlinkTextDestination/Chapter &lt;1&gt;\" "
                      "Name=\"Chapter &lt;1&gt;\" Hidden=\"true\" "
                      "DestinationUniqueKey=\"515\" />"),
            std::string::npos)
      << part;
  EXPECT_NE(part.find("<HyperlinkTextDestination Self=\"HyperlinkTextDestination/.1\" "),
            std::string::npos)
      << part;
  EXPECT_EQ(ardix::testing::countOf(part, "<HyperlinkTextDestination "), 2u);
  EXPECT_EQ(ardix::testing::countOf(part, "<ParagraphDestination "), 0u);
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "");
  }

  // The bookmark and the later hyperlink name the destination the story
  // holds.
  const std::string links = written(writer.get(), [&] {
    writer->navigationWriter->writeHyperlinks();
    writer->navigationWriter->writeBookmark(bookmark.get());
  });
  EXPECT_NE(links.find("<Bookmark Self=\"u"), std::string::npos) << links;
  EXPECT_NE(links.find("Destination=\"HyperlinkTextDestination/Chapter &lt;1&gt;\""),
            std::string::npos)
      << links;
  EXPECT_NE(links.find("<Destination type=\"object\">HyperlinkTextDestination/Chapter "
                       "&lt;1&gt;</Destination>"),
            std::string::npos)
      << links;
}

}  // namespace
