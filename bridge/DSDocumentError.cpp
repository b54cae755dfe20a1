/*
 * Copies an engine document's error list into values that no longer depend on it, and turns type
 * and level codes into texts. DSDocumentErrors walks the list and lets the constructor copy one
 * entry at a time, while the two name functions share a bounds-checked table lookup.
 */
#include "bridge/DSDocumentError.h"

#include <array>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "platform/UTF8.h"

namespace {

// The position is the code, so reordering the names changes their meaning: 2 gives "UNDEFINED",
// while 3 and -1 give null.
constexpr std::array<const char *, 3> kTypeNames = {"READ", "PREVIEW", "UNDEFINED"};
constexpr std::array<const char *, 5> kLevelNames = {"INFO", "WARN", "DANGER", "CRITICAL",
                                                     "FAILURE"};

template <size_t Count>
const char *nameFor(const std::array<const char *, Count> &names, int32_t code) {
  if (code < 0 || static_cast<size_t>(code) >= Count) return nullptr;
  return names[static_cast<size_t>(code)];
}

}  // namespace

DSDocumentError::DSDocumentError(const vkReader::VKDocumentError *error)
    : type(error->type),
      level(error->level),
      errorID(error->errorID),
      timestamp(
          std::chrono::system_clock::time_point(std::chrono::microseconds(error->timestamp))) {
  std::string text(error->parameters);
  // An invalid text leaves parameters absent; an empty one is kept as an empty string.
  if (ardix::platform::IsValidUTF8(text)) parameters = std::move(text);
}

const char *DSDocumentErrorTypeName(int32_t type) { return nameFor(kTypeNames, type); }

const char *DSDocumentErrorLevelName(int32_t level) { return nameFor(kLevelNames, level); }

std::optional<std::vector<DSDocumentError>> DSDocumentErrors(vkReader::VKDocument *document) {
  // A list that exists but is empty gives an empty vector, not an absent one.
  if (document == nullptr || document->dataRec == nullptr || document->dataRec->errors == nullptr) {
    return std::nullopt;
  }
  const VKArray *errors = document->dataRec->errors;
  std::vector<DSDocumentError> result;
  result.reserve(static_cast<size_t>(errors->count()));
  for (int64_t index = 0; index < errors->count(); ++index) {
    const auto *error =
        static_cast<const vkReader::VKDocumentError *>(errors->objectAtIndex(index));
    result.emplace_back(error);
  }
  return result;
}
