/*
 * Runs conversions from start to end, on small sources built on the spot or on sample files, and
 * checks what the delegate was told, which files appeared and what the controller still holds. A
 * source is either a path, which the controller has to probe and read, or a ReadDocument, whose
 * model already exists so that reading is skipped. prepareConversion has delivered its outcome by
 * the time it returns, so the tests look at the RecordingConversionDelegate straight after it, and
 * at the controller's document before dispose. The layout tests at the end call chooseLayout
 * directly, with names given by hand and nothing read.
 */
#include "bridge/conversion/DSConversionController.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/model/VKDocument.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "platform/Beep.h"
#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::RecordingConversionDelegate;
using ardix::testing::TemporaryDirectory;
using ardix::testing::TerminalCallback;

// A read document of one empty letter page, as a document window holds it.
class OnePageDocument : public vkReader::VKDocument {
 public:
  explicit OnePageDocument(VKFilePath *path) : VKDocument(path, nullptr, kVKDocumentTypePDF) {
    VKInitDocumentDefaults(dataRec);
    VKCreateDefaultStylesAndSwatches(dataRec, 0);
    // 612 by 792 points is 8.5 by 11 inches at 72 points to the inch.
    dataRec->documentPreference.PageWidth = 612;
    dataRec->documentPreference.PageHeight = 792;
    VKAddSpread(this);
  }

 protected:
  // Protected, so a document can be neither a local variable nor deleted directly: the tests hold
  // it through a VKRef.
  ~OnePageDocument() override = default;
};

// Stands for a source that is already open. The tests write nothing at the path, so a conversion
// that tried to read it again would fail instead of passing unnoticed.
struct ReadDocument {
  explicit ReadDocument(const fs::path &source)
      : path(VKRef<VKFilePath>::adopt(new VKFilePath(source.string(), false, false))),
        document(VKRef<OnePageDocument>::adopt(new OnePageDocument(path.get()))) {}
  // Declared before document because members are initialised in this order and the document's
  // initialiser uses path.get().
  VKRef<VKFilePath> path;
  VKRef<OnePageDocument> document;
};

// Binary mode keeps every byte as given, line ends included. The stream is a temporary, so the
// file is flushed and closed before the function returns and a conversion can open it at once.
void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a conversion of a file, telling delegate.
void convertFile(RecordingConversionDelegate &delegate, const std::string &source,
                 const std::string &destination, ConversionType type) {
  // adopt takes over the reference that new created, so the controller is released when this
  // function ends. The delegate belongs to the caller and keeps the recorded callbacks.
  auto controller = VKRef<DSConversionController>::adopt(
      new DSConversionController(source, destination, type, {}, &delegate));
  controller->prepareConversion();
  controller->dispose();
}

// Exactly one terminal callback is the rule: a second one after the error fails here too. The
// ASSERT guards the indexing below, but it leaves only this helper, so the calling test goes on
// after a failure.
void expectOneError(const RecordingConversionDelegate &delegate, int64_t status) {
  ASSERT_EQ(delegate.terminals.size(), 1u);
  EXPECT_EQ(delegate.terminals[0].kind, TerminalCallback::FinishedWithError);
  EXPECT_EQ(delegate.terminals[0].status, status);
}

