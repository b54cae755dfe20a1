#pragma once

// Ending on SIGINT and SIGTERM: the conversions under way are asked to
// stop, and when the process has not ended a second later the folders
// they made for their output are removed and it ends at once (a reader
// deep in a damaged file does not look at the request). Either way no
// partial output folder is left behind.

#include <atomic>
#include <chrono>
#include <string>

namespace Interruption {

// Installs the handlers. The first signal sets *cancel and starts the
// grace period; a second one ends the process at once (after the removal).
void install(std::atomic<bool> *cancel,
             std::chrono::milliseconds grace = std::chrono::milliseconds(900));

// A folder a conversion made for its output, until the conversion ends
// (finished or failed); a cancelled conversion's folder stays registered.
void addPartialOutput(const std::string &folder);
void forgetPartialOutput(const std::string &folder);

// The signal received, 0 without one.
int receivedSignal();
// Removes the registered folders (with their contents) when a signal was
// received, and gives the exit status for it (128 + the signal), or
// `status` unchanged without a signal.
int finish(int status);

}  // namespace Interruption
