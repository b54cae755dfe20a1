/*
 * Runs the page exporter and the whole conversion over small documents built in memory, plus two
 * sample files, and judges them by what lands on disk: file names, decoded pixels, raw bytes and
 * status codes. The usual path is to build a document, build its master and spread view trees,
 * hand both trees to an exporter, export into a temporary folder and read the files back. Items,
 * pages and master links are set up before the trees are built, because the trees are made from
 * the document as it stands then. Tests of the conversion controller go one level higher and watch
 * a recording delegate for the one terminal callback that ends a run. Letter pages at 72 dpi give
 * one pixel per point, so a document coordinate can be used directly as a pixel position.
 */
#include "bridge/conversion/VKExportObj.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "bridge/session/DSDocumentSession.h"
#include "engine/images/VKImage.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/text/VKStory.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "views/DVPageViews.h"
#include "views/VKViewBuilder.h"
#include "views/testing/ViewTestDocument.h"

// Every test keeps the settings the export stores (its kind and flags) in a
// configuration folder of its own.

namespace {

using ardix::platform::BitmapImage;
using view_test::Document;
using Pixel = std::array<int, 3>;

// Colours are compared exactly and without alpha. That works because the images sampled with at()
// come from PNG files, which lose nothing.
constexpr Pixel kWhite{255, 255, 255};
constexpr Pixel kRed{255, 0, 0};
constexpr Pixel kBlue{0, 0, 255};

// A file that can't be opened yields an empty vector instead of an error, so a missing export
// shows up later as a failed decode or a failed emptiness check.
std::vector<uint8_t> fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads four bytes per pixel and drops the fourth. Fractions are cut off, not rounded, and nothing
// checks the bounds, so the caller must pick a point inside the image.
Pixel at(const BitmapImage &image, double x, double y) {
  const uint8_t *pixel = image.row(static_cast<int32_t>(y)) + 4 * static_cast<int32_t>(x);
  return {pixel[0], pixel[1], pixel[2]};
}

// A fresh folder for one test's output, removed afterwards.
struct Folder {
  std::filesystem::path path;
  explicit Folder(const char *name) {
    // The process id keeps test programs running at the same time apart. Within one process the
    // name alone tells folders apart, so two Folder objects alive together need different names,
    // or the second would erase the first one's files.
    path = std::filesystem::temp_directory_path() /
           (std::string("export_test_") + name + "_" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left, since leftover files
    // would both show up in names() and push exports to numbered names.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  // Lists the top level only, with folders and symbolic links counted like files. The set sorts
  // the names, so the order in which the directory is read doesn't matter.
  std::set<std::string> names() const {
    std::set<std::string> result;
    for (const auto &entry : std::filesystem::directory_iterator(path))
      result.insert(entry.path().filename().string());
    return result;
  }
};

// A document with its view trees, and an exporter over it.
struct Exported {
  // Holding the references here keeps the document and both trees alive while an exporter made
  // below works with them. Both trees stay empty until buildViews runs, so it must come before
  // exporter() or page().
  VKRef<Document> document;
  VKRef<DVDocumentView> masters;
  VKRef<DVDocumentView> spreads;

  explicit Exported(VKRef<Document> built) : document(std::move(built)) {}
  // Builds one tree for the master spreads and one for the ordinary spreads. The builder's result
  // is adopted, so its reference is taken over and not counted twice.
  void buildViews() {
    masters = VKRef<DVDocumentView>::adopt(
        VKBuildDocumentViews(document.get(), document->dataRec->masterSpreads, false));
    spreads = VKRef<DVDocumentView>::adopt(
        VKBuildDocumentViews(document.get(), document->dataRec->spreads, false));
    // Ties the spread tree to the master tree. The masters therefore have to exist first.
    spreads->mMasterPagesView = masters;
  }
  // Leaves the page range at the exporter's defaults, which cover the whole document; a test that
  // wants fewer pages sets rangeFrom and rangeTo itself.
  VKRef<VKExportObj> exporter(int32_t kind, uint16_t flags, const std::filesystem::path &folder) {
    auto made = VKRef<VKExportObj>::adopt(new VKExportObj());
    made->document = document.get();
    made->spreadDict = document->dataRec->spreads;
    made->masterPagesView = masters.get();
    made->pagesView = spreads.get();
    made->kind = kind;
    made->flags = flags;
    made->destination = VKRef<VKFilePath>::adopt(new VKFilePath(folder.string(), true, false));
    return made;
  }
  // The PNG of one page exported at 72 dpi.
  BitmapImage page(int32_t number, const std::filesystem::path &folder) {
    auto made = exporter(kVKExportPNG, 0, folder);
    // Equal bounds select a single page. The number is the page's own pageNumber, not its
    // position: a document whose only pages are numbered 2 and 3 is asked for 2 and 3.
    made->rangeFrom = made->rangeTo = number;
    // EXPECT and not ASSERT, because the fatal gtest macros return without a value and can't be
    // used in a function that returns an image.
    EXPECT_EQ(made->exportDocument(), 0);
    // Taken away once read, so that the next export of the page gets its name.
    const std::filesystem::path file = folder / ("Untitled-1_pg" + std::to_string(number) + ".png");
    const std::vector<uint8_t> bytes = fileBytes(file);
    std::filesystem::remove(file);
    BitmapImage image;
    EXPECT_TRUE(ardix::platform::DecodePNG(bytes.data(), bytes.size(), &image));
    return image;
  }
};

// Spreads of 1, 2 and 2 facing pages numbered 1 to 5, a red square on each
// first page.
VKRef<Document> facingDocument() {
  // The spreads come out as page 1, pages 2 and 3, and pages 4 and 5, so page mode and spread mode
  // give different file counts and numbers.
  auto document = VKRef<Document>::adopt(new Document());
  document->dataRec->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  int32_t number = 1;
  for (int pages : {1, 2, 2}) {
    // Page numbers are written by hand and run on across spreads; file names and ranges depend on
    // them.
    VKSpread *spread = document->addSpread(pages);
    for (int index = 0; index < pages; ++index)
      Document::page(spread, index)->record.pageNumber = number++;
    // The square covers 100 to 150 points both ways on the spread's first page, so (125, 125) is
    // its centre and the second page of a spread stays blank there.
    Document::setColor(document->addRect(spread, 100, 100, 50, 50), kFillColorID, Document::kRed);
  }
  // Set by hand to match the pages made above: 1 + 2 + 2.
  document->dataRec->pageCount = 5;
  return document;
}

TEST(PageExport, ADocumentWithoutFileIsNamedByItsNumber) {
  auto document = VKRef<Document>::adopt(new Document());
  EXPECT_EQ(VKExportObj::baseNameOf(document.get()), "Untitled-1");
  // The second call must see the new number, so the name is worked out from the document at each
  // call and not remembered.
  document->dataRec->documentNumber = 3;
  EXPECT_EQ(VKExportObj::baseNameOf(document.get()), "Untitled-3");
}

TEST(PageExport, FileNamesFollowRangesInPageAndSpreadMode) {
  ardix::testing::ScopedConfigurationHome home;
  struct Case {
    uint16_t flags;
    int32_t from, to;
    std::set<std::string> files;
    int32_t total;
  };
  // Ranges count pages even in spread mode: 4 to 5 lies on the third spread and 3 alone on the
  // second, which is exported whole. The total follows the bounds asked for and not the files: 4
  // to 5 gives 2 for one file, and 4 to 2 gives 2 - 4 + 1 = -1. With both bounds at -1 everything
  // is exported and the total counts the pages or spreads. From -5 to INT32_MAX the plain sum
  // would be 2147483653, beyond 32 bits, and INT32_MAX is expected.
  const Case cases[] = {
      {0, 2, 3, {"Untitled-1_pg2.png", "Untitled-1_pg3.png"}, 2},
      {kVKExportSpreads, 4, 5, {"Untitled-1_sprd3.png"}, 2},
      {kVKExportSpreads, 3, 3, {"Untitled-1_sprd2.png"}, 1},
      {kVKExportSpreads,
       -1,
       -1,
       {"Untitled-1_sprd1.png", "Untitled-1_sprd2.png", "Untitled-1_sprd3.png"},
       3},
      {0,
       -1,
       -1,
       {"Untitled-1_pg1.png", "Untitled-1_pg2.png", "Untitled-1_pg3.png", "Untitled-1_pg4.png",
        "Untitled-1_pg5.png"},
       5},
      // Bounds as the options give them, unchecked.
      {kVKExportSpreads,
       -5,
       INT32_MAX,
       {"Untitled-1_sprd1.png", "Untitled-1_sprd2.png", "Untitled-1_sprd3.png"},
       INT32_MAX},
      {0, 4, 2, {}, -1},  // no page: a failure, not an empty success
  };
  Exported fixture(facingDocument());
  fixture.buildViews();
  for (const Case &test : cases) {
    // Each case gets an emptied folder. Files of the case before would otherwise still hold their
    // names, and the exporter would step aside to numbered ones.
    Folder folder("names");
    auto exporter = fixture.exporter(kVKExportPNG, test.flags, folder.path);
    exporter->rangeFrom = test.from;
    exporter->rangeTo = test.to;
    // An empty set of expected files stands for a run that must report failure.
    EXPECT_EQ(exporter->exportDocument(), test.files.empty() ? kVKExportFailed : 0);
    EXPECT_EQ(folder.names(), test.files) << test.from << "-" << test.to << " flags " << test.flags;
    EXPECT_EQ(exporter->total, test.total);
  }
  // A spread of two pages is one image two pages wide, with each page's
  // square where it lies.
  Folder folder("spread");
  auto exporter = fixture.exporter(kVKExportPNG, kVKExportSpreads, folder.path);
  // Page 2 is the left page of the second spread, so asking for it alone still brings in page 3
  // beside it.
  exporter->rangeFrom = exporter->rangeTo = 2;
  ASSERT_EQ(exporter->exportDocument(), 0);
  const std::vector<uint8_t> bytes = fileBytes(folder.path / "Untitled-1_sprd2.png");
  BitmapImage image;
  ASSERT_TRUE(ardix::platform::DecodePNG(bytes.data(), bytes.size(), &image));
  // Two Letter pages side by side at 72 dpi: 2 x 612 = 1224 wide and 792 high.
  EXPECT_EQ(image.width, 1224);
  EXPECT_EQ(image.height, 792);
  EXPECT_EQ(at(image, 125, 125), kRed);
  EXPECT_EQ(at(image, 612 + 125, 125), kWhite) << "the square lies on the left page only";
}

// A large page drawn a band of rows at a time writes the file of the page
// drawn whole; a transparent page is drawn whole.
TEST(PageExport, PagesDrawnInBandsHaveTheBytesOfPagesDrawnWhole) {
  ardix::testing::ScopedConfigurationHome home;
  Exported fixture(facingDocument());
  fixture.buildViews();
  for (const int32_t kind : {int32_t{kVKExportPNG}, int32_t{kVKExportJPEG}}) {
    // The transparent setting is run for JPEG as well as PNG, so both kinds pass through the
    // whole-page path and the band path settings.
    for (const uint16_t flags : {uint16_t{0}, uint16_t{kVKExportTransparentBackground}}) {
      SCOPED_TRACE(std::to_string(kind) + " flags " + std::to_string(flags));
      std::vector<uint8_t> files[2];
      // The flag doubles as the index into files: 0 holds the page drawn whole, 1 the page drawn
      // under the band settings.
      for (const bool banded : {false, true}) {
        Folder folder(banded ? "banded" : "whole");
        auto exporter = fixture.exporter(kind, flags, folder.path);
        exporter->rangeFrom = exporter->rangeTo = 1;
        exporter->resolution = 150;
        // 1275 x 1650 pixels: about 8 MiB, in bands of 37 rows.
        exporter->bandedPageBytes = banded ? (int64_t{1} << 20) : INT64_MAX;
        // Room for 37 rows of 1275 four-byte pixels. 1650 isn't a multiple of 37: 44 full bands
        // cover 1628 rows and a last band of 22 remains, so a short final band is covered too.
        exporter->pageBandBytes = 1275 * 4 * 37;
        ASSERT_EQ(exporter->exportDocument(), 0);
        // extensionForKind returns the extension with its dot, so it is joined to the name
        // directly.
        files[banded] = fileBytes(
            folder.path / (std::string("Untitled-1_pg1") + VKExportObj::extensionForKind(kind)));
        ASSERT_FALSE(files[banded].empty());
      }
      EXPECT_TRUE(files[0] == files[1]);
    }
  }
}

TEST(PageExport, SinglePDFHoldsEveryPageAndSeparateFilesOneEach) {
  ardix::testing::ScopedConfigurationHome home;
  Exported fixture(facingDocument());
  fixture.buildViews();
  Folder single("single");
  // Without the separate-files flag all pages go into one PDF, whose name carries no page or
  // spread number.
  auto exporter = fixture.exporter(kVKExportPDF, 0, single.path);
  ASSERT_EQ(exporter->exportDocument(), 0);
  EXPECT_EQ(single.names(), (std::set<std::string>{"Untitled-1.pdf"}));
  const std::vector<uint8_t> pdf = fileBytes(single.path / "Untitled-1.pdf");
  const std::string text(pdf.begin(), pdf.end());
  EXPECT_EQ(text.compare(0, 5, "%PDF-"), 0);
  // Searches the raw bytes of the file, so it finds the text only as long as the PDF stores it
  // uncompressed and in a plain one-byte encoding.
  EXPECT_NE(text.find("Norvane"), std::string::npos) << "the creator";
  // Each page's five boxes are its rectangle at the origin, as pdfinfo reads
  // them.
  if (!ardix::testing::toolOutput("command -v pdfinfo").empty()) {
    std::map<int, std::map<std::string, std::array<double, 4>>> pages;
    // Giving a page range makes pdfinfo print the boxes page by page, on lines that start with the
    // page number, instead of one set for the document.
    std::istringstream lines(ardix::testing::toolOutput(
        "pdfinfo -box -f 1 -l 5 '" + (single.path / "Untitled-1.pdf").string() + "'"));
    std::string line;
    while (std::getline(lines, line)) {
      int page = 0;
      char name[16] = {};
      std::array<double, 4> box{};
      // Only a full match of six values counts. A line like "Page 1 size: 612 x 792 pts" stops at
      // the x after three values and is passed over. The width of 15 leaves room in name for the
      // closing zero.
      if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &page, name, &box[0],
                      &box[1], &box[2], &box[3]) == 6)
        pages[page][name] = box;
    }
    ASSERT_EQ(pages.size(), 5u);
    for (const auto &[page, boxes] : pages) {
      SCOPED_TRACE(page);
      ASSERT_EQ(boxes.count("MediaBox"), 1u);
      const std::array<double, 4> &media = boxes.at("MediaBox");
      EXPECT_EQ(media[0], 0);
      EXPECT_EQ(media[1], 0);
      EXPECT_GT(media[2], 0);
      // The other four boxes are compared with the media box itself, so the check holds for
      // whatever size the page has.
      for (const char *name : {"CropBox", "BleedBox", "TrimBox", "ArtBox"}) {
        ASSERT_EQ(boxes.count(name), 1u) << name;
        EXPECT_EQ(boxes.at(name), media) << name;
      }
    }
  }

