#pragma once

// Root of the Publisher object library: an explicit reference count that
// starts at 1 and a kind word. The library is separate from the engine's
// VKObject family; its objects never mix with engine objects.
//
// Ownership rules of the whole library:
//  - constructors and creating functions hand out objects with count 1 that
//    belong to the caller, who ends its use with release();
//  - containers retain what they store and release it on removal,
//    replacement and destruction;
//  - lookups lend: their results are not retained.
//
// Counts are plain integers: one reader uses its objects on one thread.

#include <cstdint>

class MSP_VKObject {
 public:
  // Kind codes of the sequence classes; 0 for every other class.
  enum Kind : int32_t { kPlain = 0, kContainer = 1, kString = 2, kUniString = 3 };

  MSP_VKObject() = default;
  MSP_VKObject(const MSP_VKObject &) = delete;
  MSP_VKObject &operator=(const MSP_VKObject &) = delete;

  MSP_VKObject *retain() {
    ++referenceCount_;
    return this;
  }
  // Drops one reference; destroys the object when the count is then 0 or less.
  void release() {
    if (--referenceCount_ <= 0) delete this;
  }
  int32_t referenceCount() const { return referenceCount_; }
  int32_t kind() const { return kind_; }

  // 1 when other is this very object; subclasses compare their contents.
  virtual int isEqual(const MSP_VKObject *other) const { return other == this ? 1 : 0; }
  // Ordering used by MSP_VKArray::sort; the root orders nothing (0).
  virtual int compare(const MSP_VKObject *other, int option) const;

  // Releases the variable's object; the variable is emptied when that
  // release destroys it (count 1), and keeps pointing at a survivor.
  template <typename T>
  static void releaseAndClear(T *&variable) {
    if (variable == nullptr) return;
    T *object = variable;
    if (object->referenceCount() == 1) variable = nullptr;
    object->release();
  }
  // Releases until the object is destroyed; the variable ends empty.
  template <typename T>
  static void releaseUntilDestroyed(T *&variable) {
    while (variable != nullptr && variable->referenceCount() >= 1) releaseAndClear(variable);
    variable = nullptr;
  }

 protected:
  virtual ~MSP_VKObject() = default;
  void setKind(int32_t kind) { kind_ = kind; }

 private:
  int32_t referenceCount_ = 1;
  int32_t kind_ = kPlain;
};

// Retains an object for a member or a container; null stays null.
template <typename T>
T *MSP_Retain(T *object) {
  if (object != nullptr) object->retain();
  return object;
}

// Releases the object held in a variable and empties it (nothing for null).
template <typename T>
void MSP_ReleaseAndNull(T *&variable) {
  if (variable == nullptr) return;
  T *object = variable;
  variable = nullptr;
  object->release();
}
