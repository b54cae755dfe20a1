/*
 * Delivers setting changes to registered observers. keyChanged() and allKeysChanged() lead from
 * the store's keys to property names, and signal() posts one call per matching observer to the
 * queue it registered with, so observers run later and not inside the change. One mutex guards the
 * registrations and the token counter, and signal() releases it before posting.
 */
#include "app/values/SettingsHub.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "app/values/AppIdentity.h"
#include "app/values/MainQueue.h"

namespace SettingsHub {
namespace {

constexpr std::pair<const char *, const char *> kProperties[] = {
    {"loResExtractMode", "loResPreviewExtractMode"},
    {"onDocOpenExpToAbsolute", "onDocumentOpenExportToAbsolute"},
    {"documentDisplayUnits", "documentDisplayUnits"},
    {"documentPageNumbering", "documentPageNumbering"},
    {"glyphEditorZoom", "glyphEditorZoom"},
};

// The open-in rows' choices: every "openIn_" and "openInLocation_" key.
constexpr const char *kOpenInChoices = "openInChoices";

struct Registration {
  std::string property;
  Observer observer;
  // Not owned: the queue must outlive the registration.
  MainQueue *queue;
};

std::mutex mutex;
std::map<int64_t, Registration> registrations;
int64_t nextToken = 1;

// Posts one call per observer; an observer stopped before its call runs is
// not called.
void signal(const std::string &property) {
  std::vector<std::pair<int64_t, MainQueue *>> targets;
  {
    std::lock_guard lock(mutex);
    for (const auto &[token, registration] : registrations) {
      if (registration.property == property) targets.emplace_back(token, registration.queue);
    }
  }
  for (const auto &[token, queue] : targets) {
    // Only the token and the property travel with the work. The observer is looked up when the
    // work runs and copied out, so it is called without the mutex and may itself call observe() or
    // stopObserving(), which lock it.
    queue->post([token = token, property] {
      Observer observer;
      {
        std::lock_guard lock(mutex);
        auto found = registrations.find(token);
        if (found == registrations.end()) return;
        observer = found->second.observer;
      }
      observer(property);
    });
  }
}

}  // namespace

std::optional<std::string> propertyForKey(const std::string &key) {
  for (const auto &[property, boundKey] : kProperties) {
    if (key == boundKey) return property;
  }
  // Searching from position 0 backwards can match only at the start, so this is a prefix test:
  // "openIn_x" matches, "my_openIn_x" does not.
  if (key.rfind("openIn_", 0) == 0 || key.rfind("openInLocation_", 0) == 0) return kOpenInChoices;
  return std::nullopt;
}

int64_t observe(const std::string &property, Observer observer, MainQueue &queue) {
  std::lock_guard lock(mutex);
  // Tokens count up and are not reused, so an old one cannot stop a later observer.
  const int64_t token = nextToken++;
  registrations[token] = {property, std::move(observer), &queue};
  return token;
}

int64_t observe(const std::string &property, Observer observer) {
  return observe(property, std::move(observer), MainQueue::shared());
}

void stopObserving(int64_t token) {
  std::lock_guard lock(mutex);
  registrations.erase(token);
}

void keyChanged(const std::string &domain, const std::string &key) {
  if (domain != AppIdentity::applicationIdentifier()) return;
  if (const std::optional<std::string> property = propertyForKey(key)) signal(*property);
}

void allKeysChanged(const std::string &domain) {
  if (domain != AppIdentity::applicationIdentifier()) return;
  for (const auto &[property, key] : kProperties) signal(property);
  // This property stands for a group of keys and has no row in the table, so it is signalled
  // separately.
  signal(kOpenInChoices);
}

}  // namespace SettingsHub
