#include "app/gtk/GtkPageArea.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <pango/pangocairo.h>

#include "app/gtk/TiledPageCanvas.h"
#include "app/ui/UILog.h"
#include "platform/canvas/Canvas.h"
#include "views/VKItemPainting.h"

namespace desktop {

GtkPageArea::GtkPageArea(ui::WindowId id, std::shared_ptr<bool> alive, const bool &closed)
    : id_(std::move(id)), alive_(std::move(alive)), closed_(closed) {
  scrolled_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled_->set_vexpand(true);
  scrolled_->set_hexpand(true);
  // The pages are drawn in tiles of bounded size, only where they show:
  // no renderer holds a picture as tall as a long document.
  area_ = Gtk::make_managed<TiledPageCanvas>();
  area_->set_focusable(true);
  area_->setDrawTile([this](cairo_t *context, double x, double y, double width, double height) {
    drawTile(context, x, y, width, height);
  });
  area_->setDrawOverlay([this](cairo_t *context) { drawCaptions(context); });
  // Around pages smaller than the window, the pasteboard goes on.
  area_->setDrawBackground([this](cairo_t *context, double width, double height) {
    if (!view_) return;
    ardix::platform::Canvas canvas(context);
    VKFillRectColor(canvas, {0, 0, width, height},
                    view_->mSpreadColor != nullptr ? view_->mSpreadColor : DVPasteboardColor());
  });
  scrolled_->set_child(*area_);
}

GtkPageArea::~GtkPageArea() {
  if (tick_ != 0) area_->remove_tick_callback(tick_);
}

void GtkPageArea::setDocumentView(VKRef<DVDocumentView> view) {
  if (view_) view_->setHost(nullptr);
  view_ = std::move(view);
  if (view_) view_->setHost(this);
  resizeArea();
  // Until the zoom fits the pages, a new view shows the middle of its
  // first spread.
  Glib::signal_idle().connect_once([this, alive = alive_] {
    if (!*alive || closed_) return;
    auto horizontal = scrolled_->get_hadjustment();
    horizontal->set_value((horizontal->get_upper() - horizontal->get_page_size()) / 2);
    scrolled_->get_vadjustment()->set_value(0);
  });
}

void GtkPageArea::detach() {
  if (view_) view_->setHost(nullptr);
  view_ = VKRef<DVDocumentView>();
}

void GtkPageArea::moveDocumentView(double dx, double dy) {
  offsetX_ += dx;
  offsetY_ += dy;
  area_->setShift(offsetX_, offsetY_);
}

VKCGRect GtkPageArea::visibleRect() const {
  const VKCGRect bounds = view_ ? view_->bounds() : VKCGRect{};
  auto horizontal = scrolled_->get_hadjustment();
  auto vertical = scrolled_->get_vadjustment();
  return {bounds.x + horizontal->get_value() / magnification_,
          bounds.y + vertical->get_value() / magnification_,
          horizontal->get_page_size() / magnification_, vertical->get_page_size() / magnification_};
}

void GtkPageArea::setMagnification(double magnification, VKPoint centre, double duration) {
  if (!(magnification > 0) || !std::isfinite(magnification)) return;
  const VKCGRect visible = visibleRect();
  Motion motion;
  motion.fromMagnification = magnification_;
  motion.toMagnification = ui::clampedMagnification(magnification);
  ui::log("documentWindow",
          {{"window", id_}, {"zoom", static_cast<int64_t>(motion.toMagnification * 100)}});
  motion.fromCentre = {visible.x + visible.width / 2, visible.y + visible.height / 2};
  motion.toCentre = centre;
  startMotion(motion, duration);
}

void GtkPageArea::scrollClipTo(VKPoint origin, double duration) {
  const VKCGRect visible = visibleRect();
  Motion motion;
  motion.fromMagnification = motion.toMagnification = magnification_;
  motion.fromCentre = {visible.x + visible.width / 2, visible.y + visible.height / 2};
  motion.toCentre = {origin.x + visible.width / 2, origin.y + visible.height / 2};
  startMotion(motion, duration);
}

void GtkPageArea::setPageCaptions(const std::vector<ui::CaptionView> &captions) {
  captions_ = captions;
  std::vector<std::string> texts;
  for (const ui::CaptionView &caption : captions) texts.push_back(caption.text);
  ui::log("documentWindow", {{"window", id_}, {"captions", texts}});
  area_->queue_draw();
}

double GtkPageArea::captionTextWidth(const std::string &text) const {
  auto layout = area_->create_pango_layout(text);
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  return width;
}

void GtkPageArea::setCursor(const std::string &name) {
  // The desktop's cursor themes have no neutral magnifier: the zoom tool
  // at rest shows the zoom-in glass.
  area_->set_cursor(name == "zoom" ? std::string("zoom-in") : name);
}

VKPoint GtkPageArea::viewPoint(double x, double y) const {
  const VKCGRect bounds = view_ ? view_->bounds() : VKCGRect{};
  return {bounds.x + (x - offsetX_) / magnification_, bounds.y + (y - offsetY_) / magnification_};
}

void GtkPageArea::viewNeedsDisplay(DVView *, const VKCGRect &rect) {
  if (!view_) return;
  // In content pixels, a pixel wider for the edges' smoothing.
  const VKCGRect bounds = view_->bounds();
  area_->invalidate((rect.x - bounds.x) * magnification_ - 1,
                    (rect.y - bounds.y) * magnification_ - 1, rect.width * magnification_ + 2,
                    rect.height * magnification_ + 2);
}

// The pages at the current magnification; every tile is drawn again.
void GtkPageArea::resizeArea() {
  if (!view_) {
    area_->setContentSize(0, 0);
    return;
  }
  const VKCGRect frame = view_->frame();
  area_->setContentSize(frame.width * magnification_, frame.height * magnification_);
}

// One tile: the content rectangle (pixels at the current magnification)
// of the page views.
void GtkPageArea::drawTile(cairo_t *context, double x, double y, double width, double height) {
  if (!view_ || !(magnification_ > 0)) return;
  ardix::platform::Canvas canvas(context);
  canvas.saveState();
  canvas.scale(magnification_, magnification_);
  const VKCGRect bounds = view_->bounds();
  const VKCGRect dirty{bounds.x + x / magnification_, bounds.y + y / magnification_,
                       width / magnification_, height / magnification_};
  view_->displayRect(canvas, dirty);
  canvas.restoreState();
}

// The captions under the pages: rounded, semi-transparent labels, drawn
// over the tiles at the size of the interface's text whatever the zoom,
// centred below their pages.
void GtkPageArea::drawCaptions(cairo_t *context) {
  if (captions_.empty() || !view_) return;
  const VKCGRect bounds = view_->bounds();
  // Only the captions in sight are laid out and drawn.
  double left = 0, top = 0, right = 0, bottom = 0;
  cairo_clip_extents(context, &left, &top, &right, &bottom);
  for (const ui::CaptionView &caption : captions_) {
    const double width = caption.width;
    const double height = caption.height;
    const double x = (caption.x + caption.width / 2 - bounds.x) * magnification_ - width / 2;
    const double y = (caption.y - bounds.y) * magnification_;
    if (x > right || y > bottom || x + width < left || y + height < top) continue;
    const double radius = std::min(caption.cornerRadius, height / 2);
    cairo_save(context);
    cairo_push_group(context);
    if (caption.background) {
      const auto &c = *caption.background;
      cairo_new_sub_path(context);
      cairo_arc(context, x + width - radius, y + radius, radius, -M_PI / 2, 0);
      cairo_arc(context, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
      cairo_arc(context, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
      cairo_arc(context, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
      cairo_close_path(context);
      cairo_set_source_rgba(context, c[0], c[1], c[2], c[3]);
      cairo_fill(context);
    }
    // Centred in the field; a text wider than the field ends in an ellipsis
    // instead of running past the rounded background.
    auto layout = area_->create_pango_layout(caption.text);
    layout->set_width(static_cast<int>(std::max(width, 0.0) * PANGO_SCALE));
    layout->set_ellipsize(Pango::EllipsizeMode::END);
    layout->set_alignment(Pango::Alignment::CENTER);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    cairo_translate(context, x, y + (height - textHeight) / 2);
    const auto color = caption.textColor.value_or(std::array<double, 4>{1, 1, 1, 1});
    cairo_set_source_rgba(context, color[0], color[1], color[2], color[3]);
    pango_cairo_show_layout(context, layout->gobj());
    cairo_pop_group_to_source(context);
    cairo_paint_with_alpha(context, caption.opacity);
    cairo_restore(context);
  }
}

void GtkPageArea::startMotion(const Motion &motion, double duration) {
  if (tick_ != 0) {
    area_->remove_tick_callback(tick_);
    tick_ = 0;
  }
  if (!(duration > 0)) {
    applyMotion(motion, 1.0);
    return;
  }
  const int64_t start = g_get_monotonic_time();
  tick_ = area_->add_tick_callback(
      [this, motion, start, duration](const Glib::RefPtr<Gdk::FrameClock> &) {
        const double done =
            std::min(1.0, (g_get_monotonic_time() - start) / (duration * 1000.0 * 1000.0));
        applyMotion(motion, done);
        if (done < 1.0) return true;
        tick_ = 0;
        return false;
      });
}

void GtkPageArea::applyMotion(const Motion &motion, double done) {
  const double magnification =
      motion.fromMagnification + (motion.toMagnification - motion.fromMagnification) * done;
  const VKPoint centre{motion.fromCentre.x + (motion.toCentre.x - motion.fromCentre.x) * done,
                       motion.fromCentre.y + (motion.toCentre.y - motion.fromCentre.y) * done};
  magnification_ = magnification;
  resizeArea();
  const VKCGRect bounds = view_ ? view_->bounds() : VKCGRect{};
  const double contentWidth = area_->contentWidth();
  const double contentHeight = area_->contentHeight();
  centreAdjustment(scrolled_->get_hadjustment(), (centre.x - bounds.x) * magnification,
                   contentWidth);
  centreAdjustment(scrolled_->get_vadjustment(), (centre.y - bounds.y) * magnification,
                   contentHeight);
}

// The adjustment's value that puts `at` in the middle; the range is set
// ahead of the next allocation so that the value is not clamped to the old
// size.
void GtkPageArea::centreAdjustment(const Glib::RefPtr<Gtk::Adjustment> &adjustment, double at,
                                   double upper) {
  const double page = adjustment->get_page_size();
  if (adjustment->get_upper() < upper) adjustment->set_upper(upper);
  adjustment->set_value(std::clamp(at - page / 2, 0.0, std::max(0.0, upper - page)));
}

}  // namespace desktop
