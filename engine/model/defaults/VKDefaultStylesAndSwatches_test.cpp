/*
 * Builds the default set in a fresh test document and reads the document record back. The
 * NewDocument fixture prepares an English PDF document, FrenchDocument the same for a French user,
 * and the plain tests at the end set up documents of their own. groupOf and styleOf lead from a
 * group stored in the record to the fields of one style by its ID. Besides the contents, the tests
 * pin the once-bits, the keeping of dictionaries that already exist and the reference counts on
 * shared data.
 */
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/defaults/DefaultsTestDocument.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/defaults/VKStandardSwatches.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStoryPreference.h"

namespace {

constexpr uint32_t kPDFDocument = 1;
constexpr uint32_t kIDMLDocument = 3;

// Null both for a group that was never made and for an object of another class, so one ASSERT_NE
// covers both. The pointer leads into the group object and lives no longer than it.
VKStylesGroupRec *groupOf(VKObject *group) {
  auto *stylesGroup = dynamic_cast<VKStylesGroup *>(group);
  return stylesGroup != nullptr ? &stylesGroup->record : nullptr;
}

// Looks the ID up among the group's own styles; a missing group and an unknown ID both give null.
VKStyleRec *styleOf(VKObject *group, int32_t id) {
  VKStylesGroupRec *record = groupOf(group);
  if (record == nullptr) return nullptr;
  VKStyle *style = VKStyleByID(record->styles.get(), id);
  return style != nullptr ? &style->record : nullptr;
}

// Every test here starts from a PDF document, which is not a native source, so passing 1 for
// skipNativeSources holds nothing back.
class NewDocument : public ::testing::Test {
 protected:
  explicit NewDocument(int32_t languageType = kVKLanguageEnglish) : document_(languageType) {}
  void SetUp() override {
    rec()->documentType = kPDFDocument;
    VKInitDocumentDefaults(rec());
  }
  VKDocumentDataRec *rec() { return document_.rec; }

 private:
  DefaultsTestDocument document_;
};

TEST_F(NewDocument, GetsTheStandardSwatchesNoInksAndFiveStyleGroups) {
  VKCreateDefaultStylesAndSwatches(rec(), 1);
  ASSERT_NE(rec()->swatches, nullptr);
  EXPECT_EQ(rec()->swatches->count(), 4);
  const struct {
    int32_t id;
    const char *name;
  } swatches[] = {{14, "None"}, {15, "Paper"}, {11, "Black"}, {16, "Registration"}};
  for (const auto &swatch : swatches) {
    // The cast gives null for a missing key as well as for a wrong class; the swatch name in the
    // message tells which row failed.
    const auto *color = dynamic_cast<VKColorData *>(rec()->swatches->objectForKey(swatch.id));
    ASSERT_NE(color, nullptr) << swatch.name;
    EXPECT_EQ(color->record.colorID, swatch.id);
    EXPECT_TRUE(color->record.Name->isEqualToCString(swatch.name));
    EXPECT_EQ(color->record.flags & 0x1, 0x1u);
  }
  const auto *black = dynamic_cast<VKColorData *>(rec()->swatches->objectForKey(11));
  EXPECT_EQ(black->record.ColorValue[3], 100);
  EXPECT_NE(black->record.flags & kVKColorRecordBlack, 0u);
  // The full sequence leaves the inks unmade; VKCreateProcessInks has its own test below.
  EXPECT_EQ(rec()->inks, nullptr);
  EXPECT_NE(rec()->stockColors, nullptr);
  EXPECT_EQ(rec()->languages->count(), 53);

  const struct {
    VKObject *group;
    // The counts include the root style, which is stored among the styles of its group. The five
    // object styles, for example, are the four named ones checked in the next test and their root.
    int64_t styles;
  } groups[] = {{rec()->characterStyleGroup, 2},
                {rec()->paragraphStyleGroup, 3},
                {rec()->tableStyleGroup, 3},
                {rec()->cellStyleGroup, 2},
                {rec()->objectStyleGroup, 5}};
  for (const auto &group : groups) {
    ASSERT_NE(groupOf(group.group), nullptr);
    EXPECT_EQ(groupOf(group.group)->styles->count(), group.styles);
  }
  ASSERT_NE(rec()->textDefaults, nullptr);
  ASSERT_NE(rec()->graphicDefaults, nullptr);

  const VKStylesGroupRec *paragraphs = groupOf(rec()->paragraphStyleGroup);
  const VKStyleRec *normal = styleOf(rec()->paragraphStyleGroup, paragraphs->normalStyleID);
  ASSERT_NE(normal, nullptr);
  EXPECT_TRUE(normal->Name->isEqualToCString("NormalParagraphStyle"));
  EXPECT_EQ(normal->Name->tag(), kVKStringTagBuiltInName);
  // Two separate links are checked: BasedOn points to the style it inherits from, while parentLink
  // points to the root that lists it as a child.
  EXPECT_EQ(normal->BasedOn, paragraphs->noStyleID);
  EXPECT_EQ(normal->parentLink.ownerID, paragraphs->rootGroupID);
  const VKStyleRec *root = styleOf(rec()->paragraphStyleGroup, paragraphs->rootGroupID);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->classCode, 51724);
  EXPECT_EQ(root->objectTypeCode, 6);
  // The group stores three styles but its root lists one child, the normal style. The child IDs
  // lie in the data block as plain int32_t values, hence the cast.
  EXPECT_EQ(root->childList.count, 1);
  EXPECT_EQ(*reinterpret_cast<const int32_t *>(root->childList.ids->bytes()), normal->Self);

