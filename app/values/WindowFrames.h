#pragma once

// The sizes of windows remembered by name: a document window is named
// after its file's path, so each file opens again at the size its window
// had when it was last closed. Kept in the standard settings under
// "windowFrame " + name as "WIDTH HEIGHT". Only the size is kept: a GTK 4
// window cannot place itself, the window manager does.

#include <optional>
#include <string>

namespace WindowFrames {

struct Size {
  int width = 0;
  int height = 0;
};

// The smallest and largest sizes kept; a stored size outside them (or a
// text that is no size) reads as none.
inline constexpr int kMinimumSide = 100;
inline constexpr int kMaximumSide = 32768;

std::string settingsKey(const std::string &name);
// The size kept for the name; none for an empty name or nothing usable.
std::optional<Size> savedSize(const std::string &name);
// Keeps the size for the name; an empty name or a size outside the bounds
// is not kept.
void saveSize(const std::string &name, int width, int height);

}  // namespace WindowFrames
