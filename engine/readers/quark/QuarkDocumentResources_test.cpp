// Fonts, print settings, colours, inks and version-3 text formats of
// QuarkXPress projects, read from records made in the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/readers/quark/QuarkColorTables.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"
#include "engine/readers/quark/QuarkTestRecords.h"
#include "engine/readers/quark/VKQuarkHeader.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace {

using quarktest::put16;
using quarktest::put32;
using quarktest::putText;
using quarktest::record;
using quarktest::RecordProject;

// Appends in place, so the tests can join entries of different sizes into one table. The two
// vectors must be different objects, because insert may not take its range from the vector it
// grows.
void appendBytes(std::vector<uint8_t> *to, const std::vector<uint8_t> &more) {
  to->insert(to->end(), more.begin(), more.end());
}

// Builds the font list as a 16-bit count, then for each font a 16-bit id and its two names. The
// count comes from the argument, so it matches the entries that follow.
std::vector<uint8_t> fontListRecord(
    const std::vector<std::tuple<uint16_t, std::string, std::string>> &fonts) {
  std::vector<uint8_t> data;
  put16(&data, 0, static_cast<uint32_t>(fonts.size()));
  for (const auto &[id, first, second] : fonts) {
    // An offset equal to the current size makes put16 append, which keeps the fields packed
    // whatever the lengths of the names before them.
    put16(&data, data.size(), id);
    putText(&data, first);
    putText(&data, second);
  }
  return record(data);
}

// Walks the families in index order and returns the first whose name matches. The result is null
// both when no family dictionary was built and when no name matches, so callers assert on it
// before use. The pointer is borrowed from the document and must not outlive the project that owns
// it.
VKFontFamily *familyNamed(vkReader::QuarkDocument *document, const char *name) {
  VKBinaryDict *families = document->dataRec->fontFamilies;
  for (int64_t index = 0; families != nullptr && index < families->count(); ++index) {
    auto *family = static_cast<VKFontFamily *>(families->objectAtIndex(index));
    if (family->record.Name && family->record.Name.get()->isEqualToCString(name)) return family;
  }
  return nullptr;
}

// Runs the font passes in the order a document needs them: the list, the table of further names,
// then the families made from both. The list holds two fonts that should merge into one family,
// two without a first name, and one that gains a second style from the name table.
TEST(QuarkFontsTest, FontListNameTableAndFamilies) {
  std::vector<uint8_t> records = fontListRecord({{0, "Helvetica", "Helvetica"},
                                                 {5, "Minion", "MinionPro-Regular"},
                                                 {6, "Minion Bold", "MinionPro-Bold"},
                                                 {7, "", "Nameless"},
                                                 {8, "", "Nameless2"},
                                                 {9, "Futura", "Futura"}});
  // The name table's entry sits behind twelve zero bytes. It refers to font 9, so Futura-Bold
  // joins the Futura family although the font list has no entry for it.
  std::vector<uint8_t> names(12, 0);
  put16(&names, names.size(), 9);
  put32(&names, names.size(), 3);
  names.resize(names.size() + 8, 0);
  putText(&names, "Futura-Bold");
  putText(&names, "");
  putText(&names, "");
  appendBytes(&records, record(names));

  RecordProject project(records);
  vkReader::QuarkDocument *document = project.document.get();
  // The families must come last, since they gather what the two reads collected. Built before the
  // name table, Futura would have one style and the checks on its second would fail.
  document->fonts.readFontList();
  document->fonts.readFontNameTable();
  document->fonts.buildFontFamilies();

  const VKBinaryDict *fonts = document->fonts.fontList();
  ASSERT_NE(fonts, nullptr);
  // The name table adds a style to a family but no font to this list, so the count stays at the
  // six entries of the record.
  ASSERT_EQ(fonts->count(), 6);
  // Font id 0 is stored under a fresh object id.
  EXPECT_EQ(fonts->objectForKey(0), nullptr);
  // The id given in place of 0 lies in the range of object ids, and the font must be found under
  // it, since a lookup of 0 now yields nothing.
  EXPECT_GE(document->fonts.helveticaFontId(), static_cast<int32_t>(kVKFirstObjectID));
  EXPECT_NE(fonts->objectForKey(document->fonts.helveticaFontId()), nullptr);
  // Fonts 7 and 8 have empty first names. The first becomes "Unknown" and the next gets a suffix,
  // so the two display names stay distinct.
  auto *seven = static_cast<vkReader::VKQuarkFontData *>(fonts->objectForKey(7));
  auto *eight = static_cast<vkReader::VKQuarkFontData *>(fonts->objectForKey(8));
  EXPECT_STREQ(seven->displayName.get()->cString(), "Unknown");
  EXPECT_STREQ(eight->displayName.get()->cString(), "Unknown_1");

  // The family goes by "Minion Pro", which is neither of the first names in the list. Ids 5 and 6
  // both map to it, so regular and bold text end up in the same family.
  VKFontFamily *minion = familyNamed(document, "Minion Pro");
  ASSERT_NE(minion, nullptr);
  ASSERT_TRUE(minion->record.fonts);
  EXPECT_EQ(minion->record.fonts.get()->count(), 2);
  EXPECT_EQ(document->fonts.mapFontIndex(5), minion->record.Self);
  EXPECT_EQ(document->fonts.mapFontIndex(6), minion->record.Self);
  // An index that belongs to no font in the list comes back unchanged.
  EXPECT_EQ(document->fonts.mapFontIndex(1234), 1234);

  VKFontFamily *futura = familyNamed(document, "Futura");
  ASSERT_NE(futura, nullptr);
  ASSERT_EQ(futura->record.fonts.get()->count(), 2);
  // The listed font comes first in the family and the one from the name table second, hence index
  // 1 for the bold style.
  auto *bold = static_cast<VKFontStyle *>(futura->record.fonts.get()->objectAtIndex(1));
  EXPECT_STREQ(bold->record.PostScriptName.get()->cString(), "Futura-Bold");
  // The low four bits of the flags hold the style class, and 1 marks bold here. The remaining bits
  // are masked off because the test makes no claim about them.
  EXPECT_EQ(bold->record.flags & 0xF, 1u);
  EXPECT_STREQ(bold->record.FontStyleName.get()->cString(), "Bold");

  // Bold text in Futura takes the bold style; a family of one style gives it
  // whatever the class when the file font is not in the list.
  VKCharAttribs attributes;
  vkReader::QuarkCharacterExtras extras;
  attributes.appliedFont = futura->record.Self;
  extras.quarkFontIndex = 9;
  extras.typeStyle = 1;
  // The family is taken from appliedFont, while the file's font index and the type style in the
  // extras choose the style inside it. All three must be set before the call.
  document->fonts.resolveFontStyle(&attributes, &extras);
  EXPECT_STREQ(attributes.fontStyleName.get()->cString(), "Bold");
  // Underlined and outlined bold text stays bold.
  extras.typeStyle = 0x1 | 0x4 | 0x8;
  // The type style is now 0xD, so a comparison of the whole value with 1 would miss the bold bit.
  // The style has to be picked from the bits that bear on it.
  document->fonts.resolveFontStyle(&attributes, &extras);
  EXPECT_STREQ(attributes.fontStyleName.get()->cString(), "Bold");
  VKFontFamily *helvetica = familyNamed(document, "Helvetica");
  ASSERT_NE(helvetica, nullptr);
  attributes.appliedFont = helvetica->record.Self;
  extras.quarkFontIndex = 4242;
  extras.typeStyle = 2;
  // The same attributes object still holds "Bold" from the call before. The empty name therefore
  // shows that the call replaced the old style and did not just leave it alone.
  document->fonts.resolveFontStyle(&attributes, &extras);
  EXPECT_STREQ(attributes.fontStyleName.get()->cString(), "");
  EXPECT_EQ(project.errorCount(), 0);
}

