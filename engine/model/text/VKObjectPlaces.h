#pragma once

// Places for objects of one size that are made by the hundred thousand and
// mostly live as long as their document: taken from blocks of places, a
// freed place going to the next object, at the cost of a short lock instead
// of a heap allocation each. Blocks are never given back; a place freed on
// any thread serves any other.

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <thread>
#include <vector>

template <size_t Size, size_t Alignment>
class VKObjectPlaces {
 public:
  VKObjectPlaces() = default;
  VKObjectPlaces(const VKObjectPlaces &) = delete;
  VKObjectPlaces &operator=(const VKObjectPlaces &) = delete;

  // A place of Size bytes; throws std::bad_alloc when no block can be made.
  void *take() {
    const Lock lock(&locked_);
    if (free_ == nullptr) addBlock();
    Place *place = free_;
    free_ = place->next;
    return place;
  }
  // Gives back a place take returned.
  void give(void *memory) {
    if (memory == nullptr) return;
    auto *place = static_cast<Place *>(memory);
    const Lock lock(&locked_);
    place->next = free_;
    free_ = place;
  }
  // How many places the blocks hold, taken or free.
  size_t capacity() const {
    const Lock lock(&locked_);
    return blocks_.size() * kPlacesPerBlock;
  }

 private:
  union Place {
    Place *next;
    alignas(Alignment) unsigned char bytes[Size];
  };
  static constexpr size_t kPlacesPerBlock = 1024;

  // Held for a few instructions only, by one thread at a time nearly
  // always: a flag costs a fraction of a mutex, and a thread that finds it
  // held lets others run until it is free.
  class Lock {
   public:
    explicit Lock(std::atomic<bool> *locked) : locked_(locked) {
      while (locked_->exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    ~Lock() { locked_->store(false, std::memory_order_release); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

   private:
    std::atomic<bool> *locked_;
  };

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

  mutable std::atomic<bool> locked_{false};
  Place *free_ = nullptr;
  std::vector<std::unique_ptr<Place[]>> blocks_;
};
