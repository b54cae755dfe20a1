// Page counts, page boxes, rotations, page labels and the optional-content
// OFF list of the sample PDF files, compared with qpdf and pdfinfo.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/objects/VKPDFPageLabels.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using json = nlohmann::json;

// Each tool is run for its exit status alone; the shell reports a non-zero one for a program it
// cannot find.
bool ToolsMissing() {
  return std::system("qpdf --version >/dev/null 2>&1") != 0 ||
         std::system("pdfinfo -v >/dev/null 2>&1") != 0;
}

// One page as pdfinfo reports it. The boxes are keyed by name without the colon, such as
// "MediaBox".
struct InfoPage {
  int rotation = 0;
  std::map<std::string, VKRect> boxes;  // sorted, in PDF space as top = lly
};

// pdfinfo -box: "Page    1 MediaBox:  llx lly urx ury" and "Page    1 rot:  90".
std::map<int, InfoPage> PDFInfoPages(const std::filesystem::path &pdf, size_t count) {
  std::map<int, InfoPage> pages;
  std::istringstream lines(ardix::testing::toolOutput(
      "pdfinfo -box -f 1 -l " + std::to_string(count) + " '" + pdf.string() + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    int number = 0;
    std::string key;
    // A line such as "Page size: ..." fails at the number and is passed over; a numbered line with
    // another key, such as "size:", matches neither branch below.
    if (!(words >> word) || word != "Page" || !(words >> number >> key)) continue;
    if (key == "rot:") {
      words >> pages[number].rotation;
    } else if (key.size() > 4 && key.substr(key.size() - 4) == "Box:") {
      VKRect rect;
      // For "0 0 612 792" this gives top 0 and bottom 792, the smaller-first order that Sorted
      // gives the engine's boxes.
      words >> rect.left >> rect.top >> rect.right >> rect.bottom;
      pages[number].boxes[key.substr(0, key.size() - 1)] = rect;
    }
  }
  return pages;
}

// A PDF box may be written from any two opposite corners, so top 792 and bottom 0 become 0 and 792
// before a comparison.
VKRect Sorted(VKRect rect) {
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  return rect;
}

// Shared edges count as inside. Both rectangles must be sorted, since left and top are taken as
// the smaller sides.
bool Inside(const VKRect &inner, const VKRect &outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Near(const VKRect &a, const VKRect &b) { return VKRectNearlyEqual(&a, &b, 0.01); }

// The member of an object, or null.
const json &Member(const json &object, const char *key) {
  // Static because a reference to it is returned. A missing key thus passes through chained Member
  // and Resolve calls as null, and QPDFOffList ends with an empty list.
  static const json none;
  if (!object.is_object() || !object.contains(key)) return none;
  return object[key];
}

// The value of a qpdf object, following a reference.
const json &Resolve(const json &objects, const json &value) {
  // The string "12 0 R" is looked up as "obj:12 0 R". One step is followed, and a string without
  // such an entry comes back as it is.
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.size() > 2 && text.substr(text.size() - 2) == " R") {
      const std::string key = "obj:" + text;
      if (objects.contains(key) && objects[key].contains("value")) return objects[key]["value"];
    }
  }
  return value;
}

std::vector<int> QPDFOffList(const std::filesystem::path &pdf) {
  std::vector<int> result;
  // The final false turns a parse error into a discarded value instead of an exception; that value
  // is no object, so unreadable output gives an empty list.
  const json document = json::parse(
      ardix::testing::toolOutput("qpdf --json=2 --json-key=qpdf '" + pdf.string() + "'"), nullptr,
      false);
  if (!document.is_object() || !document["qpdf"].is_array() || document["qpdf"].size() < 2)
    return result;
  const json &objects = document["qpdf"][1];
  const json &trailer = Member(Member(objects, "trailer"), "value");
  const json &root = Resolve(objects, Member(trailer, "/Root"));
  const json &properties = Resolve(objects, Member(root, "/OCProperties"));
  const json &configuration = Resolve(objects, Member(properties, "/D"));
  const json &off = Resolve(objects, Member(configuration, "/OFF"));
  if (!off.is_array()) return result;
  for (const json &entry : off) {
    // The conversion stops at the first space: "12 0 R" gives 12, the object number, which is what
    // the engine's list is compared by.
    if (entry.is_string()) result.push_back(std::stoi(entry.get<std::string>()));
  }
  return result;
}