// Makes a print settings record that is zero apart from the fields under test. The size must be at
// least 225 bytes, because the name is copied to offset 212 with its terminator and the copy does
// not grow the vector.
std::vector<uint8_t> printRecord(uint32_t word0, uint64_t word1, int32_t divisor,
                                 size_t size = 376) {
  std::vector<uint8_t> data(size, 0);
  put32(&data, 0, word0);
  // The 64-bit flag word is stored as two 32-bit halves, the low one first. The value 1ull << 31
  // thus sets the top bit of the word at offset 8 and leaves the word at 12 zero.
  put32(&data, 8, static_cast<uint32_t>(word1));
  put32(&data, 12, static_cast<uint32_t>(word1 >> 32));
  // This is the value the preference later reports as its resolution.
  put16(&data, 18, 1200);
  // The scale is a 16.16 divisor: 65536 is 1.0 and gives 100 percent, 131072 is 2.0 and gives 50.
  put32(&data, 48, static_cast<uint32_t>(divisor));
  const char name[] = "Office Laser";
  std::memcpy(data.data() + 212, name, sizeof name);
  return data;
}

// From 8.0 a font's first name is UTF-16 in the file's byte order; a name
// longer than 64 units ends the list there.
TEST(QuarkFontsTest, UnicodeFirstNamesInEitherByteOrder) {
  // The same three fonts are written in both byte orders, and the expected result does not depend
  // on the order. The trace names the order that failed.
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    quarktest::Bytes list{big};
    // The count promises three fonts, although the third has a name of 65 units and ends the list.
    // The reader must cope with fewer fonts than were announced.
    list.u16(3);
    const std::pair<uint16_t, std::u16string> fonts[] = {
        {4, u"Gar\u00E7on"}, {5, u"Zapf"}, {6, std::u16string(65, u'x')}};
    for (const auto &[id, name] : fonts) {
      // The name's length is a 32-bit count of UTF-16 units, not of bytes, so the reader has to
      // step over twice that many bytes to reach the second name.
      list.u16(id).zeros(8).u8(0).u8(0).u32(static_cast<uint32_t>(name.size()));
      for (char16_t unit : name) list.u16(unit);
      const std::string second = "Font" + std::to_string(id);
      // The second name stays 8-bit text and its form depends on the byte order: a length byte
      // before it in big-endian files, a zero byte after it in little-endian ones.
      if (big) {
        list.u8(static_cast<uint32_t>(second.size())).text(second);
      } else {
        list.text(second).u8(0);
      }
    }
    quarktest::ItemProject p(quarktest::Bytes{big}.record(list.v).v, 2048, big);
    p.document->fonts.readFontList();
    const VKBinaryDict *read = p.document->fonts.fontList();
    ASSERT_NE(read, nullptr);
    // The two fonts ahead of the overlong name are kept. The limit cuts the list short but does
    // not discard it.
    ASSERT_EQ(read->count(), 2);
    for (int k = 0; k < 2; ++k) {
      auto *font = static_cast<vkReader::VKQuarkFontData *>(read->objectForKey(fonts[k].first));
      ASSERT_NE(font, nullptr);
      // Comparing the units themselves exposes a wrong byte order: the unit 0x00E7 in the first
      // name would turn up as 0xE700.
      VKString *name = font->displayName.get();
      EXPECT_EQ(std::u16string(name->uniChars(), static_cast<size_t>(name->uniLength())),
                fonts[k].second);
      EXPECT_STREQ(font->fontName.get()->cString(),
                   ("Font" + std::to_string(fonts[k].first)).c_str());
    }
  }
}

// Checks how the flag words and the divisor of a settings record become output mode, orientation
// and scale. The settings are read first and the preference is then derived from them, so the two
// calls cannot change places.
TEST(QuarkPrintTest, SettingsRecordToPrintPreference) {
  struct Case {
    uint32_t word0;
    uint64_t word1;
    int32_t divisor;
    int32_t colorOutput;
    double scaleWidth;
    int32_t orientation;
  };
  // In the second case bit 16 of the first word yields separations although the 0x2001 that gives
  // composite RGB in the first case is set as well. The orientation is 0 in the cases with bit 31
  // of the second word set and 1 in those without it.
  const Case cases[] = {
      {0x2001, 1ull << 31, 65536, kQuarkColorOutputCompositeRGB, 100, 0},
      {0x2001 | 1u << 16, 0, 131072, kQuarkColorOutputSeparations, 50, 1},
      {0x1001, 1ull << 31, 65536, kQuarkColorOutputCompositeCMYK, 100, 0},
      {0, 1ull << 14, 65536, kQuarkColorOutputCompositeGray, 100, 1},
  };
  for (const Case &c : cases) {
    // A fresh project for each case keeps the settings of one from showing up in the next.
    RecordProject project(record(printRecord(c.word0, c.word1, c.divisor)), 1024);
    project.document->printSettings.readPrintSettings();
    project.document->printSettings.readPrintPreferences();
    ASSERT_NE(project.document->printSettings.printPreference(), nullptr);
    const VKPrintPreferenceRec &preference =
        project.document->printSettings.printPreference()->record;
    EXPECT_EQ(preference.codes[kQuarkPrintCodeColorOutput], c.colorOutput) << c.word0;
    EXPECT_DOUBLE_EQ(preference.ScaleWidth, c.scaleWidth) << c.word0;
    EXPECT_EQ(preference.PrintPageOrientation, c.orientation) << c.word0;
    EXPECT_EQ(preference.codes[kQuarkPrintCodeResolution], 1200);
    ASSERT_TRUE(preference.strings[kQuarkPrintStringPrinter]);
    EXPECT_STREQ(preference.strings[kQuarkPrintStringPrinter].get()->cString(), "Office Laser");
    // No printer list: no paper size.
    EXPECT_FALSE(preference.strings[kQuarkPrintStringPaperSize]);
  }
}

// Covers both ends of the record size: a name longer than the reader keeps, and a record too short
// to be read at all.
TEST(QuarkPrintTest, LongNamesAndShortRecords) {
  std::vector<uint8_t> data = printRecord(0, 0, 65536, 480);
  // In this version the name at 212 is a 32-bit unit count followed by UTF-16 units, which
  // replaces the 8-bit name printRecord put there. The 100 units fill offsets 216 to 415, well
  // inside the 480 bytes.
  put32(&data, 212, 100);
  for (int unit = 0; unit < 100; ++unit) put16(&data, 216 + 2 * static_cast<size_t>(unit), 'A');
  RecordProject project(record(data), 2048);
  project.document->printSettings.readPrintSettings();
  ASSERT_NE(project.document->printSettings.printer(), nullptr);
  // Of the 100 units 80 are kept, so the stored count alone does not decide the length of the
  // name.
  EXPECT_EQ(project.document->printSettings.printer()->printerName.get()->length(), 80);

  // A record shorter than 376 bytes is ignored; the preference still gets
  // the defaults.
  RecordProject shortRecord(record(std::vector<uint8_t>(100, 0xFF)), 1024);
  shortRecord.document->printSettings.readPrintSettings();
  // The 0xFF filling would give odd values in any field that was read. No printer at all shows
  // that the record was turned down as a whole.
  EXPECT_EQ(shortRecord.document->printSettings.printer(), nullptr);
  shortRecord.document->printSettings.readPrintPreferences();
  EXPECT_NE(shortRecord.document->printSettings.printPreference(), nullptr);
}

