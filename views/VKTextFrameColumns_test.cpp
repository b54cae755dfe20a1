/*
 * Checks the geometry of text columns from the settings of a frame to the lines laid out in it,
 * comparing results with sums worked out by hand. A case puts its settings in through a callback
 * given to the test frame, then reads the frame's views, layout manager and item. Cases that call
 * VKTextFrameColumnRects themselves pass a text of their own, because the call edits that text in
 * place. Expected positions are in the box view's coordinates, where the top of an unstroked
 * column is 5, not 0. The last cases turn to view flags and to the preview time that drawing
 * leaves on the spread.
 */
#include "views/VKTextFrameColumns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/model/text/VKStory.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/testing/ViewTextFrame.h"

namespace {

using ardix::platform::AttributedString;
using ardix::platform::FontAttribute;
using view_test::StyledText;
using view_test::TestFont;
using view_test::TextFrame;

// An unstyled text: the first-line step is skipped, so y stays 5.
AttributedString plain() { return AttributedString(u"Text\r"); }

// Without stroke and insets the columns together span the frame's width plus 11, and their height
// is the frame's plus 9: 200 by 100 gives 211 by 109. Neighbouring columns start one column width
// plus gutter less 11 apart, so 103 + 12 - 11 = 104 with three columns.
TEST(TextFrameColumns, ColumnsGuttersStrokeAndInsets) {
  struct Case {
    const char *name;
    double width;
    int32_t columns;
    double gutter;
    double stroke;
    double insetLeft, insetRight;
    std::vector<double> xs;
    double columnWidth;
  };
  // A column count of 0 has to behave as one column, so the first two rows expect the same
  // rectangle. The third row uses a frame 300 wide to make the division come out whole: 276 / 3 =
  // 92, plus 11.
  const Case cases[] = {
      {"one column", 200, 1, 12, 0, 0, 0, {0}, 211},
      {"no column count", 200, 0, 12, 0, 0, 0, {0}, 211},
      // 300 + 11 = 311 wide: (311 - 11 - 24) / 3 + 11 = 103, step 104.
      {"three columns", 300, 3, 12, 0, 0, 0, {0, 104, 208}, 103},
      // Stroke 2 and insets 4 and 6: 311 - 4 - 10 = 297 wide from x 6.
      {"stroke and insets", 300, 1, 12, 2, 4, 6, {6}, 297},
  };
  for (const Case &c : cases) {
    // The settings are written inside the callback so that they also reach the views the frame
    // holds, which are compared with the rectangles further down.
    TextFrame frame(10, 10, c.width, 100, plain(), [&](TextFrame &f) {
      f.item->record.textFramePreferences->TextColumnCount = c.columns;
      f.item->record.textFramePreferences->TextColumnGutter = c.gutter;
      f.item->record.textFramePreferences->InsetSpacing = VKRect{0, c.insetLeft, 0, c.insetRight};
    });
    if (c.stroke > 0) {
      // The drawing state decides: give the frame a painted stroke.
      frame.item->appearance().stroke.color = DVPageBorderColor();
      frame.item->appearance().stroke.weight = c.stroke;
    }
    // A fresh text for the direct call, since VKTextFrameColumnRects takes it by reference and may
    // change its fonts.
    AttributedString text = plain();
    const std::vector<VKCGRect> rects = VKTextFrameColumnRects(
        frame.document.get(), frame.box, &frame.item->record.storyLink.get(), text);
    // The loop below indexes both lists by the same number, so a different count has to end the
    // test here.
    ASSERT_EQ(rects.size(), c.xs.size()) << c.name;
    for (size_t index = 0; index < rects.size(); ++index) {
      EXPECT_NEAR(rects[index].x, c.xs[index], 1e-9) << c.name << " column " << index;
      EXPECT_NEAR(rects[index].width, c.columnWidth, 1e-9) << c.name;
      // A stroke takes its weight from the top and from the bottom: weight 2 moves y from 5 to 7
      // and cuts the height from 109 to 105.
      EXPECT_NEAR(rects[index].y, 5 + c.stroke, 1e-9) << c.name;
      EXPECT_NEAR(rects[index].height, 109 - 2 * c.stroke, 1e-9) << c.name;
    }
    frame.item->appearance().stroke.color = nullptr;
    // The views and containers follow the rectangles, in column order.
    const auto views = frame.views();
    // From here on the number, order and padding of the views are checked, not their sizes; the
    // stroke was set on the item after the frame was made.
    ASSERT_EQ(views.size(), rects.size()) << c.name;
    EXPECT_EQ(frame.first, views.front());
    EXPECT_EQ(frame.item->drawCache().textView, views.front());
    for (size_t index = 0; index < views.size(); ++index) {
      ASSERT_NE(views[index]->textContainer(), nullptr);
      // containerIndex has to equal the position in the view list, because other code finds a
      // line's view by its container number, as the next test does.
      EXPECT_EQ(views[index]->textContainer()->containerIndex, static_cast<int32_t>(index));
      EXPECT_DOUBLE_EQ(views[index]->textContainer()->lineFragmentPadding(), 5.0);
      EXPECT_EQ(frame.layout->textContainers()[index].get(), views[index]->textContainer());
    }
  }
}

// 120 words are far more than one column 60 high can hold, so the text has to run on into the
// second column. Both origins then turn up among the lines.
TEST(TextFrameColumns, TwoColumnsPlaceLinesAtTwoOrigins) {
  std::u16string words;
  for (int index = 0; index < 120; ++index) words += u"word ";
  TextFrame frame(10, 10, 300, 60, StyledText(words + u"\r"), [](TextFrame &f) {
    f.item->record.textFramePreferences->TextColumnCount = 2;
    f.item->record.textFramePreferences->TextColumnGutter = 12;
  });
  const auto views = frame.views();
  ASSERT_EQ(views.size(), 2u);
  // Origins are rounded to whole numbers before they go into the set, so tiny floating-point
  // differences between lines of one column do not count as separate origins.
  std::set<long> origins;
  for (const auto &line : frame.layout->lineFragments()) {
    const DVTextView *view = views[line.container];
    // A line's rectangle is relative to its own container; adding the view's x makes lines of
    // different columns comparable.
    origins.insert(std::lround(view->frame().x + line.rect.x));
    // Every line keeps inside its column.
    EXPECT_LE(line.usedRect.x + line.usedRect.width, view->frame().width + 1e-6);
  }
  EXPECT_EQ(origins, (std::set<long>{0, std::lround(views[1]->frame().x)}));
  // Worked through: (311 - 11 - 12) / 2 = 144, plus 11 is a column width of 155, and 155 + 12 - 11
  // puts the second column at 156.
  EXPECT_NEAR(views[1]->frame().x, (311 - 11 - 12) / 2.0 + 11 + 12 - 11, 1e-9);
}

// UnrotatedSize has to undo the bounding box of a turned rectangle. At 30 degrees a 100 by 50
// frame has a box of about 111.6 by 93.3, and the call must return 100 and 50 from it.
TEST(TextFrameColumns, UnrotatedSizeFoldsAnglesAndStaysFiniteAt45) {
  // The box of a 100 x 50 frame turned by the angle.
  auto box = [](double degrees, double *w, double *h) {
    // The absolute values make the box the same for angles that mirror each other: 150, -30 and 30
    // degrees share one box, so the call must fold its angle likewise.
    const double r = degrees * M_PI / 180;
    *w = 100 * std::fabs(std::cos(r)) + 50 * std::fabs(std::sin(r));
    *h = 100 * std::fabs(std::sin(r)) + 50 * std::fabs(std::cos(r));
  };
  for (const double degrees : {30.0, 120.0, -30.0, 150.0, 200.0}) {
    double w = 0, h = 0, width = 0, height = 0;
    box(degrees, &w, &h);
    dv_text::UnrotatedSize(w, h, degrees, 0, &width, &height);
    EXPECT_NEAR(width, 100, 1e-6) << degrees;
    EXPECT_NEAR(height, 50, 1e-6) << degrees;
  }
  // At 45 degrees sine and cosine are equal, so width and height of the box carry the same sum and
  // the two sides cannot be told apart. A plain solution would divide by zero; a finite, positive
  // width is all that is asked.
  double width = 0, height = 0;
  dv_text::UnrotatedSize(120, 120, 45, 0, &width, &height);
  EXPECT_TRUE(std::isfinite(width) && std::isfinite(height));
  EXPECT_GT(width, 0);
  // Without rotation the size has to pass through untouched, hence the exact comparison.
  dv_text::UnrotatedSize(120, 80, 0, 0, &width, &height);
  EXPECT_EQ(width, 120);
  EXPECT_EQ(height, 80);
}

// At 90 degrees the bounding box of the 200 by 40 frame is 40 by 200, yet the column must stay 211
// by 49, the same as for the upright frame.
TEST(TextFrameColumns, RotatedFrameColumnsTakeTheFramesOwnSize) {
  for (const double degrees : {30.0, 90.0, 120.0, -30.0}) {
    const double r = degrees * M_PI / 180;
    TextFrame frame(100, 100, 200, 40, plain(), [&](TextFrame &f) {
      f.item->record.ItemTransform =
          VKMatrix{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    });
    AttributedString text = plain();
    const auto rects = VKTextFrameColumnRects(frame.document.get(), frame.box,
                                              &frame.item->record.storyLink.get(), text);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].width, 211, 1e-6) << degrees;
    EXPECT_NEAR(rects[0].height, 49, 1e-6) << degrees;
  }
}

