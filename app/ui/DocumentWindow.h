#pragma once

// The toolkit side of a document window: a scrolling area that draws the
// page views, an info line, the layout pop-up, progress sheets laid over the
// content, the drop-down prompt as a sheet and the cursor of the mouse
// tools. The controllers (app/document) hold no toolkit types: they drive a
// DocumentWindow and hear the user through its DocumentWindowDelegate.
// Everything here runs on the main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/InspectorPresenter.h"
#include "app/ui/OnboardingPageView.h"
#include "app/ui/UI.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "views/DVEvent.h"

class DVDocumentView;
class InfoPopupPanel;

namespace ui {

// What the user does in a document window.
class DocumentWindowDelegate {
 public:
  virtual ~DocumentWindowDelegate() = default;
  // The close button (or the window manager) asks to close the window.
  virtual void windowCloseRequested() = 0;
  // Whether the window would close now (a window whose work is going on
  // stays): a window of several tabs closes only when each of them would.
  virtual bool windowMayClose() const { return true; }
  // The modifier keys changed; command: Ctrl (standing for Command) is held.
  virtual void modifierFlagsChanged(bool command) = 0;
  // The space bar went down or up (not repeated while held).
  virtual void spaceKeyChanged(bool down) = 0;
  // Ctrl went down.
  virtual void commandKeyDown() = 0;
  // The pointer left the page area.
  virtual void mouseExited() = 0;
  // A button went down over the pages (location in the document view).
  virtual void mouseDown(const DVEvent &event) = 0;
  // The pointer moved by dx, dy with the button down; dy counts upwards.
  virtual void mouseDragged(double dx, double dy) = 0;
  virtual void mouseUp() = 0;
  // A zoom action: "zoomActual", "zoomFitSpread", "zoomFitPage", "zoomIn",
  // "zoomOut", "spreadUp", "spreadDown", "firstPage", "lastPage".
  virtual void zoomActionChosen(const std::string &) {}
  // The zoom box's text entered; the slider moved.
  virtual void zoomTextEntered(const std::string &) {}
  virtual void zoomSliderMoved(int32_t) {}
  // The page pop-up: an item chosen (none: a text typed), or its editing
  // ended with a text.
  virtual void pagePopUpChosen(std::optional<size_t>, const std::string &) {}
  virtual void pagePopUpTextEntered(const std::string &) {}
  // Another layout was chosen in the layout pop-up.
  virtual void layoutChosen(const std::string &) {}
  // The visible part of the pages moved, or (resized) the area changed size.
  virtual void visibleAreaChanged(bool) {}
  // The thumbnail strip: an item came into view, the user selected one,
  // clicked it or pressed Return on it, chose an entry of its menu
  // ("export", "copy", "share"), or drags it out (the file dragged; none:
  // nothing is dragged).
  virtual void thumbnailBound(size_t) {}
  // An item went out of view (its widget is reused for another).
  virtual void thumbnailUnbound(size_t) {}
  // The strip's visible area changed size (its items are laid out again).
  virtual void thumbnailStripResized() {}
  virtual void thumbnailSelected(size_t) {}
  virtual void thumbnailActivated(size_t) {}
  virtual void thumbnailMenuChosen(size_t, const std::string &) {}
  // The entries of an item's menu: title and action, in order.
  virtual std::vector<std::pair<std::string, std::string>> thumbnailMenu(size_t) { return {}; }
  virtual std::optional<std::string> thumbnailDragFile(size_t) { return std::nullopt; }
  // The divider of preview and strip was dragged to `proposed`; the
  // position it takes.
  virtual double thumbnailDividerMoved(double proposed) { return proposed; }
  // A side of the View menu's thumbnail items ("thumbnails_left", ...).
  virtual void thumbnailPositionChosen(const std::string &) {}
  // The View menu's Thumbnails item: the strip hides, or comes back.
  virtual void thumbnailsToggled() {}
  // The window was resized / became or stopped being the active one.
  virtual void windowResized() {}
  virtual void windowActivated(bool) {}
};

// One progress sheet: a bar, a label and a button over the window's content.
class ProgressSheetView {
 public:
  virtual ~ProgressSheetView() = default;
  virtual void setValue(double percent) = 0;
  virtual void setText(const std::string &text) = 0;
  virtual void setButtonEnabled(bool enabled) = 0;
  virtual void setButtonTitle(const std::string &title) = 0;
};

// The layout pop-up: the names in order, the selected one, the default one
// (shown bold and underlined).
struct LayoutPopUp {
  std::vector<std::string> names;
  size_t selected = 0;
  std::optional<size_t> defaultItem;
};

// A drop-down prompt shown as a sheet: a title, the options, the selected
// one marked as the default (bold, underlined, with the tooltip when given)
// and a Select button.
struct DropDownPromptSheet {
  std::string title;
  std::vector<std::string> options;
  size_t selected = 0;
  std::optional<std::string> defaultTooltip;
};

// One page caption drawn over the pages: a rounded, semi-transparent label
// below its page (document-view coordinates, y downwards).
struct CaptionView {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::string text;
  double cornerRadius = 7;
  // RGBA components from 0 to 1; no background when none.
  std::optional<std::array<double, 4>> background;
  std::optional<std::array<double, 4>> textColor;
  double opacity = 1;
};

// The thumbnail strip of a document window: a grid of page items that the
// toolkit draws; the controllers keep what it shows.
class ThumbnailStripView {
 public:
  virtual ~ThumbnailStripView() = default;
  // The size of the strip's visible area in points.
  virtual double clipWidth() const = 0;
  virtual double clipHeight() const = 0;
  // Lays the items out in a row (horizontal) or a column, each of that size.
  virtual void setLayout(bool horizontal, double itemWidth, double itemHeight) = 0;
  // The number of items changed (all are made again).
  virtual void reload(size_t count) = 0;
  // Selects the item (none: clears the selection) and scrolls it to the
  // middle of the strip over duration seconds.
  virtual void selectItem(std::optional<size_t> item, double duration) = 0;
  // Shows the caption and the image (none: the unavailable picture) of an
  // item.
  virtual void setItemCaption(size_t item, const std::string &caption) = 0;
  virtual void setItemImage(size_t item, const std::shared_ptr<const std::vector<uint8_t>> &rgba,
                            int32_t width, int32_t height) = 0;
};

// The split between the page preview and the thumbnail strip. Sizes in
// points; the divider's position is measured from the left (side by side)
// or the top (stacked).
class ThumbnailSplitView {
 public:
  virtual ~ThumbnailSplitView() = default;
  virtual double width() const = 0;
  virtual double height() const = 0;
  // Side by side (true) or stacked.
  virtual void setVertical(bool vertical) = 0;
  virtual bool isVertical() const = 0;
  // Whether the strip is the first pane (left or top).
  virtual bool stripFirst() const = 0;
  virtual void setStripFirst(bool first) = 0;
  virtual void setDividerPosition(double position) = 0;
  virtual double dividerPosition() const = 0;
};

// The magnification range of a document window's scrolling area, the zoom
// levels' range (10 % to 400 %): a fit of a tiny page stops at the top, one
// of a huge page at the bottom.
constexpr double kMinimumMagnification = 0.1;
constexpr double kMaximumMagnification = 4.0;
inline double clampedMagnification(double magnification) {
  return magnification < kMinimumMagnification   ? kMinimumMagnification
         : magnification > kMaximumMagnification ? kMaximumMagnification
                                                 : magnification;
}

class DocumentWindow {
 public:
  virtual ~DocumentWindow() = default;
  // The name sheets and alerts of this window are shown on.
  virtual WindowId id() const = 0;
  virtual void setTitle(const std::string &title) = 0;
  // Names the window after its document's file before it is shown: the
  // window opens at the size kept for the name and keeps its size under
  // the name when it closes (WindowFrames).
  virtual void setFrameAutosaveName(const std::string &) {}
  virtual void show() = 0;
  // Brings the window to the front and makes it key.
  virtual void present() = 0;
  // Takes the window off screen for good; no delegate calls follow.
  virtual void close() = 0;

