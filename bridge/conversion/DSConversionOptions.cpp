/*
 * Looks a key up and hands its value out as the kind the caller asks for. A missing key and a
 * value of the wrong kind both give nullopt, so only contains() tells them apart. Lookups use
 * find(), as operator[] would insert the key.
 */
#include "bridge/conversion/DSConversionOptions.h"

#include <cmath>

std::optional<int64_t> DSConversionOptions::integer(const std::string &key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  if (const auto *value = std::get_if<int64_t>(&found->second)) return *value;
  if (const auto *value = std::get_if<double>(&found->second)) {
    // Out-of-range doubles and NaN would be undefined as integers.
    if (!std::isfinite(*value) || std::fabs(*value) >= 9.0e18) return std::nullopt;
    // The cast drops the fraction towards zero: 2.9 gives 2, -2.9 gives -2.
    return static_cast<int64_t>(*value);
  }
  return std::nullopt;
}

std::optional<double> DSConversionOptions::number(const std::string &key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  if (const auto *value = std::get_if<double>(&found->second)) return *value;
  // Integers beyond 2^53 may be rounded here.
  if (const auto *value = std::get_if<int64_t>(&found->second)) return static_cast<double>(*value);
  return std::nullopt;
}

std::optional<std::string> DSConversionOptions::text(const std::string &key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  if (const auto *value = std::get_if<std::string>(&found->second)) return *value;
  return std::nullopt;
}