  const VKStyleRec *noTableStyle =
      styleOf(rec()->tableStyleGroup, groupOf(rec()->tableStyleGroup)->noStyleID);
  ASSERT_NE(noTableStyle, nullptr);
  EXPECT_TRUE(noTableStyle->Name->isEqualToCString("[No table style]"));
  EXPECT_NE(noTableStyle->attributes.get(), nullptr);
}

TEST_F(NewDocument, GivesTheObjectStylesTheirSwitchesAndStoryOptions) {
  VKCreateDefaultStylesAndSwatches(rec(), 1);
  // Expected values for each style. textFrameOptions stands for enable flag 42 and storyOptions
  // for flag 54, so [Normal Grid] must have both set, [Normal Text Frame] only 42 and [Normal
  // Graphics Frame] neither.
  const struct {
    VKBuiltInSlot slot;
    const char *name;
    bool textFrameOptions;
    bool storyOptions;
    int32_t frameType;
    int32_t direction;
    double strokeWeight;
  } styles[] = {
      {kVKSlotNoObjectStyle, "[None]", true, false, 1, 1, 0},
      {kVKSlotNormalGraphicsFrame, "[Normal Graphics Frame]", false, false, 0, 0, 1},
      {kVKSlotNormalTextFrame, "[Normal Text Frame]", true, false, 1, 1, 0},
      {kVKSlotNormalGrid, "[Normal Grid]", true, true, 2, 1, 0},
  };
  for (const auto &expected : styles) {
    SCOPED_TRACE(expected.name);
    // An unassigned slot holds 0, so this is tested before the slot's value is used as a style ID.
    ASSERT_NE(rec()->builtInIDs[expected.slot], 0);
    const VKStyleRec *style = styleOf(rec()->objectStyleGroup, rec()->builtInIDs[expected.slot]);
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->Name->isEqualToCString(expected.name));
    EXPECT_EQ(style->exportFlags, 0xF8);
    const auto &flags = style->objectStyle.enableFlags;
    EXPECT_EQ(flags.test(42), expected.textFrameOptions);
    EXPECT_EQ(flags.test(54), expected.storyOptions);
    // Unlike flags 42 and 54, the flags in these two checks must come out the same for all four
    // styles.
    EXPECT_TRUE(flags.test(2) && flags.test(41) && flags.test(48) && flags.test(67));
    EXPECT_FALSE(flags.test(0) || flags.test(1) || flags.test(63) || flags.test(68));
    const auto *story = dynamic_cast<VKStoryPreference *>(style->objectStyle.storyPreference.get());
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->record.FrameType, expected.frameType);
    EXPECT_EQ(story->record.StoryDirection, expected.direction);
    EXPECT_EQ(story->record.flags & 0x3, 0x3u);
    // Starts at a value no row expects. With 0 here, an attribute that was never stored could pass
    // for the stroke weight 0 that three of the styles should have.
    double weight = -1;
    VKGetAttribute(
        style->objectStyle.graphicAttributes.get(),
        VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kVKGraphicKind), "StrokeWeight")->key, &weight);
    EXPECT_EQ(weight, expected.strokeWeight);
    EXPECT_EQ(style->objectStyle.frameFittingAttributes->count(), 7);
  }
  const VKStyleRec *root =
      styleOf(rec()->objectStyleGroup, rec()->builtInIDs[kVKSlotObjectRootGroup]);
  ASSERT_NE(root, nullptr);
  // Three children against five stored styles: the list leaves out the root itself and one more.
  // The order counts too, with the grid style last.
  EXPECT_EQ(root->childList.count, 3);
  const int32_t *members = reinterpret_cast<const int32_t *>(root->childList.ids->bytes());
  EXPECT_EQ(members[2], rec()->builtInIDs[kVKSlotNormalGrid]);
}

TEST_F(NewDocument, MakesNothingTwice) {
  VKCreateDefaultStylesAndSwatches(rec(), 1);
  VKObject *characters = rec()->characterStyleGroup;
  VKBinaryDict *swatches = rec()->swatches;
  // Clearing the outer once-bit lets the second call run through all its steps. The unchanged
  // pointers and the count of 2 therefore show that the single steps keep what exists, not just
  // that the outer test returned early.
  rec()->documentFlags &= ~kVKDocumentFlagDefaultStylesAndSwatchesMade;
  VKCreateDefaultStylesAndSwatches(rec(), 1);
  EXPECT_EQ(rec()->characterStyleGroup, characters);
  EXPECT_EQ(rec()->swatches, swatches);
  EXPECT_EQ(groupOf(characters)->styles->count(), 2);
}

