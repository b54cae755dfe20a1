/*
 * Carries out the program's requests to the desktop with GTK 4: alerts, sheets, choosers,
 * progress, notices, the clipboard and the making of windows. Windows are registered under ids,
 * and those ids give dialogs their parent and tell which document is in front. Some requests block
 * by running a nested main loop until the answer comes; others return at once and answer later
 * through a callback. Questions and answers are written to the UI log on the way. Dialogs made
 * with new belong to their response handler, which deletes them once the signal is over.
 */
#include "app/gtk/GtkUI.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/glyphs/GlyphEditorView.h"
#include "app/gtk/EventLogViewGtk.h"
#include "app/gtk/ExportSheetGtk.h"
#include "app/gtk/GlyphEditorViewGtk.h"
#include "app/gtk/GtkDocumentWindow.h"
#include "app/gtk/InspectorViewGtk.h"
#include "app/ui/UILog.h"
#include "platform/launch/DesktopLaunch.h"
#include "platform/text/Clipboard.h"

namespace desktop {

namespace {

// OTHER is reached only by a value outside the enumeration, as the switch covers the three styles
// without a default.
Gtk::MessageType messageType(ui::AlertStyle style) {
  switch (style) {
    case ui::AlertStyle::warning:
      return Gtk::MessageType::WARNING;
    case ui::AlertStyle::informational:
      return Gtk::MessageType::INFO;
    case ui::AlertStyle::critical:
      return Gtk::MessageType::ERROR;
  }
  return Gtk::MessageType::OTHER;
}

// The help anchor and the window are logged only when there is one, so an alert that belongs to no
// window has no window field.
void logAlert(const ui::Alert &alert, const ui::WindowId &window) {
  ui::LogFields fields = {
      {"message", alert.message}, {"informative", alert.informative}, {"buttons", alert.buttons}};
  if (alert.helpAnchor) fields.emplace_back("helpAnchor", *alert.helpAnchor);
  if (!window.empty()) fields.emplace_back("window", window);
  ui::log("alert", fields);
}

// Positive, because GTK's own predefined responses are negative. The response handlers test for it
// before they look at the button range.
constexpr int kHelpResponse = 1;

}  // namespace

// The backend goes to the process-wide clipboard and captures nothing, so it does not depend on
// this object's lifetime.
GtkUI::GtkUI(Glib::RefPtr<Gtk::Application> application) : application_(std::move(application)) {
  // What the application puts on its clipboard reaches the display's, each
  // content type as its bytes (a file list as "text/uri-list").
  ardix::platform::Clipboard::general().setBackend(
      [](const ardix::platform::Clipboard::Contents &contents) {
        // Without a display there is nowhere to publish, and false reports that to the clipboard.
        auto display = Gdk::Display::get_default();
        if (!display) return false;
        std::vector<GdkContentProvider *> providers;
        for (const auto &[type, data] : contents) {
          // g_bytes_new copies the data and the provider takes its own reference, so the local one
          // is dropped at once and contents need not outlive the call.
          GBytes *bytes = g_bytes_new(data.data(), data.size());
          providers.push_back(gdk_content_provider_new_for_bytes(type.c_str(), bytes));
          g_bytes_unref(bytes);
        }
        // The union takes over the references to the providers in the array; unreferencing them
        // here as well would free them twice. Only the union itself is released below, after the
        // clipboard has taken its own reference.
        GdkContentProvider *all =
            gdk_content_provider_new_union(providers.data(), providers.size());
        const bool set = gdk_clipboard_set_content(display->get_clipboard()->gobj(), all);
        g_object_unref(all);
        return set;
      });
}

// A null window removes the id. The map holds plain pointers, so whoever owns a window must
// unregister it before destroying it, or parentFor would hand out a dangling parent.
void GtkUI::registerWindow(const ui::WindowId &id, Gtk::Window *window) {
  if (window == nullptr) {
    windows_.erase(id);
  } else {
    windows_[id] = window;
  }
  topLevels_.set(id, window);
}

// The observers run after the window is marked as shown, so they already see the new state. An
// observer must not add another one from here, since that could move the vector under the loop.
void GtkUI::windowShown(const ui::WindowId &id) {
  topLevels_.setShown(id);
  for (const auto &observer : shownObservers_) observer();
}

void GtkUI::addShownObserver(std::function<void()> observer) {
  shownObservers_.push_back(std::move(observer));
}

ui::WindowId GtkUI::activeWindowId() const {
  Gtk::Window *active = application_ ? application_->get_active_window() : nullptr;
  return topLevels_.shown(active);
}

// Tries three answers in order: the document a detached inspector belongs to, then the document
// window that the active window hangs from, then whatever topLevels_ picks with accept. An
// inspector's owner that accept refuses falls through to the later steps.
ui::WindowId GtkUI::frontWindow(const std::function<bool(const ui::WindowId &)> &accept) const {
  Gtk::Window *active = application_ ? application_->get_active_window() : nullptr;
  // A detached inspector acts for the document it shows, which need not be
  // the tab its window shows.
  if (active != nullptr) {
    const ui::WindowId owner = inspectorOwner(*active);
    if (!owner.empty() && accept(owner)) return owner;
  }
  // Any other window that belongs to a document window acts for that
  // document window: its menu keys reach the document.
  while (active != nullptr && topLevels_.shown(active).empty() &&
         active->get_transient_for() != nullptr) {
    // Climbs from a dialog to the window it is transient for. With a dialog over a second dialog
    // over a document window, two steps reach the document window, where the walk stops because a
    // shown id is found.
    active = active->get_transient_for();
  }
  return topLevels_.front(active, accept);
}

// An unknown id falls back to the application's active window, which is how the callers that pass
// an empty id get their parent. The result can be null, so callers test it before using it as a
// reference.
Gtk::Window *GtkUI::parentFor(const ui::WindowId &window) {
  const auto found = windows_.find(window);
  if (found != windows_.end()) return found->second;
  return application_ ? application_->get_active_window() : nullptr;
}

// The caller owns the returned dialog: runAlert keeps it in a unique_ptr, beginControlledSheet
// deletes it after the response. The entry handed back through field belongs to the dialog and
// must not be used after it is gone; field is null when the alert has no text field.
Gtk::MessageDialog *GtkUI::makeDialog(const ui::Alert &alert, Gtk::Window *parent,
                                      Gtk::Entry **field) {
  // The false turns markup off, so characters such as < and & in a message appear as they are. The
  // true makes the dialog modal.
  auto *dialog = new Gtk::MessageDialog(alert.message, false, messageType(alert.style),
                                        Gtk::ButtonsType::NONE, true);
  if (parent != nullptr) dialog->set_transient_for(*parent);
  dialog->set_title(alert.message);
  if (!alert.informative.empty()) dialog->set_secondary_text(alert.informative);
  if (alert.helpAnchor) dialog->add_button("Help", kHelpResponse);
  for (size_t index = 0; index < alert.buttons.size(); ++index) {
    // Responses count up from kFirstButton in the order of the buttons: the third button, index 2,
    // answers kFirstButton + 2. The handlers rely on this to tell a button from other responses.
    dialog->add_button(alert.buttons[index], static_cast<int>(ui::kFirstButton + index));
  }
  dialog->set_default_response(static_cast<int>(ui::kFirstButton));
  // A button's key equivalent, pressed without Control or Alt, answers it;
  // Escape closes the dialog, which answers the button of kEscapeKey.
  if (!alert.textFieldWidth && !alert.keyEquivalents.empty()) {
    // Left out when there is a text field, because a letter typed into it would otherwise answer
    // the dialog.
    auto keys = Gtk::EventControllerKey::create();
    // The alert is captured by value, since a sheet's dialog outlives the call that made it.
    keys->signal_key_pressed().connect(
        [dialog, alert](guint keyval, guint, Gdk::ModifierType state) {
          if ((state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK)) !=
              Gdk::ModifierType{})
            return false;
          // Lower-casing makes y and Shift+Y the same key. Characters from 0x80 up are passed over
          // because the lookup takes a single byte.
          const gunichar character = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
          if (character == 0 || character >= 0x80) return false;
          const std::optional<int64_t> response =
              ui::responseForKey(alert, std::string(1, static_cast<char>(character)));
          // Returning false leaves a key with no button to GTK, so Tab and the arrows keep
          // working.
          if (!response) return false;
          dialog->response(static_cast<int>(*response));
          return true;
        },
        false);
    dialog->add_controller(keys);
  }
  *field = nullptr;
  if (alert.textFieldWidth) {
    auto *entry = Gtk::make_managed<Gtk::Entry>();
    // Only the width is fixed; -1 leaves the height to the entry itself.
    entry->set_size_request(static_cast<int>(*alert.textFieldWidth), -1);
    // Enter in the field gives the dialog's default response, which is the first button.
    entry->set_activates_default(true);
    // A password is not shown as typed.
    if (alert.secureTextField) entry->set_visibility(false);
    dialog->get_message_area()->append(*entry);
    *field = entry;
  }
  return dialog;
}

