// QuarkXPress 3 projects through the conversion controller: each converts to
// a sound IDML package (whole-package checks, the IDML schemas) with the
// pages and page items qxp2raw draws.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/CorpusConversion.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// The page sizes and the number of drawn paths of each page qxp2raw prints.
struct OraclePage {
  double width = 0;
  double height = 0;
  int paths = 0;
};

std::vector<OraclePage> oraclePages(const fs::path &path) {
  std::vector<OraclePage> pages;
  const std::string output = ardix::testing::toolOutput("qxp2raw " + ardix::testing::quoted(path));
  const std::regex size(R"(startPage\(svg:height: ([0-9.]+)pt, svg:width: ([0-9.]+)pt)");
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    if (std::regex_search(line, match, size)) {
      pages.push_back(OraclePage{std::stod(match[2]), std::stod(match[1]), 0});
    } else if (line.find("drawPath") != std::string::npos && !pages.empty()) {
      ++pages.back().paths;
    }
  }
  return pages;
}

int countOf(const std::string &text, const std::string &what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(DSConversionQuark, VersionThreeProjectsConvertToSoundPackages) {
  const fs::path folder = ardix::testing::corpusFile("qxp");
  ARDIX_REQUIRE_SHARED(folder);
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the IDML schemas are missing";
  for (const char *tool : {"unzip", "zipinfo", "qxp2raw"}) {
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  for (const char *name : {"qxp33mac-pages.qxd", "qxp33win-colors.qxd", "qxp33win-textboxes.qxd"}) {
    SCOPED_TRACE(name);
    double seconds = 0;
    const ardix::testing::Outcome outcome =
        ardix::testing::convertInChild(folder / name, output.path() / fs::path(name).stem(), &seconds);
    std::printf("%s: %s, %d pages, %.1f s\n", name, outcome.status.c_str(), outcome.pages, seconds);
    ASSERT_EQ(outcome.status, "finished");
    ASSERT_TRUE(fs::exists(outcome.package)) << outcome.package;
    for (const std::string &problem : ardix::testing::packageProblems(outcome.package)) ADD_FAILURE() << problem;

    const std::vector<OraclePage> pages = oraclePages(folder / name);
    const std::string spreads =
        ardix::testing::toolOutput("unzip -p " + ardix::testing::quoted(outcome.package) + " 'Spreads/*'");
    EXPECT_EQ(countOf(spreads, "<Page "), static_cast<int>(pages.size()));
    // Each page's size, in the order the spreads hold them.
    const std::regex pageBounds(R"re(<Page [^>]*GeometricBounds="0 0 ([0-9.]+) ([0-9.]+)")re");
    size_t index = 0;
    int paths = 0;
    for (auto it = std::sregex_iterator(spreads.begin(), spreads.end(), pageBounds);
         it != std::sregex_iterator() && index < pages.size(); ++it, ++index) {
      EXPECT_NEAR(std::stod((*it)[1]), pages[index].height, 0.01);
      EXPECT_NEAR(std::stod((*it)[2]), pages[index].width, 0.01);
    }
    for (const OraclePage &page : pages) paths += page.paths;
    EXPECT_EQ(countOf(spreads, "<Rectangle ") + countOf(spreads, "<TextFrame ") + countOf(spreads, "<Oval ") +
                  countOf(spreads, "<Polygon ") + countOf(spreads, "<GraphicLine "),
              paths);
  }
}

}  // namespace
