#pragma once

// The document's path with its file name, extension and base name.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKString;

class MSP_VKUrl : public VKObject {
 public:
  static constexpr int32_t kUnknownCode = 0x3F3F3F3F;  // "????"

  // A null path gives an empty URL.
  explicit MSP_VKUrl(const char *path);

  const VKString *path() const { return path_; }
  const VKString *name() const { return name_; }
  int32_t fileType() const { return fileType_; }
  int32_t creator() const { return creator_; }
  bool isFromPath() const { return fromPath_; }

  // New string owned by the caller: from the last "." of the whole path, the
  // point included; null when the path has none.
  VKString *extension() const;
  // New string owned by the caller: the name without the text from its last
  // "."; a name without one, or whose only "." comes first, whole.
  VKString *baseName() const;

 protected:
  ~MSP_VKUrl() override;

 private:
  void deriveName();

  VKString *path_ = nullptr;
  VKString *name_ = nullptr;
  int32_t fileType_ = kUnknownCode;
  int32_t creator_ = kUnknownCode;
  bool fromPath_ = false;
};
