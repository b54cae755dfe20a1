/*
 * Shows the export sheet window and keeps it in step with an ExportViewController. build() makes
 * one notebook page for each controller tab and the after-export pane below; the widgets' handlers
 * write the user's changes into the controllers. Many handlers then call syncAll(), which copies
 * the controllers' state back into the widgets, so rules between controls are settled in the
 * controllers and only displayed here. syncing_ marks that copying, since setting a widget emits
 * the same signals as the user does. The window goes when the controller calls dismiss: it is
 * hidden at once and deleted, together with the sheet object, from an idle callback.
 */
#include "app/gtk/ExportSheetGtk.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/export/ExportSheet.h"
#include "app/gtk/SmallViewsGtk.h"
#include "app/ui/UILog.h"
#include "app/values/Settings.h"

namespace desktop {

namespace {

// Returns the title with an underscore before the letter that GTK uses as its Alt key. The letters
// are all different, which is why some are not the first: "PDF" becomes "P_DF" and takes D,
// because P belongs to PNG. A title without an entry comes back unchanged, so a new export kind
// needs an entry here with a letter still free.
std::string mnemonicTitle(const std::string &title) {
  static const std::map<std::string, std::string> titles = {
      {"IDML", "_IDML"}, {"PDF", "P_DF"},   {"Stories", "_Stories"}, {"TIFF", "TI_FF"},
      {"PNG", "_PNG"},   {"JPEG", "_JPEG"}, {"GIF", "_GIF"},         {"JSON", "JS_ON"}};
  auto found = titles.find(title);
  return found != titles.end() ? found->second : title;
}

// Kept alive by its window until the window goes.
class ExportSheet {
 public:
  // Wires the window in a fixed order: build() needs window_ to put the content in, and syncAll()
  // needs the widgets build() has made, as it uses the after-export buttons without a null check.
  // The window is presented last, already showing the controllers' state.
  ExportSheet(std::shared_ptr<ExportViewController> controller, Gtk::Window *parent)
      : controller_(std::move(controller)) {
    window_ = new Gtk::Window();
    window_->set_title("Export");
    window_->set_modal(true);
    window_->set_resizable(false);
    // Without a parent the sheet is still modal but is tied to no other window.
    if (parent != nullptr) {
      window_->set_transient_for(*parent);
      window_->set_destroy_with_parent(true);
    }
    build();
    controller_->dismiss = [this] { close(); };
    // Returning true stops GTK's own handling of the close request, which would destroy the
    // window. The request counts as Cancel instead, and taking the window down is left to dismiss.
    // The false argument makes this handler run before the default one.
    window_->signal_close_request().connect(
        [this] {
          controller_->cancelExport();
          return true;
        },
        false);
    syncAll();
    window_->present();
    ui::log("window", {{"title", std::string("Export")},
                       {"kind", std::string("exportSheet")},
                       {"tab", selectedTitle()}});
  }

 private:
  // The widgets of one pane; null where the pane lacks the control.
  struct PaneWidgets {
    // The boxes that hold these widgets own them; the pointers are good for as long as the window
    // exists.
    Gtk::CheckButton *all = nullptr, *range = nullptr;
    Gtk::SpinButton *from = nullptr, *to = nullptr;
    Gtk::CheckButton *separate = nullptr, *subfolder = nullptr, *transparent = nullptr;
    Gtk::DropDown *popUp = nullptr;
    Gtk::CheckButton *loResNone = nullptr, *loResMissing = nullptr, *loResAll = nullptr;
    Gtk::CheckButton *relink = nullptr;
    Gtk::SpinButton *resolution = nullptr;
  };

  // Gives an empty string while no tab is selected, so the log calls need no check of their own.
  std::string selectedTitle() const {
    return controller_->selectedTabVC ? controller_->selectedTabVC->title : std::string();
  }

  // Takes the sheet down in two steps. It may be called from inside a click handler of one of the
  // window's own buttons, so deleting the window right here would destroy a widget whose signal is
  // still being emitted. The idle callback runs later from the main loop, when that handler has
  // returned.
  void close() {
    // The notebook switches pages while it is taken apart: not shown.
    closing_ = true;
    switchPage_.disconnect();
    window_->hide();
    Gtk::Window *window = window_;
    ExportSheet *self = this;
    // The window is deleted before the sheet, because the handlers of its widgets refer to the
    // sheet and to panes_.
    Glib::signal_idle().connect_once([window, self] {
      delete window;
      delete self;
    });
  }