// A PDF of `count` letter pages, page n showing a black bar n * 40 points
// wide, with a cross-reference table.
std::string barsPDF(int count) {
  std::vector<std::string> objects;
  std::string kids;
  for (int page = 1; page <= count; ++page) {
    // Three fixed objects come first, then two for each page: page n is object 2 + 2n and its
    // content stream is 3 + 2n. Page 1 is therefore 4 with content 5, and page 5 is 12 with
    // content 13.
    kids += std::to_string(2 + 2 * page) + " 0 R ";
  }
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  objects.push_back("<< >>");
  for (int page = 1; page <= count; ++page) {
    const std::string content = "0 0 0 rg 72 600 " + std::to_string(40 * page) + " 72 re f\n";
    // The length includes the content's final newline, which is why endstream follows without
    // another one. For page 1 the content is 27 bytes long.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 3 0 R "
        "/Contents " +
        std::to_string(3 + 2 * page) + " 0 R >>");
  }
  // Objects in the order of their numbers: 1, 2, 3, then each page's
  // content (odd) before the page itself (even).
  std::vector<std::string> ordered(objects.size() + 1);
  // Slot 0 stays empty, since object 0 of a PDF is the head of the free list and has no body.
  // Starting at 1 lets the index serve as the object number.
  ordered[1] = objects[0];
  ordered[2] = objects[1];
  ordered[3] = objects[2];
  for (int page = 1; page <= count; ++page) {
    // The content was pushed before its page, so objects holds them at 1 + 2n and 2 + 2n, while
    // their numbers run the other way round: for page 1, entry 3 becomes object 5 and entry 4
    // becomes object 4.
    ordered[static_cast<size_t>(3 + 2 * page)] = objects[static_cast<size_t>(1 + 2 * page)];
    ordered[static_cast<size_t>(2 + 2 * page)] = objects[static_cast<size_t>(2 + 2 * page)];
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets(ordered.size(), 0);
  for (size_t number = 1; number < ordered.size(); ++number) {
    // Taken before the object is appended, so the offset points at the first digit of its "n 0
    // obj" line, as the cross-reference table requires. Any text added earlier in the file has to
    // be in pdf by now.
    offsets[number] = pdf.size();
    pdf += std::to_string(number) + " 0 obj\n" + ordered[number] + "\nendobj\n";
  }
  const size_t table = pdf.size();
  // The count includes the free entry for object 0: five pages make 13 objects and 14 entries. The
  // trailer's /Size is the same number.
  pdf += "xref\n0 " + std::to_string(ordered.size()) + "\n0000000000 65535 f \n";
  for (size_t number = 1; number < ordered.size(); ++number) {
    char line[24];
    // A table entry is exactly 20 bytes, because readers find entry n by multiplying. Ten digits,
    // a space, five digits, a space, the letter n, a space and the newline add up to that, and the
    // closing zero makes 21 of the 24 bytes in the buffer.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[number]);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(ordered.size()) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(table) + "\n%%EOF\n";
  return pdf;
}

// A file that cannot be opened reads as an empty string, so a caller has to check separately that
// the file exists.
std::string fileText(const fs::path &path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// With the error code passed in, a folder that does not exist gives an empty set instead of an
// exception. Conversions that fail before making their folder can then be compared with "no
// files".
std::set<std::string> namesIn(const fs::path &folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

// A page export of a range reads only the range's pages of a PDF, and
// writes them under their numbers in the source, as the same pages of a
// whole read; a spread export still reads every page, and a range that
// holds no page fails as before.
TEST(DSConversionControllerTest, APageRangeOfAPDFReadsOnlyItsPages) {
  // An export stores its choices as settings, and this keeps them away from the user's own.
  ardix::testing::ScopedConfigurationHome home;
  TemporaryDirectory folder;
  const fs::path pdf = folder.path() / "Bars.pdf";
  writeFile(pdf, barsPDF(5));
  struct Case {
    // -1 leaves the option unset, which preparePageRange also takes as no bound on that side.
    int64_t from, to;
    bool spreads;
    std::set<std::string> files;
    int64_t spreadsRead;
  };
  // A start of 0 is raised to 1, and an end past the last page is cut by the document, so 5..9
  // gives page 5 alone. 6..7 and 4..2 hold no page and must fail. The spread export of 2..3 writes
  // two files but reads all five pages, since its files are numbered by spread.
  const Case cases[] = {
      {3, 4, false, {"Bars_pg3.png", "Bars_pg4.png"}, 2},
      {4, -1, false, {"Bars_pg4.png", "Bars_pg5.png"}, 2},
      {-1, 2, false, {"Bars_pg1.png", "Bars_pg2.png"}, 2},
      {0, 1, false, {"Bars_pg1.png"}, 1},
      {5, 9, false, {"Bars_pg5.png"}, 1},
      {6, 7, false, {}, 0},
      {4, 2, false, {}, 0},
      {2, 3, true, {"Bars_sprd2.png", "Bars_sprd3.png"}, 5},
  };
  auto exportRange = [&](const Case &test, const fs::path &out, int64_t *spreadsRead) {
    DSConversionOptions options;
    if (test.from != -1) options.set("rangeFrom", test.from);
    if (test.to != -1) options.set("rangeTo", test.to);
    if (test.spreads) options.set("exportSpreads", int64_t{1});
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
        pdf.string(), out.string(), ConversionTypePNG, options, &delegate));
    controller->prepareConversion();
    *spreadsRead = controller->vkDocument() != nullptr
                       ? controller->vkDocument()->dataRec->spreads->count()
                       : 0;
    // The count is that of the source, not of the pages read: a range of 3..4 reads two spreads
    // and still reports five pages. It holds for the failing ranges as well.
    EXPECT_EQ(controller->pageCount(), 5);
    controller->dispose();
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this lambda has to
    // return one. If no callback came, the Canceled returned below matches neither outcome the
    // test expects.
    EXPECT_EQ(delegate.terminals.size(), 1u);
    return delegate.terminals.empty() ? TerminalCallback::Canceled : delegate.terminals[0].kind;
  };
  const fs::path whole = folder.path() / "whole";
  int64_t wholeSpreads = 0;
  // The export without bounds is the reference: its page files are compared byte for byte with
  // those of each range.
  ASSERT_EQ(exportRange({-1, -1, false, {}, 0}, whole, &wholeSpreads), TerminalCallback::Finished);
  ASSERT_EQ(wholeSpreads, 5);
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.from) + ".." + std::to_string(test.to) +
                 (test.spreads ? " spreads" : ""));
    const fs::path out = folder.path() / "range";
    // The cases share one folder, so files left by the case before would show up in the set of
    // names.
    fs::remove_all(out);
    int64_t spreadsRead = 0;
    const auto outcome = exportRange(test, out, &spreadsRead);
    EXPECT_EQ(outcome, test.files.empty() ? TerminalCallback::FinishedWithError
                                          : TerminalCallback::Finished);
    EXPECT_EQ(namesIn(out), test.files);
    // A range that holds no page is not held to a number of spreads: 4..2 sets no limits on the
    // reader at all, since preparePageRange leaves before doing so.
    if (!test.files.empty()) {
      EXPECT_EQ(spreadsRead, test.spreadsRead);
    }
    for (const std::string &name : test.files) {
      // The reference run wrote page files only, so a spread export has nothing there to compare
      // with.
      if (!test.spreads) EXPECT_EQ(fileText(out / name), fileText(whole / name)) << name;
    }
  }
}

