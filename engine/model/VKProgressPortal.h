#pragma once

// An optional observer of a document's progress that can also ask the work
// to stop. Nothing in the engine makes one; an embedding that wants to follow
// or stop a reading attaches its own subclass to the document, which then
// owns it.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKProgressPortal : public VKObject {
 public:
  VKProgressPortal() = default;

  // The number of steps of a phase that starts, and a second number.
  virtual void announceSteps(int64_t count, int64_t value) = 0;
  // Asked after each step; true asks the caller to stop after this step.
  virtual bool stepDone() = 0;
  // True asks the caller to stop at once.
  virtual bool cancelRequested() = 0;
  virtual void receiveData(void *data) = 0;

 protected:
  ~VKProgressPortal() override = default;
};
