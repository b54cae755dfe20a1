#include "app/gtk/GtkDocumentWindow.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/gtk/GtkUI.h"
#include "app/ui/UILog.h"
#include "platform/canvas/Canvas.h"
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

class GtkDocumentWindow : public ui::DocumentWindow, public DVViewHost {
 public:
  GtkDocumentWindow(GtkUI &owner, Glib::RefPtr<Gtk::Application> application,
                    ui::DocumentWindowDelegate &delegate, ui::WindowId id)
      : owner_(owner),
        application_(std::move(application)),
        delegate_(delegate),
        id_(std::move(id)) {
    window_ = new Gtk::Window();
    window_->set_default_size(900, 700);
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
    bar->append(*layoutLabel_);
    bar->append(*layoutPopUp_);
    column->append(*bar);
    scrolled_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled_->set_vexpand(true);
    scrolled_->set_hexpand(true);
    area_ = Gtk::make_managed<Gtk::DrawingArea>();
    area_->set_focusable(true);
    area_->set_draw_func(
        [this](const Cairo::RefPtr<Cairo::Context> &context, int, int) { draw(context->cobj()); });
    scrolled_->set_child(*area_);
    column->append(*scrolled_);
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
    owner_.registerWindow(id_, window_);
  }

  ~GtkDocumentWindow() override {
    *alive_ = false;
    close();
    // The window may be going from inside one of its own handlers: it is
    // deleted once the loop is idle again.
    Gtk::Window *window = window_;
    Gtk::Window *prompt = prompt_.release();
    Glib::signal_idle().connect_once([window, prompt] {
      delete prompt;
      delete window;
    });
  }

  ui::WindowId id() const override { return id_; }
  void setTitle(const std::string &title) override {
    ui::log("documentWindow", {{"window", id_}, {"title", title}});
    window_->set_title(title);
  }
  void show() override {
    ui::log("window", {{"title", std::string(window_->get_title())}, {"window", id_}});
    if (application_) application_->add_window(*window_);
    window_->present();
  }
  void present() override {
    if (!closed_) window_->present();
  }
  void close() override {
    if (closed_) return;
    closed_ = true;
    ui::log("documentWindow", {{"window", id_}, {"closed", true}});
    if (view_) view_->setHost(nullptr);
    view_ = VKRef<DVDocumentView>();
    owner_.registerWindow(id_, nullptr);
    if (prompt_) prompt_->hide();
    window_->hide();
    if (application_) application_->remove_window(*window_);
  }

  void setDocumentView(VKRef<DVDocumentView> view) override {
    if (view_) view_->setHost(nullptr);
    view_ = std::move(view);
    if (view_) view_->setHost(this);
    resizeArea();
    // Until the zoom fits the pages, a new view shows the middle of its
    // first spread.
    std::shared_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([this, alive] {
      if (!*alive || closed_) return;
      auto horizontal = scrolled_->get_hadjustment();
      horizontal->set_value((horizontal->get_upper() - horizontal->get_page_size()) / 2);
      scrolled_->get_vadjustment()->set_value(0);
    });
  }
  void moveDocumentView(double dx, double dy) override {
    offsetX_ += dx;
    offsetY_ += dy;
    area_->queue_draw();
  }
  double magnification() const override { return magnification_; }
  void setCursor(const std::string &name) override {
    // The desktop's cursor themes have no neutral magnifier: the zoom tool
    // at rest shows the zoom-in glass.
    area_->set_cursor(name == "zoom" ? std::string("zoom-in") : name);
  }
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
    // its middle.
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
  void removeProgressSheet(const std::string &id) override {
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
    prompt_->set_transient_for(*window_);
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

  // The page views ask for a redraw.
  void viewNeedsDisplay(DVView *, const VKCGRect &) override { area_->queue_draw(); }

 private:
  void resizeArea() {
    if (!view_) {
      area_->set_content_width(0);
      area_->set_content_height(0);
      area_->queue_draw();
      return;
    }
    const VKCGRect frame = view_->frame();
    area_->set_content_width(static_cast<int>(std::ceil(frame.width * magnification_)));
    area_->set_content_height(static_cast<int>(std::ceil(frame.height * magnification_)));
    area_->queue_draw();
  }

  void draw(cairo_t *context) {
    if (!view_) return;
    ardix::platform::Canvas canvas(context);
    canvas.saveState();
    canvas.translate(offsetX_, offsetY_);
    canvas.scale(magnification_, magnification_);
    double left = 0, top = 0, right = 0, bottom = 0;
    cairo_clip_extents(context, &left, &top, &right, &bottom);
    const VKCGRect bounds = view_->bounds();
    const VKCGRect dirty{bounds.x + left, bounds.y + top, right - left, bottom - top};
    view_->displayRect(canvas, dirty);
    canvas.restoreState();
  }

  VKPoint viewPoint(double x, double y) const {
    const VKCGRect bounds = view_ ? view_->bounds() : VKCGRect{};
    return {bounds.x + (x - offsetX_) / magnification_, bounds.y + (y - offsetY_) / magnification_};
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
    window_->add_controller(keys);

    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_leave().connect([this] {
      if (!closed_) delegate_.mouseExited();
    });
    area_->add_controller(motion);

    auto drag = Gtk::GestureDrag::create();
    drag->signal_drag_begin().connect([this, drag](double x, double y) {
      if (closed_) return;
      area_->grab_focus();
      lastX_ = 0;
      lastY_ = 0;
      DVEvent event;
      event.locationInView = viewPoint(x, y);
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
    area_->add_controller(drag);
  }

  GtkUI &owner_;
  Glib::RefPtr<Gtk::Application> application_;
  ui::DocumentWindowDelegate &delegate_;
  ui::WindowId id_;
  Gtk::Window *window_ = nullptr;  // deleted after the loop has left its handlers
  Gtk::Overlay *overlay_ = nullptr;
  Gtk::ScrolledWindow *scrolled_ = nullptr;
  Gtk::DrawingArea *area_ = nullptr;
  Gtk::Label *info_ = nullptr;
  Gtk::Label *layoutLabel_ = nullptr;
  Gtk::DropDown *layoutPopUp_ = nullptr;
  std::unique_ptr<Gtk::Window> prompt_;
  std::map<std::string, Gtk::Widget *> sheets_;
  VKRef<DVDocumentView> view_;
  double magnification_ = 1;
  double offsetX_ = 0;
  double offsetY_ = 0;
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
