/*
 * Tests the swatch functions against a small document that each fixture test fills for itself. The
 * add helpers store swatches, inks, mixed-ink parts and gradient stops, and the functions under
 * test then find them by id. Records hold tint and alpha in percent and RGB values as 0..255,
 * while colours and specs use 0..1, so many expected numbers are one scale converted to the other.
 * The VKColorRecordFromColor tests need no document and build a spec instead.
 */
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/fonts_colours/colours/VKGradientData.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKSwatchParts.h"

namespace {

constexpr int32_t kNoneID = 14;

// A document with a swatches and an inks dictionary, released at the end.
class VKDocumentSwatchesTest : public ::testing::Test {
 protected:
  // The record holds the two dictionaries as plain owning pointers. They are released in the
  // destructor, so a test that drops one earlier has to null the pointer as well.
  VKDocumentSwatchesTest() {
    document_ = VKRef<VKDocumentData>::adopt(new VKDocumentData());
    document()->swatches = new VKBinaryDict();
    document()->inks = new VKBinaryDict();
    document()->noneSwatchID = kNoneID;
  }
  ~VKDocumentSwatchesTest() override { VKReleaseDocumentDataObjects(document()); }

  VKDocumentDataRec *document() { return document_->record(); }

  // The returned pointer leads into the object the dictionary keeps, so a test can go on changing
  // the stored swatch. It is valid as long as the swatch stays in the dictionary. A null name
  // gives an unnamed swatch. The values must fit the record's fixed array, as nothing checks their
  // number.
  VKColorDataRec *addColor(int32_t colorID, const char *name, int32_t space,
                           std::initializer_list<double> values) {
    auto color = VKRef<VKColorData>::adopt(new VKColorData());
    VKColorDataRec &record = color->record;
    record.colorID = colorID;
    if (name != nullptr) record.Name = VKRef<VKString>::adopt(new VKString(name));
    record.Model = kVKColorModelProcess;
    record.Space = space;
    record.colorValueCount = static_cast<int32_t>(values.size());
    int index = 0;
    for (double value : values) record.ColorValue[index++] = value;
    document()->swatches->setObjectForKey(color.get(), colorID, kVKValueTypeObject, 0);
    return &color->record;
  }

  // The display colour is given in the range 0..1, not in the 0..255 of a record's RGB values.
  void addInk(int32_t inkID, double red, double green, double blue) {
    auto ink = VKRef<VKInk>::adopt(new VKInk());
    ink->record.Self = inkID;
    ink->record.displayColor[0] = red;
    ink->record.displayColor[1] = green;
    ink->record.displayColor[2] = blue;
    document()->inks->setObjectForKey(ink.get(), inkID, kVKValueTypeObject, 0);
  }

  // Creates the array with the first ink, so a record without inks keeps a null array. The tint is
  // a fraction with 1.0 as full strength, unlike the percentage in the colour record.
  static void addMixedInk(VKColorDataRec *record, int32_t inkID, double tint) {
    if (!record->mixedInks) record->mixedInks = VKRef<VKArray>::adopt(new VKArray());
    auto info = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
    info->record.inkID = inkID;
    info->record.tint = tint;
    record->mixedInks->addObject(info.get());
  }

  // Stops are appended in call order, and the array is created with the first one. The colour id
  // is not checked, so a test can add stops whose colour does not exist.
  static void addStop(VKColorDataRec *record, int32_t colorID, double location) {
    if (!record->gradientStops) record->gradientStops = VKRef<VKArray>::adopt(new VKArray());
    auto stop = VKRef<VKGradientStop>::adopt(new VKGradientStop());
    stop->record.colorID = colorID;
    stop->record.Location = location;
    record->gradientStops->addObject(stop.get());
  }

