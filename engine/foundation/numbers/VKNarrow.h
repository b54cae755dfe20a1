#pragma once

// Checked narrowing of numbers read from files (sizes, counts, offsets,
// object numbers) into the integer types that hold them. A value that the
// target cannot hold is refused instead of wrapping, so a reader can reject
// it before it reaches an allocation, an index or a loop bound.
//
// Integer sources convert when the target holds the exact value, whatever
// the signs of the two types. Floating-point sources are truncated toward
// zero first, as a cast would; NaN, infinities and values whose truncation
// lies outside the target are refused.

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

template <typename To, typename From>
std::optional<To> VKNarrow(From value) {
  static_assert(std::is_integral_v<To> && !std::is_same_v<To, bool>,
                "VKNarrow converts to integer types");
  static_assert(
      (std::is_integral_v<From> && !std::is_same_v<From, bool>) || std::is_floating_point_v<From>,
      "VKNarrow converts integers and floating-point numbers");
  if constexpr (std::is_integral_v<From>) {
    if (!std::in_range<To>(value)) return std::nullopt;
    return static_cast<To>(value);
  } else {
    if (!std::isfinite(value)) return std::nullopt;
    const From whole = std::trunc(value);
    // Both bounds are powers of two (or 0), so they are exact in any
    // floating-point type.
    constexpr int kDigits = std::numeric_limits<To>::digits;
    const From upper = std::ldexp(From{1}, kDigits);
    const From lower = std::is_signed_v<To> ? -upper : From{0};
    if (!(whole >= lower && whole < upper)) return std::nullopt;
    return static_cast<To>(whole);
  }
}

// As above, storing the value in *out; false, with *out unchanged, when the
// target cannot hold it.
template <typename To, typename From>
bool VKNarrow(From value, To *out) {
  const std::optional<To> narrowed = VKNarrow<To>(value);
  if (!narrowed) return false;
  *out = *narrowed;
  return true;
}
