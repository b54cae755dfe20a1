#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKReadingObserver.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace {

using ardix::testing::onePageFile;
using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

TEST(VKPDFGlyphAnalysis, LetterCasePartners) {
  struct Case {
    uint16_t character;
    int32_t letterCase;
    uint16_t upper;
    uint16_t lower;
  };
  const Case cases[] = {
      {0x00E9, 2, 0x00C9, 0x00E9}, {0x0416, 1, 0x0416, 0x0436}, {0x0031, 0, 0x0031, 0x0031},
      {0x0041, 1, 0x0041, 0x0061}, {0x1E9E, 1, 0x1E9E, 0x00DF}, {0x00DF, 2, 0x1E9E, 0x00DF},
      {0x03C9, 2, 0x03A9, 0x03C9}, {0xFF41, 2, 0xFF21, 0xFF41}, {0x00D7, 0, 0x00D7, 0x00D7},
  };
  for (const Case &entry : cases) {
    uint16_t a = entry.character;
    uint16_t b = entry.character;
    EXPECT_EQ(VKUnicodeLetterCase(&a, &b), entry.letterCase) << entry.character;
    EXPECT_EQ(a, entry.upper) << entry.character;
    EXPECT_EQ(b, entry.lower) << entry.character;
  }
}

// The partners of every character, and of characters paired with others,
// are those of the first pair in table order, as a walk of the table finds
// them.
TEST(VKPDFGlyphAnalysis, LetterCasePartnersFollowTheTableOrder) {
  // The first pair of each upper and each lower letter, from one walk of
  // the table.
  const VKPDFCasePair *pairs = VKPDFCasePairTable();
  std::vector<int32_t> firstUpper(0x10000, -1);
  std::vector<int32_t> firstLower(0x10000, -1);
  for (int32_t position = 0; pairs[position].upper != 0; ++position) {
    if (firstUpper[pairs[position].upper] < 0) firstUpper[pairs[position].upper] = position;
    if (firstLower[pairs[position].lower] < 0) firstLower[pairs[position].lower] = position;
  }
  const auto latin = [](uint16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xFE) ||
           c == 0x1E9E || c == 0xDF;
  };
  std::vector<std::pair<uint16_t, uint16_t>> inputs;
  for (uint32_t character = 0; character <= 0xFFFF; ++character)
    inputs.emplace_back(character, character);
  for (int32_t position = 0; pairs[position].upper != 0; ++position) {
    inputs.emplace_back(pairs[position].lower, pairs[position].upper);
    inputs.emplace_back(0x0031, pairs[position].lower);
    inputs.emplace_back(pairs[position].upper, 0x0031);
  }
  for (const auto &[first, second] : inputs) {
    if (latin(first) || latin(second)) continue;
    const int32_t upperAt = firstUpper[first];
    const int32_t lowerAt = firstLower[second];
    int32_t expected = 0;
    uint16_t expectedA = first;
    uint16_t expectedB = second;
    if (upperAt >= 0 && (lowerAt < 0 || upperAt <= lowerAt)) {
      expected = 1;
      expectedB = pairs[upperAt].lower;
    } else if (lowerAt >= 0) {
      expected = 2;
      expectedA = pairs[lowerAt].upper;
    }
    uint16_t a = first;
    uint16_t b = second;
    ASSERT_EQ(VKUnicodeLetterCase(&a, &b), expected) << first << " " << second;
    ASSERT_EQ(a, expectedA) << first << " " << second;
    ASSERT_EQ(b, expectedB) << first << " " << second;
  }
}

// Answers the glyph editor as told and records what it was shown.
class EditorDelegate : public VKReadingObserver {
 public:
  void readingProgress(uint16_t) override {}
  void readingProgressText(const char *) override {}
  bool readingShouldStop() override { return false; }
  void readingGlyphEditor(VKData *, std::shared_ptr<VKGlyphEditorAnswer> answer) override {
    ++shown;
    answer->answer(!cancel, cancel);
  }

  bool cancel = false;
  int shown = 0;
};

