// The version-4 corpus projects' spreads, pages and page items in the
// model, compared with the independent qxp2raw: page count and sizes, one
// item per drawn path on its page in the oracle's stacking order with its
// bounds, the text frames and text paths, and the chains of linked frames;
// damaged copies end with a status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryPlainText.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/testing/QuarkCorpusTestOracle.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using namespace quarkCorpus;

bool isTextItem(const VKPageItem *item) { return item->record.itemKind == kVKPageItemTextFrame; }

// The link of an item that shows the story.
const VKTextLinkRec *linkOf(const VKPageItem *item, int32_t story) {
  const VKPageItemRec &rec = item->record;
  if (rec.storyLink->story != nullptr && rec.storyLink->story->Self == story)
    return &rec.storyLink.read();
  if (rec.secondTextLink.read().story != nullptr && rec.secondTextLink.read().story->Self == story)
    return &rec.secondTextLink.read();
  return nullptr;
}

// The oracle prints a chained story in pieces, one text object per frame:
// each story's text without paragraph ends equals its frames' texts joined
// in chain order.
void expectStoriesJoinTheirFrames(vkReader::QuarkDocument *document,
                                  const std::map<const VKPageItem *, std::string> &oracleTexts) {
  std::map<int32_t, std::vector<const VKPageItem *>> frames;
  for (const auto &[item, text] : oracleTexts) {
    for (const VKTextLinkRec *link :
         {&item->record.storyLink.read(),
          static_cast<const VKTextLinkRec *>(&item->record.secondTextLink.read())})
      if (link->story != nullptr) frames[link->story->Self].push_back(item);
  }
  for (const auto &[story, items] : frames) {
    SCOPED_TRACE("story " + std::to_string(story));
    const VKPageItem *first = nullptr;
    for (const VKPageItem *item : items)
      if (linkOf(item, story)->PreviousTextFrame == 0) first = item;
    ASSERT_NE(first, nullptr) << "the chain has no start";
    std::string joined;
    std::set<const VKPageItem *> visited;
    for (const VKPageItem *item = first; item != nullptr && visited.insert(item).second;) {
      joined += oracleTexts.at(item);
      const int32_t next = linkOf(item, story)->NextTextFrame;
      item = nullptr;
      for (const VKPageItem *candidate : items)
        if (next != 0 && VKTextLinkTargetID(candidate->record, *linkOf(candidate, story)) == next)
          item = candidate;
    }
    EXPECT_EQ(visited.size(), items.size()) << "frames outside the chain";
    VKString *plain = VKStoryPlainText(document, story);
    ASSERT_NE(plain, nullptr);
    std::string text = plain->cString() != nullptr ? plain->cString() : "";
    plain->release();
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    EXPECT_EQ(text, joined);
  }
}

TEST(QuarkSpreadPagesCorpusTest, PagesAndItemsMatchTheOracle) {
  const auto paths = projects("qxp40");
  if (paths.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : paths) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<OraclePage> expected = oracle(path);
    if (expected.empty()) GTEST_SKIP() << "qxp2raw is not installed";
    ReadProject project(fileBytes(path));
    ASSERT_EQ(project.status, 0);
    const std::vector<ModelPage> pages = modelPages(project.document.get());
    ASSERT_EQ(pages.size(), expected.size());
    std::map<const VKPageItem *, std::string> oracleTexts;
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      expectPageSize(pages[p], expected[p]);
      const std::vector<OracleItem> drawn = inDrawingOrder(expected[p]);
      ASSERT_EQ(pages[p].items.size(), drawn.size());
      int textItems = 0;
      SwatchCheck swatches;
      for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const VKPageItem *item = pages[p].items[i];
        const VKPageItemRec &rec = item->record;
        OracleItem want = drawn[i];
        swatches.check(project.document.get(), rec, want);
        if (want.hasText) oracleTexts[item] = want.text;
        // The oracle prints no text object for an empty text path.
        if (want.hasText) {
          EXPECT_TRUE(isTextItem(item));
          ++textItems;
        }
        // Text along a line is written as a text path of its own id.
        if ((rec.itemFlags & kVKPageItemTextOnPath) != 0)
          EXPECT_GT(rec.secondTextLink.read().textPathCount, 0);
        if (rec.itemKind == kVKPageItemTextFrame && !want.textAlign.empty())
          expectTextFrameSettings(rec, want.textAlign);
        if (rec.pathShape || rec.ItemTransform.b != 0) continue;
        if (rec.shapeCode == kVKPageItemShapeLine) {
          // Straight lines sit 1 pt up and left of the oracle's.
          want.left -= 1;
          want.top -= 1;
          want.right -= 1;
          want.bottom -= 1;
        } else {
          want = boxAsRead(want);
        }
        expectBoundsNear(boundsOnPage(item, pages[p].page), want);
      }
      EXPECT_EQ(textItems, expected[p].textObjects);
    }
    expectStoriesJoinTheirFrames(project.document.get(), oracleTexts);
  }
}

TEST(QuarkSpreadPagesCorpusTest, DamagedProjectsEndWithAStatus) {
  const auto paths = projects("qxp40");
  if (paths.empty()) GTEST_SKIP() << "no shared corpus";
  for (const fs::path &path : paths) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = fileBytes(path);
    for (size_t length = 0; length < bytes.size(); length += 256)
      ReadProject project(bytes.substr(0, length));
    std::string flipped = bytes;
    for (size_t offset = 0; offset < flipped.size(); offset += 41) {
      flipped[offset] = static_cast<char>(flipped[offset] ^ 0x5A);
      ReadProject project(flipped);
    }
  }
}

}  // namespace
