#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/model/VKDocument.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"

namespace {

namespace fs = std::filesystem;

class OnePageDocument : public vkReader::VKDocument {
 public:
  explicit OnePageDocument(VKFilePath *path) : VKDocument(path, nullptr, kVKDocumentTypePDF) {}

 protected:
  ~OnePageDocument() override = default;
};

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
  const std::u16string text = u"Hello <world> & more";
  VKAppendStoryText(story.get(), text.data(), static_cast<int32_t>(text.size()));
  VKCloseStoryText(story.get());
  const int32_t normal =
      static_cast<VKStylesGroup *>(record->paragraphStyleGroup)->record.normalStyleID;
  addRun(&story->record.paragraphRuns, 0, static_cast<int32_t>(text.size()) + 1, normal);
  addRun(&story->record.characterRuns, 0, static_cast<int32_t>(text.size()) + 1, 0);
  record->stories->setObjectForKey(story.get(), story->record.Self, 0, 0);

  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  auto destination =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder.path() / "out").string(), true, false));
  ASSERT_EQ(writer->write(source.get(), destination.get(), nullptr), 0);
  const fs::path package = folder.path() / "out" / "Page.idml";
  ASSERT_TRUE(fs::exists(package));
  const std::vector<std::string> problems = ardix::testing::packageProblems(package);
  std::string report;
  for (const std::string &problem : problems) report += problem + "\n";
  EXPECT_TRUE(problems.empty()) << report;
}

}  // namespace
