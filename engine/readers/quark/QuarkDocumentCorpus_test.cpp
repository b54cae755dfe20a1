// The corpus projects open and read, and their page size matches the
// independent qxp2raw; damaged copies of them end with a status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> corpusProjects() {
  std::vector<fs::path> paths;
  const fs::path folder = ardix::testing::corpusFile("qxp");
  if (!fs::is_directory(folder)) return paths;
  for (const auto &entry : fs::directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

struct ReadResult {
  int32_t status = 0;
  int64_t errors = 0;
  int32_t formatVersion = 0;
  int32_t byteOrder = 0;
  double width = 0;
  double height = 0;
};

// Opens and reads bytes as a project.
ReadResult readProject(const std::string &bytes) {
  VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
  VKRef<vkReader::QuarkDocument> document =
      VKRef<vkReader::QuarkDocument>::adopt(vkReader::QuarkDocument::create(nullptr, nullptr));
  ReadResult result;
  EXPECT_EQ(document->openFile(stream.get()), 0);
  document->prepareToRead();
  result.status = document->read();
  result.errors = document->dataRec->errors != nullptr ? document->dataRec->errors->count() : 0;
  result.formatVersion = document->quarkFileManager()->formatVersion;
  result.byteOrder = document->quarkFileManager()->byteOrder;
  result.width = document->dataRec->documentPreference.PageWidth;
  result.height = document->dataRec->documentPreference.PageHeight;
  document->releaseDocumentData();
  return result;
}

// A project read as a conversion reads it: the bytes and the stream live as
// long as the document, whose data is released with it.
struct PassedProject {
  explicit PassedProject(std::string data)
      : bytes(std::move(data)),
        stream(VKRef<VKInputStream>::adopt(
            new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D))),
        document(VKRef<vkReader::QuarkDocument>::adopt(
            vkReader::QuarkDocument::create(nullptr, nullptr))) {}
  ~PassedProject() { document->releaseDocumentData(); }
  PassedProject(const PassedProject &) = delete;
  PassedProject &operator=(const PassedProject &) = delete;

  // Opens and reads the project: the first failing status, or 0.
  int32_t read() {
    if (const int32_t status = document->openFile(stream.get()); status != 0) return status;
    document->prepareToRead();
    return document->read();
  }
  // The passes after reading, for the current layout.
  int32_t postRead() { return document->postRead(document->currentLayout()); }

  std::string bytes;
  VKRef<VKInputStream> stream;
  VKRef<vkReader::QuarkDocument> document;
};

// The width and height of qxp2raw's first page; false when it is not there.
bool qxp2rawPageSize(const fs::path &path, double *width, double *height) {
  if (std::system("command -v qxp2raw >/dev/null 2>&1") != 0) return false;
  const std::string command = "qxp2raw '" + path.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return false;
  std::string output;
  char buffer[4096];
  while (size_t count = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, count);
  const size_t page = output.find("startPage(");
  if (page == std::string::npos) return false;
  const size_t heightAt = output.find("svg:height: ", page);
  const size_t widthAt = output.find("svg:width: ", page);
  if (heightAt == std::string::npos || widthAt == std::string::npos) return false;
  *height = std::strtod(output.c_str() + heightAt + 12, nullptr);
  *width = std::strtod(output.c_str() + widthAt + 11, nullptr);
  return true;
}

TEST(QuarkDocumentCorpusTest, ProjectsReadWithTheirPageSize) {
  const auto projects = corpusProjects();
  if (projects.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : projects) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = fileBytes(path);
    const ReadResult result = readProject(bytes);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, 0);
    const bool version33 = path.filename().string().rfind("qxp33", 0) == 0;
    EXPECT_EQ(result.formatVersion, version33 ? 816 : 1024);
    const bool big = bytes.compare(2, 2, "MM") == 0;
    EXPECT_EQ(result.byteOrder, big ? 0x4D4D : 0x4949);
    double width = 0;
    double height = 0;
    if (qxp2rawPageSize(path, &width, &height)) {
      EXPECT_NEAR(result.width, width, 0.01);
      EXPECT_NEAR(result.height, height, 0.01);
    }
  }
}

TEST(QuarkDocumentCorpusTest, DamagedProjectsEndWithAStatus) {
  const auto projects = corpusProjects();
  if (projects.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : projects) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = fileBytes(path);
    for (size_t length = 0; length < bytes.size(); length += 256)
      readProject(bytes.substr(0, length));
    std::string flipped = bytes;
    for (size_t offset = 0; offset < flipped.size() && offset < 4096; offset += 61) {
      flipped[offset] = static_cast<char>(flipped[offset] ^ 0x5A);
      readProject(flipped);
    }
  }
}

