/*
 * Runs both overloads of modifyAttributedStory on small texts and reads the attributes back by
 * character index. The fixture supplies a document for colours and font families and two fallback
 * fonts, the regular one of which is passed as the default font. Attribute dictionaries are built
 * by hand, either with the document helper's setNumber or with setString here. The cases cover
 * colour spaces, sizes over one or two fonts, face and family changes, and the order of a style
 * chain.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/conversion/DSConversionController.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/styles/VKStyle.h"
#include "platform/text/Font.h"
#include "platform/text/InstalledFonts.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::AttributedString;
using ardix::platform::CanvasColor;
using ardix::platform::DeviceCMYKColor;
using ardix::platform::Font;
using ardix::platform::FontAttribute;
using ardix::platform::TextRange;

constexpr int32_t kLeading = 6940;

// Builds a text attribute the way the face branch reads it, with the string as the value's object.
// The release gives up this function's reference, so the dictionary's own keeps the attribute
// alive.
void setString(VKBinaryDict *dictionary, int32_t id, const char *text) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeString;
  attribute->attributeValue.value.object = new VKString(text);
  dictionary->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  attribute->release();
}

class AttributedStoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new view_test::Document();
    regular_ = std::shared_ptr<const Font>(Font::FallbackFont(12));
    bold_ = std::shared_ptr<const Font>(Font::FallbackFont(12, true));
    // The tests dereference both fonts; a failed assertion here keeps the test body from running.
    ASSERT_TRUE(regular_);
    ASSERT_TRUE(bold_);
  }
  void TearDown() override { document_->release(); }

  // Text without a font counts as set in regular_ at 12 points, since that is the default passed
  // on.
  void apply(AttributedString *text, VKBinaryDict *attributes, TextRange range) {
    DSConversionController::modifyAttributedStory(text, attributes, range, document_->dataRec,
                                                  regular_);
  }
  // Adopting takes over the reference that comes with new, so no separate release is needed.
  static VKRef<VKBinaryDict> dictionary() { return VKRef<VKBinaryDict>::adopt(new VKBinaryDict()); }

  view_test::Document *document_ = nullptr;
  std::shared_ptr<const Font> regular_;
  std::shared_ptr<const Font> bold_;
};

TEST_F(AttributedStoryTest, FillColoursByColourSpace) {
  document_->addSwatch(601, 255, 128, 0);
  // The helper takes three values, so the fourth ink, the count and the space are set by hand.
  // Space 1 is none of the codes the code names and so is read as CMYK.
  VKColorData &cmyk = document_->addSwatch(602, 0, 100, 100);
  cmyk.record.Space = 1;
  cmyk.record.ColorValue[3] = 0;
  cmyk.record.colorValueCount = 4;
  document_->addSwatch(603, 50, 10, 10).record.Space = 2;  // Lab: left as it is

  struct Case {
    int32_t color;
    std::optional<CanvasColor> rgb;
    std::optional<DeviceCMYKColor> cmyk;
  };
  const Case cases[] = {
      {601, CanvasColor{1.0, 128.0 / 255, 0, 1}, std::nullopt},
      {602, std::nullopt, DeviceCMYKColor{0, 1, 1, 0, 1}},
      {603, std::nullopt, std::nullopt},
      {999, std::nullopt, std::nullopt},  // no such colour
  };
  for (const Case &entry : cases) {
    AttributedString text(u"colour");
    auto attributes = dictionary();
    view_test::Document::setNumber(attributes.get(), kVKUseTextFillColor, entry.color, false);
    // Covers characters 1 to 3: index 2 below lies inside, and index 0 shows that the change does
    // not spill out in front.
    apply(&text, attributes.get(), TextRange{1, 3});
    const auto *value = text.attribute(ardix::platform::NSForegroundColorAttributeName, 2);
    EXPECT_EQ(text.attribute(ardix::platform::NSForegroundColorAttributeName, 0), nullptr)
        << entry.color;
    if (!entry.rgb && !entry.cmyk) {
      EXPECT_EQ(value, nullptr) << entry.color;
      continue;
    }
    ASSERT_NE(value, nullptr) << entry.color;
    if (entry.rgb) {
      const auto *rgb = std::get_if<CanvasColor>(value);
      ASSERT_NE(rgb, nullptr);
      EXPECT_NEAR(rgb->red, 1.0, 1e-9);
      EXPECT_NEAR(rgb->green, 0.502, 1e-3);
      EXPECT_NEAR(rgb->blue, 0.0, 1e-9);
      EXPECT_EQ(rgb->alpha, 1);
    } else {
      const auto *ink = std::get_if<DeviceCMYKColor>(value);
      ASSERT_NE(ink, nullptr);
      EXPECT_EQ(*ink, *entry.cmyk);
      // Drawn as the RGB of those inks.
      const auto drawn = ardix::platform::ColorAttribute(
          text.attributes(2), ardix::platform::NSForegroundColorAttributeName);
      ASSERT_TRUE(drawn);
      // No cyan and no black leave red full, while full magenta and full yellow take out green and
      // blue.
      EXPECT_EQ(drawn->red, 1);
      EXPECT_EQ(drawn->green, 0);
      EXPECT_EQ(drawn->blue, 0);
    }
  }
}

TEST_F(AttributedStoryTest, SizeOverTwoFontsGivesArialAndLinesFollowTheirValues) {
  AttributedString text(u"two fonts");
  text.addAttribute(ardix::platform::NSFontAttributeName, regular_, TextRange{0, 4});
  text.addAttribute(ardix::platform::NSFontAttributeName, bold_, TextRange{4, 5});
  // An underline is in place beforehand so that the value 0 set below has something to remove.
  text.addAttribute(ardix::platform::NSUnderlineStyleAttributeName, int64_t{1}, TextRange{0, 9});
  auto attributes = dictionary();
  view_test::Document::setNumber(attributes.get(), kTextPointSizeID, 14);
  view_test::Document::setNumber(attributes.get(), kTextUnderlineID, 0, false);
  view_test::Document::setNumber(attributes.get(), kTextStrikeThruID, 1, false);
  view_test::Document::setNumber(attributes.get(), kLeading, 30);  // no effect
  apply(&text, attributes.get(), TextRange{0, 9});

  TextRange run;
  const auto font = FontAttribute(text.attributes(0, &run));
  ASSERT_TRUE(font);
  EXPECT_EQ(run.length, 9u) << "one font over the whole range";
  EXPECT_EQ(font->pointSize(), 14);
  // Finds the expected font in the same two steps as the code, so both settle on the same face
  // whatever the system offers under that name.
  std::unique_ptr<Font> arial = Font::WithPostScriptName("Arial", 14);
  if (!arial) {
    if (auto installed = ardix::platform::InstalledFontForName("Arial"))
      arial = Font::FromDescriptor(*installed, 14);
  }
  if (arial) {
    EXPECT_TRUE(font->isSameFace(*arial)) << font->postScriptName();
  }
  EXPECT_EQ(text.attribute(ardix::platform::NSUnderlineStyleAttributeName, 3), nullptr);
  const auto *strike = text.attribute(ardix::platform::NSStrikethroughStyleAttributeName, 3);
  ASSERT_NE(strike, nullptr);
  EXPECT_EQ(std::get<int64_t>(*strike), 1);

  // A size over one font keeps that font.
  AttributedString single(u"one");
  // The text carries the bold font while the default is the regular one, so the bold result shows
  // that the name came from the text.
  single.addAttribute(ardix::platform::NSFontAttributeName, bold_, TextRange{0, 3});
  auto size = dictionary();
  view_test::Document::setNumber(size.get(), kTextPointSizeID, 20);
  apply(&single, size.get(), TextRange{0, 3});
  const auto resized = FontAttribute(single.attributes(1));
  ASSERT_TRUE(resized);
  EXPECT_TRUE(resized->isSameFace(*bold_));
  EXPECT_EQ(resized->pointSize(), 20);
}

// Needs fonts that are really installed, so the names are picked at run time and the test is
// skipped without them.
TEST_F(AttributedStoryTest, FaceAndFamilyChangeTheCurrentFontsRun) {
  // Another face of the default font's family, and another family.
  std::string otherFace;
  for (const auto &member : ardix::platform::InstalledFontFamilyMembers(regular_->familyName())) {
    if (member.styleName != regular_->descriptor().styleName) otherFace = member.styleName;
  }
  std::string otherFamily;
  for (const char *family :
       {"DejaVu Serif", "Liberation Serif", "Nimbus Roman", "DejaVu Sans Mono", "DejaVu Sans"}) {
    if (!ardix::platform::InstalledFontFamilyMembers(family).empty() &&
        family != regular_->familyName()) {
      otherFamily = family;
      break;
    }
  }
  if (otherFace.empty() || otherFamily.empty())
    GTEST_SKIP() << "needs two faces and two families installed";

  // With no font of its own, the text takes family and 12 points from the default font, and the
  // new font is then stored on it.
  AttributedString text(u"face");
  auto face = dictionary();
  setString(face.get(), kTextFontStyleID, otherFace.c_str());
  apply(&text, face.get(), TextRange{0, 4});
  auto font = FontAttribute(text.attributes(0));
  ASSERT_TRUE(font);
  EXPECT_EQ(font->familyName(), regular_->familyName());
  EXPECT_EQ(font->descriptor().styleName, otherFace);
  EXPECT_EQ(font->pointSize(), 12);

  auto *families = new VKBinaryDict();
  auto *family = new VKFontFamily();
  family->record.Self = 77;
  family->record.Name = VKRef<VKString>::adopt(new VKString(otherFamily.c_str()));
  families->setObjectForKey(family, 77, kVKValueTypeObject, 0);
  family->release();
  // The old dictionary is released before its pointer is overwritten; the new one is handed over
  // without a release here.
  VKReleaseAndNull(&document_->dataRec->fontFamilies);
  document_->dataRec->fontFamilies = families;
  auto applied = dictionary();
  view_test::Document::setNumber(applied.get(), kTextAppliedFontID, 77, false);
  // Starts from the font that the face change left, so the style name looked for in the new family
  // is otherFace. That family may lack it and give its nearest face, hence the check of the family
  // name alone.
  apply(&text, applied.get(), TextRange{0, 4});
  font = FontAttribute(text.attributes(0));
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->familyName() == otherFamily) << font->familyName();
}

TEST_F(AttributedStoryTest, StylesApplyFromTheRootOfTheirChain) {
  auto styles = dictionary();
  // The returned pointer is borrowed: after the release the style lives as long as the styles
  // dictionary holds it.
  auto addStyle = [&](int32_t id, int32_t basedOn) {
    auto *style = new VKStyle();
    style->record.Self = id;
    style->record.BasedOn = basedOn;
    style->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    styles->setObjectForKey(style, id, kVKValueTypeObject, 0);
    style->release();
    return style;
  };
  VKStyle *base = addStyle(1, 3);  // a chain that comes back to Body ends there
  VKStyle *body = addStyle(3, 1);
  // Both styles set a size, so 16 shows that Base went first; in the other order 10 would remain.
  // Only Base sets the underline, which shows that the chain reached it.
  view_test::Document::setNumber(base->record.attributes.get(), kTextPointSizeID, 10);
  view_test::Document::setNumber(base->record.attributes.get(), kTextUnderlineID, 1, false);
  view_test::Document::setNumber(body->record.attributes.get(), kTextPointSizeID, 16);

  AttributedString text(u"styled");
  DSConversionController::modifyAttributedStory(&text, body, styles.get(), TextRange{0, 6},
                                                document_->dataRec, regular_);
  const auto font = FontAttribute(text.attributes(0));
  ASSERT_TRUE(font);
  EXPECT_EQ(font->pointSize(), 16) << "Body after Base";
  EXPECT_NE(text.attribute(ardix::platform::NSUnderlineStyleAttributeName, 0), nullptr);

  // A null style or dictionary changes nothing.
  AttributedString untouched(u"plain");
  DSConversionController::modifyAttributedStory(&untouched, nullptr, styles.get(), TextRange{0, 5},
                                                document_->dataRec, regular_);
  DSConversionController::modifyAttributedStory(&untouched,
                                                static_cast<const VKBinaryDict *>(nullptr),
                                                TextRange{0, 5}, document_->dataRec, regular_);
  // No attributes at all: neither call so much as stored the default font.
  EXPECT_TRUE(untouched.attributes(0).empty());
}

}  // namespace