// The data is given without the record wrapper, since the count is read straight from the stream.
TEST(QuarkPrintTest, SettingsListFrom2560SkipsNothingForAZeroCount) {
  std::vector<uint8_t> data;
  put32(&data, 0, 0);
  put32(&data, 4, 0xCAFE);
  RecordProject project(data, 2560);
  project.document->printSettings.skipSettingsRecords();
  // With a count of zero just the four count bytes may be consumed. The marker behind them is the
  // next word read, and skipping a single byte more would change it.
  EXPECT_EQ(project.manager->read32(), 0xCAFE);
}

// Makes one entry of the version-3 colour table: 50 fixed bytes, then the name. The components are
// 16-bit words from offset 8, with 65535 as full strength, and components that are not given stay
// zero.
std::vector<uint8_t> colorEntry(uint8_t number, uint8_t libraryKind, const std::string &name,
                                std::vector<uint16_t> cmyk = {}) {
  std::vector<uint8_t> entry(50, 0);
  entry[0] = number;
  entry[1] = 45;
  entry[35] = libraryKind;
  entry[37] = 1;
  for (size_t index = 0; index < cmyk.size(); ++index) put16(&entry, 8 + 2 * index, cmyk[index]);
  putText(&entry, name);
  // An odd entry gets a filler byte so that the next one starts at an even offset.
  if (entry.size() % 2 != 0) entry.push_back(0);
  return entry;
}

// Reads a table of three colours, then checks which names and library kinds give a spot colour a
// library key.
TEST(QuarkColorsTest, VersionThreeTableAndLibraryNames) {
  std::vector<uint8_t> data(34, 0);
  // This byte matches the three entries appended below and has to change along with them.
  data[1] = 3;
  // Colours 1 and 0 are fixed by their numbers. The entry "Dark" with four zero components still
  // has to come out as "Black" with 100 percent black, and "Whatever" as "Paper".
  appendBytes(&data, colorEntry(1, 2, "Dark", {0, 0, 0, 0}));
  appendBytes(&data, colorEntry(9, 2, "Half", {32768, 0, 65535, 0}));
  appendBytes(&data, colorEntry(0, 2, "Whatever"));
  RecordProject project(record(data));
  project.document->swatches.readColorTable1();
  VKBinaryDict *colors = project.document->dataRec->swatches;
  ASSERT_NE(colors, nullptr);
  ASSERT_EQ(colors->count(), 3);
  auto *black = static_cast<VKColorData *>(colors->objectForKey(1));
  ASSERT_NE(black, nullptr);
  EXPECT_STREQ(black->record.Name.get()->cString(), "Black");
  EXPECT_EQ(black->record.Space, 1);
  EXPECT_DOUBLE_EQ(black->record.ColorValue[3], 100);
  auto *half = static_cast<VKColorData *>(colors->objectForKey(9));
  EXPECT_STREQ(half->record.Name.get()->cString(), "Half");
  // 32768 of 65535 is about 50.0008 percent, hence the tolerance. The full 65535 gives 100 exactly
  // and needs none.
  EXPECT_NEAR(half->record.ColorValue[0], 50, 0.01);
  EXPECT_DOUBLE_EQ(half->record.ColorValue[2], 100);
  EXPECT_EQ(half->record.Model, 1);
  auto *paper = static_cast<VKColorData *>(colors->objectForKey(0));
  EXPECT_STREQ(paper->record.Name.get()->cString(), "Paper");

  struct Case {
    const char *name;
    int32_t kind;
    const char *key;  // null: none set
  };
  // The key needs both a fitting library kind and a known name prefix. Kind 3 drops the ending of
  // "PANTONE 123 C", kind 11 keeps the "U", and the lower-case name shows that case does not
  // matter. The last two rows fail on the kind and on the name respectively.
  const Case cases[] = {{"PANTONE 123 C", 3, "NAM=123"},
                        {"pantone s 456 U", 11, "NAM=456 U"},
                        {"TOYO 0001pc", 4, "NAM=0001pc"},
                        {"PANTONE 123 C", 2, nullptr},
                        {"My Red", 3, nullptr}};
  for (const Case &c : cases) {
    auto color = VKRef<VKColorData>::adopt(new VKColorData());
    color.get()->record.Name = VKRef<VKString>::adopt(new VKString(c.name));
    color.get()->record.spotLibraryKind = c.kind;
    project.document->swatches.addColorLibraryPrefix(color.get());
    if (c.key == nullptr) {
      EXPECT_FALSE(color.get()->record.spotColorKey) << c.name;
    } else {
      ASSERT_TRUE(color.get()->record.spotColorKey) << c.name;
      EXPECT_STREQ(color.get()->record.spotColorKey.get()->cString(), c.key);
    }
  }
}

// Adds a finished colour to the dictionary under its own number. The local reference ends with the
// function, so the returned pointer is good for as long as the dictionary keeps the colour. The
// values are written without a bounds check; the callers pass at most four.
VKColorData *addColor(VKBinaryDict *colors, int32_t number, const char *name, int32_t space,
                      std::vector<double> values, bool spot) {
  auto color = VKRef<VKColorData>::adopt(new VKColorData());
  VKColorDataRec &rec = color.get()->record;
  rec.colorID = number;
  rec.Name = VKRef<VKString>::adopt(new VKString(name));
  rec.Space = space;
  rec.colorValueCount = static_cast<int32_t>(values.size());
  for (size_t index = 0; index < values.size(); ++index) rec.ColorValue[index] = values[index];
  // The flag is what makes addSpotInks consider the colour for an ink of its own.
  if (spot) rec.flags |= kVKColorRecordSpotInkAlias;
  colors->setObjectForKey(color.get(), number, 0, 0);
  return color.get();
}

// Adds one part to a mixed ink, making the array on first use. The tint is a share of 1, so 0.5 is
// half strength. A colour that should have an empty mix needs its array set directly, as this
// function leaves at least one part in it.
void addInk(VKColorData *color, int32_t inkColor, double tint) {
  if (!color->record.mixedInks) color->record.mixedInks = VKRef<VKArray>::adopt(new VKArray());
  auto ink = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
  ink.get()->record.inkID = inkColor;
  ink.get()->record.tint = tint;
  color->record.mixedInks.get()->addObject(ink.get());
}

