// A PDF's package is the same whether its spreads are written while its pages
// are read (each page's items let go at once; on the reading thread, or on
// a thread of their own while the next page is read) or once every page is
// read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "bridge/facade/DSDocumentReading.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::TemporaryDirectory;

std::string contentsOf(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The package's entries in their order, each with its text; the times of
// writing (link and metadata dates) and the XMP ids masked.
std::string packageListing(const fs::path &package) {
  static const std::regex kVarying(
      R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}([+-]\d{2}:\d{2}|Z)?|(uuid|xmp\.iid|xmp\.did):[0-9A-Fa-f-]+)");
  const std::string quoted = "'" + package.string() + "'";
  std::istringstream names(ardix::testing::toolOutput("unzip -Z1 " + quoted));
  std::string listing;
  for (std::string name; std::getline(names, name);) {
    listing += "== " + name + "\n";
    listing += std::regex_replace(
        ardix::testing::toolOutput("unzip -p " + quoted + " '" + name + "'"), kVarying, "#");
  }
  return listing;
}

// The files of the folder (the package listed entry by entry), by path.
std::map<std::string, std::string> folderContents(const fs::path &folder) {
  std::map<std::string, std::string> contents;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), folder).string();
    contents[name] = entry.path().extension() == ".idml" ? packageListing(entry.path())
                                                         : contentsOf(entry.path());
  }
  return contents;
}

// The stories read whose text was let go (their parts written ahead), how
// many of those had hyperlinks in their text, which keep a story's part for
// the package, and how many still name a frame, which goes with its spread.
struct StoriesLetGo {
  int64_t count = 0;
  int64_t withHyperlinks = 0;
  int64_t withFrames = 0;
};

StoriesLetGo storiesLetGo(const VKDocumentDataRec *document) {
  StoriesLetGo letGo;
  const VKBinaryDict *stories = document != nullptr ? document->stories : nullptr;
  for (int64_t index = 0; stories != nullptr && index < stories->count(); ++index) {
    const auto *story = dynamic_cast<const VKStory *>(stories->objectAtIndex(index));
    if (story == nullptr || story->record.Self == 0 || story->record.text) continue;
    ++letGo.count;
    const VKData *ranges = story->record.hyperlinkSourceRanges.get();
    if (ranges != nullptr && ranges->length() > 0) ++letGo.withHyperlinks;
    if (story->record.firstFrame != nullptr) ++letGo.withFrames;
  }
  return letGo;
}

// When a PDF's spreads are written: with the package, or handed over page
// by page, written on the reading thread or beside the reading.
enum class Ahead { kNo, kOnReadingThread, kBeside };

// Reads the PDF for a package and writes it into the folder, its spreads
// handed to the writer page by page when ahead; whether any was written
// ahead. Without finishing, the package is given up once read instead, and
// filesMade tells how many files the spreads written ahead had made.
bool convert(const fs::path &source, const fs::path &folder, Ahead ahead, bool finish = true,
             size_t *filesMade = nullptr, StoriesLetGo *letGo = nullptr) {
  fs::create_directories(folder);
  VKRef<VKFilePath> destination =
      VKRef<VKFilePath>::adopt(new VKFilePath(folder.string(), false, false));
  VKRef<IDMLWriter> writer;
  DSReadRequest request;
  request.path = source.string();
  request.prepareReader = [&](vkReader::VKDocument *reader) {
    reader->imageFilesAhead = true;
    writer = VKRef<IDMLWriter>::adopt(
        new IDMLWriter(reader, static_cast<int32_t>(reader->dataRec->inDesignVersion), nullptr));
    writer->releaseSpreadsOnceWritten();
    auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(reader);
    if (ahead == Ahead::kNo || pdf == nullptr) return;
    EXPECT_EQ(writer->preparePackagePath(reader->filePath(), destination.get(), nullptr), 0);
    IDMLWriter *target = writer.get();
    pdf->spreadFinished = [target](VKSpread *spread) { return target->writeSpreadAhead(spread); };
    pdf->spreadStoriesFinished = [target](VKSpread *spread) {
      return target->writeStoriesAhead(spread);
    };
    pdf->writeSpreadsBeside = ahead == Ahead::kBeside;
  };
  const DSReadResult result = DSReadDocument(request);
  EXPECT_EQ(result.stage, DSReadStage::done) << source;
  if (result.stage != DSReadStage::done || !writer) return false;
  if (auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(result.reader.get())) {
    pdf->spreadFinished = nullptr;
    pdf->spreadStoriesFinished = nullptr;
  }
  const bool wroteAhead = writer->wroteSpreadsAhead();
  if (letGo != nullptr) *letGo = storiesLetGo(result.reader->dataRec);
  if (!finish) {
    if (filesMade != nullptr) {
      *filesMade = 0;
      for (const auto &entry : fs::recursive_directory_iterator(folder))
        *filesMade += entry.is_regular_file() ? 1 : 0;
    }
    writer->discardSpreadsAhead();
    return wroteAhead;
  }
  EXPECT_EQ(writer->write(result.reader->filePath(), destination.get(), nullptr), 0) << source;
  return wroteAhead;
}

