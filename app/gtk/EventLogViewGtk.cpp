/*
 * Shows an event log as a modal window with a sortable table. The table's model holds only the
 * strings "0", "1", "2" and so on, the row numbers of the controller; filling a cell and comparing
 * two rows both turn such a string back into a number and ask the controller. Sorting changes the
 * shown order alone until "Send to Support", which makes the controller adopt that order first.
 * The sheet ends through the controller's dismiss callback, after which window and sheet are
 * deleted.
 */
#include "app/gtk/EventLogViewGtk.h"

#include <map>

#include <gtk/gtk.h>

#include "app/glyphs/EventLogViewController.h"
#include "app/ui/UILog.h"

namespace desktop {

namespace {

// The theme icon of a status image.
const char *iconName(const std::string &statusImage) {
  if (statusImage == "status_info") return "dialog-information";
  if (statusImage == "status_warn") return "dialog-warning";
  // Any status name other than the two above gets the error icon.
  return "dialog-error";
}

// Gives -1 for a null item or one that is not a string object. The text must be a number, since
// std::stoi throws otherwise; rowsOf puts nothing else into the model.
int32_t rowOf(const Glib::RefPtr<Glib::ObjectBase> &item) {
  auto object = std::dynamic_pointer_cast<Gtk::StringObject>(item);
  return object ? std::stoi(object->get_string()) : -1;
}

class EventLogSheet;

// The C sorter passes a single data pointer to its callback, so the sheet and the column travel
// together in one heap object.
struct SortKey {
  EventLogSheet *sheet;
  std::string column;
};

// Kept alive by its window's signals until the window goes.
class EventLogSheet {
 public:
  EventLogSheet(std::shared_ptr<EventLogViewController> controller, Gtk::Window *parent)
      : controller_(std::move(controller)) {
    window_ = new Gtk::Window();
    window_->set_title("Event Log");
    window_->set_modal(true);
    window_->set_default_size(820, 420);
    if (parent != nullptr) {
      window_->set_transient_for(*parent);
      window_->set_destroy_with_parent(true);
    }
    build();
    // The Continue button and the window's close box only inform the controller; it decides when
    // the sheet goes and calls back here.
    controller_->dismiss = [this] { close(); };
    // The close box counts as Continue. Because the handler runs before the default one and
    // returns true, GTK does not close the window by itself; it stays until dismiss is called.
    window_->signal_close_request().connect(
        [this] {
          controller_->clickedContinue();
          return true;
        },
        false);
    window_->present();
    ui::log("window", {{"title", std::string("Event Log")}, {"kind", std::string("eventLog")}});
  }

 private:
  void close() {
    window_->hide();
    Gtk::Window *window = window_;
    EventLogSheet *self = this;
    // Deletion waits for the idle loop, as close can be reached from a signal of this very window,
    // such as the click on Continue, and the sender must survive its own handler. The window is
    // deleted first, while table_, a member of the sheet placed inside it, still exists.
    Glib::signal_idle().connect_once([window, self] {
      delete window;
      delete self;
    });
  }

  // The rows in the order the table shows them.
  void adoptShownOrder() {
    // Each position yields the controller's row shown there: with the rows 2, 0, 1 from top to
    // bottom, the order is {2, 0, 1}.
    std::vector<size_t> order;
    for (guint position = 0; position < sorted_->get_n_items(); ++position) {
      const int32_t row = rowOf(sorted_->get_object(position));
      if (row >= 0) order.push_back(static_cast<size_t>(row));
    }
    controller_->reorder(order);
    // The old strings number the rows of the previous order. Replacing them all with a fresh 0 to
    // n-1 matches the reordered controller and makes the table sort and fill its cells again.
    rows_->splice(0, rows_->get_n_items(), rowsOf(controller_->numberOfRows()));
  }

  static std::vector<Glib::ustring> rowsOf(size_t count) {
    std::vector<Glib::ustring> rows;
    for (size_t index = 0; index < count; ++index) rows.push_back(std::to_string(index));
    return rows;
  }

