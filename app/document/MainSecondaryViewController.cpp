/*
 * Turns a side and a strip size into the split's orientation, strip order and divider position.
 * Loading reads both from the settings, lays the split out and subscribes to the move
 * notification. A menu choice posts that notification, and each loaded controller on the same
 * notifications object applies it through setThumbnailPosition. Drags and toggles store the
 * strip's size, so the next choice or window starts from it. The menu marks and their observer are
 * statics shared by all controllers.
 */
#include "app/document/MainSecondaryViewController.h"

#include <algorithm>
#include <sstream>

#include "app/ui/UILog.h"
#include "app/values/UserDefaults.h"

namespace {

constexpr const char *kPositionKey = "thumbnailPosition";
constexpr const char *kValueKey = "thumbnailPositionValue";

// The split of a window that has none on screen.
class ModelSplit : public ui::ThumbnailSplitView {
 public:
  double width() const override { return 1000.0; }
  double height() const override { return 700.0; }
  void setVertical(bool vertical) override { vertical_ = vertical; }
  bool isVertical() const override { return vertical_; }
  bool stripFirst() const override { return stripFirst_; }
  void setStripFirst(bool first) override { stripFirst_ = first; }
  void setDividerPosition(double position) override { divider_ = position; }
  double dividerPosition() const override { return divider_; }

 private:
  bool vertical_ = true;
  bool stripFirst_ = false;
  double divider_ = 0;
};

std::array<bool, 4> &menuStates() {
  static std::array<bool, 4> states{false, true, false, false};
  return states;
}

std::function<void()> &menuObserver() {
  static std::function<void()> observer;
  return observer;
}

}  // namespace

const char *MainSecondaryViewController::rawValue(Position position) {
  switch (position) {
    case Position::top:
      return "top";
    case Position::bottom:
      return "bottom";
    case Position::left:
      return "left";
    case Position::right:
      return "right";
    case Position::window:
      return "window";
  }
  return "right";
}

std::optional<MainSecondaryViewController::Position>
MainSecondaryViewController::positionFromRawValue(const std::string &text) {
  // Searching through rawValue keeps both directions in step. The match is exact, so empty text
  // gives nullopt.
  for (Position p :
       {Position::top, Position::bottom, Position::left, Position::right, Position::window}) {
    if (text == rawValue(p)) return p;
  }
  return std::nullopt;
}

MainSecondaryViewController::MainSecondaryViewController(ui::ThumbnailSplitView *split,
                                                         DocumentNotifications &notifications)
    : notifications_(notifications) {
  if (split == nullptr) {
    ownSplit_ = std::make_unique<ModelSplit>();
    split = ownSplit_.get();
  }
  // A split passed in stays the caller's and must outlive this controller.
  split_ = split;
}

MainSecondaryViewController::~MainSecondaryViewController() {
  // The callback captures this, so it must be gone before the object is; token 0 means it was
  // never registered.
  if (token_ != 0) notifications_.remove(token_);
}

double MainSecondaryViewController::clamp(double size) const {
  const double lower = std::min(lowerLimit(), upperLimit());
  // Written as a negation because every comparison with NaN is false.
  if (!(size >= lower)) return lower;  // NaN too
  return std::min(size, upperLimit());
}

void MainSecondaryViewController::viewDidLoad() {
  const UserDefaults &defaults = UserDefaults::standard();
  const Position position = positionFromRawValue(defaults.stringForKey(kPositionKey).value_or(""))
                                .value_or(Position::right);
  // No stored size: the strip shows at its default size (a split view
  // collapsed by default hides the strip from a user who does not know it).
  const double size =
      clamp(defaults.object(kValueKey) ? defaults.doubleForKey(kValueKey) : kDefaultSize);
  // A stored 0 leaves shownSize_ at the default, so the first toggle in such a window shows 150.
  if (size > 0) shownSize_ = size;
  // Forced, because position_ already starts as right and an unforced call for right would leave
  // the divider unset.
  setThumbnailPosition(position, size, false, true);
  if (token_ == 0) {
    token_ = notifications_.observe(
        kDidMoveNotification,
        [this](const std::string &, const std::any &info) { thumbnailsDidMove(info); });
  }
}

