#pragma once

// Stand-ins for work not built yet: the support request and the status
// reports of conversions handed to a sibling edition.

#include <cstdint>
#include <optional>
#include <string>

// The kinds of a sibling's status report.
enum class StatusUpdateKind { update, success, cancel, error };

// "Update", "Success", "Cancel", "Error".
const char *rawValue(StatusUpdateKind kind);
// The kind named by text, compared without regard to case.
std::optional<StatusUpdateKind> statusUpdateKindFromText(const std::string &text);

namespace VelkConversionController {
// Hands a status report to the running conversion whose destination is the
// path. Stand-in: no conversion listens yet.
void dispatchStatusUpdate(const std::string &destinationPath, StatusUpdateKind kind,
                          std::optional<int32_t> progress,
                          const std::optional<std::string> &progressText);
}  // namespace VelkConversionController

namespace AppSupport {
// Offers a newer release when one is known, then opens a support request
// with the description. Stand-in: does nothing.
void contactSupport(const std::optional<std::string> &problemDescription);
}  // namespace AppSupport
