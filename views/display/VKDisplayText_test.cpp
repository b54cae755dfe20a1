#include "views/display/VKDisplayText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/model/attributes/VKCustomGlyph.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/TextShaping.h"
#include "testing/TestFonts.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/DVTextAttributes.h"
#include "views/display/VKDisplayAttributes.h"
#include "views/display/VKDisplayColors.h"
#include "views/display/VKDisplayFonts.h"
#include "views/display/VKSymbolFonts.h"
#include "views/testing/CoveredLetterGlyphs.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::AttributedString;
using ardix::platform::Font;
using ardix::platform::TextAttributeValue;
using ardix::platform::TextRange;
using view_test::Document;

double numberAt(const AttributedString &text, std::string_view key, size_t index) {
  const TextAttributeValue *value = text.attribute(key, index);
  return value != nullptr ? ardix::platform::TextAttributeNumber(*value).value_or(-99) : -99;
}

std::shared_ptr<const Font> fontAt(const AttributedString &text, size_t index) {
  return ardix::platform::FontAttribute(text.attributes(index));
}

VKBinaryDict *newDictionary() { return new VKBinaryDict(); }

void setInt(VKBinaryDict *dictionary, int32_t id, int32_t value) {
  Document::setNumber(dictionary, id, value, false);
}
void setReal(VKBinaryDict *dictionary, int32_t id, double value) {
  Document::setNumber(dictionary, id, value, true);
}
void setPair(VKBinaryDict *dictionary, int32_t id, int32_t first, int32_t second) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeIntPair;
  attribute->attributeValue.value.pair[0] = first;
  attribute->attributeValue.value.pair[1] = second;
  dictionary->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  attribute->release();
}
void setTabs(VKBinaryDict *dictionary, const std::vector<VKTabStopRec> &stops) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = kDVTabList;
  attribute->attributeValue.type = kVKAttributeTypeObject;
  attribute->attributeValue.value.object =
      new VKData(stops.data(), static_cast<int64_t>(stops.size() * sizeof(VKTabStopRec)));
  dictionary->setObjectForKey(attribute, kDVTabList, kVKValueTypeObject, 0);
  attribute->release();
}

class DisplayText : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new Document();
    spread_ = document_->addSpread();
  }
  void TearDown() override { document_->release(); }

  // A text frame of a new story holding the units (a closing return is
  // added).
  VKPageItem *addFrame(const std::u16string &units, VKStory **story, VKSpread *spread = nullptr) {
    VKPageItem *frame = document_->addRect(spread != nullptr ? spread : spread_, 10, 10, 200, 100);
    frame->record.itemKind = kVKPageItemTextFrame;
    std::u16string text = units + u"\r";
    auto *data = new VKData(text.data(), static_cast<int64_t>(text.size() * 2));
    *story = VKAddFrameStory(document_->dataRec, frame, data);
    return frame;
  }
  static void addRun(VKStory *story, bool paragraph, int32_t start, int32_t end,
                     VKBinaryDict *attributes, int32_t style = 0) {
    VKRef<VKArray> &runs = paragraph ? story->record.paragraphRuns : story->record.characterRuns;
    if (!runs) runs = VKRef<VKArray>::adopt(new VKArray());
    auto *run = new VKAttributesRun();
    run->record.start = start;
    run->record.end = end;
    run->record.appliedStyle = style;
    run->record.attributes = VKRef<VKBinaryDict>::adopt(attributes);
    runs->addObject(run);
    run->release();
  }
  void addFamily(int32_t id, const char *name) {
    if (document_->dataRec->fontFamilies == nullptr)
      document_->dataRec->fontFamilies = new VKBinaryDict();
    auto *family = new VKFontFamily();
    family->record.Self = id;
    family->record.Name = VKRef<VKString>::adopt(new VKString(name));
    document_->dataRec->fontFamilies->setObjectForKey(family, id, kVKValueTypeObject, 0);
    family->release();
  }
  // Adds the program at `path` as embedded font `id` (of a family nobody has
  // installed, unless the id has a family), loaded from its bytes as a
  // document's embedded program is, under the PostScript name the PDF font
  // gives it (none: unnamed).
  void addEmbeddedProgram(int32_t id, const std::string &path,
                          const std::string &embeddedName = {}) {
    std::ifstream stream(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                               std::istreambuf_iterator<char>());
    std::unique_ptr<Font> program = Font::FromData(std::move(bytes));
    ASSERT_TRUE(program);
    if (document_->dataRec->fontFamilies == nullptr ||
        document_->dataRec->fontFamilies->objectForKey(id) == nullptr)
      addFamily(id, "Not Installed Anywhere");
    auto *embedded = new VKFontFile();
    embedded->embeddedFontID = id;
    embedded->embeddedFontName = embeddedName;
    embedded->descriptors.push_back(program->descriptor());
    VKFontFileLoadFaces(embedded, false);
    VKFontFaceInit(embedded, &embedded->descriptors.front(), program.release(),
                   embedded->faceAt(0));
    addDocumentFontFile(embedded);
  }
  // Binds the font file at `path` to font id `id` of the document.
  void addFontFile(int32_t id, const std::string &path) {
    auto *file = new VKFontFile();
    file->embeddedFontID = id;
    file->descriptors = ardix::platform::FontDescriptorsForFile(path);
    addDocumentFontFile(file);
  }
  // Adds the file to the document's font files and lets go of it.
  void addDocumentFontFile(VKFontFile *file) {
    if (document_->dataRec->documentFontFiles == nullptr)
      document_->dataRec->documentFontFiles = new VKArray();
    document_->dataRec->documentFontFiles->addObject(file);
    file->release();
  }
  // The text with a record made from the dictionary applied over all of it
  // (after the document defaults).
  AttributedString applied(const std::u16string &units, VKBinaryDict *attributes,
                           DVTextAttributesRec *out = nullptr) {
    AttributedString text(units);
    VKApplyDisplayAttributes(document_, &VKDocumentDisplayDefaults(document_)->record, &text,
                             {0, text.length()}, nullptr);
    DVTextAttributesRec record;
    VKFillDisplayAttributes(document_, attributes, &record);
    VKApplyDisplayAttributes(document_, &record, &text, {0, text.length()}, nullptr);
    if (out != nullptr) *out = record;
    VKReleaseAndNull(&attributes);
    return text;
  }

  Document *document_ = nullptr;
  VKSpread *spread_ = nullptr;
};

