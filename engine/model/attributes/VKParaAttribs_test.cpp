/*
 * Exercises the two converters that turn a paragraph record into an attribute dictionary, one with
 * style names and one with range names. Each test fills a record, converts it with or without a
 * base record, and then looks keys up in the result. The fixture holds the single dictionary that
 * the write helpers replace and the lookup helpers read, so a check always concerns the latest
 * conversion. The cases centre on the rules that go beyond a plain field comparison: leading,
 * borders, shading, lists and hyphenation.
 */
#include "engine/model/attributes/VKParaAttribs.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/styles/VKBulletStyle.h"

namespace {

constexpr int32_t kAutoLeading = 6938;
constexpr int32_t kHyphenation = 6943;
constexpr int32_t kHyphenateBeforeLast = 6945;
constexpr int32_t kHyphenationZone = 6949;
constexpr int32_t kBorderTint = 7159;
constexpr int32_t kShadingTint = 7123;

// Keys of the attributes written by the plain comparison, in both lists.
const int32_t kPlainKeys[] = {6941, 7161, 6936,  6934, 6935, 6950, 6951, 7038, 7019, 6926, 6925,
                              6976, 6968, 6969,  6970, 6971, 6967, 6924, 6959, 6958, 6957, 6962,
                              6961, 6960, 7004,  7002, 6989, 6990, 6991, 6992, 6993, 6994, 7003,
                              7032, 7033, 7005,  6996, 6997, 6998, 6999, 7000, 7001, 7036, 7037,
                              6946, 6943, 6945,  6944, 6947, 6932, 6949, 7043, 7013, 7016, 7105,
                              7045, 7046, 16998, 6974, 6988, 7031, 7025, 6995, 7035, 7026, 6953};

bool has(const VKBinaryDict *dictionary, int32_t key) {
  return VKGetAttribute(dictionary, key, nullptr) != nullptr;
}

// The number starts at -12345, which no test expects, so a lookup that stores nothing fails even a
// comparison with 0.
double numberOf(const VKBinaryDict *dictionary, int32_t key) {
  double number = -12345;
  VKGetAttribute(dictionary, key, &number);
  return number;
}

// Adds up three booleans, so 1 means that exactly one of the competing leading names was written
// and 0 that none was.
int leadingNamesIn(const VKBinaryDict *dictionary) {
  return has(dictionary, kLeadingID) + has(dictionary, kVKIDMLKeyLeadingIsRelative) +
         has(dictionary, kVKIDMLKeyLeadingInPercent);
}

class ParagraphConverters : public ::testing::Test {
 protected:
  void TearDown() override { VKReleaseAndNull(&dictionary_); }

  // The old dictionary is released and nulled first because the converter adds to one that already
  // exists; keys left from an earlier call would otherwise satisfy has(). A null base asks for
  // every converted attribute.
  void writeStyle(const VKParaAttribs *base, const VKParaAttribs &record) {
    VKReleaseAndNull(&dictionary_);
    VKWriteParagraphStyleAttributes(base, &record, &dictionary_);
  }
  void writeRange(const VKParaAttribs *base, const VKParaAttribs &record) {
    VKReleaseAndNull(&dictionary_);
    VKWriteParagraphRangeAttributes(base, &record, &dictionary_);
  }

