// The document information record: Info texts and dates compared with
// pdfinfo, the application codes, mark information, output intents and
// viewer preferences.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFInfo.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;
using ardix::testing::TemporaryDirectory;

// Reads in binary so that no byte of a PDF is altered on the way; a file that does not open gives
// an empty string, not an error.
std::string ContentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The shell's status is nonzero when the command is not found, and std::system gives -1 when no
// shell can be started; both count as missing.
bool PdfinfoIsMissing() { return std::system("pdfinfo -v >/dev/null 2>&1") != 0; }

// pdfinfo's "Key: value" lines, dates in ISO form in UTC.
std::map<std::string, std::string> Pdfinfo(const std::filesystem::path &pdf) {
  std::map<std::string, std::string> fields;
  // The quotes keep a path with spaces as one argument. The UTC zone makes the printed dates
  // independent of the machine's own zone.
  const std::string command = "TZ=UTC pdfinfo -isodates '" + pdf.string() + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  // A failed start yields an empty map, as does a file pdfinfo rejects. A caller using at() then
  // throws, while one using find() skips the key.
  if (pipe == nullptr) return fields;
  char line[4096];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Values start in column 17.
    const size_t colon = text.find(':');
    // The first colon ends the key, so colons inside a value, such as those of a time, stay in it.
    // A line of exactly 17 characters gives an empty value; shorter ones are dropped before
    // substr(17) could throw.
    if (colon == std::string::npos || text.size() < 17) continue;
    fields[text.substr(0, colon)] = text.substr(17);
  }
  pclose(pipe);
  return fields;
}

// An ISO date with an optional zone ("Z", "+hh", "+hh:mm") as Unix seconds;
// -1 when it is none.
int64_t IsoSeconds(const std::string &text) {
  struct tm parts = {};
  int consumed = 0;
  // %n stores how many characters were read and is not counted in the result, so six means that
  // the whole date and time matched. The zone starts at that offset.
  if (sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon,
             &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed) != 6) {
    return -1;
  }
  // struct tm counts years from 1900 and months from 0: 2023-01 becomes 123 and 0.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // timegm takes the fields as UTC, where mktime would apply the machine's zone and shift the
  // result.
  int64_t seconds = timegm(&parts);
  const std::string zone = text.substr(static_cast<size_t>(consumed));
  if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
    int hours = 0;
    int minutes = 0;
    // For "+01" only the hours match and minutes stays 0.
    sscanf(zone.c_str() + 1, "%2d:%2d", &hours, &minutes);
    const int64_t offset = hours * 3600 + minutes * 60;
    // A zone ahead of UTC is subtracted: 10:30:45+01 is 09:30:45 UTC, 3600 seconds less. "Z" or no
    // zone never gets here and counts as UTC.
    seconds += zone[0] == '+' ? -offset : offset;
  }
  return seconds;
}

int64_t FileTimeSeconds(uint64_t fileTime) {
  // The subtraction is unsigned, so fileTime must not lie before 1970; 0, the value for no date,
  // would wrap around. Fractions of a second are dropped because pdfinfo prints whole seconds.
  return static_cast<int64_t>((fileTime - kVKFileTime1970) / kVKFileTimeTicksPerSecond);
}

// A text that was never set reads as "", so comparing with "" does not tell an absent text from an
// empty one.
std::string Text(const VKRef<VKString> &text) { return text ? text->cString() : ""; }

// Picks the values that can be compared byte for byte whatever encoding pdfinfo prints in. An
// empty text passes.
bool IsPrintableASCII(const std::string &text) {
  for (unsigned char byte : text) {
    if (byte < 0x20 || byte > 0x7E) return false;
  }
  return true;
}

// The texts the record and pdfinfo both name.
const std::pair<const char *, VKRef<VKString> VKPDFDocumentInfo::*> kTexts[] = {
    {"Title", &VKPDFDocumentInfo::title},     {"Author", &VKPDFDocumentInfo::author},
    {"Subject", &VKPDFDocumentInfo::subject}, {"Keywords", &VKPDFDocumentInfo::keywords},
    {"Creator", &VKPDFDocumentInfo::creator}, {"Producer", &VKPDFDocumentInfo::producer},
};