// One page showing codes 1 to 8 of a Type 3 font whose glyph names map to
// no character.
std::string type3File() {
  const std::string content = "BT /T3 12 Tf 10 10 Td <0102030405060708> Tj ET";
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>");
  pdf.addObject(3,
                "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 5 0 R "
                ">> >> >>");
  pdf.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                       "\nendstream");
  pdf.addObject(5,
                "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 "
                "0.001 0 0] /CharProcs 6 0 R /Encoding << /Differences [1 /gx1 /gx2 /gx3 /gx4 "
                "/gx5 /gx6 /gx7 /gx8] >> /FirstChar 1 /LastChar 8 /Widths [500 500 500 500 500 "
                "500 500 500] >>");
  pdf.addObject(6,
                "<< /gx1 7 0 R /gx2 7 0 R /gx3 7 0 R /gx4 7 0 R /gx5 7 0 R /gx6 7 0 R /gx7 7 "
                "0 R /gx8 7 0 R >>");
  pdf.addObject(7, "<< /Length 26 >>\nstream\n500 0 d0 0 0 500 500 re f\nendstream");
  pdf.endRevision();
  return pdf.text();
}

// A Type 3 font has no program whose glyphs could be shown: its unmapped
// glyphs stay unmapped and the editor does not open.
TEST(VKPDFGlyphAnalysis, UnmappedType3GlyphsLeaveTheEditorClosed) {
  OpenedDocument document(type3File());
  EditorDelegate delegate;
  delegate.cancel = true;
  document.document->previewObserver = &delegate;
  document.document->prepareToRead();
  EXPECT_EQ(document.document->read(), 0);
  EXPECT_EQ(delegate.shown, 0);
  EXPECT_EQ(document.document->context()->interpretedPageCount, 1);
  EXPECT_EQ(document.document->context()->convertedPageCount, 1);
  document.document->previewObserver = nullptr;
}

TEST(VKPDFGlyphAnalysis, WithoutTheGlyphCheckNothingRuns) {
  OpenedDocument document(type3File());
  EditorDelegate delegate;
  document.document->previewObserver = &delegate;
  document.document->checkUnknownGlyphs = false;
  document.document->prepareToRead();
  EXPECT_EQ(document.document->read(), 0);
  EXPECT_EQ(delegate.shown, 0);
  document.document->previewObserver = nullptr;
}

TEST(VKPDFGlyphAnalysis, TextScanOperators) {
  for (const char *name : {"BT", "Tj", "TJ", "'", "\"", "cm", "q", "Q", "Do", "BI", "d1"}) {
    EXPECT_TRUE(VKPDFIsTextScanOperator(name)) << name;
  }
  for (const char *name : {"re", "f", "rg", "sh", "BDC", "W", "n"}) {
    EXPECT_FALSE(VKPDFIsTextScanOperator(name)) << name;
  }
}

const char *const kScanResources =
    "/Resources << /Font << /F1 10 0 R >> /XObject << /Fm1 11 0 R /Im1 12 0 R >> >>";

std::vector<std::string> scanObjects() {
  const std::string form = "BT /F1 10 Tf 10 50 Td (b) Tj ET";
  return {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
          "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Font << /F1 10 "
          "0 R >> >> /Length " +
              std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
          "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace "
          "/DeviceGray /Length 1 >>\nstream\nx\nendstream"};
}

