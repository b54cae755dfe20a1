/*
 * Builds a page caption's look from the settings, packs it with frame and text into the plain
 * record the window draws, and forwards a help button's click to the manual.
 */
#include "app/document/SmallViews.h"

#include "app/start/HelpActions.h"
#include "app/values/UserDefaults.h"

namespace {

// The order is red, green, blue, alpha; a missing colour stays missing instead of becoming black.
std::optional<std::array<double, 4>> components(const std::optional<ShellColor> &color) {
  if (!color) return std::nullopt;
  return std::array<double, 4>{color->red, color->green, color->blue, color->alpha};
}

}  // namespace

RoundedTextField::RoundedTextField(const VKCGRect &frame)
    : RoundedTextField(frame, UserDefaults::standard()) {}

RoundedTextField::RoundedTextField(const VKCGRect &frame, const UserDefaults &defaults)
    : frame_(frame) {
  background_ = components(defaults.colorForKey("pageCaptionBackgroundColor"));
  textColor_ = components(defaults.colorForKey("pageCaptionTextColor"));
  alpha_ = defaults.floatForKey("pageCaptionOpacity");
}

// Returns a copy, so a later setFrame or setText shows only after view() is called again.
ui::CaptionView RoundedTextField::view() const {
  ui::CaptionView caption;
  caption.x = frame_.x;
  caption.y = frame_.y;
  caption.width = frame_.width;
  caption.height = frame_.height;
  caption.text = text_;
  caption.cornerRadius = kCornerRadius;
  caption.background = background_;
  caption.textColor = textColor_;
  caption.opacity = alpha_;
  return caption;
}

void HelpButton::clicked() const { HelpActions::showManual(helpAnchorString); }
