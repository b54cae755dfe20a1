#pragma once

// Popup notices over a document window: a panel that slides in near the top
// left, shows a message with an optional help and action button, counts
// down ten seconds in 0.1-s ticks and slides out. A document window posts
// a notice for its file (content, or a bare message); only the controller
// registered for that file shows it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class MainQueue;

struct InfoPopupContent {
  enum class State { info, warn, danger };
  std::string message;
  std::optional<State> state;
  std::optional<std::string> helpLink;
  std::optional<std::string> actionText;
  std::function<void()> action;
};

class InfoPopupVC;

// The panel on screen (the toolkit's side).
class InfoPopupPanel {
 public:
  virtual ~InfoPopupPanel() = default;
  // The popup whose buttons the panel's buttons press (set once, by the
  // popup made with the panel).
  virtual void attach(InfoPopupVC &) {}
  // Shows the configured texts, colours and buttons.
  virtual void update(const InfoPopupVC &popup) = 0;
  virtual void setProgress(double value, double maximum) = 0;
  // Slides the panel in over `seconds`.
  virtual void slideIn(double seconds) = 0;
  // Slides it out over `seconds`, then calls done and takes the panel away.
  virtual void slideOut(double seconds, std::function<void()> done) = 0;
};

class InfoPopupVC {
 public:
  // The ticks run on `queue`; the panel shows what the controller holds.
  InfoPopupVC(MainQueue &queue, std::unique_ptr<InfoPopupPanel> panel);
  ~InfoPopupVC();

  void configure(const InfoPopupContent &content);
  // Slides in and (re)starts the countdown from 0; from another thread it
  // is queued for the main thread.
  void present();
  // One tick of the countdown: at the maximum the slide-out starts.
  void tick();
  // Slides out; the countdown stops at once; afterwards the action runs
  // when asked for and set.
  void hide(bool runAction);
  void clickedHelpButton();
  void clickedActionButton() { hide(true); }

  // The slide's duration for "documentViewScrollSpeed": Slow 2, Normal 1,
  // Fast 0.5, Very Fast 0.25, Instant and anything else 0 seconds.
  static double animationDuration(const std::optional<std::string> &speed);
  // The panel's background, red, green, blue, alpha (info: the toolkit's
  // own background at 0.8, given as alpha only, colour components -1).
  static std::array<double, 4> colour(InfoPopupContent::State state);

  const std::string &message() const { return message_; }
  const std::optional<std::string> &actionText() const { return actionText_; }
  const std::optional<std::string> &helpLink() const { return helpLink_; }
  bool helpButtonHidden() const { return !helpLink_; }
  bool actionButtonHidden() const { return !actionText_ || !action_; }
  InfoPopupContent::State messageState() const { return state_; }
  double progressValue() const { return progress_; }
  double progressMaximum() const { return autoCloseSeconds * 10; }
  bool isUp() const { return up_; }
  bool isCounting() const { return counting_; }

  double autoCloseSeconds = 10;

 private:
  void scheduleTick();

  MainQueue &queue_;
  std::unique_ptr<InfoPopupPanel> panel_;
  std::string message_;
  std::optional<std::string> actionText_;
  std::optional<std::string> helpLink_;
  std::function<void()> action_;
  InfoPopupContent::State state_ = InfoPopupContent::State::info;
  double progress_ = 0;
  bool up_ = false;
  bool counting_ = false;
  uint64_t timerGeneration_ = 0;
  std::shared_ptr<bool> alive_;
};

class InfoPopupController {
 public:
  using PanelFactory = std::function<std::unique_ptr<InfoPopupPanel>()>;

  // The controller registered for the file; made with the factory (the
  // document window's panel) and the queue when there is none.
  static InfoPopupController &controllerForURL(const std::string &fileURL, PanelFactory factory,
                                               MainQueue &queue);
  // Posts a notice for the file: content when given, else the message.
  // A direct call stands for the posted notification and its observer's
  // handler (handleUserNotification:): content is tried first, then the
  // message; a file without a registered controller shows nothing.
  static void post(const std::string &fileURL, const std::optional<InfoPopupContent> &content,
                   const std::optional<std::string> &message);
  // Forgets every controller (tests).
  static void resetRegistry();

  // A new window of the file: later notices show in the panels the
  // factory makes (the popup of a closed window goes with it).
  void setPanelFactory(PanelFactory factory);
  // Shows the notice; from another thread it is queued for the main
  // thread.
  void show(const InfoPopupContent &content);
  InfoPopupVC *popup() { return infoPopupVC_.get(); }
  ~InfoPopupController() { *alive_ = false; }

 private:
  InfoPopupController(PanelFactory factory, MainQueue &queue)
      : factory_(std::move(factory)), queue_(queue), alive_(std::make_shared<bool>(true)) {}
  PanelFactory factory_;
  MainQueue &queue_;
  std::unique_ptr<InfoPopupVC> infoPopupVC_;
  std::shared_ptr<bool> alive_;
};
