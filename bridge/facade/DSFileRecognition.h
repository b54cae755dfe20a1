#pragma once

// What the reader table's probes say of one file, asked once: the
// application learns a file's document type only through this. The probes
// run when the recognition is made (an unchanged file probed just before is
// answered from the kept result); the questions after that read the
// candidates without touching the file again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentTypeVersion.h"

class DSFileRecognition {
 public:
  explicit DSFileRecognition(const std::string &path);

  // Whether the file could be opened for the probes; a folder, a device or
  // a missing file cannot.
  bool probed() const { return probed_; }
  // The candidates in probe order; empty when the file was not probed or
  // no probe matched.
  const std::vector<DSDocumentTypeVersion> &candidates() const { return candidates_; }
  // The first candidate; none when there is none.
  std::optional<DSDocumentTypeVersion> first() const;
  // The first candidate whose type is one of the types.
  std::optional<DSDocumentTypeVersion> firstOf(const std::vector<uint32_t> &types) const;
  // The first candidate whose type the test accepts.
  std::optional<DSDocumentTypeVersion> firstWhere(
      const std::function<bool(uint32_t documentType)> &accepts) const;

 private:
  bool probed_ = false;
  std::vector<DSDocumentTypeVersion> candidates_;
};
