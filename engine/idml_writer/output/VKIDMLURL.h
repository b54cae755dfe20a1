#pragma once

// Percent escapes of link URLs and paths.

#include <string>

class VKString;

// The UTF-8 text with every byte other than ASCII letters, digits and
// "-./:\_~" as "%" and two upper-case hexadecimal digits; empty for null.
std::string VKPercentEncodeURL(VKString *string);
