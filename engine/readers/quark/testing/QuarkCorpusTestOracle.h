/*
 * Compares what the QuarkXPress reader builds from a project with what qxp2raw prints for the same
 * file. On one side oracle() parses the tool's text line by line into pages of drawn paths, and
 * inDrawingOrder() sorts them by z-index. On the other, fileBytes() feeds ReadProject, whose
 * document modelPages() walks into pages of items. The expect functions and SwatchCheck then
 * compare one model page or item with its oracle partner, after boundsOnPage() and boxAsRead()
 * have brought both into the same page coordinates. The model side hands out plain pointers, so
 * the ReadProject has to outlive the pages taken from it.
 */
#pragma once

// Test support for the corpus tests of the QuarkXPress reader: the pages and
// drawn paths that the independent qxp2raw prints for a project, a project
// read into the model, and its pages and items as the model holds them.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace quarkCorpus {

namespace fs = std::filesystem;

// One drawn path with the style in force when it was drawn. The bounds start inside out so that
// the first coordinate sets both sides; a path without coordinates keeps left greater than right.
struct OracleItem {
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  int z = 0;
  std::string fill;  // "#rrggbb" or "none"
  bool stroked = false;
  double strokeWidth = 0;
  std::string textAlign;  // draw:textarea-vertical-align of its text object
  bool hasText = false;
  std::string text;  // its text object's text without paragraph ends (UTF-8)
};

struct OraclePage {
  double width = 0, height = 0;
  int textObjects = 0;
  std::vector<OracleItem> items;
};

// The pages and drawn paths qxp2raw prints; empty when it is missing.
inline std::vector<OraclePage> oracle(const fs::path &path) {
  std::vector<OraclePage> pages;
  // The shell's own lookup gives a non-zero status when the tool is not installed.
  if (std::system("command -v qxp2raw >/dev/null 2>&1") != 0) return pages;
  const std::string output = ardix::testing::toolOutput("qxp2raw '" + path.string() + "'");
  // Style is announced before the paths that use it, so these three carry over from one line to
  // the next until another setStyle.
  std::string fill = "none";
  bool stroked = false;
  double strokeWidth = 0;
  // The colon must follow x or y directly, so names such as svg:x1 do not match and do not widen
  // the bounds.
  const std::regex number(R"(svg:(x|y): (-?[0-9.]+)pt)");
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // A last line without a newline still counts; start then passes the end of the output and the
    // loop stops.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    if (line.find("startPage(") != std::string::npos) {
      OraclePage page;
      if (std::regex_search(line, match, std::regex(R"(svg:height: ([0-9.]+)pt)")))
        page.height = std::stod(match[1]);
      if (std::regex_search(line, match, std::regex(R"(svg:width: ([0-9.]+)pt)")))
        page.width = std::stod(match[1]);
      pages.push_back(page);
    } else if (line.find("setStyle(") != std::string::npos) {
      // Each setStyle replaces the whole style: a fill that is missing or not six lower-case hex
      // digits becomes "none", and a missing stroke width becomes 0.
      fill = std::regex_search(line, match, std::regex(R"(draw:fill-color: (#[0-9a-f]{6}))"))
                 ? match[1].str()
                 : "none";
      stroked = line.find("draw:stroke: solid") != std::string::npos;
      strokeWidth = std::regex_search(line, match, std::regex(R"(svg:stroke-width: ([0-9.]+)pt)"))
                        ? std::stod(match[1])
                        : 0;
    } else if (line.find("drawPath") != std::string::npos && !pages.empty()) {
      OracleItem item;
      item.fill = fill;
      item.stroked = stroked;
      item.strokeWidth = strokeWidth;
      if (std::regex_search(line, match, std::regex(R"(draw:z-index: ([0-9]+))")))
        item.z = std::stoi(match[1]);
      // Bounds grow over every x and y in the line: x values 10, 60, 60, 10 give left 10 and right
      // 60.
      for (auto it = std::sregex_iterator(line.begin(), line.end(), number);
           it != std::sregex_iterator(); ++it) {
        const double value = std::stod((*it)[2]);
        if ((*it)[1] == "x") {
          item.left = std::min(item.left, value);
          item.right = std::max(item.right, value);
        } else {
          item.top = std::min(item.top, value);
          item.bottom = std::max(item.bottom, value);
        }
      }
      // From here on this path is the page's last item, and the text lines that follow attach to
      // it.
      pages.back().items.push_back(item);
    } else if (line.find("insertText (") != std::string::npos && !pages.empty() &&
               !pages.back().items.empty()) {
      // 12 is the length of "insertText (". The last bracket of the line ends the text, so
      // brackets within it survive: "insertText (a (b))" gives "a (b)".
      const std::size_t open = line.find("insertText (") + 12;
      const std::size_t close = line.rfind(')');
      if (close != std::string::npos && close >= open)
        pages.back().items.back().text += line.substr(open, close - open);
    } else if ((line.find("insertSpace") != std::string::npos ||
                line.find("insertTab") != std::string::npos) &&
               !pages.empty() && !pages.back().items.empty()) {
      pages.back().items.back().text += line.find("insertTab") != std::string::npos ? '\t' : ' ';
    } else if (line.find("startTextObject") != std::string::npos && !pages.empty() &&
               !pages.back().items.empty()) {
      // Only a text object that follows a path on its page is counted.
      ++pages.back().textObjects;
      pages.back().items.back().hasText = true;
      // Without an alignment in the line textAlign stays empty, which expectTextFrameSettings()
      // reports as a failure.
      if (std::regex_search(line, match, std::regex(R"(draw:textarea-vertical-align: ([a-z]+))")))
        pages.back().items.back().textAlign = match[1];
    }
  }
  return pages;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Reads a whole project on construction. The status stays -1 when read() fails; otherwise it is
