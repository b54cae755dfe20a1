// Publisher colours, fonts and styles into the model.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/swatches/VKColorSpec.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"

namespace {

using vkReader::MSPubColourSpec;
using vkReader::VK_MSPubReader;

// A document with the model's default swatches and styles, converting from
// a delegate of its own.
struct Document {
  // Adopted, so the fixture's reference is dropped when the Document goes. Members initialise in
  // declaration order, which means both the reader and the delegate exist before the constructor
  // body runs.
  VKRef<VK_MSPubReader> reader =
      VKRef<VK_MSPubReader>::adopt(VK_MSPubReader::create(nullptr, nullptr));
  // A raw pointer with a reference owned by the fixture, which the destructor gives back with
  // release().
  MSP_ReaderDelegate *delegate = new MSP_ReaderDelegate(nullptr);

  // The defaults go into the data record first: conversion matches colours against the paper,
  // black and standard swatches, and the tests compare with their ids.
  Document() {
    VKInitDocumentDefaults(reader->dataRec);
    VKCreateDefaultStylesAndSwatches(reader->dataRec, 1);
    reader->attachDelegate(delegate);
  }
  ~Document() { delegate->release(); }

  // Hands a new colour over to the delegate and drops the caller's own reference. The returned
  // pointer is then kept alive by the delegate, so use it only while the Document exists.
  MSP_VKColor *add(MSP_VKColor *colour, const char *name) {
    colour->setName(name);
    delegate->addColour(colour, true);
    colour->release();
    return colour;
  }
  // A missing id, an object of another type and a swatch with no name all give the same result, so
  // a match with a real name rules out all three at once.
  std::string swatchName(int32_t id) const {
    auto *swatch = dynamic_cast<VKColorData *>(reader->dataRec->swatches->objectForKey(id));
    return swatch != nullptr && swatch->record.Name ? swatch->record.Name->cString() : "";
  }
};

// Runs five colours through one conversion. White and black must land on the document's own paper
// and black swatches, and a repeated name must not make a second swatch.
TEST(VK_MSPubReaderStyles, ColoursBecomeSwatches) {
  Document document;
  MSP_VKColor *white = document.add(new MSP_VKColor(0, 1, 1, 1, 0, 1), "White");
  MSP_VKColor *black = document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 0, 0, 0, 1, 1), "Black");
  MSP_VKColor *mixed = document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 0.2, 0.4, 0.6, 0.1, 1),
                                    "C=20 M=40 Y=60 K=10");
  // Same name as the colour before but grey RGB components. The name decides, so it shares the
  // first colour's swatch, and the checks below still find the CMYK values there.
  MSP_VKColor *again = document.add(new MSP_VKColor(0, 0.5, 0.5, 0.5, 0, 1), "C=20 M=40 Y=60 K=10");
  // The conversion names swatches the model does not make on first use.
  MSP_VKColor *process =
      document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 0, 0, 0, 1, 1), "Process Black");
  // Swatch ids are read only after this call, and every colour has to be added before it.
  document.reader->convertColours();
  const VKDocumentDataRec &data = *document.reader->dataRec;
  EXPECT_EQ(white->swatchId(), data.paperSwatchID);
  EXPECT_EQ(black->swatchId(), data.blackSwatchID);
  ASSERT_NE(mixed->swatchId(), 0);
  EXPECT_EQ(again->swatchId(), mixed->swatchId());
  auto *swatch = dynamic_cast<VKColorData *>(data.swatches->objectForKey(mixed->swatchId()));
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->record.Space, 1);
  // Components from 0 to 1 become percentages, so 0.2 turns into 20. The small tolerance allows
  // for binary rounding in the scaling.
  EXPECT_NEAR(swatch->record.ColorValue[0], 20, 1e-9);
  EXPECT_NEAR(swatch->record.ColorValue[1], 40, 1e-9);
  EXPECT_NEAR(swatch->record.ColorValue[2], 60, 1e-9);
  EXPECT_NEAR(swatch->record.ColorValue[3], 10, 1e-9);
  EXPECT_EQ(document.swatchName(process->swatchId()), "Process Black");
}

