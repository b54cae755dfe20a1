#include "app/stand_ins/ShellStandIns.h"

#include <algorithm>
#include <cctype>

const char *rawValue(StatusUpdateKind kind) {
  switch (kind) {
    case StatusUpdateKind::update:
      return "Update";
    case StatusUpdateKind::success:
      return "Success";
    case StatusUpdateKind::cancel:
      return "Cancel";
    case StatusUpdateKind::error:
      return "Error";
  }
  return "";
}

std::optional<StatusUpdateKind> statusUpdateKindFromText(const std::string &text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (StatusUpdateKind kind : {StatusUpdateKind::update, StatusUpdateKind::success,
                                StatusUpdateKind::cancel, StatusUpdateKind::error}) {
    std::string name = rawValue(kind);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == lower) return kind;
  }
  return std::nullopt;
}

namespace VelkConversionController {
void dispatchStatusUpdate(const std::string &, StatusUpdateKind, std::optional<int32_t>,
                          const std::optional<std::string> &) {}
}  // namespace VelkConversionController

namespace AppSupport {
void contactSupport(const std::optional<std::string> &) {}
}  // namespace AppSupport
