/*
 * Checks LayoutManager with googletest: how it shapes text, breaks it into line fragments, flows
 * them through containers and draws the result. A test builds an attributed string, puts it in a
 * manager's text storage, adds containers, then reads line fragments and glyph positions back. The
 * expected numbers come from font metrics, a second layout of the same text, the hb-shape tool or
 * sizes the test sets. Small container subclasses override lineFragmentRect to steer where lines
 * may go. Text and containers must be in place before a query, since an answer describes what the
 * manager holds at that moment.
 */
#include "platform/text/LayoutManager.h"
#include "testing/ToolOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/canvas/ImageCanvas.h"
#include "platform/text/Hyphenation.h"
#include "platform/text/TextShaping.h"
#include "testing/TestFonts.h"

namespace ardix::platform {
namespace {

// The result can be null when the family is not installed, so the tests assert on it before they
// use its metrics.
std::shared_ptr<const Font> dejaVu(double size) {
  return std::shared_ptr<const Font>(Font::WithFamily("DejaVu Sans", false, false, size));
}

using ardix::testing::toolOutput;

// An opaque white canvas of 400 by 200 for the tests that need a target to draw on but do not read
// its pixels.
std::unique_ptr<ImageCanvas> ImageCanvasForTest() {
  return ImageCanvas::Create(400, 200, CanvasColor{1, 1, 1, 1});
}

// Long enough for more than five lines at a width of 300 in 12 point type. It is plain ASCII, so a
// byte offset in it is also the character index that the layout reports.
const char *kParagraph =
    "Text flows through the containers in order, line by line, and every line asks its "
    "container where it may go. A narrower answer changes that line and the lines after it, "
    "never the lines before. When a container has no more room the text goes on in the next "
    "one, and the glyph ranges of the containers follow each other without a gap.";

// Builds a manager that holds the text in one font and takes over the containers. They are added
// in vector order, which is the order the text flows through them. An empty vector gives a manager
// without containers, to which a test can still add one afterwards.
std::unique_ptr<LayoutManager> layOut(std::shared_ptr<const Font> font, const std::string &text,
                                      std::vector<std::unique_ptr<TextContainer>> containers) {
  auto manager = std::make_unique<LayoutManager>();
  // The storage is new and empty, so replacing the empty default range inserts the whole text at
  // its start.
  manager->textStorage().replaceCharacters(
      TextRange{}, AttributedString::FromUTF8(text, {{std::string(NSFontAttributeName), font}}));
  for (auto &container : containers) manager->addTextContainer(std::move(container));
  return manager;
}

// Compares the shaper's glyphs, clusters and advances one by one with those of hb-shape for the
// same font file, then checks how the layout maps between characters and glyphs. In "office" the
// glyphs are o = 0, ffi = 1, c = 2, e = 3, so characters 1 to 3 share glyph 1 and character 4 is
// glyph 2.
TEST(LayoutManager, ShapedAdvancesMatchHbShape) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  // The shell prints the tool's path when it finds it and nothing otherwise, so empty output means
  // there is no reference to compare with.
  if (toolOutput("command -v hb-shape").empty()) GTEST_SKIP() << "hb-shape is not installed";
  // "ffi" is one ligature in this font; A V W Y kern.
  const std::string text = "office AVAWAY fi";
  AttributedString string =
      AttributedString::FromUTF8(text, {{std::string(NSFontAttributeName), font}});
  ShapedParagraph shaped = ShapeParagraph(string, {0, string.length()}, WritingDirection::natural);
  // hb-shape at 12 x 1024 units per point: the scale the shaper works in.
  const std::string output = toolOutput(
      "hb-shape --no-glyph-names --output-format=json "
      "--font-size=12288 '" +
      font->descriptor().path + "' '" + text + "'");
  // The last argument turns parse exceptions off. Output that is not JSON gives a discarded value,
  // which is no array, and the next assertion then prints the raw output.
  nlohmann::json reference = nlohmann::json::parse(output, nullptr, false);
  ASSERT_TRUE(reference.is_array()) << output;
  // Equal counts are asserted, not just expected, because the loop below indexes both lists with
  // the same number.
  ASSERT_EQ(shaped.glyphs.size(), reference.size());
  EXPECT_LT(shaped.glyphs.size(), text.size()) << "the ligature takes three characters";
  for (size_t index = 0; index < shaped.glyphs.size(); ++index) {
    EXPECT_EQ(shaped.glyphs[index].glyph, reference[index]["g"].get<uint32_t>()) << index;
    EXPECT_EQ(shaped.glyphs[index].character, reference[index]["cl"].get<size_t>()) << index;
    // Dividing by 1024, a power of two, loses nothing in a double, so the advances can be held to
    // near exact equality.
    EXPECT_DOUBLE_EQ(shaped.glyphs[index].advance, reference[index]["ax"].get<double>() / 1024)
        << index;
  }

  // In the layout, every character maps to the glyph of its cluster.
  auto manager = layOut(font, text, {});
  manager->addTextContainer(std::make_unique<TextContainer>(500, 100));
  EXPECT_EQ(manager->glyphIndexForCharacterAtIndex(1), 1u);
  EXPECT_EQ(manager->glyphIndexForCharacterAtIndex(3), 1u);
  EXPECT_EQ(manager->characterIndexForGlyphAtIndex(2), 4u);
  // Glyph 1 alone answers for the three characters from 1, the whole ligature. The other way
  // round, characters 2 to 4 start inside the ligature and still give its glyph: glyphs 1 and 2.
  EXPECT_EQ(manager->characterRangeForGlyphRange({1, 1}), (TextRange{1, 3}));
  EXPECT_EQ(manager->glyphRangeForCharacterRange({2, 3}), (TextRange{1, 2}));
  // Indexes from callers are clamped.
  EXPECT_EQ(manager->characterIndexForGlyphAtIndex(999), text.size());
  // The number of glyphs, one past the last index, is the answer for a character beyond the end. A
  // range that runs over is cut there too, and a range wholly outside has a bounding rectangle
  // without width.
  EXPECT_EQ(manager->glyphIndexForCharacterAtIndex(999), manager->numberOfGlyphs());
  EXPECT_EQ(manager->glyphRangeForCharacterRange({5, 999}).end(), manager->numberOfGlyphs());
  EXPECT_EQ(manager->boundingRectForGlyphRange({999, 5}, manager->textContainers()[0].get()).width,
            0);
}

// Narrows the lines whose proposed top lies in [from, to) by 100 points.
class NarrowingContainer : public TextContainer {
 public:
  NarrowingContainer(double width, double height, double from, double to)
      : TextContainer(width, height), from_(from), to_(to) {}
  // Lets the base class answer first, which also fills in the remaining part, and then takes 100
  // points off the right. At a width of 300 a line in the band gets 200.
  CanvasRect lineFragmentRect(const CanvasRect &proposed, LineSweepDirection sweep,
                              LineMovementDirection movement,
                              CanvasRect *remaining) const override {
    CanvasRect rect = TextContainer::lineFragmentRect(proposed, sweep, movement, remaining);
    // The band is half open, so a top exactly at its end is not narrowed. An answer that is
    // already empty stays as it is, so that a refusal does not turn into a negative width.
    if (rect.width > 0 && proposed.y >= from_ && proposed.y < to_) rect.width -= 100;
    return rect;
  }
  // The room differs with the depth of the line, so the container must not be taken for a plain
  // rectangle.
  bool isSimpleRectangularTextContainer() const override { return false; }

 private:
  double from_;
  double to_;
};

TEST(LayoutManager, NarrowedLinesChangeOnlyTheFlowAfterThem) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  std::vector<std::unique_ptr<TextContainer>> plain;
  plain.push_back(std::make_unique<TextContainer>(300, 1000));
  auto reference = layOut(font, kParagraph, std::move(plain));
  // This is a reference into the manager's own list. It stays good for comparing because the
  // reference manager is not changed again in this test.
  const std::vector<LineFragment> &before = reference->lineFragments();
  ASSERT_GT(before.size(), 5u);
  // Taken from the distance between two tops of the plain layout, so the band below is placed by
  // the pitch the layout really uses.
  const double lineHeight = before[1].rect.y - before[0].rect.y;
  ASSERT_GT(lineHeight, 0);

  std::vector<std::unique_ptr<TextContainer>> narrowed;
  narrowed.push_back(
      std::make_unique<NarrowingContainer>(300, 1000, lineHeight * 0.5, lineHeight * 2.5));
  auto manager = layOut(font, kParagraph, std::move(narrowed));
  const std::vector<LineFragment> &after = manager->lineFragments();
  EXPECT_EQ(after[0].characters, before[0].characters);
  EXPECT_DOUBLE_EQ(manager->positionOfGlyphAtIndex(after[0].glyphs.end() - 1).x,
                   reference->positionOfGlyphAtIndex(before[0].glyphs.end() - 1).x);
  for (size_t line : {1u, 2u}) {
    EXPECT_LE(after[line].rect.width, 200.0);
    // The content has to stay inside the line fragment padding, 5 points on either side of the
    // narrowed 200.
    EXPECT_LE(after[line].contentWidth, 200.0 - 10);
    EXPECT_LT(after[line].characters.length, before[line].characters.length);
  }
  EXPECT_NE(after[3].characters.location, before[3].characters.location) << "the flow after moves";

  // The container changes: the layout follows.
  auto *container = static_cast<TextContainer *>(manager->textContainers()[0].get());
  // Resizing a container that the manager already holds has to make the earlier layout void. The
  // lines are therefore asked for anew below and not read through the older reference. Outside the
  // band they are now twice as wide, so there must be fewer of them.
  container->setSize(600, 1000);
  EXPECT_LT(manager->lineFragments().size(), before.size());
}

