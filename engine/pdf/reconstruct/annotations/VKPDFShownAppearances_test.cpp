// What annotations show on a page becomes page content when a PDF is read:
// the appearance of form fields (with their values) and of polygon and
// polyline annotations, and the borders of links.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::OpenedDocument;

std::string shownFileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The text of every story of the read document, one string each.
std::vector<std::u16string> storyTexts(const VKDocumentDataRec *data) {
  std::vector<std::u16string> texts;
  if (data == nullptr || data->stories == nullptr) return texts;
  for (int64_t index = 0; index < data->stories->count(); ++index) {
    const auto *story = static_cast<const VKStory *>(data->stories->objectAtIndex(index));
    const VKData *text = story != nullptr ? story->record.text.get() : nullptr;
    if (text == nullptr) continue;
    const auto *units = reinterpret_cast<const char16_t *>(text->bytes());
    texts.emplace_back(units, units + text->count());
  }
  return texts;
}

bool anyStoryHas(const std::vector<std::u16string> &texts, const std::u16string &word) {
  for (const std::u16string &text : texts) {
    if (text.find(word) != std::u16string::npos) return true;
  }
  return false;
}

// LibreOffice leaves the appearance of its text fields empty and asks the
// viewer to draw the values (/NeedAppearances): the values are read as
// text all the same.
TEST(VKPDFShownAppearancesCorpus, TheValuesOfAFilledInFormAreText) {
  const std::filesystem::path file =
      ardix::testing::corpusFile("pdf/sample-files-libreoffice-form.pdf");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared corpus";
  OpenedDocument opened(shownFileBytes(file));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::vector<std::u16string> texts = storyTexts(opened.document->dataRec);
  EXPECT_TRUE(anyStoryHas(texts, u"Alice"));
  EXPECT_TRUE(anyStoryHas(texts, u"Bob"));
  // The labels stay.
  EXPECT_TRUE(anyStoryHas(texts, u"Nationality"));
}

}  // namespace
