#pragma once

// One candidate of document recognition: a document kind and the file
// version its probe reported.

#include <cstdint>

struct FileVersion {
  int32_t major = 0;
  int32_t minor = 0;
  bool operator==(const FileVersion &other) const = default;
};

struct DSDocumentTypeVersion {
  uint32_t documentType = 0;
  FileVersion fileVersion;
  bool operator==(const DSDocumentTypeVersion &other) const = default;
};