// The records the glyph analysis leaves for the first page of a file: text
// and the records of anything else it drew.
struct ScannedPage {
  explicit ScannedPage(const std::string &content, int64_t operatorLimit = 0)
      : document(onePageFile(content, kScanResources, scanObjects())) {
    VKPDFContext *context = document.document->context();
    if (operatorLimit > 0) context->limits.operatorsPerPage = operatorLimit;
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    VKPDFPage *page = &context->pages[0];
    context->content->glyphAnalysis.analysisPass = 1;
    VKPDFReadPage(context, page);
    context->content->glyphAnalysis.analysisPass = 0;
    operators = context->content->interpreter.operatorCount;
    const VKPDFPageObject *list = VKPDFPageObjects(page->objects);
    for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
      const VKPDFPageObject &record = list[index];
      if (record.kind == kVKPDFObjectText) {
        ++texts;
        if (record.text.glyphs != nullptr) {
          const auto *characters =
              reinterpret_cast<const VKPDFCharacterRecord *>(record.text.glyphs->bytes());
          for (int64_t at = 0; at < record.text.glyphs->count(); ++at)
            codes += static_cast<char>(characters[at].code);
        }
        spacings.emplace_back(record.text.state.characterSpacing, record.text.state.wordSpacing);
        fonts.emplace_back(record.text.state.fontResourceName);
      } else if (record.kind != kVKPDFObjectPageStart && record.kind != kVKPDFObjectPageEnd) {
        others.push_back(record.kind);
      }
    }
  }

  OpenedDocument document;
  int texts = 0;
  std::vector<int32_t> others;
  int64_t operators = 0;                            // counted towards the page's limit
  std::string codes;                                // of every text record, in order
  std::vector<std::pair<double, double>> spacings;  // character and word spacing of each text
  std::vector<std::string> fonts;                   // the font resource name of each text
};

// The analysis reads text only: clipping text does not stop the forms after
// it from being read, and images, inline images and names in content draw
// nothing.
TEST(VKPDFGlyphAnalysis, TheTextScanReadsTextOnly) {
  const struct {
    const char *content;
    int texts;
  } cases[] = {
      {"BT /F1 10 Tf 7 Tr 10 10 Td (a) Tj ET /Fm1 Do", 2},
      {"q 10 0 0 10 20 20 cm BI /W 8 /H 1 /BPC 1 /CS /G ID x\nEI Q BT /F1 10 Tf 10 10 Td (a) Tj "
       "ET",
       1},
      // Data bytes that read as a string, a Q or an I do not end the image.
      {"q 10 0 0 10 20 20 cm BI /W 32 /H 1 /BPC 1 /CS /G ID ( Q I\nEI Q BT /F1 10 Tf 10 10 Td "
       "(a) Tj ET",
       1},
      {"q 10 0 0 10 20 20 cm /Im1 Do Q BT /F1 10 Tf 10 10 Td (a) Tj ET", 1},
      // An image passed over leaves the forms around it and a name the
      // resources lack as they are.
      {"/Im1 Do /Fm1 Do /Im1 Do BT /F1 10 Tf 10 10 Td (a) Tj ET /Fm1 Do", 3},
      {"/Im9 Do /Im1 Do BT /F1 10 Tf 10 10 Td (a) Tj ET", 1},
      {"/Rect [10 10 50 50] /Rect [60 10 90 50] BT /F1 10 Tf 10 10 Td (a) Tj ET", 1},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.content);
    const ScannedPage scanned(test.content);
    EXPECT_EQ(scanned.texts, test.texts);
    if (test.texts == 1) EXPECT_TRUE(scanned.others.empty());
  }
}

