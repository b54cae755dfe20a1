/*
 * Runs the array through adding, inserting, removing, detaching, replacing and growing, and checks
 * both the order of the elements and the references held. The fixture owns one reference to each
 * of three tracked objects, so a retain count of 1 means that no array holds the object. After a
 * test, TearDown drops the array before the fixture's own references and expects exactly three
 * destructions; a reference lost or given back twice shows up there or in the retain counts.
 */
#include "engine/foundation/containers/VKArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing/TrackedObject.h"

namespace {

using ardix::testing::TrackedObject;

// Three objects A, B, C whose destructions are counted, and an array.
class VKArrayTest : public ::testing::Test {
 protected:
  // The array goes first, giving back its references while the objects still live; the fixture's
  // own references then destroy them. A test that makes a further tracked object has to set the
  // counter back, or the 3 no longer holds.
  void TearDown() override {
    array_ = VKRef<VKArray>();
    for (VKObject *object : objects_) object->release();
    EXPECT_EQ(destructions_, 3) << "every object is destroyed exactly once";
  }

  std::vector<VKObject *> contents() const {
    std::vector<VKObject *> result;
    for (int64_t index = 0; index < array_->count(); ++index) {
      result.push_back(array_->objectAtIndex(index));
    }
    return result;
  }