// The types are given as bare numbers, so renumbering the enumeration fails here even if the names
// stay the same. Numbers without an output must give "Unknown", including a negative one.
TEST(DSConversionControllerTest, FileExtensionsOfTheConversionTypes) {
  const std::pair<int32_t, const char *> cases[] = {
      {0, "idml"},  {1, "pdf"},     {4, "tiff"},    {5, "png"},      {6, "jpg"},      {7, "gif"},
      {11, "json"}, {12, "txt"},    {13, "txt"},    {14, "txt"},     {15, "rtf"},     {16, "docx"},
      {17, "html"}, {2, "Unknown"}, {9, "Unknown"}, {18, "Unknown"}, {-1, "Unknown"},
  };
  for (const auto &[type, extension] : cases) {
    EXPECT_EQ(
        DSConversionController::fileExtensionForConversionType(static_cast<ConversionType>(type)),
        extension)
        << type;
  }
}

// Several reading stages share a status. A missing file, text without a signature, a FIFO and a
// folder all end as a stream error, while a source that is recognised but yields no document ends
// as kDSStatusCannotRead.
TEST(DSConversionControllerTest, FilesThatCannotBeReadEndWithTheReadingStatus) {
  TemporaryDirectory folder;
  const fs::path text = folder.path() / "notes.pdf";
  writeFile(text, "plain words, no signature");
  const fs::path png = folder.path() / "picture.png";
  // The eight bytes are the PNG signature, enough for the file to be recognised as an image but
  // with no chunk after it to read.
  writeFile(png, std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
  const fs::path damaged = folder.path() / "damaged.pdf";
  writeFile(damaged, "%PDF-1.4\nnothing of a PDF follows\n");
  // A FIFO nobody writes to would block the read for ever.
  const fs::path fifo = folder.path() / "fifo.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const std::pair<std::string, int64_t> cases[] = {
      {"", kDSStatusFilePathError},
      {(folder.path() / "missing.pdf").string(), kDSStatusFileStreamError},
      {text.string(), kDSStatusFileStreamError},
      {png.string(), kDSStatusCannotRead},  // the image reader reads no picture in it
      {damaged.string(), kDSStatusCannotRead},
      {fifo.string(), kDSStatusFileStreamError},
      {folder.path().string(), kDSStatusFileStreamError},
  };
  for (const auto &[source, status] : cases) {
    SCOPED_TRACE(source);
    RecordingConversionDelegate delegate;
    convertFile(delegate, source, (folder.path() / "out").string(), ConversionTypeIDML);
    expectOneError(delegate, status);
    // Even an empty path gets the first progress report, 0 percent with the preparing text. The
    // ASSERT is needed because front() on an empty vector is undefined.
    ASSERT_FALSE(delegate.percents.empty());
    EXPECT_EQ(delegate.percents.front(), 0u);
    EXPECT_EQ(delegate.texts.front(), kDSPreparingDocumentText);
    // The destination must not be created before the source has been read, or a failed conversion
    // would leave an empty folder behind.
    EXPECT_FALSE(fs::exists(folder.path() / "out"));
  }
}

