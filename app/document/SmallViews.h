#pragma once

// Small views of the application's windows that the controllers make or
// measure without a toolkit: the page caption (a rounded, semi-transparent
// label whose look is read from the settings once, when it is made), the
// export tab's label width and the help button's manual topic.

#include <array>
#include <optional>
#include <string>

#include "app/ui/DocumentWindow.h"
#include "engine/foundation/geometry/VKCGRect.h"

class UserDefaults;

// The caption under a page.
class RoundedTextField {
 public:
  static constexpr double kCornerRadius = 7.0;

  // Takes the look from "pageCaptionBackgroundColor" (no background when it
  // holds no colour), "pageCaptionTextColor" and "pageCaptionOpacity" now;
  // later changes of the settings do not reach it.
  explicit RoundedTextField(const VKCGRect &frame);
  RoundedTextField(const VKCGRect &frame, const UserDefaults &defaults);

  const VKCGRect &frame() const { return frame_; }
  void setFrame(const VKCGRect &frame) { frame_ = frame; }
  const std::string &text() const { return text_; }
  void setText(const std::string &text) { text_ = text; }
  // Centred text (2), as the window's captions are.
  int alignment = 2;
  bool editable() const { return false; }
  bool bordered() const { return false; }
  double alphaValue() const { return alpha_; }
  const std::optional<std::array<double, 4>> &backgroundColor() const { return background_; }
  const std::optional<std::array<double, 4>> &textColor() const { return textColor_; }

  // What the window draws.
  ui::CaptionView view() const;

 private:
  VKCGRect frame_;
  std::string text_;
  double alpha_ = 1;
  std::optional<std::array<double, 4>> background_;
  std::optional<std::array<double, 4>> textColor_;
};

// A tab of the export sheet: its label is 50 points wider than measured.
namespace ExportTabViewItem {
inline constexpr double kExtraLabelWidth = 50.0;
inline double labelWidth(double measuredWidth) { return measuredWidth + kExtraLabelWidth; }
}  // namespace ExportTabViewItem

// A button naming a topic of the manual.
struct HelpButton {
  std::optional<std::string> helpAnchorString;
  // Opens the manual at the topic (at its start without one).
  void clicked() const;
};