// An obstacle across the lines whose proposed top lies in [from, to): a line
// there gets the part left of it and reports the part right of it as the
// rest of the line, as a wrap shape does.
class ObstacleContainer : public TextContainer {
 public:
  ObstacleContainer(double width, double height, double from, double to, double left, double right)
      : TextContainer(width, height), from_(from), to_(to), left_(left), right_(right) {}
  // Splits a line in the band around the obstacle. With a width of 300 and an obstacle from 120 to
  // 180, a proposal from x = 0 gets 0 to 120 and reports 180 to 300 as remaining. A proposal from
  // x = 180 starts beyond the obstacle and passes unchanged, and one from x = 150 moves to 180 and
  // gets 120.
  CanvasRect lineFragmentRect(const CanvasRect &proposed, LineSweepDirection sweep,
                              LineMovementDirection movement,
                              CanvasRect *remaining) const override {
    CanvasRect rect = TextContainer::lineFragmentRect(proposed, sweep, movement, remaining);
    if (rect.width <= 0 || proposed.y < from_ || proposed.y >= to_) return rect;
    // The right end is fixed before the width is cut, since both the remaining part and the moved
    // rectangle are measured from it.
    const double end = rect.x + rect.width;
    if (rect.x < left_) {
      // The caller may pass null when it has no use for the rest. When the line ends before the
      // obstacle's right edge, nothing lies beyond it and the base class's answer for the rest
      // stands.
      if (remaining != nullptr && end > right_)
        *remaining = {right_, rect.y, end - right_, rect.height};
      rect.width = std::min(end, left_) - rect.x;
    } else if (rect.x < right_) {
      // A line that ends inside the obstacle gives a negative difference, which becomes a width of
      // zero: no room here.
      rect.width = std::max(0.0, end - right_);
      rect.x = right_;
    }
    return rect;
  }
  bool isSimpleRectangularTextContainer() const override { return false; }

 private:
  double from_, to_, left_, right_;
};

// Runs text past an obstacle and checks that the fragments follow each other without a gap or a
// repeat, that no glyph starts on the obstacle, and that the part to the right is used just when
// something fits there. The obstacle covers two lines, so a usable rest gives exactly two
// fragments beside it.
TEST(LayoutManager, TextGoesOnBesideAnObstacle) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  const double lineHeight = font->defaultLineHeight();
  struct Case {
    const char *name;
    const char *text;
    double left, right;  // the obstacle's edges
    // The rest is 300 less the right edge. For 180 that is 120 points, which text can use. For 290
    // it is 10, all of it taken by the padding of 5 on either side. For 240 it is 60, or 50 inside
    // the padding, which is less than any of the long words needs.
    bool besideUsed;     // text goes on right of it
  };
  const char *longWords =
      "Extraordinarily uncharacteristically incomprehensibilities counterrevolutionaries "
      "overintellectualising institutionalisation misunderstandings electroencephalographs";
  // 300 wide, the obstacle across the second and third lines.
  const Case cases[] = {
      {"wide rest", kParagraph, 120, 180, true},
      {"rest without room inside its padding", kParagraph, 120, 290, false},
      {"rest narrower than every word", longWords, 200, 240, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::unique_ptr<TextContainer>> containers;
    containers.push_back(std::make_unique<ObstacleContainer>(
        300, 1000, lineHeight * 0.5, lineHeight * 2.5, test.left, test.right));
    auto manager = layOut(font, test.text, std::move(containers));
    const std::vector<LineFragment> &lines = manager->lineFragments();
    ASSERT_GT(lines.size(), 4u);
    // Holds the character where the next fragment has to start. At the end it must equal the
    // length of the text, which shows that nothing was dropped after the last fragment either.
    size_t next = 0;
    int besideFragments = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
      const LineFragment &line = lines[index];
      EXPECT_EQ(line.characters.location, next)
          << "fragment " << index << " goes on where the last ended";
      next = line.characters.end();
      const bool inBand = line.rect.y >= lineHeight * 0.5 && line.rect.y < lineHeight * 2.5;
      // The band test is part of the loop condition, so the glyphs of lines above and below the
      // obstacle are passed over.
      for (size_t glyph = line.glyphs.location; inBand && glyph < line.glyphs.end(); ++glyph) {
        const double x = manager->positionOfGlyphAtIndex(glyph).x;
        EXPECT_TRUE(x < test.left || x >= test.right)
            << "glyph " << glyph << " at " << x << " on the obstacle";
      }
      // Other fragments start at the left edge, so an x at or beyond the obstacle's right edge
      // marks one laid out in the remaining part. It must share its top with the fragment before
      // it in the list, which is why it cannot be the first.
      if (line.rect.x >= test.right) {
        ++besideFragments;
        ASSERT_GT(index, 0u);
        EXPECT_DOUBLE_EQ(line.rect.y, lines[index - 1].rect.y) << "beside the fragment before it";
        EXPECT_GT(line.characters.length, 0u);
      }
    }
    EXPECT_EQ(next, manager->textStorage().string().size());
    EXPECT_EQ(besideFragments, test.besideUsed ? 2 : 0);
    // The lines below the obstacle start below both fragments of its last line.
    const LineFragment &below = lines[test.besideUsed ? 5 : 3];
    EXPECT_DOUBLE_EQ(below.rect.x, 0);
    EXPECT_GE(below.rect.y, lineHeight * 2.5);
  }
}

// Pushes the line proposed at or below a depth out of the container.
class PushingContainer : public TextContainer {
 public:
  PushingContainer(double width, double height, double depth)
      : TextContainer(width, height), depth_(depth) {}
  // From the given depth on, the answer lies 10 points below the container's bottom. The rectangle
  // still has a width, so the layout has to look at its position, and not just at its size, to see
  // that the line does not fit.
  CanvasRect lineFragmentRect(const CanvasRect &proposed, LineSweepDirection sweep,
                              LineMovementDirection movement,
                              CanvasRect *remaining) const override {
    CanvasRect rect = TextContainer::lineFragmentRect(proposed, sweep, movement, remaining);
    if (proposed.y >= depth_) rect.y = height() + 10;
    return rect;
  }

 private:
  double depth_;
};

// Three containers of different sizes share one text. The first accepts tops 0 and h and pushes
// the line proposed at 2h out, as its depth is 1.5h. The second is 4.5 lines high and ends by its
// height, and the third has room for the rest. The glyph ranges must join end to start and end
// with the last glyph.
TEST(LayoutManager, TextFlowsThroughTheContainersInOrder) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  const double lineHeight = font->defaultLineHeight();
  std::vector<std::unique_ptr<TextContainer>> containers;
  containers.push_back(std::make_unique<PushingContainer>(200, 500, lineHeight * 1.5));
  containers.push_back(std::make_unique<TextContainer>(150, lineHeight * 4.5));
  containers.push_back(std::make_unique<TextContainer>(300, 1000));
  auto manager = layOut(font, kParagraph, std::move(containers));
  const auto &list = manager->textContainers();
  TextRange ranges[3];
  for (size_t index = 0; index < 3; ++index) {
    ranges[index] = manager->glyphRangeForTextContainer(list[index].get());
  }
  int linesInFirst = 0;
  // The comparison yields 0 or 1, so the sum counts the fragments whose container index is the
  // first one.
  for (const LineFragment &line : manager->lineFragments()) linesInFirst += line.container == 0;
  EXPECT_EQ(linesInFirst, 2) << "the pushed third line ends the first container";
  EXPECT_EQ(ranges[0].location, 0u);
  EXPECT_EQ(ranges[1].location, ranges[0].end());
  EXPECT_EQ(ranges[2].location, ranges[1].end());
  EXPECT_EQ(ranges[2].end(), manager->numberOfGlyphs());
  EXPECT_GT(ranges[1].length, 0u);
  TextRange effective;
  // The effective range handed back covers the whole run of glyphs in the same container, not just
  // the glyph asked about.
  EXPECT_EQ(manager->textContainerForGlyphAtIndex(ranges[1].location, &effective), list[1].get());
  EXPECT_EQ(effective, ranges[1]);
  const CanvasRect bounds = manager->boundingRectForGlyphRange(ranges[1], list[1].get());
  EXPECT_GE(bounds.x, 0);
  // Bounds are in the container's own coordinates, starting again at zero, so they can be held
  // against its width and height. The small tolerance allows for rounding in the sums.
  EXPECT_LE(bounds.x + bounds.width, 150 + 1e-9);
  EXPECT_LE(bounds.y + bounds.height, lineHeight * 4.5 + 1e-9);
  EXPECT_EQ(manager->usedRectForTextContainer(list[1].get()).y, 0);
}

// Gives the same answer whatever line is proposed and counts how often it is asked. A layout that
// went on asking until the answer improved would never end with it.
class StubbornContainer : public TextContainer {
 public:
  StubbornContainer(double width, double height, CanvasRect answer)
      : TextContainer(width, height), answer_(answer) {}
  CanvasRect lineFragmentRect(const CanvasRect &, LineSweepDirection, LineMovementDirection,
                              CanvasRect *remaining) const override {
    ++calls;
    // The rest is cleared so that the caller does not read a leftover value as more room on the
    // line.
    if (remaining != nullptr) *remaining = {};
    return answer_;
  }
  // Mutable because the override that counts is const. The test reads it after the layout to bound
  // the number of questions.
  mutable int calls = 0;

 private:
  CanvasRect answer_;
};