// Blocks the caller in a nested main loop until the dialog is answered. Other events are still
// handled meanwhile, so program state may have changed on return.
ui::AlertAnswer GtkUI::runAlert(const ui::Alert &alert) {
  logAlert(alert, {});
  Gtk::Entry *field = nullptr;
  std::unique_ptr<Gtk::MessageDialog> dialog(makeDialog(alert, parentFor({}), &field));
  auto loop = Glib::MainLoop::create();
  ui::AlertAnswer answer;
  // Set beforehand, so a response below kFirstButton, which is no button of the alert, leaves this
  // answer in place.
  answer.response = ui::closedResponse(alert);
  dialog->signal_response().connect([&](int response) {
    if (response == kHelpResponse) {
      // Help returns without quitting the loop: the dialog stays open and still waits for a real
      // answer.
      if (alert.helpAnchor) ui::requestHelp(*alert.helpAnchor);
      return;
    }
    if (response >= ui::kFirstButton) answer.response = response;
    // The text is read while the dialog still exists, and for whichever response ended it, so
    // callers must check the response before using it.
    if (field != nullptr) answer.text = field->get_text();
    loop->quit();
  });
  dialog->show();
  loop->run();
  dialog->hide();
  ui::log("alertAnswer", {{"message", alert.message}, {"response", answer.response}});
  return answer;
}

