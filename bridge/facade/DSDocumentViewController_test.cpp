/*
 * Runs previews over real and scripted documents and compares the messages the delegate receives,
 * as lines of text, with the expected ones. Scripted readers enter through a scoped row of the
 * reader table, so a file is recognised by its bytes while a fake answers the open and the read.
 * preparePreview works on the calling thread, so the list of messages can be checked as soon as it
 * returns. Tests that query from workers make the test thread the main loop and drain it until the
 * workers are done. Other tests follow reference counts, the life of the session, and page images
 * checked against outside PDF tools.
 */
#include "bridge/facade/DSDocumentViewController.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/VKReaderTable.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "views/testing/ViewTestDocument.h"

namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

// Records every message as one line; accepts the candidates `accept` allows.
class Recorder : public DSDocumentViewControllerDelegate {
 public:
  void didClickObject(uint32_t id) override { add("click " + std::to_string(id)); }
  void promptToUpdateSelectedLayoutWithClosure(std::function<void()> closure) override {
    // The line is recorded before the lock is taken, because add locks the same mutex and
    // std::mutex cannot be locked twice by one thread.
    add("layout");
    std::lock_guard lock(mutex_);
    closure_ = std::move(closure);
  }
  bool canPreview(uint32_t type, double version) override {
    char text[64];
    std::snprintf(text, sizeof text, "canPreview %u %.1f", type, version);
    add(text);
    // The hook runs after the question is recorded and with no lock held, so a test can change the
    // file at the moment between recognition and opening.
    if (onCanPreview) onCanPreview();
    return accept ? accept(type) : true;
  }
  void previewProgressUpdate(uint16_t percent, const char *text) override {
    // A null text leaves only the number, as in "progress 50"; with a text the line reads
    // "progress 5 Reading Document...". roadEvents tells the two kinds apart by that second space.
    add("progress " + std::to_string(percent) + (text != nullptr ? std::string(" ") + text : ""));
  }
  void previewProgressUpdateText(const char *text) override {
    add(std::string("text ") + (text ? text : ""));
  }
  void previewFinished() override { add("finished"); }
  void previewFinishedWithError(int64_t status) override { add("error " + std::to_string(status)); }
  void previewCanceled() override { add("canceled"); }
  // The delegate never asks for a stop, so a "canceled" line comes from the controller's own
  // cancellation or from a status the reader returned.
  bool shouldCancel() override { return false; }
  void previewAborted(uint32_t type, FileVersion version) override {
    add("aborted " + std::to_string(type) + " " + std::to_string(version.major) + "." +
        std::to_string(version.minor));
  }

