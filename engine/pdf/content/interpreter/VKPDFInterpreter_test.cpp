/*
 * Runs small content streams through the interpreter and checks the page-object records and the
 * state left behind in the reading context. A test has onePageFile build a one-page PDF around its
 * content, with optional page entries, further objects numbered from 10 and catalog entries, and
 * gives it to InterpretedPage, whose kinds(), records() and drawings() show the outcome. The last
 * tests turn to the operator tables: they compare VKPDFFindOperator with a plain walk through the
 * families, and call the EMC handler directly on a page that has already been read.
 */
#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

// What kinds() gives for a page that drew nothing: the two records that frame the page and no
// drawing between them.
const std::vector<int32_t> kStartEnd = {kVKPDFObjectPageStart, kVKPDFObjectPageEnd};

TEST(VKPDFInterpreter, AnEmptyPageYieldsTheStartAndEndRecords) {
  InterpretedPage read(onePageFile(""));
  EXPECT_EQ(read.kinds(), kStartEnd);
  // Indexes count from 0 in list order, and the start record takes a number like any other, so on
  // an empty page the end record has 1.
  EXPECT_EQ(read.records()[0].index, 0);
  EXPECT_EQ(read.records()[1].index, 1);
}

TEST(VKPDFInterpreter, OperatorsWithoutTheirOperandsAreDropped) {
  // "l" after one number has too few; the stroke then paints the moveto
  // alone, which is nothing.
  InterpretedPage read(onePageFile("10 20 m 30 l S"));
  EXPECT_EQ(read.kinds(), kStartEnd);
}

TEST(VKPDFInterpreter, QAndQNestingRestoresTheState) {
  InterpretedPage read(onePageFile("5 w q 7 w q 9 w Q Q 0 0 m 50 50 l S"));
  const std::vector<VKPDFPageObject> drawings = read.drawings();
  // ASSERT leaves the test at once, which the lines below rely on: they index drawings[0], and
  // with an EXPECT they would read from an empty vector.
  ASSERT_EQ(drawings.size(), 1u);
  // The two Q pop in reverse order: the first turns 9 back into 7, the second turns 7 back into
  // the 5 that was set before any q.
  EXPECT_EQ(drawings[0].lineWidth, 5.0);
  // Each q ... Q raises the save counter by one.
  EXPECT_EQ(drawings[0].graphicsStateNumber, 1);
  // No state is left saved; an emptied stack stays for the next q.
  const VKData *saved = read.page->reading->stateStack;
  EXPECT_TRUE(saved == nullptr || saved->count() == 0);
}

TEST(VKPDFInterpreter, AnUnrotatedRectangleFilledIsOneRectangleRecord) {
  InterpretedPage read(onePageFile("10 20 30 40 re f"));
  const std::vector<VKPDFPageObject> drawings = read.drawings();
  ASSERT_EQ(drawings.size(), 1u);
  EXPECT_EQ(drawings[0].kind, kVKPDFObjectRectangle);
  EXPECT_NE(drawings[0].objectFlags & kVKPDFObjectFlagRectangle, 0u);
  EXPECT_NE(drawings[0].paint.flags & kVKPDFPaintFill, 0);
  // Page space: y grows downwards from the page's top (height 100).
  EXPECT_DOUBLE_EQ(drawings[0].bounds.left, 10);
  EXPECT_DOUBLE_EQ(drawings[0].bounds.right, 40);
  // The rectangle's upper edge lies at 20 + 40 = 60 in user space, so top is 100 - 60 = 40; its
  // lower edge at 20 gives bottom 100 - 20 = 80.
  EXPECT_DOUBLE_EQ(drawings[0].bounds.top, 40);
  EXPECT_DOUBLE_EQ(drawings[0].bounds.bottom, 80);
}

}  // namespace

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

