/*
 * Checks the dictionary through its public interface: entries must come back in the order their
 * keys were first stored, while lookups by key go through the separately sorted index. The tests
 * store objects that report their destruction to a shared counter, then compare storage order,
 * index positions and retain counts after storing, appending, replacing, removing, growing and
 * trimming. Objects are usually held by a VKRef of the test as well, so a retain count of 2 means
 * the dictionary holds one reference and the test the other. Small starting capacities make the
 * block grow during several tests.
 */
#include "engine/foundation/containers/VKBinaryDict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "testing/TrackedObject.h"

namespace {

using ardix::testing::TrackedObject;

// Reads the keys by storage index, not through the key index, so the result shows the order of
// first storing: keys stored as 30, 10, 20 come back just so.
std::vector<int32_t> storageOrder(const VKBinaryDict &dict) {
  std::vector<int32_t> keys;
  for (int64_t index = 0; index < dict.count(); ++index) keys.push_back(dict.keyAtIndex(index));
  return keys;
}

TEST(VKBinaryDict, KeepsInsertionOrderAndFindsKeysThroughTheSortedIndex) {
  int destructions = 0;
  {
    // Room for one entry makes the block outgrow itself repeatedly while the 200 entries arrive.
    auto dict = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(1, 1));
    EXPECT_EQ(dict->kind(), kVKObjectKindBinaryDict);
    // Keys in a scattered order, negative ones among them, enough to need halving.
    std::vector<int32_t> keys;
    // 73 and 200 share no factor, so the 200 steps give each key from -100 to 99 exactly once,
    // starting -100, -27, 46, -81.
    for (int32_t step = 0; step < 200; ++step) keys.push_back((step * 73) % 200 - 100);
    std::vector<VKRef<VKObject>> objects;
    for (int32_t key : keys) {
      objects.push_back(VKRef<VKObject>::adopt(new TrackedObject(&destructions, key)));
      EXPECT_TRUE(dict->setObjectForKey(objects.back().get(), key, kVKValueTypeObject, 0));
    }
    EXPECT_EQ(storageOrder(*dict), keys);
    for (size_t index = 0; index < keys.size(); ++index) {
      EXPECT_EQ(dict->objectForKey(keys[index]), objects[index].get()) << keys[index];
      EXPECT_EQ(dict->objectAtIndex(static_cast<int64_t>(index)), objects[index].get());
      // One reference belongs to the objects vector, the other to the dictionary.
      EXPECT_EQ(objects[index]->retainCount(), 2);
    }
    // The first two lie just outside the stored range of -100 to 99. The two extremes would expose
    // a key comparison done by subtraction, which overflows.
    const int32_t absent[] = {-101, 100, INT32_MIN, INT32_MAX};
    for (int32_t key : absent) EXPECT_EQ(dict->objectForKey(key), nullptr) << key;

    int64_t position = -1;
    // The stored keys are consecutive from -100, so a key's place in the index is key + 100: -5
    // stands at 95. An absent key above them all gets 200, one past the last pair.
    EXPECT_EQ(dict->findEntry(-100, &position)->key, -100);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(dict->findEntry(INT32_MAX, &position), nullptr);
    EXPECT_EQ(position, 200);
    EXPECT_EQ(dict->findEntry(-5, &position)->key, -5);
    EXPECT_EQ(position, 95);
  }
  // The vector is destroyed before the dictionary, as it was declared later, so each object lives
  // until the dictionary's destructor gives up the last reference.
  EXPECT_EQ(destructions, 200);
}