  Events events() const {
    // The copy is made under the lock, so a test can look at the messages while another thread is
    // still adding some.
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The road's own messages: engine step progress (a bare percentage) left out.
  Events roadEvents() const {
    Events road;
    for (const std::string &event : events()) {
      // "progress " is nine characters long, so the search for a second space starts at index 9.
      // "progress 50" has none and is dropped; "progress 0 Preparing Document..." has one at index
      // 10 and stays.
      if (event.rfind("progress ", 0) == 0 && event.find(' ', 9) == std::string::npos) continue;
      road.push_back(event);
    }
    return road;
  }
  std::function<void()> takeClosure() {
    std::lock_guard lock(mutex_);
    // The closure is handed out rather than run here: running it sends further messages, and add
    // would then wait for the lock this method holds.
    return std::move(closure_);
  }

  // Left empty, it means that every candidate is accepted.
  std::function<bool(uint32_t)> accept;
  std::function<void()> onCanPreview;

 private:
  void add(const std::string &event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  mutable std::mutex mutex_;
  Events events_;
  std::function<void()> closure_;
};

// A reader that reads nothing: its open and read answer what the test asks;
// it may step until it is cancelled. Pages: that many spreads of one Letter
// page, or no spreads at all for 0.
struct FakeScript {
  // Answer of openFile. 0 lets the road go on to the read; a failure such as -3 is reported to the
  // delegate as -25, not as the reader's own number.
  int32_t openStatus = 0;
  // Answer of read when the reader does not step. -2 ends the preview as cancelled, while another
  // failure such as -9 reaches the delegate unchanged.
  int32_t readStatus = 0;
  int pages = 1;
  bool stepUntilCancelled = false;
  // Set once the read has begun, so that another thread knows when to cancel. This pointer and the
  // next are borrowed: their targets must outlive the reader.
  std::atomic<bool> *stepping = nullptr;
  std::atomic<int> *reads = nullptr;
};

// Stands in for a real reader. Its spreads exist from construction on, so it can also serve as a
// document that has already been read; openFile and read only return the scripted statuses and
// never touch the stream.
class FakeReader : public view_test::Document {
 public:
  FakeReader(uint32_t type, const FakeScript &script) : Document(type), script_(script) {
    if (script.pages > 0) {
      for (int page = 0; page < script.pages; ++page) addSpread();
      // Each spread added above holds one page, so both counts equal the scripted number.
      dataRec->pageCount = script.pages;
      dataRec->spreadCount = script.pages;
    } else {
      // The list itself is released and nulled, so the document has no spread list at all, which
      // differs from having an empty one.
      VKReleaseAndNull(&dataRec->spreads);
    }
  }
  int32_t openFile(VKInputStream *) override { return script_.openStatus; }
  int32_t read() override {
    if (script_.reads != nullptr) ++*script_.reads;
    if (script_.stepUntilCancelled) {
      if (script_.stepping != nullptr) script_.stepping->store(true);
      // Bounded, so that a fault cannot hang the test.
      for (int step = 0; step < 20000; ++step) {
        if (stepProgress()) return kVKStatusCancelled;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return 0;
    }
    // Arrives at the recorder as a bare percentage, which roadEvents leaves out, so the expected
    // lists need no entry for it.
    reportProgress(50);
    return script_.readStatus;
  }

 protected:
  // The object is reference counted and goes with its last reference. A protected destructor keeps
  // a test from putting one on the stack or deleting it directly.
  ~FakeReader() override = default;

 private:
  FakeScript script_;
};

// A row of the reader table that reads type with a fake reader; it has no
// probes, so the real row still recognises the file.
VKReaderDescriptor fakeRow(const FakeScript &script, uint32_t type, bool takesStream = false) {
  VKReaderDescriptor row;
  row.name = "fake";
  row.documentTypes = {type};
  row.takesStream = takesStream;
  // The script is captured by value, so the row may outlive the caller's copy; the pointers inside
  // it still need their targets alive.
  row.make = [script, type](const DSDocumentHelper::DSReaderArguments &) -> vkReader::VKDocument * {
    // A new object starts with one reference, which passes to the caller.
    return new FakeReader(type, script);
  };
  return row;
}

class PreviewTest : public ::testing::Test {
 protected:
  fs::path write(const std::string &name, const std::string &bytes) {
    const fs::path path = folder_.path() / name;
    // Binary mode keeps the bytes as given. The stream is a temporary and closes at the end of
    // this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Previews the file and gives the delegate's lines.
  Events preview(const fs::path &path, std::shared_ptr<Recorder> recorder = nullptr) {
    if (!recorder) recorder = std::make_shared<Recorder>();
    auto controller = DSDocumentViewController::initWithFilePath(path.string(), recorder);
    controller->preparePreview(false, false, true);
    // The controller is dropped on return, so this helper suits tests that need the messages
    // alone.
    return recorder->roadEvents();
  }

  ardix::testing::TemporaryDirectory folder_;
  // A header and an end marker without any objects: enough for recognition, while the tests that
  // need pages put a fake reader behind it.
  const std::string pdfBytes_ = "%PDF-1.4\n%%EOF\n";
  // The length is given because the bytes contain zeros; built from the plain literal, the string
  // would end after "II*".
  const std::string tiffBytes_ = std::string("II*\0\x08\0\0\0", 8);
};

TEST_F(PreviewTest, RoadsThatEndEarly) {
  const fs::path unknown = write("words.txt", "some words");
  // With no candidate the delegate is never asked, so the error follows the first progress line
  // directly.
  EXPECT_EQ(preview(unknown), (Events{"progress 0 Preparing Document...", "error -8"}));

  // Nobody accepts: the last candidate asked is reported.
  const fs::path pdf = write("refused.pdf", pdfBytes_);
  auto refusing = std::make_shared<Recorder>();
  refusing->accept = [](uint32_t) { return false; };
  // Both candidates are refused in a first round and again in a second one. The final message
  // names the last one asked, type 6 with version 0.0, not the first or best match.
  EXPECT_EQ(preview(pdf, refusing),
            (Events{"progress 0 Preparing Document...", "canPreview 7 1.0", "canPreview 6 0.0",
                    "canPreview 7 1.0", "canPreview 6 0.0", "aborted 6 0.0"}));

  // The file goes away between recognition and opening.
  const fs::path doomed = write("doomed.pdf", pdfBytes_);
  auto deleting = std::make_shared<Recorder>();
  // The file goes at the first question. The hook may run again for a repeated question;
  // fs::remove then returns false for the missing file and does not throw. The path is captured by
  // value, so the hook does not depend on the local variable.
  deleting->onCanPreview = [doomed] { fs::remove(doomed); };
  EXPECT_EQ(preview(doomed, deleting).back(), "error -24");

  // A FIFO is never opened; a file above the size limit is not loaded.
  const fs::path fifo = folder_.path() / "pipe.pdf";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a road that opened it would hang rather than fail.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(preview(fifo), (Events{"progress 0 Preparing Document...", "error -24"}));
  // The file's 15 bytes (9 for the header line, 6 for the end marker) exceed the limit of 8, so
  // the preview ends with -24.
  DSSetPreviewFileSizeLimit(8);
  EXPECT_EQ(preview(pdf).back(), "error -24");
  // The limit holds for the whole process, so it has to be put back before later tests load their
  // files.
  DSSetPreviewFileSizeLimit(kDSPreviewDefaultFileSizeLimit);
}

TEST_F(PreviewTest, FakeReadersEndTheRoadByWhatTheyDo) {
  struct Case {
    const char *name;
    uint32_t type;
    FakeScript script;
    // Only the end of the message list is compared, since the lines before it depend on how the
    // type is recognised.
    Events tail;
  };
  // Fields a case does not name keep their defaults: the failing opens and reads still have one
  // page. The two cases without spreads differ only in type: a TIFF may finish without a spread
  // view, while a PDF needs one and ends with -7.
  const Case cases[] = {
      {"open fails", kVKDocumentTypeTIFF, {.openStatus = -3}, {"canPreview 10 0.0", "error -25"}},
      {"read cancelled", kVKDocumentTypeTIFF, {.readStatus = -2}, {"canceled"}},
      {"read fails", kVKDocumentTypeTIFF, {.readStatus = -9}, {"error -9"}},
      {"TIFF without spreads",
       kVKDocumentTypeTIFF,
       {.pages = 0},
       {"text Creating Preview...", "finished"}},
      {"PDF without spreads",
       kVKDocumentTypePDF,
       {.pages = 0},
       {"text Creating Preview...", "error -7"}},
      {"PDF with a page",
       kVKDocumentTypePDF,
       {.pages = 1},
       {"text Creating Preview...", "finished"}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // Declared inside the loop so that each row is taken out again before the next case registers
    // its own. The real row of the type still recognises the file; only the reading is replaced.
    VKScopedReaderDescriptor row(fakeRow(test.script, test.type));
    const fs::path path = test.type == kVKDocumentTypePDF ? write("fake.pdf", pdfBytes_)
                                                          : write("fake.tif", tiffBytes_);
    auto recorder = std::make_shared<Recorder>();
    auto controller = DSDocumentViewController::initWithFilePath(path.string(), recorder);
    controller->preparePreview(false, false, true);
    const Events events = recorder->roadEvents();
    // Must be an ASSERT: with fewer messages than the tail holds, the iterator on the next line
    // would point before the beginning.
    ASSERT_GE(events.size(), test.tail.size());
    EXPECT_EQ(Events(events.end() - static_cast<long>(test.tail.size()), events.end()), test.tail);
    if (test.tail.back() == "finished") {
      ASSERT_TRUE(controller->spreadPagesView());
      // The pages' views are built once they are drawn.
      EXPECT_TRUE(controller->spreadPagesView()->subviews().empty());
      // Called for its side effect, since drawing a page is what makes its views. For the scripts
      // without pages there is nothing to build, and the list stays empty.
      controller->imagePreviewForPage(1);
      EXPECT_EQ(controller->spreadPagesView()->subviews().empty(), test.script.pages == 0);
    }
    // The reader stays the controller's whatever happened once it was made.
    EXPECT_NE(controller->vkDocument(), nullptr);
  }
}

TEST_F(PreviewTest, AFormatAddedAsOneRowReadsToTheEnd) {
  // A format the built-in table lacks, of a type above the built-in ones:
  // its row's probe, reader and finishing step are all it needs.
  constexpr uint32_t kNewType = 40;
  // Shared, because the finishing step is stored in the row as a copy of the lambda, and the test
  // has to read the same counter.
  auto finishings = std::make_shared<int>(0);
  {
    VKReaderDescriptor row = fakeRow({}, kNewType);
    row.probes = {{kNewType, [](VKInputStream *stream, int32_t) -> int32_t {
                     // A probe answers with the version or with -1 for no match. 0x0300 reaches
                     // the delegate as 3.0, the value looked for in the messages below.
                     return VKStreamStartsWith(stream, "NEWFMT", 6) ? 0x0300 : -1;
                   }}};
    row.postProcess = [finishings](vkReader::VKDocument *) -> int64_t {
      ++*finishings;
      return 0;
    };
    VKScopedReaderDescriptor scoped(row);
    const Events events = preview(write("page.new", "NEWFMT and the rest"));
    EXPECT_NE(std::find(events.begin(), events.end(), "canPreview 40 3.0"), events.end())
        << testing::PrintToString(events);
    EXPECT_EQ(events.back(), "finished");
    // Checked before the direct call on the next line, which runs the finishing step once more.
    // That call may pass null because the step ignores its document.
    EXPECT_EQ(*finishings, 1);
    EXPECT_EQ(DSDocumentHelper::postProcessDocument(kNewType, nullptr), 0);
  }
  // Without its row the type is one nobody reads.
  EXPECT_EQ(DSDocumentHelper::postProcessDocument(kNewType, nullptr), -8);
  EXPECT_EQ(preview(write("again.new", "NEWFMT and the rest")).back(), "error -8");
}

TEST_F(PreviewTest, CancelFromAnotherThreadWhileTheReaderSteps) {
  std::atomic<bool> stepping{false};
  // The fake keeps the address of the flag, so the flag is declared first and is destroyed after
  // the row and the document.
  VKScopedReaderDescriptor row(
      fakeRow({.stepUntilCancelled = true, .stepping = &stepping}, kVKDocumentTypeTIFF));
  auto recorder = std::make_shared<Recorder>();
  auto controller =
      DSDocumentViewController::initWithFilePath(write("steps.tif", tiffBytes_).string(), recorder);
  // Cancelling waits for the reader's signal, so it falls in the middle of the read and not before
  // the road has begun. The thread uses the controller by reference and takes no count of its own,
  // as that count is not atomic.
  std::thread canceller([&] {
    while (!stepping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    controller->cancelPreview();
  });
  controller->preparePreview(false, false, true);
  // The thread has to be gone before the controller is dropped further down, because it works on
  // that very variable.
  canceller.join();
  EXPECT_EQ(recorder->roadEvents().back(), "canceled");
  EXPECT_TRUE(controller->isCanceling());

  // The document outlives the controller for whoever else holds it, and
  // its later messages go nowhere.
  auto document = VKRef<vkReader::VKDocument>::retain(controller->vkDocument());
  controller = VKRef<DSDocumentViewController>();
  // The count of 1 is the reference taken two lines above: the controller, its session and the
  // views have given up theirs.
  EXPECT_EQ(document->retainCount(), 1);
  const size_t count = recorder->events().size();
  document->reportProgress(10);
  EXPECT_EQ(recorder->events().size(), count);
}

TEST_F(PreviewTest, ALayoutQuestionHoldsTheRoadUntilTheClosureRuns) {
  // A real project for recognition; a fake with three layouts reads it.
  const fs::path path = ardix::testing::corpusFile("qxp/qxp33win-colors.qxd");
  ARDIX_REQUIRE_SHARED(path);
  auto recorder = std::make_shared<Recorder>();
  // Recognition may offer other types for a real project; refusing them makes sure that the
  // scripted reader is the one chosen.
  recorder->accept = [](uint32_t type) { return type == kVKDocumentTypeQuarkXPress; };

  // -1 stands for no layout chosen yet, so that a selection of index 0 would also show.
  auto selected = std::make_shared<int64_t>(-1);
  VKReaderDescriptor fake = fakeRow({}, kVKDocumentTypeQuarkXPress);
  fake.layoutNames = [](vkReader::VKDocument *) { return std::vector<std::string>{"A", "B", "C"}; };
  // Index 2 of the three names is "C", which the controller must give as the default layout.
  fake.currentLayout = [](vkReader::VKDocument *) -> int64_t { return 2; };
  fake.selectLayout = [selected](vkReader::VKDocument *, int64_t index) { *selected = index; };
  // Succeeds only when index 1, layout "B", has been selected. The "finished" at the end therefore
  // also proves that the selection was made before post-processing ran.
  fake.postProcess = [selected](vkReader::VKDocument *) -> int64_t {
    return *selected == 1 ? 0 : -8;
  };
  VKScopedReaderDescriptor row(fake);

  auto controller = DSDocumentViewController::initWithFilePath(path.string(), recorder);
  controller->preparePreview(false, false, true);
  // preparePreview has returned although no final message was sent: the road is on hold, and the
  // closure carries the rest of it.
  EXPECT_EQ(recorder->roadEvents().back(), "layout");
  EXPECT_EQ(controller->layouts().defaultLayoutName(), std::optional<std::string>("C"));
  EXPECT_FALSE(controller->layouts().setLayout("D"));
  EXPECT_TRUE(controller->layouts().setLayout("B"));
  EXPECT_EQ(*selected, 1);
  EXPECT_EQ(controller->layouts().layoutName(), std::optional<std::string>("B"));

  std::function<void()> closure = recorder->takeClosure();
  ASSERT_TRUE(closure);
  closure();
  closure();  // a second call does nothing
  const Events events = recorder->roadEvents();
  EXPECT_EQ(events.back(), "finished");
  // The closure was run twice, so a single "finished" shows that the second run had no effect.
  EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 1);
}

TEST_F(PreviewTest, AReadDocumentIsShownWithoutReading) {
  std::atomic<int> reads{0};
  // adopt takes over the reference the new object was born with, so the test holds exactly one;
  // this makes the count of 1 at the end meaningful.
  auto document =
      VKRef<FakeReader>::adopt(new FakeReader(kVKDocumentTypeIDML, {.pages = 2, .reads = &reads}));
  auto recorder = std::make_shared<Recorder>();
  auto controller = DSDocumentViewController::initWithVkDocument(document.get(), recorder);
  controller->preparePreview(false, false, true);
  // There is no question about a type and no reading progress: a document that is already read
  // skips straight to the building of its views.
  EXPECT_EQ(recorder->roadEvents(),
            (Events{"progress 0 Preparing Document...", "text Creating Preview...", "finished"}));
  EXPECT_EQ(reads.load(), 0);
  EXPECT_EQ(controller->pageCount(), 2u);
  EXPECT_EQ(controller->getPageViews().size(), 2u);
  // Comparing addresses, not contents, shows that the second call returns the list built by the
  // first.
  EXPECT_EQ(&controller->getPageViews(), &controller->getPageViews());
  // The session holds the document and its trees; the spreads' tree draws
  // its master items from the master tree.
  std::weak_ptr<DSDocumentSession> session = controller->session();
  EXPECT_EQ(controller->session()->document(), document.get());
  ASSERT_TRUE(controller->spreadPagesView());
  EXPECT_EQ(controller->spreadPagesView()->mMasterPagesView.get(),
            controller->masterPagesView().get());
  EXPECT_EQ(controller->session()->documentPagesView().get(), controller->spreadPagesView().get());
  controller = VKRef<DSDocumentViewController>();
  EXPECT_TRUE(session.expired());
  // The document lives longer than the controller here, so its link to the controller's relay has
  // to be cut before the relay goes.
  EXPECT_EQ(document->previewObserver, nullptr);
  EXPECT_EQ(document->retainCount(), 1);
}

// A session kept past its controller (by a conversion of the open document)
// keeps the document and its views; the document no longer reports to the
// controller's relay, and clicks on the pages reach nobody.
TEST_F(PreviewTest, ASessionOutlivesItsController) {
  auto document = VKRef<FakeReader>::adopt(new FakeReader(kVKDocumentTypeIDML, {.pages = 2}));
  auto recorder = std::make_shared<Recorder>();
  auto controller = DSDocumentViewController::initWithVkDocument(document.get(), recorder);
  controller->preparePreview(false, false, true);
  std::shared_ptr<DSDocumentSession> session = controller->session();
  // Held apart from the session so that its click receiver can be looked at both before and after
  // the controller's end.
  VKRef<DVDocumentView> spreads = session->spreadPagesView();
  ASSERT_TRUE(spreads);
  EXPECT_FALSE(spreads->mClickReceiver.expired());
  EXPECT_NE(document->previewObserver, nullptr);
  controller = VKRef<DSDocumentViewController>();
  EXPECT_EQ(document->previewObserver, nullptr);
  // The view holds its receiver weakly, so the receiver ends with the controller although the view
  // itself lives on.
  EXPECT_TRUE(spreads->mClickReceiver.expired());
  EXPECT_EQ(session->document(), document.get());
  EXPECT_EQ(session->documentPagesView().get(), spreads.get());
  const VKCGRect page = {0, 0, 100, 100};
  // Drawing needs only what the session keeps, so page data can still be made without a
  // controller.
  EXPECT_FALSE(spreads->dataWithPDFInsideRect(page).empty());
  // The view and then the session are let go first; only then does the count of 1 stand for the
  // test's own reference alone.
  spreads = VKRef<DVDocumentView>();
  session.reset();
  EXPECT_EQ(document->retainCount(), 1);
}

TEST_F(PreviewTest, PagePreviewsOfTheDocumentFacade) {
  auto document = VKRef<FakeReader>::adopt(new FakeReader(kVKDocumentTypeIDML, {.pages = 2}));
  document->markLoaded();
  auto controller =
      DSDocumentViewController::initWithVkDocument(document.get(), std::make_shared<Recorder>());
  // The session's facade cuts its previews out of the session's views.
  DSDocumentController *facadeController = controller->session()->facade();
  ASSERT_NE(facadeController, nullptr);
  DSDocumentObject *facade = facadeController->document();
  ASSERT_NE(facade, nullptr);
  // Before the views exist: no data, and a list with a place per page.
  EXPECT_EQ(facade->previews().pageView(), nullptr);
  EXPECT_TRUE(facade->previews().pdfDataForPage(1).empty());
  EXPECT_FALSE(facade->previews().imagePreviewForPage(1));
  // The list has its full length before there is anything to show, so callers can index it by page
  // and test each place.
  ASSERT_EQ(facade->previews().pagePreviews().size(), 2u);
  EXPECT_FALSE(facade->previews().pagePreviews()[0]);

  controller->preparePreview(false, false, true);
  ASSERT_NE(facade->previews().pageView(), nullptr);
  // The same facade was asked before the views existed. Filled places now show that the earlier
  // empty list was not kept as the final answer.
  const auto &previews = facade->previews().pagePreviews();
  ASSERT_EQ(previews.size(), 2u);
  for (const auto &preview : previews) {
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 612);
    EXPECT_EQ(preview->height, 792);
  }
  EXPECT_EQ(&facade->previews().pagePreviews(), &previews);
  EXPECT_EQ(facade->previews().pagePreviews()[1]->pixels, previews[1]->pixels);
  EXPECT_FALSE(facade->previews().pdfDataForPage(2).empty());
  // A page beyond the last gives the builder's default rectangle.
  EXPECT_GT(facade->previews().pageRectForPage(9).width, 0);
}

TEST_F(PreviewTest, QueriesWithoutADocumentAreNeutral) {
  auto controller =
      DSDocumentViewController::initWithFilePath("/nonexistent.pdf", std::make_shared<Recorder>());
  EXPECT_EQ(controller->pageCount(), 0u);
  EXPECT_EQ(controller->spreadCount(), 0u);
  EXPECT_EQ(controller->masterSpreadCount(), 0u);
  // Without a document the version is -1, which cannot be taken for the 0.0 that some recognised
  // types report.
  EXPECT_EQ(controller->documentVersion(), -1.0);
  const VKCGRect zero = controller->pageRectForPage(1);
  EXPECT_EQ(zero.width, 0);
  EXPECT_TRUE(controller->pdfDataForPage(1).empty());
  EXPECT_FALSE(controller->printOperation());
  EXPECT_FALSE(controller->layouts().layoutNames());
  EXPECT_FALSE(controller->layouts().setLayout("A"));
  EXPECT_FALSE(DSDocumentViewController::recognizeDoc(write("empty.pdf", "").string()));
  EXPECT_TRUE(DSDocumentViewController::recognizeDoc(write("one.pdf", pdfBytes_).string()));
}

// A window's thumbnails ask for their page images from several workers at
// once while the controller is shared: the calls must leave its count as
// they found it, or the owner's reference ends up pointing at a deleted
// controller.
TEST_F(PreviewTest, PageQueriesFromSeveralWorkersLeaveTheCountAlone) {
  // No document is needed: the calls answer empty, and what is tested is how they treat the
  // controller's count on the way.
  auto controller =
      DSDocumentViewController::initWithFilePath("/nonexistent.pdf", std::make_shared<Recorder>());
  ardix::platform::PlainMainLoop loop;
  ardix::platform::MainQueue::attach(&loop);
  constexpr int kWorkers = 8;
  // Eight workers with 2000 calls each make 16000 calls, half for PDF data and half for images, to
  // give a rare lost update of the count a chance to show.
  constexpr int kCalls = 2000;
  std::atomic<int> running{kWorkers};
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kWorkers; ++worker) {
    // The controller is captured by reference; copying the VKRef into each worker would change the
    // count by itself and spoil the test.
    workers.emplace_back([&controller, &running] {
      for (int call = 0; call < kCalls; ++call) {
        if (call % 2 == 0) {
          EXPECT_TRUE(controller->pdfDataForPage(1).empty());
        } else {
          EXPECT_FALSE(controller->imagePreviewForPage(1));
        }
      }
      // Counted down after the worker's last call, so the loop below stops draining only when no
      // worker can still be waiting for the main thread.
      --running;
    });
  }
  while (running.load() > 0) ardix::platform::MainQueue::drain();
  // Joining comes after the draining: a worker blocked on the main queue would never end if this
  // thread were already waiting for it.
  for (std::thread &worker : workers) worker.join();
  ardix::platform::MainQueue::detach();
  EXPECT_EQ(controller->retainCount(), 1);
}

TEST(ReaderTable, ColumnsAndCreationByPath) {
  using DSDocumentHelper::DSReaderColumn;
  const VKReaderDescriptor *illustrator =
      DSDocumentHelper::readerDescriptor(kVKDocumentTypeIllustrator);
  ASSERT_TRUE(illustrator);
  EXPECT_TRUE(DSDocumentHelper::serves(*illustrator, DSReaderColumn::preview));
  // Each use of the table has a column of its own: a type can be previewed and still not be served
  // to the document controller.
  EXPECT_FALSE(DSDocumentHelper::serves(*illustrator, DSReaderColumn::documentController));
  EXPECT_TRUE(DSDocumentHelper::serves(*illustrator, DSReaderColumn::createVkDocument));
  EXPECT_FALSE(DSDocumentHelper::readerDescriptor(kVKDocumentTypeEPS));
  {
    // A row without a make function takes the type's reader away.
    VKScopedReaderDescriptor removed(VKReaderDescriptor{.documentTypes = {kVKDocumentTypePDF}});
    EXPECT_FALSE(DSDocumentHelper::readerDescriptor(kVKDocumentTypePDF));
  }
  // Asked after the scope above has closed, so it also shows that the built-in PDF row is back.
  EXPECT_TRUE(DSDocumentHelper::readerTakesStream(kVKDocumentTypePDF));

  ardix::testing::TemporaryDirectory folder;
  const fs::path jp2 = folder.path() / "a.jp2";
  std::ofstream(jp2, std::ios::binary) << "\xFF\xD8\xFF\xE0 not really";
  // JPEG data named like a JPEG 2000 file is not opened as a linked
  // document; named as a JPEG it gets the image reader.
  EXPECT_EQ(DSDocumentHelper::createVkDocument(jp2.string()), nullptr);
  const fs::path jpg = folder.path() / "a.jpeg";
  std::ofstream(jpg, std::ios::binary) << "\xFF\xD8\xFF\xE0 not really";
  auto jpeg = VKRef<vkReader::VKDocument>::adopt(DSDocumentHelper::createVkDocument(jpg.string()));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypeJPEG));
  EXPECT_EQ(DSDocumentHelper::createVkDocument((folder.path() / "missing.pdf").string()), nullptr);

  const fs::path pdf = "samples/sample.pdf";
  // Placed last on purpose of order: the checks above have already run and count even where the
  // sample is absent.
  if (!fs::exists(pdf)) GTEST_SKIP() << "samples/sample.pdf is absent";
  auto document =
      VKRef<vkReader::VKDocument>::adopt(DSDocumentHelper::createVkDocument(pdf.string()));
  ASSERT_TRUE(document);
  EXPECT_NE(dynamic_cast<vkReader::VKPDFDocument *>(document.get()), nullptr);
  // Creating by path makes the reader and attaches its stream, but reads nothing yet.
  EXPECT_FALSE(document->loaded);
  const auto *stream = dynamic_cast<VKInputStream *>(document->dataRec->attachedObject);
  ASSERT_NE(stream, nullptr);
  EXPECT_NE(stream->currentBytes(), nullptr) << "the stream is in memory";
}

// A finished preview of a real PDF.
VKRef<DSDocumentViewController> previewed(const fs::path &path,
                                          std::shared_ptr<Recorder> recorder) {
  auto controller = DSDocumentViewController::initWithFilePath(path.string(), recorder);
  controller->preparePreview(false, false, true);
  return controller;
}

TEST(PreviewOfPDFs, TheRoadOfACorpusPDF) {
  const fs::path path = ardix::testing::corpusFile("pdf/camelot-foo.pdf");
  ARDIX_REQUIRE_SHARED(path);
  auto recorder = std::make_shared<Recorder>();
  auto controller = previewed(path, recorder);
  // The full list is used here, with the engine's bare percentages, because the test checks that
  // the reader reports progress.
  const Events events = recorder->events();
  // Guards the fixed indexes below, which would otherwise run past the end of a short list.
  ASSERT_GE(events.size(), 6u);
  EXPECT_EQ(events[0], "progress 0 Preparing Document...");
  // PDF 1.4 is version 1.0 to the delegate.
  EXPECT_EQ(events[1], "canPreview 7 1.0");
  EXPECT_EQ(events[2], "canPreview 7 1.0");
  EXPECT_EQ(events[3], "progress 5 Reading Document...");
  EXPECT_EQ(events.back(), "finished");
  const auto creating = std::find(events.begin(), events.end(), "text Creating Preview...");
  ASSERT_NE(creating, events.end());
  // "Reading Document..." stands at index 3, so an index above 4 leaves room for at least one
  // message from the reader between the two.
  EXPECT_GT(creating - events.begin(), 4) << "the reader reports progress";
  EXPECT_EQ(controller->getDocumentType(), kVKDocumentTypePDF);
  EXPECT_EQ(controller->pageCount(), 1u);
  EXPECT_FALSE(controller->layouts().layoutNames());
  EXPECT_FALSE(controller->layouts().defaultLayoutName());
  EXPECT_FALSE(controller->layouts().setLayout("A"));

  // A Letter page is 612 x 792 pixels.
  const auto image = controller->imagePreviewForPage(1);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 612);
  EXPECT_EQ(image->height, 792);
}

