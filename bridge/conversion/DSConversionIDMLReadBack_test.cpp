// The packages a conversion writes read back through the IDML reader: each
// is recognised as IDML and reads with status 0, the part counters equal the
// entries the package holds, and the XMP buffer holds metadata.xml's bytes
// after its declaration line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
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

// unzip -Z1 prints one entry name per line and grep -ic counts the lines that start with prefix,
// ignoring case. The anchor keeps "spreads" from also counting "MasterSpreads/" entries. No match,
// or no output at all, gives 0.
int countEntries(const std::string &package, const char *prefix) {
  return std::atoi(toolOutput("unzip -Z1 '" + package + "' | grep -ic '^" + prefix + "'").c_str());
}

TEST(DSConversionIDMLReadBack, WrittenPackagesReadWithTheirParts) {
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  // This path is relative, so the test depends on the directory it is run from. It is also the one
  // source that is listed unconditionally.
  std::vector<fs::path> sources = {"samples/sample.pdf"};
  for (const char *name :
       {"pdf/idml-to-pdf-4pages-expected.pdf", "pdf/idml-to-pdf-shapes-expected.pdf"}) {
    // A corpus file that is absent is left out of the list instead of skipping the test.
    if (fs::exists(ardix::testing::corpusFile(name)))
      sources.push_back(ardix::testing::corpusFile(name));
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

    // Both the optional and the list inside it are checked, because front() on an empty list is
    // undefined.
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
    // record is a plain pointer taken from the reader, so it is used within this loop pass, while
    // the reader is still held.
    const VKDocumentDataRec *record = reader->dataRec;
    // The expected counts come from the archive listing, not from fixed numbers, so a source can
    // change without the test being edited.
    EXPECT_EQ(record->spreadCount, countEntries(package, "spreads"));
    EXPECT_EQ(record->masterSpreadCount, countEntries(package, "masterspreads"));
    EXPECT_EQ(record->progressCounts[0], countEntries(package, "stories"));

    const std::string metadata = toolOutput("unzip -p '" + package + "' META-INF/metadata.xml");
    size_t start = metadata.find("?>");
    ASSERT_NE(start, std::string::npos);
    start += 2;
    while (start < metadata.size() && (metadata[start] == '\r' || metadata[start] == '\n')) ++start;
    ASSERT_NE(record->xmpMetadata, nullptr);
    // The buffer's length includes one terminating null: text of 10 bytes gives a length of 11.
    // Building the string with an explicit length keeps that null in the comparison, which is why
    // one is appended to the expected text.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(record->xmpMetadata->bytes()),
                          record->xmpMetadata->length()),
              metadata.substr(start) + '\0');
  }
}

// The values of one attribute in the spreads and stories of a package.
std::set<std::string> attributeValues(const std::string &package, const std::string &pattern) {
  // The patterns are quoted so that unzip expands them against the archive and not the shell
  // against the working directory. The matching parts arrive as one joined text.
  const std::string text = toolOutput("unzip -p '" + package + "' 'Spreads/*' 'Stories/*'");
  // The match iterator refers to both the text and the expression without copying them, so both
  // are locals that outlive the loop.
  const std::regex expression(pattern);
  std::set<std::string> values;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
       match != std::sregex_iterator(); ++match) {
    // The value is the pattern's first capture group, so a pattern needs one. The set drops order
    // and repeats: two packages compare equal when the same values occur in them, wherever they
    // stand.
    values.insert((*match)[1].str());
  }
  return values;
}

// IDML packages converted to IDML keep the ids of their links and the
// LinkResourceId of their frames.
TEST(DSConversionIDMLReadBack, IDMLSourcesKeepTheirLinkIdsAndLinkResourceIds) {
  const fs::path corpus = ardix::testing::corpusFile("idml");
  ARDIX_REQUIRE_SHARED(corpus);
  if (toolOutput("command -v unzip && command -v zip").empty())
    GTEST_SKIP() << "zip or unzip is missing";
  ardix::testing::TemporaryDirectory folder;
  for (const char *name : {"idmllib-example.idml", "simpleidml-article-1photo.idml"}) {
    SCOPED_TRACE(name);
    // A copy whose first rectangle carries a LinkResourceId.
    const fs::path source = folder.path() / name;
    // The zip call below changes the package in place, so it works on a copy and leaves the shared
    // file as it was.
    fs::copy_file(corpus / name, source);
    const fs::path parts = folder.path() / (std::string(name) + ".parts");
    fs::create_directories(parts);
    // grep -l names the spreads that hold a rectangle and head keeps the first; without one the
    // output is empty and the test stops below.
    const std::string spread =
        toolOutput("cd '" + parts.string() + "' && unzip -q '" + source.string() +
                   "' 'Spreads/*' && grep -l '<Rectangle Self=' Spreads/* | head -1");
    ASSERT_FALSE(spread.empty());
    const std::string file = spread.substr(0, spread.find('\n'));
    toolOutput("cd '" + parts.string() +
               "' && sed -i '0,/<Rectangle Self=\"\\([^\"]*\\)\"/s//<Rectangle Self=\"\\1\" "
               "LinkResourceId=\"7\"/' '" +
               file + "' && zip -q '" + source.string() + "' '" + file + "'");
    // Exactly one id shows that the edit took effect and reached the package.
    const std::set<std::string> resources =
        attributeValues(source.string(), "<Rectangle Self=\"([^\"]+)\" LinkResourceId=\"7\"");
    ASSERT_EQ(resources.size(), 1u);

    double seconds = 0;
    const ardix::testing::Outcome outcome = ardix::testing::convertInChild(
        source, folder.path() / (std::string(name) + ".out"), &seconds);
    ASSERT_EQ(outcome.status, "finished");
    const std::set<std::string> links = attributeValues(source.string(), "<Link Self=\"([^\"]+)\"");
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(attributeValues(outcome.package, "<Link Self=\"([^\"]+)\""), links);
    // The writer may put other attributes between Self and LinkResourceId, hence the [^>]* that
    // the source pattern does without. Equal sets mean that the same rectangle carries the 7 and
    // no rectangle with another id does.
    EXPECT_EQ(
        attributeValues(outcome.package, "<Rectangle Self=\"([^\"]+)\"[^>]* LinkResourceId=\"7\""),
        resources);
  }
}

}  // namespace
