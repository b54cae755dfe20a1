/*
 * Checks VersionEnum against a second copy of its case tables, kept here as text, and then checks
 * the answers built on those tables. The first test walks the text row by row and compares it with
 * what allCases returns for the same family. The later tests pick single cases by raw value,
 * mostly through caseOf, and ask for lookups, opening abilities, script support, texts and icons.
 * The last test turns to OpenInApp and its two ways of finding an application from text. The tests
 * share only constant data, so they can run in any order.
 */
#include "app/open_in/VersionEnum.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unordered_set>

#include "app/open_in/OpenInApp.h"
#include "bridge/conversion/outputs/ConversionType.h"

namespace {

// Every enumeration as the tables give it: case name, raw value and
// display name, one case a line, in case order.
struct FamilyTable {
  VersionFamily family;
  // Rows are separated by a newline and the last one has none, which std::getline accepts. Spaces
  // before a newline belong to the display name, as in "Adobe Illustrator " and "PDF ", and
  // trimming them makes the comparison fail.
  const char *rows;  // "name|raw|display name" lines
};

// Row order is case order and not numeric order: IDML with 0 follows ID_2025 with 20, and
// MSPublisher365 with 365 follows 2013. A new case needs its row at the same position as in the
// enumeration, and the total in the first test raised. Display names may repeat within a family
// (CC_2015 and CC_2015_5 of Photoshop), but raw values may not, because the first test looks each
// one up again.
const FamilyTable kTables[] = {
    {VersionFamily::inDesign,
     "UNKNOWN|-1|Adobe InDesign\nID|1|Adobe InDesign\nID2|2|Adobe InDesign 2\n"
     "CS|3|Adobe InDesign CS\nCS2|4|Adobe InDesign CS2\nCS3|5|Adobe InDesign CS3\n"
     "CS4|6|Adobe InDesign CS4\nCS5|7|Adobe InDesign CS5\nCS5_5|7.5|Adobe InDesign CS5.5\n"
     "CS6|8|Adobe InDesign CS6\nCC|9|Adobe InDesign CC\nCC_2014|10|Adobe InDesign CC 2014\n"
     "CC_2015|11|Adobe InDesign CC 2015\nCC_2017|12|Adobe InDesign CC 2017\n"
     "CC_2018|13|Adobe InDesign CC 2018\nCC_2019|14|Adobe InDesign CC 2019\n"
     "ID_2020|15|Adobe InDesign 2020\nID_2021|16|Adobe InDesign 2021\n"
     "ID_2022|17|Adobe InDesign 2022\nID_2023|18|Adobe InDesign 2023\n"
     "ID_2024|19|Adobe InDesign 2024\nID_2025|20|Adobe InDesign 2025\nIDML|0|IDML\n"
     "INCD|0.1|Adobe InCopy CS\nICML|0.2|Adobe InCopy\nINCX|0.3|Adobe InCopy"},
    {VersionFamily::quarkXPress,
     "UNKNOWN|-1|QuarkXPress\nQuarkXPress1|1|QuarkXPress 1\nQuarkXPress2|2|QuarkXPress 2\n"
     "QuarkXPress3|3|QuarkXPress 3\nQuarkXPress4|4|QuarkXPress 4\nQuarkXPress5|5|QuarkXPress 5\n"
     "QuarkXPress6|6|QuarkXPress 6\nQuarkXPress7|7|QuarkXPress 7\nQuarkXPress8|8|QuarkXPress 8\n"
     "QuarkXPress9|9|QuarkXPress 9\nQuarkXPress10|10|QuarkXPress 10\n"
     "QuarkXPress2015|11|QuarkXPress 2015\nQuarkXPress2016|12|QuarkXPress 2016\n"
     "QuarkXPress2017|13|QuarkXPress 2017\nQuarkXPress2018|14|QuarkXPress 2018\n"
     "QuarkXPress2019|15|QuarkXPress 2019\nQuarkXPress2020|16|QuarkXPress 2020\n"
     "QuarkXPress2021|17|QuarkXPress 2021\nQuarkXPress2022|18|QuarkXPress 2022\n"
     "QuarkXPress2023|19|QuarkXPress 2023\nQuarkXPress2024|20|QuarkXPress 2024"},
    {VersionFamily::illustrator,
     "UNKNOWN|-1|Adobe Illustrator \nStandard|0|Adobe Illustrator \nILL7|7|Adobe Illustrator 7\n"
     "ILL8|8|Adobe Illustrator 8\nILL9|9|Adobe Illustrator 9\nILL10|10|Adobe Illustrator 10\n"
     "CS|11|Adobe Illustrator CS\nCS2|12|Adobe Illustrator CS2\nCS3|13|Adobe Illustrator CS3\n"
     "CS4|14|Adobe Illustrator CS4\nCS5|15|Adobe Illustrator CS5\n"
     "CS5_5|15.5|Adobe Illustrator CS5.5\nCS6|16|Adobe Illustrator CS6\n"
     "CC|17|Adobe Illustrator CC\nCC_2014|18|Adobe Illustrator CC 2014\n"
     "CC_2015|19|Adobe Illustrator CC 2015\nCC_2017|21|Adobe Illustrator CC 2017\n"
     "CC_2018|22|Adobe Illustrator CC 2018\nCC_2019|23|Adobe Illustrator CC 2019\n"
     "AI_2020|24|Adobe Illustrator 2020\nAI_2021|25|Adobe Illustrator 2021\n"
     "AI_2022|26|Adobe Illustrator 2022\nAI_2023|27|Adobe Illustrator 2023\n"
     "AI_2024|28|Adobe Illustrator 2024"},
    {VersionFamily::photoshop,
     "UNKNOWN|-1|Adobe Photoshop\nPS1|1|Adobe Photoshop 1.0\nPS2|2|Adobe Photoshop 2.0\n"
     "PS3|3|Adobe Photoshop 3.0\nPS4|4|Adobe Photoshop 4.0\nPS5|5|Adobe Photoshop 5.0\n"
     "PS6|6|Adobe Photoshop 6.0\nPS7|7|Adobe Photoshop 7.0\nCS|8|Adobe Photoshop CS\n"
     "CS2|9|Adobe Photoshop CS2\nCS3|10|Adobe Photoshop CS3\nCS4|11|Adobe Photoshop CS4\n"
     "CS5|12|Adobe Photoshop CS5\nCS6|13|Adobe Photoshop CS6\nCC|14|Adobe Photoshop CC\n"
     "CC_2014|15|Adobe Photoshop CC 2014\nCC_2015|16|Adobe Photoshop CC 2015\n"
     "CC_2015_5|17|Adobe Photoshop CC 2015\nCC_2017|18|Adobe Photoshop CC 2017\n"
     "CC_2018|19|Adobe Photoshop CC 2018\nCC_2019|20|Adobe Photoshop CC 2019\n"
     "PS_2020|21|Adobe Photoshop 2020\nPS_2021|22|Adobe Photoshop 2021\n"
     "PS_2022|23|Adobe Photoshop 2022\nPS_2023|24|Adobe Photoshop 2023\n"
     "PS_2024|25|Adobe Photoshop 2024"},
    {VersionFamily::acrobat,
     "UNKNOWN|-1|UNKNOWN\nAcrobat1|1|Acrobat 1\nAcrobat2|2|Acrobat 2\nAcrobat3|3|Acrobat 3\n"
     "Acrobat4|4|Acrobat 4\nAcrobat5|5|Acrobat 5\nAcrobat6|6|Acrobat 6\nAcrobat7|7|Acrobat 7\n"
     "Acrobat8|8|Acrobat 8\nAcrobat9|9|Acrobat 9\nAcrobat10|10|Acrobat 10\n"
     "Acrobat11|11|Acrobat 11\nAcrobatPro|12|Acrobat Pro\nAcrobatDC|13|Adobe Acrobat\n"
     "Acrobat_DC|14|Adobe Acrobat DC"},
    {VersionFamily::pdf,
     "PDF|0|PDF \nPDF_1_0|1|PDF 1.0\nPDF_1_1|1.1|PDF 1.1\nPDF_1_2|1.2|PDF 1.2\n"
     "PDF_1_3|1.3|PDF 1.3\nPDF_1_4|1.4|PDF 1.4\nPDF_1_5|1.5|PDF 1.5\nPDF_1_6|1.6|PDF 1.6\n"
     "PDF_1_7|1.7|PDF 1.7\nPDF_1_8|1.8|PDF 1.8\nPDF_1_9|1.9|PDF 1.9\nPDF_2_0|2|PDF 2.0"},
    {VersionFamily::afPublisher,
     "UNKNOWN|-1|Affinity Publisher \nAFPublisher1_7|1.7|Affinity Publisher 1.7\n"
     "AFPublisher1_8|1.8|Affinity Publisher 1.8\nAFPublisher1_9|1.9|Affinity Publisher 1.9\n"
     "AFPublisher1_10|1.1|Affinity Publisher 1.10\nAFPublisher2|2|Affinity Publisher 2\n"
     "AFPublisher2_1|2.1|Affinity Publisher 2.1\nAFPublisher2_2|2.2|Affinity Publisher 2.2\n"
     "AFPublisher2_3|2.3|Affinity Publisher 2.3\nAFPublisher2_4|2.4|Affinity Publisher 2.4\n"
     "AFPublisher2_5|2.5|Affinity Publisher 2.5"},
    {VersionFamily::msPublisher,
     "UNKNOWN|-1|Microsoft Publisher \nMSPublisher95|95|Microsoft Publisher 95\n"
     "MSPublisher97|97|Microsoft Publisher 97\nMSPublisher98|98|Microsoft Publisher 98\n"
     "MSPublisher2000|2000|Microsoft Publisher 2000\nMSPublisher2002|2002|Microsoft Publisher "
     "2002\n"
     "MSPublisher2003|2003|Microsoft Publisher 2003\nMSPublisher2007|2007|Microsoft Publisher "
     "2007\n"
     "MSPublisher2010|2010|Microsoft Publisher 2010\nMSPublisher2013|2013|Microsoft Publisher "
     "2013\n"
     "MSPublisher365|365|Microsoft Publisher 365"},
    {VersionFamily::jpeg, "JPEG|0|JPEG"},
    {VersionFamily::jpeg2000, "JPEG2000|0|JPEG 2000"},
    {VersionFamily::jpegStereoscopic, "JPEGStereoscopic|0|Stereoscopic JPEG"},
    {VersionFamily::jpegMultiplePicture, "JPEGMultiplePicture|0|Multiple Picture Object"},
    {VersionFamily::png, "PNG|0|PNG"},
    {VersionFamily::gif, "GIF|0|GIF"},
    {VersionFamily::tiff, "Tiff|0|TIFF"},
    {VersionFamily::bmp, "BMP|0|BMP"},
    {VersionFamily::automator, "Automator|0|Automator"},
    {VersionFamily::systemDefault, "SystemDefault|0|System Default"},
    {VersionFamily::userDefined, "UserDefined|0|User Defined"},
};

// Gives the tests a plain VersionEnum instead of an optional. A failed lookup is reported and the
// family's first case is returned, so the calling test goes on with a valid object. The fallback
// argument is evaluated even when the lookup succeeds, so the family must have at least one case.
VersionEnum caseOf(VersionFamily family, double raw) {
  std::optional<VersionEnum> found = VersionEnum::fromRawValue(family, raw);
  // EXPECT and not ASSERT, since a fatal gtest assertion returns without a value and does not
  // compile in a function that returns one.
  EXPECT_TRUE(found.has_value()) << VersionEnum::familyName(family) << " " << raw;
  return found.value_or(VersionEnum::allCases(family).front());
}

// Compares by position, so a missing, extra or swapped case shows up at the index where the two
// tables part.
TEST(VersionEnumTest, EveryCaseMatchesItsTable) {
  size_t total = 0;
  for (const FamilyTable &table : kTables) {
    const std::vector<VersionEnum> cases = VersionEnum::allCases(table.family);
    std::istringstream rows(table.rows);
    std::string row;
    size_t index = 0;
    // Filling a set uses both hash() and operator==. It ends up as large as the case list only if
    // no two cases of the family compare equal.
    std::unordered_set<VersionEnum> distinct;
    while (std::getline(rows, row)) {
      // For "CS5_5|7.5|Adobe InDesign CS5.5" the separators are at 5 and 9, so the name is the
      // first 5 characters, the number is the 3 characters from 6, and the display name starts at
      // 10.
      const size_t first = row.find('|');
      const size_t second = row.find('|', first + 1);
      const std::string name = row.substr(0, first);
      const double raw = std::stod(row.substr(first + 1, second - first - 1));
      const std::string display = row.substr(second + 1);
      // Adds family and case to any failure message in this pass of the loop, which would
      // otherwise show only the differing values.
      SCOPED_TRACE(std::string(VersionEnum::familyName(table.family)) + "." + name);
      // Keeps cases[index] in range when the text has more rows than the enumeration has cases.
      // Being fatal, it ends the test, and the families after this one are not compared.
      ASSERT_LT(index, cases.size());
      const VersionEnum &version = cases[index];
      EXPECT_EQ(version.caseName(), name);
      // An exact comparison of doubles. It holds for values such as 1.1, which has no exact binary
      // form, as long as both sides are the double nearest to the same decimal.
      EXPECT_EQ(version.rawValue(), raw);
      EXPECT_EQ(version.version(), cases.size() == 1 ? 0.0 : raw);
      EXPECT_EQ(version.displayName(), display);
      // Compares an optional with a value: an empty result counts as unequal, so a failed lookup
      // is reported and not dereferenced. It also shows that no other case answers to this raw
      // value.
      EXPECT_EQ(VersionEnum::fromRawValue(table.family, raw), version);
      distinct.insert(version);
      ++index;
    }
    // Catches the opposite mismatch to the check inside the loop: cases left over after the last
    // row.
    EXPECT_EQ(index, cases.size()) << VersionEnum::familyName(table.family);
    EXPECT_EQ(distinct.size(), cases.size());
    total += cases.size();
  }
  // 26 + 21 + 24 + 26 + 15 + 12 + 11 + 11 and eleven with one case.
  EXPECT_EQ(total, 157u);
}

TEST(VersionEnumTest, RawValuesMatchExactlyOrNotAtAll) {
  const VersionFamily inDesign = VersionFamily::inDesign;
  EXPECT_STREQ(VersionEnum::fromRawValue(inDesign, 7.5)->caseName(), "CS5_5");
  // 7.4 lies between CS5 (7) and CS5_5 (7.5) and must not be rounded to either.
  EXPECT_FALSE(VersionEnum::fromRawValue(inDesign, 7.4));
  // Zero is a real raw value here and does not mean a missing version; UNKNOWN is -1.
  EXPECT_STREQ(VersionEnum::fromRawValue(inDesign, 0.0)->caseName(), "IDML");
  // The Illustrator numbers skip 20: CC_2015 is 19 and CC_2017 is 21.
  EXPECT_FALSE(VersionEnum::fromRawValue(VersionFamily::illustrator, 20));
  EXPECT_FALSE(VersionEnum::fromRawValue(VersionFamily::jpeg, 1.0));
  // 1.10 is the number 1.1: below 1.7 in version order.
  const VersionEnum tenth = caseOf(VersionFamily::afPublisher, 1.1);
  EXPECT_STREQ(tenth.caseName(), "AFPublisher1_10");
  EXPECT_EQ(tenth.displayName(), "Affinity Publisher 1.10");
  EXPECT_LT(tenth.version(), caseOf(VersionFamily::afPublisher, 1.7).version());
  // Different enumerations never compare equal, even at one raw value.
  EXPECT_FALSE(caseOf(VersionFamily::pdf, 0.0) == caseOf(VersionFamily::jpeg, 0.0));
}

TEST(VersionEnumTest, VersionOfADocumentByTypeAndNumber) {
  struct Row {
    uint32_t type;
    double version;
    const char *expected;  // null: none
  };
  // Several rows come in pairs that differ in one respect. Type 7 accepts 1.7 but not 1.75, so
  // numbers are not rounded. Type 11 accepts 0.0 but not 1.0. Type 3 gives none for 0.0 and 19,
  // although both are raw values of InDesign cases, so the type decides before the number does.
  const Row rows[] = {
      {7, 1.7, "PDF_1_7"},         {7, 1.75, nullptr},
      {3, 0.0, nullptr},           {3, 19, nullptr},
      {11, 1.0, nullptr},          {11, 0.0, "JPEG"},
      {2, 7.5, "CS5_5"},           {4, 20, "QuarkXPress2024"},
      {5, 1.1, "AFPublisher1_10"}, {6, 0, "Standard"},
      {9, 25, "PS_2024"},          {10, 0.0, "Tiff"},
      {13, 0.0, "JPEG2000"},       {18, 0.0, "BMP"},
      {19, 0.0, nullptr},          {24, 365, "MSPublisher365"},
      {25, 0.0, nullptr},          {0, 0.0, nullptr},
  };
  for (const Row &row : rows) {
    const std::optional<VersionEnum> found = VersionEnum::from(row.type, row.version);
    if (row.expected == nullptr) {
      EXPECT_FALSE(found) << row.type << " " << row.version;
    } else {
      // Fatal because the next line dereferences the optional; the streamed type and number tell
      // which row failed.
      ASSERT_TRUE(found) << row.type << " " << row.version;
      EXPECT_STREQ(found->caseName(), row.expected);
    }
  }
}

TEST(VersionEnumTest, DisplayNameLookupFallsBackToUnknown) {
  // Dereferences the result unchecked, so it suits only families with an UNKNOWN case to fall back
  // on. Returning std::string makes EXPECT_EQ compare text and not pointers.
  const auto lookup = [](VersionFamily family, std::optional<std::string> name) {
    return std::string(VersionEnum::fromDisplayName(family, name)->caseName());
  };
  // UNKNOWN comes first and shares its name with ID.
  EXPECT_EQ(lookup(VersionFamily::inDesign, "Adobe InDesign"), "UNKNOWN");
  EXPECT_EQ(lookup(VersionFamily::inDesign, "Adobe InDesign 2024"), "ID_2024");
  EXPECT_EQ(lookup(VersionFamily::inDesign, "adobe indesign 2024"), "UNKNOWN");
  EXPECT_EQ(lookup(VersionFamily::inDesign, std::nullopt), "UNKNOWN");
  EXPECT_EQ(lookup(VersionFamily::quarkXPress, "QuarkXPress 2018"), "QuarkXPress2018");
  EXPECT_EQ(lookup(VersionFamily::illustrator, "Adobe Illustrator CC 2019"), "CC_2019");
  // The whole text has to match: AcrobatDC comes earlier and its name "Adobe Acrobat" is a prefix
  // of this one, yet Acrobat_DC is the answer.
  EXPECT_EQ(lookup(VersionFamily::acrobat, "Adobe Acrobat DC"), "Acrobat_DC");
  EXPECT_EQ(lookup(VersionFamily::acrobat, "Acrobat Reader"), "UNKNOWN");
  // PDF has no UNKNOWN case, so an unmatched name gives an empty optional; the lambda above would
  // dereference it.
  EXPECT_FALSE(VersionEnum::fromDisplayName(VersionFamily::pdf, "PDF 9"));
}

TEST(VersionEnumTest, WhatEachVersionOpens) {
  const VersionFamily inDesign = VersionFamily::inDesign;
  // IDML exports: UNKNOWN and CS4 on, never the file cases.
  EXPECT_TRUE(caseOf(inDesign, -1).canOpenExport(ConversionTypeIDML));
  // Raw value 5 is CS3 and 6 is CS4, so this pair fixes the limit from both sides. UNKNOWN passes
  // with -1, so a bare "at least 6" would not be enough.
  EXPECT_FALSE(caseOf(inDesign, 5).canOpenExport(ConversionTypeIDML));
  EXPECT_TRUE(caseOf(inDesign, 6).canOpenExport(ConversionTypeIDML));
  EXPECT_TRUE(caseOf(inDesign, 7.5).canOpenExport(ConversionTypeIDML));
  EXPECT_FALSE(caseOf(inDesign, 0.0).canOpenExport(ConversionTypeIDML));
  EXPECT_TRUE(caseOf(inDesign, 0.0).canOpenExport(ConversionTypePDF));
  EXPECT_FALSE(caseOf(inDesign, 20).canOpenExport(ConversionTypePNG));
  // 12 is QuarkXPress2016 and 13 is QuarkXPress2017, the first version expected to take IDML
  // exports.
  EXPECT_FALSE(caseOf(VersionFamily::quarkXPress, 12).canOpenExport(ConversionTypeIDML));
  EXPECT_TRUE(caseOf(VersionFamily::quarkXPress, 13).canOpenExport(ConversionTypeIDML));
  EXPECT_FALSE(caseOf(VersionFamily::quarkXPress, 20).canOpenExport(ConversionTypePDF));
  EXPECT_FALSE(caseOf(VersionFamily::afPublisher, 1.1).canOpenExport(ConversionTypeIDML));
  EXPECT_FALSE(caseOf(VersionFamily::afPublisher, 1.7).canOpenExport(ConversionTypeIDML));
  EXPECT_TRUE(caseOf(VersionFamily::afPublisher, 1.9).canOpenExport(ConversionTypeIDML));
  EXPECT_TRUE(caseOf(VersionFamily::afPublisher, -1).canOpenExport(ConversionTypePDF));
  EXPECT_TRUE(caseOf(VersionFamily::illustrator, -1).canOpenExport(ConversionTypePDF));
  EXPECT_FALSE(caseOf(VersionFamily::illustrator, 28).canOpenExport(ConversionTypeIDML));
  EXPECT_FALSE(caseOf(VersionFamily::pdf, 1.7).canOpenExport(ConversionTypePDF));

  const VersionEnum photoshop = caseOf(VersionFamily::photoshop, 25);
  EXPECT_TRUE(photoshop.canOpen(17));   // GIF
  EXPECT_FALSE(photoshop.canOpen(10));  // TIFF
  EXPECT_FALSE(photoshop.canOpen(16));  // PNG
  // canOpen and canOpenExport answer separately: raw value 1 is enough here, while IDML exports
  // need 13.
  EXPECT_TRUE(caseOf(VersionFamily::quarkXPress, 1).canOpen(3));
  EXPECT_FALSE(caseOf(VersionFamily::acrobat, 14).canOpen(6));
  EXPECT_TRUE(caseOf(VersionFamily::msPublisher, 2013).canOpen(24));

  // The one-case versions open every export and every document.
  for (VersionFamily family : {VersionFamily::jpeg, VersionFamily::tiff, VersionFamily::automator,
                               VersionFamily::userDefined}) {
    const VersionEnum single = VersionEnum::allCases(family).front();
    for (int32_t type : {ConversionTypeJSON, ConversionTypeTextASCII, ConversionTypeTextUTF8,
                         ConversionTypeTextUTF16, ConversionTypeHTML}) {
      EXPECT_TRUE(single.canOpenExport(type)) << VersionEnum::familyName(family) << " " << type;
    }
    EXPECT_TRUE(single.canOpen(24));
    EXPECT_FALSE(single.supportsScripts());
  }

  // Script support starts between CS5_5 (7.5) and CS6 (8) for InDesign, and between 13 and 14 for
  // QuarkXPress.
  EXPECT_FALSE(caseOf(inDesign, 7.5).supportsScripts());
  EXPECT_TRUE(caseOf(inDesign, 8).supportsScripts());
  EXPECT_FALSE(caseOf(inDesign, 0.3).supportsScripts());
  EXPECT_FALSE(caseOf(VersionFamily::quarkXPress, 13).supportsScripts());
  EXPECT_TRUE(caseOf(VersionFamily::quarkXPress, 14).supportsScripts());
  EXPECT_TRUE(caseOf(VersionFamily::pdf, 0).isVersionIndependent());
  EXPECT_FALSE(caseOf(inDesign, 19).isVersionIndependent());
}

TEST(VersionEnumTest, VersionTextsAndPageIcons) {
  // An optional compared with text is equal only if it holds that text, so a missing version
  // string fails here too.
  EXPECT_EQ(caseOf(VersionFamily::inDesign, 7.5).versionString(), "CS5.5");
  EXPECT_EQ(caseOf(VersionFamily::inDesign, 7.5).pageIcon(), "icon-page_cs55");
  EXPECT_EQ(caseOf(VersionFamily::inDesign, 0.3).pageIcon(), "icon-page_iccc");
  EXPECT_EQ(caseOf(VersionFamily::quarkXPress, 10).pageIcon(), "icon-page_qxp10");
  // 17 is CC_2015_5, which shares its version text with CC_2015, so the text alone cannot lead
  // back to the case.
  EXPECT_EQ(caseOf(VersionFamily::photoshop, 17).versionString(), "CC 2015");
  EXPECT_EQ(caseOf(VersionFamily::afPublisher, 2).versionString(), "2");
  EXPECT_FALSE(caseOf(VersionFamily::pdf, 1.7).versionString());
  EXPECT_FALSE(caseOf(VersionFamily::acrobat, 12).versionString());
  EXPECT_FALSE(caseOf(VersionFamily::photoshop, 25).pageIcon());
}

TEST(OpenInAppTest, NamesAndLookups) {
  // Raw value to application and back must be lossless for the applications listed in
  // kAllOpenInApps.
  for (OpenInApp app : kAllOpenInApps) EXPECT_EQ(openInAppFromRawValue(rawValue(app)), app);
  // Raw values match case-sensitively, unlike application names, where "ADOBE ILLUSTRATOR 2024" is
  // recognised below.
  EXPECT_FALSE(openInAppFromRawValue("quarkxpress"));
  EXPECT_FALSE(openInAppFromRawValue("Adobe Photoshop"));

  EXPECT_EQ(openInAppFromAppName("QuarkXPress"), OpenInApp::quarkXPress);
  // The name may carry more than the application, here a year, and the version is not part of the
  // result.
  EXPECT_EQ(openInAppFromAppName("Adobe InDesign 2023"), OpenInApp::inDesign);
  EXPECT_FALSE(openInAppFromAppName("Adobe Photoshop"));
  // "publisher" is tested before "acrobat".
  EXPECT_EQ(openInAppFromAppName("Acrobat Publisher Suite"), OpenInApp::affinityPub);
  EXPECT_EQ(openInAppFromAppName("ADOBE ILLUSTRATOR 2024"), OpenInApp::illustrator);
}

}  // namespace
