#include "app/gtk/SmallViewsGtk.h"

#include <cmath>

#include <pango/pangocairo.h>

namespace desktop {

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

Gtk::Label *makeExportTabLabel(const std::string &text) {
  auto *label = Gtk::make_managed<Gtk::Label>(text);
  auto layout = label->create_pango_layout(text);
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  label->set_size_request(static_cast<int>(ExportTabViewItem::labelWidth(width)), -1);
  return label;
}

}  // namespace desktop
