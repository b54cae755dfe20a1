/*
 * Routes a notice from post to the controller registered for its file, which makes a popup on
 * first need, configures it and presents it. The popup then drives itself with one-shot timers on
 * the queue until the countdown or a button calls hide, whose completion runs the action when
 * asked. Queued work and slide completions carry a weak liveness flag, and the countdown's steps
 * also carry a generation number, so that leftovers of a destroyed popup or a replaced countdown
 * do nothing. A mutex guards the shared registry; the popup's fields have no lock and rely on the
 * main thread.
 */
#include "app/start/InfoPopup.h"

#include <mutex>

#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/MainQueue.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"

namespace {

std::mutex gRegistryMutex;
// Callers hold gRegistryMutex while they use the returned map.
std::map<std::string, std::unique_ptr<InfoPopupController>> &registry() {
  static std::map<std::string, std::unique_ptr<InfoPopupController>> controllers;
  return controllers;
}

const char *stateName(InfoPopupContent::State state) {
  switch (state) {
    case InfoPopupContent::State::info:
      return "info";
    case InfoPopupContent::State::warn:
      return "warn";
    case InfoPopupContent::State::danger:
      return "danger";
  }
  return "info";
}

}  // namespace

InfoPopupVC::InfoPopupVC(MainQueue &queue, std::unique_ptr<InfoPopupPanel> panel)
    : queue_(queue), panel_(std::move(panel)), alive_(std::make_shared<bool>(true)) {
  // Attached in the body, when every member already has its value, so the panel gets a fully built
  // popup.
  if (panel_) panel_->attach(*this);
}

// Ticks, queued presents and slide completions test this flag before they touch a member.
InfoPopupVC::~InfoPopupVC() { *alive_ = false; }

// The match is exact, case included: "slow" gives 0, as a missing setting does.
double InfoPopupVC::animationDuration(const std::optional<std::string> &speed) {
  if (!speed) return 0;
  if (*speed == "Slow") return 2.0;
  if (*speed == "Normal") return 1.0;
  if (*speed == "Fast") return 0.5;
  if (*speed == "Very Fast") return 0.25;
  return 0;
}

std::array<double, 4> InfoPopupVC::colour(InfoPopupContent::State state) {
  switch (state) {
    case InfoPopupContent::State::warn:
      return {1.0, 187.0 / 255, 51.0 / 255, 1};
    case InfoPopupContent::State::danger:
      return {1.0, 68.0 / 255, 68.0 / 255, 1};
    case InfoPopupContent::State::info:
      break;
  }
  return {-1, -1, -1, 0.8};
}

// Makes no thread hop of its own; show moves to the main thread before it calls this and present.
void InfoPopupVC::configure(const InfoPopupContent &content) {
  message_ = content.message;
  actionText_ = content.actionText;
  helpLink_ = content.helpLink;
  action_ = content.action;
  state_ = content.state.value_or(InfoPopupContent::State::info);
  if (panel_) panel_->update(*this);
}

void InfoPopupVC::present() {
  // The panel is shown from the main thread only: a call from another
  // thread is queued there, holding the popup weakly.
  if (!ardix::platform::MainQueue::isMainThread()) {
    std::weak_ptr<bool> alive = alive_;
    queue_.post([this, alive] {
      const auto still = alive.lock();
      if (still && *still) present();
    });
    return;
  }
  const double duration =
      animationDuration(UserDefaults::standard().stringForKey("documentViewScrollSpeed"));
  ui::log("popup", {{"message", message_},
                    {"state", std::string(stateName(state_))},
                    {"help", !helpButtonHidden()},
                    {"action", actionText_.value_or("")}});
  up_ = true;
  if (panel_) {
    panel_->update(*this);
    panel_->slideIn(duration);
  }
  progress_ = 0;
  if (panel_) panel_->setProgress(progress_, progressMaximum());
  counting_ = true;
  // Must come before scheduleTick, which captures the number; ticks queued under the old one then
  // return without counting.
  ++timerGeneration_;  // a running countdown is replaced
  scheduleTick();
}

