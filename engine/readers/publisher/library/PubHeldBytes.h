#pragma once

// Bytes a Publisher reader holds (retained) and the cursor it reads them
// with; without bytes there is no cursor. Holders like this one release
// their single reference in their destructors (VKReleaseAndNull), which
// takes the place of the object root's releaseAndClear and
// releaseUntilDestroyed.

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKData.h"

class PubHeldBytes {
 public:
  PubHeldBytes() = default;
  PubHeldBytes(const PubHeldBytes &) = delete;
  PubHeldBytes &operator=(const PubHeldBytes &) = delete;
  ~PubHeldBytes() { VKReleaseAndNull(&data_); }

  // Holds the data (null: nothing), read from its start in the order.
  void hold(VKData *data, VKByteOrder order) {
    if (data != nullptr) data->retain();
    VKReleaseAndNull(&data_);
    data_ = data;
    cursor_ = data != nullptr ? VKByteCursor(data->bytes(), data->length(), order) : VKByteCursor();
  }
  // The same, taking over the caller's reference.
  void adopt(VKData *data, VKByteOrder order) {
    hold(data, order);
    if (data != nullptr) data->release();
  }
  VKData *data() const { return data_; }
  // Reads move the cursor, whatever the holder's constness.
  VKByteCursor *cursor() const { return data_ != nullptr ? &cursor_ : nullptr; }

 private:
  VKData *data_ = nullptr;
  mutable VKByteCursor cursor_;
};
