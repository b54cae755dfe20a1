#pragma once

// The application's words for an entry of a document's error list: the names
// of its level and type, the message of its error id, the status image of
// its level and the one-line description of a whole entry.

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/DSDocumentError.h"

// Levels, ordered by their number: INFO lowest, FAILURE highest.
enum class DSErrorLevel : uint32_t { info = 0, warn = 1, danger = 2, critical = 3, failure = 4 };

// "INFO", "WARN", "DANGER", "CRITICAL", "FAILURE"; "-" for any other level.
std::string localizedErrorLevel(uint32_t level);
// "READ", "PREVIEW", "UNDEFINED"; "-" for any other type.
std::string localizedErrorType(int32_t type);
// The message of an error id; "UNHANDLED" for an id without one.
std::string localizedErrorMessage(uint32_t errorID);
// "status_info", "status_warn" (levels 1 and 2), "status_error",
// "status_fail"; none for any other level.
std::optional<std::string> statusImage(uint32_t level);

// "<time stamp> - [<level>] <type>: <message> (<parameters>)".
std::string description(const DSDocumentError &error);