TEST_F(DisplayText, RecordFillsTintsClampsAndLeaders) {
  VKBinaryDict *attributes = newDictionary();
  setReal(attributes, kDVFillTint, -1);
  setReal(attributes, kDVStrokeWeight, -1);
  setReal(attributes, kDVAutoLeading, 0);
  setInt(attributes, kDVDropCapLines, 30);
  setInt(attributes, kDVDropCapCharacters, -4);
  setInt(attributes, kDVNumberingLevel, 12);
  VKTabStopRec dot{72, 0, 0, 1, {u'.'}};
  VKTabStopRec under{144, 3, u',', 1, {u'_'}};
  VKTabStopRec dash{200, 1, 0, 1, {u'-'}};
  setTabs(attributes, {dot, under, dash});
  DVTextAttributesRec record;
  VKFillDisplayAttributes(document_, attributes, &record);
  EXPECT_EQ(record.character.fillTint, 100);
  EXPECT_EQ(record.character.strokeWeight, 0);
  EXPECT_EQ(record.paragraph.autoLeading, 1.2);
  EXPECT_EQ(record.character.dropCapLines, 25);
  EXPECT_EQ(record.character.dropCapCharacters, 0);
  EXPECT_EQ(record.bullets.numberingLevel, 9);
  ASSERT_TRUE(record.paragraph.tabStops);
  ASSERT_EQ(record.paragraph.tabStops->size(), 3u);
  EXPECT_EQ((*record.paragraph.tabStops)[0].options.at(std::string(kDVLeaderStrID)), 2097198);
  EXPECT_EQ((*record.paragraph.tabStops)[1].options.at(std::string(kDVLeaderStrID)), 95);
  EXPECT_EQ((*record.paragraph.tabStops)[1].alignment, ardix::platform::TextAlignment::right);
  EXPECT_EQ((*record.paragraph.tabStops)[1].columnTerminators, u",");
  EXPECT_TRUE((*record.paragraph.tabStops)[2].options.empty());
  EXPECT_NE(record.paragraph.flags & kDVParagraphHasLeaderTab, 0u);

  // A copy keeps the shared tabs and has colours of its own; applying
  // leaves the record's tabs in place.
  DVTextAttributesRec copy;
  copy.copyFrom(record);
  EXPECT_EQ(copy.paragraph.tabStops, record.paragraph.tabStops);
  AttributedString text(u"a\tb\r");
  VKApplyDisplayAttributes(document_, &copy, &text, {0, 4}, nullptr);
  EXPECT_TRUE(copy.paragraph.tabStops);
  auto style = ardix::platform::ParagraphStyleAttribute(text.attributes(0));
  ASSERT_TRUE(style);
  EXPECT_EQ(style->tabStops.size(), 3u);
  record.releaseMembers();
  EXPECT_TRUE(copy.paragraph.tabStops);
  VKReleaseAndNull(&attributes);
}

TEST_F(DisplayText, LeadingGivesTheLineHeights) {
  // An explicit leading is the lines' height, neither less nor more;
  // automatic leading makes them a share of their point size, not of the
  // fonts' own heights.
  struct Case {
    double leading;      // -1: automatic
    double autoLeading;  // 0: not given
    double minimum;
    double pointSizeLeading;
  };
  for (const Case &test : {Case{14, 0, 14, 0}, Case{-1, 0, 0, 1.2}, Case{-1, 1.5, 0, 1.5}}) {
    SCOPED_TRACE(test.leading);
    VKBinaryDict *attributes = newDictionary();
    setReal(attributes, kDVLeading, test.leading);
    if (test.autoLeading > 0) setReal(attributes, kDVAutoLeading, test.autoLeading);
    AttributedString text = applied(u"a\r", attributes);
    auto style = ardix::platform::ParagraphStyleAttribute(text.attributes(0));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->minimumLineHeight, test.minimum);
    EXPECT_EQ(style->maximumLineHeight, test.minimum);
    EXPECT_EQ(style->pointSizeLeading, test.pointSizeLeading);
  }
}

// A paragraph is hyphenated where it turns hyphenation on; one that turns
// it off, or says nothing of it, is not.
TEST_F(DisplayText, HyphenationFollowsTheParagraphsSetting) {
  for (const int32_t setting : {1, 0, -1}) {
    SCOPED_TRACE(setting);
    VKBinaryDict *attributes = newDictionary();
    if (setting >= 0) setInt(attributes, kDVHyphenation, setting);
    AttributedString text = applied(u"a\r", attributes);
    auto style = ardix::platform::ParagraphStyleAttribute(text.attributes(0));
    const float factor = style ? style->hyphenationFactor : 0.0f;
    EXPECT_EQ(factor, setting == 1 ? 1.0f : 0.0f);
  }
}

TEST_F(DisplayText, NoneFillGivesTheClearColour) {
  VKBinaryDict *attributes = newDictionary();
  setInt(attributes, kDVFillColor, Document::kNone);
  AttributedString text = applied(u"Hi", attributes);
  auto record = VKDisplayColorRecordAt(text, kDVFillColorData, 0);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->colorID, kVKClearColorID);
  auto color = ardix::platform::ColorAttribute(text.attributes(0),
                                               ardix::platform::NSForegroundColorAttributeName);
  ASSERT_TRUE(color);
  EXPECT_EQ(color->alpha, 0);
}

TEST_F(DisplayText, SuperscriptUnderlineAndSmallCaps) {
  document_->dataRec->textPreference.SuperscriptSize = 58.3;
  document_->dataRec->textPreference.SuperscriptPosition = 33.3;
  VKBinaryDict *attributes = newDictionary();
  setReal(attributes, kDVPointSize, 10);
  setInt(attributes, kDVPosition, 1);
  AttributedString text = applied(u"x", attributes);
  ASSERT_TRUE(fontAt(text, 0));
  EXPECT_NEAR(fontAt(text, 0)->pointSize(), 5.83, 1e-9);
  EXPECT_NEAR(numberAt(text, ardix::platform::NSBaselineOffsetAttributeName, 0), 3.33, 1e-9);

  struct Case {
    int32_t type;
    double weight;
    int64_t style;
  };
  for (const Case &c : {Case{23082, 0.5, 512}, Case{23082, 0.6, 514}, Case{23082, 0, -99},
                        Case{45062, 0.5, 9}, Case{23081, 1, 3}, Case{23097, 0.2, 256}}) {
    VKBinaryDict *underline = newDictionary();
    setReal(underline, kDVPointSize, 12);
    AttributedString base = applied(u"u", underline);
    underline = newDictionary();
    setInt(underline, kDVUnderline, 1);
    setPair(underline, kDVUnderlineType, 0, c.type);
    setReal(underline, kDVUnderlineWeight, c.weight);
    DVTextAttributesRec record;
    VKFillDisplayAttributes(document_, underline, &record);
    VKApplyDisplayAttributes(document_, &record, &base, {0, 1}, nullptr);
    VKReleaseAndNull(&underline);
    const double style = numberAt(base, ardix::platform::NSUnderlineStyleAttributeName, 0);
    EXPECT_EQ(style, static_cast<double>(c.style)) << c.type << " " << c.weight;
  }

  VKBinaryDict *caps = newDictionary();
  setReal(caps, kDVPointSize, 12);
  setInt(caps, kDVCapitalization, 1);
  AttributedString small = applied(u"Hello", caps);
  EXPECT_EQ(small.string(), u"HELLO");
  ASSERT_TRUE(fontAt(small, 0) && fontAt(small, 1));
  EXPECT_EQ(fontAt(small, 0)->pointSize(), 12);
  EXPECT_EQ(fontAt(small, 1)->pointSize(), 9);
  EXPECT_EQ(fontAt(small, 4)->pointSize(), 9);

  VKBinaryDict *all = newDictionary();
  setInt(all, kDVCapitalization, 2);
  EXPECT_EQ(applied(u"stra\u00dfe", all).string(), u"STRA\u00dfE") << "the length stays";
}