// One call makes the inks for the spot colours and works out preview colours for the mixed inks,
// so the test prepares both kinds in one dictionary and checks them together.
TEST(QuarkInksTest, SpotInksAndMixedInkPreviews) {
  auto document =
      VKRef<vkReader::QuarkDocument>::adopt(vkReader::QuarkDocument::create(nullptr, nullptr));
  auto *colors = new VKBinaryDict(16, 16);
  document->dataRec->swatches = colors;
  // These ids become the keys of the four process inks. The third of them, 9, is reused as a
  // colour number below to provoke a clash.
  const int32_t processInks[4] = {7, 8, 9, 10};
  std::copy(processInks, processInks + 4, document->dataRec->processInkIDs);
  VKColorData *cyanOnly = addColor(colors, 20, "Cyan mix", 3, {}, false);
  addInk(cyanOnly, 5, 1.0);
  VKColorData *empty = addColor(colors, 21, "Empty mix", 3, {}, false);
  empty->record.mixedInks = VKRef<VKArray>::adopt(new VKArray());
  VKColorData *withSpot = addColor(colors, 22, "Spot mix", 3, {}, false);
  // A spot colour with the name of a process ink gets no ink of its own, so key 30 stays empty
  // afterwards.
  addColor(colors, 30, "Process Cyan", 0, {0, 0, 255}, true);
  addColor(colors, 31, "White Spot", 0, {255, 255, 255}, true);
  addColor(colors, 32, "Black Spot", 0, {0, 0, 0}, true);
  // The number 9 is already the key of the yellow process ink. That ink must keep its place, while
  // the count of seven shows that this colour still gets one under another id.
  addColor(colors, 9, "Numbered like an ink", 1, {0, 0, 0, 50}, true);
  // One part of this mix is a spot ink and the other is not. That is enough to leave the colour in
  // space 3 without a preview.
  addInk(withSpot, 31, 0.5);
  addInk(withSpot, 6, 0.5);

  document->swatches.addSpotInks();

  // A mix without spot inks is turned into an RGB preview, space 0. Its single part at full tint
  // gives 0, 178, 235.
  EXPECT_EQ(cyanOnly->record.Space, 0);
  EXPECT_NEAR(cyanOnly->record.ColorValue[0], 0, 1e-9);
  EXPECT_NEAR(cyanOnly->record.ColorValue[1], 178, 1e-9);
  EXPECT_NEAR(cyanOnly->record.ColorValue[2], 235, 1e-9);
  // With no parts at all nothing darkens the paper, so the three channels stay at 255.
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_DOUBLE_EQ(empty->record.ColorValue[channel], 255);
  EXPECT_EQ(withSpot->record.Space, 3);  // a spot ink among two: unchanged

  VKBinaryDict *inks = document->dataRec->inks;
  ASSERT_NE(inks, nullptr);
  EXPECT_EQ(inks->count(), 7);  // four process inks and three spot inks
  EXPECT_STREQ(static_cast<VKInk *>(inks->objectForKey(9))->record.Name.get()->cString(),
               "Process Yellow");
  EXPECT_EQ(inks->objectForKey(30), nullptr);
  auto *white = static_cast<VKInk *>(inks->objectForKey(31));
  auto *black = static_cast<VKInk *>(inks->objectForKey(32));
  ASSERT_NE(white, nullptr);
  ASSERT_NE(black, nullptr);
  // Spot inks take consecutive trap orders, and white was added just before black.
  EXPECT_EQ(black->record.TrapOrder, white->record.TrapOrder + 1);
  // The densities follow from the RGB values: white gives 0.001 and not zero, black 1.531.
  EXPECT_NEAR(white->record.NeutralDensity, 0.001, 1e-9);
  EXPECT_NEAR(black->record.NeutralDensity, 1.531, 1e-9);
  // The dictionaries hang on the document as raw pointers, so this comes after the last check that
  // looks into them.
  document->releaseDocumentData();
}

// The length covers the fields the tests set. Zero throughout means that no flag is on and no tab
// is present, so a test sets just what it is about.
std::vector<uint8_t> paragraphFormat() { return std::vector<uint8_t>(248, 0); }

TEST(QuarkTextFormatsTest, ParagraphFormats) {
  RecordProject project({});
  vkReader::QuarkDocument *document = project.document.get();
  struct Case {
    uint8_t alignment;
    int32_t justification;
  };
  // Codes 0 and 1 carry over unchanged, while 3 and 4 change places between the file and the
  // model. A plain copy of the byte would pass the first two cases and fail the others.
  for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{3, 4}, Case{4, 3}}) {
    std::vector<uint8_t> format = paragraphFormat();
    format[3] = c.alignment;
    VKParaAttribs attributes;
    vkReader::QuarkParagraphExtras extras;
    document->formatReader.convertParagraphFormat(&attributes, &extras, format.data());
    EXPECT_EQ(attributes.justification, c.justification);
  }

  std::vector<uint8_t> format = paragraphFormat();
  put16(&format, 0, 1u << 2);  // absolute leading
  // 14.39 points are stored as 943063 in 16.16 form, a little under the true value. The expected
  // 14.4 shows that the converter rounds the leading and does not pass on the raw quotient.
  put32(&format, 24, static_cast<uint32_t>(std::lround(14.39 * 65536)));
  // Tabs are eight bytes long and start at offset 88: the type at 1, the leader at 2 and the
  // position at 4. The second one therefore begins at 96.
  format[88 + 1] = 2;
  put32(&format, 88 + 4, 10u << 16);
  // The type byte can also be a character code: 47 is the slash, which becomes the alignment
  // character itself, while type 2 above stands for alignment on a comma.
  format[96 + 1] = 47;
  put16(&format, 96 + 2, '.');
  put32(&format, 96 + 4, 20u << 16);
  VKParaAttribs attributes;
  vkReader::QuarkParagraphExtras extras;
  document->formatReader.convertParagraphFormat(&attributes, &extras, format.data());
  EXPECT_DOUBLE_EQ(attributes.leading, 14.4);
  ASSERT_TRUE(attributes.tabList);
  // The zero bytes behind the second tab add nothing to the list.
  ASSERT_EQ(attributes.tabList.get()->count(), 2);
  // The list is a plain block of VKTabStopRec values, not an array of objects, so the count has to
  // be checked before the block is indexed.
  const auto *tabs = reinterpret_cast<const VKTabStopRec *>(attributes.tabList.get()->bytes());
  EXPECT_EQ(tabs[0].alignmentCharacter, ',');
  EXPECT_EQ(tabs[1].alignmentCharacter, '/');
  EXPECT_EQ(tabs[1].leaderCount, 1);
  EXPECT_DOUBLE_EQ(tabs[1].position, 20);
  EXPECT_EQ(extras.tabCount, 2);
}

// Version-3 paragraph formats take the numbering defaults those of later
// versions take, not the document's own.
TEST(QuarkTextFormatsTest, ParagraphFormatsOfEveryLayoutTakeTheNumberingDefaults) {
  RecordProject project({});
  vkReader::QuarkDocument *document = project.document.get();
  // The document's values 1, 5 and 1 differ from the expected 3, 1 and 0 in each field, so a
  // converter that copied them would fail on all three checks.
  VKParaAttribs &defaults = document->dataRec->defaultParaAttribs;
  defaults.numberingLevel = 1;
  defaults.numberingStartAt = 5;
  defaults.numberingApplyRestartPolicy = 1;
  // Both converters get the same empty format, so the numbering values can come from nothing but
  // the defaults.
  for (bool version3 : {true, false}) {
    std::vector<uint8_t> format = paragraphFormat();
    VKParaAttribs attributes;
    vkReader::QuarkParagraphExtras extras;
    if (version3) {
      document->formatReader.convertParagraphFormat(&attributes, &extras, format.data());
    } else {
      document->formatReader.convertParagraphFormat1024(&attributes, &extras, format.data());
    }
    EXPECT_EQ(attributes.numberingLevel, 3) << version3;
    EXPECT_EQ(attributes.numberingStartAt, 1) << version3;
    EXPECT_EQ(attributes.numberingApplyRestartPolicy, 0) << version3;
    EXPECT_EQ(attributes.listNumber, 0) << version3;
    // Here -1 stands for no style, since 0 could be mistaken for a real one.
    EXPECT_EQ(extras.bulletNumberingStyle, -1) << version3;
    EXPECT_EQ(extras.outlineStyle, -1) << version3;
  }
}