namespace {

// A sheet its owner may update and end: the accessory label and the
// suppression check box live in the dialog's message area.
class GtkSheetControl : public ui::SheetControl {
 public:
  // The text is logged even when it can no longer be shown, because the sheet has ended or was
  // made without an accessory label.
  void setAccessoryText(const std::string &text) override {
    ui::log("sheetAccessory", {{"text", text}});
    if (!finished && accessory != nullptr) accessory->set_text(text);
  }
  bool suppressionChecked() const override {
    return !finished && suppression != nullptr && suppression->get_active();
  }
  void end() override {
    // Goes through the dialog's response signal, so a stopped sheet takes the same path as an
    // answered one: it is logged, hidden and deleted, and its callback runs with kSheetStopped. A
    // second call does nothing.
    if (!finished && dialog != nullptr) dialog->response(static_cast<int>(ui::kSheetStopped));
  }

  // Plain pointers into a dialog that the response handler deletes. They may be followed only
  // while finished is false, which is why each method tests that first, as the owner can keep this
  // control long after the sheet.
  Gtk::MessageDialog *dialog = nullptr;
  Gtk::Label *accessory = nullptr;
  Gtk::CheckButton *suppression = nullptr;
  bool finished = false;
};

}  // namespace

// The returned control can be dropped here because the response handler holds its own share of it
// until the dialog is deleted.
void GtkUI::beginSheet(const ui::Alert &alert, const ui::WindowId &window,
                       std::function<void(ui::AlertAnswer)> done) {
  beginControlledSheet(alert, window, std::move(done));
}

// Returns while the sheet is still open; the answer comes through done. An alert whose window is
// not registered is attached to the active window instead.
std::shared_ptr<ui::SheetControl> GtkUI::beginControlledSheet(
    const ui::Alert &alert, const ui::WindowId &window, std::function<void(ui::AlertAnswer)> done) {
  logAlert(alert, window);
  Gtk::Entry *field = nullptr;
  Gtk::MessageDialog *dialog = makeDialog(alert, parentFor(window), &field);
  auto control = std::make_shared<GtkSheetControl>();
  control->dialog = dialog;
  if (alert.accessoryText) {
    control->accessory = Gtk::make_managed<Gtk::Label>(*alert.accessoryText);
    dialog->get_message_area()->append(*control->accessory);
  }
  if (alert.showsSuppressionButton) {
    control->suppression = Gtk::make_managed<Gtk::CheckButton>("Do not show this message again");
    dialog->get_message_area()->append(*control->suppression);
  }
  const int64_t closed = ui::closedResponse(alert);
  // All captures are by value because this function has returned when the response arrives. The
  // control refers to the dialog by plain pointer only, so holding it here forms no ownership
  // cycle.
  dialog->signal_response().connect([dialog, field, alert, closed, done, control](int response) {
    if (response == kHelpResponse) {
      if (alert.helpAnchor) ui::requestHelp(*alert.helpAnchor);
      return;
    }
    ui::AlertAnswer answer;
    // Buttons pass through unchanged and kSheetStopped is kept apart, so the owner can tell its
    // own end() from the user. Anything else, such as the dialog being closed, counts as the
    // alert's closing answer.
    answer.response = response >= ui::kFirstButton                      ? response
                      : response == static_cast<int>(ui::kSheetStopped) ? ui::kSheetStopped
                                                                        : closed;
    if (field != nullptr) answer.text = field->get_text();
    // Must come before finished is set: from then on suppressionChecked answers false and a ticked
    // box would be lost.
    answer.suppressed = control->suppressionChecked();
    control->finished = true;
    ui::log("alertAnswer", {{"message", alert.message},
                            {"response", answer.response},
                            {"suppressed", answer.suppressed}});
    dialog->hide();
    // Deleted once the signal has returned.
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
    // Called last, with the sheet already finished and hidden. The callback may therefore open
    // another sheet, or call the old control, which then does nothing.
    if (done) done(answer);
  });
  dialog->show();
  return control;
}

