// Exports the shared sample PDFs to PDF through the page road, each in a
// child process with a time limit, and prints a table of file, outcome,
// pages and seconds. An exported file has pdfinfo's page count of the
// source, each page the size of the source page's TrimBox (exchanged for
// /Rotate 90 and 270) with all five boxes equal and passes qpdf --check. On
// the single-column text samples the words pdftotext finds on the first
// pages of source and export are compared: the table shows each file's
// lowest page share, and all pages together must keep the share the page
// views' text layout reaches so far (the goal is 95 % on every page; the
// export draws what the views draw, which dsconvert's tests check pixel for
// pixel).
//
// Bounded for continuous integration by a fixed sample: the text samples
// compared first, then the others smallest first, kSampleFiles in all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/DSConversionOptions.h"
#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "testing/WordOrder.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::comparisonWords;
using ardix::testing::convertInChild;
using ardix::testing::Outcome;
using ardix::testing::quoted;
using ardix::testing::toolOutput;

constexpr size_t kSampleFiles = 24;
// Pages compared per file by their words.
constexpr int kWordPages = 4;
// Text samples whose words are compared.
constexpr size_t kWordFiles = 30;
constexpr double kReachedShare = 0.975;

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Per page, the boxes pdfinfo -box prints (by name) and the rotation.
struct PageBoxes {
  std::map<std::string, Box> boxes;
  int rotation = 0;
};

std::vector<PageBoxes> pageBoxes(const fs::path &pdf, int pageCount) {
  std::vector<PageBoxes> pages(static_cast<size_t>(pageCount));
  std::istringstream lines(
      toolOutput("pdfinfo -box -f 1 -l " + std::to_string(pageCount) + " " + quoted(pdf)));
  for (std::string line; std::getline(lines, line);) {
    int page = 0, rotation = 0;
    char name[16] = {};
    Box box;
    if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &page, name, &box.x0,
                    &box.y0, &box.x1, &box.y1) == 6 &&
        page >= 1 && page <= pageCount) {
      pages[static_cast<size_t>(page - 1)].boxes[name] = box;
    } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotation) == 2 && page >= 1 &&
               page <= pageCount) {
      pages[static_cast<size_t>(page - 1)].rotation = rotation;
    }
  }
  return pages;
}

