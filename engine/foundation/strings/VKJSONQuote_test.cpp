/*
 * Compares whole quoted literals, from the empty text to control bytes and UTF-8.
 */
#include "engine/foundation/strings/VKJSONQuote.h"

#include <gtest/gtest.h>

TEST(VKJSONQuote, EscapesWhatJSONRequiresAndPassesTheRest) {
  struct Case {
    // A view carries its length, so the case starting with a 0 byte is not cut to nothing.
    std::string_view text;
    const char *quoted;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"1\n2\r3\t4", "\"1\\n2\\r3\\t4\""},
      {std::string_view("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"caf\xc3\xa9 \x7f", "\"caf\xc3\xa9 \x7f\""},
  };
  for (const Case &c : cases) EXPECT_EQ(VKJSONQuoted(c.text), c.quoted) << c.quoted;
}
