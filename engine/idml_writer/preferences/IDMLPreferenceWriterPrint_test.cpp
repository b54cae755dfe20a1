/*
 * Checks the text written for the print preference, booklet print preference and booklet option
 * elements. printElement fills a document record with defaults, lets a callback change the record
 * or its print preset, runs one write method and returns the output. The tests then look for
 * substrings, or compare attribute positions where the order depends on the target version or the
 * kind of element. The callback has to run after the defaults and before the write, or its changes
 * would be overwritten or come too late. The booklet option test drives the writer directly, as it
 * sets up no print preference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"

namespace {

using ardix::testing::attributeNames;
using ardix::testing::contains;
using ardix::testing::WriterWithStream;

// An absent name gives names.size(), because std::find then returns the end. The booklet test
// relies on this to show that an attribute is missing.
size_t position(const std::vector<std::string> &names, const char *name) {
  return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

using PresetSetup = std::function<void(VKDocumentDataRec *, VKPrintPresetRec *)>;

// The print element of a document whose print preference the setup
// changes; booklet writes PrintBookletPrintPreference.
std::string printElement(int32_t target, const PresetSetup &setup, bool booklet = false) {
  // A fresh writer and record for each call keep one case's changes out of the next.
  WriterWithStream subject(target);
  VKDocumentDataRec *record = subject.record();
  VKInitDocumentDefaults(record);
  auto *preference = new VKPrintPreference();
  // The defaults need the record as well as the preference, so the record's own defaults are
  // filled in first.
  VKInitPrintPreferenceDefaults(record, preference);
  (booklet ? record->printBookletPrintPreference : record->printPreference) = preference;
  // A test passes nullptr to get the plain defaults; that makes an empty std::function, which must
  // not be called.
  if (setup) setup(record, &preference->record.preset);
  // The write method is called here without an enclosing element, so the nesting depth is set by
  // hand.
  subject.writer->depth = 1;
  if (booklet) {
    subject.writer->preferenceWriter->writePrintBookletPrintPreference();
  } else {
    subject.writer->preferenceWriter->writePrintPreference();
  }
  return subject.output();
}

// The targets 3327 and 3328 are neighbours on either side of a version gate, so a gate that is off
// by one fails here. PDFPassthrough moves from the first attribute to the last between them.
TEST(PrintPreferencesTest, VersionGatesPlaceThePassthroughAndBitmapGroup) {
  const std::string v3327 = printElement(3327, nullptr);
  std::vector<std::string> names = attributeNames(v3327);
  EXPECT_EQ(names.front(), "PDFPassthrough");
  // Up to 3327 BleedChain directly follows IgnoreSpreadOverrides, and PrintLayers stands just
  // before DeviceType.
  EXPECT_EQ(position(names, "BleedChain"), position(names, "IgnoreSpreadOverrides") + 1);
  EXPECT_EQ(position(names, "PrintLayers"), position(names, "DeviceType") - 1);

  const std::string v3328 = printElement(3328, nullptr);
  names = attributeNames(v3328);
  EXPECT_EQ(names.back(), "PDFPassthrough");
  // From 3328 BleedChain comes after SpotFrequency instead, which leaves DeviceType directly
  // behind IgnoreSpreadOverrides.
  EXPECT_EQ(position(names, "BleedChain"), position(names, "SpotFrequency") + 1);
  EXPECT_EQ(position(names, "DeviceType"), position(names, "IgnoreSpreadOverrides") + 1);

  // An older target gets no PDFPassthrough in either place.
  EXPECT_FALSE(contains(printElement(2559, nullptr), "PDFPassthrough"));
  for (const std::string &text : {v3327, v3328}) {
    EXPECT_TRUE(ardix::testing::isWellFormed(text)) << text;
  }
}

TEST(PrintPreferencesTest, BookletElementHasItsOwnAttributes) {
  const std::string text = printElement(5120, nullptr, true);
  // ASSERT stops the test here, since attribute positions taken from malformed text would mean
  // nothing.
  ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
  const std::vector<std::string> names = attributeNames(text);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"PrinterList", "PPDList", "PaperSizeList", "ScreeningList"}));
  EXPECT_LT(position(names, "PrintLayers"), position(names, "AllPrinterMarks"));
  EXPECT_EQ(position(names, "BleedChain"), position(names, "BleedOutside") + 1);
  for (const char *absent : {"Sequence", "PrintSpreads", "PrintMasterPages", "Thumbnails", "Tile",
                             "IncludeSlugToPrint"}) {
    // A position equal to the size means the name was not found.
    EXPECT_EQ(position(names, absent), names.size()) << absent;
  }
  // Lists that the document does not set are still written, as empty attributes.
  EXPECT_TRUE(
      contains(text, "PrinterList=\"\" PPDList=\"\" PaperSizeList=\"\" ScreeningList=\"\""));
  // The preset property changes place with the kind of element: the booklet has it before the
  // paper rectangles, the normal element after them.
  EXPECT_LT(text.find("<ActivePrinterPreset"), text.find("<PaperSizeRect"));
  EXPECT_FALSE(contains(text, "<PageRange"));
  const std::string normal = printElement(5120, nullptr);
  EXPECT_GT(normal.find("<ActivePrinterPreset"), normal.find("<ImageablePaperSizeRect"));
  EXPECT_TRUE(contains(normal, "<PageRange type=\"enumeration\">AllPages</PageRange>"));
}

// A source document's booklet lists are written as their texts, escaped.
TEST(PrintPreferencesTest, BookletListsOfTheDocument) {
  const std::string text = printElement(
      5120,
      [](VKDocumentDataRec *, VKPrintPresetRec *p) {
        // Tabs separate the entries of a list. The quotes around A check the escaping inside an
        // attribute value.
        p->PrinterList = VKRef<VKString>::adopt(new VKString("Office Laser\tProofer \"A\""));
        p->PPDList = VKRef<VKString>::adopt(new VKString("Generic PostScript"));
        p->PaperSizeList = VKRef<VKString>::adopt(new VKString("Letter\tA4"));
        p->ScreeningList = VKRef<VKString>::adopt(new VKString("60 lpi / 300 dpi"));
      },
      true);
  ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
  // The tab has to become a character reference, because an XML parser turns a literal tab in an
  // attribute value into a space and the entries would run together.
  EXPECT_TRUE(contains(text, "PrinterList=\"Office Laser&#x9;Proofer &quot;A&quot;\"")) << text;
  EXPECT_TRUE(contains(text, "PPDList=\"Generic PostScript\""));
  EXPECT_TRUE(contains(text, "PaperSizeList=\"Letter&#x9;A4\""));
  EXPECT_TRUE(contains(text, "ScreeningList=\"60 lpi / 300 dpi\""));
  // The normal print element has no lists.
  EXPECT_FALSE(contains(printElement(5120,
                                     [](VKDocumentDataRec *, VKPrintPresetRec *p) {
                                       // The list is set here so that its absence from the output
                                       // comes from the kind of element and not from missing data.
                                       p->PrinterList = VKRef<VKString>::adopt(new VKString("x"));
                                     }),
                        "PrinterList"));
}

// Each case changes at most one preset field and looks for one fragment of the output. The cases
// include fallbacks: PostScript levels 2 and 3 are written as themselves while 4 becomes Level2,
// and a paper height of 0 becomes the enumeration Auto while 792 is written as a unit.
TEST(PrintPreferencesTest, NamesLevelsAndPaperValues) {
  struct Case {
    const char *what;
    PresetSetup setup;
    const char *expected;
  } cases[] = {
      {"built-in flattener",
       [](VKDocumentDataRec *, VKPrintPresetRec *p) {
         // A built-in name is written behind the $ID/ prefix; the custom name in the next case is
         // written without it, only escaped.
         p->FlattenerPresetName = VKRef<VKString>::adopt(new VKString("kFlSt_HighDefaultName"));
       },
       "FlattenerPresetName=\"$ID/kFlSt_HighDefaultName\""},
      {"custom flattener",
       [](VKDocumentDataRec *, VKPrintPresetRec *p) {
         p->FlattenerPresetName = VKRef<VKString>::adopt(new VKString("Mine & \"Yours\""));
       },
       "FlattenerPresetName=\"Mine &amp; &quot;Yours&quot;\""},
      {"no flattener", nullptr, "FlattenerPresetName=\"$ID/kFlSt_MediumDefaultName\""},
      {"composite kDefault",
       [](VKDocumentDataRec *, VKPrintPresetRec *p) {
         p->CompositeScreening = VKRef<VKString>::adopt(new VKString("kDefault"));
       },
       "CompositeScreening=\"$ID/kDefault\""},
      {"level 2", [](VKDocumentDataRec *, VKPrintPresetRec *p) { p->PostScriptLevel = 2; },
       "PostScriptLevel=\"Level2\""},
      {"level 3", [](VKDocumentDataRec *, VKPrintPresetRec *p) { p->PostScriptLevel = 3; },
       "PostScriptLevel=\"Level3\""},
      {"level 4", [](VKDocumentDataRec *, VKPrintPresetRec *p) { p->PostScriptLevel = 4; },
       "PostScriptLevel=\"Level2\""},
      {"paper auto", [](VKDocumentDataRec *, VKPrintPresetRec *p) { p->PaperHeight = 0; },
       "<PaperHeight type=\"enumeration\">Auto</PaperHeight>"},
      {"paper 792", [](VKDocumentDataRec *, VKPrintPresetRec *p) { p->PaperHeight = 792; },
       "<PaperHeight type=\"unit\">792</PaperHeight>"},
      {"prepress printer",
       [](VKDocumentDataRec *, VKPrintPresetRec *p) {
         // This printer name is not written as text but turned into an enumeration value.
         p->Printer = VKRef<VKString>::adopt(new VKString("kPrepress File"));
       },
       "<Printer type=\"enumeration\">PostscriptFile</Printer>"},
      {"no record data", nullptr, "PrintRecord=\"$ID/\""},
      {"J mark without circle", [](VKDocumentDataRec *, VKPrintPresetRec *p) { p->MarkType = 2; },
       "<MarkType type=\"enumeration\">JMarkWithoutCircle</MarkType>"},
      {"working CRD", [](VKDocumentDataRec *, VKPrintPresetRec *p) { p->CRD = 2; },
       "<CRD type=\"enumeration\">Working</CRD>"},
      {"default marks and CRD", nullptr, "<MarkType type=\"enumeration\">Default</MarkType>"},
  };
  for (const Case &test : cases) {
    // The trace names the failing case, and the EXPECT checks let the remaining cases run.
    SCOPED_TRACE(test.what);
    const std::string text = printElement(5120, test.setup);
    EXPECT_TRUE(ardix::testing::isWellFormed(text)) << text;
    EXPECT_TRUE(contains(text, test.expected)) << text;
  }
}

// The preset's length decides whether the attribute appears: 18 leaves it out and 19 writes it. A
// length beyond the data is cut to what follows the header, so 1000 with 25 bytes in total gives
// 25 - 6 = 19 bytes and the same text as the second case.
TEST(PrintPreferencesTest, PrintRecordLengthDecidesAndIsClampedToTheData) {
  struct Case {
    int32_t length;
    int64_t dataBytes;     // after the 6-byte header
    const char *expected;  // null: no PrintRecord at all
  } cases[] = {
      {18, 40, nullptr},
      {19, 40, "PrintRecord=\"$ID/AQEBAQEBAQEBAQEBAQEBAQEBAQ==\""},  // 19 bytes
      {1000, 19, "PrintRecord=\"$ID/AQEBAQEBAQEBAQEBAQEBAQEBAQ==\""},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.length);
    const std::string text =
        printElement(5120, [&](VKDocumentDataRec *record, VKPrintPresetRec *p) {
          std::vector<uint8_t> bytes(6 + test.dataBytes, 1);
          record->printRecord = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
          p->platformLength = test.length;
        });
    if (test.expected) {
      // The leading space makes the match start at an attribute name, and the closing quote in the
      // expected text rules out a longer value.
      EXPECT_TRUE(contains(text, std::string(" ") + test.expected)) << text;
    } else {
      // The attribute is missing altogether here, whereas a document with default settings writes
      // it with just the $ID/ prefix.
      EXPECT_FALSE(contains(text, "PrintRecord")) << text;
    }
  }
}

TEST(PrintPreferencesTest, KeptTextIsWrittenBackOnlyWhenItIsOneElement) {
  // Copies is 3 here because the default is 1, so the output shows whether the kept text or a
  // newly built element was written.
  const std::string kept =
      "\t<PrintPreference Copies=\"3\" PrintFile=\"a &amp; b\">\n\t\t<Properties>\n"
      "\t\t\t<PaperSizeRect Left=\"0\" />\n\t\t</Properties>\n\t</PrintPreference>\n";
  struct Case {
    std::string text;
    bool keptBack;
  } cases[] = {
      {kept, true},
      {"\t<PrintPreference Copies=\"2\"/>\n", true},
      {"\t<PrintPreference Copies=\"3\">\n", false},                // unclosed
      {"\t<PrintBookletPrintPreference Copies=\"3\" />\n", false},  // another element
      {kept + "<PrintPreference />", false},                        // two elements
      {"\t<PrintPreference Copies=\"3\" /><!-- -->", false},
      {"\t<PrintPreference Copies=\"3\"></Other></PrintPreference>", false},
      {"\t<PrintPreference Copies=3 />", false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.text);
    const std::string text = printElement(5120, [&](VKDocumentDataRec *record, VKPrintPresetRec *) {
      // The size is passed explicitly, so the stored text does not depend on a terminating null.
      record->printPreferenceXML =
          new VKData(test.text.data(), static_cast<int64_t>(test.text.size()));
    });
    if (test.keptBack) {
      // Kept text has to come back byte for byte, with its tabs, line breaks and entities.
      EXPECT_EQ(text, test.text);
    } else {
      // Rejected text is replaced by an element built from the preference record, recognisable by
      // the default Copies value.
      EXPECT_TRUE(contains(text, "Copies=\"1\"")) << text;
      EXPECT_TRUE(ardix::testing::isWellFormed(text)) << text;
    }
  }
}

// The record holds only the document defaults, so the values below are what the writer gives when
// no booklet options were set.
TEST(PrintPreferencesTest, BookletOptionDefaultsWithoutOptions) {
  WriterWithStream subject(5120);
  VKInitDocumentDefaults(subject.record());
  subject.writer->depth = 1;
  subject.writer->preferenceWriter->writePrintBookletOption();
  const std::string text = subject.output();
  // One unbroken string checks the order of the attributes as well as their values. It ends in an
  // open tag because the page range follows as a child.
  EXPECT_TRUE(
      contains(text,
               "<PrintBookletOption BookletType=\"TwoUpSaddleStitch\" SpaceBetweenPages=\"0\" "
               "BleedBetweenPages=\"0\" Creep=\"0\" SignatureSize=\"SignatureSize4\" "
               "TopMargin=\"36\" BottomMargin=\"36\" LeftMargin=\"36\" RightMargin=\"36\" "
               "AutoAdjustMargins=\"true\" MarginsUniformSize=\"false\" "
               "PrintBlankPrinterSpreads=\"true\">"))
      << text;
  EXPECT_TRUE(contains(text, "<PageRange type=\"enumeration\">AllPages</PageRange>"));
}

}  // namespace