// Three keys are enough to tell the two orders apart: storage holds 30, 10, 20 while the index
// reads 10, 20, 30. The position from findEntry belongs to the index, the number from
// indexOfObject to storage.
TEST(VKBinaryDict, ScatteredKeysStandInStorageOrder) {
  int destructions = 0;
  auto dict = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto thirty = VKRef<VKObject>::adopt(new TrackedObject(&destructions));
  auto ten = VKRef<VKObject>::adopt(new TrackedObject(&destructions));
  auto twenty = VKRef<VKObject>::adopt(new TrackedObject(&destructions));
  dict->setObjectForKey(thirty.get(), 30, 0, 0);
  dict->setObjectForKey(ten.get(), 10, 0, 0);
  dict->setObjectForKey(twenty.get(), 20, 0, 0);
  EXPECT_EQ(storageOrder(*dict), (std::vector<int32_t>{30, 10, 20}));
  EXPECT_EQ(dict->objectAtIndex(0), thirty.get());
  int64_t position = -1;
  dict->findEntry(10, &position);
  EXPECT_EQ(position, 0);
  dict->findEntry(30, &position);
  EXPECT_EQ(position, 2);
  // 25 is absent and would go between 20 at position 1 and 30 at position 2, so it reports the
  // place 30 holds now.
  dict->findEntry(25, &position);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(dict->indexOfObject(twenty.get()), 2);
  EXPECT_EQ(dict->indexOfObject(nullptr), -1);
  EXPECT_EQ(dict->objectAtIndex(3), nullptr);
  EXPECT_EQ(dict->objectAtIndex(-1), nullptr);
  EXPECT_EQ(dict->entryAtIndex(3), nullptr);
}

// Appending keys in one go leaves the dictionary as creating each entry in
// turn would: the same storage order, and every key (and every gap between
// them) found at the same place in the index. A repeated or stored key
// appends nothing.
TEST(VKBinaryDict, AppendingNewKeysMatchesCreatingThemOneByOne) {
  // The stored keys go in one by one first, then the added keys in a single call; appended tells
  // whether that call should succeed.
  struct Case {
    const char *name;
    std::vector<int32_t> stored;
    std::vector<int32_t> added;
    bool appended;
  };
  std::vector<int32_t> many;
  // 47 and 150 share no factor, so each key from -70 to 79 appears once, in scattered order.
  for (int32_t step = 0; step < 150; ++step) many.push_back((step * 47) % 150 - 70);
  const Case cases[] = {
      {"one key into an empty dictionary", {}, {5}, true},
      {"scattered keys into an empty one", {}, {6914, 6915, 6919, 6955, 6913, 331580, -3, 0}, true},
      {"descending keys", {}, {9, 7, 5, 3, 1}, true},
      {"many keys, past the first room", {}, many, true},
      {"merged below, between and above stored keys", {40, 10, 30}, {35, 5, 50, 20}, true},
      {"extreme keys", {0}, {INT32_MAX, INT32_MIN}, true},
      {"a repeated key", {}, {4, 8, 4}, false},
      {"a key already stored", {40, 10, 30}, {35, 10}, false},
      {"no key", {1, 2}, {}, false},
  };
  for (const Case &item : cases) {
    SCOPED_TRACE(item.name);
    // The expected dictionary is built only with entryForKeyCreating and serves as the model the
    // appended one must match.
    auto expected = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(2, 2));
    auto dict = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(2, 2));
    for (int32_t key : item.stored) {
      // Marking each earlier entry with its own key as value lets the loop below tell entries that
      // survived the append from freshly zeroed ones.
      expected->entryForKeyCreating(key, nullptr)->value.int32 = key;
      dict->entryForKeyCreating(key, nullptr)->value.int32 = key;
    }
    VKBinaryDictEntry *first =
        dict->appendNewEntries(item.added.data(), static_cast<int64_t>(item.added.size()));
    EXPECT_EQ(first != nullptr, item.appended);
    // A refused append must leave nothing behind: for 4, 8, 4 not even the first 4 may be stored.
    if (first == nullptr) {
      EXPECT_EQ(storageOrder(*dict), item.stored);
      continue;
    }
    // New entries start right after the old ones, so with 40, 10 and 30 stored the returned
    // pointer is the entry at storage index 3.
    EXPECT_EQ(first, dict->entryAtIndex(static_cast<int64_t>(item.stored.size())));
    for (int32_t key : item.added) {
      bool created = false;
      expected->entryForKeyCreating(key, &created);
      EXPECT_TRUE(created);
    }
    EXPECT_EQ(storageOrder(*dict), storageOrder(*expected));
    for (int64_t index = 0; index < dict->count(); ++index) {
      const VKBinaryDictEntry *entry = dict->entryAtIndex(index);
      EXPECT_EQ(entry->object, nullptr);
      EXPECT_EQ(entry->typeCode, 0);
      EXPECT_EQ(entry->value.int32,
                index < static_cast<int64_t>(item.stored.size()) ? entry->key : 0);
    }
    std::vector<int32_t> probes = item.added;
    probes.insert(probes.end(), item.stored.begin(), item.stored.end());
    // The loop walks a copy because push_back may reallocate probes and invalidate its iterators.
    // The two guards keep key - 1 and key + 1 from overflowing at the extreme keys.
    for (int32_t key : std::vector<int32_t>(probes)) {
      if (key > INT32_MIN) probes.push_back(key - 1);
      if (key < INT32_MAX) probes.push_back(key + 1);
    }
    for (int32_t key : probes) {
      // The differing start values make the comparison fail if neither call writes a position. In
      // the merged case the index reads 5, 10, 20, 30, 35, 40, 50, so the absent probe 36 must
      // give 5 in both dictionaries.
      int64_t position = -1;
      int64_t expectedPosition = -2;
      const VKBinaryDictEntry *found = dict->findEntry(key, &position);
      const VKBinaryDictEntry *wanted = expected->findEntry(key, &expectedPosition);
      EXPECT_EQ(found != nullptr, wanted != nullptr) << key;
      if (found != nullptr && wanted != nullptr) EXPECT_EQ(found->key, key);
      EXPECT_EQ(position, expectedPosition) << key;
    }
  }
}

