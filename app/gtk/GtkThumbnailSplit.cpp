#include "app/gtk/GtkThumbnailSplit.h"

#include <algorithm>
#include <cmath>

namespace desktop {

GtkThumbnailSplit::GtkThumbnailSplit(Gtk::Widget &strip, Gtk::Widget &pages,
                                     ui::DocumentWindowDelegate &delegate,
                                     std::shared_ptr<bool> alive, const bool &closed)
    : strip_(strip), pages_(pages), delegate_(delegate), alive_(std::move(alive)), closed_(closed) {
  split_ = Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
  split_->set_start_child(strip_);
  split_->set_end_child(pages_);
  // Resizing the window changes the preview and keeps the strip; the strip
  // may collapse.
  split_->set_resize_start_child(false);
  split_->set_shrink_start_child(true);
  split_->set_shrink_end_child(false);
  split_->set_position(140);
  // A strip collapsed to nothing (a new user's) keeps a handle wide enough
  // to find and drag out.
  split_->set_wide_handle(true);
  split_->set_vexpand(true);
  watch();
}

GtkThumbnailSplit::~GtkThumbnailSplit() {
  for (sigc::connection &connection : connections_) connection.disconnect();
  if (buttons_ != nullptr) g_signal_handler_disconnect(buttons_, buttonsHandler_);
}

double GtkThumbnailSplit::width() const {
  const int width = split_->get_width();
  return width > 0 ? width : 1000.0;
}

double GtkThumbnailSplit::height() const {
  const int height = split_->get_height();
  return height > 0 ? height : 700.0;
}

void GtkThumbnailSplit::setVertical(bool vertical) {
  split_->set_orientation(vertical ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
}

bool GtkThumbnailSplit::isVertical() const {
  return split_->get_orientation() == Gtk::Orientation::HORIZONTAL;
}

void GtkThumbnailSplit::setStripFirst(bool first) {
  if (first == stripFirst_) return;
  stripFirst_ = first;
  // Both children stay alive while they change places.
  g_object_ref(strip_.gobj());
  g_object_ref(pages_.gobj());
  gtk_paned_set_start_child(split_->gobj(), nullptr);
  gtk_paned_set_end_child(split_->gobj(), nullptr);
  split_->set_start_child(first ? strip_ : pages_);
  split_->set_end_child(first ? pages_ : strip_);
  split_->set_resize_start_child(!first);
  split_->set_resize_end_child(first);
  split_->set_shrink_start_child(first);
  split_->set_shrink_end_child(!first);
  g_object_unref(strip_.gobj());
  g_object_unref(pages_.gobj());
}

void GtkThumbnailSplit::setDividerPosition(double position) {
  const double extent = isVertical() ? width() : height();
  stripSize_ = stripFirst_ ? position : extent - position;
  applyStripSize();
}

double GtkThumbnailSplit::dividerPosition() const { return split_->get_position(); }

void GtkThumbnailSplit::applyStripSize() {
  const double extent = isVertical() ? width() : height();
  const double position = stripFirst_ ? stripSize_ : extent - stripSize_;
  updatingSplit_ = true;
  split_->set_position(static_cast<int>(std::lround(std::max(0.0, position))));
  updatingSplit_ = false;
}

void GtkThumbnailSplit::watch() {
  // Only the user's drags of the divider go through the delegate (and are
  // stored); the toolkit moving it while it lays the window out keeps the
  // strip's size.
  // The raw presses and releases: a gesture here would be cancelled as
  // soon as the divider's own drag claims the press.
  GtkEventController *buttons = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(buttons, GTK_PHASE_CAPTURE);
  buttonsHandler_ = g_signal_connect(
      buttons, "event", G_CALLBACK(+[](GtkEventController *, GdkEvent *event, gpointer data) {
        auto *split = static_cast<GtkThumbnailSplit *>(data);
        const GdkEventType type = gdk_event_get_event_type(event);
        if (type == GDK_BUTTON_PRESS) split->draggingDivider_ = true;
        if (type == GDK_BUTTON_RELEASE) split->draggingDivider_ = false;
        return gboolean(FALSE);
      }),
      this);
  buttons_ = buttons;
  gtk_widget_add_controller(GTK_WIDGET(split_->gobj()), buttons);
  connections_.push_back(split_->property_position().signal_changed().connect([this] {
    if (closed_ || updatingSplit_ || split_->get_width() <= 0) return;
    if (!draggingDivider_) return;
    const double proposed = split_->get_position();
    const double allowed = delegate_.thumbnailDividerMoved(proposed);
    const double extent = isVertical() ? width() : height();
    stripSize_ = stripFirst_ ? allowed : extent - allowed;
    if (std::lround(allowed) != std::lround(proposed)) {
      Glib::signal_idle().connect_once([this, alive = alive_] {
        if (*alive && !closed_) applyStripSize();
      });
    }
  }));
  connections_.push_back(split_->property_max_position().signal_changed().connect([this] {
    if (!closed_) applyStripSize();
  }));
}

}  // namespace desktop
