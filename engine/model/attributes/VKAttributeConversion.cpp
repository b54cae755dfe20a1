#include "engine/model/attributes/VKAttributeConversion.h"

namespace {

// Most range and item attribute sets hold a dozen entries or fewer; a
// document keeps one set per run and per item, so room for 64 from the
// start cost a long document much of its memory.
constexpr int64_t kDictionaryCapacity = 16;
constexpr int64_t kDictionaryGrowStep = 64;

}  // namespace

bool VKPrepareAttributeDictionary(VKBinaryDict **dictionary) {
  if (dictionary == nullptr) return false;
  if (*dictionary == nullptr)
    *dictionary = new VKBinaryDict(kDictionaryCapacity, kDictionaryGrowStep);
  return true;
}
