/*
 * Checks the passes that write list numbers, bullets, form feeds and footnote numbers into a
 * display text. A test builds an attributed text or a small story, hands it to the pass and
 * compares the resulting string, return value or attributes. The list tests go through one path: a
 * table of paragraphs becomes a text whose paragraphs carry a raw bullets record, and the pass
 * reads that record to decide what to insert. The fixture supplies a fresh document with one text
 * frame for every test, so changes to the document's data do not reach the next test.
 */
#include "views/display/DVNumbering.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "platform/text/Font.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/DVStoryMarkers.h"
#include "views/display/DVTextAttributes.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::AttributedString;
using ardix::platform::TextBlob;
using view_test::Document;

// The numbering format of the test paragraphs; the expectations below show it counting 1, 2, 3.
constexpr int32_t kArabic = 107 * 1000 + 639;

// One paragraph of a test list and the settings that go into its bullets record. The tests fill it
// by position, as in {u"z", 2, 1, 1, nested}, so the order of the fields must stay as it is; the
// defaults describe a numbered paragraph at the outermost level.
struct Paragraph {
  std::u16string text;
  // 2 makes a numbered paragraph, 1 a bulleted one.
  int32_t listType = 2;
  int32_t level = 0;
  // With 0 the paragraph starts again at startAt instead of counting on from the one before.
  int32_t continued = 1;
  const char *expression = "^#.^t";
  int32_t startAt = 1;
  // 0 leaves the choice to the pass, which then writes U+2022.
  uint16_t bullet = 0;
  const char *after = "^t";
  // Key of a family in the document's fontFamilies; 0 gives the bullet no font of its own.
  int32_t bulletFont = 0;
  int32_t bulletStyle = 0;
};

// Paragraphs ending in returns, each carrying its bullets record.
AttributedString listText(const std::vector<Paragraph> &paragraphs) {
  AttributedString text;
  for (const Paragraph &p : paragraphs) {
    VKBulletsRecord record;
    record.listType = p.listType;
    record.numberingLevel = p.level;
    record.numberingContinue = p.continued;
    record.numberingFormat = kArabic;
    record.startAt = p.startAt;
    record.bulletCharacter = p.bullet;
    record.bulletsFont = p.bulletFont;
    record.bulletsCharacterStyle = p.bulletStyle;
    // strncpy fills what is left of the array with zeros and stops one byte short of its end, so
    // the last byte keeps the value the record was constructed with.
    std::strncpy(record.numberingExpression, p.expression, sizeof record.numberingExpression - 1);
    std::strncpy(record.bulletsTextAfter, p.after, sizeof record.bulletsTextAfter - 1);
    auto bytes = std::make_shared<std::vector<uint8_t>>(sizeof record);
    // The attribute carries the record as plain bytes, so its layout here has to be the one the
    // pass reads.
    std::memcpy(bytes->data(), &record, sizeof record);
    AttributedString paragraph(p.text + u"\r");
    // The range takes in the closing return, so no unit of the paragraph is without its record.
    paragraph.addAttribute(kDVBNStyleData, TextBlob(bytes), {0, paragraph.length()});
    text.append(paragraph);
  }
  return text;
}

// Holds the document, its spread and the one text frame that the passes get as arguments. Only the
// document is released at the end; the spread and frame pointers are borrowed and must not be used
// after that.
class Numbering : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new Document();
    spread_ = document_->addSpread();
    frame_ = document_->addRect(spread_, 10, 10, 200, 100);
    frame_->record.itemKind = kVKPageItemTextFrame;
  }
  void TearDown() override { document_->release(); }

  // Builds a new text on each call and returns it after the pass has changed it in place. Counting
  // does not carry over between calls: the lists below begin at their own start value although
  // they share the document and frame.
  std::u16string numbered(const std::vector<Paragraph> &paragraphs) {
    AttributedString text = listText(paragraphs);
    DVInsertBulletsAndNumbers(document_, frame_, nullptr, text);
    return text.string();
  }

  Document *document_ = nullptr;
  VKSpread *spread_ = nullptr;
  VKPageItem *frame_ = nullptr;
};

