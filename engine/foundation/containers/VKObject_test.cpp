/*
 * Checks the life of a reference count: it starts at 1, follows retain and release, and destroys
 * the object once on reaching 0. The same counting is then tested through VKReleaseAndNull,
 * through VKRef and from two threads. Destruction is observed through a counter outside the
 * object, because the object cannot be read after it is gone.
 */
#include "engine/foundation/containers/VKObject.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Keeps only a borrowed pointer to the counter, which must outlive the object.
class CountingObject : public VKObject {
 public:
  explicit CountingObject(int *destructions) : destructions_(destructions) {}

 protected:
  ~CountingObject() override { ++*destructions_; }

 private:
  int *destructions_;
};

TEST(VKObject, NewObjectHasCountOneAndOneReleaseDeletesItOnce) {
  int destructions = 0;
  auto *object = new CountingObject(&destructions);
  EXPECT_EQ(object->retainCount(), 1);
  EXPECT_EQ(object->kindWord(), 0u);
  EXPECT_EQ(object->status(), 0);
  object->release();
  EXPECT_EQ(destructions, 1);
}

TEST(VKObject, RetainThenReleaseKeepsTheObject) {
  int destructions = 0;
  auto *object = new CountingObject(&destructions);
  EXPECT_EQ(object->retain(), object);
  EXPECT_EQ(object->retainCount(), 2);
  object->release();
  EXPECT_EQ(object->retainCount(), 1);
  EXPECT_EQ(destructions, 0);
  object->release();
  EXPECT_EQ(destructions, 1);
}

TEST(VKObject, ReleaseAndNullClearsTheVariableEvenWhenOthersHoldTheObject) {
  VKObject **nullAddress = nullptr;
  VKReleaseAndNull(nullAddress);
  VKObject *empty = nullptr;
  VKReleaseAndNull(&empty);
  EXPECT_EQ(empty, nullptr);

  int destructions = 0;
  auto *object = new CountingObject(&destructions);
  CountingObject *otherHolder = object;
  // Gives otherHolder a reference of its own; the count goes from 2 to 1 and then to 0 as the two
  // variables are cleared in turn.
  object->retain();
  VKReleaseAndNull(&object);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(destructions, 0);
  VKReleaseAndNull(&otherHolder);
  EXPECT_EQ(destructions, 1);
}

TEST(VKObject, CopyOfPlainObjectIsDistinctWithCountOne) {
  auto *object = new VKObject();
  VKObject *duplicate = object->copy();
  EXPECT_NE(duplicate, object);
  EXPECT_EQ(duplicate->kindWord(), 0u);
  EXPECT_EQ(duplicate->retainCount(), 1);
  EXPECT_TRUE(object->isEqual(object));
  EXPECT_FALSE(object->isEqual(duplicate));
  EXPECT_FALSE(object->isEqual(nullptr));
  EXPECT_EQ(object->compare(duplicate, 0), 0);
  duplicate->release();
  object->release();
}

TEST(VKObject, RefHandleReleasesOnce) {
  int destructions = 0;
  {
    auto owner = VKRef<CountingObject>::adopt(new CountingObject(&destructions));
    // Copying the handle retains, so the two handles leaving the block take the count from 2 to 0
    // with a single destruction.
    VKRef<CountingObject> second = owner;
    EXPECT_EQ(owner->retainCount(), 2);
  }
  EXPECT_EQ(destructions, 1);
}

// Retains and releases from two threads at once lose no change of the count.
TEST(VKObject, CountChangesFromTwoThreadsAddUp) {
  int destructions = 0;
  auto *object = new CountingObject(&destructions);
  // Each round retains before it releases, so on top of the starting reference the count stays
  // between 1 and 3 and neither thread can delete the object.
  auto churn = [object] {
    for (int round = 0; round < 1000000; ++round) {
      object->retain();
      object->release();
    }
  };
  std::thread other(churn);
  churn();
  other.join();
  EXPECT_EQ(object->retainCount(), 1);
  EXPECT_EQ(destructions, 0);
  object->release();
  EXPECT_EQ(destructions, 1);
}

}  // namespace