  // The view tree the scrolling area draws (null: none).
  virtual void setDocumentView(VKRef<DVDocumentView> view) = 0;
  // The document view's frame origin in the scrolling area, moved by the
  // hand tool; and the area's magnification (1: one pixel per point).
  virtual void moveDocumentView(double dx, double dy) = 0;
  virtual double magnification() const = 0;
  // A named cursor over the pages: "default", "grab", "grabbing", "zoom",
  // "zoom-in", "zoom-out".
  virtual void setCursor(const std::string &name) = 0;

  virtual void setInfoText(const std::string &text) = 0;
  // Shows the layout label and pop-up; none hides both (zero size).
  virtual void setLayoutPopUp(const std::optional<LayoutPopUp> &popUp) = 0;

  // Lays a progress sheet over the content; cancelPressed runs on the main
  // thread when its button is pressed.
  virtual std::unique_ptr<ProgressSheetView> addProgressSheet(
      const std::string &id, std::function<void()> cancelPressed) = 0;
  virtual void removeProgressSheet(const std::string &id) = 0;
  // The sheet stays, but no longer hides the content (a reading whose first
  // pages show already): it moves aside and lets the pages be used.
  virtual void uncoverContent(const std::string &) {}

  // Shows the prompt as a sheet and returns; done gets the chosen option
  // (none: the window went before an answer).
  virtual void presentDropDownPrompt(const DropDownPromptSheet &prompt,
                                     std::function<void(std::optional<size_t>)> done) = 0;