// A picture whose header reads but whose pixels do not decode cannot be
// re-encoded: the source cannot be read, which is what the failure says.
TEST(DSConversionControllerTest, AnImageWhosePixelsDoNotDecodeFailsAsUnreadable) {
  TemporaryDirectory folder;
  ardix::platform::BitmapImage image;
  ASSERT_TRUE(ardix::platform::AllocateImage(&image, 40, 30));
  // The cast keeps the low eight bits, so the values run on in steps of 7 and wrap: index 37 gives
  // 259, stored as 3.
  for (size_t index = 0; index < image.pixels.size(); ++index)
    image.pixels[index] = static_cast<uint8_t>(index * 7);
  std::vector<uint8_t> png;
  ASSERT_TRUE(ardix::platform::EncodePNG(image, std::nullopt, &png));
  const std::string bytes(png.begin(), png.end());
  const size_t data = bytes.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  std::string damaged = bytes;
  damaged[data + 20] = static_cast<char>(damaged[data + 20] ^ 0xff);  // one byte of the pixels
  const fs::path source = folder.path() / "damaged.png";
  writeFile(source, damaged);

  for (ConversionType type : {ConversionTypePNG, ConversionTypeJPEG, ConversionTypeTIFF}) {
    SCOPED_TRACE(type);
    // Each type gets its own folder, so a file found there can only come from that conversion.
    const fs::path out = folder.path() / ("out" + std::to_string(type));
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(source.string(), out.string(), type, {}, &delegate));
    controller->prepareConversion();
    expectOneError(delegate, kDSStatusCannotRead);
    EXPECT_EQ(controller->failureText(), std::string("the image cannot be decoded"));
    // Holds both when the folder was never made and when it was made and left empty; what matters
    // is that no partial image remains.
    EXPECT_TRUE(namesIn(out).empty());
    controller->dispose();
  }
}

// Type 9 has no output, so the conversion ends right after the document step and nothing is
// written. prepareVkDocument returns early for a document it already has, and attaches its
// delegate only where no observer is set.
TEST(DSConversionControllerTest, AReadDocumentIsNotReadAgainAndKeepsItsDelegate) {
  TemporaryDirectory folder;
  ReadDocument source(folder.path() / "Brochure.pdf");
  RecordingConversionDelegate earlier;
  source.document->conversionObserver = &earlier;
  RecordingConversionDelegate delegate;
  auto controller = VKRef<DSConversionController>::adopt(
      new DSConversionController(source.document.get(), folder.path().string(),
                                 static_cast<ConversionType>(9), {}, &delegate));
  EXPECT_EQ(controller->getSource(), (folder.path() / "Brochure.pdf").string());
  controller->prepareConversion();
  expectOneError(delegate, kDSStatusUnsupportedExportType);
  // The reading text is sent just before a read starts, so its absence shows that no read took
  // place.
  EXPECT_FALSE(delegate.sawText(kDSReadingDocumentText));
  EXPECT_EQ(source.document->conversionObserver, &earlier);
}

// The same document serves every pass. The controller is declared after the delegate, so the
// test's reference to it is dropped before the delegate it points to is destroyed.
TEST(DSConversionControllerTest, TypesWithoutOutputEndWithUnsupportedExportType) {
  TemporaryDirectory folder;
  ReadDocument source(folder.path() / "Brochure.pdf");
  for (int32_t type : {2, 3, 8, 10, 18, -5}) {
    SCOPED_TRACE(type);
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(source.document.get(), folder.path().string(),
                                   static_cast<ConversionType>(type), {}, &delegate));
    controller->prepareConversion();
    expectOneError(delegate, kDSStatusUnsupportedExportType);
  }
}

TEST(DSConversionControllerTest, AFailureWithNobodyToTellSoundsTheAlert) {
  TemporaryDirectory folder;
  ReadDocument source(folder.path() / "Brochure.pdf");
  RecordingConversionDelegate delegate;
  // The alert count runs on through the whole process, so the test compares with the value at its
  // start and not with zero.
  const int64_t before = ardix::platform::BeepCount();
  auto told = VKRef<DSConversionController>::adopt(
      new DSConversionController(source.document.get(), folder.path().string(),
                                 static_cast<ConversionType>(2), {}, &delegate));
  told->prepareConversion();
  EXPECT_EQ(ardix::platform::BeepCount(), before) << "the delegate reports it";
  auto untold = VKRef<DSConversionController>::adopt(new DSConversionController(
      source.document.get(), folder.path().string(), static_cast<ConversionType>(2), {}, nullptr));
  untold->prepareConversion();
  EXPECT_EQ(ardix::platform::BeepCount(), before + 1);
}

