#pragma once

#include <string>
#include <string_view>

// The text as a JSON string literal, quotes included: quote and backslash
// escaped, line feed, carriage return and tab as their short escapes, other
// control bytes as \u00XX. Bytes from 0x20 up pass through unchanged, so UTF-8
// text stays UTF-8; the caller owns its validity.
std::string VKJSONQuoted(std::string_view text);
