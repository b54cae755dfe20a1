/*
 * Checks the start values that page preparation and the text, colour-space and colour-entry resets
 * leave behind. The tests first put other values into the fields, then run the reset, so a field
 * that is skipped shows up as a failure. Page tests go through a shared fixture that dirties the
 * reading before preparing it; the others work on local records. Two of the colour tests also pin
 * down the one flag that must survive a reset.
 */
#include "engine/pdf/file/document/VKPDFPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/file/document/VKPDFUnsetValues.h"

namespace {

// A 612 by 792 page with a trim box of [10 20 602 812] and the rotation,
// its state prepared after the fields were set to other values.
struct PreparedPage {
  explicit PreparedPage(int32_t rotation) {
    page.width = 612;
    page.height = 792;
    page.rotation = rotation;
    // The edges are given as top, left, bottom, right, so left is 10 and top, the lower PDF edge,
    // is 20.
    page.boxes[kVKPDFTrimBox] = {20, 10, 812, 602};
    // The state lives in the reading record, so that has to exist before the fields below can be
    // dirtied. Preparation then reuses this same record, and the old values are really there to be
    // overwritten.
    VKPDFPageStartReading(&page);
    VKPDFExtGState &parameters = page.reading->graphicsState.parameters;
    parameters.lineWidth = 7;
    parameters.blendMode = 3;
    parameters.fillOpacity = 0.5;
    parameters.dash.count = 2;
    parameters.dash.lengths[0] = 4;
    page.reading->graphicsState.colour.fillColor.flags = kVKPDFColorFromICC | kVKPDFColorPattern;
    page.reading->graphicsState.colour.strokeColor.cmyk[0] = 100;
    page.reading->graphicsState.text.lineStart = {5, 6};
    page.reading->graphicsState.text.textFlags = kVKPDFRenderingModeMask;
    // With a null context the matrices are set on the state only, and the copies into the context
    // are skipped.
    VKPDFInitPageState(nullptr, &page);
  }
  // Releases the reading and its lists, which the page holds through plain pointers.
  ~PreparedPage() { VKPDFPageReleaseObjects(&page); }

