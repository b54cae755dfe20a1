/*
 * Keeps clipboard data by type in one state shared by the whole process, guarded by a mutex. Each
 * change updates the contents and the change count, then passes the full contents to the backend,
 * if one is set. The backend runs with the mutex held, so it must not call back into the
 * clipboard.
 */
#include "platform/text/Clipboard.h"

#include <mutex>

namespace ardix::platform {

struct Clipboard::State {
  std::mutex lock;
  Contents contents;
  Backend backend;
  int64_t changes = 0;
};

std::shared_ptr<Clipboard::State> Clipboard::state() const {
  // Made once, on first use; C++ guarantees this even when several threads arrive together.
  static const auto shared = std::make_shared<State>();
  return shared;
}

Clipboard &Clipboard::general() {
  static Clipboard clipboard;
  return clipboard;
}

void Clipboard::setBackend(Backend backend) {
  auto shared = state();
  std::lock_guard guard(shared->lock);
  shared->backend = std::move(backend);
}

void Clipboard::clearContents() {
  auto shared = state();
  std::lock_guard guard(shared->lock);
  shared->contents.clear();
  ++shared->changes;
  if (shared->backend) shared->backend(shared->contents);
}

bool Clipboard::setData(const std::string &type, std::vector<uint8_t> data) {
  if (type.empty()) return false;
  auto shared = state();
  std::lock_guard guard(shared->lock);
  shared->contents[type] = std::move(data);
  ++shared->changes;
  // The backend sees the new entry before accepting it, so a refusal takes the entry out again.
  if (shared->backend && !shared->backend(shared->contents)) {
    shared->contents.erase(type);
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> Clipboard::data(const std::string &type) const {
  auto shared = state();
  std::lock_guard guard(shared->lock);
  auto found = shared->contents.find(type);
  if (found == shared->contents.end()) return std::nullopt;
  return found->second;
}

int64_t Clipboard::changeCount() const {
  auto shared = state();
  std::lock_guard guard(shared->lock);
  return shared->changes;
}

}  // namespace ardix::platform