// Flag bits 9 and 10 mark the rule offsets as shares of the line, which the
// style conversion turns into points; bit 1 locks the paragraph to the grid.
TEST(QuarkTextFormatsTest, ParagraphFormatRuleOptionsAndGridLock) {
  // Each case is converted in two steps: the format reader notes which offsets are shares, and the
  // style converter then replaces those with points.
  RecordProject project({});
  struct Case {
    uint32_t bits;
    int32_t shares;
    double above;  // offsets after the conversion, 12 points on 14 points of leading
    double below;
    bool locked;
  };
  // A share of 0.5 above gives 12 * 0.75 + 2 * 0.5 = 10 points, where 2 is the leading of 14 less
  // the size of 12. A share of 2 below gives 12 * 0.25 + 2 * 2 = 7. An offset whose bit is clear
  // is already in points and stays as it is.
  for (const Case &c :
       {Case{0, 0, 0.5, 2, false}, Case{1u << 9, 1, 12 * 0.75 + 2 * 0.5, 2, false},
        Case{1u << 10, 2, 0.5, 12 * 0.25 + 2 * 2, false}, Case{1u << 1, 0, 0.5, 2, true}}) {
    std::vector<uint8_t> format = paragraphFormat();
    // Absolute leading, rules above and below.
    put16(&format, 0, c.bits | 1u << 2 | 1u << 5 | 1u << 6);
    put32(&format, 24, 14u << 16);
    // In 16.16 form 1 << 15 is 0.5, the offset of the rule above. The rule below gets 2, so the
    // two cannot be confused in the checks.
    put32(&format, 54, 1u << 15);
    put32(&format, 76, 2u << 16);
    VKParaAttribs attributes;
    vkReader::QuarkParagraphExtras extras;
    project.document->formatReader.convertParagraphFormat(&attributes, &extras, format.data());
    EXPECT_EQ(extras.ruleOffsetShares, c.shares) << c.bits;
    // The lock moves from bit 1 in the file to bit 4 of the extras, and also appears as the grid
    // alignment.
    EXPECT_EQ((extras.flagWord & 1u << 4) != 0, c.locked) << c.bits;
    EXPECT_EQ(attributes.gridAlignment, c.locked ? 1 : 0) << c.bits;
    // The conversion needs the leading and the share marks from the step before, and writes the
    // offsets back in place. The size is passed in because the paragraph format does not carry it.
    vkReader::QuarkStyleSheetConverter::convertRuleOffsetShares(&attributes, &extras, 12);
    EXPECT_DOUBLE_EQ(attributes.ruleAboveOffset, c.above) << c.bits;
    EXPECT_DOUBLE_EQ(attributes.ruleBelowOffset, c.below) << c.bits;
  }
}

TEST(QuarkTextFormatsTest, CharacterFormats) {
  RecordProject project({});
  struct Case {
    int32_t size;
    double pointSize;
    int32_t font;
  };
  // 0x18000 is 1.5 points and 800 << 16 is 800 points. Both sizes are refused and give 12 points,
  // and the font falls back too, from 7 to 21. A size of 10 is accepted and keeps font 7.
  for (const Case &c : {Case{0x18000, 12, 21}, Case{10 << 16, 10, 7}, Case{800 << 16, 12, 21}}) {
    std::vector<uint8_t> format(38, 0);
    put16(&format, 0, 7);
    put32(&format, 4, static_cast<uint32_t>(c.size));
    put32(&format, 8, 1u << 16);
    put32(&format, 14, 1u << 16);
    VKCharAttribs attributes;
    vkReader::QuarkCharacterExtras extras;
    project.document->formatReader.convertCharacterFormat(&attributes, &extras, format.data());
    EXPECT_DOUBLE_EQ(attributes.pointSize, c.pointSize) << c.size;
    EXPECT_EQ(extras.quarkFontIndex, c.font) << c.size;
    EXPECT_DOUBLE_EQ(attributes.horizontalScale, 1);
  }
}

// A version-3 project whose text defaults to Arabic sets its formats with the
// world-ready composer and marks the document, as later versions do.
TEST(QuarkTextFormatsTest, ArabicCharacterFormatsTakeTheWorldReadyComposer) {
  RecordProject project({});
  // The language has to be in the document's defaults before the conversion, as the format record
  // itself names none.
  project.document->dataRec->defaultCharAttribs.appliedLanguage = kVKLanguageNumberArabic;
  std::vector<uint8_t> format(38, 0);
  put32(&format, 4, 12u << 16);
  put32(&format, 8, 1u << 16);
  VKCharAttribs attributes;
  vkReader::QuarkCharacterExtras extras;
  project.document->formatReader.convertCharacterFormat(&attributes, &extras, format.data());
  EXPECT_EQ(attributes.composer, vkComposer::kWorldReadyComposer);
  EXPECT_EQ(attributes.ligatures, 1);
  EXPECT_NE(extras.flagWord & (1u << 14), 0u);
  // The conversion changes the document as well as the attributes passed to it, so one such format
  // is enough to mark the whole project.
  EXPECT_NE(project.document->dataRec->documentFlags & vkReader::kQuarkArabicTextFlag, 0u);
}

// Style-sheet entries in the common form (306 bytes and the name) or the
// "XPRa" form (308 bytes, the formats two bytes later).
std::vector<uint8_t> styleSheets(bool xpra) {
  std::vector<uint8_t> data;
  const char *names[] = {"Normal", "Heading"};
  for (int index = 0; index < 2; ++index) {
    std::vector<uint8_t> entry(xpra ? 308 : 306, 0);
    // The paragraph format begins at 40 or 42 depending on the form, while the character format
    // begins at 2 in both. That is why the size below has the same offset either way.
    const size_t paragraph = xpra ? 42 : 40;
    entry[paragraph + 3] = 3;  // justified
    put32(&entry, 2 + 4, 12u << 16);
    // The sheets are numbered from 1, so a number is one more than the position in the list.
    put16(&entry, xpra ? 294 : 292, static_cast<uint32_t>(index + 1));
    putText(&entry, names[index]);
    // The name may leave the entry at an odd length, and the next entry has to start at an even
    // offset.
    if (entry.size() % 2 != 0) entry.push_back(0);
    appendBytes(&data, entry);
  }
  return record(data);
}