  VKRef<VKDocumentData> document_;
};

// The three skipped ids are really stored here. A null result thus shows that they are refused,
// not merely missing, whereas 21 was never added.
TEST_F(VKDocumentSwatchesTest, FindsByIdExceptTheNoneAndUnsetIds) {
  const VKColorDataRec *cyan = addColor(20, "Cyan", kVKColorSpaceCMYK, {100, 0, 0, 0});
  addColor(kNoneID, "None", kVKColorSpaceRGB, {0, 0, 0});
  addColor(-1, "Minus one", kVKColorSpaceRGB, {0, 0, 0});
  addColor(-3, "Minus three", kVKColorSpaceRGB, {0, 0, 0});
  ASSERT_NE(VKFindColorByID(document(), 20), nullptr);
  EXPECT_EQ(&VKFindColorByID(document(), 20)->record, cyan);
  EXPECT_EQ(VKFindColorByID(document(), 21), nullptr);
  for (int32_t skipped : {kNoneID, -1, -3}) {
    EXPECT_EQ(VKFindColorByID(document(), skipped), nullptr) << skipped;
  }
  // Also sets the pointer to null, which both find functions check and which keeps the destructor
  // from releasing the dictionary again.
  VKReleaseAndNull(&document()->swatches);
  EXPECT_EQ(VKFindColorByID(document(), 20), nullptr);
  EXPECT_EQ(VKFindColorByName(document(), "Cyan"), nullptr);
}

// The unnamed swatch comes first and must not stop the search. Id 29 is lower than 31 but was
// added later, so the expected match shows that storage order decides, not the id.
TEST_F(VKDocumentSwatchesTest, FindsTheFirstSwatchOfANameByteForByte) {
  addColor(30, nullptr, kVKColorSpaceRGB, {0, 0, 0});
  const VKColorDataRec *first = addColor(31, "Spot A", kVKColorSpaceRGB, {0, 0, 0});
  addColor(29, "Spot A", kVKColorSpaceRGB, {0, 0, 0});
  ASSERT_NE(VKFindColorByName(document(), "Spot A"), nullptr);
  EXPECT_EQ(&VKFindColorByName(document(), "Spot A")->record, first);
  EXPECT_EQ(VKFindColorByName(document(), "spot a"), nullptr);
  EXPECT_EQ(VKFindColorByName(document(), ""), nullptr);
  EXPECT_EQ(VKFindColorByName(document(), nullptr), nullptr);
}

// Takes ids on and just beyond the range ends, where a wrong comparison would show: 31504 is
// inside and 31505 outside. 7937 is the creator id VKColorRecordFromColor() gives to new swatches,
// and it must not count as built in.
TEST_F(VKDocumentSwatchesTest, BuiltInSwatchIds) {
  const struct {
    int32_t creatorID;
    bool builtIn;
    bool alternate;
  } cases[] = {
      {31494, false, false}, {31495, true, true},   {31496, true, false},  {31497, true, true},
      {31498, false, false}, {31500, true, true},   {31502, true, true},   {31503, true, false},
      {31504, true, false},  {31505, false, false}, {31510, true, true},   {31513, true, false},
      {31514, false, false}, {31515, true, false},  {31518, false, false}, {31519, true, true},
      {31521, true, true},   {31522, true, false},  {31527, true, true},   {31528, true, true},
      {31529, false, false}, {7937, false, false},
  };
  for (const auto &c : cases) {
    VKColorDataRec record;
    record.SwatchCreatorID = c.creatorID;
    EXPECT_EQ(VKIsBuiltInSwatchID(&record), c.builtIn) << c.creatorID;
    EXPECT_EQ(VKIsBuiltInSwatchIDAlt(&record), c.alternate) << c.creatorID;
  }
  EXPECT_FALSE(VKIsBuiltInSwatchID(nullptr));
}

// Override values 2 and 3 put the base's name in brackets, and the percentage loses its fraction,
// so 33.9 reads 33%. The number of values follows the base: three for the Lab colour, four for the
// CMYK ones.
TEST_F(VKDocumentSwatchesTest, TintsTakeTheirBasesNameAndValues) {
  VKColorDataRec *registration =
      addColor(9, "Registration", kVKColorSpaceCMYK, {100, 100, 100, 100});
  registration->ColorOverride = 3;
  addColor(11, "Black", kVKColorSpaceCMYK, {0, 0, 0, 100})->ColorOverride = 2;
  addColor(40, "Spot A", kVKColorSpaceLab, {50, 10, -20});
  addColor(41, nullptr, kVKColorSpaceRGB, {1, 2, 3});

  const struct {
    int32_t baseID;
    double tint;
    const char *tintName;
    int32_t valueCount;
    double firstValue;
  } cases[] = {
      {9, 50, "[Registration] 50%", 4, 100},
      {11, 25, "[Black] 25%", 4, 0},
      {40, 33.9, "Spot A 33%", 3, 50},
  };
  for (const auto &c : cases) {
    VKColorDataRec tint;
    tint.Model = kVKColorModelSpot;
    tint.Space = kVKColorSpaceRGB;
    tint.baseColorID = c.baseID;
    tint.tint = c.tint;
    VKSetupTintColor(document(), &tint);
    ASSERT_TRUE(tint.tintName) << c.tintName;
    EXPECT_STREQ(tint.tintName->cString(), c.tintName);
    EXPECT_EQ(tint.colorValueCount, c.valueCount);
    EXPECT_EQ(tint.ColorValue[0], c.firstValue);
    // Model and space stay those of the tint, whatever the base uses.
    EXPECT_EQ(tint.Model, kVKColorModelSpot);
    EXPECT_EQ(tint.Space, kVKColorSpaceRGB);
  }

  // An unchanged name keeps its string; nothing happens without a named base.
  VKColorDataRec tint;
  tint.baseColorID = 40;
  tint.tint = 40;
  tint.tintName = VKRef<VKString>::adopt(new VKString("Spot A 40%"));
  const VKString *kept = tint.tintName.get();
  VKSetupTintColor(document(), &tint);
  EXPECT_EQ(tint.tintName.get(), kept);
  // No base at all, a base without a name, and an id that is not stored.
  for (int32_t baseID : {0, 41, 99}) {
    VKColorDataRec untouched;
    untouched.baseColorID = baseID;
    VKSetupTintColor(document(), &untouched);
    EXPECT_FALSE(untouched.tintName);
    EXPECT_EQ(untouched.colorValueCount, 0);
  }
}

// Each channel is the sum of ink x tint, divided by the number of listed inks and multiplied by
// 255. For inks 100 and 101 at tints 1 and 0.5, green is (0.5 x 1 + 1 x 0.5) / 2 = 0.5, or 127.5.
// Inks that cannot be found add nothing but still count in the divisor, so one ink out of three
// gives 255 / 3 = 85.
TEST_F(VKDocumentSwatchesTest, MixedInksAverageTheirInksIntoRGB) {
  addInk(100, 1.0, 0.5, 0.0);
  addInk(101, 0.0, 1.0, 1.0);
  addInk(102, 1.0, 1.0, 1.0);
  const struct {
    std::vector<std::pair<int32_t, double>> inks;
    double rgb[3];
  } cases[] = {
      // The second ink is not in the dictionary: half the first's contribution.
      {{{100, 1.0}, {999, 1.0}}, {127.5, 63.75, 0}},
      {{{100, 1.0}, {101, 0.5}}, {127.5, 127.5, 63.75}},
      // The first ink contributes nothing; the sums start from zero.
      {{{0, 1.0}, {101, 1.0}}, {0, 127.5, 127.5}},
      {{{-1, 1.0}, {-3, 1.0}, {102, 1.0}}, {85, 85, 85}},
      // Averages above 255 are capped; negative ones are kept.
      {{{102, 3.0}, {102, 1.0}}, {255, 255, 255}},
      {{{100, -1.0}, {101, 1.0}}, {-127.5, 63.75, 127.5}},
  };
  for (const auto &c : cases) {
    VKColorDataRec mixed;
    mixed.Model = kVKColorModelMixedInk;
    mixed.Space = kVKColorSpaceMixedInk;
    // Leftover values of 7 would raise the results if the sums did not start from zero.
    for (int channel = 0; channel < 3; ++channel) mixed.ColorValue[channel] = 7;
    for (const auto &[inkID, tint] : c.inks) addMixedInk(&mixed, inkID, tint);
    VKResolveMixedInkColor(document(), &mixed);
    EXPECT_EQ(mixed.Model, kVKColorModelMixedInk);
    EXPECT_EQ(mixed.Space, kVKColorSpaceRGB);
    EXPECT_EQ(mixed.colorValueCount, 3);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_DOUBLE_EQ(mixed.ColorValue[channel], c.rgb[channel]) << c.inks.size();
    }
  }
}

