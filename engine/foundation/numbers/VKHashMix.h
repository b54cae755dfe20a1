#pragma once

// Mixes a value into a running hash key (splitmix64 of the key and the
// value): keys for hash tables built from several fields.

#include <cstdint>

inline uint64_t VKHashMix(uint64_t key, uint64_t value) {
  uint64_t z = key + 0x9E3779B97F4A7C15ull + value * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
