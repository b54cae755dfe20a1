/*
 * Builds one ui::Alert from the caller's texts, hands it to the current UI as a sheet or a modal
 * run, and passes the response to the completion. The support variant wraps the caller's
 * completion and takes the same path.
 */
#include "app/shell/Alerts.h"

#include "app/start/HelpActions.h"
#include "platform/dispatch/MainQueue.h"

namespace {

constexpr const char *kContinue = "Continue";
constexpr const char *kContactSupport = "Contact Norvane Support\u2026";

}  // namespace

// Inserted text is not scanned again, so a "%@" inside an argument stays literal. Placeholders
// beyond the arguments stay as written, and surplus arguments are ignored.
std::string formatText(const std::string &format, std::initializer_list<std::string> arguments) {
  std::string text;
  auto argument = arguments.begin();
  for (size_t index = 0; index < format.size(); ++index) {
    if (format.compare(index, 2, "%@") == 0 && argument != arguments.end()) {
      text += *argument++;
      ++index;
    } else {
      text += format[index];
    }
  }
  return text;
}

void showAlert(ui::AlertStyle style, const std::string &message, const std::string &informative,
               const std::optional<ui::WindowId> &window,
               const std::optional<std::string> &secondButton,
               const std::optional<std::string> &helpAnchor, AlertCompletion completion) {
  ui::Alert alert;
  alert.style = style;
  alert.message = message;
  alert.informative = informative;
  alert.buttons.push_back(kContinue);
  if (secondButton) alert.buttons.push_back(*secondButton);
  alert.helpAnchor = helpAnchor;
  // An empty window id counts as no window.
  if (window && !window->empty()) {
    ui::current().beginSheet(alert, *window, [completion](ui::AlertAnswer answer) {
      if (completion) completion(answer.response);
    });
    return;
  }
  // Captures copies, since a queued run can outlive this call's parameters.
  auto run = [alert, completion] {
    const ui::AlertAnswer answer = ui::current().runAlert(alert);
    if (completion) completion(answer.response);
  };
  // Run directly, the completion finishes before showAlert returns; AppDelegate::openFile depends
  // on that when it reads its by-reference local afterwards.
  if (ardix::platform::MainQueue::isMainThread()) {
    run();
  } else {
    ardix::platform::MainQueue::runAsync(run);
  }
}

void showAlertWithSupportButton(const std::string &message, const std::string &informative,
                                const std::optional<std::string> &problemDescription,
                                const std::optional<ui::WindowId> &window,
                                const std::optional<std::string> &helpAnchor,
                                AlertCompletion completion) {
  showAlert(ui::AlertStyle::warning, message, informative, window, std::string(kContactSupport),
            helpAnchor, [problemDescription, completion](int64_t response) {
              // The support request comes first, then the caller's completion.
              if (response == ui::kSecondButton) AppSupport::contactSupport(problemDescription);
              if (completion) completion(response);
            });
}