int pageCountOf(const fs::path &pdf) {
  const std::string info = toolOutput("pdfinfo " + quoted(pdf));
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The share of the expected words that the words got hold, each counted as
// often as it stands in both.
double heldShare(const std::vector<std::u32string> &expected,
                 const std::vector<std::u32string> &got) {
  std::multiset<std::u32string> remaining(got.begin(), got.end());
  size_t found = 0;
  for (const auto &word : expected) {
    auto match = remaining.find(word);
    if (match == remaining.end()) continue;
    ++found;
    remaining.erase(match);
  }
  return expected.empty() ? 1 : static_cast<double>(found) / static_cast<double>(expected.size());
}

// The share of the source page's words the exported page holds, and their
// count.
double wordShare(const fs::path &source, const fs::path &exported, int page, size_t *count) {
  const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
  const auto expected =
      comparisonWords(toolOutput("pdftotext -raw -enc UTF-8" + range + quoted(source) + " -"));
  *count = expected.size();
  if (expected.empty()) return 1;
  const auto got =
      comparisonWords(toolOutput("pdftotext -raw -enc UTF-8" + range + quoted(exported) + " -"));
  return heldShare(expected, got);
}

TEST(DSPageExportCorpusTest, SamplePDFsExportToPDF) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (toolOutput("command -v pdfinfo").empty() || toolOutput("command -v qpdf").empty())
    GTEST_SKIP() << "pdfinfo or qpdf is not installed";
  std::vector<fs::path> pdfs = ardix::testing::soundSamplePDFs();
  std::sort(pdfs.begin(), pdfs.end(), [](const fs::path &a, const fs::path &b) {
    std::error_code error;
    return fs::file_size(a, error) < fs::file_size(b, error);
  });
  // The smallest single-column text samples come first, and only they have
  // their words compared.
  std::vector<fs::path> textFiles = ardix::testing::singleColumnTextPDFs();
  std::sort(textFiles.begin(), textFiles.end(), [](const fs::path &a, const fs::path &b) {
    std::error_code error;
    return fs::file_size(a, error) < fs::file_size(b, error);
  });
  if (textFiles.size() > kWordFiles) textFiles.resize(kWordFiles);
  const std::set<fs::path> textual(textFiles.begin(), textFiles.end());
  std::stable_partition(pdfs.begin(), pdfs.end(),
                        [&](const fs::path &pdf) { return textual.count(pdf) != 0; });
  if (pdfs.size() > std::max(kSampleFiles, textual.size()))
    pdfs.resize(std::max(kSampleFiles, textual.size()));
  ardix::testing::TemporaryDirectory output;
  // The settings the export stores go to a folder of the test's own.
  ardix::testing::ScopedConfigurationHome home;

  std::printf("%-52s %-10s %6s %8s %6s\n", "file", "status", "pages", "seconds", "words");
  int exported = 0;
  double held = 0;
  double total = 0;
  for (const fs::path &pdf : pdfs) {
    if (!fs::exists(pdf)) continue;
    const std::string name = pdf.filename().string();
    SCOPED_TRACE(name);
    double seconds = 0;
    const fs::path folder = output.path() / pdf.stem();
    fs::create_directories(folder);
    const Outcome outcome = convertInChild(pdf, folder, &seconds, ConversionTypePDF);
    ASSERT_NE(outcome.status, "crash");
    ASSERT_NE(outcome.status, "timeout");
    ASSERT_NE(outcome.status, "none");
    ASSERT_NE(outcome.status, "several");
    if (outcome.status != "finished") {
      std::printf("%-52s %-10s %6d %8.2f\n", name.c_str(), outcome.status.c_str(), outcome.pages,
                  seconds);
      continue;
    }
    ++exported;
    const fs::path written = folder / (pdf.stem().string() + ".pdf");
    ASSERT_EQ(fs::path(outcome.package), written) << "the reported file";
    const int pages = pageCountOf(pdf);
    ASSERT_EQ(pageCountOf(written), pages);
    EXPECT_EQ(std::system(("qpdf --check " + quoted(written) + " >/dev/null 2>&1").c_str()), 0);
    const std::vector<PageBoxes> source = pageBoxes(pdf, pages);
    const std::vector<PageBoxes> result = pageBoxes(written, pages);
    for (size_t page = 0; page < source.size(); ++page) {
      auto trim = source[page].boxes.find("TrimBox");
      auto media = result[page].boxes.find("MediaBox");
      ASSERT_TRUE(trim != source[page].boxes.end() && media != result[page].boxes.end());
      double width = std::fabs(trim->second.x1 - trim->second.x0);
      double height = std::fabs(trim->second.y1 - trim->second.y0);
      if (source[page].rotation % 180 != 0) std::swap(width, height);
      EXPECT_NEAR(media->second.x1 - media->second.x0, width, 0.01) << "page " << page + 1;
      EXPECT_NEAR(media->second.y1 - media->second.y0, height, 0.01) << "page " << page + 1;
      for (const auto &[box, value] : result[page].boxes) {
        EXPECT_NEAR(value.x0, media->second.x0, 0.01) << box << " of page " << page + 1;
        EXPECT_NEAR(value.y0, media->second.y0, 0.01) << box << " of page " << page + 1;
        EXPECT_NEAR(value.x1, media->second.x1, 0.01) << box << " of page " << page + 1;
        EXPECT_NEAR(value.y1, media->second.y1, 0.01) << box << " of page " << page + 1;
      }
    }
    double lowest = 1;
    if (textual.count(pdf) != 0 && !toolOutput("command -v pdftotext").empty()) {
      for (int page = 1; page <= std::min(pages, kWordPages); ++page) {
        size_t count = 0;
        const double share = wordShare(pdf, written, page, &count);
        lowest = std::min(lowest, share);
        held += share * static_cast<double>(count);
        total += static_cast<double>(count);
      }
    }
    std::printf("%-52s %-10s %6d %8.2f %6.3f\n", name.c_str(), outcome.status.c_str(), pages,
                seconds, lowest);
  }
  std::printf("%d of the files tried exported\n", exported);
  if (total > 0) {
    std::printf("%.0f of %.0f words of the text pages held (%.3f)\n", held, total, held / total);
    EXPECT_GE(held / total, kReachedShare);
  }
}

// The PDF's page converted and drawn back through the page views into a PDF
// in the folder. A range is read alone, as a document of its own; with
// `afterEarlierPages` the pages before it are read too, as in the whole
// book, and each page goes to a file of its own.
fs::path pageDrawnBack(const fs::path &pdf, int64_t page, const fs::path &folder,
                       bool afterEarlierPages = false) {
  ardix::testing::ScopedConfigurationHome home;
  DSConversionOptions options;
  options.set("rangeFrom", afterEarlierPages ? int64_t{1} : page);
  options.set("rangeTo", page);
  if (afterEarlierPages) options.set("separateFiles", int64_t{1});
  ardix::testing::RecordingConversionDelegate delegate;
  auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
      pdf.string(), folder.string(), ConversionTypePDF, options, &delegate));
  controller->prepareConversion();
  if (!afterEarlierPages) return folder / pdf.filename();
  return folder / (pdf.stem().string() + "_pg" + std::to_string(page) + ".pdf");
}

