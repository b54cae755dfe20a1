/*
 * Checks how text runs and line paragraphs become numbered attribute records, and how a text
 * block's style runs refer to those records. A typical test makes a context with one current
 * block, registers variations of a plain record with a character count, and reads back the
 * returned number, the records and the runs. Numbers start at 1, while a run's attributeIndex
 * starts at 0. Records and runs pile up in the context, so the expected numbers depend on the
 * order of the calls within a test. The paragraph tests near the end do the same with lines, and
 * also call the comparison functions directly.
 */
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFRunFontTable.h"

namespace {

// Bits 0 to 22 set. The highest criterion bit tested below is 0x400000, which is bit 22, so
// clearing one bit from this value leaves the other tested criteria switched on.
constexpr uint32_t kEveryCriterion = 0x7FFFFF;

// The count leaves out the terminator, but the copy includes it: "Bold" stores a count of 4 and
// copies 5 units. The text and its terminator must fit in the name's unit array, as nothing here
// checks the length.
void setName(VKUniStr64 *name, const char16_t *text) {
  name->count = static_cast<uint32_t>(std::char_traits<char16_t>::length(text));
  memcpy(name->units, text, (name->count + 1) * sizeof(char16_t));
}

// A reading context with one current text block.
struct AttributeContext {
  // The reconstruction state has to be attached first, because the next lines go through that
  // pointer. The block must then exist before its address can become the current one.
  AttributeContext() : context(std::make_unique<VKPDFContext>()) {
    VKPDFAttachReconstructionState(context.get());
    context->reconstruction->textBlocks.emplace_back();
    context->reconstruction->currentTextBlock = &context->reconstruction->textBlocks.back();
  }
  // A destructor body runs before the members are destroyed, so the context is still alive during
  // the release. The unique_ptr then deletes the object itself.
  ~AttributeContext() { VKPDFContextRelease(context.get()); }

  VKPDFContext *get() { return context.get(); }
  // Needs a current block. A test that sets currentTextBlock to null must not call this,
  // charRuns() or paraRuns() afterwards.
  VKPDFTextBlock &block() { return *context->reconstruction->currentTextBlock; }
  // Returns a copy of the list as it stands now, so later registrations do not show up in a vector
  // taken earlier. A block that has no list yet gives an empty vector.
  std::vector<VKPDFCharStyleRun> charRuns() {
    const VKData *runs = block().charRuns;
    if (runs == nullptr) return {};
    const auto *first = reinterpret_cast<const VKPDFCharStyleRun *>(runs->bytes());
    return {first, first + runs->count()};
  }
  std::vector<VKPDFParaStyleRun> paraRuns() {
    const VKData *runs = block().paraRuns;
    if (runs == nullptr) return {};
    const auto *first = reinterpret_cast<const VKPDFParaStyleRun *>(runs->bytes());
    return {first, first + runs->count()};
  }
  // At least one record must have been registered, otherwise the index passed on is -1. The result
  // is a copy, but its font and languageTag pointers can still be compared with those of other
  // records to see whether they share one copy.
  VKPDFCharAttributes lastChar() {
    VKPDFCharAttributes record{};
    VKPDFCharAttributesAt(get(), VKPDFCharAttributesCount(get()) - 1, &record);
    return record;
  }

  std::unique_ptr<VKPDFContext> context;
};

// The text state of a plain 12-point run.
std::unique_ptr<VKPDFTextRecord> plainText() {
  // Each call builds a separate record, so a test can change one setting and compare the result
  // with an untouched twin. Fields not set here, such as fontID and tracking, keep their initial
  // values.
  auto text = std::make_unique<VKPDFTextRecord>();
  text->state.fontSize = 12;
  text->state.leading = 14;
  setName(&text->font.fontName, u"Minion Pro");
  setName(&text->font.secondName, u"Regular");
  text->horizontalScale = 1;
  text->verticalScale = 1;
  text->textPaint.fillColorId = 20;
  text->textPaint.strokeColorId = -1;
  text->textPaint.fillTint = 1;
  text->textPaint.strokeTint = 1;
  return text;
}

// Leaves out hasOwnTracking and ownTracking. Tests that care about a run's own tracking must check
// those two fields separately.
bool operator==(const VKPDFCharStyleRun &a, const VKPDFCharStyleRun &b) {
  return a.attributeNumber == b.attributeNumber && a.attributeIndex == b.attributeIndex &&
         a.length == b.length && a.skipped == b.skipped;
}

TEST(VKPDFTextAttributes, EqualRunsShareOneRecordAndOneGrowingRun) {
  AttributeContext context;
  auto text = plainText();
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), text.get(), 5), 1);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), text.get(), 5), 1);
  EXPECT_EQ(VKPDFCharAttributesCount(context.get()), 1);
  const std::vector<VKPDFCharStyleRun> runs = context.charRuns();
  ASSERT_EQ(runs.size(), 1u);
  // Read as number 1, index 0, length 10, nothing skipped. The two registrations of 5 characters
  // were added together in one run.
  EXPECT_TRUE(runs[0] == (VKPDFCharStyleRun{1, 0, 10, 0}));

  // A different run gets its own record; returning to the first settings
  // finds the first record again and starts a new run with it.
  auto bold = plainText();
  setName(&bold->font.secondName, u"Bold");
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), bold.get(), 2), 2);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), text.get(), 3), 1);
  EXPECT_EQ(VKPDFCharAttributesCount(context.get()), 2);
  const std::vector<VKPDFCharStyleRun> all = context.charRuns();
  // Finding a record again and growing a run are separate matters. Plain, bold, plain gives two
  // records but three runs, because runs follow the order of the text and the bold run stands
  // between the two plain ones.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[1] == (VKPDFCharStyleRun{2, 1, 2, 0}));
  EXPECT_TRUE(all[2] == (VKPDFCharStyleRun{1, 0, 3, 0}));
}