TEST_F(DisplayText, ColoursNamedPrimariesAndTintsOverAColour) {
  VKRef<VKColor> magenta = VKRef<VKColor>::adopt(VKColor::createCMYK(0, 1, 0, 0, 1, 0));
  magenta->colorData.colorID = 77;
  AttributedString text(u"ab");
  VKApplyDisplayColor(text, {0, 2}, ardix::platform::NSForegroundColorAttributeName, magenta.get(),
                      kDVFillColorData, kDVFillColorID, 100, false);
  auto shown = ardix::platform::ColorAttribute(text.attributes(0),
                                               ardix::platform::NSForegroundColorAttributeName);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->red, 1);
  EXPECT_EQ(shown->green, 0);
  EXPECT_EQ(shown->blue, 1);
  auto record = VKDisplayColorRecordAt(text, kDVFillColorData, 0);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->cyan, 0);
  EXPECT_EQ(record->magenta, 1);
  EXPECT_EQ(record->black, 0);
  EXPECT_EQ(numberAt(text, kDVFillColorID, 0), 77);
  const uint64_t changes = text.changeCount();
  VKApplyDisplayColor(text, {0, 2}, ardix::platform::NSForegroundColorAttributeName, magenta.get(),
                      kDVFillColorData, kDVFillColorID, 100, false);
  EXPECT_EQ(text.changeCount(), changes) << "the same colour again changes nothing";

  VKRef<VKColor> mixed = VKRef<VKColor>::adopt(VKColor::createCMYK(0.2, 0.4, 0.6, 0.8, 1, 0));
  AttributedString tinted(u"c");
  VKApplyDisplayColor(tinted, {0, 1}, "C", mixed.get(), "D", "I", 100, false);
  VKApplyDisplayColor(tinted, {0, 1}, "C", mixed.get(), "D", "I", 50, false);
  record = VKDisplayColorRecordAt(tinted, "D", 0);
  ASSERT_TRUE(record);
  EXPECT_NEAR(record->cyan, 0.1, 1e-9);
  EXPECT_NEAR(record->magenta, 0.2, 1e-9);
  EXPECT_NEAR(record->yellow, 0.3, 1e-9);
  EXPECT_NEAR(record->black, 0.4, 1e-9);
  EXPECT_EQ(tinted.attribute("I", 0), nullptr) << "id 0 stores no id key";
}

TEST_F(DisplayText, RunTextMapsStoredCharacters) {
  VKStory *story = nullptr;
  const std::u16string units = {u'a', 0x0A, 0xA0, 0x80, 0x9F, 24, 8, 0, 0x2060, u'b'};
  addFrame(units, &story);
  const std::u16string text =
      VKRunText(document_, &story->record, 0, static_cast<int32_t>(units.size()) + 1, 0);
  // The automatic page number (24) shows the frame's page.
  EXPECT_EQ(text, u"a\u2028 \u20ac\u00ff1\t\uFEFF\u200Bb\r");
  EXPECT_TRUE(VKRunText(document_, &story->record, 3, 3, 0).empty());
  EXPECT_TRUE(VKRunText(document_, &story->record, 4, 2, 0).empty());
}

// A custom glyph shows the character its glyph name stands for; a run that
// names no glyph, or a glyph that is neither named nor drawn by any
// character, shows nothing.
TEST_F(DisplayText, CustomGlyphsShowTheCharacterOfTheirName) {
  addFamily(902, "Minion Pro");
  VKStory *story = nullptr;
  addFrame(u"\x1A", &story);
  auto glyphRun = [](const char *name, int32_t number) {
    VKBinaryDict *attributes = newDictionary();
    setInt(attributes, kDVAppliedFont, 902);
    auto glyph = VKRef<VKCustomGlyph>::adopt(new VKCustomGlyph());
    if (name != nullptr) glyph->name = VKRef<VKString>::adopt(new VKString(name));
    glyph->glyph = number;
    auto *attribute = new VKAttribute();
    attribute->attributeValue.attributeId = kDVCustomGlyph;
    attribute->attributeValue.type = kVKAttributeTypeObject;
    attribute->attributeValue.value.object = glyph.detach();
    attributes->setObjectForKey(attribute, kDVCustomGlyph, kVKValueTypeObject, 0);
    attribute->release();
    return VKRef<VKBinaryDict>::adopt(attributes);
  };
  struct Case {
    const char *name;
    int32_t number;
    char16_t shown;
  };
  for (const Case &c :
       {Case{"ampersand", 9, u'&'}, Case{"uni2766", 700, u'\u2766'}, Case{"f_f", 0, u'\uFB00'},
        Case{nullptr, 9, u'\u200B'}, Case{"no.such.glyph", 0, u'\u200B'}}) {
    VKRef<VKBinaryDict> attributes = glyphRun(c.name, c.number);
    EXPECT_EQ(VKRunText(document_, &story->record, 0, 1, 0, attributes.get(), 0),
              std::u16string(1, c.shown))
        << (c.name != nullptr ? c.name : "(no name)");
    // The record carries the glyph for the run's glyph information.
    DVTextAttributesRec record;
    VKFillDisplayAttributes(document_, attributes.get(), &record);
    EXPECT_NE(record.character.flags & 0x4000000u, 0u);
    EXPECT_EQ(record.character.customGlyphName, c.name != nullptr ? c.name : "");
    EXPECT_EQ(record.character.customGlyphID, c.number);
  }
  EXPECT_EQ(VKRunText(document_, &story->record, 0, 1, 0), u"\u200B");
}

