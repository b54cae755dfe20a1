#pragma once

// Every alert of the application goes through showAlert: its first button
// is "Continue" (response 1000), an optional second button answers 1001,
// a help anchor adds the help button. With a window the alert is a sheet of
// it; without one it runs modally on the main thread, queued there when
// asked from another thread (the call then returns at once).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/ui/UI.h"

using AlertCompletion = std::function<void(int64_t response)>;

void showAlert(ui::AlertStyle style, const std::string &message, const std::string &informative,
               const std::optional<ui::WindowId> &window = std::nullopt,
               const std::optional<std::string> &secondButton = std::nullopt,
               const std::optional<std::string> &helpAnchor = std::nullopt,
               AlertCompletion completion = nullptr);

// A warning with the second button "Contact Norvane Support…", which opens
// a support request with the problem description; the completion gets the
// response in every case.
void showAlertWithSupportButton(const std::string &message, const std::string &informative,
                                const std::optional<std::string> &problemDescription = std::nullopt,
                                const std::optional<ui::WindowId> &window = std::nullopt,
                                const std::optional<std::string> &helpAnchor = std::nullopt,
                                AlertCompletion completion = nullptr);

// "%@" in the format replaced by the arguments in order.
std::string formatText(const std::string &format, std::initializer_list<std::string> arguments);
