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

// A cheaper step for keys of many fields looked up often: one multiply a
// field where VKHashMix takes three. Each step is a bijection of the key for
// a given value, so no field's difference is lost, and no key is left as it
// was (a 0 field mixed into a 0 key counts too); but the steps spread a
// field over the key only partly: a key built with them is finished once
// with VKHashFinish before it is used.
inline uint64_t VKHashStep(uint64_t key, uint64_t value) {
  const uint64_t z = (key ^ value) * 0x9E3779B97F4A7C15ull + 0xBF58476D1CE4E5B9ull;
  return z ^ (z >> 32);
}

// The splitmix64 finish of a key built with VKHashStep.
inline uint64_t VKHashFinish(uint64_t key) {
  uint64_t z = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