// Checks that a colour finds its standard swatch through different spellings: a plain name, a
// "Process" name or a list of CMYK percentages.
TEST(VK_MSPubReaderStyles, StandardColourNamesTakeTheirSwatches) {
  Document document;
  VKDocumentDataRec &data = *document.reader->dataRec;
  MSP_VKColor *cyan = document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 1, 0, 0, 0, 1), "Cyan");
  MSP_VKColor *processCyan =
      document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 1, 0, 0, 0, 1), "Process Cyan");
  MSP_VKColor *magenta =
      document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 0, 1, 0, 0, 1), "C=0 M=100 Y=0 K=0");
  MSP_VKColor *red =
      document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 0.15, 1, 1, 0, 1), "C=15 M=100 Y=100 K=0");
  MSP_VKColor *green =
      document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 0.75, 0.05, 1, 0, 1), "C=75 M=5 Y=100 K=0");
  MSP_VKColor *blue =
      document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 1, 0.9, 0.1, 0, 1), "C=100 M=90 Y=10 K=0");
  MSP_VKColor *processBlack =
      document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 0, 0, 0, 1, 1), "Process Black");
  document.reader->convertColours();
  // "Cyan" and "Process Cyan" both end on entry 0, while the spelled-out magenta mix ends on entry
  // 4.
  EXPECT_EQ(cyan->swatchId(), data.standardSwatchIDs[0]);
  EXPECT_EQ(processCyan->swatchId(), data.standardSwatchIDs[0]);
  EXPECT_EQ(magenta->swatchId(), data.standardSwatchIDs[4]);
  // The standard colours the model does not make keep their fixed ids and
  // role flags.
  const struct {
    // Each row pairs a converted colour with the id it must get and the one flag bit its swatch
    // must carry.
    const MSP_VKColor *colour;
    int32_t id;
    uint32_t role;
  } fixed[] = {
      {red, 22, 1u << 8}, {green, 23, 1u << 9}, {blue, 21, 1u << 10}, {processBlack, 10, 1u << 6}};
  for (const auto &row : fixed) {
    EXPECT_EQ(row.colour->swatchId(), row.id);
    auto *swatch = dynamic_cast<VKColorData *>(data.swatches->objectForKey(row.id));
    ASSERT_NE(swatch, nullptr) << row.id;
    // Only the role bit is tested, so other flags on the swatch do not matter.
    EXPECT_NE(swatch->record.flags & row.role, 0u) << row.id;
  }
}

// Red would normally take id 22. Here that id is occupied before the conversion, so red must get a
// different one and the swatch already there must survive.
TEST(VK_MSPubReaderStyles, AFixedIdHeldByAnotherColourIsNotTakenOver) {
  Document document;
  VKDocumentDataRec &data = *document.reader->dataRec;
  auto other = VKRef<VKColorData>::adopt(new VKColorData());
  other->record.colorID = 22;
  other->record.Name = VKRef<VKString>::adopt(new VKString("Other"));
  // Stored under the same number as its colorID, and before convertColours, so that the conversion
  // meets an id in use.
  data.swatches->setObjectForKey(other.get(), 22, kVKValueTypeObject, 0);
  MSP_VKColor *red =
      document.add(new MSP_VKColor(MSP_VKColor::kCMYK, 0.15, 1, 1, 0, 1), "C=15 M=100 Y=100 K=0");
  document.reader->convertColours();
  // Both checks are needed: zero would mean no swatch at all, and 22 would mean the other colour's
  // swatch was reused or replaced.
  EXPECT_NE(red->swatchId(), 0);
  EXPECT_NE(red->swatchId(), 22);
  EXPECT_EQ(document.swatchName(22), "Other");
  EXPECT_EQ(document.swatchName(red->swatchId()), "C=15 M=100 Y=100 K=0");
}

