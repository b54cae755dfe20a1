#include "app/values/ConversionTypeNames.h"
#include "platform/UTF8.h"

#include <cctype>

namespace ConversionTypeNames {
namespace {

// Indexed by the output's number.
constexpr std::array<const char *, 18> kExtensions = {"idml", "pdf", "",    "",    "tiff", "png",
                                                      "jpg",  "gif", "",    "",    "",     "json",
                                                      "txt",  "txt", "txt", "rtf", "docx", "html"};

std::string upperCase(std::string text) {
  for (char &character : text) {
    character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  }
  return text;
}

}  // namespace

std::optional<std::string> fileExtension(uint32_t type) {
  if (type >= kExtensions.size() || kExtensions[type][0] == '\0') return std::nullopt;
  return kExtensions[type];
}

std::optional<std::string> localizedName(uint32_t type) {
  switch (type) {
    case ConversionTypeJPEG:
      return "JPEG";
    case ConversionTypeTextASCII:
      return "Text (ASCII Only)";
    case ConversionTypeTextUTF8:
      return "Unicode UTF8";
    case ConversionTypeTextUTF16:
      return "Unicode UTF16";
    case ConversionTypeRTF:
      return "Rich Text Format";
    case ConversionTypeWord:
      return "Microsoft Word";
    default:
      break;
  }
  const std::optional<std::string> extension = fileExtension(type);
  if (!extension) return std::nullopt;
  return upperCase(*extension);
}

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
  const std::string wanted =
      ardix::platform::ASCIILowerCase(word) == "jpg" ? "JPEG" : upperCase(word);
  for (ConversionType type : allCases) {
    const std::optional<std::string> name = localizedName(static_cast<uint32_t>(type));
    if (name && upperCase(*name) == wanted) return type;
  }
  return std::nullopt;
}

}  // namespace ConversionTypeNames
