/*
 * Shows pages as items of a recycling grid view and keeps what belongs to a page apart from the
 * widget that shows it. Captions and textures live in slots_ by item index, while boundIndex_ and
 * bound_ record which widget stands for which item at the moment. The setters write the slot first
 * and then the bound widget, if there is one; a bind copies the slot into its widget, so data may
 * arrive before or after the item comes into view. User actions go to the delegate, except that
 * programmatic_ mutes selection changes the strip makes itself and detached_ mutes the delegate
 * calls altogether.
 */
#include "app/gtk/ThumbnailStripGtk.h"

#include <algorithm>
#include <cmath>

#include "app/ui/UILog.h"

namespace desktop {

namespace {

// Space around an item's picture and the caption's line.
constexpr double kItemPadding = 6;
// How many items off screen keep their image.
constexpr size_t kKeptImages = 24;

Glib::RefPtr<Gdk::Texture> textureOf(const std::shared_ptr<const std::vector<uint8_t>> &rgba,
                                     int32_t width, int32_t height) {
  // The buffer must hold four bytes for each pixel: 100 by 127 needs at least 50800. Anything
  // shorter gives an empty texture, which leaves the picture blank.
  if (!rgba || width < 1 || height < 1 ||
      rgba->size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return {};
  }
  // g_bytes_new copies the pixels, so the texture does not depend on the caller's vector; the
  // texture then holds its own reference to the bytes.
  GBytes *bytes = g_bytes_new(rgba->data(), rgba->size());
  GdkTexture *texture = gdk_memory_texture_new(width, height, GDK_MEMORY_R8G8B8A8, bytes,
                                               static_cast<gsize>(width) * 4);
  g_bytes_unref(bytes);
  return Glib::wrap(texture);
}

}  // namespace

GtkThumbnailStrip::GtkThumbnailStrip(ui::DocumentWindowDelegate &delegate) : delegate_(delegate) {
  scrolled_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled_->set_size_request(130, -1);
  model_ = Gtk::StringList::create({});
  selection_ = Gtk::SingleSelection::create(model_);
  // Both settings are needed for a strip with no selected page; otherwise the selection model
  // would pick an item by itself.
  selection_->set_autoselect(false);
  selection_->set_can_unselect(true);
  selection_->unselect_all();
  grid_ = Gtk::make_managed<Gtk::GridView>(selection_);
  grid_->set_max_columns(1);
  grid_->set_single_click_activate(false);
  setUpFactory();
  scrolled_->set_child(*grid_);
  connections_.push_back(selection_->signal_selection_changed().connect([this](guint, guint) {
    // The signal also fires for changes made by selectItem and reload; passing those on would
    // report the program's own choice as the user's.
    if (programmatic_ || detached_) return;
    const guint chosen = selection_->get_selected();
    if (chosen != GTK_INVALID_LIST_POSITION) delegate_.thumbnailSelected(chosen);
  }));
  // A new size of the strip lays its items out again.
  for (auto adjustment : {scrolled_->get_hadjustment(), scrolled_->get_vadjustment()}) {
    connections_.push_back(adjustment->signal_changed().connect([this] {
      const double width = clipWidth();
      const double height = clipHeight();
      // An adjustment also signals when only the content's extent changes, and one resize can
      // reach both adjustments. Comparing with the last seen size lets a real change through once;
      // the initial -1 lets the first one through.
      if (detached_ || (width == seenWidth_ && height == seenHeight_)) return;
      seenWidth_ = width;
      seenHeight_ = height;
      // Not while GTK allocates: the items are resized when it is idle.
      std::shared_ptr<bool> alive = alive_;
      // The queued call may run after the strip is destroyed, so it holds its own share of the
      // flag and tests that before touching any member.
      Glib::signal_idle().connect_once([this, alive] {
        if (*alive && !detached_) delegate_.thumbnailStripResized();
      });
    }));
  }
  // Return (or a double click) on an item shows its page.
  connections_.push_back(grid_->signal_activate().connect([this](guint position) {
    if (!detached_) delegate_.thumbnailActivated(position);
  }));
}

GtkThumbnailStrip::~GtkThumbnailStrip() {
  *alive_ = false;
  detached_ = true;
  // The widgets outlive the strip a little (the window goes when the loop
  // is idle): nothing may call back into it.
  for (sigc::connection &connection : connections_) connection.disconnect();
  // The item handlers from setUpFactory are not in connections_. Taking the model and factory away
  // here means that an unbind this causes still finds the maps alive, and detached_ keeps it from
  // the delegate.
  grid_->set_model({});
  grid_->set_factory({});
  // A popover attached with set_parent has to be unparented by hand before its parent goes.
  if (menu_) menu_->unparent();
  if (scrollTick_ != 0) scrolled_->remove_tick_callback(scrollTick_);
}

// Gives the item a widget shows right now, or nothing while it is unbound. Event handlers ask at
// the time of the event, because a widget made for item 3 may stand for item 40 later.
std::optional<size_t> GtkThumbnailStrip::indexOf(Gtk::Widget *widget) const {
  const auto found = boundIndex_.find(widget);
  if (found == boundIndex_.end()) return std::nullopt;
  return found->second;
}

void GtkThumbnailStrip::setUpFactory() {
  auto factory = Gtk::SignalListItemFactory::create();
  // Setup runs once for a widget, not once for a page, so the handlers capture the box and look
  // its index up when they run.
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem> &item) {
    auto *box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    box->set_margin(static_cast<int>(kItemPadding));
    auto *picture = Gtk::make_managed<Gtk::Picture>();
    picture->set_can_shrink(true);
    picture->set_keep_aspect_ratio(true);
    picture->set_vexpand(true);
    auto *label = Gtk::make_managed<Gtk::Label>();
    box->append(*picture);
    box->append(*label);
    sizeItem(*box);
    item->set_child(*box);

    // A click selects the page and shows it; a right or Ctrl click opens
    // the item's menu instead.
    auto click = Gtk::GestureClick::create();
    // Zero listens to every button; by default the gesture would react to the primary one only.
    click->set_button(0);
    auto menuWanted = [click] {
      const bool control = (click->get_current_event_state() & Gdk::ModifierType::CONTROL_MASK) ==
                           Gdk::ModifierType::CONTROL_MASK;
      return click->get_current_button() == GDK_BUTTON_SECONDARY || control;
    };
    click->signal_pressed().connect([this, box, click, menuWanted](int, double x, double y) {
      const auto index = indexOf(box);
      if (!index || detached_ || !menuWanted()) return;
      // Claiming the sequence keeps other gestures from acting on the press that opens the menu.
      click->set_state(Gtk::EventSequenceState::CLAIMED);
      showMenu(*box, *index, x, y);
    });
    click->signal_released().connect([this, box, menuWanted](int, double, double) {
      const auto index = indexOf(box);
      // The same test as on press, inverted, so that releasing a menu click does not also activate
      // the page.
      if (!index || detached_ || menuWanted()) return;
      // If the page was not selected yet, this reports thumbnailSelected through the selection
      // signal before thumbnailActivated follows.
      selection_->set_selected(static_cast<guint>(*index));
      delegate_.thumbnailActivated(*index);
    });
    box->add_controller(click);

    // Dragging the item out hands over the page's PDF file.
    auto drag = Gtk::DragSource::create();
    drag->set_actions(Gdk::DragAction::COPY);
    drag->signal_prepare().connect(
        [this, box](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
          const auto index = indexOf(box);
          if (!index || detached_) return {};
          const std::optional<std::string> file = delegate_.thumbnailDragFile(*index);
          // An empty provider cancels the drag.
          if (!file) return {};
          ui::log("thumbnailDrag", {{"path", *file}});
          // A file list (as file managers take a drop), and the file itself.
          GFile *gfile = g_file_new_for_path(file->c_str());
          GSList *files = g_slist_prepend(nullptr, gfile);
          GdkFileList *list = gdk_file_list_new_from_list(files);
          GdkContentProvider *providers[] = {
              gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list),
              gdk_content_provider_new_typed(G_TYPE_FILE, gfile)};
          // The typed providers hold their own copies of the values, so the list and the file are
          // released here. The union below takes over both providers, which are therefore not
          // released.
          g_boxed_free(GDK_TYPE_FILE_LIST, list);
          g_slist_free(files);
          g_object_unref(gfile);
          return Glib::wrap(gdk_content_provider_new_union(providers, 2));
        },
        false);
    box->add_controller(drag);
  });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem> &item) {
    auto *box = item->get_child();
    if (box == nullptr) return;
    const size_t index = item->get_position();
    // Both maps are filled before thumbnailBound is called, so that a caption or image set from
    // within that call already reaches this widget.
    boundIndex_[box] = index;
    auto *picture = dynamic_cast<Gtk::Picture *>(box->get_first_child());
    auto *label =
        picture != nullptr ? dynamic_cast<Gtk::Label *>(picture->get_next_sibling()) : nullptr;
    bound_[index] = Bound{picture, label};
    sizeItem(*box);
    // An item without data gets an empty slot here, whose empty caption and texture wipe what the
    // recycled widget showed for its previous page.
    const Slot &slot = slots_[index];
    if (label != nullptr) label->set_text(slot.caption);
    if (picture != nullptr) picture->set_paintable(slot.texture);
    if (!detached_) delegate_.thumbnailBound(index);
  });
  factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem> &item) {
    auto *box = item->get_child();
    const auto found = boundIndex_.find(box);
    if (found == boundIndex_.end()) return;
    const size_t index = found->second;
    bound_.erase(index);
    boundIndex_.erase(found);
    // Out of view: the item's status checks stop.
    if (!detached_) delegate_.thumbnailUnbound(index);
    // A new binding draws the image again.
    unboundImages_.push_back(index);
    // With 24 images kept, the 25th entry pushes out the oldest. An item that is on screen again
    // only loses its place in the queue, not its image; it is queued anew at its next unbind.
    while (unboundImages_.size() > kKeptImages) {
      const size_t oldest = unboundImages_.front();
      unboundImages_.pop_front();
      if (bound_.count(oldest) != 0) continue;
      const auto slot = slots_.find(oldest);
      if (slot != slots_.end()) slot->second.texture.reset();
    }
  });
  grid_->set_factory(factory);
}

