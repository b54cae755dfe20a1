/*
 * Checks how document object IDs are handed out, marked as used and collected in lists. Each test
 * works on one fresh record whose counter starts at the first ID. Marking fills the record's used
 * list, which later requests for a new ID skip.
 */
#include "engine/model/VKObjectID.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"

namespace {

class ObjectIDTest : public ::testing::Test {
 protected:
  // rec is initialised from data_, so data_ must stay declared before it.
  ObjectIDTest() : data_(new VKDocumentData()), rec(data_->record()) {
    rec->nextObjectID = kVKFirstObjectID;
  }
  ~ObjectIDTest() override {
    VKReleaseDocumentDataObjects(rec);
    data_->release();
  }

  std::vector<int32_t> usedIDs() const {
    std::vector<int32_t> ids;
    if (rec->usedObjectIDs == nullptr) return ids;
    const auto *values = reinterpret_cast<const int32_t *>(rec->usedObjectIDs->bytes());
    ids.assign(values, values + rec->usedObjectIDs->count());
    return ids;
  }

 private:
  VKDocumentData *data_;

 protected:
  VKDocumentDataRec *rec;
};

TEST_F(ObjectIDTest, FreshIDsCountUpFrom4096) {
  EXPECT_EQ(VKNextObjectID(rec), 4096);
  EXPECT_EQ(VKNextObjectID(rec), 4097);
}

TEST_F(ObjectIDTest, SkipsUsedIDsMarkedInAnyOrder) {
  struct Case {
    std::vector<int32_t> marked;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {{4096, 4097}, {4098, 4099}},
      {{4097, 4096}, {4098, 4099}},
      {{4099, 4097, 4096}, {4098, 4100}},
      {{5000}, {4096, 4097}},
  };
  for (const Case &testCase : cases) {
    // The cases share one record. Without this reset the second case would start at 4100, after
    // the 4099 given last.
    VKReleaseDocumentDataObjects(rec);
    rec->nextObjectID = kVKFirstObjectID;
    for (int32_t id : testCase.marked) VKMarkObjectIDUsed(rec, id);
    std::vector<int32_t> given;
    for (size_t index = 0; index < testCase.expected.size(); ++index) {
      given.push_back(VKNextObjectID(rec));
    }
    EXPECT_EQ(given, testCase.expected) << "first marked " << testCase.marked.front();
  }
}

TEST_F(ObjectIDTest, MarksOnlyIDsInRangeAndEachOnce) {
  // 4095 and 61441 lie just outside the accepted range of 4096 to 61440, and a refused ID does not
  // even create the list.
  VKMarkObjectIDUsed(rec, 4095);
  VKMarkObjectIDUsed(rec, 61441);
  VKMarkObjectIDUsed(rec, -1);
  EXPECT_EQ(rec->usedObjectIDs, nullptr);

  VKMarkObjectIDUsed(rec, 61440);
  VKMarkObjectIDUsed(rec, 4096);
  VKMarkObjectIDUsed(rec, 4096);
  // The list keeps marking order, not numeric order.
  EXPECT_EQ(usedIDs(), (std::vector<int32_t>{61440, 4096}));
  EXPECT_EQ(rec->usedObjectIDs->elementSize(), 4);
}

TEST_F(ObjectIDTest, AddUniqueIDMakesTheListAndKeepsEachIDOnce) {
  VKData *list = nullptr;
  // ID 0 and a null list address are both ignored.
  VKAddUniqueID(rec, &list, 0);
  VKAddUniqueID(rec, nullptr, 7);
  EXPECT_EQ(list, nullptr);

  VKAddUniqueID(rec, &list, 7);
  VKAddUniqueID(rec, &list, 9);
  VKAddUniqueID(rec, &list, 7);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  const auto *ids = reinterpret_cast<const int32_t *>(list->bytes());
  EXPECT_EQ(ids[0], 7);
  EXPECT_EQ(ids[1], 9);
  list->release();
}

TEST_F(ObjectIDTest, BuiltInIDsAreFreshAndOverwriteOldValues) {
  // The one gap shifts later slots: slot n from 1 on gets 4097 + n, so slot 5 gets 4102 in place
  // of 12.
  VKMarkObjectIDUsed(rec, 4097);
  rec->builtInIDs[5] = 12;
  VKAssignBuiltInObjectIDs(rec);
  EXPECT_EQ(rec->builtInIDs[0], 4096);
  EXPECT_EQ(rec->builtInIDs[1], 4098);
  EXPECT_EQ(rec->builtInIDs[5], 4102);
  EXPECT_EQ(rec->builtInIDs[kVKBuiltInIDCount - 1], 4136);
  EXPECT_EQ(rec->builtInAssignmentID, 4137);
}

}  // namespace
