#include "app/gtk/GtkDocumentWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "app/gtk/GtkPageArea.h"
#include "app/gtk/GtkThumbnailSplit.h"
#include "app/gtk/GtkUI.h"
#include "app/gtk/InspectorViewGtk.h"
#include "app/gtk/OnboardingPageGtk.h"
#include "app/gtk/ThumbnailStripGtk.h"
#include "app/gtk/TiledPageCanvas.h"
#include "app/start/InfoPopup.h"
#include "app/ui/UILog.h"
#include "app/values/UserDefaults.h"
#include "app/values/WindowFrames.h"
#include "views/DVPageViews.h"

namespace desktop {

namespace {

int64_t gDocumentWindowNumber = 0;

// A progress sheet: a panel over the window's content with the bar, the
// label and the button.
class GtkProgressSheet : public ui::ProgressSheetView {
 public:
  GtkProgressSheet(Gtk::ProgressBar *bar, Gtk::Label *label, Gtk::Button *button)
      : bar_(bar), label_(label), button_(button) {}
  void setValue(double percent) override {
    bar_->set_fraction(std::clamp(percent / 100.0, 0.0, 1.0));
  }
  void setText(const std::string &text) override { label_->set_text(text); }
  void setButtonEnabled(bool enabled) override { button_->set_sensitive(enabled); }
  void setButtonTitle(const std::string &title) override { button_->set_label(title); }

 private:
  Gtk::ProgressBar *bar_;
  Gtk::Label *label_;
  Gtk::Button *button_;
};

// A list factory whose default item is bold and underlined, with a
// tooltip when given.
Glib::RefPtr<Gtk::SignalListItemFactory> markedFactory(const std::string &defaultName,
                                                       const std::optional<std::string> &tooltip) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem> &item) {
    auto *label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    item->set_child(*label);
  });
  factory->signal_bind().connect([defaultName, tooltip](const Glib::RefPtr<Gtk::ListItem> &item) {
    auto *label = dynamic_cast<Gtk::Label *>(item->get_child());
    auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    if (label == nullptr || !text) return;
    const std::string name = text->get_string();
    if (name == defaultName) {
      label->set_markup("<b><u>" + Glib::Markup::escape_text(name) + "</u></b>");
      if (tooltip) label->set_tooltip_text(*tooltip);
    } else {
      label->set_text(name);
      label->set_has_tooltip(false);
    }
  });
  return factory;
}

Glib::RefPtr<Gtk::StringList> stringList(const std::vector<std::string> &names) {
  std::vector<Glib::ustring> items(names.begin(), names.end());
  return Gtk::StringList::create(items);
}

// The header bar of a document window: an Open button, the title and the
// menu button that holds the application's menu.
void addHeaderBar(Gtk::Window &window, const Glib::RefPtr<Gio::MenuModel> &menu) {
  auto *header = Gtk::make_managed<Gtk::HeaderBar>();
  auto *open = Gtk::make_managed<Gtk::Button>();
  open->set_icon_name("document-open-symbolic");
  open->set_tooltip_text("Open\u2026");
  open->set_action_name("app.open");
  header->pack_start(*open);
  auto *button = Gtk::make_managed<Gtk::MenuButton>();
  button->set_icon_name("open-menu-symbolic");
  button->set_tooltip_text("Main Menu");
  button->set_primary(true);  // F10 opens it
  if (menu) button->set_menu_model(menu);
  header->pack_end(*button);
  window.set_titlebar(*header);
}

// The popup notice of a document window: a rounded, shadowed panel over
// the pages near the top left, with the message, a help and an action
// button and the countdown bar; it slides in from beyond the left edge and
// out again. Its colour follows the notice's state. It lives in the page's
// overlay, so that it never covers the tab bar or the header bar.
class GtkNoticePanel : public InfoPopupPanel {
 public:
  static constexpr int kLeft = 15;   // the panel's distance from the left edge
  static constexpr int kTop = 60;    // and from the top of the pages' area
  static constexpr int kOut = -500;  // its place while out of sight

  GtkNoticePanel(Gtk::Overlay &overlay, std::shared_ptr<bool> windowAlive)
      : overlay_(&overlay), windowAlive_(std::move(windowAlive)) {
    installStyle();
    panel_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    panel_->add_css_class("ardix-notice");
    panel_->set_halign(Gtk::Align::START);
    panel_->set_valign(Gtk::Align::START);
    panel_->set_margin_top(kTop);
    panel_->set_margin_start(kOut);
    panel_->set_size_request(360, -1);
    auto *row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    label_ = Gtk::make_managed<Gtk::Label>();
    label_->set_wrap(true);
    label_->set_max_width_chars(44);
    label_->set_xalign(0);
    label_->set_hexpand(true);
    help_ = Gtk::make_managed<Gtk::Button>();
    // A symbolic icon takes the theme's text colour, so a dark theme shows
    // it light without an inverted copy.
    help_->set_icon_name("help-about-symbolic");
    help_->set_tooltip_text("Help");
    help_->add_css_class("circular");
    help_->set_valign(Gtk::Align::CENTER);
    action_ = Gtk::make_managed<Gtk::Button>();
    action_->set_valign(Gtk::Align::CENTER);
    row->append(*label_);
    row->append(*help_);
    row->append(*action_);
    bar_ = Gtk::make_managed<Gtk::ProgressBar>();
    panel_->append(*row);
    panel_->append(*bar_);
    panel_->set_visible(false);
    overlay_->add_overlay(*panel_);
    help_->signal_clicked().connect([this] {
      if (popup_ != nullptr) popup_->clickedHelpButton();
    });
    action_->signal_clicked().connect([this] {
      ui::log("popupAction", {{"title", std::string(action_->get_label())}});
      if (popup_ != nullptr) popup_->clickedActionButton();
    });
  }
  ~GtkNoticePanel() override {
    stopMotion();
    if (alive()) overlay_->remove_overlay(*panel_);
  }

