/*
 * Builds a one-page document in memory, has the IDML writer turn it into a package on disk, and
 * checks the result. One test reads the package back with unzip and zipinfo, which must be
 * installed, and checks that the parts parse, fit their schemas and are named by the designmap.
 * The other blocks the temporary file and checks what a failed write leaves behind. The fixture
 * gives each test its own folder, source path and document. Changes to the model must be made
 * before write() is called, because the package is made there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::attributeAfter;
using ardix::testing::attributeOf;
using ardix::testing::countOf;
using ardix::testing::parseXML;
using ardix::testing::TemporaryDirectory;
using ardix::testing::toolOutput;

// With -p, unzip prints the entry to standard output without writing a file. The names are wrapped
// in single quotes, so neither may contain one.
std::string unzipEntry(const fs::path &package, const std::string &entry) {
  return toolOutput("unzip -p '" + package.string() + "' '" + entry + "'");
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
std::string readFile(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A document read from a file, with the defaults of a new document and one
// page.
class OnePageDocument : public vkReader::VKDocument {
 public:
  // The order matters: the page size is set after the general defaults, so that they do not
  // replace it, and before the spread is added. 612 by 792 points is US Letter, 8.5 by 11 inches
  // at 72 points an inch.
  explicit OnePageDocument(VKFilePath *path) : VKDocument(path, nullptr, kVKDocumentTypePDF) {
    VKSetLanguageType(kVKLanguageEnglish);
    VKInitDocumentDefaults(dataRec);
    dataRec->documentPreference.PageWidth = 612;
    dataRec->documentPreference.PageHeight = 792;
    VKCreateDefaultStylesAndSwatches(dataRec, 0);
    VKAddSpread(this);
  }

 protected:
  // Protected, so a document cannot live on the stack or be deleted directly by a test; it is held
  // through VKRef.
  ~OnePageDocument() override = default;
};

class DesignmapPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the path is made, not a file. The name has two dots on purpose: the writer must replace
    // just the last extension, giving "Report.final.idml".
    source = VKRef<VKFilePath>::adopt(
        new VKFilePath((folder.path() / "Report.final.pdf").string(), false, false));
    document = VKRef<OnePageDocument>::adopt(new OnePageDocument(source.get()));
  }

  // Makes a new writer for each call and returns its status, which is 0 on success.
  int32_t write() {
    VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
    VKRef<VKFilePath> destination =
        VKRef<VKFilePath>::adopt(new VKFilePath((folder.path() / "out").string(), true, false));
    return writer->write(source.get(), destination.get(), nullptr);
  }

  fs::path package() const { return folder.path() / "out" / "Report.final.idml"; }

  // Declared first, so it is destroyed last, after the document and the source path that points
  // into it.
  TemporaryDirectory folder;
  VKRef<VKFilePath> source;
  VKRef<OnePageDocument> document;
};

TEST_F(DesignmapPackageTest, AOnePageModelGivesValidPartsThatTheDesignmapReferences) {
  // An export map to the basic paragraph style makes a Mapping.xml.
  VKDocumentDataRec *data = document->dataRec;
  data->exportMaps = new VKArray();
  VKRef<VKXMLMap> map = VKRef<VKXMLMap>::adopt(new VKXMLMap());
  map->record.mappedID = data->builtInIDs[kVKSlotNormalParagraphStyle];
  data->exportMaps->addObject(map.get());
  // A mojikumi table with an override list gives its Properties block.
  VKRef<VKMojikumi> table = VKRef<VKMojikumi>::adopt(new VKMojikumi());
  table->record.Name = VKRef<VKString>::adopt(new VKString("Tight"));
  table->record.basedOnSet = 2;
  table->record.overrides =
      VKRef<VKData>::adopt(new VKData(sizeof(VKMojikumiOverride), 1, 0, 4, true));
  VKMojikumiOverride entry;
  entry.targetClass = 1;
  entry.sideClass = 2;
  entry.desired = 0.5;
  std::memcpy(table->record.overrides->bytes(), &entry, sizeof entry);
  data->mojikumiTables = new VKBinaryDict();
  data->mojikumiTables->setObjectForKey(table.get(), 1000, 0, 0);

  // Stops the test on failure, since the checks after it read the package.
  ASSERT_EQ(write(), 0);
  const std::string listing = toolOutput("zipinfo -1 '" + package().string() + "'");
  const std::string designmap = unzipEntry(package(), "designmap.xml");
  const struct {
    const char *entry;
    const char *schema;
  } parts[] = {
      {"designmap.xml", "designmap.rnc"},
      {"Resources/Graphic.xml", "Resources/Graphic.rnc"},
      {"Resources/Fonts.xml", "Resources/Fonts.rnc"},
      {"XML/Tags.xml", "XML/Tags.rnc"},
      {"XML/BackingStory.xml", "XML/BackingStory.rnc"},
      {"XML/Mapping.xml", "XML/Mapping.rnc"},
  };
  // The texts are gathered in the loop and validated by one call after it.
  std::vector<ardix::testing::SchemaCheck> checks;
  for (const auto &part : parts) {
    SCOPED_TRACE(part.entry);
    const std::string text = unzipEntry(package(), part.entry);
    xmlDocPtr parsed = parseXML(text);
    ASSERT_NE(parsed, nullptr);
    xmlFreeDoc(parsed);
    checks.push_back({text, part.schema});
  }
  // Where the validator cannot run, the schema check is left out and the other checks still count.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors(checks), "");
  }

  // Every part of the package but the container's own entries is named by
  // one idPkg reference.
  std::set<std::string> referenced;
  // Each search starts one character past the last hit. The tag is cut off at its ">" so that src
  // is taken from this tag and not from a later one.
  for (size_t at = designmap.find("<idPkg:"); at != std::string::npos;
       at = designmap.find("<idPkg:", at + 1)) {
    referenced.insert(attributeOf(designmap.substr(at, designmap.find('>', at) - at), "src"));
  }
  std::istringstream entries(listing);
  for (std::string entry; std::getline(entries, entry);) {
    if (entry == "mimetype" || entry == "idmlcreator" || entry.rfind("META-INF/", 0) == 0) continue;
    if (entry == "designmap.xml") continue;
    EXPECT_EQ(referenced.count(entry), 1u) << entry;
  }

  // The story list names the backing story's XmlStory.
  const std::string backingStory = unzipEntry(package(), "XML/BackingStory.xml");
  const std::string storyList = attributeOf(designmap, "StoryList");
  EXPECT_EQ(storyList, attributeAfter(backingStory, "<XmlStory", "Self"));
  EXPECT_EQ(countOf(designmap, "<KeyValuePair "), 1u);
  EXPECT_EQ(
      attributeAfter(unzipEntry(package(), "XML/Mapping.xml"), "<XMLExportMap", "MappedStyle"),
      "ParagraphStyle/$ID/NormalParagraphStyle");
  // The document name is also formed from the source name, with the last extension replaced.
  EXPECT_NE(designmap.find(" Name=\"Report.final.indd\""), std::string::npos);
}

TEST_F(DesignmapPackageTest, AFailingPackageLeavesTheEarlierPackageAndNoTemporaryFile) {
  fs::create_directories(package().parent_path());
  std::ofstream(package()) << "earlier package";
  // A folder where the temporary file would go makes creating it fail.
  const fs::path temporary = package().string() + ".partial";
  fs::create_directories(temporary);
  // Other failures would give another status, so this also shows that the write stopped at
  // creating the temporary file.
  EXPECT_EQ(write(), kIDMLStatusCannotCreate);
  EXPECT_EQ(readFile(package()), "earlier package");
  // The folder was there before the write, so the clean-up after the failure must leave it in
  // place.
  EXPECT_TRUE(fs::is_directory(temporary));
}

}  // namespace
