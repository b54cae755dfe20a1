/*
 * Keeps window sizes as text in the standard settings and reads them back. Saving and reading
 * build the key the same way and check the same bounds, so a size accepted by saveSize parses
 * again in savedSize. A stored text is taken whole or not at all.
 */
#include "app/values/WindowFrames.h"

#include <charconv>

#include "app/values/UserDefaults.h"

namespace WindowFrames {

namespace {

bool inBounds(int side) { return side >= kMinimumSide && side <= kMaximumSide; }

// Moves the cursor past the number only on success; an overflow or a leading space fails.
std::optional<int> readSide(const char *&cursor, const char *end) {
  int value = 0;
  const auto result = std::from_chars(cursor, end, value);
  if (result.ec != std::errc() || result.ptr == cursor) return std::nullopt;
  cursor = result.ptr;
  return value;
}

}  // namespace

std::string settingsKey(const std::string &name) { return "windowFrame " + name; }

std::optional<Size> savedSize(const std::string &name) {
  if (name.empty()) return std::nullopt;
  const std::optional<std::string> text = UserDefaults::standard().stringForKey(settingsKey(name));
  if (!text) return std::nullopt;
  const char *cursor = text->data();
  const char *end = cursor + text->size();
  const std::optional<int> width = readSide(cursor, end);
  if (!width || cursor == end || *cursor != ' ') return std::nullopt;
  ++cursor;
  const std::optional<int> height = readSide(cursor, end);
  // "800 600x" fails here because the cursor stops before the x.
  if (!height || cursor != end || !inBounds(*width) || !inBounds(*height)) return std::nullopt;
  return Size{*width, *height};
}

void saveSize(const std::string &name, int width, int height) {
  if (name.empty() || !inBounds(width) || !inBounds(height)) return;
  UserDefaults::standard().set(settingsKey(name),
                               SettingValue(std::to_string(width) + " " + std::to_string(height)));
}

}  // namespace WindowFrames
