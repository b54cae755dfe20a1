/*
 * Answers questions about a document type from its row in the engine's type table, and reads and
 * writes the type as decimal text. A type without a row has no names and is no image.
 */
#include "app/values/DocumentTypeNames.h"

#include <charconv>

#include "engine/model/VKDocumentTypes.h"

namespace DocumentType {

std::optional<std::string> fileExtension(uint32_t type) {
  const VKDocumentTypeRow *row = VKDocumentTypeRowFor(type);
  if (row == nullptr) return std::nullopt;
  return row->extension;
}

std::optional<std::string> displayName(uint32_t type) {
  const VKDocumentTypeRow *row = VKDocumentTypeRowFor(type);
  if (row == nullptr) return std::nullopt;
  return row->displayName;
}

std::optional<std::string> applicationName(uint32_t type) {
  const VKDocumentTypeRow *row = VKDocumentTypeRowFor(type);
  if (row == nullptr) return std::nullopt;
  return row->applicationName;
}

bool isImageType(uint32_t type) {
  const VKDocumentTypeRow *row = VKDocumentTypeRowFor(type);
  // Every kind other than layout counts as an image.
  return row != nullptr && row->kind != VKDocumentKind::layout;
}

std::string description(uint32_t type) { return displayName(type).value_or("ERROR"); }

std::string encoded(uint32_t type) { return std::to_string(type); }

// Doesn't check that the type is known. Signs, blanks and trailing characters are refused, as is
// 4294967296, which exceeds 32 bits; leading zeros pass, so "007" gives 7.
std::optional<uint32_t> decoded(const std::string &text) {
  uint32_t type = 0;
  const char *end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, type);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return type;
}

}  // namespace DocumentType
