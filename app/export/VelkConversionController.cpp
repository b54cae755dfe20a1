/*
 * Hands a conversion to another installed edition by opening a URL, then turns the reports that
 * come back into delegate callbacks. prepareConversion picks the edition, builds the URL, records
 * the controller in gHandOffControllers and opens the URL; dispatchStatusUpdate later finds
 * controllers there by destination and passes the report to receive. gMutex guards that list and
 * the environment, which converting threads and the main thread share. ended_ and reportsSeen_
 * have no lock: they are touched only in receive and in blocks run by the queue, so both must run
 * on the same thread.
 */
#include "app/export/VelkConversionController.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "app/shell/FileValidator.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/MainQueue.h"
#include "app/values/URLComponents.h"
#include "platform/UTF8.h"
#include "platform/launch/DesktopLaunch.h"

namespace {

std::string editionScheme(VelkAppTool::App edition) {
  return ardix::platform::ASCIILowerCase(VelkAppTool::rawValue(edition));
}

std::optional<std::string> editionEntry(VelkAppTool::App edition) {
  return ardix::platform::DesktopEntryPathForID(editionScheme(edition) + ".desktop");
}

VelkConversionController::Environment desktopEnvironment() {
  VelkConversionController::Environment environment;
  environment.installed = [](VelkAppTool::App edition) {
    return editionEntry(edition).has_value();
  };
  environment.open = [](VelkAppTool::App edition, const std::string &url) {
    // Looked up afresh rather than carried over from the installed check, so an entry that has
    // gone in the meantime counts as a failed start.
    const std::optional<std::string> entry = editionEntry(edition);
    if (!entry) return false;
    const auto outcome = ardix::platform::LaunchDesktopEntryWithURIs(*entry, {url});
    if (!outcome.launched) ui::log("log", {{"text", outcome.errorMessage}});
    return outcome.launched;
  };
  return environment;
}

// The hand-offs, in order; appended on converting threads, searched on the
// main thread. Entries are never removed while the process runs.
std::mutex gMutex;
// Each entry holds a reference, so a controller outlives the caller that started it and can still
// receive reports.
std::vector<VKRef<VelkConversionController>> gHandOffControllers;
VelkConversionController::Environment gEnvironment = desktopEnvironment();

// Returns a copy, so that the callbacks inside it run without gMutex held.
VelkConversionController::Environment environment() {
  std::lock_guard lock(gMutex);
  return gEnvironment;
}

MainQueue &queueOf(const VelkConversionController::Environment &environment) {
  return environment.queue != nullptr ? *environment.queue : MainQueue::shared();
}

// Writes each of the 16 bytes as two hex digits, high half first, giving 32 characters that need
// no percent-encoding in a URL; the byte 0x3f becomes "3f".
std::string randomToken() {
  unsigned char bytes[16] = {};
  if (FILE *source = std::fopen("/dev/urandom", "rb")) {
    const size_t count = std::fread(bytes, 1, sizeof bytes, source);
    std::fclose(source);
    (void)count;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kDigits[byte >> 4];
    token += kDigits[byte & 15];
  }
  return token;
}

}  // namespace

const std::string &VelkConversionController::token() {
  // Made on first use and then fixed for the life of the process. Every hand-off shares it, and
  // the initialisation of a local static is thread-safe, so converting threads may be the first to
  // ask.
  static const std::string value = randomToken();
  return value;
}

std::string VelkConversionController::statusReturnURL() {
  return AppIdentity::urlScheme() + "://statusupdate/?token=" + token();
}

bool VelkConversionController::someEditionOpens(uint32_t documentType) {
  for (VelkAppTool::App edition : VelkAppTool::kAllApps) {
    const std::vector<uint32_t> types = VelkAppTool::documentTypes(edition);
    if (std::find(types.begin(), types.end(), documentType) != types.end()) return true;
  }
  return false;
}

