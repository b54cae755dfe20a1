#pragma once

// The surface the document window draws its pages on: a scrollable widget
// that never makes a picture larger than a tile. The content (the page
// views at the current magnification, in pixels) is cut into square tiles;
// only the tiles the visible area meets are drawn, each into its own small
// image, and a few recent ones are kept until the content changes. Tiles
// around the visible area are drawn ahead while the loop is idle, so a
// scroll by a little shows tiles at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include <gtkmm.h>

typedef struct _cairo cairo_t;

namespace desktop {

// The interface comes first among the bases: its class joins the new type
// before the widget's instance is made.
class TiledPageCanvas : public Gtk::Scrollable, public Gtk::Widget {
 public:
  // The side of a tile in pixels (at scale 1).
  static constexpr int kTileSize = 512;
  // How many tiles are kept besides the visible ones.
  static constexpr size_t kKeptTiles = 16;

  // Draws the content rectangle (x, y, width, height), in content pixels,
  // into a context whose origin is the content's origin; the context is
  // clipped to the rectangle.
  using DrawTile = std::function<void(cairo_t *, double x, double y, double width, double height)>;
  // Draws over the tiles (captions), in content pixels; the context covers
  // the visible area only.
  using DrawOverlay = std::function<void(cairo_t *)>;
  // Fills the visible area (width x height pixels) where the content does
  // not reach it.
  using DrawBackground = std::function<void(cairo_t *, double width, double height)>;

  TiledPageCanvas();
  ~TiledPageCanvas() override;

  void setDrawTile(DrawTile draw) { drawTile_ = std::move(draw); }
  void setDrawOverlay(DrawOverlay draw) { drawOverlay_ = std::move(draw); }
  void setDrawBackground(DrawBackground draw) { drawBackground_ = std::move(draw); }

  // The content's size in pixels; a new size drops every tile.
  void setContentSize(double width, double height);
  double contentWidth() const { return contentWidth_; }
  double contentHeight() const { return contentHeight_; }
  // Where the content is drawn relative to the scrolled origin (a drag
  // moving the pages); the tiles stay.
  void setShift(double x, double y);
  // The content changed: every tile, or those meeting a rectangle (content
  // pixels), is drawn again.
  void invalidate();
  void invalidate(double x, double y, double width, double height);

  size_t keptTileCount() const { return tiles_.size(); }

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int &minimum, int &natural,
                     int &minimumBaseline, int &naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot> &snapshot) override;

 private:
  using Key = std::pair<int64_t, int64_t>;  // column, row
  struct Tile {
    Glib::RefPtr<Gdk::Texture> texture;
    uint64_t used = 0;  // the frame it was last shown in
  };
  struct Range {
    int64_t firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
  };

  void watchAdjustment(const Glib::RefPtr<Gtk::Adjustment> &adjustment, sigc::connection &slot);
  void configureAdjustments();
  // The tiles meeting the visible area grown by margin pixels.
  Range tilesAround(double margin) const;
  Glib::RefPtr<Gdk::Texture> render(Key key) const;
  void dropUnusedTiles();
  void scheduleAhead();
  bool drawAhead();

  DrawTile drawTile_;
  DrawOverlay drawOverlay_;
  DrawBackground drawBackground_;
  double contentWidth_ = 0;
  double contentHeight_ = 0;
  double shiftX_ = 0;
  double shiftY_ = 0;
  int scale_ = 1;  // the scale the kept tiles were drawn at
  std::map<Key, Tile> tiles_;
  uint64_t frame_ = 0;
  bool drawing_ = false;
  sigc::connection horizontal_;
  sigc::connection vertical_;
  sigc::connection ahead_;
};

}  // namespace desktop
