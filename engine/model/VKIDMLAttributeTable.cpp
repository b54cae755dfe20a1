/*
 * Finds attribute rows by name and side, and sets or tests a row's bits in flags passed as
 * doubles.
 */
#include "engine/model/VKIDMLAttributeTable.h"

#include <cstring>

const VKIDMLAttribute *VKIDMLAttributeNamed(const VKIDMLAttributeTable &table, const char *name,
                                            uint8_t use) {
  if (name == nullptr) return nullptr;
  for (const VKIDMLAttribute &row : table) {
    if ((row.use & use) != 0 && std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

double VKIDMLWithBit(const VKIDMLAttribute &row, double flags, bool on) {
  const auto kept = static_cast<uint64_t>(static_cast<int64_t>(flags));
  // The whole mask is cleared before the true value goes in: flags 5 with mask 6 and bits 2 leave
  // 1, or 3 when on.
  const uint64_t others = kept & ~static_cast<uint64_t>(row.mask);
  return static_cast<double>(on ? (others | row.bits) : others);
}

bool VKIDMLBitSet(const VKIDMLAttribute &row, double flags) {
  return (static_cast<uint64_t>(static_cast<int64_t>(flags)) & row.mask) == row.bits;
}
