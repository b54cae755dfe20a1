/*
 * Builds a window with one stack page for each kind of pane it knows, and keeps widgets and pane
 * controllers in step. A user's change goes from a widget's signal into the pane's state and then
 * to a pane method; the way back is Mirror::sync(), which the panes call through their refresh and
 * changed callbacks. Each page has its own Mirror, whose syncers are collected while the page is
 * built. Widget callbacks hold references to the Mirror and to the pane's fields, so both must
 * stay at their addresses while the window is in use. Tab changes travel both ways too, with a
 * flag that stops the echo.
 */
#include "app/gtk/PreferencesWindowGtk.h"

#include <functional>
#include <vector>

#include "app/gtk/GtkUI.h"
#include "app/gtk/SmallViewsGtk.h"
#include "app/preferences/OpenInPrefs.h"
#include "app/ui/UILog.h"

namespace desktop {

namespace {

// Copies a pane's state into its widgets; `syncing` keeps the widgets'
// signals from reaching the pane meanwhile.
struct Mirror {
  // One function for each mirrored widget, added by the builders below and run in that order.
  std::vector<std::function<void()>> syncers;
  bool syncing = false;
  void sync() {
    // Setting a widget's value emits the same signal as a user's change. Turning on a radio button
    // also turns off its group mates, whose signals arrive within this loop as well.
    syncing = true;
    for (auto &syncer : syncers) syncer();
    syncing = false;
  }
};

Gtk::Box *column() {
  auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  box->set_margin(16);
  return box;
}

Gtk::Label *label(const std::string &text) {
  auto *widget = Gtk::make_managed<Gtk::Label>(text);
  widget->set_xalign(0);
  return widget;
}

// A pop-up menu of the panes. It is always in the Tab-key focus chain: a
// drop-down is focusable by default in this toolkit, so it needs no subclass
// that says so.
Gtk::DropDown *dropDown(Mirror &mirror, prefs::PopUp &popup, std::function<void()> action) {
  // The titles are copied once; sync() follows only the selection, so items added to the pop-up
  // later would not show.
  std::vector<Glib::ustring> titles;
  for (const auto &item : popup.items) titles.push_back(item.title);
  auto *widget = Gtk::make_managed<Gtk::DropDown>(titles);
  widget->property_selected().signal_changed().connect([&mirror, &popup, widget, action] {
    if (mirror.syncing) return;
    const guint index = widget->get_selected();
    // The list reports this position when nothing is selected; there is no item to act on then.
    if (index == GTK_INVALID_LIST_POSITION) return;
    // The pane's state is written before the action runs, since the action takes no index and has
    // to find the choice there.
    popup.selected = index;
    action();
  });
  mirror.syncers.push_back([&popup, widget] {
    // An empty selection in the pane shows as a drop-down with nothing chosen.
    widget->set_selected(popup.selected ? static_cast<guint>(*popup.selected)
                                        : GTK_INVALID_LIST_POSITION);
  });
  return widget;
}

// A check box, or with `radio` a radio button joined to `group` (none: the
// group's first); a radio acts only when it turns on.
Gtk::CheckButton *toggle(Mirror &mirror, prefs::Toggle &state, const std::string &title, bool radio,
                         Gtk::CheckButton *group, std::function<void()> action) {
  auto *widget = Gtk::make_managed<Gtk::CheckButton>(title);
  if (group != nullptr) widget->set_group(*group);
  widget->signal_toggled().connect([&mirror, &state, widget, radio, action] {
    if (mirror.syncing) return;
    // Choosing another radio button toggles two of them: both write their new state here, but only
    // the one turned on calls its action, so one choice gives one call.
    state.on = widget->get_active();
    if (!radio || state.on) action();
  });
  // Sensitivity and visibility come from the pane as well, so a pane can grey out or hide a
  // control by changing its state and asking for a refresh.
  mirror.syncers.push_back([&state, widget] {
    widget->set_active(state.on);
    widget->set_sensitive(state.enabled);
    widget->set_visible(!state.hidden);
  });
  return widget;
}

Gtk::Button *pathField(Mirror &mirror, prefs::PathSelectionField &field) {
  auto *widget = Gtk::make_managed<Gtk::Button>();
  // The button never changes its own label. The field handles the click, and the new text comes
  // back through `changed` and a sync. No check of `syncing` is needed, as setting a label or the
  // sensitivity emits no click.
  widget->signal_clicked().connect([&field] { field.mouseDown(); });
  mirror.syncers.push_back([&field, widget] {
    widget->set_label(field.text());
    widget->set_sensitive(field.isEnabled());
  });
  // The whole page is synced, not just this button, because a new path may go with changes in
  // other controls. The field has a single `changed` callback, so a second widget for the same
  // field would take it over.
  field.changed = [&mirror] { mirror.sync(); };
  return widget;
}

Gtk::Widget *generalPage(Mirror &mirror, prefs::GeneralPrefsViewController &pane) {
  auto *box = column();
  auto *grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(8);
  grid->set_column_spacing(12);
  int row = 0;
  // Puts a title in column 0 and its control in column 1, then moves on a row; an empty title
  // leaves the control aligned with the others.
  auto addRow = [&](const std::string &title, Gtk::Widget &widget) {
    grid->attach(*label(title), 0, row);
    grid->attach(widget, 1, row);
    ++row;
  };
  addRow("Display units:",
         *dropDown(mirror, pane.displayUnitsPopUp, [&pane] { pane.updateDisplayUnits(); }));
  addRow("Page numbering:",
         *dropDown(mirror, pane.pageNumberingPopUp, [&pane] { pane.updatePageNumbering(); }));
  addRow("Animation speed:",
         *dropDown(mirror, pane.animationSpeedPopup, [&pane] { pane.updateAnimationSpeed(); }));
  addRow("", *toggle(mirror, pane.preferTabsCheckBox, "Open documents in tabs", false, nullptr,
                     [&pane] { pane.preferTabsClicked(); }));
  box->append(*grid);
  box->append(*label("Open and save panels start in:"));
  // The first radio button is made without a group and then handed to the other two, which join
  // it. It has to exist before them.
  auto *first = toggle(mirror, pane.previouslyUsedButton, "The folder used last", true, nullptr,
                       [&pane] { pane.setDefaultSavePathType(pane.previouslyUsedButton); });
  box->append(*first);
  box->append(*toggle(mirror, pane.documentPathButton, "The document's folder", true, first,
                      [&pane] { pane.setDefaultSavePathType(pane.documentPathButton); }));
  box->append(*toggle(mirror, pane.absolutePathButton, "This folder:", true, first,
                      [&pane] { pane.setDefaultSavePathType(pane.absolutePathButton); }));
  box->append(*pathField(mirror, pane.saveOpenPathTextField));
  auto *reset = Gtk::make_managed<Gtk::Button>("Reset Preferences\u2026");
  reset->set_halign(Gtk::Align::START);
  reset->signal_clicked().connect([&pane] { pane.resetPreferences(std::string("preferences")); });
  box->append(*reset);
  return box;
}

Gtk::Widget *automationPage(Mirror &mirror, prefs::AutomationPreferencesViewController &pane) {
  auto *box = column();
  // The callback refers to the switch inside the pane's own list, so the pane must not add, remove
  // or move switches while these widgets exist.
  auto switchOf = [&mirror, &pane](prefs::AutomationPreferencesViewController::Switch &entry) {
    auto *widget = toggle(mirror, entry.toggle, entry.title, false, nullptr,
                          [&pane, &entry] { pane.switchClicked(entry.toggle); });
    // The widget's name is the switch's identifier, which does not depend on the title shown.
    widget->set_name(entry.toggle.identifier);
    // toggle() makes a plain label; this turns an underscore in the pane's title into a mnemonic.
    widget->set_use_underline(true);
    return widget;
  };
  box->append(*label("When a document opens, export it as:"));
  auto *formats = Gtk::make_managed<Gtk::Grid>();
  formats->set_row_spacing(4);
  formats->set_column_spacing(16);
  const int perColumn = 4;
  int index = 0;
  for (auto &entry : pane.exportSwitches) {
    Gtk::Widget *widget = switchOf(entry);
    // Compared by address, so it is the position in the list that counts: the stories switch has
    // to stay last for the format menu to land beside it.
    if (&entry == &pane.exportSwitches.back()) {
      // The stories switch carries its text format beside it.
      auto *row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
      row->append(*widget);
      auto *format =
          dropDown(mirror, pane.storiesExportFormatButton, [&pane] { pane.chooseStoriesFormat(); });
      format->set_name("storiesFormat");
      row->append(*format);
      widget = row;
    }
    // Fills each column from top to bottom before starting the next: with four to a column, index
    // 3 goes to column 0, row 3, and index 5 to column 1, row 1.
    formats->attach(*widget, index / perColumn, index % perColumn);
    ++index;
  }
  box->append(*formats);
  box->append(*label("Write the results:"));
  auto *first = toggle(mirror, pane.relativePathButton, "Next to the document", true, nullptr,
                       [&pane] { pane.updateExportPathSelection(pane.relativePathButton); });
  first->set_name("relative");
  box->append(*first);
  auto *absolute = toggle(mirror, pane.absolutePathButton, "Into the _chosen folder", true, first,
                          [&pane] { pane.updateExportPathSelection(pane.absolutePathButton); });
  absolute->set_name("absolute");
  absolute->set_use_underline(true);
  box->append(*absolute);
  auto *folderRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  folderRow->set_margin_start(24);
  auto *folderLabel = Gtk::make_managed<Gtk::Label>("_Folder:", true);
  auto *folder = pathField(mirror, pane.exportFolderField);
  folder->set_name("exportFolder");
  folder->set_hexpand(true);
  // A label cannot be activated itself, so its mnemonic, Alt+F, is passed to the folder button.
  folderLabel->set_mnemonic_widget(*folder);
  folderRow->append(*folderLabel);
  folderRow->append(*folder);
  box->append(*folderRow);
  for (auto &entry : pane.folderSwitches) box->append(*switchOf(entry));
  return box;
}

Gtk::Widget *idmlPage(Mirror &mirror, prefs::IDMLPreferencesViewController &pane) {
  auto *box = column();
  box->append(*label("Extract low-resolution previews of placed images:"));
  auto *first = toggle(mirror, pane.loResNoneRadio, "None", true, nullptr,
                       [&pane] { pane.chooseLoResPreviews(pane.loResNoneRadio); });
  box->append(*first);
  box->append(*toggle(mirror, pane.loResMissingRadio, "Missing images only", true, first,
                      [&pane] { pane.chooseLoResPreviews(pane.loResMissingRadio); }));
  box->append(*toggle(mirror, pane.loResAllRadio, "All images", true, first,
                      [&pane] { pane.chooseLoResPreviews(pane.loResAllRadio); }));
  // This check box stands outside the radio group, so it can be on or off with each of the three
  // choices.
  box->append(*toggle(mirror, pane.linkToLoResCheckbox, "Link images to the extracted previews",
                      false, nullptr, [&pane] { pane.linkToLoResClicked(); }));
  return box;
}

Gtk::Widget *openInPage(Mirror &mirror, prefs::OpenInPreferencesViewController &pane) {
  auto *box = column();
  for (auto &rowController : pane.openInVCs) {
    // The callbacks below keep a reference to the row's controller, not to the loop's pointer, so
    // the pane must keep its rows alive as long as the window.
    prefs::OpenInViewController &row = *rowController;
    // All rows share the page's one Mirror, so a refresh asked for by one row brings every row up
    // to date.
    row.refresh = [&mirror] { mirror.sync(); };
    box->append(*label(row.openInLabel));
    auto *first = toggle(mirror, row.documentVersionRadio, "The version that made the document",
                         true, nullptr, [&row] { row.chooseOpenIn(row.documentVersionRadio); });
    box->append(*first);
    box->append(*toggle(mirror, row.systemDefaultRadio, "The system default", true, first,
                        [&row] { row.chooseOpenIn(row.systemDefaultRadio); }));
    box->append(*toggle(mirror, row.specificInstallRadio, "This application:", true, first,
                        [&row] { row.chooseOpenIn(row.specificInstallRadio); }));
    box->append(*pathField(mirror, row.specificAppPathField));
    box->append(*toggle(mirror, row.suppressDialogsButton, "Suppress its dialogs", false, nullptr,
                        [&row] { row.suppressDialogsClicked(); }));
    // Looked at once, while the page is built: a help button that is hidden now gets no widget and
    // cannot appear later.
    if (!row.helpButton.hidden) {
      // The round help button opens the manual at the open-in topic.
      auto *help = Gtk::make_managed<HelpButtonWidget>(row.helpLink.helpAnchorString);
      help->set_halign(Gtk::Align::END);
      box->append(*help);
    }
  }
  // A least height, not a fixed one: the page still grows if its rows need more. The width is left
  // to the content.
  box->set_size_request(-1, static_cast<int>(pane.height));
  return box;
}

Gtk::Widget *privacyPage(Mirror &mirror, prefs::PrivacyPreferencesVC &pane) {
  auto *box = column();
  box->append(*toggle(mirror, pane.shareAnalyticsCheckBox,
                      "Record usage analytics on this computer", false, nullptr,
                      [&pane] { pane.shareAnalyticsClicked(); }));
  return box;
}

class GtkPreferencesView : public prefs::PreferencesWindowView {
 public:
  GtkPreferencesView(prefs::PreferencesWindowController &controller,
                     Glib::RefPtr<Gtk::Application> application, std::shared_ptr<GtkUI> desktopUI)
      : controller_(controller), desktopUI_(std::move(desktopUI)) {
    window_.set_hide_on_close(true);
    window_.set_resizable(false);
    window_.signal_close_request().connect(
        [this] {
          // The controller decides what closing means. True stops the toolkit's own handling, so
          // the window goes away only when the controller calls hide().
          controller_.windowShouldClose();
          return true;
        },
        false);
    auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    // Pane changes are immediate, and the window takes the size of the
    // pane shown (a stack of one size for all would keep the largest).
    stack_.set_transition_type(Gtk::StackTransitionType::NONE);
    stack_.set_hhomogeneous(false);
    stack_.set_vhomogeneous(false);
    switcher_.set_stack(stack_);
    switcher_.set_halign(Gtk::Align::CENTER);
    switcher_.set_margin(8);
    box->append(switcher_);
    box->append(stack_);
    window_.set_child(*box);
    const auto &items = controller_.tabItems();
    // Sized once, before a page is built: the callbacks keep references to these elements, and a
    // vector that grew later would move them.
    mirrors_.resize(items.size());
    for (size_t index = 0; index < items.size(); ++index) {
      prefs::PreferencesViewController *pane = items[index].pane.get();
      Mirror &mirror = mirrors_[index];
      Gtk::Widget *page = nullptr;
      // The pane's actual type picks the builder. A pane of another type gets no page and no tab,
      // and its Mirror stays empty, so indexes still match the controller's tabs.
      if (auto *general = dynamic_cast<prefs::GeneralPrefsViewController *>(pane)) {
        page = generalPage(mirror, *general);
      } else if (auto *automation =
                     dynamic_cast<prefs::AutomationPreferencesViewController *>(pane)) {
        page = automationPage(mirror, *automation);
      } else if (auto *idml = dynamic_cast<prefs::IDMLPreferencesViewController *>(pane)) {
        page = idmlPage(mirror, *idml);
      } else if (auto *openIn = dynamic_cast<prefs::OpenInPreferencesViewController *>(pane)) {
        page = openInPage(mirror, *openIn);
      } else if (auto *privacy = dynamic_cast<prefs::PrivacyPreferencesVC *>(pane)) {
        page = privacyPage(mirror, *privacy);
      }
      if (page == nullptr) continue;
      // Set once the page's syncers are complete; the sync that follows fills the new widgets,
      // which hold no pane state until then.
      pane->refresh = [&mirror] { mirror.sync(); };
      mirror.sync();
      // The identifier names the page in the stack. selectTab() and the handler below both find
      // tabs by it, so identifiers must differ from each other.
      auto stackPage = stack_.add(*page, items[index].identifier, pane->title());
      // A tab shows its image where the icon theme has one; the program
      // ships none, and the switcher then shows the tab's title.
      if (auto theme = Gtk::IconTheme::get_for_display(window_.get_display());
          theme && theme->has_icon(items[index].image))
        stackPage->set_icon_name(items[index].image);
    }
    // Connected after the pages are in, because a stack makes its first page visible by itself,
    // and that must not reach the controller as a user's choice.
    stack_.property_visible_child_name().signal_changed().connect([this] {
      if (selecting_) return;
      const auto name = stack_.get_visible_child_name();
      const auto &tabs = controller_.tabItems();
      for (size_t index = 0; index < tabs.size(); ++index) {
        if (tabs[index].identifier == name.raw()) controller_.selectTab(index);
      }
    });
    application->add_window(window_);
    if (desktopUI_) desktopUI_->registerWindow("preferences", &window_);
  }
  ~GtkPreferencesView() override {
    // The window is a member and is about to be destroyed, so its registered address is replaced
    // with null.
    if (desktopUI_) desktopUI_->registerWindow("preferences", nullptr);
    // These callbacks refer to this object's mirrors. The controller and its panes must still be
    // alive here, so the view has to be destroyed before them.
    for (const auto &item : controller_.tabItems()) item.pane->refresh = nullptr;
  }