TEST(DSSpreadsAheadTest, SpreadsWrittenWhilePagesAreReadGiveTheSamePackage) {
  const fs::path corpus = ardix::testing::corpusDirectory() / "pdf";
  ARDIX_REQUIRE_SHARED(corpus);
  // Text, figures and pictures on 14 pages, the stories of the first ten
  // written with their spreads; pictures and captions on several pages
  // (their files named in page order); pages whose labels make sections,
  // whose spreads are written with the package, their stories ahead (the
  // stories' frames stay with their spreads).
  const struct {
    const char *file;
    bool writtenAhead;
    bool storiesAhead;
    bool framesKept;
  } kCases[] = {
      {"pdfjs-tracemonkey.pdf", true, true, false},
      {"sample-files-imagemagick-images.pdf", true, true, false},
      {"qpdf-V4.pdf", true, true, true},
  };
  for (const auto &test : kCases) {
    SCOPED_TRACE(test.file);
    TemporaryDirectory folder;
    const fs::path output = folder.path() / "out";
    EXPECT_FALSE(convert(corpus / test.file, output, Ahead::kNo));
    const std::map<std::string, std::string> expected = folderContents(output);
    ASSERT_FALSE(expected.empty());
    int run = 0;
    for (const Ahead ahead : {Ahead::kOnReadingThread, Ahead::kBeside}) {
      // Nothing is written beside the reading where nothing is written ahead.
      if (ahead == Ahead::kBeside && !test.writtenAhead) continue;
      SCOPED_TRACE(ahead == Ahead::kBeside ? "beside the reading" : "on the reading thread");
      fs::rename(output, folder.path() / std::to_string(run++));
      StoriesLetGo letGo;
      EXPECT_EQ(convert(corpus / test.file, output, ahead, true, nullptr, &letGo),
                test.writtenAhead);
      EXPECT_EQ(letGo.count > 0, test.storiesAhead);
      EXPECT_EQ(letGo.withHyperlinks, 0);
      EXPECT_EQ(letGo.withFrames > 0, test.framesKept);
      if (test.framesKept) EXPECT_EQ(letGo.withFrames, letGo.count);
      const std::map<std::string, std::string> written = folderContents(output);
      EXPECT_EQ(written.size(), expected.size());
      for (const auto &[name, bytes] : expected) {
        auto found = written.find(name);
        ASSERT_NE(found, written.end()) << name;
        EXPECT_TRUE(found->second == bytes) << name << " differs";
      }
    }
  }
}

// A package given up after its spreads were written ahead (its document was
// not read to the end) leaves none of their picture files behind.
TEST(DSSpreadsAheadTest, AGivenUpPackageLeavesNoPictureFiles) {
  const fs::path source =
      ardix::testing::corpusDirectory() / "pdf" / "sample-files-imagemagick-images.pdf";
  ARDIX_REQUIRE_SHARED(source);
  TemporaryDirectory folder;
  const fs::path output = folder.path() / "out";
  size_t filesMade = 0;
  ASSERT_TRUE(convert(source, output, Ahead::kBeside, false, &filesMade));
  EXPECT_GT(filesMade, 0u);
  ASSERT_TRUE(fs::exists(output));
  EXPECT_TRUE(fs::is_empty(output)) << fs::begin(fs::recursive_directory_iterator(output))->path();
}

}  // namespace
