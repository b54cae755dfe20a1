#pragma once

// Watches one file for deletion or writes and calls a closure when one
// happens, off the main thread. A document starts two on its source file:
// one for its deletion, one for writes to it. Dropping the observer stops
// the watching; no call follows its release.
//
// The desktop road installs the file monitor (GIO's, in app/gtk) as the
// maker. Without one, an observer is still made for a readable file but
// reports nothing.

#include <functional>
#include <memory>
#include <string>

class URLObserver {
 public:
  enum class Event {
    // The file was removed or moved out of its folder.
    deleted,
    // A write to the file ended, or another file was renamed onto its path
    // (an atomic save).
    written,
  };
  using Handler = std::function<void()>;
  using Maker =
      std::function<std::unique_ptr<URLObserver>(const std::string &path, Event event, Handler)>;

  virtual ~URLObserver() = default;

  // An observer of the path for the event; none when the file cannot be
  // opened for reading or watched.
  static std::unique_ptr<URLObserver> make(const std::string &path, Event event, Handler handler);
  // The process's maker (none: inert observers of readable files).
  static void setMaker(Maker maker);

  // Whether the path names a file this process can open for reading.
  static bool isReadable(const std::string &path);
};