TEST(VKPDFInterpreter, OperandsAreNumbersPushedSinceThePreviousOperator) {
  struct Case {
    const char *content;
    double lineWidth;
  };
  // In the third case w finds no operand and is dropped, so the 5 of the first w stays in force;
  // had the 7 outlived q, the width would be 7.
  const Case cases[] = {
      {"+5 w 0 0 m 10 10 l S", 5},       // a leading plus sign is a number
      {"5 /Name w 0 0 m 10 10 l S", 5},  // a name between keeps the numbers
      {"5 w 7 q w 0 0 m 10 10 l S", 5},  // q took the 7 away from w
  };
  for (const Case &test : cases) {
    InterpretedPage read(onePageFile(test.content));
    const std::vector<VKPDFPageObject> drawings = read.drawings();
    ASSERT_EQ(drawings.size(), 1u) << test.content;
    EXPECT_EQ(drawings[0].lineWidth, test.lineWidth) << test.content;
  }
}

TEST(VKPDFInterpreter, OperandsReadAsTheNumberParserReadsTheirText) {
  // Plain decimals are read from the operand's units in one pass; every
  // other number text goes through the parser. Both must give the same
  // double, to the last bit, for the line width set with it.
  // (Widths above 800 are cut to 800 when the stroke is recorded.)
  const char *const texts[] = {"5",
                               "0.25",
                               "-12.5",
                               ".5",
                               "3.",
                               "-.75",
                               "0.1",
                               "1.005",
                               "72.00001",
                               "-0",
                               "000123.4500",
                               "799.999999999999",
                               "0.123456789012345",
                               "0.1234567890123456",
                               "0.0000000000000001",
                               "1.2.3",
                               "--5",
                               "5-3",
                               "1,5",
                               "+7.5",
                               "-",
                               ".",
                               "0.000000000000000000000000000000001234",
                               "-5-",
                               "5..",
                               "12.5.",
                               "-.",
                               "1.2,",
                               "+-5",
                               "0.",
                               "-0.0",
                               "5.-",
                               "123.456789012345",
                               "1.23456789012345678",
                               "0.0000000000012345",
                               "00000000000000000000000000000000000000007"};
  // Has to stay equal to kVKPDFOperandMaxLength, the text an operand slot can hold. The last text
  // shows the effect: its 7 stands past the 34th unit, so only zeros are left to parse.
  constexpr size_t kKeptUnits = 34;
  for (const char *text : texts) {
    // The content has no cm, so the stroke's scale is 1 and the recorded width is the operand's
    // own value.
    InterpretedPage read(onePageFile(std::string(text) + " w 0 0 m 10 10 l S"));
    const std::vector<VKPDFPageObject> drawings = read.drawings();
    ASSERT_EQ(drawings.size(), 1u) << text;
    // A leading "+" is dropped when the number is pushed, and an operand
    // keeps its first 34 units.
    const std::string kept = std::string(text[0] == '+' ? text + 1 : text).substr(0, kKeptUnits);
    // Only one plus sign is taken off, so "+-5" is expected to read as the parser reads "-5".
    const double expected = VKParseDouble(kept.c_str());
    // The bytes are compared because == would call 0.0 and -0.0 equal and would hide nothing else
    // but that difference, which "-0" and "-0.0" are there to show.
    EXPECT_EQ(std::memcmp(&drawings[0].lineWidth, &expected, sizeof expected), 0)
        << text << ": " << drawings[0].lineWidth << " against " << expected;
  }
}

TEST(VKPDFInterpreter, OnlyTheFirst32NumbersAreKept) {
  std::string content;
  const char *matrix[] = {"2", "0", "0", "2", "0", "0"};
  // Pushes the matrix 2 0 0 2 0 0 and then 34 nines. If the slots were reused in a ring, numbers
  // 33 to 40 would land in slots 0 to 7 and cm would read nines instead of the matrix.
  for (int index = 0; index < 40; ++index)
    content += std::string(index < 6 ? matrix[index] : "9") + " ";
  content += "cm 0 0 10 10 re f";
  InterpretedPage read(onePageFile(content));
  const std::vector<VKPDFPageObject> drawings = read.drawings();
  ASSERT_EQ(drawings.size(), 1u);
  // The rectangle is 10 wide in user space and the kept matrix doubles it, giving 20.
  EXPECT_DOUBLE_EQ(drawings[0].bounds.right - drawings[0].bounds.left, 20);
}