TEST(VKPDFPageTreeCorpus, MatchesQPDFAndPDFInfo) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (ToolsMissing()) GTEST_SKIP() << "qpdf or pdfinfo is not installed";
  int comparedBoxes = 0;
  for (const std::filesystem::path &pdf : ardix::testing::soundSamplePDFs()) {
    std::ifstream file(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    ardix::testing::OpenedDocument document(bytes);
    VKPDFContext *context = document.document->context();
    const int32_t declaredCount = context->pageCount;
    VKPDFBuildPageRecords(context);
    // currentPageNumber is the number the next page would get: after three stored pages it is 4.
    const int found = context->currentPageNumber - 1;
    const int qpdfPages =
        std::atoi(ardix::testing::toolOutput("qpdf --show-npages '" + pdf.string() + "'").c_str());
    // The count is asserted only where the /Count read from the file agrees with qpdf. A file with
    // another /Count does not fail here, but is left out below if the pages found differ from
    // qpdf's.
    if (declaredCount == qpdfPages) {
      EXPECT_EQ(found, qpdfPages) << pdf;
      EXPECT_EQ(context->pages.size(), static_cast<size_t>(qpdfPages)) << pdf;
    }
    if (found != qpdfPages || found < 1) continue;

    // Copied before VKPDFMeasurePages runs, so that the boxes and rotations compared are those
    // read from the tree, whatever measuring does to the context's records.
    std::vector<VKPDFPage> given(context->pages.begin(), context->pages.end());
    VKPDFMeasurePages(context);
    const std::map<int, InfoPage> info = PDFInfoPages(pdf, given.size());
    for (size_t index = 0; index < given.size(); ++index) {
      const auto entry = info.find(static_cast<int>(index + 1));
      if (entry == info.end()) continue;
      const InfoPage &expected = entry->second;
      const VKPDFPage &page = given[index];
      // Brings the rotation into 0 to 359: -90 becomes 270 and 450 becomes 90.
      EXPECT_EQ(((page.rotation % 360) + 360) % 360, expected.rotation)
          << pdf << " page " << index + 1;
      const VKRect media = Sorted(page.boxes[kVKPDFMediaBox]);
      if (!VKRectIsDegenerate(&media, kVKRectDegenerateEitherSide)) {
        EXPECT_TRUE(Near(media, expected.boxes.at("MediaBox"))) << pdf << " page " << index + 1;
        ++comparedBoxes;
      }
      const VKRect crop = Sorted(page.boxes[kVKPDFCropBox]);
      // A crop box limits the other boxes below only when it has an area and lies within the media
      // box.
      const bool cropGiven =
          !VKRectIsDegenerate(&crop, kVKRectDegenerateEitherSide) && Inside(crop, media);
      const std::pair<int32_t, const char *> others[] = {{kVKPDFCropBox, "CropBox"},
                                                         {kVKPDFBleedBox, "BleedBox"},
                                                         {kVKPDFTrimBox, "TrimBox"},
                                                         {kVKPDFArtBox, "ArtBox"}};
      for (const auto &[box, name] : others) {
        const VKRect rect = Sorted(page.boxes[box]);
        if (VKRectIsDegenerate(&rect, kVKRectDegenerateEitherSide) || !Inside(rect, media))
          continue;
        // With a crop box of 0 0 500 700, a trim box of 0 0 510 700 reaches past it and is not
        // compared. The crop box itself is exempt from this test.
        if (box != kVKPDFCropBox && cropGiven && !Inside(rect, crop)) continue;
        EXPECT_TRUE(Near(rect, expected.boxes.at(name)))
            << pdf << " page " << index + 1 << " " << name;
        ++comparedBoxes;
      }
    }

    const json labels = json::parse(
        ardix::testing::toolOutput("qpdf --json=2 --json-key=pagelabels '" + pdf.string() + "'"),
        nullptr, false);
    if (labels.is_object() && labels["pagelabels"].is_array()) {
      const json &expected = labels["pagelabels"];
      const int64_t count = context->pageLabels ? context->pageLabels->count() : 0;
      // An assertion that ends the test, because the loop below indexes both lists by the same
      // count.
      ASSERT_EQ(count, static_cast<int64_t>(expected.size())) << pdf;
      const auto *read =
          count ? reinterpret_cast<VKPDFPageLabel *>(context->pageLabels->bytes()) : nullptr;
      const std::map<std::string, int32_t> styles = {
          {"/D", 1}, {"/R", 2}, {"/r", 3}, {"/A", 4}, {"/a", 5}};
      for (int64_t index = 0; index < count; ++index) {
        const json &label = expected[static_cast<size_t>(index)]["label"];
        EXPECT_EQ(read[index].firstPage,
                  expected[static_cast<size_t>(index)]["index"].get<int>() + 1)
            << pdf;
        const std::string style = label.value("/S", std::string());
        EXPECT_EQ(read[index].style, styles.count(style) ? styles.at(style) : 0) << pdf;
        // The record holds 0 when /St is absent, and numbering then starts at 1, so both sides
        // fall back to 1.
        EXPECT_EQ(read[index].start == 0 ? 1 : read[index].start, label.value("/St", 1)) << pdf;
        std::string prefix;
        for (uint32_t unit = 0; unit < read[index].prefix.count; ++unit) {
          prefix += static_cast<char>(read[index].prefix.units[unit]);
        }
        std::string expectedPrefix = label.value("/P", std::string());
        // qpdf marks text strings in its JSON with "u:", which is not part of the label: "u:A-"
        // stands for the prefix "A-".
        if (expectedPrefix.rfind("u:", 0) == 0) expectedPrefix = expectedPrefix.substr(2);
        EXPECT_EQ(prefix, expectedPrefix) << pdf;
      }
    }

    std::vector<int> off;
    for (int64_t index = 0;
         context->optionalContentOff && index < context->optionalContentOff->count(); ++index) {
      off.push_back(
          reinterpret_cast<VKPDFObjectRef *>(context->optionalContentOff->bytes())[index].number);
    }
    // The vectors are compared element by element, so the order of the /OFF entries and any
    // repeated ones must match too. Without a list in the context, qpdf's must be empty.
    EXPECT_EQ(off, QPDFOffList(pdf)) << pdf;
  }
  // Keeps the test from passing when the skips above have left no box to compare.
  EXPECT_GT(comparedBoxes, 0);
}

}  // namespace