// An active GTK window is not enough: a window with tabs can hold several documents, so the id
// must also be the one shown in it.
bool GtkUI::isWindowActive(const ui::WindowId &id) const {
  const auto found = windows_.find(id);
  return found != windows_.end() && found->second != nullptr && found->second->is_active() &&
         topLevels_.isShown(id);
}

// Takes the colour from a label that is never shown, so it follows the current theme. The alpha
// part is dropped.
std::string GtkUI::labelColour() {
  Gtk::Label label;
  const Gdk::RGBA colour = label.get_style_context()->get_color();
  const auto component = [](double value) {
    // Clamps before scaling so the result fits two hex digits: 0.5 gives 127.5, rounded to 128 and
    // printed as 80.
    return static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
  };
  // Holds the # sign, six digits and the closing null, with nothing to spare.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", component(colour.get_red()),
                component(colour.get_green()), component(colour.get_blue()));
  return text;
}

// Looks at the application's whole window list, so a window that was never registered under an id
// counts as well.
bool GtkUI::isApplicationActive() {
  for (Gtk::Window *window : application_->get_windows()) {
    if (window != nullptr && window->is_active()) return true;
  }
  return false;
}

bool GtkUI::hasOtherWindowsOnScreen(const ui::WindowId &except) {
  if (!application_) return false;
  // Only the program's own registered windows (documents, conversions,
  // preferences) keep it running: a start window, a dialog or a detached
  // inspector going away with the application loses nothing of the user's.
  for (const auto &[id, window] : windows_) {
    // A registered window that is hidden does not count, nor does the one named by except, which
    // is typically still visible when this is asked.
    if (id != except && window != nullptr && window->get_visible()) return true;
  }
  return false;
}

// Returns as soon as the chooser is up; done gets the answer later, also when the user cancels.
void GtkUI::chooseSaveLocation(const ui::Chooser &chooser, const std::string &proposedName,
                               std::function<void(ui::ChooserAnswer)> done) {
  const std::string title = chooser.title.empty() ? std::string("Export") : chooser.title;
  ui::log("saveChooser", {{"folder", chooser.folder.value_or("")}, {"name", proposedName}});
  Glib::RefPtr<Gtk::FileChooserNative> native;
  Gtk::Window *parent = parentFor({});
  if (parent != nullptr) {
    native = Gtk::FileChooserNative::create(title, *parent, Gtk::FileChooser::Action::SAVE,
                                            chooser.prompt, "");
  } else {
    native =
        Gtk::FileChooserNative::create(title, Gtk::FileChooser::Action::SAVE, chooser.prompt, "");
  }
  native->set_modal(true);
  for (const auto &[name, patterns] : chooser.filters) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(name);
    for (const std::string &pattern : patterns) filter->add_pattern(pattern);
    native->add_filter(filter);
  }
  // Without a start folder GTK's chooser would start in the process's
  // working folder: a proposed name with a folder starts there, any other
  // in the user's documents folder (or home), as a desktop's panel does.
  const std::filesystem::path proposed(proposedName);
  std::optional<std::string> folder = chooser.folder;
  // An empty folder counts as none given, so the fallbacks below apply to it too.
  if (folder && folder->empty()) folder.reset();
  // Proposed as /tmp/a.pdf with no folder given, the chooser starts in /tmp and the name set below
  // is a.pdf. A plain a.pdf has no folder of its own and starts in the documents folder.
  if (!folder && proposed.is_absolute() && proposed.has_parent_path()) {
    folder = proposed.parent_path().string();
  }
  if (!folder) {
    // GLib returns null when no documents folder is configured, and a configured one may have been
    // deleted. Both cases end in the home folder.
    const char *documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    folder = documents != nullptr && std::filesystem::is_directory(documents) ? documents
                                                                              : g_get_home_dir();
  }
  if (folder) {
    try {
      native->set_current_folder(Gio::File::create_for_path(*folder));
    } catch (const Glib::Error &) {
      // A start folder that is gone: the chooser's own start.
    }
  }
  native->set_current_name(proposed.is_absolute() ? proposed.filename().string() : proposedName);
  // The handler's copy of native keeps the chooser alive after this function returns, as no other
  // reference to it is kept here.
  native->signal_response().connect([native, done](int response) {
    ui::ChooserAnswer answer;
    // The folder is filled in for a cancelled chooser too; only ok says whether the user accepted.
    if (auto folder = native->get_current_folder()) answer.folder = folder->get_path();
    if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
      answer.ok = true;
      // Without a file the answer is ok with no paths, so a receiver must not take the first path
      // for granted.
      if (auto file = native->get_file()) answer.paths.push_back(file->get_path());
    }
    ui::log("chooserAnswer", {{"ok", answer.ok}, {"paths", answer.paths}});
    native->hide();
    if (done) done(answer);
  });
  native->show();
}