// An export that wrote one file reports that file.
TEST(DSConversionControllerTest, PageRoadsReportTheirDestination) {
  // The export stores its choices as settings: keep them out of the user's.
  ardix::testing::ScopedConfigurationHome home;
  TemporaryDirectory folder;
  ReadDocument source(folder.path() / "Brochure.pdf");
  const fs::path out = folder.path() / "out";
  struct Case {
    ConversionType type;
    bool suppressSubfolder;
    std::string reported;
    fs::path written;
  };
  // The first two cases expect the same path: for a PDF export, suppressSubfolder changes neither
  // the file nor what is reported. The page image gets its page number even though the document
  // has one page.
  const Case cases[] = {
      {ConversionTypePDF, false, (out / "Brochure.pdf").string(), out / "Brochure.pdf"},
      {ConversionTypePDF, true, (out / "Brochure.pdf").string(), out / "Brochure.pdf"},
      {ConversionTypePNG, false, (out / "Brochure_pg1.png").string(), out / "Brochure_pg1.png"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(static_cast<int>(test.type));
    // Two cases write the same PDF, so a file left by the first would let the second pass without
    // writing.
    fs::remove_all(out);
    DSConversionOptions options;
    if (test.suppressSubfolder) options.set("suppressSubfolder", int64_t{1});
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
        source.document.get(), out.string(), test.type, options, &delegate));
    controller->prepareConversion();
    ASSERT_EQ(delegate.terminals.size(), 1u);
    EXPECT_EQ(delegate.terminals[0].kind, TerminalCallback::Finished);
    EXPECT_EQ(delegate.terminals[0].destination, test.reported);
    EXPECT_TRUE(fs::is_regular_file(test.written));
  }
}

TEST(DSConversionControllerTest, IDMLReportsThePackageWritten) {
  TemporaryDirectory folder;
  fs::create_directories(folder.path() / "out");
  struct Case {
    std::string destination;
    std::optional<std::string> layoutName;
    fs::path expected;
  };
  // The layout name already carries its brackets and is put straight after the source's stem:
  // "Brochure" and "[Layout 2]" give "Brochure[Layout 2].idml".
  const Case cases[] = {
      {(folder.path() / "out").string(), std::nullopt, folder.path() / "out" / "Brochure.idml"},
      {(folder.path() / "out").string(), "[Layout 2]",
       folder.path() / "out" / "Brochure[Layout 2].idml"},
      // A file name that differs from the source's: the package is named
      // after the source, and that file is reported.
      {(folder.path() / "out" / "New.idml").string(), std::nullopt,
       folder.path() / "out" / "Brochure.idml"},
  };
  for (const Case &conversion : cases) {
    SCOPED_TRACE(conversion.destination);
    // A write renames the document after its package: each case reads anew.
    ReadDocument source(folder.path() / "in" / "Brochure.pdf");
    // The first and the last case expect the same file, so the earlier package has to go before
    // its existence can prove anything.
    fs::remove(conversion.expected);
    DSConversionOptions options;
    if (conversion.layoutName) options.set("layoutName", *conversion.layoutName);
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
        source.document.get(), conversion.destination, ConversionTypeIDML, options, &delegate));
    controller->prepareConversion();
    ASSERT_EQ(delegate.terminals.size(), 1u);
    ASSERT_EQ(delegate.terminals[0].kind, TerminalCallback::Finished)
        << delegate.terminals[0].status;
    EXPECT_EQ(fs::path(delegate.terminals[0].destination), conversion.expected);
    EXPECT_TRUE(delegate.sawText(kDSPreparingIDMLText));
    ASSERT_TRUE(fs::exists(conversion.expected));
  }
  const std::vector<std::string> problems =
      ardix::testing::packageProblems(folder.path() / "out" / "Brochure.idml");
  // The message is built only when the expectation fails, which is when the list has an entry, so
  // front() is never called on an empty vector.
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// Counts the items of the spreads (pages, items, their children and group
// members) and those whose groups of rarely used fields were made, and keeps
// the setup groups the items other than pages hold.
struct ItemCensus {
  int items = 0;
  int withExtras = 0;
  std::set<const VKPageItemSetupRec *> setups;

