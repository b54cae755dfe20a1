#pragma once

// The titles the application shows for negative status codes.

#include <cstdint>

// "CANNOT READ" for -22, ...; "ERROR" for a code without a title.
const char *VelkErrorTitle(int64_t status);