// A drop cap over three lines of 12 point text grows to 3 x 12 = 36 points. The other rows keep
// 12: one line needs no growth, a cap as long as the whole text has no text left beside it, and an
// enormous line count is refused.
TEST(TextFrameColumns, DropCapsEnlargeOnceAndOnlyWhenTheyFit) {
  struct Case {
    const char *name;
    int64_t characters;
    int64_t lines;
    double expected;
  };
  const Case cases[] = {
      {"three lines", 1, 3, 36},
      {"one line", 1, 1, 12},
      {"reaching the end", 12, 3, 12},  // "Drop cap te\r" is 12 long
      {"a hostile line count", 1, 1000000, 12},
  };
  for (const Case &c : cases) {
    TextFrame frame(10, 10, 200, 100, plain());
    AttributedString text = StyledText(u"Drop cap te\r");
    text.addAttribute(kDVDropCapChars, c.characters, {0, text.length()});
    text.addAttribute(kDVDropCapLinesKey, c.lines, {0, text.length()});
    // The second pass hands the enlarged text in again. Were the noted size ignored, 36 would be
    // multiplied once more and become 108.
    for (int pass = 0; pass < 2; ++pass) {
      VKTextFrameColumnRects(frame.document.get(), frame.box, &frame.item->record.storyLink.get(),
                             text);
      EXPECT_NEAR(FontAttribute(text.attributes(0))->pointSize(), c.expected, 1e-9)
          << c.name << " pass " << pass;
      // The character after a one-letter cap keeps its size, so the growth must stop at the cap's
      // own range.
      EXPECT_NEAR(FontAttribute(text.attributes(1))->pointSize(), 12, 1e-9) << c.name;
    }
  }
  // Without a story record the text keeps its sizes.
  TextFrame frame(10, 10, 200, 100, plain());
  AttributedString text = StyledText(u"Drop cap te\r");
  text.addAttribute(kDVDropCapChars, int64_t{1}, {0, text.length()});
  text.addAttribute(kDVDropCapLinesKey, int64_t{3}, {0, text.length()});
  // A slot made on its own has no story record behind it, unlike the frame's storyLink used above.
  VKTextLinkRec slot;
  VKTextFrameColumnRects(frame.document.get(), frame.box, &slot, text);
  EXPECT_NEAR(FontAttribute(text.attributes(0))->pointSize(), 12, 1e-9);
}

