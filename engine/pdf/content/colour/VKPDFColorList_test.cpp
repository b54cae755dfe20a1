/*
 * Feeds colours built in memory through VKPDFAddDocumentColor and checks what comes back in the
 * entry (name, swatch id, tint, list index) and what the list then holds. Every fixture test
 * starts with its own context, so indices count from 0 in the order colours are entered. Within a
 * test the order of the calls matters, because later colours are matched against the entries
 * earlier ones left.
 */
#include "engine/pdf/content/colour/VKPDFColorList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

class ColourList : public ::testing::Test {
 protected:
  void SetUp() override { VKPDFContextInit(&context, nullptr, nullptr, 0); }
  void TearDown() override { VKPDFContextRelease(&context); }

  // Inks are given from 0 to 1 and stored in 16-bit units. The RGB values are derived from them,
  // so both sets describe the same colour.
  static VKPDFColorEntry cmyk(double c, double m, double y, double k) {
    VKPDFColorEntry entry;
    memset(&entry, 0, sizeof entry);
    VKPDFColorEntryReset(&entry, kVKPDFModelCMYK);
    const double values[4] = {c, m, y, k};
    for (int index = 0; index < 4; ++index) entry.cmyk[index] = VKPDFUnitTo16(values[index]);
    VKPDFColorEntryRGBFromCMYK(&entry);
    return entry;
  }
  static VKPDFColorEntry rgb(double r, double g, double b) {
    VKPDFColorEntry entry;
    memset(&entry, 0, sizeof entry);
    VKPDFColorEntryReset(&entry, kVKPDFModelRGB);
    const double values[3] = {r, g, b};
    for (int index = 0; index < 3; ++index) entry.rgb[index] = VKPDFUnitTo16(values[index]);
    VKPDFColorEntryCMYKFromRGB(&entry);
    return entry;
  }
  static VKPDFColorEntry lab(double l, double a, double b) {
    VKPDFColorEntry entry;
    memset(&entry, 0, sizeof entry);
    VKPDFColorEntryReset(&entry, kVKPDFModelLab);
    entry.lab[0] = l;
    entry.lab[1] = a;
    entry.lab[2] = b;
    return entry;
  }
  // Returns a string of its own, since the buffer the name is written to ends with the call.
  static std::string name(const VKPDFColorEntry &entry) {
    char text[kVKCStringBufferSize];
    VKPDFColorEntryNameUTF8(&entry, text);
    return text;
  }

  VKPDFContentContext context;
};

