#pragma once

// The zoom of a document window: zoom levels, fitting a page or a spread,
// the zoom box, slider and menu states, and re-fitting when the visible
// area is resized. The geometry lives here; the window only magnifies as it
// is told.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/DocumentScrollView.h"
#include "engine/foundation/geometry/VKCGRect.h"

class DocumentViewController;

class DocumentZoomController : public DocumentScrollViewDelegate {
 public:
  // The zoom mode; its raw value is what "documentZoomMode" stores.
  enum class ZoomMode : int { none = -1, fitPage = 0, fitSpread = 1, actual = 2 };

  explicit DocumentZoomController(DocumentViewController &owner);

  // Levels in percent; the level shown is the window's magnification times
  // 100, truncated.
  static const std::vector<int32_t> &zoomLevels();
  // The margin of fit spread (fitSpreadMargin), in points on every side.
  static constexpr double kFitSpreadMargin = 10.0;
  // Clamps to 10...400 (95 to 105 snap to 100), shows the level and, when it
  // differs from the one shown, sets the slider and the magnification
  // centred on the visible middle.
  void setZoom(int32_t level, bool animate);
  void setZoomWithLevel(int32_t level, bool animate) override { setZoom(level, animate); }
  void setIsZooming(bool zooming) override { isZooming_ = zooming; }
  // Magnifies so that the rectangle fills the visible area, centred on it.
  void zoomToRect(bool animate, const VKCGRect &rect);
  // Fit the selected thumbnail's page (or its spread) into the window.
  void fitPage(bool animate);
  void fitSpread(bool animate);
  // The zoom actions of the View menu and the zoom controls.
  void zoomActual();
  void zoomFitSpread();
  void zoomFitPage();
  void zoomIn();
  void zoomOut();
  // A zoom or page action of the View menu by name ("zoomIn", "spreadUp",
  // "firstPage", ...).
  void zoomActionChosen(const std::string &action);
  // The zoom box's text was entered ("97", "+50", "-25").
  void setZoomLevelFromText(const std::string &text);
  void setZoomLevelFromSlider(int32_t value);
  // The visible area was resized: the fit modes fit again.
  void refitZoom();
  void previewFrameChanged() { refitZoom(); }

  // The animation time of one step.
  double stepDuration(bool animate) const;
  const std::string &zoomOptionsText() const { return zoomOptionsText_; }
  int32_t zoomSliderValue() const { return zoomSliderValue_; }
  // The check states of the fit page, fit spread and actual size items.
  std::array<bool, 3> zoomMenuStates() const;
  ZoomMode zoomMode() const { return zoomMode_; }
  bool isZooming() const { return isZooming_; }

 private:
  // The level the window shows.
  int32_t shownLevel() const;
  void refreshZoomMenuStates();

  DocumentViewController &owner_;
  bool isZooming_ = false;
  ZoomMode zoomMode_ = ZoomMode::fitPage;
  std::string zoomOptionsText_ = "100%";
  int32_t zoomSliderValue_ = 100;
};