// the result of postRead().
struct ReadProject {
  VKRef<VKInputStream> stream;
  VKRef<vkReader::QuarkDocument> document;
  int32_t status = -1;
  explicit ReadProject(const std::string &bytes)
      : stream(VKRef<VKInputStream>::adopt(
            new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D))),
        document(VKRef<vkReader::QuarkDocument>::adopt(
            vkReader::QuarkDocument::create(nullptr, nullptr))) {
    document->openFile(stream.get());
    document->prepareToRead();
    // The current layout is asked for only after a successful read.
    if (document->read() == 0) status = document->postRead(document->currentLayout());
  }
  // Runs while both references are still held, as members are destroyed after this body. Pointers
  // from modelPages() should not be used beyond it.
  ~ReadProject() { document->releaseDocumentData(); }
};

// A page of the model with its items, in drawing order (bottom first).
struct ModelPage {
  VKPageItem *page = nullptr;
  std::vector<VKPageItem *> items;
};

// Pages come out spread by spread. An item whose centre lies beside all pages of its spread is
// left out.
inline std::vector<ModelPage> modelPages(vkReader::QuarkDocument *document) {
  std::vector<ModelPage> pages;
  VKBinaryDict *spreads = document->spreads();
  for (int64_t s = 0; spreads != nullptr && s < spreads->count(); ++s) {
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(s));
    const VKArray *list = spread->record.pageLayer.get()->record.items.get();
    // Items are matched only with pages from this index on, so pages of earlier spreads cannot
    // claim them even where coordinates overlap.
    const size_t first = pages.size();
    for (int64_t p = 0; list != nullptr && p < list->count(); ++p)
      pages.push_back(ModelPage{static_cast<VKPageItem *>(list->objectAtIndex(p)), {}});
    // Walking the layers, and the items in each, by index is what gives a page's items their
    // order.
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
      const VKArray *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(l))->record.items.get();
      for (int64_t i = 0; items != nullptr && i < items->count(); ++i) {
        auto *item = static_cast<VKPageItem *>(items->objectAtIndex(i));
        // The page whose spread bounds hold the item's centre.
        const VKRect &b = item->record.PathBoundingBox;
        // Only the horizontal position decides, and both page edges count as inside. With pages at
        // 0 to 600 and 600 to 1200, an item centred on 600 goes to the first alone, as the search
        // stops there.
        const double cx = (b.left + b.right) / 2;
        for (size_t p = first; p < pages.size(); ++p) {
          const VKRect &g = pages[p].page->record.geometricBounds;
          if (cx >= g.left && cx <= g.right) {
            pages[p].items.push_back(item);
            break;
          }
        }
      }
    }
  }
  return pages;
}

// The item's outline bounds on its page after its transform.
inline VKRect boundsOnPage(const VKPageItem *item, const VKPageItem *page) {
  const VKRect &p = item->record.PathBoundingBox;
  // VKRect lists top, left, bottom, right, so this too is an inside-out start.
  VKRect bounds{1e9, 1e9, -1e9, -1e9};
  for (VKPoint corner : {VKPoint{p.left, p.top}, VKPoint{p.right, p.top}, VKPoint{p.left, p.bottom},
                         VKPoint{p.right, p.bottom}}) {
    // All four corners are needed because a turn changes which of them are outermost: a box 10
    // wide and 20 high turned by 90 degrees becomes 20 wide and 10 high.
    VKMatrixApplyToPoint(&item->record.ItemTransform, &corner);
    bounds.left = std::min(bounds.left, corner.x);
    bounds.right = std::max(bounds.right, corner.x);
    bounds.top = std::min(bounds.top, corner.y);
    bounds.bottom = std::max(bounds.bottom, corner.y);
  }
  // Taking off the page's corner makes the result page-relative: an item at 650 on a page starting
  // at 612 lies at 38.
  const VKRect &g = page->record.geometricBounds;
  return VKRect{bounds.top - g.top, bounds.left - g.left, bounds.bottom - g.top,
                bounds.right - g.left};
}

