/*
 * Gives ranges of text a drawing colour and keeps beside it, as raw bytes in the text's own
 * attributes, the process values behind it, so that a later tint can start from them.
 * VKApplyDisplayColor reads the record at the start of the range and hands it to
 * VKDisplayColorChanges, which works out the new attributes and passes them to a callback that
 * writes them. The calculation does not touch the text itself, and nothing is kept between calls
 * except in the text.
 */
#include "views/display/VKDisplayColors.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "views/VKItemDrawing.h"

using ardix::platform::AttributedString;
using ardix::platform::CanvasColor;
using ardix::platform::TextAttributeValue;
using ardix::platform::TextBlob;
using ardix::platform::TextRange;

std::optional<VKDisplayColorRecord> VKDisplayColorRecordAt(const AttributedString &text,
                                                           std::string_view dataKey, size_t index) {
  const TextAttributeValue *value = text.attribute(dataKey, index);
  if (value == nullptr) return std::nullopt;
  const auto *blob = std::get_if<TextBlob>(value);
  // The size must match exactly before the copy below, or it would read past a shorter blob.
  if (blob == nullptr || *blob == nullptr || (*blob)->size() != sizeof(VKDisplayColorRecord))
    return std::nullopt;
  VKDisplayColorRecord record;
  std::memcpy(&record, (*blob)->data(), sizeof record);
  return record;
}

// The comparisons are exact: black 0.999 or any mix with some black gives nothing, and so do cyan,
// magenta and yellow all at 1.
std::optional<CanvasColor> VKNamedProcessColor(double c, double m, double y, double k) {
  if (c == 0 && m == 0 && y == 0 && k == 1) return CanvasColor{0, 0, 0, 1};
  if (k != 0) return std::nullopt;
  if (c == 0 && m == 0 && y == 0) return CanvasColor{1, 1, 1, 1};
  if (c == 1 && m == 0 && y == 0) return CanvasColor{0, 1, 1, 1};
  if (c == 0 && m == 1 && y == 0) return CanvasColor{1, 0, 1, 1};
  if (c == 0 && m == 0 && y == 1) return CanvasColor{1, 1, 0, 1};
  if (c == 0 && m == 1 && y == 1) return CanvasColor{1, 0, 0, 1};
  if (c == 1 && m == 0 && y == 1) return CanvasColor{0, 1, 0, 1};
  if (c == 1 && m == 1 && y == 0) return CanvasColor{0, 0, 1, 1};
  return std::nullopt;
}

void VKApplyDisplayColor(AttributedString &text, TextRange range, std::string_view attributeName,
                         const VKColor *color, std::string_view dataKey, std::string_view idKey,
                         double tint, bool forceClear) {
  range = range.clampedTo(text.length());
  // After clamping, a range with length left starts inside the text, so its location can be used
  // as an index below.
  if (range.length == 0) return;
  VKDisplayColorChanges(VKDisplayColorRecordAt(text, dataKey, range.location), attributeName, color,
                        dataKey, idKey, tint, forceClear,
                        [&](std::string_view key, TextAttributeValue value) {
                          text.addAttribute(key, std::move(value), range);
                        });
}

void VKDisplayColorChanges(const std::optional<VKDisplayColorRecord> &current,
                           std::string_view attributeName, const VKColor *color,
                           std::string_view dataKey, std::string_view idKey, double tint,
                           bool forceClear,
                           const std::function<void(std::string_view, TextAttributeValue)> &add) {
  // The tint is a percentage, 50 giving 0.5, and -1 stands for no tint, giving 1.0.
  const double applied = tint == -1 ? 1.0 : tint / 100;
  if (!current && color == nullptr) return;

  VKDisplayColorRecord record;
  if (color != nullptr) {
    record.flags = 1;
    if (color->colorData.flags & kVKColorFlagNoColor) record.flags |= 2;
    record.colorID = color->colorData.colorID;
    record.ownTint = color->colorData.tint;
    record.ownAlpha = color->colorData.alpha;
    record.appliedTint = applied;
    VKCMYKFromNSColor(color, color->nsColor(), &record.cyan, &record.magenta, &record.yellow,
                      &record.black, &record.alpha);
  }
  if (current && (current->flags & 1)) {
    if (color == nullptr) {
      record = *current;
      record.appliedTint = applied;
    }
    // Stops a repeated tint from adding up. Cyan 0.8 tinted at 50 is stored as 0.4 with applied
    // tint 0.5; the same call again without a colour finds both equal and adds nothing.
    if (record.cyan == current->cyan && record.magenta == current->magenta &&
        record.yellow == current->yellow && record.black == current->black &&
        applied == current->appliedTint)
      return;
    if (applied != 1.0) {
      record.cyan *= applied;
      record.magenta *= applied;
      record.yellow *= applied;
      record.black *= applied;
    }
  }
  // Reached without a colour when the current record has none set either: the text becomes opaque
  // black, and the flag stays unset.
  if ((record.flags & 1) == 0) {
    record.black = 1;
    record.alpha = 1;
    record.ownTint = 1;
    record.ownAlpha = 1;
    record.appliedTint = 1;
  }

  CanvasColor shown{0, 0, 0, 1};
  if ((record.flags & 2) || forceClear) {
    // The stored clear record is known by its id, not by flag 2, which is dropped here.
    record = VKDisplayColorRecord();
    record.colorID = kVKClearColorID;
    record.ownTint = 1.0;
    record.appliedTint = 1;
    record.flags = 1;
    shown = CanvasColor{0, 0, 0, 0};
  } else if (auto named = applied == 1.0 ? VKNamedProcessColor(record.cyan, record.magenta,
                                                               record.yellow, record.black)
                                         : std::nullopt) {
    // Tinted values skip this and, without a colour, use the formula below: cyan 0.4 alone gives
    // red 0.6, green 1, blue 1.
    shown = *named;
  } else if (color != nullptr && VKCanvasColorOf(color, &shown)) {
    // The colour's own display colour.
  } else {
    // Device CMYK, naively to RGB.
    shown = CanvasColor{(1 - record.cyan) * (1 - record.black),
                        (1 - record.magenta) * (1 - record.black),
                        (1 - record.yellow) * (1 - record.black), record.alpha};
  }

  add(attributeName, shown);
  if (record.colorID != 0) add(idKey, static_cast<int64_t>(record.colorID));
  // The blob owns a copy of exactly the record's size, which VKDisplayColorRecordAt requires when
  // reading it back.
  auto bytes = std::make_shared<std::vector<uint8_t>>(sizeof record);
  std::memcpy(bytes->data(), &record, sizeof record);
  add(dataKey, TextBlob(bytes));
}
