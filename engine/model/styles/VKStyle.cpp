/*
 * Finds styles by id and collects the styles they are based on.
 */
#include "engine/model/styles/VKStyle.h"

#include <algorithm>

#include "engine/model/VKLookupByID.h"

VKStyle *VKStyleByID(const VKBinaryDict *styles, int32_t id) {
  // An object of another type gives null, just as a missing id does.
  return dynamic_cast<VKStyle *>(VKLookupByID(styles, id));
}

std::vector<VKStyle *> VKBasedOnChain(const VKBinaryDict *styles, const VKStyle *style) {
  std::vector<VKStyle *> chain;
  if (style == nullptr) return chain;
  const VKStyle *current = style;
  while (current->record.BasedOn != 0 && current->record.BasedOn != current->record.Self) {
    VKStyle *parent = VKStyleByID(styles, current->record.BasedOn);
    // The start is not in chain, so it needs its own test: A on B on A gives only B.
    if (parent == nullptr || parent == style) break;
    if (std::find(chain.begin(), chain.end(), parent) != chain.end()) break;
    chain.push_back(parent);
    current = parent;
  }
  return chain;
}