  void addColumn(const std::string &identifier, const char *title) {
    auto factory = Gtk::SignalListItemFactory::create();
    // Setup makes the label once for a list item; the bind handler then fills it for whichever row
    // it shows.
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem> &listItem) {
      auto *label = Gtk::make_managed<Gtk::Label>();
      label->set_xalign(0);
      listItem->set_child(*label);
    });
    factory->signal_bind().connect([this, identifier](const Glib::RefPtr<Gtk::ListItem> &listItem) {
      auto *label = dynamic_cast<Gtk::Label *>(listItem->get_child());
      const int32_t row = rowOf(listItem->get_item());
      if (label == nullptr || row < 0) return;
      const auto cell = controller_->cell(identifier, static_cast<size_t>(row));
      if (!cell) return;
      label->set_text(cell->text);
      label->set_ellipsize(cell->truncateAtStart ? Pango::EllipsizeMode::START
                                                 : Pango::EllipsizeMode::END);
      // Labels are reused for other rows while scrolling, so a row without a tooltip must clear
      // the one left by the row before.
      if (cell->toolTip) {
        label->set_tooltip_text(*cell->toolTip);
      } else {
        label->set_has_tooltip(false);
      }
    });
    auto column = Gtk::ColumnViewColumn::create(title, factory);
    column->set_resizable(true);
    column->set_expand(identifier == "logDescription" || identifier == "logParameters");
    // A sorter of the rows by the column's key (the C sorter: gtkmm 4.8
    // has no wrapper for it); the column view inverts it for descending.
    auto *key = new SortKey{this, identifier};
    // The last argument is called when the sorter is freed and deletes the key, so nothing else
    // may delete it.
    GtkSorter *sorter = GTK_SORTER(gtk_custom_sorter_new(
        [](gconstpointer a, gconstpointer b, gpointer data) -> int {
          auto *sortKey = static_cast<SortKey *>(data);
          auto *left = GTK_STRING_OBJECT(const_cast<gpointer>(a));
          auto *right = GTK_STRING_OBJECT(const_cast<gpointer>(b));
          // The strings are mere row numbers, so "10" is passed on as 10 and the controller
          // decides how the two rows compare in this column.
          return sortKey->sheet->controller_->compare(
              sortKey->column, std::stoul(gtk_string_object_get_string(left)),
              std::stoul(gtk_string_object_get_string(right)));
        },
        key, [](gpointer data) { delete static_cast<SortKey *>(data); }));
    // The wrapper takes over the reference that the constructor returned, so it is not released
    // separately.
    column->set_sorter(Glib::wrap(sorter));
    table_.append_column(column);
  }

  void build() {
    auto *content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    content->set_margin(14);
    auto *top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    if (const auto image = controller_->statusImage()) {
      auto *icon = Gtk::make_managed<Gtk::Image>();
      icon->set_from_icon_name(iconName(*image));
      icon->set_pixel_size(48);
      icon->set_valign(Gtk::Align::START);
      top->append(*icon);
    }
    auto *message = Gtk::make_managed<Gtk::Label>(controller_->message());
    message->set_wrap(true);
    message->set_xalign(0);
    // The message sits in a vertical box, which gives its row no baseline:
    // GTK 4.8's horizontal box counts its children's baselines when it
    // measures a height for a width but not without one, so a wrapping label
    // beside the icon (which has no baseline) asked for more height at any
    // width than the row's least height, and GTK warned of overlapping
    // widgets.
    auto *messageBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    messageBox->set_hexpand(true);
    messageBox->append(*message);
    top->append(*messageBox);
    content->append(*top);

    rows_ = Gtk::StringList::create(rowsOf(controller_->numberOfRows()));
    // The table's own sorter follows the clicks on the column titles. It can be taken before any
    // column exists, since the columns added below feed the same object.
    sorted_ = Gtk::SortListModel::create(rows_, table_.get_sorter());
    table_.set_model(Gtk::NoSelection::create(sorted_));
    const std::map<std::string, std::string> titles = {{"logLevel", "Level"},
                                                       {"timestamp", "Time"},
                                                       {"logType", "Type"},
                                                       {"logDescription", "Description"},
                                                       {"logParameters", "Parameters"}};
    for (const std::string &identifier : EventLogViewController::columnIdentifiers()) {
      const auto title = titles.find(identifier);
      // The controller's list sets which columns appear and in what order; one without a title
      // here shows its identifier.
      addColumn(identifier, title != titles.end() ? title->second.c_str() : identifier.c_str());
    }
    auto *scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(table_);
    scroller->set_vexpand(true);
    content->append(*scroller);

    auto *bottom = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto *support = Gtk::make_managed<Gtk::Button>("Send to Support");
    support->signal_clicked().connect([this] {
      // Must precede the call below, so that the controller already has the order on the screen
      // when it handles the request.
      adoptShownOrder();
      controller_->clickedSendToSupport();
    });
    bottom->append(*support);
    auto *spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    bottom->append(*spacer);
    auto *proceed = Gtk::make_managed<Gtk::Button>(controller_->buttonTitle());
    proceed->add_css_class("suggested-action");
    proceed->signal_clicked().connect([this] { controller_->clickedContinue(); });
    bottom->append(*proceed);
    content->append(*bottom);
    window_->set_child(*content);
  }

 public:
  std::shared_ptr<EventLogViewController> controller_;

 private:
  Gtk::Window *window_ = nullptr;
  Gtk::ColumnView table_;
  Glib::RefPtr<Gtk::StringList> rows_;
  Glib::RefPtr<Gtk::SortListModel> sorted_;
};

}  // namespace

void presentGtkEventLog(std::shared_ptr<EventLogViewController> controller, Gtk::Window *parent) {
  // The pointer is not kept: the sheet deletes itself after the controller has dismissed it.
  new EventLogSheet(std::move(controller), parent);
}

}  // namespace desktop
