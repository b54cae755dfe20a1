#pragma once

// Where the page files handed to other programs live: one folder per
// temporary directory, private to the user (mode 0700), made on first use
// and removed when the application ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PageFiles {

// The folder under $TMPDIR (or /tmp); none when it cannot be made.
std::optional<std::string> privateFolder();
// Removes every folder made (at exit).
void removePrivateFolders();
// The "preview unavailable" picture as an uncompressed TIFF.
std::vector<uint8_t> unavailablePreviewTIFF();

}  // namespace PageFiles