// The first baseline in the box view, and the last.
struct Baselines {
  double first = 0;
  double last = 0;
};
// Line baselines are relative to their container, so the y of the view that holds the line is
// added before values are compared between frames.
Baselines baselinesOf(const TextFrame &frame) {
  Baselines found;
  const auto &lines = frame.layout->lineFragments();
  EXPECT_FALSE(lines.empty());
  // EXPECT_FALSE records the failure but lets the function go on, and front() on an empty list is
  // undefined; zeros are returned instead.
  if (lines.empty()) return found;
  const auto views = frame.views();
  found.first = views[lines.front().container]->frame().y + lines.front().baseline;
  found.last = views[lines.back().container]->frame().y + lines.back().baseline;
  return found;
}

// The settings are codes: for the first baseline 1 is the ascent and 0 the leading; for the
// justification 0 is top, 1 centre, 2 bottom and 3 justify. The expected values come from the test
// font's own metrics.
TEST(TextFrameColumns, FirstBaselineAndVerticalJustification) {
  const auto font = TestFont(12);
  const double ascent = font->ascender();
  const double descent = -font->descender();
  const double lineHeight = ascent + descent + font->leading();
  auto make = [](int32_t firstBaseline, int32_t justification) {
    // U+2028 breaks the line without ending the paragraph, so the frame holds two lines of a
    // single paragraph.
    return TextFrame(10, 10, 200, 100, StyledText(u"One\u2028Two\r"), [=](TextFrame &f) {
      f.item->record.textFramePreferences->FirstBaselineOffset = firstBaseline;
      f.item->record.textFramePreferences->VerticalJustification = justification;
      f.item->record.textFramePreferences->InsetSpacing = VKRect{4, 0, 0, 0};
    });
  };
  // AscentOffset: one ascent below the top inset (the frame's top is at 5).
  const Baselines ascentTop = baselinesOf(make(1, 0));
  EXPECT_NEAR(ascentTop.first, 5 + 4 + ascent, 0.01);
  // LeadingOffset: further down by the line's descent and leading.
  const Baselines leadingTop = baselinesOf(make(0, 0));
  EXPECT_NEAR(leadingTop.first - ascentTop.first, descent + font->leading(), 0.01);
  // CenterAlign: the lines' block centred in the frame's height.
  const Baselines centred = baselinesOf(make(1, 1));
  const double blockTop = centred.first - ascent;
  // The last line's top is its baseline less the ascent; one line height further down is the
  // bottom of the block.
  const double blockBottom = centred.last - ascent + lineHeight;
  // The ascent-aligned text starts at 5 + 4 = 9, so the middle of the block is expected near 9 +
  // 50 = 59.
  EXPECT_NEAR((blockTop + blockBottom) / 2, ascentTop.first - ascent + 50, 0.5);
  // BottomAlign: the last baseline one point above the frame's bottom,
  // less the insets (4 at the top here).
  const Baselines bottom = baselinesOf(make(1, 2));
  // In numbers 5 + 100 - 1 - 4 = 100, although the inset of 4 is set at the top.
  EXPECT_NEAR(bottom.last, 5 + 100 - 1 - 4, 0.01);
  // JustifyAlign moves nothing.
  EXPECT_NEAR(baselinesOf(make(1, 3)).first, ascentTop.first, 1e-9);
}

