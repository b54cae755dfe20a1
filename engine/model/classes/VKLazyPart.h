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

// A group of record fields that records start with one value (a document's
// defaults) and few change. Records given the same value share one copy;
// the first write through a record gives it its own, so no other holder
// sees the change. Reading a group never given gives its cleared value.
// Copying the record shares the group until either copy writes it.
template <typename Part>
class VKSharedPart {
 public:
  // The group, made when absent and made the record's own when shared: for
  // writers.
  Part &get() {
    if (!part_) {
      part_ = std::make_shared<Part>();
    } else if (part_.use_count() > 1) {
      part_ = std::make_shared<Part>(*part_);
    }
    return *part_;
  }
  Part *operator->() { return &get(); }
  // The group, or its cleared value when never given: for readers.
  const Part &read() const { return part_ ? *part_ : cleared(); }
  const Part *operator->() const { return &read(); }
  // Holds value, shared with its other holders, until the next write.
  void share(const std::shared_ptr<Part> &value) { part_ = value; }
  bool made() const { return part_ != nullptr; }
  bool sharesWith(const VKSharedPart &other) const {
    return part_ != nullptr && part_ == other.part_;
  }

 private:
  static const Part &cleared() {
    static const Part value{};
    return value;
  }

  std::shared_ptr<Part> part_;
};