  void attach(InfoPopupVC &popup) override { popup_ = &popup; }
  void update(const InfoPopupVC &popup) override {
    if (!alive()) return;
    label_->set_text(popup.message());
    help_->set_visible(!popup.helpButtonHidden());
    action_->set_visible(!popup.actionButtonHidden());
    action_->set_label(popup.actionText().value_or(""));
    for (const char *state : {"info", "warn", "danger"}) panel_->remove_css_class(state);
    switch (popup.messageState()) {
      case InfoPopupContent::State::warn:
        panel_->add_css_class("warn");
        break;
      case InfoPopupContent::State::danger:
        panel_->add_css_class("danger");
        break;
      case InfoPopupContent::State::info:
        panel_->add_css_class("info");
        break;
    }
  }
  void setProgress(double value, double maximum) override {
    if (alive()) bar_->set_fraction(maximum > 0 ? std::clamp(value / maximum, 0.0, 1.0) : 0.0);
  }
  void slideIn(double seconds) override {
    if (!alive()) return;
    ui::log("notice", {{"message", std::string(label_->get_text())},
                       {"action", std::string(action_->get_visible() ? action_->get_label() : "")},
                       {"help", help_->get_visible()}});
    panel_->set_visible(true);
    move(kOut, kLeft, seconds, nullptr);
  }
  void slideOut(double seconds, std::function<void()> done) override {
    if (!alive()) {
      if (done) done();
      return;
    }
    move(panel_->get_margin_start(), kOut, seconds, [this, done] {
      panel_->set_visible(false);
      if (done) done();
    });
  }

 private:
  bool alive() const { return windowAlive_ && *windowAlive_; }

  static void installStyle() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(
        ".ardix-notice { padding: 14px 18px; border-radius: 20px;"
        " box-shadow: 0 0 5px rgba(77, 77, 77, 0.8); }"
        ".ardix-notice.info { background-color: alpha(@theme_bg_color, 0.8); }"
        ".ardix-notice.warn { background-color: rgb(255, 187, 51); color: black; }"
        ".ardix-notice.danger { background-color: rgb(255, 68, 68); color: black; }");
    if (auto display = Gdk::Display::get_default()) {
      Gtk::StyleContext::add_provider_for_display(display, provider,
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
  }

  void stopMotion() {
    if (tick_ != 0 && alive()) panel_->remove_tick_callback(tick_);
    tick_ = 0;
  }
  // The panel's left margin from `from` to `to` over `seconds` (at once
  // for 0), then `done`.
  void move(int from, int to, double seconds, std::function<void()> done) {
    stopMotion();
    if (!(seconds > 0)) {
      panel_->set_margin_start(to);
      if (done) done();
      return;
    }
    const int64_t start = g_get_monotonic_time();
    tick_ = panel_->add_tick_callback(
        [this, from, to, seconds, start, done](const Glib::RefPtr<Gdk::FrameClock> &) {
          const double part =
              std::min(1.0, (g_get_monotonic_time() - start) / (seconds * 1000.0 * 1000.0));
          panel_->set_margin_start(static_cast<int>(std::lround(from + (to - from) * part)));
          if (part < 1.0) return true;
          tick_ = 0;
          if (done) done();
          return false;
        });
  }

  Gtk::Overlay *overlay_;
  std::shared_ptr<bool> windowAlive_;
  InfoPopupVC *popup_ = nullptr;
  Gtk::Box *panel_ = nullptr;
  Gtk::Label *label_ = nullptr;
  Gtk::Button *help_ = nullptr;
  Gtk::Button *action_ = nullptr;
  Gtk::ProgressBar *bar_ = nullptr;
  guint tick_ = 0;
};

class GtkDocumentWindow;

// The top-level window that document windows share as notebook pages while
// "documentPreferTabs" is true: GTK has no window tabbing of its own. Its
// title is the shown page's; closing it asks every page to close; it hides
// when its last page goes.
class TabHost {
 public:
  struct Page {
    GtkDocumentWindow *owner;
    Gtk::Widget *content;
    std::function<void()> closeRequested;
    std::function<void()> shown;  // the page became the current one
    std::function<bool()> mayClose;
    std::string title;
    Gtk::Label *label = nullptr;
  };

  static TabHost &shared(const Glib::RefPtr<Gtk::Application> &application,
                         const Glib::RefPtr<Gio::MenuModel> &menu = {}) {
    static TabHost *host = nullptr;
    if (host == nullptr) host = new TabHost();  // lives as long as the process
    if (application && !host->added_) {
      host->added_ = true;
      host->application_ = application;
    }
    if (menu && !host->hasMenu_) {
      host->hasMenu_ = true;
      addHeaderBar(*host->window_, menu);
    }
    return *host;
  }

  Gtk::Window &window() { return *window_; }

