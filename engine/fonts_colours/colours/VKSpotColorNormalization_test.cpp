/*
 * Checks that normalizing a spot record changes it completely on a match and not at all on a miss.
 * Records start with an RGB space, a marker value and a marker creator id, so both outcomes can be
 * told from the fields afterwards. The tests cover the direct lookup by name, the retry from
 * stored code and key, the misses, and the state with no library data installed.
 */
#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"

#include <gtest/gtest.h>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/colours/testing/VKSpotColorLibraryTestData.h"
#include "engine/model/classes/VKColorData.h"

namespace {

class VKNormalizeSpotColorNameTest : public VKSpotColorFixtureLibrary {
 protected:
  // Builds a spot record whose first value (7) and creator id (7937) match no expected result in
  // these tests. If they are still there after the call, the record was not updated.
  static VKColorDataRec spotRecord(const char *name) {
    VKColorDataRec record;
    record.Name = VKRef<VKString>::adopt(new VKString(name));
    record.Model = kVKColorModelSpot;
    record.Space = kVKColorSpaceRGB;
    record.colorValueCount = 3;
    record.ColorValue[0] = 7;
    record.SwatchCreatorID = 7937;
    return record;
  }
};

TEST_F(VKNormalizeSpotColorNameTest, NamesTakeTheirLibrarysFormKeyAndValues) {
  // The divisor of the library's 16-bit values, a double so that the expected values are computed
  // without integer division. It serves the CMYK and RGB rows as well as the Lab ones.
  constexpr double kLab = 65535.0;
  // The values are written as the fixture's raw numbers put through each space's scaling. With
  // valueCount 3 the fourth value is a filler and is not compared.
  const struct {
    const char *name;
    const char *normalizedName;
    const char *key;
    int32_t creatorID;
    int32_t space;
    int32_t valueCount;
    double values[4];
    bool builtIn;
  } cases[] = {
      {"PANTONE 185 C",
       "PANTONE 185 C",
       "NAM=185",
       31527,
       kVKColorSpaceLab,
       3,
       {0, 60000 / kLab * 256 - 128, 50000 / kLab * 256 - 128, 0},
       true},
      {"pantone 185 c",
       "pantone 185 c",
       "NAM=185",
       31527,
       kVKColorSpaceLab,
       3,
       {0, 60000 / kLab * 256 - 128, 50000 / kLab * 256 - 128, 0},
       true},
      // A leading asterisk is not part of the lookup.
      {"*PANTONE 185 C",
       "*PANTONE 185 C",
       "NAM=185",
       31527,
       kVKColorSpaceLab,
       3,
       {0, 60000 / kLab * 256 - 128, 50000 / kLab * 256 - 128, 0},
       true},
      // Found in the metallic book, which is Lab, but with CMYK values.
      {"PANTONE 871 C",
       "PANTONE 871 C",
       "NAM=871",
       31510,
       kVKColorSpaceCMYK,
       4,
       {10 / kLab * 100, 20 / kLab * 100, 30 / kLab * 100, 40 / kLab * 100},
       true},
      {"TOYO 0001pc*",
       "TOYO 0001",
       "NAM=0001",
       31499,
       kVKColorSpaceCMYK,
       4,
       {1 / kLab * 100, 1 / kLab * 100, 1 / kLab * 100, 1 / kLab * 100},
       false},
      // No exact entry; the digits-only pass finds 10001*.
      {"TOYO CF 10001",
       "CF 10001*",
       "NAM=10001*",
       31518,
       kVKColorSpaceLab,
       3,
       {100 / kLab * 100, 200 / kLab * 256 - 128, 300 / kLab * 256 - 128, 0},
       false},
      {"CornflowerBlue",
       "CornflowerBlue",
       "NAM=CornflowerBlue",
       31488,
       kVKColorSpaceRGB,
       3,
       {25700 / kLab * 255, 38036 / kLab * 255, 60909 / kLab * 255, 0},
       false},
  };
  for (const auto &c : cases) {
    // A fresh record for each row, since a successful call rewrites name, key and values.
    VKColorDataRec record = spotRecord(c.name);
    // The built-in flag starts out set, so rows that expect false prove that it is cleared. The
    // visible flag is set too, to prove that other bits survive.
    record.flags = kVKColorRecordBuiltInLibrary | kVKColorRecordVisible;
    EXPECT_EQ(VKNormalizeSpotColorName(&record), 1) << c.name;
    EXPECT_STREQ(record.Name->cString(), c.normalizedName);
    // Asserted, not expected, because the next line dereferences the key.
    ASSERT_TRUE(record.spotColorKey) << c.name;
    EXPECT_STREQ(record.spotColorKey->cString(), c.key);
    EXPECT_EQ(record.SwatchCreatorID, c.creatorID) << c.name;
    EXPECT_EQ(record.Space, c.space) << c.name;
    EXPECT_EQ(record.colorValueCount, c.valueCount) << c.name;
    for (int index = 0; index < c.valueCount; ++index) {
      // Compares within a few units in the last place; the table repeats the order of operations
      // of the conversion, so rounding should agree.
      EXPECT_DOUBLE_EQ(record.ColorValue[index], c.values[index]) << c.name;
    }
    EXPECT_EQ((record.flags & kVKColorRecordBuiltInLibrary) != 0, c.builtIn) << c.name;
    EXPECT_EQ(record.flags & kVKColorRecordVisible, kVKColorRecordVisible);
    EXPECT_EQ(record.Model, kVKColorModelSpot);
  }
}

TEST_F(VKNormalizeSpotColorNameTest, RetriesFromTheStoredLibraryCodeAndKey) {
  // "Corporate Red" is in no fixture list, so the first lookup fails and the stored code and key
  // have to supply the name.
  VKColorDataRec record = spotRecord("Corporate Red");
  record.spotLibraryCode = static_cast<int32_t>(VKFourCharCode("PnCo"));
  record.spotColorKey = VKRef<VKString>::adopt(new VKString("NAM=185"));
  // Kept to compare addresses later: the retry finds the same key, "NAM=185", and must not replace
  // the string object with an equal one.
  const VKString *key = record.spotColorKey.get();
  EXPECT_EQ(VKNormalizeSpotColorName(&record), 1);
  // Retried as PANTONE 185 C; the name stays, the equal key keeps its string.
  EXPECT_STREQ(record.Name->cString(), "Corporate Red");
  EXPECT_EQ(record.spotColorKey.get(), key);
  EXPECT_EQ(record.SwatchCreatorID, 31527);
  EXPECT_EQ(record.Space, kVKColorSpaceLab);

  // Each row stops the retry elsewhere: 999 rebuilds to a name that is in no list, XXXX is no
  // known library code, and a zero code or an empty key returns before a name is built.
  const struct {
    uint32_t code;
    const char *key;
  } misses[] = {{VKFourCharCode("PnCo"), "NAM=999"},
                {VKFourCharCode("XXXX"), "NAM=185"},
                {0, "NAM=185"},
                {VKFourCharCode("PnCo"), ""}};
  for (const auto &miss : misses) {
    VKColorDataRec untouched = spotRecord("Corporate Red");
    untouched.spotLibraryCode = static_cast<int32_t>(miss.code);
    untouched.spotColorKey = VKRef<VKString>::adopt(new VKString(miss.key));
    EXPECT_EQ(VKNormalizeSpotColorName(&untouched), 0) << miss.key;
    // The marker id and the original key show that a failed retry wrote nothing to the record.
    EXPECT_EQ(untouched.SwatchCreatorID, 7937);
    EXPECT_STREQ(untouched.spotColorKey->cString(), miss.key);
  }
}

TEST_F(VKNormalizeSpotColorNameTest, RecordsThatMatchNothingStayAsTheyWere) {
  // "*" passes the check for an empty name but leaves an empty text once the asterisk is skipped.
  // The Munsell name makes the lookup fill its match while returning 0, so it also shows that such
  // a match is not applied.
  for (const char *name : {"Munsell 5R 4/14", "Spot A", "PANTONE 999 C", "*", ""}) {
    VKColorDataRec record = spotRecord(name);
    EXPECT_EQ(VKNormalizeSpotColorName(&record), 0) << name;
    EXPECT_STREQ(record.Name->cString(), name);
    // The records start without a key, and a miss must not create one.
    EXPECT_FALSE(record.spotColorKey);
    EXPECT_EQ(record.Space, kVKColorSpaceRGB);
    EXPECT_EQ(record.ColorValue[0], 7);
    EXPECT_EQ(record.SwatchCreatorID, 7937);
  }
  // The record's library kind filters the libraries.
  VKColorDataRec filtered = spotRecord("PANTONE 185 C");
  // The name would match without the filter. The record has no stored key, so there is no
  // unfiltered retry to find it either.
  filtered.spotLibraryKind = kVKSpotLibraryTOYO;
  EXPECT_EQ(VKNormalizeSpotColorName(&filtered), 0);

  // A record whose name was never set, and a null record, are both accepted and give 0.
  VKColorDataRec unnamed;
  EXPECT_EQ(VKNormalizeSpotColorName(&unnamed), 0);
  EXPECT_EQ(VKNormalizeSpotColorName(nullptr), 0);
}

TEST(VKNormalizeSpotColorName, WithoutLibraryDataNothingIsFound) {
  // Removes any installed lists, because this test does not derive from the fixture that would do
  // so.
  VKInstallSpotColorLibraryData(nullptr);
  VKColorDataRec record;
  record.Name = VKRef<VKString>::adopt(new VKString("PANTONE 185 C"));
  EXPECT_EQ(VKNormalizeSpotColorName(&record), 0);
  EXPECT_FALSE(record.spotColorKey);
}

}  // namespace