// Later paragraphs (here in a larger size) leave the first baseline where
// the first paragraph alone puts it; the last line still places the text
// of a centred or bottom-aligned frame.
TEST(TextFrameColumns, LaterParagraphsMoveOnlyJustifiedText) {
  auto make = [](const AttributedString &text, int32_t justification) {
    return TextFrame(10, 10, 200, 120, text, [=](TextFrame &f) {
      f.item->record.textFramePreferences->FirstBaselineOffset = 1;
      f.item->record.textFramePreferences->VerticalJustification = justification;
    });
  };
  const AttributedString alone = StyledText(u"One\r");
  AttributedString three = StyledText(u"One\rTwo\rThree\r");
  // The range is a start and a length: "One" and its paragraph end take positions 0 to 3, and the
  // 10 characters from 4 on are the two later paragraphs.
  three.addAttribute(ardix::platform::NSFontAttributeName, TestFont(24), {4, 10});
  EXPECT_NEAR(baselinesOf(make(three, 0)).first, baselinesOf(make(alone, 0)).first, 1e-9);
  const Baselines bottom = baselinesOf(make(three, 2));
  EXPECT_NEAR(bottom.last, 5 + 120 - 1, 0.01);
  EXPECT_GT(bottom.last - bottom.first, 40) << "three lines, two of them 24 points";
  const Baselines centred = baselinesOf(make(three, 1));
  EXPECT_GT(centred.first, baselinesOf(make(three, 0)).first);
  EXPECT_LT(centred.first, bottom.first);
}

