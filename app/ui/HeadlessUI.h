#pragma once

// The UI without a display: every alert, chooser and prompt is written as
// one JSON line to the error stream (and the UI log) and answered at once,
// from the scripted answers when there are any left, else with the first
// button (choosers and prompts: cancel). Scripted answers are JSON objects,
// one per line of the file ARDIX_UI_ANSWERS, used in order:
//   {"button": "Cancel"} or {"response": 1001}, optionally "text" for an
//   alert's text field; {"paths": [...]} for a chooser ({"cancel": true}
//   cancels); {"choice": 2} for a drop-down prompt; {"application":
//   "org.example.Viewer.desktop"} for an application chooser.

#include <deque>
#include <mutex>
#include <ostream>
#include <string>

#include "app/ui/UI.h"
#include "app/ui/UILog.h"

namespace ui {

class HeadlessUI : public UI {
 public:
  // errors receives the request lines; answers are JSON objects as above.
  HeadlessUI(std::ostream &errors, std::deque<std::string> answers, Modifiers modifiers = {});
  // Reads the answers from ARDIX_UI_ANSWERS (none when unset or unreadable).
  static std::shared_ptr<HeadlessUI> fromEnvironment(std::ostream &errors);

  AlertAnswer runAlert(const Alert &alert) override;
  void beginSheet(const Alert &alert, const WindowId &window,
                  std::function<void(AlertAnswer)> done) override;
  void chooseFiles(const Chooser &chooser, std::function<void(ChooserAnswer)> done) override;
  void chooseApplication(const std::string &contentType,
                         std::function<void(std::optional<std::string>)> done) override;
  std::optional<size_t> runDropDownPrompt(const DropDownPrompt &prompt) override;
  void beginProgress(const std::string &id, const std::string &title,
                     const WindowId &window) override;
  void updateProgress(const std::string &id, std::optional<double> percent,
                      const std::string &text) override;
  void endProgress(const std::string &id) override;
  void showOverlayNotice(const WindowId &window, const std::string &text) override;
  bool openURI(const std::string &uri) override;
  void reveal(const std::string &path) override;
  void setClipboardText(const std::string &text) override;
  std::optional<std::string> clipboardText() override;
  Modifiers modifiers() override { return modifiers_; }
  bool readsModifiers() override { return false; }
  void showAbout(const std::string &title, const std::string &version) override;
  std::string scriptedAnswer(const std::string &event, const LogFields &fields,
                             const std::function<bool(const std::string &)> &accepts) override;

  // How many scripted answers are left.
  size_t answersLeft() const;

 private:
  // Writes the request line and takes the next scripted answer ("" when none).
  std::string request(const std::string &event, const LogFields &fields);
  AlertAnswer answerAlert(const Alert &alert, const WindowId &window);

  std::ostream &errors_;
  mutable std::mutex mutex_;
  std::deque<std::string> answers_;
  Modifiers modifiers_;
  std::optional<std::string> clipboard_;
};

}  // namespace ui
