#pragma once

// The file watchers of documents on GIO's file monitors (inotify on Linux),
// which report moves. The monitors live on one thread of their own with its
// own main context, so that their events arrive off the main thread and
// never wait for the application's loop.

#include <memory>
#include <string>

#include "app/document/URLObserver.h"

namespace desktop {

// A watcher of the path for the event; none when the file cannot be opened
// for reading or no monitor can be made. Deleted: the file was deleted or
// moved to another folder. Written: a write ended (the changes-done hint)
// or another file was renamed onto the path; renaming the file away alone
// reports nothing.
std::unique_ptr<URLObserver> makeGioURLObserver(const std::string &path, URLObserver::Event event,
                                                URLObserver::Handler handler);

}  // namespace desktop
