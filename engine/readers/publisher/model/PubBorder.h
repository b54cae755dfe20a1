#pragma once

// One border of a Publisher document's border list or of a page object: a
// name and three lengths in inches.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class MSPubReader;
class VKString;

class PubBorder : public VKObject {
 public:
  PubBorder() = default;
  // Reads one border entry at the position of the reader's current stream: a
  // type-17 block whose fields 3 (name), 4, 5 and 6 (lengths in 1/914400
  // inch) it keeps. Any other field type is skipped and leaves the border
  // empty.
  explicit PubBorder(MSPubReader *reader);
  // A new border (count 1) sharing the source's name.
  static PubBorder *copyBorder(const PubBorder *source);

  // Lent; null when the border has none.
  const VKString *name() const { return name_; }
  double length(int index) const { return index >= 0 && index < 3 ? lengths_[index] : 0; }
  void setLengths(double length) { lengths_[0] = lengths_[1] = lengths_[2] = length; }
  int32_t value() const { return value_; }
  void setValue(int32_t value) { value_ = value; }

 protected:
  ~PubBorder() override;

 private:
  VKString *name_ = nullptr;
  double lengths_[3] = {};
  int32_t value_ = 0;
};