// Starts each time from a record that would be resolved and lets the callback spoil one condition,
// so a false result points to that condition. The first check changes nothing and proves that the
// starting record works.
TEST_F(VKDocumentSwatchesTest, MixedInksLeftAloneUnlessUnresolvedWithTwoInks) {
  addInk(100, 1.0, 0.5, 0.0);
  const auto resolves = [this](void (*prepare)(VKColorDataRec *)) {
    VKColorDataRec mixed;
    mixed.Model = kVKColorModelMixedInk;
    mixed.Space = kVKColorSpaceMixedInk;
    addMixedInk(&mixed, 100, 1.0);
    addMixedInk(&mixed, 100, 1.0);
    // Must run after the inks are added, because one of the callbacks removes an ink again.
    prepare(&mixed);
    VKResolveMixedInkColor(document(), &mixed);
    // Resolving turns the space into RGB, which serves here as the sign that it took place.
    return mixed.Space == kVKColorSpaceRGB;
  };
  EXPECT_TRUE(resolves([](VKColorDataRec *) {}));
  EXPECT_FALSE(resolves([](VKColorDataRec *record) { record->Model = kVKColorModelProcess; }));
  EXPECT_FALSE(resolves([](VKColorDataRec *record) { record->baseColorID = 5; }));
  EXPECT_FALSE(
      resolves([](VKColorDataRec *record) { record->flags |= kVKColorRecordMixedInkResolved; }));
  // Leaves a single ink, which is too few to mix. The same ink listed twice, as in the starting
  // record, is enough.
  EXPECT_FALSE(resolves([](VKColorDataRec *record) { record->mixedInks->removeObjectAtIndex(0); }));
  // This has to be the last case, as the document has no inks from here on.
  VKReleaseAndNull(&document()->inks);
  EXPECT_FALSE(resolves([](VKColorDataRec *) {}));
}

