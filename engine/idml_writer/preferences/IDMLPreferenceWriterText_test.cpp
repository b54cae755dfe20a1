/*
 * Checks the XML that IDMLPreferenceWriter produces for text, index, export, page item and data
 * merge preferences at chosen target versions. A test usually fills a document record through a
 * setup callback, has element() run one writer method on it, and searches the returned text for
 * attribute pieces. Tables of cases sit on both sides of a version number, so that an attribute's
 * appearance, removal or change of place is pinned to one step. Each element() call builds its own
 * writer and record, so no state passes from one case to the next. Expected strings hold the
 * escaped form, as it stands in the XML.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/output/VKIDMLURL.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

using ardix::testing::attributeNames;
using ardix::testing::contains;
using ardix::testing::WriterWithStream;

// One element written by a writer for a document at a target version.
std::string element(int32_t target, const std::function<void(VKDocumentDataRec *)> &setup,
                    int32_t (IDMLPreferenceWriter::*writer)()) {
  // The target is fixed when the subject is built, so comparing two versions takes two subjects.
  WriterWithStream subject(target);
  VKInitDocumentDefaults(subject.record());
  VKCreateDefaultStylesAndSwatches(subject.record(), 0);
  // Setup runs after the defaults and styles exist, so it can override single fields or look up a
  // default style. Run earlier, its values could be overwritten by the defaults. A null setup
  // leaves the plain defaults in place.
  if (setup) setup(subject.record());
  // The depth sets the indentation: 1 puts one tab before the element. The tests that compare
  // tabs, such as those for TransformParameters and DataMerge, depend on this value.
  subject.writer->depth = 1;
  ((*subject.writer->preferenceWriter).*writer)();
  return subject.output();
}

// A null and an empty story name both give "Story", while a stored name is used with its ampersand
// escaped. DeleteElementOnContentDeletion is missing at 3327 and present from 3328 on.
TEST(TextPreferencesTest, XMLPreferenceTagNamesAndVersionGate) {
  struct Case {
    int32_t target;
    const char *storyName;  // null: none stored
    const char *expected;
    bool deleteAttribute;
  } cases[] = {
      {3327, nullptr, "DefaultStoryTagName=\"Story\"", false},
      {3328, "", "DefaultStoryTagName=\"Story\"", true},
      {5120, "Chapter&1", "DefaultStoryTagName=\"Chapter&amp;1\"", true},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.target);
    const std::string text = element(
        test.target,
        [&](VKDocumentDataRec *record) {
          // The null row leaves the field as the defaults made it, which keeps "nothing stored"
          // apart from "an empty string stored".
          if (test.storyName)
            record->xmlPreference.DefaultStoryTagName = new VKString(test.storyName);
        },
        &IDMLPreferenceWriter::writeXMLPreference);
    ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
    EXPECT_TRUE(contains(text, test.expected)) << text;
    EXPECT_TRUE(contains(text,
                         "DefaultTableTagName=\"Table\" DefaultCellTagName=\"Cell\" "
                         "DefaultImageTagName=\"Image\""));
    // Two checks are needed: this one pins the attribute to first place, the next one proves that
    // below 3328 it is not written further along either.
    EXPECT_EQ(attributeNames(text)[0] == "DeleteElementOnContentDeletion", test.deleteAttribute);
    EXPECT_EQ(contains(text, "DeleteElementOnContentDeletion"), test.deleteAttribute);
  }
}

TEST(TextPreferencesTest, XMLImportTransformAndParameters) {
  // With no transform file stored, the element holds the enumeration value StylesheetInXML in
  // place of a path.
  std::string text = element(3327, nullptr, &IDMLPreferenceWriter::writeXMLImportPreference);
  EXPECT_TRUE(contains(
      text, "<TransformFilename type=\"enumeration\">StylesheetInXML</TransformFilename>"));
  // Three tabs are the starting depth of 1 plus two levels of nesting. The list has no pairs, yet
  // its opening and closing tags are still written on separate lines.
  EXPECT_TRUE(contains(text, "\t\t\t<TransformParameters>\n\t\t\t</TransformParameters>\n"))
      << text;
  // At 3327 ImportToSelected is the seventh attribute; the 3344 half of this test finds it first,
  // with ImportStyle right behind it. The order is part of what differs between targets.
  EXPECT_EQ(attributeNames(text)[6], "ImportToSelected");

  text = element(
      3344,
      [](VKDocumentDataRec *record) {
        // The path mixes a space, a colon and a percent sign because they are treated differently:
        // the space becomes %20, while ":100%" comes out unchanged.
        record->xmlImportPreference.TransformFilename = new VKString("/tmp/my style:100%.xsl");
        record->xmlImportPreference.TransformParameterKey = new VKString("a&b");
        record->xmlImportPreference.TransformParameterValue = 5;
        // The stored 7 is expected to come out as MergeImport.
        record->xmlImportPreference.ImportStyle = 7;
      },
      &IDMLPreferenceWriter::writeXMLImportPreference);
  ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
  const std::vector<std::string> names = attributeNames(text);
  // The size is asserted before indexing, since reading past the end of the vector would be
  // undefined behaviour and not a test failure.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "ImportToSelected");
  EXPECT_EQ(names[1], "ImportStyle");
  EXPECT_TRUE(contains(text, "ImportStyle=\"MergeImport\""));
  EXPECT_TRUE(contains(text, "<KeyValuePair Key=\"a&amp;b\" Value=\"5\" />"));
  EXPECT_TRUE(contains(text, "%20")) << text;
  EXPECT_TRUE(contains(text, "style:100%.xsl")) << text;
}

// The first two rows differ only in target: 3839 writes none of the three later attributes, 3840
// writes them all. The rows at 3840 then show that shaping is on when the document has the Hebrew
// flag or when bit 24 of the preference flags is set, and off with neither.
TEST(TextPreferencesTest, TextPreferenceGatesAndValues) {
  struct Case {
    int32_t target;
    uint32_t flags;
    uint32_t documentFlags;
    bool later;
    // Null means the attribute must be absent, which is not the same as the value "false".
    const char *shape;
    // Only the last row sets bit 19 of the flags, and only that row expects EndOfDocument.
    const char *addPages;
  } cases[] = {
      {3839, 0, kVKDocumentFlagHebrew, false, nullptr, "EndOfStory"},
      {3840, 0, kVKDocumentFlagHebrew, true, "true", "EndOfStory"},
      {3840, 0, 0, true, "false", "EndOfStory"},
      {3840, 1u << 24, 0, true, "true", "EndOfStory"},
      {5120, 1u << 19, kVKDocumentFlagArabic, true, "true", "EndOfDocument"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.target);
    const std::string text = element(
        test.target,
        [&](VKDocumentDataRec *record) {
          record->textPreference.flags = test.flags;
          record->textPreference.smartTextReflow = 2;
          // The increment is stored as a fraction and written in thousandths: 0.02 * 1000 gives
          // 20.
          record->textPreference.KerningKeyIncrement = 0.02;
          // Combined with |= so that flags set by the document defaults survive.
          record->documentFlags |= test.documentFlags;
        },
        &IDMLPreferenceWriter::writeTextPreference);
    EXPECT_TRUE(contains(text, "KerningKeyIncrement=\"20\"")) << text;
    EXPECT_EQ(contains(text, "SmartTextReflowSync="), test.later);
    EXPECT_EQ(contains(text, "HonourTextIndentsWithTextWrap="), test.later);
    if (test.shape) {
      EXPECT_TRUE(
          contains(text, std::string("ShapeIndicAndLatinWithHarbuzz=\"") + test.shape + "\""));
    } else {
      EXPECT_FALSE(contains(text, "ShapeIndicAndLatinWithHarbuzz"));
    }
    EXPECT_TRUE(contains(text, std::string("AddPages=\"") + test.addPages + "\"")) << text;
  }
}

TEST(TextPreferencesTest, AnchoredObjectDefaultFallsBackWithoutStyles) {
  const std::string text = element(
      5120,
      [](VKDocumentDataRec *record) {
        // Two ways of having no usable style: an id that the default styles do not contain, and 0
        // for none. Both must end in a built-in name, because the attribute is written in either
        // case.
        record->anchoredObjectDefault.AnchoredParagraphStyle = 0x7777;
        record->anchoredObjectDefault.AnchoredObjectStyle = 0;
      },
      &IDMLPreferenceWriter::writeAnchoredObjectDefault);
  EXPECT_TRUE(contains(text, "AnchoredParagraphStyle=\"ParagraphStyle/$ID/[No paragraph style]\""));
  EXPECT_TRUE(contains(text, "AnchoredObjectStyle=\"ObjectStyle/$ID/[None]\""));
  const std::vector<std::string> names = attributeNames(text);
  ASSERT_GE(names.size(), 3u);
  // Pins InitialAnchorHeight to second place, so moving attributes around in the writer shows up
  // here.
  EXPECT_EQ(names[1], "InitialAnchorHeight");
}

// EnableStraddling moves as the target rises: absent at 3071, last from 3072 to 3343, first from
// 3344. The four targets are the two sides of both steps.
TEST(TextPreferencesTest, FootnoteOptionStraddlingOrderAndMarker) {
  struct Case {
    int32_t target;
    int position;  // of EnableStraddling: 0 first, 1 last, -1 absent
  } cases[] = {{3071, -1}, {3072, 1}, {3343, 1}, {3344, 0}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.target);
    const std::string text = element(
        test.target,
        [](VKDocumentDataRec *record) {
          record->footnoteOption.markerPosition = 1;
          record->footnoteOption.rubyMarker = 1;
          // A bare "<" would break the XML, so this prefix makes the well-formedness check
          // meaningful; it has to come out as "&lt;".
          record->footnoteOption.Prefix = new VKString("<");
        },
        &IDMLPreferenceWriter::writeFootnoteOption);
    ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
    const std::vector<std::string> names = attributeNames(text);
    ASSERT_FALSE(names.empty());
    const bool first = names.front() == "EnableStraddling";
    const bool last = names.back() == "EnableStraddling";
    // First and last are both compared in every row, so an attribute written in the wrong place
    // fails even though it is present. For -1 both must be false.
    EXPECT_EQ(first, test.position == 0);
    EXPECT_EQ(last, test.position == 1);
    EXPECT_EQ(contains(text, "EnableStraddling"), test.position >= 0);
    EXPECT_TRUE(contains(text, ">SuperscriptMarker</MarkerPositioning>"));
    EXPECT_TRUE(contains(text, "Prefix=\"&lt;\""));
    EXPECT_TRUE(contains(text, "FootnoteMarkerStyle=\"CharacterStyle/$ID/[No character style]\""));
  }
}

}  // namespace

namespace {

// Counts by searching again one character after each hit, so overlapping hits count too: "aa" is
// found twice in "aaa". The piece should not be empty, as an empty one matches at every position.
size_t countOf(const std::string &text, const std::string &piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// A document without script flags gets the symbol and basic groups only. An Arabic or Hebrew flag
// adds the numeric group between those two and the script's own alphabet at the end.
TEST(IndexPreferencesTest, HeaderGroupsFollowTheDocumentsScripts) {
  struct Case {
    uint32_t flags;
    std::vector<std::string> groups;
    const char *language;  // of the script's sections, null for none
    // How often the script's language number occurs in the whole element: 28 times for Arabic, 22
    // for Hebrew. The closing quote in the search text keeps "1" from matching a longer number
    // that starts with 1.
    size_t scriptSections;
  } cases[] = {
      {0, {"kIndexGroup_Symbol", "$ID/IDX_Basic"}, nullptr, 0},
      {kVKDocumentFlagArabic,
       {"kIndexGroup_Symbol", "kIndexGroup_Numeric", "$ID/IDX_Basic",
        "kWRIndexGroup_ArabicAlphabet"},
       "Language=\"1\"",
       28},
      {kVKDocumentFlagHebrew,
       {"kIndexGroup_Symbol", "kIndexGroup_Numeric", "$ID/IDX_Basic",
        "kWRIndexGroup_HebrewAlphabet"},
       "Language=\"21\"",
       22},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.flags);
    const std::string text = element(
        5120, [&](VKDocumentDataRec *record) { record->documentFlags |= test.flags; },
        &IDMLPreferenceWriter::writeIndexHeaderSetting);
    ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
    std::vector<std::string> groups;
    // Collects the group names in written order. InternalName=" is 14 characters long, so the name
    // starts at at + 14 and its length is the position of the closing quote minus that start.
    for (size_t at = text.find("InternalName=\""); at != std::string::npos;
         at = text.find("InternalName=\"", at + 1)) {
      groups.push_back(text.substr(at + 14, text.find('"', at + 14) - at - 14));
    }
    // The vectors are compared whole, so a missing, extra or reordered group fails.
    EXPECT_EQ(groups, test.groups);
    EXPECT_TRUE(
        contains(text,
                 "<SectionHeaderType SortingHeaderString=\"$ID/A\" DocumentHeaderString=\"$ID/\" "
                 "UIHeaderString=\"$ID/kIndexSection_A\" Language=\"256\" />"));
    // The set, the symbol section, 26 letters and the numeric section.
    EXPECT_EQ(countOf(text, "Language=\"256\""), 2u + 26u + (test.language ? 1u : 0u));
    if (test.language) {
      EXPECT_EQ(countOf(text, test.language), test.scriptSections);
    }
  }
  // The two bytes D8 A7 are the UTF-8 form of the letter alef, U+0627. The sorting string carries
  // the letter itself, while the interface string carries a key name.
  EXPECT_TRUE(
      contains(element(
                   5120, [](VKDocumentDataRec *r) { r->documentFlags |= kVKDocumentFlagArabic; },
                   &IDMLPreferenceWriter::writeIndexHeaderSetting),
               "SortingHeaderString=\"$ID/\xD8\xA7\" DocumentHeaderString=\"$ID/\" "
               "UIHeaderString=\"$ID/kWRIndexSection_ArALEF\" Language=\"1\""));
}

// Returns a string with the reference that new gives it. The setup stores it straight into the
// record and does not release it.
VKString *newText(const char *text) { return new VKString(text); }

// Level1Style and CrossReferenceStyle are left unset on purpose, to show that stored and fallback
// styles can stand side by side in one element. The prefix depends on the field: page numbers and
// cross references are character styles, levels and headings are paragraph styles.
TEST(IndexPreferencesTest, StoredStylesAndSeparators) {
  const std::string text = element(
      5120,
      [](VKDocumentDataRec *record) {
        VKIndexOptions &options = record->indexOptions;
        options.Level2Style = newText("Index 2");
        options.SectionHeadingStyle = newText("Heads & Letters");
        options.PageNumberStyle = newText("Page No");
        // Special characters are written as caret codes: the tab becomes ^t and the em dash below
        // becomes ^_. An ordinary character such as the full stop stays as it is.
        options.FollowingTopicSeparator = newText("\t");
        options.PageRangeSeparator = newText("\u2014");
        options.EntryEndSeparator = newText(".");
      },
      &IDMLPreferenceWriter::writeIndexOptions);
  ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
  for (const char *piece : {"Level1Style=\"ParagraphStyle/$ID/[No paragraph style]\"",
                            "Level2Style=\"ParagraphStyle/Index 2\"",
                            "SectionHeadingStyle=\"ParagraphStyle/Heads &amp; Letters\"",
                            "PageNumberStyle=\"CharacterStyle/Page No\"",
                            "CrossReferenceStyle=\"CharacterStyle/$ID/[No character style]\"",
                            "FollowingTopicSeparator=\"^t\"", "BetweenEntriesSeparator=\"; \"",
                            "PageRangeSeparator=\"^_\"", "EntryEndSeparator=\".\""}) {
    EXPECT_TRUE(contains(text, piece)) << piece << "\n" << text;
  }
}

// With nothing stored, each option still appears with a fallback value, and an empty separator is
// written as an empty attribute and not left out.
TEST(IndexPreferencesTest, OptionsFallBackAndFittingIsGated) {
  const std::string options = element(5120, nullptr, &IDMLPreferenceWriter::writeIndexOptions);
  for (const char *piece :
       {"Title=\"Index\"", "TitleStyle=\"ParagraphStyle/$ID/[No paragraph style]\"",
        "FollowingTopicSeparator=\"  \"", "PageRangeSeparator=\"^=\"", "EntryEndSeparator=\"\"",
        "CrossReferenceTopicStyle=\"CharacterStyle/$ID/[No character style]\""}) {
    EXPECT_TRUE(contains(options, piece)) << piece;
  }
  // The same stored value, 5, is written as Proportional at 3583 and as ContentAwareFitting from
  // 3584, so older targets get a different name for it.
  struct Case {
    int32_t target;
    const char *fitting;
  } cases[] = {{3583, "Proportional"}, {3584, "ContentAwareFitting"}};
  for (const Case &test : cases) {
    const std::string text = element(
        test.target, [](VKDocumentDataRec *record) { record->dataMergeOption.FittingOption = 5; },
        &IDMLPreferenceWriter::writeDataMergeOption);
    EXPECT_TRUE(contains(text, std::string("FittingOption=\"") + test.fitting + "\"")) << text;
  }
  // Two elements are joined into one text to search. This works because the two attribute names
  // looked for are different.
  const std::string grid =
      element(5120, nullptr, &IDMLPreferenceWriter::writeStoryGridDataInformation) +
      element(5120, nullptr, &IDMLPreferenceWriter::writeMojikumiUiPreference);
  // Fifteen significant digits are expected, so a writer that formats doubles more coarsely fails
  // here.
  EXPECT_TRUE(contains(grid, "CharacterCountSize=\"9.21259842519685\""));
  EXPECT_TRUE(contains(grid, "MojikumiUiSettings=\"16383\""));
}

}  // namespace

namespace {

// Each row asks whether one piece is present at one target. Some pieces include a neighbour and so
// pin the order too: at 3328 IncludeClassesInHTML opens the HTML element, at 3344
// GenerateCascadeStyleSheet stands directly before it. ViewDocumentAfterExport goes the other way
// from most gates: it is written at 2304 and gone at 2305.
TEST(ExportPreferencesTest, VersionGatesAndValueRules) {
  struct Case {
    int32_t target;
    // A member pointer lets one table drive several writer methods; element() applies it to the
    // preference writer.
    int32_t (IDMLPreferenceWriter::*writer)();
    const char *piece;
    bool present;
  } cases[] = {
      {2304, &IDMLPreferenceWriter::writeEPubExportPreference, "ViewDocumentAfterExport=", true},
      {2305, &IDMLPreferenceWriter::writeEPubExportPreference, "ViewDocumentAfterExport=", false},
      {2559, &IDMLPreferenceWriter::writeEPubFixedLayoutExportPreference,
       "<EPubFixedLayoutExportPreference", false},
      {2560, &IDMLPreferenceWriter::writeEPubFixedLayoutExportPreference,
       "EpubAccessibilityFeature", false},
      {4864, &IDMLPreferenceWriter::writeEPubFixedLayoutExportPreference,
       "EpubAccessibilityReportLink=\"\" />", true},
      {3328, &IDMLPreferenceWriter::writeHTMLExportPreference,
       "<HTMLExportPreference IncludeClassesInHTML=", true},
      {3344, &IDMLPreferenceWriter::writeHTMLExportPreference,
       "GenerateCascadeStyleSheet=\"true\" IncludeClassesInHTML=", true},
      {3839, &IDMLPreferenceWriter::writeHTMLExportPreference, "UseSVGAs", false},
      {3840, &IDMLPreferenceWriter::writeHTMLExportPreference, "UseSVGAs=\"EmbedCode\"", true},
      {5120, &IDMLPreferenceWriter::writeHTMLExportPreference, "ImageExtension=\".jpg\"", true},
      {5120, &IDMLPreferenceWriter::writeEPubExportPreference, "Id=\"$ID/\"", true},
  };
  for (const Case &test : cases) {
    // The piece is part of the trace because several rows share a target, and the number alone
    // would not tell them apart.
    SCOPED_TRACE(std::to_string(test.target) + " " + test.piece);
    const std::string text = element(test.target, nullptr, test.writer);
    EXPECT_EQ(contains(text, test.piece), test.present) << text;
  }
}

// Returns a new list that the caller owns. Each string's first reference is held by a VKRef and
// dropped at the end of its pass, so the strings live on only through the reference the list
// holds.
VKArray *pathList(std::initializer_list<const char *> paths) {
  auto *list = new VKArray();
  for (const char *path : paths) {
    auto item = VKRef<VKString>::adopt(new VKString(path));
    list->addObject(item.get());
  }
  return list;
}

// Metadata, accessibility texts and path lists of the document, escaped.
TEST(ExportPreferencesTest, DocumentTextsAndLists) {
  // Used for all three writers below. It runs once per element() call on a new record, so it has
  // to create new strings and lists each time and must not share them.
  auto setup = [](VKDocumentDataRec *record) {
    VKEPubExportPreference &epub = record->ePubExportPreference;
    epub.EpubTitle = new VKString("Tom & \"Jerry\"");
    epub.EpubCreator = new VKString("A. Author");
    epub.FootnotePlacement = 2;
    epub.accessibility.texts[VKEpubAccessibility::kSummary] = new VKString("Short <summary>");
    epub.accessibility.EpubCreatePageNavigation = 1;
    VKEPubFixedLayoutExportPreference &fixed = record->ePubFixedLayoutExportPreference;
    fixed.EpubPublisher = new VKString("Press & Co");
    fixed.Id = new VKString("urn:uuid:1");
    fixed.TocStyleName = new VKString("Contents");
    fixed.accessibility.texts[VKEpubAccessibility::kReportLink] =
        new VKString("https://example.org/r");
    VKHTMLExportPreference &html = record->htmlExportPreference;
    html.ServerPath = new VKString("/srv/web site");
    html.ImageExtension = new VKString(".png");
    // This one list feeds both ExternalCSSPath and ExternalStyleSheets. Paths in a list are joined
    // by a space and escaped twice: the space in "b c" becomes %20, then its percent sign becomes
    // %25, giving b%2520c. The single ServerPath above is escaped once, to %20.
    html.ExternalStyleSheets = pathList({"/css/a.css", "/css/b c.css"});
    html.JavascriptURL = pathList({"https://example.org/x.js"});
    html.Javascripts = pathList({"/js/y.js"});
  };
  // The pieces also name fields the setup leaves alone, such as EpubSubject and CoverImageFile,
  // which must appear as empty attributes.
  const struct {
    int32_t (IDMLPreferenceWriter::*writer)();
    std::vector<const char *> pieces;
  } cases[] = {
      {&IDMLPreferenceWriter::writeEPubExportPreference,
       {"EpubTitle=\"Tom &amp; &quot;Jerry&quot;\"", "EpubCreator=\"A. Author\"",
        "EpubSubject=\"\"", "FootnotePlacement=\"FootnoteInsidePopup\"",
        "EpubAccessibilitySummary=\"Short &lt;summary&gt;\"", "EpubAccessibilityFeature=\"\"",
        "EpubCreatePageNavigation=\"true\""}},
      {&IDMLPreferenceWriter::writeEPubFixedLayoutExportPreference,
       {"EpubPublisher=\"Press &amp; Co\"", "Id=\"urn:uuid:1\"", "TocStyleName=\"Contents\"",
        "CoverImageFile=\"\"", "EpubAccessibilityReportLink=\"https://example.org/r\""}},
      {&IDMLPreferenceWriter::writeHTMLExportPreference,
       {"ServerPath=\"/srv/web%20site\"", "ImageExtension=\".png\"",
        "ExternalCSSPath=\"/css/a.css /css/b%2520c.css\"",
        "ExternalStyleSheets=\"/css/a.css /css/b%2520c.css\"",
        "JavascriptURL=\"https://example.org/x.js\"", "Javascripts=\"/js/y.js\""}},
  };
  for (const auto &test : cases) {
    const std::string text = element(5120, setup, test.writer);
    ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
    for (const char *piece : test.pieces)
      EXPECT_TRUE(contains(text, piece)) << piece << "\n" << text;
  }
}

TEST(ExportPreferencesTest, PathListsResolutionAndExistingImages) {
  const std::string text = element(
      5120,
      [](VKDocumentDataRec *record) {
        VKEPubExportPreference &epub = record->ePubExportPreference;
        epub.ExternalStyleSheets = new VKArray();
        for (const char *path : {"/a/one.css", "/b/two words.css"}) {
          auto item = VKRef<VKString>::adopt(new VKString(path));
          epub.ExternalStyleSheets->addObject(item.get());
        }
        // 150 has a name of its own, Ppi150. The second half of the test stores 200, which is
        // written as Ppi72.
        epub.ImageExportResolution = 150;
        // With this flag set, UseExistingImageOnExport is expected to be false.
        epub.flags |= VKEPubExportPreference::kPreserveLayoutAppearence;
      },
      &IDMLPreferenceWriter::writeEPubExportPreference);
  ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
  EXPECT_TRUE(contains(text, "ExternalStyleSheets=\"/a/one.css /b/two%2520words.css\"")) << text;
  EXPECT_TRUE(contains(text, "ImageExportResolution=\"Ppi150\""));
  EXPECT_TRUE(contains(text, "UseExistingImageOnExport=\"false\""));
  EXPECT_TRUE(contains(
      element(
          5120, [](VKDocumentDataRec *r) { r->ePubExportPreference.ImageExportResolution = 200; },
          &IDMLPreferenceWriter::writeEPubExportPreference),
      "ImageExportResolution=\"Ppi72\""));
}

}  // namespace

namespace {

// The writer must cope with no defaults dictionary at all, and with one that holds a single
// attribute. Everything not stored then takes the value of a new document. Arrow head scales are
// written from 3072 on.
TEST(PageItemDefaultTest, EmptyDictionaryGivesNewDocumentValues) {
  struct Case {
    int32_t target;
    // The limit is cut to a whole number, not rounded: 4.9 gives 4 and 7.5 gives 7. With none
    // stored the result is 4.
    double miterLimit;  // 0: none stored
    const char *miter;
    bool arrowHeads;
  } cases[] = {{3071, 0, "MiterLimit=\"4\"", false},
               {3072, 4.9, "MiterLimit=\"4\"", true},
               {5120, 7.5, "MiterLimit=\"7\"", true}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.target);
    const std::string text = element(
        test.target,
        [&](VKDocumentDataRec *record) {
          // Throws away the dictionary the document defaults may have made. Setting the pointer to
          // null matters as much as the release, since the row without a limit leaves it that way
          // for the writer.
          VKReleaseAndNull(&record->graphicDefaults);
          if (test.miterLimit != 0) {
            record->graphicDefaults = new VKBinaryDict();
            auto *attribute = new VKAttribute();
            attribute->attributeValue.attributeId = kMiterLimitID;
            attribute->attributeValue.type = kVKAttributeTypeDouble;
            attribute->attributeValue.value.real = test.miterLimit;
            // The dictionary key repeats the attribute's own id, and the two have to agree for the
            // attribute to be found.
            record->graphicDefaults->setObjectForKey(attribute, kMiterLimitID, 0, 0);
            // Gives up the reference from new; the dictionary's own keeps the attribute alive
            // until the writer reads it.
            attribute->release();
          }
        },
        &IDMLPreferenceWriter::writePageItemDefault);
    ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
    for (const char *piece :
         {"TopLeftCornerOption=\"None\"", "TopLeftCornerRadius=\"12\"", "FillColor=\"Swatch/None\"",
          "FillTint=\"-1\"", "StrokeWeight=\"1\"", "StrokeType=\"StrokeStyle/$ID/Solid\"",
          "AppliedTextObjectStyle=\"ObjectStyle/$ID/[Normal Text Frame]\""}) {
      EXPECT_TRUE(contains(text, piece)) << piece << "\n" << text;
    }
    EXPECT_TRUE(contains(text, test.miter)) << text;
    // Overprint has no fallback: when it is not stored, neither attribute is written.
    EXPECT_FALSE(contains(text, "OverprintStroke") || contains(text, "OverprintFill"));
    EXPECT_EQ(contains(text, "LeftArrowHeadScale=\"100\""), test.arrowHeads);
  }
}

// New frames take a custom stroke style by its own reference: the stored
// pair holds the custom stroke type and the style's id.
TEST(PageItemDefaultTest, ACustomStrokeStyleIsReferencedByName) {
  const std::string text = element(
      5120,
      [](VKDocumentDataRec *record) {
        record->customStrokeStyles = new VKBinaryDict();
        auto style = VKRef<VKCustomStroke>::adopt(new VKCustomStroke());
        // The number 20 occurs three times and must match: as the style's Self, as its key in
        // customStrokeStyles, and as the second half of the stored pair.
        style->record.Self = 20;
        style->record.kind = kVKDashedStrokeStyle;
        // The name is the first member of the stroke record. Its colon is written as %3a in the
        // reference, while the space is kept.
        style->record.members[0] = VKRef<VKObject>::adopt(new VKString("Dash 3:1"));
        record->customStrokeStyles->setObjectForKey(style.get(), 20, 0, 0);
        VKReleaseAndNull(&record->graphicDefaults);
        record->graphicDefaults = new VKBinaryDict();
        auto *attribute = new VKAttribute();
        attribute->attributeValue.attributeId = kStrokeTypeID;
        attribute->attributeValue.type = kVKAttributeTypeIntPair;
        attribute->attributeValue.value.pair[0] = kVKCustomStrokeTypeID;
        attribute->attributeValue.value.pair[1] = 20;
        record->graphicDefaults->setObjectForKey(attribute, kStrokeTypeID, 0, 0);
        attribute->release();
      },
      &IDMLPreferenceWriter::writePageItemDefault);
  // The part before the slash comes from the kind of the style: a dashed stroke is referenced as
  // DashedStrokeStyle, not as the plain StrokeStyle used for built-in ones.
  EXPECT_TRUE(contains(text, "StrokeType=\"DashedStrokeStyle/Dash 3%3a1\"")) << text;
}

// New frames of each kind take the object style the group names; a style
// that is missing gives the normal one.
TEST(PageItemDefaultTest, AppliedObjectStylesOfEachKind) {
  const std::string text = element(
      5120,
      [](VKDocumentDataRec *record) {
        auto *group = static_cast<VKStylesGroup *>(record->objectStyleGroup);
        // A failed ASSERT leaves only this lambda, not the test: the writer still runs afterwards,
        // with the group unchanged.
        ASSERT_NE(group, nullptr);
        VKBinaryDict *styles = group->record.styles.get();
        // The first two styles of the group: its root and "[None]".
        int32_t none = 0;
        // The id is looked up by name, so the test does not depend on the numbers given to the
        // default styles. The cast skips entries that are not a VKStyle.
        for (int64_t index = 0; index < styles->count(); ++index) {
          auto *style = dynamic_cast<VKStyle *>(styles->objectAtIndex(index));
          if (style != nullptr && style->record.Name &&
              style->record.Name->isEqualToCString("[None]")) {
            none = style->record.Self;
          }
        }
        // 0 stands for "not found", so the group is changed only when the style really exists.
        ASSERT_NE(none, 0);
        group->record.defaultTextFrameStyleID = none;
        group->record.defaultGridStyleID = 0x7fff;  // no such style
      },
      &IDMLPreferenceWriter::writePageItemDefault);
  ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
  // The graphics frame style was not touched, which shows that the three kinds are resolved
  // independently.
  EXPECT_TRUE(
      contains(text, "AppliedGraphicObjectStyle=\"ObjectStyle/$ID/[Normal Graphics Frame]\""))
      << text;
  EXPECT_TRUE(contains(text, "AppliedTextObjectStyle=\"ObjectStyle/$ID/[None]\"")) << text;
  EXPECT_TRUE(contains(text, "AppliedGridObjectStyle=\"ObjectStyle/$ID/[Normal Grid]\"")) << text;
}

}  // namespace

namespace {

// The separators change places: a slash becomes a colon, and a colon inside a name becomes a
// slash, so /home/a:b/x.txt gives :home:a/b:x.txt. A leading /Volumes is dropped whatever its
// case, and so is file:. A path that does not start with a slash gets a colon in front: C:\Data
// becomes :C//Data, from "C/" and "/Data".
TEST(DataMergeTest, SourcePathsAndVersionOrder) {
  // Linux has no named startup volume: the prefix is empty.
  struct Case {
    const char *path;
    const char *expected;
  } cases[] = {
      {"/Volumes/Data/list.csv", ":Data:list.csv"},
      {"/volumes/Data/list.csv", ":Data:list.csv"},
      {"file:/home/me/my list.csv", ":home:me:my%20list.csv"},
      {"/home/a:b/x.txt", ":home:a/b:x.txt"},
      {"C:\\Data\\list.csv", ":C//Data/list.csv"},
      {"\\\\server\\share\\x.csv", "://server/share/x.csv"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.path);
    auto path = VKRef<VKString>::adopt(new VKString(test.path));
    EXPECT_EQ(VKDataSourceFilePath(path.get()), test.expected);
  }
  // A null path is allowed and gives an empty string.
  EXPECT_EQ(VKDataSourceFilePath(nullptr), "");

  auto withSource = [](VKDocumentDataRec *record) {
    record->dataMergeOption.DataSourceFile = new VKString("/tmp/a.csv");
    record->dataMergeOption.DataSourceFileType = 1;
  };
  // Without a source file nothing is written, not even an empty element.
  EXPECT_EQ(element(5120, nullptr, &IDMLPreferenceWriter::writeDataMerge), "");
  EXPECT_EQ(element(5120, withSource, &IDMLPreferenceWriter::writeDataMerge),
            "\t<DataMerge DataSourceFileType=\"TabDelimited\" DataSourceFile=\":tmp:a.csv\" />\n");
  // The version gate is in writePreferences: called directly, writeDataMerge still writes at 5120,
  // as checked above, but the full run leaves the element out from 3328 on.
  for (int32_t target : {3327, 3328}) {
    WriterWithStream subject(target);
    VKInitDocumentDefaults(subject.record());
    VKCreateDefaultStylesAndSwatches(subject.record(), 0);
    withSource(subject.record());
    subject.writer->preferenceWriter->writePreferences();
    // The space after the name keeps this from matching longer element names that begin with
    // DataMerge.
    EXPECT_EQ(contains(subject.output(), "<DataMerge "), target < 3328) << target;
  }
}

}  // namespace
