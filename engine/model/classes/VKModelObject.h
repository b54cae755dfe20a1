#pragma once

// The shape every model class shares: the VKObject header followed by one
// record whose public fields hold all of the object's data. Readers, builders
// and writers read and write the fields directly.
//
// A record starts all zero (ids, numbers, flags, pointers, rectangles and
// matrices alike) unless its class lists construction defaults. Object
// members are held as VKRef, so the record owns exactly one reference to each
// and releases it once when the object goes; pointers marked "borrowed" are
// not owned. Model objects are made with new, handed over by reference count
// and destroyed through release(); equality is identity.

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKMatrix.h"

// A matrix of six zeros: the value of a record's transforms before an
// initialiser sets them (VKMatrixNormalize turns it into the identity).
constexpr VKMatrix kVKZeroMatrix{0, 0, 0, 0, 0, 0};

template <typename Record>
class VKModelObject : public VKObject {
 public:
  Record record;

 protected:
  ~VKModelObject() override = default;
};
