#pragma once

// How a paragraph is set: alignment, indents, line heights and spacing,
// direction, line breaking and tab stops. Values are shared immutably through
// the attributed string; copy one to change it.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardix::platform {

struct TextBlock;

enum class TextAlignment { left, right, center, justified, natural };
enum class WritingDirection { natural = -1, leftToRight = 0, rightToLeft = 1 };
enum class LineBreakMode {
  byWordWrapping,
  byCharWrapping,
  byClipping,
  byTruncatingHead,
  byTruncatingTail,
  byTruncatingMiddle,
};

// A tab stop. With column terminators it aligns the first of those
// characters at the location (a decimal tab); otherwise the text after the
// tab starts (left, natural, justified), is centred on (center) or ends
// (right) at the location.
struct TextTab {
  TextAlignment alignment = TextAlignment::left;
  double location = 0;
  std::u16string columnTerminators;
  // Free keys the text system does not read ("DVLeaderStrID" and such).
  std::map<std::string, double> options;

  bool operator==(const TextTab &) const = default;
};

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::natural;
  double firstLineHeadIndent = 0;
  double headIndent = 0;
  // Positive: from the leading edge; zero or negative: from the trailing
  // edge of the container.
  double tailIndent = 0;
  // Extra space between lines, added below each line.
  double lineSpacing = 0;
  double minimumLineHeight = 0;
  double maximumLineHeight = 0;   // 0: no maximum
  double lineHeightMultiple = 0;  // 0: none
  // Automatic leading as page-layout programs set it: a line is this factor
  // times the largest point size on it high (1.2 for 120 %), whatever the
  // fonts' own ascent, descent and line gap; 0 for the fonts' line heights.
  // The minimum, maximum and multiple still apply to the result.
  double pointSizeLeading = 0;
  double paragraphSpacing = 0;  // after the paragraph
  double paragraphSpacingBefore = 0;
  WritingDirection baseWritingDirection = WritingDirection::natural;
  LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
  std::vector<TextTab> tabStops = DefaultTabStops();
  double defaultTabInterval = 0;  // 0: no stops past the last tab stop
  // Above 0: a word that does not fit the line is broken with a hyphen
  // where the hyphenation patterns allow and its first part fits.
  float hyphenationFactor = 0;
  // The blocks the paragraph sits in, outermost first; the paragraph is laid
  // out in the last one (a table cell).
  std::vector<std::shared_ptr<const TextBlock>> textBlocks;

  bool operator==(const ParagraphStyle &) const = default;

  // Twelve left stops every 28 points, as a fresh paragraph style has.
  static std::vector<TextTab> DefaultTabStops();
};

}  // namespace ardix::platform