// Puts a container that offers no usable room, or never moves a line on, in front of an ordinary
// one. The layout has to give up on the first within a bounded number of questions and carry the
// text on into the second without losing a glyph. How much the first one keeps is left open: the
// test asks only that its range ends where the next begins.
TEST(LayoutManager, ContainersWithoutRoomPassTheTextOn) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  struct Case {
    const char *name;
    // A factory and not a ready container, because the manager takes ownership of what it is
    // given.
    std::function<std::unique_ptr<TextContainer>()> make;
  };
  const Case cases[] = {
      {"zero size", [] { return std::make_unique<TextContainer>(0, 0); }},
      {"negative size", [] { return std::make_unique<TextContainer>(-50, 100); }},
      {"always empty", [] { return std::make_unique<StubbornContainer>(300, 300, CanvasRect{}); }},
      {"always too narrow",
       [] {
         // A width of 4 is less than the two paddings of 5 together, so the line has no room
         // inside them although its rectangle is not empty.
         return std::make_unique<StubbornContainer>(300, 300, CanvasRect{0, 0, 4, 20});
       }},
      {"always the same line",
       [] {
         // The rectangle has room for text but the same top each time, so a second line would land
         // on the first. The layout must notice that the answer does not move down.
         return std::make_unique<StubbornContainer>(300, 300, CanvasRect{0, 0, 300, 20});
       }},
      {"not finite",
       [] {
         // A NaN top fails every ordered comparison, so a plain test for "below the bottom" would
         // not catch it.
         return std::make_unique<StubbornContainer>(300, 300, CanvasRect{0, NAN, 300, 20});
       }},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::unique_ptr<TextContainer>> containers;
    containers.push_back(test.make());
    containers.push_back(std::make_unique<TextContainer>(300, 1000));
    auto manager = layOut(font, kParagraph, std::move(containers));
    const auto &list = manager->textContainers();
    const TextRange second = manager->glyphRangeForTextContainer(list[1].get());
    const TextRange first = manager->glyphRangeForTextContainer(list[0].get());
    EXPECT_EQ(first.end(), second.location);
    EXPECT_EQ(second.end(), manager->numberOfGlyphs());
    // The cast gives null for the plain containers of zero and negative size, which do not count
    // their calls, and the bound is then skipped.
    if (auto *stubborn = dynamic_cast<StubbornContainer *>(list[0].get())) {
      EXPECT_LE(stubborn->calls, 4 * LayoutManager::kMaxLineFragmentTries);
    }
  }
  // With no container at all nothing is laid out, and queries stay safe.
  auto alone = layOut(font, kParagraph, {});
  EXPECT_TRUE(alone->lineFragments().empty());
  EXPECT_EQ(alone->textContainerForGlyphAtIndex(3), nullptr);
  EXPECT_EQ(alone->lineFragmentRectForGlyphAtIndex(3).width, 0);
}

// Checks where text lands after tabs of four kinds of stop and after a tab beyond the last stop.
// Positions are read as the start of a character's glyph, and the start of the following tab
// serves as the end of the text before it.
TEST(LayoutManager, TabsGoToTheirStops) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  auto style = std::make_shared<ParagraphStyle>();
  style->tabStops = {{TextAlignment::left, 72, u"", {}},
                     {TextAlignment::center, 144, u"", {}},
                     {TextAlignment::right, 216, u"", {}},
                     {TextAlignment::right, 288, u".", {{"DVLeaderStrID", 95}}}};
  style->defaultTabInterval = 36;
  // The tabs are characters 0, 5, 9, 15 and 21. "Left" starts at 1, "Mid" at 6, "Right" at 10, the
  // number at 16 with its point at 18, and "past" at 22.
  const std::u16string text = u"\tLeft\tMid\tRight\t12.50\tpast";
  auto manager = std::make_unique<LayoutManager>();
  manager->textStorage().replaceCharacters(
      TextRange{}, AttributedString(text, {{std::string(NSFontAttributeName), font},
                                           {std::string(NSParagraphStyleAttributeName),
                                            std::shared_ptr<const ParagraphStyle>(style)}}));
  TextContainer *container = manager->addTextContainer(std::make_unique<TextContainer>(600, 100));
  // Without padding a glyph position is measured from the same edge as the tab stops, and the
  // numbers below need no correction.
  container->setLineFragmentPadding(0);
  auto startOf = [&](size_t character) {
    return manager->positionOfGlyphAtIndex(manager->glyphIndexForCharacterAtIndex(character)).x;
  };
  // Everything has to be on one line, or the positions of later characters would start from the
  // left edge again.
  ASSERT_EQ(manager->lineFragments().size(), 1u);
  EXPECT_NEAR(startOf(1), 72, 0.01);                      // "Left" starts
  EXPECT_NEAR((startOf(6) + startOf(9)) / 2, 144, 0.01);  // "Mid" is centred
  EXPECT_NEAR(startOf(15), 216, 0.01);                    // "Right" ends
  EXPECT_NEAR(startOf(18), 288, 0.01);                    // the decimal point
  const double afterNumber = startOf(21);
  // The next multiple of 36 strictly after the number. If the number ended at 300, 300 / 36 is
  // 8.33, so the tab would go to 9 * 36 = 324. The small addition sends a position that is on a
  // multiple but for rounding to the next one.
  const double expected = (std::floor(afterNumber / 36 + 1e-6) + 1) * 36;
  EXPECT_NEAR(startOf(22), expected, 0.01) << "past the last stop, the default interval";
}

// Four lines from three paragraphs show which settings belong to a line and which to a paragraph.
// The minimum height of 30 holds for each line, the spacing of 7 is added after a paragraph's last
// line, and the indent of 20 applies where a paragraph starts, not after U+2028.
TEST(LayoutManager, LineHeightsAndSpacingFollowTheStyle) {
  std::shared_ptr<const Font> font = dejaVu(10);
  ASSERT_TRUE(font);
  auto style = std::make_shared<ParagraphStyle>();
  style->minimumLineHeight = 30;
  style->paragraphSpacing = 7;
  style->firstLineHeadIndent = 20;
  auto manager = std::make_unique<LayoutManager>();
  manager->textStorage().replaceCharacters(
      TextRange{}, AttributedString(u"One\nTwo\u2028Three\r\nFour",
                                    {{std::string(NSFontAttributeName), font},
                                     {std::string(NSParagraphStyleAttributeName),
                                      std::shared_ptr<const ParagraphStyle>(style)}}));
  TextContainer *container = manager->addTextContainer(std::make_unique<TextContainer>(300, 500));
  const std::vector<LineFragment> &lines = manager->lineFragments();
  ASSERT_EQ(lines.size(), 4u);                  // U+2028 breaks the second paragraph's line
  EXPECT_NEAR(lines[0].rect.height, 37, 1e-9);  // 30 and the spacing after
  EXPECT_NEAR(lines[1].rect.height, 30, 1e-9);  // not the paragraph's last line
  EXPECT_NEAR(lines[1].rect.y, 37, 1e-9);
  // "One" and its line feed are characters 0 to 3, "Two" and U+2028 are 4 to 7, so the third line
  // starts at 8. Its five letters and the two characters of the line ending make seven: CR LF ends
  // one line, not two.
  EXPECT_EQ(lines[2].characters, (TextRange{8, 7}));  // "Three" and CR LF
  // The height added to reach the minimum goes above the text. The baseline stays one descent and
  // one gap above the bottom of the line.
  EXPECT_NEAR(lines[1].baseline - lines[1].rect.y, 30 - (-font->descender() + font->leading()),
              1e-9);
  EXPECT_NEAR(manager->positionOfGlyphAtIndex(lines[0].glyphs.location).x,
              container->lineFragmentPadding() + 20, 1e-9);
  EXPECT_NEAR(manager->positionOfGlyphAtIndex(lines[2].glyphs.location).x,
              container->lineFragmentPadding(), 1e-9)
      << "a line break is no new paragraph";
}

TEST(LayoutManager, AutomaticLeadingFollowsThePointSizes) {
  // A font whose own line height (ascent, descent and gap) is more than its
  // size: with automatic leading the lines still stand 1.0 or 1.2 times the
  // largest point size on them apart, as in a page-layout program.
  std::shared_ptr<const Font> small = dejaVu(10);
  std::shared_ptr<const Font> large = dejaVu(20);
  ASSERT_TRUE(small && large);
  // The font's own line height has to differ clearly from 10, or the automatic leading could not
  // be told from the natural one.
  ASSERT_GT(small->defaultLineHeight(), 10.5);
  struct Case {
    double factor;
    double minimum;
    double pitch;  // between the baselines of the last lines
  };
  // The pitch is the point size of 10 times the factor, unless the minimum is larger: 1.0 gives
  // 10, 1.2 gives 12, and 1.0 with a minimum of 15 gives 15. A factor of 0 turns automatic leading
  // off, and its pitch of 0 stands for the font's own line height.
  for (const Case &test : {Case{1.0, 0, 10}, Case{1.2, 0, 12}, Case{1.0, 15, 15}, Case{0, 0, 0}}) {
    SCOPED_TRACE(test.factor);
    auto style = std::make_shared<ParagraphStyle>();
    style->pointSizeLeading = test.factor;
    style->minimumLineHeight = test.minimum;
    const TextAttributes plain = {
        {std::string(NSFontAttributeName), small},
        {std::string(NSParagraphStyleAttributeName), std::shared_ptr<const ParagraphStyle>(style)}};
    AttributedString text(u"one\u2028two\u2028three\u2028four", plain);
    // "one" and its break take characters 0 to 3, so index 4 is the first letter of the second
    // line. The pitch is read between the third and fourth lines, which the large letter does not
    // touch.
    text.addAttribute(NSFontAttributeName, large, {4, 1});  // a large "t" in the second line
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().replaceCharacters(TextRange{}, text);
    manager->addTextContainer(std::make_unique<TextContainer>(300, 500));
    const std::vector<LineFragment> &lines = manager->lineFragments();
    ASSERT_EQ(lines.size(), 4u);
    const double pitch = test.pitch > 0 ? test.pitch : small->defaultLineHeight();
    EXPECT_NEAR(lines[3].baseline - lines[2].baseline, pitch, 1e-9);
    if (test.factor > 0 && test.minimum == 0) {
      // One letter of 20 points sets the height of its whole line: 20 at a factor of 1.0 and 24 at
      // 1.2.
      EXPECT_NEAR(lines[1].rect.height, test.factor * 20, 1e-9) << "the largest size on the line";
    }
  }
}

