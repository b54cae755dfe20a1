// Names of generated character, bullet, numbering and paragraph styles.

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/testing/VKPDFGeneratedStylesTesting.h"

namespace {

using ardix::testing::charRecord;
using ardix::testing::GeneratedStylesDocument;
using ardix::testing::paraRecord;
using ardix::testing::text;

// Pins the exact text of generated character and paragraph style names, comparing whole strings.
// Each test builds its own document, and the helpers below pass a record to the naming functions
// and turn the result into a std::string. The criteria bits and the style counters live in the
// context's reconstruction state, so each name moves a counter on and the expected numbers depend
// on the order of calls within a test. Naming stores no style: a number counts as taken only when
// a test adds a style of that name to the family.
std::string charName(VKPDFContext *context, const VKPDFCharAttributes &record) {
  VKUniStr1024 name;
  VKPDFCharStyleName(context, &record, &name);
  return text(name);
}

// Paragraph names draw on paraStyleCount alone, so calls to charName do not shift the numbers
// expected here.
std::string paraName(VKPDFContext *context, const VKPDFParaAttributes &record) {
  VKUniStr1024 name;
  VKPDFParaStyleName(context, &record, &name);
  return text(name);
}

// The user's language for one test.
struct LanguageScope {
  // The old language is read in the initialiser, before the body replaces it; read any later, it
  // would be lost. The destructor then restores it however the block is left, so later tests see
  // the language they expect.
  explicit LanguageScope(int32_t language) : saved(VKLanguageType()) {
    VKSetLanguageType(language);
  }
  ~LanguageScope() { VKSetLanguageType(saved); }
  int32_t saved;
};

// Adds a character style of the given name to the document's family.
void addNamedStyle(VKDocumentDataRec *document, int32_t id, const char *name) {
  auto *family = dynamic_cast<VKStylesGroup *>(document->characterStyleGroup);
  // A failed fatal assertion leaves only this helper. The calling test runs on without the style,
  // so its name checks would then fail as well.
  ASSERT_NE(family, nullptr);
  auto style = VKRef<VKStyle>::adopt(new VKStyle());
  style->record.Self = id;
  style->record.Name = VKRef<VKString>::adopt(new VKString(name));
  family->record.styles->setObjectForKey(style.get(), id, 0, 0);
}

TEST(VKPDFCharStyleName, NamesShowFontSizeColourAndShift) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  const int32_t paper = document.paperIndex();
  const int32_t black = document.blackIndex();
  const int32_t other = document.colorIndex("Sky Blue");
  // appendFillColor copies the name stored in the colour entry, so the expected text is built from
  // that name and not from the string given to colorIndex.
  const std::string otherName = document.entryName(other);
  ASSERT_GE(paper, 0);
  ASSERT_GE(black, 0);
  ASSERT_GE(other, 0);
  struct Case {
    const char *font;
    double size;
    int32_t color;  // colour-list index; -1 no fill
    // A fraction: 1 is full tint and prints no percentage, while 0.4 prints as 40%.
    double tint;
    // In points; 0 leaves the baseline shift out of the name.
    double shift;
    std::string expected;
  };
  // The order matters, because the counter runs from 01 to 05 across the rows. Black at full tint
  // gives no colour item, but black at 0.5 does; paper is named even at full tint. An empty font
  // name shows as a question mark.
  const std::vector<Case> cases = {
      {"Helvetica", 12, -1, 1, 0, "CharStyle01 Font=Helvetica, Size=12 pt"},
      {"Helvetica", 12, black, 1, 0, "CharStyle02 Font=Helvetica, Size=12 pt"},
      {"", 9.5, paper, 1, 0, "CharStyle03 Font=?, Size=9.5 pt, Color=[Paper]"},
      {"Helvetica", 10, black, 0.5, 0, "CharStyle04 Font=Helvetica, Size=10 pt, Color=[Black] 50%"},
      {"Times-Roman", 8, other, 0.4, 3.5,
       "CharStyle05 Font=Times-Roman, Size=8 pt, Color=" + otherName +
           " 40%, Baseline Shift=3.5 pt"},
  };
  for (const Case &item : cases) {
    VKPDFCharAttributes record = charRecord(item.font, item.size);
    if (item.color >= 0) document.setFill(&record, item.color, item.tint);
    record.baselineShift = item.shift;
    EXPECT_EQ(charName(context, record), item.expected);
  }
  // These four calls only use up numbers 06 to 09, so that the next name shows the leading zero
  // dropped from 10 on.
  for (int number = 6; number <= 9; ++number) charName(context, charRecord("F", 1));
  EXPECT_EQ(charName(context, charRecord("F", 1)), "CharStyle10 Font=F, Size=1 pt");
}

