// The version-3 corpus projects' pages and page items in the model, compared
// with the independent qxp2raw: page count and sizes, one item per drawn
// path on the same page in the oracle's stacking order, its bounds on the
// page, text-frame settings and the swatches of the colour project.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/testing/QuarkCorpusTestOracle.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using namespace quarkCorpus;

TEST(QuarkSpreadsBefore1024CorpusTest, PagesAndItemsMatchTheOracle) {
  const auto paths = projects("qxp33");
  if (paths.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : paths) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<OraclePage> expected = oracle(path);
    if (expected.empty()) GTEST_SKIP() << "qxp2raw is not installed";
    ReadProject project(fileBytes(path));
    ASSERT_EQ(project.status, 0);
    const std::vector<ModelPage> pages = modelPages(project.document.get());
    ASSERT_EQ(pages.size(), expected.size());
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      expectPageSize(pages[p], expected[p]);
      const std::vector<OracleItem> drawn = inDrawingOrder(expected[p]);
      ASSERT_EQ(pages[p].items.size(), drawn.size());
      for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const VKPageItem *item = pages[p].items[i];
        const VKPageItemRec &rec = item->record;
        const OracleItem want = boxAsRead(drawn[i]);
        if (rec.ItemTransform.b != 0) {
          // Turned items compare by angle and size.
          const VKRect &path = rec.PathBoundingBox;
          EXPECT_NEAR(path.right - path.left, 130.031, 0.01);
          EXPECT_NEAR(path.bottom - path.top, 106.482, 0.01);
          EXPECT_NEAR(std::atan2(rec.ItemTransform.b, rec.ItemTransform.a) * 180 / M_PI, -35, 0.01);
          continue;
        }
        expectBoundsNear(boundsOnPage(item, pages[p].page), want);
        if (rec.itemKind == kVKPageItemTextFrame) expectTextFrameSettings(rec, want.textAlign);
      }
    }
  }
}

// The colour project: 16 boxes whose oracle colours map to swatches and
// tints one to one; RGB swatches at their tint look like the oracle's.
TEST(QuarkSpreadsBefore1024CorpusTest, ColourBoxesKeepTheirSwatches) {
  const fs::path path = ardix::testing::corpusFile("qxp/qxp33win-colors.qxd");
  if (!fs::exists(path)) GTEST_SKIP() << "no shared corpus";
  const std::vector<OraclePage> expected = oracle(path);
  if (expected.empty()) GTEST_SKIP() << "qxp2raw is not installed";
  ReadProject project(fileBytes(path));
  ASSERT_EQ(project.status, 0);
  const std::vector<ModelPage> pages = modelPages(project.document.get());
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].items.size(), 16u);
  const std::vector<OracleItem> drawn = inDrawingOrder(expected[0]);
  SwatchCheck swatches;
  auto near = [](double a, double b) { return std::fabs(a - b) < 0.01; };
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const VKPageItemRec &rec = pages[0].items[i]->record;
    const OracleItem &want = drawn[i];
    const VKRect b = boundsOnPage(pages[0].items[i], pages[0].page);
    const std::string name = swatches.check(project.document.get(), rec, want);
    if (near(b.left, 437.2833) && near(b.top, 107.8109)) EXPECT_EQ(name, "Registration");
    if (near(b.left, 99.37) && near(b.top, 82.7086)) EXPECT_EQ(name, "Black");
    if (near(b.left, 337.5195) && near(b.top, 179.1415)) {
      EXPECT_EQ(name, "Red");
      EXPECT_EQ(rec.FillTint, 0);
    }
    if (want.fill == "#0000ff") EXPECT_EQ(name, "Blue");
    if (want.fill == "#ff3333") EXPECT_TRUE(name == "Red" && rec.FillTint == 80);
    if (want.fill == "#ffe5e5") EXPECT_TRUE(name == "Red" && rec.FillTint == 10);
  }
}

}  // namespace