  // Adds a check box bound to one of the pane's toggles, or returns null and adds nothing when the
  // pane has no such toggle. The toggle is captured by reference, so it must be a member of a
  // controller that controller_ keeps alive, not a temporary. On a click the new state is stored
  // first, then changed runs so that the pane can adjust related toggles, and syncAll() shows the
  // outcome.
  Gtk::CheckButton *check(Gtk::Box &box, const std::string &label,
                          std::optional<prefs::Toggle> &toggle,
                          std::function<void()> changed = nullptr) {
    if (!toggle) return nullptr;
    auto *button = Gtk::make_managed<Gtk::CheckButton>(label, true);
    button->set_name(toggle->identifier);
    box.append(*button);
    button->signal_toggled().connect([this, button, &toggle, changed] {
      // Without this check, set_active() within syncAll() would land here and start another
      // syncAll() while the first is half done.
      if (syncing_) return;
      toggle->on = button->get_active();
      if (changed) changed();
      syncAll();
    });
    return button;
  }

  // Makes the page for one export kind, with only the controls whose optionals are set in the
  // pane. The handlers keep references to pane and widgets, so both must stay at their addresses
  // until the window is gone.
  Gtk::Widget *buildPane(ExportItemViewController &pane, PaneWidgets &widgets) {
    auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    box->set_margin(12);
    if (pane.pagesAllRadio) {
      widgets.all = Gtk::make_managed<Gtk::CheckButton>("All pages");
      widgets.all->set_name("pagesAll");
      box->append(*widgets.all);
      widgets.all->signal_toggled().connect([this, &pane, &widgets] {
        // Choosing one radio button emits toggled twice, once for the button going off and once
        // for the one going on. Only the latter is acted on, and it sets both toggles of the pair.
        if (syncing_ || !widgets.all->get_active()) return;
        pane.pagesAllRadio->on = true;
        if (pane.pagesRangeRadio) pane.pagesRangeRadio->on = false;
      });
    }
    if (pane.pagesRangeRadio) {
      auto *row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
      widgets.range = Gtk::make_managed<Gtk::CheckButton>("Pages from");
      widgets.range->set_name("pagesRange");
      // The shared group is what makes the two buttons exclude each other and look like radio
      // buttons.
      if (widgets.all) widgets.range->set_group(*widgets.all);
      widgets.from = Gtk::make_managed<Gtk::SpinButton>();
      widgets.to = Gtk::make_managed<Gtk::SpinButton>();
      for (Gtk::SpinButton *field : {widgets.from, widgets.to}) {
        // The fields accept nearly any number. What is entered goes to setRangeFrom() or
        // setRangeTo(), and the syncAll() after it shows both ends as the pane then holds them.
        field->set_range(-1000000, 1000000);
        field->set_increments(1, 10);
        field->set_numeric(true);
      }
      row->append(*widgets.range);
      row->append(*widgets.from);
      row->append(*Gtk::make_managed<Gtk::Label>("to"));
      row->append(*widgets.to);
      box->append(*row);
      widgets.range->signal_toggled().connect([this, &pane, &widgets] {
        if (syncing_ || !widgets.range->get_active()) return;
        pane.pagesRangeRadio->on = true;
        if (pane.pagesAllRadio) pane.pagesAllRadio->on = false;
      });
      widgets.from->signal_value_changed().connect([this, &pane, &widgets] {
        if (syncing_) return;
        pane.setRangeFrom(static_cast<int32_t>(widgets.from->get_value_as_int()));
        syncAll();
      });
      widgets.to->signal_value_changed().connect([this, &pane, &widgets] {
        if (syncing_) return;
        pane.setRangeTo(static_cast<int32_t>(widgets.to->get_value_as_int()));
        syncAll();
      });
    }
    if (pane.pageOrSpreadsPopUp) {
      std::vector<Glib::ustring> titles;
      for (const auto &item : pane.pageOrSpreadsPopUp->items) titles.push_back(item.title);
      widgets.popUp = Gtk::make_managed<Gtk::DropDown>(titles);
      widgets.popUp->set_name("pageOrSpreads");
      box->append(*widgets.popUp);
      widgets.popUp->property_selected().signal_changed().connect([this, &pane, &widgets] {
        if (syncing_) return;
        const guint selected = widgets.popUp->get_selected();
        // GTK reports this position when nothing is selected; the pane then keeps its former
        // choice.
        if (selected != GTK_INVALID_LIST_POSITION) pane.pageOrSpreadsPopUp->selected = selected;
      });
    }
    // This box and the next one depend on each other. The pane is handed a pointer to the toggle
    // that has just changed, so it can tell which of the two the user touched when it settles the
    // pair.
    widgets.separate = check(*box, "Separate files", pane.seperateFilesCheckbox, [&pane] {
      pane.updateSeparateAndSubfolder(&*pane.seperateFilesCheckbox);
    });
    widgets.subfolder = check(*box, "No sub-folder", pane.suppressSubfolderCheckbox, [&pane] {
      pane.updateSeparateAndSubfolder(&*pane.suppressSubfolderCheckbox);
    });
    widgets.transparent =
        check(*box, "_Transparent background", pane.transparentBackgroundCheckbox);
    if (pane.resolutionField) {
      auto *row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
      auto *title = Gtk::make_managed<Gtk::Label>("_Resolution:", true);
      widgets.resolution = Gtk::make_managed<Gtk::SpinButton>();
      widgets.resolution->set_name("resolution");
      // The spin button itself holds the value between the two limits from Settings, so
      // setResolution() is given a number in that range.
      widgets.resolution->set_range(static_cast<double>(Settings::kMinimumImageResolution),
                                    static_cast<double>(Settings::kMaximumImageResolution));
      widgets.resolution->set_increments(1, 72);
      widgets.resolution->set_numeric(true);
      title->set_mnemonic_widget(*widgets.resolution);
      row->append(*title);
      row->append(*widgets.resolution);
      row->append(*Gtk::make_managed<Gtk::Label>("dpi"));
      box->append(*row);
      widgets.resolution->signal_value_changed().connect([this, &pane, &widgets] {
        if (syncing_) return;
        pane.setResolution(static_cast<int64_t>(widgets.resolution->get_value_as_int()));
      });
    }
    if (pane.loResNoneRadio || pane.loResMissingRadio || pane.loResAllRadio) {
      box->append(*Gtk::make_managed<Gtk::Label>("Low-resolution previews:", Gtk::Align::START));
      Gtk::CheckButton *group = nullptr;
      // Makes one radio button and joins it to the group of the last one made. A pane may lack
      // some of the three: with only the second and third present, the third joins the second. The
      // pane learns which toggle was chosen through setLoResOption(), and syncAll() then shows all
      // three.
      auto radio = [&](const char *label, std::optional<prefs::Toggle> &toggle) {
        if (!toggle) return static_cast<Gtk::CheckButton *>(nullptr);
        auto *button = Gtk::make_managed<Gtk::CheckButton>(label);
        button->set_name(toggle->identifier);
        if (group != nullptr) button->set_group(*group);
        group = button;
        box->append(*button);
        button->signal_toggled().connect([this, button, &pane, &toggle] {
          if (syncing_ || !button->get_active()) return;
          pane.setLoResOption(&*toggle);
          syncAll();
        });
        return button;
      };
      widgets.loResNone = radio("None", pane.loResNoneRadio);
      widgets.loResMissing = radio("Only for missing images", pane.loResMissingRadio);
      widgets.loResAll = radio("All images", pane.loResAllRadio);
    }
    widgets.relink = check(*box, "Relink to the previews", pane.linkToLoResCheckbox);
    return box;
  }

