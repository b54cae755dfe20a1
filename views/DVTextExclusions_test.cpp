/*
 * Checks how text flows around pictures, from the whole view tree down to a single container
 * query. WrapScene builds a document with one text frame and, unless told otherwise, one picture,
 * then builds the views; its accessors go from the frame's cached box view to the layout manager,
 * the column views and their exclusion lists. The layout tests compare laid out line fragments
 * with those exclusions, in coordinates relative to the frame. Later tests call setTextExclusions
 * again on built views, or call lineFragmentRect on a bare container with a hand-made list.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/text/VKStory.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/DVTextView.h"
#include "views/VKViewBuilder.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::CanvasRect;
using ardix::platform::LineFragment;
using view_test::Document;

// A text frame of many lines at (10, 10), 200 wide (or two columns of
// 300), and a picture frame in front of it or behind it.
struct WrapScene {
  VKRef<Document> document;
  VKSpread *spread = nullptr;
  VKPageItem *frame = nullptr;
  VKPageItem *picture = nullptr;
  VKRef<DVDocumentView> view;

  // The defaults put the picture at 100 to 160 across and 90 to 150 down inside the frame, so a
  // case overrides just the values it is about.
  struct Options {
    double pictureX = 100, pictureY = 90, pictureWidth = 60, pictureHeight = 60;  // frame-relative
    int32_t mode = 3;
    bool pictureBehind = false;
    bool zOrder = false;
    int32_t columns = 1;
    bool withPicture = true;
    uint32_t layerFlags = kVKDocLayerVisible;
    bool frameIgnoresWrap = false;
  };

  // Everything that affects wrapping (layer flags, z-order preference, wrap mode, frame flags,
  // story) is set before VKBuildDocumentViews runs at the end, because the accessors read what
  // that build left behind. Settings changed afterwards would need the exclusions to be computed
  // again.
  explicit WrapScene(const Options &options) {
    document = VKRef<Document>::adopt(new Document());
    spread = document->addSpread();
    auto *layer = static_cast<VKDocLayer *>(document->dataRec->layers->objectAtIndex(0));
    // This assignment replaces the whole flag word. Options that pass only kVKDocLayerIgnoreWrap,
    // or 0, therefore also clear the visible bit and hide the layer.
    layer->record.flags = options.layerFlags;
    if (options.zOrder)
      document->dataRec->textPreference.flags |= VKTextPreference::kZOrderTextWrap;
    const double width = options.columns > 1 ? 300 : 200;
    // The position is shifted by the frame's own origin of (10, 10), which is why the tests can
    // compare exclusions directly with the option values.
    auto addPicture = [&] {
      if (!options.withPicture) return;
      picture = document->addRect(spread, 10 + options.pictureX, 10 + options.pictureY,
                                  options.pictureWidth, options.pictureHeight);
      picture->record.textWrap->TextWrapMode = options.mode;
      picture->record.textWrap->TextWrapSide = 0;
    };
    // Creation order is stacking order: a picture added before the frame lies behind it, one added
    // after the story lies in front.
    if (options.pictureBehind) addPicture();
    frame = document->addRect(spread, 10, 10, width, 300);
    frame->record.itemKind = kVKPageItemTextFrame;
    frame->record.textFramePreferences->TextColumnCount = options.columns;
    frame->record.textFramePreferences->TextColumnGutter = 12;
    if (options.frameIgnoresWrap)
      frame->record.textFramePreferences->flags |= kVKTextFrameIgnoreWrap;
    std::u16string text;
    for (int index = 0; index < 400; ++index) text += u"wrap ";
    text += u"\r";
    // VKData is given a length in bytes, so the UTF-16 units are doubled: 400 times 5 characters
    // plus the return makes 2001 units and 4002 bytes.
    auto *data = new VKData(text.data(), static_cast<int64_t>(text.size() * 2));
    VKAddFrameStory(document->dataRec, frame, data);
    if (!options.pictureBehind) addPicture();
    view = VKRef<DVDocumentView>::adopt(
        VKBuildDocumentViews(document.get(), document->dataRec->spreads, false));
  }

  // The cast is unchecked, so this is valid only once the constructor has built the views and the
  // frame has its box view.
  DVBoxView *box() const { return static_cast<DVBoxView *>(frame->drawCache().boxView.get()); }
  DVLayoutManager *layout() const {
    return dynamic_cast<DVLayoutManager *>(box()->mDVLayoutMgr.get());
  }
  // Other kinds of subview are filtered out, and the order of the text views that remain is used
  // as the column number by exclusions().
  std::vector<DVTextView *> views() const {
    std::vector<DVTextView *> found;
    for (DVView *subview : box()->subviews())
      if (auto *text = dynamic_cast<DVTextView *>(subview)) found.push_back(text);
    return found;
  }
  // Null means that nothing wraps the column. A column number without a view makes at() throw
  // instead of reading out of range.
  const DVTextExclusionList *exclusions(size_t column) const {
    return views().at(column)->textContainer()->mExclusions;
  }
  std::vector<LineFragment> lines(size_t column) const {
    std::vector<LineFragment> found;
    for (const LineFragment &line : layout()->lineFragments())
      if (line.container == column) found.push_back(line);
    return found;
  }
};

// Both comparisons are strict, so a line that just touches the band is outside it. With a band
// from 90 to 150, a line at 76 with height 14 ends at 90 and does not overlap.
bool overlapsBand(const LineFragment &line, const DVTextExclusion &e) {
  return line.rect.y < e.y + e.height && line.rect.y + line.rect.height > e.y;
}

TEST(TextWrap, BoundingBoxOnBothSidesShortensSkipsOrMovesLines) {
  {
    // A picture right of the line start: lines in its band end left of it
    // and go on right of it.
    WrapScene scene({});
    ASSERT_NE(scene.exclusions(0), nullptr);
    ASSERT_EQ(scene.exclusions(0)->size(), 1u);
    const DVTextExclusion &e = scene.exclusions(0)->front();
    EXPECT_NEAR(e.x, 100, 1e-9);
    EXPECT_NEAR(e.width, 60, 1e-9);
    int inBand = 0;
    int right = 0;
    for (const LineFragment &line : scene.lines(0)) {
      if (!overlapsBand(line, e)) continue;
      if (line.rect.x >= e.x + e.width - 1e-6) {
        ++right;
        continue;
      }
      ++inBand;
      EXPECT_LE(line.rect.x + line.rect.width, e.x + 1e-6);
    }
    EXPECT_GT(inBand, 2);
    EXPECT_EQ(right, inBand) << "each line in the band goes on right of the picture";
  }
  {
    // A left part under 36 points is skipped: the lines start right of it.
    WrapScene::Options options;
    // The picture covers 20 to 100 of the 200 wide frame: 20 points are left of it, too few for a
    // fragment, and 100 right of it, which is enough.
    options.pictureX = 20;
    options.pictureWidth = 80;
    WrapScene scene(options);
    ASSERT_NE(scene.exclusions(0), nullptr);
    const DVTextExclusion &e = scene.exclusions(0)->front();
    int inBand = 0;
    for (const LineFragment &line : scene.lines(0)) {
      if (!overlapsBand(line, e)) continue;
      ++inBand;
      EXPECT_GE(line.rect.x, e.x + e.width - 1e-6);
    }
    EXPECT_GT(inBand, 2);
  }
  {
    // Under 36 points on both sides: the line goes below the picture, one
    // line further down.
    WrapScene::Options options;
    // The picture covers 20 to 180, so just 20 points remain on either side and no fragment fits
    // in the band.
    options.pictureX = 20;
    options.pictureWidth = 160;
    WrapScene scene(options);
    ASSERT_NE(scene.exclusions(0), nullptr);
    const DVTextExclusion &e = scene.exclusions(0)->front();
    const auto lines = scene.lines(0);
    double lastAbove = 0;
    bool moved = false;
    for (const LineFragment &line : lines) {
      EXPECT_FALSE(overlapsBand(line, e)) << line.rect.y;
      // This ends up as the height of the last line above the picture. The text is uniform, so it
      // stands for the height of the line that was moved.
      if (line.rect.y + line.rect.height <= e.y) lastAbove = line.rect.height;
      if (!moved && line.rect.y >= e.y + e.height) {
        moved = true;
        EXPECT_NEAR(line.rect.y, e.y + e.height + lastAbove, 1.0);
      }
    }
    EXPECT_TRUE(moved);
  }
}

TEST(TextWrap, JumpObjectLeavesItsBandEmpty) {
  WrapScene::Options options;
  options.mode = 1;
  // The picture is just 20 wide at 100, so there would be ample room on its left. The lines stay
  // out of the band because in this mode the exclusion itself starts at the column's left edge, as
  // the check on e.x shows.
  options.pictureWidth = 20;
  WrapScene scene(options);
  ASSERT_NE(scene.exclusions(0), nullptr);
  const DVTextExclusion &e = scene.exclusions(0)->front();
  EXPECT_NEAR(e.x, 0, 1e-9);
  int below = 0;
  for (const LineFragment &line : scene.lines(0)) {
    EXPECT_FALSE(overlapsBand(line, e)) << line.rect.y;
    // Counting lines below the band rules out a false pass in which the text simply stops above
    // the picture.
    if (line.rect.y >= e.y + e.height) ++below;
  }
  EXPECT_GT(below, 0);
}

TEST(TextWrap, WhoWrapsByOrderLayersAndSettings) {
  struct Case {
    const char *name;
    WrapScene::Options options;
    bool wraps;
  };
  WrapScene::Options behindZ;
  behindZ.pictureBehind = true;
  behindZ.zOrder = true;
  WrapScene::Options behind;
  behind.pictureBehind = true;
  WrapScene::Options hiddenIgnoring;
  hiddenIgnoring.layerFlags = kVKDocLayerIgnoreWrap;
  WrapScene::Options hidden;
  hidden.layerFlags = 0;
  WrapScene::Options ignoring;
  ignoring.frameIgnoresWrap = true;
  WrapScene::Options none;
  none.mode = 0;
  const Case cases[] = {
      {"in front", {}, true},
      {"behind with z-order wrap", behindZ, false},
      {"behind without z-order wrap", behind, true},
      {"hidden layer ignoring wrap", hiddenIgnoring, false},
      {"hidden layer", hidden, true},
      {"frame ignores wrap", ignoring, false},
      {"no wrap mode", none, false},
  };
  for (const Case &c : cases) {
    WrapScene scene(c.options);
    // The same answer has to show in three places: the container's list, the list cached on the
    // frame, and the container's simple rectangle query, which turns false as soon as a list is
    // set.
    EXPECT_EQ(scene.exclusions(0) != nullptr, c.wraps) << c.name;
    EXPECT_EQ(static_cast<bool>(scene.frame->drawCache().exclusionList), c.wraps) << c.name;
    EXPECT_EQ(scene.views()[0]->textContainer()->isSimpleRectangularTextContainer(), !c.wraps)
        << c.name;
  }
}

TEST(TextWrap, APictureOverTheSecondColumnLeavesTheFirstAlone) {
  WrapScene::Options plain;
  // Two columns share 300 points less the gutter of 12, about 144 each, so the second starts near
  // 156 and a picture from 200 to 260 lies wholly within it.
  plain.columns = 2;
  plain.withPicture = false;
  WrapScene::Options covered = plain;
  covered.withPicture = true;
  covered.pictureX = 200;  // inside the second column only
  covered.pictureWidth = 60;
  WrapScene without(plain);
  WrapScene with(covered);
  EXPECT_EQ(with.exclusions(0), nullptr);
  ASSERT_NE(with.exclusions(1), nullptr);
  const auto a = without.lines(0);
  const auto b = with.lines(0);
  ASSERT_EQ(a.size(), b.size());
  for (size_t index = 0; index < a.size(); ++index) {
    // Exact equality is intended: with no exclusion list the first column goes through the same
    // arithmetic in both scenes, so not even a rounding difference is expected.
    EXPECT_EQ(a[index].rect.x, b[index].rect.x);
    EXPECT_EQ(a[index].rect.width, b[index].rect.width);
    EXPECT_EQ(a[index].characters, b[index].characters);
  }
}

// The exclusions of each frame of a spread, by column: where, and by whom.
using ExclusionSummary =
    std::vector<std::tuple<size_t, double, double, double, double, VKObject *>>;
// Returns an empty summary when the frame has no cached list. The last tuple element is a bare
// pointer used to compare identity; it doesn't keep the view alive.
ExclusionSummary exclusionsOf(VKPageItem *frame) {
  ExclusionSummary summary;
  auto *lists = dynamic_cast<DVTextExclusions *>(frame->drawCache().exclusionList.get());
  for (size_t column = 0; lists != nullptr && column < lists->columns.size(); ++column)
    for (const DVTextExclusion &e : lists->columns[column])
      summary.emplace_back(column, e.x, e.y, e.width, e.height, e.wrappingBox.get());
  return summary;
}

// Building a spread's text walks its items once for all its frames: each
// frame is wrapped as a walk of its own would wrap it, with and without
// z-order wrap, and a walk kept while the views change is made again.
TEST(TextWrap, AWalkKeptForTheSpreadWrapsAsAWalkForEachFrame) {
  // Frames span 10 to 310 and 320 to 620 down the spread. The middle picture, 250 to 370, reaches
  // into both; the other two each touch one frame.
  for (const bool zOrder : {false, true}) {
    SCOPED_TRACE(zOrder);
    auto document = VKRef<Document>::adopt(new Document());
    VKSpread *spread = document->addSpread();
    if (zOrder) document->dataRec->textPreference.flags |= VKTextPreference::kZOrderTextWrap;
    auto picture = [&](double x, double y, double width, double height) {
      VKPageItem *item = document->addRect(spread, x, y, width, height);
      item->record.textWrap->TextWrapMode = 3;
      return item;
    };
    auto frame = [&](double y) {
      VKPageItem *item = document->addRect(spread, 10, y, 200, 300);
      item->record.itemKind = kVKPageItemTextFrame;
      std::u16string text;
      for (int index = 0; index < 200; ++index) text += u"wrap ";
      text += u"\r";
      VKAddFrameStory(document->dataRec, item,
                      new VKData(text.data(), static_cast<int64_t>(text.size() * 2)));
      return item;
    };
    // From the back: a picture over the first frame, the first frame, a
    // picture over both, the second frame, a picture over the second.
    picture(110, 110, 60, 60);
    VKPageItem *first = frame(10);
    VKPageItem *both = picture(110, 250, 60, 120);
    VKPageItem *second = frame(320);
    VKPageItem *last = picture(60, 400, 60, 60);
    auto view = VKRef<DVDocumentView>::adopt(
        VKBuildDocumentViews(document.get(), document->dataRec->spreads, false));
    ASSERT_TRUE(view);
    auto boxOf = [](VKPageItem *item) {
      return static_cast<DVBoxView *>(item->drawCache().boxView.get());
    };
    const ExclusionSummary built[] = {exclusionsOf(first), exclusionsOf(second)};
    // With z-order wrap only pictures in front count: the first frame keeps the middle picture and
    // loses the one behind it, the second keeps just the last. Without it, each frame is wrapped
    // by two.
    EXPECT_EQ(built[0].size(), zOrder ? 1u : 2u);
    EXPECT_EQ(built[1].size(), zOrder ? 1u : 2u);
    view->setTextExclusions(boxOf(first));
    view->setTextExclusions(boxOf(second));
    EXPECT_EQ(exclusionsOf(first), built[0]);
    EXPECT_EQ(exclusionsOf(second), built[1]);

    // A walk kept for the second frame, then the front picture gone: the
    // kept walk sees it gone, as a walk of its own does.
    ExclusionSummary kept;
    {
      // The scope object spans both calls below, so the view removed between them tests whether a
      // kept walk notices the change. The call after the block runs outside the scope and serves
      // as the reference.
      const DVTextWrapScope scope;
      view->setTextExclusions(boxOf(second));
      EXPECT_EQ(exclusionsOf(second), built[1]);
      boxOf(last)->removeFromSuperview();
      view->setTextExclusions(boxOf(second));
      kept = exclusionsOf(second);
    }
    view->setTextExclusions(boxOf(second));
    EXPECT_EQ(exclusionsOf(second), kept);
    // The last picture is gone. With z-order wrap nothing in front of the second frame is left;
    // without it the middle picture, which lies behind that frame, still wraps it.
    EXPECT_EQ(kept.size(), zOrder ? 0u : 1u);
    if (!zOrder) {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(std::get<5>(kept[0]), boxOf(both));
    }
  }
}

TEST(TextWrap, LineFragmentQueryEdges) {
  auto box = VKRef<DVBoxView>::adopt(new DVBoxView({0, 0, 10, 10}));
  DVTextContainer container(200, 300);
  DVTextExclusionList list;
  auto exclusion = [&](double x, double width) {
    DVTextExclusion e;
    e.x = x;
    e.y = 100;
    e.width = width;
    e.height = 50;
    e.wrappingBox = VKRef<VKObject>::retain(box.get());
    return e;
  };
  // The container holds a pointer to the list, so assigning new contents to the list below changes
  // what the next query sees.
  container.mExclusions = &list;
  CanvasRect remaining;

  // A remaining part starting within 47 points of the right edge is dropped.
  list = {exclusion(50, 110)};
  CanvasRect answer = container.lineFragmentRect({0, 110, 200, 14}, {}, {}, &remaining);
  EXPECT_NEAR(answer.width, 50, 1e-9);
  EXPECT_EQ(remaining.width, 0);
  list = {exclusion(50, 50)};
  answer = container.lineFragmentRect({0, 110, 200, 14}, {}, {}, &remaining);
  EXPECT_NEAR(remaining.x, 100, 1e-9);
  EXPECT_NEAR(remaining.width, 100, 1e-9);

  // Fragments lower than 5 points come back 5 high.
  answer = container.lineFragmentRect({0, 10, 200, 3}, {}, {}, &remaining);
  EXPECT_NEAR(answer.height, 5, 1e-9);
  // An entry without a wrapping view is ignored.
  list = {exclusion(0, 200)};
  list[0].wrappingBox = VKRef<VKObject>();
  answer = container.lineFragmentRect({0, 110, 200, 14}, {}, {}, &remaining);
  EXPECT_NEAR(answer.width, 200, 1e-9);
  // Below the container: no room.
  answer = container.lineFragmentRect({0, 290, 200, 14}, {}, {}, &remaining);
  EXPECT_EQ(answer.width, 0);
}

}  // namespace