TEST(PreviewOfOtherFormats, ASampleOfEachKindEndsOnce) {
  // How each ends depends on how far its reader is built; each ends once.
  struct Case {
    const char *file;
    // Null means that only the number of final messages is checked.
    const char *ending;  // the final message expected, when it is known
  };
  const Case cases[] = {
      {"idml/simpleidml-4-pages.idml", nullptr},      {"indd/simpleidml-4-pages.indd", nullptr},
      {"qxp/qxp40mac-formatting.qxd", nullptr},       {"pub/libmspub-9.0-text-format.pub", nullptr},
      {"pub/libmspub-2.0-origami.pub", nullptr},      {"psd/psd-tools-2layers.psd", nullptr},
      {"ai/file-type-fixture-normal.ai", "finished"}, {"png/pillow-hopper.png", "finished"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.file);
    const fs::path path = ardix::testing::corpusFile(test.file);
    ARDIX_REQUIRE_SHARED(path);
    auto recorder = std::make_shared<Recorder>();
    auto controller = previewed(path, recorder);
    const Events events = recorder->roadEvents();
    int finals = 0;
    for (const std::string &event : events) {
      // "layout" counts as an ending because the road stops there until the closure runs, and this
      // test never runs it.
      finals += event == "finished" || event == "canceled" || event.rfind("error ", 0) == 0 ||
                event.rfind("aborted ", 0) == 0 || event == "layout";
    }
    EXPECT_EQ(finals, 1) << ::testing::PrintToString(events);
    if (test.ending != nullptr) {
      EXPECT_EQ(events.back(), test.ending);
    }
    // The null check comes first, since a std::string must not be built from a null pointer.
    if (test.ending != nullptr && std::string(test.ending) == "finished") {
      EXPECT_GT(controller->pageCount(), 0u);
    }
  }
}

