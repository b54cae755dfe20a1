#pragma once

// The names and image names of a document's intent (the facade's 32-bit
// value): 0 "Print", 1 "Web", 2 "Mobile", 3 "Unknown"; any other value is
// "ERROR" with the image of the unknown intent.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Intent {

inline constexpr std::array<uint32_t, 4> allCases = {0, 1, 2, 3};

std::string localizedName(uint32_t intent);
// "intent_print", "intent_web", "intent_mobile", "intent_unknown".
std::string imageName(uint32_t intent);
// The value as its decimal text, and back (any 32-bit value survives).
std::string encoded(uint32_t intent);
std::optional<uint32_t> decoded(const std::string &text);

}  // namespace Intent
