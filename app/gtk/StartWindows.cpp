/*
 * Makes the windows of the program's start: the license agreement, the "Get Started" window with
 * its drop area, and the notice window. Their buttons only call the controllers, which must
 * outlive the widgets that refer to them. The agreement blocks its caller in a nested main loop,
 * while the other two return once shown. The start window is built on first use and then reused.
 * Its drag events are turned into path lists for dropView_, which decides whether they are
 * accepted and calls back for redrawing and for opening the files.
 */
#include "app/gtk/StartWindows.h"

#include <gtk/gtk.h>

#include "app/shell/AppDelegate.h"
#include "app/start/AgreementWindow.h"
#include "app/start/NoticeWindow.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/MainQueue.h"

namespace desktop {

namespace {

// The local paths of a drop's file list, in order.
std::vector<std::string> pathsOfValue(const GValue *value) {
  std::vector<std::string> paths;
  // A missing value or one of another type counts as an empty drop, not as an error.
  if (value == nullptr || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return paths;
  auto *list = static_cast<GdkFileList *>(g_value_get_boxed(value));
  if (list == nullptr) return paths;
  GSList *files = gdk_file_list_get_files(list);
  for (GSList *item = files; item != nullptr; item = item->next) {
    char *path = g_file_get_path(G_FILE(item->data));
    // A file without a local path cannot be opened; it keeps its place so
    // that a first such item still refuses the drag.
    paths.emplace_back(path != nullptr ? path : "");
    g_free(path);
  }
  // Only the list's links are freed: the file objects still belong to the value. The path strings
  // are different, each being a new copy that is freed in the loop.
  g_slist_free(files);
  return paths;
}

class NoticeWindow : public start::NoticeWindowView {
 public:
  // The window is on screen when the constructor returns. The buttons keep a reference to the
  // controller, which must live as long as this view.
  NoticeWindow(const Glib::RefPtr<Gtk::Application> &application,
               NotificationViewController &controller) {
    window_.set_title("Notice");
    window_.set_name("notificationWindow");
    // Borderless; where it opens is the display server's choice (GTK 4
    // cannot move a window 50 points from where it was placed).
    window_.set_decorated(false);
    window_.set_default_size(420, -1);
    auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    box->set_margin(18);
    auto *heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<b>" + Glib::Markup::escape_text(AppIdentity::productName()) +
                        " News</b>");
    auto *address = Gtk::make_managed<Gtk::Label>(controller.noticeURL());
    address->set_selectable(true);
    address->set_wrap(true);
    // An address may have no spaces to break at, so it may wrap between any two characters;
    // otherwise a long one would widen the window.
    address->set_wrap_mode(Pango::WrapMode::CHAR);
    auto *buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    buttons->set_halign(Gtk::Align::END);
    auto *close = Gtk::make_managed<Gtk::Button>("_Close", true);
    auto *ignore = Gtk::make_managed<Gtk::Button>("_Ignore", true);
    auto *open = Gtk::make_managed<Gtk::Button>("_Open in Browser", true);
    // No button hides the window itself: each tells the controller, and the window goes when
    // close() is called.
    close->signal_clicked().connect([&controller] { controller.closeWindow(); });
    ignore->signal_clicked().connect([&controller] { controller.ignore(); });
    open->signal_clicked().connect([&controller] { controller.openInBrowser(); });
    buttons->append(*close);
    buttons->append(*ignore);
    buttons->append(*open);
    box->append(*heading);
    box->append(*address);
    box->append(*buttons);
    window_.set_child(*box);
    // Enter opens the browser unless the focused widget uses the key itself.
    window_.set_default_widget(*open);
    application->add_window(window_);
    window_.present();
    ui::log("window", {{"title", std::string("Notice")}, {"url", controller.noticeURL()}});
  }
  void close() override { window_.hide(); }

 private:
  Gtk::Window window_;
};

}  // namespace

StartWindows::StartWindows(Glib::RefPtr<Gtk::Application> application)
    : application_(std::move(application)) {}

StartWindows::~StartWindows() = default;

void StartWindows::terminate() {
  if (application_) application_->quit();
}

// Returns only after the controller has called the function given to setOnEnd(). The user's answer
// is not returned; it stays with the controller.
void StartWindows::runAgreement(AgreementViewController &controller) {
  Gtk::Window window;
  window.set_title("License Agreement");
  window.set_modal(true);
  window.set_deletable(false);
  window.set_resizable(false);
  // A height from the controller loses its fraction, so 512.7 becomes 512; without one the window
  // opens 480 high.
  const int height = controller.contentHeight ? static_cast<int>(*controller.contentHeight) : 480;
  window.set_default_size(560, height);
  auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  box->set_margin(18);
  auto *header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  auto *icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("ardix");
  icon->set_pixel_size(48);
  auto *name = Gtk::make_managed<Gtk::Label>();
  name->set_markup("<span size=\"x-large\" weight=\"bold\">" +
                   Glib::Markup::escape_text(controller.productName()) + "</span>");
  header->append(*icon);
  header->append(*name);
  box->append(*header);
  if (controller.descriptionString) {
    auto *description = Gtk::make_managed<Gtk::Label>(*controller.descriptionString);
    description->set_wrap(true);
    description->set_xalign(0);
    box->append(*description);
  }
  auto *scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_vexpand(true);
  // With no horizontal scrolling, the text has to wrap to the window's width, and only its length
  // makes it scroll.
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  auto *text = Gtk::make_managed<Gtk::Label>();
  text->set_markup(controller.markup());
  text->set_wrap(true);
  text->set_xalign(0);
  text->set_yalign(0);
  text->set_margin(6);
  scroller->set_child(*text);
  box->append(*scroller);
  auto *buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto *save =
      Gtk::make_managed<Gtk::Button>("_" + controller.saveTitle.value_or("Save\u2026"), true);
  auto *print =
      Gtk::make_managed<Gtk::Button>("_" + controller.printTitle.value_or("Print\u2026"), true);
  // Takes up the free width, so Save and Print stay at the left and Disagree and Agree at the
  // right, also when the secondary buttons are hidden.
  auto *spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_hexpand(true);
  auto *disagree =
      Gtk::make_managed<Gtk::Button>("_" + controller.disagreeTitle.value_or("Disagree"), true);
  auto *agree = Gtk::make_managed<Gtk::Button>("_" + controller.agreeButtonTitle(), true);
  agree->add_css_class("suggested-action");
  for (Gtk::Button *secondary : {save, print, disagree}) {
    secondary->set_visible(controller.showsSecondaryButtons());
  }
  save->signal_clicked().connect([&controller] { controller.openDocument(); });
  print->signal_clicked().connect([&controller] { controller.openDocument(); });
  disagree->signal_clicked().connect([&controller] { controller.disagree(); });
  agree->signal_clicked().connect([&controller] { controller.agree(); });
  buttons->append(*save);
  buttons->append(*print);
  buttons->append(*spacer);
  buttons->append(*disagree);
  buttons->append(*agree);
  box->append(*buttons);
  window.set_child(*box);
  window.set_default_widget(*agree);
  agree->grab_focus();
  // The window closes only through its buttons.
  window.signal_close_request().connect([] { return true; }, false);
  auto loop = Glib::MainLoop::create();
  // Set before the window shows, so that no click can come before it. The function holds its own
  // share of the loop.
  controller.setOnEnd([loop] { loop->quit(); });
  application_->add_window(window);
  window.present();
  agree->grab_focus();
  loop->run();
  // The loop has ended: without this the controller would keep it and could call quit on it later.
  controller.setOnEnd(nullptr);
  window.hide();
  // The window is a local variable, so the application has to let go of it before this method
  // returns.
  application_->remove_window(window);
}

// Runs once, from showStartWindow(). The buttons stay tied to the controller given here, even if a
// later call passes another one.
void StartWindows::buildStartWindow(GetStartedViewController &controller) {
  startWindow_ = std::make_unique<Gtk::Window>();
  Gtk::Window &window = *startWindow_;
  window.set_title("Get Started");
  // The start window opens at one size each launch, unlike a document
  // window: its drop area only stretches and its buttons stay as they are,
  // so a remembered size would give nothing, and GTK places it itself.
  window.set_default_size(520, 360);
  // Closing only hides the window, so showStartWindow() can present the same one again.
  window.set_hide_on_close(true);
  auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  box->set_margin(18);
  auto *overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->set_vexpand(true);
  auto *area = Gtk::make_managed<Gtk::DrawingArea>();
  area->set_content_width(480);
  area->set_content_height(240);
  area->set_draw_func([this](const Cairo::RefPtr<Cairo::Context> &cr, int width, int height) {
    const DragAndDropView::Style style;
    cr->set_line_width(style.lineWidth);
    cr->set_dash(std::vector<double>{style.dash, style.dash}, 0);
    cr->set_source_rgba(style.borderWhite, style.borderWhite, style.borderWhite, 1.0);
    // The inset is taken off on both sides: if it were 10, an area of 480 by 240 would get a
    // border of 460 by 220 starting at (10, 10).
    cr->rectangle(style.inset, style.inset, width - 2 * style.inset, height - 2 * style.inset);
    cr->stroke();
    if (!dropView_.doHighlight()) return;
    const double r = style.cornerRadius;
    // The highlight is a filled rectangle with rounded corners over the whole area. Each arc turns
    // a quarter circle clockwise, from the top right corner round to the top left, and Cairo joins
    // one arc to the next with a straight edge. With y growing downward, -M_PI / 2 points up.
    cr->begin_new_sub_path();
    cr->arc(width - r, r, r, -M_PI / 2, 0);
    cr->arc(width - r, height - r, r, 0, M_PI / 2);
    cr->arc(r, height - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->set_source_rgba(style.tint[0], style.tint[1], style.tint[2], style.tint[3]);
    cr->fill();
  });
  overlay->set_child(*area);
  auto *hint = Gtk::make_managed<Gtk::Label>();
  hint->set_text("Drop documents here");
  hint->set_halign(Gtk::Align::CENTER);
  hint->set_valign(Gtk::Align::CENTER);
  hint->set_wrap(true);
  // The label lies on top of the drawing area; if it took the pointer, a drag over the text would
  // miss the area's drop target.
  hint->set_can_target(false);
  overlay->add_overlay(*hint);
  auto *types = Gtk::make_managed<Gtk::Label>(GetStartedViewController::fileTypesLabel());
  types->set_wrap(true);
  auto *open = Gtk::make_managed<Gtk::Button>("_Open\u2026", true);
  open->set_halign(Gtk::Align::CENTER);
  open->signal_clicked().connect([&controller] { controller.openFiles(); });
  box->append(*overlay);
  box->append(*types);
  box->append(*open);
  // The start page's news and tips for this build open in the browser, as
  // its links would (and are recorded as such); without a notices server
  // there is no page and no button.
  if (const std::optional<std::string> page = GetStartedViewController::startPageURL()) {
    auto *news = Gtk::make_managed<Gtk::Button>("News and Tips");
    news->add_css_class("flat");
    news->set_halign(Gtk::Align::CENTER);
    news->signal_clicked().connect([&controller, page] { controller.decidePolicy(true, page); });
    box->append(*news);
  }
  window.set_child(*box);

  // The documents open after the drop has finished (opening may ask).
  dropView_.setOpenFiles([](const std::vector<std::string> &paths) {
    ::MainQueue::shared().post([paths] { AppDelegate::shared().openFiles(paths); });
  });
  // Called when the drop view's state changes. It holds plain pointers to widgets of this window,
  // so it is valid only as long as the window exists, and a rebuilt window would have to set it
  // again.
  dropView_.setNeedsDisplay([area, hint, this] {
    const std::string text = dropView_.dragText();
    hint->set_text(text.empty() ? "Drop documents here" : text);
    area->queue_draw();
  });
  auto target = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
  // Has the file list fetched during the drag; otherwise it would come only with the drop, too
  // late to accept or refuse the drag by its content.
  target->set_preload(true);
  // A plain pointer, because handlers that owned the target they are connected to would keep it
  // alive for good.
  GtkDropTarget *raw = target->gobj();
  // The first item decides, as soon as the list has arrived.
  auto judge = [this, raw]() -> Gdk::DragAction {
    const GValue *value = gtk_drop_target_get_value(raw);
    // Accepting for now keeps the drag alive until the list arrives; the value handler below then
    // judges it.
    if (value == nullptr) return Gdk::DragAction::COPY;  // not loaded yet
    if (dropView_.draggingEntered(pathsOfValue(value)) == DragAndDropView::Operation::copy) {
      return Gdk::DragAction::COPY;
    }
    // Tells the toolkit to drop interest in this drag. When judge() runs from the value handler
    // its result is not used, so this call is what refuses the drag there.
    gtk_drop_target_reject(raw);
    return static_cast<Gdk::DragAction>(0);
  };
  target->signal_enter().connect([judge](double, double) { return judge(); }, false);
  // The value changes both when the list arrives and when it is cleared; only an arrival is
  // judged.
  target->property_value().signal_changed().connect([judge, raw] {
    if (gtk_drop_target_get_value(raw) != nullptr) judge();
  });
  target->signal_motion().connect(
      [this, raw](double, double) -> Gdk::DragAction {
        // Until the list is loaded, motion gets the same provisional answer as entering; after
        // that the drop view is asked on each move.
        const GValue *value = gtk_drop_target_get_value(raw);
        if (value == nullptr) return Gdk::DragAction::COPY;
        return dropView_.draggingUpdated(pathsOfValue(value)) == DragAndDropView::Operation::copy
                   ? Gdk::DragAction::COPY
                   : static_cast<Gdk::DragAction>(0);
      },
      false);
  target->signal_leave().connect([this] { dropView_.draggingExited(); });
  target->signal_drop().connect(
      [this](const Glib::ValueBase &value, double, double) {
        const std::vector<std::string> paths = pathsOfValue(value.gobj());
        // A list that arrived only with the drop is judged now.
        if (!dropView_.doHighlight()) dropView_.draggingEntered(paths);
        const bool taken = dropView_.performDragOperation(paths);
        ui::log("drop", {{"items", static_cast<int64_t>(paths.size())}, {"accepted", taken}});
        // Tells the toolkit whether the drop was taken. The files themselves open later, from the
        // main queue.
        return taken;
      },
      false);
  area->add_controller(target);
  application_->add_window(window);
}

void StartWindows::showStartWindow(GetStartedViewController &controller) {
  if (!startWindow_) buildStartWindow(controller);
  startWindow_->present();
  ui::log("window", {{"title", std::string("Get Started")}});
}

// The caller owns the window through the returned view; it is already showing when this returns.
std::unique_ptr<start::NoticeWindowView> StartWindows::makeNoticeWindow(
    NotificationViewController &controller) {
  return std::make_unique<NoticeWindow>(application_, controller);
}

}  // namespace desktop