  Folder separate("separate");
  // With both flags set the unit of a file is the spread: five pages on three spreads give three
  // PDFs.
  exporter =
      fixture.exporter(kVKExportPDF, kVKExportSeparateFiles | kVKExportSpreads, separate.path);
  ASSERT_EQ(exporter->exportDocument(), 0);
  EXPECT_EQ(separate.names(), (std::set<std::string>{"Untitled-1_sprd1.pdf", "Untitled-1_sprd2.pdf",
                                                     "Untitled-1_sprd3.pdf"}));
}

TEST(PageExport, ResolutionIsCappedAndOversizedPagesWriteNothing) {
  ardix::testing::ScopedConfigurationHome home;
  Exported fixture(facingDocument());
  fixture.buildViews();
  Folder folder("resolution");
  auto exporter = fixture.exporter(kVKExportTIFF, 0, folder.path);
  exporter->rangeFrom = exporter->rangeTo = 1;
  exporter->resolution = 144;
  // The cap wins over the 144 dpi asked for, so the page comes out at 612 x 100 / 72 = 850 by 792
  // x 100 / 72 = 1100 pixels.
  exporter->maxResolution = 100;
  ASSERT_EQ(exporter->exportDocument(), 0);
  const std::vector<uint8_t> bytes = fileBytes(folder.path / "Untitled-1_pg1.tif");
  BitmapImage image;
  ASSERT_TRUE(ardix::platform::DecodeTIFF(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(image.width, 850);
  EXPECT_EQ(image.height, 1100);
  // The file must also state the capped resolution, or a reader would show the page at the wrong
  // physical size.
  EXPECT_NEAR(image.horizontalResolution, 100, 0.01);

  // 2400 dpi of a Letter page is over two gigabytes of pixels.
  Folder large("large");
  exporter = fixture.exporter(kVKExportPNG, 0, large.path);
  // The page would be 20400 x 26400 pixels; at four bytes each that is 2,154,240,000 bytes, just
  // over the 2,147,483,647 a signed 32-bit number holds.
  exporter->resolution = 2400;
  EXPECT_EQ(exporter->exportDocument(), kVKExportFailed);
  // The failure must come without a partial or empty file left in the folder.
  EXPECT_TRUE(large.names().empty());
}

// A page never replaces what has its name, a folder or a symbolic link
// included: it takes the next free numbered name, and the exporter lists
// the files as written.
TEST(PageExport, FilesNeverReplaceWhatHasTheirName) {
  ardix::testing::ScopedConfigurationHome home;
  Exported fixture(facingDocument());
  fixture.buildViews();
  Folder folder("replace");
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the export starts.
  std::ofstream(folder.path / "Untitled-1_pg1.png") << "an older file";
  std::filesystem::create_directory(folder.path / "Untitled-1_pg2.png");
  // The link points at nothing. A check that follows links would call the name free, and writing
  // through it would create the target, so the exporter has to notice the link itself.
  std::filesystem::create_symlink(folder.path / "nowhere", folder.path / "Untitled-1_pg3.png");
  auto exporter = fixture.exporter(kVKExportPNG, 0, folder.path);
  exporter->rangeFrom = 1;
  exporter->rangeTo = 3;
  EXPECT_EQ(exporter->exportDocument(), 0);
  EXPECT_EQ(
      fileBytes(folder.path / "Untitled-1_pg1.png"),
      std::vector<uint8_t>({'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'f', 'i', 'l', 'e'}));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path / "Untitled-1_pg2.png"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path / "Untitled-1_pg3.png"));
  // The list is in page order and holds the names really used, here the ones with _1 added.
  const std::vector<std::string> written = exporter->writtenFiles();
  ASSERT_EQ(written.size(), 3u);
  for (int page = 1; page <= 3; ++page) {
    const std::filesystem::path file =
        folder.path / ("Untitled-1_pg" + std::to_string(page) + "_1.png");
    EXPECT_EQ(written[page - 1], file.string());
    const std::vector<uint8_t> bytes = fileBytes(file);
    BitmapImage image;
    EXPECT_TRUE(ardix::platform::DecodePNG(bytes.data(), bytes.size(), &image)) << page;
  }
  // Three older entries and three new files. The count also shows that nothing was written through
  // the link, since its target would be a seventh entry.
  EXPECT_EQ(folder.names().size(), 6u) << "no temporary file is left";
}

// Cancels once the export sends a progress text that starts with the mark.
class CancelAtText : public ardix::testing::RecordingConversionDelegate {
 public:
  explicit CancelAtText(std::string mark) : mark_(std::move(mark)) {}
  void conversionProgressUpdateText(const char *text) override {
    // The base class still records the text, so the delegate can be inspected like a plain
    // recording one.
    RecordingConversionDelegate::conversionProgressUpdateText(text);
    // Matches the start of the text only, so a mark can stop before the page total. The request is
    // just a flag; the export acts on it when it next looks.
    if (std::string(text).rfind(mark_, 0) == 0) cancelRequested = true;
  }

 private:
  std::string mark_;
};

// The output of the table whose files carry the extension.
ConversionType outputWithExtension(const std::string &extension) {
  for (const DSWriterDescriptor &writer : DSWriterDescriptors()) {
    if (writer.extension == extension) return writer.type;
  }
  // Marks the calling test as failed but doesn't end it; the type returned below only gives the
  // function a value.
  ADD_FAILURE() << "no output writes " << extension;
  return ConversionTypeIDML;
}

TEST(PageExport, CancelDuringThirdPage) {
  ardix::testing::ScopedConfigurationHome home;
  const ConversionType gif = outputWithExtension("gif");
  for (const ConversionType type : {ConversionTypePDF, ConversionTypePNG, gif}) {
    // A fresh document for each type, so nothing a stopped run leaves in the document can reach
    // the next.
    auto document = VKRef<Document>::adopt(new Document());
    for (int32_t number = 1; number <= 4; ++number) {
      Document::page(document->addSpread(), 0)->record.pageNumber = number;
    }
    document->dataRec->pageCount = 4;
    Folder folder("cancel");
    // GIF: a stop asked once the last page is written leaves the export
    // finished.
    CancelAtText delegate(type == gif ? "Exported Page Spread (4 of" : "Exporting Page (3 of");
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(document.get(), folder.path.string(), type, {}, &delegate));
    controller->prepareConversion();
    // prepareConversion has run the export to its end by the time it returns, and exactly one
    // terminal callback may have been made, whether finished or canceled.
    ASSERT_EQ(delegate.terminals.size(), 1u);
    if (type == gif) {
      EXPECT_EQ(delegate.terminals[0].kind, ardix::testing::TerminalCallback::Finished);
      EXPECT_EQ(folder.names().size(), 4u);
      continue;
    }
    EXPECT_EQ(delegate.terminals[0].kind, ardix::testing::TerminalCallback::Canceled);
    // Neither an unfinished PDF nor the pages written before the stop stay.
    EXPECT_TRUE(folder.names().empty());
  }
}

TEST(PageExport, APreviewedDocumentKeepsItsViews) {
  ardix::testing::ScopedConfigurationHome home;
  Exported fixture(facingDocument());
  fixture.buildViews();
  // The session owns the document and both view trees, as it does when a document is being shown.
  // The controller gets the session and must work with those trees instead of replacing or
  // emptying them.
  std::shared_ptr<DSDocumentSession> session = DSDocumentSession::make();
  session->setDocument(fixture.document.get());
  session->setMasterPagesView(fixture.masters);
  session->setSpreadPagesView(fixture.spreads);
  Folder folder("previewed");
  ardix::testing::RecordingConversionDelegate delegate;
  auto controller = VKRef<DSConversionController>::adopt(
      new DSConversionController(session, folder.path.string(), ConversionTypePDF, {}, &delegate));
  // The controller uses the session's document itself and doesn't load another.
  EXPECT_EQ(controller->vkDocument(), fixture.document.get());
  controller->prepareConversion();
  ASSERT_EQ(delegate.terminals.size(), 1u);
  EXPECT_EQ(delegate.terminals[0].kind, ardix::testing::TerminalCallback::Finished);
  // A single PDF reports the file as its destination. Kinds that write one image per page report
  // the folder, as the options test checks.
  EXPECT_EQ(delegate.terminals[0].destination, (folder.path / "Untitled-1.pdf").string())
      << "the file written for a document without a file";
  EXPECT_EQ(fixture.document->conversionObserver, nullptr)
      << "the document no longer reports to the delegate of an ended run";
  // Gives up this reference to the controller first, so the checks that follow also cover what its
  // teardown does to the session.
  controller = VKRef<DSConversionController>();
  EXPECT_EQ(session->masterPagesView().get(), fixture.masters.get());
  EXPECT_EQ(session->spreadPagesView().get(), fixture.spreads.get())
      << "the session's own trees stay";
  EXPECT_EQ(fixture.spreads->mMasterPagesView.get(), fixture.masters.get());
  EXPECT_FALSE(fixture.spreads->subviews().empty());
}

// A conversion draws each spread through views built for it alone and let
// go once its pages are written: the files are those the document's whole
// view tree draws, and nothing of the views stays with the items.
TEST(PageExport, ViewsBuiltSpreadBySpreadDrawWhatTheWholeTreeDraws) {
  ardix::testing::ScopedConfigurationHome home;
  // The first path is relative to the working directory. A source that isn't there is passed over,
  // and the test is skipped only when neither exists.
  std::vector<std::filesystem::path> sources = {
      std::filesystem::absolute("samples/sample.pdf"),
      ardix::testing::corpusFile("idml/simpleidml-2articles-1photo.idml")};
  int exported = 0;
  for (const std::filesystem::path &source : sources) {
    if (!std::filesystem::exists(source)) continue;
    SCOPED_TRACE(source.string());
    ++exported;
    Folder spreadBySpread("spread_by_spread");
    ardix::testing::RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
        source.string(), spreadBySpread.path.string(), ConversionTypePNG, {}, &delegate));
    controller->prepareConversion();
    ASSERT_EQ(delegate.terminals.size(), 1u);
    ASSERT_EQ(delegate.terminals[0].kind, ardix::testing::TerminalCallback::Finished);
    // The document was loaded by the controller, so the controller has to stay around for as long
    // as the document is used below.
    vkReader::VKDocument *document = controller->vkDocument();
    ASSERT_NE(document, nullptr);
    VKDocumentDataRec *record = document->dataRec;
    // Every spread's views were let go.
    int64_t items = 0;
    for (int64_t s = 0; s < record->spreads->count(); ++s) {
      auto *spread = static_cast<VKSpread *>(record->spreads->objectAtIndex(s));
      // A spread without layers and a layer without items are both allowed; the null checks in the
      // loop conditions pass over them.
      for (int64_t l = 0; spread->record.itemLayers && l < spread->record.itemLayers->count();
           ++l) {
        auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(l));
        for (int64_t i = 0; layer->record.items && i < layer->record.items->count(); ++i, ++items) {
          const auto *item = static_cast<VKPageItem *>(layer->record.items->objectAtIndex(i));
          // Asks for the draw cache without creating one. No cache at all is fine, and so is a
          // cache whose box view and text view are both gone.
          const VKItemDrawCache *cache = item->drawCacheIfMade();
          EXPECT_TRUE(cache == nullptr || (!cache->boxView && cache->textView == nullptr));
        }
      }
    }
    // Guards the loops above: with no items they would pass without having checked anything.
    EXPECT_GT(items, 0);

    // The same document drawn through its whole tree, built after the
    // export let go of the spreads' text.
    auto masters =
        VKRef<DVDocumentView>::adopt(VKBuildDocumentViews(document, record->masterSpreads, false));
    auto spreads =
        VKRef<DVDocumentView>::adopt(VKBuildDocumentViews(document, record->spreads, false));
    std::shared_ptr<DSDocumentSession> session = DSDocumentSession::make();
    session->setDocument(document);
    session->setMasterPagesView(masters);
    session->setSpreadPagesView(spreads);
    Folder whole("whole_tree");
    // The second run goes through the session constructor, so it draws from the ready-made trees,
    // while the first built views per spread. The same delegate is reused, which is why its
    // terminals now number two.
    auto again = VKRef<DSConversionController>::adopt(
        new DSConversionController(session, whole.path.string(), ConversionTypePNG, {}, &delegate));
    again->prepareConversion();
    ASSERT_EQ(delegate.terminals.size(), 2u);
    ASSERT_EQ(delegate.terminals[1].kind, ardix::testing::TerminalCallback::Finished);
    EXPECT_EQ(spreads->subviews().empty(), false) << "the session's own tree stays";
    const std::set<std::string> names = spreadBySpread.names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names, whole.names());
    for (const std::string &name : names) {
      SCOPED_TRACE(name);
      // Whole files are compared, so encoding as well as drawing must agree between the two ways.
      EXPECT_TRUE(fileBytes(spreadBySpread.path / name) == fileBytes(whole.path / name));
    }
    // The second controller, the trees and the session all hang on the document the first
    // controller loaded, so they are let go before that controller is disposed of.
    again = VKRef<DSConversionController>();
    masters = VKRef<DVDocumentView>();
    spreads = VKRef<DVDocumentView>();
    session.reset();
    controller->dispose();
  }
  if (exported == 0) GTEST_SKIP() << "neither sample document is here";
}

TEST(PageExport, OptionsTakeTheLowestBit) {
  ardix::testing::ScopedConfigurationHome home;
  auto document = facingDocument();
  Folder folder("options");
  ardix::testing::RecordingConversionDelegate delegate;
  DSConversionOptions options;
  options.set("exportSpreads", int64_t{2});  // lowest bit clear: pages
  // Without a rangeTo the export runs on to the last page, so pages 4 and 5 are written.
  options.set("rangeFrom", int64_t{4});
  options.set("exportImageResolution", 36.0);
  auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
      document.get(), folder.path.string(), ConversionTypeJPEG, options, &delegate));
  controller->prepareConversion();
  ASSERT_EQ(delegate.terminals.size(), 1u);
  EXPECT_EQ(delegate.terminals[0].kind, ardix::testing::TerminalCallback::Finished);
  EXPECT_EQ(delegate.terminals[0].destination, folder.path.string());
  EXPECT_EQ(folder.names(), (std::set<std::string>{"Untitled-1_pg4.jpg", "Untitled-1_pg5.jpg"}));
  const std::vector<uint8_t> bytes = fileBytes(folder.path / "Untitled-1_pg4.jpg");
  BitmapImage image;
  ASSERT_TRUE(ardix::platform::DecodeJPEG(bytes.data(), bytes.size(), &image));
  // Half of 72 dpi halves the width: 612 x 36 / 72 = 306.
  EXPECT_EQ(image.width, 306);
}

