/*
 * Checks which ids find an object and that a lookup leaves its reference count alone.
 */
#include "engine/model/VKLookupByID.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKBinaryDict.h"

namespace {

TEST(LookupByIDTest, FindsObjectsOnlyUnderPositiveIDs) {
  auto *dictionary = new VKBinaryDict();
  auto *stored = new VKObject();
  auto *underZero = new VKObject();
  dictionary->setObjectForKey(stored, 4100, 0, 0);
  // An object really is stored under 0, so the null expected for that id must come from the
  // lookup's own check.
  dictionary->setObjectForKey(underZero, 0, 0, 0);

  EXPECT_EQ(VKLookupByID(dictionary, 4100), stored);
  EXPECT_EQ(VKLookupByID(dictionary, 4101), nullptr);
  EXPECT_EQ(VKLookupByID(dictionary, 0), nullptr);
  EXPECT_EQ(VKLookupByID(dictionary, -3), nullptr);
  EXPECT_EQ(VKLookupByID(nullptr, 5), nullptr);
  // One reference is the test's and one the dictionary's; a retaining lookup would make it 3.
  EXPECT_EQ(stored->retainCount(), 2);

  stored->release();
  underZero->release();
  dictionary->release();
}

}  // namespace
