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
  const auto bits = static_cast<uint64_t>(static_cast<int64_t>(flags));
  return static_cast<double>(on ? (bits | row.mask) : (bits & ~static_cast<uint64_t>(row.mask)));
}

bool VKIDMLBitSet(const VKIDMLAttribute &row, double flags) {
  return (static_cast<uint64_t>(static_cast<int64_t>(flags)) & row.mask) != 0;
}