// Lines whose height the paragraph sets stand one such height below the
// line above, as in a layout program, whatever descents their fonts have: a
// leading of 13 or the automatic leading of the line's size between a line
// of a small face and one of a larger face (a deeper descent), both ways,
// and across paragraphs of their own. A line of its fonts' height ends the
// stack.
TEST(LayoutManager, LinesOfASetHeightStandOneLeadingApartWhateverTheirDescents) {
  std::shared_ptr<const Font> small = dejaVu(8);
  std::shared_ptr<const Font> large = dejaVu(16);
  ASSERT_TRUE(small && large);
  // The descents must differ by more than a point. Otherwise a layout that stacked the lines by
  // their descents would give nearly the same distances and pass.
  ASSERT_GT(-large->descender(), -small->descender() + 1);
  struct Case {
    double leading;  // 0: automatic leading of 1.2
    const char16_t *text;
  };
  for (const Case &test : {Case{13, u"ab\u2028cd\u2028ef\u2028gh"},
                           Case{0, u"ab\u2028cd\u2028ef\u2028gh"}, Case{13, u"ab\ncd\nef\ngh"}}) {
    SCOPED_TRACE(test.leading);
    auto style = std::make_shared<ParagraphStyle>();
    if (test.leading > 0) {
      // Equal minimum and maximum fix the height, whatever the fonts on the line would ask for.
      style->minimumLineHeight = style->maximumLineHeight = test.leading;
    } else {
      style->pointSizeLeading = 1.2;
    }
    AttributedString text(test.text, {{std::string(NSFontAttributeName), small},
                                      {std::string(NSParagraphStyleAttributeName),
                                       std::shared_ptr<const ParagraphStyle>(style)}});
    // Both separators, U+2028 and the line feed, are one character long, so "cd" is at 3 and 4 in
    // each of the texts.
    text.addAttribute(NSFontAttributeName, large, {3, 2});  // the second line, "cd"
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().replaceCharacters(TextRange{}, text);
    manager->addTextContainer(std::make_unique<TextContainer>(300, 500));
    const std::vector<LineFragment> &lines = manager->lineFragments();
    ASSERT_GE(lines.size(), 4u);
    // The distance to the line above is set by the lower line's own leading. With automatic
    // leading that is 1.2 * 16 = 19.2 down to the large line, then 1.2 * 8 = 9.6 for each of the
    // two small lines after it. Entry 0 is not used, as the first line has none above it.
    const double expected[] = {0, test.leading > 0 ? 13 : 1.2 * 16, test.leading > 0 ? 13 : 1.2 * 8,
                               test.leading > 0 ? 13 : 1.2 * 8};
    for (size_t index = 1; index < 4; ++index)
      EXPECT_NEAR(lines[index].baseline - lines[index - 1].baseline, expected[index], 1e-9)
          << "line " << index;
  }
  // Without a set height the fonts' own heights part the lines.
  AttributedString natural(u"ab\u2028cd", {{std::string(NSFontAttributeName), large}});
  natural.addAttribute(NSFontAttributeName, small, {3, 2});
  auto manager = std::make_unique<LayoutManager>();
  manager->textStorage().replaceCharacters(TextRange{}, natural);
  manager->addTextContainer(std::make_unique<TextContainer>(300, 500));
  ASSERT_EQ(manager->lineFragments().size(), 2u);
  // With natural heights the distance is made of what lies between the two baselines: the descent
  // of the large font above, then the ascent and gap of the small font below.
  EXPECT_NEAR(manager->lineFragments()[1].baseline - manager->lineFragments()[0].baseline,
              -large->descender() + small->ascender() + small->leading(), 1e-6);
}

// A zero-width no-break space marks where a tag or anchor sits and takes
// no room: set larger than the text beside it, it leaves the line's height
// to that text, with automatic leading or the fonts' own; a line of markers
// alone keeps its own height.
TEST(LayoutManager, MarkersLeaveTheLineHeightToTheirText) {
  std::shared_ptr<const Font> small = dejaVu(10);
  std::shared_ptr<const Font> large = dejaVu(20);
  ASSERT_TRUE(small && large);
  for (const double factor : {1.2, 0.0}) {
    SCOPED_TRACE(factor);
    auto style = std::make_shared<ParagraphStyle>();
    style->pointSizeLeading = factor;
    const TextAttributes plain = {
        {std::string(NSFontAttributeName), small},
        {std::string(NSParagraphStyleAttributeName), std::shared_ptr<const ParagraphStyle>(style)}};
    // Markers at the start and inside the first line, after a line break,
    // and alone on the last line.
    AttributedString text(u"\uFEFFone\uFEFF two\u2028\uFEFFthree\u2028four\u2028\uFEFF", plain);
    // The four markers stand at these indexes: 0 before "one", 4 after it, 10 after the first
    // break and 22 after the last one. They get the large font while the visible text keeps the
    // small one.
    for (const size_t at : {size_t{0}, size_t{4}, size_t{10}, size_t{22}})
      text.addAttribute(NSFontAttributeName, large, {at, 1});
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().replaceCharacters(TextRange{}, text);
    manager->addTextContainer(std::make_unique<TextContainer>(300, 500));
    const std::vector<LineFragment> &lines = manager->lineFragments();
    ASSERT_EQ(lines.size(), 4u);
    // The height the 10 point text alone would give: 12 with automatic leading, or the small
    // font's own line height when the factor is 0.
    const double height = factor > 0 ? factor * 10 : small->defaultLineHeight();
    for (size_t index = 0; index < 3; ++index)
      EXPECT_NEAR(lines[index].rect.height, height, 1e-9) << "line " << index;
    EXPECT_NEAR(lines[2].baseline - lines[1].baseline, height, 1e-9);
    // No text is on this line to give it a height, so the markers' size of 20 counts. It must be
    // clearly taller than the lines of text.
    EXPECT_GT(lines[3].rect.height, height + 1) << "a line of markers alone";
  }
}

// A paragraph that hyphenates breaks the word that does not fit at the last
// place its hyphenation patterns allow where its first part and a hyphen
// still fit, and ends the line with a hyphen glyph that stands for no
// character of its own; one that does not hyphenate moves the word whole.
TEST(LayoutManager, HyphenatedLinesBreakWordsWithAHyphen) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  const TextAttributes plain = {{std::string(NSFontAttributeName), font}};
  const double hyphened =
      SizeOfAttributedString(AttributedString::FromUTF8("An international-", plain)).width;
  const double whole =
      SizeOfAttributedString(AttributedString::FromUTF8("An internationaliza-", plain)).width;
  // The next later break, after "internationaliza", must be too wide for the room given below,
  // which is one point more than the first text needs. Then only the break after "international"
  // can be the last one that fits.
  ASSERT_GT(whole, hyphened + 2);
  for (const float factor : {1.0f, 0.0f}) {
    SCOPED_TRACE(factor);
    auto style = std::make_shared<ParagraphStyle>();
    style->hyphenationFactor = factor;
    TextAttributes attributes = plain;
    attributes[std::string(NSParagraphStyleAttributeName)] =
        std::shared_ptr<const ParagraphStyle>(style);
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().replaceCharacters(
        TextRange{}, AttributedString::FromUTF8("An internationalization effort", attributes));
    // Room for "An international-" (the padding of 5 on either side).
    manager->addTextContainer(std::make_unique<TextContainer>(hyphened + 10 + 1, 500));
    const std::vector<LineFragment> &lines = manager->lineFragments();
    ASSERT_GE(lines.size(), 2u);
    // "An " with its space is three characters and three glyphs. No hyphen glyph is added and the
    // whole word starts the next line.
    if (factor == 0) {
      EXPECT_EQ(lines[0].characters.length, 3u) << "the word moves to the next line whole";
      EXPECT_EQ(lines[0].glyphs.length, 3u);
      continue;
    }
    // Without patterns for the word there are no places to break it, so the expectations below
    // would have nothing to rest on.
    if (HyphenationPoints(u"internationalization").empty())
      GTEST_SKIP() << "no hyphenation patterns";
    // "An " takes characters 0 to 2 and "international" 3 to 15, which makes 16. The glyphs are
    // one more, for the hyphen.
    EXPECT_EQ(lines[0].characters, (TextRange{0, 16})) << "An international|ization";
    EXPECT_EQ(lines[0].glyphs.length, 17u) << "its letters and a hyphen";
    const size_t hyphen = lines[0].glyphs.end() - 1;
    // The added hyphen maps back to character 15, the last letter before it. From here on glyph
    // and character indexes differ by one: character 16 is the first glyph of the second line,
    // glyph 17.
    EXPECT_EQ(manager->characterIndexForGlyphAtIndex(hyphen), 15u);
    EXPECT_EQ(manager->glyphIndexForCharacterAtIndex(16), lines[1].glyphs.location);
    EXPECT_LE(lines[0].contentWidth, hyphened + 1e-6);
    // The content width counts the hyphen. Without it the line would be more than a point narrower
    // than the measured text.
    EXPECT_GT(lines[0].contentWidth, hyphened - 1);
    EXPECT_EQ(lines[1].characters.location, 16u);
  }
}

TEST(LayoutManager, AHeldLineHeightIsTheBaselinePitch) {
  // A paragraph held to a line height less than the font's own (ascent,
  // descent and gap): the baselines stand that far apart, not farther.
  std::shared_ptr<const Font> font = dejaVu(10);
  ASSERT_TRUE(font);
  // The font's natural height must be above the 10 the paragraph asks for. Three natural lines
  // would need more than 33 points and not fit the container of 30.
  ASSERT_GT(font->defaultLineHeight(), 11);
  auto style = std::make_shared<ParagraphStyle>();
  style->minimumLineHeight = 10;
  style->maximumLineHeight = 10;
  auto manager = std::make_unique<LayoutManager>();
  manager->textStorage().replaceCharacters(
      TextRange{}, AttributedString(u"one\u2028two\u2028three",
                                    {{std::string(NSFontAttributeName), font},
                                     {std::string(NSParagraphStyleAttributeName),
                                      std::shared_ptr<const ParagraphStyle>(style)}}));
  manager->addTextContainer(std::make_unique<TextContainer>(300, 30));
  const std::vector<LineFragment> &lines = manager->lineFragments();
  // The three lines fill the height exactly, so the test for the container's bottom must accept a
  // line that ends right on it.
  ASSERT_EQ(lines.size(), 3u) << "three lines of 10 points fit 30 points";
  EXPECT_NEAR(lines[1].baseline - lines[0].baseline, 10, 1e-9);
  EXPECT_NEAR(lines[2].baseline - lines[1].baseline, 10, 1e-9);
  EXPECT_GT(lines[0].baseline, 0);
}

