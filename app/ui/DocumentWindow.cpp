/*
 * Lets the document controllers run without a toolkit by turning window calls into UI log entries.
 * The factory at the end gives each window a numbered id, which marks the entries of the window
 * and its progress sheets alike. The window keeps just enough state to drop some repeated entries
 * and to answer visibleRect() after a zoom or a scroll. Prompts go to the current UI and are
 * answered within the call. The delegate is not kept, so no user events come from here.
 */
#include "app/ui/DocumentWindow.h"

#include <atomic>

#include "app/start/InfoPopup.h"
#include "app/ui/UILog.h"
#include "views/DVPageViews.h"

namespace ui {

namespace {

// Incremented before use, so the first window is "document-1" and no two windows of a process
// share an id.
std::atomic<int64_t> gDocumentWindowNumber{0};

// A progress sheet without a screen: its steps go to the UI log.
class LoggedProgressSheet : public ProgressSheetView {
 public:
  LoggedProgressSheet(WindowId window, std::string id)
      : window_(std::move(window)), id_(std::move(id)) {}
  void setValue(double percent) override {
    if (percent == value_) return;
    value_ = percent;
    log("progress", {{"window", window_}, {"id", id_}, {"percent", percent}});
  }
  void setText(const std::string &text) override {
    if (text == text_) return;
    text_ = text;
    log("progress", {{"window", window_}, {"id", id_}, {"text", text}});
  }
  void setButtonEnabled(bool enabled) override {
    log("progress", {{"window", window_}, {"id", id_}, {"canCancel", enabled}});
  }
  void setButtonTitle(const std::string &title) override {
    log("progress", {{"window", window_}, {"id", id_}, {"button", title}});
  }

