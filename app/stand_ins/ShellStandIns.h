#pragma once

// Stand-ins for work not built yet: the support request.

#include <optional>
#include <string>

namespace AppSupport {
// Offers a newer release when one is known, then opens a support request
// with the description. Stand-in: does nothing.
void contactSupport(const std::optional<std::string> &problemDescription);
}  // namespace AppSupport