// A group item on the spread's first layer (or in a list) whose members the
// caller adds to its member list.
VKPageItem *addGroup(Document *document, VKSpread *spread, VKArray *list = nullptr) {
  // Starts as an ordinary rectangle and is turned into a group by its kind. The 300 by 300 box
  // stays, which lets a test check that the group's own box isn't painted.
  VKPageItem *group = document->addRect(spread, 0, 0, 300, 300, list);
  group->record.itemKind = kVKPageItemGroup;
  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  return group;
}

TEST(PageExport, GroupsStatesAndHiddenItems) {
  ardix::testing::ScopedConfigurationHome home;
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  Document::page(spread, 0)->record.pageNumber = 1;
  document->dataRec->pageCount = 1;
  // A group of a frame and of a group holding another frame.
  VKPageItem *outer = addGroup(document.get(), spread);
  Document::setColor(document->addRect(spread, 20, 20, 40, 40, outer->record.groupMembers.get()),
                     kFillColorID, Document::kRed);
  // The inner group goes into the outer group's member list and not onto the layer, so its frame
  // is reached only by walking two levels of groups.
  VKPageItem *inner = addGroup(document.get(), spread, outer->record.groupMembers.get());
  Document::setColor(document->addRect(spread, 120, 20, 40, 40, inner->record.groupMembers.get()),
                     kFillColorID, Document::kBlue);
  // A multi-state object whose second state is active: its state table's
  // entry at the active state index names it.
  VKPageItem *states = document->addRect(spread, 300, 300, 100, 100);
  states->record.objectStates = VKRef<VKArray>::adopt(new VKArray());
  states->record.rare->stateEntries =
      VKRef<VKData>::adopt(new VKData(sizeof(VKObjectStateEntry), 0, 2, 2, true));
  // The lookup takes two steps: index 1 picks the second table entry, whose stateID is 41, and the
  // state whose Self is 41 is the one drawn.
  states->record.rare->activeStateIndex = 1;
  // Builds state 40 with a red square at y 300 and state 41 with a blue one at y 350. The squares
  // don't overlap, so each state can be checked on its own.
  for (int32_t active : {0, 1}) {
    VKObjectStateEntry entry;
    entry.stateIndex = active;
    entry.stateID = 40 + active;
    // appendElements hands back the place of the new element, and the entry is copied there byte
    // for byte.
    std::memcpy(states->record.rare->stateEntries->appendElements(1, false), &entry, sizeof entry);
    auto state = VKRef<VKAppearanceHierarchyNodeData>::adopt(new VKAppearanceHierarchyNodeData());
    state->record.Self = entry.stateID;
    auto members = VKRef<VKArray>::adopt(new VKArray());
    Document::setColor(document->addRect(spread, 300, 300 + 50.0 * active, 40, 40, members.get()),
                       kFillColorID, active != 0 ? Document::kBlue : Document::kRed);
    // retain adds a reference of its own, since the local one is given up at the end of the loop
    // body; adopt would leave the count one short.
    state->record.member = VKRef<VKObject>::retain(members.get());
    states->record.objectStates->addObject(state.get());
  }
  // A hidden frame.
  VKPageItem *hidden = document->addRect(spread, 500, 500, 40, 40);
  Document::setColor(hidden, kFillColorID, Document::kRed);
  // Clears the visible bit alone and keeps the item's other flags.
  hidden->record.itemFlags &= ~kVKPageItemVisible;
  Exported exported(document);
  exported.buildViews();
  Folder folder("groups");
  const BitmapImage page = exported.page(1, folder.path);
  EXPECT_EQ(at(page, 40, 40), kRed);
  EXPECT_EQ(at(page, 140, 40), kBlue) << "the nested group's member";
  // The point (250, 250) lies inside the boxes of both groups but in none of their members.
  EXPECT_EQ(at(page, 250, 250), kWhite) << "a group draws no box of its own";
  EXPECT_EQ(at(page, 320, 370), kBlue) << "the active state";
  EXPECT_EQ(at(page, 320, 320), kWhite) << "the inactive state";
  EXPECT_EQ(at(page, 520, 520), kWhite) << "the hidden frame";
}

