/*
 * Checks that a graphics-state parameter dictionary turns into a record in which the given keys
 * are set and the rest stay unset, and that applying such a record changes only what it sets. Most
 * tests pass a dictionary body to readState, which builds a small PDF around it, opens it and
 * reads object 10 into a fresh record. Unset and 0 are different results throughout: 0 is a value
 * that overwrites on apply, unset leaves the target alone. Several bodies end in a plain key such
 * as /LW, whose value shows that the reader resumed correctly after a harder value.
 */
#include "engine/pdf/content/objects/VKPDFExtGState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// Reads object 10, "<< body >>", of a file that also holds `others` (object
// number, body) into a record that starts unset with the resource name.
VKPDFExtGState readState(const std::string &body,
                         std::initializer_list<std::pair<int, std::string>> others = {},
                         const char *resourceName = "") {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog >>");
  for (const auto &[number, text] : others) builder.addObject(number, text);
  builder.addObject(10, "<< " + body + " >>");
  builder.endRevision();
  OpenedContext opened(builder.text());
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns a record.
  EXPECT_EQ(opened.status, 0);
  VKPDFExtGState state;
  VKPDFExtGStateInit(&state);
  // The name goes in after the init, which clears the header and would wipe it.
  strcpy(state.header.name, resourceName);
  VKPDFObjectRef ref;
  ref.number = 10;
  VKPDFReadExtGState(&opened.context, &ref, &state);
  // Each reference entered while reading, including nested ones such as /SMask 5 0 R, must have
  // been left again.
  EXPECT_EQ(opened.context.referenceStack, nullptr);
  return state;
}

TEST(VKPDFExtGState, OnlyTheGivenFieldIsSetAndApplied) {
  const VKPDFExtGState state = readState("/Type /ExtGState /ca 0.5");
  EXPECT_EQ(state.fillOpacity, 0.5);
  // A field wrongly defaulted to 0 would fail here, and would overwrite the target's value when
  // applied.
  for (int32_t field : {state.strokeAdjustment, state.lineCap, state.lineJoin, state.fillOverprint,
                        state.strokeOverprint, state.overprintMode, state.blendMode, state.softMask,
                        state.transfer, state.softMaskGroup, state.dash.count}) {
    EXPECT_EQ(field, kVKPDFUnsetInteger);
  }
  for (double field : {state.lineWidth, state.miterLimit, state.flatness, state.strokeOpacity,
                       state.accumulatedOpacity}) {
    EXPECT_EQ(field, kVKPDFUnsetReal);
  }

  VKPDFExtGState graphics;
  VKPDFExtGStateInit(&graphics);
  graphics.lineWidth = 3;
  graphics.strokeOpacity = 0.25;
  // The source's clip mode is 0, since this field has no unset state. Copying it like the others
  // would turn this 7 into 0.
  graphics.textClipMode = 7;
  VKPDFApplyExtGState(&graphics, &state);
  EXPECT_EQ(graphics.fillOpacity, 0.5);
  EXPECT_EQ(graphics.lineWidth, 3);
  EXPECT_EQ(graphics.strokeOpacity, 0.25);
  EXPECT_EQ(graphics.textClipMode, 7);
}