TEST(VKBinaryDict, ReplacingKeepsThePlaceAndReleasesThePreviousObject) {
  int destructions = 0;
  auto dict = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto *first = new TrackedObject(&destructions);
  auto second = VKRef<VKObject>::adopt(new TrackedObject(&destructions));
  auto other = VKRef<VKObject>::adopt(new TrackedObject(&destructions));
  EXPECT_TRUE(dict->setObjectForKey(first, 5, 0, 0));
  // Drops the test's own reference, leaving the dictionary's as the last one. Replacing the object
  // under key 5 must therefore destroy it, which raises the counter to 1.
  first->release();
  dict->setObjectForKey(other.get(), 6, 0, 0);
  // False means the key already had an entry; the type code and extra are overwritten all the
  // same.
  EXPECT_FALSE(dict->setObjectForKey(second.get(), 5, 4096, 7));
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(storageOrder(*dict), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(dict->objectForKey(5), second.get());
  EXPECT_EQ(dict->entryAtIndex(0)->typeCode, 4096);
  EXPECT_EQ(dict->entryAtIndex(0)->extra, 7);
  // The highest key is replaced too, not added at the end a second time.
  EXPECT_FALSE(dict->setObjectForKey(second.get(), 6, 0, 0));
  EXPECT_EQ(storageOrder(*dict), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(dict->objectForKey(6), second.get());

  EXPECT_FALSE(dict->setObjectForKey(nullptr, 9, 0, 0));
  EXPECT_EQ(dict->count(), 2);
  EXPECT_EQ(dict->objectForKey(9), nullptr);
}

TEST(VKBinaryDict, RemovalHandsTheReferenceOverAndKeepsTheIndexRight) {
  int destructions = 0;
  auto dict = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  std::vector<VKRef<VKObject>> objects;
  const int32_t keys[] = {30, 10, 20, 40};
  for (int32_t key : keys) {
    objects.push_back(VKRef<VKObject>::adopt(new TrackedObject(&destructions)));
    dict->setObjectForKey(objects.back().get(), key, 0, 0);
  }
  // The pointer is fetched before the removal because removeObjectForKey returns nothing, and the
  // caller needs it to release the reference it takes over.
  VKObject *removed = dict->objectForKey(30);
  dict->removeObjectForKey(30);
  EXPECT_EQ(removed->retainCount(), 2);
  removed->release();
  // The later entries move down one place, key 10 from storage index 1 to 0, so the storage
  // indexes kept in the key index must follow. The lookups below would return a neighbour's object
  // otherwise.
  EXPECT_EQ(storageOrder(*dict), (std::vector<int32_t>{10, 20, 40}));
  EXPECT_EQ(dict->objectForKey(30), nullptr);
  EXPECT_EQ(dict->objectForKey(10), objects[1].get());
  EXPECT_EQ(dict->objectForKey(20), objects[2].get());
  EXPECT_EQ(dict->objectForKey(40), objects[3].get());

  dict->removeObject(objects[2].get());
  objects[2]->release();
  EXPECT_EQ(storageOrder(*dict), (std::vector<int32_t>{10, 40}));
  EXPECT_EQ(dict->objectForKey(40), objects[3].get());

  // None of these finds an entry: 99 was never stored, and objects[0] left with key 30. No
  // reference changes hands, so nothing is released here.
  dict->removeObjectForKey(99);
  dict->removeObject(nullptr);
  dict->removeObject(objects[0].get());
  EXPECT_EQ(dict->count(), 2);

  dict->removeAllObjects();
  EXPECT_EQ(dict->count(), 0);
  EXPECT_EQ(dict->objectForKey(10), nullptr);
  // Unlike the single removals, removeAllObjects releases the references itself, which leaves just
  // the vector's.
  for (const auto &object : objects) EXPECT_EQ(object->retainCount(), 1);
}

TEST(VKBinaryDict, GrowingAfterRemovalsKeepsEntriesAndIndexTogether) {
  int destructions = 0;
  auto dict = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(2, 1));
  std::vector<VKRef<VKObject>> objects;
  auto store = [&](int32_t key) {
    objects.push_back(VKRef<VKObject>::adopt(new TrackedObject(&destructions, key)));
    EXPECT_TRUE(dict->setObjectForKey(objects.back().get(), key, 0, 0));
  };
  // An empty dictionary answers before anything is stored.
  int64_t position = -1;
  EXPECT_EQ(dict->findEntry(3, &position), nullptr);
  EXPECT_EQ(position, 0);
  for (int32_t key : {50, -7, 12, 90, 3}) store(key);
  dict->removeObjectForKey(12);
  // objects[2] was stored under 12 and objects[0] under 50; each release gives up the reference
  // its removal handed over.
  objects[2]->release();
  dict->removeObjectForKey(50);
  objects[0]->release();
  for (int32_t key : {60, -20, 12}) store(key);
  // Removing 12 and 50 leaves -7, 90, 3. Key 12, stored again, goes to the end and does not regain
  // its old place.
  EXPECT_EQ(storageOrder(*dict), (std::vector<int32_t>{-7, 90, 3, 60, -20, 12}));
  for (int64_t index = 0; index < dict->count(); ++index) {
    const int32_t key = dict->keyAtIndex(index);
    EXPECT_EQ(dict->objectForKey(key), dict->objectAtIndex(index)) << key;
  }
  EXPECT_EQ(dict->findEntry(60, &position)->key, 60);
  // The sorted keys are -20, -7, 3, 12, 60, 90, which puts 60 at position 4.
  EXPECT_EQ(position, 4);
  EXPECT_EQ(dict->objectForKey(50), nullptr);
}

TEST(VKBinaryDict, ShrinkingToFitKeepsEveryEntryFindable) {
  int destructions = 0;
  // Five entries in room for 16 leave something to trim. The key index begins after the room for
  // entries, so a changed capacity moves it too.
  auto dict = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(16, 4));
  std::vector<VKRef<VKObject>> objects;
  auto store = [&](int32_t key) {
    objects.push_back(VKRef<VKObject>::adopt(new TrackedObject(&destructions, key)));
    EXPECT_TRUE(dict->setObjectForKey(objects.back().get(), key, 0, key));
  };
  dict->shrinkToFit();  // nothing stored yet
  for (int32_t key : {9, -4, 33, 2, 17}) store(key);
  dict->shrinkToFit();
  // A second trim finds no spare room and must change nothing.
  dict->shrinkToFit();
  auto check = [&](const std::vector<int32_t> &order) {
    EXPECT_EQ(storageOrder(*dict), order);
    for (int32_t key : order) {
      // The fatal assertion leaves the lambda when an entry is missing, before the next line
      // dereferences null. Each entry's extra equals its key, so a wrong entry is noticed as well.
      ASSERT_NE(dict->findEntry(key, nullptr), nullptr) << key;
      EXPECT_EQ(dict->findEntry(key, nullptr)->extra, key);
    }
  };
  check({9, -4, 33, 2, 17});
  // Stores after the trim grow the block again.
  for (int32_t key : {0, 40}) store(key);
  check({9, -4, 33, 2, 17, 0, 40});
  // Emptied and trimmed, the dictionary still takes new entries.
  dict->removeAllObjects();
  dict->shrinkToFit();
  EXPECT_EQ(dict->count(), 0);
  EXPECT_EQ(dict->objectForKey(9), nullptr);
  store(5);
  check({5});
}

