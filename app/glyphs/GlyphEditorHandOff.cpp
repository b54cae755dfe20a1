#include "app/glyphs/GlyphEditorHandOff.h"

#include <mutex>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/glyphs/GlyphEditorViewController.h"
#include "app/glyphs/HeadlessGlyphEditor.h"
#include "app/shell/Alerts.h"
#include "app/shell/AppDelegate.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/MainQueue.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"

namespace GlyphEditorHandOff {

namespace {

// The sheets on screen with their views, until they close.
struct Session {
  std::shared_ptr<GlyphEditorViewController> controller;
  std::unique_ptr<GlyphEditorView> view;
};
std::mutex gSessionsMutex;
std::vector<std::shared_ptr<Session>> gSessions;
std::function<void()> gMissingGlyphsObserver;

// The document of the window named (empty: the last one) with missing
// glyphs, or none.
std::shared_ptr<DocumentViewController> windowWithMissingGlyphs(const std::string &window) {
  std::shared_ptr<DocumentViewController> chosen;
  for (const std::shared_ptr<Document> &document : DocumentController::documents()) {
    std::shared_ptr<DocumentViewController> controller = document->documentViewController();
    if (!controller || !document->hasMissingGlyphs) continue;
    if (window.empty() ||
        (controller->window() != nullptr && controller->window()->id() == window)) {
      chosen = controller;
    }
  }
  return chosen;
}

void dropSession(const Session *session) {
  std::shared_ptr<Session> dropped;
  std::lock_guard lock(gSessionsMutex);
  for (auto it = gSessions.begin(); it != gSessions.end(); ++it) {
    if (it->get() == session) {
      dropped = *it;
      gSessions.erase(it);
      break;
    }
  }
  // The view may be the caller: it goes on the main loop's next turn.
  if (dropped) MainQueue::shared().post([dropped] {});
}

void recordShowEvent(size_t fontCount, int64_t glyphCount) {
  const AnalyticsSegmentation segmentation = {{"font_count", std::to_string(fontCount)},
                                              {"glyph_count", std::to_string(glyphCount)}};
  AppAnalytics::shared().recordEvent("show_characters_editor", segmentation);
  if (!UserDefaults::standard().boolForKey("shareAnalyticsData")) return;
  ui::LogFields fields = {{"key", std::string("show_characters_editor")}};
  for (const auto &[name, value] : segmentation) fields.emplace_back(name, value);
  ui::log("usageEvent", fields);
}

}  // namespace

void showGlyphEditor(const std::weak_ptr<DocumentViewController> &controller, VKData *fonts,
                     std::shared_ptr<VKGlyphEditorAnswer> answer, MainQueue *queue) {
  if (!answer) return;
  std::shared_ptr<DocumentViewController> target = controller.lock();
  if (!target || target->isWindowClosed()) {
    answer->cancel();
    return;
  }
  std::vector<std::shared_ptr<FontAndGlyphPairs>> list = makeFontAndGlyphPairs(fonts);
  int64_t glyphTotal = 0;
  for (const auto &font : list) glyphTotal += font->usedGlyphPairCount();
  const size_t fontCount = list.size();
  auto present = [controller, list = std::move(list), answer]() mutable {
    std::shared_ptr<DocumentViewController> target = controller.lock();
    if (!target || target->isWindowClosed()) {
      answer->cancel();
      return;
    }
    if (auto document = target->document()) {
      document->hasMissingGlyphs = true;
      if (gMissingGlyphsObserver) gMissingGlyphsObserver();
    }
    openGlyphEditorSheet(*target, std::move(list), std::move(answer));
  };
  target.reset();
  // Off the main thread the sheet is posted rather than presented through a
  // synchronous hop: the answer is a shared state the reader polls, so the
  // reader need not be held until the sheet is up, and a main thread that
  // waits for the reader (a window closing during the read) cannot
  // deadlock. The document's flag is set there too, on the thread whose
  // menu reads it.
  if (ardix::platform::MainQueue::isMainThread()) {
    present();
  } else {
    (queue != nullptr ? *queue : MainQueue::shared()).post(std::move(present));
  }
  recordShowEvent(fontCount, glyphTotal);
}

void openGlyphEditorSheet(DocumentViewController &controller,
                          std::vector<std::shared_ptr<FontAndGlyphPairs>> fonts,
                          std::shared_ptr<VKGlyphEditorAnswer> answer) {
  const ui::WindowId window = controller.window() != nullptr ? controller.window()->id() : "";
  auto editor = GlyphEditorViewController::create(std::move(fonts), std::move(answer), window);
  // A cancelled editor ends the read with -2, which the window takes for a
  // cancelled preview.
  std::weak_ptr<DocumentViewController> weak = controller.weak_from_this();
  editor->onCancel = [weak] {
    if (auto target = weak.lock()) target->progress().setDoCancel(true);
  };
  std::unique_ptr<GlyphEditorView> view = ui::current().makeGlyphEditorView(editor, window);
  if (!view) {
    runHeadlessGlyphEditor(editor);
    return;
  }
  auto session = std::make_shared<Session>();
  session->controller = editor;
  session->view = std::move(view);
  {
    std::lock_guard lock(gSessionsMutex);
    gSessions.push_back(session);
  }
  const Session *key = session.get();
  editor->onClosed = [key] { dropSession(key); };
  editor->viewDidLoad(session->view.get());
  if (editor->numberOfRows() > 0) {
    session->view->selectFontRow(0);
    if (editor->selectedRow() != 0) editor->fontSelectionDidChange(0);
  }
}

bool canShowGlyphEditorForWindow(const std::string &window) {
  return windowWithMissingGlyphs(window) != nullptr;
}

void setMissingGlyphsObserver(std::function<void()> observer) {
  gMissingGlyphsObserver = std::move(observer);
}

void showGlyphEditorForWindow(const std::string &window) {
  if (std::shared_ptr<DocumentViewController> chosen = windowWithMissingGlyphs(window)) {
    reopenForGlyphEditor(*chosen);
  }
}

void reopenForGlyphEditor(DocumentViewController &controller, MainQueue *queue) {
  std::shared_ptr<Document> document = controller.document();
  if (!document || document->path().empty()) return;
  const std::string path = document->path();
  document->close();
  (queue != nullptr ? *queue : MainQueue::shared()).postAfter(0.25, [path] {
    reopenDocumentFile(path);
  });
}

bool reopenDocumentFile(const std::string &path,
                        const std::function<bool(const std::string &)> &open) {
  const bool opened = open ? open(path) : AppDelegate::shared().openFile(path);
  if (!opened) {
    showAlertWithSupportButton("Error Showing the Glyphs Editor", "Could not Re-Open the File!",
                               std::string("UNABLE TO SHOW GLYPH EDITOR"));
  }
  return opened;
}

}  // namespace GlyphEditorHandOff