TEST_F(DisplayText, SymbolFontsMoveToTheirCharacters) {
  struct Case {
    const char *family;
    uint16_t code;
    uint32_t expected;
  };
  for (const Case &c : {Case{"Wingdings", 0x21, 0xF021}, Case{"ZapfDingbats", 0x21, 0x2721},
                        Case{"ZapfDingbatsITC", 0x21, 0xE021}, Case{"Symbol", 0x61, 0x03B1},
                        Case{"Webdings", 0x20, 0x20}})
    EXPECT_EQ(VKSymbolFontUnicode(nullptr, c.family, c.code, true), c.expected) << c.family;

  // Through a story: the run's font family decides, whatever font is
  // installed in its place.
  addFamily(900, "Wingdings");
  addFamily(901, "Symbol");
  VKStory *story = nullptr;
  VKPageItem *frame = addFrame(u"!a!a", &story);
  VKBinaryDict *wing = newDictionary();
  setInt(wing, kDVAppliedFont, 900);
  addRun(story, false, 0, 2, wing);
  VKBinaryDict *symbol = newDictionary();
  setInt(symbol, kDVAppliedFont, 901);
  addRun(story, false, 2, 4, symbol);
  VKBuildItemDisplayText(document_, frame);
  auto text = VKSlotDisplayText(&frame->record.storyLink.get());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->string(), u"\uF021\uF061!\u03B1\r");
  EXPECT_NE(story->record.storyFlags & kDVStoryUsesSymbolFont, 0u);
}

TEST_F(DisplayText, FontNamesAndFonts) {
  const VKDisplayFontNameSet names =
      VKDisplayFontNames(document_, 4242, "Bold", kVKDefaultDisplayFontName);
  addFamily(1, "Other");  // a document with a font list
  const VKDisplayFontNameSet known =
      VKDisplayFontNames(document_, 4242, "Bold", kVKDefaultDisplayFontName);
  EXPECT_EQ(known.name, "MinionPro-Bold");
  EXPECT_EQ(known.family, "MinionPro-Regular");
  EXPECT_EQ(known.style, "Bold");
  EXPECT_TRUE(names.name.empty()) << "no font list, no names";

  addFamily(2, "DejaVu Sans");
  auto bold = VKDisplayFontForID(document_, 2, "Bold", 0);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->postScriptName(), "DejaVuSans-Bold");
  EXPECT_EQ(bold->pointSize(), 12);
  addFamily(3, "Symbol");
  auto symbol = VKDisplayFontForID(document_, 3, "", 10);
  ASSERT_TRUE(symbol) << "an absent family ends at an installed substitute";
  EXPECT_EQ(symbol->pointSize(), 10);
  EXPECT_EQ(VKDisplayFontForID(nullptr, 2, "", 10), nullptr);

  // A document font file bound to the id wins over the installed font of
  // the family's name.
  auto serif = ardix::platform::InstalledFontWithFamily("DejaVu Serif", false, false);
  if (!serif) GTEST_SKIP() << "DejaVu Serif is not installed";
  addFontFile(2, serif->path);
  auto bound = VKDisplayFontForID(document_, 2, "Bold", 9);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->familyName(), "DejaVu Serif");
  EXPECT_EQ(bound->pointSize(), 9);

  // A program embedded in the document has no file to open again: the
  // text takes it from the face's font, at the sizes the runs ask for.
  addEmbeddedProgram(4, serif->path);
  if (HasFatalFailure()) return;
  auto inMemory = VKDisplayFontForID(document_, 4, "", 11);
  ASSERT_TRUE(inMemory);
  EXPECT_EQ(inMemory->familyName(), "DejaVu Serif");
  EXPECT_EQ(inMemory->pointSize(), 11);
  EXPECT_EQ(VKDisplayFontForID(document_, 4, "", 11), inMemory) << "opened once per size";
  auto larger = VKDisplayFontWithSize(inMemory, 20);
  ASSERT_TRUE(larger);
  EXPECT_TRUE(larger->isSameFace(*inMemory));
  EXPECT_EQ(larger->pointSize(), 20);
}

