#pragma once

// Places for objects of one size that are made by the hundred thousand and
// mostly live as long as their document: taken from blocks of places, a
// freed place going to the next object, at the cost of a lock instead of a
// heap allocation each. Blocks are never given back; a place freed on any
// thread serves any other.

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

template <size_t Size, size_t Alignment>
class VKObjectPlaces {
 public:
  VKObjectPlaces() = default;
  VKObjectPlaces(const VKObjectPlaces &) = delete;
  VKObjectPlaces &operator=(const VKObjectPlaces &) = delete;

  // A place of Size bytes; throws std::bad_alloc when no block can be made.
  void *take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_ == nullptr) addBlock();
    Place *place = free_;
    free_ = place->next;
    return place;
  }
  // Gives back a place take returned.
  void give(void *memory) {
    if (memory == nullptr) return;
    auto *place = static_cast<Place *>(memory);
    std::lock_guard<std::mutex> lock(mutex_);
    place->next = free_;
    free_ = place;
  }
  // How many places the blocks hold, taken or free.
  size_t capacity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size() * kPlacesPerBlock;
  }

 private:
  union Place {
    Place *next;
    alignas(Alignment) unsigned char bytes[Size];
  };
  static constexpr size_t kPlacesPerBlock = 1024;

  void addBlock() {
    blocks_.reserve(blocks_.size() + 1);
    auto block = std::make_unique<Place[]>(kPlacesPerBlock);
    // Linked so that the block's first place is taken first.
    for (size_t index = kPlacesPerBlock; index-- > 0;) {
      block[index].next = free_;
      free_ = &block[index];
    }
    blocks_.push_back(std::move(block));
  }

  mutable std::mutex mutex_;
  Place *free_ = nullptr;
  std::vector<std::unique_ptr<Place[]>> blocks_;
};