  int destructions_ = 0;
  VKObject *a_ = new TrackedObject(&destructions_);
  VKObject *b_ = new TrackedObject(&destructions_);
  VKObject *c_ = new TrackedObject(&destructions_);
  // Members are made in the order they are declared, so the list has to come after the three
  // pointers it copies.
  std::vector<VKObject *> objects_{a_, b_, c_};
  VKRef<VKArray> array_ = VKRef<VKArray>::adopt(new VKArray());
};

TEST_F(VKArrayTest, StartsEmptyWithItsKind) {
  EXPECT_EQ(array_->count(), 0);
  EXPECT_EQ(array_->kind(), kVKObjectKindArray);
  // Both values are below 1, so the array gets a capacity of 1 and a step of 64.
  auto sized = VKRef<VKArray>::adopt(new VKArray(0, 0));
  sized->addObject(a_);
  EXPECT_EQ(sized->objectAtIndex(0), a_);
}

TEST_F(VKArrayTest, AddRetainsAndIgnoresNull) {
  array_->addObject(a_);
  array_->addObject(nullptr);
  array_->addObject(a_);
  EXPECT_EQ(contents(), (std::vector<VKObject *>{a_, a_}));
  // One reference from the fixture and one for each of the two places.
  EXPECT_EQ(a_->retainCount(), 3);
}

TEST_F(VKArrayTest, ObjectAtIndexOutOfRangeGivesNull) {
  array_->addObject(a_);
  array_->addObject(b_);
  const std::pair<int64_t, VKObject *> cases[] = {
      {-1, nullptr}, {0, a_}, {1, b_}, {2, nullptr}, {INT64_MIN, nullptr}, {INT64_MAX, nullptr}};
  for (const auto &[index, expected] : cases) {
    EXPECT_EQ(array_->objectAtIndex(index), expected) << index;
  }
}

TEST_F(VKArrayTest, InsertBeforeIndexOrAppendPastTheEnd) {
  // The list goes from a to b, a to b, c, a; index 5 of an empty array appends. The last two calls
  // change nothing, so c_ has just two references.
  array_->insertObjectAtIndex(a_, 5);
  array_->insertObjectAtIndex(b_, 0);
  array_->insertObjectAtIndex(c_, 1);
  array_->insertObjectAtIndex(c_, -1);
  array_->insertObjectAtIndex(nullptr, 0);
  EXPECT_EQ(contents(), (std::vector<VKObject *>{b_, c_, a_}));
  EXPECT_EQ(c_->retainCount(), 2);
}

TEST_F(VKArrayTest, GrowsPastItsCapacity) {
  // The first block has room for 2 + 2 = 4, the next for 5 + 2 = 7.
  auto small = VKRef<VKArray>::adopt(new VKArray(1, 2));
  for (int round = 0; round < 100; ++round) small->insertObjectAtIndex(objects_[round % 3], 0);
  EXPECT_EQ(small->count(), 100);
  // Round 99 put a_ in front, round 98 put c_ behind it, and round 0 left a_ last. Rounds 0, 3 ...
  // 99 are 34 references to a_, plus the fixture's own.
  EXPECT_EQ(small->objectAtIndex(0), a_);
  EXPECT_EQ(small->objectAtIndex(99), a_);
  EXPECT_EQ(small->indexOfObject(c_), 1);
  EXPECT_EQ(a_->retainCount(), 35);
}

// Arrays keep their first element in themselves and make their block when a
// second comes: every way in and out of that first place keeps the order,
// whatever room the array was made with.
TEST_F(VKArrayTest, KeepsItsElementsInOrderAcrossItsFirstGrowth) {
  // The second element makes a block of 66, 3, 2, 3 and 64 places in turn. Four elements then
  // outgrow the blocks of 3, 2 and 3, while the other two need no further growth.
  const std::pair<int64_t, int64_t> shapes[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {64, 64}};
  for (const auto &shape : shapes) {
    const int64_t capacity = shape.first;
    auto array = VKRef<VKArray>::adopt(new VKArray(capacity, shape.second));
    std::vector<VKObject *> expected;
    const auto check = [&](const char *step) {
      std::vector<VKObject *> actual;
      for (int64_t index = 0; index < array->count(); ++index) {
        actual.push_back(array->objectAtIndex(index));
      }
      EXPECT_EQ(actual, expected) << step << ", capacity " << capacity;
    };
    array->insertObjectAtIndex(a_, 0);
    expected = {a_};
    check("first insert");
    array->insertObjectAtIndex(b_, 0);
    expected = {b_, a_};
    check("insert before the first");
    array->insertObjectAtIndex(c_, 1);
    array->addObject(a_);
    expected = {b_, c_, a_, a_};
    check("insert between and add");
    EXPECT_TRUE(array->removeObject(b_));
    EXPECT_TRUE(array->removeObjectAtIndex(0));
    expected = {a_, a_};
    check("remove from the front");
    array->removeAllObjects();
    array->addObject(c_);
    // After the removals slot 2 still holds an old pointer to a_, so the check below fails if
    // extendCount does not clear the slots it adds.
    EXPECT_TRUE(array->extendCount(2));
    expected = {c_, nullptr, nullptr};
    check("add after removing all, then empty slots");
  }
  // Every reference the arrays took went back with them.
  for (VKObject *object : objects_) EXPECT_EQ(object->retainCount(), 1);
}

TEST_F(VKArrayTest, RoomThatCannotBeHadFallsBackToGrowingByTheStep) {
  // The size in bytes of INT64_MAX pointers overflows, so the second element gets a block of 2 + 1
  // = 3 instead, just enough for the three objects.
  auto array = VKRef<VKArray>::adopt(new VKArray(INT64_MAX, 1));
  for (VKObject *object : objects_) array->addObject(object);
  ASSERT_EQ(array->count(), 3);
  EXPECT_EQ(array->objectAtIndex(2), c_);
  EXPECT_TRUE(array->extendCount(0));
  EXPECT_FALSE(array->extendCount(-1));
  EXPECT_EQ(array->count(), 3);
}

TEST_F(VKArrayTest, RemovalsTakeTheFirstOccurrence) {
  struct Case {
    const char *name;
    bool (*remove)(VKArray *, VKObject *a, VKObject *b);
    bool result;
    std::vector<int> remaining;  // indices into {a, b}
    int64_t countOfA;            // retain count of A afterwards, array dropped
  };
  const Case cases[] = {
      {"remove object",
       [](VKArray *array, VKObject *a, VKObject *) { return array->removeObject(a); },
       true,
       {1, 0},
       1},
      {"remove at index 2 takes the earliest A",
       [](VKArray *array, VKObject *, VKObject *) { return array->removeObjectAtIndex(2); },
       true,
       {1, 0},
       1},
      {"detach at index 2 hands the reference over",
       [](VKArray *array, VKObject *, VKObject *) { return array->detachObjectAtIndex(2); },
       true,
       {1, 0},
       2},
      {"detach object",
       [](VKArray *array, VKObject *a, VKObject *) { return array->detachObject(a); },
       true,
       {1, 0},
       2},
      {"remove at index out of range",
       [](VKArray *array, VKObject *, VKObject *) { return array->removeObjectAtIndex(3); },
       false,
       {0, 1, 0},
       1},
      {"remove null",
       [](VKArray *array, VKObject *, VKObject *) { return array->removeObject(nullptr); },
       false,
       {0, 1, 0},
       1},
      {"remove at position 2 takes that place, not the earliest A",
       [](VKArray *array, VKObject *, VKObject *) { return array->removeObjectAtPosition(2); },
       true,
       {0, 1},
       1},
      {"remove at position 0",
       [](VKArray *array, VKObject *, VKObject *) { return array->removeObjectAtPosition(0); },
       true,
       {1, 0},
       1},
      {"remove at position out of range",
       [](VKArray *array, VKObject *, VKObject *) {
         // Either call succeeding would make this true, so false covers both ends.
         return array->removeObjectAtPosition(3) || array->removeObjectAtPosition(-1);
       },
       false,
       {0, 1, 0},
       1},
  };
  for (const Case &testCase : cases) {
    auto array = VKRef<VKArray>::adopt(new VKArray());
    array->addObject(a_);
    array->addObject(b_);
    array->addObject(a_);
    EXPECT_EQ(testCase.remove(array.get(), a_, b_), testCase.result) << testCase.name;
    std::vector<VKObject *> expected;
    for (int which : testCase.remaining) expected.push_back(which == 0 ? a_ : b_);
    std::vector<VKObject *> actual;
    for (int64_t index = 0; index < array->count(); ++index) {
      actual.push_back(array->objectAtIndex(index));
    }
    EXPECT_EQ(actual, expected) << testCase.name;
    array = VKRef<VKArray>();
    // With the array gone, 1 is the fixture's own reference and 2 adds the one a detach handed
    // over. The loop below gives that one back so that the next case starts from 1.
    EXPECT_EQ(a_->retainCount(), testCase.countOfA) << testCase.name;
    while (a_->retainCount() > 1) a_->release();
  }
  EXPECT_EQ(array_->removeObject(c_), false);
  EXPECT_EQ(array_->detachObject(c_), false);
}

TEST_F(VKArrayTest, ReplaceHandsThePreviousElementToTheCaller) {
  array_->addObject(a_);
  array_->addObject(b_);
  VKObject *previous = array_->replaceObjectAtIndex(c_, 0);
  EXPECT_EQ(previous, a_);
  // The fixture's reference and the one the array handed over, which the release below gives back.
  EXPECT_EQ(a_->retainCount(), 2);
  previous->release();
  EXPECT_EQ(contents(), (std::vector<VKObject *>{c_, b_}));
  EXPECT_EQ(array_->replaceObjectAtIndex(a_, 2), nullptr);
  EXPECT_EQ(array_->replaceObjectAtIndex(a_, -1), nullptr);
  EXPECT_EQ(array_->replaceObjectAtIndex(nullptr, 0), nullptr);
  EXPECT_EQ(contents(), (std::vector<VKObject *>{c_, b_}));
  EXPECT_EQ(a_->retainCount(), 1);
}

TEST_F(VKArrayTest, Exchange) {
  // Equal indices are answered before the range check, so this holds even for an empty array.
  EXPECT_TRUE(array_->exchangeObjectAtIndex(5, 5));
  array_->addObject(a_);
  array_->addObject(b_);
  EXPECT_FALSE(array_->exchangeObjectAtIndex(0, 5));
  EXPECT_FALSE(array_->exchangeObjectAtIndex(-1, 0));
  EXPECT_TRUE(array_->exchangeObjectAtIndex(1, 0));
  EXPECT_EQ(contents(), (std::vector<VKObject *>{b_, a_}));
}

TEST_F(VKArrayTest, RemoveAllReleasesOncePerOccurrence) {
  array_->addObject(a_);
  array_->addObject(a_);
  array_->addObject(b_);
  array_->removeAllObjects();
  EXPECT_EQ(array_->count(), 0);
  EXPECT_EQ(a_->retainCount(), 1);
  EXPECT_EQ(b_->retainCount(), 1);
  EXPECT_EQ(array_->objectAtIndex(0), nullptr);
}

TEST_F(VKArrayTest, ExtendCountAddsEmptySlots) {
  array_->addObject(a_);
  EXPECT_TRUE(array_->extendCount(2));
  EXPECT_EQ(array_->count(), 3);
  EXPECT_EQ(array_->objectAtIndex(1), nullptr);
  EXPECT_EQ(array_->objectAtIndex(2), nullptr);
  // 3 + INT64_MAX overflows, and the count must stay as it was.
  EXPECT_FALSE(array_->extendCount(INT64_MAX));
  EXPECT_EQ(array_->count(), 3);
}

TEST_F(VKArrayTest, ReleasingTheArrayDestroysObjectsItAloneHolds) {
  auto *owned = new TrackedObject(&destructions_);
  array_->addObject(owned);
  // The array now holds the only reference, so dropping it destroys the object.
  owned->release();
  EXPECT_EQ(destructions_, 0);
  array_ = VKRef<VKArray>();
  EXPECT_EQ(destructions_, 1);
  // The extra object has been counted already; TearDown expects just the fixture's three.
  destructions_ = 0;
}

}  // namespace