TEST(LayoutManager, JustifiedLinesNarrowTheirSpacesToHoldTheirWords) {
  // A line a little wider than its room: justified, its spaces narrow (by
  // at most a twentieth) and it keeps its last word; left aligned, that
  // word goes to the next line; short by more, it goes in both.
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  const std::u16string text = u"one two three four five";
  auto natural = layOut(font, "one two three four five", {});
  TextContainer *wide = natural->addTextContainer(std::make_unique<TextContainer>(1000, 100));
  ASSERT_EQ(natural->lineFragments().size(), 1u);
  // The natural width of the whole text on one line. The containers below are made narrower than
  // this by a fraction of a space.
  const double width = natural->lineFragments()[0].contentWidth;
  const double space = font->advanceOfCharacter(u' ');
  ASSERT_GT(space, 0);
  // Four spaces could give up a fifth of a space.
  struct Case {
    TextAlignment alignment;
    double lack;  // spaces the room lacks
    size_t lines;
  };
  // The text has four spaces. Each may narrow by a twentieth, so together they yield 0.2 of a
  // space. A lack of 0.1 is within that and the justified line holds; a lack of 0.3 is not. Left
  // aligned text does not narrow its spaces, so 0.1 is already too much.
  for (const Case &test :
       {Case{TextAlignment::justified, 0.1, 1}, Case{TextAlignment::left, 0.1, 2},
        Case{TextAlignment::justified, 0.3, 2}}) {
    // Joins alignment and lack into one number, so that a failure message tells the cases apart.
    SCOPED_TRACE(static_cast<int>(test.alignment) * 10 + test.lack);
    // The padding is added on both sides because the room for text is the container's width less
    // two paddings.
    const double containerWidth = width - test.lack * space + 2 * wide->lineFragmentPadding();
    auto style = std::make_shared<ParagraphStyle>();
    style->alignment = test.alignment;
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().replaceCharacters(
        TextRange{}, AttributedString(text, {{std::string(NSFontAttributeName), font},
                                             {std::string(NSParagraphStyleAttributeName),
                                              std::shared_ptr<const ParagraphStyle>(style)}}));
    TextContainer *container =
        manager->addTextContainer(std::make_unique<TextContainer>(containerWidth, 100));
    const std::vector<LineFragment> &lines = manager->lineFragments();
    ASSERT_EQ(lines.size(), test.lines);
    if (test.lines == 1) {
      const size_t last = lines[0].glyphs.end() - 1;
      // The right edge of the last glyph is its position plus its advance. It has to meet the edge
      // of the room exactly: the spaces give up just what was lacking.
      const double right = manager->positionOfGlyphAtIndex(last).x + manager->glyph(last)->advance;
      EXPECT_NEAR(right, containerWidth - container->lineFragmentPadding(), 1e-6)
          << "the narrowed line ends at the room's edge";
    }
  }
}

// Checks the two shortcuts that need no manager. LayOutTextInRect returns the lines that fit a
// rectangle, with the origin on the baseline, so the first origin is one ascent below the top.
// SizeOfAttributedString measures text without any padding: the width is the plain sum of the
// shaped advances and the height is one line.
TEST(LayoutManager, OneShotLayoutAndDrawnSize) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  AttributedString text =
      AttributedString::FromUTF8(kParagraph, {{std::string(NSFontAttributeName), font}});
  std::vector<TextFrameLine> lines = LayOutTextInRect(text, 200, 60);
  ASSERT_GE(lines.size(), 2u);
  // A line that would reach below the rectangle is left out. With a line height of 14, for
  // instance, four lines take 56 of the 60 points and a fifth would not be returned.
  EXPECT_LE(lines.size() * font->defaultLineHeight(), 60.0);
  EXPECT_NEAR(lines[0].origin.y, font->ascender(), 1e-9);
  EXPECT_NEAR(lines[0].ascent, font->ascender(), 1e-9);
  EXPECT_NEAR(lines[0].descent, -font->descender(), 1e-9);
  EXPECT_NEAR(lines[1].origin.y - lines[0].origin.y, font->defaultLineHeight(), 1e-9);
  EXPECT_EQ(lines[1].characters.location, lines[0].characters.end());

  TextSize size = SizeOfAttributedString(
      AttributedString::FromUTF8("office", {{std::string(NSFontAttributeName), font}}));
  ShapedParagraph shaped = ShapeParagraph(
      AttributedString::FromUTF8("office", {{std::string(NSFontAttributeName), font}}), {0, 6},
      WritingDirection::natural);
  double width = 0;
  for (const ShapedGlyph &glyph : shaped.glyphs) width += glyph.advance;
  EXPECT_DOUBLE_EQ(size.width, width);
  EXPECT_DOUBLE_EQ(size.height, font->defaultLineHeight());
  EXPECT_EQ(SizeOfAttributedString(AttributedString()).width, 0);
}

// Laid out to a number of lines, a text gives the lines it gives laid out
// whole, up to that number, and a limit lifted lays out the rest again.
TEST(LayoutManager, LinesLaidOutUpToALimitAreTheWholeLayoutsLines) {
  std::shared_ptr<const Font> font = dejaVu(12);
  std::shared_ptr<const Font> large = dejaVu(20);
  ASSERT_TRUE(font);
  ASSERT_TRUE(large);
  const std::string fontKey(NSFontAttributeName);
  AttributedString text =
      AttributedString::FromUTF8(std::string(kParagraph) + "\n" + kParagraph, {{fontKey, font}});
  // A larger word on the second line makes it taller than the first.
  text.addAttribute(NSFontAttributeName, large, {40, 5});
  const std::vector<TextFrameLine> whole = LayOutTextInRect(text, 200, 1000);
  ASSERT_GE(whole.size(), 6u);
  // The limits cover the first line alone, the line with the larger font, a place further down,
  // and more lines than there are. In the last case the limit has no effect, hence the minimum
  // below.
  for (size_t limit : {size_t{1}, size_t{2}, size_t{5}, whole.size() + 1}) {
    const std::vector<TextFrameLine> limited = LayOutTextInRect(text, 200, 1000, limit);
    ASSERT_EQ(limited.size(), std::min(limit, whole.size())) << limit;
    for (size_t index = 0; index < limited.size(); ++index) {
      const TextFrameLine &a = limited[index];
      const TextFrameLine &b = whole[index];
      // Equality is exact here. Stopping early must not change how a line is computed, so even a
      // rounding difference counts as a failure.
      EXPECT_EQ(a.origin.x, b.origin.x) << limit << " " << index;
      EXPECT_EQ(a.origin.y, b.origin.y) << limit << " " << index;
      EXPECT_EQ(a.ascent, b.ascent) << limit << " " << index;
      EXPECT_EQ(a.descent, b.descent) << limit << " " << index;
      EXPECT_EQ(a.leading, b.leading) << limit << " " << index;
      EXPECT_EQ(a.width, b.width) << limit << " " << index;
      EXPECT_EQ(a.characters, b.characters) << limit << " " << index;
    }
  }

  auto manager = layOut(font, kParagraph, {});
  manager->addTextContainer(std::make_unique<TextContainer>(200, 1000));
  const size_t lines = manager->lineFragments().size();
  ASSERT_GT(lines, 2u);
  manager->setMaximumLines(2);
  EXPECT_EQ(manager->lineFragments().size(), 2u);
  // Every character still has a glyph to answer for it.
  const size_t length = manager->textStorage().length();
  // The limit shortens the list of lines, not the glyphs: the last character still maps to an
  // index below the number of glyphs.
  EXPECT_LT(manager->glyphIndexForCharacterAtIndex(length - 1), manager->numberOfGlyphs());
  // The largest size_t stands for no limit. The lines dropped before have to come back, so the
  // shorter layout must not be kept.
  manager->setMaximumLines(std::numeric_limits<size_t>::max());
  EXPECT_EQ(manager->lineFragments().size(), lines);
}

// A text laid out for its first line keeps that paragraph's shaping for
// the layout of the whole text that follows: that layout gives the glyphs
// and places of a layout shaped afresh, and a text whose paragraph changed
// in the meantime (another font in it, other text after it) is not given
// what was kept.
TEST(LayoutManager, ALayoutAfterAFirstLineLayoutMatchesOneShapedAfresh) {
  std::shared_ptr<const Font> font = dejaVu(12);
  std::shared_ptr<const Font> large = dejaVu(20);
  ASSERT_TRUE(font);
  ASSERT_TRUE(large);
  const std::string fontKey(NSFontAttributeName);
  // Characters no other test lays out, so that the layouts shaped afresh
  // below are made before anything is kept for them.
  const std::string first =
      "Placing a frame by its first line lays that line out on its own, and drawing the frame "
      "lays the whole text out again: AVAWAY office To, the paragraph shared with it.";
  const std::string second = "The second paragraph.";
  // Made anew for each use: equal dictionaries that are not the same ones,
  // which nothing kept is taken for.
  const auto makeText = [&](const std::string &after) {
    AttributedString text = AttributedString::FromUTF8(first + "\n" + after, {{fontKey, font}});
    text.addAttribute(NSFontAttributeName, large, {40, 5});
    text.addAttribute(NSKernAttributeName, 0.5, {100, 30});
    return text;
  };
  const auto layOutWhole = [](const AttributedString &text) {
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().replaceCharacters(TextRange{}, text);
    manager->addTextContainer(std::make_unique<TextContainer>(200, 1000));
    // Asks for the lines so that the layout is made here and not at a later query. The order of
    // the layouts below, fresh ones first, depends on it.
    manager->lineFragments();
    return manager;
  };
  const auto expectSameLayout = [](const LayoutManager &a, const LayoutManager &b,
                                   const char *what) {
    // The counts are asserted before any glyph is dereferenced, as the loop indexes both layouts
    // alike. In a lambda the assertion leaves only the lambda, so the comparisons that follow it
    // in the test still run.
    ASSERT_EQ(a.numberOfGlyphs(), b.numberOfGlyphs()) << what;
    ASSERT_EQ(a.lineFragments().size(), b.lineFragments().size()) << what;
    for (size_t index = 0; index < a.numberOfGlyphs(); ++index) {
      const ShapedGlyph &x = *a.glyph(index);
      const ShapedGlyph &y = *b.glyph(index);
      EXPECT_TRUE(x.glyph == y.glyph && x.font == y.font && x.character == y.character &&
                  x.shownCharacter == y.shownCharacter && x.advance == y.advance &&
                  x.offsetX == y.offsetX && x.offsetY == y.offsetY && x.level == y.level)
          << what << ", glyph " << index;
      EXPECT_EQ(a.positionOfGlyphAtIndex(index).x, b.positionOfGlyphAtIndex(index).x)
          << what << ", glyph " << index;
      EXPECT_EQ(a.positionOfGlyphAtIndex(index).y, b.positionOfGlyphAtIndex(index).y)
          << what << ", glyph " << index;
    }
  };
  // Takes the text by value and changes the copy, so the caller's string keeps its attributes for
  // the later comparisons.
  const auto withLargeWord = [&](AttributedString text) {
    text.addAttribute(NSFontAttributeName, large, {10, 4});
    return text;
  };
  // Shaped afresh: nothing is kept for these characters yet.
  const auto freshSame = layOutWhole(makeText(second));
  const auto freshChanged = layOutWhole(withLargeWord(makeText(second)));
  const auto freshLonger = layOutWhole(makeText(second + " More."));

  const AttributedString text = makeText(second);
  // The line limit of 1 makes this a layout for the first line only, the kind that leaves the
  // first paragraph's shaping behind for the next layout.
  ASSERT_EQ(LayOutTextInRect(text, 200, 1000, 1).size(), 1u);
  // The same dictionaries: the first paragraph comes from what was kept.
  expectSameLayout(*layOutWhole(text), *freshSame, "the same text");
  // The text changed after its first line was laid out: a word of the
  // first paragraph in another font.
  expectSameLayout(*layOutWhole(withLargeWord(text)), *freshChanged, "a changed font");

  // Laid out by its first paragraph alone, as a frame is placed, then whole
  // with other text after it.
  ASSERT_EQ(
      LayOutTextInRect(text.attributedSubstring(text.paragraphRange({0, 0})), 200, 1000, 1).size(),
      1u);
  expectSameLayout(*layOutWhole(text), *freshSame, "the first paragraph");
  AttributedString longer = text;
  // The inserted characters have no attributes given. To match the fresh text, which has the font
  // over its whole length, they must take on those of the text before them.
  longer.replaceCharacters({text.length(), 0}, u" More.");
  expectSameLayout(*layOutWhole(longer), *freshLonger, "more text");
}