// Takes the component count from the list, so three values suit RGB and Lab and four suit CMYK.
// Tint, alpha, flags and name keep their defaults.
VKColorSpec specOf(int32_t space, std::initializer_list<double> components) {
  VKColorSpec spec;
  spec.model = kVKColorModelProcess;
  spec.space = space;
  spec.componentCount = static_cast<int32_t>(components.size());
  int index = 0;
  for (double component : components) spec.components[index++] = component;
  return spec;
}

// The reverse of building a colour from a record: CMYK is multiplied by 100, RGB by 255, and Lab
// is left alone. The argument flag has no counterpart in the record and is dropped, while the mode
// bits move from the flag word into a field of their own.
TEST(VKColorRecordFromColor, WritesValuesIdsAndNewSwatchAttributes) {
  VKColorSpec spec = specOf(kVKColorSpaceCMYK, {1, 0.5, 0, 0.25});
  spec.colorID = 77;
  spec.baseColorID = 12;
  spec.tint = 0.29;
  spec.alpha = 0.5;
  spec.extraValue = 2.5;
  spec.flags = (1u << 15) | (2u << kVKColorFlagModeBitsShift) | kVKColorFlagArgument;
  spec.name = VKRef<VKString>::adopt(new VKString("Spot A"));
  VKColorDataRec record;
  // A bit that the colour does not supply, set beforehand to show that it survives.
  record.flags = 1u << 21;
  VKColorRecordFromColor(&record, spec);
  EXPECT_EQ(record.colorID, 77);
  EXPECT_EQ(record.auxID, -1);
  EXPECT_EQ(record.baseColorID, 12);
  EXPECT_EQ(record.Model, kVKColorModelProcess);
  EXPECT_EQ(record.Space, kVKColorSpaceCMYK);
  EXPECT_EQ(record.colorValueCount, 4);
  EXPECT_EQ(record.ColorValue[0], 100);
  EXPECT_EQ(record.ColorValue[1], 50);
  EXPECT_EQ(record.ColorValue[3], 25);
  // 0.29 x 100 is slightly below 29 in floating point, hence the tolerant comparison. The name
  // further down must nevertheless say 29%.
  EXPECT_DOUBLE_EQ(record.tint, 29);
  EXPECT_EQ(record.alpha, 50);
  EXPECT_EQ(record.extraValue, 2.5);
  EXPECT_EQ(record.modeBits, 2u);
  // Colour bit 15 arrives as record bit 13, two places lower. Bit 21 was there before, and the
  // remaining three are given to the new swatch.
  EXPECT_EQ(record.flags, (1u << 13) | (1u << 21) | kVKColorRecordVisible |
                              kVKColorRecordColorEditable | kVKColorRecordColorRemovable);
  EXPECT_EQ(record.SwatchCreatorID, 7937);
  EXPECT_EQ(record.AlternateSpace, 4);
  EXPECT_EQ(record.auxID2, -1);
  EXPECT_EQ(record.swatchKind, 0);
  ASSERT_TRUE(record.Name);
  EXPECT_STREQ(record.Name->cString(), "Spot A 29%");

  // The record is used again, so the name from the first call is still in it.
  VKColorRecordFromColor(&record, specOf(kVKColorSpaceRGB, {1, 0.5, 0}));
  EXPECT_EQ(record.ColorValue[0], 255);
  EXPECT_EQ(record.ColorValue[1], 127.5);
  EXPECT_STREQ(record.Name->cString(), "Spot A 29%");  // a colour without a name leaves it
  VKColorRecordFromColor(&record, specOf(kVKColorSpaceLab, {53.2, -0.5, 10.4}));
  EXPECT_EQ(record.ColorValue[0], 53.2);
  EXPECT_EQ(record.ColorValue[1], -0.5);
}

