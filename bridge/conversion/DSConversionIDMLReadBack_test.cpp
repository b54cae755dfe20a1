// The packages a conversion writes read back through the IDML reader: each
// is recognised as IDML and reads with status 0, the part counters equal the
// entries the package holds, and the XMP buffer holds metadata.xml's bytes
// after its declaration line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::toolOutput;

int countEntries(const std::string &package, const char *prefix) {
  return std::atoi(toolOutput("unzip -Z1 '" + package + "' | grep -ic '^" + prefix + "'").c_str());
}

TEST(DSConversionIDMLReadBack, WrittenPackagesReadWithTheirParts) {
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  std::vector<fs::path> sources = {"samples/sample.pdf"};
  for (const char *name : {"pdf/idml-to-pdf-4pages-expected.pdf", "pdf/idml-to-pdf-shapes-expected.pdf"}) {
    if (fs::exists(ardix::testing::corpusFile(name))) sources.push_back(ardix::testing::corpusFile(name));
  }
  ardix::testing::TemporaryDirectory folder;
  for (const fs::path &source : sources) {
    SCOPED_TRACE(source.filename().string());
    double seconds = 0;
    const ardix::testing::Outcome outcome =
        ardix::testing::convertInChild(source, folder.path() / source.stem(), &seconds);
    ASSERT_EQ(outcome.status, "finished");
    ASSERT_FALSE(outcome.package.empty());
    const std::string package = outcome.package;

    const auto candidates = DSDocumentHelper::recognizeDoc(package);
    ASSERT_TRUE(candidates && !candidates->empty());
    EXPECT_EQ(candidates->front().documentType, static_cast<uint32_t>(kVKDocumentTypeIDML));
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(package, false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    auto reader = VKRef<vkReader::VKDocument>::adopt(
        DSDocumentHelper::createReader(kVKDocumentTypeIDML, path.get(), stream.get(), nullptr));
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->openFile(stream.get()), 0);
    reader->prepareToRead();
    EXPECT_EQ(reader->read(), 0);
    const VKDocumentDataRec *record = reader->dataRec;
    EXPECT_EQ(record->spreadCount, countEntries(package, "spreads"));
    EXPECT_EQ(record->masterSpreadCount, countEntries(package, "masterspreads"));
    EXPECT_EQ(record->progressCounts[0], countEntries(package, "stories"));

    const std::string metadata = toolOutput("unzip -p '" + package + "' META-INF/metadata.xml");
    size_t start = metadata.find("?>");
    ASSERT_NE(start, std::string::npos);
    start += 2;
    while (start < metadata.size() && (metadata[start] == '\r' || metadata[start] == '\n')) ++start;
    ASSERT_NE(record->xmpMetadata, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(record->xmpMetadata->bytes()), record->xmpMetadata->length()),
              metadata.substr(start) + '\0');
  }
}

}  // namespace
