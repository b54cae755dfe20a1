#pragma once

// The thumbnail strip of a document window on GTK: a grid view of page
// items (a picture over its caption) in a scrolled window. A click selects
// and shows the page, Return shows it, a right or Ctrl click opens the
// item's menu, and an item dragged out carries the page's PDF file.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/DocumentWindow.h"

namespace desktop {

class GtkThumbnailStrip : public ui::ThumbnailStripView {
 public:
  explicit GtkThumbnailStrip(ui::DocumentWindowDelegate &delegate);
  ~GtkThumbnailStrip() override;

  // The strip's widget (owned by the window's widget tree once added).
  Gtk::Widget &widget() { return *scrolled_; }
  // No more delegate calls (the window closed).
  void detach() { detached_ = true; }

  double clipWidth() const override;
  double clipHeight() const override;
  void setLayout(bool horizontal, double itemWidth, double itemHeight) override;
  void reload(size_t count) override;
  void selectItem(std::optional<size_t> item, double duration) override;
  void setItemCaption(size_t item, const std::string &caption) override;
  void setItemImage(size_t item, const std::shared_ptr<const std::vector<uint8_t>> &rgba,
                    int32_t width, int32_t height) override;

 private:
  struct Slot {
    std::string caption;
    Glib::RefPtr<Gdk::Texture> texture;
  };
  struct Bound {
    Gtk::Picture *picture = nullptr;
    Gtk::Label *label = nullptr;
  };
  void setUpFactory();
  void showMenu(Gtk::Widget &widget, size_t item, double x, double y);
  void scrollTo(size_t item, double duration);
  std::optional<size_t> indexOf(Gtk::Widget *widget) const;

  ui::DocumentWindowDelegate &delegate_;
  Gtk::ScrolledWindow *scrolled_ = nullptr;
  Gtk::GridView *grid_ = nullptr;
  Glib::RefPtr<Gtk::StringList> model_;
  Glib::RefPtr<Gtk::SingleSelection> selection_;
  std::map<size_t, Slot> slots_;
  std::map<Gtk::Widget *, size_t> boundIndex_;
  std::map<size_t, Bound> bound_;
  // The items that left the screen with their image, oldest first: only the
  // latest few keep it, so a long strip never holds every page's.
  std::deque<size_t> unboundImages_;
  std::unique_ptr<Gtk::Popover> menu_;
  bool horizontal_ = false;
  double itemWidth_ = 100;
  double itemHeight_ = 127;
  bool programmatic_ = false;
  bool detached_ = false;
  guint scrollTick_ = 0;
  std::vector<sigc::connection> connections_;
  double seenWidth_ = -1;
  // False once the strip is gone (for work queued on the loop).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  double seenHeight_ = -1;
};

}  // namespace desktop
