#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

using ardix::testing::WriterWithStream;

void setValue(VKRef<VKBinaryDict> &dictionary, int32_t id, int16_t type, double value) {
  if (!dictionary) dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = type;
  if (type == kVKAttributeTypeDouble) {
    attribute->attributeValue.value.real = value;
  } else {
    attribute->attributeValue.value.int32 = static_cast<int32_t>(value);
  }
  dictionary->setObjectForKey(attribute, id, 0, 0);
  attribute->release();
}

// A writer on a document with its default object styles; the first
// style's id and record.
struct StyleFixture {
  explicit StyleFixture(int32_t target = 0) : subject(target) {
    VKCreateDefaultObjectStyles(subject.record(), 0);
    auto *group = static_cast<VKStylesGroup *>(subject.record()->objectStyleGroup);
    style = static_cast<VKStyle *>(group->record.styles->objectForKey(group->record.noStyleID));
  }

  std::string take() {
    std::string text = subject.output();
    subject.stream->captured.clear();
    return text;
  }

  WriterWithStream subject;
  VKStyle *style;
};

TEST(FrameSettingsTest, TextFramePreferenceFollowsTheTargetAndTheStyle) {
  VKTextFramePreferenceRec options;
  options.TextColumnCount = 2;
  options.TextColumnGutter = 12;
  options.InsetSpacing = VKRect{1, 2, 3, 4};
  const struct {
    int32_t target;
    const char *first;
    bool columnRule;
  } cases[] = {{3328, "TextColumnCount", false},
               {3344, "FootnotesEnableOverrides", false},
               {3840, "FootnotesEnableOverrides", true}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.target);
    StyleFixture fixture(test.target);
    fixture.subject.writer->frameWriter->writeTextFramePreference(&options, 0);
    const std::string part = fixture.take();
    EXPECT_EQ(part.substr(0, part.find('=')), std::string("<TextFramePreference ") + test.first);
    EXPECT_EQ(part.find("ColumnRuleOffset") != std::string::npos, test.columnRule);
    EXPECT_NE(part.find("<InsetSpacing type=\"list\">"), std::string::npos);
  }

  // A record left at zero columns is written as the one column a frame has
  // (the schemas accept no fewer).
  {
    StyleFixture zero;
    VKTextFramePreferenceRec none;
    none.TextColumnCount = 0;
    zero.subject.writer->frameWriter->writeTextFramePreference(&none, 0);
    EXPECT_NE(zero.take().find("TextColumnCount=\"1\""), std::string::npos);
  }

  StyleFixture fixture;
  auto frameOptions = VKRef<VKTextFrameOptions>::adopt(new VKTextFrameOptions());
  frameOptions->record = options;
  fixture.style->record.objectStyle.textFrameOptions = VKRef<VKObject>::retain(frameOptions.get());
  fixture.subject.writer->frameWriter->writeTextFramePreference(&options,
                                                                fixture.style->record.Self);
  EXPECT_EQ(fixture.take(),
            "<TextFramePreference TextColumnCount=\"2\" TextColumnMaxWidth=\"0\" />\n");

  // Auto-sizing and column balance that the source did not give follow the
  // style; given ones are written where they differ.
  VKTextFramePreferenceRec own = options;
  own.AutoSizingType = 1;
  own.flags |= kVKTextFrameVerticalBalanceColumns;
  fixture.subject.writer->frameWriter->writeTextFramePreference(&own, fixture.style->record.Self);
  EXPECT_EQ(fixture.take(),
            "<TextFramePreference TextColumnCount=\"2\" TextColumnMaxWidth=\"0\" />\n");
  own.flags |= kVKTextFrameAutoSizingGiven;
  fixture.subject.writer->frameWriter->writeTextFramePreference(&own, fixture.style->record.Self);
  const std::string given = fixture.take();
  EXPECT_NE(given.find("AutoSizingType=\"HeightOnly\""), std::string::npos) << given;
  EXPECT_NE(given.find("VerticalBalanceColumns=\"true\""), std::string::npos) << given;
}

