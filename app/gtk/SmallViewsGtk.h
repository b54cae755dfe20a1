#pragma once

// Small widgets of the application's windows: a label turned by 90 degrees,
// a container that lets its children draw beyond its bounds, a container
// placing children from the top-left corner, the round help button that
// opens the manual at its topic, and the export tab's label (50 points
// wider than its text).

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/document/SmallViews.h"

namespace desktop {

// A label drawn turned counter-clockwise by 90 degrees.
class RotatedTextField : public Gtk::DrawingArea {
 public:
  explicit RotatedTextField(const std::string &text = {});
  void setText(const std::string &text);
  const std::string &text() const { return text_; }

 private:
  void resize();
  std::string text_;
};

// Children placed by coordinates from the top-left corner (GTK's origin
// already is).
class FlippedView : public Gtk::Fixed {
 public:
  FlippedView() = default;
};

// Children may draw outside the container's bounds.
class NoClippingView : public Gtk::Box {
 public:
  explicit NoClippingView(Gtk::Orientation orientation = Gtk::Orientation::VERTICAL);
};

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
