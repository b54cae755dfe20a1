#pragma once

// A JSON description of what a Photoshop reader read: header and resource
// values, sections, the layers with their groups, placed files and text,
// and the sizes of the images. For tests, the fuzz target and diagnostics.

#include <string>

namespace vkReader {
class PhotoshopReader;
}

std::string PhotoshopRecordJSON(const vkReader::PhotoshopReader &reader);
