#pragma once

// An onboarding page laid over a window's content: a title, a subtitle, a
// description in Pango markup whose links the page's controller handles, a
// Help button when the page has a help page, a "do not show again" box and a
// Close button. The controller decides; the view only shows. Main thread.

#include <string>

namespace ui {

struct OnboardingPage {
  std::string title;
  std::string subtitle;
  std::string descriptionMarkup;
  bool helpButtonShown = false;
};

// What the view reports back to the page's controller.
class OnboardingPageDelegate {
 public:
  virtual ~OnboardingPageDelegate() = default;
  virtual void onboardingHelpClicked() = 0;
  // A link of the description; the view opens nothing itself.
  virtual void onboardingLinkClicked(const std::string &url) = 0;
  // Close, with the box's state.
  virtual void onboardingCloseClicked(bool dontShowAgain) = 0;
};

class OnboardingPageView {
 public:
  // Takes the page off the window.
  virtual ~OnboardingPageView() = default;
};

}  // namespace ui
