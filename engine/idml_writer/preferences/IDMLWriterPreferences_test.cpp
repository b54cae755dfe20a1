/*
 * Builds documents filled with the new-document defaults, runs the preferences writer on them and
 * checks the XML text that comes back. PreferencesDocument prepares the record and
 * writePreferences turns it into text, so a test has to change the record before it asks for the
 * output. The first test walks target versions around the points where element order and
 * attributes change. The second keeps one target and varies record values and document type.
 * Expectations are mostly substring searches, so spacing, quoting and attribute order in the
 * literals matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKDocument.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"

namespace {

using ardix::testing::WriterWithStream;

bool contains(const std::string &text, const std::string &piece) {
  return text.find(piece) != std::string::npos;
}

// The names of the elements at depth 1, in order.
std::vector<std::string> topElements(const std::string &part) {
  // Relies on the writer's layout: a newline and exactly one tab come before an element at depth
  // 1. Deeper elements have a second tab where the '<' is expected and do not match.
  std::vector<std::string> names;
  for (size_t at = part.find("\n\t<"); at != std::string::npos; at = part.find("\n\t<", at + 1)) {
    // Skips the three characters newline, tab and '<', so start is the first letter of the name,
    // or '/' for a closing tag.
    const size_t start = at + 3;
    if (part[start] == '/') continue;
    names.push_back(part.substr(start, part.find_first_of(" />", start) - start));
  }
  return names;
}

std::string writePreferences(WriterWithStream &subject) {
  subject.writer->writePreferences();
  return subject.output();
}

// The document type is assigned after the defaults are filled in, so the constructor argument has
// the last word.
struct PreferencesDocument {
  explicit PreferencesDocument(int32_t target, uint32_t documentType = kVKDocumentTypePDF)
      : subject(target) {
    VKInitDocumentDefaults(subject.record());
    VKCreateDefaultStylesAndSwatches(subject.record(), 0);
    subject.record()->documentType = documentType;
  }
  WriterWithStream subject;
};

TEST(PreferencesTest, WritesTheElementsInTheOrderOfTheTargetVersion) {
  const std::vector<std::string> orderA = {
      "XMLPreference", "XMLImportPreference", "XMLExportPreference", "ExportForWebPreference",
      "TransparencyPreference", "TransparencyDefaultContainerObject", "TextFramePreference",
      "TextPreference", "TextDefault", "DictionaryPreference", "StoryPreference",
      "AnchoredObjectDefault", "AnchoredObjectSetting", "BaselineFrameGridOption", "FootnoteOption",
      "TextWrapPreference", "DocumentPreference", "GridPreference", "GuidePreference",
      "MarginPreference", "PasteboardPreference", "ViewPreference", "PrintPreference",
      "PrintBookletOption", "PrintBookletPrintPreference", "FrameFittingOption", "ButtonPreference",
      "ChapterNumberPreference", "LayoutAdjustmentPreference"};
  const std::vector<std::string> orderB = {
      "ButtonPreference", "PrintPreference", "PrintBookletOption", "PrintBookletPrintPreference",
      "FrameFittingOption", "StoryPreference", "TextFramePreference", "TextPreference",
      "TextDefault", "DictionaryPreference", "AnchoredObjectDefault", "AnchoredObjectSetting",
      "BaselineFrameGridOption", "FootnoteOption", "TextWrapPreference", "XMLImportPreference",
      "XMLExportPreference", "XMLPreference", "ExportForWebPreference", "ChapterNumberPreference",
      "DocumentPreference", "GridPreference", "GuidePreference", "MarginPreference",
      "PasteboardPreference", "ViewPreference", "TransparencyPreference",
      "TransparencyDefaultContainerObject", "LayoutAdjustmentPreference"};
  // Holds only the output for target 5120, the one version checked against the schema below.
  std::vector<std::string> parts;
  // 3327 and 3328 lie on either side of the change from orderA to orderB, and 3344 is the first
  // target with the new attribute orders checked below.
  for (int32_t target : {2048, 3327, 3328, 3344, 5120}) {
    SCOPED_TRACE(target);
    PreferencesDocument document(target);
    const std::string part = writePreferences(document.subject);
    // An assertion rather than an expectation, because the searches and offsets below mean little
    // on broken XML.
    ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
    EXPECT_EQ(topElements(part), target < 3328 ? orderA : orderB);
    EXPECT_TRUE(contains(part, "PasteboardMargins=\"-1 72\""));
    // Among these targets only 2048 lies below 2304, so it alone must lack the attribute.
    EXPECT_EQ(contains(part, "MatchPreviewBackgroundToThemeColor"), target >= 2304);
    EXPECT_TRUE(contains(part, "<ChapterNumberPreference ChapterNumber=\"1\" "
                               "ChapterNumberSource=\"ContinueFromPreviousDocument\">"));
    EXPECT_TRUE(contains(part, "<ChapterNumberFormat type=\"string\">1, 2, 3, 4...</ChapterNumberFormat>"));
    EXPECT_TRUE(contains(part, "<ButtonPreference Name=\"\" />"));
    // The three elements with two orders switch at 13.1.
    const size_t pageWidth = part.find(" PageWidth=\"");
    // The literal searched for has 12 characters, so pageWidth + 12 is the start of the value. The
    // next quote ends it, and the 24 characters after that are compared with the name of the
    // following attribute.
    EXPECT_EQ(part.compare(part.find('"', pageWidth + 12) + 1, 24, " CreatePrimaryTextFrame=") == 0,
              target < 3344);
    EXPECT_EQ(contains(part, "<PasteboardPreference MinimumSpaceAboveAndBelow="), target >= 3344);
    EXPECT_EQ(contains(part, "<ViewPreference ShowNotes="), target >= 3344);
    // The closing tag is 20 characters long, so this also proves that nothing, not even a newline,
    // follows it.
    EXPECT_EQ(part.substr(part.size() - 20), "</idPkg:Preferences>");
    if (target == 5120) parts.push_back(part);
  }
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors(parts, "Resources/Preferences.rnc"), "");
  }
}

TEST(PreferencesTest, WritesValuesAsTheElementsStateThem) {
  PreferencesDocument pdf(5120);
  VKDocumentDataRec *record = pdf.subject.record();
  record->gridPreference.BaselineViewThreshold = 0.75;
  record->pasteboardPreference.MinimumSpaceAboveAndBelow = -5;
  record->viewPreference.HorizontalMeasurementUnits = 4;
  record->layoutAdjustmentPreference.flags = 0;
  record->documentPreference.PageBinding = 7;
  std::string part = writePreferences(pdf.subject);
  // The record holds a fraction and the element a percentage: 0.75 becomes 75.
  EXPECT_TRUE(contains(part, "BaselineViewThreshold=\"75\""));
  // Together with the 9000 that becomes 8640 below, this pins both ends of the clamp: -5 is raised
  // to 0.
  EXPECT_TRUE(contains(part, "MinimumSpaceAboveAndBelow=\"0\""));
  // A code of 7 has no name here, and the attribute is expected with an empty value rather than
  // left out.
  EXPECT_TRUE(contains(part, "PageBinding=\"\""));
  // The search text is also the tail of names such as HorizontalMeasurementUnits, so one check
  // rules out the whole group for a PDF document, although the record sets a unit.
  EXPECT_FALSE(contains(part, "MeasurementUnits="));
  EXPECT_TRUE(contains(part, "SnapZone=\"0.70866141732283\""));
  // An opening and a closing tag together show that TextDefault has content and is not written as
  // an empty element.
  EXPECT_TRUE(contains(part, "<TextDefault "));
  EXPECT_TRUE(contains(part, "</TextDefault>"));

  PreferencesDocument idml(5120, kVKDocumentTypeIDML);
  // Points record at the second document; the changes made above stay with the first one.
  record = idml.subject.record();
  record->pasteboardPreference.MinimumSpaceAboveAndBelow = 9000;
  record->viewPreference.HorizontalMeasurementUnits = 4;
  record->layoutAdjustmentPreference.flags = 1;
  record->layoutAdjustmentPreference.SnapZone = 2;
  part = writePreferences(idml.subject);
  EXPECT_TRUE(contains(part, "MinimumSpaceAboveAndBelow=\"8640\""));
  EXPECT_TRUE(contains(part, "HorizontalMeasurementUnits=\"Millimeters\""));
  EXPECT_TRUE(contains(part, "PrintDialogMeasurementUnits="));
  // With flags at 1 the record's own SnapZone of 2 is written, while the first document, with
  // flags at 0, expects 0.70866141732283.
  EXPECT_TRUE(contains(part, "SnapZone=\"2\""));
}

}  // namespace
