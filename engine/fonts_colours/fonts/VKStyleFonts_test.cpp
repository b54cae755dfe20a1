/*
 * Checks that VKResolveFontAttributes copies a family's font type into the attribute naming it and
 * into FontStyle, using a hand-built attribute dictionary and document record.
 */
#include <gtest/gtest.h>

#include "engine/fonts_colours/fonts/VKStyleFonts.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/postprocess/VKPostProcess.h"

namespace {

// The creator's reference is released after the insertion, so the returned pointer is borrowed and
// usable only while the dictionary holds the attribute.
VKAttribute *addAttribute(VKBinaryDict *attributes, int32_t id, int32_t value) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeInt32;
  attribute->attributeValue.value.int32 = value;
  attributes->setObjectForKey(attribute, id, 0, 0);
  attribute->release();
  return attribute;
}

TEST(StyleFonts, FontAttributesTakeTheFontTypeOfTheirFamily) {
  VKDocumentDataRec rec;
  auto *dictionary = new VKBinaryDict();
  VKBinaryDict &attributes = *dictionary;
  VKAttribute *applied = addAttribute(&attributes, 6955, 700);
  VKAttribute *style = addAttribute(&attributes, 6914, 0);
  VKAttribute *ruby = addAttribute(&attributes, 16947, 701);  // no such family
  VKResolveFontAttributes(&rec, &attributes);                 // no families: nothing
  EXPECT_EQ(applied->attributeValue.fontType, 0);

  rec.fontFamilies = new VKBinaryDict();
  auto *family = new VKFontFamily();
  family->record.Self = 700;
  family->record.fontType = 3;
  rec.fontFamilies->setObjectForKey(family, 700, 0, 0);
  family->release();
  // Of the two ids, only 700 has a family now. Its type 3 must reach attribute 6955 and FontStyle
  // (6914), while 16947, naming 701, stays at 0.
  VKResolveFontAttributes(&rec, &attributes);
  EXPECT_EQ(applied->attributeValue.fontType, 3);
  EXPECT_EQ(style->attributeValue.fontType, 3);
  EXPECT_EQ(ruby->attributeValue.fontType, 0);
  VKResolveFontAttributes(&rec, nullptr);
  VKReleaseAndNull(&rec.fontFamilies);
  dictionary->release();
}

}  // namespace