  // Builds the pane that applies to every export kind. Its handlers call setters of postExport,
  // which is part of the controller and so lives as long as controller_ is held.
  void buildPostExport(Gtk::Box &box) {
    OnExportSettingsViewController &post = controller_->postExport;
    openIn_ = Gtk::make_managed<Gtk::CheckButton>("Open after export in:");
    openIn_->set_name("openIn");
    openInDefault_ = Gtk::make_managed<Gtk::CheckButton>("The default application");
    openInDefault_->set_name("openInDefault");
    openInPath_ = Gtk::make_managed<Gtk::CheckButton>("The application:");
    openInPath_->set_name("openInPath");
    openInPath_->set_group(*openInDefault_);
    pathButton_ = Gtk::make_managed<Gtk::Button>();
    pathButton_->set_name("openInPathField");
    suppressDialogs_ = Gtk::make_managed<Gtk::CheckButton>("Suppress dialogs");
    showInFinder_ = Gtk::make_managed<Gtk::CheckButton>("Show in file manager");
    closeDocument_ = Gtk::make_managed<Gtk::CheckButton>("Close the document");
    auto *pathRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    pathRow->append(*openInPath_);
    pathRow->append(*pathButton_);
    // openInPath_ and pathButton_ already sit in pathRow, so the row is added in their place; a
    // widget can have only one parent.
    for (Gtk::Widget *widget : std::vector<Gtk::Widget *>{
             openIn_, openInDefault_, pathRow, suppressDialogs_, showInFinder_, closeDocument_}) {
      box.append(*widget);
    }
    openIn_->signal_toggled().connect([this, &post] {
      // The comma joins both calls into one statement, so the check guards syncAll() as well. The
      // refresh is needed because this button decides whether the path button can be used.
      if (!syncing_) post.setOpenIn(openIn_->get_active()), syncAll();
    });
    openInDefault_->signal_toggled().connect([this, &post] {
      if (!syncing_ && openInDefault_->get_active()) post.chooseOpenInOption(false), syncAll();
    });
    openInPath_->signal_toggled().connect([this, &post] {
      if (!syncing_ && openInPath_->get_active()) post.chooseOpenInOption(true), syncAll();
    });
    // This handler and the next two only store their setting and refresh no other widget.
    suppressDialogs_->signal_toggled().connect([this, &post] {
      if (!syncing_) post.setSuppressDialogs(suppressDialogs_->get_active());
    });
    showInFinder_->signal_toggled().connect([this, &post] {
      if (!syncing_) post.setShowInFinder(showInFinder_->get_active());
    });
    closeDocument_->signal_toggled().connect([this, &post] {
      if (!syncing_) post.setCloseDocument(closeDocument_->get_active());
    });
    // The button stands in for the controller's text field: a click is passed on as mouseDown(),
    // and when the field reports a change, syncAll() puts its text on the button.
    post.openInPathTextField.changed = [this] { syncAll(); };
    pathButton_->signal_clicked().connect([&post] { post.openInPathTextField.mouseDown(); });
  }

