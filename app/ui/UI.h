#pragma once

// What the application's controllers ask of the desktop: alerts, file
// choosers, progress sheets, a drop-down prompt, an overlay notice, opening
// a URI, revealing a file and the clipboard. The controllers hold no toolkit
// types; app/gtk/ answers these with widgets, HeadlessUI with JSON lines.
// Everything here is called on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/UILog.h"

class EventLogViewController;
class ExportViewController;
class GlyphEditorView;
class GlyphEditorViewController;

namespace ui {

// The platform's alert styles.
enum class AlertStyle { warning = 0, informational = 1, critical = 2 };

// Modal responses: the first button answers 1000, the second 1001, ...
inline constexpr int64_t kFirstButton = 1000;
inline constexpr int64_t kSecondButton = 1001;

// A window the controllers name (a document or conversion window); empty
// for none. Sheets are shown on it.
using WindowId = std::string;

struct Alert {
  AlertStyle style = AlertStyle::warning;
  std::string message;
  std::string informative;
  std::vector<std::string> buttons;  // at least one
  // Shows a help button that asks helpRequested with the anchor.
  std::optional<std::string> helpAnchor;
  // An editable text field below the texts, of this width in points.
  std::optional<double> textFieldWidth;
  // The text field hides what is typed (a password). Without a display such
  // an alert counts as a prompt: unscripted, it is cancelled (last button).
  bool secureTextField = false;
  // Shows the check box that asks not to be asked again.
  bool showsSuppressionButton = false;
  // A line of text below the informative text that its owner may change.
  std::optional<std::string> accessoryText;
  // The key that answers each button, by the buttons' order: one character
  // pressed alone, kEscapeKey, or empty for none.
  std::vector<std::string> keyEquivalents;
};

// The key equivalent of the button that Escape (closing the alert) answers.
inline constexpr const char *kEscapeKey = "\x1b";

// The answer of an alert closed without a button: the button whose key is
// Escape, else its "Cancel" button, else the first.
int64_t closedResponse(const Alert &alert);

// The button a pressed key answers, when one has that key equivalent.
std::optional<int64_t> responseForKey(const Alert &alert, const std::string &key);

struct AlertAnswer {
  int64_t response = kFirstButton;
  std::string text;         // the text field's contents
  bool suppressed = false;  // the suppression check box was ticked
};

// The answer of a sheet its owner ended (no button was pressed).
inline constexpr int64_t kSheetStopped = -1000;

// A sheet shown through beginControlledSheet: its owner may change the
// accessory text and end it (its completion then gets kSheetStopped).
class SheetControl {
 public:
  virtual ~SheetControl() = default;
  virtual void setAccessoryText(const std::string &text) = 0;
  // Whether the suppression check box is ticked now.
  virtual bool suppressionChecked() const { return false; }
  virtual void end() = 0;
};

struct Chooser {
  std::string title;
  std::string message;
  std::string prompt;                 // the default button's title; empty: the toolkit's own
  std::optional<std::string> folder;  // the folder it starts in
  bool multiple = true;
  bool chooseFolders = false;
  // Which files can be chosen (folders always can be entered).
  std::function<bool(const std::string &path)> enabled;
  // The document types' names and file name patterns for the filter.
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

struct ChooserAnswer {
  bool ok = false;
  std::vector<std::string> paths;
  std::optional<std::string> folder;  // the folder it ended in
};

struct DropDownPrompt {
  std::string message;
  std::string informative;
  std::vector<std::string> choices;
  size_t selected = 0;
};

// The keyboard modifiers held now, where the toolkit can read them.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// A conversion window: the application's icon, a status line, a progress
// bar and one button (Cancel, then Close), titled by its controller. It has
// no close, minimise or resize controls; the controller closes it.
class ConversionWindow {
 public:
  virtual ~ConversionWindow() = default;
  // The name sheets of this window are shown on.
  virtual WindowId id() const = 0;
  virtual void setTitle(const std::string &title) = 0;
  virtual void setStatus(const std::string &text) = 0;
  virtual void setProgress(double percent) = 0;
  virtual void setButtonTitle(const std::string &title) = 0;
  virtual void show() = 0;
  // Whether it is on screen (a window only logged never is).
  virtual bool isShown() const = 0;
  virtual void close() = 0;
};

class DocumentWindow;
class DocumentWindowDelegate;

class UI {
 public:
  virtual ~UI() = default;

