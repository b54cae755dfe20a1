/*
 * Equality of attribute values and dictionaries, and typed reads that turn a dictionary entry into
 * a font, style, attachment, colour or number. TextAttributesEqual pairs the entries of two
 * dictionaries and hands their values to TextAttributeValuesEqual, which chooses a comparison by
 * the kind held. The readers look up a key and then ask the variant for the kind they want, so an
 * absent key and a value of another kind end alike. No state is kept between calls.
 */
#include "platform/text/TextAttributes.h"

#include "platform/text/Font.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ardix::platform {

namespace {

bool colorsEqual(const CanvasColor &a, const CanvasColor &b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

}  // namespace

bool TextAttributeValuesEqual(const TextAttributeValue &a, const TextAttributeValue &b) {
  // The std::get in the visitor relies on both sides holding the same kind and would throw
  // otherwise. An integer 1 and a double 1.0 therefore differ.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto &left) -> bool {
        using Value = std::decay_t<decltype(left)>;
        const Value &right = std::get<Value>(b);
        if constexpr (std::is_same_v<Value, std::shared_ptr<const Font>>) {
          if (left == right) return true;
          if (!left || !right) return false;
          return left->isSameFace(*right) && left->pointSize() == right->pointSize();
        } else if constexpr (std::is_same_v<Value, CanvasColor>) {
          return colorsEqual(left, right);
        } else if constexpr (std::is_same_v<Value, std::shared_ptr<const ParagraphStyle>> ||
                             std::is_same_v<Value, TextBlob>) {
          // Two nulls are equal here; past this line a single null is unequal, and otherwise the
          // contents decide.
          if (left == right) return true;
          return left && right && *left == *right;
        } else {
          // Attachments and text blocks come here as shared pointers and compare by address. A NaN
          // double is unequal even to itself.
          return left == right;
        }
      },
      a);
}

std::optional<double> TextAttributeNumber(const TextAttributeValue &value) {
  if (const auto *integer = std::get_if<int64_t>(&value)) return static_cast<double>(*integer);
  if (const auto *real = std::get_if<double>(&value)) return *real;
  return std::nullopt;
}

bool TextAttributesEqual(const TextAttributes &a, const TextAttributes &b) {
  if (a.size() != b.size()) return false;
  // Both maps iterate in the same key order and have the same size, so testing one end is enough.
  for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
    if (left->first != right->first || !TextAttributeValuesEqual(left->second, right->second)) {
      return false;
    }
  }
  return true;
}

std::shared_ptr<const Font> FontAttribute(const TextAttributes &attributes) {
  auto found = attributes.find(NSFontAttributeName);
  if (found == attributes.end()) return nullptr;
  const auto *font = std::get_if<std::shared_ptr<const Font>>(&found->second);
  return font != nullptr ? *font : nullptr;
}

std::shared_ptr<const ParagraphStyle> ParagraphStyleAttribute(const TextAttributes &attributes) {
  auto found = attributes.find(NSParagraphStyleAttributeName);
  if (found == attributes.end()) return nullptr;
  const auto *style = std::get_if<std::shared_ptr<const ParagraphStyle>>(&found->second);
  return style != nullptr ? *style : nullptr;
}

std::optional<CanvasColor> ColorAttribute(const TextAttributes &attributes, std::string_view key) {
  auto found = attributes.find(key);
  if (found == attributes.end()) return std::nullopt;
  if (const auto *cmyk = std::get_if<DeviceCMYKColor>(&found->second)) {
    auto ink = [](double value) {
      return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    };
    // Black scales what each ink leaves: cyan 0.5 with black 0.2 gives red 0.5 * 0.8 = 0.4. Inks
    // that are not finite count as 0.
    const double white = 1 - ink(cmyk->black);
    return CanvasColor{(1 - ink(cmyk->cyan)) * white, (1 - ink(cmyk->magenta)) * white,
                       (1 - ink(cmyk->yellow)) * white,
                       std::isfinite(cmyk->alpha) ? cmyk->alpha : 1};
  }
  const auto *color = std::get_if<CanvasColor>(&found->second);
  if (color == nullptr) return std::nullopt;
  return *color;
}

std::optional<double> NumberAttribute(const TextAttributes &attributes, std::string_view key) {
  auto found = attributes.find(key);
  if (found == attributes.end()) return std::nullopt;
  std::optional<double> number = TextAttributeNumber(found->second);
  if (number && !std::isfinite(*number)) return std::nullopt;
  return number;
}

std::shared_ptr<const TextAttachment> AttachmentAttribute(const TextAttributes &attributes) {
  auto found = attributes.find(NSAttachmentAttributeName);
  if (found == attributes.end()) return nullptr;
  const auto *attachment = std::get_if<std::shared_ptr<const TextAttachment>>(&found->second);
  return attachment != nullptr ? *attachment : nullptr;
}

}  // namespace ardix::platform
