#pragma once

// What streams gave the colour spaces that read them, kept per document by
// object number and generation so that a stream named again is not opened
// and inflated again; past a budget of bytes in all, streams are read each
// time.

#include <cstdint>
#include <unordered_map>
#include <utility>

template <typename Known, int64_t Budget>
struct VKPDFKnownStreams {
  static constexpr int64_t kByteBudget = Budget;

  std::unordered_map<uint64_t, Known> byObject;
  int64_t bytes = 0;

  static uint64_t key(int32_t number, int32_t generation) {
    return static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32 |
           static_cast<uint32_t>(generation);
  }
  void clear() {
    byObject.clear();
    bytes = 0;
  }
  // Keeps the record under the key in place of an earlier one, whose bytes
  // go back to the budget, while the budget lasts (Known::keptBytes).
  void keep(uint64_t key, Known &&record) {
    if (const auto replaced = byObject.find(key); replaced != byObject.end()) {
      bytes -= replaced->second.keptBytes();
      byObject.erase(replaced);
    }
    const int64_t size = record.keptBytes();
    if (bytes + size <= kByteBudget) {
      bytes += size;
      byObject.emplace(key, std::move(record));
    }
  }
};