TEST(VKPDFExtGState, ReadsLineParametersAndFlags) {
  // Keys differ by case alone: /OP and /CA belong to strokes, /op and /ca to fills. /HT, /BG2 and
  // /UseBlackPtComp have no field in the record, so their values have to be passed over whole, the
  // nested dictionary included.
  const VKPDFExtGState state = readState(
      "/LW 2.5 /LC 1 /LJ 2 /ML 10 /FL 0.5 /SM 0.02 /OP true /op false /OPM 1 /CA 0.75 /SA true "
      "/AIS true /TK false /RI /Perceptual /D [[3 2] 0] /HT << /Type /Halftone /HalftoneType 1 >> "
      "/BG2 /Default /UseBlackPtComp /ON");
  EXPECT_EQ(state.lineWidth, 2.5);
  EXPECT_EQ(state.lineCap, 1);
  EXPECT_EQ(state.lineJoin, 2);
  EXPECT_EQ(state.miterLimit, 10);
  EXPECT_EQ(state.flatness, 0.5);
  EXPECT_EQ(state.smoothness, 0.02);
  EXPECT_EQ(state.strokeOverprint, 1);
  // An explicit false is stored as 0, not left unset, so applying it switches overprint off.
  EXPECT_EQ(state.fillOverprint, 0);
  EXPECT_EQ(state.overprintMode, 1);
  EXPECT_EQ(state.strokeOpacity, 0.75);
  EXPECT_EQ(state.strokeAdjustment, 1);
  EXPECT_EQ(state.alphaIsShape, 1);
  EXPECT_EQ(state.textKnockout, 0);
  // /RI is dropped and /D never read: both stay unset.
  EXPECT_EQ(state.renderingIntent, kVKPDFUnsetInteger);
  EXPECT_EQ(state.dash.count, kVKPDFUnsetInteger);
  // Only /CA was given, so the fill opacity must not pick up its 0.75.
  EXPECT_EQ(state.fillOpacity, kVKPDFUnsetReal);
}

TEST(VKPDFExtGState, ReadsBlendModes) {
  // The reference case resolves through object 7, /Exclusion, to code 11. An unknown name and an
  // array both leave the mode unset, so applying such a record keeps the mode in force.
  const std::pair<std::string, int32_t> cases[] = {{"/BM /Compatible", 0},
                                                   {"/BM /Multiply", 1},
                                                   {"/BM /Luminosity", 15},
                                                   {"/BM /ColorBurn", 7},
                                                   {"/BM 7 0 R", 11},
                                                   {"/BM /Unknown", kVKPDFUnsetInteger},
                                                   {"/BM [/Multiply /Normal]", kVKPDFUnsetInteger}};
  for (const auto &[body, expected] : cases) {
    const VKPDFExtGState state = readState(body + " /LW 4", {{7, "/Exclusion"}});
    EXPECT_EQ(state.blendMode, expected) << body;
    EXPECT_EQ(state.lineWidth, 4) << body;
  }
}

TEST(VKPDFExtGState, ReadsSoftMasksIntoTheSameRecord) {
  // Object 13 is not in this file: the group is only recorded by reference, not read. The mask's
  // own /TR lands in the same record's transfer fields.
  const VKPDFExtGState referenced = readState(
      "/SMask 5 0 R /ca 1", {{5, "<< /Type /Mask /S /Alpha /G 13 0 R /BC [0] /TR /Identity >>"}});
  EXPECT_EQ(referenced.softMask, 1);
  EXPECT_EQ(referenced.softMaskSubtype, kVKPDFSoftMaskAlpha);
  EXPECT_EQ(referenced.softMaskGroup, 1);
  EXPECT_EQ(referenced.softMaskGroupRef.number, 13);
  EXPECT_EQ(referenced.transfer, 1);
  EXPECT_EQ(referenced.transferIdentity, 1);
  EXPECT_EQ(referenced.fillOpacity, 1);

  const VKPDFExtGState inlineMask = readState("/SMask << /S /Luminosity /G 14 0 R >> /CA 0.5");
  // Only a reference marks the soft mask; an inline one marks its group.
  EXPECT_EQ(inlineMask.softMask, kVKPDFUnsetInteger);
  EXPECT_EQ(inlineMask.softMaskSubtype, kVKPDFSoftMaskLuminosity);
  EXPECT_EQ(inlineMask.softMaskGroup, 1);
  EXPECT_EQ(inlineMask.softMaskGroupRef.number, 14);
  // The key after the inline mask is still read, so the walk ended at the mask's own closing
  // brackets.
  EXPECT_EQ(inlineMask.strokeOpacity, 0.5);

  // /None is a set value: applying it clears an earlier soft mask.
  const VKPDFExtGState none = readState("/SMask /None");
  EXPECT_EQ(none.softMask, 0);
  VKPDFExtGState graphics;
  VKPDFExtGStateInit(&graphics);
  // Puts a mask with group 13 in force, so that the second apply has something to clear.
  VKPDFApplyExtGState(&graphics, &referenced);
  EXPECT_EQ(graphics.softMaskGroupRef.number, 13);
  VKPDFApplyExtGState(&graphics, &none);
  EXPECT_EQ(graphics.softMask, 0);
  // Its group goes too, so a form drawn after it is no longer masked.
  EXPECT_EQ(graphics.softMaskGroup, 0);
  EXPECT_EQ(graphics.softMaskGroupRef.number, 0);
}

