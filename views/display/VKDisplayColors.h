#pragma once

// Text colours of the display text: the text-system colour plus, under a
// data key, an 80-byte record of the document colour and, under an id key,
// its swatch id, so that later steps and exporters can read it back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/text/AttributedString.h"

class VKColor;

// 80 bytes, little-endian as in memory.
struct VKDisplayColorRecord {
  int32_t colorID = 0;  // -3 for the clear colour
  int32_t unused = 0;
  double cyan = 0;
  double magenta = 0;
  double yellow = 0;
  double black = 0;
  double alpha = 0;
  double ownTint = 0;
  double ownAlpha = 0;
  double appliedTint = 0;
  uint8_t flags = 0;  // 1: a colour is set; 2: transparent
  uint8_t padding[7] = {};
};
static_assert(sizeof(VKDisplayColorRecord) == 80);

constexpr int32_t kVKClearColorID = -3;

// The record stored under the key at the index; nothing when none.
std::optional<VKDisplayColorRecord> VKDisplayColorRecordAt(
    const ardix::platform::AttributedString &text, std::string_view dataKey, size_t index);

// Applies the colour (or, without one, the tint over the colour already
// there) to the range under the attribute name, with its record and id.
void VKApplyDisplayColor(ardix::platform::AttributedString &text, ardix::platform::TextRange range,
                         std::string_view attributeName, const VKColor *color,
                         std::string_view dataKey, std::string_view idKey, double tint,
                         bool forceClear);
// The attributes VKApplyDisplayColor gives a range whose first character
// holds the current record (nothing when it holds none), handed to add in
// the order they are applied; none where the colour stays.
void VKDisplayColorChanges(
    const std::optional<VKDisplayColorRecord> &current, std::string_view attributeName,
    const VKColor *color, std::string_view dataKey, std::string_view idKey, double tint,
    bool forceClear,
    const std::function<void(std::string_view, ardix::platform::TextAttributeValue)> &add);

// The named colour of full process values, when they are one: black, white,
// cyan, magenta, yellow, red, green, blue.
std::optional<ardix::platform::CanvasColor> VKNamedProcessColor(double cyan, double magenta,
                                                                double yellow, double black);