  void show() override { window_.present(); }
  void hide() override { window_.set_visible(false); }
  void selectTab(size_t index) override {
    const auto &items = controller_.tabItems();
    if (index >= items.size()) return;
    // The stack signals the change during the call below. The flag keeps it from going back to the
    // controller, which would otherwise be told to select the tab it has just selected.
    selecting_ = true;
    stack_.set_visible_child(items[index].identifier);
    selecting_ = false;
  }
  void setTitle(const std::string &title) override {
    window_.set_title(title);
    ui::log("window", {{"title", title}});
  }

 private:
  prefs::PreferencesWindowController &controller_;
  std::shared_ptr<GtkUI> desktopUI_;
  Gtk::Window window_;
  Gtk::Stack stack_;
  Gtk::StackSwitcher switcher_;
  std::vector<Mirror> mirrors_;
  bool selecting_ = false;
};

}  // namespace

prefs::PreferencesViewFactory gtkPreferencesViewFactory(Glib::RefPtr<Gtk::Application> application,
                                                        std::shared_ptr<GtkUI> desktopUI) {
  // The factory holds its own shares of the application and the UI, so it can be called after the
  // caller's are gone; each call makes a new window.
  return [application, desktopUI](prefs::PreferencesWindowController &controller)
             -> std::unique_ptr<prefs::PreferencesWindowView> {
    return std::make_unique<GtkPreferencesView>(controller, application, desktopUI);
  };
}

}  // namespace desktop