void MainSecondaryViewController::setThumbnailPosition(Position position, double size,
                                                       bool useMinSize, bool force) {
  // Unforced, a window already on this side keeps its divider, and the given size is ignored.
  if (!force && position == position_) return;
  position_ = position;
  const bool stacked = position == Position::top || position == Position::bottom;
  split_->setVertical(!stacked);
  const double s = useMinSize ? kMinSize : clamp(size);
  double divider;
  if (position == Position::top || position == Position::left) {
    split_->setStripFirst(true);
    divider = s;
  } else {
    split_->setStripFirst(false);
    // The divider is measured from the left or top edge, so a trailing strip is subtracted: 150 in
    // a width of 1000 puts it at 850.
    divider = (position == Position::bottom ? split_->height() : split_->width()) - s;
  }
  split_->setDividerPosition(divider);
}

void MainSecondaryViewController::changeThumbnailsPosition(const std::string &identifier) {
  std::string last;
  std::stringstream pieces(identifier);
  for (std::string piece; std::getline(pieces, piece, '_');) {
    // Empty pieces are skipped, so "thumbnails_" yields "thumbnails", which names no side and
    // changes nothing.
    if (!piece.empty()) last = piece;
  }
  const std::optional<Position> chosen = positionFromRawValue(last);
  if (!chosen) return;
  UserDefaults &defaults = UserDefaults::standard();
  double size;
  // A stored 0 counts as a size, so a hidden strip stays hidden on its new side.
  if (defaults.object(kValueKey)) {
    size = defaults.doubleForKey(kValueKey);
  } else {
    // Measured along the current orientation, before the move: 0.54 of 1000 is 540, which clamp
    // cuts to 300.
    size = 0.54 * (split_->isVertical() ? split_->width() : split_->height());
  }
  size = clamp(size);
  notifications_.post(kDidMoveNotification, {}, Move{*chosen, size});
  updateThumbnailPositionMenu(*chosen);
  defaults.set(kPositionKey, std::string(rawValue(*chosen)));
  ui::log("thumbnailPositionChanged",
          {{"position", std::string(rawValue(*chosen))}, {"value", size}});
}

void MainSecondaryViewController::thumbnailsDidMove(const std::any &info) {
  // The pointer form of any_cast gives null for another payload type instead of throwing.
  const Move *move = std::any_cast<Move>(&info);
  if (move == nullptr) return;
  setThumbnailPosition(move->position, move->value, false, false);
}

// Converts the divider to a strip size, clamps that and converts back: on the right of 1000, 500
// means a strip of 500, cut to 300, so 700 is returned. The split itself is not moved here.
double MainSecondaryViewController::constrainSplitPosition(double proposed) {
  double s;
  double result;
  switch (position_) {
    case Position::top:
    case Position::left:
      s = clamp(proposed);
      result = s;
      break;
    case Position::bottom:
      s = clamp(split_->height() - proposed);
      result = split_->height() - s;
      break;
    case Position::right:
    case Position::window:
    default:
      s = clamp(split_->width() - proposed);
      result = split_->width() - s;
      break;
  }
  // The strip's size is stored, not the divider, so the value holds for whichever side is used
  // next.
  UserDefaults::standard().set(kValueKey, s);
  return result;
}

double MainSecondaryViewController::stripSize() const {
  const double extent = position_ == Position::top || position_ == Position::bottom
                            ? split_->height()
                            : split_->width();
  // Reverses the divider calculation in setThumbnailPosition.
  return split_->stripFirst() ? split_->dividerPosition() : extent - split_->dividerPosition();
}

void MainSecondaryViewController::toggleThumbnails() {
  const double current = stripSize();
  double size;
  // Half a point or less counts as collapsed.
  if (current > 0.5) {
    // Saved before collapsing; a strip wider than 300 comes back at 300.
    shownSize_ = clamp(current);
    size = 0;
  } else {
    size = shownSize_ > 0 ? shownSize_ : kDefaultSize;
  }
  size = clamp(size);
  // Forced because the side is unchanged, which would otherwise end the call early.
  setThumbnailPosition(position_, size, false, true);
  UserDefaults::standard().set(kValueKey, size);
  ui::log("thumbnailsToggled", {{"shown", size > 0}, {"value", size}});
}

std::array<bool, 4> MainSecondaryViewController::positionMenuStates() { return menuStates(); }

void MainSecondaryViewController::updateThumbnailPositionMenu(Position position) {
  // The window position matches none of the four, so it clears every mark.
  menuStates() = {position == Position::top, position == Position::right,
                  position == Position::bottom, position == Position::left};
  if (menuObserver()) menuObserver()();
}

void MainSecondaryViewController::setPositionMenuObserver(std::function<void()> observer) {
  // Replaces the previous observer; an empty function turns the calls off.
  menuObserver() = std::move(observer);
}