// The faces of an installed family share its font id, and each face a PDF
// embeds binds its own program to the id under the face's name: a run of a
// face is drawn by that face's program, a face without one by the installed
// face of its name, not by another face's program, and a style the family
// does not name by the first program bound to the id.
TEST_F(DisplayText, EachFaceOfAFontIDTakesItsOwnProgram) {
  const std::string folder = "/usr/share/fonts/truetype/dejavu/";
  for (const char *file : {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSans-Oblique.ttf"})
    if (!std::filesystem::exists(folder + file)) GTEST_SKIP() << file << " is not installed";
  addFamily(8, "DejaVu Sans");
  auto *family = static_cast<VKFontFamily *>(document_->dataRec->fontFamilies->objectForKey(8));
  family->record.fonts = VKRef<VKArray>::adopt(new VKArray());
  for (const auto &[styleName, postScriptName] :
       {std::pair{"Book", "DejaVuSans"}, std::pair{"Bold", "DejaVuSans-Bold"},
        std::pair{"Oblique", "DejaVuSans-Oblique"}}) {
    auto *style = new VKFontStyle();
    style->record.FontStyleName = VKRef<VKString>::adopt(new VKString(styleName));
    style->record.PostScriptName = VKRef<VKString>::adopt(new VKString(postScriptName));
    family->record.fonts->addObject(style);
    style->release();
  }
  // Programs other than the installed faces, to tell them apart.
  addEmbeddedProgram(8, folder + "DejaVuSerif.ttf", "DejaVuSans");
  addEmbeddedProgram(8, folder + "DejaVuSerif-Bold.ttf", "DejaVuSans-Bold");
  if (HasFatalFailure()) return;
  const struct {
    const char *style;
    const char *drawnBy;
  } cases[] = {{"Book", "DejaVuSerif"},
               {"Bold", "DejaVuSerif-Bold"},
               {"Oblique", "DejaVuSans-Oblique"},
               {"Heavy", "DejaVuSerif"}};
  for (const auto &c : cases) {
    auto font = VKDisplayFontForID(document_, 8, c.style, 10);
    ASSERT_TRUE(font) << c.style;
    EXPECT_EQ(font->postScriptName(), c.drawnBy) << c.style;
  }
}

// A font the user relinked to a file in a folder of their own (one the
// font search list holds besides the document's fonts) is drawn from that
// file, not from an installed font of the same name.
TEST_F(DisplayText, AFontInAFolderTheUserLocatedComesFromItsFile) {
  auto serif = ardix::platform::InstalledFontWithFamily("DejaVu Serif", false, false);
  if (!serif) GTEST_SKIP() << "DejaVu Serif is not installed";
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / "located-display-fonts";
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "Relinked.ttf";
  std::filesystem::copy_file(serif->path, copy, std::filesystem::copy_options::overwrite_existing);

  addFamily(6, "DejaVu Serif");
  auto *family = static_cast<VKFontFamily *>(document_->dataRec->fontFamilies->objectForKey(6));
  auto *style = new VKFontStyle();
  style->record.FontStyleName = VKRef<VKString>::adopt(new VKString("Book"));
  style->record.PostScriptName =
      VKRef<VKString>::adopt(new VKString(serif->postScriptName.c_str()));
  family->record.fonts = VKRef<VKArray>::adopt(new VKArray());
  family->record.fonts->addObject(style);
  style->release();

  auto *file = new VKFontFile();
  file->descriptors = ardix::platform::FontDescriptorsForFile(copy.string());
  ASSERT_FALSE(file->descriptors.empty());
  auto *files = new VKArray();
  files->addObject(file);
  file->release();
  auto *located = new VKFontFolder();
  located->locationFlags = kVKFontLocationUserLocated;
  located->path = new VKString(folder.string().c_str());
  located->files = files;
  document_->dataRec->fontLocations = new VKArray();
  document_->dataRec->fontLocations->addObject(located);
  located->release();

  auto font = VKDisplayFontForID(document_, 6, "Book", 10);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->descriptor().path, copy.string());
  EXPECT_EQ(font->pointSize(), 10);
  // A font the folder does not hold still comes from the installed fonts.
  addFamily(7, "DejaVu Sans");
  auto sans = VKDisplayFontForID(document_, 7, "Bold", 10);
  ASSERT_TRUE(sans);
  EXPECT_NE(sans->descriptor().path, copy.string());
  std::filesystem::remove_all(folder);
}

// A family fontconfig knows nothing of would get its default face, a wide
// sans serif: a missing serif family takes Times's stand-in, one whose name
// says it is a sans serif Helvetica's; a family fontconfig has a substitute
// for keeps it.
TEST_F(DisplayText, MissingFamiliesTakeAStandInOfTheirKind) {
  const auto times = ardix::platform::SubstituteFontForFamily("Times", false, false);
  const auto helvetica = ardix::platform::SubstituteFontForFamily("Helvetica", false, false);
  const auto fallback = ardix::platform::SubstituteFontForFamily("sans-serif", false, false);
  if (!times || !helvetica || !fallback || times->familyName == fallback->familyName ||
      helvetica->familyName == fallback->familyName)
    GTEST_SKIP() << "no stand-ins of Times and Helvetica apart from the default face";
  const auto narrow = ardix::platform::SubstituteFontForFamily("Helvetica Narrow", false, false);
  const bool hasNarrow = narrow && narrow->familyName != fallback->familyName &&
                         narrow->familyName != helvetica->familyName;
  const std::string condensed = hasNarrow ? narrow->familyName : helvetica->familyName;
  struct Case {
    const char *family;
    const char *style;
    const char *postScriptName;
    std::string expected;
  };
  // A condensed face, named so by its family, its style or its PostScript
  // name, takes the narrow stand-in where there is one.
  const Case cases[] = {
      {"Minion Pro", "", "", times->familyName},
      {"Kepler Std", "", "", times->familyName},
      {"Myriad Pro", "", "", helvetica->familyName},
      {"Source Sans Pro", "", "", helvetica->familyName},
      {"Helvetica", "", "", helvetica->familyName},
      {"Polaris Condensed", "", "", condensed},
      {"Myriad Pro", "Bold Condensed", "MyriadPro-BoldCond", condensed},
      {"Minion Pro", "Bold Cond", "MinionPro-BoldCn", condensed},
      {"Kepler Std", "Black Semicondensed", "KeplerStd-BlackScn", condensed},
      {"Kepler Std", "Medium", "KeplerStd-MediumScnCapt", condensed},
      {"Minion Pro", "Second", "MinionPro-Second", times->familyName},
  };
  int32_t id = 10;
  for (const Case &test : cases) {
    SCOPED_TRACE(std::string(test.family) + " " + test.style);
    addFamily(++id, test.family);
    if (*test.style != 0) {
      auto *family =
          dynamic_cast<VKFontFamily *>(document_->dataRec->fontFamilies->objectForKey(id));
      ASSERT_NE(family, nullptr);
      auto *face = new VKFontStyle();
      face->record.FontStyleName = VKRef<VKString>::adopt(new VKString(test.style));
      face->record.PostScriptName = VKRef<VKString>::adopt(new VKString(test.postScriptName));
      VKFontFamilyAddFont(family, face);
      face->release();
    }
    auto font = VKDisplayFontForID(document_, id, test.style, 10);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), test.expected);
  }
}

// Inside a scope a font is looked up once per id, style and size; what the
// scope kept goes with it, so a later change of the document's fonts shows.
TEST_F(DisplayText, FontScopeKeepsFontsOnlyWhileItLives) {
  addFamily(2, "DejaVu Sans");
  std::shared_ptr<const Font> regular;
  {
    const VKDisplayFontScope scope;
    regular = VKDisplayFontForID(document_, 2, "", 10);
    ASSERT_TRUE(regular);
    EXPECT_EQ(VKDisplayFontForID(document_, 2, "", 10), regular);
    const VKDisplayFontScope nested;
    auto bold = VKDisplayFontForID(document_, 2, "Bold", 10);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->postScriptName(), "DejaVuSans-Bold");
    EXPECT_EQ(VKDisplayFontForID(document_, 2, "", 14)->pointSize(), 14);
  }
  EXPECT_EQ(regular->familyName(), "DejaVu Sans");
  auto serif = ardix::platform::InstalledFontWithFamily("DejaVu Serif", false, false);
  if (!serif) GTEST_SKIP() << "DejaVu Serif is not installed";
  addFontFile(2, serif->path);
  const VKDisplayFontScope later;
  EXPECT_EQ(VKDisplayFontForID(document_, 2, "", 10)->familyName(), "DejaVu Serif");
}

// A font opened from an embedded program closes once no text uses it,
// unless a hold keeps it open until the hold ends.
TEST_F(DisplayText, EmbeddedFontHoldKeepsFontsOpenUntilItEnds) {
  auto serif = ardix::platform::InstalledFontWithFamily("DejaVu Serif", false, false);
  if (!serif) GTEST_SKIP() << "DejaVu Serif is not installed";
  addEmbeddedProgram(4, serif->path);
  if (HasFatalFailure()) return;

  std::weak_ptr<const Font> unheld = VKDisplayFontForID(document_, 4, "", 11);
  EXPECT_TRUE(unheld.expired());
  std::weak_ptr<const Font> held;
  {
    const VKEmbeddedFontHold hold;
    const VKEmbeddedFontHold nested;
    held = VKDisplayFontForID(document_, 4, "", 13);
    EXPECT_FALSE(held.expired());
    EXPECT_EQ(VKDisplayFontForID(document_, 4, "", 13), held.lock()) << "the same font again";
  }
  EXPECT_TRUE(held.expired());
}

