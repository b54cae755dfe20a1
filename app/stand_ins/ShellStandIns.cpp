/*
 * Gives contactSupport an empty body, so calling it has no effect.
 */
#include "app/stand_ins/ShellStandIns.h"

namespace AppSupport {
void contactSupport(const std::optional<std::string> &) {}
}  // namespace AppSupport
