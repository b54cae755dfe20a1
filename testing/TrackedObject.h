#pragma once

#include "engine/foundation/containers/VKObject.h"

namespace ardix::testing {

// An engine object for container tests: counts its destructions in a
// variable the test owns and compares equal to another tracked object that
// carries the same value.
class TrackedObject : public VKObject {
 public:
  explicit TrackedObject(int *destructions, int value = 0)
      : destructions_(destructions), value_(value) {}

  bool isEqual(const VKObject *other) const override {
    const auto *tracked = dynamic_cast<const TrackedObject *>(other);
    return tracked != nullptr && tracked->value_ == value_;
  }

 protected:
  ~TrackedObject() override { ++*destructions_; }

 private:
  int *destructions_;
  int value_;
};

}  // namespace ardix::testing
