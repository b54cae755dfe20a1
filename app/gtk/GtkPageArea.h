#pragma once

// The pages' area of a document window on GTK: a scrolled, tiled drawing
// area that draws the window's page views at the window's magnification,
// the captions under the pages over them and the pasteboard around them. It
// hosts the view tree (its redraws come here), moves the magnification and
// the visible area at once or on the frame clock, and turns widget points
// into page-view points.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/DocumentWindow.h"
#include "views/DVPageViews.h"

namespace desktop {

class TiledPageCanvas;

class GtkPageArea : public DVViewHost {
 public:
  // id names the window in the UI log; work queued on the loop runs only
  // while *alive holds and closed is false.
  GtkPageArea(ui::WindowId id, std::shared_ptr<bool> alive, const bool &closed);
  ~GtkPageArea() override;
  GtkPageArea(const GtkPageArea &) = delete;
  GtkPageArea &operator=(const GtkPageArea &) = delete;

  // The scrolled window (the widget to lay out) and the drawing area in it
  // (the one that takes the keys and the pointer).
  Gtk::ScrolledWindow &scrolled() const { return *scrolled_; }
  TiledPageCanvas &canvas() const { return *area_; }

  // The view tree drawn (null: none); a new tree shows the middle of its
  // first spread until the zoom fits the pages. detach lets go of it for
  // good (the window closes).
  void setDocumentView(VKRef<DVDocumentView> view);
  void detach();
  void moveDocumentView(double dx, double dy);
  double magnification() const { return magnification_; }
  VKCGRect visibleRect() const;
  void setMagnification(double magnification, VKPoint centre, double duration);
  void scrollClipTo(VKPoint origin, double duration);
  void setPageCaptions(const std::vector<ui::CaptionView> &captions);
  double captionTextWidth(const std::string &text) const;
  void setCursor(const std::string &name);
  // A point of the drawing area (pixels) in page-view points.
  VKPoint viewPoint(double x, double y) const;

  // The page views ask for a redraw.
  void viewNeedsDisplay(DVView *root, const VKCGRect &rect) override;

 private:
  // A change of magnification and centre, at once or on the frame clock.
  struct Motion {
    double fromMagnification = 1;
    double toMagnification = 1;
    VKPoint fromCentre;
    VKPoint toCentre;
  };

  void resizeArea();
  void drawTile(cairo_t *context, double x, double y, double width, double height);
  void drawCaptions(cairo_t *context);
  void startMotion(const Motion &motion, double duration);
  void applyMotion(const Motion &motion, double done);
  static void centreAdjustment(const Glib::RefPtr<Gtk::Adjustment> &adjustment, double at,
                               double upper);

  ui::WindowId id_;
  std::shared_ptr<bool> alive_;
  const bool &closed_;
  Gtk::ScrolledWindow *scrolled_ = nullptr;
  TiledPageCanvas *area_ = nullptr;
  VKRef<DVDocumentView> view_;
  std::vector<ui::CaptionView> captions_;
  double magnification_ = 1;
  double offsetX_ = 0;
  double offsetY_ = 0;
  guint tick_ = 0;
};

}  // namespace desktop
