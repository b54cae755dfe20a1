#pragma once

// Recognition of IDML packages: a ZIP file whose "mimetype" entry begins
// with the IDML media type, or whose "designmap.xml" names a product version
// in its first 256 bytes.

#include <cstdint>

class VKInputStream;

// The package's version code (whole product version x 256, plus 80 for
// versions from 7.5 to below 8), 0 when only the mimetype matched, -1 when
// the file named by the stream is no IDML package. Reads at most 256 bytes
// of two entries; the second argument is not used.
int32_t VKRecognizeIDML(VKInputStream *stream, int32_t requestedVersion);