  // Runs the alert until a button is chosen (the main loop keeps running).
  virtual AlertAnswer runAlert(const Alert &alert) = 0;
  // Shows the alert as a sheet of window and returns; done gets the answer.
  virtual void beginSheet(const Alert &alert, const WindowId &window,
                          std::function<void(AlertAnswer)> done) = 0;
  // Shows the alert as a sheet its owner can update and end. By default a
  // sheet of beginSheet whose updates are only logged.
  virtual std::shared_ptr<SheetControl> beginControlledSheet(const Alert &alert,
                                                             const WindowId &window,
                                                             std::function<void(AlertAnswer)> done);
  // Asks for a place to save: the chooser's folder and the proposed name;
  // the answer's one path is the name chosen. By default the open chooser's
  // scripted answer.
  virtual void chooseSaveLocation(const Chooser &chooser, const std::string &proposedName,
                                  std::function<void(ChooserAnswer)> done);
  // Whether a window of the application has the focus (true without
  // windows).
  virtual bool isApplicationActive() { return true; }
  // Whether a window of the application other than except is on screen
  // (false without windows).
  virtual bool hasOtherWindowsOnScreen(const WindowId &except) {
    (void)except;
    return false;
  }
  // Shows an open chooser and returns; done gets the answer.
  virtual void chooseFiles(const Chooser &chooser, std::function<void(ChooserAnswer)> done) = 0;
  // Asks for an application that opens files of the content type and gives
  // its desktop ID; none when cancelled. By default it is only logged and
  // cancelled.
  virtual void chooseApplication(const std::string &contentType,
                                 std::function<void(std::optional<std::string>)> done);
  // Asks for one of the choices; none when cancelled.
  virtual std::optional<size_t> runDropDownPrompt(const DropDownPrompt &prompt) = 0;

  // A progress sheet on a window: begun, updated (percent none: indefinite)
  // and ended by its id.
  virtual void beginProgress(const std::string &id, const std::string &title,
                             const WindowId &window) = 0;
  virtual void updateProgress(const std::string &id, std::optional<double> percent,
                              const std::string &text) = 0;
  virtual void endProgress(const std::string &id) = 0;

  // A short notice over a window that goes away by itself.
  virtual void showOverlayNotice(const WindowId &window, const std::string &text) = 0;

  // Opens a URI with the desktop's handler; false when none took it.
  virtual bool openURI(const std::string &uri) = 0;
  // Shows the file in the file manager.
  virtual void reveal(const std::string &path) = 0;

  virtual void setClipboardText(const std::string &text) = 0;
  virtual std::optional<std::string> clipboardText() = 0;

  virtual Modifiers modifiers() = 0;
  // Whether modifiers() reads a real keyboard.
  virtual bool readsModifiers() = 0;

  // The theme's label text colour as "#RRGGBB": descriptions built as
  // markup carry it, so that they read on light and dark themes.
  virtual std::string labelColour() { return "#000000"; }

  // The application's About window, titled `title` ("About Ardix").
  virtual void showAbout(const std::string &title, const std::string &version) = 0;

  // A new conversion window; buttonClicked runs on the main thread when its
  // button is pressed. By default a window that only writes to the UI log.
  virtual std::unique_ptr<ConversionWindow> makeConversionWindow(
      std::function<void()> buttonClicked);
  // A new document window reporting to the delegate. By default a window
  // that only writes to the UI log and closes itself once loaded.
  virtual std::unique_ptr<DocumentWindow> makeDocumentWindow(DocumentWindowDelegate &delegate);

  // The glyph editor's sheet on window, reporting to the controller, which
  // it keeps alive while shown. Null by default: there is no display, and
  // the editor runs without one (scripted answers).
  virtual std::unique_ptr<GlyphEditorView> makeGlyphEditorView(
      std::shared_ptr<GlyphEditorViewController> controller, const WindowId &window);
  // Shows the event-log sheet on window, reporting to the controller (kept
  // alive while shown), and returns. False by default: there is no display,
  // and the sheet runs without one (scripted answers).
  virtual bool presentEventLog(std::shared_ptr<EventLogViewController> controller,
                               const WindowId &window);
  // Shows the export sheet on window (kept alive while shown) and returns.
  // False by default: there is no display, and the sheet is only logged.
  virtual bool presentExportSheet(std::shared_ptr<ExportViewController> controller,
                                  const WindowId &window);
  // The next scripted answer of a request that is no alert, written to the
  // UI log as `event` with `fields` first; "" when none is left, when the
  // next one is not for this request (`accepts`, given the line, says no;
  // it stays for the next request) or the UI has no scripted answers.
  virtual std::string scriptedAnswer(const std::string &event, const LogFields &fields,
                                     const std::function<bool(const std::string &)> &accepts);
};

// The UI the application runs on; HeadlessUI until start-up sets another.
UI &current();
void setCurrent(std::shared_ptr<UI> ui);

// Called by a UI when the help button of an alert with an anchor is
// pressed; set by the shell (help pages).
using HelpRequest = std::function<bool(const std::string &anchor)>;
void setHelpRequestHandler(HelpRequest handler);
bool requestHelp(const std::string &anchor);

}  // namespace ui
