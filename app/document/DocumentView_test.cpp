/*
 * Tests the document view from opening a file to zooming, paging, captions, thumbnails, copying,
 * page files and printing. The fixture hands openDocument a set of services: a fake driver that
 * supplies page rectangles, a fake window that records what it is told in a shared ViewState, and
 * a queue whose clock moves when a test calls advance(). A test opens a document, acts through its
 * DocumentViewController, then reads the effects from the ViewState, the UI log, the request
 * stream, the analytics sink or the clipboard. The PageFilesTest cases swap in the real driver and
 * a real PDF, and are skipped where that PDF is absent.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/document/SmallViews.h"
#include "app/document/ThumbnailPreviewController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/HelpHandler.h"
#include "app/start/InfoPopup.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/Printer.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/MainQueue.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"
#include "bridge/session/DSDocumentSession.h"
#include "bridge/session/PDFUtils.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/pdf/PDFRenderDocument.h"
#include "platform/text/Clipboard.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "views/DVPageViews.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

// What the window was told.
struct ViewState {
  double magnification = 1;
  VKPoint centre;  // of the last magnification
  // In document points, not window points, so it shrinks as the magnification grows: at 2 the 900
  // x 700 window shows 450 x 350.
  VKCGRect visible{0, 0, 900, 700};
  // Tests compare this count before and after an action to prove that the window was left alone,
  // which an unchanged magnification could not show.
  int magnifications = 0;
  // Starts at -1 so that a recorded 0, an immediate jump, can be told from no call having been
  // made.
  double lastDuration = -1;  // of the last magnification or scroll
  int sliderMoves = 0;
  std::string zoomText;
  // In the order of the call's arguments; the tests find the third set for actual size and the
  // second for fit spread.
  std::array<bool, 3> menuStates{};
  std::vector<ui::CaptionView> captions;
  std::vector<std::string> pageItems;
  // Counted from 0, so page 2 is item 1.
  std::optional<size_t> pageSelection;
  std::string pageText;
  bool closed = false;
};

// A window of a 900 x 700 point area that magnifies and scrolls at once.
class FakeWindow : public ui::DocumentWindow {
 public:
  // The window and the fixture share one state, so a test can still read it after the document has
  // closed and dropped its window.
  explicit FakeWindow(std::shared_ptr<ViewState> state) : state_(std::move(state)) {}
  ui::WindowId id() const override { return "document-view-test"; }
  void setTitle(const std::string &) override {}
  void show() override {}
  void present() override {}
  void close() override { state_->closed = true; }
  void setDocumentView(VKRef<DVDocumentView>) override {}
  void moveDocumentView(double, double) override {}
  double magnification() const override { return state_->magnification; }
  void setCursor(const std::string &) override {}
  void setInfoText(const std::string &) override {}
  void setLayoutPopUp(const std::optional<ui::LayoutPopUp> &) override {}
  // No sheet object is handed back, so code that shows progress has to cope with a null sheet
  // here.
  std::unique_ptr<ui::ProgressSheetView> addProgressSheet(const std::string &,
                                                          std::function<void()>) override {
    return nullptr;
  }
  void removeProgressSheet(const std::string &) override {}
  void presentDropDownPrompt(const ui::DropDownPromptSheet &,
                             std::function<void(std::optional<size_t>)>) override {}
  VKCGRect visibleRect() const override { return state_->visible; }
  // Keeps the visible rectangle in step with the magnification, as a real clip view would. With
  // centre (300, 200) at 2 it becomes x 300 - 225 = 75, y 200 - 175 = 25, size 450 x 350. The
  // product of size and magnification stays 900 x 700, so later fits still see the same window.
  void setMagnification(double magnification, VKPoint centre, double duration) override {
    ++state_->magnifications;
    state_->lastDuration = duration;
    state_->magnification = magnification;
    state_->centre = centre;
    state_->visible = {centre.x - 450 / magnification, centre.y - 350 / magnification,
                       900 / magnification, 700 / magnification};
  }
  // Moves the origin alone; the size depends on the magnification and stays as it was.
  void scrollClipTo(VKPoint origin, double duration) override {
    state_->lastDuration = duration;
    state_->visible.x = origin.x;
    state_->visible.y = origin.y;
  }
  void setZoomText(const std::string &text) override { state_->zoomText = text; }
  void setZoomSlider(int32_t) override { ++state_->sliderMoves; }
  void setZoomMenuStates(bool a, bool b, bool c) override { state_->menuStates = {a, b, c}; }
  void setPagePopUpItems(const std::vector<std::string> &items) override {
    state_->pageItems = items;
  }
  void selectPagePopUpItem(std::optional<size_t> item) override { state_->pageSelection = item; }
  void setPagePopUpText(const std::string &text) override { state_->pageText = text; }
  void setPageCaptions(const std::vector<ui::CaptionView> &captions) override {
    state_->captions = captions;
  }
  // A fixed width makes caption frames predictable: the tests expect this 100 plus 20.
  double captionTextWidth(const std::string &) const override { return 100; }

 private:
  std::shared_ptr<ViewState> state_;
};

// A driver of known page and spread rectangles: pages 400 points tall and
// 60 apart, a single first page, then facing pages side by side.
class FakeDriver : public PreviewDriver {
 public:
  FakeDriver(std::shared_ptr<DSDocumentViewControllerDelegate> delegate, uint32_t pages)
      : delegate_(std::move(delegate)), pages_(pages) {
    view_ = VKRef<DVDocumentView>::adopt(new DVDocumentView(VKCGRect{0, 0, 600, 460.0 * pages}));
  }
  // Reports the end of the preview before it returns, so the document need not wait for a worker
  // or a timer to learn its pages.
  void preparePreview(bool, bool, bool) override { delegate_->previewFinished(); }
  void cancelPreview() override {}
  VKRef<DVDocumentView> spreadPagesView() const override { return view_; }
  uint32_t pageCount() const override { return pages_; }
  // Follows from spreadOf: 10 pages end in spread 5, which makes 6 spreads, and 9 pages end in
  // spread 4, which makes 5.
  uint32_t spreadCount() const override { return pages_ / 2 + 1; }
  std::optional<std::string> layoutName() const override { return layout; }
  std::optional<std::vector<std::string>> layoutNames() override { return std::nullopt; }
  std::optional<std::string> defaultLayoutName() override { return std::nullopt; }
  bool setLayout(const std::string &) override { return false; }
  std::optional<std::vector<DSDocumentError>> documentErrors() const override {
    return std::nullopt;
  }
  uint32_t getDocumentType() const override { return 7; }
  double documentVersion() const override { return 1.4; }
  // No session stands behind the fake; the test that looks at a session's page files opens its
  // document with the real driver.
  std::shared_ptr<DSDocumentSession> session() const override { return nullptr; }
  // Spread s (from 0) holds page 1 alone, then pages 2s and 2s + 1.
  static uint32_t spreadOf(uint32_t page) { return page / 2; }
  // The page's own rectangle. Page 7 is in spread 3 and on the right, so it lies at x 300, y 1380;
  // page 4 is in spread 2 on the left, at x 0, y 920. A number outside 1 to pages_ gives an empty
  // rectangle.
  VKCGRect pageRectForPage(uint32_t page) const override {
    if (page < 1 || page > pages_) return {};
    const double y = 460.0 * spreadOf(page);
    const double x = page == 1 || page % 2 == 1 ? 300 : 0;
    return scaled({x, y, 300, 400});
  }
  // The rectangle of the whole spread that holds the page, so pages 2 and 3 give the same answer,
  // 600 wide. An even last page has no partner and gives 300: page 10 of 10, but not page 8 of 9.
  VKCGRect pageViewForPage(uint32_t page) const override {
    if (page < 1 || page > pages_) return {};
    const double y = 460.0 * spreadOf(page);
    if (page == 1) return scaled({300, y, 300, 400});
    const bool alone = page % 2 == 0 && page == pages_;
    return scaled({0, y, alone ? 300.0 : 600.0, 400});
  }
  // Empty data drives the document to its placeholder, which is why copied pages of the fake end
  // in .tiff.
  std::vector<uint8_t> pdfDataForPage(uint32_t) override { return {}; }
  std::optional<ardix::platform::BitmapImage> imagePreviewForPage(uint32_t) override {
    ++images;
    return std::nullopt;
  }

  // A test sets it after opening, to choose which layout counts as the one shown.
  std::optional<std::string> layout;
  int images = 0;
  // Every page and spread rectangle is multiplied by it.
  double scale = 1;

 private:
  // Position and size grow together, so the gaps between pages scale too and pages stay clear of
  // one another.
  VKCGRect scaled(const VKCGRect &rect) const {
    return {rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
  }
  std::shared_ptr<DSDocumentViewControllerDelegate> delegate_;
  VKRef<DVDocumentView> view_;
  uint32_t pages_;
};

// Pages numbered in lower-case roman numerals, with a preview time stamp.
class FakeFacade : public PageFacade {
 public:
  explicit FakeFacade(uint32_t pages) : pages_(pages) {}
  uint32_t pageCount() override { return pages_; }
  // Takes an index from 0 while the facts carry a page number from 1. The table has ten numerals,
  // so the check on the index keeps later pages inside it by leaving their printed number unset.
  std::optional<PageFacts> page(uint32_t index) override {
    if (index >= pages_) return std::nullopt;
    static const char *numerals[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"};
    PageFacts facts;
    facts.pageNumber = static_cast<int32_t>(index) + 1;
    if (index < 10) facts.printedNumber = numerals[index];
    facts.previewLastUpdated = stamp;
    return facts;
  }
  // Raising it is how a test says that the page previews were drawn again.
  double stamp = 1;

 private:
  uint32_t pages_;
};

// Keeps the event keys in order and drops the segmentation, so tests can ask whether something was
// counted but not with what details.
class RecordingSink : public AnalyticsSink {
 public:
  void recordEvent(const std::string &key, const AnalyticsSegmentation &) override {
    events.push_back(key);
  }
  void saveUserDetails(const AnalyticsUserDetails &) override {}
  void recordLogin(const std::string &) override {}
  std::vector<std::string> events;
};

// Owns what the documents under test borrow. Members are built in the order of their declaration
// and destroyed in reverse: folder_ comes before the variables that point into it, and controller_
// goes first, while the queue, analytics and notifications it was given still exist.
class DocumentViewTest : public ::testing::Test {
 protected:
  DocumentViewTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()),
        tmp_("TMPDIR", folder_.path().string().c_str()),
        queue_([this] { return now_; }),
        analytics_(
            [this] {
              // The sink is handed over to the analytics object, so a plain pointer is kept for
              // the tests. This works because sink_ is declared before analytics_; declared after
              // it, its own initialiser would set the pointer back to null.
              auto sink = std::make_unique<RecordingSink>();
              sink_ = sink.get();
              return sink;
            }(),
            [] { return true; }) {}

  void SetUp() override {
    // The platform's queue is process-wide, unlike queue_, so it is cleared before and after each
    // test and this thread is named as its main thread.
    ardix::platform::MainQueue::reset();
    ardix::platform::MainQueue::setMainThread();
    // A log in the test's own folder lets tests read back what the UI was asked to do without
    // finding lines from another test.
    ui::setLogPath((folder_.path() / "ui.log").string());
    ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests_, std::deque<std::string>{}));
    Settings::registerLaunchDefaults();
    URLObserver::setMaker(nullptr);
  }
  void TearDown() override {
    // Documents hold callbacks that capture this fixture, so they are closed and their reads
    // waited for before the shared state is reset and the members go.
    DocumentController::closeAllDocuments();
    DocumentController::waitForReads(std::chrono::seconds(60));
    // Lets go of the shared UI while requests_, the stream it was built on, still exists.
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    InfoPopupController::resetRegistry();
    AppDelegate::shared().reset();
    ardix::platform::MainQueue::reset();
  }

  // Builds the services for one document. The callbacks capture the fixture and read its members
  // when they run, so pages_ must be set before a driver is made, while a change to now_ is seen
  // at once. Without the fake driver makeDriver stays unset and the document uses its own.
  DocumentServices services(bool fakeDriver = true) {
    DocumentServices made;
    made.window.queue = &queue_;
    made.window.analytics = &analytics_;
    made.window.notifications = &notifications_;
    // Runs the work inside the call, so results are there when it returns and the tests need no
    // threads.
    made.window.runInBackground = [](std::function<void()> work) { work(); };
    // Windows made in one test share one ViewState, so a second document writes over what the
    // first recorded.
    made.window.makeWindow = [this](ui::DocumentWindowDelegate &) {
      return std::make_unique<FakeWindow>(view_);
    };
    if (fakeDriver) {
      made.makeDriver = [this](const std::string &,
                               std::shared_ptr<DSDocumentViewControllerDelegate> delegate) {
        auto driver = std::make_shared<FakeDriver>(std::move(delegate), pages_);
        // A borrowed pointer: it is good as long as the document keeps the driver, and a second
        // open replaces it.
        driver_ = driver.get();
        return driver;
      };
    }
    // Decided when the services are built: with no facade the callback is left unset rather than
    // made to return null.
    if (facade_) {
      made.pageFacade = [this] { return facade_; };
    }
    made.clock = [this] { return now_; };
    return made;
  }

  // A document of `pages` pages on the fake driver, its preview finished.
  std::shared_ptr<Document> open(uint32_t pages, bool withFacade = true) {
    // Set before the document is opened, since makeDriver reads it during that call.
    pages_ = pages;
    // Passing false does not drop a facade from an earlier call in the same test; reset facade_
    // first, as the thumbnail item test does.
    if (withFacade) facade_ = std::make_shared<FakeFacade>(pages);
    const fs::path file = folder_.path() / "Brochure.pdf";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the document is opened.
    std::ofstream(file) << "%PDF-1.4\n";
    auto document = DocumentController::openDocument(file.string(), services());
    // Null when the document could not be opened, so a test should assert the result before it
    // uses the controller.
    controller_ = document ? document->documentViewController() : nullptr;
    return document;
  }

  // Moves the clock in steps of at most 0.05 seconds and runs what is due after each, so a timer
  // set by an earlier callback can fire within the same call: advance(5) takes about 100 steps. A
  // single jump would run callbacks with the clock already at the end.
  void advance(double seconds) {
    const double end = now_ + seconds;
    // The small tolerance stops rounding in the sum from adding a tiny extra step; now_ is then
    // set to the exact end and the queue run once more.
    while (now_ < end - 1e-9) {
      now_ = std::min(end, now_ + 0.05);
      queue_.runDue();
    }
    now_ = end;
    queue_.runDue();
  }

  // Makes page n current by showing exactly it.
  void showPage(uint32_t page) {
    if (!controller_->thumbnails().thumbnailPreviewController()->selectedItem()) {
      controller_->thumbnails().thumbnailPreviewController()->selectPage(1);
    }
    // The view is the page plus 1 point on every side. For page 2 that shows all 120,000 square
    // points of it and a strip of 1 x 400 of page 3, so the page asked for clearly wins.
    const VKCGRect r = driver_->pageRectForPage(page);
    controller_->navigation().trackCurrentPage(
        VKCGRect{r.x - 1, r.y - 1, r.width + 2, r.height + 2});
    // A fatal assertion ends this helper, not the test that called it; the test is marked failed
    // but carries on.
    ASSERT_EQ(controller_->navigation().currentPageNumber(), page);
  }

  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
  ScopedEnvironmentVariable tmp_;
  // Seconds on the fake clock, shared by queue_ and the document services. It stands still until
  // advance() is called.
  double now_ = 100;
  MainQueue queue_;
  RecordingSink *sink_ = nullptr;
  AppAnalytics analytics_;
  DocumentNotifications notifications_;
  std::ostringstream requests_;
  std::shared_ptr<ViewState> view_ = std::make_shared<ViewState>();
  uint32_t pages_ = 10;
  std::shared_ptr<FakeFacade> facade_;
  FakeDriver *driver_ = nullptr;
  std::shared_ptr<DocumentViewController> controller_;
};

TEST_F(DocumentViewTest, ZoomLevelsFromTheBoxAndTheSteps) {
  ASSERT_TRUE(open(10));
  struct Case {
    int32_t shown;
    std::string typed;
    int32_t level;
  };
  // Typed levels: 97 and 104 come out as 100, 5 and 1000 are held at 10 and 400, and a leading
  // sign adds to the level shown, so -25 at 100 gives 75. A bare number does not depend on the
  // level shown, as 104 typed at 200 proves.
  for (const Case &c : std::vector<Case>{{100, "97", 100},
                                         {100, "5", 10},
                                         {100, "1000", 400},
                                         {100, "+50", 150},
                                         {100, "-25", 75},
                                         {200, "104", 100}}) {
    // Set behind the controller's back. The case before "+50" ends at 400, so reaching 150 shows
    // that the sum starts from the window's magnification and not from a remembered level.
    view_->magnification = c.shown / 100.0;
    controller_->zoom().setZoomLevelFromText(c.typed);
    EXPECT_EQ(controller_->zoom().zoomOptionsText(), std::to_string(c.level) + "%") << c.typed;
    EXPECT_DOUBLE_EQ(view_->magnification, c.level / 100.0) << c.typed;
  }
  // Zoom in and out step through the levels from the slider's value; past
  // the ends nothing moves.
  struct Step {
    int32_t from;
    bool in;
    std::optional<int32_t> to;
  };
  // From 120, in between two levels, a step goes to the neighbour on that side: 200 going in, 100
  // going out.
  for (const Step &s : std::vector<Step>{{400, true, std::nullopt},
                                         {10, false, std::nullopt},
                                         {120, true, 200},
                                         {120, false, 100}}) {
    // 50 % is none of the starting levels. Were it equal to one, setZoom would find the level
    // already shown and do nothing.
    view_->magnification = 0.5;
    controller_->zoom().setZoom(s.from, false);
    ASSERT_EQ(controller_->zoom().zoomSliderValue(), s.from);
    const int before = view_->magnifications;
    s.in ? controller_->zoom().zoomIn() : controller_->zoom().zoomOut();
    // A step clears the zoom mode even at the ends of the range, where the pages do not move.
    EXPECT_EQ(controller_->zoom().zoomMode(), DocumentZoomController::ZoomMode::none);
    if (s.to) {
      EXPECT_EQ(controller_->zoom().zoomSliderValue(), *s.to) << s.from;
    } else {
      EXPECT_EQ(view_->magnifications, before) << s.from;
    }
  }
  // The level already shown moves neither the slider nor the pages.
  view_->magnification = 2.0;
  // Both counts are taken after the magnification was set by hand, so they change only if setZoom
  // calls the window.
  const int magnifications = view_->magnifications;
  const int slides = view_->sliderMoves;
  controller_->zoom().setZoom(200, true);
  EXPECT_EQ(view_->magnifications, magnifications);
  EXPECT_EQ(view_->sliderMoves, slides);
  EXPECT_EQ(controller_->zoom().zoomOptionsText(), "200%");
}

TEST_F(DocumentViewTest, ZoomActionsSetModeSettingAndMenuStates) {
  ASSERT_TRUE(open(10));
  controller_->zoom().zoomActual();
  EXPECT_EQ(controller_->zoom().zoomMode(), DocumentZoomController::ZoomMode::actual);
  EXPECT_EQ(view_->menuStates, (std::array<bool, 3>{false, false, true}));
  // The mode is stored as a number, 2 for actual size and 1 for fit spread; changing these values
  // would give a saved setting another meaning.
  EXPECT_EQ(UserDefaults::standard().integerForKey("documentZoomMode"), 2);
  EXPECT_DOUBLE_EQ(view_->magnification, 1.0);
  controller_->zoom().zoomFitSpread();
  EXPECT_EQ(view_->menuStates, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(UserDefaults::standard().integerForKey("documentZoomMode"), 1);
  controller_->zoom().zoomIn();
  EXPECT_EQ(view_->menuStates, (std::array<bool, 3>{false, false, false}));
  // Typed levels leave the mode alone.
  controller_->zoom().zoomFitPage();
  // The level becomes 300 while fit page stays the mode, in contrast to zoomIn above, which clears
  // it.
  controller_->zoom().setZoomLevelFromText("300");
  EXPECT_EQ(controller_->zoom().zoomMode(), DocumentZoomController::ZoomMode::fitPage);
  // Steps take the time of the scroll speed; without one they jump.
  EXPECT_EQ(view_->lastDuration, 0);
  // The setting takes effect from the next action: the same typed zoom that jumped now takes 2
  // seconds, and so does the scroll to a page.
  UserDefaults::standard().set("documentViewScrollSpeed", std::string("Slow"));
  controller_->zoom().setZoomLevelFromText("50");
  EXPECT_EQ(view_->lastDuration, 2.0);
  controller_->navigation().scrollToPage(3, true, false);
  EXPECT_EQ(view_->lastDuration, 2.0);
  // The slider ignores the scroll speed and jumps, so the pages keep up with the hand that drags
  // it.
  controller_->zoom().setZoomLevelFromSlider(200);
  EXPECT_EQ(view_->lastDuration, 0);
}

TEST_F(DocumentViewTest, FitSpreadWidensASingleFirstPageAndFitPageFollowsTheThumbnail) {
  ASSERT_TRUE(open(10, false));  // no facade: no captions
  // The list exists but is empty: captions were made and there were none to show, which differs
  // from not having been made.
  ASSERT_TRUE(controller_->navigation().pageCaptions());
  EXPECT_TRUE(controller_->navigation().pageCaptions()->empty());
  // Page 1 (300 wide, alone) is fitted as wide as spread 2 (600 wide).
  controller_->zoom().fitSpread(false);
  // The spread counts as 600 wide and grows by 20 to 620 x 420. 900 / 620 is 1.45 and 700 / 420 is
  // 1.67, so the width decides.
  EXPECT_DOUBLE_EQ(view_->magnification, std::min(900.0 / 620, 700.0 / 420));
  // The middle of a full spread. Page 1 itself lies from 300 to 600, so centring on the page would
  // give 450.
  EXPECT_DOUBLE_EQ(view_->centre.x, 300);
  EXPECT_DOUBLE_EQ(view_->centre.y, 200);
  // The text drops the fraction: 1.4516 is shown as 145%.
  EXPECT_EQ(controller_->zoom().zoomOptionsText(),
            std::to_string(static_cast<int32_t>(view_->magnification * 100)) + "%");
  // Fit page fits the selected thumbnail's page, grown by 20; a resize in
  // fit page mode does the same, whatever the current page.
  controller_->thumbnails().thumbnailPreviewController()->selectPage(4);
  controller_->zoom().refitZoom();
  const VKCGRect page4 = driver_->pageRectForPage(4);
  // Page 4 grown by 20 on each side is 340 x 440. 900 / 340 is 2.65 and 700 / 440 is 1.59, so this
  // time the height decides.
  EXPECT_DOUBLE_EQ(view_->magnification, std::min(900.0 / 340, 700.0 / 440));
  EXPECT_DOUBLE_EQ(view_->centre.y, page4.y + 200);
  EXPECT_EQ(controller_->navigation().currentPageNumber(), 1u);
}

TEST_F(DocumentViewTest, FitsStopAtTheEndsOfTheZoomLevels) {
  ASSERT_TRUE(open(3, false));
  // The window takes any magnification: the controller holds the range.
  struct Case {
    double scale;  // of the 300 x 400 point pages
    double magnification;
    const char *text;
  };
  // With 20 points added on each side the small page is 64 x 72, and 700 / 72 gives 9.72, held at
  // 4. The large one is 40,040 high, and 700 / 40,040 gives 0.017, held at 0.1. The last case lies
  // within the range and passes unchanged.
  const Case cases[] = {
      {0.08, 4.0, "400%"},  // a 24 x 32 point page would fit at 972 %
      {100, 0.1, "10%"},    // a 30,000 x 40,000 point page at 1.7 %
      {1, 700.0 / 440, "159%"},
  };
  for (const Case &c : cases) {
    driver_->scale = c.scale;
    // Magnification and visible rectangle are reset together. After a fit at 4 the rectangle is
    // 225 x 175, which at magnification 1 would describe a far smaller window.
    view_->magnification = 1;
    view_->visible = {0, 0, 900, 700};
    controller_->zoom().fitPage(false);
    EXPECT_DOUBLE_EQ(view_->magnification, c.magnification) << c.scale;
    EXPECT_EQ(controller_->zoom().zoomOptionsText(), c.text) << c.scale;
    view_->magnification = 1;
    view_->visible = {0, 0, 900, 700};
    controller_->zoom().fitSpread(false);
    EXPECT_LE(view_->magnification, 4.0) << c.scale;
    EXPECT_GE(view_->magnification, 0.1) << c.scale;
  }
  // At the top of the range, zooming in has nowhere to go.
  driver_->scale = 0.08;
  controller_->zoom().fitPage(false);
  // Counted after the fit has reached 400 %, so the comparison below covers zoomIn alone.
  const int magnifications = view_->magnifications;
  controller_->zoom().zoomIn();
  EXPECT_EQ(view_->magnifications, magnifications);
  EXPECT_EQ(controller_->zoom().zoomOptionsText(), "400%");
}

TEST_F(DocumentViewTest, SpreadStepsAndTheCurrentPage) {
  ASSERT_TRUE(open(10));
  // From the first spread, up does nothing and down reaches page 2.
  controller_->navigation().doSpreadUp();
  EXPECT_FALSE(controller_->navigation().scrollingTo());
  controller_->navigation().doSpreadDown();
  EXPECT_EQ(controller_->navigation().scrollingTo(), 2u);
  // The thumbnails stay still while a scroll heads for its page, and the
  // scroll ends when the page is reached.
  showPage(2);
  EXPECT_FALSE(controller_->navigation().scrollingTo());
  // Still item 0 although page 2 is current, while the page pop-up has already moved on to item 1.
  EXPECT_EQ(controller_->thumbnails().thumbnailPreviewController()->selectedItem(), 0u);
  EXPECT_EQ(view_->pageSelection, 1u);
  // Down from the last spread (page 10, alone) does nothing; up from it
  // reaches the last page of the spread before.
  controller_->thumbnails().thumbnailPreviewController()->selectPage(1);
  showPage(10);
  // With no scroll under way the thumbnail follows the current page, here to item 9 for page 10.
  EXPECT_EQ(controller_->thumbnails().thumbnailPreviewController()->selectedItem(), 9u);
  controller_->navigation().doSpreadDown();
  EXPECT_FALSE(controller_->navigation().scrollingTo());
  controller_->navigation().doSpreadUp();
  // Page 10 is in spread 5, and the spread before it holds pages 8 and 9; going up lands on 9, the
  // nearer end.
  EXPECT_EQ(controller_->navigation().scrollingTo(), 9u);
  // Pages 2 and 3 show equally much: the first found wins.
  controller_->thumbnails().thumbnailPreviewController()->selectPage(1);
  // The view covers y 200 to 660: 200 points of page 1's height and 200 of the next spread. Pages
  // 1, 2 and 3 each show 300 x 200, and page 1 is met first.
  controller_->navigation().trackCurrentPage(
      VKCGRect{0, 200, 600, 460});  // page 1 and the spread of 2, 3
  EXPECT_EQ(controller_->navigation().currentPageNumber(), 1u);
  // Pages 2 and 3 each show 150 x 100, so 2 wins by order.
  controller_->navigation().trackCurrentPage(VKCGRect{150, 460, 300, 100});  // half of 2, half of 3
  EXPECT_EQ(controller_->navigation().currentPageNumber(), 2u);
  // Not a clip view's bounds: nothing changes.
  controller_->navigation().trackCurrentPage(std::nullopt);
  EXPECT_EQ(controller_->navigation().currentPageNumber(), 2u);
  // A page chosen in the strip is current once it is in full view.
  controller_->windowEvents().thumbnailSelected(6);
  controller_->windowEvents().thumbnailActivated(6);
  EXPECT_EQ(controller_->navigation().scrollingTo(), 7u);
  const VKCGRect page7 = driver_->pageRectForPage(7);
  // Page 6 lies beside page 7 and shows just as much, and the tie would go to it by order. The
  // page the scroll is heading for wins once it is wholly in view.
  controller_->navigation().trackCurrentPage(VKCGRect{0, page7.y - 10, 600, 500});
  EXPECT_EQ(controller_->navigation().currentPageNumber(), 7u);
  EXPECT_FALSE(controller_->navigation().scrollingTo());
}

// Home and End: the first and the last page in the middle of the view, the
// page of a facing spread (wider than a page) rather than the pasteboard
// beside it.
TEST_F(DocumentViewTest, HomeAndEndShowTheFirstAndLastPage) {
  ASSERT_TRUE(open(9));
  // Starts in the middle, so that both the way to the last page and the way back are real moves.
  showPage(4);
  controller_->windowEvents().zoomActionChosen("lastPage");
  EXPECT_EQ(controller_->navigation().scrollingTo(), 9u);
  const VKCGRect last = driver_->pageRectForPage(9);
  const VKCGRect visible = view_->visible;
  // Page 9 is the right half of its spread, so its middle is at 450; centring the spread would
  // give 300.
  EXPECT_DOUBLE_EQ(visible.x + visible.width / 2, last.x + last.width / 2);
  EXPECT_GE(visible.y + visible.height / 2, last.y);
  // The vertical middle may lie up to 40 points below the page, so the check does not demand exact
  // centring in that direction.
  EXPECT_LE(visible.y + visible.height / 2, last.y + last.height + 40);
  controller_->windowEvents().zoomActionChosen("firstPage");
  EXPECT_EQ(controller_->navigation().scrollingTo(), 1u);
  const VKCGRect first = driver_->pageRectForPage(1);
  EXPECT_DOUBLE_EQ(view_->visible.x + view_->visible.width / 2, first.x + first.width / 2);
}

TEST_F(DocumentViewTest, TypedPageNumbers) {
  ASSERT_TRUE(open(10));
  EXPECT_EQ(view_->pageItems.size(), 10u);
  EXPECT_EQ(view_->pageItems[2], "3");  // numbered pages by default
  struct Case {
    std::string typed;
    size_t item;
    std::string text;
  };
  // Page 3 is current. "+2" gives page 5, item 4; "-5" would fall below the first page and gives
  // 1; "25" is held at 10. Text that is not a number, or none, puts the current page back.
  for (const Case &c : std::vector<Case>{
           {"+2", 4, "5"}, {"-5", 0, "1"}, {"25", 9, "10"}, {"abc", 2, "3"}, {"", 2, "3"}}) {
    // Repeated for each case, because a signed number counts from the current page.
    showPage(3);
    controller_->navigation().pagePopUpEditingEnded(c.typed);
    EXPECT_EQ(controller_->navigation().pagePopUpText(), c.text) << c.typed;
    if (c.typed == "abc" || c.typed.empty()) {
      // What the window was told, not just what the controller holds: the rejected text has to be
      // replaced on screen.
      EXPECT_EQ(view_->pageText, "3") << c.typed;
    } else {
      EXPECT_EQ(controller_->navigation().pagePopUpSelection(), c.item) << c.typed;
    }
  }
  // A chosen item selects its thumbnail and scrolls there; a typed number
  // beyond the last page takes the last page.
  controller_->navigation().didSelectPage(6, "7");
  EXPECT_EQ(controller_->thumbnails().thumbnailPreviewController()->selectedItem(), 6u);
  EXPECT_EQ(controller_->navigation().scrollingTo(), 7u);
  controller_->navigation().didSelectPage(std::nullopt, "99");
  EXPECT_EQ(controller_->navigation().scrollingTo(), 10u);
  // Without an item a number inside the range starts no scroll, so the target from the line before
  // stands.
  controller_->navigation().didSelectPage(std::nullopt, "4");
  EXPECT_EQ(controller_->navigation().scrollingTo(), 10u);
  // Printed numbers fill the pop-up when the setting says so.
  UserDefaults::standard().set("documentPageNumbering", std::string("printed"));
  // The pop-up is filled again after the setting changes, and takes its texts from the facade,
  // whose third page is "iii".
  controller_->navigation().fillPagePopUp();
  EXPECT_EQ(view_->pageItems[2], "iii");
}

TEST_F(DocumentViewTest, EmptyPagePopUpClampsToOne) {
  // With no pages there is no last item to clamp to; the selection must come out as 0 and not wrap
  // below it.
  ASSERT_TRUE(open(0));
  controller_->navigation().pagePopUpEditingEnded("+3");
  EXPECT_EQ(controller_->navigation().pagePopUpSelection(), 0u);
  controller_->navigation().didSelectPage(std::nullopt, "5");
  EXPECT_FALSE(controller_->navigation().scrollingTo());
}

TEST_F(DocumentViewTest, CaptionsSitUnderTheirPagesAndAreMadeOnce) {
  ASSERT_TRUE(open(4));
  ASSERT_TRUE(controller_->navigation().pageCaptions());
  ASSERT_EQ(controller_->navigation().pageCaptions()->size(), 4u);
  for (uint32_t n = 1; n <= 4; ++n) {
    const VKCGRect page = driver_->pageRectForPage(n);
    const VKCGRect frame = (*controller_->navigation().pageCaptions())[n - 1].frame();
    // For page 1 the caption starts at y 420 and ends at 438, inside the gap before the next
    // spread at 460. Its x is 300 + (300 - 120) / 2 = 390.
    EXPECT_DOUBLE_EQ(frame.y, page.y + page.height + 20) << n;
    EXPECT_DOUBLE_EQ(frame.height, 18) << n;
    EXPECT_DOUBLE_EQ(frame.width, 120) << n;  // the text's 100 and 20
    EXPECT_DOUBLE_EQ(frame.x, page.x + (page.width - 120) / 2) << n;
  }
  EXPECT_EQ(view_->captions.size(), 4u);
  EXPECT_EQ(view_->captions[0].text, "300 x 400 pts");
  // A second call must not add to the list: it would hold 8 captions for 4 pages.
  controller_->navigation().makePageCaptions();
  EXPECT_EQ(controller_->navigation().pageCaptions()->size(), 4u);
}

TEST_F(DocumentViewTest, ChoosingTheShownLayoutDoesNothing) {
  auto document = open(2);
  ASSERT_TRUE(document);
  // Set after opening, as the driver does not exist before; from here on "Print" is the layout
  // shown.
  driver_->layout = "Print";
  controller_->navigation().didSelectLayout("Print");
  EXPECT_FALSE(document->isClosed());
  // A different layout closes this document and opens the file again through a command, which the
  // test finds in the log.
  controller_->navigation().didSelectLayout("Web");
  EXPECT_TRUE(document->isClosed());
  // The own "open" command names the file and the layout.
  std::ifstream log(folder_.path() / "ui.log");
  std::string line, url;
  while (std::getline(log, line)) {
    // Keeps the last matching line. If there is none, the string stays empty and the checks below
    // fail.
    if (line.find("\"layoutSwitch\"") != std::string::npos) url = line;
  }
  EXPECT_NE(url.find("://open/?filepath="), std::string::npos) << url;
  EXPECT_NE(url.find("Brochure.pdf"), std::string::npos) << url;
  EXPECT_NE(url.find("layoutName=Web"), std::string::npos) << url;
}

TEST_F(DocumentViewTest, CopyingAPagePutsItsFileOnTheClipboard) {
  ASSERT_TRUE(open(4));
  // The clipboard is shared by the whole process, so what an earlier test left there is removed
  // first.
  ardix::platform::Clipboard::general().clearContents();
  controller_->thumbnails().copyPreviewToPasteboard(4);
  // The fake driver has no page data: the placeholder's file.
  const auto uris = ardix::platform::Clipboard::general().data("text/uri-list");
  ASSERT_TRUE(uris);
  const std::string text(uris->begin(), uris->end());
  // The argument is a page number from 1, and the same number ends up in the file name.
  EXPECT_NE(text.find("Brochure.pdf-page_4.tiff"), std::string::npos) << text;
  EXPECT_NE(std::find(sink_->events.begin(), sink_->events.end(), "copy_to_pasteboard"),
            sink_->events.end());
}

TEST_F(DocumentViewTest, OpenPageImageWithWaitsForNoSheet) {
  ASSERT_TRUE(open(2));
  advance(3);  // the preview's sheet has gone
  controller_->progress().showProgress("exportPdf", std::nullopt);
  // Asked for while progress is showing, the request is dropped and not kept for later: nothing
  // reaches the UI, and the share has to be asked for again below.
  controller_->thumbnails().shareDocumentView(0);
  EXPECT_EQ(requests_.str().find("applicationChooser"), std::string::npos);
  controller_->progress().removeProgress("exportPdf");
  controller_->thumbnails().shareDocumentView(0);
  EXPECT_NE(requests_.str().find("image/png"), std::string::npos) << requests_.str();
  // Dragging a thumbnail out hands over the page's file and counts the drag.
  const auto dragged = controller_->windowEvents().thumbnailDragFile(1);
  ASSERT_TRUE(dragged);
  EXPECT_NE(dragged->find("Brochure.pdf-page_2."), std::string::npos) << *dragged;
  EXPECT_NE(std::find(sink_->events.begin(), sink_->events.end(), "drag_to_filesystem"),
            sink_->events.end());
}

// The strip.

TEST(ThumbnailStrip, ItemsFollowTheStripsShape) {
  struct Case {
    double width, height;
    bool horizontal;
    double itemWidth, itemHeight;
  };
  // Item heights are about 1.27 times the widths: 150 gives 191. A strip 80 wide still gets items
  // 100 wide, and a strip wider than high lays its items in a row, sized to fit its height of 150.
  for (const Case &c : std::vector<Case>{
           {80, 60, false, 100, 127}, {900, 150, true, 110, 140}, {150, 900, false, 150, 191}}) {
    const auto layout = ThumbnailPreviewController::layoutFor(c.width, c.height);
    EXPECT_EQ(layout.horizontal, c.horizontal) << c.width << "x" << c.height;
    EXPECT_EQ(layout.width, c.itemWidth) << c.width << "x" << c.height;
    EXPECT_EQ(layout.height, c.itemHeight) << c.width << "x" << c.height;
  }
}

TEST_F(DocumentViewTest, SelectingTheSelectedPageChangesNothing) {
  ASSERT_TRUE(open(5));
  ThumbnailPreviewController *strip = controller_->thumbnails().thumbnailPreviewController();
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->numberOfItems(), 5u);
  strip->selectPage(3);
  const int changes = strip->selectionChanges();
  // The count of changes has to stay the same, since the selected item alone would not reveal a
  // change reported twice.
  strip->selectPage(3);
  EXPECT_EQ(strip->selectionChanges(), changes);
  EXPECT_EQ(strip->selectedItem(), 2u);
}

TEST_F(DocumentViewTest, ThumbnailItemCaptionChecksAndMenu) {
  auto document = open(5);
  ASSERT_TRUE(document);
  ThumbnailServices services;
  services.queue = &queue_;
  services.runInBackground = [](std::function<void()> work) { work(); };
  // The third argument is the item's index from 0 and configure takes the page number from 1, so
  // both name the third page.
  auto item = ThumbnailPreviewItem::create(services, nullptr, 2);
  item->configure(3, document);
  EXPECT_EQ(item->caption(), "Page iii");
  // The image arrives through the queue, so it is counted after the queue has run and not when
  // configure returns.
  queue_.runDue();
  EXPECT_EQ(item->imageCount(), 1);
  // Two checks, 5 and 10 seconds on; a page drawn again meanwhile is
  // loaded again; then the timer stops.
  advance(5);
  EXPECT_EQ(item->firedCount(), 1);
  EXPECT_EQ(item->imageCount(), 1);
  // The check compares the time stamp with the one it last saw. At 5 seconds it was still 1 and no
  // image was loaded; at 10 it is 2 and the image is loaded a second time.
  facade_->stamp = 2;
  advance(5);
  EXPECT_EQ(item->firedCount(), 2);
  EXPECT_EQ(item->imageCount(), 2);
  EXPECT_FALSE(item->timerRunning());
  // 20 more seconds would cover four further checks, so an unchanged count proves that the timer
  // has ended.
  advance(20);
  EXPECT_EQ(item->firedCount(), 2);
  // The tag carries the page number from 1, not the item's index, which is 2 here.
  for (const auto &entry : item->contextualMenu()) EXPECT_EQ(entry.tag, 3) << entry.title;
  EXPECT_EQ(item->contextualMenu().size(), 3u);
  // Configuring again starts a new pair.
  item->configure(3, document);
  EXPECT_TRUE(item->timerRunning());
  EXPECT_EQ(item->firedCount(), 0);
  // Without a facade the caption is the number.
  facade_.reset();
  auto plain = open(5, false);
  auto bare = ThumbnailPreviewItem::create(services, nullptr, 2);
  bare->configure(3, plain);
  EXPECT_EQ(bare->caption(), "Page 3");
}

// Small views.

TEST_F(DocumentViewTest, CaptionLookIsTakenAtCreation) {
  UserDefaults &defaults = UserDefaults::standard();
  defaults.set("pageCaptionOpacity", 0.5);
  RoundedTextField caption(VKCGRect{0, 0, 200, 18});
  // Changed after the caption was built, so its opacity must stay at 0.5.
  defaults.set("pageCaptionOpacity", 0.9);
  EXPECT_DOUBLE_EQ(caption.alphaValue(), 0.5);
  EXPECT_DOUBLE_EQ(caption.view().cornerRadius, 7.0);
  EXPECT_TRUE(caption.backgroundColor());
  // A colour that cannot be read leaves the background unset, while the text still has a colour to
  // be drawn in.
  defaults.set("pageCaptionBackgroundColor", std::string("not a colour"));
  RoundedTextField plain(VKCGRect{0, 0, 200, 18});
  EXPECT_FALSE(plain.backgroundColor());
  EXPECT_TRUE(plain.textColor());
  EXPECT_EQ(ExportTabViewItem::labelWidth(80), 130);
}

// A help button opens the manual at its topic; without a topic, or with one
// the manual does not know, at the manual's start.
TEST_F(DocumentViewTest, HelpButtonOpensTheManualAtItsTopicOrItsStart) {
  // Counts the log lines that hold both texts, and reads the file afresh each time so that it sees
  // what was logged since the last call.
  const auto lines = [this](const std::string &event, const std::string &text) {
    std::ifstream log(folder_.path() / "ui.log");
    size_t count = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.find(event) != std::string::npos && line.find(text) != std::string::npos) ++count;
    }
    return count;
  };
  const auto opened = [&](const std::string &text) { return lines("\"openURI\"", text); };
  HelpButton{std::string("prefsGeneral")}.clicked();
  EXPECT_EQ(opened("preferences/general"), 1u);
  // Empty when no manual address is known; the checks below then expect an alert instead of an
  // opened address.
  const std::optional<std::string> start = DocumentationUtil::documentationURL(std::nullopt);
  for (const std::optional<std::string> &anchor :
       {std::optional<std::string>(), std::optional<std::string>("noSuchTopic")}) {
    // The log is taken away and started again for each anchor, so the counts cover this one click.
    ui::setLogPath("");
    std::filesystem::remove(folder_.path() / "ui.log");
    ui::setLogPath((folder_.path() / "ui.log").string());
    HelpButton{anchor}.clicked();
    EXPECT_EQ(opened("preferences/general"), 0u);
    // A build without the maker's site has no manual to open, and says so.
    EXPECT_EQ(opened(start.value_or("\"openURI\"")), start ? 1u : 0u) << anchor.value_or("none");
    EXPECT_EQ(lines("\"alert\"", "No Web Address"), start ? 0u : 1u) << anchor.value_or("none");
  }
}

// Page files.

bool haveTool(const char *name) {
  // "command -v" succeeds when the shell can find the name. Checks that need an outside tool are
  // left out where it is not installed, so the tests do not depend on it.
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Joins the error output to the normal output, so a failing tool shows its message in the test's
// report. If the command cannot be started the result is empty.
std::string runTool(const std::string &command) {
  std::string output;
  if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  return output;
}

class PageFilesTest : public DocumentViewTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, because TearDown runs for a skipped test too and resets the same
    // shared state.
    DocumentViewTest::SetUp();
    if (!fs::exists(ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf"))) {
      GTEST_SKIP() << "the shared corpus is absent";
    }
  }
};

TEST_F(PageFilesTest, PDFAndPNGOfBrochurePages) {
  const fs::path file = folder_.path() / "Brochure.pdf";
  fs::copy_file(ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf"), file);
  // Passing false leaves out the fake driver, so the real file is read and real page data is
  // written.
  auto document = DocumentController::openDocument(file.string(), services(false));
  ASSERT_TRUE(document);
  const auto pdf = document->pasteboardFileURL(3, false);
  ASSERT_TRUE(pdf);
  EXPECT_EQ(fs::path(*pdf).filename(), "Brochure.pdf-page_3.pdf");
  // The folder is private to the user.
  struct stat info {};
  // The file lies three folders down; the mode is checked on the outermost of them, which shuts
  // other users out of what is inside.
  ASSERT_EQ(stat(fs::path(*pdf).parent_path().parent_path().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  if (haveTool("pdfinfo")) {
    const std::string facts = runTool("pdfinfo '" + *pdf + "'");
    EXPECT_NE(facts.find("\nPages:"), std::string::npos) << facts;
    EXPECT_NE(facts.find("Pages:           1\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("612 x 792"), std::string::npos) << facts;
  }
  if (haveTool("qpdf")) {
    EXPECT_EQ(std::system(("qpdf --check '" + *pdf + "' >/dev/null 2>&1").c_str()), 0);
  }
  if (haveTool("pdftoppm")) {
    // Not a blank page: the grey PGM has dark pixels.
    const std::string pgm = (folder_.path() / "page3").string();
    // At 50 dpi a page of 612 x 792 points is 425 x 550 pixels, one byte each in a binary PGM.
    runTool("pdftoppm -r 50 -gray -singlefile '" + *pdf + "' '" + pgm + "'");
    std::ifstream in(pgm + ".pgm", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    size_t dark = 0;
    // Starting halfway skips the text header and still leaves over 100,000 pixels. If the tool
    // wrote no file there are no bytes, the count is 0 and the check fails.
    for (size_t at = bytes.size() / 2; at < bytes.size(); ++at) {
      if (static_cast<unsigned char>(bytes[at]) < 128) ++dark;
    }
    EXPECT_GT(dark, 100u);
  }
  // Asking for the same page again gives a new folder ending in "_1", so a file already handed to
  // another program is not written over.
  const auto again = document->pasteboardFileURL(3, false);
  ASSERT_TRUE(again);
  const std::string folder = fs::path(*again).parent_path().filename().string();
  EXPECT_EQ(folder.substr(folder.size() - 2), "_1") << folder;

  const auto png = document->pasteboardFileURL(1, true);
  ASSERT_TRUE(png);
  EXPECT_EQ(fs::path(*png).parent_path().filename(), "Brochure.pdf-page_1.png");
  EXPECT_EQ(fs::path(*png).filename(), "Brochure.pdf-page_1-Page1.png");
  // The page's own PDF is left next to the PNG's folder: the PNG is made by way of it.
  EXPECT_TRUE(fs::exists(fs::path(*png).parent_path().parent_path() / "Brochure.pdf-page_1.pdf"));
  // The document's session keeps the files written from its read.
  ASSERT_TRUE(document->session());
  // In the order of the requests. The page 1 PDF behind the PNG is not listed, since it was not
  // itself handed out.
  EXPECT_EQ(document->session()->pageFiles().written(),
            (std::vector<std::string>{*pdf, *again, *png}));
  if (haveTool("identify")) {
    // 612 points at 200 dpi is 612 / 72 x 200 = 1700 pixels, and 792 gives 2200.
    EXPECT_NE(runTool("identify '" + *png + "'").find("1700x2200"), std::string::npos);
  }
  // A deleted source gives nothing.
  fs::remove(file);
  // Page 1 was written before, yet the earlier file is not offered once the source is gone.
  EXPECT_FALSE(document->pasteboardFileURL(1, false));
}

TEST_F(PageFilesTest, RealPagesGetCaptionsItemsAndThumbnails) {
  const fs::path file = folder_.path() / "Brochure.pdf";
  fs::copy_file(ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf"), file);
  UserDefaults::standard().set("documentDisplayUnits", int64_t{552});
  auto document = DocumentController::openDocument(file.string(), services(false));
  ASSERT_TRUE(document);
  auto controller = document->documentViewController();
  EXPECT_EQ(controller->thumbnails().thumbnailPreviewController()->numberOfItems(), 14u);
  EXPECT_EQ(view_->pageItems.size(), 14u);
  EXPECT_EQ(view_->pageItems[4], "5");
  ASSERT_EQ(view_->captions.size(), 14u);
  EXPECT_EQ(view_->captions[0].text, "612 x 792 pts");
  // An item's menu is its own once it has shown; out of view its status
  // checks stop.
  controller->windowEvents().thumbnailBound(3);
  const auto menu = controller->windowEvents().thumbnailMenu(3);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[1], (std::pair<std::string, std::string>{"Copy Preview", "copy"}));
  auto item = controller->thumbnails().thumbnailPreviewController()->item(3);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->timerRunning());
  // The item itself is still held here, so the test can see that leaving the view stops its timer.
  controller->windowEvents().thumbnailUnbound(3);
  EXPECT_FALSE(item->timerRunning());
  // "Copy Preview" on page 4 puts the page's PDF on the clipboard.
  ardix::platform::Clipboard::general().clearContents();
  controller->windowEvents().thumbnailMenuChosen(3, "copy");
  const auto uris = ardix::platform::Clipboard::general().data("text/uri-list");
  ASSERT_TRUE(uris);
  const std::string uri(uris->begin(), uris->end());
  // Lines of a text/uri-list end in a carriage return and a line feed, even when there is one
  // entry.
  EXPECT_NE(uri.find("-page_4.pdf\r\n"), std::string::npos) << uri;
  // Searching backwards from position 0 can match at the very start alone, so this checks a
  // prefix.
  EXPECT_EQ(uri.rfind("file:///", 0), 0u) << uri;
  // Millimetres chosen in the preferences rewrite every caption.
  UserDefaults::standard().set("documentDisplayUnits", int64_t{556});
  // The change is passed on through the queue, so the captions are rewritten once time has moved a
  // little.
  advance(0.1);
  // 612 / 72 x 25.4 = 215.9 and 792 / 72 x 25.4 = 279.4.
  EXPECT_EQ(view_->captions[13].text, "215.9 x 279.4mm");
  // Each caption sits 20 points under its page.
  const VKCGRect page = document->dsDocumentViewController()->pageRectForPage(14);
  EXPECT_DOUBLE_EQ(view_->captions[13].y, page.y + page.height + 20);
}

TEST_F(DocumentViewTest, WithoutPageDataThePlaceholderTIFF) {
  auto document = open(2);
  ASSERT_TRUE(document);
  // The fake driver's empty page data leads here, so a caller still gets a file, with the page
  // number in its name and .tiff in place of .pdf.
  const auto tiff = document->pasteboardFileURL(1, false);
  ASSERT_TRUE(tiff);
  EXPECT_EQ(fs::path(*tiff).filename(), "Brochure.pdf-page_1.tiff");
  if (haveTool("tiffinfo")) {
    EXPECT_EQ(std::system(("tiffinfo '" + *tiff + "' >/dev/null 2>&1").c_str()), 0);
  }
}

// A PDF of pages of the given sizes in points.
std::string pdfOfPages(const std::vector<std::pair<int, int>> &sizes) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (size_t index = 0; index < sizes.size(); ++index) {
    // Objects 1 and 2 are the catalog and the page tree, so the first page is object 3.
    kids += std::to_string(index + 3) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                      std::to_string(sizes[index].first) + " " +
                      std::to_string(sizes[index].second) + "] >>");
  }
  // Filled in last, because the page tree names its pages and they are not known until the loop
  // has ended. Its place was kept so that it stays object 2.
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(sizes.size()) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t index = 0; index < objects.size(); ++index) {
    // Taken before the object is added, as the table needs the byte at which the object starts.
    offsets.push_back(pdf.size());
    pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes, with the space before the line feed counted, since
    // readers find an entry by multiplying; 32 bytes hold it with room to spare.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(PDFUtilsTest, OversizedPageLeavesItsSlotEmpty) {
  TemporaryDirectory folder;
  const fs::path pdf = folder.path() / "Mixed.pdf";
  // 14400 points at 200 dpi would be 40000 x 40000 pixels.
  std::ofstream(pdf, std::ios::binary) << pdfOfPages({{72, 72}, {14400, 14400}, {36, 72}});
  // At 200 dpi the first page is 200 x 200 pixels and the third 100 x 200. The page too large to
  // draw keeps an empty slot, so index 2 is still page 3.
  const auto pages =
      PDFUtils::renderPages(pdf.string(), folder.path().string(), "public.png", "png", 200);
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_TRUE(pages[0]);
  EXPECT_EQ(fs::path(*pages[0]).filename(), "Mixed-Page1.png");
  EXPECT_FALSE(pages[1]);
  ASSERT_TRUE(pages[2]);
  EXPECT_TRUE(fs::exists(*pages[2]));
}

TEST(PDFUtilsTest, UnreadablePDFGivesNoPages) {
  TemporaryDirectory folder;
  const fs::path bad = folder.path() / "bad.pdf";
  std::ofstream(bad) << "not a pdf";
  // No list at all, in contrast to a single page that cannot be drawn, which leaves an empty slot
  // in a full-length list.
  EXPECT_TRUE(
      PDFUtils::renderPages(bad.string(), folder.path().string(), "public.png", "png", 72).empty());
}

}  // namespace

namespace {

TEST_F(PageFilesTest, PrintingWritesEveryPageToAFile) {
  const fs::path file = folder_.path() / "Tracemonkey.pdf";
  fs::copy_file(ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf"), file);
  auto document = DocumentController::openDocument(file.string(), services(false));
  ASSERT_TRUE(document);
  const fs::path out = folder_.path() / "printed";
  // The folder is made first, so the printer has somewhere to put its file.
  fs::create_directories(out);
  auto printer = std::make_shared<ui::PDFFilePrinter>(out.string());
  ui::setCurrentPrinter(printer);
  const bool printed = document->printDocument();
  // The printer is a process-wide setting. It is taken back before the result is asserted, so a
  // failure does not leave it in place for later tests.
  ui::setCurrentPrinter(nullptr);
  ASSERT_TRUE(printed);
  EXPECT_EQ(fs::path(printer->lastPath()).filename(), "Tracemonkey.pdf");
  // Reads the printed file back, so the checks cover what was written and not what the printer
  // reports.
  auto read = ardix::platform::PDFRenderDocument::Open(printer->lastPath());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->pageCount(), 14);
  for (int32_t page = 1; page <= 14; ++page) {
    double width = 0, height = 0;
    ASSERT_TRUE(read->pageSize(page, &width, &height));
    EXPECT_NEAR(width, 612, 0.01);
    EXPECT_NEAR(height, 792, 0.01);
  }
  // The first page is drawn, not blank.
  ardix::platform::BitmapImage image;
  double width = 0, height = 0;
  ASSERT_TRUE(read->renderPage(1, 50, &image, &width, &height));
  size_t dark = 0;
  // Pixels take four bytes each, and the first of them is enough to tell dark print from white
  // paper. The bound on i + 3 keeps the step inside whole pixels.
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (image.pixels[i] < 128) ++dark;
  }
  EXPECT_GT(dark, 100u);
  // An independent reader finds the file sound, where one is installed.
  if (std::system("command -v qpdf >/dev/null 2>&1") == 0) {
    // The quotes keep a path with spaces in one piece for the shell.
    const std::string check = "qpdf --check '" + printer->lastPath() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << printer->lastPath();
  }
}

}  // namespace