// The passes turn the lists into table-of-contents styles: every project of
// version 4 has at least the default one in its model.
TEST(QuarkDocumentCorpusTest, VersionFourProjectsHaveTableOfContentsStyles) {
  for (const fs::path &path : corpusProjects()) {
    if (path.filename().string().rfind("qxp40", 0) != 0) continue;
    SCOPED_TRACE(path.filename().string());
    PassedProject project(fileBytes(path));
    ASSERT_EQ(project.read(), 0);
    ASSERT_EQ(project.postRead(), 0);
    vkReader::QuarkDocument *document = project.document.get();
    ASSERT_NE(document->dataRec->tocStyles, nullptr);
    EXPECT_GE(document->dataRec->tocStyles->count(), 1);
  }
}

// The paragraph style sheets of version 4 take their character attributes
// from the character style sheet they name, which the file stores after
// them: each sheet's font is one of the document's families (qxp2raw shows
// their text in Helvetica or Arial), never an id the writer cannot name.
TEST(QuarkDocumentCorpusTest, VersionFourParagraphSheetsHaveTheirCharacterSheetsFont) {
  int checked = 0;
  for (const fs::path &path : corpusProjects()) {
    if (path.filename().string().rfind("qxp40", 0) != 0) continue;
    SCOPED_TRACE(path.filename().string());
    PassedProject project(fileBytes(path));
    ASSERT_EQ(project.read(), 0);
    ASSERT_EQ(project.postRead(), 0);
    vkReader::QuarkDocument *document = project.document.get();
    const VKArray *sheets = document->styleLists.styleSheets.get();
    ASSERT_NE(sheets, nullptr);
    ASSERT_NE(document->dataRec->fontFamilies, nullptr);
    for (int64_t index = 0; index < sheets->count(); ++index) {
      const auto *sheet = static_cast<const VKParaStyle *>(sheets->objectAtIndex(index));
      SCOPED_TRACE(sheet->record.name ? sheet->record.name.get()->cString() : "");
      EXPECT_NE(document->dataRec->fontFamilies->objectForKey(
                    sheet->record.characterAttributes.appliedFont),
                nullptr);
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "no shared corpus";
}

// Curved outlines (here the text paths of a version-4 project) run through
// their smooth points: a point's incoming and outgoing handles lie on the
// two sides of its anchor, as qxp2svg draws them. Read with the handles
// and anchor exchanged, each such point became a spike.
void collectCurvePoints(const VKArray *items, std::vector<VKPathPoint> *interior) {
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    auto *item = dynamic_cast<VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr) continue;
    collectCurvePoints(item->record.childItems.get(), interior);
    const VKShape *shape = item->record.pathShape.get();
    const VKArray *paths = shape != nullptr ? shape->record.paths.get() : nullptr;
    for (int64_t p = 0; paths != nullptr && p < paths->count(); ++p) {
      const auto *path = static_cast<const VKPath *>(paths->objectAtIndex(p));
      if (!path->record.points) continue;
      const auto *points =
          reinterpret_cast<const VKPathPoint *>(path->record.points.get()->bytes());
      for (int64_t k = 1; k + 1 < path->record.points.get()->count(); ++k)
        interior->push_back(points[k]);
    }
  }
}

TEST(QuarkDocumentCorpusTest, CurvePointsKeepTheirHandlesAroundTheAnchor) {
  const fs::path path = ardix::testing::corpusFile("qxp/qxp40win-text_paths.qxd");
  ARDIX_REQUIRE_SHARED(path);
  PassedProject project(fileBytes(path));
  ASSERT_EQ(project.read(), 0);
  ASSERT_EQ(project.postRead(), 0);
  vkReader::QuarkDocument *document = project.document.get();
  std::vector<VKPathPoint> interior;
  VKBinaryDict *spreads = document->dataRec->spreads;
  ASSERT_NE(spreads, nullptr);
  for (int64_t index = 0; index < spreads->count(); ++index) {
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(index));
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer)
      collectCurvePoints(
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get(),
          &interior);
  }
  int checked = 0;
  for (const VKPathPoint &point : interior) {
    const double lx = point.leftDirection.x - point.anchor.x;
    const double ly = point.leftDirection.y - point.anchor.y;
    const double rx = point.rightDirection.x - point.anchor.x;
    const double ry = point.rightDirection.y - point.anchor.y;
    if ((lx == 0 && ly == 0) || (rx == 0 && ry == 0)) continue;
    ++checked;
    EXPECT_LT(lx * rx + ly * ry, 0) << "point at " << point.anchor.x << ", " << point.anchor.y;
  }
  EXPECT_GE(checked, 4);
}