// The rows show which flag wins when several are set. The no-colour flag suppresses the paper
// treatment, paper comes before black, and record bit 10 also comes before black. Paper loses the
// removable flag, while black and registration lose both the editable and the removable one.
TEST(VKColorRecordFromColor, SpecialColoursBecomeSpecialSwatches) {
  constexpr uint32_t kEditable = kVKColorRecordColorEditable;
  constexpr uint32_t kRemovable = kVKColorRecordColorRemovable;
  const struct {
    uint32_t recordFlags;  // shifted into the colour's flag word
    int32_t model;
    int32_t colorOverride;
    uint32_t keptFlags;
    int32_t swatchKind;
    int32_t swatchSubKind;
  } cases[] = {
      {kVKColorRecordNoColor | kVKColorRecordPaper, 1, 0, kEditable | kRemovable, 0, 0},
      // Paper and black at once: a paper swatch only.
      {kVKColorRecordPaper | kVKColorRecordBlack, 1, 1, kEditable, 14, 3},
      {1u << 4, 1, 0, kEditable | kRemovable, 15, 0},
      {(1u << 10) | kVKColorRecordBlack, 1, 0, kEditable | kRemovable, 15, 0},
      {kVKColorRecordBlack, 1, 2, 0, 10, 7},
      {kVKColorRecordRegistration, 2, 3, 0, 10, 7},
  };
  for (const auto &c : cases) {
    VKColorSpec spec = specOf(kVKColorSpaceCMYK, {0, 0, 0, 1});
    // Colour flags lie two places above the matching record flags, so the shift lets the table use
    // the record's names.
    spec.flags = c.recordFlags << 2;
    VKColorDataRec record;
    VKColorRecordFromColor(&record, spec);
    EXPECT_EQ(record.Model, c.model) << c.recordFlags;
    EXPECT_EQ(record.ColorOverride, c.colorOverride) << c.recordFlags;
    EXPECT_EQ(record.flags & (kEditable | kRemovable), c.keptFlags) << c.recordFlags;
    EXPECT_EQ(record.swatchKind, c.swatchKind) << c.recordFlags;
    EXPECT_EQ(record.swatchSubKind, c.swatchSubKind) << c.recordFlags;
  }
}

