#pragma once

// The split of a document window on GTK between its thumbnail strip and its
// pages. Before the window has a size the split counts as 1000 x 700
// points; the strip's size is kept and applied again whenever the split's
// extent changes. Only the user's drags of the divider go through the
// delegate's limits.

#include <memory>
#include <vector>

#include <gtkmm.h>

#include "app/ui/DocumentWindow.h"

namespace desktop {

class GtkThumbnailSplit : public ui::ThumbnailSplitView {
 public:
  // The strip first, then the pages; a dragged divider asks the delegate.
  // Work queued on the loop runs only while *alive holds and closed is
  // false.
  GtkThumbnailSplit(Gtk::Widget &strip, Gtk::Widget &pages, ui::DocumentWindowDelegate &delegate,
                    std::shared_ptr<bool> alive, const bool &closed);
  ~GtkThumbnailSplit() override;
  GtkThumbnailSplit(const GtkThumbnailSplit &) = delete;
  GtkThumbnailSplit &operator=(const GtkThumbnailSplit &) = delete;

  // The paned widget to lay out.
  Gtk::Paned &widget() const { return *split_; }

  double width() const override;
  double height() const override;
  void setVertical(bool vertical) override;
  bool isVertical() const override;
  bool stripFirst() const override { return stripFirst_; }
  void setStripFirst(bool first) override;
  void setDividerPosition(double position) override;
  double dividerPosition() const override;

 private:
  void applyStripSize();
  // A dragged divider goes through the delegate's limits; a new extent
  // keeps the strip's size.
  void watch();

  Gtk::Widget &strip_;
  Gtk::Widget &pages_;
  ui::DocumentWindowDelegate &delegate_;
  std::shared_ptr<bool> alive_;
  const bool &closed_;
  Gtk::Paned *split_ = nullptr;
  bool stripFirst_ = true;
  bool updatingSplit_ = false;
  bool draggingDivider_ = false;
  GtkEventController *buttons_ = nullptr;  // the divider's presses, owned by the split
  gulong buttonsHandler_ = 0;
  double stripSize_ = 140;
  std::vector<sigc::connection> connections_;
};

}  // namespace desktop