  // Walks children and group members recursively. The depth limit ends the walk should an item
  // contain itself through some chain. The pages flag is not passed on, so items held by a page
  // count as ordinary items. An item reached through two lists is counted twice.
  void visit(const VKArray *list, int depth, bool pages = false) {
    if (list == nullptr || depth > 32) return;
    for (int64_t index = 0; index < list->count(); ++index) {
      const auto *item = dynamic_cast<const VKPageItem *>(list->objectAtIndex(index));
      if (item == nullptr) continue;
      ++items;
      const VKPageItemRec &record = item->record;
      // made() is asked before anything is read from these groups, so the census sees the state
      // the conversion left.
      if (record.extras.made() || record.gridData.made() || record.textWrap.made() ||
          record.contour.made() || record.dynamicTarget.made() || record.native.made() ||
          record.secondTextLink.made()) {
        ++withExtras;
      }
      // The set holds addresses, not values: items that share one setup add a single entry, and an
      // item with its own copy adds another even if the contents are equal.
      if (!pages) setups.insert(&record.setup.read());
      visit(record.childItems.get(), depth + 1);
      visit(record.groupMembers.get(), depth + 1);
    }
  }
  void visitSpreads(const VKBinaryDict *spreads) {
    for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
      const auto *spread = dynamic_cast<const VKSpread *>(spreads->objectAtIndex(index));
      if (spread == nullptr) continue;
      // The page layer holds the pages themselves, whose setups are left out of the comparison;
      // the layers below hold the other items.
      if (spread->record.pageLayer) visit(spread->record.pageLayer->record.items.get(), 0, true);
      const VKArray *layers = spread->record.itemLayers.get();
      for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
        if (const auto *items = dynamic_cast<const VKSpreadLayer *>(layers->objectAtIndex(layer))) {
          visit(items->record.items.get(), 0);
        }
      }
    }
  }
};

// Reading and writing a PDF make neither the page views' drawing state of an
// item nor the groups of fields only other readers fill (together most of an
// item's memory): the sample has text, strokes and an image, the shapes file
// stroked shapes of every kind.
TEST(DSConversionControllerTest, AConversionMakesNoDrawingStateOfItems) {
  // The sample's path is relative to the working directory, so it is found only when the test runs
  // from the folder that holds samples. A source that does not exist is passed over by the loop.
  std::vector<fs::path> sources = {
      fs::absolute("samples/sample.pdf"),
      ardix::testing::corpusFile("pdf/idml-to-pdf-shapes-expected.pdf")};
  for (const fs::path &source : sources) {
    if (!fs::exists(source)) continue;
    SCOPED_TRACE(source.string());
    TemporaryDirectory folder;
    // A counter shared by all items, so only its change during the conversion says anything.
    const int64_t made = VKPageItem::drawingStatesMade();
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
        source.string(), folder.path().string(), ConversionTypeIDML, {}, &delegate));
    controller->prepareConversion();
    ASSERT_EQ(delegate.terminals.size(), 1u);
    ASSERT_EQ(delegate.terminals[0].kind, TerminalCallback::Finished)
        << delegate.terminals[0].status;
    EXPECT_EQ(VKPageItem::drawingStatesMade(), made);
    // The document is still held after a successful conversion. The census has to be taken here,
    // ahead of dispose.
    ASSERT_NE(controller->vkDocument(), nullptr);
    ItemCensus census;
    census.visitSpreads(controller->vkDocument()->spreads());
    census.visitSpreads(controller->vkDocument()->masterSpreads());
    // Without this, a walk that found no items would satisfy the zero expected on the next line.
    EXPECT_GT(census.items, 3);
    EXPECT_EQ(census.withExtras, 0);
    EXPECT_EQ(census.setups.size(), 1u) << "items share the document's setup";
    controller->dispose();
  }
}

// A name given as an option is refused when it contains a separator, unlike the names read from a
// project, where chooseLayout replaces each separator with "_". The refusal comes before any
// output, so the folder is not created.
TEST(DSConversionControllerTest, ALayoutNameThatNamesAnotherFolderIsRefused) {
  TemporaryDirectory folder;
  ReadDocument source(folder.path() / "Brochure.pdf");
  for (const char *name : {"../escape", "a/b", "a\\b"}) {
    DSConversionOptions options;
    options.set("layoutName", std::string(name));
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(source.document.get(), (folder.path() / "out").string(),
                                   ConversionTypeIDML, options, &delegate));
    controller->prepareConversion();
    expectOneError(delegate, kDSStatusInvalidName);
    EXPECT_FALSE(fs::exists(folder.path() / "out"));
  }
}

