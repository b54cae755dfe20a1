// IDML stories read by the IDML reader and written again: a table cell's
// own formatting reaches the written Cell element, and nothing more.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/readers/idml/IDMLReader.h"

namespace {

using ardix::testing::CapturingOutputStream;
using ardix::testing::contains;

// Wraps children in an XML declaration and the given root element, then hands the bytes to the
// reader under the part name. The result is the reader's own status, which the test expects to be
// 0. The bytes belong to a local string and are gone once this returns.
int32_t readPart(vkReader::IDMLReader *reader, const char *name, const char *root,
                 const std::string &children) {
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" +
                           std::string(root) +
                           " xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
                           "DOMVersion=\"16.0\">\n" +
                           children + "\n</" + root + ">\n";
  return reader->readPartFromBytes(name, reinterpret_cast<const uint8_t *>(text.data()),
                                   text.size());
}

// Reads a colour and a story with a two-cell table, writes the story again and compares the start
// tags of the two cells. The first cell has local formatting and the second has none, so both lost
// and invented attributes show up.
TEST(IDMLStoriesTest, CellsWriteTheFormattingTheyWereReadWith) {
  auto reader = VKRef<vkReader::IDMLReader>::adopt(vkReader::IDMLReader::create(nullptr, nullptr));
  VKDocumentDataRec *record = reader->dataRec;
  VKInitDocumentDefaults(record);
  VKCreateDefaultStylesAndSwatches(record, 0);
  // The colour is read before the story, so that Color/Red is already in the record when the
  // cell's FillColor names it.
  ASSERT_EQ(readPart(reader.get(), "Resources/Graphic.xml", "idPkg:Graphic",
                     "<Color Self=\"Color/Red\" Model=\"Process\" Space=\"RGB\" "
                     "ColorValue=\"255 0 0\" Name=\"Red\"/>"),
            0);
  // Begins with the ">" that ends the Cell start tag, so each cell below can put its own
  // attributes in front of this shared content.
  const std::string cell =
      "><ParagraphStyleRange><CharacterStyleRange><Content>x</Content></CharacterStyleRange>"
      "</ParagraphStyleRange></Cell>";
  ASSERT_EQ(readPart(reader.get(), "Stories/Story_u1.xml", "idPkg:Story",
                     "<Story Self=\"u1\"><ParagraphStyleRange><CharacterStyleRange>"
                     "<Table Self=\"u1i2\" BodyRowCount=\"1\" ColumnCount=\"2\">"
                     "<Row Self=\"u1i2r0\" SingleRowHeight=\"20\"/>"
                     "<Column Self=\"u1i2c0\" SingleColumnWidth=\"50\"/>"
                     "<Column Self=\"u1i2c1\" SingleColumnWidth=\"50\"/>"
                     "<Cell Self=\"u1i2i0\" Name=\"0:0\" FillColor=\"Color/Red\" FillTint=\"40\" "
                     "TopInset=\"9\" TopEdgeStrokeWeight=\"2.5\"" +
                         cell + "<Cell Self=\"u1i2i1\" Name=\"1:0\"" + cell +
                         "</Table></CharacterStyleRange></ParagraphStyleRange></Story>"),
            0);
  // The story with Self "u1" is found under key 1. The cast gives null for a missing entry as well
  // as for another type.
  auto *story = dynamic_cast<VKStory *>(record->stories->objectForKey(1));
  ASSERT_NE(story, nullptr);
  VKFinishStory(record, story);

  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(reader.get(), 0, nullptr));
  // The writer's output takes ownership of the stream. The raw pointer is kept to read the
  // captured text, so the writer has to outlive its use.
  auto *output = new CapturingOutputStream();
  writer->output.open(VKRef<VKOutputStream>::adopt(output));
  writer->storyWriter->writeStory(story);
  // Flushed before the captured text is examined, so that output still held back by the writer is
  // included.
  writer->flush();
  const std::string &part = output->captured;
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;

  const std::string own = ardix::testing::startTag(part, "Name=\"0:0\"");
  ASSERT_FALSE(own.empty()) << part;
  for (const char *value : {"FillColor=\"Color/Red\"", "FillTint=\"40\"", "TopInset=\"9\"",
                            "TopEdgeStrokeWeight=\"2.5\""}) {
    EXPECT_TRUE(contains(own, value)) << value << "\n" << own;
  }
  // The cell that gave nothing gains no local fill or edge.
  const std::string plain = ardix::testing::startTag(part, "Name=\"1:0\"");
  // Without this check an absent cell would give an empty tag, and the checks below would all pass
  // on it.
  ASSERT_FALSE(plain.empty()) << part;
  // The space before TopInset keeps longer attribute names that merely end in TopInset from
  // matching.
  for (const char *name : {"FillColor=", "FillTint=", "TopEdgeStrokeWeight=", " TopInset="}) {
    EXPECT_FALSE(contains(plain, name)) << name << "\n" << plain;
  }
  // Where schemas cannot be validated, the test rests on the checks above alone.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "");
  }
}

}  // namespace
