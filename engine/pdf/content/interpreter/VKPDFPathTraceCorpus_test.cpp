// The paths the interpreter records on vector-only sample files, compared
// with what `mutool trace` reports for the same pages: one fill or stroke
// per paint, and the bounds of all painted paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "engine/pdf/reconstruct/reading/VKPDFPageLoop.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

// Sample files without images, shadings, patterns, annotations or hidden
// optional content (mutool leaves hidden content out; the reader records it
// on its layer).
const char *const kVectorFiles[] = {
    "camelot-foo.pdf",
    "camelot-multiple_tables.pdf",
    "camelot-tabula-twotables.pdf",
    "camelot-column_span_1.pdf",
    "idml-to-pdf-4pages-expected.pdf",
    "idml-to-pdf-shapes-expected.pdf",
    "idml-to-pdf-textframe-expected.pdf",
    "pdfjs-issue20324.pdf",
    "pdfplumber-nics-background-checks-2015-11.pdf",
    "sample-files-libreoffice-writer-trivial.pdf",
    "sample-files-latex-multicolumn.pdf",
};

// Both sides of the comparison use this type: tracePages fills it from the tool's text, and the
// test fills a second one from the interpreter's records.
struct PagePaths {
  int paints = 0;
  // The box starts inside out, so the first point passed to include replaces all four sides. With
  // no points it stays inverted and must not be compared.
  VKRect bounds = {2147483647.0, 2147483647.0, -2147483647.0, -2147483647.0};
  double boxLeft = 0;  // the page box mutool measures from (x0 and y1)
  double boxTop = 0;
  bool drawsOtherThings = false;  // images, shadings, tiles
};

// Top takes the smaller y, because y grows downwards here. After (10, 92) and (30, 40) the box is
// left 10, top 40, right 30, bottom 92.
void include(VKRect *bounds, double x, double y) {
  bounds->left = std::min(bounds->left, x);
  bounds->right = std::max(bounds->right, x);
  bounds->top = std::min(bounds->top, y);
  bounds->bottom = std::max(bounds->bottom, y);
}

// The leading space in the key keeps a search for x from matching the end of a longer attribute
// name. A missing attribute reads as 0, and strtod stops at the closing quote.
double attribute(const std::string &line, const std::string &name) {
  const std::string key = " " + name + "=\"";
  const size_t start = line.find(key);
  if (start == std::string::npos) return 0;
  return std::strtod(line.c_str() + start + key.size(), nullptr);
}

// A missing attribute gives an empty list, so callers check the size before they index it.
std::vector<double> numbers(const std::string &line, const std::string &name) {
  std::vector<double> values;
  const std::string key = " " + name + "=\"";
  const size_t start = line.find(key);
  if (start == std::string::npos) return values;
  std::istringstream text(
      line.substr(start + key.size(), line.find('"', start + key.size()) - start - key.size()));
  double value;
  while (text >> value) values.push_back(value);
  return values;
}

// Per page: fill_path and stroke_path elements, and their anchor points
// mapped through each element's transform.
std::vector<PagePaths> tracePages(const std::filesystem::path &pdf) {
  std::vector<PagePaths> pages;
  std::istringstream lines(ardix::testing::toolOutput("mutool trace '" + pdf.string() + "'"));
  std::string line;
  std::vector<double> transform;
  bool inPaint = false;
  while (std::getline(lines, line)) {
    const size_t tag = line.find('<');
    if (tag == std::string::npos) continue;
    // For a closing tag the search starts past the slash, which would otherwise end the name at
    // once. The slash stays in the result: "</fill_path>" yields "/fill_path".
    const size_t nameStart = line[tag + 1] == '/' ? tag + 2 : tag + 1;
    const std::string element =
        line.substr(tag + 1, line.find_first_of(" >/", nameStart) - tag - 1);
    if (element == "page") {
      pages.emplace_back();
      const std::vector<double> box = numbers(line, "mediabox");
      if (box.size() == 4) {
        pages.back().boxLeft = box[0];
        pages.back().boxTop = box[3];
      }
    } else if (pages.empty()) {
      // The branches below write to pages.back(), which needs at least one page.
      continue;
    } else if (element == "fill_path" || element == "stroke_path") {
      // The paint counts even when its transform lacks six numbers; only its points are then left
      // out of the bounds.
      ++pages.back().paints;
      transform = numbers(line, "transform");
      inPaint = transform.size() == 6;
    } else if (element == "/fill_path" || element == "/stroke_path") {
      // Points that follow outside a fill or stroke, such as those of a clip path, must not be
      // mapped with this transform.
      inPaint = false;
    } else if (element == "fill_image" || element == "fill_image_mask" || element == "fill_shade" ||
               element == "begin_tile") {
      pages.back().drawsOtherThings = true;
    } else if (inPaint && (element == "moveto" || element == "lineto" || element == "curveto")) {
      // A curve contributes only its end point; its control points may lie outside the painted
      // shape.
      const std::string x = element == "curveto" ? "x3" : "x";
      const std::string y = element == "curveto" ? "y3" : "y";
      const double px = attribute(line, x);
      const double py = attribute(line, y);
      // The six numbers are a, b, c, d, e, f with x' = ax + cy + e and y' = bx + dy + f. With 1 0
      // 0 -1 0 792, the point (10, 700) becomes (10, 92).
      include(&pages.back().bounds, transform[0] * px + transform[2] * py + transform[4],
              transform[1] * px + transform[3] * py + transform[5]);
    }
  }
  return pages;
}