TEST_F(Numbering, CountersContinueRestartAndNest) {
  // "^#" becomes the paragraph's own number and "^t" a tab, so "^#.^t" gives "1.", a tab and then
  // the text.
  EXPECT_EQ(numbered({{u"a"}, {u"b"}, {u"c"}}), u"1.\ta\r2.\tb\r3.\tc\r");
  EXPECT_EQ(numbered({{u"a", 2, 0, 0}, {u"b", 2, 0, 0}, {u"c", 2, 0, 0}}),
            u"1.\ta\r1.\tb\r1.\tc\r");
  // A list starting at 0 advances.
  EXPECT_EQ(numbered({{u"a", 2, 0, 1, "^#", 0}, {u"b", 2, 0, 1, "^#", 0}}), u"0a\r1b\r");
  // The level above, and deeper counters kept while a shallower one advances.
  const char *nested = "^1.^#^t";
  // "^1" shows the counter of the outermost level and "^#" the paragraph's own: after x and y the
  // outer counter is 2 and the inner one starts at 1, giving "2.1".
  EXPECT_EQ(numbered({{u"x"}, {u"y"}, {u"z", 2, 1, 1, nested}}), u"1.\tx\r2.\ty\r2.1\tz\r");
  // a and b bring the inner counter to 2. y raises the outer one from 1 to 2 without clearing the
  // inner one, so c reads "2.3" and not "2.1".
  EXPECT_EQ(numbered({{u"x"},
                      {u"a", 2, 1, 1, nested},
                      {u"b", 2, 1, 1, nested},
                      {u"y"},
                      {u"c", 2, 1, 1, nested}}),
            u"1.\tx\r1.1\ta\r1.2\tb\r2.\ty\r2.3\tc\r");
  // Levels outside the counters and "^1" at level 0 show no number.
  EXPECT_EQ(numbered({{u"a", 2, 12, 1, "^#|"}, {u"b", 2, 0, 1, "^1|"}}), u"|a\r|b\r");
}

TEST_F(Numbering, BulletsAndTemplateCodes) {
  // The second paragraph brings its own character and text after it: "^_" becomes an em dash,
  // while the unknown code "^x" stays as written.
  EXPECT_EQ(numbered({{u"a", 1}, {u"b", 1, 0, 1, "", 1, u'*', "^_^x"}}),
            u"\u2022\ta\r*\u2014^xb\r");
  VKBulletsRecord record;
  const DVLevelCounters counters;
  // Eleven of the codes give one character each. "^H" writes nothing, and the lone caret at the
  // end is kept because no code follows it.
  EXPECT_EQ(DVExpandNumberingTemplate(record, "^m^>^=^p^J^B^e^|^<^/^.^H^", counters),
            u"\u2003\u2002\u2013\u00B6\u00A7\u2022\u2026\u200A\u2009\u2007\u2008^");
  EXPECT_EQ(DVFormatListNumber(4, 107 * 1000 + 640), u"IV");
  // Letters run through the alphabet and then double up: 28 is 26 + 2, hence "ab".
  EXPECT_EQ(DVFormatListNumber(28, 107 * 1000 + 643), u"ab");
  EXPECT_EQ(DVFormatListNumber(7, 107 * 1000 + 635), u"007");
  // A format of 0 gives an empty text instead of falling back to digits.
  EXPECT_EQ(DVFormatListNumber(7, 0), u"");
  // Paragraphs without a list are left alone; an empty text does nothing.
  AttributedString plain(u"a\rb\r");
  EXPECT_EQ(DVInsertBulletsAndNumbers(document_, frame_, nullptr, plain), 0);
  AttributedString empty;
  EXPECT_EQ(DVInsertBulletsAndNumbers(document_, frame_, nullptr, empty), 0);
}

