/*
 * Tests the transparency settings resolved for page items and pictures, and the drop shadow
 * written into an item's attributes. The fixture gives each source its own opacity, 30 for style
 * 900, 80 for page items and 60 for the document defaults, so the resulting number tells which
 * source was used.
 */
#include "engine/model/attributes/VKItemTransparency.h"

#include <gtest/gtest.h>

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

void setInteger(VKPageItemRec *item, int32_t id, int32_t value) {
  if (!item->attributes) item->attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeInt32;
  attribute->attributeValue.value.int32 = value;
  item->attributes->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  // The dictionary keeps the attribute alive from here on; this gives up the reference that new
  // created.
  attribute->release();
}

class ItemTransparency : public ::testing::Test {
 protected:
  void SetUp() override {
    document_.pageItemTransparency.groups[kVKTransparencyObject].blending.opacity = 80;
    document_.defaultTransparency.groups[kVKTransparencyObject].blending.opacity = 60;
    auto *group = new VKStylesGroup();
    group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    auto *style = new VKStyle();
    style->record.Self = 900;
    style->record.objectStyle.transparency.groups[kVKTransparencyObject].blending.opacity = 30;
    group->record.styles->setObjectForKey(style, 900, kVKValueTypeObject, 0);
    style->release();
    document_.objectStyleGroup = group;
  }
  // The document record holds the group by plain pointer, so the reference made in SetUp is
  // released here.
  void TearDown() override { VKReleaseAndNull(&document_.objectStyleGroup); }

  VKDocumentDataRec document_;
};

TEST_F(ItemTransparency, ItemTakesItsStyleOrThePageItemDefaults) {
  VKPageItemRec item;
  setInteger(&item, kObjectBlendMode, 3);
  VKTransparencySettings settings;

  item.AppliedObjectStyle = 900;
  VKResolveItemTransparency(&document_, &item, &settings);
  EXPECT_EQ(settings.groups[kVKTransparencyObject].blending.opacity, 30);
  EXPECT_EQ(settings.groups[kVKTransparencyObject].blending.blendMode, 3);

  // The group holds no style 901, so the 80 of the page items applies. settings still carries the
  // 30 of the first call, which the resolver has to overwrite.
  item.AppliedObjectStyle = 901;
  VKResolveItemTransparency(&document_, &item, &settings);
  EXPECT_EQ(settings.groups[kVKTransparencyObject].blending.opacity, 80);
  EXPECT_EQ(settings.groups[kVKTransparencyObject].blending.blendMode, 3);
}

TEST_F(ItemTransparency, PictureTakesTheDocumentDefaults) {
  VKPicBoxRec picture;
  VKTransparencySettings settings;
  VKResolvePictureTransparency(&document_, &picture, &settings);
  EXPECT_EQ(settings.groups[kVKTransparencyObject].blending.opacity, 60);
}

// The item starts without a dictionary. The shadow's opacity lands under its own key 67614 and
// leaves the object's opacity unset.
TEST_F(ItemTransparency, DropShadowGivesTheItemADictionary) {
  VKPageItemRec item;
  VKDropShadowSetting shadow;
  shadow.opacity = 75;
  VKWriteDropShadowAttributes(&item, &shadow);
  ASSERT_TRUE(item.attributes);
  EXPECT_EQ(item.attributes->count(), 12);
  EXPECT_EQ(VKGetAttribute(item.attributes.get(), kObjectOpacity, nullptr), nullptr);
  double opacity = 0;
  EXPECT_NE(VKGetAttribute(item.attributes.get(), 67614, &opacity), nullptr);
  EXPECT_EQ(opacity, 75);
}

}  // namespace
