#pragma once

// A ZIP package read through minizip over an engine input stream, so that a
// source already open for recognition or loaded for reading is not opened
// again by its path.

class VKInputStream;

namespace vkReader {

// The package (an unzFile) reading stream, which must outlive it; null when
// the bytes hold no ZIP directory. Closed with unzClose.
void *VKOpenZipOverStream(VKInputStream *stream);

}  // namespace vkReader
