#pragma once

// Small widgets of the application's windows: the round help button that
// opens the manual at its topic, and the export tab's label (50 points wider
// than its text).
//
// No widget here stands for a container with a top-left origin, nor for a
// container or layer that lets its content draw beyond its bounds: every
// GTK 4 widget already measures from its top-left corner with y growing
// downward, has no layer of its own, and draws its children unclipped unless
// its overflow is set to hidden, so Gtk::Fixed and Gtk::Box serve as they
// are. Nor is there a label turned by 90 degrees: no window of this program
// shows one.

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/document/SmallViews.h"

namespace desktop {

// The round "?" button: opens the manual at its anchor, or at its start
// without one.
class HelpButtonWidget : public Gtk::Button {
 public:
  explicit HelpButtonWidget(std::optional<std::string> anchor = std::nullopt);
  HelpButton &model() { return model_; }

 private:
  HelpButton model_;
};

// A tab label of the export sheet with a mnemonic ("P_DF"): as wide as its
// text measures in the label's current font, plus 50 points; its height is
// the text's.
Gtk::Label *makeExportTabLabel(const std::string &mnemonicText);

}  // namespace desktop