  void build() {
    auto *content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    content->set_margin(12);
    notebook_ = Gtk::make_managed<Gtk::Notebook>();
    // Sized once, before any pane is built. The handlers made in buildPane() hold references to
    // these elements, and growing the vector later would move them.
    panes_.resize(controller_->tabs.size());
    for (size_t index = 0; index < controller_->tabs.size(); ++index) {
      ExportItemViewController &pane = *controller_->tabs[index];
      // Wide tabs, so that the short labels are easy targets; each with a
      // mnemonic of its own.
      notebook_->append_page(*buildPane(pane, panes_[index]),
                             *makeExportTabLabel(mnemonicTitle(pane.title)));
    }
    // The page is set before the switch handler is connected. Adding the first page and choosing
    // the initial one both emit switch-page, and neither should be reported or logged as the
    // user's choice.
    notebook_->set_current_page(static_cast<int>(controller_->selectedTabIndex));
    switchPage_ = notebook_->signal_switch_page().connect([this](Gtk::Widget *, guint page) {
      // The controller has to switch first, because the log line reads the title of its selected
      // tab.
      controller_->selectTab(page);
      syncAll();
      ui::log("exportSheetTab", {{"tab", selectedTitle()}});
    });
    content->append(*notebook_);
    auto *post = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    buildPostExport(*post);
    auto *frame = Gtk::make_managed<Gtk::Frame>("After export");
    frame->set_child(*post);
    content->append(*frame);
    auto *buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_halign(Gtk::Align::END);
    auto *cancel = Gtk::make_managed<Gtk::Button>("_Cancel", true);
    auto *exportButton = Gtk::make_managed<Gtk::Button>("_Export", true);
    exportButton->add_css_class("suggested-action");
    buttons->append(*cancel);
    buttons->append(*exportButton);
    content->append(*buttons);
    cancel->signal_clicked().connect([this] { controller_->cancelExport(); });
    exportButton->signal_clicked().connect([this] {
      // A number still being typed counts.
      for (PaneWidgets &widgets : panes_) {
        // update() parses the text in the field and emits value-changed if the number differs, so
        // setResolution() has run before exportAction() starts.
        if (widgets.resolution != nullptr) widgets.resolution->update();
      }
      ui::log("exportSheetExport", {{"tab", selectedTitle()}});
      controller_->exportAction();
    });
    window_->set_child(*content);
    window_->set_default_widget(*exportButton);
  }

