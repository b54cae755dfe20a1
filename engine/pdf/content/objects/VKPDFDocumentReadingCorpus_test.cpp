// The document reading driver on the sample PDFs: bleed and slug against
// the page boxes pdfinfo reports, and the document warnings.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/VKDocumentData.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::toolOutput;
using json = nlohmann::json;

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the PDF's
// bytes, and so its offsets, unchanged.
std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// True when every page dictionary gives its media, crop, bleed and trim
// boxes itself.
bool everyBoxExplicit(const std::filesystem::path &pdf) {
  // Parsing with exceptions turned off makes empty or broken tool output a discarded value, which
  // fails is_object() and gives false.
  const json document = json::parse(toolOutput("qpdf --json=2 --json-key=pages --json-key=qpdf '" +
                                               pdf.string() + "' 2>/dev/null"),
                                    nullptr, false);
  if (!document.is_object() || !document.contains("pages") || !document.contains("qpdf"))
    return false;
  // In version 2 of qpdf's JSON, "qpdf" is an array of two: a header, then the map of objects.
  const json &objects = document["qpdf"][1];
  if (document["pages"].empty()) return false;
  for (const json &page : document["pages"]) {
    // A page's "object" is a reference such as "3 0 R", and the map files the same object under
    // "obj:3 0 R".
    const std::string key = "obj:" + page.value("object", std::string());
    if (!objects.contains(key) || !objects[key].contains("value")) return false;
    const json &dictionary = objects[key]["value"];
    for (const char *box : {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox"}) {
      // A box that is inherited or left to its default is not in the page's own dictionary. Such
      // files are passed over, so the comparison does not hang on how either side fills the gap.
      if (!dictionary.contains(box)) return false;
    }
  }
  return true;
}

struct Boxes {
  int rotation = 0;
  std::map<std::string, VKRect> boxes;  // top = lly, left = llx, bottom = ury, right = urx
};

// Runs pdfinfo and sorts its per-page lines by page number. A page it prints nothing for keeps
// rotation 0 and no boxes.
std::vector<Boxes> pdfinfoBoxes(const std::filesystem::path &pdf, int pages) {
  std::vector<Boxes> result(static_cast<size_t>(pages));
  std::istringstream lines(toolOutput("pdfinfo -box -f 1 -l " + std::to_string(pages) + " '" +
                                      pdf.string() + "' 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    int number = 0;
    std::string key;
    // Wanted lines look like "Page 2 TrimBox: 10 20 110 220"; others, such as "Pages: 2", fail on
    // the first word.
    if (!(words >> word) || word != "Page" || !(words >> number >> key)) continue;
    if (number < 1 || number > pages) continue;
    Boxes &page = result[static_cast<size_t>(number - 1)];
    if (key == "rot:") {
      words >> page.rotation;
    } else if (key.size() > 4 && key.substr(key.size() - 4) == "Box:") {
      VKRect rect;
      words >> rect.left >> rect.top >> rect.right >> rect.bottom;
      // The colon is cut off, so the key is "TrimBox". The four numbers come as left, lower y,
      // right, upper y.
      page.boxes[key.substr(0, key.size() - 1)] = rect;
    }
  }
  return result;
}

// Grows target to cover box. The target has to start inside out, as empty does below, so that the
// first box replaces all four sides.
void unite(VKRect *target, const VKRect &box) {
  target->top = std::min(target->top, box.top);
  target->left = std::min(target->left, box.left);
  target->bottom = std::max(target->bottom, box.bottom);
  target->right = std::max(target->right, box.right);
}

TEST(VKPDFDocumentReadingCorpus, BleedAndSlugFollowThePageBoxes) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  // Both tools supply the expected values, so without either one the test is skipped instead of
  // failing.
  if (std::system("qpdf --version >/dev/null 2>&1") != 0 ||
      std::system("pdfinfo -v >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "qpdf or pdfinfo is not installed";
  }
  int compared = 0;
  bool sawBleed = false;
  for (const std::filesystem::path &pdf : ardix::testing::soundSamplePDFs()) {
    if (!everyBoxExplicit(pdf)) continue;
    ardix::testing::OpenedDocument document(fileBytes(pdf));
    VKPDFContext *context = document.document->context();
    // The page records have to exist before they can be measured.
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    const std::vector<Boxes> pages = pdfinfoBoxes(pdf, static_cast<int>(context->pages.size()));
    const VKRect empty = {2147483647.0, 2147483647.0, -2147483647.0, -2147483647.0};
    VKRect trim = empty, bleed = empty, media = empty;
    std::map<std::pair<double, double>, int> sizes;
    std::pair<double, double> first;
    for (const Boxes &page : pages) {
      std::map<std::string, VKRect> boxes = page.boxes;
      // A quarter turn exchanges the axes: a 612 x 792 box becomes 792 x 612. The ArtBox stays as
      // it is, as nothing below reads it.
      if (page.rotation == 90 || page.rotation == 270) {
        for (auto &[name, box] : boxes) {
          if (name == "ArtBox") continue;
          std::swap(box.top, box.left);
          std::swap(box.bottom, box.right);
        }
      }
      unite(&trim, boxes["TrimBox"]);
      unite(&bleed, boxes["BleedBox"]);
      unite(&media, boxes["MediaBox"]);
      const std::pair<double, double> size = {boxes["TrimBox"].right - boxes["TrimBox"].left,
                                              boxes["TrimBox"].bottom - boxes["TrimBox"].top};
      if (sizes.empty()) first = size;
      ++sizes[size];
    }
    double height = first.second;
    int most = sizes.empty() ? 0 : sizes[first];
    for (const auto &[size, count] : sizes) {
      // The most frequent trim size gives the height. The comparison is strict and starts from the
      // first page's count, so with sizes A, B, A, B the first page's A stays.
      if (count > most) {
        most = count;
        height = size.second;
      }
    }
    const VKDocumentPreference &preference = document.document->dataRec->documentPreference;
    // pdfinfo prints two decimals, so a difference of two printed values can be off by 0.01.
    const double tolerance = 0.02;
    const std::string name = pdf.filename().string();
    // In these rectangles bottom is the larger y, so the Bottom offsets are compared at the upper
    // edge in PDF coordinates.
    const double bleedBottom = bleed.bottom - trim.bottom;
    const double bleedTop = trim.top - bleed.top;
    const double bleedLeft = trim.left - bleed.left;
    const double bleedRight = bleed.right - trim.right;
    EXPECT_NEAR(preference.DocumentBleedBottomOffset, bleedBottom, tolerance) << name;
    EXPECT_NEAR(preference.DocumentBleedTopOffset, bleedTop, tolerance) << name;
    EXPECT_NEAR(preference.DocumentBleedInsideOrLeftOffset, bleedLeft, tolerance) << name;
    EXPECT_NEAR(preference.DocumentBleedOutsideOrRightOffset, bleedRight, tolerance) << name;
    // A slug counts only where it reaches past the bleed: 20 against a bleed of 9 gives 20, but 9
    // against 9 gives 0.
    const auto slug = [](double value, double bleedValue) {
      return value > bleedValue ? value : 0;
    };
    EXPECT_NEAR(preference.SlugBottomOffset, slug(media.bottom - trim.bottom, bleedBottom),
                tolerance)
        << name;
    // This side uses the common page height, not the media box: trims reaching up to 800 with a
    // height of 792 give 8.
    EXPECT_NEAR(preference.SlugTopOffset, slug(trim.bottom - height, bleedTop), tolerance) << name;
    EXPECT_NEAR(preference.SlugInsideOrLeftOffset, slug(trim.left - media.left, bleedLeft),
                tolerance)
        << name;
    EXPECT_NEAR(preference.SlugRightOrOutsideOffset, slug(media.right - trim.right, bleedRight),
                tolerance)
        << name;
    // Without one file that has a real bleed, the test could pass on zeros alone.
    if (bleedBottom > 1) sawBleed = true;
    ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_TRUE(sawBleed);
}

bool hasError(const ardix::testing::OpenedDocument &document, int32_t level, int32_t id) {
  const std::vector<std::pair<int32_t, int32_t>> errors = document.errors();
  return std::find(errors.begin(), errors.end(), std::make_pair(level, id)) != errors.end();
}

TEST(VKPDFDocumentReadingCorpus, AScanWithoutTextIsReportedAsPossiblyOnlyOutlinesOrScans) {
  const std::filesystem::path scan = ardix::testing::corpusFile("pdf/pdfjs-issue13372.pdf");
  ARDIX_REQUIRE_SHARED(scan);
  ardix::testing::OpenedDocument document(fileBytes(scan));
  document.document->prepareToRead();
  ASSERT_EQ(document.document->read(), 0);
  EXPECT_TRUE(hasError(document, 1, kVKPDFWarningNoText));
  // Read for the built-in preview, the same file gets no warning.
  ardix::testing::OpenedDocument preview(fileBytes(scan));
  preview.document->prepareToRead();
  // The bit is set after prepareToRead() and before read(), so the reading itself sees it.
  preview.document->context()->contextFlags |= 1u << 1;
  ASSERT_EQ(preview.document->read(), 0);
  EXPECT_FALSE(hasError(preview, 1, kVKPDFWarningNoText));
}

TEST(VKPDFDocumentReading, GlyphWarningText) {
  char text[32];
  VKPDFGlyphWarningText(1, text, sizeof text);
  EXPECT_STREQ(text, "1 Glyph");
  VKPDFGlyphWarningText(3, text, sizeof text);
  EXPECT_STREQ(text, "3 Glyphs");
}

}  // namespace