// The pixel at (x, y) of an RGBA image as one number.
uint32_t pixelAt(const ardix::platform::BitmapImage &image, int x, int y) {
  // Four bytes per pixel; x is widened before the multiplication, so the offset is computed in 64
  // bits.
  const uint8_t *p = image.row(y) + static_cast<int64_t>(x) * 4;
  // Red 255, green 128 and blue 0 give 0xFF8000. Alpha is left out and so never compared.
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// Page (from 1) of a PDF as pdftoppm draws it at 20 dpi.
std::optional<ardix::platform::BitmapImage> renderPage(const fs::path &pdf, uint32_t page,
                                                       const fs::path &stem) {
  const std::string number = std::to_string(page);
  // With -singlefile the tool writes stem.png without a page number, which is the name read back
  // below.
  const std::string command = "pdftoppm -r 20 -f " + number + " -l " + number +
                              " -png -singlefile " + pdf.string() + " " + stem.string() +
                              " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream file(stem.string() + ".png", std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as the declaration
  // of a function.
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  ardix::platform::BitmapImage image;
  if (!ardix::platform::DecodePNG(png.data(), png.size(), &image)) return std::nullopt;
  return image;
}

bool toolExists(const char *tool) {
  // "command -v" prints where the tool is found and nothing when it is missing, so an empty output
  // means absent.
  return !ardix::testing::toolOutput(std::string("command -v ") + tool).empty();
}

TEST(PreviewOfPDFs, PageDataImagesAndPrinting) {
  const fs::path path = "samples/sample.pdf";
  if (!fs::exists(path)) GTEST_SKIP() << "samples/sample.pdf is absent";
  auto controller = previewed(path, std::make_shared<Recorder>());
  ASSERT_EQ(controller->pageCount(), 3u);
  ardix::testing::TemporaryDirectory folder;

  const std::vector<uint8_t> data = controller->pdfDataForPage(1);
  ASSERT_FALSE(data.empty());
  const fs::path pagePDF = folder.path() / "page.pdf";
  std::ofstream(pagePDF, std::ios::binary)
      .write(reinterpret_cast<const char *>(data.data()), data.size());
  const VKCGRect rect = controller->pageRectForPage(1);
  if (toolExists("qpdf")) {
    EXPECT_EQ(std::system(("qpdf --check " + pagePDF.string() + " >/dev/null 2>&1").c_str()), 0);
  }
  if (toolExists("pdfinfo")) {
    const std::string info = ardix::testing::toolOutput("pdfinfo " + pagePDF.string());
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    char size[64];
    // %g drops trailing zeros, so a page of 595 by 842 points gives "595 x 842 pts", the way
    // pdfinfo writes it.
    std::snprintf(size, sizeof size, "%g x %g pts", rect.width, rect.height);
    EXPECT_NE(info.find(size), std::string::npos) << info;
  }
  const auto image = controller->imagePreviewForPage(1);
  ASSERT_TRUE(image);
  if (toolExists("pdftoppm")) {
    // The page PDF keeps what the page views draw: probes agree with the
    // image drawn straight from the views.
    const fs::path rendered = folder.path() / "page";
    // At 72 dpi one point becomes one pixel, which makes the result the same size as the image
    // drawn from the views.
    ASSERT_EQ(std::system(
                  ("pdftoppm -r 72 -png -singlefile " + pagePDF.string() + " " + rendered.string())
                      .c_str()),
              0);
    std::ifstream file(rendered.string() + ".png", std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    ardix::platform::BitmapImage fromPDF;
    ASSERT_TRUE(ardix::platform::DecodePNG(png.data(), png.size(), &fromPDF));
    ASSERT_EQ(fromPDF.width, image->width);
    ASSERT_EQ(fromPDF.height, image->height);
    int differing = 0;
    int probes = 0;
    // A coarse grid is enough: on a page of 595 by 842 it has 23 rows and 15 columns, 345 probes.
    for (int y = 10; y < image->height; y += 37) {
      for (int x = 10; x < image->width; x += 41) {
        ++probes;
        const uint32_t a = pixelAt(*image, x, y);
        const uint32_t b = pixelAt(fromPDF, x, y);
        for (int shift = 0; shift < 24; shift += 8) {
          // The two pictures come from different rasterisers, whose edges may differ slightly, so
          // a channel may be off by up to 40 of 255.
          if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                       static_cast<int>((b >> shift) & 0xFF)) > 40) {
            ++differing;
            // A probe counts once, however many of its channels differ.
            break;
          }
        }
      }
    }
    // Integer division: 345 probes give a bound of 6, so at most 5 may differ.
    EXPECT_LT(differing, probes / 50) << differing << " of " << probes << " probes differ";
  }

  // From a worker the drawing hops to the main thread and gives the same.
  ardix::platform::PlainMainLoop loop;
  ardix::platform::MainQueue::attach(&loop);
  std::optional<ardix::platform::BitmapImage> fromWorker;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    fromWorker = controller->imagePreviewForPage(1);
    // Set after the image is stored, so the result is complete once the main thread sees the flag.
    done = true;
  });
  // This thread plays the main loop while the worker waits for its drawing; joining at once would
  // leave both waiting for each other.
  while (!done.load()) {
    ardix::platform::MainQueue::drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  ardix::platform::MainQueue::detach();
  ASSERT_TRUE(fromWorker);
  EXPECT_EQ(fromWorker->pixels, image->pixels);

  // The session's document facade's previews: one image per page, kept.
  ASSERT_NE(controller->session()->facade(), nullptr);
  DSDocumentObject *facade = controller->session()->facade()->document();
  ASSERT_NE(facade, nullptr);
  const auto &previews = facade->previews().pagePreviews();
  ASSERT_EQ(previews.size(), 3u);
  for (const auto &preview : previews) {
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 595);
  }
  EXPECT_EQ(previews[0]->pixels, image->pixels);
  EXPECT_EQ(&facade->previews().pagePreviews(), &previews);

  // Printing: one sheet per page, each of its page's size, in order.
  const auto operation = controller->printOperation();
  ASSERT_TRUE(operation);
  EXPECT_EQ(operation->pageCount, 3);
  EXPECT_EQ(operation->leftMargin + operation->topMargin, 0);
  EXPECT_EQ(operation->panelOptions, 0x1Fu | 0x20000u);
  const fs::path printed = folder.path() / "printed.pdf";
  {
    auto canvas = ardix::platform::PDFCanvas::CreateFile(printed.string(), {});
    ASSERT_TRUE(canvas);
    // The print job counts its pages from 0, whereas pdfDataForPage counts from 1.
    for (int32_t page = 0; page < operation->pageCount; ++page) {
      const auto [width, height] = operation->pageSize(page);
      EXPECT_DOUBLE_EQ(width, 595);
      EXPECT_DOUBLE_EQ(height, 842);
      ASSERT_TRUE(canvas->beginPage(width, height));
      operation->drawPage(*canvas, page);
    }
    // The canvas must be finished and closed, here by the end of the block, before the tools below
    // read the file.
    ASSERT_TRUE(canvas->finish());
  }
  if (toolExists("pdfinfo") && toolExists("pdftoppm")) {
    EXPECT_NE(ardix::testing::toolOutput("pdfinfo " + printed.string()).find("Pages:           3"),
              std::string::npos);
    // Sheet i shows page i.
    for (uint32_t page = 1; page <= 3; ++page) {
      const std::vector<uint8_t> bytes = controller->pdfDataForPage(page);
      const fs::path single = folder.path() / ("single" + std::to_string(page) + ".pdf");
      std::ofstream(single, std::ios::binary)
          .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
      // Each round writes over the same two picture files; that does no harm, as the images are
      // already decoded in memory.
      const auto sheet = renderPage(printed, page, folder.path() / "sheet");
      const auto alone = renderPage(single, 1, folder.path() / "alone");
      ASSERT_TRUE(sheet && alone);
      // Exact equality is possible here, unlike in the probes above, because one tool renders both
      // files at the same resolution.
      EXPECT_EQ(sheet->pixels, alone->pixels) << "sheet " << page;
    }
  }
}

}  // namespace
