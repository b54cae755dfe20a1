#pragma once

// The system alert sound. Without a desktop the alert only counts; the
// application's window layer installs the handler that sounds it.

#include <cstdint>

namespace ardix::platform {

using BeepHandler = void (*)();

// Counts one alert and calls the installed handler, if any.
void Beep();
// How many alerts were asked for since the process started.
int64_t BeepCount();
// Replaces the handler (null: count only).
void SetBeepHandler(BeepHandler handler);

}  // namespace ardix::platform