// The gutter is changed after the views exist, so the move has to come from
// setTextContainerFrames. It runs twice to show that neither the drop cap nor the frames drift
// when it is repeated.
TEST(TextFrameColumns, SetTextContainerFramesMovesViewsWithoutGrowingDropCapsAgain) {
  AttributedString text = StyledText(u"Drop cap text\r");
  text.addAttribute(kDVDropCapChars, int64_t{1}, {0, text.length()});
  text.addAttribute(kDVDropCapLinesKey, int64_t{3}, {0, text.length()});
  TextFrame frame(10, 10, 300, 100, text,
                  [](TextFrame &f) { f.item->record.textFramePreferences->TextColumnCount = 2; });
  EXPECT_NEAR(FontAttribute(frame.layout->textStorage().attributes(0))->pointSize(), 36, 1e-9);
  frame.item->record.textFramePreferences->TextColumnGutter = 40;
  frame.box->setTextContainerFrames();
  frame.box->setTextContainerFrames();
  EXPECT_NEAR(FontAttribute(frame.layout->textStorage().attributes(0))->pointSize(), 36, 1e-9);
  const auto views = frame.views();
  ASSERT_EQ(views.size(), 2u);
  // (311 - 11 - 40) / 2 + 11 = 141, which places the second column at 141 + 40 - 11 = 170. The
  // container has to take the same width as its view.
  const double width = (311 - 11 - 40) / 2.0 + 11;
  EXPECT_NEAR(views[0]->frame().width, width, 1e-9);
  EXPECT_NEAR(views[1]->frame().x, width + 40 - 11, 1e-9);
  EXPECT_NEAR(views[1]->textContainer()->width(), width, 1e-9);
}

TEST(TextFrameColumns, ViewSettingsAndLayoutFlags) {
  TextFrame frame(10, 10, 200, 100, plain(), [](TextFrame &f) {
    f.document->dataRec->textPreference.flags |= VKTextPreference::kTypographersQuotes;
    // The rule above is left out on purpose of the flags, so the checks below can tell the two
    // rule flags apart.
    f.story.storyFlags = kDVStoryHasLeaderTab | kDVStoryRuleBelow;
  });
  DVTextView *view = frame.first;
  ASSERT_NE(view, nullptr);
  view->setTextViewSettings(false, false);
  EXPECT_FALSE(view->mEditable);
  EXPECT_FALSE(view->mSelectable);
  EXPECT_TRUE(view->mAutomaticQuoteSubstitution);
  // Editable text is selectable even when the second argument says no.
  view->setTextViewSettings(true, false);
  EXPECT_TRUE(view->mSelectable);
  EXPECT_TRUE(view->textContainer()->hasTabLeader);
  EXPECT_FALSE(view->textContainer()->paraRuleAboveOn);
  EXPECT_TRUE(view->textContainer()->paraRuleBelowOn);
  EXPECT_EQ(view->mStoryRecPtr, &frame.item->record.storyLink.get());
  frame.layout->setShowsInvisibleCharacters(true);
  EXPECT_FALSE(frame.layout->showsInvisibleCharacters());
  // A plain rectangle without exclusions is a simple container.
  EXPECT_TRUE(view->textContainer()->isSimpleRectangularTextContainer());
}

}  // namespace

namespace {

// previewLastUpdated starts at 0, so the draws that must not touch it come first and the ordinary
// draw that must set it comes last.
TEST(TextFrameColumns, OnScreenDrawsStampTheSpreadsPreviewTime) {
  TextFrame frame(10, 10, 200, 100, StyledText(u"Stamp\r"));
  DVTextView *view = frame.first;
  ASSERT_NE(view, nullptr);
  auto draw = [&] {
    view_test::DrawInk(220, 120, 1, [&](ardix::platform::Canvas &canvas) {
      view->drawRect(canvas, view->bounds());
    });
  };
  frame.document->exportDrawing = true;
  draw();
  EXPECT_EQ(frame.spread->previewLastUpdated, 0) << "export canvases leave the time alone";
  frame.document->exportDrawing = false;
  // A preview taken of the page is no change the preview has to follow.
  EXPECT_TRUE(view->cacheDisplayInRect(view->bounds(), 1.0));
  EXPECT_FALSE(view->dataWithPDFInsideRect(view->bounds()).empty());
  EXPECT_EQ(frame.spread->previewLastUpdated, 0) << "captures leave the time alone";
  draw();
  EXPECT_GT(frame.spread->previewLastUpdated, 1.0e9);
}

}  // namespace