  void add(Page page) {
    // The tab: the title and a close button, as tabs have on the desktop.
    auto *tab = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    auto *label = Gtk::make_managed<Gtk::Label>(page.title);
    label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    label->set_width_chars(std::min<int>(static_cast<int>(page.title.size()), 16));
    label->set_max_width_chars(32);
    auto *close = Gtk::make_managed<Gtk::Button>();
    close->set_icon_name("window-close-symbolic");
    close->add_css_class("flat");
    close->add_css_class("circular");
    close->set_tooltip_text("Close Tab");
    close->set_focus_on_click(false);
    close->signal_clicked().connect([request = page.closeRequested] {
      if (request) request();
    });
    tab->append(*label);
    tab->append(*close);
    page.label = label;
    notebook_->append_page(*page.content, *tab);
    notebook_->set_tab_reorderable(*page.content, true);
    pages_.push_back(std::move(page));
    notebook_->set_show_tabs(pages_.size() > 1);
    if (application_) application_->add_window(*window_);
    // The first page became current before it was listed.
    updateTitle();
  }
  void remove(GtkDocumentWindow *owner) {
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
      if (it->owner != owner) continue;
      const int number = notebook_->page_num(*it->content);
      pages_.erase(it);
      if (number >= 0) notebook_->remove_page(number);
      break;
    }
    notebook_->set_show_tabs(pages_.size() > 1);
    if (pages_.empty()) {
      window_->hide();
      if (application_) application_->remove_window(*window_);
    } else {
      updateTitle();
    }
  }
  void setTitle(GtkDocumentWindow *owner, const std::string &title) {
    for (Page &page : pages_) {
      if (page.owner != owner) continue;
      page.title = title;
      if (page.label != nullptr) {
        page.label->set_text(title);
        page.label->set_width_chars(std::min<int>(static_cast<int>(title.size()), 16));
      }
    }
    updateTitle();
  }
  void present(GtkDocumentWindow *owner) {
    for (Page &page : pages_) {
      if (page.owner != owner) continue;
      const int number = notebook_->page_num(*page.content);
      if (number < 0) continue;
      // A page that is current already (the first one) hears no switch.
      if (number == notebook_->get_current_page()) {
        if (page.shown) page.shown();
      } else {
        notebook_->set_current_page(number);
      }
    }
    window_->present();
  }
  size_t pageCount() const { return pages_.size(); }

 private:
  TabHost() {
    window_ = new Gtk::Window();
    window_->set_default_size(900, 700);
    notebook_ = Gtk::make_managed<Gtk::Notebook>();
    notebook_->set_scrollable(true);
    window_->set_child(*notebook_);
    notebook_->signal_switch_page().connect([this](Gtk::Widget *content, guint) {
      for (Page &page : pages_) {
        if (page.content == content && page.shown) page.shown();
      }
      updateTitle(content);
    });
    // The window coming to the front brings its shown page's document.
    window_->property_is_active().signal_changed().connect([this] {
      if (!window_->is_active()) return;
      Gtk::Widget *current = currentContent();
      for (Page &page : pages_) {
        if (page.content == current && page.shown) page.shown();
      }
    });
    // Closing the window closes its tabs only when every one of them would
    // close: a tab whose document is still being read refuses (it says so)
    // and the others stay with it.
    window_->signal_close_request().connect(
        [this]() -> bool {
          std::vector<std::function<void()>> requests;
          std::vector<std::function<void()>> refusing;
          for (const Page &page : pages_) {
            requests.push_back(page.closeRequested);
            if (page.mayClose && !page.mayClose()) refusing.push_back(page.closeRequested);
          }
          for (auto &request : refusing.empty() ? requests : refusing) request();
          return true;
        },
        false);
  }
  Gtk::Widget *currentContent() const {
    const int number = notebook_->get_current_page();
    return number >= 0 ? notebook_->get_nth_page(number) : nullptr;
  }
  void updateTitle(Gtk::Widget *current = nullptr) {
    if (current == nullptr) current = currentContent();
    for (const Page &page : pages_) {
      if (page.content == current) window_->set_title(page.title);
    }
  }

  Gtk::Window *window_ = nullptr;
  Gtk::Notebook *notebook_ = nullptr;
  Glib::RefPtr<Gtk::Application> application_;
  bool added_ = false;
  bool hasMenu_ = false;
  std::vector<Page> pages_;
};

// The window's parts: the pages' area (drawing, zoom, scrolling), the split
// between it and the thumbnail strip, the strip. The window lays them out,
// holds the controls, the sheets and the prompt, and sends the user's input
// to its delegate.
class GtkDocumentWindow : public ui::DocumentWindow {
 public:
  GtkDocumentWindow(GtkUI &owner, Glib::RefPtr<Gtk::Application> application,
                    ui::DocumentWindowDelegate &delegate, ui::WindowId id)
      : owner_(owner),
        application_(std::move(application)),
        delegate_(delegate),
        id_(std::move(id)) {
    tabbed_ = UserDefaults::standard().boolForKey("documentPreferTabs");
    window_ = new Gtk::Window();
    window_->set_default_size(900, 700);
    if (!tabbed_) addHeaderBar(*window_, owner_.windowMenu());
    auto *column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    auto *bar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    bar->set_margin(6);
    info_ = Gtk::make_managed<Gtk::Label>();
    info_->set_xalign(0);
    info_->set_hexpand(true);
    layoutLabel_ = Gtk::make_managed<Gtk::Label>("Layout:");
    layoutPopUp_ = Gtk::make_managed<Gtk::DropDown>();
    layoutLabel_->set_visible(false);
    layoutPopUp_->set_visible(false);
    bar->append(*info_);
    buildControls(*bar);
    bar->append(*layoutLabel_);
    bar->append(*layoutPopUp_);
    column->append(*bar);
    pages_ = std::make_unique<GtkPageArea>(id_, alive_, closed_);
    strip_ = std::make_unique<GtkThumbnailStrip>(delegate_);
    split_ = std::make_unique<GtkThumbnailSplit>(strip_->widget(), pages_->scrolled(), delegate_,
                                                 alive_, closed_);
    column->append(split_->widget());
    watchVisibleArea();
    overlay_ = Gtk::make_managed<Gtk::Overlay>();
    overlay_->set_child(*column);
    window_->set_child(*overlay_);
    connectInput();
    window_->signal_close_request().connect(
        [this]() -> bool {
          if (!closed_) delegate_.windowCloseRequested();
          return true;
        },
        false);
    owner_.registerWindow(id_, &top());
  }

