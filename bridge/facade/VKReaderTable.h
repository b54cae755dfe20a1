#pragma once

// The readers of this build: one descriptor per input format
// (engine/model/VKReaderDescriptor.h), in the order recognition probes them.
// Recognition, reader creation, post-processing and the reading roads all
// read this table; a new format adds one row to it.
//
// A descriptor can also be put in place for a while (VKScopedReaderDescriptor:
// a test's fake reader, or one that takes a format's reader away): it comes
// before the built-in rows, so it reads its types in their place and its
// probes, when it has any, run first.

#include <cstdint>
#include <vector>

#include "engine/model/VKReaderDescriptor.h"

// The rows in probe order: those put in place, the latest first, then the
// built-in ones. A copy, so that a row put in place meanwhile changes no
// walk over it.
std::vector<const VKReaderDescriptor *> VKReaderDescriptors();
// The descriptor that reads a document type (the first row naming it);
// null for none.
const VKReaderDescriptor *VKReaderDescriptorFor(uint32_t documentType);

// Counts the changes of the rows put in place: what was worked out from the
// table (a file's recognition) holds while it is unchanged.
uint64_t VKReaderTableGeneration();

// Puts a descriptor ahead of the table's rows for the scope's life.
class VKScopedReaderDescriptor {
 public:
  explicit VKScopedReaderDescriptor(VKReaderDescriptor descriptor);
  ~VKScopedReaderDescriptor();
  VKScopedReaderDescriptor(const VKScopedReaderDescriptor &) = delete;
  VKScopedReaderDescriptor &operator=(const VKScopedReaderDescriptor &) = delete;

  const VKReaderDescriptor &descriptor() const { return descriptor_; }

 private:
  VKReaderDescriptor descriptor_;
};
