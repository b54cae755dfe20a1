/*
 * Exercises the inspector in three layers: the static text helpers by themselves, the content view
 * over an opened document, and the controller with its popover and detached window. The fixture
 * opens a dummy file through the document controller, with a driver that does nothing and facts
 * the test can alter between loads. Settings, log and file live in a temporary folder, and
 * background work runs inline, so the results do not depend on the user's setup or on timing. A
 * fake presenter answers from inside its calls, which tests the controller against reentrant
 * callbacks.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/document/Document.h"
#include "app/document/DocumentInfoController.h"
#include "app/document/DocumentInfoViewController.h"
#include "app/shell/AppDelegate.h"
#include "app/start/InfoPopup.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/MainQueue.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "views/DVPageViews.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

// A driver that reads nothing (its preview never ends): its document type
// and version are set by the test.
class InfoDriver : public PreviewDriver {
 public:
  InfoDriver() = default;
  // Doing nothing here leaves the document's processing progress in place, which the window
  // closing test relies on.
  void preparePreview(bool, bool, bool) override {}
  void cancelPreview() override {}
  VKRef<DVDocumentView> spreadPagesView() const override { return {}; }
  uint32_t pageCount() const override { return 0; }
  uint32_t spreadCount() const override { return 0; }
  std::optional<std::string> layoutName() const override { return std::nullopt; }
  std::optional<std::vector<std::string>> layoutNames() override { return std::nullopt; }
  std::optional<std::string> defaultLayoutName() override { return std::nullopt; }
  bool setLayout(const std::string &) override { return false; }
  std::optional<std::vector<DSDocumentError>> documentErrors() const override {
    return std::nullopt;
  }
  uint32_t getDocumentType() const override { return type; }
  double documentVersion() const override { return version; }
  // No session exists, so what the inspector shows comes from the facts the fixture supplies.
  std::shared_ptr<DSDocumentSession> session() const override { return nullptr; }

  // Type 7 takes the PDF branch of updateInfo, which does not look at the version.
  uint32_t type = 7;
  double version = 1.7;
};

// A US Letter page with half-inch margins, 9-point bleed and no slug.
DocumentInfoFacts letterFacts() {
  // Lengths are in points: 612 by 792 is 8.5 by 11 inches, 36 is 12.7 mm and 9 is 3.175 mm. The
  // slugs are left at their default of zero.
  DocumentInfoFacts facts;
  facts.documentTitle = "Quarterly";
  facts.pdfCreator = "Writer";
  facts.pageCount = 14;
  facts.spreadCount = 1;
  facts.facingPages = false;
  facts.fontCount = 5;
  facts.usedFontCount = 4;
  facts.missingFontCount = 1;
  facts.storyCount = 9;
  facts.imageBoxCount = 3;
  facts.embeddedImageCount = 2;
  facts.missingImageCount = 1;
  facts.validColorCount = 7;
  facts.usedColorCount = 6;
  facts.intent = 0;
  facts.displayUnits = 552;
  facts.pageWidth = 612;
  facts.pageHeight = 792;
  facts.margins = {36, 36, 36, 36};
  facts.bleeds = {9, 9, 9, 9};
  // 14 November 2023 in UTC; the modification date below is 9 March 2024. They differ in both
  // month and year, so swapping the two would show.
  facts.creationDate = 1700000000;
  facts.modificationDate = 1710000000;
  return facts;
}

class DocumentInfoTest : public ::testing::Test {
 protected:
  // HOME and the configuration folder point into the temporary folder, which keeps the user's
  // settings out of the tests. UTC fixes the date texts, and the queue's clock reads now_.
  DocumentInfoTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()),
        tz_("TZ", "UTC"),
        queue_([this] { return now_; }),
        analytics_(nullptr, [] { return false; }) {}

  void SetUp() override {
    ardix::platform::MainQueue::reset();
    // The test thread has to count as the main thread, because the inspector classes are bound to
    // it.
    ardix::platform::MainQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests_, std::deque<std::string>{}));
    // Registered before a document opens, since updateInfo reads settings such as the longest file
    // name.
    Settings::registerLaunchDefaults();
    URLObserver::setMaker(nullptr);
  }
  void TearDown() override {
    // Documents are closed and their reads awaited, for at most 60 seconds, before the UI, the log
    // path and the queue they may use are taken away.
    DocumentController::closeAllDocuments();
    DocumentController::waitForReads(std::chrono::seconds(60));
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    InfoPopupController::resetRegistry();
    AppDelegate::shared().reset();
    ardix::platform::MainQueue::reset();
  }

  std::shared_ptr<Document> open(const std::string &name) {
    DocumentServices made;
    made.window.queue = &queue_;
    made.window.analytics = &analytics_;
    made.window.notifications = &notifications_;
    // Runs the work at once on the calling thread, so a test need not wait for another one.
    made.window.runInBackground = [](std::function<void()> work) { work(); };
    made.window.makeWindow = [](ui::DocumentWindowDelegate &delegate) {
      return ui::makeLoggedDocumentWindow(delegate);
    };
    made.makeDriver = [this](const std::string &,
                             std::shared_ptr<DSDocumentViewControllerDelegate>) {
      auto driver = std::make_shared<InfoDriver>();
      // Keeps a plain pointer so that a test can change type and version later. It is valid only
      // while something still owns the driver, so a test holds its document meanwhile.
      driver_ = driver.get();
      return driver;
    };
    // Reads facts_ at each call, so a change made after opening appears in the next update, and
    // resetting it acts as a document without a facade.
    made.infoFacts = [this]() -> std::optional<DocumentInfoFacts> { return facts_; };
    const fs::path file = folder_.path() / name;
    // The content is no real document; its length is what counts, giving "1 KB" and "1,234 bytes".
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is opened.
    std::ofstream(file) << std::string(1234, 'x');
    return DocumentController::openDocument(file.string(), made);
  }

  // An inspector view of the document, loaded.
  std::unique_ptr<DocumentInfoViewController> inspector(const std::shared_ptr<Document> &document) {
    // The document is set before loading, because loading is what fills the values. The view holds
    // it weakly, so the caller must keep it.
    auto content = std::make_unique<DocumentInfoViewController>();
    content->setDocument(document);
    content->viewDidLoad();
    return content;
  }

  // Declared first because the environment values below are built from its path. Members are
  // destroyed in reverse, so the folder also outlasts the variables that point into it.
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
  ScopedEnvironmentVariable tz_;
  double now_ = 100;
  MainQueue queue_;
  AppAnalytics analytics_;
  DocumentNotifications notifications_;
  std::ostringstream requests_;
  InfoDriver *driver_ = nullptr;
  std::optional<DocumentInfoFacts> facts_ = letterFacts();
};

TEST(DocumentInfoTexts, NamesAreShortenedAroundAnEllipsis) {
  // Forty different characters, so that a cut at the wrong place changes the result.
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  const std::string thirty = forty.substr(0, 30);
  struct Case {
    std::string name;
    int64_t maxLength;
    std::string shown;
  };
  // A limit of 30 keeps 30 / 2 = 15 characters in front and 30 - 15 - 3 = 12 behind; a limit of 10
  // keeps 5 and 2. The accented letters take two bytes each, so twelve of them are 24 bytes yet
  // still fit a limit of 12.
  const Case cases[] = {
      {forty, 30, "0123456789abcde\u2026stuvwxyzABCD"},
      {thirty, 30, thirty},
      {forty, 10, "01234\u2026CD"},
      // Too short for a tail: the first characters, then the ellipsis.
      {forty, 4, "0123\u2026"},
      {forty, 0, "\u2026"},
      {"abc", 4, "abc"},
      // Characters, not bytes: twelve two-byte letters fit into 12.
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 12,
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 10,
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u2026\u00e9\u00e9"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DocumentInfoViewController::shortenedName(c.name, c.maxLength), c.shown)
        << c.name << " / " << c.maxLength;
  }
  // 15 + 1 + 12 characters with the default length.
  EXPECT_EQ(DocumentInfoViewController::shortenedName(forty, 30),
            forty.substr(0, 15) + "\u2026" + forty.substr(28));
}

TEST(DocumentInfoTexts, SizesAndDates) {
  EXPECT_EQ(DocumentInfoViewController::fileSizeText(512), "512 bytes");
  // 12.345 is rounded to a whole number for KB, whereas 1.234567 keeps one fraction digit for MB.
  EXPECT_EQ(DocumentInfoViewController::fileSizeText(12345), "12 KB");
  EXPECT_EQ(DocumentInfoViewController::fileSizeText(1234567), "1.2 MB");
  EXPECT_EQ(DocumentInfoViewController::fileSizeBytesText(1234567), "1,234,567 bytes");
  // Exactly three digits must not get a comma in front.
  EXPECT_EQ(DocumentInfoViewController::fileSizeBytesText(999), "999 bytes");
  // This test runs without the fixture, so it sets the time zone itself.
  ScopedEnvironmentVariable tz("TZ", "UTC");
  // localtime_r need not look at TZ by itself, so the change is made known here.
  tzset();
  const auto parts = DocumentInfoViewController::dateParts(1709634600);  // 2024-03-05 10:30 UTC
  EXPECT_EQ(parts.month, "Mar");
  EXPECT_EQ(parts.day, "05");
  EXPECT_EQ(parts.year, "2024");
  EXPECT_EQ(parts.time, "10:30 AM");
}

TEST(DocumentInfoTexts, ImageCountsSayWhereTheImagesAre) {
  // A PDF's images are linked files the reading wrote, all found.
  EXPECT_EQ(DocumentInfoViewController::imageCountsText(140, 0, 0),
            "140: 0 embedded, 140 linked (0 missing)");
  // The missing image is one of the three linked ones and is not subtracted from them.
  EXPECT_EQ(DocumentInfoViewController::imageCountsText(5, 2, 1),
            "5: 2 embedded, 3 linked (1 missing)");
  EXPECT_EQ(DocumentInfoViewController::imageCountsText(3, 3, 0),
            "3: 3 embedded, 0 linked (0 missing)");
  EXPECT_EQ(DocumentInfoViewController::imageCountsText(0, 0, 0), "0");
  // Counts not yet known come out as the bare -1, without a breakdown.
  EXPECT_EQ(DocumentInfoViewController::imageCountsText(-1, -1, -1), "-1");
}

TEST_F(DocumentInfoTest, FillsTheTextsFromTheFacade) {
  // Differs from the facts' unit 552, so the page size below also shows that the stored setting
  // wins.
  UserDefaults::standard().set("documentDisplayUnits", int64_t{553});
  auto document = open("Quarterly Report.pdf");
  ASSERT_TRUE(document);
  auto info = inspector(document);
  EXPECT_EQ(info->fileName, "Quarterly Report.pdf");
  EXPECT_EQ(info->documentType, "PDF [Writer]");
  EXPECT_EQ(info->filetypeImage, "icon-page_pdf");
  // 1234 bytes are 1.234 KB, shown without a fraction.
  EXPECT_EQ(info->fileSize, "1 KB");
  EXPECT_EQ(info->fileSizeBytes, "1,234 bytes");
  EXPECT_EQ(info->creation.year, "2023");
  EXPECT_EQ(info->modification.month, "Mar");
  // Picas: the whole and the rest of each side.
  EXPECT_EQ(info->measurementUnit, "p");
  // 612 / 12 = 51 and, for the height, 792 / 12 = 66, both without a remainder; the second fields
  // therefore read "0" and are not empty.
  EXPECT_EQ(info->pageWidth, "51");
  EXPECT_EQ(info->pageWidth2, "0");
  EXPECT_EQ(info->pageHeight, "66");
  EXPECT_EQ(info->pageHeight2, "0");
  EXPECT_EQ(info->documentTitle, "Quarterly");
  EXPECT_EQ(info->pagesLabel, "14 Pages");
  // A count of one takes the singular label.
  EXPECT_EQ(info->spreadsLabel, "1 Spread");
  EXPECT_EQ(info->facing, "Non-Facing");
  EXPECT_EQ(info->fontCount, 5);
  EXPECT_EQ(info->usedFontCount, 4);
  EXPECT_EQ(info->missingFontCount, 1);
  EXPECT_EQ(info->storyCount, 9);
  EXPECT_EQ(info->imageCount, 3);
  EXPECT_EQ(info->embeddedImageCount, 2);
  EXPECT_EQ(info->missingImageCount, 1);
  // The colour count comes from the valid colours (7), apart from the used ones (6).
  EXPECT_EQ(info->colorCount, 7);
  EXPECT_EQ(info->usedColorCount, 6);
  // Never filled.
  EXPECT_EQ(info->textBoxCount, -1);
  EXPECT_EQ(info->characterCount, -1);
  EXPECT_EQ(info->unusedColorCount, -1);
  EXPECT_EQ(info->intentShortString, "Print");
  EXPECT_EQ(info->intentString, "Intent: Print");
  EXPECT_EQ(info->intentImage, "intent_print");
}

TEST_F(DocumentInfoTest, UnitsMarginsTypesAndIntents) {
  auto document = open("Letter.pdf");
  ASSERT_TRUE(document);
  struct UnitCase {
    int64_t unit;
    std::string margins, width, width2;
  };
  // The same 36 and 612 points in three units. Only 558 splits the width in two; the other two
  // must leave the second field empty.
  const UnitCase units[] = {
      {556, "12.7mm, 12.7mm, 12.7mm, 12.7mm", "215.9", ""},
      {552, "36 pts, 36 pts, 36 pts, 36 pts", "612", ""},
      {558, "2c9.782, 2c9.782, 2c9.782, 2c9.782", "47", "10.294"},
  };
  for (const UnitCase &c : units) {
    UserDefaults::standard().set("documentDisplayUnits", c.unit);
    // A new view for each case reads the setting as it loads, so no queue has to run.
    auto info = inspector(document);
    EXPECT_EQ(info->margins, c.margins) << c.unit;
    EXPECT_EQ(info->pageWidth, c.width) << c.unit;
    EXPECT_EQ(info->pageWidth2, c.width2) << c.unit;
  }
  // "Document Default" takes the facade's unit.
  UserDefaults::standard().set("documentDisplayUnits", int64_t{551});
  // Unit 554 differs from the 552 of the fixture's facts, so "in" can only come from this changed
  // value.
  facts_->displayUnits = 554;
  EXPECT_EQ(inspector(document)->measurementUnit, "in");

  facts_->pdfCreator.reset();
  EXPECT_EQ(inspector(document)->documentType, "Adobe Portable Document Format (PDF)");
  // An empty creator must act like a missing one, or the type would read "PDF []".
  facts_->pdfCreator = "";
  EXPECT_EQ(inspector(document)->documentType, "Adobe Portable Document Format (PDF)");

  struct IntentCase {
    uint32_t intent;
    std::string name, image;
  };
  // 3 is the regular unknown intent, whereas 7 lies outside the list: it gets another text but the
  // same image, and the number itself is kept.
  const IntentCase intents[] = {{1, "Web", "intent_web"},
                                {2, "Mobile", "intent_mobile"},
                                {3, "Unknown", "intent_unknown"},
                                {7, "ERROR", "intent_unknown"}};
  for (const IntentCase &c : intents) {
    facts_->intent = c.intent;
    auto info = inspector(document);
    EXPECT_EQ(info->intentShortString, c.name);
    EXPECT_EQ(info->intentImage, c.image);
    EXPECT_EQ(info->intent(), c.intent);
  }

  // Types without a row keep their initial texts.
  driver_->type = 5;
  EXPECT_EQ(inspector(document)->documentType, "unhandled");
  // The icon has no placeholder text; without a matching type it simply has no value.
  EXPECT_FALSE(inspector(document)->filetypeImage);
  // Type 6 takes the Illustrator branch, and no known version matches 99, so the general icon and
  // the plain type name are used.
  driver_->type = 6;
  driver_->version = 99;
  auto illustrator = inspector(document);
  EXPECT_EQ(illustrator->filetypeImage, "icon-page_cs");
  EXPECT_EQ(illustrator->documentType, DocumentType::displayName(6).value_or("?"));
}

TEST_F(DocumentInfoTest, NothingIsFilledBeforeTheViewOrWithoutAFacade) {
  auto document = open("Letter.pdf");
  ASSERT_TRUE(document);
  DocumentInfoViewController info;
  info.setDocument(document);
  info.updateInfo();  // the view has not loaded
  EXPECT_EQ(info.fileName, "unhandled");
  EXPECT_EQ(info.fontCount, -1);
  // From here the view may load but the facts are missing, so the other guard of updateInfo is the
  // one tested.
  facts_.reset();
  info.viewDidLoad();
  EXPECT_EQ(info.fileName, "unhandled");
  EXPECT_EQ(info.margins, "unhandled");
  EXPECT_EQ(info.intentShortString, "unhandled");
}

TEST_F(DocumentInfoTest, ChangingTheUnitUpdatesOnlyTheMeasurements) {
  UserDefaults::standard().set("documentDisplayUnits", int64_t{552});
  auto document = open("Letter.pdf");
  ASSERT_TRUE(document);
  auto info = inspector(document);
  ASSERT_EQ(info->margins, "36 pts, 36 pts, 36 pts, 36 pts");
  // These two changes act as markers: a full update would bring them into the view, a measurement
  // update must not.
  facts_->fontCount = 50;
  facts_->pageCount = 2;
  UserDefaults::standard().set("documentDisplayUnits", int64_t{556});
  // The change of setting reaches the view through queued calls, so both main queues are run
  // before the checks.
  ardix::platform::MainQueue::drain();
  queue_.runDue();
  EXPECT_EQ(info->measurementUnit, "mm");
  EXPECT_EQ(info->margins, "12.7mm, 12.7mm, 12.7mm, 12.7mm");
  // 9 points are 9 / 72 of an inch, which is 3.175 mm.
  EXPECT_EQ(info->bleed, "3.175mm, 3.175mm, 3.175mm, 3.175mm");
  EXPECT_EQ(info->slug, "0mm, 0mm, 0mm, 0mm");
  EXPECT_EQ(info->pageWidth, "215.9");
  // Still the values from loading, and not 50 and 2, so only the measurements were renewed.
  EXPECT_EQ(info->fontCount, 5);
  EXPECT_EQ(info->pages(), 14);
}

// Shows nothing; the test says when the popover covers the window and
// closes the detached window as its own close button would.
class FakePresenter : public ui::InspectorPresenter {
 public:
  // Called while the controller is still being built, so it stores the reference and makes no call
  // through it.
  explicit FakePresenter(ui::InspectorPresenterDelegate &delegate) : delegate_(delegate) {}
  void showPopover(DocumentInfoViewController &content) override {
    // The old popover lets its view go first, as the toolkit's does.
    if (lastContent != nullptr) lastContent->setChangeHandler(nullptr);
    popover = true;
    ++popoversMade;
    // Remembered so that the next showPopover can touch the old view. Had the controller already
    // freed that view, the access there would be to a dead object.
    lastContent = &content;
    // Reports from inside the call, after the state is set: when covers is true the controller
    // closes this popover and frees its view before showPopover returns.
    delegate_.popoverDidShow();
  }
  bool isPopoverShown() const override { return popover; }
  void closePopover() override {
    // The guard keeps the close from being reported twice, and the flag is cleared before the
    // callback so that the controller sees the popover as gone.
    if (!popover) return;
    popover = false;
    lastContent = nullptr;  // the popover let its view go
    delegate_.popoverDidClose();
  }
  void repositionPopover() override { ++repositions; }
  bool popoverCoversWindow() const override { return covers; }
  void makeDetachedWindow(DocumentInfoViewController &, const std::string &t) override {
    detached = true;
    title = t;
    ++windowsMade;
  }
  bool hasDetachedWindow() const override { return detached; }
  bool isDetachedWindowVisible() const override { return visible; }
  // Stays hidden if no window has been made.
  void showDetachedWindow() override { visible = detached; }
  void placeDetachedWindow(double duration) override { placedOver = duration; }
  void destroyDetachedWindow() override { detached = visible = false; }

  bool popover = false, covers = false, detached = false, visible = false;
  int popoversMade = 0, windowsMade = 0, repositions = 0;
  // A negative start value tells "never placed" from a placement with duration 0.
  double placedOver = -1;
  std::string title;
  DocumentInfoViewController *lastContent = nullptr;

 private:
  ui::InspectorPresenterDelegate &delegate_;
};

TEST_F(DocumentInfoTest, InspectorTogglesDetachesAndRemembersItsWindow) {
  auto document = open("Letter.pdf");
  ASSERT_TRUE(document);
  FakePresenter *presenter = nullptr;
  // The controller owns the presenter; the plain pointer taken here is valid as long as the
  // controller lives.
  DocumentInfoController controller(document, [&](ui::InspectorPresenterDelegate &delegate) {
    auto made = std::make_unique<FakePresenter>(delegate);
    presenter = made.get();
    return made;
  });
  ASSERT_TRUE(presenter);
  controller.toggleInspector();
  EXPECT_TRUE(presenter->popover);
  ASSERT_TRUE(controller.popoverContent());
  EXPECT_EQ(controller.popoverContent()->fileName, "Letter.pdf");  // filled
  controller.windowDidResize();
  // A shown popover follows the resized window once per call.
  EXPECT_EQ(presenter->repositions, 1);
  controller.toggleInspector();
  EXPECT_FALSE(presenter->popover);
  EXPECT_FALSE(controller.popoverContent());
  controller.toggleInspector();  // a new popover with a new view
  EXPECT_EQ(presenter->popoversMade, 2);
  // The toolkit hid the popover by itself (its tab went behind another): a
  // toggle shows a new one, the old view alive until the old popover went.
  presenter->popover = false;
  // The controller still holds the old content but the presenter reports nothing shown, so this
  // opens the third popover and does not close anything.
  controller.toggleInspector();
  EXPECT_TRUE(presenter->popover);
  EXPECT_EQ(presenter->popoversMade, 3);
  // Closes the third popover, and the next call opens the fourth.
  controller.toggleInspector();
  controller.toggleInspector();
  EXPECT_EQ(presenter->popoversMade, 4);

  // "Detach": a window titled after the document, the popover gone.
  controller.detachRequested();
  EXPECT_FALSE(presenter->popover);
  EXPECT_TRUE(presenter->visible);
  EXPECT_EQ(presenter->title, "Letter.pdf [Document Inspector]");
  controller.windowDidResize();  // a detached window is not re-anchored
  // Still 1, the count from the earlier popover.
  EXPECT_EQ(presenter->repositions, 1);
  // Closed with its own button: the next toggle shows the same window.
  presenter->visible = false;
  controller.toggleInspector();
  EXPECT_TRUE(presenter->visible);
  // The same window came back: neither a second window nor a fifth popover was made.
  EXPECT_EQ(presenter->windowsMade, 1);
  EXPECT_EQ(presenter->popoversMade, 4);
  // A toggle while it shows closes and forgets it; the next one is a popover.
  controller.toggleInspector();
  EXPECT_FALSE(presenter->detached);
  controller.toggleInspector();
  EXPECT_TRUE(presenter->popover);
  EXPECT_EQ(presenter->popoversMade, 5);
  controller.closeInspector();
  EXPECT_FALSE(presenter->popover);

  // A popover over the window opens detached, placed over the scroll time.
  UserDefaults::standard().set("documentViewScrollSpeed", std::string("Instant"));
  presenter->covers = true;
  // The popover opens, reports itself and is replaced by a window, all within this one call.
  controller.toggleInspector();
  EXPECT_FALSE(presenter->popover);
  EXPECT_TRUE(presenter->visible);
  // The first window was destroyed by an earlier toggle, so a second one had to be made.
  EXPECT_EQ(presenter->windowsMade, 2);
  EXPECT_EQ(presenter->placedOver, 0.0);
  controller.closeInspector();
  EXPECT_FALSE(presenter->detached);
}

TEST_F(DocumentInfoTest, WindowStaysOpenDuringProgressAndTakesTheInspectorAlong) {
  auto document = open("Letter.pdf");
  ASSERT_TRUE(document);
  auto view = document->documentViewController();
  ASSERT_TRUE(view);
  view->inspector().showDocumentInspector();
  ASSERT_TRUE(view->inspector().documentInfoController());
  EXPECT_TRUE(view->inspector().documentInfoController()->isPopoverShown());
  // The preview's sheet shows: closing is refused.
  ASSERT_GT(view->progress().progressCount(), 0);
  view->windowEvents().windowCloseRequested();
  EXPECT_FALSE(view->isWindowClosed());
  EXPECT_FALSE(document->isClosed());
  // The driver never finishes its preview, so the test removes the progress entry by hand to allow
  // the closing.
  view->progress().removeProgress(DocumentViewController::kDocumentProcessing);
  ASSERT_EQ(view->progress().progressCount(), 0);
  view->windowEvents().windowCloseRequested();
  EXPECT_TRUE(view->isWindowClosed());
  // Closing the window also drops the inspector's controller, whose destructor closes the popover;
  // the log below confirms it.
  EXPECT_FALSE(view->inspector().documentInfoController());
  // Reads the log that SetUp directed into the temporary folder, where both the refusal and the
  // popover's closing must appear.
  std::ifstream log(folder_.path() / "ui.log");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("inspectorPopoverClosed"), std::string::npos) << text;
  EXPECT_NE(text.find("windowCloseRefused"), std::string::npos) << text;
}

TEST_F(DocumentInfoTest, PrintingWithoutPagesFails) {
  auto document = open("Letter.pdf");
  ASSERT_TRUE(document);
  auto operation = document->printOperation();
  // Checked with ASSERT because std::get below would throw if the variant held something else.
  ASSERT_TRUE(std::holds_alternative<Document::PrintError>(operation));
  EXPECT_EQ(std::get<Document::PrintError>(operation), Document::PrintError::unableToPrint);
  // With zero pages reported by the driver, the direct call must fail too, and does so with a
  // plain false.
  EXPECT_FALSE(document->printDocument());
}

}  // namespace