// Gives single characters their own attributes and reads the effect from glyph positions and
// offsets. The characters are A, B, the attachment, C, D, a space, x and y. They make seven
// glyphs, not eight, because one named glyph stands for "xy".
TEST(LayoutManager, RunAttributesShapeAndPlaceGlyphs) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  const std::string fontKey(NSFontAttributeName);
  AttributedString text(u"AB\uFFFCCD xy", {{fontKey, font}});
  auto attachment = std::make_shared<TextAttachment>();
  attachment->width = 30;
  attachment->height = 40;
  // The bottom of the attachment is 5 below the baseline and its top 35 above, since it is 40
  // high. The line's ascent is therefore 35, and its descent is 5 or the font's, whichever is
  // larger.
  attachment->baselineOffset = -5;
  text.addAttribute(NSAttachmentAttributeName, std::shared_ptr<const TextAttachment>(attachment),
                    {2, 1});
  text.addAttribute(NSKernAttributeName, 2.0, {0, 1});
  text.addAttribute(NSBaselineOffsetAttributeName, 3.0, {3, 1});
  text.addAttribute(NSSuperscriptAttributeName, int64_t{1}, {4, 1});
  GlyphInfo info;
  info.glyphName = "uni2605";  // a star standing for "xy"
  text.addAttribute(NSGlyphInfoAttributeName, info, {6, 2});
  auto manager = std::make_unique<LayoutManager>();
  manager->textStorage().replaceCharacters(TextRange{}, text);
  manager->addTextContainer(std::make_unique<TextContainer>(400, 200));
  ASSERT_EQ(manager->lineFragments().size(), 1u);
  const LineFragment &line = manager->lineFragments()[0];
  auto x = [&](size_t character) {
    return manager->positionOfGlyphAtIndex(manager->glyphIndexForCharacterAtIndex(character)).x;
  };
  EXPECT_NEAR(x(1) - x(0), font->advanceOfCharacter('A') + 2, 1e-9) << "kern adds to the advance";
  EXPECT_NEAR(x(3) - x(2), 30, 1e-9) << "the attachment's width";
  EXPECT_NEAR(line.ascent, 35, 1e-9) << "the attachment stands 35 above the baseline";
  EXPECT_NEAR(line.descent, std::max(5.0, -font->descender()), 1e-9);
  EXPECT_NEAR(manager->glyph(manager->glyphIndexForCharacterAtIndex(3))->offsetY, 3, 1e-9);
  // The size is 12, so one step up is 4 points.
  EXPECT_NEAR(manager->glyph(manager->glyphIndexForCharacterAtIndex(4))->offsetY, 4, 1e-9)
      << "one superscript step is a third of the size";
  const size_t star = manager->glyphIndexForCharacterAtIndex(6);
  EXPECT_EQ(manager->glyphIndexForCharacterAtIndex(7), star);
  EXPECT_EQ(manager->glyph(star)->glyph, font->glyphForName("uni2605").value_or(0));
  // A font without that glyph name would make the comparison above one of 0 with 0. Asking for a
  // glyph other than 0 rules that out.
  EXPECT_NE(manager->glyph(star)->glyph, 0u);
  EXPECT_EQ(manager->numberOfGlyphs(), 7u);

  // The attachment draws itself in its rectangle.
  CanvasRect drawnIn;
  // The callback is set after the text has gone into the storage. It works because the attribute
  // holds a pointer to this same attachment, not a copy of it.
  attachment->draw = [&](Canvas &, const CanvasRect &rect) { drawnIn = rect; };
  auto canvas = ImageCanvasForTest();
  // The origin of 10, 20 does not show up in the rectangle the attachment receives. That one is in
  // layout coordinates, the same as the glyph positions it is compared with.
  manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {10, 20}, *canvas);
  EXPECT_NEAR(drawnIn.x, x(2), 1e-9);
  // The baseline plus 5 is the attachment's bottom, as y grows downwards. Its height of 40 taken
  // off gives the top.
  EXPECT_NEAR(drawnIn.y, line.baseline + 5 - 40, 1e-9);
  EXPECT_EQ(drawnIn.width, 30);
}

