#include "engine/idml_writer/output/IDMLSelfSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Values kept as bits and values kept as texts that look alike are each
// their own value: only the exact text comes back as already there.
TEST(IDMLSelfSet, EachTextIsItsOwnValue) {
  const char *const values[] = {
      "u0",  "u00",     "u1",       "u01",       "u1f",         "u1F",
      "U1f", "uffffff", "u1000000", "u7fffffff", "uffffffff",   "u",
      "",    "u12g",    "u12ab_2",  "n",         "Swatch/None", "u1fGradientStop0",
  };
  IDMLSelfSet set;
  for (const char *value : values) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(set.contains(value));
    EXPECT_TRUE(set.insert(value));
  }
  for (const char *value : values) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(set.contains(value));
    EXPECT_FALSE(set.insert(value));
  }
  EXPECT_FALSE(set.contains("u2"));
  EXPECT_FALSE(set.contains("u0001"));
  set.clear();
  EXPECT_TRUE(set.empty());
  for (const char *value : values) EXPECT_FALSE(set.contains(value)) << value;
}

// Absorbing adds everything, empties the other set and names one value the
// two had in common, unless a duplicate was named before.
TEST(IDMLSelfSet, AbsorbNamesAValueInBoth) {
  struct Case {
    const char *name;
    std::vector<std::string> kept, added;
    std::string duplicateBefore, duplicateAfter;
  };
  const Case cases[] = {
      {"nothing in common", {"u1000", "n"}, {"u1001", "u2000000", "Swatch/None"}, "", ""},
      {"a reference in both", {"u1000", "u3fff"}, {"u41", "u3fff"}, "", "u3fff"},
      {"a text in both", {"uffffffff"}, {"u1", "uffffffff"}, "", "uffffffff"},
      {"the first duplicate stays", {"u5"}, {"u5"}, "u9", "u9"},
      {"into an empty set", {}, {"u10000", "u0"}, "", ""},
  };
  for (const Case &each : cases) {
    SCOPED_TRACE(each.name);
    IDMLSelfSet kept;
    IDMLSelfSet added;
    for (const std::string &value : each.kept) kept.insert(value);
    for (const std::string &value : each.added) added.insert(value);
    std::string duplicate = each.duplicateBefore;
    kept.absorb(added, &duplicate);
    EXPECT_EQ(duplicate, each.duplicateAfter);
    EXPECT_TRUE(added.empty());
    for (const std::string &value : each.kept) EXPECT_FALSE(kept.insert(value)) << value;
    for (const std::string &value : each.added) EXPECT_FALSE(kept.insert(value)) << value;
    EXPECT_TRUE(kept.insert("u4"));
  }
}

}  // namespace
