/*
 * Draws a large content area as a grid of cached textures, so that scrolling moves finished tiles
 * instead of drawing the content again. A snapshot finds the visible tiles from the adjustments
 * and the shift, renders the missing ones through drawTile_ and stamps each tile it shows with the
 * frame number. It then drops surplus tiles by that stamp and queues idle work that renders the
 * surrounding ones. Tile keys are columns and rows in content coordinates, so a scroll or shift
 * keeps the cache, while a new size, a new scale or an invalidation discards tiles.
 */
#include "app/gtk/TiledPageCanvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtk/gtk.h>  // cairo, which GTK draws with

namespace desktop {

namespace {

constexpr double kTile = TiledPageCanvas::kTileSize;

// Runs when the last reference to a texture's bytes goes, and only then frees the pixels they
// point to.
void releaseSurface(gpointer surface) {
  cairo_surface_destroy(static_cast<cairo_surface_t *>(surface));
}

}  // namespace

TiledPageCanvas::TiledPageCanvas()
    : Glib::ObjectBase("ArdixTiledPageCanvas"), Gtk::Scrollable(), Gtk::Widget() {
  // Tiles at the edges reach beyond the widget and must not paint over its neighbours.
  set_overflow(Gtk::Overflow::HIDDEN);
  // The scrolled window hands its adjustments over after the widget is made.
  property_hadjustment().signal_changed().connect([this] {
    watchAdjustment(get_hadjustment(), horizontal_);
    // The new adjustment knows nothing of the content yet; an allocation configures its range.
    queue_allocate();
  });
  property_vadjustment().signal_changed().connect([this] {
    watchAdjustment(get_vadjustment(), vertical_);
    queue_allocate();
  });
}

TiledPageCanvas::~TiledPageCanvas() {
  ahead_.disconnect();
  // The adjustments can outlive the canvas, and their handlers capture this.
  horizontal_.disconnect();
  vertical_.disconnect();
}

// Moves the handler from the previous adjustment to the new one, which may be null. Scrolling
// needs a redraw only, since the tiles stay valid.
void TiledPageCanvas::watchAdjustment(const Glib::RefPtr<Gtk::Adjustment> &adjustment,
                                      sigc::connection &slot) {
  slot.disconnect();
  if (adjustment) slot = adjustment->signal_value_changed().connect([this] { queue_draw(); });
}

void TiledPageCanvas::setContentSize(double width, double height) {
  // Rounding up gives a fractional last pixel a place in a tile: 612.3 becomes 613.
  width = std::max(0.0, std::ceil(width));
  height = std::max(0.0, std::ceil(height));
  // The tiles go even if the size is unchanged, as the call may stand for new content; only the
  // layout pass is spared then.
  tiles_.clear();
  if (width == contentWidth_ && height == contentHeight_) {
    queue_draw();
    return;
  }
  contentWidth_ = width;
  contentHeight_ = height;
  queue_resize();
  queue_draw();
}

void TiledPageCanvas::setShift(double x, double y) {
  shiftX_ = x;
  shiftY_ = y;
  queue_draw();
}

void TiledPageCanvas::invalidate() {
  // A view asking to be drawn again while it draws would never settle.
  if (drawing_) return;
  tiles_.clear();
  queue_draw();
}

void TiledPageCanvas::invalidate(double x, double y, double width, double height) {
  if (drawing_) return;
  // Written as negations so that NaN is refused along with zero and negative sizes.
  if (!(width > 0) || !(height > 0)) return;
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    const double left = it->first.first * kTile;
    const double top = it->first.second * kTile;
    // Touching edges do not count as meeting. With tiles of 256, an area starting at x = 256
    // leaves column 0 alone.
    const bool meets = x < left + kTile && left < x + width && y < top + kTile && top < y + height;
    it = meets ? tiles_.erase(it) : std::next(it);
  }
  queue_draw();
}

void TiledPageCanvas::measure_vfunc(Gtk::Orientation orientation, int, int &minimum, int &natural,
                                    int &minimumBaseline, int &naturalBaseline) const {
  // Any size: the scrolled window shows the part that fits.
  minimum = 0;
  const double extent =
      orientation == Gtk::Orientation::HORIZONTAL ? contentWidth_ : contentHeight_;
  // The natural size is capped so that long content does not ask for a huge window; a baseline of
  // -1 means there is none.
  natural = static_cast<int>(std::min(extent, 4096.0));
  minimumBaseline = naturalBaseline = -1;
}