TEST_F(ColourList, RecognisesStandardSwatchesAndTints) {
  struct Case {
    VKPDFColorEntry colour;
    const char *name;
    int32_t swatchId;
    double tint;
  };
  // The order fixes the list indices: Cyan 0, Magenta 1, Registration 2, Black 3, Paper 4, Red 5.
  // The later rows must find one of these. The last row, C 0.88 and M 0.77, is Cyan at full tint
  // through a near-primary target, not a tint of 0.88.
  const Case cases[] = {
      {cmyk(0.5, 0, 0, 0), "Cyan", kVKPDFSwatchCyan, 0.5},
      {cmyk(1, 0, 0, 0), "Cyan", kVKPDFSwatchCyan, 1},
      {cmyk(0, 0.3, 0, 0), "Magenta", kVKPDFSwatchMagenta, 0.3},
      {cmyk(1, 1, 1, 1), "[Registration]", kVKPDFSwatchRegistration, 1},
      {cmyk(1, 1, 1, 0), "Black", kVKPDFSwatchBlack, 1},
      {cmyk(0, 0, 0, 0.25), "Black", kVKPDFSwatchBlack, 0.25},
      {cmyk(0, 0, 0, 0), "Paper", kVKPDFSwatchPaper, 1},
      {rgb(0.5, 0.5, 0.5), "Black", kVKPDFSwatchBlack, 0.5},
      {rgb(1, 0, 0), "Red", kVKPDFSwatchRed, 1},
      {rgb(1, 1, 1), "Paper", kVKPDFSwatchPaper, 1},
      {rgb(0, 0, 0), "Black", kVKPDFSwatchBlack, 1},
      {cmyk(0.88, 0.77, 0, 0), "Cyan", kVKPDFSwatchCyan, 1},
  };
  for (const Case &each : cases) {
    // Works on a copy because the call writes its results into the entry.
    VKPDFColorEntry colour = each.colour;
    VKPDFAddDocumentColor(&context, &colour);
    SCOPED_TRACE(each.name);
    EXPECT_EQ(name(colour), each.name);
    EXPECT_EQ(colour.swatchId, each.swatchId);
    // An exact tint can be expected although 16-bit storage shifts the value slightly: 0.5 comes
    // back as about 0.50001 or 0.49999, and rounding to 3 decimals restores 0.5.
    EXPECT_DOUBLE_EQ(colour.tint, each.tint);
  }
  // One entry per standard colour, every entry at full tint.
  EXPECT_EQ(VKPDFColorListCount(&context), 6);
  for (int64_t index = 0; index < VKPDFColorListCount(&context); ++index) {
    EXPECT_EQ(VKPDFColorListEntry(&context, index)->tint, 1);
    EXPECT_EQ(VKPDFColorListEntry(&context, index)->listIndex, index);
  }
  // By its inks this would be a new colour, but a tint of 0.01 is under the Paper limit of 0.0125.
  VKPDFColorEntry faint = cmyk(0.3, 0.6, 0, 0);
  faint.tint = 0.01;
  VKPDFAddDocumentColor(&context, &faint);
  EXPECT_EQ(name(faint), "Paper");
  context.content->registrationSwatchId = 44;
  VKPDFColorEntry registration = cmyk(1, 1, 1, 1);
  VKPDFAddDocumentColor(&context, &registration);
  // Giving the context its own registration swatch id must not enter the colour a second time;
  // index 2 is the entry made by the table above.
  EXPECT_EQ(registration.listIndex, 2);
}

TEST_F(ColourList, NamesColoursFromValuesAndFindsTintsOfThem) {
  VKPDFColorEntry base = cmyk(0.4, 0.8, 0, 0);
  VKPDFAddDocumentColor(&context, &base);
  EXPECT_EQ(name(base), "C=40 M=80 Y=0 K=0");
  EXPECT_NE(base.flags & kVKPDFColorNameFromValues, 0);
  EXPECT_EQ(base.libraryCode, kVKPDFLibraryProcessCMYK);
  // Both inks are half of the base's, so the ratios agree and the colour becomes a 0.5 tint of
  // that entry, taking its name.
  VKPDFColorEntry lighter = cmyk(0.2, 0.4, 0, 0);
  VKPDFAddDocumentColor(&context, &lighter);
  EXPECT_EQ(lighter.listIndex, base.listIndex);
  EXPECT_EQ(name(lighter), "C=40 M=80 Y=0 K=0");
  EXPECT_DOUBLE_EQ(lighter.tint, 0.5);
  // A darker colour of the same proportions is a colour of its own.
  VKPDFColorEntry darker = cmyk(0.45, 0.9, 0, 0);
  // The ratio to the base is 1.125 for both inks, and a tint cannot exceed 1.
  VKPDFAddDocumentColor(&context, &darker);
  EXPECT_NE(darker.listIndex, base.listIndex);
  // A colour named from values is compared by name only.
  VKPDFColorEntry named = cmyk(0.1, 0, 0, 0.5);
  VKPDFColorEntrySetName(&named, "C=40 M=80 Y=0 K=0");
  VKPDFAddDocumentColor(&context, &named);
  EXPECT_EQ(named.listIndex, base.listIndex);

  VKPDFColorEntry orange = rgb(1, 128 / 255.0, 0);
  VKPDFAddDocumentColor(&context, &orange);
  EXPECT_EQ(name(orange), "R=255 G=128 B=0");
  // The name holds whole numbers: 54.4 gives 54, 7.2 gives 7, and -12.5 must give -13, not -12.
  VKPDFColorEntry greenish = lab(54.4, -12.5, 7.2);
  VKPDFAddDocumentColor(&context, &greenish);
  EXPECT_EQ(name(greenish), "L=54 a=-13 b=7");
}

