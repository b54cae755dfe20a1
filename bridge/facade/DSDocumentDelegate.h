#pragma once

// What the document controller's own read road reports: progress, and one
// of readerFinished or readerFinishedWithError at its end.

#include <cstdint>
#include <string>

class DSDocumentDelegate {
 public:
  virtual ~DSDocumentDelegate() = default;
  virtual void readerProgressUpdate(int32_t percent, const std::string &text) = 0;
  virtual void readerProgressUpdateText(const std::string &text) = 0;
  virtual void readerFinished() = 0;
  virtual void readerFinishedWithError(int64_t status, const std::string &path) = 0;
};
