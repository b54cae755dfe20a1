#include "app/gtk/SmallViewsGtk.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>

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

RotatedTextField::RotatedTextField(const std::string &text) : text_(text) {
  set_draw_func([this](const Cairo::RefPtr<Cairo::Context> &context, int, int height) {
    auto layout = create_pango_layout(text_);
    cairo_t *cairo = context->cobj();
    // Counter-clockwise: the text runs upwards from the bottom-left corner.
    cairo_translate(cairo, 0, height);
    cairo_rotate(cairo, -M_PI / 2);
    auto colour = get_style_context()->get_color();
    cairo_set_source_rgba(cairo, colour.get_red(), colour.get_green(), colour.get_blue(),
                          colour.get_alpha());
    pango_cairo_show_layout(cairo, layout->gobj());
  });
  resize();
}

void RotatedTextField::setText(const std::string &text) {
  text_ = text;
  resize();
  queue_draw();
}

void RotatedTextField::resize() {
  auto layout = create_pango_layout(text_);
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  // Turned: the text's height is the widget's width.
  set_content_width(height);
  set_content_height(width);
}

NoClippingView::NoClippingView(Gtk::Orientation orientation) : Gtk::Box(orientation, 0) {
  set_overflow(Gtk::Overflow::VISIBLE);
}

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