std::optional<VelkAppTool::App> VelkConversionController::editionFor(uint32_t documentType) {
  // One copy serves the whole search, so a replacement made meanwhile cannot change the answer
  // halfway through the table.
  const Environment current = environment();
  for (VelkAppTool::App edition : VelkAppTool::kAllApps) {
    if (edition == VelkAppTool::currentApp()) continue;
    const std::vector<uint32_t> types = VelkAppTool::documentTypes(edition);
    if (std::find(types.begin(), types.end(), documentType) == types.end()) continue;
    if (current.installed && current.installed(edition)) return edition;
  }
  return std::nullopt;
}

std::optional<std::string> VelkConversionController::handOffURL(VelkAppTool::App edition,
                                                                const std::string &source,
                                                                const std::string &destination,
                                                                ConversionType type) {
  const std::optional<std::string> format = ConversionTypeNames::localizedName(type);
  if (source.empty() || destination.empty() || !format) return std::nullopt;
  const std::string url = editionScheme(edition) +
                          "://export/?filepath=" + statusPercentEncoded(source) +
                          "&destinationPath=" + statusPercentEncoded(destination) +
                          "&format=" + statusPercentEncoded(*format) +
                          "&statusUpdatesUrl=" + statusPercentEncoded(statusReturnURL());
  if (!URLComponents::parse(url)) return std::nullopt;
  return url;
}

void VelkConversionController::prepareConversion() {
  DSConversionDelegate *delegate = getDelegate();
  if (delegate == nullptr) return;
  const ConversionType type = getConversionType();
  // The type decides the edition. If no installed edition opens it, or no URL can be formed, the
  // delegate hears the error here on the calling thread, and nothing is recorded, opened or timed.
  const uint32_t documentType = delegate->getDocumentType();
  const std::optional<VelkAppTool::App> edition = editionFor(documentType);
  std::optional<std::string> url;
  if (edition) url = handOffURL(*edition, getSource(), getDestination(), type);
  if (!url) {
    delegate->conversionFinishedWithError(kDSStatusConversionError, type);
    return;
  }
  {
    // Recorded before the URL is opened, because a quick sibling may report before open returns.
    // The block ends the lock before the delegate and the launcher are called.
    std::lock_guard lock(gMutex);
    gHandOffControllers.push_back(VKRef<VelkConversionController>::retain(this));
  }
  const std::string format = ConversionTypeNames::localizedName(type).value_or("");
  const std::string text =
      "Beginning the " + format + " Export Process in " + VelkAppTool::rawValue(*edition) + ".";
  std::cerr << text << "\n" << *url << "\n";
  ui::log("handOff", {{"url", *url}, {"edition", std::string(VelkAppTool::rawValue(*edition))}});
  delegate->conversionProgressUpdate(5, text.c_str());
  const Environment current = environment();
  VKRef<VelkConversionController> self = VKRef<VelkConversionController>::retain(this);
  // Posted rather than called, since ended_ and reportsSeen_ belong to the queue's thread while
  // this method runs on the caller's. The captured reference keeps the controller alive until the
  // block has run.
  queueOf(current).post([self] { self->armSilenceTimer(); });
  if (!current.open || !current.open(*edition, *url)) {
    // The sibling could not be started: nothing will report.
    queueOf(current).post([self] {
      // A report may have ended the hand-off before this block runs; the check keeps the delegate
      // from hearing a second ending. Setting ended_ also silences the timer armed by the block
      // posted earlier.
      if (self->ended_) return;
      self->ended_ = true;
      if (DSConversionDelegate *target = self->getDelegate()) {
        target->conversionFinishedWithError(kDSStatusConversionError, self->getConversionType());
      }
    });
  }
}

void VelkConversionController::cancelConversion() {
  DSConversionController::cancelConversion();
  if (DSConversionDelegate *delegate = getDelegate()) {
    delegate->conversionCanceled(getConversionType());
  }
}

