#pragma once

// The element facade that stands for image boxes, fonts, colours, stories,
// text frames and lines until their own classes exist: an id, a type code
// and, for fonts, the index of the style in its family. It has no title and
// is not used.

#include "bridge/facade/DSObject.h"

class DSElementObject : public DSObject {
 public:
  DSElementObject(uint32_t id, int32_t type, int32_t elementIndex = 0)
      : DSObject(id), elementIndex_(elementIndex) {
    setType(type);
  }
  std::optional<std::string> title() const override { return std::nullopt; }
  bool isUsed() const override { return false; }
  int32_t elementIndex() const { return elementIndex_; }

 protected:
  ~DSElementObject() override = default;

 private:
  int32_t elementIndex_ = 0;
};
