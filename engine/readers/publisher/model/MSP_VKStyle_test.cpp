// Styles, tabs, fonts and style names of the Publisher object model.

#include "engine/readers/publisher/model/MSP_VKStyle.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"

namespace {

using ardix::testing::Bytes;

TEST(MSP_VKStyle, PrivateAttributesTakeNoPartInEqualityOrMerges) {
  auto *a = new MSP_VKStyle();
  auto *b = new MSP_VKStyle();
  for (MSP_VKStyle *style : {a, b}) {
    style->setNumberAttribute(202, 11);
    style->setFlagAttribute(207, true);
  }
  // One private attribute on each side keeps the entry counts equal, which isEqual checks before
  // it looks at a key.
  a->setIntegerAttribute(32500, 1);
  b->setIntegerAttribute(32600, 2);
  EXPECT_TRUE(a->isEqual(b));

  auto *merged = new MSP_VKStyle(a);
  EXPECT_FALSE(merged->hasAttribute(32500));
  EXPECT_DOUBLE_EQ(merged->numberAttribute(202, 0), 11);
  // A public attribute that differs is enough to end the equality seen above.
  b->setNumberAttribute(202, 12);
  EXPECT_FALSE(a->isEqual(b));
  for (MSP_VKStyle *style : {a, b, merged}) style->release();
}

TEST(MSP_VKStyle, GettersReadTheirOwnField) {
  auto *style = new MSP_VKStyle();
  style->setIntegerAttribute(202, 12);
  // The entry exists, so its own double, still 0, is returned and not the default 99. Attribute 5
  // below was never set and does give its default.
  EXPECT_DOUBLE_EQ(style->numberAttribute(202, 99), 0);
  EXPECT_EQ(style->integerAttribute(202, 0), 12);
  EXPECT_EQ(style->integerAttribute(5, 7), 7);
  style->setTextAttribute(16, "Wingdings");
  EXPECT_TRUE(style->textAttributeEquals(16, "Wingdings"));
  EXPECT_FALSE(style->textAttributeEquals(16, "wingdings"));
  // The integer 12 is not turned into text for the comparison.
  EXPECT_FALSE(style->textAttributeEquals(202, "12"));
  // Two attributes are set, so index 2 is just past the end. Number 16 comes first although it was
  // set after 202.
  EXPECT_EQ(style->attributeAt(2), nullptr);
  EXPECT_EQ(style->attributeAt(0)->key, 16);
  style->release();
}

// The target has its own 202 and font name but no attribute 2, colour or tabs, so one merge shows
// both what is kept and what is taken.
TEST(MSP_VKStyle, MergeWithoutOverwriteStillTakesColoursTabsAndSheetNumbers) {
  auto *source = new MSP_VKStyle();
  source->setNumberAttribute(202, 20);
  source->setNumberAttribute(2, 3);
  source->setFontName("Arial");
  source->setSheetIndex(4);
  auto *colour = new MSP_VKColor(0, 1, 0, 0, 0, 1);
  source->setColour(colour);
  auto *tabs = new VKArray();
  auto *tab = new MSP_VKTab(1, 2, 0.5);
  tabs->addObject(tab);
  source->setTabs(tabs);

  auto *target = new MSP_VKStyle();
  target->setNumberAttribute(202, 9);
  target->setFontName("Times New Roman");
  target->mergeFrom(source, false);
  EXPECT_DOUBLE_EQ(target->numberAttribute(202, 0), 9);
  EXPECT_DOUBLE_EQ(target->numberAttribute(2, 0), 3);
  EXPECT_STREQ(target->fontName(), "Times New Roman");
  EXPECT_EQ(target->sheetIndex(), 4);
  // The same object, not a copy, in contrast to the tabs below. The test holds its own references
  // until the end, so these pointers stay valid to compare.
  EXPECT_EQ(target->colour(), colour);
  ASSERT_NE(target->tabs(), nullptr);
  ASSERT_EQ(target->tabs()->count(), 1);
  // Tabs are new copies.
  EXPECT_NE(target->tabs()->objectAtIndex(0), tab);
  EXPECT_DOUBLE_EQ(static_cast<MSP_VKTab *>(target->tabs()->objectAtIndex(0))->position(), 0.5);
  // The styles still differ in attribute 202, 9 against 20, and in the font name.
  EXPECT_TRUE(target->isEqual(source) == 0);

  // With overwrite the font name is replaced too.
  target->mergeFrom(source, true);
  EXPECT_STREQ(target->fontName(), "Arial");
  for (VKObject *object : std::initializer_list<VKObject *>{source, target, colour, tabs, tab})
    object->release();
}

TEST(MSP_VKStyle, FontNamesCountCaseForFontsButNotForStyles) {
  auto *a = new MSP_VKStyle();
  auto *b = new MSP_VKStyle();
  a->setFontName("Arial");
  b->setFontName("ARIAL");
  EXPECT_TRUE(a->isEqual(b));
  auto *f = new MSP_VKFont("Arial", 1);
  auto *g = new MSP_VKFont("ARIAL", 1);
  // Same name as f but another number, which does not count for equality.
  auto *h = new MSP_VKFont("Arial", 7);
  EXPECT_FALSE(f->isEqual(g));
  EXPECT_TRUE(f->isEqual(h));
  h->setFlag1();
  EXPECT_FALSE(f->isEqual(h));
  // A font name of more than 127 bytes is cut.
  a->setFontName(std::string(200, 'x').c_str());
  EXPECT_EQ(std::string(a->fontName()).size(), 127u);
  for (VKObject *object : std::initializer_list<VKObject *>{a, b, f, g, h}) object->release();
}

// A count of 0 makes the reader take a 32-bit code; a count of 3 makes it take three units and
// leave the code at 0. The codes 5 and -9 are not in the table, -9 falling in the gap between -8
// and -32.
TEST(PubStylename, BuiltInCodesAndOwnNames) {
  struct Case {
    Bytes bytes;
    const char *name;
    int32_t code;
  };
  const Case cases[] = {
      {Bytes().u16(0).u32(static_cast<uint32_t>(-67)), "Body Text", -67},
      {Bytes().u16(0).u32(5), "Noname", 5},
      {Bytes().u16(0).u32(static_cast<uint32_t>(-9)), "Noname", -9},
      {Bytes().u16(3).u16('A').u16('b').u16('c'), "Abc", 0},
  };
  for (const Case &c : cases) {
    VKByteCursor stream = ardix::testing::cursorOver(c.bytes.data);
    auto *name = new PubStylename(&stream);
    EXPECT_STREQ(name->name()->cString(), c.name);
    EXPECT_EQ(name->code(), c.code);
    name->release();
  }
}

TEST(MSP_VKFontMetrics, EveryLineIsAHundredWideAndHasNoHeight) {
  auto *metrics = new MSP_VKFontMetrics();
  // The 13 splits the six units into "ab" and "cde". The width is that of the widest line, so it
  // is 100 and not 200.
  const char16_t text[] = {u'a', u'b', 13, u'c', u'd', u'e'};
  // Starting at -1 shows that measureText really writes the height of 0.
  double height = -1;
  EXPECT_DOUBLE_EQ(metrics->measureText(text, 6, &height, false), 100);
  EXPECT_DOUBLE_EQ(height, 0);
  metrics->release();
}

}  // namespace
