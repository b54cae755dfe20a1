/*
 * Runs document exports, the open-in commands, the script's save command and the source file's
 * questions through a real Document whose window, preview driver and desktop are fakes. A test
 * stores its settings, copies a PDF, opens it with services() and then moves the clock with
 * advance(), which lets delayed steps run. Settings and folders meant for the on-open automation
 * must be in place before open(), because open() already runs five seconds of queued work. Results
 * are read from WindowState, from the launches FakeEnvironment recorded, from the alert text in
 * requests_, from ui.log and from the disk.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/document/Document.h"
#include "app/export/ExportAndOpenStruct.h"
#include "app/open_in/OpenInEnvironment.h"
#include "app/shell/AppDelegate.h"
#include "app/start/InfoPopup.h"
#include "app/start/Onboarding.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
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

// Every text and value a sheet showed, in order.
struct SheetState {
  std::vector<std::string> texts;
  // Unlike the texts, only the last percent is kept. The -1 stands until the first setValue, so an
  // untouched sheet differs from one that was set back to 0.
  double value = -1;
};

// Writes into a SheetState shared with the test, so what the sheet showed can still be read after
// the window's owner has destroyed the view.
class FakeSheet : public ui::ProgressSheetView {
 public:
  explicit FakeSheet(std::shared_ptr<SheetState> state) : state_(std::move(state)) {}
  void setValue(double percent) override { state_->value = percent; }
  void setText(const std::string &text) override {
    // Repeats in a row are folded into one entry: A, A, B, A is kept as A, B, A. Tests can
    // therefore compare exact sequences without depending on how often a progress update sends the
    // same text.
    if (state_->texts.empty() || state_->texts.back() != text) state_->texts.push_back(text);
  }
  void setButtonEnabled(bool) override {}
  void setButtonTitle(const std::string &) override {}

 private:
  std::shared_ptr<SheetState> state_;
};

// Shared by the test, the FakeWindow and its onboarding views, so it outlives the window and can
// be inspected after a document has closed. A test that opens a second document puts a fresh one
// into window_ first; the earlier window keeps writing to its own.
struct WindowState {
  bool closed = false;
  std::vector<ui::OnboardingPage> onboardingPages;  // every page shown
  // Not owned. It is replaced with each page shown and is good only as long as the object that
  // showed the page exists, so tests call it while that document is open.
  ui::OnboardingPageDelegate *onboardingDelegate = nullptr;
  int onboardingOnScreen = 0;
  // Keyed by sheet id. An entry stays after its sheet is removed, and a new sheet under the same
  // id replaces it; a test that wants the earlier run's texts must hold on to that run's pointer.
  std::map<std::string, std::shared_ptr<SheetState>> sheets;  // every sheet ever shown
  std::vector<std::string> removed;
  // The ids on screen now. Being a set, it holds one entry for an id however often a sheet was
  // added under it, and a single removal takes it off; this is how a late removal by an earlier
  // run would show up.
  std::set<std::string> shown;
};

// Counts itself on screen from construction to destruction. Tests thereby see whether the owner
// really let go of a page, with no hide call that the fake would have to be told about.
class FakeOnboardingView : public ui::OnboardingPageView {
 public:
  explicit FakeOnboardingView(std::shared_ptr<WindowState> state) : state_(std::move(state)) {
    ++state_->onboardingOnScreen;
  }
  ~FakeOnboardingView() override { --state_->onboardingOnScreen; }

 private:
  std::shared_ptr<WindowState> state_;
};

class FakeWindow : public ui::DocumentWindow {
 public:
  explicit FakeWindow(std::shared_ptr<WindowState> state) : state_(std::move(state)) {}
  // Each fake window answers to this one id, so log lines that carry a window id cannot tell two
  // documents of one test apart.
  ui::WindowId id() const override { return "export-test"; }
  void setTitle(const std::string &) override {}
  void show() override {}
  void present() override {}
  void close() override { state_->closed = true; }
  void setDocumentView(VKRef<DVDocumentView>) override {}
  void moveDocumentView(double, double) override {}
  double magnification() const override { return 1; }
  void setCursor(const std::string &) override {}
  void setInfoText(const std::string &) override {}
  void setLayoutPopUp(const std::optional<ui::LayoutPopUp> &) override {}
  // The cancel callback is dropped: no button of this sheet can be pressed. Tests go through the
  // controller's progress() instead, with cancelProgress or setDoCancel.
  std::unique_ptr<ui::ProgressSheetView> addProgressSheet(const std::string &id,
                                                          std::function<void()>) override {
    auto sheet = std::make_shared<SheetState>();
    state_->sheets[id] = sheet;
    state_->shown.insert(id);
    return std::make_unique<FakeSheet>(sheet);
  }
  void removeProgressSheet(const std::string &id) override {
    state_->shown.erase(id);
    state_->removed.push_back(id);
  }
  // The answer callback is dropped, so a prompt shown here stays unanswered and whatever waits for
  // its choice does not go on.
  void presentDropDownPrompt(const ui::DropDownPromptSheet &,
                             std::function<void(std::optional<size_t>)>) override {}
  // The page is copied into the list, while the returned view belongs to the caller. The list
  // therefore grows with each showing, and onboardingOnScreen falls again when the caller destroys
  // the view.
  std::unique_ptr<ui::OnboardingPageView> showOnboardingPage(
      const ui::OnboardingPage &page, ui::OnboardingPageDelegate &delegate) override {
    state_->onboardingPages.push_back(page);
    state_->onboardingDelegate = &delegate;
    return std::make_unique<FakeOnboardingView>(state_);
  }

 private:
  std::shared_ptr<WindowState> state_;
};

// A driver that reports a finished preview of a document of the given type
// and version; the conversions read the file themselves.
class FakeDriver : public PreviewDriver {
 public:
  FakeDriver(std::shared_ptr<DSDocumentViewControllerDelegate> delegate, uint32_t type,
             double version)
      : delegate_(std::move(delegate)), type_(type), version_(version) {}
  // Finishes the preview within the call. The view is made before the delegate is told, so that
  // spreadPagesView already has something to return if it is asked for during previewFinished.
  void preparePreview(bool, bool, bool) override {
    view_ = VKRef<DVDocumentView>::adopt(new DVDocumentView(VKCGRect{0, 0, 400, 300}));
    delegate_->previewFinished();
  }
  void cancelPreview() override {}
  VKRef<DVDocumentView> spreadPagesView() const override { return view_; }
  uint32_t pageCount() const override { return 1; }
  uint32_t spreadCount() const override { return 1; }
  std::optional<std::string> layoutName() const override { return std::nullopt; }
  std::optional<std::vector<std::string>> layoutNames() override { return std::nullopt; }
  std::optional<std::string> defaultLayoutName() override { return std::nullopt; }
  bool setLayout(const std::string &) override { return false; }
  std::optional<std::vector<DSDocumentError>> documentErrors() const override {
    return std::nullopt;
  }
  uint32_t getDocumentType() const override { return type_; }
  double documentVersion() const override { return version_; }
  std::shared_ptr<DSDocumentSession> session() const override { return nullptr; }

 private:
  std::shared_ptr<DSDocumentViewControllerDelegate> delegate_;
  uint32_t type_;
  double version_;
  VKRef<DVDocumentView> view_;
};

// A desktop with one viewer for PDFs, an Illustrator CS5 and whatever the
// test adds; launches are recorded.
class FakeEnvironment : public OpenInEnvironment {
 public:
  // Answers nullopt, not an empty list, when no copy has the identifier;
  // applicationURLForBundleIdentifier relies on this when it takes the front. The URLs come in the
  // map's order, sorted by path and not by version, so choosing the newest copy is left to the
  // caller.
  std::optional<std::vector<std::string>> applicationURLs(
      const std::string &identifier) const override {
    std::vector<std::string> urls;
    for (const auto &[url, copy] : copies) {
      if (copy.first == identifier) urls.push_back(url);
    }
    if (urls.empty()) return std::nullopt;
    return urls;
  }
  std::optional<std::string> bundleName(const std::string &url) const override {
    if (url == "/apps/viewer.desktop") return std::string("Document Viewer");
    auto found = copies.find(url);
    if (found == copies.end()) return std::nullopt;
    return found->second.second;
  }
  // No copy gives a version string. The bundle name, such as "Adobe InDesign CS6" or "Adobe
  // InDesign 2024", is what the fake offers for telling versions apart, so the names in copies
  // must be spelled as the application's version cases expect.
  std::optional<std::string> bundleShortVersionString(const std::string &) const override {
    return std::nullopt;
  }
  std::optional<std::string> applicationURLForBundleIdentifier(
      const std::string &identifier) const override {
    auto urls = applicationURLs(identifier);
    if (!urls) return std::nullopt;
    return urls->front();
  }
  // Any URL counts as launchable unless it is listed in missing, even one that copies does not
  // know. That is how a test reaches a chosen application such as /apps/reader.desktop, which no
  // search by identifier finds.
  bool canLaunch(const std::string &url) const override { return !missing.count(url); }
  OpenInLaunchResult launch(const std::string &url,
                            const std::vector<std::string> &files) const override {
    // A refused launch leaves no trace in launches, so the size of that list is the number of
    // launches that succeeded.
    if (missing.count(url)) return {false, ""};
    std::lock_guard lock(mutex);
    launches.emplace_back(url, files);
    return {true, ""};
  }
  std::string describeLaunch(const std::string &url,
                             const std::vector<std::string> &) const override {
    return url;
  }
  // Names the viewer only for a path that exists at the moment of asking. The viewer is not in
  // copies either, so it is found by this road and by bundleName, not by identifier.
  std::optional<std::string> defaultApplicationForFile(const std::string &path) const override {
    if (!fs::exists(path)) return std::nullopt;
    return std::string("/apps/viewer.desktop");
  }

  // URL to identifier and name.
  std::map<std::string, std::pair<std::string, std::string>> copies;
  std::set<std::string> missing;  // applications that are gone
  mutable std::mutex mutex;
  mutable std::vector<std::pair<std::string, std::vector<std::string>>> launches;
};

// Sheets that stay open until the test answers them.
class PendingSheetsUI : public ui::HeadlessUI {
 public:
  // The handle for one open sheet. The code under test sees it as a SheetControl and may change
  // its text or end it; the test plays the user by setting suppression and calling answer.
  struct Pending : ui::SheetControl {
    ui::Alert alert;
    std::function<void(ui::AlertAnswer)> done;
    std::vector<std::string> accessory;
    bool suppression = false;
    bool ended = false;
    void setAccessoryText(const std::string &text) override { accessory.push_back(text); }
    bool suppressionChecked() const override { return suppression; }
    // Closing from the program's side also runs the completion, with kSheetStopped and the box
    // reported as off whatever suppression holds. A completion can thus tell this from a button.
    // If the sheet was answered before, only the ended flag changes.
    void end() override {
      ended = true;
      finish(ui::AlertAnswer{ui::kSheetStopped, "", false});
    }
    void answer(int64_t response) { finish(ui::AlertAnswer{response, "", suppression}); }
    void finish(const ui::AlertAnswer &answer) {
      // A sheet answers once; its completion goes with it.
      std::function<void(ui::AlertAnswer)> completion = std::move(done);
      // The completion is taken out before it is called, since it may lead back to end() on this
      // same sheet; done is then empty and the second finish does nothing. A moved-from
      // std::function has no guaranteed state, hence the explicit null.
      done = nullptr;
      if (completion) completion(answer);
    }
  };
  explicit PendingSheetsUI(std::ostream &errors) : HeadlessUI(errors, {}) {}
  // Returns at once with the sheet unanswered. The list keeps a share of it, so the test can
  // answer a sheet whose control the caller has already let go.
  std::shared_ptr<ui::SheetControl> beginControlledSheet(
      const ui::Alert &alert, const ui::WindowId &,
      std::function<void(ui::AlertAnswer)> done) override {
    auto sheet = std::make_shared<Pending>();
    sheet->alert = alert;
    sheet->done = std::move(done);
    // The text the sheet opens with becomes the first entry and later setAccessoryText calls
    // follow it, so accessory reads as the label's whole history.
    if (alert.accessoryText) sheet->accessory.push_back(*alert.accessoryText);
    sheets.push_back(sheet);
    return sheet;
  }
  std::vector<std::shared_ptr<Pending>> sheets;
};

// GLib settles the folder of its trash once a process, from the environment
// of that moment: in a test process, usually under the temporary home of an
// earlier test, long deleted. A folder that a test moves to the trash would
// re-create that home and stay there. The test takes back what it trashed.
class TrashedByTest {
 public:
  // Must be constructed before anything is moved to the trash: it notes which part of the trash's
  // path does not exist yet. The loop climbs from the trash to the topmost absent folder. With
  // /tmp present and the trash at /tmp/h/data/Trash, made_ goes through Trash and data and ends at
  // /tmp/h.
  explicit TrashedByTest(fs::path from) : from_(std::move(from)), trash_(glibTrash()) {
    for (fs::path folder = trash_; !folder.empty() && !fs::exists(folder);
         folder = folder.parent_path()) {
      made_ = folder;
      // The root is its own parent, so without this stop the climb could stay there for good. A
      // relative path ends differently: its last parent is empty, which the loop's condition
      // catches.
      if (folder == folder.parent_path()) break;
    }
  }
  // Not copyable, because the destructor deletes made_: a copy going out of scope would remove the
  // trash while the other object still counts in it.
  TrashedByTest(const TrashedByTest &) = delete;
  TrashedByTest &operator=(const TrashedByTest &) = delete;
  ~TrashedByTest() {
    std::error_code ignored;
    // Done only if the trash did not exist before; otherwise made_ is empty and earlier contents
    // stay. The error code keeps remove_all from throwing out of a destructor.
    if (!made_.empty()) fs::remove_all(made_, ignored);
  }

  // The trash of the GLib the process has loaded; empty without one.
  static fs::path glibTrash() {
    using DataFolder = const char *(*)();
    // Looked up among the libraries already loaded, so the test binary needs no link to GLib and
    // copes with its absence. The returned string belongs to GLib and must not be freed.
    auto folder = reinterpret_cast<DataFolder>(dlsym(RTLD_DEFAULT, "g_get_user_data_dir"));
    const char *data = folder != nullptr ? folder() : nullptr;
    return data != nullptr ? fs::path(data) / "Trash" : fs::path();
  }

  // Removes the trashed files that came from under the folder given and
  // their records, and counts them.
  int takeBack() {
    int count = 0;
    if (trash_.empty()) return count;
    // With no info folder the iterator reports through this code instead of throwing, the loop
    // does not run, and the count stays 0.
    std::error_code error;
    // The closing slash keeps a neighbor out whose name merely begins the same: for /tmp/a the
    // prefix matches /tmp/a/x but not /tmp/ab/x.
    const std::string prefix = "Path=" + from_.string() + "/";
    for (fs::directory_iterator it(trash_ / "info", error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() != ".trashinfo") continue;
      std::ifstream record(it->path());
      bool ours = false;
      for (std::string line; std::getline(record, line);) {
        ours = ours || line.rfind(prefix, 0) == 0;
      }
      if (!ours) continue;
      std::error_code ignored;
      // In the desktop trash layout info/NAME.trashinfo describes files/NAME. stem() drops only
      // the last extension, so Brochure_pdf.2.trashinfo leads to files/Brochure_pdf.2. remove_all
      // is needed because a trashed item may be a folder with contents.
      fs::remove_all(trash_ / "files" / it->path().stem(), ignored);
      fs::remove(it->path(), ignored);
      ++count;
    }
    return count;
  }

 private:
  fs::path from_;
  fs::path trash_;
  fs::path made_;  // the outermost folder of the trash that did not exist
};

// Gives each test its own home, settings, clock, queue and fake desktop. Process-wide state, such
// as the current UI, the log path, the shared environment and the main queue, is set in SetUp and
// given back in TearDown, so one test's answers or ticked boxes do not reach the next.
class DocumentExportTest : public ::testing::Test {
 protected:
  DocumentExportTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()),
        data_("XDG_DATA_HOME", (folder_.path() / "data").string().c_str()),
        cache_("XDG_CACHE_HOME", (folder_.path() / "cache").string().c_str()),
        queue_([this] { return now_; }),
        analytics_(nullptr, [] { return false; }) {}

  // The calling thread is declared the main thread right after the queue's reset. Stored values
  // are cleared but the launch defaults are registered, so a test sees the defaults unless it
  // stores something. The UI set here has an empty list of scripted answers; tests that need
  // answers set their own afterwards.
  void SetUp() override {
    ardix::platform::MainQueue::reset();
    ardix::platform::MainQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests_, std::deque<std::string>{}));
    Settings::registerLaunchDefaults();
    UserDefaults::standard().resetStoredValues();
    UserDefaults::onboarding().resetStoredValues();
    URLObserver::setMaker(nullptr);
    environment_ = std::make_shared<FakeEnvironment>();
    OpenInEnvironment::setShared(environment_);
  }
  // Documents are closed and their reads awaited first, while the fixture's queue, analytics and
  // notifications, which they hold by plain pointer, still exist. Only then are the environment
  // and the UI withdrawn.
  void TearDown() override {
    DocumentController::closeAllDocuments();
    DocumentController::waitForReads(std::chrono::seconds(120));
    OpenInEnvironment::setShared(nullptr);
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    InfoPopupController::resetRegistry();
    AppDelegate::shared().reset();
    ardix::platform::MainQueue::reset();
  }

  // Builds the services for one document of the given type and version, by default a PDF 1.4. The
  // pointers and the lambdas refer to the fixture itself, so a document made with them must not be
  // used after it. The PDF on disk is the same whatever type the driver claims.
  DocumentServices services(uint32_t type = 7, double version = 1.4) {
    DocumentServices made;
    made.window.queue = &queue_;
    made.window.analytics = &analytics_;
    made.window.notifications = &notifications_;
    // Background work runs inside the call here, so its results are there when the call returns.
    // Tests that care about the time between request and answer replace this with a function that
    // holds the work back.
    made.window.runInBackground = [](std::function<void()> work) { work(); };
    made.window.runAutomationStep = [](std::function<void()> work) { work(); };
    made.window.applicationIsActive = [this] { return active_; };
    // window_ is read when the window is made, not when the services are built. Assigning a new
    // WindowState just before open() is therefore enough to give the next document a clean record.
    made.window.makeWindow = [this](ui::DocumentWindowDelegate &) {
      return std::make_unique<FakeWindow>(window_);
    };
    made.makeDriver = [type, version](const std::string &,
                                      std::shared_ptr<DSDocumentViewControllerDelegate> delegate) {
      return std::make_shared<FakeDriver>(std::move(delegate), type, version);
    };
    made.clock = [this] { return now_; };
    return made;
  }

  // Moves the clock in steps of 0.05 s and runs what is due after each. Work queued by a step that
  // has just run gets its turn near its own time instead of at the end, so chains of delays, such
  // as a countdown, unfold as they would in use. advance(0.5) makes ten steps.
  void advance(double seconds) {
    const double end = now_ + seconds;
    // The tolerance absorbs the rounding of repeated 0.05 additions, which could otherwise leave a
    // sliver and cost one more step. The min keeps the last step from passing the end.
    while (now_ < end - 1e-9) {
      now_ = std::min(end, now_ + 0.05);
      queue_.runDue();
    }
    // Also covers advance(0), which takes no step at all but still runs the work that is due now.
    queue_.runDue();
  }

  // A copy of a corpus or sample PDF named Brochure.pdf in `folder`.
  fs::path brochure(const fs::path &source, const fs::path &folder) {
    // The folder is made here, so a test that puts further files beside the document must do so
    // after this call or create the folder itself. Overwriting allows a folder that already holds
    // a Brochure.pdf.
    fs::create_directories(folder);
    const fs::path copy = folder / "Brochure.pdf";
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  // Resolved against the working directory, so the tests have to be started from the folder that
  // holds samples.
  static fs::path smallPDF() { return fs::absolute("samples/sample.pdf"); }

  // Opens the document and lets its preview and automation run.
  std::shared_ptr<Document> open(const fs::path &path, DocumentServices made) {
    auto document = DocumentController::openDocument(path.string(), std::move(made));
    EXPECT_TRUE(document);
    advance(5);
    return document;
  }

  // Reads the log afresh on each call, so it gives the events since the start of the test, not
  // since the last call. Tests compare sizes before and after or expect running totals. A log that
  // does not exist yet gives an empty list.
  std::vector<std::string> logLines(const std::string &event) const {
    std::ifstream file(folder_.path() / "ui.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
      // The quotes are part of the search: "open_in_acrobat" does not match an event whose name
      // merely goes on after that, and "log" does not match inside a longer word.
      if (line.find("\"" + event + "\"") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  // Searches the UI's output gathered so far. To show that something was asked again, or was not
  // asked, a test first empties it with requests_.str("").
  bool requested(const std::string &text) const {
    return requests_.str().find(text) != std::string::npos;
  }
  static void set(const std::string &key, SettingValue value) {
    UserDefaults::standard().set(key, std::move(value));
  }

  // Declared first because the environment variables below are set to paths inside it; as members
  // are destroyed in reverse order, the folder also goes after them.
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
  ScopedEnvironmentVariable data_;
  ScopedEnvironmentVariable cache_;
  // The only source of time for the queue and for the document's clock, in seconds. Nothing moves
  // it but advance(), so a limit of 30 s costs no real waiting.
  double now_ = 100;
  MainQueue queue_;
  AppAnalytics analytics_;
  DocumentNotifications notifications_;
  std::ostringstream requests_;
  std::shared_ptr<WindowState> window_ = std::make_shared<WindowState>();
  std::shared_ptr<FakeEnvironment> environment_;
  bool active_ = true;
};

// Checks the type and version to record mapping without a document. A row with a case name must
// give exactly that case; a row with null must throw, with the error kind telling an unknown type
// from a known type whose version has no case. Type 5 shows both sides: 2.3 gives AFPublisher2,
// while 0.5 is refused for its version.
TEST(ExportRecordTest, VersionCaseByDocumentType) {
  struct Case {
    uint32_t type;
    double version;
    const char *caseName;  // null: refused
    ExportError::Kind kind = ExportError::Kind::unknownDocumentType;
  } cases[] = {
      {7, 1.4, "PDF"},
      {7, 2.0, "PDF"},
      {7, -1, "PDF"},
      {2, 7.5, "CS5"},  // rounded down first
      {5, 2.3, "AFPublisher2"},
      {5, 1.7, "AFPublisher1_7"},  // no whole-number case: the exact one
      {5, 0.5, nullptr, ExportError::Kind::unknownDocumentVersion},
      {2, std::nan(""), nullptr, ExportError::Kind::unknownDocumentVersion},
      {16, 3, "PNG"},
      {12, 0, "JPEG"},
      {3, 1, nullptr},  // IDML
      {20, 0, nullptr},
      {1, 0, nullptr},
      {25, 0, nullptr},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.type) + " " + std::to_string(test.version));
    if (test.caseName == nullptr) {
      try {
        makeExportRecord("id", "/d/Brochure.pdf", test.type, test.version);
        // Without this line a call that throws nothing would pass, since the checks sit in the
        // handler.
        ADD_FAILURE() << "no error";
      } catch (const ExportError &error) {
        EXPECT_EQ(error.kind, test.kind);
        EXPECT_EQ(error.documentType, test.type);
      }
      continue;
    }
    const ExportAndOpenStruct record =
        makeExportRecord("id", "/d/Brochure.pdf", test.type, test.version);
    EXPECT_STREQ(record.documentVersion.caseName(), test.caseName);
    EXPECT_EQ(record.documentType, test.type);
  }
  // Pins the defaults that callers depend on when they set only some fields: interactive, no
  // conversion chosen, and each post-export action off. An export must not close a document or
  // delete a folder unless a field was set on purpose.
  const ExportAndOpenStruct bare("id", "/d/a.pdf", 7,
                                 *VersionEnum::fromRawValue(VersionFamily::pdf, 0));
  EXPECT_TRUE(bare.userInteractive);
  EXPECT_FALSE(bare.suppressDialogs);
  EXPECT_FALSE(bare.conversionType);
  EXPECT_FALSE(bare.suppressSubfolder || bare.showInFinder || bare.closeDocument ||
               bare.deleteLoResFolder || bare.hasOpened);
  // The raw values are stored in settings, and their case counts: "SystemDefault" with a capital
  // is not a selection.
  EXPECT_EQ(openInSelectionFromRawValue("specificInstall"), OpenInSelection::specificInstall);
  EXPECT_FALSE(openInSelectionFromRawValue("SystemDefault"));
}

// Shows the two roads for a refused document: buildExportAndOpenStruct lets the error through,
// makeExportAndOpenStruct returns nothing and asks an alert. The second half needs no emptied
// output, because the alert for an unknown version has a different text from the one for an
// unknown type.
TEST_F(DocumentExportTest, UnsupportedDocumentsAlertWithoutARecord) {
  auto idml = open(brochure(smallPDF(), folder_.path() / "a"), services(3, 1));
  auto controller = idml->documentViewController();
  EXPECT_THROW(controller->exports().buildExportAndOpenStruct("x"), ExportError);
  EXPECT_FALSE(controller->exports().makeExportAndOpenStruct("x"));
  EXPECT_TRUE(requested("Unsupported Document Type!"));
  idml->close();

  auto affinity = open(brochure(smallPDF(), folder_.path() / "b"), services(5, 0.5));
  EXPECT_FALSE(affinity->documentViewController()->exports().makeExportAndOpenStruct("x"));
  EXPECT_TRUE(requested("Unsupported Affinity Publisher Document Version!"));
}

TEST_F(DocumentExportTest, AutomationExportsIDMLThenPDFOneAfterTheOther) {
  const fs::path source = ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf");
  if (!fs::exists(source)) GTEST_SKIP() << "no corpus at " << source;
  set("onDocumentOpenExportIdml", true);
  set("onDocumentOpenExportPdf", true);
  const fs::path docs = folder_.path() / "docs";
  auto document = open(brochure(source, docs), services());
  advance(5);
  const fs::path package = docs / "Brochure_idml" / "Brochure.idml";
  ASSERT_TRUE(fs::exists(package));
  std::ifstream zip(package, std::ios::binary);
  // A ZIP entry begins with a fixed header of 30 bytes followed by its name, and "mimetype" has 8
  // letters, so 38 bytes are enough. The string is filled beforehand, so a package that is too
  // short fails the comparison instead of making substr throw.
  std::string head(38, '\0');
  zip.read(head.data(), 38);
  EXPECT_EQ(head.substr(30, 8), "mimetype");  // the first entry's name
  EXPECT_TRUE(fs::is_directory(docs / "Brochure_pdf"));
  // Each step began after the one before had ended.
  std::ifstream log(folder_.path() / "ui.log");
  std::vector<std::string> order;
  for (std::string line; std::getline(log, line);) {
    for (const char *event : {"exportStarted", "exportEnded"}) {
      if (line.find(event) == std::string::npos) continue;
      // Sorts a line by whether it names exportIdml; any other export event counts as pdf. This is
      // sound here because only those two automation steps are switched on.
      order.push_back(std::string(event) +
                      (line.find("exportIdml") != std::string::npos ? " idml" : " pdf"));
    }
  }
  // Strict alternation is the point: had the PDF started before the IDML ended, the two started
  // events would stand next to each other.
  EXPECT_EQ(order, (std::vector<std::string>{"exportStarted idml", "exportEnded idml",
                                             "exportStarted pdf", "exportEnded pdf"}));
  EXPECT_EQ(document->documentViewController()->automation().pendingAutomationSteps(), 0u);
  EXPECT_EQ(window_->shown.size(), 0u);  // every sheet went
}

// Each row stores settings and prepares folders, then opens a document and checks which names
// appeared beside it. HOME is the temporary folder, so "~/Exports" is folder_/Exports, which from
// a document folder such as case1 is ../Exports.
TEST_F(DocumentExportTest, AutomationDestinationRules) {
  const fs::path exports = folder_.path() / "Exports";
  struct Case {
    const char *name;
    std::function<void(const fs::path &docs)> arrange;
    std::vector<std::string> made;     // relative to the documents' folder
    std::vector<std::string> missing;  // likewise
    const char *alert = nullptr;
  };
  std::vector<Case> cases = {
      {"all off", [](const fs::path &) {}, {}, {"Brochure_pdf", "Brochure_idml"}},
      {"absolute folder present",
       [&](const fs::path &) {
         fs::create_directories(exports);
         set("onDocumentOpenExportPdf", true);
         set("onDocumentOpenExportToAbsolute", true);
         set("onDocumentOpenExportTo", std::string("~/Exports"));
       },
       {"../Exports/Brochure_pdf"},
       {"Brochure_pdf"}},
      {"absolute folder missing",
       [&](const fs::path &) {
         // The row before created this folder, so it has to be removed again. The row also expects
         // it to stay absent: the automation reports a destination that does not exist and does
         // not make it.
         fs::remove_all(exports);
         set("onDocumentOpenExportIdml", true);
         set("onDocumentOpenExportPdf", true);
         set("onDocumentOpenExportToAbsolute", true);
         set("onDocumentOpenExportTo", std::string("~/Exports"));
       },
       {},
       {"Brochure_pdf", "../Exports"},
       "The Destination Path does not exist! Please check the Automation Preferences."},
      {"suppress subfolder",
       [](const fs::path &) {
         set("onDocumentOpenExportIdml", true);
         set("onDocOpenExpSuppressSubfolder", true);
       },
       {"Brochure.idml"},
       {"Brochure_idml"}},
      {"rename on",
       [](const fs::path &docs) {
         // An earlier export with a file of its own inside. With renaming on, the new export goes
         // to Brochure_pdf_1 and keep.txt survives; with renaming off, in the next row, the name
         // is reused and keep.txt has gone with the old folder.
         fs::create_directories(docs / "Brochure_pdf");
         std::ofstream(docs / "Brochure_pdf" / "keep.txt") << "old";
         set("onDocumentOpenExportPdf", true);
       },
       {"Brochure_pdf/keep.txt", "Brochure_pdf_1"},
       {"Brochure_pdf_2"}},
      {"rename off",
       [](const fs::path &docs) {
         fs::create_directories(docs / "Brochure_pdf");
         std::ofstream(docs / "Brochure_pdf" / "keep.txt") << "old";
         set("onDocumentOpenExportPdf", true);
         set("onDocumentOpenExportRename", false);
       },
       {"Brochure_pdf"},
       {"Brochure_pdf/keep.txt", "Brochure_pdf_1"}},
      {"stories as RTF",
       [](const fs::path &) {
         set("onDocumentOpenExportStories", true);
         set("onDocumentOpenExportStoriesFormat", std::string("Rich Text Format"));
       },
       {"Brochure_rtf"},
       {"Brochure_html"}},
      {"stories named PDF",
       [](const fs::path &) {
         set("onDocumentOpenExportStories", true);
         set("onDocumentOpenExportStoriesFormat", std::string("PDF"));
       },
       {},
       {"Brochure_pdf", "Brochure_txt", "Brochure_html"}},
  };
  // Built before the loop, so that it sees the trash as it was before the row without renaming
  // moves a folder there.
  TrashedByTest trashed(folder_.path());
  int index = 0;
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // Settings of the row before would otherwise switch on exports that this row expects not to
    // happen. The output is emptied as well, because alerts are counted per row.
    UserDefaults::standard().resetStoredValues();
    requests_.str("");
    const fs::path docs = folder_.path() / ("case" + std::to_string(index++));
    const fs::path file = brochure(smallPDF(), docs);
    // Must come before open(), which runs the automation. arrange may also need the documents'
    // folder, which brochure() has just made.
    test.arrange(docs);
    auto document = open(file, services());
    advance(3);
    for (const std::string &name : test.made) EXPECT_TRUE(fs::exists(docs / name)) << name;
    for (const std::string &name : test.missing) EXPECT_FALSE(fs::exists(docs / name)) << name;
    if (test.alert != nullptr) {
      // Each step reports its failure and the next still runs.
      const std::string text = requests_.str();
      size_t count = 0;
      for (size_t at = text.find(test.alert); at != std::string::npos;
           at = text.find(test.alert, at + 1)) {
        ++count;
      }
      // The row with the alert switches on two exports, IDML and PDF, and each fails on its own: a
      // count of 1 would mean that the first failure stopped the queue.
      EXPECT_EQ(count, 2u);
    }
    EXPECT_EQ(document->documentViewController()->automation().pendingAutomationSteps(), 0u);
    document->close();
  }
  // Only the case without renaming moved the earlier folder to the trash.
  EXPECT_EQ(trashed.takeBack(), 1);
}

// A PDF converted to IDML and handed to the default application, followed by two further runs of
// the same record that test how long the sheet stays and whose sheet it is.
TEST_F(DocumentExportTest, PostExportOpensInTheDefaultApplication) {
  auto document = open(brochure(smallPDF(), folder_.path() / "docs"), services());
  auto controller = document->documentViewController();
  std::optional<ExportAndOpenStruct> record =
      controller->exports().makeExportAndOpenStruct("exportIdml");
  ASSERT_TRUE(record);
  const fs::path out = folder_.path() / "docs" / "Brochure_idml";
  fs::create_directories(out);
  record->conversionType = ConversionTypeIDML;
  record->exportUrl = (out / "Brochure.idml").string();
  record->openInSelection = OpenInSelection::systemDefault;
  controller->exports().startExport(*record);
  // Taken right after the start and held, because a later run under the same id may put another
  // state into the map.
  const auto sheet = window_->sheets.at("exportIdml");
  advance(0.5);
  const std::string exported = "Exported to " + (out / "Brochure.idml").string() + "\u2026";
  const std::vector<std::string> expected = {
      exported, "Opening in Document\u00a0Viewer\u2026",
      "Exported Files Opening in the Default Application\u2026", "Export is Complete!"};
  // The min keeps the range inside the vector when fewer than four texts were shown; the
  // comparison then fails with a readable difference.
  std::vector<std::string> tail(sheet->texts.end() - std::min<size_t>(4, sheet->texts.size()),
                                sheet->texts.end());
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(sheet->value, 100);
  EXPECT_EQ(sheet->texts.front(), "Preparing\u2026");
  ASSERT_EQ(environment_->launches.size(), 1u);
  EXPECT_EQ(environment_->launches[0].first, "/apps/viewer.desktop");
  EXPECT_TRUE(window_->shown.count("exportIdml"));
  // A second run under the same id within the 2 s keeps its sheet: the
  // first run's removal spares it, and its actions run too.
  controller->exports().startExport(*record);
  // Counted from the first start this is 2.3 s, so the first run's delayed removal has come due,
  // while the second run is only 1.8 s old. A removal that went by id alone would have taken the
  // sheet away here. After another 2.1 s the second run removes it itself.
  advance(1.8);
  EXPECT_EQ(environment_->launches.size(), 2u);
  EXPECT_TRUE(window_->shown.count("exportIdml"));
  advance(2.1);
  EXPECT_FALSE(window_->shown.count("exportIdml"));

  // Once the actions have begun, the sheet's button only closes the sheet.
  controller->exports().startExport(*record);
  advance(0.5);
  ASSERT_TRUE(window_->shown.count("exportIdml"));
  controller->progress().cancelProgress();
  EXPECT_FALSE(window_->shown.count("exportIdml"));
  // The cancel flag must stay off: the conversion is already over, and a flag left behind would
  // look like the user's cancel to a later run.
  EXPECT_FALSE(controller->progress().doCancel());
}

// The user's chosen application is checked against the type of the exported file, not against the
// source: the source is a PDF, which Acrobat opens, but the record converts to IDML.
TEST_F(DocumentExportTest, ChosenApplicationThatCannotOpenTheTypeIsNotLaunched) {
  // An Acrobat: it opens PDFs, not IDML packages.
  const VersionEnum acrobat = VersionEnum::allCases(VersionFamily::acrobat).back();
  // The copy takes its name from the version case itself, so it is certain to be recognized as
  // that version.
  environment_->copies["/apps/acrobat.desktop"] = {"com.adobe.Acrobat.Pro", acrobat.displayName()};
  auto document = open(brochure(smallPDF(), folder_.path() / "docs"), services());
  auto controller = document->documentViewController();
  std::optional<ExportAndOpenStruct> record =
      controller->exports().makeExportAndOpenStruct("openAcrobat");
  ASSERT_TRUE(record);
  const fs::path out = folder_.path() / "docs" / "Brochure_idml";
  fs::create_directories(out);
  record->conversionType = ConversionTypeIDML;
  record->exportUrl = (out / "Brochure.idml").string();
  record->openInSelection = OpenInSelection::specificInstall;
  record->openInAppURL = "/apps/acrobat.desktop";
  controller->exports().startExport(*record);
  advance(0.5);
  EXPECT_TRUE(requested("Export Complete, but No Verification Reply!"));
  // Both spellings are accepted, with a no-break space or with a plain one before "Open".
  EXPECT_TRUE(requested("cannot\u00a0Open IDML Files.") || requested("cannot Open IDML Files."));
  EXPECT_TRUE(environment_->launches.empty());
  // The alert's dismissal ends the run.
  EXPECT_FALSE(window_->shown.count("openAcrobat"));
}

// Three ways out of the countdown: it runs down, it is canceled, or it is cut short with Continue.
// The sheet stays pending, so the test decides when and how it is answered.
TEST_F(DocumentExportTest, CloseCountdown) {
  auto pending = std::make_shared<PendingSheetsUI>(requests_);
  ui::setCurrent(pending);
  // The default 5: the label counts 5 to 0 a second at a time, then the
  // document closes.
  auto document = open(brochure(smallPDF(), folder_.path() / "a"), services());
  auto controller = document->documentViewController();
  controller->exports().closeDocumentAfterExport("The Document is set to be Closed after Export");
  ASSERT_EQ(pending->sheets.size(), 1u);
  auto sheet = pending->sheets[0];
  EXPECT_EQ(sheet->alert.helpAnchor, "prefsAutomation");
  // 4.9 s is just short of the five seconds and 5.1 s just past them, so a count that closes one
  // tick early or late fails one of the two checks.
  advance(4.9);
  EXPECT_FALSE(document->isClosed());
  advance(0.2);
  EXPECT_TRUE(document->isClosed());
  std::vector<std::string> expected;
  for (int seconds = 5; seconds >= 0; --seconds) {
    expected.push_back("Closing the Document in " + std::to_string(seconds) + " seconds.");
  }
  // Six labels for five seconds: the sheet opens with 5, and the 0 is still shown before the
  // document closes.
  EXPECT_EQ(sheet->accessory, expected);
  EXPECT_TRUE(sheet->ended);

  // Cancel keeps the document and stops the count, even with the box ticked.
  window_ = std::make_shared<WindowState>();
  document = open(brochure(smallPDF(), folder_.path() / "b"), services());
  document->documentViewController()->exports().closeDocumentAfterExport("m");
  sheet = pending->sheets.back();
  sheet->suppression = true;
  advance(1);
  sheet->answer(ui::kSecondButton);
  // Six seconds are longer than the whole count, so a tick that had survived the cancel would have
  // closed the document by now.
  advance(6);
  EXPECT_FALSE(document->isClosed());
  // The box is honored only together with Continue. Stored after a Cancel, it would make later
  // exports close documents without asking, the opposite of what was chosen.
  EXPECT_EQ(UserDefaults::standard().integerForKey("onExportCloseDocumentSeconds"), 5);

  // Suppress and Continue: closed now, and later exports close at once.
  document->documentViewController()->exports().closeDocumentAfterExport("m");
  sheet = pending->sheets.back();
  sheet->suppression = true;
  sheet->answer(ui::kFirstButton);
  EXPECT_TRUE(document->isClosed());
  // Suppressing is stored as a count of 0 seconds, and 0 means close at once without a sheet, as
  // the last document shows: it closes within the call and the number of sheets does not change.
  EXPECT_EQ(UserDefaults::standard().integerForKey("onExportCloseDocumentSeconds"), 0);
  const size_t shown = pending->sheets.size();
  window_ = std::make_shared<WindowState>();
  document = open(brochure(smallPDF(), folder_.path() / "c"), services());
  document->documentViewController()->exports().closeDocumentAfterExport("m");
  EXPECT_TRUE(document->isClosed());
  EXPECT_EQ(pending->sheets.size(), shown);
}

// Follows one file through a modification, a short absence and a lasting one. The scripted answers
// are used up in order: the two modified questions take the first two, the deleted question takes
// the one with the ticked box.
TEST_F(DocumentExportTest, SourceFileQuestionsWaitForTheApplication) {
  const fs::path file = brochure(smallPDF(), folder_.path() / "a");
  // Every question is answered "Cancel"; the last one ticks the box.
  const std::string cancel = R"({"button": "Cancel"})";
  ui::setCurrent(std::make_shared<ui::HeadlessUI>(
      requests_,
      std::deque<std::string>{cancel, cancel, R"({"button": "Cancel", "suppress": true})"}));
  auto document = open(file, services());
  auto controller = document->documentViewController();
  // A write while another application is in front: asked on return.
  active_ = false;
  // The argument says whether the file was reported gone; false is a plain write.
  controller->sourceFileChanged(false);
  // The question is kept as a block and asked from applicationDidBecomeActive, which must also
  // drop the block, or each later return to the application would ask again.
  EXPECT_TRUE(controller->sourceWatch().hasAlertBlock());
  EXPECT_FALSE(requested("File Modified"));
  active_ = true;
  AppDelegate::shared().applicationDidBecomeActive();
  EXPECT_FALSE(controller->sourceWatch().hasAlertBlock());
  EXPECT_TRUE(requested("File Modified"));

  // A delete followed by a new file within the re-checks is a modification.
  requests_.str("");
  active_ = true;
  // Moving the file aside and back imitates programs that save by replacing the file. For half a
  // second the path does not exist, which must not be taken for a deletion.
  fs::rename(file, file.string() + ".tmp");
  controller->sourceFileChanged(true);
  advance(0.5);
  fs::rename(file.string() + ".tmp", file);
  advance(2);
  EXPECT_TRUE(requested("File Modified"));
  EXPECT_FALSE(requested("File Deleted"));

  // A file that stays gone: the deleted question after the two re-checks;
  // ticked once, the box silences both questions for good.
  requests_.str("");
  fs::remove(file);
  controller->sourceFileChanged(true);
  // At 1.5 s the re-checks are not over and nothing is asked; at 2.5 s the question has come.
  advance(1.5);
  EXPECT_FALSE(requested("File Deleted"));
  advance(1);
  EXPECT_TRUE(requested("File Deleted"));
  EXPECT_FALSE(document->isClosed());
  // A single key serves both questions, which is why the box ticked on the deleted question also
  // silences the modified one checked below.
  EXPECT_TRUE(UserDefaults::onboarding().boolForKey("suppressFileModifiedAlert"));
  requests_.str("");
  controller->sourceFileChanged(false);
  EXPECT_FALSE(requested("File Modified"));
}

}  // namespace

namespace {

TEST_F(DocumentExportTest, ScriptSaveCommandExportsBesideTheFile) {
  const fs::path docs = folder_.path() / "docs";
  auto document = open(brochure(smallPDF(), docs), services());
  // Turns a reply into text so that paths and flags can be compared alike; "?" marks a value of
  // some other kind. The reply is taken before the clock moves, so it carries the destination and
  // not the outcome; the second that follows lets the export run before the next command.
  const auto reply = [&](ScriptArguments arguments) {
    const ScriptValue value = document->handleSaveScriptCommand(arguments);
    advance(1);
    if (const auto *path = std::get_if<std::string>(&value)) return *path;
    if (const auto *flag = std::get_if<bool>(&value)) return std::string(*flag ? "true" : "false");
    return std::string("?");
  };
  EXPECT_EQ(reply({{"FileType", std::string("idml")}}), (docs / "Brochure_idml").string());
  EXPECT_TRUE(fs::exists(docs / "Brochure_idml" / "Brochure.idml"));
  // The type is read without regard to case and "yes" is accepted as a flag. The destination is a
  // new name, since Brochure_idml exists from the command before.
  EXPECT_EQ(reply({{"FileType", std::string("Idml")}, {"OpenInFinder", std::string("yes")}}),
            (docs / "Brochure_idml_1").string());
  EXPECT_EQ(reply({{"FileType", std::string("jpg")}, {"CloseDocument", false}}),
            (docs / "Brochure_jpg").string());
  EXPECT_FALSE(document->isClosed());
  // No arguments, an unknown type, a type that is not text, and a flag without a type: each is
  // answered with false.
  for (const ScriptArguments &refused :
       {ScriptArguments{}, ScriptArguments{{"FileType", std::string("bogus")}},
        ScriptArguments{{"FileType", int64_t{0}}}, ScriptArguments{{"OpenInFinder", true}}}) {
    EXPECT_EQ(reply(refused), "false");
  }
  // Brochure_idml_2 would be the next free name, so its absence shows that the refused commands
  // started no IDML export under it.
  EXPECT_FALSE(fs::exists(docs / "Brochure_idml_2"));

  // A document whose type has no export record: false, and no alert.
  requests_.str("");
  auto idml = open(brochure(smallPDF(), folder_.path() / "idml"), services(3, 1));
  // A script gets its refusal as a value; an alert here would wait for a person who may not be
  // there. std::get throws if the reply were a path, so a wrong kind also fails the test.
  EXPECT_EQ(std::get<bool>(idml->handleSaveScriptCommand({{"FileType", std::string("IDML")}})),
            false);
  EXPECT_FALSE(requested("Unsupported"));
  // The command line: a file that is not open is refused.
  LaunchOptions options = LaunchOptions::parse(
      {"--save-document", (folder_.path() / "none.pdf").string(), "--file-type", "IDML"});
  EXPECT_EQ(AppDelegate::shared().handleSaveDocumentCommand(options), "false");
  options = LaunchOptions::parse({"--save-document", (docs / "Brochure.pdf").string(),
                                  "--file-type", "PDF", "--open-in-finder", "--close-document"});
  EXPECT_TRUE(options.openInFinder && options.closeDocument);
  // The file's path belongs to --save-document and must not also be listed as an item to open.
  EXPECT_TRUE(options.items.empty());
  EXPECT_EQ(AppDelegate::shared().handleSaveDocumentCommand(options),
            (docs / "Brochure_pdf").string());
}

}  // namespace

namespace {

// The question about where exports are saved comes before the first export sheet and is remembered
// in the onboarding defaults. One answer is scripted, which is enough only if the question is
// asked once.
TEST_F(DocumentExportTest, TheFirstExportSheetComesAfterTheSavePathSheet) {
  ui::setCurrent(std::make_shared<ui::HeadlessUI>(
      requests_, std::deque<std::string>{R"({"button": "Continue"})"}));
  auto document = open(brochure(smallPDF(), folder_.path() / "docs"), services());
  auto controller = document->documentViewController();
  const auto savePathSheets = [this] {
    std::vector<std::string> found;
    for (const std::string &line : logLines("alert")) {
      if (line.find("Where Exports Are Saved") != std::string::npos) found.push_back(line);
    }
    return found;
  };
  controller->exports().exportDocument();
  const std::vector<std::string> sheets = savePathSheets();
  ASSERT_EQ(sheets.size(), 1u);
  // The sheet's log line must carry the window's id, which shows that it was attached to the
  // document's window.
  EXPECT_NE(sheets[0].find(controller->window()->id()), std::string::npos) << sheets[0];
  EXPECT_EQ(logLines("exportSheet").size(), 1u);
  EXPECT_TRUE(UserDefaults::onboarding().boolForKey("onboarding_pref_savepath"));
  // Once: the next export sheet shows at once.
  controller->exports().exportDocument();
  EXPECT_EQ(savePathSheets().size(), 1u);
  EXPECT_EQ(logLines("exportSheet").size(), 2u);
}

TEST_F(DocumentExportTest, SaveChooserRoad) {
  const fs::path docs = folder_.path() / "docs";
  const std::string chosen = (docs / "Chosen_idml").string();
  // A folder below file.txt, which is written as a regular file: no such folder can be created,
  // and that makes the second run fail at its first step.
  const std::string blocked = (docs / "file.txt" / "Sub_idml").string();
  ui::setCurrent(std::make_shared<ui::HeadlessUI>(
      requests_, std::deque<std::string>{R"({"paths": [")" + chosen + R"("]})",
                                         R"({"paths": [")" + blocked + R"("]})"}));
  auto document = open(brochure(smallPDF(), docs), services());
  std::ofstream(docs / "file.txt") << "in the way";
  auto controller = document->documentViewController();
  // The chosen name becomes a folder, made before the conversion, which
  // writes the package into it.
  controller->exports().exportAsIDML();
  const std::vector<std::string> proposed = logLines("saveChooser");
  ASSERT_EQ(proposed.size(), 1u);
  // The proposal comes from the document's name and the export type. The scripted answer then
  // picks another name, so the checks below show that the chosen one is used.
  EXPECT_NE(proposed[0].find("\"name\":\"Brochure_idml\""), std::string::npos) << proposed[0];
  // More than enough for the conversion, which starts 0.1 s after the folder has been made.
  advance(1);
  EXPECT_TRUE(fs::is_directory(chosen));
  // The kept record no longer refers to the progress sheet once its conversion is done.
  EXPECT_EQ(controller->exports().exportAndOpenStruct()->progressVC, nullptr);
  const auto exported = controller->exports().exportAndOpenStruct()->exportUrl;
  ASSERT_TRUE(exported);
  EXPECT_EQ(fs::path(*exported).parent_path(), fs::path(chosen));
  EXPECT_TRUE(fs::exists(*exported));
  // Lets the first run's sheet go. The export commands do nothing while a sheet shows, so without
  // this wait exportAsPDF would be ignored and the failure below would not occur.
  advance(2.5);
  // A folder that cannot be made is reported with its path, and the run
  // ends.
  controller->exports().exportAsPDF();
  advance(1);
  EXPECT_TRUE(requested("An error occurred while attempting to Create the Export folder!"));
  const std::vector<std::string> logged = logLines("log");
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string &line) {
    return line.find("UNABLE TO EXPORT TO") != std::string::npos;
  }));
  EXPECT_EQ(controller->progress().progressCount(), 0);
  // While a sheet shows, the window's export commands do nothing.
  controller->progress().showProgress("other", std::nullopt);
  controller->exports().exportAsIDML();
  // The record is still that of the PDF run before: a refused command must not replace it.
  EXPECT_EQ(controller->exports().exportAndOpenStruct()->progressId, "exportPdf");
}

}  // namespace

namespace {

// One record is started three times and ended in a different way each time by calling the
// conversion's callbacks directly. Each ending has to leave the controller ready for the next
// start.
TEST_F(DocumentExportTest, CanceledAndFailedRunsEndTheirSheets) {
  auto document = open(brochure(smallPDF(), folder_.path() / "docs"), services());
  auto controller = document->documentViewController();
  // A record without a destination stays at its start until it ends.
  std::optional<ExportAndOpenStruct> record =
      controller->exports().makeExportAndOpenStruct("exportIdml");
  ASSERT_TRUE(record);
  record->conversionType = ConversionTypeIDML;
  controller->exports().startExport(*record);
  advance(0.5);
  const auto sheet = window_->sheets.at("exportIdml");
  EXPECT_EQ(sheet->texts.back(), "Preparing to Export\u2026");
  EXPECT_EQ(sheet->value, 25);
  controller->exports().conversionCanceled(ConversionTypeIDML);
  EXPECT_EQ(sheet->texts.back(), "Canceled");
  EXPECT_EQ(sheet->value, 0);
  advance(1.9);
  // A canceled run keeps its sheet for 2 s so that "Canceled" can be read: it is still there after
  // 1.9 s and gone after 2.1 s. The two failures below remove their sheets at once.
  EXPECT_TRUE(window_->shown.count("exportIdml"));
  advance(0.2);
  EXPECT_FALSE(window_->shown.count("exportIdml"));

  // A failure after the user's cancel ends silently; any other shows the
  // error's title.
  controller->exports().startExport(*record);
  controller->progress().setDoCancel(true);
  controller->exports().conversionFinishedWithError(-7, ConversionTypeIDML);
  EXPECT_FALSE(requested("Error Exporting"));
  // The flag is cleared with the run. Left on, it would make the next failure, which does show its
  // alert, look like the user's cancel as well.
  EXPECT_FALSE(controller->progress().doCancel());
  EXPECT_FALSE(window_->shown.count("exportIdml"));
  controller->exports().startExport(*record);
  controller->exports().conversionFinishedWithError(-21, ConversionTypeIDML);
  EXPECT_TRUE(
      requested("An error occurred while attempting to Export the Document! [UNSUPPORTED "
                "EXPORT TYPE]"));
  EXPECT_FALSE(window_->shown.count("exportIdml"));
}

// Every sheet, also the alerts' sheets, waits for the test's answer.
class AllSheetsPendingUI : public PendingSheetsUI {
 public:
  using PendingSheetsUI::PendingSheetsUI;
  // Plain alert sheets take the same road as controlled ones; the returned control is not needed,
  // as the sheets list keeps the sheet alive for the test.
  void beginSheet(const ui::Alert &alert, const ui::WindowId &window,
                  std::function<void(ui::AlertAnswer)> done) override {
    beginControlledSheet(alert, window, std::move(done));
  }
};

// The open-in commands on a fake installation source.
TEST_F(DocumentExportTest, OpenInChoosesTheVersion) {
  // One list of sheets and one list of launches run through the whole test, so the expected
  // indexes and counts grow from part to part: a launch that should not have happened shifts the
  // later numbers too.
  auto pending = std::make_shared<AllSheetsPendingUI>(requests_);
  ui::setCurrent(pending);
  environment_->copies["/apps/acrobat.desktop"] = {"com.adobe.Acrobat.Pro", "Adobe Acrobat DC"};
  environment_->copies["/apps/id2024.desktop"] = {"com.adobe.InDesign", "Adobe InDesign 2024"};

  // A PDF and Acrobat: the newest Acrobat opens it without a question.
  auto pdf = open(brochure(smallPDF(), folder_.path() / "pdf"), services());
  pdf->documentViewController()->openIn().openInAcrobat();
  advance(0.5);
  EXPECT_TRUE(pending->sheets.empty());
  ASSERT_EQ(environment_->launches.size(), 1u);
  EXPECT_EQ(environment_->launches[0].first, "/apps/acrobat.desktop");
  // The document's own file is handed over, not an export: Acrobat opens a PDF as it is.
  EXPECT_EQ(environment_->launches[0].second,
            std::vector<std::string>{(folder_.path() / "pdf" / "Brochure.pdf").string()});
  EXPECT_EQ(window_->sheets.at("openacrobat")->texts.back(),
            "Opened in Adobe\u00a0Acrobat\u00a0DC...");
  // A second command while the sheet shows does nothing.
  pdf->documentViewController()->openIn().openInAcrobat();
  advance(0.5);
  EXPECT_EQ(environment_->launches.size(), 1u);
  advance(2);
  EXPECT_FALSE(window_->shown.count("openacrobat"));
  const auto events = logLines("open_in_acrobat");
  ASSERT_FALSE(events.empty());
  // The version in the event is the application's number for "Adobe Acrobat DC"; the fake copy
  // itself supplied no such string.
  EXPECT_NE(events.back().find("\"app_version\":\"14.0\""), std::string::npos) << events.back();
  pdf->close();

  // CC 2018 with only 2024: the question names both; Cancel opens nothing.
  window_ = std::make_shared<WindowState>();
  auto indd = open(brochure(smallPDF(), folder_.path() / "indd"), services(2, 13));
  indd->documentViewController()->openIn().openInInDesign();
  ASSERT_EQ(pending->sheets.size(), 1u);
  EXPECT_EQ(pending->sheets[0]->alert.informative,
            "The Document was created in Adobe\u00a0InDesign\u00a0CC\u00a02018, but you do not "
            "have that Version installed. If you continue, the document will instead be opened "
            "using Adobe\u00a0InDesign\u00a02024.");
  pending->sheets[0]->answer(ui::kSecondButton);
  // Cancel takes the sheet away within the answer, without the delay that follows an opened
  // document.
  EXPECT_FALSE(window_->shown.count("openindesign"));
  EXPECT_EQ(environment_->launches.size(), 1u);
  // Continue opens it in 2024.
  indd->documentViewController()->openIn().openInInDesign();
  ASSERT_EQ(pending->sheets.size(), 2u);
  pending->sheets[1]->answer(ui::kFirstButton);
  advance(0.5);
  ASSERT_EQ(environment_->launches.size(), 2u);
  EXPECT_EQ(environment_->launches[1].first, "/apps/id2024.desktop");

  // Illustrator is not installed: refused before anything is exported.
  advance(3);
  indd->documentViewController()->openIn().openInIllustrator();
  ASSERT_EQ(pending->sheets.size(), 3u);
  EXPECT_EQ(pending->sheets[2]->alert.informative,
            "Could not locate Adobe Illustrator. This functionality requires that Adobe "
            "Illustrator be installed on your System");
  // The record was kept but no conversion was chosen in it, which shows that the refusal came
  // before the step that decides on an export.
  EXPECT_FALSE(indd->documentViewController()->exports().exportAndOpenStruct()->conversionType);
  indd->close();
}

// Where no installed version opens the source itself, an export is chosen that one of them can
// open: IDML for an older InDesign, PDF for Illustrator. If no export helps either, or the source
// type has no record, the command ends in an alert.
TEST_F(DocumentExportTest, OpenInFallsBackToAnExportOrRefuses) {
  auto pending = std::make_shared<AllSheetsPendingUI>(requests_);
  ui::setCurrent(pending);
  environment_->copies["/apps/cs6.desktop"] = {"com.adobe.InDesign", "Adobe InDesign CS6"};
  environment_->copies["/apps/qxp2016.desktop"] = {"com.quark.QuarkXPress", "QuarkXPress 2016"};
  environment_->copies["/apps/ai.desktop"] = {"com.adobe.illustrator", "Adobe Illustrator 2024"};

  // 2024 with only CS6: the onboarding, then an IDML export that CS6 opens.
  auto indd = open(brochure(smallPDF(), folder_.path() / "indd"), services(2, 19));
  auto controller = indd->documentViewController();
  controller->openIn().openInInDesign();
  EXPECT_EQ(logLines("onboardingShown").size(), 1u);
  ASSERT_TRUE(controller->openIn().openInOnboarding());
  EXPECT_EQ(controller->openIn().openInOnboarding()->prefKey, "onboarding-completedOpenInId");
  auto record = controller->exports().exportAndOpenStruct();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->conversionType, ConversionTypeIDML);
  advance(5);
  EXPECT_TRUE(pending->sheets.empty());
  ASSERT_EQ(environment_->launches.size(), 1u);
  EXPECT_EQ(environment_->launches[0].first, "/apps/cs6.desktop");
  ASSERT_EQ(environment_->launches[0].second.size(), 1u);
  // The older InDesign gets the package and not the source it cannot read.
  EXPECT_EQ(fs::path(environment_->launches[0].second[0]).extension(), ".idml");
  advance(3);
  // The box ticked: not shown again.
  UserDefaults::standard().set("onboarding-completedOpenInId", true);
  // The key is stored directly here; closing the page with its box ticked stores the same one.
  controller->openIn().showOpenInOnboarding(2);
  EXPECT_EQ(logLines("onboardingShown").size(), 1u);

  // Illustrator on an InDesign source exports PDF.
  controller->openIn().openInIllustrator();
  record = controller->exports().exportAndOpenStruct();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->conversionType, ConversionTypePDF);
  advance(8);
  indd->close();

  // QuarkXPress 2018 with only 2016: no version opens an export, A3.
  window_ = std::make_shared<WindowState>();
  // Counted afresh, so the check below holds however many sheets the parts before have left in the
  // list.
  const size_t before = pending->sheets.size();
  auto qxd = open(brochure(smallPDF(), folder_.path() / "qxd"), services(4, 14));
  qxd->documentViewController()->openIn().openInQuarkXPress();
  ASSERT_EQ(pending->sheets.size(), before + 1);
  EXPECT_EQ(pending->sheets.back()->alert.informative,
            "Could not locate a usable Version of QuarkXPress. The Versions found on your System "
            "cannot Open QuarkXPress\u00a02018, or cannot be used to Open a converted Version of "
            "the document.");
  pending->sheets.back()->answer(ui::kFirstButton);
  EXPECT_FALSE(window_->shown.count("openquarkxpress"));
  qxd->close();

  // An IDML source is refused.
  window_ = std::make_shared<WindowState>();
  auto idml = open(brochure(smallPDF(), folder_.path() / "idml"), services(3, 0));
  idml->documentViewController()->openIn().openInInDesign();
  EXPECT_EQ(pending->sheets.back()->alert.informative, "Unsupported Document Type!");
  idml->close();
}

// The scan for installed applications belongs in the background. The test holds that work back and
// runs it by hand, which makes the moments before, during and after a scan visible.
TEST_F(DocumentExportTest, OpenInStatesAreFoundOffTheCallingThread) {
  set("openIn_acrobat", std::string("specificInstall"));
  set("openInLocation_acrobat", std::string("/apps/reader.desktop"));
  // Once the document is open, background work waits here until the test
  // runs it.
  auto waiting = std::make_shared<std::vector<std::function<void()>>>();
  // Off while the document opens, because open() expects its background work to have run; switched
  // on afterwards. Both objects are shared with the lambda, which lives on in the document's
  // services.
  auto hold = std::make_shared<bool>(false);
  DocumentServices made = services();
  made.window.runInBackground = [waiting, hold](std::function<void()> work) {
    if (*hold) {
      waiting->push_back(std::move(work));
    } else {
      work();
    }
  };
  auto pdf = open(brochure(smallPDF(), folder_.path() / "pdf"), made);
  auto controller = pdf->documentViewController();
  *hold = true;
  std::vector<DocumentOpenInController::OpenInStates> answers;
  auto record = [&answers](DocumentViewController &,
                           const DocumentOpenInController::OpenInStates &states) {
    answers.push_back(states);
  };
  // Before the first scan there is no answer at all, which is different from a map of commands
  // that are all off.
  EXPECT_FALSE(controller->openIn().openInStates());
  controller->openIn().refreshOpenInStates(record);
  // Nothing is asked of the desktop on the calling thread.
  EXPECT_TRUE(answers.empty());
  ASSERT_EQ(waiting->size(), 1u);
  // A second request while the scan runs waits for it.
  controller->openIn().refreshOpenInStates(record);
  // Two requests but one piece of work: scans do not run side by side.
  EXPECT_EQ(waiting->size(), 1u);
  // The work is taken out of the list before it runs, because finishing a scan may put the next
  // one into the same list; calling it in place would risk moving the function while it runs.
  auto run = [waiting] {
    auto work = std::move(waiting->front());
    waiting->erase(waiting->begin());
    work();
  };
  run();
  ASSERT_EQ(answers.size(), 1u);
  // Acrobat is on through its chosen application, which the fake can launch; the others have
  // neither a choice nor an installed copy.
  const DocumentOpenInController::OpenInStates expected = {{"acrobat", true},
                                                           {"illustrator", false},
                                                           {"indesign", false},
                                                           {"publisher", false},
                                                           {"quarkxpress", false}};
  EXPECT_EQ(answers[0], expected);
  EXPECT_EQ(controller->openIn().openInStates(), expected);
  // The waiting request scans again: it sees the chosen application gone.
  ASSERT_EQ(waiting->size(), 1u);
  // The change falls between the two scans. Had the second request been given the first scan's
  // answer, it would report Acrobat as still reachable.
  environment_->missing.insert("/apps/reader.desktop");
  run();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[1].at("acrobat"));
  EXPECT_TRUE(waiting->empty());
  pdf->close();
}

// A chosen application replaces the search by identifier, both for enabling the command and for
// opening. Once it is gone, the command is disabled, and giving it anyway ends in an alert that
// names the path.
TEST_F(DocumentExportTest, OpenInAChosenApplication) {
  auto pending = std::make_shared<AllSheetsPendingUI>(requests_);
  ui::setCurrent(pending);
  set("openIn_acrobat", std::string("specificInstall"));
  set("openInLocation_acrobat", std::string("/apps/reader.desktop"));
  auto pdf = open(brochure(smallPDF(), folder_.path() / "pdf"), services());
  auto controller = pdf->documentViewController();
  // Nothing of Acrobat is installed, but the chosen application is reached.
  EXPECT_TRUE(controller->openIn().openInCommandEnabled("acrobat"));
  EXPECT_FALSE(controller->openIn().openInCommandEnabled("indesign"));
  controller->openIn().openInAcrobat();
  advance(0.5);
  ASSERT_EQ(environment_->launches.size(), 1u);
  EXPECT_EQ(environment_->launches[0].first, "/apps/reader.desktop");
  EXPECT_TRUE(pending->sheets.empty());
  advance(2.5);

  // The chosen application is gone: named by its path, the sheet goes 2 s
  // after the alert.
  environment_->missing.insert("/apps/reader.desktop");
  EXPECT_FALSE(controller->openIn().openInCommandEnabled("acrobat"));
  controller->openIn().openInAcrobat();
  advance(0.5);
  ASSERT_EQ(pending->sheets.size(), 1u);
  EXPECT_EQ(pending->sheets[0]->alert.informative,
            "No Application found at the Selected Path: /apps/reader.desktop");
  EXPECT_EQ(pending->sheets[0]->alert.helpAnchor, "openInInDesignFailed");
  EXPECT_EQ(logLines("open_in_userDefined_fail").size(), 1u);
  pending->sheets[0]->answer(ui::kFirstButton);
  // 1.5 s after the answer the sheet is still up, and 2.5 s after it the sheet has gone.
  advance(1.5);
  EXPECT_TRUE(window_->shown.count("openacrobat"));
  advance(1);
  EXPECT_FALSE(window_->shown.count("openacrobat"));
  pdf->close();

  // An InDesign source of an unknown version sends "file_version" -1.0.
  window_ = std::make_shared<WindowState>();
  environment_->copies["/apps/id2024.desktop"] = {"com.adobe.InDesign", "Adobe InDesign 2024"};
  set("openIn_indesign", std::string(""));
  // A version of -1 matches no installed copy, so the command asks before it uses InDesign 2024;
  // the event still reports the version as it was read.
  auto indd = open(brochure(smallPDF(), folder_.path() / "indd"), services(2, -1));
  indd->documentViewController()->openIn().openInInDesign();
  ASSERT_EQ(pending->sheets.size(), 2u) << requests_.str();
  pending->sheets[1]->answer(ui::kFirstButton);
  advance(0.5);
  const auto events = logLines("open_in_indesign");
  ASSERT_EQ(events.size(), 1u) << requests_.str();
  EXPECT_NE(events[0].find("\"file_version\":\"-1.0\""), std::string::npos) << events[0];
  indd->close();
}

// An installation scan that does not answer: the command gives up after
// 30 s with the alert of a target that cannot be located, drops the late
// answer, and meanwhile refuses a second command; a scan that answers in
// time opens as usual.
TEST_F(DocumentExportTest, OpenInGivesUpOnAScanThatDoesNotAnswer) {
  auto pending = std::make_shared<AllSheetsPendingUI>(requests_);
  ui::setCurrent(pending);
  environment_->copies["/apps/acrobat.desktop"] = {"com.adobe.Acrobat.Pro", "Adobe Acrobat DC"};
  // Shared between the test and the lambda, so the test can switch holding on after the document
  // has opened and run a held scan at a moment of its choice.
  struct Held {
    bool hold = false;
    std::vector<std::function<void()>> scans;
  };
  auto held = std::make_shared<Held>();
  DocumentServices made = services();
  made.window.runInBackground = [held](std::function<void()> work) {
    if (held->hold) {
      held->scans.push_back(std::move(work));
    } else {
      work();
    }
  };
  auto pdf = open(brochure(smallPDF(), folder_.path() / "pdf"), std::move(made));
  auto controller = pdf->documentViewController();
  held->hold = true;
  controller->openIn().openInAcrobat();
  ASSERT_EQ(held->scans.size(), 1u);
  controller->openIn().openInAcrobat();
  // The second command must not start another scan while the first one is still waited for.
  EXPECT_EQ(held->scans.size(), 1u);
  // 29.5 s and then 30.1 s lie on either side of the 30 s limit.
  advance(29.5);
  EXPECT_TRUE(pending->sheets.empty());
  advance(0.6);
  ASSERT_EQ(pending->sheets.size(), 1u);
  EXPECT_EQ(pending->sheets[0]->alert.message, DocumentViewController::openErrorText());
  EXPECT_EQ(pending->sheets[0]->alert.informative,
            "Could not locate Adobe Acrobat. This functionality requires that Adobe Acrobat be "
            "installed on your System");
  EXPECT_EQ(logLines("openInScanTimedOut").size(), 1u);
  pending->sheets[0]->answer(ui::kFirstButton);
  // The late answer arrives after the command was given up and its alert dismissed. It must
  // neither launch Acrobat nor bring a sheet back.
  held->scans[0]();
  advance(3);
  EXPECT_TRUE(environment_->launches.empty());
  EXPECT_TRUE(window_->shown.empty());

  // In time: opened, and the limit passes without an alert.
  held->scans.clear();
  controller->openIn().openInAcrobat();
  ASSERT_EQ(held->scans.size(), 1u);
  advance(20);
  held->scans[0]();
  advance(0.5);
  ASSERT_EQ(environment_->launches.size(), 1u);
  EXPECT_EQ(environment_->launches[0].first, "/apps/acrobat.desktop");
  // Carries this command past its own limit, to 35.5 s after its start. The limit must have been
  // lifted by the answer at 20 s, so the alert and the log line remain those of the first part.
  advance(15);
  EXPECT_EQ(pending->sheets.size(), 1u);
  EXPECT_EQ(logLines("openInScanTimedOut").size(), 1u);
  pdf->close();
}

// The open-in onboarding lies over the window until closed; the box ticked
// keeps it from showing again for that document type only.
TEST_F(DocumentExportTest, OpenInOnboardingPageOverTheWindow) {
  auto indd = open(brochure(smallPDF(), folder_.path() / "indd"), services(2, 19));
  auto controller = indd->documentViewController();
  controller->openIn().showOpenInOnboarding(2);
  ASSERT_EQ(window_->onboardingPages.size(), 1u);
  // A reference into the vector: showing another page may move its elements, so it must not be
  // used after the next showOpenInOnboarding.
  const ui::OnboardingPage &page = window_->onboardingPages[0];
  EXPECT_EQ(page.title, "Open in Adobe InDesign");
  EXPECT_EQ(page.subtitle, "Using the best available Version to Open the Document");
  EXPECT_FALSE(page.helpButtonShown);
  EXPECT_NE(page.descriptionMarkup.find("<a href=\"ardix://preferences/idml\">"), std::string::npos)
      << page.descriptionMarkup;
  EXPECT_EQ(window_->onboardingOnScreen, 1);
  // Shown again while it shows: the new page replaces the old one.
  controller->openIn().showOpenInOnboarding(2);
  EXPECT_EQ(window_->onboardingPages.size(), 2u);
  // Two pages were shown but one is alive, so the controller destroyed the first view when it took
  // the second.
  EXPECT_EQ(window_->onboardingOnScreen, 1);

  // Closed with the box off: gone, nothing stored, shown the next time.
  window_->onboardingDelegate->onboardingCloseClicked(false);
  EXPECT_EQ(window_->onboardingOnScreen, 0);
  EXPECT_FALSE(UserDefaults::standard().boolForKey("onboarding-completedOpenInId"));
  controller->openIn().showOpenInOnboarding(2);
  EXPECT_EQ(window_->onboardingPages.size(), 3u);
  // With the box on: stored, and not shown again for InDesign.
  window_->onboardingDelegate->onboardingCloseClicked(true);
  EXPECT_EQ(window_->onboardingOnScreen, 0);
  EXPECT_TRUE(UserDefaults::standard().boolForKey("onboarding-completedOpenInId"));
  controller->openIn().showOpenInOnboarding(2);
  EXPECT_EQ(window_->onboardingPages.size(), 3u);
  // Other types keep their own pages; types without one show none.
  controller->openIn().showOpenInOnboarding(24);
  EXPECT_EQ(window_->onboardingPages.size(), 3u);
  controller->openIn().showOpenInOnboarding(7);
  ASSERT_EQ(window_->onboardingPages.size(), 4u);
  EXPECT_EQ(window_->onboardingPages[3].title, "Open in Adobe Acrobat");
  EXPECT_EQ(window_->onboardingOnScreen, 1);
  // The page goes with the window.
  indd->close();
  // Closing the document destroys the view as well; a count of 1 here would mean that something
  // still held the page after its window had gone.
  EXPECT_EQ(window_->onboardingOnScreen, 0);
}

}  // namespace
