#pragma once

// Plain-text lookups in written XML and the output of a shell command, for
// tests that check written parts without parsing them.

#include <string>

#include "testing/ToolOutput.h"

namespace ardix::testing {

inline size_t countOf(const std::string &text, const std::string &piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// The value of the first attribute name at or after the text from; "?"
// when there is none.
inline std::string attributeAfter(const std::string &text, const std::string &from,
                                  const char *name) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "?";
  const std::string key = std::string(" ") + name + "=\"";
  const size_t at = text.find(key, start);
  if (at == std::string::npos) return "?";
  const size_t valueStart = at + key.size();
  return text.substr(valueStart, text.find('"', valueStart) - valueStart);
}

inline std::string attributeOf(const std::string &text, const char *name) {
  return attributeAfter(text, "", name);
}

}  // namespace ardix::testing