TEST_F(ColourList, TellsLabColoursApartByColourDifference) {
  VKPDFColorEntry first = lab(50, 10, 10);
  VKPDFAddDocumentColor(&context, &first);
  // The difference is the root of 0.25 + 0.25 + 0.04, about 0.73, which is below the tolerance of
  // 1.
  VKPDFColorEntry close = lab(50.5, 10.5, 10.2);
  VKPDFAddDocumentColor(&context, &close);
  EXPECT_EQ(close.listIndex, first.listIndex);
  // Lightness alone differs by 2 from the listed colour, so this one needs a second entry.
  VKPDFColorEntry other = lab(52, 10, 10);
  VKPDFAddDocumentColor(&context, &other);
  EXPECT_NE(other.listIndex, first.listIndex);
  EXPECT_EQ(VKPDFColorListCount(&context), 2);
}

TEST_F(ColourList, HandlesNamedSpotColours) {
  // Its values are those of Black, so an empty list shows that the name is tested before the
  // values.
  VKPDFColorEntry none = cmyk(0, 0, 0, 1);
  VKPDFColorEntrySetName(&none, "None");
  VKPDFAddDocumentColor(&context, &none);
  EXPECT_EQ(VKPDFColorListCount(&context), 0);
  EXPECT_EQ(none.listIndex, -1);

  // The values alone would make this Cyan; the name "All" decides.
  VKPDFColorEntry all = cmyk(1, 0, 0, 0);
  VKPDFColorEntrySetName(&all, "All");
  VKPDFAddDocumentColor(&context, &all);
  EXPECT_EQ(name(all), "[Registration]");
  EXPECT_EQ(all.swatchId, kVKPDFSwatchRegistration);

  VKPDFColorEntry spot = cmyk(0, 0.5, 1, 0);
  spot.flags = kVKPDFColorSpotColorant;
  VKPDFColorEntrySetName(&spot, "Spot Orange");
  VKPDFAddDocumentColor(&context, &spot);
  EXPECT_EQ(name(spot), "Spot Orange");
  VKPDFColorEntry again = cmyk(0, 0.5, 1, 0);
  // The second use matches by name and shares the entry, while its own tint stays with the
  // caller's copy.
  again.tint = 0.3;
  VKPDFColorEntrySetName(&again, "Spot Orange");
  VKPDFAddDocumentColor(&context, &again);
  EXPECT_EQ(again.listIndex, spot.listIndex);
  EXPECT_DOUBLE_EQ(again.tint, 0.3);
  // An unnamed colour of the same values does not take a spot colour's
  // entry.
  VKPDFColorEntry unnamed = cmyk(0, 0.5, 1, 0);
  VKPDFAddDocumentColor(&context, &unnamed);
  EXPECT_NE(unnamed.listIndex, spot.listIndex);
  // A standard name in another language selects the standard colour.
  VKPDFColorEntry schwarz = cmyk(0, 0, 0, 1);
  VKPDFColorEntrySetName(&schwarz, "Schwarz");
  VKPDFAddDocumentColor(&context, &schwarz);
  EXPECT_EQ(name(schwarz), "Black");
}

// Covers the cap for values over 1, the snap to 1 from 0.995 up, and a half in the fourth decimal,
// which rounds up: 0.4995 gives 0.5. Zero stays zero.
TEST(VKNormalizeTint, RoundsToThousandthsAndSnapsToFull) {
  EXPECT_EQ(VKNormalizeTint(1.5), 1);
  EXPECT_EQ(VKNormalizeTint(0.996), 1);
  EXPECT_DOUBLE_EQ(VKNormalizeTint(0.12345), 0.123);
  EXPECT_DOUBLE_EQ(VKNormalizeTint(0.4995), 0.5);
  EXPECT_EQ(VKNormalizeTint(0), 0);
}

}  // namespace
