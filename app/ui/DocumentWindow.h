#pragma once

// The toolkit side of a document window: a scrolling area that draws the
// page views, an info line, the layout pop-up, progress sheets laid over the
// content, the drop-down prompt as a sheet and the cursor of the mouse
// tools. The controllers (app/document) hold no toolkit types: they drive a
// DocumentWindow and hear the user through its DocumentWindowDelegate.
// Everything here runs on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/UI.h"
#include "engine/foundation/containers/VKObject.h"
#include "views/DVEvent.h"

class DVDocumentView;

namespace ui {

// What the user does in a document window.
class DocumentWindowDelegate {
 public:
  virtual ~DocumentWindowDelegate() = default;
  // The close button (or the window manager) asks to close the window.
  virtual void windowCloseRequested() = 0;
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

class DocumentWindow {
 public:
  virtual ~DocumentWindow() = default;
  // The name sheets and alerts of this window are shown on.
  virtual WindowId id() const = 0;
  virtual void setTitle(const std::string &title) = 0;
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

  // Shows the prompt as a sheet and returns; done gets the chosen option
  // (none: the window went before an answer).
  virtual void presentDropDownPrompt(const DropDownPromptSheet &prompt,
                                     std::function<void(std::optional<size_t>)> done) = 0;

  // Whether the window closes itself once its document has loaded and its
  // automation has ended (a window without a screen).
  virtual bool closesWhenLoaded() const { return false; }
};

// A document window that only writes what it would show to the UI log.
std::unique_ptr<DocumentWindow> makeLoggedDocumentWindow(DocumentWindowDelegate &delegate);

}  // namespace ui
