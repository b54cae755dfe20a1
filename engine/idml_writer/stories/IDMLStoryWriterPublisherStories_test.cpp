// Publisher text boxes converted by the Publisher reader and written as
// IDML: the formatting of their text runs reaches the character ranges.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"

namespace {

using ardix::testing::Bytes;
using ardix::testing::CapturingOutputStream;

// A document of one master page (chunk 2) and one page (chunk 3).
std::vector<uint8_t> onePageDocument() {
  ardix::testing::ContentsSpec spec;
  Bytes list;
  for (int chunk = 2; chunk <= 3; ++chunk) list.tag(13, 0).u32(static_cast<uint32_t>(chunk));
  Bytes record = Bytes().int32Field(1, 2).int16Field(45, 1);
  record.tag(20, 2).block(list);
  spec.chunks.push_back(Bytes().block(record));
  spec.chunks.push_back(Bytes().block(Bytes().int32Field(1, 0)));
  spec.chunks.push_back(Bytes().block(Bytes().int32Field(13, 2)));
  return ardix::testing::buildContents(spec);
}

// A run of the story over count units, kerned when kern is not 0.
MSP_VKStyle *addRun(VKArray *runs, int64_t start, int64_t count, double kern) {
  auto *run = new MSP_VKStyle();
  run->setRange({start, count});
  if (kern != 0) run->setNumberAttribute(230, kern);
  runs->addObject(run);
  run->release();
  return run;
}

TEST(PublisherStoriesTest, KernedRunsWriteTheirKerningValue) {
  const ardix::testing::ReadPublisherFile file =
      ardix::testing::readPublisherContents(onePageDocument());
  ASSERT_EQ(file.opened, 0);
  ASSERT_EQ(file.read, 0);
  vkReader::VK_MSPubReader *reader = file.reader.get();
  ASSERT_GE(reader->spreads()->count(), 1);
  reader->dataRec->currentSpread = reader->spreads()->objectAtIndex(0);

  // "Wide tight plain": a kern of 2.5 (a quarter em), one of -0.4 and none.
  auto *source = new MSP_VKTextStory();
  source->setText16(u"Wide tight plain");
  auto runs = VKRef<VKArray>::adopt(new VKArray());
  addRun(runs.get(), 0, 5, 2.5);
  addRun(runs.get(), 5, 6, -0.4);
  addRun(runs.get(), 11, 6, 0);
  source->setCharacterRuns(runs.get());
  const double frame[4] = {1, 1, 3, 1};
  auto *box = new MSP_VKBox(frame, MSP_VKBox::kItem);
  box->setStory(source, true, 0);
  source->release();
  VKPageItem *item = reader->convertBox(box, 0, false);
  box->release();
  ASSERT_NE(item, nullptr);
  auto *story = dynamic_cast<VKStory *>(
      reader->dataRec->stories->objectForKey(item->record.storyLink.get().ParentStory));
  ASSERT_NE(story, nullptr);

  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(reader, 0, nullptr));
  auto *output = new CapturingOutputStream();
  writer->output.open(VKRef<VKOutputStream>::adopt(output));
  writer->storyWriter->writeStory(story);
  writer->flush();
  const std::string &part = output->captured;
  // Thousandths of an em, each on its own range; the plain run has none.
  EXPECT_EQ(ardix::testing::countOf(part, "<CharacterStyleRange "), 3u) << part;
  EXPECT_EQ(ardix::testing::countOf(part, "KerningValue="), 2u) << part;
  EXPECT_TRUE(ardix::testing::contains(part, "KerningValue=\"250\"")) << part;
  EXPECT_TRUE(ardix::testing::contains(part, "KerningValue=\"-40\"")) << part;
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Stories/Story.rnc"), "");
  }
  reader->closeFile();
}

}  // namespace
