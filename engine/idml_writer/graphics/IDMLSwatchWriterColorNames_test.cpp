/*
 * Pins the exact texts by which IDML parts refer to colours, tints, inks, languages, stroke
 * styles, tags and styles. Each test fills a bare document record through the fixture, then asks
 * the swatch writer or the value writer for a name, or writes the tags and searches the output.
 * The colour tests do not call prepareColorReferenceNames, so they see names computed afresh on
 * each call, before any are made unique. Ids that have no record are asked for on purpose, to fix
 * the fallback texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/styles/VKStyle.h"

namespace {

using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

// Differs from every colour id the tests add, so it matches only as the none swatch.
constexpr int32_t kNoneSwatchID = 5;

class ColorNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record()->noneSwatchID = kNoneSwatchID;
    // Without a dictionary even an unknown id would be "Swatch/None"; an empty one lets it reach
    // the "Color/u..." fallback.
    record()->swatches = new VKBinaryDict();
  }

  VKDocumentDataRec *record() { return fixture.record(); }

  // The key and the record's colorID are separate so that a colour with id 0 can still be found
  // under a key of its own. The returned pointer is borrowed: the dictionary keeps the object
  // alive after the release, and fields set later are seen by the writer.
  VKColorData *addColor(int32_t key, int32_t colorID, const char *name) {
    auto *color = new VKColorData();
    color->record.colorID = colorID;
    if (name) color->record.Name = VKRef<VKString>::adopt(new VKString(name));
    record()->swatches->setObjectForKey(color, key, 0, 0);
    color->release();
    return color;
  }

  WriterWithStream fixture;
};

TEST_F(ColorNamesTest, FixedReferences) {
  IDMLWriter &writer = *fixture.writer;
  // This id is answered before any lookup, so it needs no colour in the dictionary.
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(-2), "Color/Black");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(-1), "Swatch/None");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(kNoneSwatchID), "Swatch/None");
  EXPECT_EQ(writer.swatchWriter->colorName(-1, kVKEscapeSet17), "None");
  EXPECT_EQ(writer.swatchWriter->colorName(kNoneSwatchID, kVKEscapeSet17), "None");
  // An id without a record is written in hexadecimal: 1234 is 0x4d2.
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(1234), "Color/u4d2");
  // 0 is the exception among unknown ids: it means no swatch, not "Color/u0".
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(0), "Swatch/None");
  EXPECT_EQ(writer.swatchWriter->colorName(1234, kVKEscapeSet17), "u4d2");
}

TEST_F(ColorNamesTest, NamedColours) {
  // "Paper" needs both a white name and a colorID of 0. Blanc meets both, Snow has the id but not
  // the name, and White has the name but id 7.
  addColor(40, 0, "Blanc");
  addColor(41, 0, "Snow");
  addColor(7, 7, "White");
  addColor(42, 42, "Spot:A");
  addColor(43, 43, "Tom & \"Jerry\"");
  // With neither a name nor a base colour, the gradient flag decides the prefix and the id the
  // rest: 26 is 0x1a.
  VKColorData *gradient = addColor(26, 26, nullptr);
  gradient->record.flags = kVKColorRecordGradient;
  VKColorData *mixed = addColor(44, 44, "Mix");
  mixed->record.Space = 3;
  std::string longName(2000, 'n');
  addColor(45, 45, longName.c_str());

  IDMLWriter &writer = *fixture.writer;
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(40), "Color/Paper");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(41), "Color/Snow");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(7), "Color/White");
  // The colon is escaped in a reference but kept by the escape set used for Name attributes, as
  // the next line shows.
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(42), "Color/Spot%3aA");
  EXPECT_EQ(writer.swatchWriter->colorName(42, kVKEscapeSet11), "Spot:A");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(43), "Color/Tom &amp; &quot;Jerry&quot;");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(26), "Gradient/u1a");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(44), "MixedInk/Mix");
  // 2000 characters come back whole, so no length limit applies.
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(45), "Color/" + longName);
}

TEST_F(ColorNamesTest, Tints) {
  addColor(50, 50, "Orange");
  VKColorData *black = addColor(51, 51, "Black");
  // This override value puts the base's name in brackets within the tint's name.
  black->record.ColorOverride = 2;
  VKColorData *tint = addColor(52, 52, nullptr);
  tint->record.baseColorID = 50;
  // The tint is cut to a whole number, not rounded, so 37.9 gives 37; the percent sign itself
  // follows as "%25".
  tint->record.tint = 37.9;
  VKColorData *blackTint = addColor(53, 53, nullptr);
  blackTint->record.baseColorID = 51;
  blackTint->record.tint = 37.9;
  VKColorData *orphan = addColor(54, 54, nullptr);
  // No colour 999 exists, so the tint name is empty and the reference falls back to the colour's
  // own id, 54 or 0x36.
  orphan->record.baseColorID = 999;

  IDMLWriter &writer = *fixture.writer;
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(52), "Tint/Orange 37%25");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(53), "Tint/[Black] 37%25");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(54), "Color/u36");
  EXPECT_EQ(writer.swatchWriter->tintReferenceName(orphan), "");
}

TEST_F(ColorNamesTest, Inks) {
  record()->inks = new VKBinaryDict();
  auto *cyan = new VKInk();
  cyan->record.Name = VKRef<VKString>::adopt(new VKString("Process Cyan"));
  // The test marks the name itself as built-in and leaves the record's builtIn flag as
  // constructed; the "$ID/" prefix is expected all the same.
  cyan->record.Name->setTag(kVKStringTagBuiltInName);
  record()->inks->setObjectForKey(cyan, 60, 0, 0);
  cyan->release();

  IDMLWriter &writer = *fixture.writer;
  EXPECT_EQ(writer.swatchWriter->inkName(0, kVKEscapeSet11), "Process Black");
  EXPECT_EQ(writer.swatchWriter->inkName(-1, kVKEscapeSet11), "Process Black");
  EXPECT_EQ(writer.swatchWriter->inkName(60, kVKEscapeSet11), "$ID/Process Cyan");
  // An ink id that is not in the dictionary gives the id text, 61 being 0x3d, whereas 0 and -1
  // stand for black.
  EXPECT_EQ(writer.swatchWriter->inkName(61, kVKEscapeSet11), "u3d");
  EXPECT_EQ(writer.swatchWriter->findInk(0), nullptr);
}

TEST(IDMLWriterValueNames, Languages) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  // Asked before the dictionary exists, so this covers a document without languages.
  EXPECT_EQ(fixture.writer->valueWriter->languageName(85), "");
  record->languages = new VKBinaryDict();
  const char *names[] = {"Neutral", "English: USA", "German%3a Reform & More", nullptr};
  for (int32_t index = 0; index < 4; ++index) {
    auto *language = new VKLanguage();
    // Numbers run from 80 while keys run from 200, which shows that languages are found by their
    // number and not by their key.
    language->record.number = 80 + index;
    if (names[index]) language->record.Name = VKRef<VKString>::adopt(new VKString(names[index]));
    record->languages->setObjectForKey(language, 200 + index, 0, 0);
    language->release();
  }
  EXPECT_EQ(fixture.writer->valueWriter->languageName(80), "[No Language]");
  EXPECT_EQ(fixture.writer->valueWriter->languageName(81), "English: USA");
  // The stored "%3a" is turned back into a colon before the ampersand is escaped for XML.
  EXPECT_EQ(fixture.writer->valueWriter->languageName(82), "German: Reform &amp; More");
  EXPECT_EQ(fixture.writer->valueWriter->languageName(83), "");
  EXPECT_EQ(fixture.writer->valueWriter->languageName(99), "");
}

TEST(IDMLWriterValueNames, NumberingFormatsAndStrokeStyles) {
  WriterWithStream fixture;
  EXPECT_EQ(fixture.writer->valueWriter->numberingFormatName(107642), "A, B, C, D...");
  EXPECT_EQ(fixture.writer->valueWriter->numberingFormatName(1), "1, 2, 3, 4...");
  EXPECT_EQ(fixture.writer->valueWriter->strokeStyleName(0, 0), "StrokeStyle/$ID/Solid");
  EXPECT_EQ(fixture.writer->valueWriter->strokeStyleName(23098, 0), "StrokeStyle/$ID/Wavy");
  // The test adds no custom stroke style, so 77 names none and the solid stroke is expected; an
  // unknown type gives "n" instead.
  EXPECT_EQ(fixture.writer->valueWriter->strokeStyleName(23106, 77), "StrokeStyle/$ID/Solid");
  EXPECT_EQ(fixture.writer->valueWriter->strokeStyleName(12345, 0), "n");
}

TEST(IDMLWriterTags, TagListWithStructure) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  record->uiColorBase = 24;
  record->xmlTags = new VKArray();
  record->xmlStructure = new VKBinaryDict();
  // Two entries make the structure more than a root alone, which is what gets the tags written
  // here.
  for (int32_t key = 1; key <= 2; ++key) {
    VKObject *element = new VKObject();
    record->xmlStructure->setObjectForKey(element, key, 0, 0);
    element->release();
  }
  // The third tag has no name, and the named tag after it must be absent from the output too.
  const char *names[] = {"A:B & C", "Story", nullptr, "Never"};
  for (int32_t index = 0; index < 4; ++index) {
    auto *tag = new VKXMLTag();
    tag->record.Self = 100 + index;
    // The first tag gets 25, one above uiColorBase, and is expected as Red.
    tag->record.TagColor = 25 + index;
    if (names[index]) tag->record.Name = VKRef<VKString>::adopt(new VKString(names[index]));
    record->xmlTags->addObject(tag);
    tag->release();
  }
  fixture.writer->writeTagsXML();
  const std::string &text = fixture.output();
  EXPECT_NE(
      text.find("\t<XMLTag Self=\"XMLTag/A%3aB &amp; C\" Name=\"A:B &amp; C\">\n\t\t<Properties>\n"
                "\t\t\t<TagColor type=\"enumeration\">Red</TagColor>\n"),
      std::string::npos);
  EXPECT_NE(text.find("XMLTag/Story"), std::string::npos);
  EXPECT_EQ(text.find("Never"), std::string::npos);
  // Parsing the whole output catches markup that the text searches would miss; the test owns the
  // parsed document and frees it.
  xmlDocPtr document = parseXML(text);
  EXPECT_NE(document, nullptr);
  xmlFreeDoc(document);
  EXPECT_EQ(fixture.writer->valueWriter->findXMLTag(101)->record.Self, 101);
  EXPECT_EQ(fixture.writer->valueWriter->findXMLTag(0), nullptr);
  EXPECT_EQ(fixture.writer->valueWriter->findXMLTag(7), nullptr);
}

// A document whose structure is its root alone but whose tag maps name
// tags writes those tags, so that the Mapping part's references resolve.
TEST(IDMLWriterTags, TagMapsNeedTheirTags) {
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped);
    WriterWithStream fixture;
    VKDocumentDataRec *record = fixture.record();
    record->xmlTags = new VKArray();
    for (const char *name : {"Root", "MyBoldTag"}) {
      auto tag = VKRef<VKXMLTag>::adopt(new VKXMLTag());
      // Taken before the tag is added, so Root gets 100 and MyBoldTag 101, the id the map names
      // below.
      tag->record.Self = record->xmlTags->count() + 100;
      tag->record.Name = VKRef<VKString>::adopt(new VKString(name));
      record->xmlTags->addObject(tag.get());
    }
    if (mapped) {
      record->importMaps = new VKArray();
      auto map = VKRef<VKXMLMap>::adopt(new VKXMLMap());
      map->record.tagID = 101;
      record->importMaps->addObject(map.get());
    }
    fixture.writer->writeTagsXML();
    // The same tags must appear with the map and stay out without it.
    EXPECT_EQ(fixture.output().find("XMLTag/MyBoldTag") != std::string::npos, mapped);
  }
}

TEST(IDMLWriterStyleNames, GroupsJoinTheirNames) {
  WriterWithStream fixture;
  VKRef<VKBinaryDict> styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // Each style is stored under its own id, and the group id links it to its parent, forming the
  // chain that the names are built from.
  auto add = [&](int32_t id, const char *name, int32_t group, bool isGroup) {
    auto *style = new VKStyle();
    style->record.Self = id;
    if (name) style->record.Name = VKRef<VKString>::adopt(new VKString(name));
    style->record.parentLink.ownerID = group;
    if (isGroup) style->record.objectTypeCode = kVKStyleGroupObjectType;
    styles->setObjectForKey(style, id, 0, 0);
    style->release();
  };
  add(1, nullptr, 0, true);  // the family's root
  add(2, "Main", 1, true);
  add(3, "Text", 2, true);
  add(4, "Body", 3, false);
  add(5, "Plain", 1, false);
  IDMLWriter &writer = *fixture.writer;
  // Climbing from 4 passes 3 and 2 and ends at the nameless root 1, which adds nothing to the
  // text. The colons that join the names are escaped as well.
  EXPECT_EQ(writer.valueWriter->styleReferenceName(styles.get(), 4, kVKEscapeSet17),
            "Main%3aText%3aBody");
  EXPECT_EQ(writer.valueWriter->styleReferenceName(styles.get(), 4, 0), "Main:Text:Body");
  EXPECT_EQ(writer.valueWriter->styleReferenceName(styles.get(), 5, kVKEscapeSet17), "Plain");
  EXPECT_EQ(writer.valueWriter->styleReferenceName(styles.get(), 9, kVKEscapeSet17), "");
  EXPECT_EQ(writer.valueWriter->styleReferenceName(nullptr, 4, kVKEscapeSet17), "");
  EXPECT_EQ(writer.valueWriter->findStyleByReferenceName(styles.get(), "Main:Text:Body", 0),
            styles->objectForKey(4));
  // The flags must be those the text was made with: unescaped names never equal an escaped one.
  EXPECT_EQ(writer.valueWriter->findStyleByReferenceName(styles.get(), "Main%3aText%3aBody", 0),
            nullptr);
  EXPECT_EQ(writer.valueWriter->styleEntryForID(styles.get(), 3), styles->objectForKey(3));
  EXPECT_EQ(writer.valueWriter->styleEntryForID(nullptr, 3), nullptr);
}

}  // namespace