  // The top-level window the document shows in: the shared tab window, or
  // its own.
  Gtk::Window &top() {
    return tabbed_ ? TabHost::shared(application_, owner_.windowMenu()).window() : *window_;
  }

  ~GtkDocumentWindow() override {
    *alive_ = false;
    close();
    windows().erase(id_);
    // The widgets go when the loop is idle; none may call back meanwhile.
    for (sigc::connection &connection : connections_) connection.disconnect();
    split_.reset();
    strip_.reset();
    // The window may be going from inside one of its own handlers: it is
    // deleted once the loop is idle again.
    Gtk::Window *window = window_;
    Gtk::Window *prompt = prompt_.release();
    Gtk::Widget *content = heldContent_;
    Glib::signal_idle().connect_once([window, prompt, content] {
      delete prompt;
      delete window;
      if (content != nullptr) g_object_unref(content->gobj());
    });
  }

  ui::WindowId id() const override { return id_; }
  void setFrameAutosaveName(const std::string &name) override {
    frameName_ = name;
    const std::optional<WindowFrames::Size> size = WindowFrames::savedSize(name);
    if (!size) return;
    // A window of its own opens at once at the kept size; a tab's kept size
    // is given to the shared window when the tab is the first one there.
    window_->set_default_size(size->width, size->height);
    ui::log("documentWindowFrame",
            {{"window", id_}, {"width", int64_t{size->width}}, {"height", int64_t{size->height}}});
  }
  void setTitle(const std::string &title) override {
    ui::log("documentWindow", {{"window", id_}, {"title", title}});
    window_->set_title(title);
    if (tabbed_ && inTab_) TabHost::shared(application_).setTitle(this, title);
  }
  void show() override {
    ui::log("window", {{"title", std::string(window_->get_title())}, {"window", id_}});
    if (tabbed_) {
      if (!inTab_) {
        // The content moves from the window's own into a page of the shared
        // window.
        inTab_ = true;
        g_object_ref(overlay_->gobj());
        window_->unset_child();
        TabHost &host = TabHost::shared(application_);
        if (host.pageCount() == 0) {
          if (const auto size = WindowFrames::savedSize(frameName_)) {
            host.window().set_default_size(size->width, size->height);
          }
        }
        host.add(
            {this, overlay_,
             [this, alive = alive_] {
               if (*alive && !closed_) delegate_.windowCloseRequested();
             },
             [this, alive = alive_] {
               if (!*alive || closed_) return;
               focusPages();
               ui::log("documentTabShown", {{"window", id_}});
               becameFront();
             },
             [this, alive = alive_] { return !*alive || closed_ || delegate_.windowMayClose(); },
             std::string(window_->get_title())});
        g_object_unref(overlay_->gobj());
        ui::log("documentTab", {{"window", id_}, {"tabs", static_cast<int64_t>(host.pageCount())}});
      }
      TabHost::shared(application_).present(this);
      focusPages();
      return;
    }
    if (application_) application_->add_window(*window_);
    window_->present();
    focusPages();
    becameFront();
  }
  void present() override {
    if (closed_) return;
    if (tabbed_) {
      TabHost::shared(application_).present(this);
      focusPages();
    } else {
      window_->present();
    }
  }
  void close() override {
    if (closed_) return;
    closed_ = true;
    ui::log("documentWindow", {{"window", id_}, {"closed", true}});
    if (strip_) strip_->detach();
    pages_->detach();
    owner_.registerWindow(id_, nullptr);
    if (prompt_) prompt_->hide();
    // The size the window (or the shared window of its tab) has now is the
    // one its file opens at next time.
    Gtk::Window &shown = tabbed_ && inTab_ ? TabHost::shared(application_).window() : *window_;
    if (shown.get_visible())
      WindowFrames::saveSize(frameName_, shown.get_width(), shown.get_height());
    if (tabbed_ && inTab_) {
      // The page's widgets stay until the window is deleted.
      inTab_ = false;
      g_object_ref(overlay_->gobj());
      heldContent_ = overlay_;
      TabHost::shared(application_).remove(this);
      return;
    }
    window_->hide();
    if (application_) application_->remove_window(*window_);
  }

