/*
 * Checks how records of character formatting become attribute dictionaries in the style and the
 * range form. The tests start from one sample record, write it with no base, with an equal base or
 * with a base that differs in chosen fields, and read the result back by key or by index. The
 * fixture owns the dictionary a converter creates when handed a null pointer; further dictionaries
 * are local and released by the test that made them. The broadest test takes the form without a
 * base as its reference and derives from it what the form with a base has to write.
 */
#include "engine/model/attributes/VKCharAttribs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKModelCodes.h"

namespace {

constexpr int32_t kParagraphBreakType = 7018;
constexpr int32_t kUnderlineType = 7061;

// Every key the two converters write.
const std::set<int32_t> kConvertedKeys = {
    6914, 6915, 6919, 6923,  6929,  6972,  6954, 6973, 6920,   6948,   6918,   6933,   6928,
    6987, 6978, 6977, 6922,  6979,  6980,  6956, 7020, 7021,   7022,   7023,   7052,   7114,
    7059, 7056, 7058, 7055,  7057,  7060,  7068, 7065, 7067,   7064,   7066,   7070,   6913,
    6930, 6941, 6924, 7048,  7050,  7049,  7042, 7044, 331580, 331581, 331582, 331583, 331551,
    7018, 6921, 6974, 17045, 17044, 17046, 6955, 7053, 7054,   7061,   7062,   7063,   7069};

std::set<int32_t> keysOf(const VKBinaryDict *dictionary) {
  std::set<int32_t> keys;
  for (int64_t index = 0; index < dictionary->count(); ++index)
    keys.insert(dictionary->keyAtIndex(index));
  return keys;
}

// The fields left alone stay 0 or null. Without a base a zero is still written, except for
// kerningValue, which is why its key 6931 is missing from the expected set.
VKCharAttribs sampleRecord() {
  VKCharAttribs record;
  record.appliedFont = 4200;
  record.fontStyleName = VKRef<VKString>::adopt(new VKString("Bold"));
  record.pointSize = 12;
  record.horizontalScale = 1;
  record.fillColor = 11;
  record.underlineType = 3;
  return record;
}

class CharacterConverters : public ::testing::Test {
 protected:
  void TearDown() override { VKReleaseAndNull(&dictionary_); }
  VKBinaryDict *dictionary_ = nullptr;
};

// The style form writes 63 attributes: the 65 of the range form less the composer and the
// paragraph break type. Checking the count together with the key set also rules out a key stored
// twice.
TEST_F(CharacterConverters, WithoutBaseEveryConvertedAttributeIsWritten) {
  const VKCharAttribs record = sampleRecord();

  VKWriteCharacterStyleAttributes(nullptr, &record, &dictionary_);
  std::set<int32_t> styleKeys = kConvertedKeys;
  styleKeys.erase(kComposerID);
  styleKeys.erase(kParagraphBreakType);
  EXPECT_EQ(dictionary_->count(), 63);
  EXPECT_EQ(keysOf(dictionary_), styleKeys);

  VKBinaryDict *range = nullptr;
  VKWriteCharacterRangeAttributes(nullptr, &record, &range);
  EXPECT_EQ(range->count(), 65);
  EXPECT_EQ(keysOf(range), kConvertedKeys);
  range->release();
}

// A copy of the record as base leaves no difference, so the style form is down to its font and the
// range form to nothing. A character direction other than 0 is the exception in the range form: 2
// against 2 is still written.
TEST_F(CharacterConverters, EqualBaseWritesOnlyWhatIsAlwaysWritten) {
  VKCharAttribs record = sampleRecord();
  const VKCharAttribs base = record;

  VKWriteCharacterStyleAttributes(&base, &record, &dictionary_);
  EXPECT_EQ(keysOf(dictionary_), std::set<int32_t>{kTextAppliedFontID});

  VKBinaryDict *range = nullptr;
  VKWriteCharacterRangeAttributes(&base, &record, &range);
  EXPECT_EQ(range->count(), 0);

  record.characterDirection = 2;
  VKCharAttribs directedBase = base;
  directedBase.characterDirection = 2;
  VKWriteCharacterRangeAttributes(&directedBase, &record, &range);
  EXPECT_EQ(keysOf(range), std::set<int32_t>{kCharacterDirection});
  range->release();
}

// A NaN compares unequal even to itself, so the copied base does not hold back the point size.
TEST_F(CharacterConverters, NotANumberAlwaysDiffers) {
  VKCharAttribs record = sampleRecord();
  record.pointSize = std::numeric_limits<double>::quiet_NaN();
  const VKCharAttribs base = record;
  VKWriteCharacterRangeAttributes(&base, &record, &dictionary_);
  EXPECT_EQ(keysOf(dictionary_), std::set<int32_t>{kTextPointSizeID});
}

// A name that only the record has is a difference and is written. A null name is left out even
// without a base, so the count falls from 65 to 64.
TEST_F(CharacterConverters, FontStyleFollowsTheStyleNames) {
  VKCharAttribs record = sampleRecord();
  VKCharAttribs base = sampleRecord();

  base.fontStyleName = VKRef<VKString>();
  VKWriteCharacterRangeAttributes(&base, &record, &dictionary_);
  const VKAttributeValue *style = VKGetAttribute(dictionary_, kTextFontStyleID, nullptr);
  ASSERT_NE(style, nullptr);
  EXPECT_STREQ(static_cast<VKString *>(style->value.object)->cString(), "Bold");

  // Released and nulled so that the next call builds a new dictionary; otherwise the style name of
  // the first half would still be found.
  VKReleaseAndNull(&dictionary_);
  record.fontStyleName = VKRef<VKString>();
  VKWriteCharacterRangeAttributes(nullptr, &record, &dictionary_);
  EXPECT_EQ(VKGetAttribute(dictionary_, kTextFontStyleID, nullptr), nullptr);
  EXPECT_EQ(dictionary_->count(), 64);
}

// A converter given a dictionary adds to it: PointSize goes from 99 to 12 under its existing key,
// Leading stays as it was, and the count remains 2.
TEST_F(CharacterConverters, ExistingDictionaryKeepsOtherAttributes) {
  dictionary_ = new VKBinaryDict();
  const double oldSize = 99;
  VKSetAttributeByName(dictionary_, VKIDMLSchemaElement(269), "PointSize", &oldSize);
  VKSetAttributeByName(dictionary_, VKIDMLSchemaElement(269), "Leading", &oldSize);

  VKCharAttribs record = sampleRecord();
  VKCharAttribs base = sampleRecord();
  base.pointSize = 10;
  VKWriteCharacterRangeAttributes(&base, &record, &dictionary_);
  double number = 0;
  ASSERT_NE(VKGetAttribute(dictionary_, kTextPointSizeID, &number), nullptr);
  EXPECT_EQ(number, 12);
  EXPECT_NE(VKGetAttribute(dictionary_, 6939, nullptr), nullptr);
  EXPECT_EQ(dictionary_->count(), 2);
}

// The field is a single integer but is stored as two, with 0 first and the 3 of the sample record
// second.
TEST_F(CharacterConverters, UnderlineTypeIsStoredAsPair) {
  const VKCharAttribs record = sampleRecord();
  VKWriteCharacterRangeAttributes(nullptr, &record, &dictionary_);
  const VKAttributeValue *type = VKGetAttribute(dictionary_, kUnderlineType, nullptr);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->type, kVKAttributeTypeIntPair);
  EXPECT_EQ(type->value.pair[0], 0);
  EXPECT_EQ(type->value.pair[1], 3);
}