// Each box of a chain shows its share of the story, from the text offset
// the box keeps: in the corpus project every box holds some text, and the
// chain of "qqq…ttttt" and "ty123" splits where qxp2text and qxp2svg split
// it. Before, every share started at 0: the first boxes stayed empty and
// the last held the whole story.
TEST(QuarkDocumentCorpusTest, LinkedBoxesHoldTheirShareOfTheStory) {
  const fs::path path = ardix::testing::corpusFile("qxp/qxp40win-linked_texts.qxd");
  ARDIX_REQUIRE_SHARED(path);
  PassedProject project(fileBytes(path));
  ASSERT_EQ(project.read(), 0);
  ASSERT_EQ(project.postRead(), 0);
  vkReader::QuarkDocument *document = project.document.get();
  VKBinaryDict *stories = document->dataRec->stories;
  ASSERT_NE(stories, nullptr);
  int64_t chains = 0;
  bool sawSplit = false;
  for (int64_t index = 0; index < stories->count(); ++index) {
    auto *story = dynamic_cast<VKStory *>(stories->objectAtIndex(index));
    if (story == nullptr || !story->record.frameChain || !story->record.text) continue;
    SCOPED_TRACE(story->record.Self);
    ++chains;
    const auto *units = reinterpret_cast<const char16_t *>(story->record.text.get()->bytes());
    const std::u16string text(units, static_cast<size_t>(story->record.text.get()->length() / 2));
    std::vector<std::u16string> shares;
    std::set<int32_t> visited;
    for (int32_t id = story->record.firstChainID; id > 0 && visited.insert(id).second;) {
      auto *entry = dynamic_cast<VKTextChain *>(story->record.frameChain.get()->objectForKey(id));
      if (entry == nullptr) break;
      const VKTextChainRec &share = entry->record;
      EXPECT_GT(share.textLength, 0);
      shares.push_back(text.substr(static_cast<size_t>(share.textStart),
                                   static_cast<size_t>(std::max(share.textLength, 0))));
      id = entry->record.NextTextFrame;
    }
    if (text.rfind(u"qqqqqqqqqqwww", 0) == 0) {
      ASSERT_EQ(shares.size(), 2u);
      EXPECT_EQ(shares[1], u"ty123");
      EXPECT_EQ(shares[0].size(), 52u);
      sawSplit = true;
    }
  }
  EXPECT_GE(chains, 4);
  EXPECT_TRUE(sawSplit);
}

// A linked text box whose item block ends in a damaged record: the reader
// ties the box to its story's thread, then drops the block's items. The
// thread keeps the box, so threading the story never follows a freed one.
TEST(QuarkDocumentCorpusTest, ALinkedBoxDroppedWithItsBlockIsStillThreaded) {
  const fs::path path = ardix::testing::corpusFile("qxp/qxp40win-linked_texts.qxd");
  ARDIX_REQUIRE_SHARED(path);
  std::string bytes = fileBytes(path);
  ASSERT_EQ(bytes.size(), 24064u);
  bytes.replace(22084, 4, 4, '\xff');
  PassedProject project(std::move(bytes));
  ASSERT_EQ(project.read(), 0);
  EXPECT_EQ(project.postRead(), 0);
  vkReader::QuarkDocument *document = project.document.get();
  // Every story's thread, followed from its first entry, holds a box at
  // each entry.
  VKBinaryDict *stories = document->dataRec->stories;
  ASSERT_NE(stories, nullptr);
  int64_t threaded = 0;
  for (int64_t index = 0; index < stories->count(); ++index) {
    auto *story = dynamic_cast<VKStory *>(stories->objectAtIndex(index));
    if (story == nullptr || !story->record.frameChain) continue;
    SCOPED_TRACE(story->record.Self);
    std::set<int32_t> visited;
    for (int32_t id = story->record.firstChainID; id > 0 && visited.insert(id).second;) {
      auto *entry = dynamic_cast<VKTextChain *>(story->record.frameChain.get()->objectForKey(id));
      if (entry == nullptr) break;
      EXPECT_TRUE(static_cast<bool>(entry->record.pageItem));
      ++threaded;
      id = entry->record.NextTextFrame;
    }
  }
  EXPECT_GT(threaded, 0);
}

}  // namespace
