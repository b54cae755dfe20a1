#pragma once

// The options of one conversion: text keys to numbers or texts. Every key is
// optional; the readers of a key say what its absence means. A Boolean is the
// number 1 or 0, so every reader takes it with integer() whether the caller
// gave a flag or a count.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

class DSConversionOptions {
 public:
  using Value = std::variant<int64_t, double, std::string>;

  void set(const std::string &key, Value value) { values_[key] = std::move(value); }
  void remove(const std::string &key) { values_.erase(key); }
  bool contains(const std::string &key) const { return values_.count(key) != 0; }

  // A number as an integer (a double is truncated); absent for a text or a
  // missing key.
  std::optional<int64_t> integer(const std::string &key) const;
  // A number as a double; absent for a text or a missing key.
  std::optional<double> number(const std::string &key) const;
  // A text; absent for a number or a missing key.
  std::optional<std::string> text(const std::string &key) const;

 private:
  std::map<std::string, Value> values_;
};
