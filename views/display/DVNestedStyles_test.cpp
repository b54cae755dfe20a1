/*
 * Checks how delimiter texts parse, how far nested styles reach in a paragraph and how a page
 * item's shadow gets onto its text. The fixture builds a document with two character styles, one
 * that underlines and one that strikes through, and a list that the tests fill with pairs of style
 * and delimiter. marks() applies that list to a plain string and turns the outcome into one letter
 * per UTF-16 unit, so an expected string lines up with the text position by position. The document
 * borrows its style group from the fixture, which fixes the order of steps in TearDown.
 */
#include "views/display/DVNestedStyles.h"

#include <gtest/gtest.h>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStyleLists.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStory.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::AttributedString;
using view_test::Document;

constexpr int32_t kUnderlined = 500;
constexpr int32_t kStruck = 501;

class NestedStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new Document();
    group_ = VKRef<VKStylesGroup>::adopt(new VKStylesGroup());
    group_->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    addStyle(kUnderlined, 6954);  // underline on
    addStyle(kStruck, 6973);      // strike-through on
    document_->dataRec->characterStyleGroup = group_.get();
    list_ = VKRef<VKArray>::adopt(new VKArray());
  }
  void TearDown() override {
    // The group belongs to group_, not to the document, so the link is cut before the document is
    // released.
    document_->dataRec->characterStyleGroup = nullptr;
    document_->release();
  }
  // Builds a style with the single attribute switched on and files it under its id, which is how a
  // nested style finds it. The release gives up the reference from new; the dictionary's own keeps
  // the style alive.
  void addStyle(int32_t id, int32_t attribute) {
    auto *style = new VKStyle();
    style->record.Self = id;
    style->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    Document::setNumber(style->record.attributes.get(), attribute, 1, false);
    group_->record.styles->setObjectForKey(style, id, kVKValueTypeObject, 0);
    style->release();
  }
  // A nested style is stored as the character style's id in value and the delimiter text as the
  // first string of its styles array. Entries apply in the order they are added.
  void addNested(int32_t style, const char *delimiter) {
    auto *nested = new VKNestedStyleList();
    nested->record.value = style;
    nested->record.styles = VKRef<VKArray>::adopt(new VKArray());
    auto text = VKRef<VKString>::adopt(new VKString(delimiter));
    nested->record.styles->addObject(text.get());
    list_->addObject(nested);
    nested->release();
  }
  // "u" where the first style applies, "s" the second, "." neither.
  // The styles apply from the position from on.
  std::string marks(const std::u16string &units, VKStoryRec *story = nullptr, size_t from = 0) {
    AttributedString text(units);
    DVApplyNestedStyleList(document_, list_.get(), text, {from, text.length() - from}, story);
    std::string out;
    for (size_t index = 0; index < text.length(); ++index) {
      const bool under =
          text.attribute(ardix::platform::NSUnderlineStyleAttributeName, index) != nullptr;
      const bool struck =
          text.attribute(ardix::platform::NSStrikethroughStyleAttributeName, index) != nullptr;
      // Underline is tested first, so a character that had both styles would read "u".
      out += under ? 'u' : struck ? 's' : '.';
    }
    return out;
  }

  Document *document_ = nullptr;
  VKRef<VKStylesGroup> group_;
  // Tests that need a second set of nested styles put a new array here rather than emptying the
  // old one.
  VKRef<VKArray> list_;
};

TEST_F(NestedStyles, DelimiterTextsParse) {
  struct Case {
    const char *text;
    DVNestedDelimiter::Kind kind;
    bool included;
    int32_t count;
    bool valid;
  };
  using K = DVNestedDelimiter::Kind;
  for (const Case &c :
       {Case{"^w", K::words, true, 1, true}, Case{"(^w 3", K::words, true, 3, true},
        Case{"x^t 12", K::tabs, false, 12, true}, Case{"(.x2", K::literal, true, 2, true},
        Case{"(^&gt; 1", K::enSpace, true, 1, true}, Case{"(,x5000", K::literal, true, 999, true},
        Case{"(,x0", K::literal, true, 1, true}, Case{"(2", K::literal, false, 1, false},
        Case{"", K::literal, false, 1, false}}) {
    const DVNestedDelimiter parsed = DVParseNestedDelimiter(c.text);
    EXPECT_EQ(parsed.valid, c.valid) << c.text;
    // For a delimiter that is not valid, the kind, inclusion and count in its row are not
    // compared.
    if (!c.valid) continue;
    EXPECT_EQ(parsed.kind, c.kind) << c.text;
    EXPECT_EQ(parsed.included, c.included) << c.text;
    EXPECT_EQ(parsed.count, c.count) << c.text;
  }
  // Literal delimiters are compared as characters, not bytes.
  EXPECT_EQ(DVParseNestedDelimiter("(\xc3\xa9x1").characters, u"\u00e9");
}

