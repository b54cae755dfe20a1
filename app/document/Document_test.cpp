/*
 * These tests drive document windows without a display: files are opened through
 * DocumentController, and what reaches the window, the UI log and the analytics is compared with
 * what is expected. The fixture hands out services whose window, clock and queue belong to the
 * test, and a scripted driver calls the preview delegate in place of a reader, except in the
 * corpus tests. Preview work normally runs on the calling thread, so a script has ended when the
 * open returns. Delayed work runs only when the test moves its clock or runs the queue. Fakes
 * write into shared state objects, which tests replace before another open to get a clean record.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/document/Document.h"
#include "app/document/DocumentScrollView.h"
#include "app/document/DropDownPromptViewController.h"
#include "app/document/ProgressViewController.h"
#include "app/export/ConversionViewController.h"
#include "app/open_in/VersionEnum.h"
#include "app/shell/AppDelegate.h"
#include "app/start/InfoPopup.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/MainQueue.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"
#include "engine/model/VKDocumentError.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "views/DVPageViews.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

// What a sheet showed.
struct SheetState {
  // -1 means that no value has arrived yet, which tells an untouched sheet from one showing 0.
  double value = -1;
  std::string text;
  bool enabled = true;
  // The callback the window was given for the button; a test calls it to act as the user's click.
  std::function<void()> press;
  std::function<void(double)> onValue;
};

// Writes into a state it shares with the test, so what the sheet showed can still be read after
// the sheet object is gone.
class FakeSheet : public ui::ProgressSheetView {
 public:
  explicit FakeSheet(std::shared_ptr<SheetState> state) : state_(std::move(state)) {}
  void setValue(double percent) override {
    state_->value = percent;
    // Runs inside the update, after the value is stored, so a test can press the button in the
    // middle of a read, on the thread that reports the progress.
    if (state_->onValue) state_->onValue(percent);
  }
  void setText(const std::string &text) override { state_->text = text; }
  void setButtonEnabled(bool enabled) override { state_->enabled = enabled; }
  void setButtonTitle(const std::string &) override {}

 private:
  std::shared_ptr<SheetState> state_;
};

// What a window showed.
struct WindowState {
  std::string title;
  std::string frameName;
  bool shown = false;
  bool closed = false;
  bool hasView = false;
  std::string info;
  std::optional<ui::LayoutPopUp> layouts;
  // Holds the sheets on screen now, by id; a removed sheet leaves this map and its id is added to
  // removedSheets.
  std::map<std::string, std::shared_ptr<SheetState>> sheets;
  std::vector<std::string> removedSheets;
  std::optional<ui::DropDownPromptSheet> prompt;
  // The prompt stays open until the test calls this with an index, or with nothing.
  std::function<void(std::optional<size_t>)> promptDone;
  std::vector<std::string> cursors;
  double originX = 0;
  double originY = 0;
  double magnification = 1;
  // Set on every new sheet (to press its button while reading).
  std::function<void(double)> onProgress;
};

// Records the calls made on a window. Its magnification changes only when a test sets it, so zoom
// levels sent elsewhere don't feed back into it.
class FakeWindow : public ui::DocumentWindow {
 public:
  explicit FakeWindow(std::shared_ptr<WindowState> state) : state_(std::move(state)) {}
  ui::WindowId id() const override { return "document-test"; }
  void setTitle(const std::string &title) override { state_->title = title; }
  void setFrameAutosaveName(const std::string &name) override {
    // Checked in the fake so that every test showing a window through it also checks this order.
    EXPECT_FALSE(state_->shown) << "named after it was shown";
    state_->frameName = name;
  }
  void show() override { state_->shown = true; }
  void present() override {}
  void close() override { state_->closed = true; }
  void setDocumentView(VKRef<DVDocumentView> view) override { state_->hasView = bool(view); }
  void moveDocumentView(double dx, double dy) override {
    state_->originX += dx;
    state_->originY += dy;
  }
  double magnification() const override { return state_->magnification; }
  void setCursor(const std::string &name) override { state_->cursors.push_back(name); }
  void setInfoText(const std::string &text) override { state_->info = text; }
  void setLayoutPopUp(const std::optional<ui::LayoutPopUp> &popUp) override {
    state_->layouts = popUp;
  }
  std::unique_ptr<ui::ProgressSheetView> addProgressSheet(const std::string &id,
                                                          std::function<void()> pressed) override {
    auto sheet = std::make_shared<SheetState>();
    sheet->press = std::move(pressed);
    // Copied when the sheet is made: a test must set onProgress before it opens the document, and
    // a later change reaches only later sheets.
    sheet->onValue = state_->onProgress;
    state_->sheets[id] = sheet;
    return std::make_unique<FakeSheet>(sheet);
  }
  void removeProgressSheet(const std::string &id) override {
    // Drops the map's share only; a test that took the pointer earlier can still read the last
    // values.
    state_->sheets.erase(id);
    state_->removedSheets.push_back(id);
  }
  void presentDropDownPrompt(const ui::DropDownPromptSheet &prompt,
                             std::function<void(std::optional<size_t>)> done) override {
    state_->prompt = prompt;
    state_->promptDone = std::move(done);
  }

 private:
  std::shared_ptr<WindowState> state_;
};

// A preview driver whose road the test writes.
class FakeDriver : public PreviewDriver {
 public:
  using Road = std::function<void(FakeDriver &, DSDocumentViewControllerDelegate &)>;
  FakeDriver(std::shared_ptr<DSDocumentViewControllerDelegate> delegate, Road road)
      : delegate_(std::move(delegate)), road_(std::move(road)) {}
  void preparePreview(bool, bool, bool) override {
    // Runs the whole script before returning, on the thread that called, and ignores the three
    // flags.
    if (road_) road_(*this, *delegate_);
  }
  // Only counts. The script has to look at the count and report the cancel itself, as a reader
  // would.
  void cancelPreview() override { ++cancels; }
  VKRef<DVDocumentView> spreadPagesView() const override { return view; }
  uint32_t pageCount() const override { return pages; }
  uint32_t spreadCount() const override { return spreads; }
  std::optional<std::string> layoutName() const override { return layout; }
  std::optional<std::vector<std::string>> layoutNames() override { return layouts; }
  std::optional<std::string> defaultLayoutName() override { return defaultLayout; }
  bool setLayout(const std::string &name) override {
    // Recorded before the check, so a refused name appears here too.
    chosenLayouts.push_back(name);
    if (!layouts) return false;
    for (const std::string &known : *layouts) {
      if (known == name) layout = name;
    }
    // With Print, Web and Tablet known, "Tablet" becomes the current layout and gives true; an
    // unknown name leaves the layout alone and gives false unless it is already current.
    return layout == name;
  }
  std::optional<std::vector<DSDocumentError>> documentErrors() const override { return errors; }
  std::optional<std::string> openFailureText() const override { return openFailure; }
  uint32_t getDocumentType() const override { return type; }
  double documentVersion() const override { return version; }
  std::shared_ptr<DSDocumentSession> session() const override { return nullptr; }

  VKRef<DVDocumentView> view;
  uint32_t pages = 2;
  uint32_t spreads = 1;
  // Type 7 is titled "PDF", so a test that sets no type gets a PDF document.
  uint32_t type = 7;
  double version = 1.4;
  std::optional<std::string> layout;
  std::optional<std::vector<std::string>> layouts;
  std::optional<std::string> defaultLayout;
  std::optional<std::string> openFailure;
  std::optional<std::vector<DSDocumentError>> errors;
  std::vector<std::string> chosenLayouts;
  int cancels = 0;

 private:
  std::shared_ptr<DSDocumentViewControllerDelegate> delegate_;
  Road road_;
};

// Keeps the events in the order they were sent and drops user details and logins.
class RecordingSink : public AnalyticsSink {
 public:
  void recordEvent(const std::string &key, const AnalyticsSegmentation &segmentation) override {
    events.emplace_back(key, segmentation);
  }
  void saveUserDetails(const AnalyticsUserDetails &) override {}
  void recordLogin(const std::string &) override {}
  std::vector<std::pair<std::string, AnalyticsSegmentation>> events;
};

// Makes an error that differs from the others only in its level. A document whose highest level is
// 3 is reported as CRITICAL in the failure test.
DSDocumentError documentError(int32_t level) {
  auto error =
      VKRef<vkReader::VKDocumentError>::adopt(new vkReader::VKDocumentError(1, level, 1, nullptr));
  return DSDocumentError(error.get());
}

// A PDF of one empty page whose trailer names an encryption dictionary.
std::string pdfWithEncryption(const std::string &encryption) {
  // Position gives the object number, index plus one. The encryption dictionary must stay fourth
  // because the trailer names it as object 4.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      encryption,
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t index = 0; index < objects.size(); ++index) {
    // Taken before the object is written, since the table needs the byte where it starts: the
    // first is 9, the length of the header line with its newline.
    offsets.push_back(pdf.size());
    pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // Entry 0 is the head of the free list that the format demands, so four objects give a count of
  // 5.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // A table entry is exactly 20 bytes, including the space before the newline, because readers
    // find entries by multiplication. Offset 9 becomes "0000000009 00000 n ".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R /Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef> "
         "<0123456789abcdef0123456789abcdef>] >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Gives each test its own folder, home, clock, queue and analytics. Tests set window_, configure_
// and the answers first, then open a document with services(), and read the records afterwards.
class DocumentWindowTest : public ::testing::Test {
 protected:
  DocumentWindowTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()),
        cache_("XDG_CACHE_HOME", (folder_.path() / "cache").string().c_str()),
        queue_([this] { return now_; }),
        analytics_(
            [this] {
              auto sink = std::make_unique<RecordingSink>();
              // The analytics object takes over the sink; this plain pointer lets the test read it
              // and owns nothing.
              sink_ = sink.get();
              return sink;
            }(),
            [] { return true; }) {}

  void SetUp() override {
    // This is the process-wide platform queue, distinct from the test's own queue_. It is reset
    // here and again at the end so that no work passes between tests.
    ardix::platform::MainQueue::reset();
    ardix::platform::MainQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    useAnswers({});
    Settings::registerLaunchDefaults();
    // A maker set by an earlier test would stay in force, as the teardown doesn't clear it.
    URLObserver::setMaker(nullptr);
  }
  void TearDown() override {
    // The order matters: documents are closed first, which tells running reads to stop, and the
    // reads are awaited before the fixture members they use are destroyed.
    DocumentController::closeAllDocuments();
    DocumentController::waitForReads(std::chrono::seconds(60));
    while (ConversionViewController::openConversionWindowCount() > 0) {
      // Conversion windows finish through the platform queue, so it has to be pumped here; the
      // loop ends only when none is left open.
      ardix::platform::MainQueue::pump(std::chrono::milliseconds(50));
    }
    // Removed only after the reads and conversions have ended, since they may still ask or log
    // through it.
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    InfoPopupController::resetRegistry();
    AppDelegate::shared().reset();
    ardix::platform::MainQueue::reset();
  }

  // Replaces the whole UI, so answers left over from an earlier call are dropped. It must come
  // before the open that will ask the questions.
  void useAnswers(std::deque<std::string> answers) {
    ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests_, std::move(answers)));
  }

  // Services with a fake window, the test's queue and analytics; the preview
  // runs on the calling thread; road set: a fake driver.
  DocumentServices services(FakeDriver::Road road = nullptr) {
    DocumentServices made;
    made.window.queue = &queue_;
    made.window.analytics = &analytics_;
    made.window.notifications = &notifications_;
    // Runs the preview inline, so openDocument returns after the script has ended, and a window
    // may already be closed by then.
    made.window.runInBackground = [](std::function<void()> work) { work(); };
    made.window.makeWindow = [this](ui::DocumentWindowDelegate &) {
      // window_ is read when the window is made, not when the services are, so assigning a new
      // state before an open gives that open its own record.
      return std::make_unique<FakeWindow>(window_);
    };
    if (road) {
      made.makeDriver = [this, road](const std::string &,
                                     std::shared_ptr<DSDocumentViewControllerDelegate> delegate) {
        auto driver = std::make_shared<FakeDriver>(std::move(delegate), road);
        // Points to the latest driver without owning it, so it is good only as long as the
        // document keeps that driver.
        driver_ = driver.get();
        // Applied before the driver is handed over, so the script and the window see the
        // configured values from the start.
        if (configure_) configure_(*driver);
        return driver;
      };
    }
    // Shares the clock of the queue, so delays and debouncing move together.
    made.clock = [this] { return now_; };
    return made;
  }

  // Moves the test clock on, running what falls due.
  void advance(double seconds) {
    const double end = now_ + seconds;
    // Moves in steps of 0.05 s rather than one jump, so work queued by other work falls due near
    // its own time. The small tolerance keeps rounding from adding a needless last step: 0.15 s
    // takes three.
    while (now_ < end - 1e-9) {
      now_ = std::min(end, now_ + 0.05);
      queue_.runDue();
    }
    // Also covers a call with zero seconds, where the loop never runs.
    queue_.runDue();
  }

  fs::path copyOf(const fs::path &source, const std::string &name) {
    const fs::path copy = folder_.path() / name;
    // Overwrites, so a test may copy to the same name again.
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  fs::path write(const std::string &name, const std::string &bytes) {
    const fs::path file = folder_.path() / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  std::optional<AnalyticsSegmentation> event(const std::string &key) const {
    for (const auto &[name, segmentation] : sink_->events) {
      // Returns the first event with the key. A test that expects the same key from a second open
      // has to clear the sink in between, or it reads the old one.
      if (name == key) return segmentation;
    }
    return std::nullopt;
  }
  // Counts the log lines that contain every given text on the same line. The log grows through the
  // whole test, so a count includes earlier opens; a missing log gives 0.
  size_t logCount(std::initializer_list<std::string> texts) const {
    std::ifstream file(folder_.path() / "ui.log");
    size_t count = 0;
    for (std::string line; std::getline(file, line);) {
      bool all = true;
      for (const std::string &text : texts) all = all && line.find(text) != std::string::npos;
      if (all) ++count;
    }
    return count;
  }

  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
  ScopedEnvironmentVariable cache_;
  double now_ = 100;
  MainQueue queue_;
  RecordingSink *sink_ = nullptr;
  AppAnalytics analytics_;
  DocumentNotifications notifications_;
  std::ostringstream requests_;
  std::shared_ptr<WindowState> window_ = std::make_shared<WindowState>();
  FakeDriver *driver_ = nullptr;
  std::function<void(FakeDriver &)> configure_;
};

// A finished preview of a fake document.
void finishes(FakeDriver &driver, DSDocumentViewControllerDelegate &delegate) {
  // The view has to be in place before the finish is reported, because the window fetches it from
  // the driver then.
  driver.view = VKRef<DVDocumentView>::adopt(new DVDocumentView(VKCGRect{0, 0, 400, 300}));
  delegate.previewProgressUpdate(50, "Reading Document...");
  delegate.previewFinished();
}

TEST_F(DocumentWindowTest, ProgressSheetShowsTheLatestValueAndFreezesOnCancel) {
  struct Counter : CancelProgressProtocol {
    void cancelProgress() override { ++count; }
    int count = 0;
  };
  auto counter = std::make_shared<Counter>();
  auto sheet = ProgressViewController::create(&queue_);
  auto state = std::make_shared<SheetState>();
  sheet->setProgressText("Loading");
  // Passing the view by hand stands for the moment the window creates it; values set before are
  // kept until then.
  sheet->viewDidLoad(std::make_unique<FakeSheet>(state));
  EXPECT_EQ(state->text, "Loading");  // the text set before the view loaded
  sheet->setDelegate(counter);
  // From a worker: nothing on screen until the main queue runs, then the
  // last values.
  std::thread([&] {
    // The five updates from the worker end up as one visible state, 50 and "Step 5".
    for (int step = 1; step <= 5; ++step) {
      sheet->setProgressValue(step * 10);
      sheet->setProgressText("Step " + std::to_string(step));
    }
  }).join();
  EXPECT_EQ(state->value, -1);
  queue_.runDue();
  EXPECT_EQ(state->value, 50);
  EXPECT_EQ(state->text, "Step 5");
  // A press freezes the label, disables the button and tells the delegate
  // once; later texts change nothing on screen, values still do.
  std::thread([&] { sheet->setProgressText("queued before the press"); }).join();
  sheet->cancel();
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(state->text, "Canceling\u2026");
  EXPECT_FALSE(state->enabled);
  queue_.runDue();
  sheet->setProgressText("Still reading");
  // Allowing cancel again after a press must not bring the button back.
  sheet->setCanCancel(true);
  sheet->setProgressValue(70);
  EXPECT_EQ(state->text, "Canceling\u2026");
  EXPECT_FALSE(state->enabled);
  EXPECT_EQ(state->value, 70);
  // The sheet still remembers the latest text although the frozen label doesn't show it.
  EXPECT_EQ(sheet->progressText(), "Still reading");
  // Without a delegate a press still freezes the sheet.
  auto orphan = ProgressViewController::create(&queue_);
  auto orphanState = std::make_shared<SheetState>();
  orphan->viewDidLoad(std::make_unique<FakeSheet>(orphanState));
  orphan->setDelegate(std::make_shared<Counter>());  // gone at once
  orphan->cancel();
  EXPECT_EQ(orphanState->text, "Canceling\u2026");
}

TEST_F(DocumentWindowTest, ScrollViewToolsFollowTheKeyNotifications) {
  struct Zoom : DocumentScrollViewDelegate {
    void setIsZooming(bool zooming) override { states.push_back(zooming); }
    void setZoomWithLevel(int32_t level, bool) override { levels.push_back(level); }
    std::vector<bool> states;
    std::vector<int32_t> levels;
  };
  // The level of the zoom tool.
  struct Case {
    // The levels follow magnification times (100 + dx): 2.0 times 80 is 160, and 1.0 times -50 is
    // -50. The negative result shows that no limit is applied at this stage.
    double dx, magnification;
    int32_t level;
  } cases[] = {{-20, 2.0, 160}, {0, 1.37, 137}, {10, 1.0, 110}, {-150, 1.0, -50}, {0, 2.5, 250}};
  for (const Case &test : cases) {
    EXPECT_EQ(DocumentScrollView::zoomLevel(test.dx, test.magnification), test.level)
        << test.dx << " at " << test.magnification;
  }
  // A level near 1e12 doesn't fit into 32 bits, so the result is empty instead of a wrapped
  // number.
  EXPECT_FALSE(DocumentScrollView::zoomLevel(1e12, 1.0));

  FakeWindow window(window_);
  DocumentScrollView view(notifications_, &window);
  auto zoom = std::make_shared<Zoom>();
  view.setDelegate(zoom);
  // No key held: dragging does nothing.
  view.mouseDown();
  view.mouseDragged(5, 5);
  view.mouseUp();
  EXPECT_EQ(window_->originX, 0);
  EXPECT_TRUE(zoom->levels.empty());
  // The hand tool: the pages follow the drag, the vertical delta inverted.
  window_->cursors.clear();
  notifications_.post("SpaceKeyDown");
  view.mouseDown();
  view.mouseDragged(12, 7);
  view.mouseUp();
  notifications_.post("SpaceKeyUp");
  EXPECT_EQ(window_->originX, 12);
  EXPECT_EQ(window_->originY, -7);
  // One cursor for each step: key down, mouse down, mouse up, key up.
  EXPECT_EQ(window_->cursors, (std::vector<std::string>{"grab", "grabbing", "grab", "default"}));
  // The zoom tool at magnification 2.
  window_->magnification = 2.0;
  notifications_.post("CommandKeyDown");
  view.mouseDown();
  // Gives level 160, below the 200 shown, hence the zoom-out cursor. The next drag has a delta of
  // 0 and gives 200 again, hence the neutral one.
  view.mouseDragged(-20, 0);
  EXPECT_EQ(view.cursor(), "zoom-out");
  view.mouseDragged(0, 0);
  EXPECT_EQ(view.cursor(), "zoom");
  view.mouseUp();
  EXPECT_EQ(zoom->levels, (std::vector<int32_t>{160, 200}));
  // Releasing the mouse must end the zooming state, or the delegate would go on believing that a
  // drag is under way.
  EXPECT_EQ(zoom->states.back(), false);
  // Both held: the hand wins, for the cursor and the drag.
  notifications_.post("SpaceKeyDown");
  EXPECT_EQ(view.cursor(), "grab");
  // Moves the pages from 12 to 15 and sends no level, so the count stays at 2 although Command is
  // still held.
  view.mouseDragged(3, 0);
  EXPECT_EQ(window_->originX, 15);
  EXPECT_EQ(zoom->levels.size(), 2u);
  notifications_.post("SpaceKeyUp");
  // Command was never released, so letting go of Space returns to the zoom tool and not to the
  // default cursor.
  EXPECT_EQ(view.cursor(), "zoom");
  // Leaving the view lets go of the Command key.
  notifications_.post("ExitedView");
  EXPECT_EQ(view.cursor(), "default");
  EXPECT_FALSE(view.commandKeyIsDown());
}

// Key events enter at the window and come out as flags of the scroll view; loading the window is
// enough for this, no document is needed.
TEST_F(DocumentWindowTest, WindowKeyEventsBecomeNotifications) {
  auto controller = DocumentViewController::create(services().window);
  controller->loadWindow();
  DocumentScrollView *view = controller->documentScrollView();
  ASSERT_NE(view, nullptr);
  controller->windowEvents().spaceKeyChanged(true);
  EXPECT_TRUE(view->spaceKeyIsDown());
  controller->windowEvents().spaceKeyChanged(false);
  controller->windowEvents().commandKeyDown();
  EXPECT_TRUE(view->commandKeyIsDown());
  // The argument tells whether Command is held after the change, so a change of another modifier
  // key must not end the zoom tool.
  controller->windowEvents().modifierFlagsChanged(true);  // Command still held
  EXPECT_TRUE(view->commandKeyIsDown());
  controller->windowEvents().modifierFlagsChanged(false);
  EXPECT_FALSE(view->commandKeyIsDown());
  controller->windowEvents().commandKeyDown();
  controller->windowEvents().mouseExited();
  EXPECT_FALSE(view->commandKeyIsDown());
}

TEST_F(DocumentWindowTest, CanPreviewTheLayoutPDFAndImageTypes) {
  auto controller = DocumentViewController::create(services().window);
  // The image documents that evrith opens show in the window too.
  for (uint32_t type : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 16u, 18u, 24u}) {
    EXPECT_TRUE(controller->canPreview(type, 1.0)) << type;
  }
  // Type 19 has a title of its own in the titles test and is still refused here: having a name
  // doesn't make a type previewable.
  for (uint32_t type : {0u, 1u, 19u, 20u, 23u, 25u}) {
    EXPECT_FALSE(controller->canPreview(type, 1.0)) << type;
  }
}

TEST_F(DocumentWindowTest, DropDownPromptMarksTheDefaultAndAnswersOnce) {
  struct Handler : SelectionHandler {
    void handleSelection(const std::string &title) override { calls.push_back("select " + title); }
    std::vector<std::string> calls;
  };
  auto handler = std::make_shared<Handler>();
  DropDownPromptViewController prompt;
  prompt.titleString = "Select the Layout to View:";
  prompt.optionsArray = std::vector<std::string>{"Print", "Web", "Tablet"};
  prompt.selectedItem = "Web";
  prompt.selectionHandler = handler;
  prompt.closure = [handler] { handler->calls.push_back("closure"); };
  // The sheet is built from the fields set above, so they must be set first. "Web" is at index 1
  // of the three options.
  ui::DropDownPromptSheet sheet = prompt.viewDidLoad();
  EXPECT_EQ(sheet.selected, 1u);
  EXPECT_EQ(sheet.options.size(), 3u);
  EXPECT_EQ(sheet.defaultTooltip, "Default Layout");
  UserDefaults::standard().set("hideToolTips", true);
  // The setting is read on each build, so the second sheet comes without the tooltip.
  EXPECT_FALSE(prompt.viewDidLoad().defaultTooltip);
  std::vector<std::function<void()>> background;
  // Collects the work instead of running it, which shows that the click itself calls neither the
  // handler nor the closure.
  auto later = [&](std::function<void()> work) { background.push_back(std::move(work)); };
  prompt.didClickSelect(2, later);
  prompt.didClickSelect(0, later);  // answered already
  ASSERT_EQ(background.size(), 1u);
  background[0]();
  // The handler comes before the closure, because the closure goes on with whatever layout the
  // handler has selected.
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"select Tablet", "closure"}));
}

TEST_F(DocumentWindowTest, FinishedPreviewFillsTheWindowThenEndsTheSheetOnTime) {
  configure_ = [](FakeDriver &driver) {
    driver.layout = "Web";
    driver.layouts = std::vector<std::string>{"Print", "Web", "Tablet"};
    driver.defaultLayout = "Web";
    driver.errors = std::vector<DSDocumentError>{documentError(0), documentError(2)};
    driver.pages = 9;
    driver.spreads = 5;
  };
  // The scripted driver never reads the content, but the file must exist and be readable or no
  // window opens.
  const fs::path file = write("Flyer.pdf", "%PDF-1.4\n");
  auto document = DocumentController::openDocument(file.string(), services(finishes));
  ASSERT_TRUE(document);
  EXPECT_TRUE(window_->shown);
  EXPECT_TRUE(window_->hasView);
  EXPECT_EQ(window_->title, "Flyer.pdf - PDF");
  EXPECT_EQ(window_->info, "of 9 pages in 5 spreads");
  ASSERT_TRUE(window_->layouts);
  EXPECT_EQ(window_->layouts->selected, 1u);
  EXPECT_EQ(window_->layouts->defaultItem, 1u);
  // Reading fills at most 90 of the bar.
  ASSERT_TRUE(window_->sheets.count("documentProcessing"));
  auto sheet = window_->sheets["documentProcessing"];
  // The script reports 50, and 50 times 0.9 is 45; the last tenth is kept for the finish.
  EXPECT_EQ(sheet->value, 45);
  EXPECT_EQ(document->documentViewController()->progress().progressCount(), 1);
  // 1.1 s on: the sheet is full and says so; 2.1 s on it is gone.
  advance(1.0);
  EXPECT_NE(sheet->text, "The Document Preview is Ready!");
  advance(0.15);
  EXPECT_EQ(sheet->value, 100);
  EXPECT_EQ(sheet->text, "The Document Preview is Ready!");
  EXPECT_FALSE(sheet->enabled);
  advance(1.1);
  EXPECT_FALSE(window_->sheets.count("documentProcessing"));
  // The count must fall back to 0 with the removal, or the window would still seem busy.
  EXPECT_EQ(document->documentViewController()->progress().progressCount(), 0);
  EXPECT_FALSE(window_->closed);
  // Only one layout: no layout controls.
  configure_ = [](FakeDriver &driver) {
    driver.layout = "Only";
    driver.layouts = std::vector<std::string>{"Only"};
    driver.defaultLayout = "Only";
  };
  window_ = std::make_shared<WindowState>();
  auto single =
      DocumentController::openDocument(write("One.pdf", "%PDF-1.4\n").string(), services(finishes));
  ASSERT_TRUE(single);
  // A single name leaves nothing to choose, even though the driver reports a layout, a list and a
  // default.
  EXPECT_FALSE(window_->layouts);
}

TEST_F(DocumentWindowTest, FailureCancelAndAbortRoads) {
  // The same path serves every case here. That works because each failed open closes its document;
  // an open one would just be brought back and the new script would never run.
  const fs::path file = write("x.pdf", "%PDF-1.4\n");
  // A cancelled password prompt.
  auto document = DocumentController::openDocument(
      file.string(), services([](FakeDriver &, DSDocumentViewControllerDelegate &delegate) {
        delegate.previewFinishedWithError(-2);
      }));
  // The open still returns the document, although its window was closed before the call came back.
  ASSERT_TRUE(document);
  EXPECT_EQ(event("document_open_cancel"),
            (AnalyticsSegmentation{{"error", "password_protected"}}));
  EXPECT_TRUE(window_->closed);
  EXPECT_EQ(DocumentController::openDocumentCount(), 0u);

  // A read that stopped without a press stopped at the password prompt.
  sink_->events.clear();
  window_ = std::make_shared<WindowState>();
  document = DocumentController::openDocument(
      file.string(), services([](FakeDriver &, DSDocumentViewControllerDelegate &delegate) {
        delegate.previewCanceled();
      }));
  EXPECT_EQ(event("document_open_cancel"),
            (AnalyticsSegmentation{{"error", "password_protected"}}));
  EXPECT_TRUE(window_->closed);
  // This kind of stop must not ask about a conversion, unlike a cancel by the button.
  EXPECT_EQ(logCount({"Preview Canceled"}), 0u);

  // No reader accepted the file.
  window_ = std::make_shared<WindowState>();
  document = DocumentController::openDocument(
      file.string(), services([](FakeDriver &, DSDocumentViewControllerDelegate &delegate) {
        delegate.previewAborted(4, FileVersion{8, 1});
      }));
  // The event carries type 4 as "qxp" and the version pair 8 and 1 as "8.1".
  EXPECT_EQ(event("document_open_abort"),
            (AnalyticsSegmentation{{"documentType", "qxp"}, {"documentVersion", "8.1"}}));
  EXPECT_EQ(logCount({"\"alert\"", "Unable to Open File", "Unsupported Document Type!"}), 1u);
  EXPECT_TRUE(window_->closed);
  // Comparing the whole list also proves that the sheet was removed once and not twice.
  EXPECT_EQ(window_->removedSheets, (std::vector<std::string>{"documentProcessing"}));

  // Another error: its title, the highest level and the count.
  window_ = std::make_shared<WindowState>();
  configure_ = [](FakeDriver &driver) {
    // Levels 1 and 3 give a count of 2, and the higher level alone decides the reported one.
    driver.errors = std::vector<DSDocumentError>{documentError(1), documentError(3)};
  };
  document = DocumentController::openDocument(
      file.string(), services([](FakeDriver &, DSDocumentViewControllerDelegate &delegate) {
        delegate.previewFinishedWithError(-22);
      }));
  const auto failed = event("document_open_fail");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->at("error_count"), "2");
  EXPECT_EQ(failed->at("error_level"), "CRITICAL");
  EXPECT_TRUE(window_->closed);
  // The sheet's button was disabled on the error road.
  EXPECT_EQ(logCount({"eventLog", "\"count\":2"}), 1u);

  // A file the reader knows it cannot read: an alert says why, and the
  // window closes once it is answered.
  window_ = std::make_shared<WindowState>();
  // Replaces the earlier setup completely, so this driver has a failure text and no error list.
  configure_ = [](FakeDriver &driver) { driver.openFailure = "Save it again, newer."; };
  document = DocumentController::openDocument(
      file.string(), services([](FakeDriver &, DSDocumentViewControllerDelegate &delegate) {
        delegate.previewFinishedWithError(-25);
      }));
  EXPECT_EQ(logCount({"\"alert\"", "Unable to Open File", "Save it again, newer."}), 1u);
  EXPECT_TRUE(window_->closed);
}

TEST_F(DocumentWindowTest, CancelDuringTheReadOffersTheConversion) {
  // A press while reading; the driver then reports the cancel.
  auto road = [](FakeDriver &driver, DSDocumentViewControllerDelegate &delegate) {
    // The update reaches the sheet, whose callback presses the button, which calls cancelPreview,
    // all before this call returns. The next line therefore already sees the count.
    delegate.previewProgressUpdate(10, nullptr);
    if (driver.cancels > 0) delegate.previewCanceled();
  };
  window_->onProgress = [this](double) {
    auto sheet = window_->sheets["documentProcessing"];
    // The label changes on the first press, so testing it stops later updates from pressing again.
    if (sheet && sheet->press && sheet->text != "Canceling\u2026") sheet->press();
  };
  useAnswers({R"({"button": "Cancel"})"});
  // The source path is relative, so the test depends on the working directory it is run from.
  const fs::path file = copyOf("samples/sample.pdf", "sample.pdf");
  auto document = DocumentController::openDocument(file.string(), services(road));
  ASSERT_TRUE(document);
  EXPECT_GE(driver_->cancels, 1);
  EXPECT_EQ(logCount({"\"alert\"", "Preview Canceled", "Convert"}), 1u);
  EXPECT_TRUE(window_->closed);
  // Answering "Cancel" closes the window without starting a conversion.
  EXPECT_EQ(ConversionViewController::openConversionWindowCount(), 0);
  EXPECT_TRUE(event("document_open_cancel"));

  // "Convert" converts the file in a conversion window.
  window_ = std::make_shared<WindowState>();
  // The callback belongs to the window state, so the fresh state needs its own before the open.
  window_->onProgress = [this](double) {
    auto sheet = window_->sheets["documentProcessing"];
    if (sheet && sheet->press && sheet->text != "Canceling\u2026") sheet->press();
  };
  useAnswers({R"({"button": "Convert"})"});
  document = DocumentController::openDocument(file.string(), services(road));
  EXPECT_TRUE(window_->closed);
  EXPECT_EQ(logCount({"conversionWindow", "Convert - sample.pdf"}), 1u);
}

TEST_F(DocumentWindowTest, LayoutQuestionSelectsTheChoiceThenGoesOn) {
  // Only the size counts: each run of the continuation adds one empty function.
  std::vector<std::function<void()>> closures;
  auto road = [&closures](FakeDriver &, DSDocumentViewControllerDelegate &delegate) {
    delegate.promptToUpdateSelectedLayoutWithClosure([&closures] { closures.push_back({}); });
  };
  configure_ = [](FakeDriver &driver) {
    driver.layout = "Print";
    driver.layouts = std::vector<std::string>{"Print", "Web", "Tablet"};
    driver.defaultLayout = "Web";
  };
  const fs::path file = write("Project.qxp", "not read");
  auto document = DocumentController::openDocument(file.string(), services(road));
  ASSERT_TRUE(window_->prompt);
  EXPECT_EQ(window_->prompt->title, "Select the Layout to View:");
  // The default layout, Web at index 1, is preselected, not the current one, Print.
  EXPECT_EQ(window_->prompt->selected, 1u);
  EXPECT_TRUE(event("prompt_for_layout"));
  // The road must wait for the answer; going on earlier would show the wrong layout.
  EXPECT_TRUE(closures.empty());
  window_->promptDone(2);
  EXPECT_EQ(driver_->chosenLayouts, (std::vector<std::string>{"Tablet"}));
  EXPECT_EQ(closures.size(), 1u);

  // A layout left by the "open" command is taken without asking, once.
  document->close();
  window_ = std::make_shared<WindowState>();
  AppDelegate::shared().setLayoutForFile(file.string(), std::string("Print"));
  document = DocumentController::openDocument(file.string(), services(road));
  EXPECT_FALSE(window_->prompt);
  // Each open makes a new driver, so its list starts empty and holds just the layout taken from
  // the command.
  EXPECT_EQ(driver_->chosenLayouts, (std::vector<std::string>{"Print"}));
  EXPECT_EQ(closures.size(), 2u);
  // The stored choice is used up by the open, so the next open of this file asks again.
  EXPECT_FALSE(AppDelegate::shared().layoutForFile(file.string()));

  // Without names to choose from the road goes on with the current layout.
  document->close();
  window_ = std::make_shared<WindowState>();
  configure_ = [](FakeDriver &driver) { driver.layout = "Print"; };
  document = DocumentController::openDocument(file.string(), services(road));
  EXPECT_FALSE(window_->prompt);
  // The continuation must run even when there is nothing to ask, or the preview would hang at this
  // point.
  EXPECT_EQ(closures.size(), 3u);
}

TEST_F(DocumentWindowTest, UnreadableFilesOpenNoWindow) {
  const fs::path missing = folder_.path() / "x.pdf";
  EXPECT_FALSE(DocumentController::openDocument(missing.string(), services(finishes)));
  EXPECT_EQ(logCount({"Unable to Read File", "The file x.pdf could not be read!"}), 1u);
  EXPECT_FALSE(window_->shown);
  EXPECT_EQ(DocumentController::openDocumentCount(), 0u);
  // The superuser may read a file whatever its permission bits say, so this part can hold only for
  // other users.
  if (geteuid() != 0) {
    const fs::path locked = write("locked.pdf", "%PDF-1.4\n");
    fs::permissions(locked, fs::perms::none);
    EXPECT_FALSE(DocumentController::openDocument(locked.string(), services(finishes)));
    EXPECT_EQ(logCount({"Unable to Read File", "The file locked.pdf could not be read!"}), 1u);
  }
}

TEST_F(DocumentWindowTest, WritesAreDebouncedAndADeleteIsReportedOnce) {
  // Watchers whose events the test fires.
  struct Fired {
    // Keyed by event, so the test can fire a write and a delete separately.
    std::map<URLObserver::Event, URLObserver::Handler> handlers;
  };
  auto fired = std::make_shared<Fired>();
  // Does nothing itself; the document just needs an object to hold as its observer.
  struct Watcher : URLObserver {};
  URLObserver::setMaker([fired](const std::string &, URLObserver::Event event,
                                URLObserver::Handler handler) -> std::unique_ptr<URLObserver> {
    fired->handlers[event] = std::move(handler);
    return std::make_unique<Watcher>();
  });
  const fs::path file = write("w.pdf", "%PDF-1.4\n");
  // The questions about the changed file keep the document open.
  const std::string cancel = R"({"button": "Cancel"})";
  // Three answers for the three reports expected below, two writes and one delete.
  useAnswers({cancel, cancel, cancel});
  auto document = DocumentController::openDocument(file.string(), services(finishes));
  ASSERT_TRUE(document);
  auto written = fired->handlers[URLObserver::Event::written];
  written();
  // Times seen by the document are 100, 100.5 and 102.5. The second write follows too soon after
  // the first and is dropped; the third is far enough away to be reported. The clock is set
  // directly, so no queued work runs in between.
  now_ += 0.5;
  written();
  EXPECT_EQ(logCount({"sourceFileChanged", "\"deleted\":false"}), 1u);
  now_ += 2;
  written();
  EXPECT_EQ(logCount({"sourceFileChanged", "\"deleted\":false"}), 2u);
  // A copy of the handler, so it can be called a second time although the document has given up
  // its delete observer by then.
  auto deleted = fired->handlers[URLObserver::Event::deleted];
  deleted();
  deleted();
  EXPECT_EQ(logCount({"sourceFileChanged", "\"deleted\":true"}), 1u);
  // After a delete there is nothing more to learn from that observer, while a file written again
  // at the same path still matters.
  EXPECT_FALSE(document->hasDeleteObserver());
  EXPECT_TRUE(document->hasWriteObserver());
}

TEST_F(DocumentWindowTest, ClosingDuringTheReadCancelsItAndDisposesAfterIt) {
  // Atomic because the reading thread writes them while the test thread reads them.
  std::atomic<bool> sawCancel{false};
  std::atomic<bool> disposedDuringRead{false};
  std::atomic<bool> started{false};
  std::shared_ptr<Document> document;
  // Captures the locals by reference, so the test must not return before the read has ended; the
  // wait below sees to that.
  auto road = [&](FakeDriver &, DSDocumentViewControllerDelegate &delegate) {
    started = true;
    // The reader polls until it is told to stop (or gives up after 10 s).
    for (int tries = 0; tries < 1000 && !delegate.shouldCancel(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sawCancel = delegate.shouldCancel();
    // Reached when the loop ends, normally through the close below, which comes after document has
    // been assigned.
    if (document && document->isDisposed()) disposedDuringRead = true;
    delegate.previewCanceled();  // dropped: the window is gone
  };
  DocumentServices made = services(road);
  // Overrides the inline runner, as a close during the read needs the read on another thread.
  made.window.runInBackground = [](std::function<void()> work) { std::thread(work).detach(); };
  document = DocumentController::openDocument(write("slow.pdf", "%PDF-1.4\n").string(), made);
  ASSERT_TRUE(document);
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Must come after the read has started, or the test would cover a close before the read instead
  // of during it.
  document->close();
  EXPECT_TRUE(window_->closed);
  // The limit of 30 s lies well above the 10 s after which the reader gives up by itself.
  EXPECT_TRUE(DocumentController::waitForReads(std::chrono::seconds(30)));
  EXPECT_TRUE(sawCancel);
  EXPECT_FALSE(disposedDuringRead);
  EXPECT_TRUE(document->isDisposed());
  // Runs whatever the worker queued for the closed window; only then do the two checks below prove
  // that it was dropped.
  queue_.runDue();
  EXPECT_FALSE(event("document_open_cancel"));
  EXPECT_EQ(logCount({"Preview Canceled"}), 0u);
}

TEST_F(DocumentWindowTest, SheetsShownFromAWorkerAppearOnTheMainQueue) {
  auto controller = DocumentViewController::create(services().window);
  controller->loadWindow();
  std::shared_ptr<ProgressViewController> sheet;
  std::thread([&] {
    // The worker gets its sheet back at once, while the window receives its part only when the
    // main queue runs.
    sheet = controller->progress().showProgress("exportIdml", std::string("Exporting"));
  }).join();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(window_->sheets.count("exportIdml"));
  queue_.runDue();
  ASSERT_TRUE(window_->sheets.count("exportIdml"));
  EXPECT_EQ(window_->sheets["exportIdml"]->text, "Exporting");
  EXPECT_EQ(controller->progress().progressSheet("exportIdml"), sheet);
  // Shown again: the same sheet, counted once.
  EXPECT_EQ(controller->progress().showProgress("exportIdml", std::string("Again")), sheet);
  EXPECT_EQ(controller->progress().progressCount(), 1);
  // Called on the main thread this time, so the text changes without running the queue.
  EXPECT_EQ(window_->sheets["exportIdml"]->text, "Again");
  controller->progress().removeProgress("exportIdml");
  // Removing twice, or removing an id never shown, must leave the count at 0 and not push it
  // below.
  controller->progress().removeProgress("exportIdml");
  controller->progress().removeProgress("neverShown");
  EXPECT_EQ(controller->progress().progressCount(), 0);
  EXPECT_FALSE(window_->sheets.count("exportIdml"));
}

TEST_F(DocumentWindowTest, TitlesNameTheTypeAndTheWholeVersion) {
  const auto inDesign = [](double raw) {
    // The result is used without a check, so the raw value must be one that the family knows.
    return VersionEnum::fromRawValue(VersionFamily::inDesign, raw)->displayName();
  };
  // Version 7.6 is titled like 7.5. A version of 1e9 leaves QuarkXPress without a number but gives
  // Affinity Publisher the text of its unknown version. Types 23 and 0 get the file name alone.
  struct Case {
    uint32_t type;
    double version;
    std::string title;
  } cases[] = {
      {2, 7.6, "T.x - " + inDesign(7.5)},
      {2, 7.0, "T.x - " + inDesign(7)},
      {3, -1, "T.x - IDML"},
      {4, 1e9, "T.x - QuarkXPress"},
      {5, 1e9,
       "T.x - Affinity Publisher " +
           VersionEnum::unknown(VersionFamily::afPublisher)->versionString().value_or("")},
      {8, -1, "T.x - Adobe Photoshop"},
      {10, 0, "T.x - TIFF"},
      {13, 0, "T.x - JPEG 2000"},
      {15, 0, "T.x - Multi Picture Object"},
      {19, 0, "T.x - EPSF"},
      {23, 0, "T.x"},
      {0, -1, "T.x"},
  };
  for (const Case &test : cases) {
    // Refers to the loop's current case, which is fine because the driver is made within the same
    // turn.
    configure_ = [&test](FakeDriver &driver) {
      driver.type = test.type;
      driver.version = test.version;
    };
    window_ = std::make_shared<WindowState>();
    // The script reports nothing, so the document stays open, neither finished nor failed, and its
    // title can be read.
    auto document = DocumentController::openDocument(write("T.x", "x").string(),
                                                     services([](FakeDriver &, auto &) {}));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->windowTitle(), test.title) << test.type << " " << test.version;
    // The window's size is kept under the file's path.
    EXPECT_EQ(window_->frameName, document->path());
    EXPECT_EQ(document->displayUnits(), 552u);  // no document read
    // Every turn uses the same path, so without the close the next turn would get this document
    // back.
    document->close();
  }
}

TEST_F(DocumentWindowTest, OpeningAnOpenFileBringsItsWindowBack) {
  const fs::path file = write("twice.pdf", "%PDF-1.4\n");
  auto first = DocumentController::openDocument(file.string(), services(finishes));
  auto second = DocumentController::openDocument(file.string(), services(finishes));
  // The second call returns the very same object and its own script never runs.
  EXPECT_EQ(first, second);
  EXPECT_EQ(DocumentController::documents().size(), 1u);
  first->close();
  EXPECT_EQ(DocumentController::openDocumentCount(), 0u);
  // Callbacks that reach a closed window are dropped.
  auto controller = first->documentViewController();
  // The controller outlives the close, so a late report can still reach it; it must not turn into
  // an event.
  controller->previewFinishedWithError(-9);
  EXPECT_FALSE(event("document_open_fail"));
}

// Real documents through the bridge's preview driver.
class DocumentCorpusTest : public DocumentWindowTest {
 protected:
  // One file stands for the whole corpus. Skipping here keeps the test body from running, while
  // the teardown still does its work.
  void SetUp() override {
    DocumentWindowTest::SetUp();
    if (!fs::exists(ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf"))) {
      GTEST_SKIP() << "the shared corpus is absent";
    }
  }
  DocumentServices realServices() {
    DocumentServices made = services();
    made.makeDriver = nullptr;
    return made;
  }
};

TEST_F(DocumentCorpusTest, TracemonkeyOpensWithItsTitlePagesAndEvent) {
  const fs::path file =
      copyOf(ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf"), "pdfjs-tracemonkey.pdf");
  auto document = DocumentController::openDocument(file.string(), realServices());
  ASSERT_TRUE(document);
  EXPECT_EQ(window_->title, "pdfjs-tracemonkey.pdf - PDF");
  EXPECT_EQ(window_->info, "of 14 pages in 14 spreads");
  // Passes the 1.1 s mark at which the bar fills, so the event is looked up only once the opening
  // is complete.
  advance(1.2);
  const auto opened = event("document_open");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->at("page_count"), "14");
  EXPECT_EQ(opened->at("file_type"), "pdf");
  const auto errors = document->dsDocumentViewController()->documentErrors();
  EXPECT_EQ(opened->at("error_count"), std::to_string(errors ? errors->size() : 0));
  // The level appears only together with at least one error; an error list that is absent or empty
  // leaves the key out.
  EXPECT_EQ(opened->count("error_level"), errors && !errors->empty() ? 1u : 0u);
  EXPECT_EQ(opened->at("creator"), "TeX");
  EXPECT_EQ(opened->at("producer"), "pdfeTeX-1.21a");
  // The display units: the setting unless it says "Document Default" or is
  // no unit; then the document's own.
  const uint32_t own = static_cast<uint32_t>(
      document->dsDocumentController()->document()->properties().displayUnits());
  for (const auto &[setting, units] :
       std::vector<std::pair<int64_t, uint32_t>>{{553, 553}, {551, own}, {600, own}, {560, 560}}) {
    UserDefaults::standard().set("documentDisplayUnits", setting);
    EXPECT_EQ(document->displayUnits(), units) << setting;
  }
  document->close();
  // No read is running any more, so the close disposes of the document at once.
  EXPECT_TRUE(document->isDisposed());
}

TEST_F(DocumentCorpusTest, EncryptedPDFs) {
  const fs::path secured =
      copyOf(ardix::testing::corpusFile("pdf/qpdf-enc-R2_V1.pdf"), "qpdf-enc-R2_V1.pdf");
  auto document = DocumentController::openDocument(secured.string(), realServices());
  ASSERT_TRUE(document);
  EXPECT_EQ(window_->title, "qpdf-enc-R2_V1.pdf - PDF (SECURED PDF)");
  document->close();

  // The password prompt cancelled (unanswered without a display).
  window_ = std::make_shared<WindowState>();
  const fs::path locked = copyOf(
      ardix::testing::corpusFile("pdf/sample-files-libreoffice-writer-password.pdf"), "pw.pdf");
  document = DocumentController::openDocument(locked.string(), realServices());
  // The headless UI has no answer for this alert, and that counts as a cancel.
  EXPECT_EQ(logCount({"\"alert\"", "The PDF is Password Protected!", "\"secure\":true"}), 1u);
  EXPECT_EQ(event("document_open_cancel"),
            (AnalyticsSegmentation{{"error", "password_protected"}}));
  EXPECT_TRUE(window_->closed);

  // An encryption handler nobody knows.
  window_ = std::make_shared<WindowState>();
  const fs::path unknown =
      write("odd.pdf", pdfWithEncryption("<< /Filter /Unheard /V 1 /R 2 /P -4 /O <00> /U <00> >>"));
  document = DocumentController::openDocument(unknown.string(), realServices());
  EXPECT_EQ(event("document_open_fail"),
            (AnalyticsSegmentation{{"error", "unsupported_encryption"}}));
  EXPECT_EQ(
      logCount({"\"alert\"", "Preview Error", "The document uses an Unsupported Encryption Type!"}),
      1u);
  EXPECT_TRUE(window_->closed);
}

TEST_F(DocumentCorpusTest, CancellingARealReadAsksAboutTheConversion) {
  const fs::path source = ardix::testing::corpusFile("pdf/pdfplumber-chelsea_pdta.pdf");
  // Checked separately, since the fixture looks for only one file of the corpus.
  if (!fs::exists(source)) GTEST_SKIP() << "pdfplumber-chelsea_pdta.pdf is absent";
  const fs::path file = copyOf(source, "chelsea.pdf");
  window_->onProgress = [this](double value) {
    auto sheet = window_->sheets["documentProcessing"];
    // Waits for a value above 0, so the press falls into the read itself and not into the setup of
    // the sheet.
    if (value > 0 && sheet && sheet->press && sheet->text != "Canceling\u2026") sheet->press();
  };
  useAnswers({R"({"button": "Cancel"})"});
  auto document = DocumentController::openDocument(file.string(), realServices());
  ASSERT_TRUE(document);
  // Exactly one question, however many progress values arrived after the press.
  EXPECT_EQ(logCount({"\"alert\"", "Preview Canceled"}), 1u);
  EXPECT_TRUE(window_->closed);
  EXPECT_EQ(ConversionViewController::openConversionWindowCount(), 0);
}

}  // namespace