// The operations the analysis does not run (paths, colours, line widths,
// marked content) are passed over whole: the text between them, and the
// operands of the text operators after them, come out as when every token
// was read, and each operator still counts towards the page's limit.
// Tokens that only look like such operations are read as before.
TEST(VKPDFGlyphAnalysis, TheTextScanPassesOverWhatItDoesNotRun) {
  const struct {
    const char *content;
    std::string codes;
    int64_t operators;
    std::pair<double, double> spacing;  // of the last text, in text space
  } cases[] = {
      {"0 0 1 rg 10 10 50 50 re f BT /F1 10 Tf 10 10 Td (a) Tj ET 0 0 m 5 5 l S", "a", 11, {0, 0}},
      {"BT /F1 10 Tf 0.5 w 2 Tc 1 0 0 RG 4 Tw (a) Tj ET", "a", 8, {0.2, 0.4}},
      // Signs, a comma for a decimal point, a star, a quote operator.
      {"+1 -2 m 3,5 .4 l h f* BT /F1 10 Tf 1 Tc 10 TL (a) ' 2 3 (b) \" ET", "ab", 11, {0.3, 0.2}},
      // Operators the analysis runs, right after dropped ones.
      {"1 w q 1 0 0 1 5 5 cm 2 j BT /F1 10 Tf 0 g 3 Tc (c) Tj ET Q", "c", 11, {0.3, 0}},
      // A comment, a name, an array, a string, a glued or unknown token and
      // a number cut by a delimiter stop the passing; what follows is read.
      {"1 2 m%c 3 4 l\n 5 6 l S BT /F1 10 Tf (d) Tj ET", "d", 8, {0, 0}},
      {"1 2 m 3 4 lx 5 6 l /Artifact BMC 0 g EMC BT /F1 10 Tf (e) Tj ET", "e", 10, {0, 0}},
      {"1 2 m 1+2 m [1 2] 0 d 0 g1 g 1 2 3 4 re[] 0 d BT /F1 10 Tf (f) Tj ET", "f", 12, {0, 0}},
      {"0 0 m 1 1 l S BT /F1 10 Tf 1 2 Td(g)Tj ET 7 8 m/GS1 gs", "g", 10, {0, 0}},
      // Marked content with its tag and a dictionary of names and numbers,
      // and colour spaces by name, between and around the text.
      {"/Span <</MCID 3 /Lang /en-GB>>BDC BT /F1 10 Tf 2 Tc (h) Tj ET EMC /P<</MCID -1.5>> BDC "
       "/CS0 cs /Cs_1 CS EMC",
       "h",
       11,
       {0.2, 0}},
      {"/Artifact BMC /OC /MC0 BDC 1 w EMC EMC BT /F1 10 Tf 3 Tw (i) Tj ET", "i", 10, {0, 0.3}},
      // Dictionaries with strings, arrays, nesting or references, a name
      // with an escape, and a name glued to a string, which is shown as it
      // is read.
      {"/Span <</ActualText (x) >> BDC /P <</K [1 2]>> BDC /Q <</D <</E 1>> >> BDC "
       "/R <</S 4 0 R>> BDC /N#41 BMC /S(y) BMC BT /F1 10 Tf (j) Tj ET",
       "yj",
       10,
       {0, 0}},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.content);
    const ScannedPage scanned(test.content);
    EXPECT_EQ(scanned.codes, test.codes);
    EXPECT_EQ(scanned.operators, test.operators);
    ASSERT_FALSE(scanned.spacings.empty());
    EXPECT_NEAR(scanned.spacings.back().first, test.spacing.first, 1e-9);
    EXPECT_NEAR(scanned.spacings.back().second, test.spacing.second, 1e-9);
  }
  // The last name stays what the names read so far leave it: Tf without a
  // name of its own (before BT, which forgets it) takes the last one before
  // it, also when that was the tag of marked content the analysis drops.
  const struct {
    const char *content;
    const char *font;
  } names[] = {
      {"0 g /F1 BMC 10 Tf BT (a) Tj ET", "F1"},
      {"0 g /F1 <</MCID 0>> BDC 10 Tf BT (a) Tj ET", "F1"},
      {"0 g /F1 /Span <</MCID 0>> BDC 10 Tf BT (a) Tj ET", "Span"},
      {"0 g /F1 /Span (x) BDC 10 Tf BT (a) Tj ET", "Span"},
      {"0 g /F1 /Span 5 /Fx <</A /B>> BDC 10 Tf BT (a) Tj ET", "Fx"},
  };
  for (const auto &test : names) {
    SCOPED_TRACE(test.content);
    const ScannedPage scanned(test.content);
    ASSERT_EQ(scanned.fonts.size(), 1u);
    EXPECT_EQ(scanned.fonts[0], test.font);
  }
  // Operations across the ends of the lexer's window (4 KB) are read whole
  // however the ends fall: each operator is counted once.
  for (size_t shift = 0; shift < 12; ++shift) {
    SCOPED_TRACE(shift);
    std::string content(shift, ' ');
    for (int repeat = 0; repeat < 1000; ++repeat) content += "10.5 -20 m 30 +40 l S 0 g ";
    content += "BT /F1 10 Tf (z) Tj ET";
    const ScannedPage scanned(content);
    EXPECT_EQ(scanned.codes, "z");
    EXPECT_EQ(scanned.operators, 4 * 1000 + 4);
  }
  // The limit stops the analysis where it stopped when every token was
  // read: six passed operators and BT leave the font and the string unread.
  EXPECT_EQ(ScannedPage("0 g 1 g 0 g 1 g 0 g 1 g BT /F1 10 Tf (a) Tj ET", 7).codes, "");
  EXPECT_EQ(ScannedPage("0 g 1 g 0 g 1 g 0 g 1 g BT /F1 10 Tf (a) Tj ET", 10).codes, "a");
}