  // Whether the window closes itself once its document has loaded and its
  // automation has ended (a window without a screen).
  virtual bool closesWhenLoaded() const { return false; }

  // Zoom and scrolling. The visible part of the document view (its clip
  // bounds, in document-view points); the magnification set centred on a
  // point of the document view, kept within the scrolling area's range
  // (clampedMagnification); the clip bounds' origin moved; both over
  // duration seconds (0: at once).
  virtual VKCGRect visibleRect() const { return {}; }
  virtual void setMagnification(double, VKPoint, double) {}
  virtual void scrollClipTo(VKPoint, double) {}
  // The zoom box's text, the slider's value and the check states of the
  // three zoom menu items (fit page, fit spread, actual size).
  virtual void setZoomText(const std::string &) {}
  virtual void setZoomSlider(int32_t) {}
  virtual void setZoomMenuStates(bool, bool, bool) {}

  // The page pop-up: its items, the selected one (none: the text is kept),
  // and its text.
  virtual void setPagePopUpItems(const std::vector<std::string> &) {}
  virtual void selectPagePopUpItem(std::optional<size_t>) {}
  virtual void setPagePopUpText(const std::string &) {}

  // The page captions, in page order.
  virtual void setPageCaptions(const std::vector<CaptionView> &) {}
  // The width a caption's text needs, in points.
  virtual double captionTextWidth(const std::string &text) const { return 6.0 * text.size(); }

  // The thumbnail strip (none: the window has none).
  virtual ThumbnailStripView *thumbnailStrip() { return nullptr; }

  // The split of preview and strip (null: the controller keeps its own
  // 1000-point-wide model).
  virtual ThumbnailSplitView *thumbnailSplit() { return nullptr; }

  // The inspector's popover and detached window (null: only logged).
  virtual std::unique_ptr<InspectorPresenter> makeInspectorPresenter(InspectorPresenterDelegate &) {
    return nullptr;
  }

  // The panel of the window's popup notices, over its pages (null: the
  // notices go to the UI's overlay notice).
  // Defined out of line, where InfoPopupPanel is complete.
  virtual std::unique_ptr<InfoPopupPanel> makeNoticePanel();

  // Lays an onboarding page over the window's content until the view is
  // destroyed (null: only logged).
  virtual std::unique_ptr<OnboardingPageView> showOnboardingPage(const OnboardingPage &,
                                                                 OnboardingPageDelegate &) {
    return nullptr;
  }
};

// A document window that only writes what it would show to the UI log.
std::unique_ptr<DocumentWindow> makeLoggedDocumentWindow(DocumentWindowDelegate &delegate);

}  // namespace ui
