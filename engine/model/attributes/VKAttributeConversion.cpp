#include "engine/model/attributes/VKAttributeConversion.h"

namespace {

constexpr int64_t kDictionaryCapacity = 64;
constexpr int64_t kDictionaryGrowStep = 64;

}  // namespace

bool VKPrepareAttributeDictionary(VKBinaryDict **dictionary) {
  if (dictionary == nullptr) return false;
  if (*dictionary == nullptr)
    *dictionary = new VKBinaryDict(kDictionaryCapacity, kDictionaryGrowStep);
  return true;
}
