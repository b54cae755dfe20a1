#pragma once

// The start window: a drop area for documents with a line naming the types
// this edition opens and an "Open…" button, and (with a web view) the
// maker's start page for this build. Links in that page open in the
// browser, each recorded as a usage event ("click_get_started_item"); they
// never run commands of the own scheme. One controller per process.
//
// DragAndDropView is the drop area's logic: the first dragged item decides
// the highlight; a drop hands every document the items stand for to
// application:openFiles:. OpenPanelAccessoryVC makes the type text that
// labels the drop area during a drag (the toolkit's choosers take no
// accessory).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/open_in/VersionEnum.h"

class GetStartedViewController {
 public:
  static GetStartedViewController &shared();

  // "Supported File Types:", a blank and the edition's type names.
  static std::string fileTypesLabel();
  // The start page: the notices server + "/notifications/<product>/
  // get_started.php?build=" + the build number text; none without a server
  // or when the address is not https (plain http only to this machine).
  static std::optional<std::string> startPageURL();

  // Shows the window (made on first use).
  void showWindow();
  // The open button: the application's open action.
  void openFiles();
  // A navigation of the page: true lets it load.
  bool decidePolicy(bool linkActivated, const std::optional<std::string> &url);
};

// The drop area's state and answers.
class DragAndDropView {
 public:
  enum class Operation { none, copy };

  // A drag entered with these local paths: the first decides.
  Operation draggingEntered(const std::vector<std::string> &paths);
  Operation draggingUpdated(const std::vector<std::string> &paths) const;
  void draggingExited();
  // The drop: false (nothing opens) when no document came of the items, or
  // when the drag was never accepted.
  bool performDragOperation(const std::vector<std::string> &paths);
  // The same for a "text/uri-list".
  bool performDragOperation(const std::string &uriList);

  bool doHighlight() const { return doHighlight_; }
  // The type text of the drag's first item ("Document Type: …").
  const std::string &dragText() const { return dragText_; }
  // Asked to redraw after a change of the highlight.
  void setNeedsDisplay(std::function<void()> redraw) { redraw_ = std::move(redraw); }
  // Where the documents go (default: the application delegate).
  void setOpenFiles(std::function<void(const std::vector<std::string> &)> open) {
    open_ = std::move(open);
  }

  // The border and tint, as drawn.
  struct Style {
    double lineWidth = 2;
    double dash = 5;
    double borderWhite = 0.8;
    double inset = 2;
    double cornerRadius = 5;
    double tint[4] = {0.18, 0.5, 0.77, 0.2};
  };

 private:
  void redraw() {
    if (redraw_) redraw_();
  }
  bool doHighlight_ = false;
  bool accepted_ = false;
  std::string dragText_;
  std::function<void()> redraw_;
  std::function<void(const std::vector<std::string> &)> open_;
};

namespace OpenPanelAccessoryVC {

// The label: "Document Type:", a blank, the version's display name with
// no-break spaces (empty without one), and for several files
// "[Multiple Files Selected]".
std::string showDocumentType(const std::optional<VersionEnum> &version, bool multipleFiles);
// major plus the minor as a decimal fraction (5 gives .5, 12 gives .12,
// 10 gives .1).
double versionNumber(int64_t major, int64_t minor);
// The text for a selection of paths (one is recognised).
std::string textForSelection(const std::vector<std::string> &paths);

}  // namespace OpenPanelAccessoryVC