// A kerning value is a manual kern: a record without a base writes it only
// when there is one, against a base whenever the two differ.
TEST_F(CharacterConverters, KerningValueIsWrittenWhereThereIsAKern) {
  constexpr int32_t kKerningValue = 6931;
  struct Case {
    bool withBase;
    double baseKern, kern;
    bool written;
  };
  // Without a base come no kern, a positive and a negative one; with a base come equal kerns, a
  // kern in the record alone and a kern in the base alone. The last case has to write an explicit
  // 0 against the base's 0.2.
  const Case cases[] = {
      {false, 0, 0, false},    {false, 0, 0.2, true}, {false, 0, -0.05, true},
      {true, 0.2, 0.2, false}, {true, 0, 0.2, true},  {true, 0.2, 0, true},
  };
  for (const Case &item : cases) {
    for (const bool style : {false, true}) {
      SCOPED_TRACE(testing::Message() << "base " << item.withBase << " " << item.baseKern
                                      << ", kern " << item.kern << ", style " << style);
      VKCharAttribs record = sampleRecord();
      record.kerningValue = item.kern;
      VKCharAttribs base = sampleRecord();
      base.kerningValue = item.baseKern;
      // Each of the twelve runs needs a fresh dictionary, or a value written by an earlier run
      // would be found where none is expected.
      VKReleaseAndNull(&dictionary_);
      (style ? VKWriteCharacterStyleAttributes : VKWriteCharacterRangeAttributes)(
          item.withBase ? &base : nullptr, &record, &dictionary_);
      double number = 99;
      const bool found = VKGetAttribute(dictionary_, kKerningValue, &number) != nullptr;
      EXPECT_EQ(found, item.written);
      if (item.written) EXPECT_DOUBLE_EQ(number, item.kern);
    }
  }
}