  void setDocumentView(VKRef<DVDocumentView> view) override {
    pages_->setDocumentView(std::move(view));
  }
  void moveDocumentView(double dx, double dy) override { pages_->moveDocumentView(dx, dy); }
  double magnification() const override { return pages_->magnification(); }
  VKCGRect visibleRect() const override { return pages_->visibleRect(); }
  void setMagnification(double magnification, VKPoint centre, double duration) override {
    pages_->setMagnification(magnification, centre, duration);
  }
  void scrollClipTo(VKPoint origin, double duration) override {
    pages_->scrollClipTo(origin, duration);
  }
  void setZoomText(const std::string &text) override {
    updatingControls_ = true;
    if (auto *entry = zoomBox_->get_entry()) entry->set_text(text);
    updatingControls_ = false;
  }
  void setZoomSlider(int32_t value) override {
    updatingControls_ = true;
    zoomSlider_->set_value(value);
    updatingControls_ = false;
  }
  void setZoomMenuStates(bool fitPage, bool fitSpread, bool actual) override {
    menuStates_ = {fitPage, fitSpread, actual};
    ui::log("documentWindow", {{"window", id_},
                               {"fitPageChecked", fitPage},
                               {"fitSpreadChecked", fitSpread},
                               {"actualSizeChecked", actual}});
    if (front() == this) publishMenuStates();
  }
  void setPagePopUpItems(const std::vector<std::string> &items) override {
    updatingControls_ = true;
    pageBox_->remove_all();
    for (const std::string &item : items) pageBox_->append(item);
    updatingControls_ = false;
  }
  void selectPagePopUpItem(std::optional<size_t> item) override {
    updatingControls_ = true;
    pageBox_->set_active(item ? static_cast<int>(*item) : -1);
    updatingControls_ = false;
  }
  void setPagePopUpText(const std::string &text) override {
    updatingControls_ = true;
    if (auto *entry = pageBox_->get_entry()) entry->set_text(text);
    updatingControls_ = false;
  }
  void setPageCaptions(const std::vector<ui::CaptionView> &captions) override {
    pages_->setPageCaptions(captions);
  }
  double captionTextWidth(const std::string &text) const override {
    return pages_->captionTextWidth(text);
  }
  ui::ThumbnailStripView *thumbnailStrip() override { return strip_.get(); }
  ui::ThumbnailSplitView *thumbnailSplit() override { return split_.get(); }
  std::unique_ptr<ui::InspectorPresenter> makeInspectorPresenter(
      ui::InspectorPresenterDelegate &delegate) override {
    return makeGtkInspectorPresenter(delegate, pages_->scrolled(), top(), id_);
  }
  std::unique_ptr<InfoPopupPanel> makeNoticePanel() override {
    if (closed_) return nullptr;
    return std::make_unique<GtkNoticePanel>(*overlay_, alive_);
  }
  std::unique_ptr<ui::OnboardingPageView> showOnboardingPage(
      const ui::OnboardingPage &page, ui::OnboardingPageDelegate &delegate) override {
    if (closed_) return nullptr;
    return makeGtkOnboardingPage(*overlay_, page, delegate);
  }

  void setCursor(const std::string &name) override { pages_->setCursor(name); }
  void setInfoText(const std::string &text) override {
    ui::log("documentWindow", {{"window", id_}, {"info", text}});
    info_->set_text(text);
  }
  void setLayoutPopUp(const std::optional<ui::LayoutPopUp> &popUp) override {
    if (!popUp) {
      layoutLabel_->set_text("");
      layoutLabel_->set_visible(false);
      layoutPopUp_->set_size_request(0, 0);
      layoutPopUp_->set_visible(false);
      return;
    }
    const std::string defaultName = popUp->defaultItem && *popUp->defaultItem < popUp->names.size()
                                        ? popUp->names[*popUp->defaultItem]
                                        : std::string();
    layoutPopUp_->set_model(stringList(popUp->names));
    layoutPopUp_->set_factory(markedFactory(defaultName, std::nullopt));
    layoutPopUp_->set_selected(static_cast<guint>(popUp->selected));
    layoutLabel_->set_text("Layout:");
    layoutLabel_->set_visible(true);
    layoutPopUp_->set_visible(true);
  }

  std::unique_ptr<ui::ProgressSheetView> addProgressSheet(
      const std::string &id, std::function<void()> cancelPressed) override {
    removeProgressSheet(id);
    ui::log("progressBegin", {{"id", id}, {"window", id_}});
    // The sheet covers the content: an opaque backdrop with the panel in
    // its middle. The backdrop takes the theme's view background ("view"),
    // which follows a light or dark theme by itself, so the sheet needs no
    // view class of its own that repaints its background on every draw.
    auto *backdrop = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    backdrop->add_css_class("view");
    backdrop->set_hexpand(true);
    backdrop->set_vexpand(true);
    auto *panel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    panel->set_halign(Gtk::Align::CENTER);
    panel->set_valign(Gtk::Align::CENTER);
    panel->set_vexpand(true);
    panel->set_margin(24);
    auto *label = Gtk::make_managed<Gtk::Label>();
    auto *bar = Gtk::make_managed<Gtk::ProgressBar>();
    bar->set_size_request(320, -1);
    auto *button = Gtk::make_managed<Gtk::Button>("Cancel");
    button->set_halign(Gtk::Align::END);
    button->signal_clicked().connect([cancelPressed] {
      if (cancelPressed) cancelPressed();
    });
    panel->append(*label);
    panel->append(*bar);
    panel->append(*button);
    backdrop->append(*panel);
    overlay_->add_overlay(*backdrop);
    sheets_[id] = backdrop;
    return std::make_unique<GtkProgressSheet>(bar, label, button);
  }
  void uncoverContent(const std::string &id) override {
    const auto found = sheets_.find(id);
    if (found == sheets_.end() || uncovered_.count(id) != 0) return;
    uncovered_.insert(id);
    // The panel alone, at the foot of the pages, over which it floats.
    Gtk::Widget *backdrop = found->second;
    backdrop->remove_css_class("view");
    backdrop->add_css_class("osd");
    backdrop->set_hexpand(false);
    backdrop->set_vexpand(false);
    backdrop->set_halign(Gtk::Align::CENTER);
    backdrop->set_valign(Gtk::Align::END);
    backdrop->set_margin_bottom(24);
    ui::log("progressUncovered", {{"id", id}, {"window", id_}});
  }
  void removeProgressSheet(const std::string &id) override {
    uncovered_.erase(id);
    const auto found = sheets_.find(id);
    if (found == sheets_.end()) return;
    ui::log("progressEnd", {{"id", id}, {"window", id_}});
    overlay_->remove_overlay(*found->second);
    sheets_.erase(found);
  }