TEST(VKPDFTextAttributes, RecordsPointAtOneCopyOfEachFont) {
  AttributeContext context;
  // Another font object with the same names (another id), both drawn with
  // the installed face, is another copy but still the same record under the
  // font criteria.
  auto text = plainText();
  text->font.flags = kVKPDFRunFontSubstitute;
  auto sameNames = plainText();
  // Only the id differs from the first font. With the substitute flag on both, the names decide,
  // so this run is expected to get number 1 as well.
  sameNames->font.fontID = 9;
  sameNames->font.flags = kVKPDFRunFontSubstitute;
  auto bold = plainText();
  setName(&bold->font.secondName, u"Bold");
  bold->font.flags = kVKPDFRunFontSubstitute;
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), text.get(), 2), 1);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), sameNames.get(), 2), 1);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), bold.get(), 2), 2);
  // A label record is always a record of its own, pointing at the copy the
  // first record holds.
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), text.get(), 0), 3);
  // In registration order: index 0 is the record shared by the two plain fonts, index 1 is bold,
  // and index 2 is the one appended for zero characters.
  VKPDFCharAttributes records[3];
  for (int32_t index = 0; index < 3; ++index) {
    ASSERT_TRUE(VKPDFCharAttributesAt(context.get(), index, &records[index]));
  }
  ASSERT_NE(records[0].font, nullptr);
  EXPECT_EQ(records[2].font, records[0].font);
  EXPECT_NE(records[1].font, records[0].font);
  EXPECT_EQ(records[1].font->secondName.count, 4u);
  // One copy each for the first font, the font with id 9 and the bold font. The second
  // registration reused a record but still added its font, while the zero-character registration
  // added none.
  EXPECT_EQ(context.get()->reconstruction->runFonts.count(), 3);
  // Without a current block the line's largest font is the run's own.
  context.get()->reconstruction->currentTextBlock = nullptr;
  // These calls also pass zero characters, so each appends a record, numbers 4 and 5, although the
  // settings equal those of record 2. The font count below stays at 3 because the bold copy is
  // used again.
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), bold.get(), 0), 4);
  EXPECT_EQ(context.lastChar().lineLargestFont, records[1].font);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), bold.get(), 0), 5);
  EXPECT_EQ(context.get()->reconstruction->runFonts.count(), 3);
  // The release empties the font table as well as the records, so the font pointers still held in
  // the local array must not be followed after this call.
  VKPDFReleaseTextAttributes(context.get());
  EXPECT_EQ(context.get()->reconstruction->runFonts.count(), 0);
}

// A font drawn with a program of its own shares a record only with runs of
// the same document font: another font object of its name may be another
// subset, or have no program and be drawn with the installed face.
TEST(VKPDFTextAttributes, FontsWithProgramsOfTheirOwnShareRecordsOnlyWithThemselves) {
  // All four runs carry the same font names, so only the substitute flag and the font id can tell
  // them apart.
  AttributeContext context;
  auto installed = plainText();
  installed->font.fontID = 3;
  installed->font.flags = kVKPDFRunFontSubstitute;
  auto embedded = plainText();
  embedded->font.fontID = 4;
  auto otherSubset = plainText();
  otherSubset->font.fontID = 5;
  auto embeddedAgain = plainText();
  embeddedAgain->font.fontID = 4;
  // A different styleWord does not separate the runs: id 4 matches the earlier font without the
  // substitute flag, so record 2 is found again. Four registrations therefore leave three records.
  embeddedAgain->font.styleWord = 1;
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), installed.get(), 2), 1);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), embedded.get(), 2), 2);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), otherSubset.get(), 2), 3);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), embeddedAgain.get(), 2), 2);
  EXPECT_EQ(VKPDFCharAttributesCount(context.get()), 3);
  VKPDFReleaseTextAttributes(context.get());
}

