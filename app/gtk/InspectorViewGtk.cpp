#include "app/gtk/InspectorViewGtk.h"

#include <string>
#include <utility>
#include <vector>

#include "app/document/DocumentInfoViewController.h"
#include "app/ui/UILog.h"

namespace desktop {

namespace {

const char *const kOwnerKey = "ardix-inspector-owner";

// The inspector's fields as a two-column grid, refreshed when the
// controller's values change.
class InspectorContent {
 public:
  explicit InspectorContent(DocumentInfoViewController &content) : content_(&content) {
    grid_ = Gtk::make_managed<Gtk::Grid>();
    grid_->set_row_spacing(4);
    grid_->set_column_spacing(12);
    grid_->set_margin(12);
    content.setChangeHandler([this] { refresh(); });
    refresh();
  }
  ~InspectorContent() { release(); }
  // The controller goes: no more refreshes.
  void release() {
    if (content_ != nullptr) content_->setChangeHandler(nullptr);
    content_ = nullptr;
  }
  Gtk::Grid &widget() { return *grid_; }

 private:
  void refresh() {
    if (content_ == nullptr) return;
    const DocumentInfoViewController &c = *content_;
    auto count = [](int32_t value) { return std::to_string(value); };
    const std::string size =
        c.pageWidth + (c.pageWidth2.empty() ? "" : c.measurementUnit + c.pageWidth2) + " x " +
        c.pageHeight + (c.pageHeight2.empty() ? "" : c.measurementUnit + c.pageHeight2) +
        (c.pageWidth2.empty() ? " " + c.measurementUnit : "");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Name", c.fileName},
        {"Type", c.documentType},
        {"Size", c.fileSize + " (" + c.fileSizeBytes + ")"},
        // The file's own dates, as the file system keeps them.
        {"File created",
         c.creation.month + " " + c.creation.day + ", " + c.creation.year + " " + c.creation.time},
        {"File modified", c.modification.month + " " + c.modification.day + ", " +
                              c.modification.year + " " + c.modification.time},
        {"Title", c.documentTitle},
        {"Page size", size},
        {"Margins", c.margins},
        {"Bleed", c.bleed},
        {"Slug", c.slug},
        {"Pages", c.pagesLabel + ", " + c.spreadsLabel + ", " + c.facing},
        {"Fonts", count(c.fontCount) + " (used " + count(c.usedFontCount) + ", missing " +
                      count(c.missingFontCount) + ")"},
        {"Stories", count(c.storyCount)},
        {"Images", DocumentInfoViewController::imageCountsText(c.imageCount, c.embeddedImageCount,
                                                               c.missingImageCount)},
        {"Colours", count(c.colorCount) + " (used " + count(c.usedColorCount) + ")"},
        {"Intent", c.intentShortString},
    };
    while (Gtk::Widget *child = grid_->get_first_child()) grid_->remove(*child);
    int row = 0;
    for (const auto &[name, value] : rows) {
      auto *key = Gtk::make_managed<Gtk::Label>(name);
      key->set_xalign(1);
      key->add_css_class("dim-label");
      auto *text = Gtk::make_managed<Gtk::Label>(value);
      text->set_xalign(0);
      text->set_selectable(true);
      // Bounded, so that the popover fits beside the window; the whole
      // text in the tooltip.
      text->set_max_width_chars(28);
      text->set_ellipsize(Pango::EllipsizeMode::END);
      text->set_tooltip_text(value);
      grid_->attach(*key, 0, row);
      grid_->attach(*text, 1, row);
      // The intent's image stands beside its name where the icon theme has
      // one; the program ships none of the four, so the name alone shows.
      if (name == std::string("Intent") && c.intentImage) {
        auto theme = Gtk::IconTheme::get_for_display(grid_->get_display());
        if (theme && theme->has_icon(*c.intentImage)) {
          auto *image = Gtk::make_managed<Gtk::Image>();
          image->set_from_icon_name(*c.intentImage);
          grid_->attach(*image, 2, row);
        }
      }
      ++row;
    }
  }

  DocumentInfoViewController *content_;
  Gtk::Grid *grid_;
};

class GtkInspectorPresenter : public ui::InspectorPresenter {
 public:
  GtkInspectorPresenter(ui::InspectorPresenterDelegate &delegate, Gtk::Widget &anchor,
                        Gtk::Window &documentWindow, ui::WindowId owner)
      : delegate_(delegate),
        anchor_(anchor),
        documentWindow_(documentWindow),
        owner_(std::move(owner)) {}

  ~GtkInspectorPresenter() override {
    *alive_ = false;
    dropPopover();
    destroyDetachedWindow();
  }

