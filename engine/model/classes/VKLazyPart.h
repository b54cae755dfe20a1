#pragma once

// A group of record fields that most records never fill, kept behind a
// pointer that stays null until the group is first written. Reading a group
// not made gives its cleared value (every field as a new group has it), so
// readers see the same values either way. Copying the record copies the
// group: each copy owns its own.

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
