/*
 * Checks the preferences part of an IDML package as text: which elements and attributes the writer
 * produces for a target version, in what order and with what values. A test builds a document with
 * default settings for a target, changes its record, and only then runs the writer, since the
 * output reflects the record at that moment. Two string-scanning helpers turn the output into
 * lists of element or attribute names. Checks that need a schema validator, generated locales or
 * sample packages are left out when those are absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/defaults/VKAppRegion.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "testing/GeneratedLocales.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::contains;
using ardix::testing::WriterWithStream;

// The names of the elements at depth 1, in order.
std::vector<std::string> topElements(const std::string &part) {
  std::vector<std::string> names;
  // Relies on the writer's layout: a line break and exactly one tab stand before an element at
  // depth 1. Deeper elements have a second tab there, so the search passes over them.
  for (size_t at = part.find("\n\t<"); at != std::string::npos; at = part.find("\n\t<", at + 1)) {
    // The pattern is three characters long, so start is the first character of the name. A slash
    // there means an end tag, which would otherwise list an element with content twice.
    const size_t start = at + 3;
    if (part[start] == '/') continue;
    // The name runs up to the first space, slash or closing bracket, so an element without
    // attributes is read as well.
    names.push_back(part.substr(start, part.find_first_of(" />", start) - start));
  }
  return names;
}

// Runs the whole part through the preference writer and returns what the subject's output holds
// afterwards, so changes to the record must come before the call.
std::string writePreferences(WriterWithStream &subject) {
  subject.writer->preferenceWriter->writePreferences();
  return subject.output();
}

// Both the writer for the target and the document record are reached through subject. Tests change
// the record after construction, on top of the defaults.
struct PreferencesDocument {
  explicit PreferencesDocument(int32_t target, uint32_t documentType = kVKDocumentTypePDF)
      : subject(target) {
    // The defaults go in first and documentType last, so that nothing the initialisers store can
    // replace the type the test asked for. The type matters: an IDML document gets measurement
    // unit attributes that a PDF one does not.
    VKInitDocumentDefaults(subject.record());
    VKCreateDefaultStylesAndSwatches(subject.record(), 0);
    subject.record()->documentType = documentType;
  }
  WriterWithStream subject;
};

// Target versions count 256 per major version and 16 per minor step: 3328 is 13 times 256, and
// 3344 is 13.1. The five targets sit around the thresholds: 2048 lies below 2304 and 2560, 3327
// and 3328 straddle the change of element order, and 3344 is the first with the 13.1 attribute
// orders.
TEST(PreferencesTest, WritesTheElementsInTheOrderOfTheTargetVersion) {
  // Order for targets below 3328. It holds the fixed-layout EPUB element too, which is taken out
  // again for targets below 2560.
  const std::vector<std::string> orderA = {"XMLPreference",
                                           "XMLImportPreference",
                                           "XMLExportPreference",
                                           "ExportForWebPreference",
                                           "TransparencyPreference",
                                           "TransparencyDefaultContainerObject",
                                           "TextFramePreference",
                                           "TextPreference",
                                           "TextDefault",
                                           "DictionaryPreference",
                                           "StoryPreference",
                                           "AnchoredObjectDefault",
                                           "AnchoredObjectSetting",
                                           "BaselineFrameGridOption",
                                           "FootnoteOption",
                                           "TextWrapPreference",
                                           "DocumentPreference",
                                           "GridPreference",
                                           "GuidePreference",
                                           "MarginPreference",
                                           "PasteboardPreference",
                                           "ViewPreference",
                                           "PrintPreference",
                                           "PrintBookletOption",
                                           "PrintBookletPrintPreference",
                                           "IndexOptions",
                                           "IndexHeaderSetting",
                                           "PageItemDefault",
                                           "FrameFittingOption",
                                           "ButtonPreference",
                                           "TinDocumentDataObject",
                                           "LayoutGridDataInformation",
                                           "StoryGridDataInformation",
                                           "CjkGridPreference",
                                           "MojikumiUiPreference",
                                           "ChapterNumberPreference",
                                           "DataMergeOption",
                                           "LayoutAdjustmentPreference",
                                           "EPubFixedLayoutExportPreference",
                                           "EPubExportPreference",
                                           "HTMLExportPreference"};
  // Order from 3328 on. The elements are the same as above, only rearranged: ButtonPreference
  // moves to the front, for example, and the fixed-layout EPUB element goes behind the HTML one.
  const std::vector<std::string> orderB = {"ButtonPreference",
                                           "PrintPreference",
                                           "PrintBookletOption",
                                           "PrintBookletPrintPreference",
                                           "PageItemDefault",
                                           "FrameFittingOption",
                                           "StoryPreference",
                                           "TextFramePreference",
                                           "TextPreference",
                                           "TextDefault",
                                           "DictionaryPreference",
                                           "AnchoredObjectDefault",
                                           "AnchoredObjectSetting",
                                           "BaselineFrameGridOption",
                                           "FootnoteOption",
                                           "TextWrapPreference",
                                           "MojikumiUiPreference",
                                           "XMLImportPreference",
                                           "XMLExportPreference",
                                           "XMLPreference",
                                           "ExportForWebPreference",
                                           "IndexOptions",
                                           "IndexHeaderSetting",
                                           "TinDocumentDataObject",
                                           "ChapterNumberPreference",
                                           "DocumentPreference",
                                           "GridPreference",
                                           "GuidePreference",
                                           "MarginPreference",
                                           "PasteboardPreference",
                                           "ViewPreference",
                                           "TransparencyPreference",
                                           "TransparencyDefaultContainerObject",
                                           "LayoutGridDataInformation",
                                           "StoryGridDataInformation",
                                           "CjkGridPreference",
                                           "DataMergeOption",
                                           "LayoutAdjustmentPreference",
                                           "EPubExportPreference",
                                           "HTMLExportPreference",
                                           "EPubFixedLayoutExportPreference"};
  std::vector<std::string> parts;
  for (int32_t target : {2048, 3327, 3328, 3344, 5120}) {
    SCOPED_TRACE(target);
    PreferencesDocument document(target);
    const std::string part = writePreferences(document.subject);
    // Stops the test at an ill-formed part, because the checks below only search plain text and
    // would say little about the real cause.
    ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
    std::vector<std::string> expected = target < 3328 ? orderA : orderB;
    // The writer returns without output for this element below 2560, so of the five targets only
    // 2048 loses it. The find cannot miss, as such targets use orderA, which holds the name.
    if (target < 2560) {
      expected.erase(
          std::find(expected.begin(), expected.end(), "EPubFixedLayoutExportPreference"));
    }
    EXPECT_EQ(topElements(part), expected);
    EXPECT_TRUE(contains(part, "PasteboardMargins=\"-1 72\""));
    // Compared in both directions: the attribute must appear from 2304 on and must be missing at
    // 2048.
    EXPECT_EQ(contains(part, "MatchPreviewBackgroundToThemeColor"), target >= 2304);
    EXPECT_TRUE(contains(part,
                         "<ChapterNumberPreference ChapterNumber=\"1\" "
                         "ChapterNumberSource=\"ContinueFromPreviousDocument\">"));
    EXPECT_TRUE(
        contains(part, "<ChapterNumberFormat type=\"string\">1, 2, 3, 4...</ChapterNumberFormat>"));
    EXPECT_TRUE(contains(part, "<ButtonPreference Name=\"\" />"));
    // The three elements with two orders switch at 13.1.
    const size_t pageWidth = part.find(" PageWidth=\"");
    // The search text for PageWidth is 12 characters long, so pageWidth + 12 is the start of the
    // value and the next quotation mark ends it. The 24 characters after that mark begin the next
    // attribute, which must be CreatePrimaryTextFrame below 3344 and something else from there on.
    EXPECT_EQ(part.compare(part.find('"', pageWidth + 12) + 1, 24, " CreatePrimaryTextFrame=") == 0,
              target < 3344);
    // The attribute name follows the element name directly, so this checks which attribute comes
    // first, not just that it exists.
    EXPECT_EQ(contains(part, "<PasteboardPreference MinimumSpaceAboveAndBelow="), target >= 3344);
    EXPECT_EQ(contains(part, "<ViewPreference ShowNotes="), target >= 3344);
    // The end tag is 20 characters long, so nothing, not even a line break, may follow it.
    EXPECT_EQ(part.substr(part.size() - 20), "</idPkg:Preferences>");
    if (target == 5120) parts.push_back(part);
  }
  // Without a validator the order checks above still count, so only this step is left out instead
  // of skipping the test. It covers the 5120 part alone.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors(parts, "Resources/Preferences.rnc"), "");
  }
}

// A part holding the document's own index styles and separators, export
// texts and lists, and booklet print values stays schema-valid.
TEST(PreferencesTest, DocumentValuesKeepThePartValid) {
  // The schema check is the point of this test, so unlike the order test it is skipped as a whole
  // without a validator.
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the schemas are missing";
  PreferencesDocument document(5120, kVKDocumentTypeIDML);
  VKDocumentDataRec *record = document.subject.record();
  auto text = [](const char *value) { return new VKString(value); };
  auto list = [](std::initializer_list<const char *> paths) {
    auto *made = new VKArray();
    for (const char *path : paths) {
      auto item = VKRef<VKString>::adopt(new VKString(path));
      made->addObject(item.get());
    }
    return made;
  };
  // Ampersands, angle brackets, quotation marks, a tab and spaces are spread over the values,
  // because unescaped ones could break the markup or the lists. At 5120 the attributes that came
  // with later versions, such as the accessibility texts from 4864, are written too.
  record->indexOptions.Level1Style = text("Index & 1");
  record->indexOptions.PageNumberStyle = text("Pages");
  record->indexOptions.PageRangeSeparator = text("\u2013");
  record->indexOptions.EntryEndSeparator = text("<end>");
  record->ePubExportPreference.EpubTitle = text("A \"quoted\" title");
  record->ePubExportPreference.FootnotePlacement = 1;
  record->ePubExportPreference.accessibility.texts[VKEpubAccessibility::kHazard] = text("none");
  record->ePubFixedLayoutExportPreference.EpubPublisher = text("P & Q");
  record->ePubFixedLayoutExportPreference.TocStyleName = text("Contents");
  record->htmlExportPreference.ServerPath = text("/srv/my site");
  // The writer joins the paths with a space, and the second path holds a space of its own, so this
  // covers the escaping of each item before joining.
  record->htmlExportPreference.ExternalStyleSheets = list({"/a.css", "/b c.css"});
  record->htmlExportPreference.JavascriptURL = list({"https://example.org/x.js"});
  auto *booklet = new VKPrintPreference();
  // Defaults first, then the three changes, so that the initialiser cannot overwrite them.
  VKInitPrintPreferenceDefaults(record, booklet);
  booklet->record.preset.PrinterList = VKRef<VKString>::adopt(text("One\tTwo"));
  booklet->record.preset.MarkType = 1;
  booklet->record.preset.CRD = 1;
  record->printBookletPrintPreference = booklet;
  const std::string part = writePreferences(document.subject);
  ASSERT_TRUE(ardix::testing::isWellFormed(part));
  // The stored codes are 1 for both settings; the part must hold their names, not the numbers.
  EXPECT_TRUE(contains(part, "<MarkType type=\"enumeration\">JMarkWithCircle</MarkType>"));
  EXPECT_TRUE(contains(part, "<CRD type=\"enumeration\">UseDocument</CRD>"));
  EXPECT_EQ(
      ardix::testing::schemaErrors(std::vector<std::string>{part}, "Resources/Preferences.rnc"),
      "");
}

// Writes two documents for 5120, one PDF and one IDML, and checks how stored values change on
// their way to the text: scaled, clamped, named or left out.
TEST(PreferencesTest, WritesValuesAsTheElementsStateThem) {
  PreferencesDocument pdf(5120);
  VKDocumentDataRec *record = pdf.subject.record();
  // Stored as a fraction and written as a percentage: 0.75 times 100 gives 75.
  record->gridPreference.BaselineViewThreshold = 0.75;
  // The written value is held to a range: -5 here comes out as 0, and the 9000 set on the second
  // document as 8640.
  record->pasteboardPreference.MinimumSpaceAboveAndBelow = -5;
  record->viewPreference.HorizontalMeasurementUnits = 4;
  record->layoutAdjustmentPreference.flags = 0;
  // A code without a name: the attribute is still written, with an empty value.
  record->documentPreference.PageBinding = 7;
  std::string part = writePreferences(pdf.subject);
  EXPECT_TRUE(contains(part, "BaselineViewThreshold=\"75\""));
  EXPECT_TRUE(contains(part, "MinimumSpaceAboveAndBelow=\"0\""));
  EXPECT_TRUE(contains(part, "PageBinding=\"\""));
  // The shared ending of the names covers the horizontal, typographic, text size and print dialog
  // units at once. A PDF document must have none of them, even though a horizontal unit was set
  // above.
  EXPECT_FALSE(contains(part, "MeasurementUnits="));
  // This is the value expected with flags 0; the second document, with flags 1 and a stored 2,
  // must give 2.
  EXPECT_TRUE(contains(part, "SnapZone=\"0.70866141732283\""));
  EXPECT_TRUE(contains(part, "<TextDefault "));
  EXPECT_TRUE(contains(part, "</TextDefault>"));

  PreferencesDocument idml(5120, kVKDocumentTypeIDML);
  // From here record refers to the second document; changes through the old pointer would not
  // reach it.
  record = idml.subject.record();
  record->pasteboardPreference.MinimumSpaceAboveAndBelow = 9000;
  record->viewPreference.HorizontalMeasurementUnits = 4;
  record->viewPreference.TypographicMeasurementUnits = 4;
  record->layoutAdjustmentPreference.flags = 1;
  record->layoutAdjustmentPreference.SnapZone = 2;
  part = writePreferences(idml.subject);
  EXPECT_TRUE(contains(part, "MinimumSpaceAboveAndBelow=\"8640\""));
  EXPECT_TRUE(contains(part, "HorizontalMeasurementUnits=\"Millimeters\""));
  EXPECT_TRUE(contains(part, "TypographicMeasurementUnits=\"Millimeters\""));
  EXPECT_TRUE(contains(part, "TextSizeMeasurementUnits=\"Points\""));
  EXPECT_TRUE(contains(part, "PrintDialogMeasurementUnits="));
  EXPECT_TRUE(contains(part, "SnapZone=\"2\""));
}

// Ruler units the document does not name follow the locale's measurement
// category: Points under en_US, Millimeters under de_DE.
TEST(PreferencesTest, ViewPreferenceUnitsFollowTheLocale) {
  const ardix::testing::GeneratedLocales locales{"en_US.UTF-8", "de_DE.UTF-8"};
  // Both locales are needed, since a writer that ignored the locale and used one fixed unit would
  // pass with a single one.
  if (!locales.available("en_US.UTF-8") || !locales.available("de_DE.UTF-8"))
    GTEST_SKIP() << "localedef could not make en_US and de_DE";
  // The region code outlives the test, so it is kept here and restored after the loop. The checks
  // inside are EXPECT, which does not leave the function, so a failed check still reaches the
  // restore.
  const int32_t savedRegion = VKAppRegionCode();
  for (const auto &[locale, units] :
       {std::pair<const char *, const char *>{"en_US.UTF-8", "Points"},
        {"de_DE.UTF-8", "Millimeters"}}) {
    SCOPED_TRACE(locale);
    ardix::testing::ScopedLocale scoped(locales, locale);
    // The region is unset in each pass so that the locale is what decides the unit.
    VKSetAppRegionCode(kVKAppRegionUnset);
    PreferencesDocument document(5120, kVKDocumentTypeIDML);
    // 99 is a code without a unit name, which makes the writer fall back to the locale.
    document.subject.record()->viewPreference.HorizontalMeasurementUnits = 99;
    // The element is written alone, without writePreferences around it, so its depth inside the
    // part is set by hand.
    document.subject.writer->depth = 1;
    document.subject.writer->preferenceWriter->writeViewPreference();
    EXPECT_TRUE(contains(document.subject.output(),
                         std::string("HorizontalMeasurementUnits=\"") + units + "\""))
        << document.subject.output();
  }
  VKSetAppRegionCode(savedRegion);
}

// The attribute names of the first start tag of the element.
std::vector<std::string> startTagAttributes(const std::string &part, const std::string &element) {
  std::vector<std::string> names;
  // The trailing space keeps a longer name with the same beginning from matching. It also means
  // that an element without attributes gives an empty list.
  const size_t start = part.find("<" + element + " ");
  if (start == std::string::npos) return names;
  const size_t end = part.find('>', start);
  size_t at = start + element.size() + 1;
  // Each pass reads one name, between the last white space before an equals sign and that sign,
  // then moves past the closing quotation mark. If the tag of an element Foo starts at 0 and has A
  // set to 1 and then B set to 2, at starts at 4, A is read from 5, and at moves to 10 before B is
  // read.
  while (at < end) {
    const size_t equals = part.find("=\"", at);
    if (equals == std::string::npos || equals > end) break;
    size_t nameStart = part.find_last_of(" \t\n", equals) + 1;
    names.push_back(part.substr(nameStart, equals - nameStart));
    at = part.find('"', equals + 2) + 1;
  }
  return names;
}

// Elements whose attributes must match InDesign's for every version.
const std::set<std::string> kCheckedAttributes = {"XMLPreference",
                                                  "XMLImportPreference",
                                                  "XMLExportPreference",
                                                  "ExportForWebPreference",
                                                  "DictionaryPreference",
                                                  "AnchoredObjectDefault",
                                                  "FootnoteOption",
                                                  "TextWrapPreference",
                                                  "PrintBookletOption",
                                                  "IndexOptions",
                                                  "IndexHeaderSetting",
                                                  "TinDocumentDataObject",
                                                  "LayoutGridDataInformation",
                                                  "StoryGridDataInformation",
                                                  "CjkGridPreference",
                                                  "MojikumiUiPreference",
                                                  "DataMergeOption",
                                                  "EPubFixedLayoutExportPreference",
                                                  "EPubExportPreference",
                                                  "HTMLExportPreference",
                                                  "PageItemDefault"};

// The elements written stand in the order of InDesign's own packages of
// the same version; the elements of a package that are not written yet are
// listed.
TEST(PreferencesTest, ElementOrderMatchesInDesignPackagesOfEachVersion) {
  const std::filesystem::path folder = ardix::testing::corpusDirectory() / "idml";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no corpus at " << folder;
  // Each target has to be the version of the package beside it, as the order and the attributes
  // depend on it. Counted in 256 and 16, 3856 is 15.1 and 5184 is 20.4.
  const struct {
    const char *package;
    int32_t target;
  } packages[] = {
      {"jorisros-IDMLlib-example.idml", 2048}, {"simpleidml-2articles-1photo.idml", 2560},
      {"simpleidml-interview.idml", 3856},     {"idml-to-pdf-4pages.idml", 4096},
      {"idmllib-example.idml", 5184},
  };
  for (const auto &entry : packages) {
    SCOPED_TRACE(entry.package);
    const std::filesystem::path package = folder / entry.package;
    // A corpus with only some of the packages still checks those it has.
    if (!std::filesystem::exists(package)) continue;
    // unzip -p sends the one member to standard output, and the single quotes keep a path with
    // spaces together as one shell word.
    const std::vector<std::string> theirs = topElements(ardix::testing::toolOutput(
        "unzip -p '" + package.string() + "' Resources/Preferences.xml"));
    ASSERT_FALSE(theirs.empty());
    PreferencesDocument document(entry.target);
    const std::vector<std::string> ours = topElements(writePreferences(document.subject));
    const std::set<std::string> written(ours.begin(), ours.end());
    std::vector<std::string> expected;
    std::string notWritten;
    // expected becomes the package's order cut down to the elements written here. If theirs is A,
    // B, C and ours is C, A, expected is A, C and the comparison fails. An element that the
    // package lacks fails too, since expected cannot contain it.
    for (const std::string &name : theirs) {
      if (written.count(name)) {
        expected.push_back(name);
      } else {
        notWritten += " " + name;
      }
    }
    EXPECT_EQ(ours, expected);
    std::printf("%s: not written:%s\n", entry.package, notWritten.c_str());
    // Attribute names of each element, in order.
    const std::string ourPart = writePreferences(document.subject);
    const std::string theirPart =
        ardix::testing::toolOutput("unzip -p '" + package.string() + "' Resources/Preferences.xml");
    std::string differing;
    for (const std::string &name : ours) {
      const std::vector<std::string> mine = startTagAttributes(ourPart, name);
      const std::vector<std::string> theirNames = startTagAttributes(theirPart, name);
      // The lists are compared by position as well as by name, so the same attributes in another
      // sequence count as a difference. Values are not compared.
      if (mine != theirNames) {
        differing += " " + name;
        std::string lists = name + "\n  written:";
        for (const std::string &attribute : mine) lists += " " + attribute;
        lists += "\n  InDesign:";
        for (const std::string &attribute : theirNames) lists += " " + attribute;
        // Only elements in kCheckedAttributes fail the test; for the others the difference is just
        // named in the line printed below. ADD_FAILURE does not end the loop, so one run reports
        // them all.
        if (kCheckedAttributes.count(name)) ADD_FAILURE() << lists;
      }
    }
    std::printf("%s: attributes differ:%s\n", entry.package, differing.c_str());
  }
}

}  // namespace