TEST(VKPDFCharStyleName, CriteriaDecideTheItems) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  VKPDFCharAttributes record = charRecord("Helvetica", 12);
  document.setFill(&record, document.paperIndex(), 1);
  // The shift is tested against zero and not for being positive, so a negative one is named with
  // its sign.
  record.baselineShift = -2;
  // The naming code tests no bit 0x1. The font is written whatever the criteria are, while size,
  // paper fill and shift drop out with their bits.
  context->reconstruction->styleCriteria = 0x1;
  EXPECT_EQ(charName(context, record), "CharStyle01 Font=Helvetica");
  context->reconstruction->styleCriteria = 0x1 | 0x200;
  EXPECT_EQ(charName(context, record), "CharStyle02 Font=Helvetica, Baseline Shift=-2 pt");
}

TEST(VKPDFCharStyleName, ListLabelsGetBulletAndNumberingNames) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  VKPDFCharAttributes bullet = charRecord("Symbol", 10);
  bullet.attributeFlags = 1 << kVKPDFAttrListKindShift;
  VKPDFCharAttributes number = charRecord("Helvetica", 9);
  // List kind 2 selects the numbering prefix and counter; any other nonzero kind takes the bullet
  // ones.
  number.attributeFlags = 2 << kVKPDFAttrListKindShift;
  EXPECT_EQ(charName(context, bullet), "BulletStyle01 Font=Symbol, Size=10 pt");
  EXPECT_EQ(charName(context, number), "NumberingStyle01 Font=Helvetica, Size=9 pt");
  EXPECT_EQ(charName(context, bullet), "BulletStyle02 Font=Symbol, Size=10 pt");
  EXPECT_EQ(charName(context, charRecord("Helvetica", 9)), "CharStyle01 Font=Helvetica, Size=9 pt");
  context->reconstruction->styleCriteria &= ~0x20u;
  // The record still carries list kind 2, but without bit 0x20 it is named as plain text and takes
  // the next CharStyle number, leaving the numbering counter at 1.
  EXPECT_EQ(charName(context, number), "CharStyle02 Font=Helvetica, Size=9 pt");
  EXPECT_EQ(context->reconstruction->bulletStyleCount, 2);
  EXPECT_EQ(context->reconstruction->numberingStyleCount, 1);
}

TEST(VKPDFCharStyleName, NumbersAnExistingNameBeginsWithAreSkipped) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  // A style named "C" is a prefix of every generated name but takes none.
  addNamedStyle(document.data(), 60001, "C");
  // Names are compared with ASCII letters in capitals, so this lower-case name takes number 01.
  // The first call therefore moves on to 02; the second finds 03 taken and ends at 04.
  addNamedStyle(document.data(), 60002, "charstyle01 Font=Courier");
  addNamedStyle(document.data(), 60003, "CharStyle03 Font=Times");
  addNamedStyle(document.data(), 60004, "BulletStyle01");
  EXPECT_EQ(charName(context, charRecord("A", 10)), "CharStyle02 Font=A, Size=10 pt");
  EXPECT_EQ(charName(context, charRecord("A", 10)), "CharStyle04 Font=A, Size=10 pt");
  VKPDFCharAttributes bullet = charRecord("Symbol", 10);
  bullet.attributeFlags = 1 << kVKPDFAttrListKindShift;
  // "BulletStyle01" lacks the blank, so it does not begin with "BulletStyle01 ".
  EXPECT_EQ(charName(context, bullet), "BulletStyle01 Font=Symbol, Size=10 pt");
}

TEST(VKPDFCharStyleName, TheNumberIsKeptAfterTenThousandTries) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  char name[32];
  for (int number = 1; number <= 10001; ++number) {
    // The zero padding matches the generated prefix, and the blank before the x is needed: without
    // it no name would begin with the numbered text and no number would be taken.
    std::snprintf(name, sizeof name, "CharStyle%02d x", number);
    addNamedStyle(document.data(), 100000 + number, name);
  }
  // All numbers from 1 to 10000 are taken, yet the last try returns before the name test and keeps
  // 10000. The next call starts at 10001, finds it taken and settles on 10002.
  EXPECT_EQ(charName(context, charRecord("A", 10)), "CharStyle10000 Font=A, Size=10 pt");
  EXPECT_EQ(context->reconstruction->charStyleCount, 10000);
  EXPECT_EQ(charName(context, charRecord("A", 10)), "CharStyle10002 Font=A, Size=10 pt");
}