TEST(PageExport, FromAWorkerTheViewsAreDrawnOnTheMainThread) {
  ardix::testing::ScopedConfigurationHome home;
  Exported fixture(facingDocument());
  fixture.buildViews();
  Folder here("main");
  // The reference image is drawn on the main thread before a loop is attached, so it doesn't
  // depend on the hops being tested.
  const BitmapImage expected = fixture.page(1, here.path);

  // A conversion runs on a worker; the main thread serves its hops.
  ardix::platform::PlainMainLoop loop;
  ardix::platform::MainQueue::attach(&loop);
  Folder there("worker");
  std::atomic<bool> done{false};
  // Starts at a value other than 0, so success can only come from the worker's own assignment. The
  // main thread reads it after the join, when the write is complete.
  int32_t status = 1;
  std::thread worker([&] {
    auto exporter = fixture.exporter(kVKExportPNG, 0, there.path);
    exporter->rangeFrom = exporter->rangeTo = 1;
    status = exporter->exportDocument();
    done = true;
  });
  // The main thread has to keep draining until the worker is done. Joining straight away would
  // leave both waiting: the worker for its hop, the main thread for the worker.
  while (!done.load()) {
    ardix::platform::MainQueue::drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  // The loop is a local variable, so it is detached before any ASSERT can leave the function and
  // leave the queue pointing at a dead object.
  ardix::platform::MainQueue::detach();
  ASSERT_EQ(status, 0);
  const std::vector<uint8_t> bytes = fileBytes(there.path / "Untitled-1_pg1.png");
  BitmapImage image;
  ASSERT_TRUE(ardix::platform::DecodePNG(bytes.data(), bytes.size(), &image));
  // Compares decoded pixels, so the thread the drawing ran on must make no difference to the
  // picture.
  EXPECT_EQ(image.pixels, expected.pixels);
}

// Views built for the export alone are drawn on the export's own thread,
// with the same pixels, while the main thread serves nobody; several pages
// are written beside the drawing of the next.
TEST(PageExport, ViewsOfTheExportsOwnAreDrawnOnItsThread) {
  ardix::testing::ScopedConfigurationHome home;
  Exported fixture(facingDocument());
  fixture.buildViews();
  Folder here("main");
  const BitmapImage expected = fixture.page(1, here.path);

  // A loop is attached but never drained: a hop would wait for ever.
  ardix::platform::PlainMainLoop loop;
  ardix::platform::MainQueue::attach(&loop);
  Folder there("own");
  int32_t status = 1;
  std::thread worker([&] {
    auto exporter = fixture.exporter(kVKExportPNG, 0, there.path);
    // Tells the exporter that no hop to the main thread is needed. It relies on nobody else using
    // the views meanwhile, which holds here because the main thread only waits in join.
    exporter->drawsOnItsOwnThread = true;
    status = exporter->exportDocument();
  });
  // If a view were still drawn through the main queue, this join would never return, so a hang
  // here means that a hop was made.
  worker.join();
  ardix::platform::MainQueue::detach();
  ASSERT_EQ(status, 0);
  EXPECT_EQ(there.names(),
            (std::set<std::string>{"Untitled-1_pg1.png", "Untitled-1_pg2.png", "Untitled-1_pg3.png",
                                   "Untitled-1_pg4.png", "Untitled-1_pg5.png"}));
  const std::vector<uint8_t> bytes = fileBytes(there.path / "Untitled-1_pg1.png");
  BitmapImage image;
  ASSERT_TRUE(ardix::platform::DecodePNG(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(image.pixels, expected.pixels);
  // The worker exported all five pages in one run. Each later page is compared with the same page
  // exported alone on the main thread, which would show pixels mixed up between pages written at
  // the same time.
  for (int page = 2; page <= 5; ++page) {
    Folder alone("alone");
    const std::string name = "Untitled-1_pg" + std::to_string(page) + ".png";
    const std::vector<uint8_t> own = fileBytes(there.path / name);
    BitmapImage drawn;
    ASSERT_TRUE(ardix::platform::DecodePNG(own.data(), own.size(), &drawn)) << name;
    EXPECT_EQ(drawn.pixels, fixture.page(page, alone.path).pixels) << name;
  }
}

// Two one-page spreads numbered 1 and 2 that both use the document's first master spread. Tests
// add items to the master or to the pages and then build the views over the document.
struct Masters {
  VKRef<Document> document = VKRef<Document>::adopt(new Document());
  VKSpread *first;
  VKSpread *second;
  VKSpread *master;
  Masters() {
    first = document->addSpread();
    second = document->addSpread();
    Document::page(first, 0)->record.pageNumber = 1;
    Document::page(second, 0)->record.pageNumber = 2;
    document->dataRec->pageCount = 2;
    // A new document already has a master spread, so none has to be added for the simple cases.
    master = static_cast<VKSpread *>(document->dataRec->masterSpreads->objectAtIndex(0));
    for (VKSpread *spread : {first, second})
      Document::page(spread, 0)->record.AppliedMaster = master->record.Self;
  }
  // A page names its master by the master spread's Self. Master pages carry the same field, so
  // calling this with two masters bases one on the other.
  static void applyTo(VKSpread *based, VKSpread *on) {
    Document::page(based, 0)->record.AppliedMaster = on->record.Self;
  }
  VKPageItem *square(VKSpread *spread, double x, double y, double size, int32_t color) {
    VKPageItem *item = document->addRect(spread, x, y, size, size);
    Document::setColor(item, kFillColorID, color);
    return item;
  }
};

TEST(PageExport, MasterItemsLieBelowThePageDeepestMasterFirst) {
  ardix::testing::ScopedConfigurationHome home;
  Masters fixture;
  // With this second master the chain from a page runs to the first master and from there to b,
  // which makes b the deepest.
  VKSpread *b = VKAddMasterSpread(fixture.document.get(), false);
  Masters::applyTo(fixture.master, b);
  // The squares overlap in steps: 100 to 200 red, 150 to 250 blue, 230 to 270 red. Point 175 lies
  // in the first two and 240 in the last two, so the colour found there tells which was drawn
  // later.
  fixture.square(b, 100, 100, 100, Document::kRed);
  fixture.square(fixture.master, 150, 150, 100, Document::kBlue);
  VKPageItem *hidden = fixture.square(fixture.master, 400, 400, 50, Document::kRed);
  fixture.square(fixture.first, 230, 230, 40, Document::kRed);
  // Page 2 overrides one master item.
  auto overrides = VKRef<VKArray>::adopt(new VKArray());
  auto entry = VKRef<VKMasterOverride>::adopt(new VKMasterOverride());
  // The override names the master item by its Self. Page 2 then leaves out that one item and still
  // draws the master's others, as the check at 175 shows.
  entry->record.masterItemID = hidden->record.Self;
  overrides->addObject(entry.get());
  Document::page(fixture.second, 0)->record.OverrideList = overrides;
  Exported exported(fixture.document);
  exported.buildViews();
  Folder folder("masters");
  const BitmapImage first = exported.page(1, folder.path);
  EXPECT_EQ(at(first, 120, 120), kRed) << "B's item";
  EXPECT_EQ(at(first, 175, 175), kBlue) << "A's item lies above B's";
  EXPECT_EQ(at(first, 240, 240), kRed) << "the page's item lies above A's";
  EXPECT_EQ(at(first, 425, 425), kRed);
  const BitmapImage second = exported.page(2, folder.path);
  EXPECT_EQ(at(second, 425, 425), kWhite) << "overridden on page 2";
  EXPECT_EQ(at(second, 175, 175), kBlue);

  // A on B on A ends, each drawn once; with master items off none shows.
  Masters::applyTo(b, fixture.master);
  EXPECT_EQ(at(exported.page(1, folder.path), 120, 120), kRed);
  // The flag is cleared after the views were built and still takes effect, so the export consults
  // the spread's flag and not a state fixed in the tree.
  fixture.first->record.flags &= ~kVKSpreadShowMasterItems;
  const BitmapImage off = exported.page(1, folder.path);
  EXPECT_EQ(at(off, 175, 175), kWhite);
  EXPECT_EQ(at(off, 240, 240), kRed);
}

TEST(PageExport, LeftMasterItemReachesTheRightPageOnlyWhereItMeetsIt) {
  ardix::testing::ScopedConfigurationHome home;
  auto document = VKRef<Document>::adopt(new Document());
  document->dataRec->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  VKSpread *master = VKAddMasterSpread(document.get(), true);
  VKSpread *spread = document->addSpread(2);
  spread->record.BindingLocation = 1;  // the spine lies after the first page
  Document::page(spread, 1)->record.indexInSpread = 1;
  // Numbers start at 2 while the count is 2: pageCount says how many pages there are, not the
  // highest number.
  Document::page(spread, 0)->record.pageNumber = 2;
  Document::page(spread, 1)->record.pageNumber = 3;
  document->dataRec->pageCount = 2;
  for (int index : {0, 1})
    Document::page(spread, index)->record.AppliedMaster = master->record.Self;
  // On the left master page: one square inside it, one across the spine.
  VKPageItem *inside = document->addRect(master, 100, 100, 50, 50);
  Document::setColor(inside, kFillColorID, Document::kBlue);
  // Runs from 562 to 662 points, so 50 points lie on each side of the spine at 612.
  VKPageItem *across = document->addRect(master, 562, 300, 100, 50);
  Document::setColor(across, kFillColorID, Document::kRed);
  Exported exported(document);
  exported.buildViews();
  Folder folder("facing");
  const BitmapImage left = exported.page(2, folder.path);
  EXPECT_EQ(at(left, 125, 125), kBlue);
  EXPECT_EQ(at(left, 590, 325), kRed);
  const BitmapImage right = exported.page(3, folder.path);
  EXPECT_EQ(at(right, 125, 125), kWhite) << "the left page's item stays there";
  // The part beyond the spine fills 0 to 50 points of the right page, so 25 is red and 75 is white
  // again.
  EXPECT_EQ(at(right, 25, 325), kRed) << "the part across the spine";
  EXPECT_EQ(at(right, 75, 325), kWhite);
}

// A text frame on the spread's page at index holding "Page " and an
// automatic page number.
VKPageItem *pageNumberFrame(Document *document, VKSpread *spread, int index) {
  // Spread coordinates run on across pages, so the second page's frame starts one Letter width,
  // 612 points, further right.
  VKPageItem *frame = document->addRect(spread, 100 + 612.0 * index, 100, 200, 50);
  frame->record.itemKind = kVKPageItemTextFrame;
  // The # only holds the place: it is at index 5, after "Page" and a space, and is overwritten
  // with the marker. The carriage return ends the paragraph.
  std::u16string text = u"Page #\r";
  text[5] = static_cast<char16_t>(kVKTextVariableMarker);  // the automatic page number
  VKAddFrameStory(document->dataRec, frame,
                  new VKData(text.data(), static_cast<int64_t>(text.size() * 2)));
  return frame;
}

TEST(PageExport, FacingMasterPageNumbersShowEachPage) {
  ardix::testing::ScopedConfigurationHome home;
  if (ardix::testing::toolOutput("command -v pdftotext").empty())
    GTEST_SKIP() << "pdftotext is not installed";
  auto document = VKRef<Document>::adopt(new Document());
  document->dataRec->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  VKSpread *master = VKAddMasterSpread(document.get(), true);
  VKSpread *spread = document->addSpread(2);
  spread->record.BindingLocation = 1;
  Document::page(spread, 1)->record.indexInSpread = 1;
  Document::page(spread, 0)->record.pageNumber = 6;
  Document::page(spread, 1)->record.pageNumber = 7;
  document->dataRec->pageCount = 2;
  for (int index : {0, 1})
    Document::page(spread, index)->record.AppliedMaster = master->record.Self;
  // One frame on each master page holds the same marker text, so any difference in the output
  // comes from the page it is shown on.
  pageNumberFrame(document.get(), master, 0);
  pageNumberFrame(document.get(), master, 1);
  Exported exported(document);
  exported.buildViews();
  Folder folder("numbers");
  // Spread mode puts both pages on one PDF page, so both numbers have to be right within a single
  // drawing.
  auto exporter = exported.exporter(kVKExportPDF, kVKExportSpreads, folder.path);
  ASSERT_EQ(exporter->exportDocument(), 0);
  // The final dash makes pdftotext write to standard output, where it can be captured.
  const std::string text = ardix::testing::toolOutput(
      "pdftotext -raw '" + (folder.path / "Untitled-1.pdf").string() + "' -");
  EXPECT_NE(text.find("Page 6"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 7"), std::string::npos) << text;
}

TEST(PageExport, PhotoshopKindIsAFlatImageOfThePage) {
  ardix::testing::ScopedConfigurationHome home;
  if (ardix::testing::toolOutput("command -v identify").empty())
    GTEST_SKIP() << "ImageMagick is not installed";
  Exported fixture(facingDocument());
  fixture.buildViews();
  Folder folder("photoshop");
  auto exporter = fixture.exporter(kVKExportPhotoshop, 0, folder.path);
  exporter->rangeFrom = exporter->rangeTo = 1;
  exporter->resolution = 144;
  ASSERT_EQ(exporter->exportDocument(), 0);
  const std::string file = (folder.path / "Untitled-1_pg1.psd").string();
  // identify prints one group of values for each image in a file. A PSD with layers would give
  // several, so a single group also shows that the file is flat.
  EXPECT_EQ(ardix::testing::toolOutput("identify -format '%m %w %h' '" + file + "'"),
            "PSD 1224 1584");
  // Pixel 250 at 144 dpi is point 125, inside the red square. The channel values run from 0 to 1
  // and are scaled to 255 before printing.
  const std::string red = ardix::testing::toolOutput("convert '" + file +
                                                     "' -format '%[fx:int(255*p{250,250}.r)] "
                                                     "%[fx:int(255*p{250,250}.g)]' info:");
  EXPECT_EQ(red, "255 0");
}

TEST(PageExport, MasterPageImageIsOnePDFKeptWithThePage) {
  ardix::testing::ScopedConfigurationHome home;
  Masters fixture;
  fixture.square(fixture.master, 100, 100, 100, Document::kRed);
  Exported exported(fixture.document);
  exported.buildViews();
  VKPageItem *page = Document::page(fixture.first, 0);
  DVMasterPageView *view = nullptr;
  // Master page views sit two levels below the root of the spread tree. The page item they stand
  // for tells them apart, since each page here has its own.
  for (DVView *layer : exported.spreads->subviews()) {
    for (DVView *subview : layer->subviews()) {
      auto *candidate = dynamic_cast<DVMasterPageView *>(subview);
      if (candidate != nullptr && candidate->mSpreadPageItemPtr == page) view = candidate;
    }
  }
  ASSERT_NE(view, nullptr);
  view->createMasterPageImage(page);
  ASSERT_NE(view->mMasterPageImagePtr, nullptr);
  // The view and the page's draw cache point to the same image object, and the cache is what a
  // later call finds.
  EXPECT_EQ(page->drawCache().image.get(), view->mMasterPageImagePtr);
  const BitmapImage *image = static_cast<VKImage *>(view->mMasterPageImagePtr)->image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 612);
  EXPECT_EQ(image->height, 792);
  // Row and column 150 fall in the middle of the square, which covers 100 to 200. The checks only
  // ask for a strong red, not an exact value.
  const uint8_t *pixel = image->row(150) + 4 * 150;
  EXPECT_GT(pixel[0], 200);
  EXPECT_LT(pixel[1], 60);

  // The second page shares the image the first made.
  VKObject *made = view->mMasterPageImagePtr;
  // Clearing the view's pointer forces the second call to fetch the image from the page's draw
  // cache. The object stays alive meanwhile because the cache holds it, so comparing the addresses
  // shows that no new image was made.
  view->mMasterPageImagePtr = nullptr;
  view->createMasterPageImage(page);
  EXPECT_EQ(view->mMasterPageImagePtr, made);
}

}  // namespace