// tracemonkey's page 6 drawn back through the page views: the left column
// is one frame whose lines the source sets 10 points apart at 9-point type
// (its font's bounding box is a third taller), justified by TeX with word
// spaces stretched and shrunk and with fi and fl ligatures, which the
// rebuilt lines must keep to break where the source's did; Figure 5 stands
// inside a form whose white backdrop reaches far past the form's box onto
// the pasteboard. Every word of the left column is drawn, and the figure's
// region is not painted over.
TEST(DSPageExportCorpusTest, TracemonkeyPageSixShowsEveryLineAndFigure) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  if (toolOutput("command -v pdftotext").empty() || toolOutput("command -v pdftoppm").empty())
    GTEST_SKIP() << "pdftotext or pdftoppm (poppler-utils) is not installed";
  ardix::testing::TemporaryDirectory output;
  // The page as the book reads it: rebuilt alone, its paragraphs take the
  // gaps between them as spacing of their own and the column's last line
  // runs out of its frame.
  const fs::path written = pageDrawnBack(pdf, 6, output.path(), true);
  ASSERT_TRUE(fs::exists(written));
  ASSERT_EQ(pageCountOf(written), 1);

  const std::string page = " -f 6 -l 6 ";
  const auto expected =
      comparisonWords(toolOutput("pdftotext -raw -enc UTF-8" + page + quoted(pdf) + " -"));
  const auto got =
      comparisonWords(toolOutput("pdftotext -raw -enc UTF-8 " + quoted(written) + " -"));
  ASSERT_GT(expected.size(), 1000u);
  EXPECT_GE(heldShare(expected, got), 0.95);
  // The left column (up to 300 points across) word for word, down to its
  // last line, and Figure 5's caption.
  const std::string leftColumn = " -x 0 -y 0 -W 300 -H 792 ";
  const auto column = comparisonWords(
      toolOutput("pdftotext -raw -enc UTF-8" + page + leftColumn + quoted(pdf) + " -"));
  const auto drawnColumn = comparisonWords(
      toolOutput("pdftotext -raw -enc UTF-8" + leftColumn + quoted(written) + " -"));
  ASSERT_GT(column.size(), 600u);
  EXPECT_DOUBLE_EQ(heldShare(column, drawnColumn), 1.0);
  for (const char *words : {"Figure 7 shows basic trace tree compilation",
                            "For example, the first recorded trace may be a cycle",
                            "Figure 5. A tree with two traces,", "trigger a side exit."}) {
    const auto phrase = comparisonWords(words);
    EXPECT_NE(std::search(got.begin(), got.end(), phrase.begin(), phrase.end()), got.end())
        << words;
  }

  // Figure 5's tree (about 389 to 484 points across, 72 to 208 down) at
  // 72 dpi: dark pixels where its lines and boxes are drawn.
  const fs::path gray = output.path() / "page";
  ASSERT_EQ(std::system(("pdftoppm -r 72 -gray -x 389 -y 72 -W 95 -H 136 " + quoted(written) + " " +
                         quoted(gray))
                            .c_str()),
            0);
  fs::path image;
  for (const auto &entry : fs::directory_iterator(output.path())) {
    if (entry.path().extension() == ".pgm") image = entry.path();
  }
  ASSERT_FALSE(image.empty());
  std::ifstream in(image, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  in.get();
  ASSERT_EQ(magic, "P5");
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  in.read(reinterpret_cast<char *>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  const auto dark =
      std::count_if(pixels.begin(), pixels.end(), [](unsigned char value) { return value < 128; });
  EXPECT_GT(dark, 200) << "Figure 5 is drawn, not covered";
}

}  // namespace

namespace {

// pdkids embeds subsets of its TrueType fonts whose character maps give the
// subset's own codes, not Unicode: drawn back, its text keeps those fonts
// (not a wider face standing in for every glyph), so its lines break where
// the source's did and none is overset.
TEST(DSPageExportCorpusTest, EmbeddedSubsetsWithoutUnicodeMapDrawTheText) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/pdfjs-pdkids.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  if (toolOutput("command -v pdftotext").empty() || toolOutput("command -v pdffonts").empty())
    GTEST_SKIP() << "pdftotext or pdffonts (poppler-utils) is not installed";
  ardix::testing::TemporaryDirectory output;
  const fs::path written = pageDrawnBack(pdf, 2, output.path());
  ASSERT_TRUE(fs::exists(written));
  const std::string fonts = toolOutput("pdffonts " + quoted(written));
  EXPECT_NE(fonts.find("CenturyGothic"), std::string::npos) << fonts;
  const auto expected =
      comparisonWords(toolOutput("pdftotext -raw -enc UTF-8 -f 2 -l 2 " + quoted(pdf) + " -"));
  const auto got =
      comparisonWords(toolOutput("pdftotext -raw -enc UTF-8 " + quoted(written) + " -"));
  ASSERT_GT(expected.size(), 400u);
  EXPECT_GE(heldShare(expected, got), 0.99);
}

}  // namespace
