/*
 * Looks up extensions and display names in the output table and searches the same table to turn
 * words back into outputs. Both parsers walk allCases in table order through the lookup functions,
 * so an output without a row can't be found.
 */
#include "app/values/ConversionTypeNames.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "platform/UTF8.h"

#include <cctype>
#include <climits>

namespace ConversionTypeNames {
namespace {

std::string upperCase(std::string text) {
  for (char &character : text) {
    character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  }
  return text;
}

}  // namespace

std::vector<ConversionType> outputTypes() {
  std::vector<ConversionType> types;
  for (const DSWriterDescriptor &writer : DSWriterDescriptors()) types.push_back(writer.type);
  return types;
}

std::optional<std::string> fileExtension(uint32_t type) {
  // The table is searched by a signed number; without this check a larger value would turn
  // negative in the cast.
  if (type > INT32_MAX) return std::nullopt;
  const DSWriterDescriptor *writer = DSWriterFor(static_cast<int32_t>(type));
  if (writer == nullptr) return std::nullopt;
  return writer->extension;
}

std::optional<std::string> localizedName(uint32_t type) {
  if (type > INT32_MAX) return std::nullopt;
  const DSWriterDescriptor *writer = DSWriterFor(static_cast<int32_t>(type));
  if (writer == nullptr) return std::nullopt;
  return writer->name;
}

// Both sides are put in upper case before comparing, so "Docx" finds "docx". The alias is replaced
// first because the table's extension is "jpg".
std::optional<ConversionType> fromFileExtension(const std::string &word) {
  const std::string wanted =
      ardix::platform::ASCIILowerCase(word) == "jpeg" ? "JPG" : upperCase(word);
  for (ConversionType type : allCases) {
    const std::optional<std::string> extension = fileExtension(static_cast<uint32_t>(type));
    if (extension && upperCase(*extension) == wanted) return type;
  }
  return std::nullopt;
}

std::optional<ConversionType> fromLocalizedName(const std::string &word) {
  // The alias runs the other way here, since the display name is "JPEG" while the extension is
  // "jpg".
  const std::string wanted =
      ardix::platform::ASCIILowerCase(word) == "jpg" ? "JPEG" : upperCase(word);
  for (ConversionType type : allCases) {
    const std::optional<std::string> name = localizedName(static_cast<uint32_t>(type));
    if (name && upperCase(*name) == wanted) return type;
  }
  return std::nullopt;
}

}  // namespace ConversionTypeNames