// Of the five entries in the stop array two survive. The missing colour, the None swatch and the
// object that is not a stop are dropped without leaving a gap.
TEST_F(VKDocumentSwatchesTest, GradientSwatchesBecomeGradientColours) {
  // A tint of -1 means not set and has to come out as full strength, 1.0.
  addColor(20, "Cyan", kVKColorSpaceCMYK, {100, 0, 0, 0})->tint = -1;
  VKColorDataRec *tint = addColor(21, "Tint", kVKColorSpaceRGB, {0, 0, 0});
  // The swatch's own values are black, so an orange stop proves that the values were taken from
  // base 22.
  tint->baseColorID = 22;
  tint->tint = 50;
  tint->alpha = 10;
  addColor(22, "Orange", kVKColorSpaceRGB, {255, 128, 0});

  VKColorDataRec gradient;
  gradient.Name = VKRef<VKString>::adopt(new VKString("Gradient 01"));
  gradient.colorID = 30;
  gradient.swatchKind = kVKSwatchKindGradient;
  gradient.flags = kVKColorRecordGradient;
  gradient.modeBits = 2;
  addStop(&gradient, 20, 0.0);
  addStop(&gradient, 99, 0.3);  // not in the dictionary
  addStop(&gradient, kNoneID, 0.4);
  addStop(&gradient, 21, 1.0);
  gradient.gradientStops->addObject(document()->swatches);  // not a stop

  VKRef<VKColor> color = VKRef<VKColor>::adopt(VKMakeGradientColor(document(), &gradient));
  ASSERT_TRUE(color);
  EXPECT_EQ(color->nsColor(), nullptr);
  EXPECT_EQ(color->colorData.flags & kVKColorFlagGradient, kVKColorFlagGradient);
  EXPECT_EQ(color->colorData.flags & kVKColorFlagModeBitsMask, 2u << kVKColorFlagModeBitsShift);
  EXPECT_EQ(color->colorData.colorID, 30);
  EXPECT_STREQ(color->colorData.name->cString(), "Gradient 01");
  EXPECT_EQ(color->gradientAlphaFactor(), 1.0);
  // Must hold before the two entries are read by index below.
  ASSERT_EQ(color->gradient()->count(), 2);

  const auto *first = dynamic_cast<VKGradientData *>(color->gradient()->objectAtIndex(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->location, 0.0);
  EXPECT_EQ(first->color->colorData.tint, 1.0);
  EXPECT_EQ(first->color->colorData.components[0], 1.0);

  const auto *second = dynamic_cast<VKGradientData *>(color->gradient()->objectAtIndex(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->location, 1.0);
  const VKColorSpec &stop = second->color->colorData;
  EXPECT_EQ(stop.tint, 0.5);
  EXPECT_EQ(stop.alpha, 1.0);  // stop colours are opaque
  EXPECT_EQ(stop.components[0], 1.0);
  EXPECT_EQ(stop.components[1], 128 / 255.0);
  // The stop keeps the name of the tint swatch, not that of its base, and gets the percentage
  // because it has a base colour.
  EXPECT_STREQ(stop.name->cString(), "Tint 50%");
  // The swatch record itself is left as it was.
  EXPECT_EQ(tint->ColorValue[0], 0);
  EXPECT_EQ(tint->alpha, 10);
}

// The kind and the stop array are both required. The first check has the kind without stops, the
// second has a stop but another kind, and the third has no record at all.
TEST_F(VKDocumentSwatchesTest, OnlyGradientSwatchesWithStopsMakeGradientColours) {
  VKColorDataRec record;
  record.swatchKind = kVKSwatchKindGradient;
  EXPECT_EQ(VKMakeGradientColor(document(), &record), nullptr);
  // Id 20 is not in this test's dictionary, which the last case below relies on.
  addStop(&record, 20, 0.0);
  record.swatchKind = kVKSwatchKindSpecial;
  EXPECT_EQ(VKMakeGradientColor(document(), &record), nullptr);
  EXPECT_EQ(VKMakeGradientColor(document(), nullptr), nullptr);
  // Stops whose colours are all missing give a gradient without stops.
  record.swatchKind = kVKSwatchKindGradient;
  VKRef<VKColor> empty = VKRef<VKColor>::adopt(VKMakeGradientColor(document(), &record));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->gradient()->count(), 0);
}

}  // namespace
