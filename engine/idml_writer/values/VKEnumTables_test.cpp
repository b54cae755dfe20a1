/*
 * Checks the enumeration name tables and the functions that turn stored codes into table values
 * and back. Most tests walk rows of inputs and expected answers in a loop, while the reverse
 * functions are called one by one. The measurement-unit tests first pin the locale or the language
 * variables, because the answer for an unknown code depends on them. Those guard objects must stay
 * alive until the last expectation that relies on them.
 */
#include "engine/model/enumerations/VKEnumTables.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "testing/GeneratedLocales.h"
#include "testing/ScopedEnvironment.h"

namespace {

// One name lookup. Table numbers start at 1, value is the position inside the table, and an empty
// name means that the lookup finds nothing.
struct NameCase {
  int32_t table;
  int32_t value;
  const char *name;
};

// Table numbers 0, 287 and -3 and values -1 or past a table's end must give an empty string. Two
// values of one table may share a name, as 0 and 3 of table 26 do, so a name does not lead back to
// a single value.
TEST(VKEnumValueName, NamesByTableAndValue) {
  const NameCase cases[] = {
      {12, 3, "TriangleArrowHead"},
      {12, 12, ""},
      {0, 0, ""},
      {287, 0, ""},
      {-3, 0, ""},
      {12, -1, ""},
      {1, 0, "EndOfStory"},
      {145, 5, "Metrics - Roman Only"},
      {184, 0, "SuppressPageNumbers"},  // the table's last row
      {198, 4, "EmBoxTopCenter"},
      {199, 3, "EmBoxBottomCenter"},
      {62, 1, "ASCII"},
      {62, 0, "Binary"},
      {26, 0, "CMYK"},
      {26, 3, "CMYK"},
      {213, 3, "NoCMS"},
      {213, 4, "NoCMS"},
      {239, 21, "DoubleRightQuote"},
      {239, 22, "DoubleRightQuote"},
      {270, 36, "White"},
      {270, 37, ""},
      {286, 0, "StylesheetInXML"},
  };
  for (const NameCase &test : cases) {
    // The rows share one expectation, so the trace, such as "12/3", tells which row failed.
    SCOPED_TRACE(std::to_string(test.table) + "/" + std::to_string(test.value));
    // The contents are compared, not the pointers. A null result would fail even where the
    // expected name is empty.
    EXPECT_STREQ(VKEnumValueName(test.table, test.value), test.name);
  }
  // The loops below use the constant as their bound, so it has to agree with the count taken from
  // the array.
  EXPECT_EQ(VKEnumTableCount(VKEnumTables), kVKEnumTableCount);
}

TEST(VKEnumTables, TablesAreNumberedInOrder) {
  for (int32_t index = 0; index < kVKEnumTableCount; ++index) {
    // Table n sits at index n - 1: table 12 is at index 11. A table inserted out of order shifts
    // the ones after it and fails here.
    EXPECT_EQ(VKEnumTables[index].number, index + 1);
    ASSERT_NE(VKEnumTables[index].values, nullptr);
  }
  // The array holds one entry more than the count, and its number -1 marks the end. That makes
  // this index valid to read.
  EXPECT_EQ(VKEnumTables[kVKEnumTableCount].number, -1);
}

// The generated names point at the tables whose values they name; tables with
// the same values (end joins, paragraph directions) keep their own numbers.
TEST(VKEnumTables, NamesPointAtTheirTables) {
  const NameCase cases[] = {
      {vkIDMLEnumTable::kAddPageOptions, 0, "EndOfStory"},
      {vkIDMLEnumTable::kBlendMode, 15, "Luminosity"},
      {vkIDMLEnumTable::kArrowHead, 3, "TriangleArrowHead"},
      {vkIDMLEnumTable::kEndJoin, 2, "BevelEndJoin"},
      {vkIDMLEnumTable::kOutlineJoin, 2, "BevelEndJoin"},
      {vkIDMLEnumTable::kStoryDirectionOptions, 0, "UnknownDirection"},
      {vkIDMLEnumTable::kStoryHorizontalOrVertical, 2, "Vertical"},
      {vkIDMLEnumTable::kTextStrokeAlign, 1, "InsideAlignment"},
      {vkIDMLEnumTable::kXMLTransformFile, 0, "StylesheetInXML"},
  };
  for (const NameCase &test : cases) {
    SCOPED_TRACE(std::to_string(test.table) + "/" + std::to_string(test.value));
    EXPECT_STREQ(VKEnumValueName(test.table, test.value), test.name);
  }
  // Both tables give "BevelEndJoin" for value 2, so the rows above would pass even if the two
  // names shared one number.
  EXPECT_NE(vkIDMLEnumTable::kEndJoin, vkIDMLEnumTable::kOutlineJoin);
  // The last named table must also be the last in the array, so a table added at the end changes
  // both sides.
  EXPECT_EQ(vkIDMLEnumTable::kXMLTransformFile, kVKEnumTableCount);
}

// One call of a normalizer that takes only a code. The function name serves just the failure
// trace; normalizers with a second argument do not fit the pointer and have tests of their own.
struct NormalizerCase {
  const char *function;
  int32_t (*normalize)(int32_t);
  int32_t code;
  int32_t expected;
};

// Packs four characters with the first in the top byte, so "off " gives 0x6F666620. The text must
// hold at least four ASCII characters, and a trailing space counts.
int32_t fourCharCode(const char *text) {
  return static_cast<int32_t>(
      (static_cast<uint32_t>(text[0]) << 24) | (static_cast<uint32_t>(text[1]) << 16) |
      (static_cast<uint32_t>(text[2]) << 8) | static_cast<uint32_t>(text[3]));
}

// A normalizer takes either a table value, which it keeps, or a longer ID, which it maps: 23045
// and 3 both give arrow head 3. IDs need not run in table order, as 87559 gives 4 and 87558 gives
// 5. The fallback differs by function: an unknown arrow head gives 0, an unknown colour policy 1.
// The same ID can also differ by function: 19477 is 4 as a page number style but 1 as a variable
// number format.
TEST(VKEnumNormalizers, AcceptCodesAndInDesignIDs) {
  const NormalizerCase cases[] = {
      {"ArrowHead", VKNormalizeArrowHead, 23043, 1},
      {"ArrowHead", VKNormalizeArrowHead, 23045, 3},
      {"ArrowHead", VKNormalizeArrowHead, 23053, 11},
      {"ArrowHead", VKNormalizeArrowHead, 3, 3},
      {"ArrowHead", VKNormalizeArrowHead, 99, 0},
      {"BehaviorEvent", VKNormalizeBehaviorEvent, 87559, 4},
      {"BehaviorEvent", VKNormalizeBehaviorEvent, 87558, 5},
      {"BehaviorEvent", VKNormalizeBehaviorEvent, 5, 5},
      {"BehaviorEvent", VKNormalizeBehaviorEvent, 87555, 0},
      {"BlendingSpace", VKNormalizeBlendingSpace, 2, 2},
      {"BlendingSpace", VKNormalizeBlendingSpace, 0, 3},
      {"LetterCase", VKNormalizeLetterCase, 51920, 4},
      {"LetterCase", VKNormalizeLetterCase, 51921, 0},
      {"ColorPolicy", VKNormalizeColorPolicy, fourCharCode("off "), 0},
      {"ColorPolicy", VKNormalizeColorPolicy, fourCharCode("conv"), 2},
      {"ColorPolicy", VKNormalizeColorPolicy, fourCharCode("pdil"), 3},
      {"ColorPolicy", VKNormalizeColorPolicy, fourCharCode("pres"), 1},
      {"ColorPolicy", VKNormalizeColorPolicy, 77, 1},
      {"CornerOption", VKNormalizeCornerOption, 23065, 5},
      {"CornerOption", VKNormalizeCornerOption, 3, 3},
      {"CornerOption", VKNormalizeCornerOption, 6, 0},
      {"NumberingStyle", VKNormalizeNumberingStyle, 51725, 2},
      {"NumberingStyle", VKNormalizeNumberingStyle, 331593, 14},
      {"NumberingStyle", VKNormalizeNumberingStyle, 13, 13},
      {"NumberingStyle", VKNormalizeNumberingStyle, 51719, 4},
      {"LinkInfoField", VKNormalizeLinkInfoField, 60, 60},
      {"LinkInfoField", VKNormalizeLinkInfoField, 6013, 35},
      {"LinkInfoField", VKNormalizeLinkInfoField, 35940, 0},
      {"LinkInfoField", VKNormalizeLinkInfoField, 88600, 60},
      {"LinkInfoField", VKNormalizeLinkInfoField, 61, 0},
      {"PageNumberStyle", VKNormalizePageNumberStyle, 19474, 5},
      {"PageNumberStyle", VKNormalizePageNumberStyle, 19485, 15},
      {"PageNumberStyle", VKNormalizePageNumberStyle, 19477, 4},
      {"TransitionDuration", VKNormalizeTransitionDuration, 20, 0},
      {"TransitionDuration", VKNormalizeTransitionDuration, 60, 2},
      {"TransitionDuration", VKNormalizeTransitionDuration, 1, 1},
      {"TransitionDuration", VKNormalizeTransitionDuration, 45, 1},
      {"TransitionDuration", VKNormalizeTransitionDuration, 2, 2},
      {"TransitionType", VKNormalizeTransitionType, 132564, 13},
      {"TransitionType", VKNormalizeTransitionType, 132565, 0},
      {"VariableNumberFormat", VKNormalizeVariableNumberFormat, 19477, 1},
      {"VariableNumberFormat", VKNormalizeVariableNumberFormat, 19476, 10},
      {"VariableNumberFormat", VKNormalizeVariableNumberFormat, 11, 0},
      {"TextVariableType", VKNormalizeTextVariableType, 51904, 11},
      {"TextVariableType", VKNormalizeTextVariableType, 51875, 0},
  };
  for (const NormalizerCase &test : cases) {
    SCOPED_TRACE(std::string(test.function) + " " + std::to_string(test.code));
    EXPECT_EQ(test.normalize(test.code), test.expected);
  }
}

TEST(VKEnumNormalizers, MeasurementUnitsFollowTheRegion) {
  // Without this guard the machine's own locale could decide the fallback; a German one would turn
  // the 0 expected for code 99 and region 0 into 4.
  ardix::testing::ScopedNoLocale none;
  EXPECT_EQ(VKNormalizeMeasurementUnits(4620, 0), 7);
  EXPECT_EQ(VKNormalizeMeasurementUnits(4619, 14), 0);
  EXPECT_EQ(VKNormalizeMeasurementUnits(12, 14), 0);
  // Code 99 is unknown, so the region decides: 0 and -1 give unit 0, region 3 gives unit 4.
  EXPECT_EQ(VKNormalizeMeasurementUnits(99, 0), 0);
  EXPECT_EQ(VKNormalizeMeasurementUnits(99, -1), 0);
  EXPECT_EQ(VKNormalizeMeasurementUnits(99, 3), 4);
  EXPECT_EQ(VKMeasurementUnitsEnumID(12, 0), 4609);
  EXPECT_EQ(VKMeasurementUnitsEnumID(7, 0), 4620);
  // Region -1 falls back differently in the two directions: the normalizer above gives 0, while
  // the ID here is 4613 and not the 4609 of region 0.
  EXPECT_EQ(VKMeasurementUnitsEnumID(99, -1), 4613);
  EXPECT_EQ(VKMeasurementUnitsEnumID(99, 0), 4609);
}

TEST(VKEnumNormalizers, MeasurementUnitsFollowAnInstalledLocaleFirst) {
  const ardix::testing::GeneratedLocales locales{"en_US.UTF-8", "de_DE.UTF-8"};
  if (!locales.available("en_US.UTF-8") || !locales.available("de_DE.UTF-8"))
    GTEST_SKIP() << "localedef could not make en_US and de_DE";
  {
    // Points under US units whatever the region says.
    ardix::testing::ScopedLocale american(locales, "en_US.UTF-8");
    // Region 3 gave 4 in the test without a locale.
    EXPECT_EQ(VKNormalizeMeasurementUnits(99, 3), 0);
    EXPECT_EQ(VKMeasurementUnitsEnumID(99, -1), 4609);
  }
  // The American guard has ended with its block, so the two locales do not overlap.
  ardix::testing::ScopedLocale german(locales, "de_DE.UTF-8");
  EXPECT_EQ(VKNormalizeMeasurementUnits(99, 0), 4);
  EXPECT_EQ(VKMeasurementUnitsEnumID(99, 0), 4613);
  // A known code keeps its own unit.
  EXPECT_EQ(VKNormalizeMeasurementUnits(4620, 0), 7);
}

TEST(VKEnumNormalizers, ReverseFunctionsAndConverters) {
  EXPECT_EQ(VKNumberingStyleEnumID(2), 51725);
  EXPECT_EQ(VKNumberingStyleEnumID(4), 51719);
  EXPECT_EQ(VKPageNumberStyleEnumID(5), 19474);
  EXPECT_EQ(VKPageNumberStyleEnumID(4), 19477);
  EXPECT_EQ(VKTextVariableTypeEnumID(3), 51881);
  // Type 0 has an ID of its own, 51875, which the normalizer maps back to 0.
  EXPECT_EQ(VKTextVariableTypeEnumID(0), 51875);
  EXPECT_EQ(VKColorPolicyCode(2), static_cast<uint32_t>(fourCharCode("conv")));
  EXPECT_EQ(VKColorPolicyCode(1), static_cast<uint32_t>(fourCharCode("pres")));

  EXPECT_EQ(VKImageResolutionIndex(300), 4);
  EXPECT_EQ(VKImageResolutionIndex(72), 0);
  EXPECT_EQ(VKImageResolutionFromIndex(0), 72);
  EXPECT_EQ(VKImageResolutionFromIndex(3), 150);
  // The index is the intent plus one, which leaves index 0 for intent -1.
  EXPECT_EQ(VKRenderingIntentIndex(3), 4);
  EXPECT_EQ(VKRenderingIntentIndex(-1), 0);
  EXPECT_EQ(VKRenderingIntentFromIndex(0), -1);
  EXPECT_EQ(VKRenderingIntentFromIndex(1), 0);

  const char *element = nullptr;
  const char *display = nullptr;
  VKBehaviorNames(87586, &element, &display);
  EXPECT_STREQ(element, "GotoURLBehavior");
  EXPECT_STREQ(display, "Go To URL");
  // An unknown behaviour must overwrite both pointers with empty strings; otherwise they would
  // still hold the names from the call before.
  VKBehaviorNames(1, &element, &display);
  EXPECT_STREQ(element, "");
  EXPECT_STREQ(display, "");

  // The group name is matched with its case: "Kana" is found, "kana" gives 0.
  EXPECT_EQ(VKIndexGroupHeaderType("kIndexGroup_Kana", 100), 122);
  EXPECT_EQ(VKIndexGroupHeaderType("kIndexGroup_kana", 100), 0);
  EXPECT_EQ(VKIndexGroupHeaderType(nullptr, 100), 0);
}

TEST(VKEnumNormalizers, ReaderIndicesGiveModelCodes) {
  EXPECT_EQ(VKColorPolicyCode(0), 0x6F666620u);  // 'off '
  EXPECT_EQ(VKColorPolicyCode(1), 0x70726573u);  // 'pres'
  EXPECT_EQ(VKColorPolicyCode(2), 0x636F6E76u);  // 'conv'
  EXPECT_EQ(VKColorPolicyCode(3), 0x7064696Cu);  // 'pdil'
  // An index outside the table gets the same code as index 1.
  EXPECT_EQ(VKColorPolicyCode(9), 0x70726573u);

  // These three variables take precedence over LANG when the message language is chosen, so they
  // are unset before LANG is given.
  ardix::testing::ScopedEnvironmentVariable language("LANGUAGE", nullptr);
  ardix::testing::ScopedEnvironmentVariable all("LC_ALL", nullptr);
  ardix::testing::ScopedEnvironmentVariable messages("LC_MESSAGES", nullptr);
  ardix::testing::ScopedEnvironmentVariable lang("LANG", "de");
  EXPECT_EQ(VKMeasurementUnitsFromIndex(0), 4609);
  EXPECT_EQ(VKMeasurementUnitsFromIndex(1), 4610);
  EXPECT_EQ(VKMeasurementUnitsFromIndex(7), 4620);
  EXPECT_EQ(VKMeasurementUnitsFromIndex(8), 4618);
  EXPECT_EQ(VKMeasurementUnitsFromIndex(12), 4609);  // Pixels
  EXPECT_EQ(VKMeasurementUnitsFromIndex(9), 4613);   // U, not English
  {
    ardix::testing::ScopedEnvironmentVariable english("LANG", "en");
    // The same index gave 4613 under "de", so the language has to be looked up at each call and
    // not kept from the first.
    EXPECT_EQ(VKMeasurementUnitsFromIndex(9), 4609);
    EXPECT_EQ(VKMeasurementUnitsFromIndex(-1), 4609);
  }
}

}  // namespace