TEST(VKPDFTextAttributes, EachCriterionBitSwitchesItsTest) {
  // Pairs a criterion bit with a change to the one setting that the bit is meant to guard.
  struct Case {
    uint32_t bit;
    const char *setting;
    std::function<void(VKPDFTextRecord &)> change;
  };
  // The numeric changes have to lie beyond the matching tolerance, or the "on" half would find one
  // record. A fill tint of 0.7, a shift of 0.3 and a tracking of 0.03 are far enough from the
  // plain 1, 0 and 0, whereas NearSettingsShareTheRecord uses 0.8, 0.2 and 0.01, which still
  // match.
  const std::vector<Case> cases = {
      {0x2000, "language", [](VKPDFTextRecord &t) { t.languageCode = 7; }},
      {0x1, "font name", [](VKPDFTextRecord &t) { setName(&t.font.fontName, u"Myriad"); }},
      {0x2, "second name", [](VKPDFTextRecord &t) { setName(&t.font.secondName, u"Italic"); }},
      {0x4, "size", [](VKPDFTextRecord &t) { t.state.fontSize = 12.01; }},
      {0x8, "fill colour", [](VKPDFTextRecord &t) { t.textPaint.fillColorId = 21; }},
      {0x10, "stroke colour", [](VKPDFTextRecord &t) { t.textPaint.strokeColorId = 21; }},
      {0x20, "list kind", [](VKPDFTextRecord &t) { t.state.textFlags |= 1u << 10; }},
      {0x80, "fill tint", [](VKPDFTextRecord &t) { t.textPaint.fillTint = 0.7; }},
      {0x100, "stroke tint", [](VKPDFTextRecord &t) { t.textPaint.strokeTint = 0.7; }},
      {0x1000, "render mode", [](VKPDFTextRecord &t) { t.state.textFlags |= 1u << 15; }},
      {0x400, "run flags", [](VKPDFTextRecord &t) { t.state.textFlags |= 1u << 25; }},
      {0x200, "baseline shift", [](VKPDFTextRecord &t) { t.baselineShift = 0.3; }},
      {0x800, "superscript", [](VKPDFTextRecord &t) { t.state.textFlags |= 1u << 27; }},
      {0x40, "tracking", [](VKPDFTextRecord &t) { t.tracking = 0.03; }},
  };
  for (const Case &test : cases) {
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(test.setting) + (on ? " on" : " off"));
      // A new context for each combination keeps the record and run counts from carrying over.
      AttributeContext context;
      // Switching off just the tested bit shows two things at once: the bit controls its setting,
      // and no other criterion notices the same change.
      context.get()->reconstruction->styleCriteria =
          on ? kEveryCriterion : kEveryCriterion & ~test.bit;
      auto text = plainText();
      auto changed = plainText();
      test.change(*changed);
      VKPDFRegisterCharAttributes(context.get(), text.get(), 3);
      VKPDFRegisterCharAttributes(context.get(), changed.get(), 3);
      EXPECT_EQ(VKPDFCharAttributesCount(context.get()), on ? 2 : 1);
      // A tracking the shared record does not hold stays the run's own.
      EXPECT_EQ(context.charRuns().size(), on || test.bit == 0x40 ? 2u : 1u);
    }
  }
}

TEST(VKPDFTextAttributes, NearSettingsShareTheRecord) {
  AttributeContext context;
  auto text = plainText();
  auto near = plainText();
  // Each of these stays within tolerance of the plain text: tracking 0.01 from 0, fill tint 0.2
  // below 1, and baseline shift 0.2 from 0.
  near->tracking = 0.01;
  near->textPaint.fillTint = 0.8;
  near->baselineShift = 0.2;
  VKPDFRegisterCharAttributes(context.get(), text.get(), 2);
  VKPDFRegisterCharAttributes(context.get(), near.get(), 2);
  EXPECT_EQ(VKPDFCharAttributesCount(context.get()), 1);
  // Stroke colours are not compared by default.
  auto stroked = plainText();
  stroked->textPaint.strokeColorId = 21;
  VKPDFRegisterCharAttributes(context.get(), stroked.get(), 2);
  EXPECT_EQ(VKPDFCharAttributesCount(context.get()), 1);
  // The near tracking, which the record does not hold, is the second run's
  // own; the runs before and after it take the record's.
  ASSERT_EQ(context.charRuns().size(), 3u);
  // All three runs refer to the same record, yet the third does not join the second. Their
  // tracking differs, so merging them would lose the value that belongs to the second run alone.
  EXPECT_EQ(context.charRuns()[0].hasOwnTracking, 0);
  EXPECT_EQ(context.charRuns()[1].hasOwnTracking, 1);
  EXPECT_DOUBLE_EQ(context.charRuns()[1].ownTracking, 0.01);
  EXPECT_EQ(context.charRuns()[2].hasOwnTracking, 0);
  for (const VKPDFCharStyleRun &run : context.charRuns()) EXPECT_EQ(run.length, 2);
}

TEST(VKPDFTextAttributes, RegisteringNoCharactersAlwaysAppendsARecord) {
  AttributeContext context;
  auto text = plainText();
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), text.get(), 0), 1);
  EXPECT_EQ(VKPDFRegisterCharAttributes(context.get(), text.get(), 0), 2);
  // The label is registered through a page object that carries the same text settings. It still
  // gets a new number, 3, so labels do not reuse an equal record either.
  VKPDFPageObject labelRun{};
  labelRun.text = *text;
  VKPDFListLabel label{};
  VKPDFRegisterLabelAttributes(context.get(), &labelRun, &label);
  EXPECT_EQ(label.attributeNumber, 3);
  EXPECT_EQ(VKPDFCharAttributesCount(context.get()), 3);
  // A registration of no characters covers no text, so the block gains no run even though three
  // records now exist.
  EXPECT_TRUE(context.charRuns().empty());
}

