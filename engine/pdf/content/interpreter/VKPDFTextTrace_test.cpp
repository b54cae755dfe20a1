// The text runs of the sample PDFs compared with what mutool trace reports:
// per page the number of character codes equals the number of glyphs the
// trace shows (filled, stroked, clipping or invisible), and each code's run
// has the font size of its glyph's span where the text is not distorted.
// Annotation appearances are not part of the page's content records, while
// mutool draws them: a page with annotations is compared with the trace of a
// copy of the file whose pages have no /Annots (made by mutool itself).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "testing/WithoutAnnotations.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::TemporaryDirectory;
using ardix::testing::toolOutput;

// Pages read of each file, and the files read, the first of the sample
// list: a fixed sample, so that every run checks the same pages.
constexpr size_t kPagesPerFile = 3;
constexpr size_t kSweepFiles = 30;
// Text whose two scales differ by more than this is left out of the size
// check.
constexpr double kDistortion = 0.1;
constexpr double kSizeTolerance = 0.1;

// The font size of each glyph of one page, in drawing order; NaN where the
// text is distorted.
using GlyphSizes = std::vector<double>;

std::string attribute(const std::string &element, const std::string &key) {
  const size_t start = element.find(" " + key + "=\"");
  if (start == std::string::npos) return "";
  const size_t valueStart = start + key.size() + 3;
  const size_t valueEnd = element.find('"', valueStart);
  return valueEnd == std::string::npos ? "" : element.substr(valueStart, valueEnd - valueStart);
}

std::vector<double> numbers(const std::string &text) {
  std::vector<double> values;
  std::istringstream stream(text);
  double value = 0;
  while (stream >> value) values.push_back(value);
  return values;
}

// The vertical size of a span's text matrix under the element's transform,
// NaN when its horizontal scale differs by more than the distortion.
double spanSize(const std::vector<double> &trm, const std::vector<double> &ctm) {
  if (trm.size() < 4 || ctm.size() < 4) return NAN;
  const double horizontal =
      std::hypot(trm[0] * ctm[0] + trm[1] * ctm[2], trm[0] * ctm[1] + trm[1] * ctm[3]);
  const double vertical =
      std::hypot(trm[2] * ctm[0] + trm[3] * ctm[2], trm[2] * ctm[1] + trm[3] * ctm[3]);
  if (vertical == 0 || std::fabs(horizontal / vertical - 1) > kDistortion) return NAN;
  return vertical;
}

std::vector<GlyphSizes> tracedPages(const std::filesystem::path &file, size_t pages) {
  const std::string text =
      toolOutput("mutool trace '" + file.string() + "' 1-" + std::to_string(pages));
  std::vector<GlyphSizes> result;
  std::vector<double> transform;
  double size = NAN;
  size_t position = 0;
  while ((position = text.find('<', position)) != std::string::npos) {
    const size_t end = text.find('>', position);
    if (end == std::string::npos) break;
    const std::string element = text.substr(position + 1, end - position - 1);
    position = end;
    const std::string kind = element.substr(0, element.find(' '));
    if (kind == "page") {
      result.emplace_back();
    } else if (kind == "fill_text" || kind == "stroke_text" || kind == "clip_text" ||
               kind == "stroke_clip_text" || kind == "ignore_text") {
      transform = numbers(attribute(element, "transform"));
    } else if (kind == "span") {
      size = spanSize(numbers(attribute(element, "trm")), transform);
    } else if (kind == "g" && !result.empty() && element.find(" glyph=\"") != std::string::npos) {
      // A glyph whose code maps to several characters is followed by one
      // element per further character, without a glyph of its own.
      result.back().push_back(size);
    }
  }
  return result;
}

bool hasAnnotations(const VKPDFPage *page) {
  return page->annotations != nullptr && page->annotations->count() > 0;
}

