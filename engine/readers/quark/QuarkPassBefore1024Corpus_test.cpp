// The version-3 corpus projects build through the post-read pass: status,
// version, fonts (compared with the independent qxp2raw), an empty error
// list and a second run that changes nothing; damaged copies end with a
// status.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// Loads whole project files from the shared corpus, runs them through opening, reading and the
// post-read step, and checks what the document holds afterwards. Two tests expect success and run
// the post-read step twice on one document, so that anything appended a second time shows up as a
// changed count or name set. The other two feed shortened and altered copies and need the calls to
// return. Without corpus files the tests skip themselves.
std::string fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> corpusProjects(const std::string &prefix) {
  std::vector<fs::path> paths;
  const fs::path folder = ardix::testing::corpusFile("qxp");
  if (!fs::is_directory(folder)) return paths;
  for (const auto &entry : fs::directory_iterator(folder)) {
    // Searching backwards from position 0 can match at the start only, which makes this a prefix
    // test: "qxp33" accepts "qxp33-a.qxp" but not "old-qxp33.qxp".
    if (entry.path().filename().string().rfind(prefix, 0) == 0) paths.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting makes runs and their traces repeatable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A project opened and read, ready for the post-read step.
struct OpenProject {
  // The stream is declared before the document, so it is built first and its reference is dropped
  // last.
  VKRef<VKInputStream> stream;
  VKRef<vkReader::QuarkDocument> document;
  int32_t readStatus = 0;

  // The three calls run in this order, and a test may go on to postRead only when readStatus is 0.
  explicit OpenProject(const std::string &bytes)
      : stream(VKRef<VKInputStream>::adopt(
            new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D))),
        document(VKRef<vkReader::QuarkDocument>::adopt(
            vkReader::QuarkDocument::create(nullptr, nullptr))) {
    document->openFile(stream.get());
    document->prepareToRead();
    readStatus = document->read();
  }
  // The document's data is released while both references are still held, because the members are
  // destroyed after this body has run.
  ~OpenProject() { document->releaseDocumentData(); }
  int32_t postRead() { return document->postRead(document->currentLayout()); }
  // A document that has no error list counts as having no errors.
  int64_t errorCount() const {
    return document->dataRec->errors != nullptr ? document->dataRec->errors->count() : 0;
  }
};

// A set makes the comparison independent of order and of repeated names. Families without a name
// are left out, and a missing dictionary gives an empty set.
std::set<std::string> familyNames(vkReader::QuarkDocument *document) {
  std::set<std::string> names;
  VKBinaryDict *families = document->dataRec->fontFamilies;
  for (int64_t index = 0; families != nullptr && index < families->count(); ++index) {
    auto *family = static_cast<VKFontFamily *>(families->objectAtIndex(index));
    if (family->record.Name) names.insert(family->record.Name.get()->cString());
  }
  return names;
}

// The style:font-name values qxp2raw prints; false when it is not installed.
bool qxp2rawFontNames(const fs::path &path, std::set<std::string> *names) {
  if (std::system("command -v qxp2raw >/dev/null 2>&1") != 0) return false;
  const std::string command = "qxp2raw '" + path.string() + "' 2>/dev/null";
  // pclose as the deleter closes the pipe on the way out, and is not called when popen gave null.
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return false;
  std::string output;
  char buffer[4096];
  while (size_t count = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, count);
  const std::string key = "style:font-name: ";
  for (size_t at = output.find(key); at != std::string::npos; at = output.find(key, at + 1)) {
    const size_t start = at + key.size();
    // A value ends at a comma, a closing bracket or a line end. When none follows, end is npos and
    // substr takes the rest of the output.
    const size_t end = output.find_first_of(",)\n", start);
    names->insert(output.substr(start, end - start));
  }
  return true;
}

TEST(QuarkPassBefore1024CorpusTest, VersionThreeProjectsBuildOnceWithTheirFonts) {
  const auto projects = corpusProjects("qxp33");
  if (projects.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : projects) {
    SCOPED_TRACE(path.filename().string());
    OpenProject project(fileBytes(path));
    ASSERT_EQ(project.readStatus, 0);
    EXPECT_EQ(project.postRead(), 0);
    // The version words are written to the file manager and the document alike, so both copies are
    // checked.
    EXPECT_EQ(project.document->quarkFileManager()->formatVersion, 816);
    EXPECT_EQ(project.document->fileVersion, 816);
    EXPECT_EQ(project.errorCount(), 0);
    EXPECT_TRUE(project.document->loaded);
    ASSERT_NE(project.document->masterSpreads(), nullptr);
    EXPECT_GE(project.document->masterSpreads()->count(), 1);

    const std::set<std::string> families = familyNames(project.document.get());
    std::set<std::string> expected;
    if (qxp2rawFontNames(path, &expected)) {
      // The comparison goes one way: a name the tool prints must be among the families, while
      // further families in the document are accepted.
      for (const std::string &name : expected) EXPECT_TRUE(families.count(name) == 1) << name;
    }

    const int64_t swatches = project.document->dataRec->swatches->count();
    const int64_t masters = project.document->masterSpreads()->count();
    // The second run works on the same document. The name set, swatch count, master count and
    // error count must come out as they were after the first.
    EXPECT_EQ(project.postRead(), 0);
    EXPECT_EQ(familyNames(project.document.get()), families);
    EXPECT_EQ(project.document->dataRec->swatches->count(), swatches);
    EXPECT_EQ(project.document->masterSpreads()->count(), masters);
    EXPECT_EQ(project.errorCount(), 0);
  }
}

TEST(QuarkPassBefore1024CorpusTest, VersionFourProjectsReadTheirRecordsOnce) {
  const auto projects = corpusProjects("qxp40");
  if (projects.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : projects) {
    SCOPED_TRACE(path.filename().string());
    OpenProject project(fileBytes(path));
    ASSERT_EQ(project.readStatus, 0);
    EXPECT_EQ(project.postRead(), 0);
    vkReader::QuarkFileMgr *manager = project.document->quarkFileManager();
    EXPECT_EQ(manager->formatVersion, 1024);
    EXPECT_EQ(manager->recordsEnciphered, 0);
    EXPECT_EQ(project.errorCount(), 0);
    EXPECT_TRUE(project.document->loaded);

    const std::set<std::string> families = familyNames(project.document.get());
    std::set<std::string> expected;
    if (qxp2rawFontNames(path, &expected)) {
      // An empty set would let the loop below pass without comparing a single name.
      EXPECT_FALSE(expected.empty());
      for (const std::string &name : expected) EXPECT_TRUE(families.count(name) == 1) << name;
    }
    // Every paragraph sheet's based-on and next numbers name sheets read.
    ASSERT_TRUE(project.document->styleLists.styleSheets);
    EXPECT_GE(project.document->styleLists.styleSheets.get()->count(), 1);
    for (const auto &extras : project.document->styleLists.styleSheetExtras) {
      // Zero and negative numbers stand for no link and are not looked up.
      if (extras.nextStyle > 0)
        EXPECT_NE(project.document->styleConversion.paraStyleSheetById(extras.nextStyle), nullptr);
      if (extras.basedOn > 0)
        EXPECT_NE(project.document->styleConversion.paraStyleSheetById(extras.basedOn), nullptr);
    }
    for (const auto &extras : project.document->styleLists.characterStyleSheetExtras) {
      if (extras.basedOn > 0)
        EXPECT_NE(project.document->styleConversion.charStyleSheetById(extras.basedOn), nullptr);
    }
    // Every project has its "Normal" sheets.
    bool normalParagraph = false;
    for (int64_t index = 0; index < project.document->styleLists.styleSheets.get()->count();
         ++index) {
      auto *sheet = static_cast<VKParaStyle *>(
          project.document->styleLists.styleSheets.get()->objectAtIndex(index));
      // The name reference is tested first, as a sheet may have none.
      if (sheet->record.name && std::string(sheet->record.name.get()->cString()) == "Normal")
        normalParagraph = true;
    }
    EXPECT_TRUE(normalParagraph);
    ASSERT_TRUE(project.document->styleLists.characterStyleSheets);
    bool normalCharacter = false;
    for (int64_t index = 0;
         index < project.document->styleLists.characterStyleSheets.get()->count(); ++index) {
      auto *sheet = static_cast<VKCharStyle *>(
          project.document->styleLists.characterStyleSheets.get()->objectAtIndex(index));
      if (sheet->record.name && std::string(sheet->record.name.get()->cString()) == "Normal")
        normalCharacter = true;
    }
    EXPECT_TRUE(normalCharacter);
    EXPECT_FALSE(project.document->styleLists.hjSets.empty());
    EXPECT_GE(project.document->styleLists.characterFormats.get()->count(), 1);
    EXPECT_GE(project.document->styleLists.paragraphFormats.get()->count(), 1);

    const int64_t swatches = project.document->dataRec->swatches->count();
    EXPECT_EQ(project.postRead(), 0);
    EXPECT_EQ(familyNames(project.document.get()), families);
    EXPECT_EQ(project.document->dataRec->swatches->count(), swatches);
  }
}

// No status is compared here: the test passes when opening, reading, the post-read step and the
// release all return for the damaged copies.
TEST(QuarkPassBefore1024CorpusTest, DamagedVersionFourProjectsEndWithAStatus) {
  const auto projects = corpusProjects("qxp40");
  if (projects.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : projects) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = fileBytes(path);
    // Lengths run 0, 256, 512 and so on, stopping short of the whole file; a 1000-byte file is
    // tried at 0, 256, 512 and 768 bytes.
    for (size_t length = 0; length < bytes.size(); length += 256) {
      OpenProject project(bytes.substr(0, length));
      if (project.readStatus == 0) project.postRead();
    }
    std::string flipped = bytes;
    for (size_t offset = 0; offset < flipped.size(); offset += 37) {
      // The changes add up, because the copy is not restored between rounds: the third round has
      // bytes 0, 37 and 74 altered. XOR with a non-zero value is sure to change the byte.
      flipped[offset] = static_cast<char>(flipped[offset] ^ 0x5A);
      OpenProject project(flipped);
      if (project.readStatus == 0) project.postRead();
    }
  }
}

// The same two kinds of damage for the older projects, which take the spread and item reader for
// versions below 1024.
TEST(QuarkPassBefore1024CorpusTest, DamagedVersionThreeProjectsEndWithAStatus) {
  const auto projects = corpusProjects("qxp33");
  if (projects.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : projects) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = fileBytes(path);
    for (size_t length = 0; length < bytes.size(); length += 256) {
      OpenProject project(bytes.substr(0, length));
      // The post-read step needs a project that was read, so copies refused by the read end there.
      if (project.readStatus == 0) project.postRead();
    }
    std::string flipped = bytes;
    for (size_t offset = 0; offset < flipped.size(); offset += 37) {
      flipped[offset] = static_cast<char>(flipped[offset] ^ 0x5A);
      OpenProject project(flipped);
      if (project.readStatus == 0) project.postRead();
    }
  }
}

}  // namespace
