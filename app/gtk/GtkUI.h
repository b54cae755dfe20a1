#pragma once

// The UI on GTK 4: message dialogs for alerts (a sheet is a modal dialog
// transient for its window), native file choosers, a drop-down dialog,
// progress windows, notices, the desktop's URI handlers and the clipboard.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/TopLevelWindows.h"
#include "app/ui/UI.h"

namespace desktop {

class GtkUI : public ui::UI {
 public:
  explicit GtkUI(Glib::RefPtr<Gtk::Application> application);

  ui::AlertAnswer runAlert(const ui::Alert &alert) override;
  void beginSheet(const ui::Alert &alert, const ui::WindowId &window,
                  std::function<void(ui::AlertAnswer)> done) override;
  std::shared_ptr<ui::SheetControl> beginControlledSheet(
      const ui::Alert &alert, const ui::WindowId &window,
      std::function<void(ui::AlertAnswer)> done) override;
  void chooseSaveLocation(const ui::Chooser &chooser, const std::string &proposedName,
                          std::function<void(ui::ChooserAnswer)> done) override;
  bool isApplicationActive() override;
  bool hasOtherWindowsOnScreen(const ui::WindowId &except) override;
  void chooseApplication(const std::string &contentType,
                         std::function<void(std::optional<std::string>)> done) override;
  void chooseFiles(const ui::Chooser &chooser,
                   std::function<void(ui::ChooserAnswer)> done) override;
  std::optional<size_t> runDropDownPrompt(const ui::DropDownPrompt &prompt) override;
  void beginProgress(const std::string &id, const std::string &title,
                     const ui::WindowId &window) override;
  void updateProgress(const std::string &id, std::optional<double> percent,
                      const std::string &text) override;
  void endProgress(const std::string &id) override;
  void showOverlayNotice(const ui::WindowId &window, const std::string &text) override;
  bool openURI(const std::string &uri) override;
  void reveal(const std::string &path) override;
  void setClipboardText(const std::string &text) override;
  std::optional<std::string> clipboardText() override;
  ui::Modifiers modifiers() override;
  bool readsModifiers() override;
  std::string labelColour() override;
  void showAbout(const std::string &title, const std::string &version) override;
  std::unique_ptr<ui::ConversionWindow> makeConversionWindow(
      std::function<void()> buttonClicked) override;
  std::unique_ptr<ui::DocumentWindow> makeDocumentWindow(
      ui::DocumentWindowDelegate &delegate) override;
  std::unique_ptr<GlyphEditorView> makeGlyphEditorView(
      std::shared_ptr<GlyphEditorViewController> controller, const ui::WindowId &window) override;
  bool presentExportSheet(std::shared_ptr<ExportViewController> controller,
                          const ui::WindowId &window) override;
  bool presentEventLog(std::shared_ptr<EventLogViewController> controller,
                       const ui::WindowId &window) override;

  // Windows the controllers name, for sheets; several may share one
  // top-level window (document tabs).
  void registerWindow(const ui::WindowId &id, Gtk::Window *window);
  // The named window's tab became the one its top-level window shows; the
  // observers hear of it.
  void windowShown(const ui::WindowId &id);
  void addShownObserver(std::function<void()> observer);
  // The name of the application's active window, for tabs the tab shown
  // ("" for none or unnamed).
  ui::WindowId activeWindowId() const;
  // Whether the window of that name has the focus (and, in tabs, shows).
  bool isWindowActive(const ui::WindowId &id) const;
  // The application's menu, shown by the menu button of the document
  // windows' header bars.
  void setWindowMenu(Glib::RefPtr<Gio::MenuModel> menu) { windowMenu_ = std::move(menu); }
  const Glib::RefPtr<Gio::MenuModel> &windowMenu() const { return windowMenu_; }
  // The window the user works in among those `accept` takes: the active
  // window's shown tab, else the one shown or activated last.
  ui::WindowId frontWindow(const std::function<bool(const ui::WindowId &)> &accept) const;

 private:
  Gtk::Window *parentFor(const ui::WindowId &window);
  // Builds the dialog; answer receives the response when a button is chosen.
  Gtk::MessageDialog *makeDialog(const ui::Alert &alert, Gtk::Window *parent, Gtk::Entry **field);

  struct Progress {
    std::unique_ptr<Gtk::Window> window;
    Gtk::ProgressBar *bar = nullptr;
    Gtk::Label *label = nullptr;
  };

  Glib::RefPtr<Gtk::Application> application_;
  std::map<ui::WindowId, Gtk::Window *> windows_;
  ui::TopLevelWindows topLevels_;
  std::vector<std::function<void()>> shownObservers_;
  Glib::RefPtr<Gio::MenuModel> windowMenu_;
  std::map<std::string, Progress> progress_;
  std::unique_ptr<Gtk::AboutDialog> about_;
  std::optional<std::string> clipboard_;
};

}  // namespace desktop
