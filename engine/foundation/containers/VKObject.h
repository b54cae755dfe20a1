#pragma once

// Root of every engine class: a kind word, a status word and an explicit
// reference count. An object deletes itself when its count drops to exactly 0.
//
// Ownership rules shared by all engine classes:
//  1. Objects from a constructor, a factory or copy() start at count 1 and
//     belong to the code that asked for them.
//  2. A failing factory releases its half-built object and returns null.
//  3. Containers retain what they store and release what they drop.
//  4. "Detach" operations hand the container's reference to the caller.
//  5. Getters never retain.
//  6. Borrowed pointers are documented where they are kept; every other
//     member pointer is owned and released with VKReleaseAndNull.
//
// An object and everything reachable from it is used by one thread at a
// time, but the count itself is atomic (relaxed increment, acquire-release
// decrement): a PDF reading shares remembered attribute dictionaries between
// the frames it builds on the reading thread, while the writer of a finished
// spread releases that spread's items, and the dictionaries they hold, on
// its own thread.
//
// The header is three 32-bit words after the virtual table pointer, so that a
// subclass's first 32-bit member fills the last 8-byte slot: the model holds
// such objects by the hundred thousand.

#include <atomic>
#include <cstdint>

// Class codes kept in bits 16-31 of the kind word.
enum VKObjectKind : uint32_t {
  kVKObjectKindNone = 0x0000,
  kVKObjectKindString = 0x0100,
  kVKObjectKindBinaryDict = 0x0200,
  kVKObjectKindDictionary = 0x0300,
  kVKObjectKindArray = 0x0400,
  kVKObjectKindInputStream = 0x0500,
};

class VKObject {
 public:
  VKObject() = default;
  VKObject(const VKObject &) = delete;
  VKObject &operator=(const VKObject &) = delete;

  VKObject *retain() {
    referenceCount_.fetch_add(1, std::memory_order_relaxed);
    return this;
  }

  // Drops one reference; deletes the object when the count becomes exactly 0.
  // Releasing an object whose count is already 0 or less only lowers the
  // count further.
  void release() {
    if (referenceCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  int32_t retainCount() const { return referenceCount_.load(std::memory_order_relaxed); }

  uint64_t kindWord() const { return kindWord_; }
  VKObjectKind kind() const { return static_cast<VKObjectKind>((kindWord_ >> 16) & 0xFFFF); }

  int32_t status() const { return status_; }
  void setStatus(int32_t status) { status_ = status; }

  // True only for this very object; subclasses compare their contents.
  virtual bool isEqual(const VKObject *other) const { return other == this; }
  virtual int compare(const VKObject *other, int64_t context) const;
  virtual void hook() {}
  virtual void hook(int64_t, int64_t, int64_t) {}
  // A new object owned by the caller (count 1).
  virtual VKObject *copy() const;

 protected:
  virtual ~VKObject() = default;

  void setKind(VKObjectKind kind) { kindWord_ = static_cast<uint32_t>(kind) << 16; }
  // True when both objects carry the same class code.
  bool hasSameKind(const VKObject *other) const {
    return (kindWord_ & 0xFFFF0000u) == (other->kindWord_ & 0xFFFF0000u);
  }

  int32_t status_ = 0;

 private:
  uint32_t kindWord_ = 0;
  std::atomic<int32_t> referenceCount_{1};
};

// Releases *object when the variable holds one and sets the variable to null.
// The PDF reader's slot releases (VKPDFReleasePayload, VKPDFReleaseIfSet)
// are this one.
template <typename T>
void VKReleaseAndNull(T **object) {
  if (object == nullptr || *object == nullptr) return;
  (*object)->release();
  *object = nullptr;
}

// Drops a reference an engine object holds on a platform object. Platform
// objects here are plain engine-side handles released through their own
// deleter; null is ignored.
struct VKPlatformObject {
  virtual ~VKPlatformObject() = default;
};
void VKObjCRelease(VKPlatformObject *object);

// RAII owner of one reference, for members and locals that hold an engine
// object. Adopting takes over an existing reference; retaining adds one.
template <typename T>
class VKRef {
 public:
  VKRef() = default;
  static VKRef adopt(T *object) { return VKRef(object); }
  static VKRef retain(T *object) {
    if (object) object->retain();
    return VKRef(object);
  }
  VKRef(const VKRef &other) : object_(other.object_) {
    if (object_) object_->retain();
  }
  VKRef(VKRef &&other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  VKRef &operator=(VKRef other) noexcept {
    T *previous = object_;
    object_ = other.object_;
    other.object_ = previous;
    return *this;
  }
  ~VKRef() { VKReleaseAndNull(&object_); }

  T *get() const { return object_; }
  T *operator->() const { return object_; }
  T &operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands the reference to the caller.
  T *detach() {
    T *object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  explicit VKRef(T *object) : object_(object) {}
  T *object_ = nullptr;
};
