#pragma once

// The few pieces of JSON text the application writes itself (edition info,
// the developer tool's tables, the analytics log): quoted strings and
// numbers. Whole documents are assembled by the callers.

#include <string>
#include <string_view>

// `text` as a JSON string with its quotes; control characters are escaped and
// bytes that are not UTF-8 become U+FFFD, so the result is always valid JSON.
std::string jsonQuoted(std::string_view text);

// The shortest decimal form that reads back as `value`; "null" when it is
// not finite.
std::string jsonNumber(double value);