// Colours of the models other than RGB and CMYK keep their components in
// the CMYK slots; models 2 and 4 become RGB swatches, model 3 a Lab swatch
// with the components as they are.
TEST(VK_MSPubReaderStyles, ColourModelsGiveTheirSwatchSpaces) {
  // Expected values are in the units of the target space: RGB components times 255 without
  // rounding (0.5 gives 127.5), CMYK times 100, Lab unchanged.
  const struct {
    int32_t model;
    double components[4];
    int32_t space;
    double values[4];
  } cases[] = {
      {0, {0.2, 0.4, 0.6, 0}, kVKColorSpaceRGB, {51, 102, 153, 0}},
      {1, {0.2, 0.4, 0.6, 0.1}, kVKColorSpaceCMYK, {20, 40, 60, 10}},
      {2, {0.2, 0.4, 0.6, 0}, kVKColorSpaceRGB, {51, 102, 153, 0}},
      {3, {0.6, 0.2, 0.4, 0}, kVKColorSpaceLab, {0.6, 0.2, 0.4, 0}},
      {4, {1, 0.5, 0, 0}, kVKColorSpaceRGB, {255, 127.5, 0, 0}},
  };
  for (const auto &row : cases) {
    // A fresh document for each row, because every colour is called "Sample" and equal names share
    // one swatch. In a common document the later rows would see the first row's result.
    Document document;
    const double *c = row.components;
    MSP_VKColor *colour =
        document.add(new MSP_VKColor(row.model, c[0], c[1], c[2], c[3], 1), "Sample");
    document.reader->convertColours();
    auto *swatch = dynamic_cast<VKColorData *>(
        document.reader->dataRec->swatches->objectForKey(colour->swatchId()));
    ASSERT_NE(swatch, nullptr) << row.model;
    EXPECT_EQ(swatch->record.Space, row.space) << row.model;
    EXPECT_EQ(swatch->record.Model, kVKColorModelProcess) << row.model;
    // RGB and Lab swatches hold three values, so the fourth number in those rows is only filler
    // and is not compared.
    const int count = row.space == kVKColorSpaceCMYK ? 4 : 3;
    EXPECT_EQ(swatch->record.colorValueCount, count) << row.model;
    for (int i = 0; i < count; ++i)
      EXPECT_NEAR(swatch->record.ColorValue[i], row.values[i], 1e-9) << row.model << " " << i;
  }
  // Lab values are not limited to the 0 to 1 of the other spaces.
  Document document;
  MSPubColourSpec spec;
  std::snprintf(spec.name, sizeof spec.name, "Lab sample");
  spec.model = 3;
  spec.space = 3;
  spec.components[0] = 54;
  spec.components[1] = -20;
  spec.components[2] = 30;
  // Calls createSwatch directly with a filled-in spec, without the delegate or convertColours.
  // Limiting to 0 to 1 would turn 54 into 1 and -20 into 0, which the exact checks would catch.
  VKColorData *lab = document.reader->createSwatch(spec);
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(lab->record.Space, kVKColorSpaceLab);
  EXPECT_DOUBLE_EQ(lab->record.ColorValue[0], 54);
  EXPECT_DOUBLE_EQ(lab->record.ColorValue[1], -20);
  EXPECT_DOUBLE_EQ(lab->record.ColorValue[2], 30);
}

// Converts three gradients of two stops each and inspects the last one, covering its number, the
// stop positions and the swatches its stops point to.
TEST(VK_MSPubReaderStyles, GradientsAreNumberedAndTheirStopsSnapAndTint) {
  Document document;
  MSP_VKColor *last = nullptr;
  for (int g = 0; g < 3; ++g) {
    auto *gradient = new MSP_VKColor(0, 0, 0, 0, 0, 1);
    for (double location : {0.26, 0.3}) {
      auto *stop = new MSP_VKColor(0, 0, 0, 1, 0, 1);
      stop->setName("Blue");
      // The loop value comes from the same literal 0.3, so this exact comparison holds. The stop
      // at 0.26 gets the full colour and the one at 0.3 half of it.
      stop->setTint(location == 0.3 ? 0.5 : 1);
      stop->setGradientNumber(2, location);
      gradient->addGradientStop(stop);
      // The gradient keeps the stop from here on, so the loop gives up its own reference.
      stop->release();
    }
    last = document.add(gradient, "");
  }
  document.reader->convertColours();
  ASSERT_NE(last->swatchId(), 0);
  EXPECT_EQ(document.swatchName(last->swatchId()), "Gradient 3");
  auto *swatch = dynamic_cast<VKColorData *>(
      document.reader->dataRec->swatches->objectForKey(last->swatchId()));
  // Asserted rather than expected, since the two stops are fetched by index next.
  ASSERT_EQ(swatch->record.gradientStops->count(), 2);
  auto *first = dynamic_cast<VKGradientStop *>(swatch->record.gradientStops->objectAtIndex(0));
  auto *second = dynamic_cast<VKGradientStop *>(swatch->record.gradientStops->objectAtIndex(1));
  // 0.26 is pulled to the quarter position, while 0.3 is far enough from it to stay as it is.
  EXPECT_DOUBLE_EQ(first->record.Location, 0.25);
  EXPECT_DOUBLE_EQ(second->record.Location, 0.3);
  // The first stop is the base swatch, the second its half tint.
  EXPECT_EQ(document.swatchName(first->record.colorID), "Blue");
  auto *tint = dynamic_cast<VKColorData *>(
      document.reader->dataRec->swatches->objectForKey(second->record.colorID));
  ASSERT_NE(tint, nullptr);
  // The tint is a swatch of its own that refers to the base by id, with the stop's 0.5 stored as
  // 50 percent.
  EXPECT_EQ(tint->record.baseColorID, first->record.colorID);
  EXPECT_DOUBLE_EQ(tint->record.tint, 50);
}

