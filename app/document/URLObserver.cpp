/*
 * Passes requests for observers to one process-wide maker, shared under a mutex, and probes the
 * file itself only when none is set.
 */
#include "app/document/URLObserver.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace {

std::mutex gMutex;
URLObserver::Maker gMaker;

class InertURLObserver : public URLObserver {};

}  // namespace

bool URLObserver::isReadable(const std::string &path) {
  // Without O_NONBLOCK, opening a FIFO would block until a writer appears.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

std::unique_ptr<URLObserver> URLObserver::make(const std::string &path, Event event,
                                               Handler handler) {
  Maker maker;
  {
    std::lock_guard lock(gMutex);
    // Copied so that the maker runs unlocked: one calling setMaker would otherwise deadlock.
    maker = gMaker;
  }
  // The maker's null is final; no inert observer replaces it.
  if (maker) return maker(path, event, std::move(handler));
  if (!isReadable(path)) return nullptr;
  return std::make_unique<InertURLObserver>();
}

void URLObserver::setMaker(Maker maker) {
  std::lock_guard lock(gMutex);
  gMaker = std::move(maker);
}