TEST(FrameSettingsTest, AnchoredSettingsEqualToTheStyleAreLeftOut) {
  StyleFixture fixture;
  VKAnchoredObjectSettingRec settings;
  settings.AnchoredPosition = 1;
  settings.AnchorXoffset = 5;
  fixture.subject.writer->frameWriter->writeAnchoredObjectSetting(&settings, &settings);
  EXPECT_EQ(fixture.take(), "");
  VKAnchoredObjectSettingRec reference = settings;
  reference.flags = VKAnchoredObjectSettingRec::kPinPosition;
  fixture.subject.writer->frameWriter->writeAnchoredObjectSetting(&settings, &reference);
  EXPECT_EQ(fixture.take(), "<AnchoredObjectSetting PinPosition=\"false\" />\n");
}

TEST(FrameSettingsTest, FrameFittingDiffersFromTheStyleOrCompletesDefaults) {
  StyleFixture fixture;
  auto item = VKRef<VKPageItem>::adopt(new VKPageItem(fixture.subject.record()));
  setValue(item->record.attributes, 28286, kVKAttributeTypeDouble, 3);
  setValue(fixture.style->record.objectStyle.frameFittingAttributes, 28286, kVKAttributeTypeDouble,
           3);
  // Without a style of its own the item compares against "[None]".
  fixture.subject.writer->frameWriter->writeFrameFittingOption(item->record.attributes.get(),
                                                               item.get());
  EXPECT_EQ(fixture.take(), "");
  setValue(item->record.attributes, 28284, kVKAttributeTypeInt32, 2);
  fixture.subject.writer->frameWriter->writeFrameFittingOption(item->record.attributes.get(),
                                                               item.get());
  EXPECT_EQ(fixture.take(), "<FrameFittingOption FittingOnEmptyFrame=\"Proportionally\" />\n");

  fixture.subject.writer->frameWriter->writeFrameFittingOption(nullptr, nullptr);
  EXPECT_EQ(
      fixture.take(),
      "<FrameFittingOption AutoFit=\"false\" LeftCrop=\"0\" TopCrop=\"0\" RightCrop=\"0\" "
      "BottomCrop=\"0\" FittingOnEmptyFrame=\"None\" FittingAlignment=\"TopLeftAnchor\" />\n");
  VKRef<VKBinaryDict> onlyEmptyFrame;
  setValue(onlyEmptyFrame, 28284, kVKAttributeTypeInt32, 1);
  fixture.subject.writer->frameWriter->writeFrameFittingOption(onlyEmptyFrame.get(), nullptr);
  EXPECT_EQ(fixture.take(), "<FrameFittingOption FittingOnEmptyFrame=\"ContentToFrame\" />\n");
}

TEST(FrameSettingsTest, WritesStoryPreferencesAndBaselineGrids) {
  StyleFixture fixture;
  fixture.subject.record()->storyPreference.OpticalMarginAlignment = 79876;
  fixture.subject.record()->storyPreference.OpticalMarginSize = 12;
  fixture.subject.writer->frameWriter->writeStoryPreference(nullptr);
  EXPECT_EQ(fixture.take(),
            "<StoryPreference OpticalMarginAlignment=\"true\" OpticalMarginSize=\"12\" "
            "FrameType=\"Unknown\" StoryOrientation=\"Unknown\" "
            "StoryDirection=\"UnknownDirection\" />\n");

  VKBaselineFrameGridRec grid;
  fixture.subject.writer->frameWriter->writeBaselineFrameGridOption(&grid);
  EXPECT_EQ(fixture.take(), "");
  grid.value = 1;
  grid.BaselineFrameGridIncrement = 12;
  fixture.subject.writer->frameWriter->writeBaselineFrameGridOption(&grid);
  EXPECT_EQ(
      fixture.take(),
      "<BaselineFrameGridOption UseCustomBaselineFrameGrid=\"false\" "
      "StartingOffsetForBaselineFrameGrid=\"0\" BaselineFrameGridRelativeOption=\"TopOfPage\" "
      "BaselineFrameGridIncrement=\"12\" />\n");
}

}  // namespace