// Texts in ASCII and UTF-16 with either byte order, and dates with zones,
// compared with pdfinfo. This pdfinfo shows a UTF-8 text with its mark as
// bytes, so that one is checked on its own.
TEST(VKPDFInfo, TextsAndDatesEqualPdfinfo) {
  if (PdfinfoIsMissing()) GTEST_SKIP() << "pdfinfo is not installed";
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // The leading bytes choose the encoding: FEFF is UTF-16 with the high byte first, FFFE with the
  // low byte first, EFBBBF is UTF-8. After FFFE, 6B00 6500 7900 therefore spells "key".
  builder.addObject(4,
                    "<< /Title (Plain \\(nested\\) title)"
                    " /Author <FEFF00C9006C00E8006E0065>"
                    " /Subject <EFBBBF537562C3A96A656374>"
                    " /Keywords <FFFE6B0065007900>"
                    " /Creator (Adobe InDesign 19.0 \\(Macintosh\\))"
                    " /Producer (Adobe PDF Library 17.0)"
                    " /CreationDate (D:20230115103045+01'00')"
                    " /ModDate (D:20240220080000Z) >>");
  builder.endRevision(" /Info 4 0 R");
  TemporaryDirectory folder;
  const std::filesystem::path pdf = folder.path() / "info.pdf";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before pdfinfo opens it.
  std::ofstream(pdf, std::ios::binary) << builder.text();

  OpenedDocument opened(builder.text());
  const VKPDFDocumentInfo &info = opened.document->context()->info;
  const auto expected = Pdfinfo(pdf);
  for (const auto &[key, member] : kTexts) {
    if (member != &VKPDFDocumentInfo::subject) {
      // at() throws when pdfinfo printed no such key, so a missing line fails the test and is not
      // taken for an empty text.
      EXPECT_EQ(Text(info.*member), expected.at(key)) << key;
    }
  }
  // Fixed texts are checked as well, so that the test does not rest on pdfinfo alone.
  EXPECT_EQ(Text(info.title), "Plain (nested) title");
  EXPECT_EQ(Text(info.subject), "Sub\xC3\xA9ject");
  EXPECT_EQ(Text(info.author), "\xC3\x89l\xC3\xA8ne");
  // Both sides are brought to UTC seconds: 10:30:45 with zone +01'00' must equal 09:30:45 UTC.
  EXPECT_EQ(FileTimeSeconds(info.creationDate), IsoSeconds(expected.at("CreationDate")));
  EXPECT_EQ(FileTimeSeconds(info.modificationDate), IsoSeconds(expected.at("ModDate")));
  EXPECT_EQ(Text(info.creationDateText), "D:20230115103045+01'00'");
  // The dates of the record also become the times of the document's data record;
  // ShortDateKeepsTheFileTime covers the case where they cannot be read.
  EXPECT_EQ(opened.document->dataRec->creationTime, info.creationDate);
  EXPECT_EQ(opened.document->dataRec->modificationTime, info.modificationDate);
  // Code 1 comes from the InDesign creator, and the PDF library named as producer does not replace
  // it.
  EXPECT_EQ(opened.document->context()->producerCode, 1);
  EXPECT_DOUBLE_EQ(info.creatorVersion, 19.0);
}

TEST(VKPDFInfo, CorpusTextsAndDatesEqualPdfinfo) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (PdfinfoIsMissing()) GTEST_SKIP() << "pdfinfo is not installed";
  // Counts the comparisons really made, since the loops below skip much and could otherwise pass
  // without checking anything.
  int texts = 0;
  int dates = 0;
  for (const std::filesystem::path &pdf : ardix::testing::soundSamplePDFs()) {
    const auto expected = Pdfinfo(pdf);
    OpenedDocument opened(ContentsOf(pdf));
    const VKPDFDocumentInfo &info = opened.document->context()->info;
    for (const auto &[key, member] : kTexts) {
      const auto found = expected.find(key);
      // A key pdfinfo does not print is skipped, so a text that only this reader finds goes
      // unnoticed here.
      if (found == expected.end() || !IsPrintableASCII(found->second)) continue;
      EXPECT_EQ(Text(info.*member), found->second) << pdf << " " << key;
      ++texts;
    }
    // std::tuple deduces const char * for both keys despite their different lengths, so the two
    // entries have one type and can share the list. The texts are passed by address, the dates by
    // value.
    for (const auto &[key, text, date] :
         {std::tuple{"CreationDate", &info.creationDateText, info.creationDate},
          std::tuple{"ModDate", &info.modificationDateText, info.modificationDate}}) {
      // "D:" and 14 digits make 16 characters, as in "D:20230115103045". Shorter dates leave out
      // parts, which the two programs need not fill in alike.
      const auto found = expected.find(key);
      // Dates with all 14 digits.
      if (found == expected.end() || !*text || (*text)->length() < 16) continue;
      EXPECT_EQ(FileTimeSeconds(date), IsoSeconds(found->second)) << pdf << " " << key;
      ++dates;
    }
  }
  EXPECT_GT(texts, 50);
  EXPECT_GT(dates, 20);
}