TEST(VKBinaryDict, EqualityComparesValuesInStorageOrder) {
  int destructions = 0;
  auto one = VKRef<VKObject>::adopt(new TrackedObject(&destructions, 1));
  auto alsoOne = VKRef<VKObject>::adopt(new TrackedObject(&destructions, 1));
  auto two = VKRef<VKObject>::adopt(new TrackedObject(&destructions, 2));
  auto makeDict = [](std::vector<std::pair<VKObject *, int32_t>> entries) {
    auto dict = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    for (const auto &[object, key] : entries) dict->setObjectForKey(object, key, 0, 0);
    return dict;
  };
  auto reference = makeDict({{one.get(), 1}, {two.get(), 2}});
  // alsoOne is a different object made with the same number as one, so equality has to come from
  // comparing the objects, not their pointers or keys.
  auto otherKeys = makeDict({{alsoOne.get(), 7}, {two.get(), 3}});
  // Holds the same pairs as reference, but entry 0 now compares two with one.
  auto otherOrder = makeDict({{two.get(), 2}, {one.get(), 1}});
  auto shorter = makeDict({{one.get(), 1}});
  EXPECT_TRUE(reference->isEqual(otherKeys.get()));
  EXPECT_TRUE(reference->isEqual(reference.get()));
  EXPECT_FALSE(reference->isEqual(otherOrder.get()));
  EXPECT_FALSE(reference->isEqual(shorter.get()));
  EXPECT_FALSE(reference->isEqual(nullptr));
  EXPECT_FALSE(reference->isEqual(one.get()));

  // Scalar values compare by their type code's width.
  struct Case {
    int32_t typeCode;
    VKValue first;
    VKValue second;
    bool equal;
  };
  // NaN never equals itself. 1 << 40 and 1 << 41 have the same low 32 bits, all zero, so only a
  // full 64-bit comparison tells them apart. Under code 77 the differing values 1 and 2 are
  // expected to count as equal.
  const Case cases[] = {
      {kVKValueTypeInt8, {.int8 = -3}, {.int8 = -3}, true},
      {kVKValueTypeInt16, {.int16 = 300}, {.int16 = 301}, false},
      {kVKValueTypeInt32, {.int32 = 70000}, {.int32 = 70000}, true},
      {kVKValueTypeDouble, {.real = 1.5}, {.real = 1.5}, true},
      {kVKValueTypeDouble, {.real = NAN}, {.real = NAN}, false},
      {kVKValueTypeInt64, {.int64 = 1LL << 40}, {.int64 = 1LL << 41}, false},
      {kVKValueTypeInt64Alternate, {.int64 = 5}, {.int64 = 5}, true},
      {77, {.int32 = 1}, {.int32 = 2}, true},
  };
  for (const Case &testCase : cases) {
    auto first = makeDict({{one.get(), 1}});
    auto second = makeDict({{two.get(), 1}});
    // The type code and value are written straight into the entry, while its object stays one or
    // two. Those differ, so the equal cases also show that a scalar entry's object is not
    // compared.
    first->entryAtIndex(0)->typeCode = testCase.typeCode;
    first->entryAtIndex(0)->value = testCase.first;
    second->entryAtIndex(0)->typeCode = testCase.typeCode;
    second->entryAtIndex(0)->value = testCase.second;
    EXPECT_EQ(first->isEqualToDict(second.get()), testCase.equal) << testCase.typeCode;
  }
  // Object and key match those in shorter, so the type code alone must make the two unequal.
  auto differentType = makeDict({{one.get(), 1}});
  differentType->entryAtIndex(0)->typeCode = kVKValueTypeObjectAlternate;
  EXPECT_FALSE(shorter->isEqualToDict(differentType.get()));
}

}  // namespace
