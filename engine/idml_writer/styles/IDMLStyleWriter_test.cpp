/*
 * Tests the styles part by building a document record, adding styles with fixed ids, writing the
 * whole part and searching the resulting text. Most tests start from the fixture, which fills in
 * the defaults first, so added styles stand beside the built-in ones. The target version passed to
 * the fixture decides which attributes are expected. Each written part that depends on the fixture
 * is checked for well-formed XML before its text is searched, and against the schema where the
 * validator can run.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/StyleTestSupport.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStyleLists.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/model/swatches/VKStockColor.h"

namespace {

using ardix::testing::addStyle;
using ardix::testing::contains;
using ardix::testing::startTag;
using ardix::testing::WriterWithStream;

// The returned reference takes over the new string, so callers can assign it straight to a record
// field.
VKRef<VKString> text(const char *value) { return VKRef<VKString>::adopt(new VKString(value)); }

// Holds a writer, its output stream and a document filled with defaults. Tests change the record
// first and call write afterwards, since the text is produced from the record's state at that
// moment.
struct StylesFixture {
  explicit StylesFixture(int32_t target = 0) : subject(target) {
    // The defaults go in before the stock styles and swatches are created, and both before a test
    // adds anything, so that the root groups and built-in ids exist when tests ask for them.
    VKInitDocumentDefaults(subject.record());
    VKCreateDefaultStylesAndSwatches(subject.record(), 0);
  }
  std::string write() {
    subject.writer->styleWriter->writeStylesXML();
    return subject.output();
  }
  VKDocumentDataRec *record() { return subject.record(); }
  // Styles added with this id as parent stand at the top level of their family; those added under
  // a group's id get that group in their names.
  int32_t rootOf(VKObject *family) { return VKStyleFamily(family)->record.rootGroupID; }
  WriterWithStream subject;
};

TEST(StylesTest, WritesTheDefaultStylesTOCStyleAndTrapPresets) {
  StylesFixture fixture;
  const std::string part = fixture.write();
  // An assertion rather than an expectation: text searches in a broken part would only add
  // misleading failures.
  ASSERT_TRUE(ardix::testing::isWellFormed(part));
  EXPECT_TRUE(contains(part, "<CharacterStyle Self=\"CharacterStyle/$ID/[No character style]\""));
  // The normal style has no other successor, so its NextStyle is its own reference.
  EXPECT_TRUE(contains(part,
                       "<ParagraphStyle Self=\"ParagraphStyle/$ID/NormalParagraphStyle\" "
                       "Name=\"$ID/NormalParagraphStyle\" Imported=\"false\" "
                       "NextStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\""));
  EXPECT_TRUE(contains(part, "<TableStyle Self=\"TableStyle/$ID/[Basic Table]\""));
  EXPECT_TRUE(contains(part, "<TableStyle Self=\"TableStyle/$ID/[No table style]\" "));
  // The closing mark is part of the expected text, so this also checks that the root cell style is
  // an empty element.
  EXPECT_TRUE(contains(
      part,
      "<CellStyle Self=\"CellStyle/$ID/[None]\" AppliedParagraphStyle=\"ParagraphStyle/$ID/[No "
      "paragraph style]\" Name=\"$ID/[None]\" />"));
  for (const char *name :
       {"[None]", "[Normal Graphics Frame]", "[Normal Text Frame]", "[Normal Grid]"}) {
    // Name is looked for within the start tag alone, so other attributes may stand between Self
    // and Name without breaking the test.
    const std::string start =
        startTag(part, std::string("<ObjectStyle Self=\"ObjectStyle/$ID/") + name + "\"");
    EXPECT_TRUE(contains(start, std::string(" Name=\"$ID/") + name + "\"")) << name;
  }
  // The leading tab pins the indentation of a top-level style in the part.
  EXPECT_TRUE(
      contains(part,
               "\t<TOCStyle Self=\"TOCStyle/$ID/DefaultTOCStyleName\" "
               "TitleStyle=\"ParagraphStyle/$ID/[No paragraph style]\" Title=\"Contents\""));
  EXPECT_TRUE(contains(part, "NumberedParagraphs=\"IncludeFullParagraph\" />\n"));
  EXPECT_TRUE(
      contains(part,
               "<TrapPreset Self=\"TrapPreset/$ID/k[No Trap Preset]\" "
               "Name=\"$ID/k[No Trap Preset]\" DefaultTrapWidth=\"0.25\" BlackWidth=\"0.5\""));
  EXPECT_TRUE(contains(part, "TrapPreset/$ID/kDefaultTrapStyleName"));
  EXPECT_TRUE(contains(part, "BlackDensity=\"1.6\""));
  // Schema validation is skipped where it cannot run, so the test still passes there on the text
  // checks alone.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Styles.rnc"), "");
  }
}

TEST(StylesTest, WritesGroupsNamesAndVersionGatedAttributes) {
  // The targets fall on different sides of the version gates: 2048 is below all those tested here,
  // 2560 meets the ones at 2304 and 2560, and 3840 meets every one.
  for (int32_t target : {2048, 2560, 3840}) {
    SCOPED_TRACE(target);
    StylesFixture fixture(target);
    VKDocumentDataRec *record = fixture.record();
    VKObject *paragraphs = record->paragraphStyleGroup;
    const int32_t root = fixture.rootOf(paragraphs);
    // The last argument makes this entry a group, and its id 0x500 serves as the parent of the
    // style added next.
    addStyle(paragraphs, 0x500, "Heads", root, true);
    // The colon in the name tests that it is told apart from the colon that joins group and style
    // in the path.
    VKStyle *head = addStyle(paragraphs, 0x501, "Head: 1", 0x500);
    head->record.NextStyle = 0x502;
    VKStyle *body = addStyle(paragraphs, 0x502, "Body", root);
    // Built-in ids are read from the record, since the fixture creates those styles and the test
    // does not choose their numbers.
    body->record.BasedOn = record->builtInIDs[kVKSlotNormalParagraphStyle];
    body->record.NextStyle = record->builtInIDs[kVKSlotNormalParagraphStyle];
    // A group without children has to come out as an empty element, not as a start and end tag.
    addStyle(paragraphs, 0x503, "Empty", root, true);
    VKStyle *emphasis = addStyle(record->characterStyleGroup, 0x510, "Emphasis", 0);
    emphasis->record.list = VKRef<VKArray>::adopt(new VKArray());
    auto tag = VKRef<VKExportTag>::adopt(new VKExportTag());
    // Only member 1 is set. It is expected as ExportTag, while the unset export type gives an
    // empty attribute.
    tag->record.members[1] = text("em");
    emphasis->record.list->addObject(tag.get());
    // This id goes into the Self of the tag map in hexadecimal: 0x51a gives
    // "u51aStyleExportTagMapnEPUB".
    emphasis->record.listValue = 0x51a;
    VKStyle *frame = addStyle(record->objectStyleGroup, 0x520, "Frame:Plain",
                              fixture.rootOf(record->objectStyleGroup));
    // Both styles share one array, yet the object style's map is named from the style's own id,
    // 0x520, giving "u520".
    frame->record.list = emphasis->record.list;

    const std::string part = fixture.write();
    ASSERT_TRUE(ardix::testing::isWellFormed(part));
    EXPECT_TRUE(contains(
        part, "<ParagraphStyleGroup Self=\"ParagraphStyleGroup/$ID/Heads\" Name=\"$ID/Heads\">"));
    // Self escapes both colons as "%3a". Name keeps the path colon bare and puts a backslash
    // before the colon that belongs to the style's own name.
    EXPECT_TRUE(
        contains(part, "Self=\"ParagraphStyle/Heads%3aHead%3a 1\" Name=\"Heads:Head\\: 1\""));
    EXPECT_TRUE(contains(part, "NextStyle=\"ParagraphStyle/Body\""));
    EXPECT_TRUE(contains(part,
                         "Self=\"ParagraphStyle/Body\" Name=\"Body\" Imported=\"false\" "
                         "NextStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\""));
    EXPECT_TRUE(contains(
        part, "<BasedOn type=\"object\">ParagraphStyle/$ID/NormalParagraphStyle</BasedOn>"));
    EXPECT_TRUE(contains(
        part, "<ParagraphStyleGroup Self=\"ParagraphStyleGroup/$ID/Empty\" Name=\"$ID/Empty\" />"));
    // All styles of a level come before its groups.
    EXPECT_LT(part.find("ParagraphStyle/Body\""), part.find("<ParagraphStyleGroup"));
    EXPECT_TRUE(contains(part,
                         "<StyleExportTagMap Self=\"u51aStyleExportTagMapnEPUB\" "
                         "SplitDocument=\"false\" ExportType=\"\" ExportTag=\"em\""));
    // Comparing with the version test checks both ways: the element must appear from 2304 on and
    // must be absent at 2048.
    EXPECT_EQ(contains(part, "<ObjectStyleExportTagMap Self=\"u520ObjectStyleExportTagMapnEPUB\""),
              target >= 2304);
    EXPECT_TRUE(contains(part, "Self=\"ObjectStyle/Frame%3aPlain\" Name=\"Frame\\:Plain\""));
    EXPECT_EQ(contains(part, "EmitCss=\"true\""), target >= 2560);
    // No style here has a unique id, so from 2816 on the attribute holds only the prefix. Of the
    // three targets only 3840 shows it.
    EXPECT_EQ(contains(part, "StyleUniqueId=\"$ID/\""), target >= 2816);
    EXPECT_EQ(contains(part, "ExtendedKeyboardShortcut=\"0 0 0\""), target >= 3840);
    EXPECT_TRUE(contains(part, "<PreviewColor type=\"enumeration\">Nothing</PreviewColor>"));
    // Only the newest target is validated; the older ones are covered by the text checks.
    if (target == 3840 && ardix::testing::canValidateSchemas()) {
      EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Styles.rnc"), "");
    }
  }
}

TEST(StylesTest, NextStyleNamesAndPreviewColours) {
  StylesFixture fixture(3840);
  VKDocumentDataRec *record = fixture.record();
  VKObject *paragraphs = record->paragraphStyleGroup;
  const int32_t root = fixture.rootOf(paragraphs);
  addStyle(paragraphs, 0x500, "Heads", root, true);
  // Lies inside Heads, so its reference is "Heads%3aTitle" while a source would call it
  // "Heads:Title".
  addStyle(paragraphs, 0x501, "Title", 0x500);
  VKStyle *body = addStyle(paragraphs, 0x502, "Body", root);
  VKStyle *lead = addStyle(paragraphs, 0x503, "Lead", root);
  VKStyle *quote = addStyle(paragraphs, 0x504, "Quote", root);
  VKStyle *note = addStyle(paragraphs, 0x505, "Note", root);
  // A name the source gave wins over the id when it names a written style.
  lead->record.nextStyleName = text("Body");
  // A name that names no style, or one that escapes unlike the reference
  // (the colon of a group path), leaves the id to decide.
  quote->record.nextStyleName = text("Missing");
  // The name "Missing" finds nothing, so this id must lead to Body.
  quote->record.NextStyle = 0x502;
  body->record.nextStyleName = text("Heads:Title");
  // The bare colon in the name does not match the escaped reference, so id 0x501 decides and
  // yields "Heads%3aTitle".
  body->record.NextStyle = 0x501;
  // NextStyle is left untouched here, so neither name nor id points anywhere and the style must
  // name itself.
  note->record.nextStyleName = text("Gone");
  // Preview colours: a user-interface colour, an added RGB colour, none.
  lead->record.previewColor = record->uiColorBase + 1;
  // The channels have 16 bits and are expected as 8-bit numbers: 32896 / 257 = 128, which is the
  // list item looked for below, and 65535 / 257 = 255.
  const uint16_t rgb[3] = {0, 32896, 65535};
  body->record.previewColor = VKAddStockColor(record, rgb);
  VKStyle *emphasis = addStyle(record->characterStyleGroup, 0x510, "Emphasis", 0);
  // Covers a second interface colour and the character style writer, which shares the colour
  // helper with paragraph styles.
  emphasis->record.previewColor = record->uiColorBase + 28;

  const std::string part = fixture.write();
  ASSERT_TRUE(ardix::testing::isWellFormed(part));
  const struct {
    const char *self;
    const char *next;
  } cases[] = {
      {"ParagraphStyle/Lead", "ParagraphStyle/Body"},
      {"ParagraphStyle/Quote", "ParagraphStyle/Body"},
      {"ParagraphStyle/Body", "ParagraphStyle/Heads%3aTitle"},
      {"ParagraphStyle/Note", "ParagraphStyle/Note"},
      {"ParagraphStyle/Heads%3aTitle", "ParagraphStyle/Heads%3aTitle"},
  };
  for (const auto &row : cases) {
    // Each start tag is fetched by its Self, so one style's NextStyle cannot satisfy the check for
    // another.
    const std::string start = startTag(part, std::string("<ParagraphStyle Self=\"") + row.self);
    EXPECT_TRUE(contains(start, std::string(" NextStyle=\"") + row.next + "\"")) << start;
  }
  // Returns the element from its start tag up to its end tag. A style that is not found gives an
  // empty string, so the check fails without substr throwing on a bad position.
  auto properties = [&](const char *element, const char *self) {
    const size_t at = part.find(std::string("<") + element + " Self=\"" + self + "\"");
    if (at == std::string::npos) return std::string();
    return part.substr(at, part.find(std::string("</") + element + ">", at) - at);
  };
  EXPECT_TRUE(contains(properties("ParagraphStyle", "ParagraphStyle/Lead"),
                       "<PreviewColor type=\"enumeration\">Red</PreviewColor>"));
  // A colour without an interface name is written as a list of channel values, not as an
  // enumeration.
  EXPECT_TRUE(contains(properties("ParagraphStyle", "ParagraphStyle/Body"),
                       "<PreviewColor type=\"list\">\n"));
  EXPECT_TRUE(contains(properties("ParagraphStyle", "ParagraphStyle/Body"),
                       "<ListItem type=\"double\">128</ListItem>"));
  // Note never had a preview colour set, so it stands for the stored 0.
  EXPECT_TRUE(contains(properties("ParagraphStyle", "ParagraphStyle/Note"),
                       "<PreviewColor type=\"enumeration\">Nothing</PreviewColor>"));
  EXPECT_TRUE(contains(properties("CharacterStyle", "CharacterStyle/Emphasis"),
                       "<PreviewColor type=\"enumeration\">GridBlue</PreviewColor>"));
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Styles.rnc"), "");
  }
}

// An object style's own baseline grid is written with its text frame
// options; a style given none writes the document's grid.
TEST(StylesTest, ObjectStylesWriteTheirOwnBaselineGrid) {
  StylesFixture fixture;
  VKDocumentDataRec *record = fixture.record();
  const int32_t root = fixture.rootOf(record->objectStyleGroup);
  VKStyle *custom = addStyle(record->objectStyleGroup, 0x530, "Custom Grid", root);
  VKStyle *plain = addStyle(record->objectStyleGroup, 0x531, "Plain Grid", root);
  // Both styles get text frame options that start from the document's preference, so the baseline
  // grid is the only thing set differently between them.
  for (VKStyle *style : {custom, plain}) {
    auto *options = new VKTextFrameOptions();
    options->record = record->textFramePreference;
    style->record.objectStyle.textFrameOptions = VKRef<VKObject>::adopt(options);
  }
  // A reference, so the assignments below change the style's own record.
  VKBaselineFrameGridRec &grid = custom->record.objectStyle.baselineGrid;
  // Starting from the document's grid keeps the fields that are not set below at the document's
  // values.
  grid = VKDocumentBaselineFrameGrid(*record);
  grid.value = 1;
  grid.UseCustomBaselineFrameGrid = 1;
  grid.BaselineFrameGridIncrement = 14;

  const std::string part = fixture.write();
  ASSERT_TRUE(ardix::testing::isWellFormed(part));
  auto element = [&](const char *self) {
    const size_t start = part.find(std::string("<ObjectStyle Self=\"ObjectStyle/") + self);
    // Reports a missing style by name and then returns an empty string, because substr throws when
    // its start is past the end.
    EXPECT_NE(start, std::string::npos) << self;
    if (start == std::string::npos) return std::string();
    return part.substr(start, part.find("</ObjectStyle>", start) - start);
  };
  const std::string customStyle = element("Custom Grid");
  EXPECT_TRUE(contains(customStyle, "UseCustomBaselineFrameGrid=\"true\""));
  EXPECT_TRUE(contains(customStyle, "BaselineFrameGridIncrement=\"14\""));
  const std::string plainStyle = element("Plain Grid");
  // The document's grid has the custom switch off, so false here shows that the plain style did
  // not pick up the other style's grid.
  EXPECT_TRUE(
      contains(plainStyle, "<BaselineFrameGridOption UseCustomBaselineFrameGrid=\"false\""));
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Styles.rnc"), "");
  }
}

TEST(StylesTest, NestedLineAndGrepStylesOfAParagraphStyleAreValidLists) {
  StylesFixture fixture;
  VKDocumentDataRec *record = fixture.record();
  VKObject *paragraphs = record->paragraphStyleGroup;
  // The nested and line styles below refer to this style by its id, 0x510, and the output must
  // show its name.
  addStyle(record->characterStyleGroup, 0x510, "Emphasis", 0);
  VKStyle *body = addStyle(paragraphs, 0x502, "Body", fixture.rootOf(paragraphs));
  // A fresh dictionary, so the style holds only the three lists stored below.
  body->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kParagraphStyle);
  // Stores a list the way the writer looks for it: the attribute is made by its schema name and
  // then given the object type, without which the list would not count as held.
  auto store = [&](const char *name, VKObject *list) {
    VKAttributeValue *value =
        VKSetAttributeByName(body->record.attributes.get(), schema, name, nullptr);
    // This assertion returns from the lambda only. The test goes on, but the failure is recorded.
    ASSERT_NE(value, nullptr) << name;
    value->type = kVKAttributeTypeObject;
    // The dictionary needs a reference of its own, because the local one is released at the end of
    // the test.
    value->value.object = list->retain();
  };
  auto textList = [](const char *content) {
    auto list = VKRef<VKArray>::adopt(new VKArray(1, 1));
    list->addObject(VKRef<VKString>::adopt(new VKString(content)).get());
    return list;
  };
  auto nested = VKRef<VKArray>::adopt(new VKArray(1, 1));
  auto item = VKRef<VKNestedStyleList>::adopt(new VKNestedStyleList());
  item->record.value = 0x510;
  // The number after the bracket is the repeat count: "(^p)2" is expected as a Repetition of 2.
  item->record.styles = textList("(^p)2");
  nested->addObject(item.get());
  store("AllNestedStyles", nested.get());
  auto lines = VKRef<VKArray>::adopt(new VKArray(1, 1));
  auto lineStyle = VKRef<VKLineStyleList>::adopt(new VKLineStyleList());
  lineStyle->record.AppliedCharacterStyle = 0x510;
  // Above the largest count written, so 2000 must come out as 999.
  lineStyle->record.LineCount = 2000;
  lines->addObject(lineStyle.get());
  store("AllLineStyles", lines.get());
  auto grep = VKRef<VKArray>::adopt(new VKArray(1, 1));
  auto grepStyle = VKRef<VKGrepStyleList>::adopt(new VKGrepStyleList());
  // This list names no character style, so the test also covers a GREP entry that has only an
  // expression.
  grepStyle->record.styles = textList("[0-9]+");
  grep->addObject(grepStyle.get());
  store("AllGREPStyles", grep.get());

  const std::string part = fixture.write();
  ASSERT_TRUE(ardix::testing::isWellFormed(part));
  // The text runs from this style to the end of the part, so the searches below skip everything
  // written before it.
  const std::string style = part.substr(part.find("Self=\"ParagraphStyle/Body\""));
  // All three flags are false because the style itself holds each list.
  EXPECT_TRUE(contains(style,
                       "EmptyNestedStyles=\"false\" EmptyLineStyles=\"false\" "
                       "EmptyGrepStyles=\"false\""));
  EXPECT_TRUE(contains(style,
                       "<AppliedCharacterStyle type=\"object\">CharacterStyle/"
                       "Emphasis</AppliedCharacterStyle>"));
  EXPECT_TRUE(contains(style, "<Repetition type=\"long\">2</Repetition>"));
  EXPECT_TRUE(contains(style, "<LineCount type=\"long\">999</LineCount>"));
  EXPECT_TRUE(contains(style, "<GrepExpression type=\"string\">[0-9]+</GrepExpression>"));
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Styles.rnc"), "");
  }
}

TEST(StylesTest, TOCEntriesFindBuiltInAndGroupedStylesByTheReadersNames) {
  StylesFixture fixture(3840);
  VKDocumentDataRec *record = fixture.record();
  VKObject *paragraphs = record->paragraphStyleGroup;
  const int32_t root = fixture.rootOf(paragraphs);
  addStyle(paragraphs, 0x500, "Heads", root, true);
  addStyle(paragraphs, 0x501, "Head 1", 0x500);
  // Replaces the document's TOC styles with a dictionary holding only the style built here.
  record->tocStyles = new VKBinaryDict();
  auto style = VKRef<VKTOCStyle>::adopt(new VKTOCStyle());
  style->record.Self = 0x1e;
  style->record.Name = text("Contents");
  style->record.entries = VKRef<VKArray>::adopt(new VKArray());
  // A built-in style named as the readers keep it (its "$ID/" in the tag),
  // a grouped style by its reference, and by its own name alone.
  VKRef<VKString> builtIn = text("ParagraphStyle/NormalParagraphStyle");
  // The tag stands in for the "$ID/" that the text lacks; the writer has to put the prefix back
  // into the reference.
  builtIn->setTag(kVKStringTagBuiltInName);
  // The three forms make three entries in turn. The last two mean the same grouped style, so its
  // reference must appear twice in the output.
  for (VKRef<VKString> format : {builtIn, text("ParagraphStyle/Heads%3aHead 1"), text("Head 1")}) {
    auto entry = VKRef<VKTOCStyleEntry>::adopt(new VKTOCStyleEntry());
    entry->record.Name = text("Entry");
    entry->record.FormatStyle = format;
    style->record.entries->addObject(entry.get());
  }
  // The key is the same number as the style's Self, 0x1e.
  record->tocStyles->setObjectForKey(style.get(), 0x1e, 0, 0);
  const std::string part = fixture.write();
  ASSERT_TRUE(ardix::testing::isWellFormed(part));
  EXPECT_TRUE(contains(
      part, "<FormatStyle type=\"object\">ParagraphStyle/$ID/NormalParagraphStyle</FormatStyle>"));
  size_t at = part.find("<FormatStyle type=\"object\">ParagraphStyle/Heads%3aHead 1</FormatStyle>");
  // Must hold before the next search: the not-found value plus one wraps to 0, and the search
  // would start again from the beginning.
  ASSERT_NE(at, std::string::npos);
  // Starting one character further on skips the first match, so only a second entry can satisfy
  // this.
  EXPECT_NE(
      part.find("<FormatStyle type=\"object\">ParagraphStyle/Heads%3aHead 1</FormatStyle>", at + 1),
      std::string::npos)
      << "the own name finds the grouped style too";
}

TEST(StylesTest, RootGroupsWithoutRootIdsAreNumberedFromTwo) {
  // Uses the bare writer instead of the fixture, because the defaults would create the style
  // families and their root ids.
  WriterWithStream subject;
  VKDocumentDataRec *record = subject.record();
  VKRef<VKStylesGroup> groups[2];
  for (auto &group : groups) {
    group = VKRef<VKStylesGroup>::adopt(new VKStylesGroup());
    group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  }
  // The record gets plain pointers while the array keeps the references, so the groups must
  // outlive the writing.
  record->characterStyleGroup = groups[0].get();
  record->cellStyleGroup = groups[1].get();
  subject.writer->styleWriter->writeStylesXML();
  const std::string part = subject.output();
  // Cleared before the groups are released at the end of the test, so the record is not left
  // pointing at them.
  record->characterStyleGroup = nullptr;
  record->cellStyleGroup = nullptr;
  // The character group is the first without a root id and takes 2. The cell group follows with 3,
  // so the families absent from this document use up no number.
  EXPECT_TRUE(contains(
      part, "<RootCharacterStyleGroup Self=\"kRootStyleGroup_2\">\n\t</RootCharacterStyleGroup>"));
  EXPECT_TRUE(contains(part, "<RootCellStyleGroup Self=\"kRootStyleGroup_3\">"));
  // The record has no paragraph style group, and an absent family writes no root element at all.
  EXPECT_FALSE(contains(part, "RootParagraphStyleGroup"));
}

TEST(StylesTest, WritesTheDocumentsTOCStylesAndTrapPresets) {
  // 2048 lies below both gates tested here, 2304 and 3328. 3344 is a little above the second and
  // is the target for the attribute order and the schema check.
  for (int32_t target : {2048, 3328, 3344}) {
    SCOPED_TRACE(target);
    StylesFixture fixture(target);
    VKDocumentDataRec *record = fixture.record();
    record->tocStyles = new VKBinaryDict();
    for (int32_t id : {0x1e, 0x1f}) {
      auto style = VKRef<VKTOCStyle>::adopt(new VKTOCStyle());
      style->record.Self = id;
      // The second name holds a colon and an ampersand, to test reference escaping and XML
      // escaping together.
      style->record.Name = text(id == 0x1e ? "Mine" : "Second: A&B");
      // Set on both styles, so where this attribute may be written it must be true in the output.
      style->record.switches = kVKTOCRemoveForcedLineBreak;
      // The first numbers its paragraphs the way a source that sets only the
      // switch means; the second leaves the numbers out.
      if (id == 0x1e) style->record.switches |= kVKTOCNumberedParagraphs;
      if (id == 0x1f) {
        // With the switch for numbered paragraphs left off, this value is expected as
        // "ExcludeNumbers", while the first style gives "IncludeNumbersOnly".
        style->record.NumberedParagraphs = 2;
        style->record.switches |= kVKTOCMakeAnchor;
        style->record.entries = VKRef<VKArray>::adopt(new VKArray());
        // The first two are built-in names and must get the "$ID/" prefix in the output; "Other"
        // is an ordinary name and must stay bare.
        for (const char *name : {"TOC title", "NormalParagraphStyle", "Other"}) {
          auto entry = VKRef<VKTOCStyleEntry>::adopt(new VKTOCStyleEntry());
          entry->record.Name = text(name);
          // A tab character must be written in its escaped form, as "$ID/^t".
          entry->record.Separator = text("\t");
          entry->record.FormatStyle = text("ParagraphStyle/$ID/NormalParagraphStyle");
          style->record.entries->addObject(entry.get());
        }
      }
      record->tocStyles->setObjectForKey(style.get(), id, 0, 0);
    }
    record->trapPresets = new VKBinaryDict();
    auto preset = VKRef<VKTrapPreset>::adopt(new VKTrapPreset());
    // A preset of the document's own, with one image flag set so that the four image attributes
    // can be told apart.
    preset->record.Name = text("Fine");
    preset->record.DefaultTrapWidth = 0.125;
    preset->record.flags = kVKTrapPresetOneBitImages;
    preset->record.StepThreshold = 10;
    preset->record.BlackColorThreshold = 100;
    preset->record.BlackDensity = 1.6;
    preset->record.SlidingTrapThreshold = 70;
    preset->record.ColorReduction = 100;
    record->trapPresets->setObjectForKey(preset.get(), 1, 0, 0);

    const std::string part = fixture.write();
    ASSERT_TRUE(ardix::testing::isWellFormed(part));
    // The style with id 0x1e is expected under the built-in default name although its Name is
    // "Mine". It has no title, so Title is empty.
    EXPECT_TRUE(contains(part,
                         "<TOCStyle Self=\"TOCStyle/$ID/DefaultTOCStyleName\" "
                         "TitleStyle=\"ParagraphStyle/$ID/[No paragraph style]\" Title=\"\" "
                         "Name=\"$ID/DefaultTOCStyleName\""));
    EXPECT_TRUE(contains(part, "<TOCStyle Self=\"TOCStyle/Second%3a A&amp;B\""));
    EXPECT_TRUE(contains(part, "Name=\"Second: A&amp;B\""));
    EXPECT_TRUE(contains(part, "NumberedParagraphs=\"IncludeNumbersOnly\""));
    EXPECT_TRUE(contains(part, "NumberedParagraphs=\"ExcludeNumbers\""));
    // References asked for by id must agree with the Self attributes in the part, or links to a
    // TOC style would not resolve.
    EXPECT_EQ(fixture.subject.writer->styleWriter->writeTOCStyleReference(0x1e),
              "TOCStyle/$ID/DefaultTOCStyleName");
    EXPECT_EQ(fixture.subject.writer->styleWriter->writeTOCStyleReference(0x1f),
              "TOCStyle/Second%3a A&amp;B");
    // No style has the id 0x77, and an unknown id gives "n" in place of a reference.
    EXPECT_EQ(fixture.subject.writer->styleWriter->writeTOCStyleReference(0x77), "n");
    // An entry's Self joins the style's id in hexadecimal with the entry's position from 0: style
    // 0x1f, entry 0 gives "u1fTOCStyleEntry0".
    EXPECT_TRUE(contains(part, "<TOCStyleEntry Self=\"u1fTOCStyleEntry0\" Name=\"$ID/TOC title\""));
    EXPECT_TRUE(contains(part, "Self=\"u1fTOCStyleEntry1\" Name=\"$ID/NormalParagraphStyle\""));
    EXPECT_TRUE(contains(part,
                         "Self=\"u1fTOCStyleEntry2\" Name=\"Other\" Level=\"0\" "
                         "PageNumberPosition=\"AfterEntry\" Separator=\"$ID/^t\""));
    EXPECT_TRUE(contains(
        part,
        "<FormatStyle type=\"object\">ParagraphStyle/$ID/NormalParagraphStyle</FormatStyle>"));
    // The entries set no page number style, which is written as the built-in "[Same Style]".
    EXPECT_TRUE(
        contains(part, "<PageNumberStyle type=\"string\">$ID/[Same Style]</PageNumberStyle>"));
    EXPECT_EQ(contains(part, "RemoveForcedLineBreak=\"true\""), target >= 3328);
    // Below 2304 the attribute must be missing altogether, not merely false.
    EXPECT_EQ(contains(part, "MakeAnchor"), target >= 2304);
    // Only the second style makes its entries anchors.
    EXPECT_EQ(contains(part, "MakeAnchor=\"true\""), target >= 2304);
    // At 2048 both searches would find nothing and return equal values, and the comparison would
    // fail. Where the attribute exists, false belongs to the first style and so comes first.
    if (target >= 2304) {
      EXPECT_LT(part.find("MakeAnchor=\"false\""), part.find("MakeAnchor=\"true\""));
    }
    // Checks the attribute order at this target alone; the targets below it are left open.
    if (target == 3344) {
      EXPECT_LT(part.find("MakeAnchor"), part.find("RemoveForcedLineBreak"));
    }
    EXPECT_TRUE(contains(
        part, "<TrapPreset Self=\"TrapPreset/Fine\" Name=\"Fine\" DefaultTrapWidth=\"0.125\""));
    // Only the one-bit switch was set, so the other three image attributes must be written as
    // false rather than left out.
    EXPECT_TRUE(contains(part,
                         "ObjectsToImages=\"false\" ImagesToImages=\"false\" "
                         "InternalImages=\"false\" OneBitImages=\"true\""));
    // A document with trap presets of its own does not get the default preset, which the first
    // test finds in a document left as the fixture made it.
    EXPECT_FALSE(contains(part, "kDefaultTrapStyleName"));
    if (target == 3344 && ardix::testing::canValidateSchemas()) {
      EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Styles.rnc"), "");
    }
  }
}

}  // namespace