// A bullet in a font of its own is drawn at the size of the text beside it,
// or of its character style, not at the 12 points of a font asked for
// without a size.
TEST_F(Numbering, ABulletInItsOwnFontTakesTheTextsSize) {
  // The font the surrounding text is set in. Its 30 points differ from both the 12 of a font
  // without a size and the 18 of the character style, so the expected sizes show which source was
  // used.
  std::shared_ptr<const ardix::platform::Font> body(
      ardix::platform::Font::WithFamily("DejaVu Sans", false, false, 30));
  if (!body) GTEST_SKIP() << "DejaVu Sans is not installed";
  auto *families = new VKBinaryDict();
  document_->dataRec->fontFamilies = families;
  auto *family = new VKFontFamily();
  family->record.Self = 5;
  family->record.Name = VKRef<VKString>::adopt(new VKString("DejaVu Serif"));
  // Key 5 is what bulletFont names below. The dictionary has to hold a reference of its own, since
  // the local one is given up on the next line.
  families->setObjectForKey(family, 5, kVKValueTypeObject, 0);
  family->release();

  // A character style of the bullet that sets 18 points.
  auto group = VKRef<VKStylesGroup>::adopt(new VKStylesGroup());
  group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto *style = new VKStyle();
  style->record.Self = 700;
  style->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  Document::setNumber(style->record.attributes.get(), kTextPointSizeID, 18);
  group->record.styles->setObjectForKey(style, 700, kVKValueTypeObject, 0);
  style->release();
  // The document gets a bare pointer here, while the local reference keeps the group alive for the
  // length of the test.
  document_->dataRec->characterStyleGroup = group.get();

  // Style 0 names no character style, so the bullet takes the text's 30 points; style 700 brings
  // its 18.
  const struct {
    int32_t style;
    double size;
  } cases[] = {{0, 30}, {700, 18}};
  for (const auto &c : cases) {
    Paragraph paragraph{u"large", 1};
    paragraph.bullet = u'*';
    paragraph.bulletFont = 5;
    paragraph.bulletStyle = c.style;
    AttributedString text = listText({paragraph});
    // Set before the pass runs, because the size of the text beside the bullet is read from this
    // attribute.
    text.addAttribute(ardix::platform::NSFontAttributeName, body, {0, text.length()});
    ASSERT_EQ(DVInsertBulletsAndNumbers(document_, frame_, nullptr, text), 1);
    EXPECT_EQ(text.string(), u"*\tlarge\r");
    const auto bullet = ardix::platform::FontAttribute(text.attributes(0));
    ASSERT_TRUE(bullet);
    EXPECT_EQ(bullet->familyName(), "DejaVu Serif") << c.style;
    EXPECT_EQ(bullet->pointSize(), c.size) << c.style;
    // The tab after the bullet keeps the family of the text but takes the size of the bullet, so
    // in the second case it is 18 points of DejaVu Sans.
    const auto tab = ardix::platform::FontAttribute(text.attributes(1));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->familyName(), "DejaVu Sans") << c.style;
    EXPECT_EQ(tab->pointSize(), c.size) << c.style;
    // Index 2 is the first letter of the word, which the inserted bullet and tab must leave at its
    // own size.
    const auto word = ardix::platform::FontAttribute(text.attributes(2));
    ASSERT_TRUE(word);
    EXPECT_EQ(word->pointSize(), 30) << c.style;
  }
  // The local reference to the group ends with this function, but the document lives until
  // TearDown, so the borrowed pointer is taken back first.
  document_->dataRec->characterStyleGroup = nullptr;
}

TEST_F(Numbering, OnlyTheFirstColumnBreakBecomesAFormFeed) {
  AttributedString text(u"a\rb\rc\r");
  // The range covers "b", "c" and their returns at 3 and 5. Only the return at 3 turns into a form
  // feed, one unit for one unit, so the length stays 6.
  text.addAttribute(kDVColumnBreak, int64_t{1}, {2, 4});
  EXPECT_EQ(DVConvertColumnBreak(document_, frame_, nullptr, text), 1);
  EXPECT_EQ(text.string(), u"a\rb\fc\r");
  AttributedString none(u"a\rb\r");
  EXPECT_EQ(DVConvertColumnBreak(document_, frame_, nullptr, none), 0);
}

