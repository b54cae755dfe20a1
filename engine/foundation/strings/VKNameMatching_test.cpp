/*
 * Runs the prefix test, the last-word cut and the pair swap over small inputs with known results.
 * The inputs sit at the edges: empty texts, bytes outside ASCII, the length cap, the end of a pair
 * list and unknown directions. For the swap both the returned direction and the buffer are
 * compared, since a name without a match must stay unchanged.
 */
#include "engine/foundation/strings/VKNameMatching.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/strings/VKCString.h"

namespace {

TEST(VKNameMatching, HasPrefixIgnoringCase) {
  struct Case {
    const char *text;
    const char *prefix;
    bool expected;
  };
  const Case cases[] = {
      {"PANTONE 123 U", "pantone", true},
      {"Pantone", "PANTONE", true},
      {"PANTONE", "PANTONE ", false},
      {"PANTON", "PANTONE", false},
      {"Cyan", "", true},
      {"", "", true},
      {"\xC3\xA4x", "\xC3\x84", false},
      {"HKS 5 K", "hks", true},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKHasPrefixIgnoringCase(testCase.text, testCase.prefix), testCase.expected)
        << testCase.text << " / " << testCase.prefix;
  }
  // Only the first 1024 bytes of the text count.
  std::string text(1100, 'a');
  EXPECT_TRUE(VKHasPrefixIgnoringCase(text.c_str(), std::string(1024, 'A').c_str()));
  EXPECT_FALSE(VKHasPrefixIgnoringCase(text.c_str(), std::string(1025, 'A').c_str()));
}

TEST(VKNameMatching, LastWordKeepsItsBlank) {
  char out[kVKCStringBufferSize] = "junk";
  VKLastWord("PANTONE 123 U", out);
  EXPECT_STREQ(out, " U");
  // The buffer still holds " U" here, so the empty result shows that a text without a blank
  // overwrites what was there.
  VKLastWord("Black", out);
  EXPECT_STREQ(out, "");
  VKLastWord("trailing ", out);
  EXPECT_STREQ(out, " ");
}

TEST(VKNameMatching, SwapPairedName) {
  const VKNamePair pairs[] = {
      {"Process Cyan", "PANTONE Process Cyan"},
      {"Black", "Process Black"},
      {"", ""},
      {"After", "The end"},
  };
  struct Case {
    const char *name;
    int direction;
    int expected;
    const char *result;
  };
  // "PROCESS BLACK" with direction 2 matches a second member despite its case and becomes "Black";
  // "Process Black" with direction 1 is already in the wanted form and still returns 1.
  const Case cases[] = {
      {"black", kVKSwapToSecond, 1, "Process Black"},
      {"Process Black", kVKSwapToSecond, 1, "Process Black"},
      {"PROCESS BLACK", kVKSwapToFirst, 2, "Black"},
      {"Black", kVKSwapToFirst, 2, "Black"},
      {"Black", 3, 0, "Black"},
      {"Process Black", 0, 0, "Process Black"},
      {"Magenta", kVKSwapToSecond, 0, "Magenta"},
      {"After", kVKSwapToSecond, 0, "After"},  // beyond the end of the list
  };
  for (const Case &testCase : cases) {
    // Each case gets its own writable copy, because the swap replaces the name in place.
    char name[kVKCStringBufferSize];
    VKStrCopyMax(name, testCase.name);
    EXPECT_EQ(VKSwapPairedName(name, pairs, testCase.direction), testCase.expected)
        << testCase.name << " " << testCase.direction;
    EXPECT_STREQ(name, testCase.result);
  }
}

}  // namespace
