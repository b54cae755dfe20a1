/*
 * Declares the delegate through which a document window reports user input, holding a single
 * reference to the controller whose parts act on it. Some overrides only report an event, while
 * windowMayClose, thumbnailMenu, thumbnailDragFile and thumbnailDividerMoved also give the window
 * an answer.
 */
#pragma once

// The user events of a document window: keys and the mouse go to the
// scrolling area's tools, the zoom and page controls, the thumbnail strip
// and the window's closing to the window's parts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/ui/DocumentWindow.h"

// A forward declaration is enough for a reference, and keeps the controller's header out of this
// one.
class DocumentViewController;

class DocumentWindowEvents : public ui::DocumentWindowDelegate {
 public:
  explicit DocumentWindowEvents(DocumentViewController &owner);

  void windowCloseRequested() override;
  bool windowMayClose() const override;
  // Acts on the release of the command key only; commandKeyDown covers the press.
  void modifierFlagsChanged(bool command) override;
  void spaceKeyChanged(bool down) override;
  void commandKeyDown() override;
  void mouseExited() override;
  void mouseDown(const DVEvent &event) override;
  void mouseDragged(double dx, double dy) override;
  void mouseUp() override;
  void zoomActionChosen(const std::string &action) override;
  void zoomTextEntered(const std::string &text) override;
  void zoomSliderMoved(int32_t value) override;
  void pagePopUpChosen(std::optional<size_t> item, const std::string &text) override;
  void pagePopUpTextEntered(const std::string &text) override;
  void layoutChosen(const std::string &title) override;
  void visibleAreaChanged(bool resized) override;
  void thumbnailBound(size_t item) override;
  void thumbnailUnbound(size_t item) override;
  void thumbnailStripResized() override;
  void thumbnailSelected(size_t item) override;
  void thumbnailActivated(size_t item) override;
  void thumbnailMenuChosen(size_t item, const std::string &action) override;
  std::vector<std::pair<std::string, std::string>> thumbnailMenu(size_t item) override;
  std::optional<std::string> thumbnailDragFile(size_t item) override;
  double thumbnailDividerMoved(double proposed) override;
  void thumbnailPositionChosen(const std::string &identifier) override;
  void thumbnailsToggled() override;
  void windowResized() override;

 private:
  // Not owned: the controller must outlive this object. As a reference it cannot be reseated,
  // which also rules out assigning one of these objects to another.
  DocumentViewController &owner_;
};