TEST(VKPDFInterpreter, EndstreamEndsTheContent) {
  // The content after the token is well formed and would draw a second line, so a count of 1 shows
  // that reading stopped there.
  InterpretedPage read(onePageFile("0 0 m 10 10 l S endstream 0 0 m 20 20 l S"));
  EXPECT_EQ(read.drawings().size(), 1u);
}

TEST(VKPDFInterpreter, QWithoutQDoesNothing) {
  // Two q meet three Q: the first Q brings back width 3, the second the start value 1, and the
  // third finds nothing saved and must leave that value alone.
  InterpretedPage read(onePageFile("q 3 w q Q Q Q 0 0 m 10 10 l S"));
  ASSERT_EQ(read.drawings().size(), 1u);
  EXPECT_EQ(read.drawings()[0].lineWidth, 1.0);
}

TEST(VKPDFInterpreter, TextArraysLeaveTheDashPatternAlone) {
  // The TJ array contains the number 5, which must not reach the dash in force: the first line is
  // still stroked with the 3 and 2 that d took before the text.
  InterpretedPage read(
      onePageFile("[3 2] 0 d BT [(a) 5 (b)] TJ ET 0 0 m 10 10 l S [6 2] 1 d 0 0 m 20 20 l S"));
  std::vector<VKPDFPageObject> drawings;
  for (const VKPDFPageObject &record : read.drawings()) {
    // The text shown by TJ can be among the drawings too; leaving it out makes positions 0 and 1
    // the two stroked lines.
    if (record.kind != kVKPDFObjectText) drawings.push_back(record);
  }
  ASSERT_EQ(drawings.size(), 2u);
  ASSERT_NE(drawings[0].dashPattern, nullptr);
  // The pattern is held as raw bytes in a data object, with the VKPDFDashPattern at their start,
  // hence the cast.
  const auto *dash = reinterpret_cast<const VKPDFDashPattern *>(drawings[0].dashPattern->bytes());
  EXPECT_EQ(dash->count, 2);
  EXPECT_EQ(dash->lengths[0], 3);
  EXPECT_EQ(dash->lengths[1], 2);
  EXPECT_EQ(drawings[0].lineStyle, kVKPDFLineDashed);
  // Lengths 6 and 2 are classed as long dashes, where 3 and 2 above gave the ordinary dashed
  // style.
  EXPECT_EQ(drawings[1].lineStyle, kVKPDFLineLongDashed);
}