  VKPDFPage page;
};

// Compares exactly, without a tolerance: the expected entries are whole numbers that a double
// holds precisely. Each entry is checked on its own, so one failure does not hide the others.
void expectMatrix(const VKMatrix &matrix, const VKMatrix &expected) {
  EXPECT_EQ(matrix.a, expected.a);
  EXPECT_EQ(matrix.b, expected.b);
  EXPECT_EQ(matrix.c, expected.c);
  EXPECT_EQ(matrix.d, expected.d);
  EXPECT_EQ(matrix.tx, expected.tx);
  EXPECT_EQ(matrix.ty, expected.ty);
}

// The offsets follow from the fixture's box. At 90 degrees ty is height plus lower edge, 792 + 20
// = 812; at 180 tx is width plus left edge, 612 + 10 = 622. Angles outside 0 to 270 must give the
// matrix of their equivalent turn.
TEST(VKPDFInitPageState, TurnsThePageByItsRotation) {
  const struct {
    int32_t rotation;
    VKMatrix ctm;
  } cases[] = {
      {0, {1, 0, 0, 1, -10, -20}},
      {45, {1, 0, 0, 1, -10, -20}},
      {90, {0, -1, 1, 0, -10, 812}},
      {-270, {0, -1, 1, 0, -10, 812}},
      {180, {-1, 0, 0, -1, 622, 812}},
      {270, {0, 1, -1, 0, 622, -20}},
      {-90, {0, 1, -1, 0, 622, -20}},
      {360, {1, 0, 0, 1, -10, -20}},
      // Viewers turn the page by any multiple of 90 taken round the circle.
      {450, {0, -1, 1, 0, -10, 812}},
      {-180, {-1, 0, 0, -1, 622, 812}},
      {-450, {0, 1, -1, 0, 622, -20}},
      {135, {1, 0, 0, 1, -10, -20}},
  };
  for (const auto &each : cases) {
    // Adds the rotation to any failure message, since all cases share the same assertions.
    SCOPED_TRACE(each.rotation);
    PreparedPage prepared(each.rotation);
    expectMatrix(prepared.page.reading->graphicsState.ctm, each.ctm);
    // The base matrix flips y by the page height alone, so it is the same for every rotation and
    // ignores the trim box.
    expectMatrix(prepared.page.reading->graphicsState.pageMatrix, {1, 0, 0, -1, 0, 792});
  }
}

// The fixture set a line width of 7, a two-entry dash, a blend mode and a fill opacity, so these
// checks show that preparation replaces them.
TEST(VKPDFInitPageState, GivesParametersAndColoursTheirStartValues) {
  PreparedPage prepared(0);
  const VKPDFExtGState &parameters = prepared.page.reading->graphicsState.parameters;
  EXPECT_EQ(parameters.lineWidth, 1.0);
  EXPECT_EQ(parameters.miterLimit, 4.0);
  EXPECT_EQ(parameters.lineCap, 0);
  EXPECT_EQ(parameters.strokeOverprint, 0);
  EXPECT_EQ(parameters.softMask, 0);
  EXPECT_EQ(parameters.dash.count, 0);
  // Never set on this page: the blend mode and the alphas stay unset.
  EXPECT_EQ(parameters.blendMode, kVKPDFUnsetInteger);
  EXPECT_EQ(parameters.fillOpacity, kVKPDFUnsetReal);
  EXPECT_EQ(parameters.strokeOpacity, kVKPDFUnsetReal);
  EXPECT_EQ(parameters.ctmScale, kVKPDFUnsetReal);

  // Both colours are checked because the fixture dirtied them differently: the fill through its
  // flags, the stroke through its cyan value.
  for (const VKPDFColorEntry *colour : {&prepared.page.reading->graphicsState.colour.fillColor,
                                        &prepared.page.reading->graphicsState.colour.strokeColor}) {
    EXPECT_TRUE(VKPDFColorEntryNameIs(colour, "Black"));
    EXPECT_EQ(colour->swatchId, kVKPDFSwatchBlack);
    EXPECT_EQ(colour->listIndex, -1);
    EXPECT_EQ(colour->model, kVKPDFModelCMYK);
    EXPECT_EQ(colour->cmyk[0], 0);
    // Black is full ink in the fourth channel only, with 65535 as the top of the range; the RGB
    // side is 0.
    EXPECT_EQ(colour->cmyk[3], 65535);
    EXPECT_EQ(colour->rgb[0], 0);
    EXPECT_EQ(colour->tint, 1.0);
    // Masks out the pattern bit alone. The fixture also set the ICC flag, and nothing is asserted
    // about it here.
    EXPECT_EQ(colour->flags & kVKPDFColorPattern, 0);
  }
  // The colour inside the fill space starts with full cyan, unlike the fill colour itself, whose
  // cyan is 0.
  EXPECT_EQ(prepared.page.reading->graphicsState.colour.fillSpace.color.cmyk[0], 65535);
  const VKPDFTextState &text = prepared.page.reading->graphicsState.text;
  EXPECT_EQ(text.fontSize, 1.0);
  EXPECT_EQ(text.lineStart.x, kVKPDFNoCoordinate);
  EXPECT_EQ(text.textFlags, 0u);
}

TEST(VKPDFTextStateReset, GivesEveryFieldItsStartValue) {
  VKPDFTextState text = {};
  text.wordSpacing = 3;
  text.fontSize = 12;
  text.tfSize = 6;
  text.textScale = 2;
  text.horizontalScaling = 0.5;
  text.rotation = 30;
  text.scaleX = text.scaleY = 4;
  text.textMatrix = {2, 0, 0, 2, 7, 8};
  text.lineState = kVKPDFTextLineStarted;
  text.lineStart = text.textPoint = {5, 6};
  text.pendingDisplacement = {1, 1};
  // Flips, the rendering mode (bits 15 to 22) and the bit above it.
  text.textFlags = kVKPDFTextFlipX | kVKPDFRenderingModeMask | (1u << 23);
  text.positionSerial = 9;
  VKPDFTextStateReset(&text);

  EXPECT_EQ(text.wordSpacing, 0);
  EXPECT_EQ(text.fontSize, 1.0);
  EXPECT_EQ(text.tfSize, 1.0);
  EXPECT_EQ(text.textScale, 1.0);
  EXPECT_EQ(text.horizontalScaling, 1.0);
  EXPECT_EQ(text.rotation, 0);
  EXPECT_EQ(text.scaleX, 1.0);
  EXPECT_EQ(text.scaleY, 1.0);
  expectMatrix(text.textMatrix, {1, 0, 0, 1, 0, 0});
  EXPECT_EQ(text.lineState, kVKPDFNoTextLine);
  for (const VKPoint &point : {text.lineStart, text.textPoint}) {
    EXPECT_EQ(point.x, kVKPDFNoCoordinate);
    EXPECT_EQ(point.y, kVKPDFNoCoordinate);
  }
  EXPECT_EQ(text.pendingDisplacement.x, 0);
  EXPECT_EQ(text.textFlags, 0u);
  EXPECT_EQ(text.positionSerial, 0u);
}

// Fills the space, its colour and its function with other values, then expects all the checked
// ones back at their start except the ICC flag of the colour.
TEST(VKPDFColorSpaceReset, KeepsOnlyTheICCMarkOfItsColour) {
  VKPDFColorSpace space = {};
  space.family = kVKPDFFamilyICCBased;
  space.iccBased = 1;
  space.iccRedTag = space.iccGreenTag = space.iccBlueTag = 1;
  space.iccDescription.count = 3;
  VKPDFColorEntrySetName(&space.color, "Spot");
  space.color.flags = kVKPDFColorFromICC | kVKPDFColorPattern | kVKPDFColorSpotColorant;
  space.color.model = kVKPDFModelRGB;
  space.color.swatchId = kVKPDFSwatchRed;
  space.color.rgb[0] = 40000;
  space.color.cmyk[1] = 7;
  space.color.tint = 0.25;
  space.function.bitsPerSample = 1;
  space.function.c1.tint = 0.5;
  VKPDFColorSpaceReset(&space);

  // Three flags went in and exactly one may remain, so equality is tested rather than a single
  // bit.
  EXPECT_EQ(space.color.flags, kVKPDFColorFromICC);
  EXPECT_EQ(space.iccBased, 0);
  EXPECT_EQ(space.iccDescription.count, 0);
  EXPECT_EQ(space.iccRedTag + space.iccGreenTag + space.iccBlueTag, 0);
  EXPECT_EQ(space.color.name.count, 0);
  EXPECT_EQ(space.color.listIndex, -1);
  EXPECT_EQ(space.color.swatchId, -1);
  EXPECT_EQ(space.color.model, 0);
  EXPECT_EQ(space.color.rgb[0], 0);
  // All four inks are full here, whereas the black colour entry uses only the fourth.
  for (uint16_t ink : space.color.cmyk) EXPECT_EQ(ink, 65535);
  EXPECT_EQ(space.color.tint, 1.0);
  // The lookup block: 8 bits, no-ink base colour copied into the copy slot.
  const VKPDFFunction &lookup = space.function;
  EXPECT_EQ(lookup.bitsPerSample, 8);
  // The second entry had its tint set to 0.5 above, so finding 1.0 shows it was overwritten. No
  // ink means CMYK 0 and RGB 65535, which is white.
  for (const VKPDFColorEntry *entry : {&lookup.c0, &lookup.c1}) {
    EXPECT_EQ(entry->model, kVKPDFModelCMYK);
    EXPECT_EQ(entry->listIndex, -1);
    EXPECT_EQ(entry->rgb[2], 65535);
    EXPECT_EQ(entry->cmyk[3], 0);
    EXPECT_EQ(entry->tint, 1.0);
  }
  expectMatrix(lookup.matrix, {1, 0, 0, 1, 0, 0});

  // A record declared over memory that held a mark starts without one.
  alignas(VKPDFColorSpace) unsigned char storage[sizeof(VKPDFColorSpace)];
  // Sets every bit, so a flags field left unset by construction would still carry the ICC mark,
  // and the reset would keep it. The flags must therefore be cleared when the record is
  // constructed.
  memset(storage, 0xFF, sizeof storage);
  auto *declared = new (storage) VKPDFColorSpace;
  VKPDFColorSpaceReset(declared);
  EXPECT_EQ(declared->color.flags, 0);
  // An object made by placement new in a local buffer needs its destructor called by hand; the
  // buffer itself is not freed.
  declared->~VKPDFColorSpace();
}

// The library key must be emptied along with the pattern and spot flags, so black keeps no key
// from the colour it replaces.
TEST(VKPDFColorEntryInitBlack, KeepsOnlyTheICCFlag) {
  VKPDFColorEntry entry = {};
  entry.flags = kVKPDFColorFromICC | kVKPDFColorPattern | kVKPDFColorSpotColorant;
  entry.libraryKey[0] = 'k';
  VKPDFColorEntryInitBlack(nullptr, &entry);
  EXPECT_EQ(entry.flags, kVKPDFColorFromICC);
  EXPECT_EQ(entry.libraryKey[0], 0);
}

}  // namespace
