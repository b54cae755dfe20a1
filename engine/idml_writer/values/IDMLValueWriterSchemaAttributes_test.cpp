/*
 * Checks how the IDML value writer turns a dictionary of stored attributes into XML, in two
 * passes: one gives the text inside the start tag, the other the typed child elements. Each test
 * stores values under their schema names, runs the writer into a captured stream and compares the
 * text with literals or with a second, fresh run. The style writer's text defaults and the range
 * and value keeping modes are driven through the same fixture. The captured stream gathers
 * everything written, so a test that wants one call's text has to flush and clear it first. The
 * application's region is shared by all fixtures, so tests that change it read the old code first
 * and set it back at their end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/attributes/VKCustomGlyph.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/defaults/VKAppRegion.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/styles/VKStyleLists.h"
#include "testing/GeneratedLocales.h"

namespace {

using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

// The list that most helpers here are tied to. A test that needs another element kind fetches its
// own list and calls writeSchemaAttributes directly.
const VKIDMLSchemaEntry *textDefaultSchema() {
  return VKIDMLSchemaElement(vkIDMLKind::kTextDefault);
}

// One attribute stored by its IDML name, written as attribute and as child.
struct SchemaCase {
  const char *name;
  // Held as a double for every row; storeNumber narrows it to the width the schema entry calls
  // for.
  double number;
  // Expected start tag text, with the space that precedes the name. Empty means the value must not
  // appear in the start tag.
  const char *attributes;
  // Expected child elements, with the single tab that a depth of 1 gives and the closing newline.
  const char *children;
};

// Returns the text of one pass alone. The result is a std::string copy, so two calls can be joined
// or compared although the second clears the stream the first one read.
std::string written(WriterWithStream &fixture, const VKBinaryDict *attributes, bool properties) {
  // The flush has to come before the clear: bytes still waiting in the writer's buffer would
  // otherwise reach the stream later and be mixed into this call's text.
  fixture.writer->flush();
  fixture.stream->captured.clear();
  fixture.writer->valueWriter->writeSchemaAttributes(attributes, textDefaultSchema(), properties);
  return fixture.output();
}

// Stores a number in the form its schema entry expects. The setter takes an untyped pointer, so
// the entry's value type decides which of the locals below it is pointed at.
void storeNumber(VKBinaryDict *attributes, const char *name, double number) {
  const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(textDefaultSchema(), name);
  ASSERT_NE(entry, nullptr) << name;
  // Through a wide integer, so that a value the narrow types cannot hold
  // wraps as the stored bytes would instead of being undefined.
  const int64_t whole = static_cast<int64_t>(number);
  // All three narrow forms are made on every call, even when the double is the one used. For
  // Tracking 0.05 they are all 0, which does no harm because the pointer stays on the double and
  // the fraction is kept.
  int16_t shortValue = static_cast<int16_t>(whole);
  int32_t longValue = static_cast<int32_t>(whole);
  uint8_t byteValue = static_cast<uint8_t>(whole);
  // The double is the default; the tests below replace it for flags, two-byte and four-byte types.
  // A value type that is not named here is therefore stored as a real.
  const void *value = &number;
  if (entry->valueType == kVKIDMLValueBoolean) value = &byteValue;
  bool shortType = entry->valueType == kVKIDMLValueShortInteger ||
                   entry->valueType == kVKIDMLValueCapitalization;
  if (shortType) value = &shortValue;
  if (entry->valueType == kVKIDMLValueInteger || entry->valueType == kVKIDMLValueNamedObject ||
      entry->valueType == kVKIDMLValueColor || entry->valueType == kVKIDMLValueIdReference) {
    value = &longValue;
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the name in the message
  // tells which attribute was refused.
  ASSERT_NE(VKSetAttributeByName(attributes, textDefaultSchema(), name, value), nullptr) << name;
}

// Runs every row through both passes, so a value that appears on the wrong side fails as surely as
// one with the wrong text.
TEST(IDMLWriterSchemaAttributes, ValueRules) {
  // The rows pair a normal value with its special ones. HorizontalScale is written times 100 (0.9
  // gives 90) but -1 stays -1; Tracking is written times 1000, so 0.05 gives 50 and 100000000
  // gives 1e+11. Leading 0 turns into the word Auto where 14 stays a unit, and
  // SpanSplitColumnCount has three outcomes: 0 writes nothing, 1 is All, 3 is a number. FillColor
  // 1234 matches no swatch stored here and ends as Swatch/None.
  const SchemaCase cases[] = {
      {"HorizontalScale", 0.9, " HorizontalScale=\"90\"", ""},
      {"HorizontalScale", -1, " HorizontalScale=\"-1\"", ""},
      {"Tracking", 0.05, " Tracking=\"50\"", ""},
      {"Tracking", 100000000, " Tracking=\"1e+11\"", ""},
      {"Leading", 0, "", "\t<Leading type=\"enumeration\">Auto</Leading>\n"},
      {"Leading", 14, "", "\t<Leading type=\"unit\">14</Leading>\n"},
      {"SameParaStyleSpacing", -1, "",
       "\t<SameParaStyleSpacing type=\"enumeration\">SetIgnore</SameParaStyleSpacing>\n"},
      {"SameParaStyleSpacing", 6, "",
       "\t<SameParaStyleSpacing type=\"unit\">6</SameParaStyleSpacing>\n"},
      {"KentenCustomCharacter", 0, " KentenCustomCharacter=\"\"", ""},
      {"KerningMethod", 15972, " KerningMethod=\"$ID/Metrics\"", ""},
      {"KerningMethod", 3, " KerningMethod=\"$ID/(Ignore)\"", ""},
      {"Composer", 8193, " Composer=\"HL Single\"", ""},
      {"Composer", 8294, " Composer=\"HL Composer\"", ""},
      {"Ligatures", 1, " Ligatures=\"true\"", ""},
      {"Ligatures", 0, " Ligatures=\"false\"", ""},
      {"Capitalization", 2, " Capitalization=\"AllCaps\"", ""},
      {"SpanSplitColumnCount", 0, "", ""},
      {"SpanSplitColumnCount", 1, "",
       "\t<SpanSplitColumnCount type=\"enumeration\">All</SpanSplitColumnCount>\n"},
      {"SpanSplitColumnCount", 3, "",
       "\t<SpanSplitColumnCount type=\"short\">3</SpanSplitColumnCount>\n"},
      {"UnderlineColor", 0, "", "\t<UnderlineColor type=\"string\">Text Color</UnderlineColor>\n"},
      {"FillColor", -2, " FillColor=\"Color/Black\"", ""},
      {"FillColor", 1234, " FillColor=\"Swatch/None\"", ""},
      // Reals far past the integer range (a damaged document's) are written
      // as they are; their integer code is never taken from them unbounded.
      {"PointSize", 3.1e13, " PointSize=\"31000000000000\"", ""},
      {"Tracking", -3.1e13, " Tracking=\"-3.1e+16\"", ""},
  };
  for (const SchemaCase &test : cases) {
    SCOPED_TRACE(std::string(test.name) + " " + std::to_string(test.number));
    // A new writer for each row, so nothing one row leaves behind can shape the next.
    WriterWithStream fixture;
    // Children are indented by the depth, so 1 accounts for the one tab in the expected children.
    fixture.writer->depth = 1;
    VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    storeNumber(attributes.get(), test.name, test.number);
    EXPECT_EQ(written(fixture, attributes.get(), false), test.attributes);
    EXPECT_EQ(written(fixture, attributes.get(), true), test.children);
  }
}

TEST(IDMLWriterSchemaAttributes, OlderTargetsLeaveOutParagraphSpacing) {
  // The number given to the fixture selects the target. The same -1 that gives a SetIgnore child
  // in ValueRules gives no child at all here.
  WriterWithStream fixture(3072);
  VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  storeNumber(attributes.get(), "SameParaStyleSpacing", -1);
  EXPECT_EQ(written(fixture, attributes.get(), true), "");
}

// A ruby flag of 0 is written only where the application's region is
// Japan (set from the locale tag, which need not be installed); 1 always.
TEST(IDMLWriterSchemaAttributes, RubyFlagZeroOnlyUnderAJapaneseLocale) {
  // The flag is looked up in the paragraph style list, so the flush, clear and write steps are
  // spelled out below instead of going through written(), which uses the text default list.
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kParagraphStyle);
  const ardix::testing::GeneratedLocales locales{};
  // The region code lives outside the fixtures and would carry over into later tests, so it is
  // kept here and set back after the loop.
  const int32_t savedRegion = VKAppRegionCode();
  const struct {
    const char *locale;
    int16_t flag;
    const char *expected;
  } cases[] = {{"ja_JP.UTF-8", 0, " RubyFlag=\"0\""},
               {"en_US.UTF-8", 0, ""},
               {"de_DE.UTF-8", 0, ""},
               {"en_US.UTF-8", 1, " RubyFlag=\"1\""}};
  for (const auto &test : cases) {
    SCOPED_TRACE(std::string(test.locale) + " " + std::to_string(test.flag));
    ardix::testing::ScopedLocale scoped(locales, test.locale);
    // Unsetting the code makes the region come from the locale just put in place. Without it the
    // code in force before this row would still decide, and the rows could not differ by their
    // locale.
    VKSetAppRegionCode(kVKAppRegionUnset);
    WriterWithStream fixture;
    VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    ASSERT_NE(VKSetAttributeByName(attributes.get(), schema, "RubyFlag", &test.flag), nullptr);
    fixture.writer->flush();
    fixture.stream->captured.clear();
    fixture.writer->valueWriter->writeSchemaAttributes(attributes.get(), schema, false);
    EXPECT_EQ(fixture.output(), test.expected);
  }
  VKSetAppRegionCode(savedRegion);
}

// A font style is cut down to its style words where they are recognised: "Stone Serif Bold" leaves
// "Bold". A text with none is written whole, with its special characters escaped.
TEST(IDMLWriterSchemaAttributes, StringsAndFontStyles) {
  WriterWithStream fixture;
  VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKRef<VKString> style = VKRef<VKString>::adopt(new VKString("Stone Serif Bold"));
  // For an object value the setter is given the address of a pointer, not the object itself, hence
  // the separate pointer variable.
  const VKString *stylePointer = style.get();
  VKSetAttributeByName(attributes.get(), textDefaultSchema(), "FontStyle", &stylePointer);
  EXPECT_EQ(written(fixture, attributes.get(), false), " FontStyle=\"Bold\"");

  VKRef<VKString> plain = VKRef<VKString>::adopt(new VKString("Tom & Jerry's"));
  const VKString *plainPointer = plain.get();
  // Stored under the same name in the same dictionary, so it takes the place of the first style;
  // the exact comparison below would show a leftover.
  VKSetAttributeByName(attributes.get(), textDefaultSchema(), "FontStyle", &plainPointer);
  EXPECT_EQ(written(fixture, attributes.get(), false), " FontStyle=\"Tom &amp; Jerry&apos;s\"");
}

// A family standing for a composite font (font type 3, or a value marked
// so) is referenced as that composite font; other families, and such a
// family without a composite font of its name, by their name.
TEST(IDMLWriterSchemaAttributes, CompositeFontFamiliesReferenceTheirCompositeFont) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  record->fontFamilies = new VKBinaryDict();
  // The three families cover the combinations: 50 is of type 3 and has a composite font of its
  // name, 51 has such a font but is of type 1, and 52 is of type 3 without one.
  const struct {
    int32_t id;
    const char *name;
    int32_t kind;
  } families[] = {{50, "Kozuka Mix", 3}, {51, "Minion Pro", 1}, {52, "Lone Mix", 3}};
  for (const auto &row : families) {
    auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
    family->record.Name = VKRef<VKString>::adopt(new VKString(row.name));
    family->record.fontType = row.kind;
    record->fontFamilies->setObjectForKey(family.get(), row.id, 0, 0);
  }
  record->compositeFonts = new VKBinaryDict();
  // "Minion Pro" is included so that a matching name alone is seen not to be enough: family 51 is
  // still written as a string until its value is marked.
  for (const char *name : {"Kozuka Mix", "Minion Pro"}) {
    auto composite = VKRef<VKCompositeFont>::adopt(new VKCompositeFont());
    composite->record.Name = VKRef<VKString>::adopt(new VKString(name));
    // The keys come out as 1 and 2 and have nothing to do with the family numbers 50 to 52, so the
    // link from family to composite font can be made only by name.
    record->compositeFonts->setObjectForKey(composite.get(), record->compositeFonts->count() + 1, 0,
                                            0);
  }
  const struct {
    int32_t family;
    int16_t extraWord;
    const char *expected;
  } cases[] = {
      {50, 0, "<AppliedFont type=\"object\">CompositeFont/Kozuka Mix</AppliedFont>"},
      {51, 0, "<AppliedFont type=\"string\">Minion Pro</AppliedFont>"},
      {51, 3, "<AppliedFont type=\"object\">CompositeFont/Minion Pro</AppliedFont>"},
      {52, 0, "<AppliedFont type=\"string\">Lone Mix</AppliedFont>"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(std::to_string(test.family) + " " + std::to_string(test.extraWord));
    VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    VKAttributeValue *value =
        VKSetAttributeByName(attributes.get(), textDefaultSchema(), "AppliedFont", &test.family);
    ASSERT_NE(value, nullptr);
    // The mark sits on the stored value, not on the family. With 3 here, family 51 is referenced
    // as a composite font although its own type stays 1.
    value->fontType = test.extraWord;
    // Searches for the element instead of comparing the whole text, which leaves indentation and
    // line ends out of this test.
    EXPECT_NE(written(fixture, attributes.get(), true).find(test.expected), std::string::npos)
        << written(fixture, attributes.get(), true);
  }
}

// A tab list is raw data, an array of fixed records, and each record becomes a ListItem with four
// typed fields.
TEST(IDMLWriterSchemaAttributes, TabListsAreWrittenAsRecords) {
  WriterWithStream fixture;
  VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // Two elements of the record's size. The first one below gets only a position, so its LeftAlign
  // and its two empty strings come from the storage as it was created.
  VKRef<VKData> tabs = VKRef<VKData>::adopt(new VKData(sizeof(VKTabStopRec), 2, 0, 0, true));
  auto *stops = reinterpret_cast<VKTabStopRec *>(tabs->bytes());
  stops[0].position = 36;
  stops[1].position = 144.5;
  stops[1].alignment = 3;
  stops[1].alignmentCharacter = '.';
  // The leader is an array with a separate length: 2 covers '.' and '&', which are written as
  // ".&amp;".
  stops[1].leaderCount = 2;
  stops[1].leader[0] = '.';
  stops[1].leader[1] = '&';
  const VKData *tabsPointer = tabs.get();
  VKSetAttributeByName(attributes.get(), textDefaultSchema(), "TabList", &tabsPointer);

  // Sets the depth that the three leading tabs come from. Anything this call itself puts out is
  // dropped by the flush and clear in written().
  fixture.writer->indent(3);
  const std::string text = written(fixture, attributes.get(), true);
  EXPECT_EQ(text,
            "\t\t\t<TabList type=\"list\">\n"
            "\t\t\t\t<ListItem type=\"record\">\n"
            "\t\t\t\t\t<Alignment type=\"enumeration\">LeftAlign</Alignment>\n"
            "\t\t\t\t\t<AlignmentCharacter type=\"string\"></AlignmentCharacter>\n"
            "\t\t\t\t\t<Leader type=\"string\"></Leader>\n"
            "\t\t\t\t\t<Position type=\"unit\">36</Position>\n"
            "\t\t\t\t</ListItem>\n"
            "\t\t\t\t<ListItem type=\"record\">\n"
            "\t\t\t\t\t<Alignment type=\"enumeration\">CharacterAlign</Alignment>\n"
            "\t\t\t\t\t<AlignmentCharacter type=\"string\">.</AlignmentCharacter>\n"
            "\t\t\t\t\t<Leader type=\"string\">.&amp;</Leader>\n"
            "\t\t\t\t\t<Position type=\"unit\">144.5</Position>\n"
            "\t\t\t\t</ListItem>\n"
            "\t\t\t</TabList>\n");
  // The literal above fixes the layout; parsing shows that it is also well-formed. Freeing needs
  // no check of its own, since xmlFreeDoc accepts null.
  xmlDocPtr document = parseXML(text);
  EXPECT_NE(document, nullptr);
  xmlFreeDoc(document);
}

// Stores a list object under the schema name, as the readers store it.
void storeList(VKBinaryDict *attributes, const char *name, VKObject *list) {
  // No value is passed, so the setter only provides the slot; the type and the object are filled
  // in by hand and have to agree with each other.
  VKAttributeValue *value = VKSetAttributeByName(attributes, textDefaultSchema(), name, nullptr);
  ASSERT_NE(value, nullptr) << name;
  value->type = kVKAttributeTypeObject;
  // The slot gets a reference of its own. The caller's VKRef gives up its reference when it goes
  // out of scope, while the dictionary is still in use.
  value->value.object = list->retain();
}

// A list of one text, as the readers store a style list item's text.
VKRef<VKArray> textList(const char *text) {
  auto list = VKRef<VKArray>::adopt(new VKArray(1, 1));
  auto string = VKRef<VKString>::adopt(new VKString(text));
  // The local reference to the string ends with this function; the one the list holds keeps the
  // text alive for the caller.
  list->addObject(string.get());
  return list;
}

// Puts three kinds of style list into one dictionary and writes them in a single pass, then hands
// feature pairs and a custom glyph to writeAttributeValue directly, and ends with an empty list.
TEST(IDMLWriterSchemaAttributes, StyleListsFeaturesAndCustomGlyphs) {
  WriterWithStream fixture;
  VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto nested = VKRef<VKArray>::adopt(new VKArray(3, 1));
  // The brackets carry meaning: "(^t)3" is read as Tabs, repetition 3, inclusive true, while
  // "[ab<]" is read as the string "ab<", repetition 1, inclusive false. The empty text gives no
  // item, so the expected list closes after the second.
  for (const char *delimiter : {"(^t)3", "[ab<]", ""}) {
    auto item = VKRef<VKNestedStyleList>::adopt(new VKNestedStyleList());
    // The item holds a delimiter but no style name, which is why the expected records refer to [No
    // character style].
    item->record.styles = textList(delimiter);
    nested->addObject(item.get());
  }
  storeList(attributes.get(), "AllNestedStyles", nested.get());
  auto lines = VKRef<VKArray>::adopt(new VKArray(1, 1));
  auto lineStyle = VKRef<VKLineStyleList>::adopt(new VKLineStyleList());
  // A stored count of 0 is written as a LineCount of 1, followed by a RepeatLast of -1.
  lineStyle->record.LineCount = 0;
  lines->addObject(lineStyle.get());
  storeList(attributes.get(), "AllLineStyles", lines.get());
  auto grep = VKRef<VKArray>::adopt(new VKArray(1, 1));
  auto grepStyle = VKRef<VKGrepStyleList>::adopt(new VKGrepStyleList());
  // The C++ literal stands for \d+& and reaches the output with its backslash unchanged; only the
  // ampersand is escaped.
  grepStyle->record.styles = textList("\\d+&");
  grep->addObject(grepStyle.get());
  storeList(attributes.get(), "AllGREPStyles", grep.get());
  // Two elements of 8 bytes, each a four-byte tag and a four-byte value, which matches the 16
  // bytes copied in below.
  VKRef<VKData> features = VKRef<VKData>::adopt(new VKData(8, 2, 0, 0, true));
  // A tag is four letters packed into one integer, the first in the highest byte: 0x6C, 0x69,
  // 0x67, 0x61 are l, i, g, a, written as $ID/liga. The second pair has the value 0 and is still
  // written.
  const uint32_t liga[4] = {0x6C696761, 1, 0x736D6370, 0};
  std::memcpy(features->bytes(), liga, sizeof liga);

  fixture.writer->indent(1);
  const std::string text = written(fixture, attributes.get(), true);
  const char *noStyle =
      "<AppliedCharacterStyle type=\"object\">CharacterStyle/$ID/[No character "
      "style]</AppliedCharacterStyle>\n";
  // Each part is looked up separately, so the order of the three lists among themselves is left
  // open.
  auto contains = [&](const std::string &part) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  };
  contains(std::string("\t<AllNestedStyles type=\"list\">\n"
                       "\t\t<ListItem type=\"record\">\n"
                       "\t\t\t") +
           noStyle +
           "\t\t\t<Delimiter type=\"enumeration\">Tabs</Delimiter>\n"
           "\t\t\t<Repetition type=\"long\">3</Repetition>\n"
           "\t\t\t<Inclusive type=\"boolean\">true</Inclusive>\n"
           "\t\t</ListItem>\n"
           "\t\t<ListItem type=\"record\">\n"
           "\t\t\t" +
           noStyle +
           "\t\t\t<Delimiter type=\"string\">ab&lt;</Delimiter>\n"
           "\t\t\t<Repetition type=\"long\">1</Repetition>\n"
           "\t\t\t<Inclusive type=\"boolean\">false</Inclusive>\n"
           "\t\t</ListItem>\n"
           "\t</AllNestedStyles>\n");
  contains(std::string("\t<AllLineStyles type=\"list\">\n\t\t<ListItem type=\"record\">\n\t\t\t") +
           noStyle +
           "\t\t\t<LineCount type=\"long\">1</LineCount>\n"
           "\t\t\t<RepeatLast type=\"long\">-1</RepeatLast>\n");
  contains("<GrepExpression type=\"string\">\\d+&amp;</GrepExpression>\n");
  // The text holds several sibling elements, and an XML document may have only one root, so they
  // are wrapped before parsing.
  xmlDocPtr document = parseXML("<Properties>" + text + "</Properties>");
  EXPECT_NE(document, nullptr);
  xmlFreeDoc(document);

  // The feature pairs of a paragraph range: a list of a tag and a value each.
  fixture.writer->indent(1);
  fixture.writer->flush();
  fixture.stream->captured.clear();
  VKAttributeValue pairs{};
  pairs.type = kVKAttributeTypeObject;
  pairs.value.object = features.get();
  // An entry made by hand, zeroed first and then given just the name, value type and flags. This
  // drives the feature writing without a dictionary or a schema list.
  VKIDMLSchemaEntry entry{};
  std::strcpy(entry.name, "OpenTypeFeatures");
  entry.valueType = kVKIDMLValueOpenTypeFeatures;
  entry.flags = kVKIDMLFlagProperty | kVKIDMLFlagList;
  fixture.writer->valueWriter->writeAttributeValue(&pairs, &entry, entry.valueType);
  EXPECT_EQ(fixture.output(),
            "\t<OpenTypeFeatures type=\"list\">\n"
            "\t\t<ListItem type=\"list\">\n"
            "\t\t\t<ListItem type=\"string\">$ID/liga</ListItem>\n"
            "\t\t\t<ListItem type=\"long\">1</ListItem>\n"
            "\t\t</ListItem>\n"
            "\t\t<ListItem type=\"list\">\n"
            "\t\t\t<ListItem type=\"string\">$ID/smcp</ListItem>\n"
            "\t\t\t<ListItem type=\"long\">0</ListItem>\n"
            "\t\t</ListItem>\n"
            "\t</OpenTypeFeatures>\n");

  // A custom glyph is its name; one without a name writes nothing.
  auto glyph = VKRef<VKCustomGlyph>::adopt(new VKCustomGlyph());
  glyph->name = VKRef<VKString>::adopt(new VKString("a.swash"));
  VKAttributeValue glyphValue{};
  glyphValue.type = kVKAttributeTypeObject;
  glyphValue.value.object = glyph.get();
  // The same entry is used again, so name, type and flags must all be replaced; any one left over
  // would still describe the feature list.
  std::strcpy(entry.name, "CustomGlyph");
  entry.valueType = kVKIDMLValueCustomGlyph;
  entry.flags = kVKIDMLFlagProperty | kVKIDMLFlagCustomGlyph;
  fixture.writer->indent(1);
  fixture.writer->flush();
  fixture.stream->captured.clear();
  fixture.writer->valueWriter->writeAttributeValue(&glyphValue, &entry, entry.valueType);
  EXPECT_EQ(fixture.output(), "\t<CustomGlyph type=\"string\">$ID/a.swash</CustomGlyph>\n");
  // Only the name changes; glyphValue still points at the same glyph, so the empty result is due
  // to the empty name.
  glyph->name = VKRef<VKString>::adopt(new VKString(""));
  fixture.writer->flush();
  fixture.stream->captured.clear();
  fixture.writer->valueWriter->writeAttributeValue(&glyphValue, &entry, entry.valueType);
  EXPECT_EQ(fixture.output(), "");

  // Lists without items, and a list stored as a number, write nothing; so
  // does nothing in the start tag.
  VKRef<VKBinaryDict> empty = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto none = VKRef<VKArray>::adopt(new VKArray(1, 1));
  storeList(empty.get(), "AllNestedStyles", none.get());
  EXPECT_EQ(written(fixture, empty.get(), true), "");
  // The first dictionary still holds all its lists, and the start tag pass must pass over them.
  EXPECT_EQ(written(fixture, attributes.get(), false).find("Nested"), std::string::npos);
}

// With a swatch of the given number in the document, a colour is written by the swatch's name. The
// ":" in "Spot:A" becomes "%3a" inside the reference.
TEST(IDMLWriterSchemaAttributes, ColourReferencesOfTheDocument) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  record->noneSwatchID = 5;
  record->swatches = new VKBinaryDict();
  auto *spot = new VKColorData();
  spot->record.colorID = 300;
  spot->record.Name = VKRef<VKString>::adopt(new VKString("Spot:A"));
  record->swatches->setObjectForKey(spot, 300, 0, 0);
  // The dictionary holds its own reference, so the one from creation is given up here and spot is
  // not used again.
  spot->release();

  VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  storeNumber(attributes.get(), "FillColor", 300);
  EXPECT_EQ(written(fixture, attributes.get(), false), " FillColor=\"Color/Spot%3aA\"");
}

// Writes a whole TextDefault element for a document that has no text defaults of its own, which
// brings out the writer's fixed set.
TEST(IDMLWriterTextDefaults, FixedDefaultsWithoutDocumentDefaults) {
  WriterWithStream fixture;
  // The order matters: the attribute pass belongs before closeTag, which ends the start tag, and
  // the child pass between closeTag and endElement.
  fixture.writer->beginElement("TextDefault");
  fixture.writer->styleWriter->writeDefaultTextStyles(false);
  fixture.writer->closeTag(false);
  fixture.writer->styleWriter->writeDefaultTextStyles(true);
  fixture.writer->endElement("TextDefault");
  const std::string &text = fixture.output();
  // rfind with a start position of 0 can match only at the front, so this is a "starts with" test.
  EXPECT_EQ(
      text.rfind(
          "<TextDefault FontStyle=\"Regular\" PointSize=\"12\" KerningMethod=\"$ID/Metrics\"", 0),
      0u);
  size_t language = text.find(" AppliedLanguage=\"$ID/");
  // The attribute order is checked by position. A missing StrokeColor would give npos, the largest
  // size_t, and fail this comparison.
  EXPECT_LT(text.find(" StrokeColor=\"Swatch/None\""), language);
  EXPECT_GT(text.find(" ParagraphKashidaWidth=\"2\""), language);
  EXPECT_NE(text.find(" KentenCustomCharacter=\"\" "), std::string::npos);
  EXPECT_NE(text.find(" AppliedNamedGrid=\"n\">\n\t\t\t<AppliedFont type=\"string\">Minion "
                      "Pro</AppliedFont>\n"),
            std::string::npos);
  // The fixed tab list is written although it has no items, unlike the empty AllNestedStyles list
  // of a dictionary, which writes nothing.
  EXPECT_NE(text.find("\t\t\t<TabList type=\"list\">\n\t\t\t</TabList>\n"), std::string::npos);
  // The end tag is part of the search text, so the restart policies must be the last child.
  EXPECT_NE(
      text.find(
          "\t\t\t<NumberingRestartPolicies RestartPolicy=\"AnyPreviousLevel\" LowerLevel=\"0\" "
          "UpperLevel=\"0\" />\n</TextDefault>\n"),
      std::string::npos);
  xmlDocPtr document = parseXML(text);
  // ASSERT is used because the root of the document is read on the next lines.
  ASSERT_NE(document, nullptr);
  int children = 0;
  for (xmlNodePtr node = xmlDocGetRootElement(document)->children; node; node = node->next) {
    // The line breaks and tabs between children are parsed as text nodes, so only element nodes
    // are counted. Adding or removing a fixed child changes the 35 below.
    if (node->type == XML_ELEMENT_NODE) ++children;
  }
  EXPECT_EQ(children, 35);
  xmlFreeDoc(document);
}

// Without text defaults of the document, the language is that of the
// application's region, English: USA where the region names none.
TEST(IDMLWriterTextDefaults, FixedDefaultsTakeTheLanguageOfTheRegion) {
  const int32_t saved = VKAppRegionCode();
  // The number is asked of the language table instead of being written down, and is used below as
  // the key for "Japanese". The check that it is positive runs before the region is touched.
  const int32_t japanese = VKLanguageForRegionCode(kVKAppRegionJapan);
  ASSERT_GT(japanese, 0);
  constexpr int32_t kEnglishUSA = 85;
  // Stands for a region that the language table has no language for, which leads to the fallback.
  constexpr int32_t kRegionWithoutLanguage = 9999;
  const struct {
    int32_t region;
    const char *language;
  } cases[] = {{kVKAppRegionJapan, "Japanese"},
               {kVKAppRegionUnitedStates, "English: USA"},
               {kRegionWithoutLanguage, "English: USA"}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.region);
    // Set before the fixture is made, so the writer works under the tested region from its start.
    VKSetAppRegionCode(test.region);
    WriterWithStream fixture;
    VKDocumentDataRec *record = fixture.record();
    record->languages = new VKBinaryDict();
    for (const auto &[number, name] :
         {std::pair<int32_t, const char *>{kEnglishUSA, "English: USA"}, {japanese, "Japanese"}}) {
      auto language = VKRef<VKLanguage>::adopt(new VKLanguage());
      language->record.number = number;
      language->record.Name = VKRef<VKString>::adopt(new VKString(name));
      // The key has to equal the record's number, because the region leads to a number and the
      // name is found through it.
      record->languages->setObjectForKey(language.get(), number, 0, 0);
    }
    fixture.writer->styleWriter->writeDefaultTextStyles(false);
    EXPECT_NE(fixture.output().find(std::string(" AppliedLanguage=\"$ID/") + test.language + "\""),
              std::string::npos)
        << fixture.output();
  }
  VKSetAppRegionCode(saved);
}

TEST(IDMLWriterTextDefaults, DocumentDefaultsFollowTheSchemaOrder) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  record->textDefaults = new VKBinaryDict();
  storeNumber(record->textDefaults, "PointSize", 10);
  // Leading is stored to show that the start tag pass leaves it out. The two expected attributes
  // that were never stored, the character style and the named grid, are added by the writer at
  // either end.
  storeNumber(record->textDefaults, "Leading", 0);
  fixture.writer->styleWriter->writeDefaultTextStyles(false);
  // From 13.1 the character style leads; the leading is a typed child.
  EXPECT_EQ(fixture.output(),
            " AppliedCharacterStyle=\"CharacterStyle/$ID/[No character style]\" PointSize=\"10\""
            " AppliedNamedGrid=\"n\"");
}

// Range bytes kept for a dictionary give what writing it afresh gives, for
// each side and depth (property children are indented by it), also when the
// kept bytes straddle a buffer flush; the depth left behind is the same.
// Values made from pieces: a point, and joined names whether they fit the
// writer's room for short texts or not.
TEST(IDMLWriterSchemaAttributes, PointsAndLongJoinedNames) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  record->languages = new VKBinaryDict();
  // 311 characters as stored: 5, then 300, then the 6 of "%3aSub". In a language name the "%3a" is
  // turned back into ":", the reverse of what a colour reference does.
  const std::string longName = "Lang " + std::string(300, 'x') + "%3aSub";
  auto language = VKRef<VKLanguage>::adopt(new VKLanguage());
  language->record.number = 7;
  language->record.Name = VKRef<VKString>::adopt(new VKString(longName.c_str()));
  record->languages->setObjectForKey(language.get(), 7, 0, 0);

  auto attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // A point is two doubles side by side, written with one space between them. The tiny second
  // value shows that the exponent form is allowed here.
  const double point[2] = {-12.25, 1e-7};
  ASSERT_NE(VKSetAttributeByName(attributes.get(), textDefaultSchema(), "GradientFillStart", point),
            nullptr);
  EXPECT_EQ(written(fixture, attributes.get(), false), " GradientFillStart=\"-12.25 1e-07\"");

  // Starts over with an empty dictionary, so the point does not show up in the language checks.
  attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  storeNumber(attributes.get(), "AppliedLanguage", 7);
  EXPECT_EQ(written(fixture, attributes.get(), false),
            " AppliedLanguage=\"$ID/Lang " + std::string(300, 'x') + ":Sub\"");
  // A short name is joined in the writer's own room.
  language->record.Name = VKRef<VKString>::adopt(new VKString("Short%3aName"));
  EXPECT_EQ(written(fixture, attributes.get(), false), " AppliedLanguage=\"$ID/Short:Name\"");
}

// Font and language names are made once per name string; a string whose
// text or built-in tag changes afterwards is named afresh.
TEST(IDMLWriterSchemaAttributes, KeptNamesFollowTheirStrings) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  record->fontFamilies = new VKBinaryDict();
  auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  family->record.Name = VKRef<VKString>::adopt(new VKString("Minion"));
  record->fontFamilies->setObjectForKey(family.get(), 51, 0, 0);
  record->languages = new VKBinaryDict();
  auto language = VKRef<VKLanguage>::adopt(new VKLanguage());
  language->record.number = 7;
  language->record.Name = VKRef<VKString>::adopt(new VKString("Welsh"));
  record->languages->setObjectForKey(language.get(), 7, 0, 0);

  auto attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  const int32_t familyID = 51;
  ASSERT_NE(VKSetAttributeByName(attributes.get(), textDefaultSchema(), "AppliedFont", &familyID),
            nullptr);
  storeNumber(attributes.get(), "AppliedLanguage", 7);
  // Joins the start tag text and the first line of the children with a bar. The language shows on
  // the left side and the font on the right, so one comparison covers both names.
  auto both = [&] {
    const std::string text =
        written(fixture, attributes.get(), false) + "|" + written(fixture, attributes.get(), true);
    return text.substr(0, text.find("\n"));
  };
  EXPECT_EQ(both(),
            " AppliedLanguage=\"$ID/Welsh\"|<AppliedFont type=\"string\">Minion</AppliedFont>");
  // The text grows inside the same string objects, so a name kept by the object's address alone
  // would still come out as "Minion" or "Welsh".
  family->record.Name->appendCString(" Pro & Co");
  language->record.Name->appendCString("%3aUK");
  EXPECT_EQ(both(),
            " AppliedLanguage=\"$ID/Welsh:UK\"|<AppliedFont "
            "type=\"string\">Minion Pro &amp; Co</AppliedFont>");
  // Here only the tag changes and the characters stay the same, yet the font name must gain its
  // "$ID/" prefix.
  family->record.Name->setTag(kVKStringTagBuiltInName);
  EXPECT_EQ(both(),
            " AppliedLanguage=\"$ID/Welsh:UK\"|<AppliedFont "
            "type=\"string\">$ID/Minion Pro &amp; Co</AppliedFont>");
}

TEST(IDMLWriterSchemaAttributes, KeptRangeBytesMatchFreshWriting) {
  auto attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  storeNumber(attributes.get(), "Tracking", 0.05);
  storeNumber(attributes.get(), "Leading", 14);
  storeNumber(attributes.get(), "PointSize", 9);
  // Writes one fixed sequence with a new writer, keeping switched on or off, so that the two
  // complete outputs can be compared.
  auto rangesWritten = [&](bool keep) {
    WriterWithStream fixture;
    fixture.writer->storyWriter->keepRangeBytes(keep);
    // Filler that fills the buffer most of the way, so the ranges that follow run across a flush
    // instead of all landing in an empty buffer.
    fixture.writer->writeString(std::string(4090, 'x'));
    // Each depth comes up twice with the other in between. The second visit can be served from
    // kept bytes, and bytes kept for 3 must not be used at 5.
    for (int32_t depth : {3, 5, 3, 5}) {
      for (bool properties : {false, true}) {
        fixture.writer->depth = depth;
        fixture.writer->storyWriter->writeRangeAttributes(attributes.get(), textDefaultSchema(),
                                                          properties);
        // Puts the depth left by the call into the output, so a replay that ends at another depth
        // makes the comparison fail.
        fixture.writer->writeString("|" + std::to_string(fixture.writer->depth) + "|");
      }
    }
    fixture.writer->storyWriter->keepRangeBytes(false);
    return fixture.output();
  };
  const std::string fresh = rangesWritten(false);
  EXPECT_EQ(rangesWritten(true), fresh);
  // Two equal outputs could both be wrong, so the fresh one is also checked against literal text
  // at both depths.
  EXPECT_NE(fresh.find(" Tracking=\"50\" PointSize=\"9\"|3|\t\t\t<Leading type=\"unit\">14"),
            std::string::npos)
      << fresh;
  EXPECT_NE(fresh.find("|5|\t\t\t\t\t<Leading type=\"unit\">14</Leading>\n|5|"), std::string::npos)
      << fresh;
}

}  // namespace

namespace {

// Values kept while ranges are written come out as written afresh: each
// by its own number, text object and depth.
TEST(IDMLWriterSchemaAttributes, KeptValueBytesMatchFreshWriting) {
  // Builds a dictionary with a string object of its own on every call, so equal style texts still
  // belong to different objects.
  auto withStyle = [](const char *style, double pointSize) {
    auto attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    storeNumber(attributes.get(), "PointSize", pointSize);
    const auto text = VKRef<VKString>::adopt(new VKString(style));
    const VKString *source = text.get();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to return
    // the dictionary.
    EXPECT_NE(VKSetAttributeByName(attributes.get(), textDefaultSchema(), "FontStyle", &source),
              nullptr);
    // The leading follows the size, so 9.5 gives the 11.5 that is searched for at the end.
    storeNumber(attributes.get(), "Leading", pointSize + 2);
    return attributes;
  };
  // The first two agree in number and text but not in string object; the others change the text,
  // the size or both. A kept value used for the wrong dictionary would show up as a difference.
  const VKRef<VKBinaryDict> dictionaries[] = {
      withStyle("Bold", 9),   withStyle("Bold", 9),    withStyle("Italic", 9),
      withStyle("Bold", 9.5), withStyle("Italic", 12),
  };
  // Hides the helper of the same name. The stream is not cleared between writes here, so the whole
  // run is compared at once.
  auto written = [&](bool keep) {
    WriterWithStream fixture;
    fixture.writer->valueWriter->keepValueBytes(keep);
    fixture.writer->writeString(std::string(4090, 'x'));
    // Going back to 3 after 4 lets values kept in the first round be used again, and shows that
    // those of depth 4 do not take their place.
    for (int32_t depth : {3, 4, 3}) {
      for (const VKRef<VKBinaryDict> &attributes : dictionaries) {
        for (bool properties : {false, true}) {
          fixture.writer->depth = depth;
          fixture.writer->valueWriter->writeSchemaAttributes(attributes.get(), textDefaultSchema(),
                                                             properties);
          fixture.writer->writeString("|" + std::to_string(fixture.writer->depth) + "|");
        }
      }
    }
    fixture.writer->valueWriter->keepValueBytes(false);
    return fixture.output();
  };
  const std::string fresh = written(false);
  EXPECT_EQ(written(true), fresh);
  EXPECT_NE(fresh.find("|3| PointSize=\"12\" FontStyle=\"Italic\"|3|"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("|4|\t\t\t\t<Leading type=\"unit\">11.5</Leading>"), std::string::npos)
      << fresh;
}

// A bullet or numbering style kept by name is referenced as the style's own
// Self is written: a ":" of the name is "%3a", with no backslash before it.
TEST(IDMLWriterSchemaAttributes, StyleNamesReferenceAsTheirSelf) {
  WriterWithStream fixture;
  for (const char *name : {"BulletsCharacterStyle", "AppliedNumberingList"}) {
    SCOPED_TRACE(name);
    VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    const int32_t none = 0;
    VKAttributeValue *value =
        VKSetAttributeByName(attributes.get(), textDefaultSchema(), name, &none);
    ASSERT_NE(value, nullptr);
    // The slot is first filled with a number and then turned into a string value. Type and object
    // have to change together, as the type tells how the slot is read.
    value->type = kVKAttributeTypeString;
    // The slot takes over the reference from new, so there is no retain here, unlike in storeList,
    // where the caller keeps a reference of its own.
    value->value.object = new VKString("Naviga:quoteBody");
    const std::string text = written(fixture, attributes.get(), true);
    const std::string family = name[0] == 'B' ? "CharacterStyle/" : "NumberingList/";
    // The ">" and "<" around the reference make it the element's entire content, so extra text
    // before or after it would fail.
    EXPECT_NE(text.find(">" + family + "Naviga%3aquoteBody<"), std::string::npos) << text;
    EXPECT_EQ(text.find('\\'), std::string::npos) << text;
  }
}

}  // namespace

// Null and empty are opposites: without a list every key counts as held, while a list with no
// elements holds none.
TEST(VKIntListContains, ANullListHoldsEveryKeyAndAnEmptyOneNone) {
  EXPECT_TRUE(VKIntListContains(nullptr, 7));
  auto list = VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 4, 4, true));
  EXPECT_FALSE(VKIntListContains(list.get(), 0));
  // The keys go in unsorted and include a negative one, and 4 is asked for later as a key lying
  // between those present.
  for (const int32_t value : {3, -1, 500}) {
    *static_cast<int32_t *>(list->appendElements(1, false)) = value;
  }
  EXPECT_TRUE(VKIntListContains(list.get(), -1));
  EXPECT_TRUE(VKIntListContains(list.get(), 500));
  EXPECT_FALSE(VKIntListContains(list.get(), 4));
}

// One writer serves every element kind: what it writes of a dictionary
// through a list is the same whichever lists it wrote through before, and a
// list made outside the table is read as it stands at each write.
TEST(IDMLWriterSchemaAttributes, ListsWrittenInTurnKeepTheirOwnEntries) {
  VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  storeNumber(attributes.get(), "PointSize", 11);
  storeNumber(attributes.get(), "Tracking", 0.05);
  storeNumber(attributes.get(), "Leading", 14);
  storeNumber(attributes.get(), "Ligatures", 0);
  // Four element kinds whose lists are written through the same writer, one after the other.
  const VKIDMLSchemaEntry *lists[] = {textDefaultSchema(),
                                      VKIDMLSchemaElement(vkIDMLKind::kCharacterStyleRange),
                                      VKIDMLSchemaElement(vkIDMLKind::kParagraphStyleRange),
                                      VKIDMLSchemaElement(vkIDMLKind::kTable)};
  // Does what written() does, but with the list as a parameter, and always for the same
  // dictionary.
  auto writtenThrough = [&](WriterWithStream &fixture, const VKIDMLSchemaEntry *list,
                            bool properties) {
    fixture.writer->flush();
    fixture.stream->captured.clear();
    fixture.writer->valueWriter->writeSchemaAttributes(attributes.get(), list, properties);
    return fixture.output();
  };
  WriterWithStream shared;
  // In the second round each list comes after all the others, so the first is also written right
  // after the last.
  for (int round = 0; round < 2; ++round) {
    for (const VKIDMLSchemaEntry *list : lists) {
      for (const bool properties : {false, true}) {
        WriterWithStream fresh;
        EXPECT_EQ(writtenThrough(shared, list, properties), writtenThrough(fresh, list, properties))
            << round << " " << list->name << " " << properties;
      }
    }
  }
  // Shows that two of the lists really give different text; if all gave the same, the comparisons
  // above would say nothing.
  EXPECT_NE(writtenThrough(shared, lists[0], false), writtenThrough(shared, lists[3], false));

  // A list of the caller's, written, then changed in place: its point size
  // entry taken out, the entries after it moved up.
  std::vector<VKIDMLSchemaEntry> own;
  for (const VKIDMLSchemaEntry *entry = textDefaultSchema();; ++entry) {
    // Copied before the end test, so that the closing entry with index -1 is included. That entry
    // marks where a list ends, and the copy needs it as much as the table does.
    own.push_back(*entry);
    if (entry->index == -1) break;
  }
  const std::string before = writtenThrough(shared, own.data(), false);
  EXPECT_NE(before.find(" PointSize=\"11\""), std::string::npos) << before;
  // Erasing moves the later entries up within the same storage, so own.data() is the same address
  // with other contents. Anything remembered by address alone would still write PointSize.
  std::erase_if(own, [](const VKIDMLSchemaEntry &entry) {
    return std::strcmp(entry.name, "PointSize") == 0;
  });
  WriterWithStream fresh;
  const std::string after = writtenThrough(shared, own.data(), false);
  EXPECT_EQ(after, writtenThrough(fresh, own.data(), false));
  EXPECT_EQ(after.find("PointSize"), std::string::npos) << after;
}
