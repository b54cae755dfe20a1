/*
 * Checks the marks on small documents built with VKUsageTestModel. Most tests add swatches, mark
 * one or more uses and compare the usage bits, often with their exact number, so that a stray bit
 * fails as well as a missing one. They cover the attribute tables, refused colours, repeated uses,
 * blend modes, gradients, mixed inks and picture swatches. The transparency tests then work on
 * page items, and one of them runs the combined step against the separate steps on equal
 * documents.
 */
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/fonts_colours/usage/VKUsageTestModel.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSwatchParts.h"

namespace {

// Says only that these bits are set, not that others are clear; countBits supplies the other half
// where a test needs the exact set.
bool hasBits(const VKColorData *color, std::initializer_list<int32_t> bits) {
  for (int32_t bit : bits) {
    if (!VKColorUsageHasBit(&color->record.usage, bit)) return false;
  }
  return true;
}

// Covers the 88 numbered bits; the blend-mode word is separate and is not counted.
int32_t countBits(const VKColorData *color) {
  int32_t count = 0;
  for (int32_t bit = 0; bit < 88; ++bit) count += VKColorUsageHasBit(&color->record.usage, bit);
  return count;
}

// GoogleTest builds a new fixture for each test, so marks and the usedColors dictionary do not
// carry over from one to the next.
class ColorUsageMarks : public ::testing::Test {
 protected:
  VKUsageTestModel model_;
};

TEST_F(ColorUsageMarks, AttributesSetTheirBits) {
  struct Case {
    int32_t attributeId;
    int32_t overprint;
    std::initializer_list<int32_t> bits;
  };
  // Each list is the complete set: bit 1 for any use, 13 for text, then the bits of the
  // attribute's row, with the overprint bit last where overprint is 1.
  const Case cases[] = {
      {kVKUseTextFillColor, 0, {1, 13, 14}},
      {kVKUseTextFillColor, 1, {1, 13, 14, 15}},
      {kVKUseUnderlineGapColor, 1, {1, 13, 22, 24, 25}},
      {kVKUseParagraphBorderGapColor, 0, {1, 13, 46, 48}},
      {kStrokeColorID, 1, {1, 4, 5}},
      {kVKUseCellFillColor, 1, {1, 34, 2, 3}},
      {kVKUseInnerColumnStrokeColor, 0, {1, 35, 4}},
      {67639, 0, {1, 55}},  // the object's drop shadow has no bit of its own
      {67741, 0, {1, 55, 56}},
      {125796, 0, {1, 55, 82}},
  };
  // Each case gets its own swatch, from 201 on, because bits add up and a shared swatch would
  // spoil the count.
  int32_t id = 200;
  for (const Case &c : cases) {
    VKColorData *color = model_.addSwatch(++id, "C");
    VKMarkColorUsage(model_.rec, nullptr, c.attributeId, id, c.overprint, 0, -1);
    EXPECT_TRUE(hasBits(color, c.bits)) << c.attributeId;
    EXPECT_EQ(countBits(color), static_cast<int32_t>(c.bits.size())) << c.attributeId;
    EXPECT_EQ(model_.rec->usedColors->objectForKey(id), color);
  }
}

TEST_F(ColorUsageMarks, NoneAndUnknownColoursAreNeverMarked) {
  VKColorData *none = model_.addSwatch(VKUsageTestModel::kNoneID, "None");
  VKColorData *noColor = model_.addSwatch(300, "NoColor");
  noColor->record.flags |= kVKColorRecordNoColor;
  // The ids cover the separate ways out: the None swatch, a colour with the no-color flag, values
  // of 0 or less, and 999, which has no swatch.
  for (int32_t id : {VKUsageTestModel::kNoneID, 300, -1, -3, 0, 999}) {
    VKMarkColorUsage(model_.rec, nullptr, kVKUseTextFillColor, id, 0, 0, -1);
  }
  EXPECT_EQ(countBits(none), 0);
  EXPECT_EQ(countBits(noColor), 0);
  // The dictionary is made only after all refusals, so null shows that none of the ids got
  // through.
  EXPECT_EQ(model_.rec->usedColors, nullptr);
}

TEST_F(ColorUsageMarks, RecordedUseIsNotMarkedAgainButCellUsesAre) {
  VKColorData *color = model_.addSwatch(200, "Text");
  // Marked with overprint, which sets 14 and 15; that is why the use reads as recorded both
  // without and with overprint below.
  VKMarkColorUsage(model_.rec, nullptr, kVKUseTextFillColor, 200, 1, 0, -1);
  EXPECT_TRUE(VKColorUsageIsMarked(&color->record.usage, kVKUseTextFillColor, -1, 0, 0));
  EXPECT_TRUE(VKColorUsageIsMarked(&color->record.usage, kVKUseTextFillColor, -1, 1, 0));
  // The text bit 13 is set already, but a stroke also needs bit 18.
  EXPECT_FALSE(VKColorUsageIsMarked(&color->record.usage, kVKUseTextStrokeColor, -1, 0, 0));
  // An already recorded use adds nothing, not even a 0 % tint.
  VKMarkColorUsage(model_.rec, nullptr, kVKUseTextFillColor, 200, 0, 0, 0);
  EXPECT_FALSE(VKColorUsageHasBit(&color->record.usage, kVKColorZeroTintBit));
  // The same tint of 0 does get through here, because a cell use is never reported as recorded.
  VKMarkColorUsage(model_.rec, nullptr, kVKUseCellFillColor, 200, 0, 0, 0);
  EXPECT_TRUE(VKColorUsageHasBit(&color->record.usage, kVKColorZeroTintBit));
  EXPECT_FALSE(VKColorUsageIsMarked(&color->record.usage, kVKUseCellFillColor, -1, 0, 0));
}

TEST_F(ColorUsageMarks, BlendModesSetTheirBits) {
  VKColorUsage usage;
  VKSetColorUsageBits(&usage, kFillColorID, 0, 3, -1);
  // Bit 8 for any mode, and 8 + 3 = 11 for this one.
  EXPECT_EQ(usage.blendModes, (1u << 8) | (1u << 11));
  VKColorUsage high;
  // 16 is the first mode without a bit of its own.
  VKSetColorUsageBits(&high, kFillColorID, 0, 16, -1);
  EXPECT_EQ(high.blendModes, 1u << 8);
}

TEST_F(ColorUsageMarks, GradientMarksItsStopsButOnlyItselfIsCollected) {
  VKColorData *base = model_.addSwatch(210, "Base");
  VKColorData *tint = model_.addSwatch(211, "Base 40%");
  tint->record.baseColorID = 210;
  // The record's tint decides, not the number in the name.
  tint->record.tint = 0;
  VKColorData *hidden = model_.addSwatch(212, "Unlisted");
  // Clearing the flags takes away the visible flag, so this stop must be passed over.
  hidden->record.flags = 0;
  VKColorData *gradient = model_.addSwatch(220, "Gradient");
  gradient->record.swatchKind = 5;
  gradient->record.gradientStops = VKRef<VKArray>::adopt(new VKArray());
  for (int32_t stopColor : {211, 212}) {
    auto stop = VKRef<VKGradientStop>::adopt(new VKGradientStop());
    stop->record.colorID = stopColor;
    gradient->record.gradientStops->addObject(stop.get());
  }
  VKMarkColorUsage(model_.rec, nullptr, kFillColorID, 220, 0, 0, -1);
  // Bit 2 is the fill, bit 10 the gradient; the stops get the same two from the gradient's use.
  EXPECT_TRUE(hasBits(gradient, {1, 2, 10}));
  EXPECT_TRUE(hasBits(tint, {1, 2, 10, 53}));  // its own tint of 0 %
  // The base colour is in no stop; it is reached through baseColorID of swatch 211.
  EXPECT_TRUE(hasBits(base, {1, 2, 10}));
  EXPECT_EQ(countBits(hidden), 0);
  EXPECT_EQ(model_.rec->usedColors->count(), 1);
  EXPECT_EQ(model_.rec->usedColors->objectForKey(220), gradient);
}

TEST_F(ColorUsageMarks, MixedInkMarksSwatchesNamedLikeItsInks) {
  // Without an ink dictionary the mixed ink would get its own bits but pass nothing on.
  model_.rec->inks = new VKBinaryDict();
  for (auto [id, name] : {std::pair{1, "Cyan"}, std::pair{2, "Orange"}}) {
    auto ink = VKRef<VKInk>::adopt(new VKInk());
    ink->record.Self = id;
    ink->record.Name = VKRef<VKString>::adopt(new VKString(name));
    model_.rec->inks->setObjectForKey(ink.get(), id, 0, 0);
  }
  VKColorData *cyan = model_.addSwatch(230, "Cyan");
  VKColorData *orange = model_.addSwatch(231, "Orange");
  auto makeMixedInk = [&](int32_t id, std::initializer_list<int32_t> inks) {
    VKColorData *mixed = model_.addSwatch(id, "Mixed");
    mixed->record.Model = 3;
    mixed->record.mixedInks = VKRef<VKArray>::adopt(new VKArray());
    for (int32_t inkId : inks) {
      auto component = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
      component->record.inkID = inkId;
      mixed->record.mixedInks->addObject(component.get());
    }
    return mixed;
  };
  // One component is too few to pass a use on, so Cyan must stay unmarked although its ink is
  // named.
  VKColorData *single = makeMixedInk(240, {1});
  VKMarkColorUsage(model_.rec, nullptr, kVKUseTextFillColor, 240, 0, 0, -1);
  EXPECT_FALSE(VKColorUsageHasBit(&single->record.usage, kVKColorMixedInkBit));
  EXPECT_EQ(countBits(cyan), 0);

  // The component -1 adds no mark and must not stop the two real inks from being handled.
  VKColorData *mixed = makeMixedInk(241, {1, 2, -1});
  VKMarkColorUsage(model_.rec, nullptr, kVKUseTextFillColor, 241, 0, 0, -1);
  EXPECT_TRUE(hasBits(mixed, {1, 11, 13, 14}));
  EXPECT_TRUE(hasBits(cyan, {1, 11, 13, 14}));
  EXPECT_TRUE(hasBits(orange, {1, 11, 13, 14}));
  // Cyan has its usage bits now, but only the mixed ink itself was collected.
  EXPECT_EQ(model_.rec->usedColors->objectForKey(230), nullptr);
}

TEST_F(ColorUsageMarks, EffectColoursAndBlendModesOfAnItem) {
  VKColorData *shadow = model_.addSwatch(250, "Shadow");
  VKPageItem *item = model_.makeItem(12, 500);
  VKBinaryDict *attributes = item->record.attributes.get();
  VKUsageTestSetNumber(attributes, 67607, 2, false);   // object blend mode
  VKUsageTestSetNumber(attributes, 67801, 20, false);  // fill blend mode
  model_.rec->pageItemTransparency.groups[kVKTransparencyStroke].dropShadow.mode = 1;
  model_.rec->pageItemTransparency.groups[kVKTransparencyStroke].dropShadow.effectColor = 250;
  // The object's shadow uses the same swatch as the stroke's: it adds no number of its own, so the
  // total stays at 3 (1, 55 and 56).
  model_.rec->pageItemTransparency.groups[kVKTransparencyObject].dropShadow.mode = 1;
  model_.rec->pageItemTransparency.groups[kVKTransparencyObject].dropShadow.effectColor = 250;

  VKMarkEffectColorsUsage(model_.rec, item, 0);
  EXPECT_TRUE(hasBits(shadow, {1, 55, 56}));
  EXPECT_EQ(countBits(shadow), 3);

  VKMarkBlendModesUsage(model_.rec, item);
  // Object mode 2 gives bit 10, while fill mode 20 is above 15 and shows only in the fill flag and
  // bit 8.
  EXPECT_EQ(item->record.blendUsage, kVKItemBlendAny | kVKItemBlendObject | kVKItemBlendFill |
                                         kVKBlendModeUsed | (1u << 10));
  VKPageItem *text = model_.makeItem(3, 501);
  // The content target is one of the two that look for text, so the text flag is expected next to
  // the content flag, with bit 9 for mode 1.
  VKSetItemBlendUsageBits(&text->record, 125737, 1, 0);
  EXPECT_EQ(text->record.blendUsage, kVKItemBlendAny | kVKItemBlendContent | kVKItemBlendText |
                                         kVKBlendModeUsed | (1u << 9));
}

// The scan's one step for an item's transparency marks what the three steps
// mark one after the other: effect colours of the item and of its placed
// picture, and the blend modes of both.
TEST(ColorUsageMarksOnce, TransparencyOfAnItemAndItsPictureAsTheSeparateSteps) {
  // Holds copies of the results, since the model they come from ends with each run.
  struct Marks {
    VKColorUsage itemShadow, pictureShadow;
    uint32_t blendUsage;
    int32_t pictureBlendMode;
    double pictureOpacity;
  };
  // Builds a fresh document for each run; marks add up, so running both ways on one document would
  // hide a difference.
  const auto mark = [](bool once, bool placed) {
    VKUsageTestModel model;
    VKColorData *itemShadow = model.addSwatch(250, "Item shadow");
    VKColorData *pictureShadow = model.addSwatch(251, "Picture shadow");
    model.rec->pageItemTransparency.groups[kVKTransparencyObject].dropShadow.mode = 1;
    model.rec->pageItemTransparency.groups[kVKTransparencyObject].dropShadow.effectColor = 250;
    // The item and its picture take their shadows from different settings, with swatches 250 and
    // 251, so the marks show which of the two was handled.
    model.rec->defaultTransparency.groups[kVKTransparencyObject].dropShadow.mode = 1;
    model.rec->defaultTransparency.groups[kVKTransparencyObject].dropShadow.effectColor = 251;
    model.rec->defaultTransparency.groups[kVKTransparencyObject].blending.opacity = 40;
    VKPageItem *item = model.makeItem(12, 500);
    VKUsageTestSetNumber(item->record.attributes.get(), 67801, 20, false);  // fill blend mode
    // This is the picture container flag; without it the item still has a picture but not a placed
    // one.
    if (placed) item->record.itemFlags |= 1ull << 4;
    item->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKPicBoxRec &picture = item->record.graphicContent->record;
    // With Self at 0 the picture would count as empty and its effects would be left out in both
    // runs.
    picture.Self = 600;
    picture.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    VKUsageTestSetNumber(picture.attributes.get(), 67607, 2, false);  // object blend mode
    if (once) {
      VKMarkTransparencyUsage(model.rec, item);
    } else {
      VKMarkEffectColorsUsage(model.rec, item, 0);
      VKMarkEffectColorsUsage(model.rec, item, 1);
      VKMarkBlendModesUsage(model.rec, item);
    }
    return Marks{itemShadow->record.usage, pictureShadow->record.usage, item->record.blendUsage,
                 picture.blendMode, picture.opacity};
  };
  for (bool placed : {true, false}) {
    SCOPED_TRACE(placed ? "placed picture" : "picture not placed");
    const Marks steps = mark(false, placed);
    const Marks once = mark(true, placed);
    EXPECT_EQ(once.itemShadow.bits, steps.itemShadow.bits);
    EXPECT_EQ(once.pictureShadow.bits, steps.pictureShadow.bits);
    EXPECT_EQ(once.pictureShadow.moreBits, steps.pictureShadow.moreBits);
    EXPECT_EQ(once.blendUsage, steps.blendUsage);
    EXPECT_EQ(once.pictureBlendMode, steps.pictureBlendMode);
    EXPECT_EQ(once.pictureOpacity, steps.pictureOpacity);
    // Guards against two runs that agree because neither marked anything.
    EXPECT_NE(steps.itemShadow.bits, 0u);
    // The picture's shadow counts only when the picture is placed.
    EXPECT_EQ(steps.pictureShadow.bits != 0, placed);
    // Blend mode and opacity are expected in both cases, as they need a picture but not a placed
    // one.
    EXPECT_EQ(steps.pictureBlendMode, 2);
    EXPECT_EQ(steps.pictureOpacity, 40);
  }
}

TEST_F(ColorUsageMarks, PictureSwatchesAreSpotAliasesThatAreNeitherGradientsNorRemovable) {
  VKColorData *alias = model_.addSwatch(260, "Alias");
  // The flag is added to those set by addSwatch, since the swatch also has to be visible to
  // qualify.
  alias->record.flags |= kVKColorRecordSpotInkAlias;
  VKColorData *removable = model_.addSwatch(261, "Removable");
  removable->record.flags |= kVKColorRecordSpotInkAlias | kVKColorRecordColorRemovable;
  VKMarkPictureSwatches(model_.rec);
  EXPECT_TRUE(VKColorUsageHasBit(&alias->record.usage, kVKColorPictureBit));
  // Being available to pictures is not a use, so bit 1 stays clear.
  EXPECT_FALSE(VKColorUsageHasBit(&alias->record.usage, kVKColorUsedBit));
  EXPECT_EQ(countBits(removable), 0);
}

}  // namespace