// Answers with the desktop id of the chosen application, or with nothing when the dialog ends in
// any way other than OK or no application is selected.
void GtkUI::chooseApplication(const std::string &contentType,
                              std::function<void(std::optional<std::string>)> done) {
  ui::log("applicationChooser", {{"contentType", contentType}});
  Gtk::Window *parent = parentFor({});
  auto *dialog = parent != nullptr ? new Gtk::AppChooserDialog(contentType, *parent)
                                   : new Gtk::AppChooserDialog(contentType);
  dialog->set_modal(true);
  dialog->signal_response().connect([dialog, done](int response) {
    std::optional<std::string> chosen;
    if (response == static_cast<int>(Gtk::ResponseType::OK)) {
      if (auto info = dialog->get_app_info()) chosen = info->get_id();
    }
    ui::log("applicationChooserAnswer", {{"application", chosen.value_or("")}});
    dialog->hide();
    // Deleting at once would destroy the dialog inside its own signal, so that waits until the
    // loop is idle. The callback below runs before it.
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
    if (done) done(chosen);
  });
  dialog->show();
}

// Asynchronous like chooseSaveLocation, but it can return several paths or a folder, and it leaves
// the start to GTK when no folder is given.
void GtkUI::chooseFiles(const ui::Chooser &chooser, std::function<void(ui::ChooserAnswer)> done) {
  const std::string title = chooser.title.empty() ? std::string("Open") : chooser.title;
  ui::log("chooser", {{"title", title}, {"message", chooser.message}});
  Glib::RefPtr<Gtk::FileChooserNative> native;
  Gtk::Window *parent = parentFor({});
  const auto action = chooser.chooseFolders ? Gtk::FileChooser::Action::SELECT_FOLDER
                                            : Gtk::FileChooser::Action::OPEN;
  if (parent != nullptr) {
    native = Gtk::FileChooserNative::create(title, *parent, action, chooser.prompt, "");
  } else {
    native = Gtk::FileChooserNative::create(title, action, chooser.prompt, "");
  }
  native->set_modal(true);
  native->set_select_multiple(chooser.multiple);
  for (const auto &[name, patterns] : chooser.filters) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(name);
    for (const std::string &pattern : patterns) filter->add_pattern(pattern);
    native->add_filter(filter);
  }
  if (chooser.folder) {
    try {
      native->set_current_folder(Gio::File::create_for_path(*chooser.folder));
    } catch (const Glib::Error &) {
      // A start folder that is gone: the chooser's own start.
    }
  }
  // Copied out because chooser is only a reference and may be gone when the user answers.
  auto enabled = chooser.enabled;
  native->signal_response().connect([native, enabled, done](int response) {
    ui::ChooserAnswer answer;
    if (auto folder = native->get_current_folder()) answer.folder = folder->get_path();
    if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
      answer.ok = true;
      // The list belongs to the caller, as does each item taken from it, so both are unreferenced
      // below.
      GListModel *files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(native->gobj()));
      const guint count = g_list_model_get_n_items(files);
      for (guint index = 0; index < count; ++index) {
        GFile *file = G_FILE(g_list_model_get_item(files, index));
        // A file without a local path, such as one on some remote locations, gives null and is
        // left out. An accepted answer can thus hold fewer paths than were selected, or none.
        if (char *path = g_file_get_path(file)) {
          // The filter goes by name; the choice goes by content.
          if (!enabled || enabled(path)) answer.paths.push_back(path);
          g_free(path);
        }
        g_object_unref(file);
      }
      g_object_unref(files);
    }
    ui::log("chooserAnswer", {{"ok", answer.ok}, {"paths", answer.paths}});
    native->hide();
    if (done) done(answer);
  });
  native->show();
}