TEST(DSConversionControllerTest, CancellingWhileWritingLeavesNoPackage) {
  TemporaryDirectory folder;
  ReadDocument source(folder.path() / "Brochure.pdf");
  RecordingConversionDelegate delegate;
  delegate.cancelRequested = true;
  auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
      source.document.get(), (folder.path() / "out").string(), ConversionTypeIDML, {}, &delegate));
  controller->cancelConversion();
  EXPECT_TRUE(controller->isCanceling());
  // prepareVkDocument gives a document the controller's delegate only if its observer is null, so
  // it is cleared here for the delegate to take the place.
  source.document->conversionObserver = nullptr;
  controller->prepareConversion();
  // The request does not outlast the conversion it ended.
  EXPECT_FALSE(controller->isCanceling());
  ASSERT_EQ(delegate.terminals.size(), 1u);
  EXPECT_EQ(delegate.terminals[0].kind, TerminalCallback::Canceled);
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "Brochure.idml"));
}

// The reading text shows that the cancel took effect after the read had begun. The type stays set
// because it is stored when the file is recognised, while discardReader has let go of the
// half-read document.
TEST(DSConversionControllerTest, CancellingWhileReadingEndsCancelled) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  TemporaryDirectory folder;
  RecordingConversionDelegate delegate;
  delegate.cancelRequested = true;
  auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
      pdf.string(), (folder.path() / "out").string(), ConversionTypeIDML, {}, &delegate));
  controller->prepareConversion();
  ASSERT_EQ(delegate.terminals.size(), 1u);
  EXPECT_EQ(delegate.terminals[0].kind, TerminalCallback::Canceled);
  EXPECT_TRUE(delegate.sawText(kDSReadingDocumentText));
  EXPECT_EQ(controller->documentType(), static_cast<uint32_t>(kVKDocumentTypePDF));
  EXPECT_EQ(controller->vkDocument(), nullptr);
}

// The password provider notes that it was asked, sends the text and returns false, which stops the
// reader. prepareVkDocument then reports the stopped read as kDSStatusEncryptionError and not as a
// cancel, so one error callback is expected.
TEST(DSConversionControllerTest, APDFThatNeedsAPasswordFailsSayingSo) {
  const fs::path pdf =
      ardix::testing::corpusFile("pdf/sample-files-libreoffice-writer-password.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  TemporaryDirectory folder;
  RecordingConversionDelegate delegate;
  convertFile(delegate, pdf.string(), (folder.path() / "out").string(), ConversionTypeIDML);
  ASSERT_EQ(delegate.terminals.size(), 1u);
  EXPECT_EQ(delegate.terminals[0].kind, TerminalCallback::FinishedWithError);
  EXPECT_EQ(delegate.terminals[0].status, kDSStatusEncryptionError);
  EXPECT_TRUE(delegate.sawText(kDSPasswordNeededText));
}

}  // namespace

namespace {

// The layout step on its own: a controller made from a path, before any
// reading, chooses among the names it is given.
class LayoutChoosingController : public DSConversionController {
 public:
  using DSConversionController::chooseLayout;
  using DSConversionController::DSConversionController;
};

// chooseLayout drops its own reference to each extra controller at the end of the loop pass, so
// the delegate has to retain the ones it wants to look at later. The layout name arrives as a
// plain pointer and is copied into a string.
class LayoutRecordingDelegate : public RecordingConversionDelegate {
 public:
  bool queueAdditionalConversion(DSConversionController *controller) override {
    offered.push_back(VKRef<DSConversionController>::retain(controller));
    return true;
  }
  void setLayoutName(const char *name) override { layoutNames.emplace_back(name); }
  std::vector<VKRef<DSConversionController>> offered;
  std::vector<std::string> layoutNames;
};

}  // namespace