TEST(VKPDFTextAttributes, RecordsHoldLimitedSizesAndClampedTracking) {
  // The first two fields are the input, the last two what the record should hold.
  struct Case {
    double size;
    double tracking;
    double storedSize;
    double storedTracking;
  };
  // Tracking beyond 2000 or below -200 in scaled units is held at the limit
  // (the scale is 200 while a PDF is read).
  const Case cases[] = {{0.05, 12, 0.1, 10},
                        {2000, -1.5, 1296, -1},
                        {12, 0.5, 12, 0.5},
                        {12, -1, 12, -1},
                        {12, 10, 12, 10}};
  AttributeContext context;
  // With the scale of 200, tracking 12 becomes 2400, is held at 2000 and is stored as 10; -1.5
  // becomes -300, is held at -200 and is stored as -1. Sizes are held between 0.1 and 1296. The
  // last three rows lie within or exactly on the tracking limits and come back unchanged.
  for (const Case &test : cases) {
    auto text = plainText();
    text->state.fontSize = test.size;
    text->tracking = test.tracking;
    // Zero characters forces a new record for each row, so lastChar() reads this row's values and
    // not those of an earlier match.
    VKPDFRegisterCharAttributes(context.get(), text.get(), 0);
    EXPECT_DOUBLE_EQ(context.lastChar().fontSize, test.storedSize);
    EXPECT_DOUBLE_EQ(context.lastChar().tracking, test.storedTracking);
  }
  // The optional output receives the scaled value after limiting: 2000 for an input of 12, not
  // 2400. The checks with 10 and -1 show that both limits themselves count as in range.
  double scaled = 0;
  EXPECT_FALSE(VKPDFTrackingInRange(context.get(), 12, &scaled));
  EXPECT_DOUBLE_EQ(scaled, 2000);
  EXPECT_FALSE(VKPDFTrackingInRange(context.get(), -1.5));
  EXPECT_TRUE(VKPDFTrackingInRange(context.get(), 10));
  EXPECT_TRUE(VKPDFTrackingInRange(context.get(), -1));
}

