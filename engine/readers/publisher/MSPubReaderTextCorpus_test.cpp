// The text side of the shared Publisher samples: stories, table cell texts
// and character formatting as pub2raw gives them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/MSP_VKArray.h"
#include "engine/readers/publisher/library/MSP_VKUniString.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"
#include "engine/readers/publisher/PubRecord.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

std::string narrow(const MSP_VKUniString *text) {
  std::string out;
  for (int64_t i = 0; text != nullptr && i < text->length(); ++i)
    out.push_back(text->units()[i] < 128 ? static_cast<char>(text->units()[i]) : '?');
  return out;
}

// The document opened and parsed (not read).
VKRef<vkReader::VK_MSPubReader> openSample(const char *name) {
  const fs::path path = ardix::testing::corpusFile("pub") / name;
  auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(file->openInputStream());
  auto reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(nullptr, nullptr));
  if (!stream || reader->openFile(stream.get()) != 0) return {};
  return reader;
}

TEST(MSPubReaderTextCorpus, TableCellsTakeTheirTexts) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("pub"));
  auto reader = openSample("libmspub-11.0-table-merged.pub");
  ASSERT_TRUE(reader);
  MSPubReader *parser = reader->parser();
  std::vector<std::string> texts;
  for (int64_t i = 0; i < parser->shapeList()->count(); ++i) {
    auto *box = dynamic_cast<MSP_VKBox *>(parser->shapeList()->objectAt(i));
    if (box == nullptr || box->table() == nullptr) continue;
    MSP_VKTable *table = box->table();
    for (int32_t r = 0; r < table->rows(); ++r)
      for (int32_t c = 0; c < table->columns(); ++c)
        if (MSP_VKTableCell *cell = table->cellAt(c, r)) texts.push_back(narrow(cell->text()));
  }
  printf("tb chunk %d off %lld fontlist %d\n", parser->record()->textBoxChunk, (long long)parser->chunkOffset(parser->record()->textBoxChunk), parser->record()->fontListChunk);
  printf("chunk2 %d chunk3 %d chunk5 %d\n", parser->record()->chunk2, parser->record()->chunk3, parser->record()->chunk5);
  for (int64_t i = 0; i < parser->shapeList()->count(); ++i) { auto *b = dynamic_cast<MSP_VKBox *>(parser->shapeList()->objectAt(i)); printf("box key %d table %p textid %d\n", b->objectKey(), (void*)b->table(), b->textId()); }
  for (auto &t : texts) printf("[%s]\n", t.c_str());
  printf("stories %d boxes %lld text %s\n", reader->delegate()->textStoryCount(),
         (long long)(parser->textBoxes() ? parser->textBoxes()->count() : -1), narrow(parser->text()).c_str());
}

}  // namespace