// The size of the run of each character code of the page, in order.
GlyphSizes readPage(VKPDFPage *page) {
  GlyphSizes sizes;
  const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
    const VKPDFPageObject &record = records[index];
    if (record.kind != kVKPDFObjectText || record.text.glyphs == nullptr) continue;
    sizes.insert(sizes.end(), static_cast<size_t>(record.text.glyphs->count()),
                 record.text.state.fontSize);
  }
  return sizes;
}

TEST(VKPDFTextTrace, CodesAndSizesAgreeWithMutool) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (std::system("mutool -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "mutool is not installed";
  TemporaryDirectory folder;
  int32_t pagesCompared = 0;
  int32_t pagesAgreeing = 0;
  int32_t annotatedPages = 0;
  int32_t sizesCompared = 0;
  int32_t sizesAgreeing = 0;
  size_t files = 0;
  for (const std::filesystem::path &path : ardix::testing::soundSamplePDFs()) {
    if (files++ == kSweepFiles) break;
    std::ifstream input(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(input)),
                            std::istreambuf_iterator<char>());
    InterpretedPage document(bytes);
    const size_t pages = std::min(document.context->pages.size(), kPagesPerFile);
    const std::vector<GlyphSizes> traced = tracedPages(path, pages);
    if (traced.size() != pages) continue;
    std::vector<GlyphSizes> tracedWithoutAnnotations;
    for (size_t index = 0; index < pages; ++index) {
      VKPDFPage *page = &document.context->pages[index];
      if (index > 0) VKPDFReadPage(document.context, page);
      const GlyphSizes ours = readPage(page);
      const GlyphSizes *reference = &traced[index];
      if (hasAnnotations(page)) {
        ++annotatedPages;
        if (tracedWithoutAnnotations.empty())
          tracedWithoutAnnotations =
              tracedPages(ardix::testing::copyWithoutAnnotations(path, folder.path()), pages);
        if (tracedWithoutAnnotations.size() == pages) reference = &tracedWithoutAnnotations[index];
      }
      ++pagesCompared;
      if (ours.size() != reference->size()) {
        std::cout << path.filename().string() << " page " << index + 1 << ": " << ours.size()
                  << " codes, mutool " << reference->size() << "\n";
        continue;
      }
      ++pagesAgreeing;
      for (size_t glyph = 0; glyph < ours.size(); ++glyph) {
        if (std::isnan((*reference)[glyph])) continue;
        ++sizesCompared;
        if (std::fabs(ours[glyph] - (*reference)[glyph]) <= kSizeTolerance) {
          ++sizesAgreeing;
        } else if (sizesCompared - sizesAgreeing <= 20) {
          std::cout << path.filename().string() << " page " << index + 1 << " code " << glyph
                    << ": size " << ours[glyph] << ", mutool " << (*reference)[glyph] << "\n";
        }
      }
    }
  }
  std::cout << pagesAgreeing << " of " << pagesCompared << " pages agree (" << annotatedPages
            << " with annotations, compared without them), " << sizesAgreeing << " of "
            << sizesCompared << " sizes agree\n";
  EXPECT_GT(pagesCompared, 0);
  EXPECT_EQ(pagesAgreeing, pagesCompared);
  EXPECT_EQ(sizesAgreeing, sizesCompared);
}

TEST(VKPDFTextTrace, TextDocumentsAreNotReportedAsScans) {
  for (const char *name : {"pdf/pdfjs-french_diacritics.pdf", "pdf/camelot-column_span_1.pdf",
                           "pdf/sample-files-arabic-habibi.pdf", "pdf/pdfjs-simpletype3font.pdf",
                           "pdf/pdfjs-vertical.pdf"}) {
    const std::filesystem::path path = ardix::testing::corpusFile(name);
    ARDIX_REQUIRE_SHARED(path);
    std::ifstream input(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(input)),
                            std::istreambuf_iterator<char>());
    ardix::testing::OpenedDocument document(bytes);
    document.document->prepareToRead();
    ASSERT_EQ(document.document->read(), 0) << name;
    for (const auto &[level, id] : document.errors()) EXPECT_NE(id, kVKPDFWarningNoText) << name;
  }
}

}  // namespace