TEST(VKPDFTextAttributes, TrackingRuleUsesCharacterSpacingOnlyWhenAsked) {
  AttributeContext context;
  VKPDFContext *pdf = context.get();
  // Before this test sets either option, the tracking passed in is returned, even though it is
  // only 0.01 away from the character spacing.
  EXPECT_DOUBLE_EQ(VKPDFChooseTracking(pdf, 1, 0.51, 0.5), 0.51);
  pdf->reconstruction->replaceNearTracking = 1;
  // With near replacement on, 0.51 gives way to 0.5, while 0.6 is too far away and stays. A
  // tracking of 0 is kept although 0.01 is just as near, so zero is not treated as a near value.
  // Only the first of these calls adds to trackingReplacements.
  EXPECT_DOUBLE_EQ(VKPDFChooseTracking(pdf, 0, 0.51, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(VKPDFChooseTracking(pdf, 0, 0.6, 0.5), 0.6);
  EXPECT_DOUBLE_EQ(VKPDFChooseTracking(pdf, 0, 0, 0.01), 0);
  EXPECT_EQ(pdf->reconstruction->trackingReplacements, 1);
  pdf->reconstruction->trackingFromCharacterSpacing = 1;
  // A gap of 0.1 was too wide for the near rule above, so the 0.5 here comes from the new option.
  // It applies only when the second argument is nonzero: the same values with 0 still give 0.6.
  EXPECT_DOUBLE_EQ(VKPDFChooseTracking(pdf, 1, 0.6, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(VKPDFChooseTracking(pdf, 0, 0.6, 0.5), 0.6);
}

TEST(VKPDFTextAttributes, RecordTakesLanguageScaleAndFlagsFromTheRun) {
  AttributeContext context;
  VKPDFContext *pdf = context.get();
  // Gives the document the tag "de" and the number 115, which a run without a tag of its own falls
  // back to.
  pdf->languageText.count = 2;
  pdf->languageText.units[0] = u'd';
  pdf->languageText.units[1] = u'e';
  pdf->languageNumber = 115;
  auto text = plainText();
  text->languageCode = 3;
  // The record is expected to take this estimate of 0.9 as its horizontal scale, not the 1 that
  // plainText() puts in horizontalScale.
  text->estimatedHorizontalScale = 0.9;
  // List kind 2 sits from bit 10 and render mode 3 from bit 15. The record keeps the render mode
  // in a field of its own, and the list kind moves to the attribute flags' own shift.
  text->state.textFlags = kVKPDFRunExplicitTracking | kVKPDFRunSubscript | (2u << 10) | (3u << 15);
  VKPDFRegisterCharAttributes(pdf, text.get(), 0);
  const VKPDFCharAttributes &record = context.lastChar();
  ASSERT_NE(record.languageTag, nullptr);
  EXPECT_EQ(record.languageTag->count, 2u);
  // Kept so that a later record can be compared with it by address. That address must stay valid
  // while other tags are added to the table.
  const VKUniStr32 *german = record.languageTag;
  EXPECT_EQ(record.languageNumber, 115);
  EXPECT_DOUBLE_EQ(record.horizontalScale, 0.9);
  EXPECT_EQ(record.renderMode, 3);
  EXPECT_EQ(record.attributeFlags, kVKPDFAttrExplicitTracking | kVKPDFAttrSubscript |
                                       (2u << kVKPDFAttrListKindShift) | kVKPDFAttrArabic);

  // The run's own tag wins over the document's.
  VKUniStr1024 french{};
  VKUniStrSetCString(&french, "fr");
  VKUniStr32Copy(&text->languageName, &french);
  VKPDFRegisterCharAttributes(pdf, text.get(), 0);
  // The number follows the tag: with its own "fr" the run's languageCode 3 is stored, where the
  // first record took the document's 115.
  EXPECT_EQ(context.lastChar().languageNumber, 3);
  EXPECT_EQ(context.lastChar().languageTag->units[0], u'f');
  // Records of the same tag share its one copy; a run without a tag and a
  // document without one leave the record without.
  text->languageName.count = 0;
  VKPDFRegisterCharAttributes(pdf, text.get(), 0);
  EXPECT_EQ(context.lastChar().languageTag, german);
  // Three records have been registered so far, but only "de" and "fr" have been stored.
  EXPECT_EQ(pdf->reconstruction->languageTags.count(), 2);
  pdf->languageText.count = 0;
  VKPDFRegisterCharAttributes(pdf, text.get(), 0);
  EXPECT_EQ(context.lastChar().languageTag, nullptr);
}

// A run registered group by group from one record built for it registers
// what registering each group afresh does: the same numbers, records and
// runs, whatever its tracking and explicit-tracking flag do in between.
TEST(VKPDFTextAttributes, ARecordBuiltOnceRegistersAsFreshBuildsDo) {
  // One step of the sequence: the tracking and flag to put on the shared text, and the number of
  // characters to register with them.
  struct Group {
    double tracking;
    bool explicitTracking;
    int32_t count;
  };
  // Equal and near trackings share records (the near one with its own
  // tracking), far ones and the flag make new ones, tracking out of range is
  // held at the limit, and no characters always appends a record.
  const Group groups[] = {{0, false, 3},   {0, false, 2},     {0.01, false, 1}, {0.5, true, 1},
                          {0.5, false, 4}, {12, false, 1},    {-1.5, true, 2},  {0, false, 0},
                          {0.5, true, 1},  {0.011, false, 2}, {0, false, 1}};
  // Both contexts receive the same steps and the same document language. They differ only in which
  // registration function is called.
  AttributeContext fresh;
  AttributeContext retracked;
  for (AttributeContext *context : {&fresh, &retracked}) {
    context->get()->languageText.count = 2;
    context->get()->languageText.units[0] = u'a';
    context->get()->languageText.units[1] = u'r';
    context->get()->languageNumber = 115;
  }
  auto text = plainText();
  text->state.characterSpacing = 0.02;
  VKPDFCharAttributes built{};
  // Built once, before any group sets its tracking or flag. The retracked call must therefore take
  // both from the text on every step and not rely on what the built record held at the start.
  VKPDFBuildCharAttributes(retracked.get(), text.get(), &built);
  for (const Group &group : groups) {
    text->tracking = group.tracking;
    if (group.explicitTracking) {
      text->state.textFlags |= kVKPDFRunExplicitTracking;
    } else {
      // The same text serves every group, so the flag has to be cleared as well as set. Otherwise
      // the fourth group's flag would carry over into the fifth, which has the same tracking of
      // 0.5.
      text->state.textFlags &= ~kVKPDFRunExplicitTracking;
    }
    EXPECT_EQ(
        VKPDFRegisterRetrackedCharAttributes(retracked.get(), text.get(), &built, group.count),
        VKPDFRegisterCharAttributes(fresh.get(), text.get(), group.count));
  }
  // An assertion, because the loop below uses the indexes of one context to read records from the
  // other.
  ASSERT_EQ(VKPDFCharAttributesCount(retracked.get()), VKPDFCharAttributesCount(fresh.get()));
  for (int32_t index = 0; index < VKPDFCharAttributesCount(fresh.get()); ++index) {
    VKPDFCharAttributes one{};
    VKPDFCharAttributes other{};
    VKPDFCharAttributesAt(fresh.get(), index, &one);
    VKPDFCharAttributesAt(retracked.get(), index, &other);
    EXPECT_EQ(one.number, other.number);
    EXPECT_DOUBLE_EQ(one.tracking, other.tracking);
    EXPECT_EQ(one.attributeFlags, other.attributeFlags);
    EXPECT_EQ(one.languageNumber, other.languageNumber);
    ASSERT_NE(other.font, nullptr);
    // Compared by content, since each context holds its own copy of the font and the addresses say
    // nothing about equality.
    EXPECT_TRUE(VKPDFRunFontsEqual(*one.font, *other.font));
    ASSERT_NE(other.languageTag, nullptr);
    EXPECT_EQ(other.languageTag->count, 2u);
  }
  const std::vector<VKPDFCharStyleRun> runs = fresh.charRuns();
  const std::vector<VKPDFCharStyleRun> again = retracked.charRuns();
  ASSERT_EQ(again.size(), runs.size());
  for (size_t index = 0; index < runs.size(); ++index) {
    // The comparison operator ignores a run's own tracking, hence the two further checks.
    EXPECT_TRUE(again[index] == runs[index]) << "run " << index;
    EXPECT_EQ(again[index].hasOwnTracking, runs[index].hasOwnTracking) << "run " << index;
    EXPECT_DOUBLE_EQ(again[index].ownTracking, runs[index].ownTracking) << "run " << index;
  }
}

// A block of thousands of runs, its run list grown many times over, keeps
// every run as it was registered.
TEST(VKPDFTextAttributes, ALongBlockKeepsEveryRunAsTheListGrows) {
  constexpr int32_t kRuns = 3000;
  AttributeContext context;
  auto regular = plainText();
  auto bold = plainText();
  setName(&bold->font.secondName, u"Bold");
  // Alternating the two fonts stops neighbouring runs from merging, so each registration leaves a
  // run of its own. The lengths cycle from 1 to 5.
  for (int32_t index = 0; index < kRuns; ++index)
    VKPDFRegisterCharAttributes(context.get(), index % 2 == 0 ? regular.get() : bold.get(),
                                index % 5 + 1);
  EXPECT_EQ(VKPDFCharAttributesCount(context.get()), 2);
  const std::vector<VKPDFCharStyleRun> runs = context.charRuns();
  ASSERT_EQ(runs.size(), static_cast<size_t>(kRuns));
  for (int32_t index = 0; index < kRuns; ++index) {
    // For index 7 the text was bold, so the run should have number 2, attributeIndex 1 and length
    // 7 % 5 + 1 = 3. Assertions end the test at the first wrong run, which avoids thousands of
    // repeated messages.
    const VKPDFCharStyleRun &run = runs[static_cast<size_t>(index)];
    ASSERT_EQ(run.attributeNumber, index % 2 + 1) << index;
    ASSERT_EQ(run.attributeIndex, index % 2) << index;
    ASSERT_EQ(run.length, index % 5 + 1) << index;
  }
}

TEST(VKPDFTextAttributes, SkippedCharactersMoveTheRunBoundaries) {
  AttributeContext context;
  auto text = plainText();
  auto bold = plainText();
  setName(&bold->font.secondName, u"Bold");
  // The runs start out covering positions 0 to 2 and 3 to 6.
  VKPDFRegisterCharAttributes(context.get(), text.get(), 3);
  VKPDFRegisterCharAttributes(context.get(), bold.get(), 4);
  // Position 3 is the first character of the second run.
  EXPECT_EQ(VKPDFSkipStyleRunChar(context.get(), 3), 2);
  // A skip is counted in the run and its length stays as it was. The characters a run covers are
  // its length minus skipped, here 4 - 1 = 3, and the start of each later run moves accordingly.
  EXPECT_EQ(context.charRuns()[1].skipped, 1);
  EXPECT_EQ(VKPDFSkipStyleRunChar(context.get(), 2), 1);
  // The first run now covers 0 and 1, the second 2 to 4.
  EXPECT_EQ(VKPDFSkipStyleRunChar(context.get(), 2), 2);
  // After the second skip in the bold run the covered characters are 3 - 1 = 2 and 4 - 2 = 2, so
  // positions 0 to 3 remain. Both 5 and -1 fall outside and give 0.
  EXPECT_EQ(VKPDFSkipStyleRunChar(context.get(), 5), 0);
  EXPECT_EQ(VKPDFSkipStyleRunChar(context.get(), -1), 0);

  VKPDFExtendLastStyleRun(context.get());
  // The length goes from 4 to 5 because the two skips were never taken off it.
  EXPECT_EQ(context.charRuns()[1].length, 5);
}

TEST(VKPDFTextAttributes, TheRunAtTheEndOfTheClosedTextGrows) {
  AttributeContext context;
  auto text = plainText();
  auto bold = plainText();
  setName(&bold->font.secondName, u"Bold");
  VKPDFRegisterCharAttributes(context.get(), text.get(), 3);
  VKPDFRegisterCharAttributes(context.get(), bold.get(), 4);
  VKPDFTextBlock &block = context.block();
  // Builds closed text of one line with five characters. The end of that text falls in the second
  // run, which covers positions 3 to 6, so that run should grow from 4 to 5.
  block.closedLines = new VKData(sizeof(VKPDFTextLine), 1, 0, 4, true);
  auto *line = reinterpret_cast<VKPDFTextLine *>(block.closedLines->bytes());
  line->characters = new VKData(sizeof(VKPDFTextChar), 5, 0, 8, true);
  EXPECT_EQ(VKPDFExtendRunAtTextEnd(context.get()), 2);
  EXPECT_EQ(context.charRuns()[1].length, 5);
  // Past every run there is nothing to grow.
  line->characters->setCount(9);
  // The runs now cover 3 + 5 = 8 characters, fewer than the 9 in the closed line, so no run is
  // found and the result is 0.
  EXPECT_EQ(VKPDFExtendRunAtTextEnd(context.get()), 0);

  AttributeContext empty;
  // With no current block, all three calls must return quietly, the last two with 0.
  empty.get()->reconstruction->currentTextBlock = nullptr;
  VKPDFExtendLastStyleRun(empty.get());
  EXPECT_EQ(VKPDFExtendRunAtTextEnd(empty.get()), 0);
  EXPECT_EQ(VKPDFSkipStyleRunChar(empty.get(), 0), 0);
}

// Paragraph records.

VKData *tabStops(std::initializer_list<double> positions) {
  // Starts empty and appends one stop per position. Each stop is filled in at once, since growing
  // the list again may move its elements. The caller owns the result and must release it.
  auto *list = new VKData(sizeof(VKPDFTabStop), 0, 4, 4, true);
  for (double position : positions) {
    auto *stop = static_cast<VKPDFTabStop *>(list->appendElements(1, true));
    stop->position = position;
  }
  return list;
}

// Makes a list holding one label. The text is "1" whatever number is passed, so two labels made
// with the same object id differ only in their number. The caller must release the list.
VKData *labelList(int32_t objectId, int32_t number) {
  auto *list = new VKData(sizeof(VKPDFListLabel), 1, 0, 1, true);
  auto *label = reinterpret_cast<VKPDFListLabel *>(list->bytes());
  label->objectId = objectId;
  label->active = 1;
  label->numbered = 1;
  label->number = number;
  VKUniStrSetCString(&label->text, "1");
  return list;
}

// Also called on paragraphs where one or both lists are null, so it relies on the helper accepting
// a null field.
void releaseLists(VKPDFLineParagraph *paragraph) {
  VKReleaseAndNull(&paragraph->tabStops);
  VKReleaseAndNull(&paragraph->listLabel);
}

// Both list pointers start out null, so a record from here needs releasing only if a test adds a
// list to it.
VKPDFParaAttributes plainParagraph() {
  VKPDFParaAttributes record{};
  record.paragraph.largestSize = 12;
  record.paragraph.textLeading = 14;
  record.paragraph.leftIndent = 10;
  return record;
}

TEST(VKPDFTextAttributes, EachParagraphCriterionBitSwitchesItsTest) {
  struct Case {
    uint32_t bit;
    const char *setting;
    std::function<void(VKPDFParaAttributes &)> change;
  };
  const std::vector<Case> cases = {
      {0x2000, "word", [](VKPDFParaAttributes &p) { p.word = 1; }},
      {0x4000, "leading", [](VKPDFParaAttributes &p) { p.paragraph.textLeading = 14.3; }},
      {0x8000, "alignment", [](VKPDFParaAttributes &p) { p.paragraph.alignment = 1; }},
      {0x20000, "left indent", [](VKPDFParaAttributes &p) { p.paragraph.leftIndent = 12.5; }},
      {0x40000, "first-line indent",
       [](VKPDFParaAttributes &p) { p.paragraph.firstLineIndent = -2.5; }},
      {0x80000, "right indent", [](VKPDFParaAttributes &p) { p.paragraph.rightIndent = 2.5; }},
      {0x400000, "space above", [](VKPDFParaAttributes &p) { p.paragraph.spaceAbove = 1.5; }},
      {0x10000, "tab stops", [](VKPDFParaAttributes &p) { p.paragraph.tabStops = tabStops({36}); }},
      {0x200000, "list label",
       [](VKPDFParaAttributes &p) { p.paragraph.listLabel = labelList(4100, 1); }},
      {0x100000, "drop cap", [](VKPDFParaAttributes &p) { p.paragraph.dropCap.active = 1; }},
  };
  // One context is enough here: the records are compared directly and not registered, and the
  // criteria are set again before each comparison.
  AttributeContext context;
  for (const Case &test : cases) {
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(test.setting) + (on ? " on" : " off"));
      context.get()->reconstruction->styleCriteria =
          on ? kEveryCriterion : kEveryCriterion & ~test.bit;
      VKPDFParaAttributes first = plainParagraph();
      VKPDFParaAttributes second = plainParagraph();
      // The change must go on the second record. A list label found only on the first would still
      // match, as the next test shows, and the label case would then fail.
      test.change(second);
      // The settings are divided between the two functions, so two records count as equal only
      // when both agree.
      const bool equal = VKPDFParaAttributesMatchA(context.get(), &first, &second) &&
                         VKPDFParaAttributesMatchB(context.get(), &first, &second);
      EXPECT_EQ(equal, !on);
      releaseLists(&second.paragraph);
    }
  }
}

TEST(VKPDFTextAttributes, ParagraphLeadingsLabelsAndTabStopsCompareWithTolerance) {
  AttributeContext context;
  VKPDFContext *pdf = context.get();
  VKPDFParaAttributes automatic = plainParagraph();
  // A leading of 0 means automatic. For a largest size of 12 it matches an explicit 14.4, which is
  // 1.2 times the size, in either order of the arguments. At 14.7 the gap of 0.3 is too large.
  automatic.paragraph.textLeading = 0;
  VKPDFParaAttributes explicitLeading = plainParagraph();
  explicitLeading.paragraph.textLeading = 14.4;
  EXPECT_TRUE(VKPDFParaAttributesMatchA(pdf, &automatic, &explicitLeading));
  EXPECT_TRUE(VKPDFParaAttributesMatchA(pdf, &explicitLeading, &automatic));
  explicitLeading.paragraph.textLeading = 14.7;
  EXPECT_FALSE(VKPDFParaAttributesMatchA(pdf, &automatic, &explicitLeading));

  // A label on the first record only passes; on the second only fails.
  VKPDFParaAttributes labelled = plainParagraph();
  labelled.paragraph.listLabel = labelList(4100, 3);
  VKPDFParaAttributes plain = plainParagraph();
  EXPECT_TRUE(VKPDFParaAttributesMatchB(pdf, &labelled, &plain));
  EXPECT_FALSE(VKPDFParaAttributesMatchB(pdf, &plain, &labelled));
  VKPDFParaAttributes same = plainParagraph();
  // A separate list with equal contents, so the match below cannot come from a shared pointer.
  same.paragraph.listLabel = labelList(4100, 3);
  EXPECT_TRUE(VKPDFParaAttributesMatchB(pdf, &labelled, &same));
  VKPDFParaAttributes otherNumber = plainParagraph();
  otherNumber.paragraph.listLabel = labelList(4100, 4);
  EXPECT_FALSE(VKPDFParaAttributesMatchB(pdf, &labelled, &otherNumber));
  for (VKPDFParaAttributes *record : {&labelled, &same, &otherNumber}) {
    releaseLists(&record->paragraph);
  }

  // Against the stop at 36, 37.5 is 1.5 away and passes, while 38.5 is 2.5 away and fails. A list
  // with fewer stops fails even though the stops it has are equal.
  VKData *first = tabStops({36, 72});
  VKData *near = tabStops({37.5, 72});
  VKData *far = tabStops({38.5, 72});
  VKData *shorter = tabStops({36});
  EXPECT_TRUE(VKPDFTabStopsEqual(nullptr, nullptr));
  EXPECT_FALSE(VKPDFTabStopsEqual(first, nullptr));
  EXPECT_TRUE(VKPDFTabStopsEqual(first, near));
  EXPECT_FALSE(VKPDFTabStopsEqual(first, far));
  EXPECT_FALSE(VKPDFTabStopsEqual(first, shorter));
  // The positions still match within tolerance, so the leader alone makes the lists differ.
  reinterpret_cast<VKPDFTabStop *>(near->bytes())->leader = kVKPDFDotLeader;
  EXPECT_FALSE(VKPDFTabStopsEqual(first, near));
  for (VKData *list : {first, near, far, shorter}) list->release();
}

TEST(VKPDFTextAttributes, ParagraphRecordsOwnTheirCopiesAndEveryLineGetsARun) {
  AttributeContext context;
  VKPDFContext *pdf = context.get();
  VKPDFLineParagraph line{};
  line.largestSize = 12;
  // This is 1.2 times the largest size of 12, so the record is expected to store 0, for automatic
  // leading.
  line.textLeading = 14.4;
  line.carriedWord = 9;
  line.tabStops = tabStops({36});
  line.listLabel = labelList(4100, 1);
  auto *label = reinterpret_cast<VKPDFListLabel *>(line.listLabel->bytes());
  VKPDFPageObject run{};
  // Points the label at a local object. The copy kept in the record must drop the lastRun pointer,
  // because the record can outlive the run.
  label->firstRun = label->lastRun = &run;
  EXPECT_EQ(VKPDFRegisterParaAttributes(pdf, &line, 3), 1);
  ASSERT_EQ(VKPDFParaAttributesCount(pdf), 1);
  // A reference into the record list. It is last read before another record is appended, which may
  // move the list.
  const VKPDFParaAttributes &record = VKPDFParaAttributesList(pdf)[0];
  EXPECT_EQ(record.paragraph.textLeading, 0);  // automatic leading
  ASSERT_NE(record.paragraph.tabStops, nullptr);
  EXPECT_NE(record.paragraph.tabStops, line.tabStops);
  EXPECT_NE(record.paragraph.listLabel, line.listLabel);
  const auto *copied =
      reinterpret_cast<const VKPDFListLabel *>(record.paragraph.listLabel->bytes());
  EXPECT_EQ(copied->objectId, 4100);
  EXPECT_EQ(copied->lastRun, nullptr);

  // The same paragraph settings find the record; each registration with
  // lines adds its own run.
  EXPECT_EQ(VKPDFRegisterParaAttributes(pdf, &line, 2), 1);
  // The line's lists can go now, because the record holds copies of its own.
  releaseLists(&line);
  EXPECT_EQ(VKPDFParaAttributesCount(pdf), 1);
  const std::vector<VKPDFParaStyleRun> runs = context.paraRuns();
  ASSERT_EQ(runs.size(), 2u);
  // Equal neighbours do not merge as character runs do: the counts stay 3 and 2 and are not added
  // up to 5. The carried word is stored with the run.
  EXPECT_EQ(runs[0].count, 3);
  EXPECT_EQ(runs[1].count, 2);
  EXPECT_EQ(runs[1].attributeIndex, 0);
  EXPECT_EQ(runs[1].carriedWord, 9);

  VKPDFLineParagraph negative{};
  negative.largestSize = 10;
  negative.textLeading = -3;
  EXPECT_EQ(VKPDFRegisterParaAttributes(pdf, &negative, 0), 2);
  // Registration is expected to correct the negative leading in the caller's own paragraph, not
  // just in the record.
  EXPECT_EQ(negative.textLeading, 0);
  // Registering zero lines added record 2 but no run, so the block still has the two from before.
  EXPECT_EQ(context.paraRuns().size(), 2u);
}

}  // namespace
