#include "app/gtk/SmallViewsGtk.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

// Measured like a plain label, then widened. GTK measures it whenever it
// lays the tabs out, so the width follows a change of font or theme.
class ExportTabLabel : public Gtk::Label {
 public:
  explicit ExportTabLabel(const std::string &mnemonicText) : Gtk::Label(mnemonicText, true) {}

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int &minimum, int &natural,
                     int &minimumBaseline, int &naturalBaseline) const override {
    if (orientation == Gtk::Orientation::HORIZONTAL) {
      Gtk::Label::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                                naturalBaseline);
      minimum = static_cast<int>(std::ceil(ExportTabViewItem::labelWidth(minimum)));
      natural = static_cast<int>(std::ceil(ExportTabViewItem::labelWidth(natural)));
      return;
    }
    // The height the text has in the width left to it.
    const int extra = static_cast<int>(std::ceil(ExportTabViewItem::kExtraLabelWidth));
    const int textWidth = forSize < 0 ? forSize : std::max(forSize - extra, 0);
    Gtk::Label::measure_vfunc(orientation, textWidth, minimum, natural, minimumBaseline,
                              naturalBaseline);
  }
};

}  // namespace

HelpButtonWidget::HelpButtonWidget(std::optional<std::string> anchor) : Gtk::Button("?") {
  model_.helpAnchorString = std::move(anchor);
  add_css_class("circular");
  set_tooltip_text("Help");
  signal_clicked().connect([this] { model_.clicked(); });
}

Gtk::Label *makeExportTabLabel(const std::string &mnemonicText) {
  return Gtk::make_managed<ExportTabLabel>(mnemonicText);
}

}  // namespace desktop