TEST_F(NestedStyles, LiteralsWordsAndParagraphEnds) {
  addNested(kUnderlined, "(.x2");
  addNested(kStruck, "^w");
  // The first style runs through the second full stop, "a.b.", which is four characters. The word
  // that follows takes its trailing space with it, "c ", and "d" is left plain because the list is
  // used up.
  EXPECT_EQ(marks(u"a.b.c d"), "uuuuss.") << "a.b. then one word";
  EXPECT_EQ(marks(u"x.\ra.b.c d", nullptr, 3), "...uuuuss.") << "a range after the text's start";
  list_ = VKRef<VKArray>::adopt(new VKArray());
  addNested(kUnderlined, "(^w 3");
  addNested(kStruck, "^w");
  // Three words with their spaces make 4 + 4 + 6 = 14 characters, and the fourth word with its
  // space makes 5.
  EXPECT_EQ(marks(u"one two three four five"), "uuuuuuuuuuuuuusssss....");
  // A paragraph end before the count restarts with the first nested style.
  list_ = VKRef<VKArray>::adopt(new VKArray());
  addNested(kUnderlined, "x.x1");  // excluded full stop
  addNested(kStruck, "^w");
  // "ab" ends before any full stop, so the return stays plain and the first style starts again at
  // "cd". The stop itself already counts towards the next style's word, ".ef ".
  EXPECT_EQ(marks(u"ab\rcd.ef g"), "uu.uussss.") << "the excluded stop starts the next style";
}

TEST_F(NestedStyles, SentencesAndCharacterClassesHandOverAtTheirCount) {
  addNested(kUnderlined, "(^S 1");
  addNested(kStruck, "^w");
  // The sentence includes the space after its full stop, ten characters in all, and "Next " takes
  // the second style. "X" is underlined again because a new paragraph starts the list over.
  EXPECT_EQ(marks(u"Hi there. Next one\rX"), "uuuuuuuuuusssss....u")
      << "the word after the sentence takes the next style";
  list_ = VKRef<VKArray>::adopt(new VKArray());
  addNested(kUnderlined, "^9");
  addNested(kStruck, "^w");
  EXPECT_EQ(marks(u"ab1cd ef"), "uuusss..") << "through the first digit, then one word";
}

TEST_F(NestedStyles, DropCapsNeedTwoLines) {
  addNested(kUnderlined, "^c");
  auto run = [&](int64_t lines, VKStoryRec *story) {
    AttributedString text(u"Hello\r");
    // The drop cap is two characters long, so the check below looks at index 1, its last
    // character, and index 2, the first one after it.
    text.addAttribute(kDVDropCapChars, int64_t{2}, {0, 6});
    text.addAttribute(kDVDropCapLinesKey, lines, {0, 6});
    DVApplyNestedStyleList(document_, list_.get(), text, {0, 6}, story);
    return text.attribute(ardix::platform::NSUnderlineStyleAttributeName, 1) != nullptr &&
           text.attribute(ardix::platform::NSUnderlineStyleAttributeName, 2) == nullptr;
  };
  // Both runs share this story. The one-line run comes first, so that its check for a clear flag
  // sees a story the three-line run has not yet marked.
  VKStoryRec story;
  EXPECT_FALSE(run(1, &story));
  EXPECT_EQ(story.storyFlags & kDVStoryMultiLineDropCap, 0u);
  EXPECT_TRUE(run(3, &story));
  EXPECT_NE(story.storyFlags & kDVStoryMultiLineDropCap, 0u);
}

TEST_F(NestedStyles, TextShadowFromContentOrObjectShadow) {
  VKSpread *spread = document_->addSpread();
  VKPageItem *item = document_->addRect(spread, 0, 0, 10, 10);
  // Gives null both when there is no shadow attribute and when its value is of another type.
  auto shadowOf = [&](const AttributedString &text) -> const ardix::platform::TextShadow * {
    const auto *value = text.attribute(ardix::platform::NSShadowAttributeName, 0);
    return value != nullptr ? std::get_if<ardix::platform::TextShadow>(value) : nullptr;
  };
  VKShadowState &object = item->appearance().shadows[kVKShadowObject];
  object.mode = 1;
  object.opacity = 80;
  object.xOffset = 2;
  object.yOffset = 3;
  object.size = 4;
  AttributedString text(u"ab");
  DVApplyTextShadow(document_, item, text);
  const auto *shadow = shadowOf(text);
  ASSERT_NE(shadow, nullptr) << "no fill: the object shadow";
  // An opacity of 80 is 0.8, and the text shadow takes three quarters of it: 0.8 × 0.75 = 0.6. The
  // same factor explains 0.75 for the clamped opacity further down.
  EXPECT_DOUBLE_EQ(shadow->shadow.color.alpha, 0.6);
  EXPECT_EQ(shadow->shadow.color.red, 0);
  EXPECT_EQ(shadow->shadow.offset.x, 2);
  // The vertical offset changes sign on its way to the text, while the horizontal one is kept.
  EXPECT_EQ(shadow->shadow.offset.y, -3);
  EXPECT_EQ(shadow->shadow.blurRadius, 4);

  // A filled item shows no object shadow on its text, but its content shadow.
  auto fill = VKRef<VKColor>::adopt(VKColor::createRGB(1, 0, 0, 1, 0));
  item->appearance().fill.color = fill.get();
  AttributedString filled(u"ab");
  DVApplyTextShadow(document_, item, filled);
  EXPECT_EQ(shadowOf(filled), nullptr);
  VKShadowState &content = item->appearance().shadows[kVKShadowContent];
  content.mode = 1;
  content.opacity = 250;  // clamped to 1
  DVApplyTextShadow(document_, item, filled);
  ASSERT_NE(shadowOf(filled), nullptr);
  EXPECT_DOUBLE_EQ(shadowOf(filled)->shadow.color.alpha, 0.75);
  // The item lives until TearDown, but fill lets go of the colour when this test ends.
  item->appearance().fill.color = nullptr;

  AttributedString empty;
  // These two calls have no expectation of their own; they only have to return for an empty text
  // and for a null item.
  DVApplyTextShadow(document_, item, empty);
  DVApplyTextShadow(document_, nullptr, filled);
}

}  // namespace
