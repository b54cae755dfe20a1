#pragma once

// A group of record fields that most records never fill, kept behind a
// pointer that stays null until the group is first written. Reading a group
// not made gives its cleared value (every field as a new group has it), so
// readers see the same values either way. Copying the record copies the
// group: each copy owns its own.

#include <atomic>
#include <cstdint>
#include <memory>

template <typename Part>
class VKLazyPart {
 public:
  VKLazyPart() = default;
  VKLazyPart(const VKLazyPart &other) : part_(copyOf(other)) {}
  VKLazyPart &operator=(const VKLazyPart &other) {
    if (this != &other) part_ = copyOf(other);
    return *this;
  }
  VKLazyPart(VKLazyPart &&) noexcept = default;
  VKLazyPart &operator=(VKLazyPart &&) noexcept = default;
  ~VKLazyPart() = default;

  // The group, made when absent: for writers.
  Part &get() {
    if (!part_) part_ = std::make_unique<Part>();
    return *part_;
  }
  Part *operator->() { return &get(); }
  // The group, or its cleared value when not made: for readers.
  const Part &read() const { return part_ ? *part_ : cleared(); }
  const Part *operator->() const { return &read(); }
  bool made() const { return part_ != nullptr; }

 private:
  static const Part &cleared() {
    static const Part value{};
    return value;
  }
  static std::unique_ptr<Part> copyOf(const VKLazyPart &other) {
    return other.part_ ? std::make_unique<Part>(*other.part_) : nullptr;
  }

  std::unique_ptr<Part> part_;
};

// A group of record fields that records start with one value (a document's
// defaults) and few change. Records given the same value share one copy;
// the first write through a record gives it its own, so no other holder
// sees the change. Reading a group never given gives its cleared value.
// Copying the record shares the group until either copy writes it.
//
// The group is held through one pointer to a block that counts its holders
// (a shared_ptr takes two): page items hold two of these each. The count is
// atomic, as a value may be shared by documents on different threads.
template <typename Part>
class VKSharedPart {
 public:
  VKSharedPart() = default;
  VKSharedPart(const VKSharedPart &other) : block_(other.block_) { retain(block_); }
  VKSharedPart &operator=(const VKSharedPart &other) {
    retain(other.block_);
    drop(block_);
    block_ = other.block_;
    return *this;
  }
  VKSharedPart(VKSharedPart &&other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  VKSharedPart &operator=(VKSharedPart &&other) noexcept {
    if (this != &other) {
      drop(block_);
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~VKSharedPart() { drop(block_); }

  // A group holding value, held by nothing else yet.
  static VKSharedPart of(const Part &value) {
    VKSharedPart part;
    part.block_ = new Block(value);
    return part;
  }

  // The group, made when absent and made the record's own when shared: for
  // writers.
  Part &get() {
    if (block_ == nullptr) {
      block_ = new Block(Part{});
    } else if (block_->holders.load(std::memory_order_acquire) > 1) {
      Block *own = new Block(block_->part);
      drop(block_);
      block_ = own;
    }
    return block_->part;
  }
  Part *operator->() { return &get(); }
  // The group, or its cleared value when never given: for readers.
  const Part &read() const { return block_ ? block_->part : cleared(); }
  const Part *operator->() const { return &read(); }
  // Holds value's group, shared with its other holders, until the next write.
  void share(const VKSharedPart &value) { *this = value; }
  bool made() const { return block_ != nullptr; }
  bool sharesWith(const VKSharedPart &other) const {
    return block_ != nullptr && block_ == other.block_;
  }

 private:
  struct Block {
    explicit Block(const Part &value) : part(value) {}
    std::atomic<int64_t> holders{1};
    Part part;
  };

  static void retain(Block *block) {
    if (block != nullptr) block->holders.fetch_add(1, std::memory_order_relaxed);
  }
  static void drop(Block *block) {
    if (block != nullptr && block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete block;
  }
  static const Part &cleared() {
    static const Part value{};
    return value;
  }

  Block *block_ = nullptr;
};
