#pragma once

// One candidate of document recognition: a document kind and the file
// version its probe reported.

#include <cstdint>

#include "engine/foundation/io/VKFileVersion.h"

struct DSDocumentTypeVersion {
  uint32_t documentType = 0;
  FileVersion fileVersion;
  bool operator==(const DSDocumentTypeVersion &other) const = default;
};