void InfoPopupVC::scheduleTick() {
  const uint64_t generation = timerGeneration_;
  std::weak_ptr<bool> alive = alive_;
  // Each post is a single shot that queues the next. The second check is needed because tick may
  // call hide, and an action run from there may present again and start its own chain.
  queue_.postAfter(0.1, [this, generation, alive] {
    const auto still = alive.lock();
    if (!still || !*still || generation != timerGeneration_ || !counting_) return;
    tick();
    if (counting_ && generation == timerGeneration_) scheduleTick();
  });
}

void InfoPopupVC::tick() {
  // With 10 seconds the maximum is 100: ticks 1 to 100 fill the bar and the 101st starts the
  // slide-out, so the full bar stays visible for one tick.
  if (progress_ >= progressMaximum()) {
    hide(false);
    return;
  }
  progress_ += 1;
  if (panel_) panel_->setProgress(progress_, progressMaximum());
}

void InfoPopupVC::hide(bool runAction) {
  // The countdown ends as the slide-out starts, so that it starts once.
  counting_ = false;
  // Cancels the queued tick and gives the completion below a number that a later present will
  // change.
  ++timerGeneration_;
  const double duration =
      animationDuration(UserDefaults::standard().stringForKey("documentViewScrollSpeed"));
  std::weak_ptr<bool> alive = alive_;
  const uint64_t generation = timerGeneration_;
  auto done = [this, runAction, alive, generation] {
    const auto still = alive.lock();
    if (!still || !*still) return;
    // A notice presented meanwhile keeps its panel.
    if (generation != timerGeneration_ && counting_) return;
    up_ = false;
    ui::log("popupHidden", {{"message", message_}, {"action", runAction && action_ != nullptr}});
    if (runAction && action_) action_();
  };
  if (panel_) {
    panel_->slideOut(duration, done);
  } else {
    done();
  }
}

void InfoPopupVC::clickedHelpButton() {
  // The popup stays up and its countdown goes on.
  if (helpLink_) ui::current().openURI(*helpLink_);
}

InfoPopupController &InfoPopupController::controllerForURL(const std::string &fileURL,
                                                           PanelFactory factory, MainQueue &queue) {
  std::lock_guard lock(gRegistryMutex);
  auto &controllers = registry();
  auto found = controllers.find(fileURL);
  // For a file already registered the passed factory and queue are dropped; setPanelFactory is the
  // way to change the panels.
  if (found == controllers.end()) {
    found = controllers
                .emplace(fileURL, std::unique_ptr<InfoPopupController>(
                                      new InfoPopupController(std::move(factory), queue)))
                .first;
  }
  return *found->second;
}

void InfoPopupController::post(const std::string &fileURL,
                               const std::optional<InfoPopupContent> &content,
                               const std::optional<std::string> &message) {
  InfoPopupController *controller = nullptr;
  {
    // Held for the lookup only: the mutex is not recursive, so panel code reached from show could
    // not use the registry if it were still locked.
    std::lock_guard lock(gRegistryMutex);
    const auto found = registry().find(fileURL);
    if (found == registry().end()) return;
    controller = found->second.get();
  }
  if (content) {
    controller->show(*content);
  } else if (message) {
    // State, link and action stay unset, so a bare message shows as info with both buttons hidden.
    InfoPopupContent plain;
    plain.message = *message;
    controller->show(plain);
  }
}

void InfoPopupController::resetRegistry() {
  std::lock_guard lock(gRegistryMutex);
  // Destroys the controllers, so references from controllerForURL must not be used afterwards.
  registry().clear();
}

void InfoPopupController::setPanelFactory(PanelFactory factory) {
  factory_ = std::move(factory);
  // The next show makes a popup with the new factory.
  infoPopupVC_.reset();
}

void InfoPopupController::show(const InfoPopupContent &content) {
  // Notices come from any thread; the panel is made and shown on the main
  // thread, the controller held weakly meanwhile.
  if (!ardix::platform::MainQueue::isMainThread()) {
    std::weak_ptr<bool> alive = alive_;
    queue_.post([this, alive, content] {
      const auto still = alive.lock();
      if (still && *still) show(content);
    });
    return;
  }
  if (!infoPopupVC_) {
    // Without a factory the popup runs with no panel: it still counts down, and hide completes at
    // once.
    std::unique_ptr<InfoPopupPanel> panel = factory_ ? factory_() : nullptr;
    infoPopupVC_ = std::make_unique<InfoPopupVC>(queue_, std::move(panel));
  }
  infoPopupVC_->configure(content);
  infoPopupVC_->present();
}