TEST(QuarkTextFormatsTest, StyleSheetsOfBothForms) {
  for (bool xpra : {false, true}) {
    RecordProject project(styleSheets(xpra));
    // The form is announced by the marker in the reader flags and not by the entries, so the flag
    // must be set before the sheets are read.
    if (xpra) project.manager->documentSettings.readerFlags |= vkReader::kQuarkMarkerXPRa;
    // The encoding is set by hand because the test does not go through readDocumentTextEncoding,
    // which would take it from a language byte in the file.
    project.document->textEncoding = 0x500;
    project.document->styleRecords.readStyleSheetsBefore1024();
    ASSERT_TRUE(project.document->styleLists.styleSheets);
    ASSERT_EQ(project.document->styleLists.styleSheets.get()->count(), 2) << xpra;
    auto *heading = static_cast<VKParaStyle *>(
        project.document->styleLists.styleSheets.get()->objectAtIndex(1));
    EXPECT_STREQ(heading->record.name.get()->cString(), "Heading");
    // The stored code 3 arrives as 4, the same exchange the paragraph format test checks.
    EXPECT_EQ(heading->record.paragraphAttributes.justification, 4);
    EXPECT_DOUBLE_EQ(heading->record.characterAttributes.pointSize, 12);
    // The extras run parallel to the list of sheets, so index 1 refers to the same sheet in both.
    ASSERT_EQ(project.document->styleLists.styleSheetExtras.size(), 2u);
    EXPECT_EQ(project.document->styleLists.styleSheetExtras[1].number, 2);
    EXPECT_EQ(project.document->styleLists.styleSheetExtras[1].nextStyle, 2);
  }
}

// A version-3 H&J set keeps its five byte values in the set's field order,
// the same values its paragraphs take.
TEST(QuarkTextFormatsTest, HyphenationSetsKeepTheirFiveValues) {
  // The hyphenation data is written twice by the reader, into the model's set and into the
  // reader's own, and the two must agree.
  std::vector<uint8_t> entry(48, 0);
  entry[2] = 1;                              // hyphenation on
  const uint8_t stored[] = {1, 6, 3, 2, 4};  // bytes 3 to 7
  std::memcpy(entry.data() + 3, stored, sizeof stored);
  put32(&entry, 8, 18u << 16);
  putText(&entry, "Standard");
  if (entry.size() % 2 != 0) entry.push_back(0);
  RecordProject project(record(entry));
  project.document->styleRecords.readHyphenationSetsBefore1024();
  ASSERT_EQ(project.document->styleLists.hyphenationSets.get()->count(), 1);
  ASSERT_EQ(project.document->styleLists.hjSets.size(), 1u);
  const auto *set =
      static_cast<VKHandJ *>(project.document->styleLists.hyphenationSets.get()->objectAtIndex(0));
  const vkReader::QuarkHJSet &hj = project.document->styleLists.hjSets[0];
  // Field order: smallest word, capitalised words, minimum before, minimum
  // after, hyphens in a row.
  const int32_t expected[] = {6, 1, 3, 2, 4};
  const int32_t taken[] = {hj.smallestWord, hj.noCapitalizedBreak, hj.minimumBefore,
                           hj.minimumAfter, hj.hyphensInARow};
  for (int index = 0; index < 5; ++index) {
    // The five values begin at index 2 of the model's set, so the last of them is at index 6.
    EXPECT_EQ(set->record.values[2 + index], expected[index]) << index;
    EXPECT_EQ(taken[index], expected[index]) << index;
  }
  EXPECT_EQ(set->record.values[1], 1 << 4);
  EXPECT_DOUBLE_EQ(set->record.spacing[0], 18);
}

}  // namespace

