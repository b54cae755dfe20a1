/*
 * Adds the minor, cut to 1 or less, in 64 bits, so INT32_MAX plus 1 fits.
 */
#include "engine/foundation/io/VKFileVersion.h"

double VKFileVersionToDouble(FileVersion version) {
  int32_t minor = version.minor;
  while (static_cast<double>(minor) > 1) minor /= 10;
  return static_cast<double>(static_cast<int64_t>(version.major) + minor);
}