// Blocks in a nested loop like runAlert, so the dialog can live on the stack and the handler can
// use locals by reference.
std::optional<size_t> GtkUI::runDropDownPrompt(const ui::DropDownPrompt &prompt) {
  ui::log("prompt", {{"message", prompt.message}, {"choices", prompt.choices}});
  Gtk::MessageDialog dialog(prompt.message, false, Gtk::MessageType::QUESTION,
                            Gtk::ButtonsType::NONE, true);
  if (Gtk::Window *parent = parentFor({})) dialog.set_transient_for(*parent);
  if (!prompt.informative.empty()) dialog.set_secondary_text(prompt.informative);
  std::vector<Glib::ustring> strings(prompt.choices.begin(), prompt.choices.end());
  auto *dropDown = Gtk::make_managed<Gtk::DropDown>(strings);
  dropDown->set_selected(static_cast<guint>(prompt.selected));
  dialog.get_message_area()->append(*dropDown);
  // Added in the order they appear, while the response numbers carry the meaning: Continue is
  // kFirstButton and the default, though it is added second.
  dialog.add_button("Cancel", static_cast<int>(ui::kSecondButton));
  dialog.add_button("Continue", static_cast<int>(ui::kFirstButton));
  dialog.set_default_response(static_cast<int>(ui::kFirstButton));
  auto loop = Glib::MainLoop::create();
  // Stays empty unless Continue is pressed, so cancelling and closing the dialog give the same
  // result.
  std::optional<size_t> choice;
  dialog.signal_response().connect([&](int response) {
    if (response == static_cast<int>(ui::kFirstButton)) choice = dropDown->get_selected();
    loop->quit();
  });
  dialog.show();
  loop->run();
  dialog.hide();
  // The log writes -1 for no choice, which no index can be.
  ui::log("promptAnswer", {{"choice", choice ? static_cast<int64_t>(*choice) : int64_t{-1}}});
  return choice;
}

void GtkUI::beginProgress(const std::string &id, const std::string &title,
                          const ui::WindowId &window) {
  ui::log("progressBegin", {{"id", id}, {"title", title}, {"window", window}});
  Progress progress;
  progress.window = std::make_unique<Gtk::Window>();
  progress.window->set_title(title);
  progress.window->set_modal(true);
  // The user gets no close button: the window goes when endProgress is called with its id, or when
  // its entry is replaced.
  progress.window->set_deletable(false);
  if (Gtk::Window *parent = parentFor(window)) progress.window->set_transient_for(*parent);
  auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  box->set_margin(16);
  // The label and the bar are owned by the window they end up in, so the pointers kept in the
  // entry are good for as long as that entry is.
  progress.label = Gtk::make_managed<Gtk::Label>(title);
  progress.bar = Gtk::make_managed<Gtk::ProgressBar>();
  progress.bar->set_size_request(320, -1);
  box->append(*progress.label);
  box->append(*progress.bar);
  progress.window->set_child(*box);
  progress.window->show();
  // Beginning again under an id already in use replaces the entry and destroys the earlier window
  // with it.
  progress_[id] = std::move(progress);
}

// An id that was never begun, or has already ended, is logged and otherwise ignored, so late
// updates do no harm.
void GtkUI::updateProgress(const std::string &id, std::optional<double> percent,
                           const std::string &text) {
  ui::LogFields fields = {{"id", id}, {"text", text}};
  if (percent) fields.emplace_back("percent", *percent);
  ui::log("progress", fields);
  const auto found = progress_.find(id);
  if (found == progress_.end()) return;
  found->second.label->set_text(text);
  if (percent) {
    // Percent runs from 0 to 100 and the bar from 0 to 1: 45 becomes 0.45, and 130 is held at 1.
    // Without a percent the bar only pulses to show activity.
    found->second.bar->set_fraction(std::clamp(*percent / 100.0, 0.0, 1.0));
  } else {
    found->second.bar->pulse();
  }
}

void GtkUI::endProgress(const std::string &id) {
  ui::log("progressEnd", {{"id", id}});
  // Erasing the entry destroys its window; an unknown id changes nothing.
  progress_.erase(id);
}

