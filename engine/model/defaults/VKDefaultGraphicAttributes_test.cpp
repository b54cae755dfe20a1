/*
 * Checks the three dictionary creators against a test document by building each dictionary,
 * looking attributes up by kind and name, and comparing counts and values. Swatch ids are set
 * before a creator is called, since the creators copy them into the result. The tests adopt each
 * returned dictionary, so its single reference is released when the test ends.
 */
#include "engine/model/defaults/VKDefaultGraphicAttributes.h"

#include <gtest/gtest.h>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDashes.h"
#include "engine/model/defaults/AttributeDictionaryComparison.h"
#include "engine/model/defaults/DefaultsTestDocument.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"

namespace {

// Attributes are found by numeric key, so the name is first resolved through the schema of its
// kind. An unknown name gives 0 instead of a null dereference.
int32_t keyOf(int32_t kind, const char *name) {
  const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kind), name);
  return entry != nullptr ? entry->key : 0;
}

double numberOf(const VKBinaryDict *dictionary, int32_t kind, const char *name) {
  // A marker that none of the expected values equals. If the attribute is missing, the comparison
  // in the calling test fails as well and does not pass on a stray 0.
  double number = -12345;
  EXPECT_NE(VKGetAttribute(dictionary, keyOf(kind, name), &number), nullptr) << name;
  return number;
}

const VKString *textOf(const VKBinaryDict *dictionary, int32_t kind, const char *name) {
  const VKAttributeValue *value = VKGetAttribute(dictionary, keyOf(kind, name), nullptr);
  // The type test has to precede the static cast below, which checks nothing itself. A missing
  // attribute and one of another type both give null.
  if (value == nullptr || value->type != kVKAttributeTypeString) return nullptr;
  return static_cast<const VKString *>(value->value.object);
}

TEST(VKCreateDefaultGraphicAttributes, HasTheCornerRadiiAndTheDefaultStroke) {
  DefaultsTestDocument document;
  document.rec->noneSwatchID = 14;
  auto graphic = VKRef<VKBinaryDict>::adopt(VKCreateDefaultGraphicAttributes(document.rec));
  ASSERT_TRUE(graphic);
  // An exact count catches an attribute added to or dropped from the creator even when no check
  // below names it.
  EXPECT_EQ(graphic->count(), 34);
  for (const char *name : {"CornerRadius", "TopRightCornerRadius", "BottomLeftCornerRadius",
                           "BottomRightCornerRadius"}) {
    EXPECT_EQ(numberOf(graphic.get(), kVKGraphicKind, name), 12) << name;
  }
  // The top-left corner is carried as CornerRadius: no attribute of its own.
  const int32_t topLeft = keyOf(kVKGraphicKind, "TopLeftCornerRadius");
  // If the schema gave both names the same key, the lookup would find the CornerRadius value and
  // the absence check would be meaningless, so it runs only when the keys differ.
  if (topLeft != keyOf(kVKGraphicKind, "CornerRadius")) {
    EXPECT_EQ(VKGetAttribute(graphic.get(), topLeft, nullptr), nullptr);
  }
  EXPECT_EQ(numberOf(graphic.get(), kVKGraphicKind, "FillColor"), 14);
  EXPECT_EQ(numberOf(graphic.get(), kVKGraphicKind, "StrokeWeight"), 1);
  EXPECT_EQ(numberOf(graphic.get(), kVKGraphicKind, "StrokeType"), 23081);
  EXPECT_EQ(numberOf(graphic.get(), kVKFrameFittingOptionKind, "FittingOnEmptyFrame"), 0);

  const VKAttributeValue *dash =
      VKGetAttribute(graphic.get(), keyOf(kVKGraphicKind, "StrokeDashAndGap"), nullptr);
  ASSERT_NE(dash, nullptr);
  // The stored value is a general object pointer, so the dynamic cast also proves that the dash
  // attribute holds a VKDashes.
  const auto *dashes = dynamic_cast<const VKDashes *>(dash->value.object);
  ASSERT_NE(dashes, nullptr);
  EXPECT_EQ(dashes->record.count, 1);
  EXPECT_EQ(*reinterpret_cast<const double *>(dashes->record.lengths->bytes()), 12.0);
}