void GtkThumbnailStrip::sizeItem(Gtk::Widget &item) const {
  // Along the strip an item takes the size it was given; across it the
  // strip's width (or height) with the item's margins inside, so that the
  // picture shrinks into view instead of running past the strip's edge.
  item.set_size_request(horizontal_ ? static_cast<int>(itemWidth_) : -1,
                        horizontal_ ? -1 : static_cast<int>(itemHeight_));
}

double GtkThumbnailStrip::clipWidth() const { return scrolled_->get_width(); }

double GtkThumbnailStrip::clipHeight() const { return scrolled_->get_height(); }

void GtkThumbnailStrip::setLayout(bool horizontal, double itemWidth, double itemHeight) {
  horizontal_ = horizontal;
  itemWidth_ = itemWidth;
  itemHeight_ = itemHeight;
  grid_->set_orientation(horizontal ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
  // Only widgets in use are resized here; the others get the new size when they are bound.
  for (const auto &[widget, index] : boundIndex_) sizeItem(*widget);
}

void GtkThumbnailStrip::reload(size_t count) {
  std::vector<Glib::ustring> names;
  names.reserve(count);
  for (size_t index = 0; index < count; ++index) names.push_back(std::to_string(index + 1));
  // Replacing the model can change the selection, which must not reach the delegate as a user's
  // choice.
  programmatic_ = true;
  model_->splice(0, model_->get_n_items(), names);
  selection_->unselect_all();
  programmatic_ = false;
  ui::log("thumbnailStrip", {{"count", static_cast<int64_t>(count)}});
}

// No item clears the selection and leaves the scroll position alone. An index past the end also
// clears it, but still scrolls, limited to the end of the strip.
void GtkThumbnailStrip::selectItem(std::optional<size_t> item, double duration) {
  programmatic_ = true;
  if (item && *item < model_->get_n_items()) {
    selection_->set_selected(static_cast<guint>(*item));
  } else {
    selection_->unselect_all();
  }
  programmatic_ = false;
  if (item) scrollTo(*item, duration);
}

// Centres the item from the step between items rather than from its widget, which may not exist
// off screen. With height 127 the step is 139, so item 9 has its centre at 9.5 * 139 = 1320.5, and
// a 600 high view scrolls to 1020.5. The inner max keeps the clamp's bounds in order when the
// content is shorter than the view.
void GtkThumbnailStrip::scrollTo(size_t item, double duration) {
  auto adjustment = horizontal_ ? scrolled_->get_hadjustment() : scrolled_->get_vadjustment();
  const double step = horizontal_ ? itemWidth_ + 2 * kItemPadding : itemHeight_ + 2 * kItemPadding;
  const double target = std::clamp(
      (item + 0.5) * step - adjustment->get_page_size() / 2, adjustment->get_lower(),
      std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
  // A running animation would pull the value towards its old target, so it ends before the new one
  // starts.
  if (scrollTick_ != 0) {
    scrolled_->remove_tick_callback(scrollTick_);
    scrollTick_ = 0;
  }
  if (!(duration > 0)) {
    adjustment->set_value(target);
    return;
  }
  const double from = adjustment->get_value();
  const int64_t start = g_get_monotonic_time();
  scrollTick_ = scrolled_->add_tick_callback(
      [this, adjustment, from, target, start, duration](const Glib::RefPtr<Gdk::FrameClock> &) {
        // The duration is in seconds and the clock in microseconds: 100000 elapsed of 0.25 s gives
        // 0.4 of the way.
        const double done =
            std::min(1.0, (g_get_monotonic_time() - start) / (duration * 1000.0 * 1000.0));
        adjustment->set_value(from + (target - from) * done);
        if (done < 1.0) return true;
        // Returning false removes the callback, so its id is cleared first and nobody removes it a
        // second time.
        scrollTick_ = 0;
        return false;
      });
}

void GtkThumbnailStrip::setItemCaption(size_t item, const std::string &caption) {
  slots_[item].caption = caption;
  const auto found = bound_.find(item);
  if (found != bound_.end() && found->second.label != nullptr)
    found->second.label->set_text(caption);
}

void GtkThumbnailStrip::setItemImage(size_t item,
                                     const std::shared_ptr<const std::vector<uint8_t>> &rgba,
                                     int32_t width, int32_t height) {
  // Unusable pixels store an empty texture, so the call also serves to take an image away.
  slots_[item].texture = textureOf(rgba, width, height);
  const auto found = bound_.find(item);
  if (found != bound_.end() && found->second.picture != nullptr) {
    found->second.picture->set_paintable(slots_[item].texture);
  }
}

void GtkThumbnailStrip::showMenu(Gtk::Widget &widget, size_t item, double x, double y) {
  // The item's menu: its page number goes with every entry. It hangs on
  // the strip, which outlives the recycled item widgets.
  if (menu_) menu_->unparent();
  menu_ = std::make_unique<Gtk::Popover>();
  menu_->set_parent(*scrolled_);
  double stripX = x, stripY = y;
  // The click came in the item's coordinates, but the menu hangs on the scrolled window and points
  // at a place in that.
  widget.translate_coordinates(*scrolled_, x, y, stripX, stripY);
  auto *entries = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  const std::vector<std::pair<std::string, std::string>> actions = delegate_.thumbnailMenu(item);
  if (actions.empty()) return;
  for (const auto &[title, action] : actions) {
    auto *button = Gtk::make_managed<Gtk::Button>(title);
    button->add_css_class("flat");
    // The index and action are captured by value, because the list of actions is gone by the time
    // a button is clicked.
    button->signal_clicked().connect([this, item, action = action] {
      if (menu_) menu_->popdown();
      if (!detached_) delegate_.thumbnailMenuChosen(item, action);
    });
    entries->append(*button);
  }
  menu_->set_child(*entries);
  Gdk::Rectangle at(static_cast<int>(stripX), static_cast<int>(stripY), 1, 1);
  menu_->set_pointing_to(at);
  menu_->popup();
}

}  // namespace desktop