TEST_F(NewDocument, ParagraphStylesWithoutTheNormalStyle) {
  // Called directly because VKCreateDefaultStylesAndSwatches passes 1 for createNormalStyle. With
  // 0 the group has two styles instead of three, and both the normal and the default style ID stay
  // 0.
  VKCreateDefaultParagraphStyles(rec(), 0, 0);
  const VKStylesGroupRec *group = groupOf(rec()->paragraphStyleGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->styles->count(), 2);
  EXPECT_EQ(group->normalStyleID, 0);
  EXPECT_EQ(group->defaultStyleID, 0);
}

// The two results differ only in bit 0x8, which 2304 gets and 2048 does not. Each version gets a
// new record, so no flag can be left over from the first call.
TEST_F(NewDocument, StyleExportFlagsFollowTheSourceVersion) {
  VKStyleRec style;
  rec()->inDesignVersion = 2048;
  VKInitStyleRecord(rec(), &style);
  EXPECT_EQ(style.exportFlags, 0xF0);
  VKStyleRec later;
  rec()->inDesignVersion = 2304;
  VKInitStyleRecord(rec(), &later);
  EXPECT_EQ(later.exportFlags, 0xF8);
}

TEST_F(NewDocument, StylesAndDefaultsEachHoldTheirOwnGradientStops) {
  auto stops = VKRef<VKData>::adopt(new VKData(sizeof(double), 8, 0, 8, true));
  rec()->defaultTransparency.groups[kVKTransparencyObject].gradientFeather.gradientStops = stops;
  VKCreateDefaultCharacterStyles(rec(), 1);
  // Ours, the default, the page-item copy is not made here, and two styles.
  EXPECT_EQ(stops->retainCount(), 4);
  // One more holder, the copy made by this call, raises the count from 4 to 5. A copy that shared
  // the pointer without its own reference would leave it at 4.
  VKCopyDefaultTransparencySettings(rec());
  EXPECT_EQ(stops->retainCount(), 5);
}

TEST_F(NewDocument, KeepsAnExistingSwatchDictionary) {
  // An empty dictionary put in beforehand must stay empty: an existing one is neither replaced nor
  // topped up with the standard swatches.
  rec()->swatches = new VKBinaryDict();
  VKCreateDefaultStylesAndSwatches(rec(), 1);
  EXPECT_EQ(rec()->swatches->count(), 0);
}

class FrenchDocument : public NewDocument {
 protected:
  FrenchDocument() : NewDocument(kVKLanguageFrench) {}
};

// Swatch 14 is the one called "None" in the English test; the ID stays the same and only the name
// follows the language.
TEST_F(FrenchDocument, NamesTheSwatchesInTheUsersLanguage) {
  VKCreateStandardSwatches(rec());
  const auto *none = dynamic_cast<VKColorData *>(rec()->swatches->objectForKey(14));
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->record.Name->isEqualToCString("Sans"));
}

TEST(VKCreateDefaultStylesAndSwatches, GivesANativeSourceNothingButTheOnceFlag) {
  DefaultsTestDocument document;
  document.rec->documentType = kIDMLDocument;
  VKInitDocumentDefaults(document.rec);
  VKCreateDefaultStylesAndSwatches(document.rec, 1);
  EXPECT_NE(document.rec->documentFlags & kVKDocumentFlagDefaultStylesAndSwatchesMade, 0u);
  EXPECT_EQ(document.rec->swatches, nullptr);
  EXPECT_EQ(document.rec->characterStyleGroup, nullptr);
  EXPECT_EQ(document.rec->textDefaults, nullptr);
  // Called directly, the creator leaves its own once-bit clear when it skips a native source. That
  // is why the next call, with 0, can still build the group, whereas the outer function has
  // already used up its bit.
  VKCreateDefaultCharacterStyles(document.rec, 1);
  EXPECT_EQ(document.rec->characterStyleGroup, nullptr);
  EXPECT_EQ(document.rec->documentFlags & kVKDocumentFlagCharacterStylesMade, 0u);
  VKCreateDefaultCharacterStyles(document.rec, 0);
  EXPECT_NE(document.rec->characterStyleGroup, nullptr);
}

TEST(VKCreateProcessInks, MakesTheFourProcessInks) {
  DefaultsTestDocument document;
  VKInitDocumentDefaults(document.rec);
  VKCreateProcessInks(document.rec);
  ASSERT_NE(document.rec->inks, nullptr);
  ASSERT_EQ(document.rec->inks->count(), 4);
  // The inks are keyed by ID like the swatches: 7 is cyan and 10 is black here.
  const auto *cyan = dynamic_cast<VKInk *>(document.rec->inks->objectForKey(7));
  ASSERT_NE(cyan, nullptr);
  EXPECT_TRUE(cyan->record.Name->isEqualToCString("Process Cyan"));
  EXPECT_EQ(cyan->record.Angle, 71.5651);
  EXPECT_EQ(cyan->record.secondID, -1);
  EXPECT_EQ(cyan->record.builtIn, 1);
  const auto *black = dynamic_cast<VKInk *>(document.rec->inks->objectForKey(10));
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->record.NeutralDensity, 1.7);
}

}  // namespace