// The page's drawn paths in stacking order, bottom first.
inline std::vector<OracleItem> inDrawingOrder(const OraclePage &page) {
  std::vector<OracleItem> drawn = page.items;
  // Paths with equal z, including those printed without one, keep the order in which they were
  // printed.
  std::stable_sort(drawn.begin(), drawn.end(),
                   [](const OracleItem &a, const OracleItem &b) { return a.z < b.z; });
  return drawn;
}

// The model page's size against the oracle's.
inline void expectPageSize(const ModelPage &page, const OraclePage &expected) {
  const VKRect &g = page.page->record.geometricBounds;
  EXPECT_NEAR(g.right - g.left, expected.width, 0.01);
  EXPECT_NEAR(g.bottom - g.top, expected.height, 0.01);
}

// A box's oracle bounds as the reader keeps them: the oracle strokes a frame
// on its centre line, inside the box, and the reader takes 2 pt off the
// box's right and bottom.
inline OracleItem boxAsRead(OracleItem want) {
  // A box stroked 2 pt wide and printed from 11 to 109 grows to 10 to 110, and its right then
  // drops to 108. An unstroked box only loses the 2 pt.
  if (want.stroked) {
    want.left -= want.strokeWidth / 2;
    want.top -= want.strokeWidth / 2;
    want.right += want.strokeWidth / 2;
    want.bottom += want.strokeWidth / 2;
  }
  want.right -= 2;
  want.bottom -= 2;
  return want;
}

inline void expectBoundsNear(const VKRect &bounds, const OracleItem &want) {
  EXPECT_NEAR(bounds.left, want.left, 0.01);
  EXPECT_NEAR(bounds.top, want.top, 0.01);
  EXPECT_NEAR(bounds.right, want.right, 0.01);
  EXPECT_NEAR(bounds.bottom, want.bottom, 0.01);
}

// A text frame's vertical justification as the oracle names it, and the
// file's text inset of 1 pt on every side.
inline void expectTextFrameSettings(const VKPageItemRec &rec, const std::string &textAlign) {
  static const std::map<std::string, int32_t> kAlign = {
      {"top", 0}, {"middle", 1}, {"bottom", 2}, {"justify", 3}};
  // The assertion leaves this function for an unknown name, before at() below would throw; the
  // calling test goes on.
  ASSERT_EQ(kAlign.count(textAlign), 1u) << textAlign;
  EXPECT_EQ(rec.textFramePreferences.read().VerticalJustification, kAlign.at(textAlign));
  const VKRect &insets = rec.textFramePreferences.read().InsetSpacing;
  EXPECT_EQ(insets.top, 1);
  EXPECT_EQ(insets.left, 1);
  EXPECT_EQ(insets.bottom, 1);
  EXPECT_EQ(insets.right, 1);
}

// Items of different oracle colours never share a swatch and tint, and an
// RGB swatch at its tint looks like the oracle's colour within 2/255.
// Returns the swatch's name.
class SwatchCheck {
 public:
  std::string check(vkReader::QuarkDocument *document, const VKPageItemRec &rec,
                    const OracleItem &want) {
    // emplace keeps the colour first seen for a swatch and tint, so a later item with the same
    // pair must show that colour. Use one SwatchCheck per document, as the map lives as long as
    // the object.
    const auto [at, added] = seen_.emplace(std::make_pair(rec.FillColor, rec.FillTint), want.fill);
    EXPECT_EQ(at->second, want.fill) << "swatch " << rec.FillColor << " at tint " << rec.FillTint;
    const VKDocumentDataRec *data = document->dataRec;
    auto *colour = data->swatches != nullptr
                       ? static_cast<VKColorData *>(data->swatches->objectForKey(rec.FillColor))
                       : nullptr;
    // "none" has no hex digits to parse, and stoul would throw on it.
    if (colour != nullptr && colour->record.Space == 0 && want.fill != "none") {
      double rgb[3] = {};
      document->swatches.colorPreview(&colour->record, rec.FillTint, rgb);
      // For "#336699" the shifts by 16, 8 and 0 give 51, 102 and 153, compared with the preview's
      // channels times 255.
      const unsigned long value = std::stoul(want.fill.substr(1), nullptr, 16);
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(rgb[channel] * 255, static_cast<double>(value >> (16 - 8 * channel) & 0xFF),
                    2.0);
    }
    // A missing swatch and a swatch without a name both give an empty string.
    return colour != nullptr && colour->record.Name ? colour->record.Name.get()->cString() : "";
  }

 private:
  std::map<std::pair<int32_t, double>, std::string> seen_;
};

// The corpus projects whose names start with prefix, in name order.
inline std::vector<fs::path> projects(const std::string &prefix) {
  std::vector<fs::path> paths;
  const fs::path folder = ardix::testing::corpusFile("qxp");
  if (!fs::is_directory(folder)) return paths;
  // rfind at position 0 tests only the start of the name; an empty prefix takes every entry.
  for (const auto &entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) paths.push_back(entry.path());
  // Directory iteration has no fixed order, so sorting keeps runs comparable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace quarkCorpus