TEST(VKCreateDefaultGraphicAttributes, KeepsAReadersChangesToTheRecord) {
  DefaultsTestDocument document;
  auto first = VKRef<VKBinaryDict>::adopt(VKCreateDefaultGraphicAttributes(document.rec));
  auto second = VKRef<VKBinaryDict>::adopt(VKCreateDefaultGraphicAttributes(document.rec));
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(AttributeDictionariesEqual(first.get(), second.get()));
  // The edit follows the first call on purpose: by then the record is marked as set, so the third
  // call must read 3 and not restore 1.
  document.rec->defaultGraphicAttribs.StrokeWeight = 3;
  auto third = VKRef<VKBinaryDict>::adopt(VKCreateDefaultGraphicAttributes(document.rec));
  EXPECT_EQ(numberOf(third.get(), kVKGraphicKind, "StrokeWeight"), 3);
}

TEST(VKCreateDefaultFrameFittingAttributes, HoldsExactlySevenAttributes) {
  DefaultsTestDocument document;
  auto fitting = VKRef<VKBinaryDict>::adopt(VKCreateDefaultFrameFittingAttributes(document.rec));
  ASSERT_TRUE(fitting);
  EXPECT_EQ(fitting->count(), 7);
  EXPECT_EQ(numberOf(fitting.get(), kVKFrameFittingOptionKind, "FittingAlignment"), 4);
}

TEST(VKCreateDefaultTableStyleAttributes, DescribesNoTableStyle) {
  DefaultsTestDocument document;
  // Three different ids, so that a row using the wrong swatch source shows up as a wrong number.
  document.rec->blackSwatchID = 11;
  document.rec->noneSwatchID = 14;
  document.rec->paperSwatchID = 15;
  auto table = VKRef<VKBinaryDict>::adopt(VKCreateDefaultTableStyleAttributes(document.rec));
  ASSERT_TRUE(table);
  // Equals the number of rows in the table. Two rows resolving to one key would leave fewer
  // entries and fail here.
  EXPECT_EQ(table->count(), 179);
  EXPECT_EQ(numberOf(table.get(), kVKTableKind, "OverprintFill"), 0);
  EXPECT_EQ(numberOf(table.get(), kVKTableKind, "FirstBaselineOffset"), 0);
  EXPECT_EQ(numberOf(table.get(), kVKTableKind, "SpaceBefore"), 4);
  EXPECT_EQ(numberOf(table.get(), kVKTableKind, "SpaceAfter"), -4);
  EXPECT_EQ(numberOf(table.get(), kVKTableKind, "EndRowStrokeWeight"), 0.25);
  EXPECT_EQ(numberOf(table.get(), kVKTableKind, "LeftBorderStrokeGapColor"), 15);
  EXPECT_EQ(numberOf(table.get(), kVKCellKind, "InnerRowStrokeGapColor"), 14);
  EXPECT_EQ(numberOf(table.get(), kVKTableKind, "DefaultRowStrokeColor"), 11);
  EXPECT_EQ(numberOf(table.get(), kVKCellKind, "LeftEdgeStrokeType"), 23081);
  for (const char *region : {"HeaderRegionCellStyle", "FooterRegionCellStyle",
                             "LeftColumnRegionCellStyle", "RightColumnRegionCellStyle"}) {
    EXPECT_EQ(numberOf(table.get(), kVKTableStyleKind, region), 0) << region;
  }
  for (const char *same :
       {"HeaderRegionSameAsBodyRegion", "FooterRegionSameAsBodyRegion",
        "LeftColumnRegionSameAsBodyRegion", "RightColumnRegionSameAsBodyRegion"}) {
    EXPECT_EQ(numberOf(table.get(), kVKTableStyleKind, same), 1) << same;
  }
  const VKString *body = textOf(table.get(), kVKTableStyleKind, "BodyRegionCellStyle");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isEqualToCString("$ID/[None]"));
  const VKString *paragraph = textOf(table.get(), kVKCellStyleKind, "AppliedParagraphStyle");
  ASSERT_NE(paragraph, nullptr);
  EXPECT_TRUE(paragraph->isEqualToCString("$ID/[No paragraph style]"));
}

}  // namespace