void TiledPageCanvas::size_allocate_vfunc(int width, int height, int) {
  auto configure = [](const Glib::RefPtr<Gtk::Adjustment> &adjustment, double page,
                      double content) {
    if (!adjustment) return;
    // The upper bound is never below the page size, which keeps the clamp valid. Content of 1000
    // in a 600 view pulls a value of 500 back to 400; content of 300 gives an upper bound of 600
    // and the value 0.
    const double upper = std::max(page, content);
    adjustment->configure(std::clamp(adjustment->get_value(), 0.0, upper - page), 0, upper,
                          page * 0.1, page * 0.9, page);
  };
  configure(get_hadjustment(), width, contentWidth_);
  configure(get_vadjustment(), height, contentHeight_);
}

// Works out which tiles meet the view widened by the margin on each side, cut to the content. The
// margin is added twice on the far side because left and top already lie one margin further out.
TiledPageCanvas::Range TiledPageCanvas::tilesAround(double margin) const {
  Range range;
  auto horizontal = get_hadjustment();
  auto vertical = get_vadjustment();
  const double left = (horizontal ? horizontal->get_value() : 0) - shiftX_ - margin;
  const double top = (vertical ? vertical->get_value() : 0) - shiftY_ - margin;
  const double right = std::min(contentWidth_, left + get_width() + 2 * margin);
  const double bottom = std::min(contentHeight_, top + get_height() + 2 * margin);
  const double firstX = std::max(0.0, left);
  const double firstY = std::max(0.0, top);
  if (!(right > firstX) || !(bottom > firstY)) return range;
  range.firstColumn = static_cast<int64_t>(std::floor(firstX / kTile));
  // The small offset keeps an edge that falls exactly on a tile border from taking in the next
  // tile: with tiles of 256, a right edge of 512 ends in column 1, not 2.
  range.lastColumn = static_cast<int64_t>(std::floor((right - 1e-6) / kTile));
  range.firstRow = static_cast<int64_t>(std::floor(firstY / kTile));
  range.lastRow = static_cast<int64_t>(std::floor((bottom - 1e-6) / kTile));
  return range;
}

Glib::RefPtr<Gdk::Texture> TiledPageCanvas::render(Key key) const {
  const double left = key.first * kTile;
  const double top = key.second * kTile;
  // The last column and row are cut to the content: 600 wide with tiles of 256 leaves 88 for the
  // third.
  const int width = static_cast<int>(std::min(kTile, contentWidth_ - left));
  const int height = static_cast<int>(std::min(kTile, contentHeight_ - top));
  if (width < 1 || height < 1) return {};
  cairo_surface_t *surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale_, height * scale_);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return {};
  }
  // The surface has device pixels, but with this scale and the translation below drawTile_ works
  // in content coordinates, whichever tile it draws.
  cairo_surface_set_device_scale(surface, scale_, scale_);
  cairo_t *context = cairo_create(surface);
  cairo_translate(context, -left, -top);
  cairo_rectangle(context, left, top, width, height);
  cairo_clip(context);
  if (drawTile_) drawTile_(context, left, top, width, height);
  cairo_destroy(context);
  // Cairo may still hold pending drawing; it must be in memory before the pixels are read
  // directly.
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height * scale_);
  // The texture holds the image's pixels until it goes.
  GBytes *bytes = g_bytes_new_with_free_func(cairo_image_surface_get_data(surface), size,
                                             releaseSurface, surface);
  GdkTexture *texture = gdk_memory_texture_new(width * scale_, height * scale_, GDK_MEMORY_DEFAULT,
                                               bytes, static_cast<gsize>(stride));
  g_bytes_unref(bytes);
  return Glib::wrap(texture);
}