TEST_F(Numbering, FootnoteNumberTexts) {
  VKFootnoteOption options;
  // The options take bare pointers to these strings, so the references must live as long as the
  // options are used.
  auto prefix = VKRef<VKString>::adopt(new VKString("["));
  auto suffix = VKRef<VKString>::adopt(new VKString("]"));
  auto separator = VKRef<VKString>::adopt(new VKString(" "));
  options.Prefix = prefix.get();
  options.Suffix = suffix.get();
  options.separatorText = separator.get();
  options.ShowPrefixSuffix = 1;
  options.FootnoteNumberingStyle = 4;
  // With ShowPrefixSuffix at 1 the brackets appear when the last argument is true, with 2 when it
  // is false. The separator follows the number in both cases.
  EXPECT_EQ(DVFormatFootnoteNumber(options, 1, true), "[1] ");
  EXPECT_EQ(DVFormatFootnoteNumber(options, 1, false), "1 ");
  options.ShowPrefixSuffix = 2;
  EXPECT_EQ(DVFormatFootnoteNumber(options, 1, true), "1 ");
  EXPECT_EQ(DVFormatFootnoteNumber(options, 1, false), "[1] ");
  options.ShowPrefixSuffix = 3;
  options.separatorText = nullptr;
  struct Case {
    int32_t style;
    int32_t number;
    const char *expected;
  };
  // Styles 9 and 51797 pad to three digits and 8 to two. 77 is written in plain digits, just as 4
  // is.
  for (const Case &c : {Case{9, 7, "[007]"}, Case{51 * 1000 + 797, 7, "[007]"}, Case{8, 7, "[07]"},
                        Case{0, 4, "[IV]"}, Case{1, 4, "[iv]"}, Case{3, 2, "[b]"},
                        Case{4, 12, "[12]"}, Case{77, 12, "[12]"}}) {
    options.FootnoteNumberingStyle = c.style;
    EXPECT_EQ(DVFormatFootnoteNumber(options, c.number, true), c.expected) << c.style;
  }
}

TEST_F(Numbering, FootnoteReferencesAndTexts) {
  // "See" + footnote + "." with the note "<marker>Note".
  std::u16string units = u"See\uEF13.\r";
  // The marker is unit 3 of the six, which is the anchor position the footnote gets below. The
  // data length counts bytes, two for each unit.
  VKStory *story = VKAddFrameStory(
      document_->dataRec, frame_, new VKData(units.data(), static_cast<int64_t>(units.size() * 2)));
  std::u16string noteUnits = u"\uEF13Note\r";
  auto *own =
      VKAddFrameStory(document_->dataRec, document_->addRect(spread_, 0, 0, 5, 5),
                      new VKData(noteUnits.data(), static_cast<int64_t>(noteUnits.size() * 2)));
  auto *footnote = new VKFootnote();
  footnote->record.anchorPosition = 3;
  // The footnote takes a further reference to the note's story, which also stands in a frame of
  // its own.
  footnote->record.story = VKRef<VKStory>::retain(own);
  story->record.footnotes = VKRef<VKArray>::adopt(new VKArray());
  story->record.footnotes->addObject(footnote);
  footnote->release();
  document_->dataRec->footnoteOption.FootnoteNumberingStyle = 4;  // Arabic

  // Building the text also makes the markers, so the lookup that follows may not create them and
  // must still find some.
  auto text = VKBuildStoryRunsText(document_, &story->record);
  ASSERT_TRUE(text);
  DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, false);
  ASSERT_NE(markers, nullptr);
  // One place for each of the six units and one for the end, all unmoved, because text and story
  // are still the same length.
  markers->displayPositions = {0, 1, 2, 3, 4, 5, 6};
  // The number replaces the marker at 3 one for one, so the string keeps its length. The entry
  // then loses its display position, as there is no marker left to find.
  EXPECT_EQ(DVInsertFootnoteReferences(document_, frame_, &story->record, *text), 1);
  EXPECT_EQ(text->string(), u"See1.\r");
  EXPECT_EQ(markers->entries[0].displayPosition, -1);
  const auto *id = text->attribute(kDVFootnoteNumberID, 3);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(ardix::platform::TextAttributeNumber(*id).value_or(0), 1);

  // The frame text ends in a return: one separating return, then the note.
  EXPECT_EQ(DVAppendFootnoteTexts(document_, frame_, &story->record, *text), 1);
  EXPECT_EQ(text->string(), u"See1.\r\r1Note\r\r");
  // The second call on the same text finds the notes already there and adds nothing.
  EXPECT_EQ(DVAppendFootnoteTexts(document_, frame_, &story->record, *text), 0) << "appended once";

  AttributedString open(u"x1");
  // This text is made by hand, and the number attribute on its "1" is what leads to the note. The
  // same story's note is appended again, so having been appended before belongs to the text and
  // not to the story.
  open.addAttribute(kDVFootnoteNumberID, int64_t{1}, {1, 1});
  EXPECT_EQ(DVAppendFootnoteTexts(document_, frame_, &story->record, open), 1);
  EXPECT_EQ(open.string(), u"x1\r\r1Note\r\r") << "two returns after a text without one";
}

}  // namespace