TEST(VK_MSPubReaderStyles, CharacterSettings) {
  Document document;
  auto *style = new MSP_VKStyle();
  // Stored as an integer, the size reads 0 as a number: 12 is used.
  style->setIntegerAttribute(202, 12);
  style->setFlagAttribute(208, true);
  style->setFlagAttribute(219, true);
  style->setNumberAttribute(229, 50);
  VKCharAttribs character;
  // The record must be filled from the document before settings are applied, because attributes
  // absent from the style keep these values, as the kerning checks show.
  VKResetCharAttribs(document.reader->dataRec, &character);
  document.reader->applyCharacterSettings(style, &character);
  EXPECT_DOUBLE_EQ(character.pointSize, 12);
  EXPECT_EQ(character.position, 1);
  // The style's tracking counts thousandths, so 50 becomes 0.05.
  EXPECT_DOUBLE_EQ(character.tracking, 0.05);
  ASSERT_TRUE(character.fontStyleName);
  EXPECT_STREQ(character.fontStyleName->cString(), "Bold");
  // Without a kern the record keeps the document's kerning.
  EXPECT_DOUBLE_EQ(character.kerningValue, 0);
  EXPECT_EQ(character.kerningMethod, document.reader->dataRec->defaultCharAttribs.kerningMethod);
  // A kern of 2.5 (key 230) is a kerning value of 0.25 em, kept beside
  // pair kerning by the font's metrics; a negative kern tightens the text.
  for (const auto &[kern, value] : {std::pair{2.5, 0.25}, std::pair{-0.4, -0.04}}) {
    // The same style and record are used again, so the second pass also proves that a new kern
    // replaces the old value: 0.25 first, then -0.04.
    style->setNumberAttribute(230, kern);
    document.reader->applyCharacterSettings(style, &character);
    EXPECT_DOUBLE_EQ(character.kerningValue, value);
    EXPECT_EQ(character.kerningMethod, 1);
  }
  // Pairs with the reset above and gives up what the record holds, such as the font style name.
  VKReleaseCharAttribs(&character);
  style->release();
  EXPECT_EQ(VK_MSPubReader::strokeTypeForLineStyle(3), 23097);
  EXPECT_EQ(VK_MSPubReader::strokeTypeForLineStyle(42), 23081);
}

TEST(VK_MSPubReaderStyles, ParagraphSettingsKeepTheLeading) {
  Document document;
  auto *style = new MSP_VKStyle();
  // Key 13 counts lines (1.5 is one and a half line spacing), no points: the
  // paragraph leads automatically at 1.5 times the single spacing of 120 %.
  style->setNumberAttribute(13, 1.5);
  style->setNumberAttribute(2, 6);
  VKParaAttribs paragraph;
  VKResetParaAttribs(document.reader->dataRec, &paragraph);
  // Remembered before the settings change it, and needed again at the end for the style without
  // the key.
  const double standard = paragraph.leading;
  document.reader->applyParagraphSettings(style, &paragraph);
  // Zero leading goes with automatic leading here, and the factor is 1.5 × 1.2 = 1.8.
  EXPECT_DOUBLE_EQ(paragraph.leading, 0);
  EXPECT_DOUBLE_EQ(paragraph.autoLeading, 1.8);
  EXPECT_DOUBLE_EQ(paragraph.spaceBefore, 6);
  VKReleaseParaAttribs(&paragraph);
  style->release();

  // Without the key the document's leading stays.
  auto *plain = new MSP_VKStyle();
  // Filled afresh after the release, so the zero leading of the first half cannot carry over into
  // this one.
  VKResetParaAttribs(document.reader->dataRec, &paragraph);
  document.reader->applyParagraphSettings(plain, &paragraph);
  EXPECT_DOUBLE_EQ(paragraph.leading, standard);
  VKReleaseParaAttribs(&paragraph);
  plain->release();
}

}  // namespace
