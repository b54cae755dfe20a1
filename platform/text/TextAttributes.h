#pragma once

// The values attributed text carries and the names of the standard
// attributes. Keys are free: besides the standard names below, callers keep
// their own ("DV" keys) beside them.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/canvas/CanvasTypes.h"
#include "platform/text/ParagraphStyle.h"

namespace ardix::platform {

class Canvas;
class Font;

// Standard attribute names and their stored keys.
inline constexpr std::string_view NSFontAttributeName = "NSFont";
inline constexpr std::string_view NSForegroundColorAttributeName = "NSColor";
inline constexpr std::string_view NSBackgroundColorAttributeName = "NSBackgroundColor";
inline constexpr std::string_view NSStrokeColorAttributeName = "NSStrokeColor";
// Percent of the font size; negative fills and strokes, positive only
// strokes, 0 only fills.
inline constexpr std::string_view NSStrokeWidthAttributeName = "NSStrokeWidth";
inline constexpr std::string_view NSBaselineOffsetAttributeName = "NSBaselineOffset";
// Integer: positive raises by superscript steps, negative lowers.
inline constexpr std::string_view NSSuperscriptAttributeName = "NSSuperScript";
inline constexpr std::string_view NSKernAttributeName = "NSKern";
inline constexpr std::string_view NSUnderlineStyleAttributeName = "NSUnderline";
inline constexpr std::string_view NSUnderlineColorAttributeName = "NSUnderlineColor";
inline constexpr std::string_view NSStrikethroughStyleAttributeName = "NSStrikethrough";
inline constexpr std::string_view NSStrikethroughColorAttributeName = "NSStrikethroughColor";
inline constexpr std::string_view NSParagraphStyleAttributeName = "NSParagraphStyle";
inline constexpr std::string_view NSGlyphInfoAttributeName = "NSGlyphInfo";
inline constexpr std::string_view NSAttachmentAttributeName = "NSAttachment";
inline constexpr std::string_view NSShadowAttributeName = "NSShadow";
// A text block (table cell) for paragraphs whose style names none.
inline constexpr std::string_view NSTextBlockAttributeName = "NSTextBlock";

// Underline and strike-through styles: the line in the low byte (1 single,
// 2 thick, 9 double), the pattern above it.
inline constexpr int64_t kUnderlineStyleSingle = 0x01;
inline constexpr int64_t kUnderlineStyleThick = 0x02;
inline constexpr int64_t kUnderlineStyleDouble = 0x09;
inline constexpr int64_t kUnderlinePatternDot = 0x0100;
inline constexpr int64_t kUnderlinePatternDash = 0x0200;

// The character an inline attachment stands on.
inline constexpr char16_t kAttachmentCharacter = 0xFFFC;

// A glyph shown in place of the characters of its range.
struct GlyphInfo {
  uint32_t glyph = 0;
  std::string glyphName;
  std::u16string baseString;
  bool operator==(const GlyphInfo &) const = default;
};

// A colour given as device CMYK inks (each 0..1) with alpha, as documents
// specify process colours. Read through ColorAttribute it is the RGB colour
// of those inks.
struct DeviceCMYKColor {
  double cyan = 0;
  double magenta = 0;
  double yellow = 0;
  double black = 0;
  double alpha = 1;
  bool operator==(const DeviceCMYKColor &) const = default;
};

// An inline object drawn in the line on U+FFFC: its size, how far its bottom
// lies below (negative) or above the baseline, and how it draws itself into
// the rectangle it is given (canvas coordinates, y downwards).
struct TextAttachment {
  double width = 0;
  double height = 0;
  double baselineOffset = 0;
  std::function<void(Canvas &, const CanvasRect &)> draw;
  // What the attachment holds, for callers that read it back.
  std::shared_ptr<const std::vector<uint8_t>> contents;
};

// A table that text blocks lay their paragraphs out in, with the border
// drawn around its cells.
struct TextTable {
  int32_t numberOfColumns = 0;
  double border[4] = {0, 0, 0, 0};  // by TextBlock::Edge
  CanvasColor borderColor[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
};

// A cell of a table holding the paragraphs whose style names it: its place
// and spans, the width and least height of its content (0: shared out by
// the table), padding, border widths and colours, background, and where the
// content sits in a cell taller than it.
struct TextBlock {
  enum Edge { minX = 0, minY = 1, maxX = 2, maxY = 3 };
  // At the top, in the middle or at the bottom of the cell; baseline
  // alignment sets the content at the top.
  enum VerticalAlignment {
    topAlignment = 0,
    middleAlignment = 1,
    bottomAlignment = 2,
    baselineAlignment = 3
  };
  std::shared_ptr<const TextTable> table;
  int32_t startingRow = 0;
  int32_t startingColumn = 0;
  int32_t rowSpan = 1;
  int32_t columnSpan = 1;
  double contentWidth = 0;
  bool contentWidthIsPercent = false;  // percent of the container's width
  double contentHeight = 0;
  double padding[4] = {0, 0, 0, 0};
  double border[4] = {0, 0, 0, 0};
  CanvasColor borderColor[4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  bool hasBackground = false;
  CanvasColor backgroundColor{1, 1, 1, 1};
  int32_t verticalAlignment = topAlignment;
};

// A shadow cast by the glyphs of the range.
struct TextShadow {
  CanvasShadow shadow;
  bool operator==(const TextShadow &other) const {
    return shadow.offset.x == other.shadow.offset.x && shadow.offset.y == other.shadow.offset.y &&
           shadow.blurRadius == other.shadow.blurRadius &&
           shadow.color.red == other.shadow.color.red &&
           shadow.color.green == other.shadow.color.green &&
           shadow.color.blue == other.shadow.color.blue &&
           shadow.color.alpha == other.shadow.color.alpha;
  }
};

// A shared immutable block of bytes (colour records, packed model data).
using TextBlob = std::shared_ptr<const std::vector<uint8_t>>;

// One attribute value. Numbers are kept as integers or doubles as they were
// made; shared values compare by identity, the others by value.
using TextAttributeValue =
    std::variant<std::shared_ptr<const Font>, CanvasColor, int64_t, double, std::string,
                 std::shared_ptr<const ParagraphStyle>, GlyphInfo,
                 std::shared_ptr<const TextAttachment>, std::shared_ptr<const TextBlock>,
                 TextShadow, TextBlob, DeviceCMYKColor>;

bool TextAttributeValuesEqual(const TextAttributeValue &a, const TextAttributeValue &b);

// The value when it is a finite number, else the fallback: numbers from
// documents reach the layout and the drawing library only finite.
inline double FiniteOr(double value, double fallback = 0) {
  return std::isfinite(value) ? value : fallback;
}

// The number held by a value (integer or double); nothing for other kinds.
std::optional<double> TextAttributeNumber(const TextAttributeValue &value);

// Orders keys as std::less<> orders strings (byte by byte, unsigned, the
// shorter first where one begins the other), compared in line eight bytes
// at a time: keys are short and mostly differ within their first bytes
// past a shared "NS" or "DV", where a call to memcmp for each comparison
// cost more than the comparison itself.
struct TextAttributeKeyLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    size_t index = 0;
    for (; index + 8 <= common; index += 8) {
      uint64_t left;
      uint64_t right;
      std::memcpy(&left, a.data() + index, 8);
      std::memcpy(&right, b.data() + index, 8);
      if (left != right) {
        // The first byte most significant, as the bytes are ordered.
        if constexpr (std::endian::native == std::endian::little) {
          left = __builtin_bswap64(left);
          right = __builtin_bswap64(right);
        }
        return left < right;
      }
    }
    for (; index < common; ++index) {
      const auto left = static_cast<unsigned char>(a[index]);
      const auto right = static_cast<unsigned char>(b[index]);
      if (left != right) return left < right;
    }
    return a.size() < b.size();
  }
};

using TextAttributes = std::map<std::string, TextAttributeValue, TextAttributeKeyLess>;

bool TextAttributesEqual(const TextAttributes &a, const TextAttributes &b);

// Typed reads of a dictionary; null or nothing when the key is absent or
// holds another kind.
std::shared_ptr<const Font> FontAttribute(const TextAttributes &attributes);
std::shared_ptr<const ParagraphStyle> ParagraphStyleAttribute(const TextAttributes &attributes);
// A device CMYK colour gives its RGB colour.
std::optional<CanvasColor> ColorAttribute(const TextAttributes &attributes, std::string_view key);
// A number attribute; nothing when absent, of another kind or not finite.
std::optional<double> NumberAttribute(const TextAttributes &attributes, std::string_view key);
std::shared_ptr<const TextAttachment> AttachmentAttribute(const TextAttributes &attributes);

}  // namespace ardix::platform