  VKBinaryDict *dictionary_ = nullptr;
};

TEST_F(ParagraphConverters, WithoutBaseEveryPlainAttributeIsWritten) {
  VKParaAttribs record;
  // The tab list and the three switches are set because a null list, or range details behind a
  // switch that is off, could leave some of the plain keys out.
  record.tabList = VKRef<VKData>::adopt(new VKData(16, 1, 0, 0, true));
  record.hyphenation = 1;
  record.ruleAbove = 1;
  record.ruleBelow = 1;
  for (const bool style : {true, false}) {
    SCOPED_TRACE(style ? "style" : "range");
    style ? writeStyle(nullptr, record) : writeRange(nullptr, record);
    for (const int32_t key : kPlainKeys) EXPECT_TRUE(has(dictionary_, key)) << key;
    // The record's automatic leading is 0, yet 1.2 is expected in the dictionary, so an unset
    // value comes out as 120 %.
    EXPECT_DOUBLE_EQ(numberOf(dictionary_, kAutoLeading), 1.2);
    EXPECT_EQ(leadingNamesIn(dictionary_), 1);
    EXPECT_TRUE(has(dictionary_, kLeadingID));
    EXPECT_EQ(has(dictionary_, kSameParaStyleSpacing), style);
    // With no base and a list number of 0, no list type is written; leaving a list, tested further
    // down, needs a base that was in one.
    EXPECT_FALSE(has(dictionary_, kListType));
  }
}

TEST_F(ParagraphConverters, EqualBaseWritesOnlyTheSameStyleSpacing) {
  VKParaAttribs record;
  record.leading = 14;
  const VKParaAttribs base = record;
  writeStyle(&base, record);
  EXPECT_EQ(dictionary_->count(), 1);
  EXPECT_TRUE(has(dictionary_, kSameParaStyleSpacing));
  writeRange(&base, record);
  // Calling count() also relies on the converter creating the dictionary when it has nothing to
  // store.
  EXPECT_EQ(dictionary_->count(), 0);
}

TEST_F(ParagraphConverters, LeadingIsWrittenUnderItsModesName) {
  VKParaAttribs record;
  record.leading = 1.5;
  record.leadingMode = kVKLeadingRelative;
  VKParaAttribs base = record;
  writeRange(&base, record);
  EXPECT_EQ(leadingNamesIn(dictionary_), 0);

  // Only the mode differs now, 0 against relative, while both leadings stay 1.5; that alone must
  // cause a write, under the name of the record's mode.
  base.leadingMode = 0;
  writeRange(&base, record);
  EXPECT_EQ(leadingNamesIn(dictionary_), 1);
  EXPECT_DOUBLE_EQ(numberOf(dictionary_, kVKIDMLKeyLeadingIsRelative), 1.5);

  record.leadingMode = kVKLeadingInPercent;
  writeStyle(nullptr, record);
  EXPECT_EQ(leadingNamesIn(dictionary_), 1);
  EXPECT_DOUBLE_EQ(numberOf(dictionary_, kVKIDMLKeyLeadingInPercent), 1.5);

  // A leading of 0 against a base of -1 counts as no change, although the numbers differ. Without
  // a base, a leading of 0 is written, as the first test shows.
  VKParaAttribs automatic;
  automatic.leading = 0;
  VKParaAttribs negative;
  negative.leading = -1;
  writeRange(&negative, automatic);
  EXPECT_EQ(leadingNamesIn(dictionary_), 0);
}

TEST_F(ParagraphConverters, BorderDetailsFollowTheSidesDrawn) {
  VKParaAttribs record;
  // All four sides get the same values, so the zeros expected below for the undrawn sides can come
  // only from the side mask.
  for (VKParagraphBorderSide &side : record.borderSides) {
    side.lineWeight = 2;
    side.tint = 60;
    side.color = 11;
  }
  for (double &offset : record.borderOffsets) offset = 3;
  record.borderSideMask = 1u << kVKBorderTop;

  const VKParaAttribs base = record;
  writeRange(&base, record);
  EXPECT_EQ(dictionary_->count(), 0);

  // Switching the border on is the only difference from the base, yet its details are written too.
  // The mask is 1 << 0 = 1, so the top keeps weight 2 and offset 3 while the other sides get 0 in
  // place of their stored values.
  record.paragraphBorderOn = 1;
  writeRange(&base, record);
  EXPECT_DOUBLE_EQ(numberOf(dictionary_, kBorderTopLineWeight), 2);
  EXPECT_DOUBLE_EQ(numberOf(dictionary_, kBorderTopOffset), 3);
  for (const int32_t key : {kBorderLeftLineWeight, kBorderBottomLineWeight, kBorderRightLineWeight,
                            kBorderLeftOffset}) {
    EXPECT_EQ(numberOf(dictionary_, key), 0) << key;
  }
  EXPECT_DOUBLE_EQ(numberOf(dictionary_, kBorderTint), 60);
  EXPECT_EQ(numberOf(dictionary_, kBorderWidth), 0);
}

TEST_F(ParagraphConverters, ShadingTintIsTheEffectiveTint) {
  VKParaAttribs record;
  record.paragraphShadingOn = 1;
  record.shadingColor = 12;
  record.shadingTint = 50;
  record.shadingTintPercentage = 50;
  VKParaAttribs base = record;
  base.shadingTint = 30;
  base.shadingTintPercentage = 100;
  writeRange(&base, record);
  // The record's effective tint is 50 * 50 / 100 = 25 and the base's is 30 * 100 / 100 = 30, so
  // they differ and 25 is written.
  EXPECT_DOUBLE_EQ(numberOf(dictionary_, kShadingTint), 25);

  // The base now gives 25 * 100 / 100 = 25 as well. The effective tints match, so nothing is
  // written even though both raw fields still differ.
  base.shadingTint = 25;
  writeRange(&base, record);
  EXPECT_FALSE(has(dictionary_, kShadingTint));
}

TEST_F(ParagraphConverters, BulletsAndNumbering) {
  VKBulletStyleRec bullets;
  bullets.kind = kVKBulletStyleBullets;
  VKParaAttribs record;
  record.listNumber = 1;
  record.listKind = kVKParagraphListBullets;
  // The record only borrows the definition, so the local must outlive every conversion that uses
  // it.
  record.listDefinition = &bullets;
  writeRange(nullptr, record);
  const VKAttributeValue *character = VKGetAttribute(dictionary_, kBulletChar, nullptr);
  ASSERT_NE(character, nullptr);
  // 8226 is U+2022, the Unicode bullet, expected here although the test sets nothing but the
  // definition's kind.
  EXPECT_EQ(character->value.pair[1], 8226);
  const VKAttributeValue *textAfter = VKGetAttribute(dictionary_, kBulletsTextAfter, nullptr);
  ASSERT_NE(textAfter, nullptr);
  EXPECT_STREQ(static_cast<VKString *>(textAfter->value.object)->cString(), "^t");
  EXPECT_EQ(numberOf(dictionary_, kListType), 1);
  EXPECT_FALSE(has(dictionary_, kNumberingExpression));

  VKBulletStyleRec numbering;
  numbering.kind = kVKBulletStyleNumbering;
  // The record's list kind still says bullets while the definition says numbering. The list type
  // follows the definition and becomes 2, but neither the bullet nor the numbering expression is
  // written until the two agree.
  record.listDefinition = &numbering;
  writeRange(nullptr, record);
  EXPECT_FALSE(has(dictionary_, kNumberingExpression));
  EXPECT_FALSE(has(dictionary_, kBulletChar));
  EXPECT_EQ(numberOf(dictionary_, kListType), 2);

  record.listKind = kVKParagraphListNumbering;
  writeRange(nullptr, record);
  const VKAttributeValue *expression = VKGetAttribute(dictionary_, kNumberingExpression, nullptr);
  ASSERT_NE(expression, nullptr);
  EXPECT_STREQ(static_cast<VKString *>(expression->value.object)->cString(), "^#^t");

  // An expression the definition lacks is always written again.
  const VKParaAttribs base = record;
  writeRange(&base, record);
  EXPECT_EQ(dictionary_->count(), 1);
  EXPECT_TRUE(has(dictionary_, kNumberingExpression));

  VKParaAttribs outOfList;
  // The default record has list number 0 and the base was in a list, so the change is written as
  // an explicit list type of 0.
  writeRange(&base, outOfList);
  EXPECT_EQ(numberOf(dictionary_, kListType), 0);
}

TEST_F(ParagraphConverters, RangeWritesHyphenationDetailsOnlyWhileOn) {
  VKParaAttribs record;
  record.hyphenateBeforeLast = 3;
  record.hyphenationZone = 20;
  VKParaAttribs base;
  // The base has hyphenation on and the record has it off, so the switch itself differs. The
  // details differ too, 3 and 20 against 0, but the range converter holds them back while the
  // style converter writes them regardless.
  base.hyphenation = 1;
  writeRange(&base, record);
  EXPECT_TRUE(has(dictionary_, kHyphenation));
  EXPECT_FALSE(has(dictionary_, kHyphenateBeforeLast));
  EXPECT_FALSE(has(dictionary_, kHyphenationZone));

  writeStyle(&base, record);
  EXPECT_TRUE(has(dictionary_, kHyphenateBeforeLast));
  EXPECT_TRUE(has(dictionary_, kHyphenationZone));
}

}  // namespace