TEST(VKPDFInterpreter, PathCases) {
  {
    // A rectangle under a CTM turned by 30 degrees: a path through its
    // turned corners, with their bounds.
    InterpretedPage read(onePageFile("0.8660254 0.5 -0.5 0.8660254 50 50 cm 0 0 20 10 re f"));
    const std::vector<VKPDFPageObject> drawings = read.drawings();
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_EQ(drawings[0].kind, kVKPDFObjectPath);
    // Measured from the origin at 50 50, the turned corners run in x from -10 * 0.5 = -5 to 20 *
    // 0.866 = 17.32, about 22.32 in all, and in y from 0 to 10 + 8.66 = 18.66.
    EXPECT_NEAR(drawings[0].bounds.right - drawings[0].bounds.left, 20 * 0.8660254 + 10 * 0.5,
                1e-6);
    EXPECT_NEAR(drawings[0].bounds.bottom - drawings[0].bounds.top, 20 * 0.5 + 10 * 0.8660254,
                1e-6);
    EXPECT_NEAR(read.page->reading->currentObject.rotation, 0, 1e-9);  // reset after the emission
  }
  {
    // A line of zero height filled after it was stroked: the fill joins the
    // stroked record.
    InterpretedPage read(onePageFile("0 50 m 100 50 l S 0 50 m 100 50 l f"));
    const std::vector<VKPDFPageObject> drawings = read.drawings();
    // A separate record for the fill would make this 2; instead one record carries both paint
    // flags.
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_NE(drawings[0].paint.flags & kVKPDFPaintStroke, 0);
    EXPECT_NE(drawings[0].paint.flags & kVKPDFPaintFill, 0);
  }
  {
    // W n: no object; the clip records its kind.
    InterpretedPage read(onePageFile("10 10 50 50 re W n"));
    EXPECT_TRUE(read.drawings().empty());
    // Comparing with the whole mask asks for each bit of kVKPDFClipRectangle, where a test against
    // 0 would accept one of several.
    EXPECT_EQ(read.page->reading->graphicsState.clipFlags & kVKPDFClipRectangle,
              kVKPDFClipRectangle);
    // n ends the path without painting it, so the path list is gone while the clip made from it
    // lives on in the graphics state.
    EXPECT_EQ(read.page->reading->paths, nullptr);
  }
  {
    // B fills and strokes; a curve makes a path record with its points in
    // page space.
    InterpretedPage read(onePageFile("0 0 m 0 50 50 50 50 50 c h B"));
    const std::vector<VKPDFPageObject> drawings = read.drawings();
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_EQ(drawings[0].kind, kVKPDFObjectPath);
    EXPECT_EQ(drawings[0].paint.flags & (kVKPDFPaintStroke | kVKPDFPaintFill),
              kVKPDFPaintStroke | kVKPDFPaintFill);
    // The curve reaches from y 0 to y 50 in user space, which on a page 100 high becomes 100 for
    // the bottom and 50 for the top.
    EXPECT_DOUBLE_EQ(drawings[0].bounds.top, 50);
    EXPECT_DOUBLE_EQ(drawings[0].bounds.bottom, 100);
  }
  {
    // Strokes are scaled by the CTM and capped at 800.
    InterpretedPage read(onePageFile("2 0 0 2 0 0 cm 3 w 0 0 m 10 0 l S 1000 w 0 0 m 10 0 l S"));
    const std::vector<VKPDFPageObject> drawings = read.drawings();
    ASSERT_EQ(drawings.size(), 2u);
    // 3 times the scale of 2.
    EXPECT_DOUBLE_EQ(drawings[0].lineWidth, 6);
    // 1000 becomes 2000 under the scale and is then cut to 800. The cap comes after the scaling;
    // the other way round the width would be 1600.
    EXPECT_DOUBLE_EQ(drawings[1].lineWidth, 800);
  }
}

TEST(VKPDFInterpreter, ContentAfterAHiddenGroupIsVisibleAgain) {
  const std::string file = onePageFile("/OC /oc1 BDC 0 0 m 10 10 l S EMC 0 0 m 20 20 l S",
                                       "/Resources << /Properties << /oc1 10 0 R >> >>",
                                       {"<< /Type /OCG /Name (Hidden) >>"},
                                       "/OCProperties << /OCGs [10 0 R] /D << /OFF [10 0 R] >> >>");
  InterpretedPage read(file);
  const std::vector<VKPDFPageObject> drawings = read.drawings();
  // The line inside the hidden group is recorded as well: hiding is expressed through the layer
  // the record names, not by leaving the record out.
  ASSERT_EQ(drawings.size(), 2u);
  EXPECT_NE(drawings[0].layerId, 0);
  EXPECT_EQ(read.layerName(drawings[0].layerId), "Hidden");
  // The state is read after the whole content has run, so it shows what EMC put back; 0 goes with
  // content that is not hidden.
  EXPECT_EQ(read.page->reading->graphicsState.properties.visibility, 0);
  // Layer id 0 means that the record belongs to no layer.
  EXPECT_EQ(drawings[1].layerId, 0);
}