std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(VKPDFPathTraceCorpus, PathPaintsAndBoundsMatchMutoolTrace) {
  if (std::system("mutool -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "mutool is not installed";
  int comparedPages = 0;
  for (const char *name : kVectorFiles) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(std::string("pdf/") + name);
    ARDIX_REQUIRE_SHARED(pdf);
    const std::vector<PagePaths> expected = tracePages(pdf);
    ardix::testing::OpenedDocument document(fileBytes(pdf));
    VKPDFContext *context = document.document->context();
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    // The loop uses one index for both lists, so a differing page count has to end the test here.
    ASSERT_EQ(context->pages.size(), expected.size()) << name;
    for (size_t index = 0; index < expected.size(); ++index) {
      VKPDFPage *page = &context->pages[index];
      // The offsets below only shift the bounds and cannot make up for a turned page.
      if (expected[index].drawsOtherThings || page->rotation % 360 != 0) continue;
      VKPDFReadPage(context, page);
      PagePaths found;
      const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
      for (int64_t at = 0; at < VKPDFPageObjectCount(page->objects); ++at) {
        const VKPDFPageObject &record = records[at];
        if (record.kind != kVKPDFObjectPath && record.kind != kVKPDFObjectRectangle) continue;
        const bool fill = (record.paint.flags & kVKPDFPaintFill) != 0;
        const bool stroke = (record.paint.flags & kVKPDFPaintStroke) != 0;
        // A record that both fills and strokes counts as two, since the trace has a separate
        // element for each.
        found.paints += (fill ? 1 : 0) + (stroke ? 1 : 0);
        if (fill || stroke) {
          include(&found.bounds, record.bounds.left, record.bounds.top);
          include(&found.bounds, record.bounds.right, record.bounds.bottom);
        }
      }
      const std::string where = std::string(name) + " page " + std::to_string(index + 1);
      EXPECT_EQ(found.paints, expected[index].paints) << where;
      // Without paints on both sides, one box could still hold its inverted start values.
      if (found.paints > 0 && expected[index].paints > 0) {
        // mutool measures from the page box's top left, the reader from the
        // trim box's.
        const VKRect &trim = page->boxes[kVKPDFTrimBox];
        // With a page box left of 0 and a trim box left of 20, dx is -20: x 100 in the trace is 80
        // in the record.
        const double dx = expected[index].boxLeft - std::min(trim.left, trim.right);
        const double dy = std::max(trim.top, trim.bottom) - expected[index].boxTop;
        EXPECT_NEAR(found.bounds.left, expected[index].bounds.left + dx, 1.0) << where;
        EXPECT_NEAR(found.bounds.right, expected[index].bounds.right + dx, 1.0) << where;
        EXPECT_NEAR(found.bounds.top, expected[index].bounds.top + dy, 1.0) << where;
        EXPECT_NEAR(found.bounds.bottom, expected[index].bounds.bottom + dy, 1.0) << where;
      }
      // The records pointer refers to this list, so the release follows its last use.
      VKPDFReleasePageObjectList(&page->objects);
      ++comparedPages;
    }
  }
  // Pages can be skipped above, so this keeps the test from passing after comparing ten or fewer.
  EXPECT_GT(comparedPages, 10);
}

}  // namespace
