/*
 * Exercises the dictionary in its sorted and unsorted forms, with and without case folding.
 * Positions returned by findKey and lastLookupPosition serve as evidence of the order the entries
 * stand in. TrackedObject counts destructions, which together with retainCount shows whether the
 * dictionary's references balance.
 */
#include "engine/foundation/containers/VKDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "testing/TrackedObject.h"

namespace {

using ardix::testing::TrackedObject;

TEST(VKDictionary, CompareKeyAndFoldCase) {
  struct Case {
    const char *stored;
    const char *search;
    bool caseInsensitive;
    int expected;
  };
  // The underscore rows show that folding changes the order and not just equality: '_' is 95,
  // above 'A' at 65 but below the folded 'a' at 97. The "\xC3\xA9" row needs unsigned bytes, since
  // 0xC3 would be negative as a signed char and sort before 'z'.
  const Case cases[] = {
      {"Font", "Font", false, 1}, {"Font", "FONT", false, -1}, {"Font", "FONT", true, 1},
      {"a", "b", false, 0},       {"b", "a", false, -1},       {"ab", "abc", false, 0},
      {"abc", "ab", false, -1},   {"", "", false, 1},          {"\xC3\xA9", "z", false, -1},
      {"_", "A", true, 0},        {"_", "A", false, -1},       {"[", "a", true, 0},
  };
  for (const Case &testCase : cases) {
    auto dict = VKRef<VKDictionary>::adopt(new VKDictionary(4, testCase.caseInsensitive, true));
    EXPECT_EQ(dict->compareKey(testCase.stored, testCase.search), testCase.expected)
        << testCase.stored << " / " << testCase.search;
  }
  EXPECT_EQ(VKDictionary::foldCase('A'), 'a');
  EXPECT_EQ(VKDictionary::foldCase('Z'), 'z');
  // '@' is the byte just before 'A', so it checks the lower edge of the folded range.
  EXPECT_EQ(VKDictionary::foldCase('@'), '@');
  EXPECT_EQ(VKDictionary::foldCase(0xC9), 0xC9);
}

// Collects where the keys stand, in the order asked for. A missing key fails the expectation but
// still adds its insertion position, so the result has one element per key.
std::vector<int64_t> positionsOf(VKDictionary *dict, const std::vector<std::string> &keys) {
  std::vector<int64_t> positions;
  for (const std::string &key : keys) {
    bool found = false;
    positions.push_back(dict->findKey(key.c_str(), &found));
    EXPECT_TRUE(found) << key;
  }
  return positions;
}

TEST(VKDictionary, SortedKeepsKeyOrderAndUnsortedKeepsAddingOrder) {
  for (bool sorted : {true, false}) {
    // Capacity 1 makes the three keys outgrow the table's starting size.
    auto dict = VKRef<VKDictionary>::adopt(new VKDictionary(1, false, sorted));
    EXPECT_EQ(dict->kind(), kVKObjectKindDictionary);
    for (const char *key : {"b", "a", "c"}) dict->setKey(key);
    EXPECT_EQ(positionsOf(dict.get(), {"a", "b", "c"}),
              sorted ? (std::vector<int64_t>{0, 1, 2}) : (std::vector<int64_t>{1, 0, 2}));
    // Adding a key again returns the position it already has and leaves the count at 3.
    EXPECT_EQ(dict->setKey("a"), sorted ? 0 : 1);
    EXPECT_EQ(dict->count(), 3);
  }
}

TEST(VKDictionary, ManySortedKeysAreFoundByHalving) {
  int destructions = 0;
  {
    auto dict = VKRef<VKDictionary>::adopt(new VKDictionary(2, true, true));
    std::vector<std::string> keys;
    // 37 and 300 share no factor, so the steps give each number from 0 to 299 once, out of order:
    // 0, 37, 74 and so on. Insertions therefore land in the middle of the table as well as at its
    // end.
    for (int step = 0; step < 300; ++step)
      keys.push_back("Key" + std::to_string((step * 37) % 300));
    std::vector<VKRef<VKObject>> objects;
    for (const std::string &key : keys) {
      objects.push_back(VKRef<VKObject>::adopt(new TrackedObject(&destructions)));
      dict->setObjectForKey(objects.back().get(), key.c_str(), kVKValueTypeObject, 0);
    }
    EXPECT_EQ(dict->count(), 300);
    for (size_t index = 0; index < keys.size(); ++index) {
      std::string upper = keys[index];
      for (char &letter : upper) letter = static_cast<char>(std::toupper(letter));
      EXPECT_EQ(dict->objectForKey(upper.c_str()), objects[index].get()) << upper;
    }
    std::vector<std::string> sortedKeys = keys;
    // Plain byte order agrees with the dictionary's folded order here, because the keys share the
    // prefix "Key" and differ only in digits.
    std::sort(sortedKeys.begin(), sortedKeys.end());
    std::vector<int64_t> expected;
    for (int64_t position = 0; position < 300; ++position) expected.push_back(position);
    EXPECT_EQ(positionsOf(dict.get(), sortedKeys), expected);

    EXPECT_EQ(dict->objectForKey("Key150a"), nullptr);
    // Starts as true so that the check below proves findKey clears it on a miss.
    bool found = true;
    const int64_t insertion = dict->findKey("Key150a", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(dict->lastLookupPosition(), insertion);
    // "Key150a" belongs right after its prefix "Key150" and before "Key151", so the entry before
    // the insertion position must be "Key150".
    EXPECT_EQ(sortedKeys[insertion - 1], "Key150");
    EXPECT_EQ(dict->objectForKey("zzz"), nullptr);
    // A key beyond the last entry gives the count as its position, and one before the first gives
    // 0.
    EXPECT_EQ(dict->lastLookupPosition(), 300);
    EXPECT_EQ(dict->objectForKey("A"), nullptr);
    EXPECT_EQ(dict->lastLookupPosition(), 0);
  }
  // The objects vector is destroyed before dict, so the last reference to each object is the one
  // the dictionary's destructor drops.
  EXPECT_EQ(destructions, 300);
}

TEST(VKDictionary, CaseInsensitivityDecidesWhetherFontMatchesFONT) {
  int destructions = 0;
  auto font = VKRef<VKObject>::adopt(new TrackedObject(&destructions));
  for (bool sorted : {true, false}) {
    auto insensitive = VKRef<VKDictionary>::adopt(new VKDictionary(8, true, sorted));
    auto sensitive = VKRef<VKDictionary>::adopt(new VKDictionary(8, false, sorted));
    insensitive->setObjectForKey(font.get(), "FONT", 0, 0);
    sensitive->setObjectForKey(font.get(), "FONT", 0, 0);
    EXPECT_EQ(insensitive->objectForKey("Font"), font.get());
    EXPECT_EQ(sensitive->objectForKey("Font"), nullptr);
    EXPECT_EQ(sensitive->objectForKey("FONT"), font.get());
  }
  // The four dictionaries have each retained the font and released it on destruction, leaving the
  // test's own reference.
  EXPECT_EQ(font->retainCount(), 1);
}

TEST(VKDictionary, ReplacingReleasesThePreviousObjectAndNullKeepsAnEmptyEntry) {
  int destructions = 0;
  auto dict = VKRef<VKDictionary>::adopt(new VKDictionary(8, false, false));
  auto *first = new TrackedObject(&destructions);
  auto second = VKRef<VKObject>::adopt(new TrackedObject(&destructions));
  dict->setObjectForKey(first, "F1", 0, 0);
  // Leaves the dictionary as the sole holder, so replacing the entry below must destroy the
  // object.
  first->release();
  dict->setObjectForKey(second.get(), "F1", 4096, 3);
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(dict->count(), 1);
  EXPECT_EQ(dict->objectForKey("F1"), second.get());

  dict->setObjectForKey(nullptr, "F2", 0, 0);
  EXPECT_EQ(dict->count(), 2);
  EXPECT_EQ(dict->objectForKey("F2"), nullptr);
  // Position 1 proves that F2 has an entry: a miss in this unsorted dictionary would have given
  // the count, 2.
  EXPECT_EQ(dict->lastLookupPosition(), 1);

  dict->setObjectForKey(second.get(), nullptr, 0, 0);
  EXPECT_EQ(dict->setKey(nullptr), -1);
  EXPECT_EQ(dict->objectForKey(nullptr), nullptr);
  EXPECT_EQ(dict->count(), 2);
}

TEST(VKDictionary, LongKeysGrowTheKeyText) {
  int destructions = 0;
  auto object = VKRef<VKObject>::adopt(new TrackedObject(&destructions));
  auto dict = VKRef<VKDictionary>::adopt(new VKDictionary(1, false, true));
  std::vector<std::string> keys;
  // Each key takes 101 bytes with its zero, 2626 in all, so the text passes its starting 256 bytes
  // at the third key. Earlier keys must still be found afterwards through their offsets.
  for (char letter = 'a'; letter <= 'z'; ++letter) keys.push_back(std::string(100, letter));
  for (const std::string &key : keys) dict->setObjectForKey(object.get(), key.c_str(), 0, 0);
  for (const std::string &key : keys) EXPECT_EQ(dict->objectForKey(key.c_str()), object.get());
  // One reference belongs to the test and 26 to the entries, since each entry retains the object
  // separately.
  EXPECT_EQ(object->retainCount(), 27);
}

}  // namespace