TEST_F(DisplayText, StoryInTwoFramesAndInOne) {
  VKStory *story = nullptr;
  VKPageItem *first = addFrame(u"One two\rthree four", &story);
  VKPageItem *second = document_->addRect(spread_, 10, 200, 200, 100);
  second->record.itemKind = kVKPageItemTextFrame;
  // The thread: the first frame shows "One two\rthree ", the second "four".
  story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  for (VKPageItem *frame : {first, second}) {
    auto *chain = new VKTextChain();
    story->record.frameChain->setObjectForKey(chain, frame->record.Self, kVKValueTypeObject, 0);
    chain->release();
  }
  first->record.storyLink->textLength = 14;
  second->record.storyLink->story = first->record.storyLink->story;
  second->record.storyLink->ParentStory = first->record.storyLink->ParentStory;
  second->record.storyLink->textStart = 14;
  second->record.storyLink->textLength = 50;  // past the end: cut
  VKBinaryDict *paragraph = newDictionary();
  setReal(paragraph, kDVLeftIndent, 10);
  setReal(paragraph, kDVFirstLineIndent, 20);
  setInt(paragraph, kDVDropCapLines, 3);
  setInt(paragraph, kDVDropCapCharacters, 1);
  addRun(story, true, 8, 19, paragraph);

  ASSERT_EQ(VKBuildStoriesDisplayText(document_, document_->dataRec->spreads), 0);
  auto one = VKSlotDisplayText(&first->record.storyLink.get());
  auto two = VKSlotDisplayText(&second->record.storyLink.get());
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->string(), u"One two\rthree ");
  EXPECT_EQ(two->string(), u"four\r");
  EXPECT_TRUE(VKStoryDisplayText(&story->record)) << "a threaded story keeps its text";
  auto style = ardix::platform::ParagraphStyleAttribute(two->attributes(0));
  ASSERT_TRUE(style);
  EXPECT_EQ(style->firstLineHeadIndent, style->headIndent);
  EXPECT_EQ(two->attribute(kDVDropCapLinesKey, 0), nullptr);
  auto firstStyle = ardix::platform::ParagraphStyleAttribute(one->attributes(8));
  ASSERT_TRUE(firstStyle);
  EXPECT_EQ(firstStyle->firstLineHeadIndent, 30);
  EXPECT_NE(numberAt(*one, kDVDropCapLinesKey, 8), -99);

  // A second call changes nothing.
  ASSERT_EQ(VKBuildStoriesDisplayText(document_, document_->dataRec->spreads), 0);
  EXPECT_EQ(VKSlotDisplayText(&first->record.storyLink.get()), one);

  // One frame takes the very string; the story's cache empties.
  VKStory *single = nullptr;
  VKPageItem *alone = addFrame(u"Alone", &single);
  VKBuildItemDisplayText(document_, alone);
  EXPECT_FALSE(VKStoryDisplayText(&single->record));
  ASSERT_TRUE(VKSlotDisplayText(&alone->record.storyLink.get()));
  EXPECT_EQ(VKSlotDisplayText(&alone->record.storyLink.get())->string(), u"Alone\r");
}

// Runs that share their model dictionaries (as the model hands out one
// dictionary for equal runs) come out as runs of equal dictionaries of
// their own do: the same characters, runs and story flags, in a story built
// after another of the same runs too. Capitals, a run over two paragraphs
// and a list paragraph (which flags the story) are among them.
TEST_F(DisplayText, RunsSharingADictionaryComeOutAsRunsOfTheirOwn) {
  const std::u16string units = u"alpha beta\rgamma delta\repsilon zeta";
  auto firstParagraph = [] {
    VKBinaryDict *attributes = newDictionary();
    setReal(attributes, kDVLeftIndent, 6);
    setReal(attributes, kDVPointSize, 11);
    return attributes;
  };
  auto listParagraph = [] {
    VKBinaryDict *attributes = newDictionary();
    setInt(attributes, kDVListType, 1);
    setInt(attributes, kDVSpanColumnType, 1);
    return attributes;
  };
  auto plain = [] {
    VKBinaryDict *attributes = newDictionary();
    setReal(attributes, kDVPointSize, 9);
    setReal(attributes, kDVTracking, 20);
    return attributes;
  };
  auto capitals = [] {
    VKBinaryDict *attributes = newDictionary();
    setInt(attributes, kDVCapitalization, 2);
    return attributes;
  };
  auto raised = [] {
    VKBinaryDict *attributes = newDictionary();
    setReal(attributes, kDVBaselineShift, 2);
    setReal(attributes, kDVFillTint, 40);
    return attributes;
  };
  // Each run's dictionary from its maker: one dictionary for all the runs
  // of a maker (in every story) when shared, else a new one each.
  std::vector<std::pair<VKBinaryDict *(*)(), VKBinaryDict *>> made;
  auto addRuns = [&](VKStory *story, bool shared, bool overlapping) {
    auto take = [&](VKBinaryDict *(*maker)()) {
      if (!shared) return maker();
      for (auto &[known, attributes] : made) {
        if (known != maker) continue;
        attributes->retain();
        return attributes;
      }
      made.emplace_back(maker, maker());
      return made.back().second;
    };
    addRun(story, true, 0, 11, take(+firstParagraph));
    addRun(story, true, 11, 23, take(+listParagraph));
    addRun(story, true, 23, 36, take(+firstParagraph));
    addRun(story, false, 0, 5, take(+plain));
    if (overlapping) addRun(story, false, 3, 8, take(+raised));
    addRun(story, false, 6, 14, take(+plain));  // over two paragraphs
    addRun(story, false, 14, 16, take(+capitals));
    addRun(story, false, 17, 22, take(+plain));
    addRun(story, false, 23, 30, take(+plain));
    addRun(story, false, 31, 35, take(+raised));
    addRun(story, false, 35, 36, take(+capitals));
  };
  // The same runs three times: of shared dictionaries twice, then of their
  // own; and again with a run that overlaps its neighbours.
  struct Stories {
    VKStory *first = nullptr, *again = nullptr, *own = nullptr;
    VKPageItem *firstFrame = nullptr, *againFrame = nullptr, *ownFrame = nullptr;
  };
  Stories built[2];
  for (Stories &stories : built) {
    const bool overlapping = &stories == &built[1];
    stories.firstFrame = addFrame(units, &stories.first);
    stories.againFrame = addFrame(units, &stories.again);
    stories.ownFrame = addFrame(units, &stories.own);
    addRuns(stories.first, true, overlapping);
    addRuns(stories.again, true, overlapping);
    addRuns(stories.own, false, overlapping);
  }
  ASSERT_EQ(VKBuildStoriesDisplayText(document_, document_->dataRec->spreads), 0);
  for (const Stories &stories : built) {
    SCOPED_TRACE(&stories == &built[1] ? "overlapping" : "apart");
    auto firstText = VKSlotDisplayText(&stories.firstFrame->record.storyLink.get());
    auto againText = VKSlotDisplayText(&stories.againFrame->record.storyLink.get());
    auto ownText = VKSlotDisplayText(&stories.ownFrame->record.storyLink.get());
    ASSERT_TRUE(firstText && againText && ownText);
    EXPECT_NE(ownText->string().find(u"gamMA"), std::u16string::npos);
    EXPECT_NE(stories.own->record.storyFlags & kDVStorySpansColumns, 0u);
    for (const auto &text : {firstText, againText}) {
      EXPECT_TRUE(*text == *ownText);
      EXPECT_EQ(text->string(), ownText->string());
    }
    EXPECT_EQ(stories.first->record.storyFlags, stories.own->record.storyFlags);
    EXPECT_EQ(stories.again->record.storyFlags, stories.own->record.storyFlags);
  }
}