// Measures the first line's visible extent for several alignments and then the order of glyphs in
// mixed directions. Natural alignment follows the text, so Hebrew goes to the right edge without
// asking for it.
TEST(LayoutManager, AlignmentAndDirection) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  struct Case {
    TextAlignment alignment;
    std::u16string text;
    // Where the first line's content starts: 0 left, 1 right, 0.5 centred,
    // -1 justified (both edges).
    double place;
  };
  const Case cases[] = {
      {TextAlignment::left, u"one two three", 0},
      {TextAlignment::right, u"one two three", 1},
      {TextAlignment::center, u"one two three", 0.5},
      {TextAlignment::natural, u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", 1},
      // Spaces ending a right-to-left line stand left of it and hang out.
      {TextAlignment::natural, u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD    ", 1},
      {TextAlignment::justified, u"one two three four five six seven eight nine ten", -1},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(static_cast<int>(test.alignment));
    auto style = std::make_shared<ParagraphStyle>();
    style->alignment = test.alignment;
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().replaceCharacters(
        TextRange{}, AttributedString(test.text, {{std::string(NSFontAttributeName), font},
                                                  {std::string(NSParagraphStyleAttributeName),
                                                   std::shared_ptr<const ParagraphStyle>(style)}}));
    TextContainer *container = manager->addTextContainer(std::make_unique<TextContainer>(160, 200));
    const LineFragment &line = manager->lineFragments()[0];
    const double room = 160 - 2 * container->lineFragmentPadding();
    double left = 1e9, right = -1e9;
    for (size_t index = line.glyphs.location; index < line.glyphs.end(); ++index) {
      // Spaces are left out of the extent. They may hang beyond the edge of the room at the end of
      // a line and would move the measured edges.
      if (manager->textStorage().string()[manager->characterIndexForGlyphAtIndex(index)] == u' ')
        continue;
      left = std::min(left, manager->positionOfGlyphAtIndex(index).x);
      right = std::max(right,
                       manager->positionOfGlyphAtIndex(index).x + manager->glyph(index)->advance);
    }
    const double start = left - container->lineFragmentPadding();
    if (test.place < 0) {
      EXPECT_NEAR(start, 0, 1e-9);
      EXPECT_NEAR(right - container->lineFragmentPadding(), room, 1e-6);
      // More than one line is needed: the first line is then not the paragraph's last, and it is
      // the first that is checked to reach both edges.
      EXPECT_GT(manager->lineFragments().size(), 1u);
    } else {
      // The free width is shared out by the place. With a room of 150 and content of 90 the line
      // starts at 0 for left, at 30 for centred and at 60 for right.
      EXPECT_NEAR(start, (room - line.contentWidth) * test.place, 1e-6);
    }
  }
  // Right to left: the first character's glyph stands rightmost.
  auto manager = std::make_unique<LayoutManager>();
  manager->textStorage().replaceCharacters(
      TextRange{},
      AttributedString(u"\u05D0\u05D1\u05D2 abc", {{std::string(NSFontAttributeName), font}}));
  manager->addTextContainer(std::make_unique<TextContainer>(300, 100));
  // Glyph indexes follow the order of the characters, while positions follow the order on the
  // page. The Hebrew letters 0, 1 and 2 therefore run leftwards, and "abc" from index 4 on runs
  // rightwards, to the left of them.
  EXPECT_GT(manager->positionOfGlyphAtIndex(0).x, manager->positionOfGlyphAtIndex(1).x);
  EXPECT_GT(manager->positionOfGlyphAtIndex(1).x, manager->positionOfGlyphAtIndex(2).x);
  EXPECT_LT(manager->positionOfGlyphAtIndex(4).x, manager->positionOfGlyphAtIndex(5).x)
      << "embedded left-to-right text keeps its order";
  EXPECT_LT(manager->positionOfGlyphAtIndex(4).x, manager->positionOfGlyphAtIndex(0).x);
}

// Lays out a table of two rows and two columns between two plain paragraphs. Each cell is a
// paragraph whose style names its text block, and the blocks belong together by pointing to the
// same table. The frames are checked first, then the text inside them, and last the pixels drawn
// for background and borders.
TEST(LayoutManager, TableCellsSitSideBySide) {
  std::shared_ptr<const Font> font = dejaVu(10);
  ASSERT_TRUE(font);
  auto table = std::make_shared<TextTable>();
  table->numberOfColumns = 2;
  table->border[TextBlock::minX] = 2;
  table->borderColor[TextBlock::minX] = CanvasColor{0, 0, 1, 1};
  // The background colour is set on each cell but the flag only on the one in row 1, column 1, so
  // that is the one cell to be filled.
  auto cell = [&](int32_t row, int32_t column) {
    auto block = std::make_shared<TextBlock>();
    block->table = table;
    block->startingRow = row;
    block->startingColumn = column;
    for (double &padding : block->padding) padding = 4;
    for (double &border : block->border) border = 1;
    block->hasBackground = row == 1 && column == 1;
    block->backgroundColor = CanvasColor{1, 0, 0, 1};
    return std::shared_ptr<const TextBlock>(block);
  };
  const std::shared_ptr<const TextBlock> cells[] = {cell(0, 0), cell(0, 1), cell(1, 0), cell(1, 1)};
  const char16_t *texts[] = {u"first cell\n",
                             u"a second cell with more words than fit on one line\n", u"third\n",
                             u"fourth\n"};
  auto manager = std::make_unique<LayoutManager>();
  manager->textStorage().append(
      AttributedString(u"Before\n", {{std::string(NSFontAttributeName), font}}));
  for (int index = 0; index < 4; ++index) {
    auto style = std::make_shared<ParagraphStyle>();
    style->textBlocks = {cells[index]};
    manager->textStorage().append(
        AttributedString(texts[index], {{std::string(NSFontAttributeName), font},
                                        {std::string(NSParagraphStyleAttributeName),
                                         std::shared_ptr<const ParagraphStyle>(style)}}));
  }
  manager->textStorage().append(
      AttributedString(u"After", {{std::string(NSFontAttributeName), font}}));
  TextContainer *container = manager->addTextContainer(std::make_unique<TextContainer>(300, 400));
  CanvasRect frames[4];
  for (int index = 0; index < 4; ++index)
    frames[index] = manager->frameOfTextBlock(cells[index].get());
  const double top = manager->lineFragments()[0].rect.height;
  // The table stands inside the line fragment padding, as lines do; its
  // columns share the room between.
  const double padding = container->lineFragmentPadding();
  // With a padding of 5 the two columns share 290 points, 145 each. The table's own left border of
  // 2 points takes nothing from that.
  const double share = (300 - 2 * padding) / 2;
  EXPECT_NEAR(frames[0].x, padding, 1e-9);
  EXPECT_NEAR(frames[0].width, share, 1e-9);
  EXPECT_NEAR(frames[1].x, padding + share, 1e-9);
  EXPECT_NEAR(frames[0].y, top, 1e-9);
  EXPECT_NEAR(frames[1].y, top, 1e-9);
  EXPECT_NEAR(frames[0].height, frames[1].height, 1e-9) << "cells of a row are as tall as the row";
  EXPECT_GT(frames[1].height, 2 * font->defaultLineHeight()) << "the long cell wraps";
  EXPECT_NEAR(frames[2].y, frames[0].y + frames[0].height, 1e-9);
  EXPECT_NEAR(frames[3].x, padding + share, 1e-9);
  // The second cell's text starts inside its border and padding: the line
  // fragment padding is the table's, not the cell's again.
  const size_t second = manager->glyphIndexForCharacterAtIndex(7 + 11);
  // With the numbers of this table: 5 of padding, the first column's 145, a border of 1 and a cell
  // padding of 4 put the text at x = 155.
  EXPECT_NEAR(manager->positionOfGlyphAtIndex(second).x, padding + share + 1 + 4, 1e-9);
  for (size_t index = 0; index < manager->numberOfGlyphs(); ++index) {
    if (manager->characterIndexForGlyphAtIndex(index) >= 18 &&
        manager->characterIndexForGlyphAtIndex(index) < 18 + 51) {
      EXPECT_LE(manager->positionOfGlyphAtIndex(index).x, 300 - padding - 1 - 4) << index;
    }
  }
  // "After" comes below the table, at the left.
  const LineFragment &last = manager->lineFragments().back();
  EXPECT_NEAR(last.rect.y, frames[2].y + frames[2].height, 1e-9);
  // The rectangle of a line starts at the container's edge. The line fragment padding moves the
  // glyphs inside it, not the rectangle.
  EXPECT_NEAR(last.rect.x, 0, 1e-9);

  auto canvas = ImageCanvas::Create(300, 400, CanvasColor{1, 1, 1, 1});
  manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {0, 0}, *canvas);
  BitmapImage image = canvas->image();
  // A pixel takes four bytes, with red at offset 0 and blue at offset 2. The canvas has the
  // container's size and the text is drawn at its origin, so layout points are pixel coordinates.
  auto pixel = [&](double x, double y) {
    return image.row(static_cast<int>(y)) + static_cast<int>(x) * 4;
  };
  // Three points in from the right and the bottom is past the border of 1 and still inside the
  // padding of 4. No letter can cover the background there.
  const uint8_t *fill =
      pixel(frames[3].x + frames[3].width - 3, frames[3].y + frames[3].height - 3);
  EXPECT_TRUE(fill[0] > 200 && fill[1] < 50) << "the cell's background";
  const uint8_t *border = pixel(frames[3].x + frames[3].width - 0.5, frames[3].y + 5);
  EXPECT_TRUE(border[0] < 50 && border[2] < 50) << "the cell's border";
  // The cell in this place has a border of its own on the same edge, and the pixel must still show
  // the table's blue.
  const uint8_t *tableBorder = pixel(padding + 0.5, frames[2].y + 3);
  EXPECT_TRUE(tableBorder[2] > 200 && tableBorder[0] < 50) << "the table's left border";
}

// A cell spanning rows stands as tall as they are together and leaves its
// first row as high as that row's own cells; when it needs more than its
// rows, its last row grows. Rows whose cells are all spanned from above end
// where the spanning cells do.
TEST(LayoutManager, CellsSpanningRowsStandAsTallAsTheirRows) {
  std::shared_ptr<const Font> font = dejaVu(10);
  ASSERT_TRUE(font);
  struct Cell {
    int32_t row, column, rowSpan;
    // The frame heights equal these numbers only while the single line of text in a cell is lower
    // than they are. The smallest, 15, leaves room for a line of the 10 point font.
    double height;  // content height
    double y, frameHeight;
  };
  const std::vector<std::vector<Cell>> tables = {
      // The first column's cell spans rows 0 and 1.
      {{0, 0, 2, 50, 0, 50},
       {0, 1, 1, 20, 0, 20},
       {1, 1, 1, 30, 20, 30},
       {2, 0, 1, 15, 50, 15},
       {2, 1, 1, 15, 50, 15}},
      // It needs 80: row 1 grows to hold it.
      {{0, 0, 2, 80, 0, 80}, {0, 1, 1, 20, 0, 20}, {1, 1, 1, 30, 20, 60}, {2, 1, 1, 15, 80, 15}},
      // Both cells of row 0 span row 1, which no cell starts in.
      {{0, 0, 2, 40, 0, 40}, {0, 1, 2, 30, 0, 40}, {2, 0, 1, 15, 40, 15}},
  };
  for (size_t which = 0; which < tables.size(); ++which) {
    SCOPED_TRACE(which);
    auto table = std::make_shared<TextTable>();
    table->numberOfColumns = 2;
    auto manager = std::make_unique<LayoutManager>();
    std::vector<std::shared_ptr<const TextBlock>> blocks;
    for (const Cell &cell : tables[which]) {
      auto block = std::make_shared<TextBlock>();
      block->table = table;
      block->startingRow = cell.row;
      block->startingColumn = cell.column;
      block->rowSpan = cell.rowSpan;
      block->contentWidth = 100;
      block->contentHeight = cell.height;
      blocks.push_back(block);
      auto style = std::make_shared<ParagraphStyle>();
      style->textBlocks = {block};
      manager->textStorage().append(
          AttributedString(u"x\n", {{std::string(NSFontAttributeName), font},
                                    {std::string(NSParagraphStyleAttributeName),
                                     std::shared_ptr<const ParagraphStyle>(style)}}));
    }
    manager->textStorage().append(
        AttributedString(u"After", {{std::string(NSFontAttributeName), font}}));
    manager->addTextContainer(std::make_unique<TextContainer>(300, 400));
    double bottom = 0;
    // The table is the first thing in the container, so the frames count from y = 0. The lowest
    // bottom of them is where the line after the table has to start.
    for (size_t index = 0; index < blocks.size(); ++index) {
      const Cell &cell = tables[which][index];
      const CanvasRect frame = manager->frameOfTextBlock(blocks[index].get());
      // Inside the container's line fragment padding.
      EXPECT_NEAR(frame.x, 5 + 100 * cell.column, 1e-9) << index;
      EXPECT_NEAR(frame.y, cell.y, 1e-9) << index;
      EXPECT_NEAR(frame.height, cell.frameHeight, 1e-9) << index;
      bottom = std::max(bottom, frame.y + frame.height);
    }
    EXPECT_NEAR(manager->lineFragments().back().rect.y, bottom, 1e-9) << "the text after it";
  }
}