TEST(VKPDFInterpreter, GroupsOfOneNameShownAndHiddenKeepTheirOwnVisibility) {
  // Objects 10 and 11 are both named One, 10 shown and 11 hidden; 12 is in
  // both lists and so hidden.
  const std::string file = onePageFile(
      "/OC /a BDC 0 0 m 10 10 l S EMC /OC /b BDC 0 0 m 20 20 l S EMC "
      "/OC /a BDC 0 0 m 30 30 l S EMC /OC /c BDC 0 0 m 40 40 l S EMC",
      "/Resources << /Properties << /a 10 0 R /b 11 0 R /c 12 0 R >> >>",
      {"<< /Type /OCG /Name (One) >>", "<< /Type /OCG /Name (One) >>",
       "<< /Type /OCG /Name (Both) >>"},
      "/OCProperties << /OCGs [10 0 R 11 0 R 12 0 R] /D << /ON [10 0 R 12 0 R] /OFF [11 0 R "
      "12 0 R] >> >>");
  InterpretedPage read(file);
  const std::vector<VKPDFPageObject> drawings = read.drawings();
  ASSERT_EQ(drawings.size(), 4u);
  EXPECT_EQ(read.layerName(drawings[0].layerId), "One");
  EXPECT_EQ(read.layerName(drawings[1].layerId), "One");
  // Equal names do not make one layer: objects 10 and 11 get an id each. Opening object 10 again
  // through /a gives its first id back, as the next check shows.
  EXPECT_NE(drawings[0].layerId, drawings[1].layerId);
  EXPECT_EQ(drawings[2].layerId, drawings[0].layerId);
  EXPECT_TRUE(read.layerVisible(drawings[0].layerId));
  EXPECT_FALSE(read.layerVisible(drawings[1].layerId));
  EXPECT_EQ(read.layerName(drawings[3].layerId), "Both");
  EXPECT_FALSE(read.layerVisible(drawings[3].layerId));
}

TEST(VKPDFInterpreter, APropertyListWithoutAGroupInsideAHiddenGroupStaysHidden) {
  const std::string file =
      onePageFile("/OC /oc1 BDC /Span /mc0 BDC 0 0 m 10 10 l S EMC 0 0 m 20 20 l S EMC",
                  "/Resources << /Properties << /oc1 10 0 R /mc0 11 0 R >> >>",
                  {"<< /Type /OCG /Name (Hidden) >>", "<< /Title (Caption) >>"},
                  "/OCProperties << /OCGs [10 0 R] /D << /OFF [10 0 R] >> >>");
  InterpretedPage read(file);
  const std::vector<VKPDFPageObject> drawings = read.drawings();
  ASSERT_EQ(drawings.size(), 2u);
  EXPECT_EQ(read.layerName(drawings[0].layerId), "Hidden");
  // The inner EMC closes only the Span, so the second line is still inside the group. Since the
  // Span's property list names no layer, opening and closing it must leave the layer id as it was.
  EXPECT_EQ(drawings[1].layerId, drawings[0].layerId);
}

}  // namespace

