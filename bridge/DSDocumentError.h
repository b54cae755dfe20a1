#pragma once

// The application's face of a document error: an independent copy of one
// entry of an engine document's error list, with the texts the application
// shows for its type and level.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vkReader {
class VKDocument;
class VKDocumentError;
}  // namespace vkReader

struct DSDocumentError {
  explicit DSDocumentError(const vkReader::VKDocumentError *error);

  int32_t type;
  int32_t level;
  int32_t errorID;
  // Absent when the entry's text is not valid UTF-8.
  std::optional<std::string> parameters;
  std::chrono::system_clock::time_point timestamp;
};

// "READ", "PREVIEW", "UNDEFINED"; null for any other code.
const char *DSDocumentErrorTypeName(int32_t type);
// "INFO", "WARN", "DANGER", "CRITICAL", "FAILURE"; null for any other code.
const char *DSDocumentErrorLevelName(int32_t level);

// The document's errors in the order they were recorded; absent without a
// document or when it recorded none.
std::optional<std::vector<DSDocumentError>> DSDocumentErrors(vkReader::VKDocument *document);