// A code is marked by what it maps to in its own font however often the
// page shows it: of a Type 3 font whose /Differences give code 2 a known
// glyph name and codes 1 and 3 none, every 1 and 3 (in either text object,
// before and after a 2) is unresolved and every 2 unmarked, while code 2 of
// Helvetica between them, which names no glyph, is unresolved.
TEST(VKPDFGlyphAnalysis, RepeatedCodesAreMarkedEveryTime) {
  const std::string content =
      "BT /T3 12 Tf 10 10 Td <0102010302> Tj ET BT /F1 10 Tf 10 30 Td <0261> Tj ET "
      "BT /T3 12 Tf 10 50 Td [<0302> 10 <01>] TJ ET";
  const std::string resources = "/Resources << /Font << /T3 10 0 R /F1 12 0 R >> >>";
  const std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 "
      "0] /CharProcs 11 0 R /Encoding << /Differences [1 /gx1 /A /gx3] >> /FirstChar 1 "
      "/LastChar 3 /Widths [500 500 500] >>",
      "<< /gx1 13 0 R /A 13 0 R /gx3 13 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length 26 >>\nstream\n500 0 d0 0 0 500 500 re f\nendstream"};
  OpenedDocument document(onePageFile(content, resources, objects));
  VKPDFContext *context = document.document->context();
  VKPDFBuildPageRecords(context);
  VKPDFMeasurePages(context);
  VKPDFPage *page = &context->pages[0];
  context->content->glyphAnalysis.analysisPass = 1;
  VKPDFReadPage(context, page);
  VKPDFAnalysePageGlyphs(context, page);
  context->content->glyphAnalysis.analysisPass = 0;
  std::string marks;
  const VKPDFPageObject *list = VKPDFPageObjects(page->objects);
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
    const VKPDFPageObject &record = list[index];
    if (record.kind != kVKPDFObjectText || record.text.glyphs == nullptr) continue;
    const auto *characters =
        reinterpret_cast<const VKPDFCharacterRecord *>(record.text.glyphs->bytes());
    for (int64_t at = 0; at < record.text.glyphs->count(); ++at) {
      const bool unresolved = (characters[at].language & kVKPDFCharUnresolved) != 0;
      marks += std::to_string(characters[at].code) + (unresolved ? "u " : " ");
    }
    marks += "| ";
  }
  EXPECT_EQ(marks, "1u 2 1u 3u 2 | 2u 97 | 3u 2 1u | ");
  EXPECT_EQ(context->content->glyphAnalysis.unresolvedGlyphFound, 1);
}

// The analysis reads the page before the page loop does: a font neither
// finds is reported once, by the page loop.
TEST(VKPDFGlyphAnalysis, AMissingFontIsReportedOnce) {
  OpenedDocument document(
      onePageFile("BT /Nope 12 Tf 10 10 Td (a) Tj ET", kScanResources, scanObjects()));
  document.document->prepareToRead();
  ASSERT_EQ(document.document->read(), 0);
  int reports = 0;
  VKArray *list = document.document->dataRec->errors;
  for (int64_t index = 0; list != nullptr && index < list->count(); ++index) {
    const auto *error = static_cast<vkReader::VKDocumentError *>(list->objectAtIndex(index));
    if (std::string(error->parameters) == "Nope") ++reports;
  }
  EXPECT_EQ(reports, 1);
}

}  // namespace
