#pragma once

// The fontconfig library the program opens when it first calls one of its
// functions (see FontconfigLibrary.cpp).

#include <optional>
#include <string>

namespace ardix::platform {

// The file the fontconfig library was loaded from, opening it when it is not
// yet; nothing when the loader does not tell.
std::optional<std::string> FontconfigLibraryFile();

}  // namespace ardix::platform