namespace {

// The XTension list of a version-3 item: one unrelated entry of odd length,
// then a background blend entry in the stored layout of version 3 (type at
// 4, colour byte at 10, first percentage at 12, angle at 16). Each entry is
// a 16-bit length, the tag and the data, at an even offset.
VKRef<VKData> blendExtraData(int16_t type, double angle, uint8_t color) {
  // The first block takes 2 + 4 + 3 = 9 bytes and is padded to 10, so a search that ignored the
  // padding would miss the blend behind it.
  std::vector<uint8_t> bytes;
  auto block = [&bytes](const char *name, const std::vector<uint8_t> &data) {
    put16(&bytes, bytes.size(), static_cast<uint32_t>(data.size()));
    bytes.insert(bytes.end(), name, name + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (bytes.size() % 2 != 0) bytes.push_back(0);
  };
  block("ABCD", {1, 2, 3});
  std::vector<uint8_t> blend(28, 0);
  put16(&blend, 4, static_cast<uint16_t>(type));
  blend[10] = color;
  put32(&blend, 12, 65536);
  // The angle goes through a signed integer first, because converting a negative double straight
  // to an unsigned type is undefined.
  put32(&blend, 16, static_cast<uint32_t>(static_cast<int32_t>(angle * 65536)));
  block("XQBK", blend);
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// Two boxes with the same blend must share one gradient colour, while a different blend gets a new
// one. The last part covers the inputs that must leave an item alone.
TEST(QuarkBlendsTest, EqualBlendsShareOneGradient) {
  RecordProject project({});
  vkReader::QuarkDocument *document = project.document.get();
  auto *colors = new VKBinaryDict(16, 16);
  document->dataRec->swatches = colors;
  addColor(colors, 1, "Black", 1, {0, 0, 0, 100}, false);
  addColor(colors, 9, "Blue", 1, {100, 50, 0, 0}, false);

  // The bounds are top, left, bottom, right, so the box is 100 high and 200 wide wherever it
  // stands.
  auto boxAt = [](double left) {
    VKPageItemRec item;
    item.geometricBounds = {0, left, 100, left + 200};
    item.shapeCode = 5;
    item.FillColor = 1;
    item.FillTint = item.fillPercent = 100;
    return item;
  };
  VKPageItemRec first = boxAt(0);
  // The second box differs from the first in position alone, so a shared gradient cannot depend on
  // where an item lies.
  VKPageItemRec second = boxAt(300);
  const auto linear = blendExtraData(10000, 270, 9);
  document->swatches.applyItemBlend(&first, 1u << 2, linear.get(), 0);
  document->swatches.applyItemBlend(&second, 1u << 2, linear.get(), 0);
  // Applying the blend replaces the fill colour with the number of the gradient, which is then
  // found among the swatches like an ordinary colour.
  EXPECT_NE(first.FillColor, 1);
  EXPECT_EQ(first.FillColor, second.FillColor);
  EXPECT_EQ(document->swatches.gradientNameCount(), 1);
  // The stored 270 degrees are brought into the range around zero: 270 - 360 = -90.
  EXPECT_DOUBLE_EQ(first.gradient->gradientAngle, -90);
  auto *gradient = static_cast<VKColorData *>(colors->objectForKey(first.FillColor));
  ASSERT_NE(gradient, nullptr);
  EXPECT_STREQ(gradient->record.Name.get()->cString(), "Gradient 1");
  ASSERT_TRUE(gradient->record.gradientStops);
  EXPECT_EQ(gradient->record.gradientStops.get()->count(), 2);

  VKPageItemRec radial = boxAt(0);
  document->swatches.applyItemBlend(&radial, 1u << 2, blendExtraData(27673, 0, 9).get(), 0);
  // The start is the centre of the box, x = 200 / 2 and y = 100 / 2, and the length of 100 is half
  // its width.
  EXPECT_DOUBLE_EQ(radial.gradient->gradientStart[0], 100);
  EXPECT_DOUBLE_EQ(radial.gradient->gradientStart[1], 50);
  EXPECT_DOUBLE_EQ(radial.gradient->gradientLength, 100);
  EXPECT_DOUBLE_EQ(radial.gradient->gradientAngle, 0);
  EXPECT_EQ(document->swatches.gradientNameCount(), 2);

  // Without the blend bit, or without a background blend block, nothing.
  VKPageItemRec plain = boxAt(0);
  document->swatches.applyItemBlend(&plain, 0, linear.get(), 0);
  document->swatches.applyItemBlend(&plain, 1u << 2, linear.get(), 1);
  EXPECT_EQ(plain.FillColor, 1);
  // A block size beyond the data ends the search.
  auto damaged = blendExtraData(10000, 0, 9);
  // This raises the length of the first block from 3 to 255, more than the 44 bytes there are. The
  // intact blend behind it must not be found, as its place can no longer be worked out.
  damaged.get()->bytes()[0] = 0xFF;
  int64_t length = 0;
  EXPECT_EQ(document->swatches.findItemBlend(damaged.get(), 0, &length), nullptr);
}

// A big-endian file of version 1024: the block head stays in the file's
// order, the blend's words were brought into host order when the item
// reader kept the entry, so they are read as they stand.
TEST(QuarkBlendsTest, ConvertedBlendsOfBigEndianFilesKeepTheirValues) {
  // The two extra pairs set header bytes 2 and 3 to "MM", which makes the file big-endian. The
  // assertion below confirms it before the rest relies on it.
  RecordProject project({}, 1024, {{2, 'M'}, {3, 'M'}});
  vkReader::QuarkDocument *document = project.document.get();
  ASSERT_NE(project.manager->byteOrder, kVKQuarkLittleEndian);
  auto *colors = new VKBinaryDict(16, 16);
  document->dataRec->swatches = colors;
  addColor(colors, 1, "Black", 1, {0, 0, 0, 100}, false);
  addColor(colors, 9, "Blue", 1, {100, 50, 0, 0}, false);
  std::vector<uint8_t> blend(28, 0);
  put16(&blend, 4, 10000);
  put16(&blend, 10, 9);
  put32(&blend, 12, 65536);
  put32(&blend, 16, static_cast<uint32_t>(90 * 65536));
  // The block head is twelve bytes: the length with its high byte first, the tag and four zero
  // bytes. The blend record follows directly.
  std::vector<uint8_t> bytes = {0, 0, 0, static_cast<uint8_t>(blend.size()), 'X', 'Q', 'B', 'K', 0,
                                0, 0, 0};
  bytes.insert(bytes.end(), blend.begin(), blend.end());
  auto data = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
  VKPageItemRec item;
  item.geometricBounds = {0, 0, 100, 200};
  item.shapeCode = 5;
  item.FillColor = 1;
  item.FillTint = item.fillPercent = 100;
  document->swatches.applyItemBlend(&item, 1u << 2, data.get(), 0);
  ASSERT_NE(item.FillColor, 1);
  // Swapping the angle a second time would turn 0x005A0000 into 0x00005A00, about 0.35 degrees, so
  // 90 proves that the words were read as they stand.
  EXPECT_DOUBLE_EQ(item.gradient->gradientAngle, 90);
  auto *gradient = static_cast<VKColorData *>(colors->objectForKey(item.FillColor));
  ASSERT_NE(gradient, nullptr);
  ASSERT_TRUE(gradient->record.gradientStops);
  ASSERT_EQ(gradient->record.gradientStops.get()->count(), 2);
  // The second stop carries the colour the blend record names.
  auto *last =
      static_cast<VKGradientStop *>(gradient->record.gradientStops.get()->objectAtIndex(1));
  EXPECT_EQ(last->record.colorID, 9);
}

// Extra data of a 3072 item with one background blend entry: the block head
// in the file's order ("II"), the blend record in the second order ("MM"):
// a linear blend at 45 degrees from colour 9 to colour 1 with `stops` stops
// (the record always holds two).
std::vector<uint8_t> newBlendEntry(uint32_t stops) {
  // Writes the high byte first and grows the vector when needed, so that the record differs from
  // its head, which put32 writes in the other order.
  auto be32 = [](std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
    if (bytes->size() < at + 4) bytes->resize(at + 4);
    for (int k = 0; k < 4; ++k) (*bytes)[at + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
  };
  auto beFloat = [&](std::vector<uint8_t> *bytes, size_t at, float value) {
    // The bits of the float are copied into an integer, because its bytes have to be placed in the
    // file's order and not converted by value.
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    be32(bytes, at, word);
  };
  std::vector<uint8_t> blend(46 + 2 * 32, 0);
  be32(&blend, 0, 2);
  be32(&blend, 4, 2);
  // The angle has 24 fraction bits, unlike the 16.16 angles of the older records: 45 * 16777216 is
  // 45.0.
  be32(&blend, 8, 45u * 16777216u);
  // The count is written as given while the record keeps its two stops, which lets a test produce
  // a count that contradicts the length.
  be32(&blend, 42, stops);
  const uint16_t colours[2] = {9, 1};
  for (size_t k = 0; k < 2; ++k) {
    const size_t at = 46 + 32 * k;
    beFloat(&blend, at, k == 0 ? 0.0f : 100.0f);
    be32(&blend, at + 4, 65536);
    be32(&blend, at + 8, 65536);
    blend[at + 12] = 0;
    blend[at + 13] = static_cast<uint8_t>(colours[k]);
    beFloat(&blend, at + 28, 50.0f);
  }
  std::vector<uint8_t> bytes;
  // The head again takes twelve bytes, so the blend record starts at offset 12, the place the test
  // passes to the converter.
  put32(&bytes, 0, static_cast<uint32_t>(blend.size()));
  bytes.insert(bytes.end(), {'X', 'Q', 'B', 'K'});
  put32(&bytes, 8, 3);
  bytes.insert(bytes.end(), blend.begin(), blend.end());
  return bytes;
}

TEST(QuarkBlendsTest, NewBlendEntriesAreConvertedOnceAndApplied) {
  RecordProject project({}, 3072);
  // The blend record has a byte order of its own, separate from that of the block head, so the
  // project must be told about it before the conversion.
  project.manager->secondByteOrder = static_cast<int16_t>(kVKQuarkBigEndian);
  vkReader::QuarkDocument *document = project.document.get();
  auto *colors = new VKBinaryDict(16, 16);
  document->dataRec->swatches = colors;
  addColor(colors, 1, "Black", 1, {0, 0, 0, 100}, false);
  addColor(colors, 9, "Blue", 1, {100, 50, 0, 0}, false);

  // A record whose stop count does not match its length is refused and
  // left as it stands.
  std::vector<uint8_t> refused = newBlendEntry(3);
  const std::vector<uint8_t> stored = refused;
  EXPECT_EQ(document->swatches.swapBlendEntry(refused.data() + 12,
                                              static_cast<int64_t>(refused.size()) - 12),
            0);
  EXPECT_EQ(refused, stored);

  // The extension reader converts the entry; the blend is then applied from
  // the converted bytes.
  std::vector<uint8_t> entry = newBlendEntry(2);
  // The conversion works in place behind the head, and a result other than zero reports success.
  // It has to come before the data is handed to applyItemBlend.
  ASSERT_NE(
      document->swatches.swapBlendEntry(entry.data() + 12, static_cast<int64_t>(entry.size()) - 12),
      0);
  auto extra = VKRef<VKData>::adopt(new VKData(entry.data(), static_cast<int64_t>(entry.size())));
  VKPageItemRec item;
  item.geometricBounds = {0, 0, 100, 200};
  item.shapeCode = 5;
  item.FillColor = 1;
  document->swatches.applyItemBlend(
      &item, vkReader::kQuarkItemFillBlend | vkReader::kQuarkItemFillBlendNew, extra.get(), 0);
  ASSERT_NE(item.FillColor, 1);
  EXPECT_DOUBLE_EQ(item.gradient->gradientAngle, 45);
  auto *gradient = static_cast<VKColorData *>(colors->objectForKey(item.FillColor));
  ASSERT_NE(gradient, nullptr);
  ASSERT_TRUE(gradient->record.gradientStops);
  EXPECT_EQ(gradient->record.gradientStops.get()->count(), 2);
  EXPECT_DOUBLE_EQ(gradient->record.gradientValue, 45);
}

}  // namespace

namespace {

// The text is a four-letter tag followed by encoded components. The function returns how many
// values it decoded, which need not be the number of characters: in the last case four characters
// give two values, and a bare tag gives none.
TEST(QuarkColorsTest, EncodedValues) {
  struct Case {
    const char *text;
    int32_t version;
    int count;
    double values[4];
  };
  // The version changes the encoding, so the same text must not be expected to give the same
  // values in another version.
  const Case cases[] = {
      {"QCMK!!!#", 1024, 4, {0, 0, 0, 100}}, {"QCMK#", 1024, 1, {100}},
      {"QCMK%!!!", 1792, 4, {50, 0, 0, 0}},  {"QCMK", 1792, 0, {}},
      {"QCMK???$", 1792, 2, {0, 0}},
  };
  for (const Case &c : cases) {
    double values[4] = {};
    EXPECT_EQ(vkReader::VKQuarkDecodeColorValues(c.text, c.version, values), c.count) << c.text;
    for (int index = 0; index < c.count; ++index)
      EXPECT_NEAR(values[index], c.values[index], 1e-9) << c.text;
  }
}

// One kind-0 colour of the version-7 table, little-endian.
std::vector<uint8_t> table3Colour(uint16_t number, const std::string &name,
                                  const std::string &libraryText, const char *libraryCode,
                                  uint32_t flags, int32_t plate) {
  // The fields are packed without padding, so each offset depends on the lengths of the two texts
  // before it. The code is read as four characters and must have at least that many.
  std::vector<uint8_t> bytes;
  put16(&bytes, bytes.size(), number);
  put32(&bytes, bytes.size(), 0);
  bytes.push_back(0);
  put32(&bytes, bytes.size(), static_cast<uint32_t>(name.size()));
  // Going through an unsigned byte keeps a character above 127 from being sign-extended into the
  // 16-bit unit.
  for (char c : name) put16(&bytes, bytes.size(), static_cast<uint8_t>(c));
  put32(&bytes, bytes.size(), static_cast<uint32_t>(libraryText.size()));
  bytes.insert(bytes.end(), libraryText.begin(), libraryText.end());
  put32(&bytes, bytes.size(), 0);
  // The code is a 32-bit word, so its four characters appear in reverse in a little-endian file.
  for (int k = 3; k >= 0; --k) bytes.push_back(static_cast<uint8_t>(libraryCode[k]));
  put32(&bytes, bytes.size(), 0);
  // The flag word as the file keeps it: the big-endian field layout, its
  // bytes reversed in "II" files.
  uint8_t wanted[4];
  // The callers give the flags in the bit order the reader ends up with. They are laid out as
  // little-endian bytes here so that the converter can move the bit fields to their stored places.
  for (int k = 0; k < 4; ++k) wanted[k] = static_cast<uint8_t>(flags >> (8 * k));
  uint8_t stored[4] = {};
  VKConvertRecordLayout(wanted, stored, kVKQuarkLayoutLittleEndian, kVKQuarkLayoutBigEndian,
                        "1W,5b,1b,1b,1b,1b,1b,2b,1b,1b,1b,1b");
  for (int k = 3; k >= 0; --k) bytes.push_back(stored[k]);
  bytes.resize(bytes.size() + 24, 0);
  put32(&bytes, bytes.size(), static_cast<uint32_t>(plate));
  bytes.resize(bytes.size() + 35, 0);
  put32(&bytes, bytes.size(), 0);
  return bytes;
}

// Five colours are read and three become swatches: 20, 23 and 1. The hidden one and the one for a
// process plate are left out, each for its own flags.
TEST(QuarkColorsTest, VersionSevenTable) {
  std::vector<uint8_t> bytes(16, 0);  // no aliases, no traps
  put32(&bytes, bytes.size(), 5);
  appendBytes(&bytes, table3Colour(20, "Half", "QCMK%!!!", "QCMK", 1u << 30, 0));
  appendBytes(&bytes, table3Colour(21, "Hidden", "QCMK!!!#", "QCMK", 1u << 24, 0));
  // Plates are counted from 1 and the array from 0, so the colour with plate 2 is expected at
  // index 1 of the plate colours.
  appendBytes(&bytes, table3Colour(22, "Plate", "QCMK!#!!", "QCMK", 1u << 25 | 1u << 29, 2));
  appendBytes(&bytes, table3Colour(23, "Unheard of", "NAM=NO SUCH 999", "Xyz1", 0, 0));
  appendBytes(&bytes, table3Colour(1, "Dark", "QCMK!!!!", "QCMK", 1u << 30, 0));
  RecordProject project(bytes, 1792);
  project.document->swatches.readColorTable3();
  VKBinaryDict *colors = project.document->dataRec->swatches;
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->count(), 3);
  auto *half = static_cast<VKColorData *>(colors->objectForKey(20));
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->record.Space, 1);
  EXPECT_DOUBLE_EQ(half->record.ColorValue[0], 50);
  EXPECT_EQ(half->record.Model, 1);
  EXPECT_EQ(colors->objectForKey(21), nullptr);
  EXPECT_EQ(colors->objectForKey(22), nullptr);
  EXPECT_EQ(project.document->swatches.processPlateColors()[1], 22);
  auto *unknown = static_cast<VKColorData *>(colors->objectForKey(23));
  ASSERT_NE(unknown, nullptr);
  // A library entry that cannot be looked up does not drop the colour. It gets a mid grey instead,
  // 153 in each RGB channel, which is 60 percent of 255.
  EXPECT_EQ(unknown->record.Space, 0);
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_DOUBLE_EQ(unknown->record.ColorValue[channel], 153);
  auto *black = static_cast<VKColorData *>(colors->objectForKey(1));
  ASSERT_NE(black, nullptr);
  // As in the version-3 table, number 1 is black whatever name the file gives it.
  EXPECT_STREQ(black->record.Name.get()->cString(), "Black");
  EXPECT_NE(black->record.flags & kVKColorRecordBlack, 0u);
  // The unknown library entry is not counted as an error either.
  EXPECT_EQ(project.errorCount(), 0);
}

}  // namespace
