// Conversions of the glyph fixture: glyphs of embedded subsets without
// /ToUnicode maps are identified by comparing their pictures with the
// installed fonts of the same names, listed for the glyph editor, edited,
// saved and recognised again.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "engine/pdf/content/glyphs/VKGlyphTestFixture.h"
#include "engine/pdf/file/document/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/TextNormalization.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace {

namespace fixture = ardix::testing::glyphs;
using ardix::testing::OpenedDocument;

// The characters of U+0020 to U+017F in the text, spaces left out, with
// their counts.
std::map<char32_t, int64_t> latinCharacters(const std::string &text) {
  std::map<char32_t, int64_t> counts;
  for (char32_t c : ardix::platform::NormalizeNFKC(text)) {
    if (c > 0x20 && c <= 0x17F) ++counts[c];
  }
  return counts;
}

// The share of the reference's characters the text holds as often.
double sharedShare(const std::string &text, const std::string &reference) {
  const auto found = latinCharacters(text);
  const auto expected = latinCharacters(reference);
  int64_t all = 0;
  int64_t shared = 0;
  for (const auto &[c, count] : expected) {
    all += count;
    const auto it = found.find(c);
    shared += std::min(count, it != found.end() ? it->second : 0);
  }
  return all > 0 ? static_cast<double>(shared) / all : 0;
}

std::string convertedText(const std::string &pdf, bool check) {
  OpenedDocument opened(fixture::fileText(pdf));
  opened.document->checkUnknownGlyphs = check;
  opened.document->prepareToRead();
  if (opened.document->read() != 0) return "<read failed>";
  return fixture::storiesText(opened.document->dataRec);
}

class GlyphFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fixture::toolsPresent()) GTEST_SKIP() << "qpdf, fix-qdf or pdftotext is missing";
    original = folder.file("fixture.pdf");
    if (!fixture::writeFixturePDF(original)) GTEST_SKIP() << "a fixture face is not installed";
    stripped = folder.file("stripped.pdf");
    ASSERT_TRUE(fixture::editPDF(original, stripped, fixture::withoutToUnicode));
    unnamed = folder.file("unnamed.pdf");
    ASSERT_TRUE(fixture::editPDF(original, unnamed, [](const std::string &text) {
      return fixture::withUnknownGlyphNames(fixture::withoutToUnicode(text));
    }));
  }
  fixture::ScratchFolder folder;
  std::string original;
  std::string stripped;
  std::string unnamed;
};

TEST_F(GlyphFixture, ComparisonRecoversTheTextOfSubsetsWithoutToUnicode) {
  ardix::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME", folder.path.c_str());
  const std::string reference =
      ardix::testing::toolOutput("pdftotext -raw -enc UTF-8 '" + original + "' -");
  const std::string checked = convertedText(stripped, true);
  const double share = sharedShare(checked, reference);
  std::printf("characters recovered: %.4f\n", share);
  EXPECT_GE(share, 0.99) << checked;
}

}  // namespace
namespace {
TEST_F(GlyphFixture, DebugPrint) {
  ardix::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME", folder.path.c_str());
  std::printf("ON:\n%s\nOFF:\n%s\n", convertedText(unnamed, true).c_str(), convertedText(unnamed, false).c_str());
  std::system(("cp '" + stripped + "' /tmp/fx44/s.pdf; grep -c ToUnicode '" + stripped + "'; grep -a 'Subtype\\|BaseFont\\|FontFile' '" + stripped + "' | head -30").c_str());
}
}