void GtkUI::showOverlayNotice(const ui::WindowId &window, const std::string &text) {
  ui::log("notice", {{"window", window}, {"text", text}});
  auto *notice = new Gtk::Window();
  notice->set_decorated(false);
  if (Gtk::Window *parent = parentFor(window)) notice->set_transient_for(*parent);
  auto *label = Gtk::make_managed<Gtk::Label>(text);
  label->set_margin(12);
  notice->set_child(*label);
  notice->show();
  // Nothing else keeps the notice, so this timer is its owner and deletes it after three seconds.
  // It captures only the notice and does not need this object.
  Glib::signal_timeout().connect_once([notice] { delete notice; }, 3000);
}

// False covers both a refused launch and a thrown error, so no exception for a bad address or a
// missing handler reaches the caller.
bool GtkUI::openURI(const std::string &uri) {
  ui::log("openURI", {{"uri", uri}});
  try {
    return Gio::AppInfo::launch_default_for_uri(uri);
  } catch (const Glib::Error &) {
    return false;
  }
}

void GtkUI::reveal(const std::string &path) {
  ui::log("reveal", {{"path", path}});
  ardix::platform::RevealInFileManager(path);
}

void GtkUI::setClipboardText(const std::string &text) {
  // The copy is what clipboardText returns when there is no display to ask.
  clipboard_ = text;
  if (auto display = Gdk::Display::get_default()) display->get_clipboard()->set_text(text);
}

// With a display, its clipboard is asked rather than the kept copy, because another program may
// have replaced the content since.
std::optional<std::string> GtkUI::clipboardText() {
  auto display = Gdk::Display::get_default();
  if (!display) return clipboard_;
  auto clipboard = display->get_clipboard();
  // The read is asynchronous, so a nested loop waits for it. Other events run meanwhile, and
  // callers must allow for being entered again.
  auto loop = Glib::MainLoop::create();
  std::optional<std::string> text;
  clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult> &result) {
    try {
      text = clipboard->read_text_finish(result);
    } catch (const Glib::Error &) {
      // A clipboard that holds no text, or cannot be read, comes back as no value, which differs
      // from an empty string.
      text.reset();
    }
    loop->quit();
  });
  loop->run();
  return text;
}

bool GtkUI::readsModifiers() {
  auto display = Gdk::Display::get_default();
  // GDK reads the keyboard's state at any moment only on X11.
  return display && std::string(G_OBJECT_TYPE_NAME(display->gobj())) == "GdkX11Display";
}

// No modifiers held and a state that cannot be read give the same result; readsModifiers tells
// them apart.
ui::Modifiers GtkUI::modifiers() {
  ui::Modifiers held;
  if (!readsModifiers()) return held;
  // The display needs no test of its own here, as readsModifiers is true only when there is one.
  auto seat = Gdk::Display::get_default()->get_default_seat();
  if (!seat) return held;
  auto keyboard = seat->get_keyboard();
  if (!keyboard) return held;
  const Gdk::ModifierType state = keyboard->get_modifier_state();
  held.shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
  held.control = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  held.alt = (state & Gdk::ModifierType::ALT_MASK) == Gdk::ModifierType::ALT_MASK;
  return held;
}

void GtkUI::showAbout(const std::string &title, const std::string &version) {
  ui::log("window", {{"title", title}, {"version", version}});
  // Made on the first call and used again afterwards. Hiding on close, set below, is what keeps it
  // usable for the next one.
  if (!about_) about_ = std::make_unique<Gtk::AboutDialog>();
  // Takes what follows the first space: "About Name" gives "Name". With no space, find returns
  // npos, adding 1 wraps to 0, and the whole title is used.
  about_->set_program_name(title.substr(title.find(' ') + 1));
  about_->set_version(version);
  about_->set_title(title);
  about_->set_hide_on_close(true);
  if (Gtk::Window *parent = parentFor({})) about_->set_transient_for(*parent);
  about_->present();
}