  void showPopover(DocumentInfoViewController &content) override {
    dropPopover();
    popoverContent_ = std::make_unique<InspectorContent>(content);
    popover_ = new Gtk::Popover();
    popover_->set_autohide(false);
    popover_->set_has_arrow(true);
    // It opens from the pages' right edge into the window: beside it, it
    // would hang half outside the window (or off the screen).
    popover_->set_position(Gtk::PositionType::LEFT);
    auto *column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    column->append(popoverContent_->widget());
    auto *detach = Gtk::make_managed<Gtk::Button>("Detach");
    detach->set_halign(Gtk::Align::END);
    detach->set_margin(6);
    detach->signal_clicked().connect([this, alive = alive_] {
      if (*alive) delegate_.detachRequested();
    });
    column->append(*detach);
    popover_->set_child(*column);
    popover_->set_parent(anchor_);
    const int width = anchor_.get_width();
    const int height = anchor_.get_height();
    popover_->set_pointing_to(Gdk::Rectangle(std::max(width - 1, 0), height / 2, 1, 1));
    popover_->signal_closed().connect([this, alive = alive_] {
      if (!*alive || closingPopover_) return;
      shown_ = false;
      delegate_.popoverDidClose();
    });
    popover_->popup();
    shown_ = true;
    ui::log("inspectorPopoverShown", {{"fileName", content.fileName}});
    delegate_.popoverDidShow();
  }
  bool isPopoverShown() const override { return popover_ != nullptr && shown_; }
  void closePopover() override {
    if (popover_ == nullptr || !shown_) return;
    shown_ = false;
    closingPopover_ = true;
    popover_->popdown();
    closingPopover_ = false;
    ui::log("inspectorPopoverClosed", {});
    dropPopover();
    delegate_.popoverDidClose();
  }
  void repositionPopover() override {
    if (popover_ == nullptr) return;
    popover_->set_pointing_to(
        Gdk::Rectangle(std::max(anchor_.get_width() - 1, 0), anchor_.get_height() / 2, 1, 1));
    popover_->present();
  }
  // GTK gives no window positions on every display server: a popover that
  // cannot fit beside a window as wide as its monitor would cover it.
  bool popoverCoversWindow() const override {
    if (popover_ == nullptr) return false;
    auto surface = documentWindow_.get_surface();
    if (!surface) return false;
    auto monitor = documentWindow_.get_display()->get_monitor_at_surface(surface);
    if (!monitor) return false;
    Gdk::Rectangle geometry;
    monitor->get_geometry(geometry);
    int minimum = 0, natural = 0, baseMin = 0, baseNat = 0;
    popover_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseMin, baseNat);
    return documentWindow_.get_width() + natural > geometry.get_width();
  }

  void makeDetachedWindow(DocumentInfoViewController &content, const std::string &title) override {
    destroyDetachedWindow();
    detachedContent_ = std::make_unique<InspectorContent>(content);
    detached_ = new Gtk::Window();
    detached_->set_title(title);
    detached_->set_resizable(false);
    detached_->set_transient_for(documentWindow_);
    // Part of the application, so that the menu keys work in it too and act
    // on the document window it belongs to.
    if (auto application = documentWindow_.get_application()) {
      detached_->set_application(application);
    }
    // The window is transient for the document window, which shows one tab
    // of several: the owner names the document this inspector shows.
    detached_->set_data(kOwnerKey, new ui::WindowId(owner_),
                        [](void *owner) { delete static_cast<ui::WindowId *>(owner); });
    detached_->set_hide_on_close(true);  // remembered until toggled away
    detached_->set_child(detachedContent_->widget());
    ui::log("inspectorWindowMade", {{"title", title}});
  }
  bool hasDetachedWindow() const override { return detached_ != nullptr; }
  bool isDetachedWindowVisible() const override {
    return detached_ != nullptr && detached_->get_visible();
  }
  void showDetachedWindow() override {
    if (detached_ == nullptr) return;
    detached_->set_transient_for(documentWindow_);
    detached_->present();
    ui::log("inspectorWindowShown", {{"title", std::string(detached_->get_title())}});
  }
  // Windows place themselves here; the window manager puts a transient
  // window over its parent.
  void placeDetachedWindow(double) override {}
  void destroyDetachedWindow() override {
    if (detached_ == nullptr) return;
    if (detachedContent_) detachedContent_->release();
    detached_->set_hide_on_close(false);
    detached_->close();
    Gtk::Window *window = detached_;
    detached_ = nullptr;
    // The content goes with the window once the loop is idle.
    auto content = std::shared_ptr<InspectorContent>(detachedContent_.release());
    Glib::signal_idle().connect_once([window, content] { delete window; });
    ui::log("inspectorWindowClosed", {});
  }

 private:
  void dropPopover() {
    if (popoverContent_) popoverContent_->release();
    if (popover_ == nullptr) return;
    Gtk::Popover *popover = popover_;
    popover_ = nullptr;
    auto content = std::shared_ptr<InspectorContent>(popoverContent_.release());
    popover->unparent();
    Glib::signal_idle().connect_once([popover, content] { delete popover; });
  }

  ui::InspectorPresenterDelegate &delegate_;
  Gtk::Widget &anchor_;
  Gtk::Window &documentWindow_;
  ui::WindowId owner_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Gtk::Popover *popover_ = nullptr;
  std::unique_ptr<InspectorContent> popoverContent_;
  bool shown_ = false;
  bool closingPopover_ = false;
  Gtk::Window *detached_ = nullptr;
  std::unique_ptr<InspectorContent> detachedContent_;
};

}  // namespace

std::unique_ptr<ui::InspectorPresenter> makeGtkInspectorPresenter(
    ui::InspectorPresenterDelegate &delegate, Gtk::Widget &anchor, Gtk::Window &documentWindow,
    const ui::WindowId &owner) {
  return std::make_unique<GtkInspectorPresenter>(delegate, anchor, documentWindow, owner);
}

ui::WindowId inspectorOwner(const Gtk::Window &window) {
  const auto *owner =
      static_cast<const ui::WindowId *>(const_cast<Gtk::Window &>(window).get_data(kOwnerKey));
  return owner != nullptr ? *owner : ui::WindowId();
}

}  // namespace desktop
