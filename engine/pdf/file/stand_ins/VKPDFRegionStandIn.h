#pragma once

// Stand-in until the model's locale services land: the application's region
// code (0 for the United States, which selects US Letter pages).

#include <cstdint>

int32_t VKApplicationRegionCode();
