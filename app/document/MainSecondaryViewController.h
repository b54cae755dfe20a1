#pragma once

// The split of a document window between the page preview and the
// thumbnail strip: the strip's side (top, bottom, left, right, or "window",
// laid out like right), its size kept within 0 (it may collapse) and 300
// points while the divider is dragged, and both remembered in the settings
// "thumbnailPosition" and "thumbnailPositionValue". Choosing a side in the
// View menu posts "ThumbnailsDidMoveNotification", which moves the strip of
// every document window. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/document/DocumentNotifications.h"
#include "app/ui/DocumentWindow.h"

class MainSecondaryViewController {
 public:
  enum class Position { top, bottom, left, right, window };
  static const char *rawValue(Position position);
  static std::optional<Position> positionFromRawValue(const std::string &text);

  // What the notification carries.
  struct Move {
    Position position;
    double value;
  };
  static constexpr const char *kDidMoveNotification = "ThumbnailsDidMoveNotification";

  static constexpr double kMinSize = 110.0;
  static constexpr double kMaxSize = 300.0;
  // The strip's size before the user has set one: shown, a column of
  // thumbnails wide enough to read, so that a new user finds it.
  static constexpr double kDefaultSize = 150.0;

  // `split` null: an in-memory split 1000 points wide and 700 tall.
  MainSecondaryViewController(ui::ThumbnailSplitView *split, DocumentNotifications &notifications);
  ~MainSecondaryViewController();
  MainSecondaryViewController(const MainSecondaryViewController &) = delete;
  MainSecondaryViewController &operator=(const MainSecondaryViewController &) = delete;

  // Lays the split out from the settings and starts listening.
  void viewDidLoad();
  void setThumbnailPosition(Position position, double size, bool useMinSize, bool force);
  // A View menu item: its identifier's last piece after "_" names the side.
  void changeThumbnailsPosition(const std::string &identifier);
  // The divider was dragged to `proposed`: the position it may take (the
  // strip's size clamped), stored as "thumbnailPositionValue".
  double constrainSplitPosition(double proposed);
  // The View menu's Thumbnails item: a shown strip collapses, a collapsed
  // one comes back at its last shown size (the default size when it never
  // showed); the size is stored as a drag stores it.
  void toggleThumbnails();
  // The strip's size as the split shows it now.
  double stripSize() const;

  Position position() const { return position_; }
  bool canHide() const { return canHide_; }
  double lowerLimit() const { return canHide_ ? 0.0 : kMinSize; }
  double upperLimit() const { return kMaxSize; }
  ui::ThumbnailSplitView &split() { return *split_; }

  // The check marks of the View menu's four side items (top, right,
  // bottom, left), shared by all windows; a change calls the observer.
  static std::array<bool, 4> positionMenuStates();
  static void updateThumbnailPositionMenu(Position position);
  static void setPositionMenuObserver(std::function<void()> observer);

 private:
  void thumbnailsDidMove(const std::any &info);
  double clamp(double size) const;

  std::unique_ptr<ui::ThumbnailSplitView> ownSplit_;
  ui::ThumbnailSplitView *split_;
  DocumentNotifications &notifications_;
  DocumentNotifications::Token token_ = 0;
  bool canHide_ = true;
  Position position_ = Position::right;
  double shownSize_ = kDefaultSize;  // the size a collapsed strip comes back at
};
