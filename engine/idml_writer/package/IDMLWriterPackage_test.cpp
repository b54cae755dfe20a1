/*
 * These tests run the whole write call and look at what it leaves on disk and in the document: the
 * package's name and place, the order of its entries, the creator entry, and the results of
 * cancelling or of a bad destination. Each write makes a new writer, but the document lives
 * through the test, so its file path, key values and step count carry over from one write to the
 * next. Packages are read back with unzip and zipinfo.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::parseXML;
using ardix::testing::TemporaryDirectory;
using ardix::testing::toolOutput;

// A document that asks to stop at the chosen progress step (1-based; 0 for
// never).
class StoppingDocument : public vkReader::VKDocument {
 public:
  explicit StoppingDocument(VKFilePath *path) : VKDocument(path, nullptr, kVKDocumentTypePDF) {}
  // True for the one call whose number equals stopAtStep. The count starts at 0 and is raised
  // before the comparison, so the first call is step 1 and a stopAtStep of 0 is not met.
  bool stepProgress() override { return ++steps == stopAtStep; }
  int steps = 0;
  int stopAtStep = 0;

 protected:
  // Protected, so the document cannot be deleted directly or put on the stack; it goes when its
  // last reference is released.
  ~StoppingDocument() override = default;
};

std::string readFile(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  // A missing file reads as an empty string, so comparing with known text also shows that the file
  // is still there.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string unzipEntry(const fs::path &package, const char *entry) {
  return toolOutput("unzip -p '" + package.string() + "' '" + entry + "'");
}

VKRef<VKFilePath> makePath(const fs::path &path, bool isFolder) {
  return VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), isFolder, false));
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No file is created at this path. The writer takes the package's name from it, and the
    // content comes from the document.
    source = makePath(folder.path() / "in" / "Report.final.pdf", false);
    document = VKRef<StoppingDocument>::adopt(new StoppingDocument(source.get()));
    // A package needs at least one spread.
    document->dataRec->documentPreference.PageWidth = 612;
    document->dataRec->documentPreference.PageHeight = 792;
    VKAddSpread(document.get());
  }

  // Without a suffix the writer gets a null pointer, as suffixText stays empty. The temporary
  // destination path lives until write returns, because it belongs to the same full expression.
  int32_t write(const fs::path &destination, bool isFolder, const char *suffix = nullptr) {
    VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
    VKRef<VKString> suffixText;
    if (suffix) suffixText = VKRef<VKString>::adopt(new VKString(suffix));
    return writer->write(source.get(), makePath(destination, isFolder).get(), suffixText.get());
  }

  TemporaryDirectory folder;
  VKRef<VKFilePath> source;
  VKRef<StoppingDocument> document;
};

// Only the last extension is dropped, so Report.final.pdf keeps its inner dot, while an extension
// as long as .longextension counts as part of the name. A destination that names a package gives
// just its folder. Missing folders are made at any depth shown here. The suffix is joined without
// a separator, and its slashes and control character become underscores while its dots stay.
TEST_F(PackageTest, NamesThePackageAfterTheSourceInTheDestinationFolder) {
  const struct {
    const char *sourceName;
    const char *destination;
    const char *suffix;
    const char *packageName;
  } cases[] = {
      {"Report.final.pdf", "out", nullptr, "Report.final.idml"},
      {"Report.final.pdf", "out/Other.IDML", nullptr, "Report.final.idml"},
      {"Report.final.pdf", "new/deeper", nullptr, "Report.final.idml"},
      {"notes.longextension", "out", nullptr, "notes.longextension.idml"},
      {"Report.pdf", "out", "Layout 2", "ReportLayout 2.idml"},
      {"Report.pdf", "out", "../x/y\x01", "Report.._x_y_.idml"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.packageName);
    source = makePath(folder.path() / "in" / test.sourceName, false);
    const fs::path destination = folder.path() / test.destination;
    const bool isPackageName = fs::path(test.destination).extension() == ".IDML";
    ASSERT_EQ(write(destination, !isPackageName, test.suffix), 0);
    const fs::path outputFolder = isPackageName ? destination.parent_path() : destination;
    const fs::path package = outputFolder / test.packageName;
    EXPECT_TRUE(fs::is_regular_file(package));
    // No file with the .partial ending may be left beside a finished package.
    EXPECT_FALSE(fs::exists(package.string() + ".partial"));
    EXPECT_STREQ(document->filePath()->UTF8String(), package.string().c_str());
    // The first two cases give the same name in the same folder. Without removing the package, the
    // second would get a numbered name.
    fs::remove(package);
  }
}

TEST_F(PackageTest, WritesTheEntriesInOrderWithTheMimetypeStoredFirst) {
  ASSERT_EQ(write(folder.path() / "out", true), 0);
  const fs::path package = folder.path() / "out" / "Report.final.idml";

  const std::string bytes = readFile(package);
  // 30 bytes of header and 8 of name, so the fixed offsets below can be read.
  ASSERT_GT(bytes.size(), 38u);
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes[8], 0);  // stored
  EXPECT_EQ(unzipEntry(package, "mimetype"), "application/vnd.adobe.indesign-idml-package");

  const std::string listing = toolOutput("zipinfo '" + package.string() + "'");
  // Entries without content yet are left out of the method check: an empty
  // entry is always stored.
  const struct {
    const char *name;
    bool hasContent;
  } entries[] = {
      {"mimetype", true},
      {"META-INF/container.xml", true},
      {"META-INF/metadata.xml", true},
      {"Resources/Fonts.xml", true},
      {"Resources/Graphic.xml", true},
      {"Resources/Preferences.xml", false},
      {"Resources/Styles.xml", false},
      {"XML/Tags.xml", true},
      {"XML/BackingStory.xml", true},
      {"designmap.xml", true},
      {"idmlcreator", true},
  };
  size_t position = 0;
  for (const auto &[entry, hasContent] : entries) {
    SCOPED_TRACE(entry);
    // Each search starts where the last entry was found, so an entry out of order is not found.
    // Other entries, such as the spread's, may stand between. The space and line feed around the
    // name make it match whole, since zipinfo puts the name last on its line.
    const size_t found = listing.find(std::string(" ") + entry + "\n", position);
    ASSERT_NE(found, std::string::npos);
    // On the first line rfind gives npos, and adding 1 wraps that to 0, the start of the listing.
    const size_t lineStart = listing.rfind('\n', found) + 1;
    const std::string line = listing.substr(lineStart, found - lineStart);
    if (hasContent) {
      // zipinfo shows a stored entry as stor and a normally deflated one as defN.
      EXPECT_NE(line.find(std::string(entry) == "mimetype" ? "stor" : "defN"), std::string::npos);
    }
    position = found;
  }

  const std::string container = unzipEntry(package, "META-INF/container.xml");
  xmlDocPtr parsed = parseXML(container);
  ASSERT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);
  EXPECT_NE(container.find("<rootfile full-path=\"designmap.xml\" media-type=\"text/xml\">"),
            std::string::npos);
}

TEST_F(PackageTest, StampsTheVersionOnceAndWritesTheCreatorEntry) {
  const fs::path package = folder.path() / "out" / "Report.final.idml";
  document->setApplicationName("");
  document->setApplicationVersion("");
  ASSERT_EQ(write(folder.path() / "out", true), 0);
  EXPECT_EQ(unzipEntry(package, "idmlcreator"), "Norvane: DEZuvadudeDar \"MS4wYjQ3\"");
  ASSERT_EQ(write(folder.path() / "out", true), 0);
  ASSERT_NE(document->dataRec->keyValues, nullptr);
  // Two writes of the same document still leave one key value: the second adds none.
  EXPECT_EQ(document->dataRec->keyValues->count(), 1);

  document->setApplicationName("Ardix");
  document->setApplicationVersion("2.5");
  ASSERT_EQ(write(folder.path() / "out", true), 0);
  // The earlier packages keep their names, so this third one is Report.final_2.idml. Its path is
  // taken from the document, as the first path still leads to the first package.
  EXPECT_EQ(unzipEntry(document->filePath()->UTF8String(), "idmlcreator"),
            "Norvane: Ardix \"Mi41\"");
}

// A package never replaces what has its name, a symbolic link included: it
// takes the next free numbered name, which the writer reports.
TEST_F(PackageTest, APackageBesideAnotherTakesTheNextFreeName) {
  const fs::path outputFolder = folder.path() / "out";
  fs::create_directories(outputFolder);
  const fs::path package = outputFolder / "Report.final.idml";
  std::ofstream(package) << "the user's";
  // The link leads nowhere, so a test that follows links would call the name free. The name has to
  // count as taken by the link itself, which makes _2 the first free one.
  fs::create_symlink(folder.path() / "nowhere", outputFolder / "Report.final_1.idml");
  ASSERT_EQ(write(outputFolder, true), 0);
  EXPECT_EQ(readFile(package), "the user's");
  EXPECT_TRUE(fs::is_symlink(outputFolder / "Report.final_1.idml"));
  const fs::path written = outputFolder / "Report.final_2.idml";
  EXPECT_STREQ(document->filePath()->UTF8String(), written.string().c_str());
  EXPECT_EQ(unzipEntry(written, "mimetype"), "application/vnd.adobe.indesign-idml-package");
}

TEST_F(PackageTest, KeepsTheSourcePathApartFromTheWrittenPackage) {
  VKFilePath *sourcePath = document->dataRec->sourcePath;
  ASSERT_EQ(write(folder.path() / "out", true), 0);
  ASSERT_EQ(write(folder.path() / "again", true), 0);
  // Compares the pointer, not just the text: two writes change the document's file path but leave
  // the very same source path object in place.
  EXPECT_EQ(document->dataRec->sourcePath, sourcePath);
  EXPECT_EQ(fs::path(sourcePath->UTF8String()).filename(), "Report.final.pdf");
  EXPECT_EQ(fs::path(document->filePath()->UTF8String()).parent_path().filename(), "again");
}

TEST_F(PackageTest, CancellingLeavesNoFileAndKeepsAnEarlierPackage) {
  const fs::path outputFolder = folder.path() / "out";
  fs::create_directories(outputFolder);
  const fs::path package = outputFolder / "Report.final.idml";
  std::ofstream(package) << "earlier package";

  for (int stopAtStep : {1, 2, 3}) {
    SCOPED_TRACE(stopAtStep);
    // The count goes on over writes of the same document. Without the reset, the second round
    // would already stop at its first step, because the count would stand at 1 and the next call
    // would make it 2.
    document->steps = 0;
    document->stopAtStep = stopAtStep;
    EXPECT_EQ(write(outputFolder, true), kIDMLStatusCancelled);
    // The earlier package has the name this write would have liked, and cancelling must leave its
    // content alone.
    EXPECT_EQ(readFile(package), "earlier package");
    EXPECT_FALSE(fs::exists(package.string() + ".partial"));
  }
}

TEST_F(PackageTest, AnUnusableDestinationIsRefused) {
  const fs::path blocker = folder.path() / "file";
  std::ofstream(blocker) << "x";
  // The parent is a plain file, so no folder can be made below it.
  EXPECT_EQ(write(blocker / "sub", true), kIDMLStatusCannotCreate);
  VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  // Called on the writer directly, because the helper always passes a destination. A null one
  // gives the same status as a folder that cannot be made.
  EXPECT_EQ(writer->write(source.get(), nullptr, nullptr), kIDMLStatusCannotCreate);
}

}  // namespace