TEST(VKPDFParaStyleName, NamesShowLeadingAlignmentIndentsAndDropCaps) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  // Leading 12 equals 1.2 times size 10, which reads as Auto, just as a leading of 0 does.
  VKPDFParaAttributes autoLeading = paraRecord(10, 12);
  VKPDFParaAttributes zeroLeading = paraRecord(10, 0);
  // The comparison with 1.2 times the size is exact. In double arithmetic 1.2 * 12 comes out just
  // below 14.4, so this leading is printed as a number and not as Auto.
  VKPDFParaAttributes centred = paraRecord(12, 14.4);
  centred.paragraph.alignment = 1;
  centred.paragraph.leftIndent = 12;
  VKPDFParaAttributes everything = paraRecord(12, 18);
  everything.paragraph.alignment = 4;
  // Measures are rounded to one decimal, so 7.26 shows as 7.3, and a whole value such as 3 shows
  // none.
  everything.paragraph.leftIndent = 7.26;
  everything.paragraph.firstLineIndent = -7.26;
  everything.paragraph.rightIndent = 3;
  everything.paragraph.dropCap = {1, 30, 0, 1, 3, 12};
  VKPDFParaAttributes unknownAlignment = paraRecord(12, 0);
  // Alignment 0 would leave the item out; a nonzero value without a word of its own falls back to
  // Left.
  unknownAlignment.paragraph.alignment = 9;
  EXPECT_EQ(paraName(context, autoLeading), "ParaStyle01 Leading=Auto");
  EXPECT_EQ(paraName(context, zeroLeading), "ParaStyle02 Leading=Auto");
  EXPECT_EQ(paraName(context, centred),
            "ParaStyle03 Leading=14.4 pts, Align=Centered, LeftIndent=12 pt");
  EXPECT_EQ(paraName(context, everything),
            "ParaStyle04 Leading=18 pts, Align=Justified, LeftIndent=7.3 pt, FirstLine=-7.3 pt, "
            "RightIndent=3 pt, DropCaps=1");
  EXPECT_EQ(paraName(context, unknownAlignment), "ParaStyle05 Leading=Auto, Align=Left");
  // Without the leading item the first item still begins with its separator.
  context->reconstruction->styleCriteria &= ~0x4000u;
  EXPECT_EQ(paraName(context, centred), "ParaStyle06 , Align=Centered, LeftIndent=12 pt");
}

TEST(VKPDFStyleNames, WordsComeInTheUsersLanguage) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  // The paper swatch was named when the document was set up.
  VKPDFCharAttributes record = charRecord("Helvetica", 12);
  document.setFill(&record, document.paperIndex(), 1);
  {
    LanguageScope french(kVKLanguageFrench);
    // Only the words from the language tables change. The CharStyle prefix and the unit are fixed
    // text, whereas the numbering prefix below is translated too.
    EXPECT_EQ(charName(context, record),
              "CharStyle01 Police=Helvetica, Size=12 pt, Couleur=[Paper]");
    record.attributeFlags = 2 << kVKPDFAttrListKindShift;
    EXPECT_EQ(charName(context, record),
              "StyleNum\u00E9rotation01 Police=Helvetica, Size=12 pt, Couleur=[Paper]");
  }
  {
    LanguageScope german(kVKLanguageGerman);
    VKPDFParaAttributes paragraph = paraRecord(10, 0);
    paragraph.paragraph.alignment = 3;
    paragraph.paragraph.firstLineIndent = 10;
    EXPECT_EQ(paraName(context, paragraph),
              "ParaStyle01 Gesamth\u00F6he=Auto, Ausrichten=Erzw. Blocksatz, Erste Zeile=10 pt");
  }
  {
    LanguageScope spanish(kVKLanguageSpanish);
    VKPDFParaAttributes paragraph = paraRecord(10, 0);
    paragraph.paragraph.firstLineIndent = 10;
    // The number is 02 because the German name above came from the same document and moved the
    // same counter.
    EXPECT_EQ(paraName(context, paragraph),
              "ParaStyle02 Interlineado=Auto, Primera l\u00EDnea=10 pt");
  }
}

TEST(VKPDFStyleNames, NullArgumentsGiveEmptyNames) {
  GeneratedStylesDocument document;
  VKUniStr1024 name;
  VKUniStrSetCString(&name, "old");
  // The name is cleared before the other arguments are checked, so a caller never keeps the old
  // text, and no number is used up.
  VKPDFCharStyleName(document.context(), nullptr, &name);
  EXPECT_EQ(name.count, 0u);
  VKUniStrSetCString(&name, "old");
  VKPDFParaStyleName(nullptr, nullptr, &name);
  EXPECT_EQ(name.count, 0u);
  VKPDFCharAttributes record = charRecord("A", 1);
  // A null name returns before anything else is read; the check is that the call comes back.
  VKPDFCharStyleName(document.context(), &record, nullptr);
}

}  // namespace
