/*
 * Checks the PPD reader, the screen formatter and the printer list. The first two run on literal
 * text with fixed results, while the list test asks the real printing services and so asserts only
 * what holds on any machine, with or without printers.
 */
#include "engine/model/classes/VKPrinterInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VKPrinterInfoTest, ReadsThePrinterDescriptionKeys) {
  // One PPD text and the four fields expected from it. An empty model name, colour 0, RGB and
  // level 2 are the record's initial values, so they also stand for a key that is absent or not
  // understood.
  struct Case {
    const char *ppd;
    const char *modelName;
    int32_t colorDevice;
    uint32_t colorSpace;
    int32_t languageLevel;
  };
  const Case cases[] = {
      {"*ModelName: \"Laser\"\n*ShortNickName: \"Short\"\n*NickName: \"Nick\"\n", "Laser", 0,
       kVKPrinterColorSpaceRGB, 2},
      {"*NickName: \"Only Nick\"\r\n", "Only Nick", 0, kVKPrinterColorSpaceRGB, 2},
      {"*ShortNickName: \"Short\"\n*NickName: \"Nick\"", "Short", 0, kVKPrinterColorSpaceRGB, 2},
      {"*LanguageLevel: \"1\"", "", 0, kVKPrinterColorSpaceRGB, 2},
      {"*LanguageLevel: \"3\"", "", 0, kVKPrinterColorSpaceRGB, 3},
      {"*LanguageLevel: \"4\"", "", 0, kVKPrinterColorSpaceRGB, 3},
      {"*ColorDevice: False\n", "", 0, kVKPrinterColorSpaceRGB, 2},
      {"*colordevice: True\n", "", 1, kVKPrinterColorSpaceRGB, 2},
      {"*ColorDevice: True \n", "", 0, kVKPrinterColorSpaceRGB, 2},
      {"*DefaultColorSpace: Gray\n", "", 0, kVKPrinterColorSpaceGray, 2},
      {"*DefaultColorSpace: CMY\n", "", 0, kVKPrinterColorSpaceCMYK, 2},
      {"*DefaultColorSpace: CMYK\n", "", 0, kVKPrinterColorSpaceCMYK, 2},
      {"*DefaultColorSpace: Lab\n", "", 0, kVKPrinterColorSpaceRGB, 2},
      // A value that runs to the end of the data without a line end.
      {"*ModelName: \"At the end\"", "At the end", 0, kVKPrinterColorSpaceRGB, 2},
      {"*ModelName: ", "", 0, kVKPrinterColorSpaceRGB, 2},
      {"", "", 0, kVKPrinterColorSpaceRGB, 2},
  };
  for (const Case &entry : cases) {
    SCOPED_TRACE(entry.ppd);
    // A fresh record for each case, because the reader leaves fields without a key untouched and
    // values would carry over.
    VKPrinterInfo info;
    VKReadPrinterDescription(entry.ppd, &info);
    EXPECT_EQ(info.modelName, entry.modelName);
    EXPECT_EQ(info.colorDevice, entry.colorDevice);
    EXPECT_EQ(info.defaultColorSpace, entry.colorSpace);
    EXPECT_EQ(info.languageLevel, entry.languageLevel);
  }
}

TEST(VKPrinterInfoTest, ReadsScreensAndCutsLongValues) {
  // The black screen lines carry a readable name after the "/", which the formatter drops. The
  // angle line must add no entry to blackScreens.
  const std::string ppd =
      "*ScreenFreq: \"60.0\"\n*ScreenAngle: \"45.0\"\n"
      "*DefaultColorSep: ProcessBlack.60lpi.300dpi/60 lpi / 300 dpi\n"
      "*ColorSepScreenAngle ProcessBlack.60lpi.300dpi/60 lpi / 300 dpi: \"45\"\n"
      "*ColorSepScreenFreq ProcessBlack.60lpi.300dpi/60 lpi / 300 dpi: \"60\"\n"
      "*ColorSepScreenFreq ProcessBlack.85lpi.600dpi/85 lpi / 600 dpi: \"85\"\n"
      "*ModelName: \"" +
      std::string(2000, 'x') + "\"\n";
  VKPrinterInfo info;
  VKReadPrinterDescription(ppd, &info);
  EXPECT_DOUBLE_EQ(info.screenFrequency, 60);
  EXPECT_DOUBLE_EQ(info.screenAngle, 45);
  EXPECT_EQ(info.defaultBlackScreen, "60 lpi / 300 dpi");
  EXPECT_EQ(info.blackScreens, (std::vector<std::string>{"60 lpi / 300 dpi", "85 lpi / 600 dpi"}));
  // 1,024 characters kept, less the opening quote that stripping removes and
  // the last kept character.
  EXPECT_EQ(info.modelName.size(), 1022u);

  VKPrinterInfo unicode;
  // The opening quote and 1022 letters fill 1023 bytes, so the first accented letter takes bytes
  // 1023 and 1024 and straddles the limit. The cut drops it, then stripping removes the quote and
  // the last "x", leaving 1021.
  const std::string accented = "*ModelName: \"" + std::string(1022, 'x') + "\xC3\xA9\xC3\xA9\"";
  VKReadPrinterDescription(accented, &unicode);
  // The cut falls inside "é" and moves back before it.
  EXPECT_EQ(unicode.modelName, std::string(1021, 'x'));
}

TEST(VKPrinterInfoTest, FormatsScreenValues) {
  // "lpi" gets its blank from the start rule, while "133" has no non-digit and stays as it is.
  const std::pair<const char *, const char *> cases[] = {
      {"60lpi.300dpi", "60 lpi / 300 dpi"},
      {"60lpi.300dpi/60 lpi / 300 dpi", "60 lpi / 300 dpi"},
      {"lpi", " lpi"},
      {"", ""},
      {"133", "133"},
  };
  for (const auto &[value, expected] : cases)
    EXPECT_EQ(VKFormatPrinterScreen(value), expected) << value;
}

TEST(VKPrinterInfoTest, BuildsTheListOnce) {
  const std::vector<VKPrinterInfo> *first = VKBuildPrinterList();
  const std::vector<VKPrinterInfo> *second = VKBuildPrinterList();
  // Compares addresses, not contents: the second call must return the same list.
  EXPECT_EQ(first, second);
  // Null is a valid result where the services give no list, and nothing is left to check.
  if (first == nullptr) return;
  for (const VKPrinterInfo &info : *first) {
    // Holds for every printer, since empty names become "Default" and a zero width takes the
    // default paper's.
    EXPECT_FALSE(info.name.empty());
    EXPECT_FALSE(info.modelName.empty());
    EXPECT_GT(info.paperWidth, 0);
  }
}

}  // namespace