namespace {

// The entry a walk through every family in order finds: the first family
// naming the operator keeps it.
const VKPDFOperator *operatorByWalk(const std::string &name) {
  // The order decides which entry wins when two families share a name, so it has to match the
  // precedence that VKPDFFindOperator gives them.
  const VKPDFOperatorFamily families[] = {
      VKPDFGraphicsStateOperators(), VKPDFPathOperators(),    VKPDFColourOperators(),
      VKPDFTextOperators(),          VKPDFXObjectOperators(), VKPDFInlineImageOperators(),
      VKPDFMarkedContentOperators()};
  for (const VKPDFOperatorFamily &family : families) {
    for (int32_t index = 0; index < family.count; ++index) {
      // Returns the address inside the family's own table. The tests compare these pointers, so
      // they check that the lookup finds the very same entry and not merely one with an equal
      // name.
      if (name == family.operators[index].name) return &family.operators[index];
    }
  }
  return nullptr;
}

// Builds a token as the lookup takes it, with unused units left at zero. The length is not checked
// against the token's capacity, so callers must pass short text.
VKUniStr1024 tokenOf(const std::u16string &units) {
  VKUniStr1024 token = {};
  token.count = static_cast<uint32_t>(units.size());
  for (size_t index = 0; index < units.size(); ++index) token.units[index] = units[index];
  return token;
}

TEST(VKPDFInterpreter, OperatorLookupFindsWhatAWalkThroughTheFamiliesFinds) {
  std::vector<std::string> names;
  const VKPDFOperatorFamily families[] = {
      VKPDFGraphicsStateOperators(), VKPDFPathOperators(),    VKPDFColourOperators(),
      VKPDFTextOperators(),          VKPDFXObjectOperators(), VKPDFInlineImageOperators(),
      VKPDFMarkedContentOperators()};
  for (const VKPDFOperatorFamily &family : families) {
    for (int32_t index = 0; index < family.count; ++index)
      names.push_back(family.operators[index].name);
  }
  // Without this the comparison below could pass on empty tables, where both sides find nothing
  // for each name.
  ASSERT_GT(names.size(), 50u);
  // Near misses: prefixes, extensions, case changes and unknown names.
  for (const std::string name :
       {"", "x", "qq", "Tjx", "tj", "BT ", "scnx", "EMCX", "true", "ID", "EI"})
    names.push_back(name);
  // The near misses are not assumed to be unknown: the walk decides what is expected for them,
  // just as it does for the real names.
  for (const std::string &name : names) {
    const VKUniStr1024 token = tokenOf(std::u16string(name.begin(), name.end()));
    EXPECT_EQ(VKPDFFindOperator(&token), operatorByWalk(name)) << "'" << name << "'";
  }
  // Every name of one or two ASCII units.
  for (char16_t first = 1; first < 0x80; ++first) {
    // A second unit of 0 stands for a name of one unit, so the loops try 127 * 128 = 16256 tokens.
    for (char16_t second = 0; second < 0x80; ++second) {
      std::u16string units(1, first);
      if (second != 0) units.push_back(second);
      const VKUniStr1024 token = tokenOf(units);
      // ASSERT ends the test at the first mismatch, so a broken lookup does not report thousands
      // of them.
      ASSERT_EQ(VKPDFFindOperator(&token), operatorByWalk(std::string(units.begin(), units.end())))
          << static_cast<int>(first) << " " << static_cast<int>(second);
    }
  }
  // A unit past ASCII never names an operator; a NUL unit ends the name.
  const VKUniStr1024 wide = tokenOf(u"T\u00e9");
  EXPECT_EQ(VKPDFFindOperator(&wide), nullptr);
  // The length 3 is given because the string would otherwise end at the NUL. The token therefore
  // counts three units, and the lookup itself has to stop after "q".
  const VKUniStr1024 nul = tokenOf(std::u16string(u"q\0x", 3));
  EXPECT_EQ(VKPDFFindOperator(&nul), operatorByWalk("q"));
}

TEST(VKPDFInterpreter, EMCClosesTheLastMarkedContentRecordWithTheObjectsSoFar) {
  InterpretedPage read(onePageFile("0 0 m 10 10 l S 0 0 m 20 20 l S"));
  const int64_t emitted = VKPDFPageObjectCount(read.page->objects);
  // The count must differ from the 1 stored in the first record below, or the checks could not
  // tell an overwritten value from a kept one.
  ASSERT_GT(emitted, 2);
  const VKPDFOperator *emc = operatorByWalk("EMC");
  ASSERT_NE(emc, nullptr);
  // Without a record list EMC keeps none.
  emc->handler(read.context, read.page, 0);
  EXPECT_EQ(read.page->markedContentRecords, nullptr);
  read.page->markedContentRecords = new VKData(sizeof(VKPDFMarkedContentRecord), 2, 0, 2, true);
  auto *records =
      reinterpret_cast<VKPDFMarkedContentRecord *>(read.page->markedContentRecords->bytes());
  // A marker value for the earlier record, which shows whether EMC writes to any record but the
  // last.
  records[0].objectCount = 1;
  emc->handler(read.context, read.page, 0);
  EXPECT_EQ(records[0].objectCount, 1);
  // The last record takes the number of page objects at the time of the call, which includes the
  // page's start and end records because the content has already been read.
  EXPECT_EQ(records[1].objectCount, emitted);
}

}  // namespace
