#pragma once

// The file extension and display name of a document type, as alerts and
// choosers show them ("pdf", "Adobe Portable Document Format (PDF)").

#include <cstdint>
#include <optional>
#include <string>

namespace DocumentType {

std::optional<std::string> fileExtension(uint32_t type);
std::optional<std::string> displayName(uint32_t type);

}  // namespace DocumentType