  void presentDropDownPrompt(const ui::DropDownPromptSheet &prompt,
                             std::function<void(std::optional<size_t>)> done) override {
    ui::log("prompt", {{"window", id_}, {"message", prompt.title}, {"choices", prompt.options}});
    prompt_ = std::make_unique<Gtk::Window>();
    prompt_->set_transient_for(top());
    prompt_->set_modal(true);
    prompt_->set_deletable(false);
    prompt_->set_resizable(false);
    auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    box->set_margin(20);
    auto *title = Gtk::make_managed<Gtk::Label>(prompt.title);
    title->set_xalign(0);
    auto *list = Gtk::make_managed<Gtk::DropDown>();
    list->set_model(stringList(prompt.options));
    const std::string defaultName =
        prompt.selected < prompt.options.size() ? prompt.options[prompt.selected] : std::string();
    list->set_factory(markedFactory(defaultName, prompt.defaultTooltip));
    list->set_selected(static_cast<guint>(prompt.selected));
    auto *select = Gtk::make_managed<Gtk::Button>("Select");
    select->set_halign(Gtk::Align::END);
    select->add_css_class("suggested-action");
    select->signal_clicked().connect([this, list, done] {
      const guint chosen = list->get_selected();
      std::optional<size_t> choice;
      if (chosen != GTK_INVALID_LIST_POSITION) choice = chosen;
      ui::log("promptAnswer", {{"choice", choice ? static_cast<int64_t>(*choice) : int64_t{-1}}});
      prompt_->hide();
      if (done) done(choice);
    });
    box->append(*title);
    box->append(*list);
    box->append(*select);
    prompt_->set_child(*box);
    prompt_->present();
  }

 private:
  // The visible area moves or changes size: the controller follows.
  void watchVisibleArea() {
    Gtk::ScrolledWindow &scrolled = pages_->scrolled();
    for (auto adjustment : {scrolled.get_hadjustment(), scrolled.get_vadjustment()}) {
      connections_.push_back(adjustment->signal_value_changed().connect([this] {
        if (!closed_) delegate_.visibleAreaChanged(false);
      }));
      // A new size arrives while GTK allocates, when the pages may not be
      // resized: the controller hears of it once the loop is idle. Only a
      // new size of the visible area counts as a resize; a new extent of
      // the pages (a zoom) moves the visible area without re-fitting it.
      connections_.push_back(adjustment->signal_changed().connect([this] {
        if (closed_ || resizePending_) return;
        resizePending_ = true;
        std::shared_ptr<bool> alive = alive_;
        Glib::signal_idle().connect_once([this, alive] {
          if (!*alive) return;
          resizePending_ = false;
          if (closed_) return;
          Gtk::ScrolledWindow &scrolled = pages_->scrolled();
          const std::pair<double, double> size{scrolled.get_hadjustment()->get_page_size(),
                                               scrolled.get_vadjustment()->get_page_size()};
          const bool resized = size != visibleSize_;
          visibleSize_ = size;
          delegate_.visibleAreaChanged(resized);
          if (resized) delegate_.windowResized();
        });
      }));
    }
    auto focus = Gtk::EventControllerFocus::create();
    connections_.push_back(focus->signal_enter().connect([this] {
      if (!closed_) becameFront();
    }));
    window_->add_controller(focus);
    connections_.push_back(window_->property_is_active().signal_changed().connect([this] {
      if (window_->is_active() && !closed_) becameFront();
    }));
  }

