#include "bridge/DSDocumentError.h"

#include <array>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"

namespace {

constexpr std::array<const char *, 3> kTypeNames = {"READ", "PREVIEW", "UNDEFINED"};
constexpr std::array<const char *, 5> kLevelNames = {"INFO", "WARN", "DANGER", "CRITICAL",
                                                     "FAILURE"};

template <size_t Count>
const char *nameFor(const std::array<const char *, Count> &names, int32_t code) {
  if (code < 0 || static_cast<size_t>(code) >= Count) return nullptr;
  return names[static_cast<size_t>(code)];
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(const std::string &text) {
  size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      ++index;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (index + length > text.size()) return false;
    for (size_t offset = 1; offset < length; ++offset) {
      const auto byte = static_cast<unsigned char>(text[index + offset]);
      const unsigned char minimum = offset == 1 ? low : 0x80;
      const unsigned char maximum = offset == 1 ? high : 0xBF;
      if (byte < minimum || byte > maximum) return false;
    }
    index += length;
  }
  return true;
}

}  // namespace

DSDocumentError::DSDocumentError(const vkReader::VKDocumentError *error)
    : type(error->type),
      level(error->level),
      errorID(error->errorID),
      timestamp(
          std::chrono::system_clock::time_point(std::chrono::microseconds(error->timestamp))) {
  std::string text(error->parameters);
  if (isValidUTF8(text)) parameters = std::move(text);
}

const char *DSDocumentErrorTypeName(int32_t type) { return nameFor(kTypeNames, type); }

const char *DSDocumentErrorLevelName(int32_t level) { return nameFor(kLevelNames, level); }

std::optional<std::vector<DSDocumentError>> DSDocumentErrors(vkReader::VKDocument *document) {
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
