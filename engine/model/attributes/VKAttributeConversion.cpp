#include "engine/model/attributes/VKAttributeConversion.h"

namespace {

// A document keeps one attribute set per run and per item, so their spare
// room is much of a long document's memory: text runs hold about six
// entries, page items thirty or more. Sets start with room for 8 and grow
// 8 at a time.
constexpr int64_t kDictionaryCapacity = 8;
constexpr int64_t kDictionaryGrowStep = 8;

}  // namespace

bool VKPrepareAttributeDictionary(VKBinaryDict **dictionary) {
  if (dictionary == nullptr) return false;
  if (*dictionary == nullptr)
    *dictionary = new VKBinaryDict(kDictionaryCapacity, kDictionaryGrowStep);
  return true;
}
