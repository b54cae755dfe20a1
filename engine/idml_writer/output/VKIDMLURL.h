#pragma once

// Percent escapes of link URLs and paths. Link paths reach the writers
// already decoded (the IDML reader decodes their percent escapes with
// VKHexPairToByte), so the writers only encode them.

#include <string>

class VKString;

// The UTF-8 text with every byte other than ASCII letters, digits and
// "-./:\_~" as "%" and two upper-case hexadecimal digits; empty for null.
std::string VKPercentEncodeURL(VKString *string);

// The IDML text of a data merge source path: volume name, a colon and the
// path with its separators as colons (a Windows path's backslashes first
// as slashes), escaped with spaces as "%20". Empty for null.
std::string VKDataSourceFilePath(const VKString *path);