  // The zoom box, the slider, the fit buttons and the page pop-up.
  void buildControls(Gtk::Box &bar) {
    pageBox_ = Gtk::make_managed<Gtk::ComboBoxText>(true);
    pageBox_->set_tooltip_text("Page");
    if (auto *entry = pageBox_->get_entry()) {
      entry->set_width_chars(6);
      // Return ends the editing, which selects the typed page's item, and
      // then sends the box's action as a combo box does: the view moves.
      connections_.push_back(entry->signal_activate().connect([this, entry] {
        if (updatingControls_ || closed_) return;
        delegate_.pagePopUpTextEntered(entry->get_text());
        if (closed_) return;
        const int active = pageBox_->get_active_row_number();
        delegate_.pagePopUpChosen(
            active >= 0 ? std::optional<size_t>(static_cast<size_t>(active)) : std::nullopt,
            entry->get_text());
      }));
    }
    connections_.push_back(pageBox_->signal_changed().connect([this] {
      if (updatingControls_ || closed_) return;
      const int active = pageBox_->get_active_row_number();
      if (active >= 0) {
        delegate_.pagePopUpChosen(static_cast<size_t>(active), pageBox_->get_active_text());
      }
    }));
    zoomBox_ = Gtk::make_managed<Gtk::ComboBoxText>(true);
    zoomBox_->set_tooltip_text("Zoom");
    for (int level : {10, 25, 50, 100, 200, 300, 400})
      zoomBox_->append(std::to_string(level) + "%");
    if (auto *entry = zoomBox_->get_entry()) {
      entry->set_width_chars(5);
      entry->set_text("100%");
      connections_.push_back(entry->signal_activate().connect([this, entry] {
        if (!updatingControls_ && !closed_) delegate_.zoomTextEntered(entry->get_text());
      }));
    }
    connections_.push_back(zoomBox_->signal_changed().connect([this] {
      if (updatingControls_ || closed_ || zoomBox_->get_active_row_number() < 0) return;
      delegate_.zoomTextEntered(zoomBox_->get_active_text());
    }));
    zoomSlider_ = Gtk::make_managed<Gtk::Scale>(Gtk::Orientation::HORIZONTAL);
    zoomSlider_->set_range(10, 400);
    zoomSlider_->set_value(100);
    zoomSlider_->set_draw_value(false);
    zoomSlider_->set_size_request(120, -1);
    connections_.push_back(zoomSlider_->signal_value_changed().connect([this] {
      if (!updatingControls_ && !closed_) {
        delegate_.zoomSliderMoved(static_cast<int32_t>(zoomSlider_->get_value()));
      }
    }));
    bar.append(*pageBox_);
    bar.append(*zoomBox_);
    bar.append(*zoomSlider_);
    const std::vector<std::pair<std::string, std::string>> buttons = {
        {"Fit Page", "zoomFitPage"},
        {"Fit Spread", "zoomFitSpread"},
        {"Actual Size", "zoomActual"}};
    for (const auto &[title, action] : buttons) {
      auto *button = Gtk::make_managed<Gtk::Button>(title);
      connections_.push_back(button->signal_clicked().connect([this, action = action] {
        if (!closed_) delegate_.zoomActionChosen(action);
      }));
      bar.append(*button);
    }
    installActions();
  }

  // The document windows by name.
  static std::map<ui::WindowId, GtkDocumentWindow *> &windows() {
    static std::map<ui::WindowId, GtkDocumentWindow *> all;
    return all;
  }
  // The zoom actions of the application (exported on D-Bus) act on the
  // front document window, as every command of the front document does;
  // the three check states are its zoom mode.
  static GtkDocumentWindow *front() {
    auto *desktop = dynamic_cast<GtkUI *>(&ui::current());
    if (desktop == nullptr) return nullptr;
    const ui::WindowId id =
        desktop->frontWindow([](const ui::WindowId &name) { return windows().count(name) > 0; });
    const auto found = windows().find(id);
    return found != windows().end() && !found->second->closed_ ? found->second : nullptr;
  }
  // The keys go to the pages (not the page box, the first control), once
  // the page shown has its place on screen.
  void focusPages() {
    pages_->canvas().grab_focus();
    Glib::signal_idle().connect_once([this, alive = alive_] {
      if (*alive && !closed_) pages_->canvas().grab_focus();
    });
  }
  // The user now works in this window (its tab shown, or its window
  // activated): it is the front document.
  void becameFront() {
    owner_.windowShown(id_);
    publishMenuStates();
  }

  void installActions() {
    windows()[id_] = this;
    if (!application_ || application_->lookup_action("zoomactual")) return;
    const std::vector<std::pair<std::string, std::string>> plain = {{"zoomin", "zoomIn"},
                                                                    {"zoomout", "zoomOut"},
                                                                    {"spreadup", "spreadUp"},
                                                                    {"spreaddown", "spreadDown"}};
    for (const auto &[name, action] : plain) {
      application_->add_action(name, [action = action] {
        if (GtkDocumentWindow *window = front()) window->delegate_.zoomActionChosen(action);
      });
    }
    // The front document's tab (or window) closes as its close button
    // closes it; its strip hides or comes back.
    application_->add_action("closetab", [] {
      if (GtkDocumentWindow *window = front()) window->delegate_.windowCloseRequested();
    });
    application_->add_action("thumbnails", [] {
      if (GtkDocumentWindow *window = front()) window->delegate_.thumbnailsToggled();
    });
    const std::vector<std::pair<std::string, std::string>> checked = {
        {"zoomfitpage", "zoomFitPage"},
        {"zoomfitspread", "zoomFitSpread"},
        {"zoomactual", "zoomActual"}};
    for (const auto &[name, action] : checked) {
      application_->add_action_bool(
          name,
          [action = action] {
            if (GtkDocumentWindow *window = front()) window->delegate_.zoomActionChosen(action);
          },
          name == "zoomfitpage");
    }
  }

  void publishMenuStates() {
    if (!application_) return;
    const char *names[] = {"zoomfitpage", "zoomfitspread", "zoomactual"};
    for (size_t index = 0; index < 3; ++index) {
      auto action =
          std::dynamic_pointer_cast<Gio::SimpleAction>(application_->lookup_action(names[index]));
      if (action) action->set_state(Glib::Variant<bool>::create(menuStates_[index]));
    }
  }