TEST(DSConversionControllerTest, TheLayoutStepChoosesOneLayoutAndOffersTheOthers) {
  const std::vector<std::string> names = {"A", "B", "C"};
  struct Case {
    const char *label;
    std::optional<int64_t> layoutIndex, allLayouts;
    const char *chosen;
    std::vector<int64_t> offeredIndexes;
  };
  // A controller without a read project has no current layout: "AllLayouts"
  // then starts from the first.
  for (const Case &test :
       {Case{"neither", {}, {}, "A", {}}, Case{"index 2", 2, {}, "C", {}},
        Case{"index wins", 2, 1, "C", {}}, Case{"all layouts", {}, 1, "A", {1, 2}}}) {
    SCOPED_TRACE(test.label);
    DSConversionOptions options;
    if (test.layoutIndex) options.set("layoutIndex", *test.layoutIndex);
    if (test.allLayouts) options.set("AllLayouts", *test.allLayouts);
    LayoutRecordingDelegate delegate;
    // The source need not exist: chooseLayout uses the path only as text, taking the stem "Name"
    // for the destination.
    auto controller = VKRef<LayoutChoosingController>::adopt(new LayoutChoosingController(
        "/in/Name.qxp", "/out", ConversionTypeIDML, options, &delegate));
    EXPECT_EQ(controller->chooseLayout(names), 0);
    // The destination is built from folder, stem and layout, so index 2 gives "/out/Name[C]".
    EXPECT_EQ(controller->getDestination(), std::string("/out/Name[") + test.chosen + "]");
    ASSERT_EQ(delegate.layoutNames.size(), 1u);
    EXPECT_EQ(delegate.layoutNames[0], test.chosen);
    // Only "all layouts" offers others: it keeps index 0 and queues 1 and 2. With both options
    // set, layoutIndex is looked at first and AllLayouts has no effect.
    ASSERT_EQ(delegate.offered.size(), test.offeredIndexes.size());
    for (size_t at = 0; at < delegate.offered.size(); ++at) {
      DSConversionController *extra = delegate.offered[at].get();
      const int64_t index = test.offeredIndexes[at];
      // The extras get the folder as it was before this controller added its own layout to it.
      // Were the changed path passed on, each would nest its output under "/out/Name[A]".
      EXPECT_EQ(extra->getDestination(), "/out");
      EXPECT_EQ(extra->getSource(), "/in/Name.qxp");
      EXPECT_EQ(extra->options().integer("layoutIndex"), index);
      EXPECT_FALSE(extra->options().contains("AllLayouts"));
      EXPECT_EQ(extra->options().text("layoutName"), "[" + names[static_cast<size_t>(index)] + "]");
    }
    // chooseLayout writes layoutName into the controller's own options only on the AllLayouts
    // road; with an explicit index they stay as they were given.
    if (test.allLayouts && !test.layoutIndex) {
      EXPECT_EQ(controller->options().text("layoutName"), std::string("[") + test.chosen + "]");
    }
    // Choosing a layout is a step within a conversion and must not end it.
    EXPECT_TRUE(delegate.terminals.empty());
  }

  // An index that names no layout is refused.
  DSConversionOptions outside;
  // Three names make 0 to 2 valid, so 3 is the first index past the end.
  outside.set("layoutIndex", int64_t{3});
  LayoutRecordingDelegate refused;
  auto controller = VKRef<LayoutChoosingController>::adopt(
      new LayoutChoosingController("/in/Name.qxp", "/out", ConversionTypeIDML, outside, &refused));
  EXPECT_EQ(controller->chooseLayout(names), kDSStatusInvalidName);
  // The index is checked before the destination is changed, so a refusal leaves the path as it
  // was.
  EXPECT_EQ(controller->getDestination(), "/out");
}

// Each separator becomes "_" and the dots stay: "../../../etc/x" turns into ".._.._.._etc_x", a
// single path component. The same replacement goes into the controller's own layoutName and into
// that of the queued layout.
TEST(DSConversionControllerTest, ALayoutNameFromTheFileStaysInsideTheDestination) {
  const std::vector<std::string> names = {"../../../etc/x", "Print/Web\\2"};
  DSConversionOptions options;
  options.set("AllLayouts", int64_t{1});
  LayoutRecordingDelegate delegate;
  auto controller = VKRef<LayoutChoosingController>::adopt(
      new LayoutChoosingController("/in/Name.qxp", "/out", ConversionTypeIDML, options, &delegate));
  EXPECT_EQ(controller->chooseLayout(names), 0);
  EXPECT_EQ(controller->getDestination(), "/out/Name[.._.._.._etc_x]");
  EXPECT_EQ(controller->options().text("layoutName"), "[.._.._.._etc_x]");
  ASSERT_EQ(delegate.offered.size(), 1u);
  EXPECT_EQ(delegate.offered[0]->options().text("layoutName"), "[Print_Web_2]");
  // The layout is still named as the project names it.
  ASSERT_EQ(delegate.layoutNames.size(), 1u);
  EXPECT_EQ(delegate.layoutNames[0], "../../../etc/x");
}
