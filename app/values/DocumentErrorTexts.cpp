/*
 * Supplies the words for document errors and joins them into one line. Levels and types index
 * small arrays after a range check, while messages are searched by id. Unknown numbers get a
 * placeholder text, or no image, so description can write a line for any entry.
 */
#include "app/values/DocumentErrorTexts.h"

#include <ctime>

namespace {

struct ErrorMessage {
  uint32_t id;
  const char *text;
};

// The ids jump from 22 to 254, so a message must be found by its id and not by its position.
constexpr ErrorMessage kMessages[] = {
    {0, "No Error"},
    {1, "Error Reading File"},
    {2, "Can't Create Preview"},
    {3, "File Recovered!"},
    {4, "Corrupt Stories List"},
    {5, "Corrupt Text"},
    {6, "Corrupt Text Attributes"},
    {7, "Corrupt Colors List"},
    {8, "Corrupt Inks List"},
    {9, "Corrupt Fonts List"},
    {10, "Missing Font Resource"},
    {11, "Corrupt Composite Fonts List"},
    {12, "Unable to Activate Embedded Font"},
    {13, "Corrupt Styles List"},
    {14, "Corrupt Sections List"},
    {15, "Corrupt Layers List"},
    {16, "Corrupt Spreads List"},
    {17, "Corrupt Data"},
    {18, "Corrupt Metadata"},
    {19, "Inavlid Image Mask"},
    {20, "Page is Blank"},
    {21, "Unknown Glyphs"},
    {22, "PDF Not Tagged"},
    {254, "Image Ignored"},
    {255, "PDF Has No Text"},
};

constexpr const char *kLevelNames[] = {"INFO", "WARN", "DANGER", "CRITICAL", "FAILURE"};
constexpr const char *kLevelImages[] = {"status_info", "status_warn", "status_warn", "status_error",
                                        "status_fail"};
constexpr const char *kTypeNames[] = {"READ", "PREVIEW", "UNDEFINED"};

// Breaks the time down in UTC, which is why the offset can be the fixed text "+0000". Fractions of
// a second aren't shown.
std::string timestampText(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  if (gmtime_r(&seconds, &parts) == nullptr) return "-";
  char text[40];
  // strftime returns 0 when the text doesn't fit, and the buffer's content is then unspecified, so
  // it must not be used.
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts) == 0) return "-";
  return text;
}

}  // namespace

std::string localizedErrorLevel(uint32_t level) { return level < 5 ? kLevelNames[level] : "-"; }

// The type is signed, so both ends are checked before it is used as an index.
std::string localizedErrorType(int32_t type) {
  return type >= 0 && type < 3 ? kTypeNames[type] : "-";
}

std::string localizedErrorMessage(uint32_t errorID) {
  for (const ErrorMessage &message : kMessages) {
    if (message.id == errorID) return message.text;
  }
  return "UNHANDLED";
}

std::optional<std::string> statusImage(uint32_t level) {
  if (level >= 5) return std::nullopt;
  return kLevelImages[level];
}

// Level 1, type 0, id 20 and no parameters give "[WARN] READ: Page is Blank ()" after the time;
// the parentheses stay even when empty.
std::string description(const DSDocumentError &error) {
  return timestampText(error.timestamp) + " - [" +
         localizedErrorLevel(static_cast<uint32_t>(error.level)) + "] " +
         localizedErrorType(error.type) + ": " +
         localizedErrorMessage(static_cast<uint32_t>(error.errorID)) + " (" +
         error.parameters.value_or("") + ")";
}
