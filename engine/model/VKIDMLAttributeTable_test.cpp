#include "engine/model/VKIDMLAttributeTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/VKExportPreferenceAttributeTables.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKLayoutPreferenceAttributeTables.h"
#include "engine/model/VKTextPreferenceAttributeTables.h"
#include "engine/model/VKViewPreferenceAttributeTables.h"
#include "engine/model/attributes/VKTransparencyAttributeTables.h"

namespace {

// The generated schema list whose first entry names element; null when none.
const VKIDMLSchemaEntry *schemaListNamed(const char *element) {
  for (int32_t kind = 1; kind <= VKIDMLSchemaKindCount(VKIDMLSchemaTable); ++kind) {
    const VKIDMLSchemaEntry *entries = VKIDMLSchemaElement(kind);
    if (entries != nullptr && entries[0].index != -1 &&
        std::strcmp(entries[0].name, element) == 0) {
      return entries;
    }
  }
  return nullptr;
}

const VKIDMLAttributeTable *const kAllTables[] = {
    &kVKBlendingSettingAttributes,
    &kVKDropShadowSettingAttributes,
    &kVKFeatherSettingAttributes,
    &kVKInnerShadowSettingAttributes,
    &kVKOuterGlowSettingAttributes,
    &kVKInnerGlowSettingAttributes,
    &kVKBevelAndEmbossSettingAttributes,
    &kVKSatinSettingAttributes,
    &kVKDirectionalFeatherSettingAttributes,
    &kVKGradientFeatherSettingAttributes,
    &kVKEPubExportPreferenceAttributes,
    &kVKEPubFixedLayoutExportPreferenceAttributes,
    &kVKHTMLExportPreferenceAttributes,
    &kVKDocumentPreferenceAttributes,
    &kVKGridPreferenceAttributes,
    &kVKGuidePreferenceAttributes,
    &kVKMarginPreferenceAttributes,
    &kVKLayoutAdjustmentPreferenceAttributes,
    &kVKTextPreferenceAttributes,
    &kVKDictionaryPreferenceAttributes,
    &kVKAnchoredObjectDefaultAttributes,
    &kVKPasteboardPreferenceAttributes,
    &kVKViewPreferenceAttributes,
};

}  // namespace

// Each row is well formed, one name stands once per side, and the row agrees
// with the generated schema where the schema gives the attribute a table.
TEST(VKIDMLAttributeTable, RowsAgreeWithTheSchema) {
  for (const VKIDMLAttributeTable *table : kAllTables) {
    SCOPED_TRACE(table->element);
    const VKIDMLSchemaEntry *schema = schemaListNamed(table->element);
    ASSERT_NE(schema, nullptr);
    std::set<std::string> readNames;
    std::set<std::string> writtenNames;
    for (const VKIDMLAttribute &row : *table) {
      SCOPED_TRACE(row.name);
      ASSERT_NE(row.use & kVKIDMLAttributeReadWrite, 0);
      // A row the writer writes for some versions only is still one row per
      // version; the table holds no two written rows of one name.
      if (row.use & kVKIDMLAttributeRead) EXPECT_TRUE(readNames.insert(row.name).second);
      if (row.use & kVKIDMLAttributeWrite) EXPECT_TRUE(writtenNames.insert(row.name).second);
      const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(schema, row.name);
      switch (row.kind) {
        case VKIDMLAttributeKind::kEnumeration:
          EXPECT_GT(row.table, 0);
          // The generated schema names tables for the effects, not for the
          // export preferences.
          if (entry != nullptr && entry->enumerationTable != 0) {
            EXPECT_EQ(row.table, entry->enumerationTable);
          }
          break;
        case VKIDMLAttributeKind::kBit:
          EXPECT_NE(row.mask, 0u);
          EXPECT_EQ(row.bits & ~row.mask, 0u);
          break;
        case VKIDMLAttributeKind::kColor:
          // Colours are written, never read from these attributes.
          EXPECT_EQ(row.use, kVKIDMLAttributeWrite);
          break;
        default:
          break;
      }
      switch (row.kind) {
        case VKIDMLAttributeKind::kPoint:
          EXPECT_TRUE(row.field.elements && row.field.values);
          break;
        case VKIDMLAttributeKind::kText:
          EXPECT_TRUE(row.field.text && row.field.textValue);
          break;
        case VKIDMLAttributeKind::kPathList:
          EXPECT_TRUE(row.field.list && row.field.listValue);
          break;
        case VKIDMLAttributeKind::kConstant:
          EXPECT_EQ(row.use, kVKIDMLAttributeWrite);
          EXPECT_NE(row.fallback, nullptr);
          break;
        default:
          // Units the model keeps as points are written only, from no field.
          if (row.conversion == kVKIDMLConvertMeasurementUnits && row.field.get == nullptr) {
            EXPECT_EQ(row.use, kVKIDMLAttributeWrite);
            break;
          }
          EXPECT_TRUE(row.field.get && row.field.set);
          break;
      }
    }
  }
}

