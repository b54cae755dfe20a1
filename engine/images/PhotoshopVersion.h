#pragma once

// The Photoshop version a file's resources point to, shared by the reader,
// the recogniser and the TIFF header reader.

#include <cstdint>
#include <string>

// The version a reader name such as "Adobe Photoshop CC 2019" stands for
// (20), 0 when it names none.
int32_t VKPhotoshopVersionFromWriterName(const std::string &name);
// The estimate raised to the least version that knows resourceID.
int32_t VKPhotoshopVersionFromResourceID(int16_t resourceID, int32_t estimate);