TEST(VKPDFExtGState, ReadsTransferFunctions) {
  const VKPDFExtGState identity = readState("/TR /Identity");
  EXPECT_EQ(identity.transfer, 1);
  EXPECT_EQ(identity.transferIdentity, 1);
  EXPECT_EQ(identity.transferDefault, kVKPDFUnsetInteger);
  // /TR2 fills the same transfer field as /TR; identity and default are kept as separate flags.
  const VKPDFExtGState byDefault = readState("/TR2 /Default");
  EXPECT_EQ(byDefault.transfer, 1);
  EXPECT_EQ(byDefault.transferDefault, 1);
  const VKPDFExtGState array = readState("/TR [/Identity /Identity /Identity /Identity] /LW 2");
  EXPECT_EQ(array.transfer, 1);
  // Four identity entries still do not count as the single name /Identity.
  EXPECT_EQ(array.transferIdentity, kVKPDFUnsetInteger);
  EXPECT_EQ(array.lineWidth, 2);
}

TEST(VKPDFExtGState, NameFillsOnlyAnEmptyName) {
  EXPECT_STREQ(readState("/Name /GS7", {}, "GS1").header.name, "GS1");
  EXPECT_STREQ(readState("/Name /GS7").header.name, "GS7");
  // Longer than the name field, so the copy must stop one short of its size and leave room for the
  // terminating zero.
  const std::string longName(100, 'N');
  const VKPDFExtGState cut = readState("/Name /" + longName);
  EXPECT_EQ(strlen(cut.header.name), static_cast<size_t>(kVKPDFResourceNameSize - 1));
}

TEST(VKPDFExtGState, AppliesDashOnlyWhenGiven) {
  VKPDFExtGState graphics;
  VKPDFExtGStateInit(&graphics);
  graphics.dash.count = 2;
  graphics.dash.lengths[0] = 3;
  VKPDFExtGState source;
  VKPDFExtGStateInit(&source);
  // A count of 0 is set but still counts as no dash, so the first apply leaves the target's two
  // entries alone. Only the later count of 1 replaces the pattern, phase included.
  source.dash.count = 0;
  VKPDFApplyExtGState(&graphics, &source);
  EXPECT_EQ(graphics.dash.count, 2);
  source.dash.count = 1;
  source.dash.lengths[0] = 5;
  source.dash.phase = 1;
  VKPDFApplyExtGState(&graphics, &source);
  EXPECT_EQ(graphics.dash.count, 1);
  EXPECT_EQ(graphics.dash.lengths[0], 5);
  EXPECT_EQ(graphics.dash.phase, 1);
}

TEST(VKPDFExtGState, SurvivesHostileSoftMasks) {
  std::string nested;
  // Opens 5000 inline masks and then closes them all; the main check is that the read returns at
  // all. None is a reference, so the soft mask stays unset.
  for (int level = 0; level < 5000; ++level) nested += "/SMask << ";
  for (int level = 0; level < 5000; ++level) nested += ">> ";
  const VKPDFExtGState deep = readState(nested + "/LW 6");
  EXPECT_EQ(deep.softMask, kVKPDFUnsetInteger);
  // A soft mask that names its own dictionary stops at the reference limit.
  const VKPDFExtGState cycle = readState("/SMask 10 0 R /LW 5");
  // The reference marks the mask even though following it leads back to object 10, and /LW after
  // it is still read.
  EXPECT_EQ(cycle.softMask, 1);
  EXPECT_EQ(cycle.lineWidth, 5);
}

}  // namespace