// The value of each attribute, told apart as the package would: type,
// value words and, for a string, its text.
bool sameValue(const VKAttributeValue &a, const VKAttributeValue &b) {
  if (a.type != b.type) return false;
  if (a.type == kVKAttributeTypeString) {
    const auto *first = static_cast<const VKString *>(a.value.object);
    const auto *second = static_cast<const VKString *>(b.value.object);
    return first == second || (first != nullptr && second != nullptr &&
                               std::string(first->cString()) == second->cString());
  }
  // Numbers are compared by their stored bits and not with ==, so 0.0 and -0.0 count as different.
  return a.value.bits == b.value.bits && a.second.bits == b.second.bits;
}

const VKAttributeValue &valueAt(const VKBinaryDict *dictionary, int64_t index) {
  return static_cast<const VKAttribute *>(dictionary->objectAtIndex(index))->attributeValue;
}

// Against a base, the form writes exactly the attributes whose converted
// values differ from the base's, in the order and with the values the form
// without a base writes them; the style form also writes its font. Every
// field that converts is set, and every other one differs in the base.
TEST_F(CharacterConverters, BaseFormWritesTheDifferingValuesInListOrder) {
  // The position in this list decides which fields differ below, so inserting an entry shifts the
  // pattern for those after it. characterDirection is not among them: with 1 on both sides the
  // range form would write it without a difference.
  const std::vector<int32_t VKCharAttribs::*> integers = {
      &VKCharAttribs::appliedFont,
      &VKCharAttribs::fillColor,
      &VKCharAttribs::overprintFill,
      &VKCharAttribs::strokeColor,
      &VKCharAttribs::overprintStroke,
      &VKCharAttribs::kerningMethod,
      &VKCharAttribs::underline,
      &VKCharAttribs::underlineColor,
      &VKCharAttribs::underlineType,
      &VKCharAttribs::underlineOverprint,
      &VKCharAttribs::underlineGapColor,
      &VKCharAttribs::underlineGapOverprint,
      &VKCharAttribs::position,
      &VKCharAttribs::capitalization,
      &VKCharAttribs::ligatures,
      &VKCharAttribs::strikeThru,
      &VKCharAttribs::strikeThroughColor,
      &VKCharAttribs::strikeThroughType,
      &VKCharAttribs::strikeThroughOverprint,
      &VKCharAttribs::strikeThroughGapOverprint,
      &VKCharAttribs::strikeThroughGapColor,
      &VKCharAttribs::noBreak,
      &VKCharAttribs::characterAlignment,
      &VKCharAttribs::appliedLanguage,
      &VKCharAttribs::otfFigureStyle,
      &VKCharAttribs::otfContextualAlternate,
      &VKCharAttribs::otfDiscretionaryLigature,
      &VKCharAttribs::otfFraction,
      &VKCharAttribs::otfHVKana,
      &VKCharAttribs::otfHistorical,
      &VKCharAttribs::otfJustificationAlternate,
      &VKCharAttribs::otfLocale,
      &VKCharAttribs::otfMark,
      &VKCharAttribs::otfOrdinal,
      &VKCharAttribs::otfOverlapSwash,
      &VKCharAttribs::otfProportionalMetrics,
      &VKCharAttribs::otfRomanItalics,
      &VKCharAttribs::otfSlashedZero,
      &VKCharAttribs::otfStretchedAlternate,
      &VKCharAttribs::otfStylisticAlternate,
      &VKCharAttribs::otfStylisticSets,
      &VKCharAttribs::otfSwash,
      &VKCharAttribs::otfTitling,
      &VKCharAttribs::composer,
      &VKCharAttribs::paragraphBreakType,
      &VKCharAttribs::pageNumberType,
  };
  const std::vector<double VKCharAttribs::*> reals = {
      &VKCharAttribs::pointSize,           &VKCharAttribs::horizontalScale,
      &VKCharAttribs::verticalScale,       &VKCharAttribs::fillTint,
      &VKCharAttribs::strokeTint,          &VKCharAttribs::strokeWeight,
      &VKCharAttribs::kerningValue,        &VKCharAttribs::tracking,
      &VKCharAttribs::baselineShift,       &VKCharAttribs::skew,
      &VKCharAttribs::underlineTint,       &VKCharAttribs::underlineGapTint,
      &VKCharAttribs::underlineOffset,     &VKCharAttribs::underlineWeight,
      &VKCharAttribs::strikeThroughTint,   &VKCharAttribs::strikeThroughGapTint,
      &VKCharAttribs::strikeThroughOffset, &VKCharAttribs::strikeThroughWeight,
  };
  // Integers are 0 or 1, which every value type reads as given; the reals
  // keep clear of the values a percentage snaps to.
  VKCharAttribs record = sampleRecord();
  VKCharAttribs base = sampleRecord();
  // Fields at even positions get 1 against a base of 0; at odd positions both hold 1. That makes
  // 23 of the 46 integers differ.
  for (size_t index = 0; index < integers.size(); ++index) {
    record.*integers[index] = 1;
    base.*integers[index] = index % 2 == 0 ? 0 : 1;
  }
  // Position 0 gives 3.5 against 7.25 and position 1 gives 4.5 on both sides, so 9 of the 18 reals
  // differ. The kerning value, at position 6, is 9.5 against 13.25; as neither is 0, both forms
  // without a base contain it.
  for (size_t index = 0; index < reals.size(); ++index) {
    record.*reals[index] = 3.5 + static_cast<double>(index);
    base.*reals[index] = index % 2 == 0 ? 7.25 + static_cast<double>(index) : record.*reals[index];
  }
  base.fontStyleName = VKRef<VKString>::adopt(new VKString("Italic"));

  for (const bool style : {false, true}) {
    SCOPED_TRACE(style ? "style" : "range");
    const auto write = style ? VKWriteCharacterStyleAttributes : VKWriteCharacterRangeAttributes;
    VKBinaryDict *full = nullptr;
    VKBinaryDict *fullBase = nullptr;
    VKBinaryDict *differing = nullptr;
    write(nullptr, &record, &full);
    write(nullptr, &base, &fullBase);
    write(&base, &record, &differing);
    // An attribute is expected when the base's full form lacks it or holds another value. Ids are
    // collected in a vector, so the final comparison checks their order as well as their choice.
    std::vector<int32_t> expected;
    for (int64_t index = 0; index < full->count(); ++index) {
      const VKAttributeValue &value = valueAt(full, index);
      const VKAttributeValue *baseValue = VKGetAttribute(fullBase, value.attributeId, nullptr);
      const bool always = style && value.attributeId == kTextAppliedFontID;
      if (always || baseValue == nullptr || !sameValue(value, *baseValue))
        expected.push_back(value.attributeId);
    }
    std::vector<int32_t> written;
    for (int64_t index = 0; index < differing->count(); ++index) {
      const VKAttributeValue &value = valueAt(differing, index);
      written.push_back(value.attributeId);
      const VKAttributeValue *fullValue = VKGetAttribute(full, value.attributeId, nullptr);
      ASSERT_NE(fullValue, nullptr);
      EXPECT_TRUE(sameValue(value, *fullValue)) << value.attributeId;
    }
    EXPECT_EQ(written, expected);
    // For a range 33 fields differ: 23 integers, 9 reals and the font style name. The style form
    // has no paragraphBreakType, one of the 23, which leaves 32. The two bounds catch a run in
    // which almost nothing, or everything, was written.
    EXPECT_GT(written.size(), 30u);
    EXPECT_LT(written.size(), static_cast<size_t>(full->count()));
    full->release();
    fullBase->release();
    differing->release();
  }
}

// The record holds the only reference. The copy adds a second one to the same string and gives it
// back when the inner scope ends.
TEST_F(CharacterConverters, CopiedRecordSharesItsStrings) {
  VKCharAttribs record = sampleRecord();
  VKString *name = record.fontStyleName.get();
  {
    const VKCharAttribs copy = record;
    EXPECT_EQ(name->retainCount(), 2);
  }
  EXPECT_EQ(name->retainCount(), 1);
}

}  // namespace