// Values written with their delimiters still inside the string come out as
// the text they spell.
// Values are the texts their strings spell, delimiters and backslashes
// included, as other readers of the file show them.
TEST(VKPDFInfo, TextValuesKeepWhatTheirStringsSpell) {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // Two layers of escapes apply. "\\(" in C++ is \( in the file and reads as a plain parenthesis;
  // "\\\\351" is \\351 in the file, a backslash followed by three digits and not an octal code.
  builder.addObject(4,
                    "<< /Title (<4869>) /Author (\\(Quoted\\)) /Subject (\\(Caf\\\\351\\))"
                    " /Keywords (C:\\\\2019\\\\Report) >>");
  builder.endRevision(" /Info 4 0 R");
  OpenedDocument opened(builder.text());
  const VKPDFDocumentInfo &info = opened.document->context()->info;
  // Written as a hex string <4869> would be "Hi"; inside parentheses it stays six plain
  // characters.
  EXPECT_EQ(Text(info.title), "<4869>");
  EXPECT_EQ(Text(info.author), "(Quoted)");
  EXPECT_EQ(Text(info.subject), "(Caf\\351)");
  EXPECT_EQ(Text(info.keywords), "C:\\2019\\Report");
}

// A creation date too short to read keeps the file's own time.
TEST(VKPDFInfo, ShortDateKeepsTheFileTime) {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // Both dates stop after the year, one with the "D:" prefix and one without.
  builder.addObject(4, "<< /CreationDate (D:2023) /ModDate (2024) >>");
  builder.endRevision(" /Info 4 0 R");
  TemporaryDirectory folder;
  const std::filesystem::path pdf = folder.path() / "short-date.pdf";
  std::ofstream(pdf, std::ios::binary) << builder.text();
  // Opened from a real path, because the expected times are those of the file on disk.
  auto *path = new VKFilePath(pdf.c_str(), 0, 0);
  VKInputStream *stream = path->openInputStream();
  ASSERT_NE(stream, nullptr);
  auto *document = new vkReader::VKPDFDocument(path, stream, nullptr);
  // Without this check the next comparison would also pass if both times were 0.
  EXPECT_NE(document->dataRec->creationTime, 0u);
  EXPECT_EQ(document->dataRec->creationTime, path->creationFileTime());
  EXPECT_EQ(document->dataRec->modificationTime, path->modificationFileTime());
  EXPECT_EQ(Text(document->context()->info.creationDateText), "D:2023");
  // The record itself keeps the raw text and a date of 0; only the data record falls back to the
  // file's time.
  EXPECT_EQ(document->context()->info.creationDate, 0u);
  // The document was built on the stream and the path, so it is released before them.
  document->release();
  stream->release();
  path->release();
}

TEST(VKPDFInfo, ApplicationCodes) {
  struct Case {
    const char *creator;
    const char *producer;
    int32_t code;
    bool scanned;
  };
  // The two Paper Capture rows differ only in letter case: both give code 9, but only the
  // mixed-case one sets the scanned flag. A name that is not recognized leaves code 0.
  const Case cases[] = {
      {"Adobe InDesign 19.0 (Macintosh)", nullptr, 1, false},
      {"Illustrator", "Adobe PDF Library 17.0", 7, false},
      {"Acrobat", "Adobe PDF Library 15.0", 10, false},
      {nullptr, "ADOBE ACROBAT 9.0 PAPER CAPTURE PLUG-IN", 9, false},
      {nullptr, "Adobe Acrobat 9.0 Paper Capture Plug-in", 9, true},
      {nullptr, "ABBYY FineReader", 1000, true},
      {"HP Scanjet 5590", nullptr, 1003, true},
      {"Microsoft\xC2\xAE Word 2016", nullptr, 18, false},
      {"Adobe Acrobat Capture 3.0", nullptr, 9, false},
      {nullptr, "Unknown Tool", 0, false},
  };
  for (const Case &test : cases) {
    // A new context for each row keeps the code and flags of one row out of the next.
    VKPDFContext context;
    if (test.creator != nullptr) {
      context.info.creator = VKRef<VKString>::adopt(new VKString(test.creator));
      VKPDFClassifyCreator(&context);
    }
    // Runs after the creator, so the rows with both names check the code that remains once the
    // producer has been seen as well.
    if (test.producer != nullptr) {
      context.info.producer = VKRef<VKString>::adopt(new VKString(test.producer));
      VKPDFClassifyProducer(&context);
    }
    const char *name = test.creator != nullptr ? test.creator : test.producer;
    EXPECT_EQ(context.producerCode, test.code) << name;
    EXPECT_EQ((context.documentFlags & kVKPDFDocumentScanned) != 0, test.scanned) << name;
  }
}