  // Copies on and enabled to a button, and does nothing for a control the pane lacks. Call it only
  // while syncing_ is set, as set_active() emits toggled.
  static void show(Gtk::CheckButton *button, const std::optional<prefs::Toggle> &toggle) {
    if (button == nullptr || !toggle) return;
    button->set_active(toggle->on);
    button->set_sensitive(toggle->enabled);
  }

  // Shows the controllers' state.
  void syncAll() {
    // After close() the widgets are only waiting to be deleted, so late changes in the controllers
    // are ignored.
    if (closing_) return;
    // Stays set until the last widget is done. A return added in between would leave it set, and
    // the sheet would ignore the user from then on.
    syncing_ = true;
    for (size_t index = 0; index < panes_.size() && index < controller_->tabs.size(); ++index) {
      const ExportItemViewController &pane = *controller_->tabs[index];
      PaneWidgets &widgets = panes_[index];
      show(widgets.all, pane.pagesAllRadio);
      show(widgets.range, pane.pagesRangeRadio);
      if (widgets.from) widgets.from->set_value(pane.rangeFrom());
      // A negative end is displayed as 1, so rangeTo() of -1 gives 1 in the field. The pane keeps
      // its -1, because the handler ignores changes made while syncing.
      if (widgets.to) widgets.to->set_value(pane.rangeTo() < 0 ? 1 : pane.rangeTo());
      show(widgets.separate, pane.seperateFilesCheckbox);
      show(widgets.subfolder, pane.suppressSubfolderCheckbox);
      show(widgets.transparent, pane.transparentBackgroundCheckbox);
      // With no selection in the pane the drop-down is left as it is.
      if (widgets.popUp && pane.pageOrSpreadsPopUp && pane.pageOrSpreadsPopUp->selected)
        widgets.popUp->set_selected(static_cast<guint>(*pane.pageOrSpreadsPopUp->selected));
      show(widgets.loResNone, pane.loResNoneRadio);
      show(widgets.loResMissing, pane.loResMissingRadio);
      show(widgets.loResAll, pane.loResAllRadio);
      show(widgets.relink, pane.linkToLoResCheckbox);
      if (widgets.resolution && pane.resolutionField)
        widgets.resolution->set_value(static_cast<double>(*pane.resolutionField));
    }
    const OnExportSettingsViewController &post = controller_->postExport;
    openIn_->set_active(post.openInButton.on);
    openInDefault_->set_active(post.openInDefaultButton.on);
    openInDefault_->set_sensitive(post.openInDefaultButton.enabled);
    openInPath_->set_active(post.openInPathButton.on);
    openInPath_->set_sensitive(post.openInPathButton.enabled);
    pathButton_->set_label(post.openInPathTextField.text().empty()
                               ? std::string("Choose\u2026")
                               : post.openInPathTextField.text());
    pathButton_->set_sensitive(post.openInButton.on);
    suppressDialogs_->set_active(post.suppressDialogsButton.on);
    showInFinder_->set_active(post.showInFinderButton.on);
    closeDocument_->set_active(post.closeDocumentButton.on);
    syncing_ = false;
  }

  // Shared ownership keeps alive the panes and toggles that the handlers refer to.
  std::shared_ptr<ExportViewController> controller_;
  Gtk::Window *window_ = nullptr;
  Gtk::Notebook *notebook_ = nullptr;
  // The element at an index belongs to the controller's tab at the same index.
  std::vector<PaneWidgets> panes_;
  Gtk::CheckButton *openIn_ = nullptr, *openInDefault_ = nullptr, *openInPath_ = nullptr;
  Gtk::Button *pathButton_ = nullptr;
  Gtk::CheckButton *suppressDialogs_ = nullptr, *showInFinder_ = nullptr, *closeDocument_ = nullptr;
  bool syncing_ = false;
  bool closing_ = false;
  // Kept so that close() can cut the handler off before the notebook is taken apart.
  sigc::connection switchPage_;
};

}  // namespace

// The result of new is not stored on purpose: the sheet deletes itself after close().
void presentGtkExportSheet(std::shared_ptr<ExportViewController> controller, Gtk::Window *parent) {
  new ExportSheet(std::move(controller), parent);
}

}  // namespace desktop
