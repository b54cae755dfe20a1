#pragma once

#include <utility>

#include "engine/foundation/containers/VKObject.h"

namespace ardix::testing {

// An engine object of class T (a string, a container, a model class) that
// counts its destruction in a variable the test owns.
template <typename T>
class Tracked final : public T {
 public:
  template <typename... Arguments>
  explicit Tracked(int *destructions, Arguments &&...arguments)
      : T(std::forward<Arguments>(arguments)...), destructions_(destructions) {}

 protected:
  ~Tracked() override { ++*destructions_; }

 private:
  int *destructions_;
};

}  // namespace ardix::testing