// Puts one line into a cell 100 high and looks at where the line's top ends up for each vertical
// alignment. With a line height of 12, say, 88 points are free: the top is at 1 for top alignment,
// at 45 for middle and at 89 for bottom, the 1 being the border.
TEST(LayoutManager, CellContentSitsAtTheTopMiddleOrBottomOfATallCell) {
  std::shared_ptr<const Font> font = dejaVu(10);
  ASSERT_TRUE(font);
  const double height = 100;
  const double border = 1;
  // Lays out a fresh table for the alignment and returns the top and the height of its line. It
  // checks with EXPECT and not ASSERT, because an assertion returns without a value and this
  // lambda has one to give.
  auto baselineOf = [&](int32_t alignment) {
    auto table = std::make_shared<TextTable>();
    table->numberOfColumns = 1;
    auto block = std::make_shared<TextBlock>();
    block->table = table;
    block->contentHeight = height;
    for (double &edge : block->border) edge = border;
    block->verticalAlignment = alignment;
    auto style = std::make_shared<ParagraphStyle>();
    style->textBlocks = {block};
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().append(
        AttributedString(u"cell\n", {{std::string(NSFontAttributeName), font},
                                     {std::string(NSParagraphStyleAttributeName),
                                      std::shared_ptr<const ParagraphStyle>(style)}}));
    manager->addTextContainer(std::make_unique<TextContainer>(200, 400));
    const CanvasRect frame = manager->frameOfTextBlock(block.get());
    EXPECT_NEAR(frame.height, height + 2 * border, 1e-9) << alignment;
    const LineFragment &line = manager->lineFragments().front();
    // The glyphs have to move with the line. Shifting the rectangle alone would leave the text at
    // the top of the cell.
    EXPECT_NEAR(manager->positionOfGlyphAtIndex(0).y, line.baseline, 1e-9) << alignment;
    EXPECT_LE(line.rect.y + line.rect.height, frame.y + frame.height - border + 1e-9) << alignment;
    return std::make_pair(line.rect.y, line.rect.height);
  };
  const auto [top, lineHeight] = baselineOf(TextBlock::topAlignment);
  EXPECT_NEAR(top, border, 1e-9);
  // A row with a single cell has no other baseline to line up with, so baseline alignment comes
  // out the same as top alignment.
  EXPECT_NEAR(baselineOf(TextBlock::baselineAlignment).first, top, 1e-9);
  const double room = height - lineHeight;
  EXPECT_NEAR(baselineOf(TextBlock::middleAlignment).first, top + room / 2, 1e-9);
  EXPECT_NEAR(baselineOf(TextBlock::bottomAlignment).first, top + room, 1e-9);
}

// Puts NaN and both infinities into style, block, attachment, run attributes and container sizes
// at once. The layout must still place the text, give each glyph a finite position and draw
// without the attachment. NaN and infinity need separate runs: NaN fails ordered comparisons,
// while an infinity passes many of them.
TEST(LayoutManager, NumbersThatAreNotFiniteAreLeftOut) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  const double bad[] = {NAN, INFINITY, -INFINITY};
  for (double value : bad) {
    SCOPED_TRACE(value);
    auto style = std::make_shared<ParagraphStyle>();
    style->headIndent = style->firstLineHeadIndent = style->tailIndent = value;
    style->lineSpacing = style->minimumLineHeight = style->lineHeightMultiple = value;
    style->paragraphSpacing = style->defaultTabInterval = value;
    style->tabStops.push_back({TextAlignment::right, value, u"", {}});
    auto block = std::make_shared<TextBlock>();
    block->padding[0] = block->border[1] = block->contentWidth = value;
    style->textBlocks = {block};
    auto attachment = std::make_shared<TextAttachment>();
    attachment->width = attachment->height = attachment->baselineOffset = value;
    // An attachment without a finite size or place has no rectangle to draw in, so the callback
    // must not run, and it fails the test if it does.
    attachment->draw = [](Canvas &, const CanvasRect &) { ADD_FAILURE() << "drawn"; };
    AttributedString text(
        u"tab\tand \uFFFC attachment over two lines of text here\nnext",
        {{std::string(NSFontAttributeName), font},
         {std::string(NSParagraphStyleAttributeName), std::shared_ptr<const ParagraphStyle>(style)},
         {std::string(NSKernAttributeName), value},
         {std::string(NSBaselineOffsetAttributeName), value},
         {std::string(NSUnderlineStyleAttributeName), value},
         {std::string(NSStrokeWidthAttributeName), value}});
    text.addAttribute(NSAttachmentAttributeName, std::shared_ptr<const TextAttachment>(attachment),
                      {9, 1});
    auto manager = std::make_unique<LayoutManager>();
    manager->textStorage().replaceCharacters(TextRange{}, text);
    // The first two containers have no finite width or height. The third is an ordinary one, so
    // that there is somewhere for the text to go.
    manager->addTextContainer(std::make_unique<TextContainer>(value, 100));
    manager->addTextContainer(std::make_unique<TextContainer>(150, value));
    manager->addTextContainer(std::make_unique<TextContainer>(150, 300));
    ASSERT_FALSE(manager->lineFragments().empty());
    for (size_t index = 0; index < manager->numberOfGlyphs(); ++index) {
      const CanvasPoint point = manager->positionOfGlyphAtIndex(index);
      // Checked for each glyph the manager counts, whether or not it ended up on a line.
      EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << index;
    }
    auto canvas = ImageCanvasForTest();
    manager->drawGlyphsForGlyphRange({0, manager->numberOfGlyphs()}, {0, 0}, *canvas);
    EXPECT_TRUE(canvas->isValid());
  }
}

}  // namespace
// A soft hyphen is shown just where a line ends at it. The test lays out a plain hyphen to learn
// its glyph and advance, then compares the soft hyphen with it at the end of a line, inside a
// line, and where the hyphen itself no longer fits.
TEST(LayoutManager, ALineEndingAtASoftHyphenShowsAHyphen) {
  std::shared_ptr<const Font> font = dejaVu(12);
  ASSERT_TRUE(font);
  // The lambda hides the function of the same name, so the call inside has to be fully qualified.
  // It sets the padding to zero, which makes the widths given below the room for the text itself.
  auto layOut = [](std::shared_ptr<const Font> font, const std::string &text, double width,
                   double height) {
    std::vector<std::unique_ptr<TextContainer>> containers;
    containers.push_back(std::make_unique<TextContainer>(width, height));
    containers.back()->setLineFragmentPadding(0);
    return ::ardix::platform::layOut(std::move(font), text, std::move(containers));
  };
  const std::unique_ptr<LayoutManager> hyphen = layOut(font, "-", 600, 100);
  ASSERT_GT(hyphen->numberOfGlyphs(), 0u);
  const ShapedGlyph *hyphenGlyph = hyphen->glyph(0);
  ASSERT_NE(hyphenGlyph, nullptr);
  // "produce" broken after "pro" by the room; the second one stays whole.
  const std::string text = "pro\u00ADduce produce";
  const std::unique_ptr<LayoutManager> manager = layOut(font, text, 40, 100);
  ASSERT_GE(manager->lineFragments().size(), 2u);
  // "pro" and the soft hyphen are characters 0 to 3, so the first line ends at 4. The soft hyphen
  // belongs to the line it ends.
  EXPECT_EQ(manager->lineFragments()[0].characters.end(), 4u);
  const ShapedGlyph *shown = manager->glyph(manager->glyphIndexForCharacterAtIndex(3));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->glyph, hyphenGlyph->glyph);
  EXPECT_NEAR(shown->advance, hyphenGlyph->advance, 1e-6);
  // Inside a line the soft hyphen draws nothing.
  const std::unique_ptr<LayoutManager> wide = layOut(font, text, 600, 100);
  ASSERT_EQ(wide->lineFragments().size(), 1u);
  const ShapedGlyph *hidden = wide->glyph(wide->glyphIndexForCharacterAtIndex(3));
  ASSERT_NE(hidden, nullptr);
  // Either another glyph stands there or the hyphen's glyph has no advance. Both count as not
  // showing a hyphen.
  EXPECT_NE(hidden->glyph == hyphenGlyph->glyph && hidden->advance > 0, true);

  // A room that holds "a pro" but not "a pro-" breaks after "a ".
  const std::unique_ptr<LayoutManager> start = layOut(font, "a pro", 600, 100);
  ASSERT_EQ(start->lineFragments().size(), 1u);
  const double width = start->lineFragments()[0].contentWidth;
  const std::unique_ptr<LayoutManager> narrow =
      layOut(font, "a pro\u00ADduce", width + hyphenGlyph->advance / 2, 100);
  ASSERT_GE(narrow->lineFragments().size(), 2u);
  EXPECT_EQ(narrow->lineFragments()[0].characters.end(), 2u);
}

// A TeX subset has no space glyph, and HarfBuzz drops a soft hyphen shaped
// with such a font, giving its place to the next letter: the soft hyphen
// stays a glyph of its own that draws nothing, and a line breaks there when
// the word's first part and the hyphen fit.
TEST(LayoutManager, ASoftHyphenInAFontWithoutASpaceGlyphIsAGlyphOfItsOwn) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kType1FontFile);
  std::shared_ptr<const Font> font(Font::FromData(ardix::testing::type1ProgramWithoutSpace(), 12));
  ASSERT_TRUE(font);
  // The case depends on this: with a space glyph the shaper would have something to put in the
  // soft hyphen's place.
  ASSERT_FALSE(font->glyphForCharacter(' '));
  const AttributedString text =
      AttributedString::FromUTF8("pro\u00ADduce", {{std::string(NSFontAttributeName), font}});
  const ShapedParagraph shaped =
      ShapeParagraph(text, {0, text.length()}, WritingDirection::leftToRight);
  // Starting at -1 makes a missing glyph show. If no glyph came back for character 3, the
  // comparison with 0 would fail instead of passing by chance.
  double softHyphen = -1;
  double letter = -1;
  for (const ShapedGlyph &glyph : shaped.glyphs) {
    if (glyph.character == 3) softHyphen = glyph.advance;
    if (glyph.character == 4) letter = glyph.advance;
  }
  EXPECT_EQ(softHyphen, 0);
  // The letter after the soft hyphen keeps its full advance, so the empty glyph has not taken its
  // place or its width.
  EXPECT_NEAR(letter, font->advanceOfCharacter('d'), 0.01);

  const double pro =
      font->advanceOfCharacter('p') + font->advanceOfCharacter('r') + font->advanceOfCharacter('o');
  const double hyphen = font->advanceOfCharacter('-');
  std::vector<std::unique_ptr<TextContainer>> containers;
  // Room for the first part and a hyphen with half a point to spare, but not for the whole word.
  // The line must end after the soft hyphen, at character 4.
  containers.push_back(std::make_unique<TextContainer>(pro + hyphen + 0.5, 100));
  containers.back()->setLineFragmentPadding(0);
  const std::unique_ptr<LayoutManager> manager =
      layOut(font, "pro\u00ADduce", std::move(containers));
  ASSERT_GE(manager->lineFragments().size(), 2u);
  EXPECT_EQ(manager->lineFragments()[0].characters.end(), 4u);
}

}  // namespace ardix::platform