// Bits under a mask: a one-bit row sets and clears its bit alone; a row
// whose true value is a pattern sets the whole mask to it, and a row whose
// true value is 0 reads as the opposite of its bit.
TEST(VKIDMLAttributeTable, BitRows) {
  const VKIDMLAttribute *selection = VKIDMLAttributeNamed(kVKHTMLExportPreferenceAttributes,
                                                          "ExportSelection", kVKIDMLAttributeRead);
  ASSERT_NE(selection, nullptr);
  VKHTMLExportPreference html;
  html.flags = 0x2 | VKHTMLExportPreference::kLinkToJavascript;
  selection->field.set(&html, VKIDMLWithBit(*selection, selection->field.get(&html), true));
  EXPECT_EQ(html.flags, 0x1 | VKHTMLExportPreference::kLinkToJavascript);
  EXPECT_TRUE(VKIDMLBitSet(*selection, html.flags));
  html.flags = 0x3;
  EXPECT_FALSE(VKIDMLBitSet(*selection, html.flags));
  selection->field.set(&html, VKIDMLWithBit(*selection, selection->field.get(&html), false));
  EXPECT_EQ(html.flags, 0);

  const VKIDMLAttribute *existing = VKIDMLAttributeNamed(
      kVKEPubExportPreferenceAttributes, "UseExistingImageOnExport", kVKIDMLAttributeWrite);
  const VKIDMLAttribute *readExisting = VKIDMLAttributeNamed(
      kVKEPubExportPreferenceAttributes, "UseExistingImageOnExport", kVKIDMLAttributeRead);
  ASSERT_TRUE(existing && readExisting && existing != readExisting);
  VKEPubExportPreference epub;
  epub.flags = VKEPubExportPreference::kPreserveLayoutAppearence;
  EXPECT_FALSE(VKIDMLBitSet(*existing, epub.flags));
  EXPECT_TRUE(VKIDMLBitSet(*readExisting, epub.flags));
}

// Version gates and fields reached through a member of a member.
TEST(VKIDMLAttributeTable, VersionsAndNestedFields) {
  const VKIDMLAttributeTable &epub = kVKEPubExportPreferenceAttributes;
  const VKIDMLAttribute *view =
      VKIDMLAttributeNamed(epub, "ViewDocumentAfterExport", kVKIDMLAttributeWrite);
  const VKIDMLAttribute *navigation =
      VKIDMLAttributeNamed(epub, "EpubCreatePageNavigation", kVKIDMLAttributeWrite);
  const VKIDMLAttribute *allowScaling =
      VKIDMLAttributeNamed(epub, "AllowTextScalingForAnimation", kVKIDMLAttributeRead);
  ASSERT_TRUE(view && navigation && allowScaling);
  EXPECT_TRUE(view->writtenFor(2304));
  EXPECT_FALSE(view->writtenFor(2560));
  EXPECT_FALSE(navigation->writtenFor(3840));
  EXPECT_TRUE(navigation->writtenFor(4864));
  EXPECT_FALSE(allowScaling->writtenFor(4864));

  VKEPubExportPreference record;
  navigation->field.set(&record, 1);
  EXPECT_EQ(record.accessibility.EpubCreatePageNavigation, 1);
  const VKIDMLAttribute *hazard =
      VKIDMLAttributeNamed(epub, "EpubAccessibilityHazard", kVKIDMLAttributeRead);
  ASSERT_NE(hazard, nullptr);
  EXPECT_EQ(hazard->field.text(&record), &record.accessibility.texts[VKEpubAccessibility::kHazard]);
}

// A field kept as a fraction of its spelled value: the key increment is
// spelled in thousandths of an em and kept in ems.
TEST(VKIDMLAttributeTable, ScaledFields) {
  const VKIDMLAttribute *kerning = VKIDMLAttributeNamed(
      kVKTextPreferenceAttributes, "KerningKeyIncrement", kVKIDMLAttributeReadWrite);
  ASSERT_NE(kerning, nullptr);
  VKTextPreference text;
  kerning->field.set(&text, 20);
  EXPECT_DOUBLE_EQ(text.KerningKeyIncrement, 0.02);
  text.KerningKeyIncrement = 0.25;
  EXPECT_DOUBLE_EQ(kerning->field.get(&text), 250);
}