TEST(VKPDFInfo, MarkInfoOutputIntentsAndViewerPreferences) {
  PDFBuilder builder;
  // /OutputIntents here leads to a single dictionary without an array around it, and that form is
  // accepted too.
  builder.addObject(1,
                    "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true /Suspects true >>"
                    " /OutputIntents 5 0 R /ViewerPreferences << /DisplayDocTitle true"
                    " /Direction /R2L /HideToolbar true >> >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  builder.addObject(5,
                    "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39)"
                    " /Info (Coated FOGRA39) /DestOutputProfile 6 0 R >>");
  // The key /Title is given twice on purpose; the first value must win.
  builder.addObject(4, "<< /Trapped true /GTS_PDFXVersion (PDF/X-4) /Title (One) /Title (Two) >>");
  builder.endRevision(" /Info 4 0 R");
  OpenedDocument opened(builder.text());
  const VKPDFContext *context = opened.document->context();
  const VKPDFDocumentInfo &info = context->info;
  EXPECT_EQ(Text(info.title), "One");
  // The mark information given in place in the catalog.
  EXPECT_EQ(info.marked, 1);
  EXPECT_EQ(info.suspects, 1);
  EXPECT_EQ(Text(info.pdfxVersion), "PDF/X-4");
  EXPECT_NE(context->documentFlags & kVKPDFDocumentTrapped, 0u);
  EXPECT_EQ(info.outputIntentKind, kVKPDFOutputIntentPDFX);
  EXPECT_EQ(Text(info.outputConditionIdentifier), "FOGRA39");
  EXPECT_EQ(Text(info.outputIntentInfo), "Coated FOGRA39");
  // Object 6 is never added to this file: the reference is recorded by number even though nothing
  // stands behind it.
  EXPECT_EQ(info.destinationOutputProfile.number, 6);
  EXPECT_NE(context->documentFlags & kVKPDFDocumentDisplayDocTitle, 0u);
  EXPECT_NE(context->documentFlags & (1u << 23), 0u);

  // A direct array of output intents in the catalog: only its first
  // element is read, so two conditions are never mixed into one.
  PDFBuilder direct;
  // /RegistryName stands only in the second element, so finding it in the record would show that
  // both elements had been read.
  direct.addObject(1,
                   "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /S /GTS_PDFX"
                   " /OutputConditionIdentifier (FOGRA39) /Info (Coated FOGRA39) >>"
                   " << /S /GTS_PDFA1 /RegistryName (http://www.color.org) >>] >>");
  direct.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  direct.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  direct.endRevision();
  OpenedDocument second(direct.text());
  const VKPDFDocumentInfo &secondInfo = second.document->context()->info;
  EXPECT_EQ(secondInfo.outputIntentKind, kVKPDFOutputIntentPDFX);
  EXPECT_EQ(Text(secondInfo.outputConditionIdentifier), "FOGRA39");
  EXPECT_EQ(Text(secondInfo.registryName), "");
  EXPECT_EQ(second.document->context()->pageCount, 1);

  // An array of references: the first one is read; the keys after the
  // array are still read.
  PDFBuilder referenced;
  // /OutputIntents comes before /Pages and /PageLayout, so a reader that left the array at the
  // wrong place would lose the page count and the layout checked below.
  referenced.addObject(1,
                       "<< /Type /Catalog /OutputIntents [4 0 R 5 0 R] /Pages 2 0 R"
                       " /PageLayout /TwoPageRight >>");
  referenced.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  referenced.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  referenced.addObject(4, "<< /S /GTS_PDFX /OutputConditionIdentifier (FOGRA51) >>");
  referenced.addObject(5, "<< /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) >>");
  referenced.endRevision();
  OpenedDocument third(referenced.text());
  const VKPDFContext *thirdContext = third.document->context();
  EXPECT_EQ(thirdContext->info.outputIntentKind, kVKPDFOutputIntentPDFX);
  EXPECT_EQ(Text(thirdContext->info.outputConditionIdentifier), "FOGRA51");
  EXPECT_EQ(thirdContext->pageCount, 1);
  // Bits 20 to 22 of the flag word hold the page layout as a number; /TwoPageRight is 5.
  EXPECT_EQ((thirdContext->documentFlags >> 20) & 7u, 5u);
}

TEST(VKPDFInfo, MarkInformationOfTheCatalog) {
  PDFBuilder builder;
  // The mark information is reached through a reference here, where the previous test gives it in
  // place.
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R /MarkInfo 4 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  builder.addObject(4, "<< /Marked true /Suspects true >>");
  builder.endRevision();
  OpenedDocument opened(builder.text());
  const VKPDFContext *context = opened.document->context();
  EXPECT_EQ(context->info.marked, 1);
  EXPECT_EQ(context->info.suspects, 1);
  // The file names no creator or producer, so the scanned flag can only come from the mark
  // information.
  EXPECT_NE(context->documentFlags & kVKPDFDocumentScanned, 0u);
}

}  // namespace