// Timers are not cancelled but outdated: each remembers the report count at arming and does
// nothing if the count has moved on. Armed at 0 s with count 0, a timer finds count 1 at 600 s if
// an update came at 300 s; the timer which that update armed is due at 900 s.
void VelkConversionController::armSilenceTimer() {
  if (ended_) return;
  const uint64_t seen = reportsSeen_;
  VKRef<VelkConversionController> self = VKRef<VelkConversionController>::retain(this);
  queueOf(environment()).postAfter(kSilenceLimitSeconds, [self, seen] {
    if (self->ended_ || self->reportsSeen_ != seen) return;
    self->ended_ = true;
    ui::log("log", {{"text", std::string("The sibling edition sent no report")}});
    if (DSConversionDelegate *delegate = self->getDelegate()) {
      delegate->conversionFinishedWithError(kDSStatusConversionError, self->getConversionType());
    }
  });
}

void VelkConversionController::receive(StatusUpdateKind kind, std::optional<int32_t> progress,
                                       const std::optional<std::string> &progressText) {
  // Must come before armSilenceTimer below, which stores the count; raised afterwards, it would
  // make the new timer look outdated at once and leave later silence unnoticed.
  ++reportsSeen_;
  DSConversionDelegate *delegate = getDelegate();
  const ConversionType type = getConversionType();
  switch (kind) {
    case StatusUpdateKind::update:
      // Re-armed even when there is no delegate, so the hand-off still reaches an end.
      armSilenceTimer();
      if (delegate == nullptr) return;
      // An update with a number may lack a text, passed on as null; one with only a text leaves
      // the percentage alone, and one with neither just restarts the wait.
      if (progress) {
        delegate->conversionProgressUpdate(static_cast<uint32_t>(std::clamp(*progress, 0, 100)),
                                           progressText ? progressText->c_str() : nullptr);
      } else if (progressText) {
        delegate->conversionProgressUpdateText(progressText->c_str());
      }
      return;
    case StatusUpdateKind::success:
      ended_ = true;
      if (delegate != nullptr) {
        // The expanded path goes only to the delegate. Reports are matched against the destination
        // as it was given, so a leading "~" must stay in that one.
        const std::string written = FileValidator::expandTilde(getDestination());
        delegate->conversionFinished(written.c_str(), type);
      }
      return;
    case StatusUpdateKind::cancel:
      ended_ = true;
      if (delegate != nullptr) delegate->conversionCanceled(type);
      return;
    case StatusUpdateKind::error:
      ended_ = true;
      if (delegate != nullptr)
        delegate->conversionFinishedWithError(kDSStatusConversionError, type);
      return;
  }
}

void VelkConversionController::dispatchStatusUpdate(const std::string &destinationPath,
                                                    StatusUpdateKind kind,
                                                    std::optional<int32_t> progress,
                                                    const std::optional<std::string> &progressText,
                                                    const std::optional<std::string> &reportToken) {
  // Tested before the list is searched, so a report without the right token neither counts as a
  // sign of life nor restarts a timer.
  if (!reportToken || *reportToken != token()) return;
  // Holds references of its own, so the controllers stay alive during the callbacks even if the
  // list is cleared meanwhile.
  std::vector<VKRef<VelkConversionController>> matching;
  {
    std::lock_guard lock(gMutex);
    for (const auto &controller : gHandOffControllers) {
      if (controller->getDestination() == destinationPath) matching.push_back(controller);
    }
  }
  // Delegates are called outside the lock: they may start further hand-offs.
  for (const auto &controller : matching) controller->receive(kind, progress, progressText);
}

// Hand-offs already under way see the replacement too, the next time they ask for the environment,
// for instance when they arm a timer again.
void VelkConversionController::setEnvironment(Environment replacement) {
  std::lock_guard lock(gMutex);
  gEnvironment = std::move(replacement);
}

void VelkConversionController::reset() {
  std::lock_guard lock(gMutex);
  gEnvironment = desktopEnvironment();
  // Drops only the list's references: a block still waiting in a queue holds its own and keeps its
  // controller until it has run or been discarded.
  gHandOffControllers.clear();
}
