#pragma once

// The end-user agreement, shown modally at the first launch before the
// start window, the notices and anything handed to the application: "Agree"
// sets the flag (in the secondary settings) and start-up goes on;
// "Disagree" ends the application; "Save…" and "Print…" open the bundled
// agreement with the default HTML application. A flag that is true in the
// standard or the secondary settings skips the window, as does a run
// without windows (the flag is then left alone). The simple form has one
// button, "Continue".

#include <functional>
#include <optional>
#include <string>

class AgreementViewController {
 public:
  enum class Outcome { running, agreed, disagreed };

  std::optional<std::string> htmlFilePath;
  std::optional<std::string> descriptionString;
  std::optional<std::string> agreeTitle;
  std::optional<std::string> disagreeTitle;
  std::optional<std::string> saveTitle;
  std::optional<std::string> printTitle;
  bool isSimpleContinue = false;
  std::optional<std::string> prefKey;
  std::optional<double> contentHeight;

  // The simple form's agree title ("Continue" unless one is given).
  void applySimpleContinue();
  // The agree button's title: agreeTitle or "Agree".
  std::string agreeButtonTitle() const { return agreeTitle.value_or("Agree"); }
  // Which buttons show: Disagree, Save and Print only in the full form.
  bool showsSecondaryButtons() const { return !isSimpleContinue; }
  // The agreement text as Pango markup (the HTML file converted).
  std::string markup() const;
  std::string productName() const;

  void agree();
  void disagree();
  // Save and Print: the file in the default HTML application.
  void openDocument();

  Outcome outcome() const { return outcome_; }
  // Called when the modal run ends (either answer).
  void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

 private:
  Outcome outcome_ = Outcome::running;
  std::function<void()> onEnd_;
};

namespace AgreementController {

// The bundled agreement "EULA.html" (none when the resources lack it).
std::optional<std::string> resourcePath(const std::string &name);
// Shows the agreement unless the flag is set; returns false only when the
// user disagreed.
bool show(const std::string &key, const std::string &resourceName, bool isSimpleContinue,
          const std::optional<std::string> &description, const std::optional<double> &height);

}  // namespace AgreementController
