#include "engine/model/classes/VKPageItemAttributes.h"

#include <gtest/gtest.h>

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKModelCodes.h"

namespace {

class PageItemAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    item_ = new VKPageItem(nullptr);
    item_->record.itemKind = kVKPageItemFrame;
  }
  void TearDown() override { item_->release(); }

  VKPageItemRec &record() { return item_->record; }

  // Writes into the item's own dictionary.
  VKBinaryDict *writeInPlace() {
    record().attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    VKBinaryDict *written = VKWritePageItemAttributes(&record());
    EXPECT_EQ(written, record().attributes.get());
    return written;
  }

  static double number(const VKBinaryDict *dictionary, int32_t id) {
    double value = -12345;
    EXPECT_NE(VKGetAttribute(dictionary, id, &value), nullptr) << id;
    return value;
  }

  VKPageItem *item_ = nullptr;
};

TEST_F(PageItemAttributesTest, GroupGetsNoDictionaryAndKeepsItsOwn) {
  record().itemKind = kVKPageItemGroup;
  record().attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  EXPECT_EQ(VKWritePageItemAttributes(&record()), nullptr);
  EXPECT_EQ(record().attributes->count(), 0);
  EXPECT_EQ(VKWritePageItemAttributes(nullptr), nullptr);
}

TEST_F(PageItemAttributesTest, ItemWithoutDictionaryGetsANewOneNotStored) {
  record().FillColor = 14;
  record().FillTint = 40;
  VKBinaryDict *written = VKWritePageItemAttributes(&record());
  ASSERT_NE(written, nullptr);
  EXPECT_FALSE(record().attributes);
  EXPECT_EQ(written->retainCount(), 1);
  EXPECT_EQ(number(written, kFillColorID), 14);
  EXPECT_EQ(number(written, kFillTintID), 40);
  written->release();
}

TEST_F(PageItemAttributesTest, WritesTheGraphicFieldsButNotTheMiterLimit) {
  record().StrokeWeight = 2.5;
  record().gradientStart[0] = 3;
  record().gradientStart[1] = 4;
  record().gradientAngle = 30;
  record().itemFlags = kVKPageItemOverprintFill | kVKPageItemNonprinting;
  VKBinaryDict *written = writeInPlace();
  EXPECT_EQ(number(written, kStrokeWeightID), 2.5);
  EXPECT_EQ(number(written, kOverprintFillID), 1);
  EXPECT_EQ(number(written, kOverprintStrokeID), 0);
  EXPECT_EQ(number(written, kNonprintingID), 1);
  EXPECT_EQ(number(written, kGradientStrokeAngleID), 30);
  for (int32_t id : {kGradientFillStartID, kGradientStrokeStartID}) {
    const VKAttributeValue *start = VKGetAttribute(written, id, nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->value.real, 3);
    EXPECT_EQ(start->second.real, 4);
  }
  EXPECT_EQ(VKGetAttribute(written, kMiterLimitID, nullptr), nullptr);
  EXPECT_EQ(VKGetAttribute(written, kStrokeDashAndGapID, nullptr), nullptr);
}

TEST_F(PageItemAttributesTest, StrokeTypeIsStoredWithItsStyle) {
  record().StrokeType = 5;
  record().strokeStyleID = 17;
  const VKAttributeValue *stored = VKGetAttribute(writeInPlace(), kStrokeTypeID, nullptr);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->type, kVKAttributeTypeIntPair);
  EXPECT_EQ(stored->value.pair[0], 5);
  EXPECT_EQ(stored->value.pair[1], 17);
}

TEST_F(PageItemAttributesTest, PerCornerOptionsOnlyForShapedCorners) {
  struct Case {
    int32_t option;
    double radius;
    bool perCorner;
  };
  for (const Case &c : {Case{0, 0, false}, Case{0, 6, true}, Case{2, 0, true}, Case{1, 12, true}}) {
    record().CornerOption = c.option;
    record().CornerRadius = c.radius;
    VKBinaryDict *written = writeInPlace();
    EXPECT_EQ(number(written, kCornerOptionID), c.option);
    for (int32_t id : {kCornerRadiusID, kTopRightCornerRadiusID, kBottomLeftCornerRadiusID,
                       kBottomRightCornerRadiusID}) {
      EXPECT_EQ(number(written, id), c.radius) << id;
    }
    for (int32_t id : {kTopRightCornerOptionID, kBottomLeftCornerOptionID, kBottomRightCornerOptionID}) {
      const VKAttributeValue *corner = VKGetAttribute(written, id, nullptr);
      EXPECT_EQ(corner != nullptr, c.perCorner) << c.option << " " << c.radius << " " << id;
      if (corner != nullptr) {
        EXPECT_EQ(corner->value.int32, c.option);
      }
    }
  }
}

TEST_F(PageItemAttributesTest, DashPatternIsCopied) {
  auto *dashes = new VKDashes();
  dashes->record.count = 2;
  dashes->record.lengths = VKRef<VKData>::adopt(new VKData(sizeof(double), 2, 0, 0, true));
  auto *lengths = reinterpret_cast<double *>(dashes->record.lengths->bytes());
  lengths[0] = 6;
  lengths[1] = 3;
  record().dashes = VKRef<VKDashes>::adopt(dashes);

  const VKAttributeValue *stored = VKGetAttribute(writeInPlace(), kStrokeDashAndGapID, nullptr);
  ASSERT_NE(stored, nullptr);
  const auto *copy = static_cast<const VKDashes *>(stored->value.object);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, dashes);
  EXPECT_EQ(dashes->retainCount(), 1);

  lengths[0] = 99;
  const auto *copied = reinterpret_cast<const double *>(copy->record.lengths->bytes());
  EXPECT_EQ(copy->record.count, 2);
  EXPECT_EQ(copied[0], 6);
  EXPECT_EQ(copied[1], 3);
}

}  // namespace
