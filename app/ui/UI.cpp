/*
 * Gives UI its default behaviour without a screen and keeps the process-wide current UI and help
 * handler behind one mutex. The defaults write to the UI log and then answer at once, return null,
 * false or "", or pass the request on to the subclass's own beginSheet or chooseFiles. Two free
 * functions turn a pressed key or a closed alert into a button response.
 */
#include "app/ui/UI.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>

#include "app/glyphs/GlyphEditorView.h"
#include "app/ui/DocumentWindow.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"

namespace ui {

namespace {

// Guards both globals below. It is not recursive, so code that runs while it is held must not call
// current(), setCurrent() or the help functions.
std::mutex gMutex;
std::shared_ptr<UI> gCurrent;
HelpRequest gHelpRequest;

// A conversion window without a screen: what it would show goes to the
// UI log.
class LoggedConversionWindow : public ConversionWindow {
 public:
  explicit LoggedConversionWindow(WindowId id) : id_(std::move(id)) {}
  WindowId id() const override { return id_; }
  void setTitle(const std::string &title) override {
    title_ = title;
    log("conversionWindow", {{"window", id_}, {"title", title}});
  }
  void setStatus(const std::string &text) override {
    // Repeats are dropped, so the log has one line per change. status_ starts empty, so a first
    // empty status is not logged either.
    if (text == status_) return;
    status_ = text;
    log("conversionWindow", {{"window", id_}, {"status", text}});
  }
  void setProgress(double) override {}
  void setButtonTitle(const std::string &title) override {
    log("conversionWindow", {{"window", id_}, {"button", title}});
  }
  // Logs the title last given to setTitle, which therefore has to come before show().
  void show() override { log("window", {{"title", title_}, {"window", id_}}); }
  bool isShown() const override { return false; }
  void close() override { log("conversionWindow", {{"window", id_}, {"closed", true}}); }

 private:
  WindowId id_;
  std::string title_;
  std::string status_;
};

// Shared by all UI objects and incremented before use, so the ids run conversion-1, conversion-2
// and so on without repeating in a process.
std::atomic<int64_t> gConversionWindowNumber{0};

}  // namespace

void UI::chooseApplication(const std::string &contentType,
                           std::function<void(std::optional<std::string>)> done) {
  log("chooseApplication", {{"contentType", contentType}});
  // done runs before this call returns, so a caller must be ready for its answer at once.
  if (done) done(std::nullopt);
}

namespace {

// A sheet that was answered when it was shown: updates are only logged.
class LoggedSheetControl : public SheetControl {
 public:
  explicit LoggedSheetControl(WindowId window) : window_(std::move(window)) {}
  void setAccessoryText(const std::string &text) override {
    log("sheetAccessory", {{"window", window_}, {"text", text}});
  }
  void end() override { log("sheetEnded", {{"window", window_}}); }

 private:
  WindowId window_;
};

}  // namespace

std::shared_ptr<SheetControl> UI::beginControlledSheet(const Alert &alert, const WindowId &window,
                                                       std::function<void(AlertAnswer)> done) {
  // done goes to beginSheet alone. The control returned knows only the window's name, so its calls
  // add log lines and cannot reach the sheet.
  beginSheet(alert, window, std::move(done));
  return std::make_shared<LoggedSheetControl>(window);
}

void UI::chooseSaveLocation(const Chooser &chooser, const std::string &proposedName,
                            std::function<void(ChooserAnswer)> done) {
  log("saveChooser", {{"folder", chooser.folder.value_or("")}, {"name", proposedName}});
  // Works on a copy because chooser is const and a save needs one path. The proposed name appears
  // only in the log line; chooseFiles is not given it.
  Chooser single = chooser;
  single.multiple = false;
  chooseFiles(single, std::move(done));
}

std::unique_ptr<ConversionWindow> UI::makeConversionWindow(std::function<void()>) {
  return std::make_unique<LoggedConversionWindow>("conversion-" +
                                                  std::to_string(++gConversionWindowNumber));
}

std::unique_ptr<DocumentWindow> UI::makeDocumentWindow(DocumentWindowDelegate &delegate) {
  return makeLoggedDocumentWindow(delegate);
}

std::unique_ptr<GlyphEditorView> UI::makeGlyphEditorView(std::shared_ptr<GlyphEditorViewController>,
                                                         const WindowId &) {
  return nullptr;
}

bool UI::presentEventLog(std::shared_ptr<EventLogViewController>, const WindowId &) {
  return false;
}

bool UI::presentExportSheet(std::shared_ptr<ExportViewController>, const WindowId &) {
  return false;
}

std::string UI::scriptedAnswer(const std::string &event, const LogFields &fields,
                               const std::function<bool(const std::string &)> &) {
  log(event, fields);
  return "";
}

int64_t closedResponse(const Alert &alert) {
  // Escape wins over the title: with Try Again, Cancel and Dismiss and no keys the answer is 1001,
  // but with Escape on Dismiss it is 1002.
  if (std::optional<int64_t> escape = responseForKey(alert, kEscapeKey)) return *escape;
  for (size_t index = 0; index < alert.buttons.size(); ++index) {
    if (alert.buttons[index] == "Cancel") return kFirstButton + static_cast<int64_t>(index);
  }
  return kFirstButton;
}

std::optional<int64_t> responseForKey(const Alert &alert, const std::string &key) {
  // An empty entry in keyEquivalents means no key, so an empty key would otherwise match the first
  // button that has none.
  if (key.empty()) return std::nullopt;
  // The two lists may differ in length. Stopping at the shorter one keeps a surplus key from
  // answering a button that does not exist.
  const size_t count = std::min(alert.keyEquivalents.size(), alert.buttons.size());
  for (size_t index = 0; index < count; ++index) {
    if (alert.keyEquivalents[index] == key) return kFirstButton + static_cast<int64_t>(index);
  }
  return std::nullopt;
}

UI &current() {
  std::lock_guard lock(gMutex);
  // Made on first use, and again after setCurrent(nullptr). The lock is still held here, so
  // building the HeadlessUI must not come back to current().
  if (!gCurrent) gCurrent = HeadlessUI::fromEnvironment(std::cerr);
  // The reference does not share ownership: it lasts only while gCurrent or another owner holds
  // this UI, so don't keep it across setCurrent().
  return *gCurrent;
}

void setCurrent(std::shared_ptr<UI> ui) {
  std::lock_guard lock(gMutex);
  gCurrent = std::move(ui);
}

void setHelpRequestHandler(HelpRequest handler) {
  std::lock_guard lock(gMutex);
  gHelpRequest = std::move(handler);
}

bool requestHelp(const std::string &anchor) {
  HelpRequest handler;
  {
    std::lock_guard lock(gMutex);
    // Copied under the lock and called after its release, so the handler may itself use current()
    // or replace the handler without deadlock.
    handler = gHelpRequest;
  }
  return handler ? handler(anchor) : false;
}

}  // namespace ui
