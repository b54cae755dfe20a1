#pragma once

// Base of the Publisher parser: a format name, a version text and the current
// stream, a cursor over data the reader holds.

#include "engine/foundation/containers/VKObject.h"
#include "engine/readers/publisher/library/PubHeldBytes.h"

class VKString;

class MSP_VKReader : public VKObject {
 public:
  MSP_VKReader();

  // 1 when the data holds this reader's format; the base answers 0.
  virtual int open(VKData *data, VKByteOrder order);
  // Reads the whole document into a delegate; the base answers -1.
  virtual int parse(void *delegate);

  // Holds the data (retained) as the current stream, read from its start in
  // the given order; null leaves no current stream.
  void setStream(VKData *data, VKByteOrder order) { stream_.hold(data, order); }
  // The current stream; null without one.
  VKByteCursor *stream() const { return stream_.cursor(); }
  VKString *name() const { return name_; }
  VKString *versionText() const { return versionText_; }

 protected:
  ~MSP_VKReader() override;

 private:
  VKString *name_ = nullptr;
  VKString *versionText_ = nullptr;
  PubHeldBytes stream_;
};