namespace {

// The conversion window on GTK: a header bar without title buttons (no
// close, minimise or maximise), a fixed size, the icon, the status line,
// the bar and the button. It does not float above other windows: GTK 4
// gives a window no level of its own, the window manager stacks it.
class GtkConversionWindow : public ui::ConversionWindow {
 public:
  // Registers itself with the owner under its id, and close() takes that back. The owner must
  // therefore outlive this window.
  GtkConversionWindow(GtkUI &owner, Glib::RefPtr<Gtk::Application> application, ui::WindowId id,
                      std::function<void()> clicked)
      : owner_(owner), application_(std::move(application)), id_(std::move(id)) {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_resizable(false);
    // With no title buttons and no close button, the user acts through the one button, whose
    // meaning is up to the callback.
    window_->set_deletable(false);
    auto *header = Gtk::make_managed<Gtk::HeaderBar>();
    header->set_show_title_buttons(false);
    window_->set_titlebar(*header);
    auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 16);
    box->set_margin(20);
    auto *icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("ardix");
    icon->set_pixel_size(64);
    box->append(*icon);
    auto *column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    label_ = Gtk::make_managed<Gtk::Label>();
    label_->set_xalign(0);
    label_->set_size_request(320, -1);
    bar_ = Gtk::make_managed<Gtk::ProgressBar>();
    button_ = Gtk::make_managed<Gtk::Button>("Cancel");
    button_->set_halign(Gtk::Align::END);
    button_->signal_clicked().connect([clicked] {
      if (clicked) clicked();
    });
    column->append(*label_);
    column->append(*bar_);
    column->append(*button_);
    box->append(*column);
    window_->set_child(*box);
    owner_.registerWindow(id_, window_.get());
  }
  // Closing first takes the plain pointer out of the owner's map before window_ is destroyed.
  // After an explicit close() this does nothing.
  ~GtkConversionWindow() override { close(); }

  ui::WindowId id() const override { return id_; }
  void setTitle(const std::string &title) override {
    ui::log("conversionWindow", {{"window", id_}, {"title", title}});
    window_->set_title(title);
  }
  void setStatus(const std::string &text) override {
    ui::log("conversionWindow", {{"window", id_}, {"status", text}});
    label_->set_text(text);
  }
  // Clamped like the progress windows' bar, but not logged, unlike the title, status and button
  // changes.
  void setProgress(double percent) override {
    bar_->set_fraction(std::clamp(percent / 100.0, 0.0, 1.0));
  }
  void setButtonTitle(const std::string &title) override {
    ui::log("conversionWindow", {{"window", id_}, {"button", title}});
    button_->set_label(title);
  }
  void show() override {
    ui::log("window", {{"title", std::string(window_->get_title())}, {"window", id_}});
    // Joining the application makes this window count among its windows, so it can be the active
    // one that dialogs take as parent.
    if (application_) application_->add_window(*window_);
    window_->present();
  }
  bool isShown() const override { return window_ && window_->get_visible(); }
  void close() override {
    // The flag lets close() be called by the user of the window and again by the destructor, with
    // a single log entry and one unregistering.
    if (closed_) return;
    closed_ = true;
    ui::log("conversionWindow", {{"window", id_}, {"closed", true}});
    owner_.registerWindow(id_, nullptr);
    window_->hide();
    if (application_) application_->remove_window(*window_);
  }

 private:
  GtkUI &owner_;
  Glib::RefPtr<Gtk::Application> application_;
  ui::WindowId id_;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Label *label_ = nullptr;
  Gtk::ProgressBar *bar_ = nullptr;
  Gtk::Button *button_ = nullptr;
  bool closed_ = false;
};

// Counts for the whole process and is never reset, so no two conversion windows share an id. It is
// raised before use, so the first is conversion-1.
int64_t gConversionWindowNumber = 0;

}  // namespace

std::unique_ptr<ui::ConversionWindow> GtkUI::makeConversionWindow(
    std::function<void()> buttonClicked) {
  return std::make_unique<GtkConversionWindow>(
      *this, application_, "conversion-" + std::to_string(++gConversionWindowNumber),
      std::move(buttonClicked));
}

std::unique_ptr<ui::DocumentWindow> GtkUI::makeDocumentWindow(
    ui::DocumentWindowDelegate &delegate) {
  return makeGtkDocumentWindow(*this, application_, delegate);
}

// The parent may be null, when neither the given window nor an active one is found; the same holds
// for the two presenters below.
std::unique_ptr<GlyphEditorView> GtkUI::makeGlyphEditorView(
    std::shared_ptr<GlyphEditorViewController> controller, const ui::WindowId &window) {
  return makeGtkGlyphEditorView(std::move(controller), parentFor(window));
}

bool GtkUI::presentExportSheet(std::shared_ptr<ExportViewController> controller,
                               const ui::WindowId &window) {
  // The presenter gives nothing back to this method, so the true that follows means the request
  // was handed on, not that the user finished the export.
  presentGtkExportSheet(std::move(controller), parentFor(window));
  return true;
}

bool GtkUI::presentEventLog(std::shared_ptr<EventLogViewController> controller,
                            const ui::WindowId &window) {
  presentGtkEventLog(std::move(controller), parentFor(window));
  return true;
}

}  // namespace desktop