 private:
  WindowId window_;
  std::string id_;
  // Lies outside the percent range, so a first setValue(0) still differs and is logged.
  double value_ = -1;
  std::string text_;
};

// A document window without a screen: what it would show goes to the UI
// log; a prompt is answered through the current UI (scripted or cancelled).
class LoggedDocumentWindow : public DocumentWindow {
 public:
  explicit LoggedDocumentWindow(WindowId id) : id_(std::move(id)) {}
  WindowId id() const override { return id_; }
  void setTitle(const std::string &title) override {
    if (title == title_) return;
    title_ = title;
    log("documentWindow", {{"window", id_}, {"title", title}});
  }
  void show() override { log("window", {{"title", title_}, {"window", id_}}); }
  void present() override {}
  void close() override {
    // Only a second close is silenced; the other methods go on logging after the first.
    if (closed_) return;
    closed_ = true;
    log("documentWindow", {{"window", id_}, {"closed", true}});
  }
  void setDocumentView(VKRef<DVDocumentView> view) override {
    // The view is not kept: its frame size is read once here, and later changes to it are not
    // logged.
    if (!view) return;
    const VKCGRect frame = view->frame();
    log("documentWindow", {{"window", id_},
                           {"documentViewWidth", frame.width},
                           {"documentViewHeight", frame.height}});
  }
  // Leaves the origin alone, so visibleRect() does not follow the hand tool.
  void moveDocumentView(double, double) override {}
  double magnification() const override { return magnification_; }
  // A visible area of 900 x 700 points, as a new window has.
  VKCGRect visibleRect() const override {
    return {originX_, originY_, kAreaWidth / magnification_, kAreaHeight / magnification_};
  }
  void setMagnification(double magnification, VKPoint centre, double) override {
    // Written as a negation so that NaN is turned away along with zero and negatives;
    // visibleRect() divides by the stored value.
    if (!(magnification > 0)) return;
    magnification_ = clampedMagnification(magnification);
    // Must follow the assignment above, since the visible size depends on the new magnification.
    // Zooming to 2 around (500, 400) gives an area of 450 x 350 and an origin of (275, 225).
    const VKCGRect visible = visibleRect();
    originX_ = centre.x - visible.width / 2;
    originY_ = centre.y - visible.height / 2;
    log("documentWindow", {{"window", id_}, {"zoom", static_cast<int64_t>(magnification * 100)}});
  }
  void scrollClipTo(VKPoint origin, double) override {
    // Taken as given, with no limit to the document's bounds, and not logged; the next
    // visibleRect() shows it.
    originX_ = origin.x;
    originY_ = origin.y;
  }
  void setZoomMenuStates(bool fitPage, bool fitSpread, bool actual) override {
    log("documentWindow", {{"window", id_},
                           {"fitPageChecked", fitPage},
                           {"fitSpreadChecked", fitSpread},
                           {"actualSizeChecked", actual}});
  }
  void setPagePopUpItems(const std::vector<std::string> &items) override {
    log("documentWindow", {{"window", id_}, {"pageItems", items}});
  }
  void setPageCaptions(const std::vector<CaptionView> &captions) override {
    std::vector<std::string> texts;
    for (const CaptionView &caption : captions) texts.push_back(caption.text);
    // Only the texts are compared, so captions that merely move or change colour log nothing, nor
    // does an empty first list.
    if (texts == captions_) return;
    captions_ = texts;
    log("documentWindow", {{"window", id_}, {"captions", texts}});
  }
  void setCursor(const std::string &) override {}
  void setInfoText(const std::string &text) override {
    log("documentWindow", {{"window", id_}, {"info", text}});
  }
  void setLayoutPopUp(const std::optional<LayoutPopUp> &popUp) override {
    if (!popUp) return;
    LogFields fields = {{"window", id_}, {"layouts", popUp->names}};
    // With no names, the default selected index 0 fails this test and the field is left out.
    if (popUp->selected < popUp->names.size()) {
      fields.emplace_back("selectedLayout", popUp->names[popUp->selected]);
    }
    if (popUp->defaultItem && *popUp->defaultItem < popUp->names.size()) {
      fields.emplace_back("defaultLayout", popUp->names[*popUp->defaultItem]);
    }
    log("documentWindow", fields);
  }
  std::unique_ptr<ProgressSheetView> addProgressSheet(const std::string &id,
                                                      std::function<void()>) override {
    // The cancel callback is dropped, so nothing here can cancel the work. The caller owns the
    // returned sheet, and removeProgressSheet() only logs.
    log("progressBegin", {{"id", id}, {"window", id_}});
    return std::make_unique<LoggedProgressSheet>(id_, id);
  }
  void removeProgressSheet(const std::string &id) override {
    log("progressEnd", {{"id", id}, {"window", id_}});
  }
  void presentDropDownPrompt(const DropDownPromptSheet &prompt,
                             std::function<void(std::optional<size_t>)> done) override {
    DropDownPrompt request;
    request.message = prompt.title;
    request.choices = prompt.options;
    request.selected = prompt.selected;
    // The answer is there when this returns, so done runs before presentDropDownPrompt() does;
    // callers must be ready for that. The default's tooltip is not passed on.
    std::optional<size_t> choice = current().runDropDownPrompt(request);
    if (done) done(choice);
  }
  bool closesWhenLoaded() const override { return true; }

 private:
  static constexpr double kAreaWidth = 900;
  static constexpr double kAreaHeight = 700;
  WindowId id_;
  std::string title_;
  bool closed_ = false;
  double magnification_ = 1;
  double originX_ = 0;
  double originY_ = 0;
  std::vector<std::string> captions_;
};

}  // namespace

std::unique_ptr<DocumentWindow> makeLoggedDocumentWindow(DocumentWindowDelegate &) {
  return std::make_unique<LoggedDocumentWindow>("document-" +
                                                std::to_string(++gDocumentWindowNumber));
}

// The unique_ptr's deleter needs the full InfoPopupPanel type, which the header only
// forward-declares.
std::unique_ptr<InfoPopupPanel> DocumentWindow::makeNoticePanel() { return nullptr; }

}  // namespace ui
