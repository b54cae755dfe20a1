// Converts the shared sample PDFs to IDML, each in a child process with a
// time limit, and prints a table of file, outcome, pages and seconds. Every
// file must convert or fail with a status (never crash or hang); a file that
// needs a password fails (ENCRYPTION ERROR) saying so; a written package has pdfinfo's
// page count and each page the size of its TrimBox (exchanged for /Rotate 90
// and 270).
//
// Bounded for continuous integration by a fixed sample: the project's sample
// and the files that need a password come first, then the others smallest
// first, kSampleFiles in all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::attribute;
using ardix::testing::convertInChild;
using ardix::testing::Outcome;
using ardix::testing::quoted;
using ardix::testing::toolOutput;

constexpr size_t kSampleFiles = 26;

struct PageSize {
  double width = 0;
  double height = 0;
};

// The user passwords the corpus list gives: "-" for a file without
// encryption, "<empty>" for one that opens without a password.
std::map<std::string, std::string> userPasswords() {
  std::map<std::string, std::string> passwords;
  std::ifstream manifest(ardix::testing::corpusFile("MANIFEST.tsv"));
  std::string line;
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::istringstream columns(line);
    std::string field;
    while (std::getline(columns, field, '\t')) fields.push_back(field);
    if (fields.size() > 7 && fields[0].rfind("pdf/", 0) == 0) {
      passwords[fs::path(fields[0]).filename().string()] = fields[7];
    }
  }
  return passwords;
}

// TrimBox sizes from pdfinfo, exchanged for pages turned by 90 or 270.
std::vector<PageSize> pdfinfoPageSizes(const fs::path &pdf, int pageCount) {
  std::vector<PageSize> sizes(static_cast<size_t>(pageCount));
  std::vector<int> rotations(static_cast<size_t>(pageCount), 0);
  std::istringstream lines(
      toolOutput("pdfinfo -box -f 1 -l " + std::to_string(pageCount) + " " + quoted(pdf)));
  std::string line;
  while (std::getline(lines, line)) {
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int rotation = 0;
    if (std::sscanf(line.c_str(), "Page %d TrimBox: %lf %lf %lf %lf", &page, &x0, &y0, &x1, &y1) ==
            5 &&
        page >= 1 && page <= pageCount) {
      sizes[static_cast<size_t>(page - 1)] = {std::fabs(x1 - x0), std::fabs(y1 - y0)};
    } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotation) == 2 && page >= 1 &&
               page <= pageCount) {
      rotations[static_cast<size_t>(page - 1)] = rotation;
    }
  }
  for (size_t index = 0; index < sizes.size(); ++index) {
    if (rotations[index] % 180 != 0) std::swap(sizes[index].width, sizes[index].height);
  }
  return sizes;
}

// The page sizes of a package, spread after spread in the designmap's order.
std::vector<PageSize> packagePageSizes(const fs::path &package) {
  std::vector<PageSize> sizes;
  const std::string designmap = toolOutput("unzip -p " + quoted(package) + " designmap.xml");
  for (size_t at = designmap.find("<idPkg:Spread "); at != std::string::npos;
       at = designmap.find("<idPkg:Spread ", at + 1)) {
    const std::string source = attribute(designmap.substr(at, designmap.find('>', at) - at), "src");
    const std::string spread = toolOutput("unzip -p " + quoted(package) + " '" + source + "'");
    for (size_t page = spread.find("<Page "); page != std::string::npos;
         page = spread.find("<Page ", page + 1)) {
      std::istringstream bounds(
          attribute(spread.substr(page, spread.find('>', page) - page), "GeometricBounds"));
      double top = 0, left = 0, bottom = 0, right = 0;
      bounds >> top >> left >> bottom >> right;
      sizes.push_back({right - left, bottom - top});
    }
  }
  return sizes;
}

TEST(DSConversionCorpusTest, SamplePDFsConvertOrFailCleanly) {
  const fs::path folder = ardix::testing::corpusFile("pdf");
  ARDIX_REQUIRE_SHARED(folder);
  std::vector<fs::path> pdfs;
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
  }
  const std::map<std::string, std::string> passwords = userPasswords();
  auto needsPassword = [&](const fs::path &pdf) {
    const auto password = passwords.find(pdf.filename().string());
    return password != passwords.end() && password->second != "-" && password->second != "<empty>";
  };
  std::sort(pdfs.begin(), pdfs.end(), [&](const fs::path &a, const fs::path &b) {
    if (needsPassword(a) != needsPassword(b)) return needsPassword(a);
    return fs::file_size(a) < fs::file_size(b);
  });
  // The tests run from the repository root.
  if (fs::exists("samples/sample.pdf"))
    pdfs.insert(pdfs.begin(), fs::absolute("samples/sample.pdf"));
  if (pdfs.size() > kSampleFiles) pdfs.resize(kSampleFiles);
  ardix::testing::TemporaryDirectory output;

  std::printf("%-52s %-10s %6s %8s\n", "file", "status", "pages", "seconds");
  int converted = 0;
  for (const fs::path &pdf : pdfs) {
    const std::string name = pdf.filename().string();
    SCOPED_TRACE(name);
    double seconds = 0;
    const Outcome outcome = convertInChild(pdf, output.path() / pdf.stem(), &seconds);
    std::printf("%-52s %-10s %6d %8.2f\n", name.c_str(), outcome.status.c_str(), outcome.pages,
                seconds);
    ASSERT_NE(outcome.status, "crash");
    ASSERT_NE(outcome.status, "timeout");
    ASSERT_NE(outcome.status, "none");
    ASSERT_NE(outcome.status, "several");

    if (needsPassword(pdf)) {
      EXPECT_EQ(outcome.status, "error" + std::to_string(kDSStatusEncryptionError));
      EXPECT_TRUE(outcome.passwordText);
    }
    if (outcome.status != "finished") continue;
    ++converted;
    const std::string info = toolOutput("pdfinfo " + quoted(pdf));
    int pdfinfoPages = 0;
    const size_t pagesAt = info.find("Pages:");
    if (pagesAt != std::string::npos) pdfinfoPages = std::atoi(info.c_str() + pagesAt + 6);
    const std::vector<PageSize> written = packagePageSizes(outcome.package);
    ASSERT_EQ(static_cast<int>(written.size()), pdfinfoPages);
    const std::vector<PageSize> expected = pdfinfoPageSizes(pdf, pdfinfoPages);
    for (size_t page = 0; page < written.size(); ++page) {
      EXPECT_NEAR(written[page].width, expected[page].width, 0.01) << "page " << page + 1;
      EXPECT_NEAR(written[page].height, expected[page].height, 0.01) << "page " << page + 1;
    }
  }
  std::printf("%d of the files tried converted\n", converted);
}

}  // namespace
