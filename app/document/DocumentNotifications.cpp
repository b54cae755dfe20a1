/*
 * Observations live in one flat list in the order they were made, and posting calls the matching
 * handlers synchronously in that order. Handlers under a shared token are removed together.
 */
#include "app/document/DocumentNotifications.h"

#include <algorithm>

DocumentNotifications &DocumentNotifications::shared() {
  static DocumentNotifications center;
  return center;
}

DocumentNotifications::Token DocumentNotifications::observe(const std::string &name,
                                                            Handler handler) {
  const Token token = newToken();
  observe(token, name, std::move(handler));
  return token;
}

void DocumentNotifications::observe(Token token, const std::string &name, Handler handler) {
  observations_.push_back({token, name, std::move(handler)});
}

void DocumentNotifications::remove(Token token) {
  // An unknown token matches nothing, so removing twice does no harm.
  observations_.erase(
      std::remove_if(observations_.begin(), observations_.end(),
                     [token](const Observation &entry) { return entry.token == token; }),
      observations_.end());
}

void DocumentNotifications::post(const std::string &name, const std::string &object,
                                 const std::any &info) {
  // A handler may add or remove observations: call a copy of the list.
  std::vector<Handler> handlers;
  for (const Observation &entry : observations_) {
    if (entry.name == name) handlers.push_back(entry.handler);
  }
  // A handler removed by an earlier one during this post still runs, and one added now first hears
  // the next post.
  for (const Handler &handler : handlers) handler(object, info);
}