// The spreads of a document share what runs were given: a story on a later
// spread, of the same model dictionaries as one on the first, comes out as
// a story of dictionaries of its own does, its story flags too, and so does
// the first spread's story built again once its text was let go.
TEST_F(DisplayText, RunsOfLaterSpreadsComeOutAsRunsOfTheirOwn) {
  const std::u16string units = u"alpha beta\rgamma delta";
  auto listParagraph = [] {
    VKBinaryDict *attributes = newDictionary();
    setInt(attributes, kDVListType, 1);
    setInt(attributes, kDVSpanColumnType, 1);
    setReal(attributes, kDVLeftIndent, 6);
    return attributes;
  };
  auto plain = [] {
    VKBinaryDict *attributes = newDictionary();
    setReal(attributes, kDVPointSize, 9);
    setReal(attributes, kDVTracking, 20);
    return attributes;
  };
  auto raised = [] {
    VKBinaryDict *attributes = newDictionary();
    setReal(attributes, kDVBaselineShift, 2);
    setReal(attributes, kDVFillTint, 40);
    return attributes;
  };
  VKBinaryDict *shared[3] = {listParagraph(), plain(), raised()};
  auto addRuns = [&](VKStory *story, bool ofShared) {
    auto take = [&](int index, VKBinaryDict *(*maker)()) {
      if (!ofShared) return maker();
      shared[index]->retain();
      return shared[index];
    };
    addRun(story, true, 0, 23, take(0, +listParagraph));
    addRun(story, false, 0, 5, take(1, +plain));
    addRun(story, false, 6, 10, take(2, +raised));
    addRun(story, false, 11, 22, take(1, +plain));
  };
  VKSpread *second = document_->addSpread();
  VKStory *first = nullptr, *later = nullptr, *own = nullptr;
  VKPageItem *firstFrame = addFrame(units, &first);
  VKPageItem *laterFrame = addFrame(units, &later, second);
  VKPageItem *ownFrame = addFrame(units, &own, second);
  addRuns(first, true);
  addRuns(later, true);
  addRuns(own, false);
  for (VKBinaryDict *dictionary : shared) dictionary->release();
  ASSERT_EQ(VKBuildStoriesDisplayText(document_, document_->dataRec->spreads), 0);
  auto textOf = [](VKPageItem *frame) { return VKSlotDisplayText(&frame->record.storyLink.get()); };
  auto ownText = textOf(ownFrame);
  ASSERT_TRUE(ownText && textOf(firstFrame) && textOf(laterFrame));
  EXPECT_NE(own->record.storyFlags & kDVStorySpansColumns, 0u);
  EXPECT_TRUE(*textOf(laterFrame) == *ownText);
  EXPECT_TRUE(*textOf(firstFrame) == *ownText);
  EXPECT_EQ(later->record.storyFlags, own->record.storyFlags);
  EXPECT_EQ(first->record.storyFlags, own->record.storyFlags);

  VKReleaseSpreadDisplayText(document_, spread_);
  ASSERT_FALSE(textOf(firstFrame));
  first->record.storyFlags = 0;
  VKBuildSpreadDisplayText(document_, spread_);
  ASSERT_TRUE(textOf(firstFrame));
  EXPECT_TRUE(*textOf(firstFrame) == *ownText);
  EXPECT_EQ(first->record.storyFlags, own->record.storyFlags);
}

// Whether the glyph of the font draws ink.
bool hasInk(const Font &font, uint32_t glyph) {
  const auto size = font.glyphBoundsSize(glyph);
  return size && size->first > 0 && size->second > 0;
}

