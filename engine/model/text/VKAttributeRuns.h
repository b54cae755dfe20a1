#pragma once

// Runs of formatted text: one paragraph or character style range of a story
// with its attribute dictionary, and the runs the readers that decode
// formatting themselves keep with a whole attribute record.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/classes/VKLazyPart.h"
#include "engine/model/classes/VKModelObject.h"

// Values of a run that only some native readers keep; the runs a document
// holds by the hundred thousand (one per style range of every frame) leave
// them unset, so they are made on first write.
struct VKAttributesRunNativeRec {
  int32_t value = 0;
  int32_t values[2] = {};
  double leading = 0;    // the paragraph's leading as a native reader keeps it
  double pointSize = 0;  // the run's point size as a native reader keeps it
};

struct VKAttributesRunRec {
  int32_t appliedStyle = 0;        // paragraph or character style id
  int32_t start = 0;               // the story's text length when the range began
  int32_t end = 0;                 // and when it ended
  int32_t lastValue = 0;           // low bits: VKLeadingFlag bits
  VKRef<VKBinaryDict> attributes;  // every attribute of the range by id
  VKLazyPart<VKAttributesRunNativeRec> native;
};

class VKAttributesRun : public VKModelObject<VKAttributesRunRec> {
 public:
  // Copies the other run's record and takes over its attribute dictionary,
  // leaving the other run without one.
  void takeOver(VKAttributesRun *other);

  // A document holds its runs by the hundred thousand: they take places
  // of their own instead of a heap allocation each (all but under the
  // address sanitizer, which then keeps watch over each run).
  static void *operator new(size_t size);
  static void operator delete(void *memory, size_t size);

 protected:
  ~VKAttributesRun() override = default;
};

struct VKCharAttribsRunRec {
  int32_t values[2] = {};
  VKCharAttribs attributes;
};

class VKCharAttribsRun : public VKModelObject<VKCharAttribsRunRec> {
 protected:
  ~VKCharAttribsRun() override = default;
};

struct VKParaAttribsRunRec {
  int32_t values[4] = {};
  VKParaAttribs attributes;
};

class VKParaAttribsRun : public VKModelObject<VKParaAttribsRunRec> {
 protected:
  ~VKParaAttribsRun() override = default;
};
