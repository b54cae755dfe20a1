#include "platform/text/TextShaping.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/TestFonts.h"

namespace ardix::platform {
namespace {

// Kept shaping is told from shaping done afresh by a glyph no font gives.
constexpr uint32_t kMarkedGlyph = 0xFFFF00;

// A paragraph's characters (each test its own, as the kept paragraphs are
// the thread's) in one dictionary holding the font.
AttributedString paragraphOf(const std::string &text, const std::shared_ptr<const Font> &font) {
  return AttributedString::FromUTF8(text, {{std::string(NSFontAttributeName), font}});
}

// Keeps the range's shaping with every glyph made the marked one plus mark.
void keepMarked(const AttributedString &text, TextRange range, uint32_t mark) {
  ShapedSegments segments;
  ShapedParagraph shaped = ShapeParagraph(text, range, WritingDirection::natural, false, &segments);
  for (ShapedGlyph &glyph : shaped.glyphs) glyph.glyph = kMarkedGlyph + mark;
  KeepShapedParagraph(text, range, WritingDirection::natural, false, shaped, segments);
}

// The mark of the kept shaping the range is given, or -1 when it was shaped
// afresh.
int keptMark(const AttributedString &text, TextRange range,
             WritingDirection direction = WritingDirection::natural) {
  ShapedSegments segments;
  const ShapedParagraph shaped = ShapeKeptParagraph(text, range, direction, false, &segments);
  if (shaped.glyphs.empty() || shaped.glyphs.front().glyph < kMarkedGlyph) return -1;
  return static_cast<int>(shaped.glyphs.front().glyph - kMarkedGlyph);
}

TEST(KeptParagraphs, GivenBackOnlyForTheSameCharactersInTheSameDictionaries) {
  std::shared_ptr<const Font> font(Font::WithFamily("DejaVu Sans", false, false, 12));
  ASSERT_TRUE(font);
  const AttributedString kept = paragraphOf("Kept paragraph one", font);
  keepMarked(kept, {0, kept.length()}, 1);

  // The same string, and the paragraph moved to another place of a text
  // that shares its dictionary (after a paragraph end, as it stood): the
  // kept glyphs, placed at the paragraph. The text before has a dictionary
  // of its own, so that the two are not joined into one run.
  EXPECT_EQ(keptMark(kept, {0, kept.length()}), 1);
  std::shared_ptr<const Font> smaller(Font::WithFamily("DejaVu Sans", false, false, 10));
  AttributedString second = paragraphOf("Before\n", smaller);
  second.append(kept);
  const TextRange secondRange{7, kept.length()};
  keepMarked(second, secondRange, 2);
  AttributedString moved = paragraphOf("Further on\n", smaller);
  moved.append(kept);
  const TextRange movedRange{11, kept.length()};
  ShapedSegments segments;
  const ShapedParagraph shaped =
      ShapeKeptParagraph(moved, movedRange, WritingDirection::natural, false, &segments);
  ASSERT_FALSE(shaped.glyphs.empty());
  EXPECT_EQ(shaped.glyphs.front().glyph, kMarkedGlyph + 2);
  EXPECT_EQ(shaped.glyphs.front().character, 11u);
  EXPECT_EQ(shaped.range.location, 11u);
  // Between other paragraph ends than the kept ones: shaped afresh.
  EXPECT_EQ(keptMark(kept, {0, kept.length()}), 1);
  moved.append(paragraphOf("\nAfter", smaller));
  EXPECT_EQ(keptMark(moved, movedRange), -1);

  // Shaped afresh: an equal dictionary that is not the same one, other
  // characters, another direction, a range that is not a whole paragraph.
  EXPECT_EQ(keptMark(paragraphOf("Kept paragraph one", font), {0, kept.length()}), -1);
  AttributedString changed = kept;
  changed.replaceCharacters({0, 1}, u"k");
  EXPECT_EQ(keptMark(changed, {0, changed.length()}), -1);
  EXPECT_EQ(keptMark(kept, {0, kept.length()}, WritingDirection::rightToLeft), -1);
  AttributedString longer = kept;
  longer.append(paragraphOf(" and more", font));
  EXPECT_EQ(keptMark(longer, {0, kept.length()}), -1);
}

TEST(KeptParagraphs, TheLastKeptWinsAndTheOldestGoFirst) {
  std::shared_ptr<const Font> font(Font::WithFamily("DejaVu Sans", false, false, 12));
  ASSERT_TRUE(font);
  const AttributedString twice = paragraphOf("Kept twice", font);
  keepMarked(twice, {0, twice.length()}, 1);
  keepMarked(twice, {0, twice.length()}, 2);
  EXPECT_EQ(keptMark(twice, {0, twice.length()}), 2);

  // Some hundreds of paragraphs kept after it push it out, with the oldest
  // of them; each of the rest gives its own shaping back.
  const AttributedString first = paragraphOf("Kept first of many", font);
  keepMarked(first, {0, first.length()}, 3);
  std::vector<AttributedString> others;
  for (uint32_t index = 0; index < 300; ++index) {
    others.push_back(paragraphOf("Other " + std::to_string(index), font));
    keepMarked(others.back(), {0, others.back().length()}, 100 + index);
  }
  EXPECT_EQ(keptMark(first, {0, first.length()}), -1);
  for (const uint32_t index : {0u, 200u, 299u}) {
    const AttributedString &other = others[index];
    EXPECT_EQ(keptMark(other, {0, other.length()}), index == 0 ? -1 : static_cast<int>(100 + index))
        << index;
  }

  // So does a paragraph that takes nearly all the characters kept, and it
  // goes in its turn for the next one.
  const AttributedString small = paragraphOf("Kept before the long one", font);
  keepMarked(small, {0, small.length()}, 5);
  const AttributedString large = paragraphOf(std::string(size_t{1} << 15, 'x'), font);
  keepMarked(large, {0, large.length()}, 6);
  EXPECT_EQ(keptMark(small, {0, small.length()}), -1);
  EXPECT_EQ(keptMark(large, {0, large.length()}), 6);
  const AttributedString after = paragraphOf("Kept after the long one", font);
  keepMarked(after, {0, after.length()}, 7);
  EXPECT_EQ(keptMark(large, {0, large.length()}), -1);
  EXPECT_EQ(keptMark(after, {0, after.length()}), 7);
  // The long one's characters went with it: the next one is kept beside.
  const AttributedString last = paragraphOf("Kept last", font);
  keepMarked(last, {0, last.length()}, 8);
  EXPECT_EQ(keptMark(after, {0, after.length()}), 7);
  EXPECT_EQ(keptMark(last, {0, last.length()}), 8);
}

// A paragraph given back is kept as the newest without a second copy: the
// ones kept after it go before it, and it is told as taken.
TEST(KeptParagraphs, OneGivenBackBecomesTheNewest) {
  std::shared_ptr<const Font> font(Font::WithFamily("DejaVu Sans", false, false, 12));
  ASSERT_TRUE(font);
  const AttributedString taken = paragraphOf("Taken again", font);
  keepMarked(taken, {0, taken.length()}, 1);
  std::vector<AttributedString> others;
  for (uint32_t index = 0; index < 255; ++index) {
    others.push_back(paragraphOf("Kept after " + std::to_string(index), font));
    keepMarked(others.back(), {0, others.back().length()}, 100 + index);
  }
  ShapedSegments segments;
  bool wasTaken = false;
  const ShapedParagraph shaped = ShapeKeptParagraph(
      taken, {0, taken.length()}, WritingDirection::natural, false, &segments, &wasTaken);
  EXPECT_TRUE(wasTaken);
  ASSERT_FALSE(shaped.glyphs.empty());
  EXPECT_EQ(shaped.glyphs.front().glyph, kMarkedGlyph + 1);
  const AttributedString later = paragraphOf("Kept later", font);
  keepMarked(later, {0, later.length()}, 2);
  EXPECT_EQ(keptMark(taken, {0, taken.length()}), 1);
  EXPECT_EQ(keptMark(others.front(), {0, others.front().length()}), -1);
  EXPECT_EQ(keptMark(others[1], {0, others[1].length()}), 101);
  EXPECT_EQ(keptMark(later, {0, later.length()}), 2);

  const AttributedString unknown = paragraphOf("Never kept", font);
  ShapeKeptParagraph(unknown, {0, unknown.length()}, WritingDirection::natural, false, &segments,
                     &wasTaken);
  EXPECT_FALSE(wasTaken);
}

// Shaping the runs of a table: the same word again, at another place, in
// another font, and a joining letter whose form its neighbours decide.
TEST(SegmentShaping, RepeatedSegmentsShapeAsTheyWouldAfresh) {
  std::shared_ptr<const Font> font(Font::WithFamily("DejaVu Sans", false, false, 12));
  ASSERT_TRUE(font);
  const auto shape = [](const AttributedString &text, TextRange range) {
    return ShapeParagraph(text, range, WritingDirection::natural);
  };

  // The word again further on: its glyphs, at its own characters.
  const AttributedString twice = paragraphOf("office\noffice", font);
  const ShapedParagraph first = shape(twice, {0, 6});
  const ShapedParagraph second = shape(twice, {7, 6});
  ASSERT_FALSE(first.glyphs.empty());
  ASSERT_EQ(first.glyphs.size(), second.glyphs.size());
  for (size_t index = 0; index < first.glyphs.size(); ++index) {
    EXPECT_EQ(second.glyphs[index].glyph, first.glyphs[index].glyph);
    EXPECT_EQ(second.glyphs[index].character, first.glyphs[index].character + 7);
    EXPECT_EQ(second.glyphs[index].shownCharacter, first.glyphs[index].shownCharacter + 7);
    EXPECT_DOUBLE_EQ(second.glyphs[index].advance, first.glyphs[index].advance);
  }

  // Fonts of other sizes, one made where a font let go may have stood.
  const auto widthIn = [&](double size) {
    std::shared_ptr<const Font> sized(Font::WithFamily("DejaVu Sans", false, false, size));
    double width = 0;
    for (const ShapedGlyph &glyph : shape(paragraphOf("office", sized), {0, 6}).glyphs)
      width += glyph.advance;
    return width;
  };
  const double twelve = widthIn(12);
  EXPECT_NEAR(widthIn(24), 2 * twelve, 0.01);
  EXPECT_NEAR(widthIn(18), 1.5 * twelve, 0.01);

  // An Arabic letter alone, then in a run of its own before another: joined
  // to it, it takes another form.
  const std::string beh = "\u0628";
  const ShapedParagraph alone = shape(paragraphOf(beh, font), {0, 1});
  AttributedString joined = paragraphOf(beh + beh, font);
  joined.addAttribute(NSKernAttributeName, 1.0, {0, 1});
  const ShapedParagraph together = shape(joined, {0, 2});
  ASSERT_EQ(alone.glyphs.size(), 1u);
  ASSERT_EQ(together.glyphs.size(), 2u);
  // Right to left: the first letter is the glyph drawn last.
  EXPECT_NE(together.glyphs.back().glyph, alone.glyphs.front().glyph);
}

}  // namespace
}  // namespace ardix::platform