// A sample of every script the views may be given, drawn through the page
// views' fonts and layout in a family no one has installed (its serif
// stand-in) and in an installed Latin face: where an installed face has a
// character, the glyph drawn for it is neither the missing glyph (glyph 0,
// the empty box) nor one without ink. Scripts no installed face covers are
// passed over; Latin, Greek and Cyrillic always count.
TEST_F(DisplayText, NoInstalledScriptDrawsAnEmptyBox) {
  struct Sample {
    const char *script;
    std::u16string text;
  };
  const Sample samples[] = {
      {"Latin", u"\u00C6r\u00F8sk\u00F8bing fa\u00E7ade \u0152UVRE \u0110\u00F0 \u1E9E \u01C5"},
      {"Greek", u"\u1F08\u03B8\u1FC6\u03BD\u03B1\u03B9 \u03A3\u039F\u03A6\u038A\u0391"},
      {"Cyrillic", u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u0462"},
      {"Armenian", u"\u0540\u0561\u0575\u0561\u057D\u057F\u0561\u0576"},
      {"Georgian", u"\u10E1\u10D0\u10E5\u10D0\u10E0\u10D7\u10D5\u10D4\u10DA\u10DD"},
      {"Hebrew",
       u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD \u05E2\u05D5\u05B9\u05DC\u05B8\u05DD"},
      {"Arabic",
       u"\u0645\u064E\u0642\u064E\u0627\u0644\u064E\u0629\u064C \u0644\u0627 "
       u"\u0639\u064E\u0631\u064E\u0628\u0650\u064A\u0651\u064E\u0629"},
      {"Devanagari", u"\u0928\u092E\u0938\u094D\u0924\u0947"},
      {"Bengali", u"\u09AC\u09BE\u0982\u09B2\u09BE"},
      {"Tamil", u"\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD"},
      {"Thai", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"},
      {"Lao", u"\u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7"},
      {"Khmer", u"\u1797\u17B6\u179F\u17B6\u1781\u17D2\u1798\u17C2\u179A"},
      {"Ethiopic", u"\u1230\u120B\u121D"},
      {"Tifinagh", u"\u2D5C\u2D30\u2D4E\u2D30\u2D63\u2D49\u2D56\u2D5C"},
      {"Canadian syllabics", u"\u1403\u14C4\u1483\u144E\u1450\u1466"},
      {"N'Ko", u"\u07D2\u07DE\u07CF"},
      {"Ogham", u"\u169B\u1691\u168C\u1690\u168B\u169C"},
      {"Hangul", u"\uD55C\uAD6D\uC5B4"},
      {"Kana", u"\u3072\u3089\u304C\u306A \u30AB\u30BF\u30AB\u30CA"},
      {"Han", u"\u6F22\u5B57\u7E26\u66F8\u304D"},
  };
  addFamily(70, "Minion Pro");
  addFamily(71, "Liberation Serif");
  const std::shared_ptr<const Font> anyFace = ardix::platform::DefaultTextFont();
  ASSERT_TRUE(anyFace);
  std::vector<std::string> checked;
  for (const Sample &sample : samples) {
    bool covered = false;
    for (int32_t family : {70, 71}) {
      SCOPED_TRACE(std::string(sample.script) +
                   (family == 70 ? " in Minion Pro" : " in Liberation Serif"));
      VKStory *story = nullptr;
      VKPageItem *frame = addFrame(sample.text, &story);
      VKBinaryDict *attributes = newDictionary();
      setInt(attributes, kDVAppliedFont, family);
      addRun(story, false, 0, static_cast<int32_t>(sample.text.size()), attributes);
      VKBuildItemDisplayText(document_, frame);
      auto text = VKSlotDisplayText(&frame->record.storyLink.get());
      ASSERT_TRUE(text);
      view_test::ForEachCoveredLetterGlyph(
          *text, 400, [&](const ardix::platform::ShapedGlyph &glyph, char32_t character) {
            covered = true;
            EXPECT_NE(glyph.glyph, 0u)
                << "U+" << std::hex << uint32_t(character) << " in " << glyph.font->familyName();
            if (glyph.glyph != 0) {
              EXPECT_TRUE(hasInk(*glyph.font, glyph.glyph))
                  << "U+" << std::hex << uint32_t(character) << " in " << glyph.font->familyName();
            }
          });
    }
    if (covered) checked.emplace_back(sample.script);
  }
  for (const char *script : {"Latin", "Greek", "Cyrillic"})
    EXPECT_NE(std::find(checked.begin(), checked.end(), script), checked.end()) << script;
  std::string list;
  for (const std::string &script : checked) list += (list.empty() ? "" : ", ") + script;
  std::printf("scripts an installed face covers: %s\n", list.c_str());
}

TEST_F(DisplayText, EmptyStoryZeroLengthAndCancel) {
  VKStory *story = nullptr;
  VKPageItem *frame = addFrame(u"", &story);
  story->record.text = VKRef<VKData>::adopt(new VKData(u"", 0));
  frame->record.storyLink->textLength = 1;
  auto text = VKBuildStoryRunsText(document_, &story->record);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->string(), u"\r");
  ASSERT_TRUE(fontAt(*text, 0)) << "the document's default font";
  EXPECT_EQ(fontAt(*text, 0)->pointSize(), 12);

  VKStory *other = nullptr;
  VKPageItem *empty = addFrame(u"abc", &other);
  empty->record.storyLink->textLength = 0;
  VKBuildItemDisplayText(document_, empty);
  EXPECT_FALSE(VKSlotDisplayText(&empty->record.storyLink.get())) << "length 0 gives no text";

  struct Cancelled : Document {
    bool isCancelled() override { return true; }
  };
  auto *cancelled = new Cancelled();
  cancelled->addSpread();
  EXPECT_EQ(VKBuildStoriesDisplayText(cancelled, cancelled->dataRec->spreads), -1);
  EXPECT_EQ(VKBuildStoriesDisplayText(nullptr, nullptr), 0);
  cancelled->release();
}

}  // namespace

// A word space of a TeX math font (no space glyph, a family no installed
// font stands for) is measured with the space of the text before it; the
// spaces of the text font and of a font whose family is installed keep
// their fonts, and a space with no text font before it keeps its own.
// The character of a glyph comes from the font's own program: two programs
// held in memory (a document's embedded programs, which have no file) do
// not answer with each other's characters.
TEST(VKDisplayText, CharacterOfAGlyphComesFromItsOwnProgram) {
  std::vector<std::unique_ptr<Font>> programs;
  for (const char *file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf"}) {
    std::ifstream stream(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                               std::istreambuf_iterator<char>());
    if (bytes.empty()) GTEST_SKIP() << file << " is not installed";
    programs.push_back(Font::FromData(std::move(bytes)));
    ASSERT_TRUE(programs.back());
  }
  for (const auto &program : programs) {
    const std::optional<uint32_t> glyph = program->glyphForCharacter('Q');
    ASSERT_TRUE(glyph);
    const uint32_t character = VKCharacterForGlyph(*program, *glyph);
    EXPECT_EQ(program->glyphForCharacter(character), glyph) << program->postScriptName();
  }
}

TEST(VKDisplayText, ASpaceOfAFontWithoutOneTakesTheTextsSpace) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kType1FontFile);
  std::shared_ptr<const Font> text(Font::WithFamily("DejaVu Serif", false, false, 9));
  std::shared_ptr<const Font> math(
      Font::FromData(ardix::testing::type1ProgramWithoutSpace("Qmth"), 9));
  std::shared_ptr<const Font> subset(Font::FromData(ardix::testing::type1ProgramWithoutSpace(), 9));
  ASSERT_TRUE(text && math && subset);
  ASSERT_FALSE(math->glyphForCharacter(' '));
  auto run = [](AttributedString *string, const char16_t *units,
                const std::shared_ptr<const Font> &font) {
    const size_t start = string->length();
    string->replaceCharacters({start, 0}, std::u16string_view(units));
    string->addAttribute(ardix::platform::NSFontAttributeName, font,
                         {start, string->length() - start});
  };
  AttributedString line(u"");
  run(&line, u" x", math);     // 0, 1: nothing before it
  run(&line, u"or", text);     // 2, 3
  run(&line, u" v  w", math);  // 4 .. 8
  run(&line, u" ab", subset);  // 9 .. 11
  VKMeasureSpacesInTextFont(line);
  EXPECT_EQ(fontAt(line, 0), math);
  EXPECT_EQ(fontAt(line, 1), math);
  EXPECT_EQ(fontAt(line, 4), text);
  EXPECT_EQ(fontAt(line, 5), math);
  EXPECT_EQ(fontAt(line, 6), text);
  EXPECT_EQ(fontAt(line, 7), text);
  EXPECT_EQ(fontAt(line, 8), math);
  EXPECT_EQ(fontAt(line, 9), subset);
}
