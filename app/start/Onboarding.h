#pragma once

// One-time hint pages. OnboardingViewController is a general page (title,
// subtitle, a description that may hold links, an optional Help button, a
// "do not show again" box and a close action); its description comes from
// a short HTML text, converted to Pango markup: GTK 4 reads no HTML into
// text (only a web view would, and none is used), and the markup keeps
// what such a short text uses. SavePathPrefsOnboardingVC
// is the sheet about where exports are saved, shown once per user.

#include <functional>
#include <optional>
#include <string>

#include "app/ui/OnboardingPageView.h"

class OnboardingViewController : public ui::OnboardingPageDelegate {
 public:
  std::optional<std::string> titleValue;
  std::optional<std::string> subtitleValue;
  std::optional<std::string> descriptionValue;  // Pango markup
  std::optional<std::string> buttonUrl;
  std::optional<std::string> prefKey;
  bool dontShowAgain = false;  // the box's state

  bool helpButtonHidden() const { return !buttonUrl; }
  // Takes the page away; with the box on and a key, sets the key to true in
  // the standard settings.
  void close();
  void help();
  // A link of the description: own-scheme commands run here (those web
  // content may run); any other link is opened by the desktop. True when
  // handled.
  bool clickedOnLink(const std::string &url);
  void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

  // What a view shows of the page (the Help button only with a help page).
  ui::OnboardingPage content() const;
  // The view's buttons, links and box.
  void onboardingHelpClicked() override { help(); }
  void onboardingLinkClicked(const std::string &url) override { clickedOnLink(url); }
  void onboardingCloseClicked(bool dontShowAgainChecked) override {
    dontShowAgain = dontShowAgainChecked;
    close();
  }

  // The description: the HTML converted, in Helvetica at 10 points in the
  // label colour (#RRGGBB); the page centres it.
  static std::string descriptionFromHTML(const std::string &html,
                                         const std::string &labelColour = "#000000");
  // HTML to Pango markup: paragraphs and line breaks, <b>/<strong>,
  // <i>/<em>, <u>, headings, lists (bullets and numbers), <a href>,
  // entities; the head, styles and scripts and every other tag are left
  // out. The result is always well-formed markup.
  static std::string markupFromHTML(const std::string &html);

 private:
  std::function<void()> onClose_;
};

namespace SavePathPrefsOnboardingVC {

inline constexpr const char *kShownKey = "onboarding_pref_savepath";

// Shows the sheet through `present` unless the onboarding settings say it
// was shown; marks it shown at once. True when shown.
bool presentIfNeeded(const std::function<void()> &present);
// The sheet itself, on the window (modal without one): "Continue" ends
// it and runs `then`; "About" opens the documentation page and leaves the
// sheet up.
void present(const std::optional<std::string> &window, std::function<void()> then = nullptr);
// About: the documentation page of the general preferences.
void clickedAbout();

}  // namespace SavePathPrefsOnboardingVC