void TiledPageCanvas::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot> &snapshot) {
  const int width = get_width();
  const int height = get_height();
  if (width <= 0 || height <= 0) return;
  const int scale = std::max(1, get_scale_factor());
  // Tiles rendered for another scale have the wrong number of pixels and would look blurred or be
  // wastefully large.
  if (scale != scale_) {
    tiles_.clear();
    scale_ = scale;
  }
  ++frame_;
  auto horizontal = get_hadjustment();
  auto vertical = get_vadjustment();
  // Whole pixels, so that tiles meet without seams and stay sharp.
  const double originX = std::round(shiftX_ - (horizontal ? horizontal->get_value() : 0));
  const double originY = std::round(shiftY_ - (vertical ? vertical->get_value() : 0));
  const Range range = tilesAround(0);
  auto *target = snapshot->gobj();
  // When the content fills the whole widget the background would be hidden, so it is not drawn.
  const bool covered = originX <= 0 && originY <= 0 && originX + contentWidth_ >= width &&
                       originY + contentHeight_ >= height;
  if (drawBackground_ && !covered) {
    const graphene_rect_t visible =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    cairo_t *context = gtk_snapshot_append_cairo(target, &visible);
    drawBackground_(context, width, height);
    cairo_destroy(context);
  }
  for (int64_t row = range.firstRow; row <= range.lastRow; ++row) {
    for (int64_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      const Key key{column, row};
      auto found = tiles_.find(key);
      if (found == tiles_.end()) {
        // While drawTile_ runs, invalidate does nothing. That also protects tiles_ from being
        // cleared by it in the middle of this loop.
        drawing_ = true;
        Glib::RefPtr<Gdk::Texture> texture = render(key);
        drawing_ = false;
        // A tile that failed is not cached, so the next snapshot tries it again.
        if (!texture) continue;
        found = tiles_.emplace(key, Tile{texture, 0}).first;
      }
      found->second.used = frame_;
      const double left = column * kTile;
      const double top = row * kTile;
      const graphene_rect_t bounds =
          GRAPHENE_RECT_INIT(static_cast<float>(originX + left), static_cast<float>(originY + top),
                             static_cast<float>(std::min(kTile, contentWidth_ - left)),
                             static_cast<float>(std::min(kTile, contentHeight_ - top)));
      gtk_snapshot_append_texture(target, found->second.texture->gobj(), &bounds);
    }
  }
  if (drawOverlay_) {
    const graphene_rect_t visible =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    cairo_t *context = gtk_snapshot_append_cairo(target, &visible);
    // The overlay uses content coordinates with the same rounded origin as the tiles, so both stay
    // aligned.
    cairo_translate(context, originX, originY);
    drawOverlay_(context);
    cairo_destroy(context);
  }
  // This must follow the loop, which stamps the visible tiles with the current frame.
  dropUnusedTiles();
  scheduleAhead();
}

// Visible tiles are kept whatever their number; of the others the kKeptTiles most recently used
// stay. The pairs sort by frame first, so the oldest are at the front.
void TiledPageCanvas::dropUnusedTiles() {
  size_t shown = 0;
  std::vector<std::pair<uint64_t, Key>> others;
  for (const auto &[key, tile] : tiles_) {
    if (tile.used == frame_) {
      ++shown;
    } else {
      others.emplace_back(tile.used, key);
    }
  }
  if (others.size() <= kKeptTiles) return;
  std::sort(others.begin(), others.end());
  for (size_t index = 0; index < others.size() - kKeptTiles; ++index)
    tiles_.erase(others[index].second);
}

void TiledPageCanvas::scheduleAhead() {
  // One idle handler at a time is enough, as it keeps running until drawAhead returns false.
  if (ahead_.connected()) return;
  ahead_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &TiledPageCanvas::drawAhead),
                                       Glib::PRIORITY_LOW);
}

bool TiledPageCanvas::drawAhead() {
  if (!get_mapped() || !drawTile_) return false;
  // The tiles one tile beyond the visible area, while there is room for them.
  const Range range = tilesAround(kTile);
  const Range shown = tilesAround(0);
  // Rows times columns, with an empty range counted as zero rather than as a negative number.
  const size_t shownCount =
      static_cast<size_t>(std::max<int64_t>(0, shown.lastRow - shown.firstRow + 1) *
                          std::max<int64_t>(0, shown.lastColumn - shown.firstColumn + 1));
  // Beyond this number the next snapshot would drop tiles again, so rendering more would be
  // wasted.
  if (tiles_.size() >= shownCount + kKeptTiles) return false;
  for (int64_t row = range.firstRow; row <= range.lastRow; ++row) {
    for (int64_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      const Key key{column, row};
      if (tiles_.count(key) != 0) continue;
      drawing_ = true;
      Glib::RefPtr<Gdk::Texture> texture = render(key);
      drawing_ = false;
      if (!texture) continue;
      // Counted as seen one frame ago: the first to go when room is needed.
      tiles_.emplace(key, Tile{texture, frame_ > 0 ? frame_ - 1 : 0});
      return true;  // one tile per idle turn keeps the loop responsive
    }
  }
  // Nothing is left to prepare, so the idle handler ends; the next snapshot starts it again.
  return false;
}

}  // namespace desktop
