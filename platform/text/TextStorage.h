#pragma once

// The text a layout manager lays out. Every change to it raises its change
// count, after which the layout manager lays the text out again on the next
// query.

#include "platform/text/AttributedString.h"

namespace ardix::platform {

class TextStorage : public AttributedString {
 public:
  TextStorage() = default;
  explicit TextStorage(AttributedString text) : AttributedString(std::move(text)) {}
};

}  // namespace ardix::platform
