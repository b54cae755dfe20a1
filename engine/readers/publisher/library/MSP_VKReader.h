#pragma once

// Base of the Publisher parser: a format name, a version text and the current
// input stream.

#include "engine/foundation/containers/VKObject.h"

class MSP_VKInputStream;
class VKString;

class MSP_VKReader : public VKObject {
 public:
  MSP_VKReader();

  // 1 when the stream holds this reader's format; the base answers 0.
  virtual int open(MSP_VKInputStream *stream);
  // Reads the whole document into a delegate; the base answers -1.
  virtual int parse(void *delegate);

  // Retains the new stream, then releases the previous one.
  void setStream(MSP_VKInputStream *stream);
  MSP_VKInputStream *stream() const { return stream_; }
  VKString *name() const { return name_; }
  VKString *versionText() const { return versionText_; }

 protected:
  ~MSP_VKReader() override;

 private:
  VKString *name_ = nullptr;
  VKString *versionText_ = nullptr;
  MSP_VKInputStream *stream_ = nullptr;
};