  static bool controlHeld(Gdk::ModifierType state) {
    return (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  }

  void connectInput() {
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) -> bool {
          if (closed_) return false;
          if (key == GDK_KEY_space) {
            if (!spaceDown_) {
              spaceDown_ = true;
              delegate_.spaceKeyChanged(true);
            }
            return true;
          }
          if (key == GDK_KEY_Control_L || key == GDK_KEY_Control_R) delegate_.commandKeyDown();
          return false;
        },
        false);
    keys->signal_key_released().connect([this](guint key, guint, Gdk::ModifierType state) {
      if (closed_) return;
      if (key == GDK_KEY_space && spaceDown_) {
        spaceDown_ = false;
        delegate_.spaceKeyChanged(false);
      }
      if (key == GDK_KEY_Control_L || key == GDK_KEY_Control_R) {
        delegate_.modifierFlagsChanged(false);
      } else {
        (void)state;
      }
    });
    keys->signal_modifiers().connect(
        [this](Gdk::ModifierType state) -> bool {
          if (!closed_) delegate_.modifierFlagsChanged(controlHeld(state));
          return false;
        },
        false);
    // A page of the shared window hears the keys pressed inside it.
    if (tabbed_) {
      overlay_->add_controller(keys);
    } else {
      window_->add_controller(keys);
    }
    // The keys of a document viewer, ahead of the scrolling area's own
    // (which would scroll to an edge of the pasteboard): Page Up and Down
    // go a spread back or on, Home and End (with Ctrl too) to the first and
    // last page. A text being edited (the page or zoom box) keeps them.
    auto navigation = Gtk::EventControllerKey::create();
    navigation->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    navigation->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) -> bool {
          if (closed_) return false;
          const auto others = Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::ALT_MASK;
          if ((state & others) != Gdk::ModifierType(0)) return false;
          Gtk::Widget *focus = top().get_focus();
          if (focus != nullptr && GTK_IS_EDITABLE(focus->gobj())) return false;
          const char *action = nullptr;
          switch (key) {
            case GDK_KEY_Page_Up:
            case GDK_KEY_KP_Page_Up:
              action = "spreadUp";
              break;
            case GDK_KEY_Page_Down:
            case GDK_KEY_KP_Page_Down:
              action = "spreadDown";
              break;
            case GDK_KEY_Home:
            case GDK_KEY_KP_Home:
              action = "firstPage";
              break;
            case GDK_KEY_End:
            case GDK_KEY_KP_End:
              action = "lastPage";
              break;
            default:
              return false;
          }
          ui::log("documentKey", {{"window", id_}, {"action", std::string(action)}});
          delegate_.zoomActionChosen(action);
          return true;
        },
        false);
    overlay_->add_controller(navigation);

    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_leave().connect([this] {
      if (!closed_) delegate_.mouseExited();
    });
    pages_->canvas().add_controller(motion);

    auto drag = Gtk::GestureDrag::create();
    drag->signal_drag_begin().connect([this, drag](double x, double y) {
      if (closed_) return;
      pages_->canvas().grab_focus();
      lastX_ = 0;
      lastY_ = 0;
      DVEvent event;
      event.locationInView = pages_->viewPoint(x, y);
      event.locationInWindow = event.locationInView;
      if (controlHeld(drag->get_current_event_state())) {
        event.modifierFlags |= kDVEventModifierCommand;
      }
      delegate_.mouseDown(event);
    });
    drag->signal_drag_update().connect([this](double x, double y) {
      if (closed_) return;
      const double dx = x - lastX_;
      const double dy = y - lastY_;
      lastX_ = x;
      lastY_ = y;
      // The delegate counts dy upwards.
      delegate_.mouseDragged(dx, -dy);
    });
    drag->signal_drag_end().connect([this](double, double) {
      if (!closed_) delegate_.mouseUp();
    });
    pages_->canvas().add_controller(drag);
  }

  GtkUI &owner_;
  Glib::RefPtr<Gtk::Application> application_;
  ui::DocumentWindowDelegate &delegate_;
  ui::WindowId id_;
  Gtk::Window *window_ = nullptr;  // deleted after the loop has left its handlers
  Gtk::Overlay *overlay_ = nullptr;
  Gtk::Label *info_ = nullptr;
  Gtk::Label *layoutLabel_ = nullptr;
  Gtk::DropDown *layoutPopUp_ = nullptr;
  std::unique_ptr<Gtk::Window> prompt_;
  std::unique_ptr<GtkPageArea> pages_;
  std::unique_ptr<GtkThumbnailStrip> strip_;
  std::unique_ptr<GtkThumbnailSplit> split_;
  bool tabbed_ = false;
  std::string frameName_;  // the file's path: the window's size is kept under it
  bool inTab_ = false;
  Gtk::Widget *heldContent_ = nullptr;  // a closed page's content, released with the window
  Gtk::ComboBoxText *pageBox_ = nullptr;
  Gtk::ComboBoxText *zoomBox_ = nullptr;
  Gtk::Scale *zoomSlider_ = nullptr;
  std::array<bool, 3> menuStates_{true, false, false};
  bool updatingControls_ = false;
  bool resizePending_ = false;
  std::pair<double, double> visibleSize_{-1, -1};  // the visible area's last size, in pixels
  std::vector<sigc::connection> connections_;
  std::map<std::string, Gtk::Widget *> sheets_;
  std::set<std::string> uncovered_;  // sheets moved aside of the pages
  double lastX_ = 0;
  double lastY_ = 0;
  bool spaceDown_ = false;
  bool closed_ = false;
  // False once the window object is gone (for work queued on the loop).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<ui::DocumentWindow> makeGtkDocumentWindow(
    GtkUI &owner, Glib::RefPtr<Gtk::Application> application,
    ui::DocumentWindowDelegate &delegate) {
  return std::make_unique<GtkDocumentWindow>(owner, std::move(application), delegate,
                                             "document-" + std::to_string(++gDocumentWindowNumber));
}

}  // namespace desktop
